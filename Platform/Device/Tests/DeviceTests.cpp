#include "Platform/Device/DeviceFacts.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

TEST(DeviceFacts, LanguagesFromTheLocale)
{
    EXPECT_EQ(DeviceLanguagesFromLocale("pt_BR.UTF-8"), std::vector<std::string>{"pt-BR"});
    EXPECT_EQ(DeviceLanguagesFromLocale("de_DE@euro"), std::vector<std::string>{"de-DE"});
    EXPECT_TRUE(DeviceLanguagesFromLocale("C.UTF-8").empty());
    EXPECT_TRUE(DeviceLanguagesFromLocale("POSIX").empty());
    EXPECT_TRUE(DeviceLanguagesFromLocale(nullptr).empty());
}

TEST(DeviceFacts, VendorIdentifierIsKeptInTheHome)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("orvan-device-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Library");
    FoundationSetHomeDirectory(home.string());
    const std::string first = DeviceVendorIdentifier();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(DeviceVendorIdentifier(), first);
    FoundationSetHomeDirectory("");
    std::filesystem::remove_all(home);
}

TEST(DeviceFacts, AdvertisingFrameworkMissingThenFaked)
{
    // The last identifier seen is kept for the process, so only the first
    // run of this test finds none.
    static bool s_FirstRun = true;
    AdvertisingInfo info;
    info.advertisingIdentifier = "stale";
    info.trackingEnabled = true;
    EXPECT_TRUE(FillAdvertisingInfo(info));
    EXPECT_EQ(info.advertisingIdentifier, s_FirstRun ? "" : "B-2");
    EXPECT_FALSE(info.trackingEnabled);
    s_FirstRun = false;

    DeviceSetAdvertisingFramework(AdvertisingFramework{"A-1", true});
    const char* first = GetAdvertisingIdentifier();
    EXPECT_STREQ(first, "A-1");
    EXPECT_TRUE(IsAdvertisingTrackingEnabled());
    DeviceSetAdvertisingFramework(AdvertisingFramework{"B-2", false});
    EXPECT_STREQ(GetAdvertisingIdentifier(), "B-2");
    EXPECT_STREQ(first, "A-1");
    DeviceSetAdvertisingFramework(std::nullopt);
    EXPECT_STREQ(GetAdvertisingIdentifier(), "B-2");
    EXPECT_FALSE(IsAdvertisingTrackingEnabled());
}
