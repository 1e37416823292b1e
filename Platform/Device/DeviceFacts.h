#pragma once
// Stand-in for the facts the device reports about itself. The machine model is
// a host setting (the demo device is "iPhone8,1"), never derived from the
// machine this runs on; the rest comes from the host: the node name, the
// processors and memory from sysconf, the architecture from uname, and the
// preferred languages from LANG. The vendor identifier is a UUID kept in the
// app's home ("Library/VendorIdentifier") so it survives restarts. Any thread
// (internally locked).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class DeviceIdiom
{
    Phone = 0,
    Pad = 1,
};

// What the device answers; hosts and tests replace any part.
struct DeviceFacts
{
    std::string model = "iPhone8,1";  // hw.machine
    std::string name;                 // UIDevice name
    std::string systemName = "iOS";
    std::string systemVersion = "10.3";
    DeviceIdiom idiom = DeviceIdiom::Phone;
    std::string architecture;        // empty: unknown
    std::int32_t processorCount = 0;  // 0: unknown
    std::uint64_t physicalMemory = 0; // bytes; 0: the query fails
    std::vector<std::string> preferredLanguages;  // "AppleLanguages"
};

// The host's facts with the demo model, read on first use.
DeviceFacts DeviceCurrentFacts();
// Stand-in control: fixes the facts (tests, hosts); nothing returns to the host's.
void DeviceSetFacts(std::optional<DeviceFacts> facts);

// identifierForVendor's UUID text: read from the app's home, created there when
// missing or unreadable; a process-lifetime one when the home cannot keep it.
std::string DeviceVendorIdentifier();

// The preferred-language list for a locale text such as "pt_BR.UTF-8":
// "pt-BR"; empty for no text, "C" or "POSIX".
std::vector<std::string> DeviceLanguagesFromLocale(const char* locale);

// The advertising framework: absent by default ("framework missing"); a fake
// answers the identifier and the tracking flag.
struct AdvertisingFramework
{
    std::string identifier;  // UUIDString of advertisingIdentifier
    bool trackingEnabled = false;
};
std::optional<AdvertisingFramework> DeviceAdvertisingFramework();
void DeviceSetAdvertisingFramework(std::optional<AdvertisingFramework> framework);
