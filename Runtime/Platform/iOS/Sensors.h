#pragma once
// The engine's motion sensors, location and heading, and game controllers.
// The accelerometer runs on its own operation queue and appends samples to
// the touch input's queue as they arrive; gyroscope and device-motion values
// are read once per frame; controllers are polled once per frame after the
// touch update. Every vector is turned into the game view's content
// orientation (the screen manager's current one). Main thread, except the
// accelerometer handler.

#include "Platform/Device/CoreLocation.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

// The generic joystick buttons 0..16.
constexpr int BTN_COUNT = 17;

class NSOperationQueue;

// With the "accelerometerFrequency" player setting (0 without settings).
void StartMotionSensors();
void StartMotionSensorsWithFrequency(int frequency);
// The queue the accelerometer samples run on; null before the first start.
NSOperationQueue* GetMotionQueue();
void StopMotionSensors();
void ReadMotionSensors();
bool IsGyroAvailable();
bool IsHeadingAvailable();
void PollGameControllers();
void ReportAggregatedJoystickButton(int joystick, int button, bool pressed);

// Switches: gyroscope use (off), orientation compensation (on), the
// gyroscope update interval (0).
void SetUseGyroscope(bool enabled);
void SetGyroUpdateInterval(float seconds);

struct MotionState
{
    Vector3f rotationRate;
    Vector3f rotationRateUnbiased;
    Vector3f gravity;
    Vector3f userAcceleration;
    Quaternionf attitude = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
};
const MotionState& GetMotionState();

enum LocationServiceStatus
{
    kLocationServiceStopped = 0,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3,
};

struct LocationInfo
{
    double timestamp = 0.0; // seconds since 1970
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
};

struct HeadingInfo
{
    float magneticHeading = 0.0f;
    float trueHeading = 0.0f;
    Vector3f raw;
    double timestamp = 0.0; // seconds since 1970
};

struct CLHeading
{
    double magneticHeading = 0.0;
    double trueHeading = 0.0;
    double x = 0.0, y = 0.0, z = 0.0;
    double timestamp = 0.0;
};

// The location manager's delegate: its four messages.
class LocationServiceDelegate
{
public:
    // The last location of the list.
    void didUpdateLocations(const CLLocation* locations, int count);
    void didUpdateHeading(const CLHeading& heading);
    bool shouldDisplayHeadingCalibration() const { return false; }
    void didFailWithError();
};
LocationServiceDelegate& GetLocationServiceDelegate();

int GetLocationStatus();
int GetHeadingStatus();
const LocationInfo& GetLastLocation();
const HeadingInfo& GetLastHeading();
// The defaults the location manager is made with: kilometre accuracy and a
// 500-metre distance filter.
double GetDesiredLocationAccuracy();
double GetLocationDistanceFilter();

// Orientation compensation for a content orientation (engine numbering: 1
// portrait, 2 upside down, 3 landscape left, 4 landscape right).
void CompensateForOrientation(int orientation, float& x, float& y);
float CompensateHeading(int orientation, float heading);

// Sensors, location state, controller lookups and pause flags back to the
// start of the process (tests).
void ResetSensorState();
