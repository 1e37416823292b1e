// The ad layer's launch: the install report until the server acknowledges
// it (each launch a child process over one preferences file), one usage
// report per foreground period, the watch periods relayed through the phone,
// the analytics-SDK adapter on the recording SDK and the inner id the
// analytics session starts with.

#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Services/AnalyticsSDK.h"
#include "Platform/Services/WatchKit.h"
#include "Pods/AdMediation/RBAdDataCollector.h"
#include "Pods/AdMediation/RBAnalyticsLite.h"
#include "Pods/AdMediation/RBAnalyticsSDKAdapter.h"
#include "Pods/AdMediation/RBSwizzler.h"
#include "Pods/AdMediation/RBUserDataCollector.h"
#include "Pods/AdMediation/RBWKAnalyticsLite.h"
#include "Pods/AdMediation/RBWrapper.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/QNDictionary.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{
void WaitForReports()
{
    while (!RBAnalyticsLite::allReportsAnswered())
    {
        MainRunLoop::main().runPendingBlocks();
        std::this_thread::yield();
    }
}

class LaunchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvan-launch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        // The reports read device data on the background queue: the test's
        // thread must be the one that asked for the main loop first.
        MainRunLoop::main();
        std::filesystem::create_directories(m_Root / "Home");
        FoundationSetMainBundlePath(m_Root.string());
        FoundationSetHomeDirectory((m_Root / "Home").string());
        NSUserDefaults::resetStandardUserDefaults();
        NSURLConnection::setAdditionalTrustedCertificateFile(m_Server.CertificateFile());
        m_Server.Route("/install", [this](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response response;
            response.status = m_InstallStatus.load();
            return response;
        });
        m_Server.Route("/usage", [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{}; });
        Write("rb_builds.txt", R"({"build_params":[{"innerID":"inner-7"}]})");
        WriteLiteConfig(m_Server.Url("/install"));
    }

    void TearDown() override
    {
        NSURLConnection::setAdditionalTrustedCertificateFile("");
        AnalyticsSDK::setCurrent(nullptr);
        NSUserDefaults::resetStandardUserDefaults();
        FoundationSetMainBundlePath("");
        FoundationSetHomeDirectory("");
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    void Write(const std::string& file, const std::string& text)
    {
        std::ofstream(m_Root / file) << text;
    }
    void WriteLiteConfig(const std::string& installUrl)
    {
        Write("rb_analytics_lite_config.txt",
              R"({"inst_url":")" + installUrl + R"(","usage_url":")" + m_Server.Url("/usage") + R"("})");
    }

    // The mark as the next launch reads it from the preferences file.
    bool MarkOnDisk() const
    {
        NSUserDefaults defaults((m_Root / "Home/Library/Preferences/UserDefaults.prefs").string());
        return defaults.objectForKey(kRBAnalyticLiteInstallKey).has_value();
    }

    std::filesystem::path m_Root;
    LoopbackHttpServer m_Server{LoopbackHttpServer::Security::Tls};
    std::atomic<int> m_InstallStatus{200};
};

// The launches fork: the suite runs before every other suite of the binary,
// while no queue of an earlier test has threads a child would lack.
class LaunchDeathTest : public LaunchTest
{
protected:
    void SetUp() override
    {
#if defined(ORVAN_TSAN)
        // The server's thread is running when a launch forks, and the thread
        // sanitizer's runtime ends a child that then starts threads of its own.
        GTEST_SKIP() << "the thread sanitizer cannot follow a fork from a process with threads";
#endif
        LaunchTest::SetUp();
    }
};

// One launch of analytics lite in a child process; its log must match.
void LaunchAnalyticsLite()
{
    NSUserDefaults::resetStandardUserDefaults();
    RBAnalyticsLite::shared().startAnalyticsWithoutGeo();
    WaitForReports();
    std::fflush(stderr);
    _exit(0);
}

