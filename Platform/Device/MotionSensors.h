#pragma once
// Stand-in for the device's motion, location and heading services. This
// machine has none of the sensors: everything is absent by default. Tests
// script a fake device (FakeMotionDevice) that makes sensors available, sets
// the readings the manager answers, and pushes accelerometer samples from a
// thread of its own through the operation queue the updates were started on.

#include "Platform/Device/CoreLocation.h"

#include <functional>
#include <vector>

class NSOperationQueue;

struct CMAcceleration
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct CMRotationRate
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct CMQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};
struct CMAccelerometerData
{
    CMAcceleration acceleration;
    double timestamp = 0.0;
};
struct CMGyroData
{
    CMRotationRate rotationRate;
};
struct CMDeviceMotion
{
    CMQuaternion attitude;
    CMRotationRate rotationRate;
    CMAcceleration gravity;
    CMAcceleration userAcceleration;
};

using CMAccelerometerHandler = std::function<void(const CMAccelerometerData&)>;

// Any thread may read the readings; starting and stopping run on the main
// thread.
class CMMotionManager
{
public:
    CMMotionManager();
    ~CMMotionManager();
    CMMotionManager(const CMMotionManager&) = delete;
    CMMotionManager& operator=(const CMMotionManager&) = delete;

    bool isAccelerometerAvailable() const;
    bool isGyroAvailable() const;
    bool isDeviceMotionAvailable() const;

    void startAccelerometerUpdatesToQueue(NSOperationQueue* queue, CMAccelerometerHandler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const;
    void setAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double accelerometerUpdateInterval() const { return m_AccelerometerInterval; }

    void startGyroUpdates() { m_GyroActive = true; }
    void stopGyroUpdates() { m_GyroActive = false; }
    void setGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double gyroUpdateInterval() const { return m_GyroInterval; }
    void startDeviceMotionUpdates() { m_DeviceMotionActive = true; }
    void stopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    void setDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionInterval = seconds; }
    bool isGyroActive() const { return m_GyroActive; }
    bool isDeviceMotionActive() const { return m_DeviceMotionActive; }

    // The latest readings; false when the updates are off or the device has
    // none.
    bool gyroData(CMGyroData& out) const;
    bool deviceMotion(CMDeviceMotion& out) const;

private:
    friend class FakeMotionDevice;
    NSOperationQueue* m_Queue = nullptr;
    CMAccelerometerHandler m_Handler;
    double m_AccelerometerInterval = 0.0;
    double m_GyroInterval = 0.0;
    double m_DeviceMotionInterval = 0.0;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
};

// Whether the scripted device reports compass headings (the location
// manager's headingAvailable, Platform/Device/CoreLocation.h).
bool MotionSensorsHeadingAvailable();

// The scripted device. Main thread, except what the pushing thread does.
class FakeMotionDevice
{
public:
    static void setAvailable(bool accelerometer, bool gyro, bool deviceMotion, bool heading = false);
    static void setGyroData(const CMGyroData& data);
    static void setDeviceMotion(const CMDeviceMotion& motion);
    // Samples handed to every manager with running accelerometer updates,
    // one operation each on its queue, from a thread of the fake's own;
    // returns once the thread has queued them all. Answers how many were
    // queued (0 when no accelerometer updates run).
    static int pushAccelerometerSamples(const std::vector<CMAccelerometerData>& samples);
    // Back to no sensors at all.
    static void reset();
};
