#pragma once
// The ad layer's location source: starts the platform's location updates
// when the user has allowed them (or asks for when-in-use permission when
// the user was never asked), keeps the last position, resolves the country
// by reverse geocoding once per update, and hands a text record to its
// delegate after every update and every successful geocoding. One
// process-wide instance; startMonitoring and startMonitoringIfHavePermission
// from any thread (they queue their work for the main thread), the rest on
// the main thread.

#include "Platform/Device/CoreLocation.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class RBLocationInfo
{
public:
    std::string latitude;
    std::string longitude;
    std::string horizontalAccuracy;
    std::string verticalAccuracy;
    std::string altitude;
    std::string countryCode;
    std::string countryName;

    std::string description() const;
};

class RBLocationDelegate
{
public:
    virtual ~RBLocationDelegate() = default;
    virtual void locationDidUpdate(const RBLocationInfo& info) = 0;
};

class RBLocation final : public CLLocationManagerDelegate
{
public:
    static RBLocation& location();

    RBLocation() = default;
    ~RBLocation() override;

    void startMonitoring();
    bool startMonitoringIfHavePermission();
    void setUpLocationManager();
    RBLocationInfo locationInfo() const;

    const std::shared_ptr<RBLocationDelegate>& delegate() const { return m_Delegate; }
    void setDelegate(std::shared_ptr<RBLocationDelegate> delegate) { m_Delegate = std::move(delegate); }
    CLLocationManager* locationManager() const { return m_LocationManager.get(); }
    bool isReceived() const { return m_IsReceived; }

    void locationManagerDidUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) override;
    void locationManagerDidFinishDeferredUpdatesWithError(CLLocationManager& manager, const NSError& error) override;
    void locationManagerDidChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status) override;

    // The integer value of the system's version text.
    static int systemMajorVersion();

private:
    void RequestWhenInUse();

    std::unique_ptr<CLLocationManager> m_LocationManager;
    // Whether a manager has been asked for (set where the work is queued, so
    // a second call before the main thread runs makes no second one).
    std::once_flag m_SetUp;
    double m_Latitude = 0.0;
    double m_Longitude = 0.0;
    double m_HorizontalAccuracy = 0.0;
    double m_VerticalAccuracy = 0.0;
    double m_Altitude = 0.0;
    std::optional<std::string> m_CountryCode;
    std::optional<std::string> m_CountryName;
    bool m_IsReceived = false;
    std::shared_ptr<RBLocationDelegate> m_Delegate;
};