TEST_F(LaunchDeathTest, TheInstallReportIsSentAtEachLaunchUntilTheServerAnswers200)
{
    m_InstallStatus = 500;
    EXPECT_EXIT(LaunchAnalyticsLite(), testing::ExitedWithCode(0), "Result sending of install data to url .* 500");
    EXPECT_EQ(m_Server.RequestCount("/install"), 1);
    EXPECT_FALSE(MarkOnDisk());

    WriteLiteConfig("https://127.0.0.1:9/install");
    EXPECT_EXIT(LaunchAnalyticsLite(), testing::ExitedWithCode(0), "Error sending install data to url");
    EXPECT_FALSE(MarkOnDisk());

    WriteLiteConfig(m_Server.Url("/install"));
    m_InstallStatus = 200;
    EXPECT_EXIT(LaunchAnalyticsLite(), testing::ExitedWithCode(0), "status code 200");
    ASSERT_EQ(m_Server.RequestCount("/install"), 2);
    EXPECT_TRUE(MarkOnDisk());
    const LoopbackHttpServer::Request install = m_Server.Requests().back();
    EXPECT_EQ(install.method, "POST");
    EXPECT_EQ(install.Header("Content-Type"), "application/json");
    const std::optional<QNDictionary> body = QNDictionaryFromJSON(install.body.c_str());
    ASSERT_TRUE(body);
    std::vector<std::string> keys;
    for (const auto& entry : *body)
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"app_id", "sdk", "uniq_id"}));

    EXPECT_EXIT(LaunchAnalyticsLite(), testing::ExitedWithCode(0), "Application already was installed!");
    EXPECT_EQ(m_Server.RequestCount("/install"), 2);
}

TEST_F(LaunchTest, TheAnswerLineNamesNoDeviceId)
{
    RBAdDataCollector::shared().setCollector(std::make_shared<RBUserDataCollector>(kRBAnalyticsLiteVersion));
    testing::internal::CaptureStderr();
    RBAnalyticsLite::shared().sendInstallForURL(m_Server.Url("/install"));
    WaitForReports();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(m_Server.RequestCount("/install"), 1);
    const std::optional<QNDictionary> body = QNDictionaryFromJSON(m_Server.Requests().back().body.c_str());
    ASSERT_TRUE(body && body->count("uniq_id"));
    const std::string uniqId = std::get<std::string>(body->at("uniq_id"));
    ASSERT_FALSE(uniqId.empty());
    EXPECT_EQ(log.find(uniqId), std::string::npos) << log;
    EXPECT_NE(log.find("status code 200"), std::string::npos) << log;
    EXPECT_TRUE(RBAnalyticsLite::isInstalled());
    // Installed: nothing more is sent.
    RBAnalyticsLite::shared().sendInstallForURL(m_Server.Url("/install"));
    EXPECT_EQ(m_Server.RequestCount("/install"), 1);
}

TEST_F(LaunchTest, EachBackgroundReportsTheForegroundPeriodInWholeSeconds)
{
    FoundationManualClock clock(1000.0);
    SetFoundationClock(&clock);
    RBAdDataCollector::shared().setCollector(std::make_shared<RBUserDataCollector>(kRBAnalyticsLiteVersion));
    {
        RBApplicationStateListener listener;
        listener.startListenWithUsageUrl(m_Server.Url("/usage"));
        clock.advance(2.7);
        NSNotificationCenter::defaultCenter().postNotification("UIApplicationDidEnterBackgroundNotification", nullptr);
        WaitForReports();
        EXPECT_EQ(listener.timeTracker(), nullptr);
        // A second background without a foreground has no period.
        NSNotificationCenter::defaultCenter().postNotification("UIApplicationDidEnterBackgroundNotification", nullptr);
        WaitForReports();
        NSNotificationCenter::defaultCenter().postNotification("UIApplicationWillEnterForegroundNotification", nullptr);
        EXPECT_NE(listener.timeTracker(), nullptr);
        clock.advance(5.2);
        NSNotificationCenter::defaultCenter().postNotification("UIApplicationDidEnterBackgroundNotification", nullptr);
        WaitForReports();
    }
    SetFoundationClock(nullptr);

    const std::vector<LoopbackHttpServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::int64_t expected[] = {2, 0, 5};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(requests[i].Header("Content-Type"), "application/json");
        const std::optional<QNDictionary> body = QNDictionaryFromJSON(requests[i].body.c_str());
        ASSERT_TRUE(body) << requests[i].body;
        ASSERT_TRUE(body->count("time_on"));
        EXPECT_EQ(std::get<std::int64_t>(body->at("time_on")), expected[i]);
        for (const char* group : {"device_info", "geo_info", "app_info"})
            EXPECT_TRUE(body->count(group)) << group;
    }
}

std::int64_t DeviceType(const QNDictionary& body)
{
    const std::optional<QNDictionary> device = QNDictionaryFromJSON(std::get<QNRawJson>(body.at("device_info")).text.c_str());
    return device ? std::get<std::int64_t>(device->at("type")) : -1;
}

