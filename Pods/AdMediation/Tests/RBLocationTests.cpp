/*
 * Drives RBLocation against a fake location service and geocoder and checks what it logs, when it
 * makes a location manager and what reaches its delegate. A test sets the authorization status,
 * system version and information list first, calls the object, then runs the main loop's pending
 * blocks before looking at the manager. The fakes, the device facts, the bundle path and the run
 * loop are shared by the whole process, so the fixture resets them before and after each test. Log
 * text is read by capturing stderr around the calls.
 */
#include "Pods/AdMediation/RBLocation.h"

#include "Platform/Device/DeviceFacts.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Host/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// A bundle of its own with the given information-list entries, a system
// version and a clean location service.
class LocationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the string must be writable and holds
        // the real directory name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-location-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Bundle = pattern;
        FoundationSetMainBundlePath(m_Bundle.string());
        FakeLocationService::reset();
        FakeGeocoder::reset();
        MainRunLoop::main().reset();
        // Version 10.1 and an empty information list are the defaults; a test that needs others
        // overrides them after this.
        SetMajor(10);
        WriteInfo({});
    }
    void TearDown() override
    {
        FakeLocationService::reset();
        FakeGeocoder::reset();
        MainRunLoop::main().reset();
        DeviceSetFacts(std::nullopt);
        FoundationSetMainBundlePath("");
        // With an error code argument remove_all reports a failed removal there instead of
        // throwing out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Bundle, ignored);
    }
    void SetMajor(int major)
    {
        DeviceFacts facts;
        // Major 7 becomes "7.1", so the code under test has to take the major number out of a
        // dotted version.
        facts.systemVersion = std::to_string(major) + ".1";
        DeviceSetFacts(facts);
    }
    void WriteInfo(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // Opening the stream truncates the file, so each call replaces the earlier entries. The
        // stream closes on return, which flushes the list before anything reads it. Keys and
        // values go in unescaped and must not contain XML markup characters.
        std::ofstream out(m_Bundle / "Info.plist");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
        for (const auto& [key, value] : entries)
            out << "<key>" << key << "</key><string>" << value << "</string>\n";
        out << "</dict>\n</plist>\n";
    }
    std::filesystem::path m_Bundle;
};

// Keeps a copy of each update in order of arrival, so a test can check both how many came and
// which came first.
struct RecordingLocationDelegate final : RBLocationDelegate
{
    std::vector<RBLocationInfo> updates;
    void locationDidUpdate(const RBLocationInfo& info) override { updates.push_back(info); }
};

const std::string kGranted = "Have permission to use the geo location\n";
const std::string kRefused = "Have no permission to use the geo location\n";
}  // namespace

TEST_F(LocationTest, PermissionDecidesWhetherUpdatesStart)
{
    struct Case
    {
        int major;
        CLAuthorizationStatus status;
        bool ifPermitted;         // startMonitoringIfHavePermission's answer
        const char* monitorLog;   // what startMonitoring logs
        bool monitorStarts;       // whether startMonitoring starts updates
    };
    // When-in-use permission counts from major 8 on: the same status is refused on 7 and granted
    // on 8. An undecided status on 7 starts updates without a log line, although
    // startMonitoringIfHavePermission answers no. The undecided status on a newer system is left
    // to the next test.
    const Case cases[] = {
        {7, kCLAuthorizationStatusNotDetermined, false, "", true},
        {7, kCLAuthorizationStatusRestricted, false, "Have no permission to use the geo location\n", false},
        {7, kCLAuthorizationStatusDenied, false, "Have no permission to use the geo location\n", false},
        {7, kCLAuthorizationStatusAuthorizedAlways, true, "Have permission to use the geo location\n", true},
        {7, kCLAuthorizationStatusAuthorizedWhenInUse, false, "Have no permission to use the geo location\n", false},
        {8, kCLAuthorizationStatusRestricted, false, "Have no permission to use the geo location\n", false},
        {8, kCLAuthorizationStatusDenied, false, "Have no permission to use the geo location\n", false},
        {8, kCLAuthorizationStatusAuthorizedAlways, true, "Have permission to use the geo location\n", true},
        {8, kCLAuthorizationStatusAuthorizedWhenInUse, true, "Have permission to use the geo location\n", true},
    };
    for (const Case& c : cases)
    {
        const std::string name = "major " + std::to_string(c.major) + " state " + std::to_string(c.status);
        SetMajor(c.major);
        FakeLocationService::setAuthorizationStatus(c.status);
        {
            // Each entry point gets its own object, so a manager made by the first cannot satisfy
            // the check on the second.
            RBLocation location;
            testing::internal::CaptureStderr();
            EXPECT_EQ(location.startMonitoringIfHavePermission(), c.ifPermitted) << name;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.ifPermitted ? kGranted : kRefused) << name;
            // The manager is checked only after the queued blocks have run, because its creation
            // may still be waiting on the main loop.
            MainRunLoop::main().runPendingBlocks();
            EXPECT_EQ(location.locationManager() != nullptr, c.ifPermitted) << name;
        }
        {
            RBLocation location;
            testing::internal::CaptureStderr();
            location.startMonitoring();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.monitorLog) << name;
            MainRunLoop::main().runPendingBlocks();
            // Must be an ASSERT, since the next check dereferences the manager.
            ASSERT_EQ(location.locationManager() != nullptr, c.monitorStarts) << name;
            if (c.monitorStarts)
            {
                EXPECT_TRUE(location.locationManager()->isUpdatingLocation()) << name;
            }
        }
    }
}

