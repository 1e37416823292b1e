#pragma once
// The device and build facts the connect reports share: the deviceInfo
// event, the hardware statistics reports and the crash records. Each fact is
// read when asked for; only the platform layer caches. The packers take
// their sources as arguments so that any capability record can be packed.
// Main thread (the crash reporter reads the texts from any thread; those
// come from the platform's cached answers and the caps' texts).

#include <cstdint>
#include <string>
#include <vector>

struct GraphicsCaps;

namespace OrvanEngine::Connect
{
std::string GetOSText();
std::string GetCPUText();
std::int32_t GetCPUCount();
std::int32_t GetCPUFrequency();
std::int32_t GetRAM();
std::int32_t GetVRAM();
// "<width> x <height>" of the screen manager; "0 x 0" without one.
std::string GetScreenText();
std::int32_t GetDPI();
std::int32_t GetPlatformId();
const char* GetPlatformName();
std::string GetModel();
std::string GetDeviceId();
std::string GetLanguageCode();
std::string GetAppName();
std::string GetAppVersion();
std::string GetInstallModeText();
std::string GetInstallStore();
std::string GetBuildVersion();
std::string GetEditionText();
std::uint32_t GetEditionBits();
std::vector<std::string> GetVRDeviceList();
// Empty unless a VR module reports an active device; none is built in.
bool HasActiveVRDevice();
std::string GetVRDeviceName();
std::string GetVRDeviceModel();
bool IsDevelopmentBuild();
bool IsDeviceModified();
std::string GetEngineVersion();
std::string GetGraphicsName();
std::string GetGraphicsVendor();
std::string GetGraphicsVersion();
std::string GetGraphicsDriver();
std::string GetGraphicsVersionWithoutDriver();
std::int32_t GetShaderLevel();
bool HasGraphicsDevice();
// The device's renderer number; 0 without a device.
std::int32_t GetGraphicsApi();
std::uint32_t GetTextureSupport();
std::uint32_t GetRenderTextureSupport();
std::uint32_t GetGraphicsFlags();
std::uint32_t GetSensors();
std::uint32_t GetFlags();

// The install mode number's text: 1 "store" .. 5 "editor", else empty.
const char* InstallModeText(std::int32_t mode);
// The version text less the first occurrence of the driver text and the
// character before it, when that occurrence starts at index 2 or later.
std::string StripDriverText(const std::string& version, const std::string& driver);

struct SensorFacts
{
    bool gyroscope = false;
    bool heading = false;
    bool multipleTouch = false;
    bool touchPressure = false;
    std::string model;
};

std::uint32_t PackTextureSupport(const GraphicsCaps& caps);
std::uint32_t PackRenderTextureSupport(const GraphicsCaps& caps);
std::uint32_t PackGraphicsFlags(const GraphicsCaps& caps, bool renderThread);
std::uint32_t PackSensors(const SensorFacts& facts);
std::uint32_t PackFlags(const GraphicsCaps& caps, std::uint32_t editionBits);
} // namespace OrvanEngine::Connect
