/*
 * Keeps the latest position from the platform's location manager, together with a country looked
 * up from it, and hands both out as text. The two start methods check the permission and lead to
 * setUpLocationManager; positions then come back through the delegate methods, which write the
 * members under m_Lock, and locationInfo copies them out under the same lock. A change of
 * authorization runs the permission check again, so a grant given after startMonitoring asked for
 * it starts the updates without another call.
 */
#include "Pods/Corvalin/Corvalin/QNAnalyticsLocation.h"

#include "Platform/Device/DeviceFacts.h"
#include "Platform/Device/CoreTelephony.h"
#include "Platform/Device/DeviceLocale.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLog.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    // The integer value of the version text, as a text's intValue reads it.
    long MajorSystemVersion() { return std::strtol(DeviceCurrentFacts().systemVersion.c_str(), nullptr, 10); }

    std::string Fixed(double value)
    {
        // "%f" writes six decimals, so 0.7 becomes "0.700000". A very large value is cut at 63
        // characters and still ends properly.
        char text[64];
        std::snprintf(text, sizeof text, "%f", value);
        return text;
    }
}

std::string QNAnalyticsLocationInfo::description() const
{
    return "<QNAnalyticsLocationInfo: self.latitude=" + latitude + ", self.longitude=" + longitude +
           ", self.horizontalAccuracy=" + horizontalAccuracy + ", self.verticalAccuracy=" + verticalAccuracy +
           ", self.altitude=" + altitude + ", self.countryCode=" + countryCode + ", self.countryName=" + countryName +
           ">";
}

QNAnalyticsLocation& QNAnalyticsLocation::location()
{
    // Never deleted, so the delegate pointer and the "this" held by a geocoding still under way
    // stay valid until the process ends.
    static QNAnalyticsLocation* s_Shared = new QNAnalyticsLocation();
    return *s_Shared;
}

QNAnalyticsLocation::QNAnalyticsLocation() : m_LocationManager(std::make_unique<CLLocationManager>())
{
    m_LocationManager->delegate = this;
}

bool QNAnalyticsLocation::startMonitoringIfHavePermission()
{
    const CLAuthorizationStatus status = CLLocationManager::authorizationStatus();
    // When-in-use permission counts from major version 8 on. The version text is read up to its
    // first non-digit: "9.3.5" gives 9, and a text without a leading number gives 0 and takes the
    // older rule.
    const bool granted = MajorSystemVersion() < 8 ? status == kCLAuthorizationStatusAuthorizedAlways
                                                  : (status == kCLAuthorizationStatusAuthorizedAlways ||
                                                     status == kCLAuthorizationStatusAuthorizedWhenInUse);
    if (granted)
        setUpLocationManager();
    return granted;
}

void QNAnalyticsLocation::startMonitoring()
{
    const CLAuthorizationStatus status = CLLocationManager::authorizationStatus();
    if (MajorSystemVersion() < 8)
    {
        // On these systems starting the updates is what makes the platform ask the user, so an
        // undecided status starts them too.
        if (status == kCLAuthorizationStatusNotDetermined || status == kCLAuthorizationStatusAuthorizedAlways)
            setUpLocationManager();
        return;
    }
    if (status == kCLAuthorizationStatusAuthorizedAlways || status == kCLAuthorizationStatusAuthorizedWhenInUse)
    {
        setUpLocationManager();
        return;
    }
    // The user or a restriction has already decided against it; only an undecided status goes on
    // to the request.
    if (status != kCLAuthorizationStatusNotDetermined)
        return;
    // Nothing is started on this path. The user's answer arrives later in
    // locationManagerDidChangeAuthorizationStatus, which starts the updates if it was a grant.
    const NSBundle& bundle = NSBundle::mainBundle();
    if (bundle.infoDictionaryValue("NSLocationWhenInUseUsageDescription") ||
        bundle.infoDictionaryValue("NSLocationAlwaysUsageDescription"))
        m_LocationManager->requestWhenInUseAuthorization();
    else
        NSLog("Corvalin: Need to specify NSLocationWhenInUseUsageDescription or NSLocationAlwaysUsageDescription key at "
              ".plist file that to use the location");
}

