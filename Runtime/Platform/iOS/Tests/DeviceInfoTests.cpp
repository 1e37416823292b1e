/*
 * Checks the device queries against fixed tables and small made-up inputs. The pure mappings
 * (model, language, reachability flags, provisioning profile) are driven row by row, while the
 * remaining tests ask the running process for its own answers. Two tests change process-wide
 * state, the fake reachability flags and the main bundle path, and put it back at their end so
 * that later tests are not affected.
 */
#include "Runtime/Platform/iOS/DeviceInfo.h"

#include "Platform/Device/Reachability.h"
#include "Platform/Foundation/NSBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// The density is asked for the expected generation and not for the one just computed, so a wrong
// model mapping does not hide or cause a density failure. The models iPad5,0 and iPad6,5 share
// 10002, which still has a density, while a name of another kind and an empty one give 0 for both.
TEST(DeviceInfo, GenerationAndDensityFollowTheModel)
{
    struct Case
    {
        const char* model;
        std::int32_t generation;
        float dpi;
    };
    const Case cases[] = {
        {"iPhone5,3", 17, 326.0f}, {"iPhone5,1", 13, 326.0f}, {"iPad5,0", 10002, 264.0f},
        {"iPad5,3", 24, 264.0f},   {"iPad6,7", 27, 264.0f},   {"iPad6,5", 10002, 264.0f},
        {"iPad4,7", 23, 326.0f},   {"iPad4,2", 19, 264.0f},   {"iPhone2,1", 3, 163.0f},
        {"iPhone8,1", 25, 326.0f}, {"iPhone9,4", 32, 401.0f}, {"iPod4,1", 9, 326.0f},
        {"iPod9,1", 10003, 326.0f}, {"Pixel", 0, 0.0f},       {"", 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(DeviceGenerationForModel(c.model), c.generation);
        EXPECT_EQ(ScreenDPIForGeneration(c.generation), c.dpi);
    }
}

// For Chinese the part after the language decides: zh-Hant-TW and zh-HK give 41, zh-Hans 40 and
// zh-CN 6. A language without an entry, an empty text and null all give 42.
TEST(DeviceInfo, LanguageTable)
{
    struct Case
    {
        const char* language;
        std::int32_t code;
    };
    const Case cases[] = {
        {"zh-HK", 41}, {"zh-Hant-TW", 41}, {"zh-Hans", 40}, {"zh-CN", 6}, {"pt-BR", 28},
        {"en", 10},    {"iw-IL", 17},      {"xx", 42},      {"", 42},     {nullptr, 42},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language != nullptr ? c.language : "(null)");
        EXPECT_EQ(SystemLanguageForPreferredLanguage(c.language), c.code);
    }
}

// A required connection cancels reachability unless the WWAN bit is set too: reachable plus
// required gives 0, and adding WWAN gives 1. WWAN without the reachable bit stays 0.
TEST(DeviceInfo, ReachabilityFlagsTable)
{
    struct Case
    {
        std::optional<std::uint32_t> flags;
        std::int32_t reachability;
    };
    const Case cases[] = {
        {std::nullopt, 0},
        {0u, 0},
        {kReachabilityIsWWAN, 0},
        {kReachabilityReachable, 2},
        {kReachabilityReachable | kReachabilityConnectionRequired, 0},
        {kReachabilityReachable | kReachabilityIsWWAN, 1},
        {kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityIsWWAN, 1},
    };
    for (const Case& c : cases)
    {
        ReachabilitySetFake(c.flags);
        EXPECT_EQ(GetInternetReachability(), c.reachability);
    }
    // The fake outlives this test, so the flags of the last row must not stay in place.
    ReachabilitySetFake(std::nullopt);
}

// The eth0 entry counts when its first flag is set, and the lo entry, whose second flag is set,
// does not. The pdp_ip0 entry has the same three flags as the reachable eth0, so its name alone
// makes it cellular.
TEST(DeviceInfo, InterfacesGiveTheFlags)
{
    EXPECT_EQ(ReachabilityFlagsFromInterfaces({{"lo", true, true, true}}), 0u);
    EXPECT_EQ(ReachabilityFlagsFromInterfaces({{"eth0", true, false, true}}), kReachabilityReachable);
    EXPECT_EQ(ReachabilityFlagsFromInterfaces({{"eth0", false, false, true}}), 0u);
    const std::uint32_t cellular = ReachabilityFlagsFromInterfaces({{"pdp_ip0", true, false, true}});
    EXPECT_EQ(InternetReachabilityForFlags(cellular), 1);
}

