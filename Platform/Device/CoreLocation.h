#pragma once
// Stand-in for the device's location service and geocoder. There is no
// position here unless a test or host pushes one: the fake service sets the
// authorization status and hands positions to every manager that is updating,
// calling its delegate on the pushing thread (the main thread, as on the
// device). The geocoder answers what the fake was told (a place mark or an
// error); by default it fails as it does without a network. Main thread,
// except the status and heading queries (any thread).

#include "Platform/Foundation/NSError.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Accuracy in metres.
inline constexpr double kCLLocationAccuracyKilometer = 1000.0;

enum CLAuthorizationStatus : int
{
    kCLAuthorizationStatusNotDetermined = 0,
    kCLAuthorizationStatusRestricted = 1,
    kCLAuthorizationStatusDenied = 2,
    kCLAuthorizationStatusAuthorizedAlways = 3,
    kCLAuthorizationStatusAuthorizedWhenInUse = 4,
};

inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";
inline constexpr long kCLErrorLocationUnknown = 0;
inline constexpr long kCLErrorNetwork = 2;

// What the location service reports: a position with its coordinate
// flattened (coordinate.latitude is latitude).
struct CLLocation
{
    double timestamp = 0.0;  // seconds since 1970
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double horizontalAccuracy = 0.0;
    double verticalAccuracy = 0.0;
};

class CLLocationManager;

class CLLocationManagerDelegate
{
public:
    virtual ~CLLocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocation>&) {}
    virtual void locationManagerDidFailWithError(CLLocationManager&, const NSError&) {}
    virtual void locationManagerDidFinishDeferredUpdatesWithError(CLLocationManager&, const NSError&) {}
    virtual void locationManagerDidChangeAuthorizationStatus(CLLocationManager&, CLAuthorizationStatus) {}
};

class CLLocationManager
{
public:
    CLLocationManager();
    ~CLLocationManager();
    CLLocationManager(const CLLocationManager&) = delete;
    CLLocationManager& operator=(const CLLocationManager&) = delete;

    // Whether compass headings can be reported.
    static bool headingAvailable();
    static CLAuthorizationStatus authorizationStatus();

    // Not retained, as on the device.
    CLLocationManagerDelegate* delegate = nullptr;

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return m_Updating; }
    // Asks the user; the fake records the request and leaves the answer to
    // the test (FakeLocationService::setAuthorizationStatus).
    void requestWhenInUseAuthorization();
    int whenInUseAuthorizationRequests() const { return m_WhenInUseRequests; }

private:
    bool m_Updating = false;
    int m_WhenInUseRequests = 0;
};

// The scripted location service. Main thread.
class FakeLocationService
{
public:
    // Tells every manager's delegate of the change, as the device does.
    static void setAuthorizationStatus(CLAuthorizationStatus status);
    // Hands the positions to every updating manager's delegate; answers how
    // many managers got them.
    static int pushLocations(const std::vector<CLLocation>& locations);
    static int failWithError(const NSError& error);
    static int managerCount();
    // Not determined, no managers' state kept.
    static void reset();
};

struct CLPlacemark
{
    std::optional<std::string> ISOcountryCode;
    std::optional<std::string> country;
};

using CLGeocodeCompletionHandler = std::function<void(const std::vector<CLPlacemark>& placemarks, const NSError* error)>;

class CLGeocoder
{
public:
    // Calls the handler with the fake's answer before returning.
    void reverseGeocodeLocation(const CLLocation& location, const CLGeocodeCompletionHandler& completionHandler);
};

class FakeGeocoder
{
public:
    static void setPlacemarks(std::vector<CLPlacemark> placemarks);
    static void setError(NSError error);
    // How many geocodings were asked for since the last reset.
    static int requestCount();
    // Back to the network error.
    static void reset();
};
