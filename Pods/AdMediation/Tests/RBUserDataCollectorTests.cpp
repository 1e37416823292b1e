#include "Pods/AdMediation/RBUserDataCollector.h"

#include "Platform/Device/CoreTelephony.h"
#include "Platform/Device/DeviceFacts.h"
#include "Platform/Device/DeviceLocale.h"
#include "Platform/Device/NetworkInterfaces.h"
#include "Platform/Device/Reachability.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Host/UIApplication.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Host/UIWebView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// Fresh caches and a scripted device per test, with a bundle of its own.
class CollectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-collector-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Bundle = pattern;
        FoundationSetMainBundlePath(m_Bundle.string());
        RBUserDataCollector::resetProcessCaches();
    }
    void TearDown() override
    {
        RBUserDataCollector::resetProcessCaches();
        CTTelephonySetSubscriberCellularProvider(std::nullopt);
        DeviceSetNetworkInterfaces(std::nullopt);
        DeviceSetAdvertisingFramework(std::nullopt);
        DeviceSetTimeZone(std::nullopt);
        DeviceSetLocaleIdentifier(std::nullopt);
        DeviceSetFacts(std::nullopt);
        ReachabilitySetFake(std::nullopt);
        UIDevice::currentDevice().reset();
        UIWebView::setUserAgent(std::nullopt);
        UIApplication::sharedApplication().setStatusBarOrientation(1);
        UIScreen::resetScreens();
        FoundationSetMainBundlePath("");
        std::error_code ignored;
        std::filesystem::remove_all(m_Bundle, ignored);
    }
    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(m_Bundle / name) << text;
    }
    std::filesystem::path m_Bundle;
};
}  // namespace

TEST_F(CollectorTest, ConstructionNeedsAnSdkVersionAndReadsTheCarrierOnce)
{
    EXPECT_THROW(RBUserDataCollector(nullptr), NSException);
    try
    {
        RBUserDataCollector plain;
        ADD_FAILURE() << "the plain constructor made a collector";
    }
    catch (const NSException& exception)
    {
        EXPECT_EQ(exception.reason(), "Don't use default constructor");
    }

    RBUserDataCollector without("1.2");
    EXPECT_EQ(without.carrier_name(), "");
    EXPECT_EQ(without.sdk(), "1.2");
    CTTelephonySetSubscriberCellularProvider(CTCarrier{"Carrier One", "250", std::nullopt, "ru"});
    RBUserDataCollector with("1.2");
    CTTelephonySetSubscriberCellularProvider(std::nullopt);
    EXPECT_EQ(with.carrier_name(), "Carrier One");
    EXPECT_EQ(with.mcc(), "250");
    EXPECT_EQ(with.mnc(), "");
    EXPECT_EQ(with.iso_cell_country_code(), "ru");
}

