/*
 * Answers questions about the device by reading system facts, the main bundle and the reachability
 * flags, and turning them into numbers and kept strings. Derived facts build on one another:
 * GetScreenDPI and IsIPadPro use GetDeviceGeneration, which uses GetDeviceModel, and
 * GetSystemLanguage uses GetPreferredLanguage. The mapping functions take their input as
 * parameters and hold no changing state, while most getters around them keep the result in
 * function-local statics. The advertising facts, the architecture name and the reachability are
 * read on each call instead, and the bundle identifier and version live in slots that callers own.
 */
#include "Runtime/Platform/iOS/DeviceInfo.h"

#include "Platform/Device/DeviceFacts.h"
#include "Platform/Device/Reachability.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPropertyList.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Platform/iOS/SearchPathFolders.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

namespace
{
// A kept text: a heap copy never freed, so pointers handed out stay valid.
const char* KeepCopy(const std::string* text)
{
    return text != nullptr ? ::strdup(text->c_str()) : nullptr;
}

// Each lambda has a type of its own, so each call site gets its own instance of this template and
// with it its own static. Passing one shared function pointer type from two places would make them
// share the first answer. The initialisation of the static runs once even when threads race to it,
// and a null answer is kept just like a text.
template <typename Compute>
const char* OnceText(Compute compute)
{
    static const char* const kept = [&] {
        const std::optional<std::string> text = compute();
        return KeepCopy(text ? &*text : nullptr);
    }();
    return kept;
}

// The decimal number after a prefix; -1 when none follows.
int NumberAfter(std::string_view text, std::size_t prefixLength)
{
    int number = -1;
    // Stops at the first character that is no digit. For "iPad2,5" with a prefix length of 6 the
    // result is 5; for "iPad2," the loop never runs and -1 remains.
    for (std::size_t i = prefixLength; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = (number < 0 ? 0 : number) * 10 + (text[i] - '0');
    return number;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // rather than reading past its end.
    return text.substr(0, prefix.size()) == prefix;
}

// 4 * 1048576 = 4194304 bytes, the size limit handed to the profile read.
constexpr std::size_t kMaxProfileSize = 4u << 20;

std::optional<std::string> ReadProfile()
{
    const std::string bundle = NSBundle::mainBundle().bundlePath();
    if (bundle.empty())
        return std::nullopt;
    return NSPropertyListReadFile(bundle + "/embedded.mobileprovision", kMaxProfileSize);
}
}  // namespace

// Maps a model string to the generation number that ScreenDPIForGeneration and IsIPadPro work
// with. Specific models are tested first and the family names last, so a model without an entry
// still gets its family's number; a string of no known family gives 0.
std::int32_t DeviceGenerationForModel(std::string_view model)
{
    if (model == "iPhone2,1")
        return 3;
    // The comma in a prefix such as "iPhone3," keeps a longer major number, say "iPhone30,1", from
    // matching.
    static constexpr std::pair<std::string_view, std::int32_t> kPhones[] = {
        {"iPhone3,", 8},   {"iPhone4,", 11},  {"iPhone6,", 18},  {"iPhone7,2", 21}, {"iPhone7,1", 22},
        {"iPhone8,1", 25}, {"iPhone8,2", 26}, {"iPhone8,4", 29}, {"iPhone9,1", 31}, {"iPhone9,3", 31},
        {"iPhone9,2", 32}, {"iPhone9,4", 32},
    };
    if (StartsWith(model, "iPhone5,"))
        return NumberAfter(model, 8) > 2 ? 17 : 13;
    for (auto [prefix, generation] : kPhones)
    {
        if (StartsWith(model, prefix))
            return generation;
    }
    if (model == "iPod4,1")
        return 9;
    if (StartsWith(model, "iPod5,"))
        return 14;
    if (StartsWith(model, "iPad2,"))
        return NumberAfter(model, 6) > 4 ? 15 : 10;
    if (StartsWith(model, "iPad3,"))
        return NumberAfter(model, 6) > 3 ? 16 : 12;
    if (StartsWith(model, "iPad4,"))
    {
        const int number = NumberAfter(model, 6);
        // "iPad4,8" gives 23, "iPad4,5" gives 20 and "iPad4,2" gives 19; a missing number counts
        // as -1 and also gives 19.
        return number >= 7 ? 23 : number < 4 ? 19 : 20;
    }
    if (StartsWith(model, "iPad5,"))
    {
        const int number = NumberAfter(model, 6);
        if (number == 1 || number == 2)
            return 28;
        if (number >= 3)
            return 24;
    }
    if (StartsWith(model, "iPad6,"))
    {
        const int number = NumberAfter(model, 6);
        if (number == 7 || number == 8)
            return 27;
        // Other numbers of this family leave the block and reach the general "iPad" answer, 10002.
        if (number == 3 || number == 4)
            return 30;
    }
    // These three must stay behind the specific tests, which they would otherwise swallow.
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    return 0;
}

// Each nonzero number DeviceGenerationForModel can return has a case here, so a generation added
// there needs one too; without it the density becomes 0.
float ScreenDPIForGeneration(std::int32_t generation)
{
    switch (generation)
    {
        case 3: case 15:
            return 163.0f;
        case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28:
        case 29: case 31: case 10001: case 10003:
            return 326.0f;
        case 10:
            return 132.0f;
        case 12: case 16: case 19: case 24: case 27: case 30: case 10002:
            return 264.0f;
        case 22: case 26: case 32:
            return 401.0f;
        default:
            return 0.0f;
    }
}

std::int32_t SystemLanguageForPreferredLanguage(const char* language)
{
    static constexpr int kUnknown = 42;
    if (language == nullptr)
        return kUnknown;
    const std::string_view text(language);
    // Chinese is split by script, which the two-letter lookup below can't see, so these tests come
    // first. "zh-Hans-CN" gives 40 and "zh-HK" gives 41, while a plain "zh" falls through to the
    // table and gives 6.
    if (StartsWith(text, "zh-Hans"))
        return 40;
    if (StartsWith(text, "zh-Hant") || StartsWith(text, "zh-HK"))
        return 41;
    static constexpr std::pair<std::string_view, std::int32_t> kLanguages[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31},
        {"cs", 7},  {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14},
        {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20},
        {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27},
        {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35},
        {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    // Only the first two letters count, so "en-GB" is looked up as "en" and gives 10. Older and
    // newer codes of one language share a value, as "iw" and "he" do with 17.
    const std::string_view code = text.substr(0, 2);
    for (auto [name, value] : kLanguages)
    {
        if (code == name)
            return value;
    }
    return kUnknown;
}

// Decides by what the profile grants, widest first: all devices gives 4, a non-empty device list
// gives 2 or 3, and a readable profile with neither gives 1. A missing profile, or one whose
// property list can't be found or parsed, gives 0.
std::int32_t InstallModeForProfile(const std::string* profileText)
{
    if (profileText == nullptr)
        return 0;
    // The property list sits as plain XML inside a signed container, so it is cut out by its tags
    // before parsing.
    const std::size_t start = profileText->find("<plist");
    const std::size_t end = profileText->find("</plist>", start == std::string::npos ? 0 : start);
    if (start == std::string::npos || end == std::string::npos)
        return 0;
    const std::optional<NSPropertyListValue> plist =
        NSPropertyListFromXML(std::string_view(*profileText).substr(start, end + 8 - start));
    if (!plist)
        return 0;
    const NSPropertyListValue* allDevices = plist->objectForKey("ProvisionsAllDevices");
    if (allDevices != nullptr && allDevices->boolValue())
        return 4;
    const NSPropertyListValue* devices = plist->objectForKey("ProvisionedDevices");
    if (devices != nullptr && devices->kind == NSPropertyListValue::Kind::Array && !devices->items.empty())
    {
        const NSPropertyListValue* entitlements = plist->objectForKey("Entitlements");
        const NSPropertyListValue* getTaskAllow =
            entitlements != nullptr ? entitlements->objectForKey("get-task-allow") : nullptr;
        // A missing entitlement counts as false and gives 3.
        return getTaskAllow != nullptr && getTaskAllow->boolValue() ? 2 : 3;
    }
    return 1;
}

std::int32_t InternetReachabilityForFlags(std::optional<std::uint32_t> flags)
{
    if (!flags || (*flags & kReachabilityReachable) == 0)
        return 0;
    const bool cellular = (*flags & kReachabilityIsWWAN) != 0;
    // A connection that must first be set up counts as unreachable, except on the cellular
    // network: reachable, cellular and connection-required together still give 1.
    if ((*flags & kReachabilityConnectionRequired) != 0 && !cellular)
        return 0;
    return cellular ? 1 : 2;
}

// Returns a pointer that stays valid after the identifier changes, because replaced copies are
// chained and not freed. When the framework gives nothing, the last copy kept is returned, or null
// if there has been none.
const char* GetAdvertisingIdentifier()
{
    // Each copy with the one it replaced: earlier copies stay valid for their
    // holders, and reachable through the newest rather than lost.
    struct KeptIdentifier
    {
        const KeptIdentifier* replaced;
        const char* text;
    };
    static std::mutex lock;
    static const KeptIdentifier* stored = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    const std::optional<AdvertisingFramework> framework = DeviceAdvertisingFramework();
    // The comparison is by content, so repeated calls with an unchanged identifier allocate
    // nothing; only a change adds a node.
    if (framework && (stored == nullptr || framework->identifier != stored->text))
        stored = new KeptIdentifier{stored, KeepCopy(&framework->identifier)};
    return stored != nullptr ? stored->text : nullptr;
}

bool IsAdvertisingTrackingEnabled()
{
    const std::optional<AdvertisingFramework> framework = DeviceAdvertisingFramework();
    return framework && framework->trackingEnabled;
}

bool FillAdvertisingInfo(AdvertisingInfo& info)
{
    const char* identifier = GetAdvertisingIdentifier();
    info.advertisingIdentifier = identifier != nullptr ? identifier : "";
    info.trackingEnabled = IsAdvertisingTrackingEnabled();
    return true;
}

const char* GetVendorIdentifier()
{
    return OnceText([] { return std::optional<std::string>(DeviceVendorIdentifier()); });
}

// The vendor identifier doubles as the unique one; both calls return the same pointer.
const char* GetDeviceUniqueIdentifier()
{
    return GetVendorIdentifier();
}

const char* GetDeviceName()
{
    return OnceText([] { return std::optional<std::string>(DeviceCurrentFacts().name); });
}

const char* GetSystemName()
{
    return OnceText([] { return std::optional<std::string>(DeviceCurrentFacts().systemName); });
}

const char* GetSystemVersion()
{
    return OnceText([] { return std::optional<std::string>(DeviceCurrentFacts().systemVersion); });
}

LabelledString GetOperatingSystemDescription()
{
    const char* name = GetSystemName();
    const char* version = GetSystemVersion();
    return LabelledString(Format("%s %s", name != nullptr ? name : "", version != nullptr ? version : "").c_str());
}

const char* GetDeviceModel()
{
    return OnceText([] { return std::optional<std::string>(DeviceCurrentFacts().model); });
}

std::int32_t GetDeviceGeneration()
{
    static const std::int32_t generation = [] {
        const char* model = GetDeviceModel();
        // A null model becomes an empty string, which the table maps to 0, and that answer is then
        // kept.
        return DeviceGenerationForModel(model != nullptr ? model : "");
    }();
    return generation;
}

bool IsIPadPro()
{
    const std::int32_t generation = GetDeviceGeneration();
    // 27 stands for iPad6,7 and iPad6,8, and 30 for iPad6,3 and iPad6,4 in
    // DeviceGenerationForModel; the two places must change together.
    return generation == 27 || generation == 30;
}

float GetScreenDPI()
{
    static const float dpi = ScreenDPIForGeneration(GetDeviceGeneration());
    return dpi;
}

bool IsIPhone()
{
    static const bool phone = [] {
        const char* model = GetDeviceModel();
        return model != nullptr && StartsWith(model, "iPhone");
    }();
    return phone;
}

LabelledString GetCPUTypeName()
{
    const std::string architecture = DeviceCurrentFacts().architecture;
    return LabelledString(architecture.empty() ? "UNKNOWN" : architecture.c_str());
}

std::int32_t GetPhysicalMemoryMB()
{
    // The division comes before the narrowing: 3221225472 bytes give 3072, whereas the byte count
    // itself would not fit in 32 signed bits.
    static const std::int32_t megabytes = static_cast<std::int32_t>(DeviceCurrentFacts().physicalMemory / 1048576u);
    return megabytes;
}

std::int32_t GetProcessorFrequency()
{
    return 0;
}

const char* GetPreferredLanguage()
{
    return OnceText([] {
        const std::vector<std::string> languages = DeviceCurrentFacts().preferredLanguages;
        // The first entry is the user's top choice. An empty list gives null, which
        // SystemLanguageForPreferredLanguage turns into 42.
        return languages.empty() ? std::optional<std::string>() : languages.front();
    });
}

std::int32_t GetSystemLanguage()
{
    static const std::int32_t language = SystemLanguageForPreferredLanguage(GetPreferredLanguage());
    return language;
}

LabelledString GetDocumentsPathString()
{
    const char* path = GetDocumentsPath();
    return LabelledString(path != nullptr ? path : "");
}

LabelledString GetCachesPathString()
{
    const char* path = GetCachesPath();
    return LabelledString(path != nullptr ? path : "");
}

// The caller's slot is the cache, and the returned reference is to that slot, so it lives only as
// long as the slot does. An empty result is not remembered: the next call reads the bundle again.
const LabelledString& GetBundleIdentifier(LabelledString& slot)
{
    if (slot.empty())
        slot = NSBundle::mainBundle().bundleIdentifier().value_or("").c_str();
    return slot;
}

const LabelledString& GetBundleVersion(LabelledString& slot)
{
    if (slot.empty())
    {
        const NSBundle& bundle = NSBundle::mainBundle();
        std::optional<std::string> version = bundle.objectForInfoDictionaryKey("CFBundleShortVersionString");
        if (!version)
            version = bundle.objectForInfoDictionaryKey("CFBundleVersion");
        slot = version.value_or("").c_str();
    }
    return slot;
}

const char* GetLaunchStoryboardName()
{
    return OnceText([] { return NSBundle::mainBundle().objectForInfoDictionaryKey("UILaunchStoryboardName"); });
}

std::int32_t GetInstallMode()
{
    static std::once_flag once;
    static std::int32_t mode = 0;
    std::call_once(once, [] {
        const std::optional<std::string> profile = ReadProfile();
        mode = InstallModeForProfile(profile ? &*profile : nullptr);
    });
    return mode;
}

const LabelledString& GetInstallerName(LabelledString& storedName)
{
    // The order of the tests matters: a name already stored answers without reading the profile.
    if (storedName.empty() && GetInstallMode() == 1)
        storedName = "Apple Store";
    return storedName;
}

bool IsSystemModified() { return false; }

std::int32_t GetInternetReachability()
{
    // The flags are fetched anew on each call, since the network can change while the process
    // runs.
    return InternetReachabilityForFlags(ReachabilityGetFlagsForZeroAddress());
}
