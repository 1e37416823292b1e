/*
 * Turns device, screen, build and graphics facts into the texts, numbers and bit masks that the
 * reports send. Small getters fetch one value at a time, and where a source is checked for null
 * they fall back to an empty text, 0 or false. The mask getters gather the graphics caps or the
 * sensor answers and hand them to a packer, whose result depends on its arguments alone. Bit
 * positions in the packers are part of what goes out, so moving one changes what a receiver reads.
 * Nothing is kept between calls.
 */
#include "Runtime/Web/Connect/DeviceFacts.h"

#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/Sensors.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlatformQueries.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <cstdio>

namespace OrvanEngine::Connect
{
namespace
{
// A std::string must not be built from a null pointer, so null becomes an empty text here.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The raw pointer is tested before GetBuildSettings is called, so callers get null to check
// instead of a reference to nothing.
BuildSettings* Build() { return GetBuildSettingsRaw() != nullptr ? &GetBuildSettings() : nullptr; }

// Only ever sets: a false fact leaves the bit as it was, so a packer has to start from a value in
// which that bit is 0. The bit number must lie in 0 to 31.
void SetBit(std::uint32_t& bits, int bit, bool on)
{
    if (on)
        bits |= 1u << bit;
}
} // namespace

std::string GetOSText() { return GetOperatingSystemDescription().c_str(); }
std::string GetCPUText() { return GetCPUTypeName().c_str(); }
std::int32_t GetCPUCount() { return GetProcessorCount(); }
// Not measured here, so the reports carry the field with the value 0.
std::int32_t GetCPUFrequency() { return 0; }
std::int32_t GetRAM() { return GetPhysicalMemoryMB(); }
std::int32_t GetVRAM() { return std::int32_t(GetGraphicsCaps().videoMemoryMB); }

std::string GetScreenText()
{
    const ScreenManager* screen = GetScreenManager();
    char text[32];
    // The longest result is two 10-digit numbers and the 3 characters between them, 23 in all,
    // which fits the 32 bytes with its terminator.
    std::snprintf(text, sizeof(text), "%u x %u", screen != nullptr ? unsigned(screen->GetWidth()) : 0u,
                  screen != nullptr ? unsigned(screen->GetHeight()) : 0u);
    return text;
}

std::int32_t GetDPI()
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? std::int32_t(screen->GetDPI()) : 0;
}

std::int32_t GetPlatformId() { return GetRuntimePlatform(); }
const char* GetPlatformName() { return "iPhonePlayer"; }
std::string GetModel() { return Text(GetDeviceModel()); }
std::string GetDeviceId() { return Text(GetVendorIdentifier()); }
std::string GetLanguageCode() { return Text(SystemLanguageToISOCode(GetSystemLanguage())); }

std::string GetAppName()
{
    // The slot has to outlive the call: the text is copied into the returned string before the
    // slot is destroyed. GetAppVersion and GetInstallStore rely on the same order.
    LabelledString slot;
    return GetBundleIdentifier(slot).c_str();
}

std::string GetAppVersion()
{
    LabelledString slot;
    return GetBundleVersion(slot).c_str();
}

const char* InstallModeText(std::int32_t mode)
{
    // The results are literals, so a caller may keep the pointer. Mode 3 gives "adhoc", while 0 or
    // 6 gives the empty text.
    switch (mode)
    {
    case 1: return "store";
    case 2: return "dev_release";
    case 3: return "adhoc";
    case 4: return "enterprise";
    case 5: return "editor";
    default: return "";
    }
}

std::string GetInstallModeText() { return InstallModeText(GetInstallMode()); }

std::string GetInstallStore()
{
    LabelledString slot;
    return GetInstallerName(slot).c_str();
}

std::string GetBuildVersion()
{
    const BuildSettings* build = Build();
    return build != nullptr ? build->m_Version : std::string();
}

// This player is built in one edition only.
std::string GetEditionText() { return "personal"; }
std::uint32_t GetEditionBits() { return 0; }

std::vector<std::string> GetVRDeviceList()
{
    const BuildSettings* build = Build();
    return build != nullptr ? build->enabledVRDevices : std::vector<std::string>();
}

// With this false the full hardware report leaves its VR fields out. The deviceInfo event does not
// ask and sends both texts empty.
bool HasActiveVRDevice() { return false; }
std::string GetVRDeviceName() { return std::string(); }
std::string GetVRDeviceModel() { return std::string(); }

bool IsDevelopmentBuild()
{
    const BuildSettings* build = Build();
    return build != nullptr && build->isDebugBuild;
}

bool IsDeviceModified() { return IsSystemModified(); }
std::string GetEngineVersion() { return kOrvanVersionString; }
std::string GetGraphicsName() { return GetGraphicsCaps().rendererString; }
std::string GetGraphicsVendor() { return GetGraphicsCaps().vendorString; }
std::string GetGraphicsVersion() { return GetGraphicsCaps().fixedVersionString; }
std::string GetGraphicsDriver() { return GetGraphicsCaps().driverVersionString; }

std::string GetGraphicsVersionWithoutDriver()
{
    return StripDriverText(GetGraphicsVersion(), GetGraphicsDriver());
}