void QNAnalyticsLocation::setUpLocationManager() { m_LocationManager->startUpdatingLocation(); }

QNAnalyticsLocationInfo QNAnalyticsLocation::locationInfo() const
{
    // Held for the whole copy, so latitude, longitude and accuracies come from one and the same
    // update.
    std::lock_guard lock(m_Lock);
    QNAnalyticsLocationInfo info;
    // Every coordinate once a position has arrived: a latitude of 0.7 or an
    // altitude of 0 is a real value, not a missing one.
    if (m_HasPosition)
    {
        info.latitude = Fixed(m_Latitude);
        info.longitude = Fixed(m_Longitude);
        info.horizontalAccuracy = Fixed(m_HorizontalAccuracy);
        info.verticalAccuracy = Fixed(m_VerticalAccuracy);
        info.altitude = Fixed(m_Altitude);
    }
    // Copied apart from the position, since the geocoding answers later: a snapshot may hold
    // coordinates and still have an empty country.
    info.countryCode = m_CountryCode;
    info.countryName = m_CountryName;
    return info;
}

void QNAnalyticsLocation::locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocation>& locations)
{
    if (locations.empty())
        return;
    // The platform lists the positions oldest first, so the last one is the current one.
    const CLLocation& newest = locations.back();
    bool needCountry = false;
    {
        std::lock_guard lock(m_Lock);
        m_HasPosition = true;
        m_Latitude = newest.latitude;
        m_Longitude = newest.longitude;
        m_HorizontalAccuracy = newest.horizontalAccuracy;
        m_VerticalAccuracy = newest.verticalAccuracy;
        m_Altitude = newest.altitude;
        // Decided under the lock but acted on after its release: the completion below locks the
        // same non-recursive mutex, so starting the geocoding with the lock held could deadlock.
        // Once both texts are filled no further lookup is made, even if the device moves to
        // another country.
        needCountry = m_CountryCode.empty() || m_CountryName.empty();
    }
    if (!needCountry)
        return;
    CLGeocoder geocoder;
    geocoder.reverseGeocodeLocation(newest, [this](const std::vector<CLPlacemark>& placemarks, const NSError* error) {
        // An error or an empty answer leaves the country texts as they were, so the next position
        // tries again.
        if (error != nullptr)
        {
            NSLog("Corvalin: Geocoder error %s", error->description().c_str());
            return;
        }
        if (placemarks.empty())
            return;
        const std::optional<std::string>& code = placemarks.front().ISOcountryCode;
        std::lock_guard lock(m_Lock);
        // If the code or its English name is missing, the text stored for it is empty, and
        // needCountry is true again at the next update.
        m_CountryCode = code.value_or("");
        if (code)
            m_CountryName = DeviceEnglishCountryName(*code).value_or("");
    });
}

void QNAnalyticsLocation::locationManagerDidFailWithError(CLLocationManager&, const NSError& error)
{
    NSLog("Corvalin: %s", error.description().c_str());
}

void QNAnalyticsLocation::locationManagerDidChangeAuthorizationStatus(CLLocationManager&, CLAuthorizationStatus)
{
    (void)startMonitoringIfHavePermission();
}

void QNAnalyticsLocation::resetForTesting()
{
    // Stopped before the fields are cleared, so that continuing updates do not refill them. With
    // the country emptied, the first position after a restart is geocoded anew.
    m_LocationManager->stopUpdatingLocation();
    std::lock_guard lock(m_Lock);
    m_HasPosition = false;
    m_Latitude = m_Longitude = m_HorizontalAccuracy = m_VerticalAccuracy = m_Altitude = 0.0;
    m_CountryCode.clear();
    m_CountryName.clear();
}
