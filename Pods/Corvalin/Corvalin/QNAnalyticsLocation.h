#pragma once
// The device's rough location for the analytics start events: follows the
// position once the user has allowed it (the library never asks on its own)
// and turns the first position into a country by reverse geocoding. One
// shared instance. Main thread, except locationInfo (any thread; the state is
// locked).

#include "Platform/Device/CoreLocation.h"

#include <memory>
#include <mutex>
#include <string>

// A text snapshot of the location; every text is empty until a position has
// arrived (the country until a geocoding has answered).
struct QNAnalyticsLocationInfo
{
    std::string latitude;
    std::string longitude;
    std::string horizontalAccuracy;
    std::string verticalAccuracy;
    std::string altitude;
    std::string countryCode;
    std::string countryName;

    std::string description() const;
};

class QNAnalyticsLocation final : public CLLocationManagerDelegate
{
public:
    static QNAnalyticsLocation& location();

    // Starts updates when permission is already granted and answers whether
    // it was.
    bool startMonitoringIfHavePermission();
    // As above, and asks for when-in-use permission when none was asked for
    // yet and the app's information list explains why.
    void startMonitoring();
    void setUpLocationManager();
    QNAnalyticsLocationInfo locationInfo() const;

    void locationManagerDidUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) override;
    void locationManagerDidFailWithError(CLLocationManager& manager, const NSError& error) override;
    void locationManagerDidChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status) override;

    CLLocationManager& locationManager() { return *m_LocationManager; }

    // Test control: forgets the position and the country.
    void resetForTesting();

private:
    QNAnalyticsLocation();

    std::unique_ptr<CLLocationManager> m_LocationManager;
    mutable std::mutex m_Lock;
    bool m_HasPosition = false;
    double m_Latitude = 0.0;
    double m_Longitude = 0.0;
    double m_HorizontalAccuracy = 0.0;
    double m_VerticalAccuracy = 0.0;
    double m_Altitude = 0.0;
    std::string m_CountryCode;
    std::string m_CountryName;
};
