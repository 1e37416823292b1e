#include "Pods/AdMediation/RBUserDataCollector.h"

#include "Pods/AdMediation/RBBuildsConfigParser.h"
#include "Pods/AdMediation/RBHashGenerator.h"
#include "Pods/AdMediation/RBLogger.h"
#include "Pods/AdMediation/RBNetwork.h"
#include "Pods/AdMediation/RBThreadRunner.h"
#include "Pods/AdMediation/RBWrapper.h"

#include "Platform/Device/CoreTelephony.h"
#include "Platform/Device/DeviceFacts.h"
#include "Platform/Device/DeviceLocale.h"
#include "Platform/Device/NetworkInterfaces.h"
#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSCalendar.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Host/UIApplication.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Host/UIWebView.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// The process-wide caches; an empty optional is a cache not yet filled.
struct Caches
{
    std::optional<std::string> locality;
    std::optional<std::string> userAgent;
    std::string vendorIdentifier;
    std::string md5VendorIdentifier;
    std::string sha1VendorIdentifier;
    std::optional<std::string> deviceModel;
    std::optional<std::string> systemName;
    std::optional<std::string> deviceLocale;
    std::optional<std::string> timezoneOffset;
    std::optional<std::string> timezoneName;
    std::optional<std::string> language;
    std::optional<std::int32_t> bannerWidth;
    std::optional<std::int32_t> bannerHeight;
    std::optional<std::string> macAddress;
    std::optional<std::string> appName;
    std::optional<std::string> version;
    std::optional<std::string> appId;
};

// Held only while a value is read or stored, never across a call that may
// come back here or wait for the main thread.
std::mutex g_CacheLock;
Caches g_Caches;

template <typename T, typename Make>
T Cached(std::optional<T> Caches::*slot, Make make)
{
    {
        std::lock_guard<std::mutex> guard(g_CacheLock);
        if (const std::optional<T>& value = g_Caches.*slot)
            return *value;
    }
    T value = make();
    std::lock_guard<std::mutex> guard(g_CacheLock);
    g_Caches.*slot = value;
    return value;
}

bool IsTablet()
{
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

std::int32_t CutToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::int32_t(std::trunc(value));
}

// The bundle entry as a text; nothing when absent or empty.
std::optional<std::string> InfoText(const char* key)
{
    std::optional<std::string> value = NSBundle::mainBundle().objectForInfoDictionaryKey(key);
    if (value && value->empty())
        return std::nullopt;
    return value;
}
}  // namespace

RBUserDataCollector::RBUserDataCollector(const char* sdkVersion)
{
    if (sdkVersion == nullptr)
        NSException::raise(NSInvalidArgumentException, "sdkVersion must be not nil");
    m_SdkVersion = sdkVersion;
    m_LocationInfo = RBLocation::location().locationInfo();
    if (const std::optional<CTCarrier> carrier = CTTelephonySubscriberCellularProvider())
    {
        if (carrier->carrierName)
            m_CarrierName = *carrier->carrierName;
        if (carrier->mobileCountryCode)
            m_CarrierMcc = *carrier->mobileCountryCode;
        if (carrier->mobileNetworkCode)
            m_CarrierMnc = *carrier->mobileNetworkCode;
        if (carrier->isoCountryCode)
            m_CarrierIso = *carrier->isoCountryCode;
    }
}

RBUserDataCollector::RBUserDataCollector()
{
    NSException::raise(NSInternalInconsistencyException, "Don't use default constructor");
}

void RBUserDataCollector::locationDidUpdate(const RBLocationInfo& info)
{
    NSLog("Location did update %s", info.description().c_str());
    setLocationInfo(info);
}

RBLocationInfo RBUserDataCollector::locationInfo() const
{
    std::lock_guard<std::mutex> guard(m_LocationLock);
    return m_LocationInfo;
}

void RBUserDataCollector::setLocationInfo(const RBLocationInfo& info)
{
    std::lock_guard<std::mutex> guard(m_LocationLock);
    m_LocationInfo = info;
}

std::string RBUserDataCollector::longitude()
{
    return locationInfo().longitude;
}

std::string RBUserDataCollector::latitude()
{
    return locationInfo().latitude;
}

std::string RBUserDataCollector::horizontal_accuracy()
{
    return locationInfo().horizontalAccuracy;
}

std::string RBUserDataCollector::vertical_accuracy()
{
    return locationInfo().verticalAccuracy;
}

std::string RBUserDataCollector::country_code()
{
    return locationInfo().countryCode;
}

