/*
 * Checks the dictionaries that QNStaticAnalyticsInfo builds about device, app and position, and
 * the permission flow of QNAnalyticsLocation, against faked platform services. Tests set a fake
 * first, then call the static getters and compare entries through Text, so the values read are
 * those in force at the time of the call. The fakes and the location object are shared by the
 * whole process, which is why the fixture puts them back after each test.
 */
#include "CorvalinTestSupport.h"

#include "Platform/Device/DeviceFacts.h"
#include "Platform/Device/CoreTelephony.h"
#include "Platform/Device/DeviceLocale.h"
#include "Platform/Device/Reachability.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsLocation.h"
#include "Pods/Corvalin/Corvalin/QNStaticAnalyticsInfo.h"

#include <gtest/gtest.h>

namespace
{
    // Turns an entry into text so that one string comparison covers presence, type and value: a
    // missing key gives "<absent>", an empty string stays "", and the integer 1 becomes "<number
    // 1>". An entry that is neither string nor 64-bit integer makes std::get throw, which fails
    // the test.
    std::string Text(const QNDictionary& info, const char* key)
    {
        auto found = info.find(key);
        if (found == info.end())
            return "<absent>";
        if (const std::string* text = std::get_if<std::string>(&found->second))
            return *text;
        return "<number " + std::to_string(std::get<std::int64_t>(found->second)) + ">";
    }

    class InfoTest : public CorvalinTest
    {
    protected:
        // Every device setting a test here may have made is undone before the base class cleans
        // up. A setting left out would carry over into whichever test runs next in the same
        // process.
        void TearDown() override
        {
            DeviceSetTimeZone(std::nullopt);
            CTTelephonySetSubscriberCellularProvider(std::nullopt);
            DeviceSetAdvertisingFramework(std::nullopt);
            DeviceSetLocaleIdentifier(std::nullopt);
            ReachabilitySetFake(std::nullopt);
            FakeLocationService::reset();
            FakeGeocoder::reset();
            QNAnalyticsLocation::location().resetForTesting();
            CorvalinTest::TearDown();
        }
    };
}

TEST_F(InfoTest, TimeZoneOffsetsAreWholeHours)
{
    struct Case
    {
        long seconds;
        const char* text;
    };
    // The expected texts follow division that truncates toward zero: 19800 / 3600 = 5.5 gives +05,
    // and -1800 / 3600 = -0.5 gives 0 with a plus sign. Rounding down would turn the second into
    // -01:00.
    constexpr Case kCases[] = {
        {19800, "+05:00"},   // +5:30
        {-1800, "+00:00"},   // -0:30: above an hour west
        {-18000, "-05:00"},  // -5:00
        {0, "+00:00"},
        {-3600, "-01:00"},
        {46800, "+13:00"},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(QNStaticAnalyticsInfo::TimeZoneOffsetText(c.seconds), c.text) << c.seconds;
        DeviceSetTimeZone(DeviceTimeZone{"Asia/Kolkata", c.seconds});
        const QNDictionary info = QNStaticAnalyticsInfo::deviceInfo();
        EXPECT_EQ(Text(info, "timezone_offset"), c.text) << c.seconds;
        EXPECT_EQ(Text(info, "timezone_id"), "Asia/Kolkata");
    }
}

TEST_F(InfoTest, DeviceInfoFromTheStandIns)
{
    DeviceSetLocaleIdentifier("pt_BR");
    const QNDictionary info = QNStaticAnalyticsInfo::deviceInfo();
    // The underscore of the locale identifier comes out as a hyphen.
    EXPECT_EQ(Text(info, "locale"), "pt-BR");
    EXPECT_EQ(Text(info, "manufacture"), "Apple Inc.");
    EXPECT_EQ(Text(info, "model"), "iPhone8,1");
    EXPECT_EQ(Text(info, "os"), "iOS");
    // 36 characters is the length of a UUID written with its hyphens; the value itself is not
    // compared.
    EXPECT_EQ(Text(info, "uniq_id").size(), 36u);
    EXPECT_NE(Text(info, "user_agent").find("iPhone OS 10_3"), std::string::npos);
    EXPECT_EQ(Text(info, "orientation"), "<number 1>");
    EXPECT_EQ(Text(info, "type"), "<number 0>");
    EXPECT_FALSE(Text(info, "system_time").empty());
    // The exact size pins the set of keys, so adding or dropping an entry in deviceInfo means
    // changing this number too.
    EXPECT_EQ(info.size(), 15u);
}

