/*
 * Builds two form bodies from the device facts and posts them. The init/clean-up table calls
 * InitializeHardwareStatistics, which hooks the full report to the managers-loaded callback and
 * gives the connect service a function for the update report. The full report passes its gates,
 * marks itself done in the preferences, and leaves its download in gHolder; the update report's
 * download goes to the service instead. Both take the host from one shared settings object, so a
 * changed host or salt must be set before a report is built. Clean-up undoes the hooks and
 * releases the held download.
 */
#include "Runtime/Web/Connect/HardwareStatistics.h"

#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Platform/iOS/PlatformHelpers.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Web/Connect/DeviceFacts.h"
#include "Runtime/Web/Connect/OrvanConnectService.h"
#include "Runtime/Web/Connect/OrvanConnectSettings.h"

#include <cstdio>
#include <cstring>

namespace OrvanEngine::Connect
{
namespace
{
constexpr const char* kStatsDoneKey = "StatsDone";

// Built on first use and returned as a mutable reference, so SetHardwareStatisticsSettings
// overwrites it in place and later reports use the new values.
HardwareStatisticsSettings& Settings()
{
    static HardwareStatisticsSettings settings{"https://hwstats.orvan.invalid", "6c1f0e2a9b7d4c3e8f5a1b2c3d4e"};
    return settings;
}

// The holder of the full report's download.
struct ReportHolder
{
    // Owned: it is released when a newer report replaces it and at clean-up. Null until the first
    // full report is posted.
    WWW* request = nullptr;
};
ReportHolder gHolder;

// The field is added as it stands, including its "&" and "=", and only the value is escaped.
void Append(std::string& body, const char* field, const std::string& value)
{
    body += field;
    body += EscapeFormValue(value);
}

// The value is passed as long long, so the format must be "%lli" or "%llu". Unsigned 32-bit masks
// widen without turning negative: 0xC0000840 is written as 3221227584.
void AppendNumber(std::string& body, const char* field, const char* format, long long value)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    body += field;
    body += text;
}

// The flag separates missing connect settings from an empty user id: the first drops the field,
// the second sends it with no value.
std::string CloudUserIdOrNone(bool& present)
{
    OrvanConnectSettings* settings = GetConnectSettingsOrNull();
    present = settings != nullptr;
    return present ? settings->GetCloudUserId() : std::string();
}

std::string CloudProjectId()
{
    return GetPlayerSettingsRaw() != nullptr ? GetPlayerSettings().cloudProjectId : std::string();
}

WWW* Post(const char* path, const std::string& body)
{
    // Host and path are joined without a separator, so the path has to start with "/".
    const std::string url = Settings().host + path;
    const WWWHeaders headers{{"Content-Type", "application/x-www-form-urlencoded"}};
    return WWW::Create(url.c_str(), body.data(), int(body.size()), headers, false, false, 0, 0, 0);
}

// Named functions rather than lambdas, because clean-up must pass the same address to unregister
// the callback.
void OnManagersLoaded() { SendFullHardwareReport(); }
void UpdateReportSender(OrvanConnectService& service) { SendUpdateHardwareReport(service); }

void InitHolder(void*) { InitializeHardwareStatistics(); }
void CleanupHolder(void*) { CleanupHardwareStatistics(); }
// The initializer runs during static initialization and enters both functions in the table. The
// variable itself is never read.
[[maybe_unused]] int gHolderRegistered = RegisterInitCleanupStatic(0, &InitHolder, &CleanupHolder, 0, nullptr);
} // namespace

const HardwareStatisticsSettings& GetHardwareStatisticsSettings() { return Settings(); }
void SetHardwareStatisticsSettings(const HardwareStatisticsSettings& settings) { Settings() = settings; }

