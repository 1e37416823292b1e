#pragma once
// Facts about the device for scripts, reports and the touch code. Each fact is
// read from the system once and kept for the process's life, except the
// advertising identifier, which is read again on every request. Text answers
// are kept copies that callers must not free (null when the system gives
// none). Any thread.

#include "Runtime/Core/Containers/LabelledString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The advertising facts a caller's record receives.
struct AdvertisingInfo
{
    std::string advertisingIdentifier;
    bool trackingEnabled = false;
};

const char* GetAdvertisingIdentifier();
bool IsAdvertisingTrackingEnabled();
// Stores the identifier (empty when none) and the tracking flag; always true.
bool FillAdvertisingInfo(AdvertisingInfo& info);

const char* GetVendorIdentifier();
const char* GetDeviceUniqueIdentifier();
const char* GetDeviceName();
const char* GetSystemName();
const char* GetSystemVersion();
// "<system name> <system version>".
LabelledString GetOperatingSystemDescription();
const char* GetDeviceModel();
std::int32_t GetDeviceGeneration();
bool IsIPadPro();
float GetScreenDPI();
bool IsIPhone();
// The running architecture's name; "UNKNOWN" when there is none.
LabelledString GetCPUTypeName();
// The processor count is the core's GetProcessorCount (ThreadUtility.h).
std::int32_t GetPhysicalMemoryMB();
// The system reports no processor frequency.
std::int32_t GetProcessorFrequency();
const char* GetPreferredLanguage();
std::int32_t GetSystemLanguage();
LabelledString GetDocumentsPathString();
LabelledString GetCachesPathString();

// The main bundle's identifier; read into the caller's slot when it is empty.
const LabelledString& GetBundleIdentifier(LabelledString& slot);
// "CFBundleShortVersionString", else "CFBundleVersion"; read into the
// caller's slot when it is empty.
const LabelledString& GetBundleVersion(LabelledString& slot);
// The bundle's "UILaunchStoryboardName" entry, read once; null when none.
const char* GetLaunchStoryboardName();

// How the application was installed: 0 none known, 1 store, 2 development
// release, 3 ad hoc, 4 enterprise. Read once from the main bundle's
// "embedded.mobileprovision".
std::int32_t GetInstallMode();
// The stored installer name; when it is empty and the install mode is 1 it
// becomes "Apple Store" first.
const LabelledString& GetInstallerName(LabelledString& storedName);
// 0 not reachable, 1 through the cellular network, 2 through a local network.
std::int32_t GetInternetReachability();
// The device-integrity test: whether the system was modified (rooted or
// jailbroken). The stand-in system never is.
bool IsSystemModified();

// The tables behind the facts above.
std::int32_t DeviceGenerationForModel(std::string_view model);
float ScreenDPIForGeneration(std::int32_t generation);
std::int32_t SystemLanguageForPreferredLanguage(const char* language);
// The install mode of a provisioning profile's text (null: no profile).
std::int32_t InstallModeForProfile(const std::string* profileText);
std::int32_t InternetReachabilityForFlags(std::optional<std::uint32_t> flags);
