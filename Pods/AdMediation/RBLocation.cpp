#include "Pods/AdMediation/RBLocation.h"

#include "Pods/AdMediation/RBLogger.h"

#include "Platform/Device/DeviceFacts.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/Host/RunLoop.h"

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr const char* kGranted = "Have permission to use the geo location";
constexpr const char* kRefused = "Have no permission to use the geo location";

bool IsAuthorized(CLAuthorizationStatus status, int major)
{
    if (major < 8)
        return status == kCLAuthorizationStatusAuthorizedAlways;
    return status == kCLAuthorizationStatusAuthorizedAlways || status == kCLAuthorizationStatusAuthorizedWhenInUse;
}

std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}
}  // namespace

std::string RBLocationInfo::description() const
{
    return "<RBLocationInfo: self.latitude=" + latitude + ", self.longitude=" + longitude +
           ", self.horizontalAccuracy=" + horizontalAccuracy + ", self.verticalAccuracy=" + verticalAccuracy +
           ", self.altitude=" + altitude + ", self.countryCode=" + countryCode + ", self.countryName=" + countryName +
           ">";
}

RBLocation& RBLocation::location()
{
    // Never destroyed: the platform's manager may still call its delegate
    // while the process ends.
    static RBLocation* const instance = new RBLocation();
    return *instance;
}

RBLocation::~RBLocation()
{
    if (m_LocationManager)
        m_LocationManager->delegate = nullptr;
}

int RBLocation::systemMajorVersion()
{
    return std::atoi(DeviceCurrentFacts().systemVersion.c_str());
}

bool RBLocation::startMonitoringIfHavePermission()
{
    if (IsAuthorized(CLLocationManager::authorizationStatus(), systemMajorVersion()))
    {
        setUpLocationManager();
        NSLog("%s", kGranted);
        return true;
    }
    NSLog("%s", kRefused);
    return false;
}

void RBLocation::startMonitoring()
{
    const CLAuthorizationStatus status = CLLocationManager::authorizationStatus();
    const int major = systemMajorVersion();
    if (major < 8)
    {
        if (status == kCLAuthorizationStatusNotDetermined)
            setUpLocationManager();
        else if (status == kCLAuthorizationStatusAuthorizedAlways)
            setUpLocationManager(), NSLog("%s", kGranted);
        else
            NSLog("%s", kRefused);
        return;
    }
    if (IsAuthorized(status, major))
    {
        setUpLocationManager();
        NSLog("%s", kGranted);
        return;
    }
    if (status == kCLAuthorizationStatusNotDetermined)
    {
        RequestWhenInUse();
        return;
    }
    NSLog("%s", kRefused);
}

void RBLocation::RequestWhenInUse()
{
    const NSBundle& bundle = NSBundle::mainBundle();
    std::optional<std::string> description = bundle.objectForInfoDictionaryKey("NSLocationWhenInUseUsageDescription");
    if (!description)
        description = bundle.objectForInfoDictionaryKey("NSLocationAlwaysUsageDescription");
    if (!description)
    {
        NSLog("Need to specify NSLocationWhenInUseUsageDescription or NSLocationAlwaysUsageDescription key at .plist "
              "file that to use the location");
        return;
    }
    NSLog("Will use location description : \n%s", description->c_str());
    MainRunLoop::main().dispatchAsync([this] {
        if (m_LocationManager)
            m_LocationManager->delegate = nullptr;
        m_LocationManager = std::make_unique<CLLocationManager>();
        m_LocationManager->delegate = this;
        m_LocationManager->requestWhenInUseAuthorization();
    });
}

void RBLocation::setUpLocationManager()
{
    if (m_LocationManager)
        return;
    // Updates that start late still start once: a second call made before
    // the main thread ran the first one queues nothing.
    std::call_once(m_SetUp, [this] {
        MainRunLoop::main().dispatchAsync([this] {
            if (m_LocationManager)
                return;
            m_LocationManager = std::make_unique<CLLocationManager>();
            m_LocationManager->delegate = this;
            m_LocationManager->startUpdatingLocation();
        });
    });
}

RBLocationInfo RBLocation::locationInfo() const
{
    RBLocationInfo info;
    if (!m_IsReceived)
        return info;
    info.latitude = Fixed(m_Latitude);
    info.longitude = Fixed(m_Longitude);
    info.horizontalAccuracy = Fixed(m_HorizontalAccuracy);
    info.verticalAccuracy = Fixed(m_VerticalAccuracy);
    info.altitude = Fixed(m_Altitude);
    if (m_CountryCode && m_CountryName)
    {
        info.countryCode = *m_CountryCode;
        info.countryName = *m_CountryName;
    }
    return info;
}

void RBLocation::locationManagerDidUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations)
{
    (void)manager;
    if (locations.empty())
        return;
    const CLLocation& last = locations.back();
    m_Latitude = last.latitude;
    m_Longitude = last.longitude;
    m_HorizontalAccuracy = last.horizontalAccuracy;
    m_VerticalAccuracy = last.verticalAccuracy;
    m_Altitude = last.altitude;
    NSLog("Location did update original data latitude %f longitude %f horizontalAccuracy %f altitude %f ",
          m_Latitude, m_Longitude, m_HorizontalAccuracy, m_Altitude);
    m_IsReceived = true;
    if (m_Delegate)
        m_Delegate->locationDidUpdate(locationInfo());
    CLGeocoder().reverseGeocodeLocation(last, [this](const std::vector<CLPlacemark>& placemarks, const NSError* error) {
        if (error != nullptr)
        {
            NSLog("Geocoder %s", RBErrorDescription(*error).c_str());
            return;
        }
        if (placemarks.empty())
            return;
        m_CountryCode = placemarks.front().ISOcountryCode;
        m_CountryName = placemarks.front().country;
        NSLog("Geocoder info is updated country name %s country code %s", m_CountryName.value_or("(null)").c_str(),
              m_CountryCode.value_or("(null)").c_str());
        if (m_Delegate)
            m_Delegate->locationDidUpdate(locationInfo());
    });
}

void RBLocation::locationManagerDidFinishDeferredUpdatesWithError(CLLocationManager& manager, const NSError& error)
{
    (void)manager;
    NSLog("Location error %s", RBErrorDescription(error).c_str());
}

void RBLocation::locationManagerDidChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status)
{
    const int major = systemMajorVersion();
    if (major < 8)
        return;
    if (IsAuthorized(status, major))
    {
        manager.startUpdatingLocation();
        NSLog("%s", kGranted);
        return;
    }
    NSLog("%s", kRefused);
}