TEST_F(CollectorTest, TimeZoneOffsetsAreWholeHours)
{
    const std::pair<long, const char*> cases[] = {
        {19800, "+5:00"}, {-18000, "-5:00"}, {-1800, "+0:00"}, {0, "+0:00"}, {-3600, "-1:00"}, {-3599, "+0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(RBUserDataCollector::timezoneOffsetText(seconds), text) << seconds;
    DeviceSetTimeZone(DeviceTimeZone{"Asia/Kolkata", 19800});
    RBUserDataCollector collector("1");
    EXPECT_EQ(collector.timezone_offset(), "+5:00");
    EXPECT_EQ(collector.timezone_id(), "Asia/Kolkata");
    // Cached after the first call.
    DeviceSetTimeZone(DeviceTimeZone{"Europe/London", 0});
    EXPECT_EQ(collector.timezone_offset(), "+5:00");
}

TEST_F(CollectorTest, NetworkScreenAndIdiomValues)
{
    RBUserDataCollector collector("1");
    const std::pair<std::optional<std::uint32_t>, std::int64_t> networks[] = {
        {0u, -1}, {kReachabilityReachable | kReachabilityIsWWAN, 0}, {kReachabilityReachable, 1}};
    for (const auto& [flags, expected] : networks)
    {
        ReachabilitySetFake(std::optional<std::optional<std::uint32_t>>(flags));
        EXPECT_EQ(collector.connection_type(), expected);
    }

    struct Screen
    {
        long orientation;
        double width, height;
        std::int64_t reported;
    };
    UIScreen::configureMainScreen(CGSize{320, 568}, 2.0, 2.0);
    const Screen screens[] = {{1, 320, 568, 1}, {2, 320, 568, 1}, {3, 568, 320, 2}, {4, 568, 320, 2}, {7, 0, 0, 2}};
    for (const Screen& s : screens)
    {
        UIApplication::sharedApplication().setStatusBarOrientation(s.orientation);
        EXPECT_DOUBLE_EQ(collector.realSize().width, s.width) << s.orientation;
        EXPECT_DOUBLE_EQ(collector.realSize().height, s.height) << s.orientation;
        EXPECT_EQ(collector.screen_width(), std::int32_t(s.width * 2)) << s.orientation;
        EXPECT_EQ(collector.screen_height(), std::int32_t(s.height * 2)) << s.orientation;
        EXPECT_EQ(collector.orientation(), s.reported) << s.orientation;
    }
    // Up to version 7 the bounds are taken as they are.
    DeviceFacts old;
    old.systemVersion = "7.1";
    DeviceSetFacts(old);
    UIApplication::sharedApplication().setStatusBarOrientation(3);
    EXPECT_DOUBLE_EQ(collector.realSize().width, 320);
    EXPECT_EQ(collector.screen_scale(), 2);

    EXPECT_EQ(collector.user_interface_idiom(), "iPhone");
    EXPECT_EQ(collector.device_type(), 0);
    EXPECT_EQ(collector.banner_width(), 320);
    EXPECT_EQ(collector.banner_height(), 50);
    RBUserDataCollector::resetProcessCaches();
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiomPad);
    EXPECT_EQ(collector.user_interface_idiom(), "iPad");
    EXPECT_EQ(collector.device_type(), 1);
    EXPECT_EQ(collector.banner_width(), 728);
    EXPECT_EQ(collector.banner_height(), 90);
}

TEST_F(CollectorTest, MacAddressFailsWithoutEn0AndKeepsTheFailure)
{
    RBUserDataCollector collector("1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(collector.mac_address(), "if_nametoindex failure");
    DeviceSetNetworkInterfaces(std::vector<DeviceNetworkInterface>{{"en0", {0x0a, 0xbc, 0, 1, 2, 0xff}}});
    EXPECT_EQ(collector.mac_address(), "if_nametoindex failure");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: if_nametoindex failure\n");
    EXPECT_EQ(RBUserDataCollector::p_macAddress(), "0A:BC:00:01:02:FF");
}

TEST_F(CollectorTest, LocationCountryAndLocaleTexts)
{
    RBUserDataCollector collector("1");
    EXPECT_EQ(collector.latitude(), "");
    EXPECT_EQ(collector.country_name(), std::string());
    RBLocationInfo info;
    info.latitude = "55.750000";
    info.countryCode = "DE";
    testing::internal::CaptureStderr();
    collector.locationDidUpdate(info);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Location did update <RBLocationInfo: self.latitude=55.750000"),
              std::string::npos);
    EXPECT_EQ(collector.latitude(), "55.750000");
    EXPECT_EQ(collector.country_name(), "Germany");
    info.countryCode = "ZZ";
    collector.setLocationInfo(info);
    EXPECT_EQ(collector.country_name(), std::nullopt);

    DeviceSetLocaleIdentifier("pt_BR");
    EXPECT_EQ(collector.locality(), "pt-BR");
    EXPECT_EQ(collector.device_locale(), "BR");
    EXPECT_EQ(collector.language(), "Portuguese");
    EXPECT_EQ(collector.device_manufacturer(), "Apple Inc.");
    EXPECT_EQ(collector.calendar_identifier(), "gregorian");
    EXPECT_EQ(collector.admin_area(), "");
}

TEST_F(CollectorTest, IdentifiersAndTheAdvertisingLookup)
{
    RBUserDataCollector collector("1");
    const std::string id = collector.uniq_id();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(collector.identifier_for_vendor(), id);
    EXPECT_EQ(collector.md5_uniq_id().size(), 32u);
    EXPECT_EQ(collector.sha1_uniq_id().size(), 40u);

    struct Case
    {
        const char* name;
        std::optional<AdvertisingFramework> framework;
        const char* expected;
    };
    const Case cases[] = {
        {"tracking on", AdvertisingFramework{"6D92078A-8246-4BA4-AE5B-76104861E7DC", true},
         "6D92078A-8246-4BA4-AE5B-76104861E7DC"},
        {"tracking off", AdvertisingFramework{"6D92078A-8246-4BA4-AE5B-76104861E7DC", false}, ""},
        {"no framework", std::nullopt, ""},
    };
    for (const Case& c : cases)
    {
        DeviceSetAdvertisingFramework(c.framework);
        EXPECT_EQ(collector.advertising_identifier(), c.expected) << c.name;
    }

    UIWebView::setUserAgent("Agent/1.0");
    EXPECT_EQ(collector.user_agent(), "Agent/1.0");
    UIWebView::setUserAgent("Agent/2.0");
    EXPECT_EQ(collector.user_agent(), "Agent/1.0");
}

TEST_F(CollectorTest, BundleValuesAndTheInnerId)
{
    WriteFile("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleName</key><string>Player</string>
<key>CFBundleShortVersionString</key><string>2.1</string>
<key>CFBundleIdentifier</key><string>com.example.player</string>
</dict></plist>)");
    RBUserDataCollector collector("1");
    EXPECT_EQ(collector.app_name(), "Player");
    EXPECT_EQ(collector.version(), "2.1");
    EXPECT_EQ(collector.package(), "com.example.player");

    // No builds file: the handler logs and raises.
    testing::internal::CaptureStderr();
    try
    {
        collector.app_id();
        ADD_FAILURE() << "no exception";
    }
    catch (const NSException& exception)
    {
        EXPECT_EQ(exception.reason(), "Parse exception, see more above");
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("file rb_builds.txt does not exist!"), std::string::npos);
    WriteFile("rb_builds.txt", R"({"build_params":[{}]})");
    try
    {
        collector.app_id();
        ADD_FAILURE() << "no exception";
    }
    catch (const NSException& exception)
    {
        EXPECT_EQ(exception.reason(), "InnerID is nil!");
    }
    WriteFile("rb_builds.txt", R"({"build_params":[{"innerID":"app-42"}]})");
    EXPECT_EQ(collector.app_id(), "app-42");
    std::filesystem::remove(m_Bundle / "rb_builds.txt");
    EXPECT_EQ(collector.app_id(), "app-42");
}
