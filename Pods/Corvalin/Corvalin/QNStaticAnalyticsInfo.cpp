#include "Pods/Corvalin/Corvalin/QNStaticAnalyticsInfo.h"

#include "Platform/Device/DeviceFacts.h"
#include "Platform/Device/CoreTelephony.h"
#include "Platform/Device/DeviceLocale.h"
#include "Platform/Device/Reachability.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Host/UIApplication.h"
#include "Platform/Host/UIWebView.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsLocation.h"

#include <chrono>
#include <cstdio>

namespace
{
    constexpr char kUserAgentScript[] = "(function(){return navigator.userAgent})()";
}

QNDictionary QNStaticAnalyticsInfo::appInfo()
{
    const NSBundle& bundle = NSBundle::mainBundle();
    QNDictionary info;
    std::optional<std::string> name = bundle.objectForInfoDictionaryKey("CFBundleDisplayName");
    if (!name)
        name = bundle.objectForInfoDictionaryKey("CFBundleName");
    if (name)
        info["app_name"] = *name;
    info["package"] = bundle.objectForInfoDictionaryKey("CFBundleIdentifier").value_or("");
    std::optional<std::string> version = bundle.objectForInfoDictionaryKey("CFBundleVersion");
    if (!version)
        version = bundle.objectForInfoDictionaryKey("CFBundleShortVersionString");
    info["version"] = version.value_or("");
    info["platform"] = std::string("ios");
    return info;
}

QNDictionary QNStaticAnalyticsInfo::geoInfo()
{
    const QNAnalyticsLocationInfo location = QNAnalyticsLocation::location().locationInfo();
    return {{"latitude", location.latitude},
            {"longitude", location.longitude},
            {"accuracy", location.horizontalAccuracy},
            {"country_code", location.countryCode},
            {"country_name", location.countryName}};
}

std::string QNStaticAnalyticsInfo::TimeZoneOffsetText(long secondsFromGMT)
{
    const long hours = secondsFromGMT / 3600;
    char text[32];
    if (secondsFromGMT > -3600)
        std::snprintf(text, sizeof text, "+%.2lu:00", static_cast<unsigned long>(hours));
    else
        std::snprintf(text, sizeof text, "%.2ld:00", hours);
    return text;
}

QNDictionary QNStaticAnalyticsInfo::deviceInfo()
{
    QNDictionary info;
    info["uniq_id"] = deviceUniqueId();
    info["user_agent"] = userAgent();
    info["model"] = deviceModel();
    info["manufacture"] = std::string("Apple Inc.");
    info["os"] = deviceOSName();
    info["os_version"] = deviceOSVersion();
    std::string locale = DeviceCurrentLocaleIdentifier();
    for (char& c : locale)
        if (c == '_')
            c = '-';
    info["locale"] = locale;
    const DeviceTimeZone zone = DeviceCurrentTimeZone();
    info["timezone_offset"] = TimeZoneOffsetText(zone.secondsFromGMT);
    info["timezone_id"] = zone.name;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    info["system_time"] = std::to_string(static_cast<unsigned long>(now.count()));
    info["carrier_name"] = deviceCarrierName();
    info["connection_type"] = deviceInetconnectionType();
    info["orientation"] = deviceOrientation();
    info["type"] = deviceType();
    info["gaid"] = advertisingIdentifier();
    return info;
}

bool QNStaticAnalyticsInfo::isFirstApplicationLaunch()
{
    return !NSUserDefaults::standardUserDefaults().objectForKey(installKey()).has_value();
}

void QNStaticAnalyticsInfo::applicationDidFirstLaunch()
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBoolForKey(true, installKey());
    defaults.synchronize();
}

std::string QNStaticAnalyticsInfo::deviceUniqueId() { return DeviceVendorIdentifier(); }

std::string QNStaticAnalyticsInfo::userAgent()
{
    // The stand-in web view touches no screen, so it answers on any thread;
    // the device's must be asked on the main thread.
    static const std::string* s_UserAgent = new std::string(UIWebView().stringByEvaluatingJavaScriptFromString(kUserAgentScript));
    return *s_UserAgent;
}

std::string QNStaticAnalyticsInfo::deviceModel()
{
    static const std::string* s_Model = new std::string(DeviceCurrentFacts().model);
    return *s_Model;
}

std::string QNStaticAnalyticsInfo::deviceOSName() { return DeviceCurrentFacts().systemName; }
std::string QNStaticAnalyticsInfo::deviceOSVersion() { return DeviceCurrentFacts().systemVersion; }

std::string QNStaticAnalyticsInfo::deviceCarrierName()
{
    const std::optional<CTCarrier> carrier = CTTelephonySubscriberCellularProvider();
    return carrier ? carrier->carrierName.value_or("") : std::string();
}

std::int64_t QNStaticAnalyticsInfo::deviceInetconnectionType()
{
    const std::optional<std::uint32_t> flags = ReachabilityGetFlagsForZeroAddress();
    if (!flags || (*flags & kReachabilityReachable) == 0)
        return -1;
    return (*flags & kReachabilityIsWWAN) != 0 ? 0 : 1;
}

std::int64_t QNStaticAnalyticsInfo::deviceOrientation()
{
    const long orientation = UIApplication::sharedApplication().statusBarOrientation();
    return orientation == 1 || orientation == 2 ? 1 : 2;
}

std::int64_t QNStaticAnalyticsInfo::deviceType() { return DeviceCurrentFacts().idiom == DeviceIdiom::Pad ? 1 : 0; }

std::string QNStaticAnalyticsInfo::advertisingIdentifier()
{
    const std::optional<AdvertisingFramework> framework = DeviceAdvertisingFramework();
    if (!framework || !framework->trackingEnabled)
        return std::string();
    return framework->identifier;
}
