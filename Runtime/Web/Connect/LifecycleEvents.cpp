/*
 * Fills the "msg" of each lifecycle event in its constructor, from the caller's values or the
 * shared device facts. The type name and dispatch flag passed to the base class set the events
 * apart: start, stop, install and update use the send-now flag, deviceInfo the write-now flag, and
 * appRunning passes 0. The device report is built in two steps, so that its hash can be looked at
 * through GetHash before AddDeviceMembers gathers the remaining, longer list. An update event can
 * likewise be asked through HasMembers whether it holds anything.
 */
#include "Runtime/Web/Connect/LifecycleEvents.h"

#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Web/Connect/DeviceFacts.h"

#include <cstdio>
#include <ctime>

namespace OrvanEngine::Connect
{
using namespace CloudWebService;

AppRunningEvent::AppRunningEvent(std::uint32_t durationSeconds, std::int32_t localTimeOffsetMs)
    : CloudServiceEvent("appRunning", 0)
{
    AddUInt(msg, "duration", durationSeconds);
    AddInt(msg, "local_time_offset", localTimeOffsetMs);
}

AppStartEvent::AppStartEvent() : CloudServiceEvent("appStart", kDispatchSendNow) {}
AppStopEvent::AppStopEvent() : CloudServiceEvent("appStop", kDispatchSendNow) {}

AppInstallEvent::AppInstallEvent() : CloudServiceEvent("appInstall", kDispatchSendNow)
{
    AddString(msg, "orvan_ver", GetEngineVersion());
    AddString(msg, "app_ver", GetAppVersion());
}

// Adds no versions, so that the update event can reuse the base and put in only those that
// changed.
AppInstallEvent::AppInstallEvent(const char* typeName) : CloudServiceEvent(typeName, kDispatchSendNow) {}

AppUpdateEvent::AppUpdateEvent(const std::string& storedEngineVersion, const std::string& storedAppVersion)
    : AppInstallEvent("appUpdate")
{
    const std::string engine = GetEngineVersion();
    // The count grows by what AddString returns, and HasMembers reads it. With the engine
    // unchanged and the app going from "1.0" to "1.1", only "app_ver" is added.
    if (engine != storedEngineVersion)
        memberCount += AddString(msg, "orvan_ver", engine);
    const std::string app = GetAppVersion();
    if (app != storedAppVersion)
        memberCount += AddString(msg, "app_ver", app);
}

std::uint32_t DeviceInfoHash(const DeviceInfoFacts& facts, const std::string& vrDeviceName,
                             const std::string& vrDeviceModel)
{
    // Joined without separators, the switches as "1" or "0": "iOS 9", "1.2", "5", not modified and
    // a debug build give "iOS 91.2501". Changing the order or the parts changes the hash of an
    // unchanged device.
    const std::string text = facts.osVersion + facts.appVersion + facts.engineVersion +
                             (facts.rootedJailbroken ? "1" : "0") + (facts.debugBuild ? "1" : "0") + vrDeviceName +
                             vrDeviceModel;
    std::uint64_t first = 0x12345678;
    std::uint64_t second = 0x12345678;
    // The two numbers go in as seeds and come back as the 128-bit result, so they must be set anew
    // for each hash. The low 32 bits of the first are kept.
    SpookyHash::Hash128(text.data(), text.size(), &first, &second);
    return std::uint32_t(first);
}

DeviceInfoEvent::DeviceInfoEvent() : CloudServiceEvent("deviceInfo", kDispatchWriteNow)
{
    // The facts are stored first, because the hash and the members below are both taken from them
    // and have to describe the same state.
    facts.osVersion = GetOSText();
    facts.appVersion = GetAppVersion();
    facts.engineVersion = GetEngineVersion();
    facts.rootedJailbroken = IsDeviceModified();
    facts.debugBuild = IsDevelopmentBuild();
    const std::string vrName = GetVRDeviceName();
    const std::string vrModel = GetVRDeviceModel();
    hash = DeviceInfoHash(facts, vrName, vrModel);
    AddString(msg, "os_ver", facts.osVersion);
    AddString(msg, "app_ver", facts.appVersion);
    AddString(msg, "engine_ver", facts.engineVersion);
    AddBool(msg, "rooted_jailbroken", facts.rootedJailbroken);
    AddBool(msg, "debug_build", facts.debugBuild);
    AddString(msg, "vr_device_name", vrName);
    AddString(msg, "vr_device_model", vrModel);
    AddUInt(msg, "device_info_hash", hash);
}

DeviceInfoEvent::DeviceInfoEvent(const std::string& adsId, bool adsTracking)
    : CloudServiceEvent("deviceInfo", kDispatchWriteNow)
{
    // Facts and hash keep their defaults in this form, so GetHash returns 0 and says nothing about
    // the device.
    AddString(msg, "adsid", adsId);
    AddBool(msg, "ads_tracking", adsTracking);
}

// Meant for an event made by the default constructor, and to be called once: nothing here
// remembers an earlier call, so a second one would run every addition again.
void DeviceInfoEvent::AddDeviceMembers()
{
    AddString(msg, "make", GetPlatformName());
    AddString(msg, "model", GetModel());
    AddString(msg, "cpu", GetCPUText());
    AddInt(msg, "cpu_count", GetCPUCount());
    AddInt(msg, "cpu_freq", GetCPUFrequency());
    AddInt(msg, "ram", GetRAM());
    AddInt(msg, "vram", GetVRAM());
    AddString(msg, "screen", GetScreenText());
    AddInt(msg, "dpi", GetDPI());
    AddUInt(msg, "platformid", std::uint32_t(GetPlatformId()));
    AddString(msg, "lang", GetLanguageCode());
    AddUInt(msg, "sensors", GetSensors());
    AddUInt(msg, "flags", GetFlags());
    AddString(msg, "deviceid", GetDeviceId());
    AddString(msg, "app_name", GetAppName());
    AddString(msg, "app_install_mode", GetInstallModeText());
    AddString(msg, "app_install_store", GetInstallStore());
    AddString(msg, "app_build_ver", GetBuildVersion());
    AddString(msg, "license_type", GetEditionText());
    AddStringList(msg, "vr_devices", GetVRDeviceList());
    AddString(msg, "gfx_name", GetGraphicsName());
    AddString(msg, "gfx_vendor", GetGraphicsVendor());
    AddString(msg, "gfx_ver", GetGraphicsVersionWithoutDriver());
    AddString(msg, "gfx_driver", GetGraphicsDriver());
    AddUInt(msg, "gfx_shader", std::uint32_t(GetShaderLevel()));
    AddUInt(msg, "gfx_api", std::uint32_t(GetGraphicsApi()));
    AddUInt(msg, "gfx_tex", GetTextureSupport());
    AddUInt(msg, "gf_xrt", GetRenderTextureSupport());
    AddUInt(msg, "gfx_flags", GetGraphicsFlags());
}

std::int32_t LocalTimeOffsetMs(std::int64_t secondsSinceEpoch)
{
    const std::time_t now = std::time_t(secondsSinceEpoch);
    // Each conversion gets its own structure, since both are needed at the same time and mktime
    // may also adjust the one it is given.
    std::tm utc{};
    std::tm local{};
    gmtime_r(&now, &utc);
    localtime_r(&now, &local);
    // Both go back through the local conversion; the UTC fields take the
    // local daylight-saving flag so that a summer offset counts whole.
    utc.tm_isdst = local.tm_isdst;
    const std::time_t fromUtc = std::mktime(&utc);
    const std::time_t fromLocal = std::mktime(&local);
    // Two hours east of Greenwich the UTC fields read two hours earlier than the local ones, so
    // fromUtc is 7200 seconds smaller and the result is -7200000. The difference is taken in 64
    // bits and narrowed only after the multiplication.
    return std::int32_t((std::int64_t(fromUtc) - std::int64_t(fromLocal)) * 1000);
}
} // namespace OrvanEngine::Connect
