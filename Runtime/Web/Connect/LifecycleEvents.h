#pragma once
// The events through which the connect client reports the life of the app:
// it runs, starts, stops, is installed or updated, and the device it runs
// on. Each only adds members to its "msg". Plain values, one thread.

#include "Runtime/Web/Analytics/CloudServiceEvent.h"

#include <cstdint>
#include <string>

namespace OrvanEngine::Connect
{
class AppRunningEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppRunningEvent(std::uint32_t durationSeconds, std::int32_t localTimeOffsetMs);
};

class AppStartEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStartEvent();
};

class AppStopEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStopEvent();
};

class AppInstallEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppInstallEvent();

protected:
    explicit AppInstallEvent(const char* typeName);
};

// Holds the versions that differ from the stored ones; none when both match.
class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent(const std::string& storedEngineVersion, const std::string& storedAppVersion);
    bool HasMembers() const { return memberCount != 0; }

private:
    int memberCount = 0;
};

// The device facts whose change makes the device report go out.
struct DeviceInfoFacts
{
    std::string osVersion;
    std::string appVersion;
    std::string engineVersion;
    bool rootedJailbroken = false;
    bool debugBuild = false;
    friend bool operator==(const DeviceInfoFacts&, const DeviceInfoFacts&) = default;
};

class DeviceInfoEvent : public CloudWebService::CloudServiceEvent
{
public:
    // The device report's first group: the facts, the VR device and the hash.
    DeviceInfoEvent();
    // The advertising-id report.
    DeviceInfoEvent(const std::string& adsId, bool adsTracking);

    // The rest of the device report, added only when it is sent.
    void AddDeviceMembers();

    const DeviceInfoFacts& GetFacts() const { return facts; }
    std::uint32_t GetHash() const { return hash; }

private:
    DeviceInfoFacts facts;
    std::uint32_t hash = 0;
};

std::uint32_t DeviceInfoHash(const DeviceInfoFacts& facts, const std::string& vrDeviceName,
                             const std::string& vrDeviceModel);
// (UTC − local) in milliseconds for the given seconds since the epoch:
// negative east of Greenwich.
std::int32_t LocalTimeOffsetMs(std::int64_t secondsSinceEpoch);
} // namespace OrvanEngine::Connect
