#include "Platform/Device/MotionSensors.h"

#include "Platform/Foundation/NSOperationQueue.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace
{
struct DeviceState
{
    bool accelerometer = false;
    bool gyro = false;
    bool deviceMotion = false;
    bool heading = false;
    CMGyroData gyroData;
    CMDeviceMotion motion;
    std::vector<CMMotionManager*> managers;
};

std::mutex s_Lock;
DeviceState s_Device;
} // namespace

CMMotionManager::CMMotionManager()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Device.managers.push_back(this);
}

CMMotionManager::~CMMotionManager()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    auto& managers = s_Device.managers;
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

bool CMMotionManager::isAccelerometerAvailable() const
{
    std::lock_guard<std::mutex> lock(s_Lock);
    return s_Device.accelerometer;
}

bool CMMotionManager::isGyroAvailable() const
{
    std::lock_guard<std::mutex> lock(s_Lock);
    return s_Device.gyro;
}

bool CMMotionManager::isDeviceMotionAvailable() const
{
    std::lock_guard<std::mutex> lock(s_Lock);
    return s_Device.deviceMotion;
}

void CMMotionManager::startAccelerometerUpdatesToQueue(NSOperationQueue* queue, CMAccelerometerHandler handler)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    if (!s_Device.accelerometer)
        return;
    m_Queue = queue;
    m_Handler = std::move(handler);
}

void CMMotionManager::stopAccelerometerUpdates()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    m_Queue = nullptr;
    m_Handler = nullptr;
}

bool CMMotionManager::isAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(s_Lock);
    return m_Handler != nullptr;
}

bool CMMotionManager::gyroData(CMGyroData& out) const
{
    std::lock_guard<std::mutex> lock(s_Lock);
    if (!m_GyroActive || !s_Device.gyro)
        return false;
    out = s_Device.gyroData;
    return true;
}

bool CMMotionManager::deviceMotion(CMDeviceMotion& out) const
{
    std::lock_guard<std::mutex> lock(s_Lock);
    if (!m_DeviceMotionActive || !s_Device.deviceMotion)
        return false;
    out = s_Device.motion;
    return true;
}

bool MotionSensorsHeadingAvailable()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    return s_Device.heading;
}

void FakeMotionDevice::setAvailable(bool accelerometer, bool gyro, bool deviceMotion, bool heading)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Device.accelerometer = accelerometer;
    s_Device.gyro = gyro;
    s_Device.deviceMotion = deviceMotion;
    s_Device.heading = heading;
}

void FakeMotionDevice::setGyroData(const CMGyroData& data)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Device.gyroData = data;
}

void FakeMotionDevice::setDeviceMotion(const CMDeviceMotion& motion)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Device.motion = motion;
}

int FakeMotionDevice::pushAccelerometerSamples(const std::vector<CMAccelerometerData>& samples)
{
    int queued = 0;
    std::thread sensor([&] {
        std::lock_guard<std::mutex> lock(s_Lock);
        for (CMMotionManager* manager : s_Device.managers)
        {
            if (manager->m_Handler == nullptr || manager->m_Queue == nullptr)
                continue;
            for (const CMAccelerometerData& sample : samples)
            {
                CMAccelerometerHandler handler = manager->m_Handler;
                manager->m_Queue->addOperationWithBlock([handler, sample] { handler(sample); });
                ++queued;
            }
        }
    });
    sensor.join();
    return queued;
}

void FakeMotionDevice::reset()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    std::vector<CMMotionManager*> managers = std::move(s_Device.managers);
    s_Device = DeviceState{};
    s_Device.managers = std::move(managers);
}