TEST_F(InfoTest, ConnectionTypeFollowsReachability)
{
    struct Case
    {
        const char* name;
        std::optional<std::uint32_t> flags;
        std::int64_t type;
    };
    // The cellular case carries the reachable bit as well, so the WWAN bit has to decide between 0
    // and 1. Flags that read as zero and flags that cannot be read both end in -1.
    const Case cases[] = {
        {"wifi", kReachabilityReachable, 1},
        {"cellular", kReachabilityReachable | kReachabilityIsWWAN, 0},
        {"no network", 0u, -1},
        {"flags unreadable", std::nullopt, -1},
    };
    for (const Case& c : cases)
    {
        ReachabilitySetFake(c.flags);
        EXPECT_EQ(QNStaticAnalyticsInfo::deviceInetconnectionType(), c.type) << c.name;
        EXPECT_EQ(Text(QNStaticAnalyticsInfo::deviceInfo(), "connection_type"), "<number " + std::to_string(c.type) + ">")
            << c.name;
    }
}

TEST_F(InfoTest, MissingCarrierAndAdvertisingGiveEmptyTexts)
{
    // An empty text, not "<absent>", is expected: the keys stay in the dictionary even when there
    // is no carrier or advertising framework. A carrier without a name is treated alike.
    EXPECT_EQ(Text(QNStaticAnalyticsInfo::deviceInfo(), "carrier_name"), "");
    EXPECT_EQ(Text(QNStaticAnalyticsInfo::deviceInfo(), "gaid"), "");
    CTTelephonySetSubscriberCellularProvider(CTCarrier{});
    EXPECT_EQ(QNStaticAnalyticsInfo::deviceCarrierName(), "");
    CTTelephonySetSubscriberCellularProvider(CTCarrier{"Orange"});
    EXPECT_EQ(Text(QNStaticAnalyticsInfo::deviceInfo(), "carrier_name"), "Orange");

    // While tracking is off the identifier is not reported.
    DeviceSetAdvertisingFramework(AdvertisingFramework{"6D92078A-8246-4BA4-AE5B-76104861E7DC", false});
    EXPECT_EQ(QNStaticAnalyticsInfo::advertisingIdentifier(), "");
    DeviceSetAdvertisingFramework(AdvertisingFramework{"6D92078A-8246-4BA4-AE5B-76104861E7DC", true});
    EXPECT_EQ(Text(QNStaticAnalyticsInfo::deviceInfo(), "gaid"), "6D92078A-8246-4BA4-AE5B-76104861E7DC");
}

TEST_F(InfoTest, AppInfoFromTheBundle)
{
    QNDictionary info = QNStaticAnalyticsInfo::appInfo();
    EXPECT_EQ(Text(info, "app_name"), "Demo Player");
    EXPECT_EQ(Text(info, "package"), "org.orvan.demo");
    EXPECT_EQ(Text(info, "version"), "7");
    EXPECT_EQ(Text(info, "platform"), "ios");

    WriteInfo("<key>CFBundleShortVersionString</key><string>1.2</string>");
    info = QNStaticAnalyticsInfo::appInfo();
    // Without its bundle entry the app name drops out of the dictionary, while the package stays
    // as an empty text.
    EXPECT_EQ(Text(info, "app_name"), "<absent>");
    EXPECT_EQ(Text(info, "package"), "");
    EXPECT_EQ(Text(info, "version"), "1.2");
}

TEST_F(InfoTest, TheSecondLaunchIsNotTheFirst)
{
    EXPECT_TRUE(QNStaticAnalyticsInfo::isFirstApplicationLaunch());
    QNStaticAnalyticsInfo::applicationDidFirstLaunch();
    // A new process reads the flag from the preferences file.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_FALSE(QNStaticAnalyticsInfo::isFirstApplicationLaunch());
    // The flag is stored under this key; renaming it would make existing installations count as
    // launched for the first time again.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey("QNStaticAnalyticsInfo"));
}