std::optional<std::string> RBUserDataCollector::country_name()
{
    const std::string code = locationInfo().countryCode;
    if (code.empty())
        return std::string();
    return DeviceEnglishCountryName(code);
}

std::string RBUserDataCollector::locality()
{
    return Cached(&Caches::locality, [] {
        std::string identifier = DeviceCurrentLocaleIdentifier();
        for (char& c : identifier)
        {
            if (c == '_')
                c = '-';
        }
        return identifier;
    });
}

std::string RBUserDataCollector::user_agent()
{
    {
        std::lock_guard<std::mutex> guard(g_CacheLock);
        if (g_Caches.userAgent && !g_Caches.userAgent->empty())
            return *g_Caches.userAgent;
    }
    std::string agent;
    RBThreadRunner::syncTaskOnMainThread([&agent] {
        UIWebView webView;
        agent = webView.stringByEvaluatingJavaScriptFromString("(function(){return navigator.userAgent})()");
    });
    std::lock_guard<std::mutex> guard(g_CacheLock);
    // An empty answer is tried again on the next call.
    if (!agent.empty())
        g_Caches.userAgent = agent;
    return agent;
}

std::string RBUserDataCollector::uniq_id()
{
    {
        std::lock_guard<std::mutex> guard(g_CacheLock);
        if (!g_Caches.vendorIdentifier.empty())
            return g_Caches.vendorIdentifier;
    }
    const std::optional<std::string> vendor = identifier_for_vendor();
    std::lock_guard<std::mutex> guard(g_CacheLock);
    if (vendor)
        g_Caches.vendorIdentifier = *vendor;
    return g_Caches.vendorIdentifier;
}

std::string RBUserDataCollector::md5_uniq_id()
{
    const std::string id = uniq_id();
    std::lock_guard<std::mutex> guard(g_CacheLock);
    if (!id.empty())
        g_Caches.md5VendorIdentifier = RBHashGenerator::MD5(id);
    return g_Caches.md5VendorIdentifier;
}

std::string RBUserDataCollector::sha1_uniq_id()
{
    const std::string id = uniq_id();
    std::lock_guard<std::mutex> guard(g_CacheLock);
    if (!id.empty())
        g_Caches.sha1VendorIdentifier = RBHashGenerator::SHA1(id);
    return g_Caches.sha1VendorIdentifier;
}

std::string RBUserDataCollector::device_model()
{
    return Cached(&Caches::deviceModel, [] { return DeviceCurrentFacts().model; });
}

std::string RBUserDataCollector::system_name()
{
    return Cached(&Caches::systemName, [] { return DeviceCurrentFacts().systemName; });
}

std::string RBUserDataCollector::device_locale()
{
    // Without a "_" the identifier names no region: the empty text.
    return Cached(&Caches::deviceLocale, [] {
        const std::string identifier = DeviceCurrentLocaleIdentifier();
        const std::size_t underscore = identifier.find('_');
        return underscore == std::string::npos ? std::string() : identifier.substr(underscore + 1);
    });
}

std::string RBUserDataCollector::device_os_version()
{
    return DeviceCurrentFacts().systemVersion;
}

std::string RBUserDataCollector::device_os()
{
    return DeviceCurrentFacts().systemName;
}

std::string RBUserDataCollector::system_time()
{
    const double seconds = CFAbsoluteTimeGetCurrent() + kCFAbsoluteTimeIntervalSince1970;
    char text[32];
    std::snprintf(text, sizeof text, "%lu", seconds > 0 ? static_cast<unsigned long>(seconds) : 0ul);
    return text;
}

std::int64_t RBUserDataCollector::connection_type()
{
    switch (RBNetwork::sharedNetwork().networkType())
    {
    case RBNetwork::kNotReachable:
        return -1;
    case RBNetwork::kReachableViaWWAN:
        return 0;
    default:
        return 1;
    }
}

CGSize RBUserDataCollector::realSize() const
{
    const CGSize bounds = UIScreen::mainScreen().bounds().size;
    if (std::atoi(DeviceCurrentFacts().systemVersion.c_str()) <= 7)
        return bounds;
    switch (UIApplication::sharedApplication().statusBarOrientation())
    {
    case 1:
    case 2:
        return bounds;
    case 3:
    case 4:
        return CGSize{bounds.height, bounds.width};
    default:
        return CGSize{};
    }
}

std::int32_t RBUserDataCollector::screen_width()
{
    return CutToInt32(UIScreen::mainScreen().scale() * realSize().width);
}

std::int32_t RBUserDataCollector::screen_height()
{
    return CutToInt32(UIScreen::mainScreen().scale() * realSize().height);
}