// No status is set before startMonitoring, so the cases depend on the state that
// FakeLocationService::reset leaves.
TEST_F(LocationTest, NeverAskedUserIsAskedWithTheUsageDescription)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> info;
        const char* log;
        bool asks;
    };
    // With both keys present the when-in-use text wins: the first case logs "For nearby ads", not
    // "Always". The always text is used only when it stands alone.
    const Case cases[] = {
        {"when in use",
         {{"NSLocationWhenInUseUsageDescription", "For nearby ads"}, {"NSLocationAlwaysUsageDescription", "Always"}},
         "Will use location description : \nFor nearby ads\n", true},
        {"always only", {{"NSLocationAlwaysUsageDescription", "Always"}}, "Will use location description : \nAlways\n", true},
        {"neither", {},
         "Need to specify NSLocationWhenInUseUsageDescription or NSLocationAlwaysUsageDescription key at .plist file "
         "that to use the location\n",
         false},
    };
    for (const Case& c : cases)
    {
        WriteInfo(c.info);
        RBLocation location;
        testing::internal::CaptureStderr();
        location.startMonitoring();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.name;
        MainRunLoop::main().runPendingBlocks();
        ASSERT_EQ(location.locationManager() != nullptr, c.asks) << c.name;
        // Without a description there is no manager to inspect. The reset at the end of the loop
        // can be skipped, as the status was not changed.
        if (!c.asks)
            continue;
        EXPECT_TRUE(location.locationManager()->whenInUseAuthorizationRequests() > 0) << c.name;
        EXPECT_FALSE(location.locationManager()->isUpdatingLocation()) << c.name;
        // The user's yes starts the updates.
        testing::internal::CaptureStderr();
        // The run loop is not turned between this call and the checks, so the status change has to
        // reach the object and start updates before the call returns.
        FakeLocationService::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), kGranted) << c.name;
        EXPECT_TRUE(location.locationManager()->isUpdatingLocation()) << c.name;
        // Without this the granted status would carry over and the next case would never be asked.
        FakeLocationService::reset();
    }
}

TEST_F(LocationTest, UpdatesAndGeocodingReachTheDelegateAsTexts)
{
    FakeLocationService::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedAlways);
    RBLocation location;
    auto delegate = std::make_shared<RecordingLocationDelegate>();
    location.setDelegate(delegate);
    const RBLocationInfo empty = location.locationInfo();
    for (const std::string* text : {&empty.latitude, &empty.longitude, &empty.horizontalAccuracy, &empty.verticalAccuracy,
                                    &empty.altitude, &empty.countryCode, &empty.countryName})
        EXPECT_EQ(*text, "");

    // This capture stays open over three pushes of locations, which is why the log is later
    // searched for fragments instead of being compared whole.
    testing::internal::CaptureStderr();
    // Two calls before the loop runs and one after it cover both a creation still pending and a
    // manager already there; one manager must result either way.
    location.setUpLocationManager();
    location.setUpLocationManager();
    MainRunLoop::main().runPendingBlocks();
    location.setUpLocationManager();
    MainRunLoop::main().runPendingBlocks();
    EXPECT_EQ(FakeLocationService::managerCount(), 1);

    // A code without a name reports neither country field.
    FakeGeocoder::setPlacemarks({CLPlacemark{"RU", std::nullopt}});
    CLLocation first;
    first.latitude = 55.75;
    first.longitude = 37.62;
    first.altitude = 150;
    // The position first, then the geocoder's answer.
    EXPECT_EQ(FakeLocationService::pushLocations({CLLocation{}, first}), 1);
    // Two positions went in as one list, but only the last, 55.75, is reported. The second update
    // is the geocoder's answer, and both arrive before pushLocations returns.
    ASSERT_EQ(delegate->updates.size(), 2u);
    EXPECT_EQ(delegate->updates[0].latitude, "55.750000");
    EXPECT_EQ(delegate->updates[0].altitude, "150.000000");
    EXPECT_EQ(delegate->updates[1].countryCode, "");
    EXPECT_EQ(delegate->updates[1].countryName, "");

    FakeGeocoder::setPlacemarks({CLPlacemark{"RU", "Russia"}});
    FakeLocationService::pushLocations({first});
    MainRunLoop::main().runPendingBlocks();
    // The push adds a position and a geocoder update, 2 + 2 = 4, so index 3 is the one that
    // carries the country.
    ASSERT_EQ(delegate->updates.size(), 4u);
    EXPECT_EQ(delegate->updates[3].countryName, "Russia");
    EXPECT_EQ(delegate->updates[3].description(),
              "<RBLocationInfo: self.latitude=55.750000, self.longitude=37.620000, self.horizontalAccuracy=0.000000, "
              "self.verticalAccuracy=0.000000, self.altitude=150.000000, self.countryCode=RU, self.countryName=Russia>");

    // A geocoding error only logs.
    NSError offline;
    offline.domain = *NSString::stringWithUTF8String(kCLErrorDomain);
    offline.code = kCLErrorNetwork;
    offline.localizedDescription = NSString(u"offline");
    FakeGeocoder::setError(offline);
    FakeLocationService::pushLocations({first});
    MainRunLoop::main().runPendingBlocks();
    const std::string log = testing::internal::GetCapturedStderr();
    // Only the position update is added, 4 + 1 = 5; the failed geocoding adds none.
    EXPECT_EQ(delegate->updates.size(), 5u);
    EXPECT_NE(log.find("Geocoder Error Domain=kCLErrorDomain"), std::string::npos) << log;
    EXPECT_NE(log.find("Location did update original data latitude 55.750000 longitude 37.620000"), std::string::npos);
    EXPECT_NE(log.find("Geocoder info is updated country name Russia country code RU"), std::string::npos);
    // An empty list changes nothing.
    FakeLocationService::pushLocations({});
    EXPECT_EQ(delegate->updates.size(), 5u);
}