TEST_F(LaunchTest, AWatchPeriodEndsWhenTheLastActivatedControllerGoesOff)
{
    FoundationManualClock clock(1000.0);
    SetFoundationClock(&clock);
    RBAdDataCollector::shared().setCollector(std::make_shared<RBUserDataCollector>(kRBAnalyticsLiteVersion));
    WatchKitRecorder::reset();
    RBWKAnalyticsLite::startAnalyticsLite();
    // A second exchange would hand the platform its own operations back.
    RBWKAnalyticsLite::startAnalyticsLite();
    WKInterfaceController a;
    WKInterfaceController b;
    testing::internal::CaptureStderr();

    a.activate();
    clock.advance(1.5);
    b.activate();
    clock.advance(1.4);
    a.deactivate();
    EXPECT_TRUE(WatchKitRecorder::messages().empty()) << "A was not the last activated and came back to 0";
    b.deactivate();
    ASSERT_EQ(WatchKitRecorder::messages().size(), 1u);
    EXPECT_EQ(RBSwizzler::statesDictionary().at(a.identity()), 0);

    // A period of no time sends nothing; an end without a start warns.
    a.activate();
    a.deactivate();
    RBWKAnalyticsLite::didDeactivate();
    const std::string log = testing::internal::GetCapturedStderr();
    SetFoundationClock(nullptr);

    const std::vector<WKMessage> messages = WatchKitRecorder::messages();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(messages[0].size(), 1u);
    const std::string json = std::get<std::string>(messages[0].at(kRBWatchKitAnalyticsJson));
    const std::optional<QNDictionary> body = QNDictionaryFromJSON(json.c_str());
    ASSERT_TRUE(body) << json;
    EXPECT_EQ(std::get<std::int64_t>(body->at("time_on")), 2);
    EXPECT_EQ(DeviceType(*body), 3);
    EXPECT_EQ(WatchKitRecorder::calls(),
              (std::vector<std::string>{"willActivate " + a.identity(), "willActivate " + b.identity(),
                                        "didDeactivate " + a.identity(), "didDeactivate " + b.identity(),
                                        "willActivate " + a.identity(), "didDeactivate " + a.identity()}));
    EXPECT_NE(log.find("Active time of watch application is 0.0, won't send usage"), std::string::npos) << log;
    EXPECT_NE(log.find("Need invoke didActivate method before!"), std::string::npos) << log;
    // No phone application is connected: the reply carries the platform's error.
    EXPECT_NE(log.find("Analytics Lite at Watch Kit wasn't able to be sent"), std::string::npos) << log;
}

TEST_F(LaunchTest, ThePhoneRelaysTheWatchReportAndRepliesWithTheStatus)
{
    RBAdDataCollector::shared().setCollector(std::make_shared<RBUserDataCollector>(kRBAnalyticsLiteVersion));
    WatchKitRecorder::reset();
    WatchKitRecorder::setParentApplicationHandler(&RBWKAnalyticsLite::didOpenParentApplication);
    std::vector<WKMessage> replies;
    std::vector<bool> replyErrors;
    const auto relay = [&](const WKMessage& message) {
        return RBWKAnalyticsLite::didOpenParentApplication(
            message, [&](const WKMessage& reply, const std::optional<NSError>& error) {
                replies.push_back(reply);
                replyErrors.push_back(error.has_value());
            });
    };
    const std::string json = RBWKAnalyticsLite::dataJsonWithActiveTime(4.9);
    const std::optional<QNDictionary> sent = QNDictionaryFromJSON(json.c_str());
    ASSERT_TRUE(sent && sent->count("device_info"));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(relay({{"other", json}}));
    EXPECT_FALSE(relay({{kRBWatchKitAnalyticsJson, std::int64_t(7)}}));
    ASSERT_TRUE(relay({{kRBWatchKitAnalyticsJson, json}}));
    WaitForReports();
    // The address refuses the connection.
    Write("rb_analytics_lite_config.txt", R"({"inst_url":"https://127.0.0.1:9/i","usage_url":"https://127.0.0.1:9/u"})");
    ASSERT_TRUE(relay({{kRBWatchKitAnalyticsJson, json}}));
    WaitForReports();
    // From the watch, through the platform's message, to the server.
    WriteLiteConfig(m_Server.Url("/install"));
    FoundationManualClock clock(1000.0);
    SetFoundationClock(&clock);
    WKInterfaceController controller;
    RBWKAnalyticsLite::startAnalyticsLite();
    controller.activate();
    clock.advance(3.2);
    controller.deactivate();
    WaitForReports();
    SetFoundationClock(nullptr);
    const std::string log = testing::internal::GetCapturedStderr();

    const std::vector<LoopbackHttpServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/usage");
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, json);
    const std::optional<QNDictionary> fromWatch = QNDictionaryFromJSON(requests[1].body.c_str());
    ASSERT_TRUE(fromWatch) << requests[1].body;
    EXPECT_EQ(std::get<std::int64_t>(fromWatch->at("time_on")), 3);
    EXPECT_EQ(DeviceType(*fromWatch), 3);

    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replyErrors, (std::vector<bool>{false, false}));
    EXPECT_EQ(replies[0].size(), 3u);
    EXPECT_EQ(std::get<std::string>(replies[0].at(kRBWatchKitAnalyticsJson)), json);
    EXPECT_EQ(std::get<std::int64_t>(replies[0].at(kRBWatchKitAnalyticsResponseCode)), 200);
    EXPECT_EQ(std::get<std::string>(replies[0].at(kRBWatchKitAnalyticsUrl)), m_Server.Url("/usage"));
    EXPECT_EQ(replies[1].size(), 4u);
    EXPECT_EQ(std::get<std::int64_t>(replies[1].at(kRBWatchKitAnalyticsResponseCode)), 0);
    EXPECT_EQ(std::get<std::string>(replies[1].at(kRBWatchKitAnalyticsUrl)), "https://127.0.0.1:9/u");
    EXPECT_TRUE(std::holds_alternative<NSError>(replies[1].at(kRBWatchKitAnalyticsError)));

    // The lines name sizes, never the report's ids.
    const std::string uniqId = std::get<std::string>(
        QNDictionaryFromJSON(std::get<QNRawJson>(sent->at("device_info")).text.c_str())->at("uniq_id"));
    ASSERT_FALSE(uniqId.empty());
    EXPECT_EQ(log.find(uniqId), std::string::npos) << log;
    EXPECT_NE(log.find("Analytics Lite at Watch Kit try to send json of"), std::string::npos) << log;
    WatchKitRecorder::reset();
}