std::string EscapeFormValue(const std::string& value)
{
    static constexpr char kSpecial[] = "@&;:<>=?\"'/\\!#%+";
    std::string out;
    out.reserve(value.size());
    for (const char c : value)
    {
        // The byte is made unsigned first. As a signed char, 0xC3 would be negative, would fail
        // the range test in the wrong way and would print as more than two digits.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            out += '+';
        else if (byte < 0x20 || byte > 0x7E || std::strchr(kSpecial, c) != nullptr)
        {
            char text[4];
            std::snprintf(text, sizeof(text), "%%%02x", byte);
            out += text;
        }
        else
            out += c;
    }
    return out;
}

std::string MD5Hex(const std::string& text)
{
    std::uint8_t digest[16];
    ComputeMD5(text.data(), text.size(), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest)
    {
        // High half first, so byte 0x3F adds "3f" and 16 bytes give 32 digits.
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

// Every value is escaped: a raw "&" in a build version or model would split
// the form. The hash stays over the raw values.
std::string BuildFullReportBody()
{
    // The hashed values are read once and used for both the hash and the fields, so the two cannot
    // disagree within a report.
    const std::string deviceId = GetDeviceId();
    const std::string os = GetOSText();
    const std::string cpu = GetCPUText();
    const std::string gfxName = GetGraphicsName();
    const std::string gfxVendor = GetGraphicsVendor();
    const std::string gfxVersion = GetGraphicsVersionWithoutDriver();
    // The parts are joined without separators, so their order is part of the result: whoever
    // recomputes the hash must join the same raw values in this order.
    const std::string hash = MD5Hex(Settings().salt + deviceId + os + cpu + gfxName + gfxVendor + gfxVersion);

    std::string body;
    Append(body, "os=", os);
    Append(body, "&cpu=", cpu);
    Append(body, "&gfxname=", gfxName);
    Append(body, "&gfxvendor=", gfxVendor);
    Append(body, "&gfxversion=", gfxVersion);
    Append(body, "&gfxdriver=", GetGraphicsDriver());
    AppendNumber(body, "&gfxshader=", "%lli", GetShaderLevel());
    // Without a device the field is left out, rather than sent as the 0 that GetGraphicsApi would
    // return.
    if (HasGraphicsDevice())
        AppendNumber(body, "&gfxapi=", "%lli", GetGraphicsApi());
    AppendNumber(body, "&gfxtex=", "%llu", GetTextureSupport());
    AppendNumber(body, "&gfxrt=", "%llu", GetRenderTextureSupport());
    AppendNumber(body, "&gfxflags=", "%llu", GetGraphicsFlags());
    AppendNumber(body, "&cpucount=", "%lli", GetCPUCount());
    AppendNumber(body, "&cpufreq=", "%lli", GetCPUFrequency());
    AppendNumber(body, "&ram=", "%lli", GetRAM());
    AppendNumber(body, "&vram=", "%lli", GetVRAM());
    Append(body, "&screen=", GetScreenText());
    AppendNumber(body, "&dpi=", "%lli", GetDPI());
    AppendNumber(body, "&platform=", "%lli", GetPlatformId());
    Append(body, "&lang=", GetLanguageCode());
    AppendNumber(body, "&sensors=", "%llu", GetSensors());
    AppendNumber(body, "&flags=", "%llu", GetFlags());
    // Hexadecimal digits need no escaping.
    body += "&hash=" + hash;
    Append(body, "&appId=", GetAppName());
    AppendNumber(body, "&debug=", "%lli", IsDevelopmentBuild() ? 1 : 0);
    Append(body, "&uuid=", deviceId);
    Append(body, "&model=", GetModel());
    Append(body, "&orvan=", GetEngineVersion());
    Append(body, "&build=", GetBuildVersion());
    const std::string projectId = CloudProjectId();
    if (!projectId.empty())
        Append(body, "&projectId=", projectId);
    // This field is sent in either case; without player settings it holds the text of a default
    // GUID.
    Append(body, "&localProjectId=",
           GetPlayerSettingsRaw() != nullptr ? GUIDToString(GetPlayerSettings().productGUID) : GUIDToString(GUID()));
    bool hasConnect = false;
    const std::string userId = CloudUserIdOrNone(hasConnect);
    if (hasConnect)
        Append(body, "&orvanId=", userId);
    if (HasActiveVRDevice())
    {
        Append(body, "&vrDeviceName=", GetVRDeviceName());
        Append(body, "&vrDeviceModel=", GetVRDeviceModel());
    }
    return body;
}

std::string BuildUpdateReportBody(const OrvanConnectService& service)
{
    // The user id may be missing, so every field brings its own "&" and the body starts with one.
    std::string body;
    bool hasConnect = false;
    const std::string userId = CloudUserIdOrNone(hasConnect);
    if (hasConnect)
        Append(body, "&orvanId=", userId);
    Append(body, "&orvan=", GetEngineVersion());
    Append(body, "&os=", GetOSText());
    // With ad tracking off the advertising id is not sent; the device id
    // stands in as it does without one.
    const std::string& adsId = service.IsAdsTrackingEnabled() ? service.GetAdsId() : std::string();
    const std::string deviceId = GetDeviceId();
    // At most one identifier goes out: the advertising id if there is one, else the device id, and
    // none when both are empty.
    if (!adsId.empty())
    {
        Append(body, "&idfa=", adsId);
        AppendNumber(body, "&limitAdTracking=", "%lli", service.IsAdsTrackingEnabled() ? 0 : 1);
    }
    else if (!deviceId.empty())
        Append(body, "&uuid=", deviceId);
    AppendNumber(body, "&platform=", "%lli", GetPlatformId());
    Append(body, "&lang=", GetLanguageCode());
    Append(body, "&appId=", GetAppName());
    const std::string projectId = CloudProjectId();
    if (!projectId.empty())
        Append(body, "&projectId=", projectId);
    return body;
}

void SendFullHardwareReport()
{
    // The gates run from here down, and a report stopped by one leaves the preference untouched,
    // so a later start can still send it. Missing player settings do not stop the report.
    if (!IsInteractivePlayer())
        return;
    if (GetPlayerSettingsRaw() != nullptr && !GetPlayerSettings().GetSubmitAnalytics())
        return;
    if (GetPreferenceString(kStatsDoneKey, "") == "yes")
        return;
    // Stored first: a report that fails is not sent again.
    SetPreferenceString(kStatsDoneKey, "yes");
    const std::string body = BuildFullReportBody();
    WWW* request = Post("/HWStats.cgi", body);
    // The new download exists before the old one is released, and the holder then takes it over.
    if (gHolder.request != nullptr)
        gHolder.request->Release();
    gHolder.request = request;
}

WWW* GetFullHardwareReport() { return gHolder.request; }

void SendUpdateHardwareReport(OrvanConnectService& service)
{
    // The body is finished before the service's report is touched. The old report is then cleared
    // before the new download is created.
    const std::string body = BuildUpdateReportBody(service);
    service.SetUpdateReport(nullptr);
    service.SetUpdateReport(Post("/HWStatsUpdate.cgi", body));
}

void InitializeHardwareStatistics()
{
    GlobalCallbacks::Get().managersLoadedGraphics.Register(&OnManagersLoaded);
    OrvanConnectService::SetUpdateReportSender(&UpdateReportSender);
}

void CleanupHardwareStatistics()
{
    // Both hooks are removed before the release, so neither can start another report afterwards.
    // Setting the holder to null makes a second clean-up release nothing.
    GlobalCallbacks::Get().managersLoadedGraphics.Unregister(&OnManagersLoaded);
    OrvanConnectService::SetUpdateReportSender(nullptr);
    if (gHolder.request != nullptr)
        gHolder.request->Release();
    gHolder.request = nullptr;
}
} // namespace OrvanEngine::Connect
