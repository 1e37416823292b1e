#pragma once
// Stand-in for the location service: the authorisation state, managers that
// ask for when-in-use permission and deliver position updates to their
// delegate, and reverse geocoding. The host has no location: the state is
// "not determined" and no position ever comes, unless a test scripts them
// with FakeLocationService. Updates and geocoding answers reach delegates on
// the main thread (the thread that pushes them, and the main run loop for
// geocoding). Main thread, except authorizationStatus (any thread).

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct NSError;

enum CLAuthorizationStatus : int
{
    kCLAuthorizationStatusNotDetermined = 0,
    kCLAuthorizationStatusRestricted = 1,
    kCLAuthorizationStatusDenied = 2,
    kCLAuthorizationStatusAuthorizedAlways = 3,
    kCLAuthorizationStatusAuthorizedWhenInUse = 4,
};

// Accuracy in metres.
inline constexpr double kCLLocationAccuracyKilometer = 1000.0;

// What the location service reports, as the platform hands it over.
struct CLLocation
{
    double timestamp = 0.0;  // seconds since 1970
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    double altitude = 0.0;            // metres
    double horizontalAccuracy = 0.0;  // metres
    double verticalAccuracy = 0.0;    // metres
};

class CLLocationManager;

class CLLocationManagerDelegate
{
public:
    virtual ~CLLocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations)
    {
        (void)manager, (void)locations;
    }
    virtual void locationManagerDidFinishDeferredUpdatesWithError(CLLocationManager& manager, const NSError& error)
    {
        (void)manager, (void)error;
    }
    virtual void locationManagerDidChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status)
    {
        (void)manager, (void)status;
    }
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

    // Not owned; it must outlive the manager or be cleared.
    void setDelegate(CLLocationManagerDelegate* delegate) { m_Delegate = delegate; }
    CLLocationManagerDelegate* delegate() const { return m_Delegate; }
    // Asks the user once; the answer comes through the delegate when the
    // fake gives it.
    void requestWhenInUseAuthorization();
    bool hasRequestedWhenInUseAuthorization() const { return m_Requested; }
    void startUpdatingLocation() { m_Updating = true; }
    void stopUpdatingLocation() { m_Updating = false; }
    bool isUpdatingLocation() const { return m_Updating; }

private:
    CLLocationManagerDelegate* m_Delegate = nullptr;
    bool m_Requested = false;
    bool m_Updating = false;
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
    // The answer is queued for the main run loop; without a scripted
    // answer the host knows no place and answers an error.
    void reverseGeocodeLocation(const CLLocation& location, CLGeocodeCompletionHandler completion);
};

// Test control of the location service.
class FakeLocationService
{
public:
    // Sets the state; every manager's delegate is told of a change.
    static void setAuthorizationStatus(CLAuthorizationStatus status);
    // Positions for every updating manager's delegate, at once, on the
    // calling thread. Answers how many delegates were told.
    static int pushLocations(const std::vector<CLLocation>& locations);
    // The answer of every later reverse geocoding: place marks, or an error
    // when the list is empty and the message set.
    static void setGeocoderAnswer(std::vector<CLPlacemark> placemarks, std::optional<std::string> errorMessage);
    // How many managers exist.
    static int managerCount();
    // Back to no permission asked, no geocoding answer.
    static void reset();
};