TEST_F(LaunchTest, TheAdapterNamesEachGameEventForTheSdk)
{
    auto sdk = std::make_shared<RecordingAnalyticsSDK>();
    AnalyticsSDK::setCurrent(sdk);
    RBAnalyticsSDKAdapter adapter;
    adapter.sceneStartWithNameAndId("menu", 3);
    adapter.inappPurchaseRestoredWithResult(false);
    adapter.lootConsumeWithNameAndVolumeAndTarget("gem", 12, "shop");
    adapter.custom(QNDictionary{{"level", std::int64_t(4)}, {"won", true}});
    adapter.custom(QNDictionary{{"custom_event_name", std::string("boss")}, {"hp", std::int64_t(9)}});
    adapter.logTimedEvent("track");
    adapter.endTimedEvent("track");
    adapter.appStart();
    adapter.appInstall();

    const std::vector<RecordingAnalyticsSDK::Event> events = sdk->events();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].name, "scene_start.menu.3");
    EXPECT_EQ(events[1].name, "inapp_purchase_restored.0");
    EXPECT_EQ(events[2].name, "loot_consume.gem.12.shop");
    EXPECT_EQ(events[3].name, "custom.");
    EXPECT_EQ(events[3].parameters, (AnalyticsSDKParameters{{"level", "4"}, {"won", "1"}}));
    EXPECT_EQ(events[4].name, "boss");
    EXPECT_EQ(events[4].parameters, (AnalyticsSDKParameters{{"hp", "9"}}));
    EXPECT_TRUE(events[5].timed);
    EXPECT_EQ(events[6].name, "app_start");
    EXPECT_EQ(events[6].parameters,
              (AnalyticsSDKParameters{{"inner_id", "inner-7"}, {"plugin_version", "1.13.0"}}));
    EXPECT_EQ(sdk->calls().back(), "event app_start");
}