std::string StripDriverText(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const std::size_t at = version.find(driver);
    // An occurrence at 0 has no character before it, and at - 1 would wrap round. One at 1 is also
    // left alone. For version "Metal 71.2" and driver "71.2", at is 6, so 5 characters go from
    // index 5 and "Metal" remains.
    if (at == std::string::npos || at < 2)
        return version;
    std::string stripped = version;
    stripped.erase(at - 1, driver.size() + 1);
    return stripped;
}

std::int32_t GetShaderLevel() { return GetGraphicsCaps().shaderLevel; }
bool HasGraphicsDevice() { return IsGfxDevice(); }
std::int32_t GetGraphicsApi() { return IsGfxDevice() ? GetGfxDevice()->GetRenderer() : 0; }
std::uint32_t GetTextureSupport() { return PackTextureSupport(GetGraphicsCaps()); }
std::uint32_t GetRenderTextureSupport() { return PackRenderTextureSupport(GetGraphicsCaps()); }

std::uint32_t GetGraphicsFlags()
{
    // The threading mode is asked for only when a device exists, since the && stops at a false
    // left side.
    return PackGraphicsFlags(GetGraphicsCaps(), IsGfxDevice() && GetGfxThreadingMode() == 1);
}

std::uint32_t GetSensors()
{
    SensorFacts facts;
    facts.gyroscope = IsGyroAvailable();
    facts.heading = IsHeadingAvailable();
    facts.multipleTouch = IsMultiTouchEnabled();
    facts.touchPressure = IsTouchPressureSupported();
    facts.model = GetModel();
    return PackSensors(facts);
}

std::uint32_t GetFlags() { return PackFlags(GetGraphicsCaps(), GetEditionBits()); }

std::uint32_t PackTextureSupport(const GraphicsCaps& caps)
{
    // The place in this table decides the bit: entry i lands in bit i + 1, so new formats belong
    // at the end. Bit 0 is set in every result. If 12 is the one supported format, the result is 1
    // + 2 = 3.
    static constexpr int kFormats[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
    std::uint32_t bits = 1;
    for (int i = 0; i < int(std::size(kFormats)); ++i)
        SetBit(bits, i + 1, caps.supportsTextureFormat[kFormats[i]]);
    return bits;
}

std::uint32_t PackRenderTextureSupport(const GraphicsCaps& caps)
{
    // Same layout as the texture mask, with bits 1 to 7 in use. If formats 1 and 2 are supported,
    // they set bits 1 and 3, and the result is 1 + 2 + 8 = 11.
    static constexpr int kFormats[] = {1, 3, 2, 11, 8, 14, 13};
    std::uint32_t bits = 1;
    for (int i = 0; i < int(std::size(kFormats)); ++i)
        SetBit(bits, i + 1, caps.supportsRenderTextureFormat[kFormats[i]]);
    return bits;
}

std::uint32_t PackGraphicsFlags(const GraphicsCaps& caps, bool renderThread)
{
    // Bits 0 and 14 are constant, so a record without any of these features packs to 0x4001, or to
    // 0xC001 with the render thread.
    std::uint32_t bits = 1u | (1u << 14);
    SetBit(bits, 1, caps.npot == 2);
    SetBit(bits, 2, caps.hasComputeShaders);
    SetBit(bits, 3, caps.hasInstancing);
    SetBit(bits, 4, caps.featureFlagF);
    SetBit(bits, 5, caps.hasShadowSamplers);
    SetBit(bits, 6, caps.hasSparseTextures != 0);
    SetBit(bits, 7, caps.hasHalfVertexComponents);
    SetBit(bits, 8, caps.featureFlagD);
    SetBit(bits, 9, caps.featureFlagA);
    SetBit(bits, 10, caps.featureFlagE);
    SetBit(bits, 11, caps.baseFeatureFlag);
    SetBit(bits, 12, caps.hasTimerQuery);
    SetBit(bits, 13, caps.has3DTexture);
    SetBit(bits, 15, renderThread);
    return bits;
}

std::uint32_t PackSensors(const SensorFacts& facts)
{
    // Bits 1 and 2 are constant. A gyroscope on an iPhone model with nothing else gives 6 + 1 + 32
    // = 39.
    std::uint32_t bits = (1u << 1) | (1u << 2);
    SetBit(bits, 0, facts.gyroscope);
    SetBit(bits, 3, facts.heading);
    SetBit(bits, 4, facts.multipleTouch);
    // rfind from position 0 can match only at the start, so this is a prefix test: "iPhone12,1"
    // passes and "iPad8,1" does not.
    SetBit(bits, 5, facts.model.rfind("iPhone", 0) == 0);
    SetBit(bits, 6, facts.touchPressure);
    return bits;
}

std::uint32_t PackFlags(const GraphicsCaps& caps, std::uint32_t editionBits)
{
    // The edition is cut to its low four bits so that it cannot spill into the constant bits 6,
    // 11, 30 and 31. Edition 0 without either capability gives 0xC0000840, which needs an unsigned
    // type to stay positive.
    std::uint32_t bits = (editionBits & 0xFu) | 0x840u | (1u << 30) | (1u << 31);
    SetBit(bits, 24, caps.supportsRenderTextureFormat[1]);
    SetBit(bits, 25, caps.hasShadowSamplers);
    return bits;
}
} // namespace OrvanEngine::Connect