std::string RBUserDataCollector::timezoneOffsetText(long secondsFromGMT)
{
    const long hours = secondsFromGMT / 3600;
    char text[32];
    if (secondsFromGMT > -3600)
        std::snprintf(text, sizeof text, "+%li:00", hours);
    else
        std::snprintf(text, sizeof text, "%li:00", hours);
    return text;
}

std::string RBUserDataCollector::timezone_offset()
{
    return Cached(&Caches::timezoneOffset, [] { return timezoneOffsetText(DeviceCurrentTimeZone().secondsFromGMT); });
}

std::string RBUserDataCollector::timezone_id()
{
    return Cached(&Caches::timezoneName, [] { return DeviceCurrentTimeZone().name; });
}

std::int64_t RBUserDataCollector::orientation()
{
    const long value = UIApplication::sharedApplication().statusBarOrientation();
    return value == 1 || value == 2 ? 1 : 2;
}

std::string RBUserDataCollector::language()
{
    return Cached(&Caches::language, [] {
        const std::string identifier = DeviceCurrentLocaleIdentifier();
        return DeviceEnglishLanguageName(identifier.substr(0, identifier.find_first_of("_-"))).value_or(std::string());
    });
}

std::int32_t RBUserDataCollector::banner_width()
{
    return Cached(&Caches::bannerWidth, [] { return IsTablet() ? 728 : 320; });
}

std::int32_t RBUserDataCollector::banner_height()
{
    return Cached(&Caches::bannerHeight, [] { return IsTablet() ? 90 : 50; });
}

std::string RBUserDataCollector::calendar_identifier()
{
    return NSGregorianCalendar;
}

std::int32_t RBUserDataCollector::screen_scale()
{
    return CutToInt32(UIScreen::mainScreen().scale());
}

std::string RBUserDataCollector::p_macAddress()
{
    const char* failure = nullptr;
    std::optional<std::array<std::uint8_t, 6>> address;
    if (DeviceInterfaceIndex("en0") == 0)
        failure = "if_nametoindex failure";
    else if (!(address = DeviceInterfaceLinkAddress("en0")))
        failure = "sysctl mgmtInfoBase failure";
    if (failure != nullptr)
    {
        NSLog("Error: %s", failure);
        return failure;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", (*address)[0], (*address)[1], (*address)[2],
                  (*address)[3], (*address)[4], (*address)[5]);
    return text;
}

std::string RBUserDataCollector::mac_address()
{
    return Cached(&Caches::macAddress, [] { return p_macAddress(); });
}

std::int64_t RBUserDataCollector::device_type()
{
    return IsTablet() ? 1 : 0;
}

std::string RBUserDataCollector::app_name()
{
    {
        std::lock_guard<std::mutex> guard(g_CacheLock);
        if (g_Caches.appName)
            return *g_Caches.appName;
    }
    std::optional<std::string> name = InfoText("CFBundleDisplayName");
    if (!name)
        name = InfoText("CFBundleName");
    if (!name)
        return std::string();
    std::lock_guard<std::mutex> guard(g_CacheLock);
    g_Caches.appName = name;
    return *name;
}

std::string RBUserDataCollector::package()
{
    return NSBundle::mainBundle().bundleIdentifier().value_or(std::string());
}

std::string RBUserDataCollector::version()
{
    return Cached(&Caches::version, [] {
        if (std::optional<std::string> value = InfoText("CFBundleVersion"))
            return *value;
        return InfoText("CFBundleShortVersionString").value_or(std::string());
    });
}

std::string RBUserDataCollector::app_id()
{
    {
        std::lock_guard<std::mutex> guard(g_CacheLock);
        if (g_Caches.appId)
            return *g_Caches.appId;
    }
    const std::string innerId = RBWrapper::innerId();
    std::lock_guard<std::mutex> guard(g_CacheLock);
    g_Caches.appId = innerId;
    return innerId;
}

std::string RBUserDataCollector::user_interface_idiom()
{
    return IsTablet() ? "iPad" : "iPhone";
}

std::optional<std::string> RBUserDataCollector::identifier_for_vendor()
{
    std::string id = DeviceVendorIdentifier();
    if (id.empty())
        return std::nullopt;
    for (char& c : id)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

std::string RBUserDataCollector::advertising_identifier()
{
    // With tracking limited by the user the identifier is not passed on.
    const std::optional<AdvertisingFramework> framework = DeviceAdvertisingFramework();
    if (!framework || !framework->trackingEnabled)
        return std::string();
    return framework->identifier;
}

void RBUserDataCollector::resetProcessCaches()
{
    std::lock_guard<std::mutex> guard(g_CacheLock);
    g_Caches = Caches();
}