TEST_F(LaunchTest, TheRunnerTakesTheAdSdkKeyFirstAndStartsOnce)
{
    struct Case
    {
        const char* adSdk;
        const char* rbAnalytics;
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {nullptr, R"({"analytics_sdk_api_key":"RB"})", "RB"},
        {R"({"analytics_sdk_api_key":"AD"})", R"({"analytics_sdk_api_key":"RB"})", "AD"},
        {R"({"other":1})", "not json", std::nullopt},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove(m_Root / "ad_sdk_config.txt");
        if (c.adSdk != nullptr)
            Write("ad_sdk_config.txt", c.adSdk);
        Write("rb_analytics_config.txt", c.rbAnalytics);
        RBAnalyticsSDKAdapterRunner runner;
        EXPECT_EQ(runner.isApplicationHasAnalyticsApiKey(), c.key.has_value());
        EXPECT_EQ(runner.analyticsApiKey(), c.key);
        if (!c.key)
        {
            EXPECT_THROW(runner.runWithCompletionHandler(nullptr), NSException);
        }
    }

    Write("rb_analytics_config.txt", R"({"analytics_sdk_api_key":"RB"})");
    auto sdk = std::make_shared<RecordingAnalyticsSDK>();
    AnalyticsSDK::setCurrent(sdk);
    int handled = 0;
    {
        RBAnalyticsSDKAdapterRunner runner;
        // Nobody observes before the start.
        NSNotificationCenter::defaultCenter().postNotification(kRBAnalyticsNeedPauseBackgroundSessionNotification,
                                                               nullptr);
        ASSERT_TRUE(runner.isApplicationHasAnalyticsApiKey());
        runner.runWithCompletionHandler([&handled](const AnalyticsSDKParameters&) { ++handled; });
        try
        {
            runner.runWithCompletionHandler(nullptr);
            ADD_FAILURE() << "a second run started";
        }
        catch (const NSException& e)
        {
            EXPECT_EQ(e.reason(), "may be run only one time");
            EXPECT_EQ(e.name(), NSInternalInconsistencyException);
        }
        sdk->reportSessionCreated({});
        sdk->reportSessionCreated({});
        NSNotificationCenter::defaultCenter().postNotification(kRBAnalyticsNeedEnableBackgroundSessionNotification,
                                                               nullptr);
        NSNotificationCenter::defaultCenter().postNotification(kRBAnalyticsNeedPauseBackgroundSessionNotification,
                                                               nullptr);
    }
    NSNotificationCenter::defaultCenter().postNotification(kRBAnalyticsNeedDisableBackgroundSessionNotification,
                                                           nullptr);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(sdk->calls(), (std::vector<std::string>{"delegate", "continue 1", "log level 1", "crash reporting on",
                                                       "start RB", "background on", "background pause",
                                                       "delegate nil"}));
}

TEST_F(LaunchTest, TheInnerIdIsTheFirstBuildParamsText)
{
    EXPECT_EQ(RBWrapper::innerId(), "inner-7");
    EXPECT_EQ(RBWrapper::adapter(), RBWrapper::adapter());
    for (const char* builds : {R"({"build_params":[]})", R"({"build_params":{"innerID":"x"}})"})
    {
        Write("rb_builds.txt", builds);
        try
        {
            RBWrapper::innerId();
            ADD_FAILURE() << builds;
        }
        catch (const NSException& e)
        {
            EXPECT_EQ(e.reason(), "InnerID is nil!");
        }
    }
    Write("rb_builds.txt", "[1]");
    EXPECT_THROW(RBWrapper::innerId(), NSException);
}

// Nothing catches the layer's exceptions: as in the shell, they terminate.
void StartTheAdLayer() noexcept
{
    NSUserDefaults::resetStandardUserDefaults();
    auto sdk = std::make_shared<RecordingAnalyticsSDK>();
    AnalyticsSDK::setCurrent(sdk);
    RBWrapper::start();
    WaitForReports();
    const std::vector<std::string> calls = sdk->calls();
    const bool sdkStarted = std::find(calls.begin(), calls.end(), "start KEY") != calls.end();
    std::fprintf(stderr, "session %s, sdk %s\n", Corvalin::innerId().value_or("nil").c_str(),
                 sdkStarted ? "started" : "off");
    std::fflush(stderr);
    _exit(0);
}

TEST_F(LaunchDeathTest, StartBringsUpLiteTheAdapterWhenKeyedAndTheSession)
{
    EXPECT_EXIT(StartTheAdLayer(), testing::ExitedWithCode(0),
                "Wrapper I ver 3.0.2(.|\n)*API key is missing(.|\n)*session inner-7, sdk off");
    Write("rb_analytics_config.txt", R"({"analytics_sdk_api_key":"KEY"})");
    EXPECT_EXIT(StartTheAdLayer(), testing::ExitedWithCode(0), "1.13.0(.|\n)*session inner-7, sdk started");
    Write("rb_builds.txt", R"({"build_params":[]})");
    EXPECT_EXIT(StartTheAdLayer(), testing::KilledBySignal(SIGABRT), "InnerID is nil!");
}
}