TEST_F(InfoTest, GeoInfoOnceAPositionArrives)
{
    QNAnalyticsLocation& location = QNAnalyticsLocation::location();
    // Nothing is asked of the user; without permission nothing starts.
    EXPECT_FALSE(location.startMonitoringIfHavePermission());
    EXPECT_EQ(location.locationManager().whenInUseAuthorizationRequests(), 0);
    QNDictionary geo = QNStaticAnalyticsInfo::geoInfo();
    EXPECT_EQ(Text(geo, "latitude"), "");
    EXPECT_EQ(Text(geo, "country_code"), "");

    // Granted later: the status change starts the updates.
    FakeLocationService::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    EXPECT_TRUE(location.locationManager().isUpdatingLocation());
    // The placemark has to be in place before the push, because the arriving position is what sets
    // off the geocoding.
    FakeGeocoder::setPlacemarks({CLPlacemark{"FR"}});
    CLLocation far;
    far.latitude = 10.0;
    CLLocation near;
    near.latitude = 0.7;
    near.longitude = 48.85;
    near.horizontalAccuracy = 65.0;
    // The last position of the batch wins: latitude 10.0 comes first and 0.7 second, and 0.700000
    // is reported below. Coordinates are written with six decimals.
    EXPECT_GE(FakeLocationService::pushLocations({far, near}), 1);

    geo = QNStaticAnalyticsInfo::geoInfo();
    EXPECT_EQ(Text(geo, "latitude"), "0.700000");
    EXPECT_EQ(Text(geo, "longitude"), "48.850000");
    EXPECT_EQ(Text(geo, "accuracy"), "65.000000");
    EXPECT_EQ(Text(geo, "country_code"), "FR");
    EXPECT_EQ(Text(geo, "country_name"), "France");
    EXPECT_EQ(location.locationInfo().altitude, "0.000000");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(location.locationInfo().description().rfind("<QNAnalyticsLocationInfo: self.latitude=0.700000", 0), 0u);

    // The country is known: no second geocoding.
    const int requests = FakeGeocoder::requestCount();
    FakeLocationService::pushLocations({far});
    EXPECT_EQ(FakeGeocoder::requestCount(), requests);
}

TEST_F(InfoTest, GeocoderAndLocationErrorsAreLogged)
{
    (void)QNAnalyticsLocation::location();
    FakeLocationService::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedAlways);
    testing::internal::CaptureStderr();
    // No placemark has been set in this test, so geocoding this position ends in the error looked
    // for below.
    FakeLocationService::pushLocations({CLLocation{}});
    NSError error;
    // The domain is left unset, hence nothing follows "Domain=" in the expected line.
    error.code = kCLErrorLocationUnknown;
    FakeLocationService::failWithError(error);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Corvalin: Geocoder error Error Domain=kCLErrorDomain Code=2"), std::string::npos) << log;
    EXPECT_NE(log.find("Corvalin: Error Domain= Code=0"), std::string::npos) << log;
    EXPECT_EQ(Text(QNStaticAnalyticsInfo::geoInfo(), "country_code"), "");
}

TEST_F(InfoTest, StartMonitoringAsksOnlyWithADescription)
{
    QNAnalyticsLocation& location = QNAnalyticsLocation::location();
    // Requests are compared with this starting count rather than with fixed numbers. Without the
    // usage description startMonitoring logs and leaves the count alone; once the description is
    // written, the same call adds exactly one request.
    const int before = location.locationManager().whenInUseAuthorizationRequests();
    testing::internal::CaptureStderr();
    location.startMonitoring();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Corvalin: Need to specify NSLocationWhenInUseUsageDescription"),
              std::string::npos);
    EXPECT_EQ(location.locationManager().whenInUseAuthorizationRequests(), before);
    WriteInfo("<key>NSLocationWhenInUseUsageDescription</key><string>Songs near you</string>");
    location.startMonitoring();
    EXPECT_EQ(location.locationManager().whenInUseAuthorizationRequests(), before + 1);
}