TEST(DeviceInfo, InstallModeFromTheProfile)
{
    // Puts bytes that are not XML before the property list, so the reader has to find the list
    // inside the data.
    auto profile = [](const std::string& body) {
        return std::string("\x30\x82 binary <?xml version=\"1.0\"?><plist version=\"1.0\"><dict>") + body +
               "</dict></plist>\x00 trailer";
    };
    struct Case
    {
        std::string text;
        std::int32_t mode;
    };
    // A device list with at least one entry gives 2 or 3 depending on get-task-allow; an empty
    // list counts as none and gives 1. Text that cannot be parsed to its end gives 0, as does an
    // element of unknown kind.
    const Case cases[] = {
        {profile(""), 1},
        {profile("<key>ProvisionsAllDevices</key><true/>"), 4},
        {profile("<key>ProvisionedDevices</key><array><string>a</string></array>"
                 "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>"),
         2},
        {profile("<key>ProvisionedDevices</key><array><string>a</string></array>"
                 "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>"),
         3},
        {profile("<key>ProvisionedDevices</key><array/>"), 1},
        {"no property list here", 0},
        {"<plist><dict><key>x</key>", 0},
        {profile("<key>x</key><unknown/>"), 0},
        {"<plist><dict><key>x</key><string>unterminated</dict></plist>", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InstallModeForProfile(&c.text), c.mode);
    }
    EXPECT_EQ(InstallModeForProfile(nullptr), 0);
}

// A reader that recursed once for each of these 10000 levels without a limit could exhaust the
// stack; the expected answer is a plain 0.
TEST(DeviceInfo, DeepNestingIsRefused)
{
    std::string text = "<plist>";
    for (int i = 0; i < 10000; ++i)
        text += "<array>";
    EXPECT_EQ(InstallModeForProfile(&text), 0);
}

TEST(DeviceInfo, NoProfileMeansNoModeAndNoInstaller)
{
    EXPECT_EQ(GetInstallMode(), 0);
    LabelledString installer;
    EXPECT_TRUE(GetInstallerName(installer).empty());
}

TEST(DeviceInfo, DemoDeviceFacts)
{
    EXPECT_STREQ(GetDeviceModel(), "iPhone8,1");
    EXPECT_EQ(GetDeviceGeneration(), 25);
    EXPECT_TRUE(IsIPhone());
    EXPECT_FALSE(IsIPadPro());
    EXPECT_EQ(GetScreenDPI(), 326.0f);
    EXPECT_EQ(GetProcessorFrequency(), 0);
    // Memory depends on the machine running the test, so only its sign is checked.
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
    EXPECT_EQ(GetOperatingSystemDescription(), "iOS 10.3");
    EXPECT_EQ(GetDeviceUniqueIdentifier(), GetVendorIdentifier());
}

TEST(DeviceInfo, BundleIdentityFromTheInfoFile)
{
    // The process id in the name keeps test runs in parallel out of each other's directory.
    const std::filesystem::path bundle =
        std::filesystem::temp_directory_path() / ("orvan-bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bundle);
    FoundationSetMainBundlePath(bundle.string());

    LabelledString identifier;
    // Asked before the file exists, the slot stays empty, which is why the same slot can be filled
    // by the second call below.
    EXPECT_TRUE(GetBundleIdentifier(identifier).empty());

    std::ofstream(bundle / "Info.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>org.example.music&amp;more</string>"
           "<key>CFBundleVersion</key><string>41</string></dict></plist>";
    EXPECT_EQ(GetBundleIdentifier(identifier), "org.example.music&more");
    LabelledString version;
    EXPECT_EQ(GetBundleVersion(version), "41");

    // The file is replaced while the version slot already holds "41". A new slot reads the new
    // file, where the short version wins over the bundle version.
    std::ofstream(bundle / "Info.plist")
        << "<plist><dict><key>CFBundleShortVersionString</key><string>1.2</string>"
           "<key>CFBundleVersion</key><string>41</string></dict></plist>";
    LabelledString shortVersion;
    EXPECT_EQ(GetBundleVersion(shortVersion), "1.2");
    // A filled slot is kept.
    EXPECT_EQ(GetBundleVersion(version), "41");

    // The path is cleared first so that the main bundle does not point at a removed directory.
    FoundationSetMainBundlePath("");
    std::filesystem::remove_all(bundle);
}
