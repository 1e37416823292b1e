#include "CorvalinTestSupport.h"

#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Host/UIApplication.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/CorvalinEntryPoints.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsClock.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsClock.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCrashCapture.h"
#include "Pods/Corvalin/Corvalin/QNEventBuilder.h"
#include "Pods/Corvalin/Corvalin/QNSessionManager.h"
#include "Pods/Corvalin/Corvalin/RBLegacyAnalytics.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    struct Record
    {
        std::string event;
        std::string data;
        bool endTimedEvent = false;
        std::int64_t timestamp = 0;
        std::size_t keys = 0;
        std::string appId;
    };

    std::vector<Record> Records(const std::string& session)
    {
        std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
        std::vector<Record> records;
        for (NSManagedObject* event :
             QNAnalyticsDBManager::sharedManager().eventDataAccess()->eventsForSSIDString(session, true, *context))
        {
            Record record;
            const std::string body = event->stringForKey(kQNEventBody).value_or("");
            rapidjson::Document document;
            document.Parse(body.c_str());
            if (document.IsObject())
            {
                record.keys = document.MemberCount();
                if (document.HasMember("event") && document["event"].IsString())
                    record.event = document["event"].GetString();
                if (document.HasMember("data") && document["data"].IsString())
                    record.data = document["data"].GetString();
                if (document.HasMember("end_timed_event") && document["end_timed_event"].IsBool())
                    record.endTimedEvent = document["end_timed_event"].GetBool();
                if (document.HasMember("timestamp") && document["timestamp"].IsInt64())
                    record.timestamp = document["timestamp"].GetInt64();
                if (document.HasMember("app_id") && document["app_id"].IsString())
                    record.appId = document["app_id"].GetString();
            }
            records.push_back(record);
        }
        return records;
    }

    std::vector<std::string> Names(const std::vector<Record>& records)
    {
        std::vector<std::string> names;
        for (const Record& record : records)
            names.push_back(record.event);
        return names;
    }

    // Records each call with its arguments in the order it received them.
    class RecordingDelegate final : public RBAnalyticsCollectorDelegate
    {
    public:
        std::vector<std::string> calls;

        static std::string Dict(const QNDictionary& d) { return QNDictionaryToJSON(d).value_or("?"); }
        void Add(std::string call) { calls.push_back(std::move(call)); }

        void buttonClickWithName(const std::string& n) override { Add("buttonClick " + n); }
        void sceneStartWithNameAndId(const std::string& n, std::int32_t i) override
        {
            Add("sceneStart " + n + " " + std::to_string(i));
        }
        void levelStartWithNameAndMode(const std::string& n, const std::string& m) override { Add("levelStart " + n + " " + m); }
        void levelWinWithNameAndMode(const std::string& n, const std::string& m) override { Add("levelWin " + n + " " + m); }
        void inappShopButtonClick() override { Add("inappShopButtonClick"); }
        void inappItemButtonClickWithNameAndInappItemId(const std::string& n, const std::string& i) override
        {
            Add("inappItemButtonClick " + n + " " + i);
        }
        void inappPurchaseCompletedWithInappItemId(const std::string& i) override { Add("completed " + i); }
        void inappPurchaseFailedWithInappItemId(const std::string& i) override { Add("failed " + i); }
        void inappPurchaseCancelledWithInappItemId(const std::string& i) override { Add("cancelled " + i); }
        void lootAppendWithNameAndVolume(const std::string& n, std::int32_t v) override
        {
            Add("lootAppend " + n + " " + std::to_string(v));
        }
        void lootConsumeWithNameAndVolumeAndTarget(const std::string& n, std::int32_t v, const std::string& t) override
        {
            Add("lootConsume " + n + " " + std::to_string(v) + " " + t);
        }
        void levelLoseWithNameAndMode(const std::string& n, const std::string& m) override { Add("levelLose " + n + " " + m); }
        void gameOverWithMode(const std::string& m) override { Add("gameOver " + m); }
        void inappPurchaseRefundedWithInappItemId(const std::string& i) override { Add("refunded " + i); }
        void inappPurchaseRestoredWithResult(bool r) override { Add(std::string("restored ") + (r ? "1" : "0")); }
        void custom(const QNDictionary& d) override { Add("custom " + Dict(d)); }
        void appStart() override { Add("appStart"); }
        void appInstall() override { Add("appInstall"); }
        void appInfo() override { Add("appInfo"); }
        void geoInfo() override { Add("geoInfo"); }
        void deviceInfo() override { Add("deviceInfo"); }
        void logEvent(const std::string& n) override { Add("logEvent " + n); }
        void logEventWithParameters(const std::string& n, const QNDictionary& p) override
        {
            Add("logEventWithParameters " + n + " " + Dict(p));
        }
        void logTimedEvent(const std::string& n) override { Add("logTimedEvent " + n); }
        void logTimedEventWithParameters(const std::string& n, const QNDictionary& p) override
        {
            Add("logTimedEventWithParameters " + n + " " + Dict(p));
        }
        void endTimedEvent(const std::string& n) override { Add("endTimedEvent " + n); }
    };

    [[noreturn]] __attribute__((noinline)) void Throw() { throw std::runtime_error("the tape ran out"); }
    // The exception leaves a function that lets none through: nobody
    // catches it, as on a thread without a handler.
    __attribute__((noinline)) void ThrowThroughNoexcept() noexcept { Throw(); }

    class CollectorTest : public CorvalinTest
    {
    protected:
        void SetUp() override
        {
            CorvalinTest::SetUp();
            m_Clock.setAbsoluteTime(m_Now - kCFAbsoluteTimeIntervalSince1970);
            SetFoundationClock(&m_Clock);
            Corvalin::resetForTesting();
            Corvalin::initialize();
            // The crash capture would install itself in the test process, and
            // the launch handling would record its own events.
            QNAnalyticsCollector::resetForTesting();
            QNSessionManager::unloadForTesting();
            Corvalin::startSession(std::string("APP-1"));
            QNSessionManager::sharedManager().resetForTesting();
            UIApplication::sharedApplication().setApplicationState(UIApplicationStateActive);
        }
        void TearDown() override
        {
            QNAnalyticsCollector::resetForTesting();
            QNAnalyticsCrashCapture::uninstallForTesting();
            QNSessionManager::sharedManager().resetForTesting();
            Corvalin::resetForTesting();
            UIApplication::sharedApplication().setApplicationState(UIApplicationStateInactive);
            SetFoundationClock(nullptr);
            CorvalinTest::TearDown();
        }
        std::string Session() { return QNSessionManager::sharedManager().currentSessionId(); }

        void SetNow(double secondsSince1970) { m_Clock.setAbsoluteTime(secondsSince1970 - kCFAbsoluteTimeIntervalSince1970); }

        double m_Now = 1700000000.25;
        FoundationManualClock m_Clock;
    };
}

TEST_F(CollectorTest, EntryPointsStoreTheirRecords)
{
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* event;
        const char* data;
        bool endTimedEvent;
    };
    const Case cases[] = {
        // Game events: the kind, then the arguments in the record's order.
        {"scene start", [] { _qnSceneStart("menu", 7); }, "scene_start.menu.7", "{}", false},
        {"loot consume", [] { _qnLootConsume("gold", 5, "shop"); }, "loot_consume.gold.5.shop", "{}", false},
        {"level lose", [] { _qnLevelLose("cave", "hard"); }, "level_lose.cave.hard", "{}", false},
        {"restored", [] { _qnInAppPurchaseRestored(true); }, "inapp_purchase_restored.1", "{}", false},
        {"shop click", [] { _qnInAppShopButtonClick(); }, "inapp_shop_button_click", "{}", false},
        // Free-form events: the name with a full stop.
        {"log without name", [] { _qnLogEvent(nullptr); }, "custom.", "{}", false},
        {"custom event", [] { _qnCustomEvent(R"({"custom_event_name":"bonus","level":3})"); }, "bonus.",
         R"({"level":3})", false},
        {"custom not an object", [] { _qnCustomEvent("[1,2]"); }, "custom.", "{}", false},
        {"data not json", [] { _qnLogEventWithData("level", "{not json"); }, "level.", "{}", false},
        {"end flag taken out", [] { _qnLogEventWithData("x", R"({"a":"1","end_timed_event":true})"); }, "x.",
         R"({"a":"1"})", true},
        {"timed without name", [] { _qnLogTimedEventWithData(nullptr, R"({"k":[1,{"n":null}]})"); }, "custom_timed.",
         R"({"k":[1,{"n":null}]})", false},
        {"end timed", [] { _qnEndTimedEvent("boss"); }, "boss.", "{}", true},
        // The older classes.
        {"legacy custom", [] { RBEventCollector::custom(QNDictionary{{"custom", std::string("x")}, {"n", std::int64_t(2)}}); },
         "custom.x.", R"({"custom":"x","n":2})", false},
        {"legacy scene", [] { RBAnalyticsCollector::sceneStartWithNameAndId(std::string("intro"), 3); },
         "scene_start.intro.3", "{}", false},
        {"legacy analytics custom", [] { RBAnalyticsCollector::custom(std::nullopt); }, "custom.", "{}", false},
    };
    for (const Case& c : cases)
    {
        QNAnalyticsDBManager::sharedManager().deleteAllObjects();
        c.call();
        const std::vector<Record> records = Records(Session());
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].event, c.event) << c.name;
        EXPECT_EQ(records[0].data, c.data) << c.name;
        EXPECT_EQ(records[0].endTimedEvent, c.endTimedEvent) << c.name;
        EXPECT_EQ(records[0].keys, 5u) << c.name;
        EXPECT_EQ(records[0].appId, "APP-1") << c.name;
        EXPECT_EQ(records[0].timestamp, 1700000000250) << c.name;
    }
}

TEST_F(CollectorTest, TheDelegateHearsEachCallInItsOwnArgumentOrder)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    RBAnalyticsCollector::setAnalyticsCollectorDelegate(delegate);
    _qnSceneStart("menu", 7);
    _qnLootConsume("gold", 5, "shop");
    _qnInAppItemButtonClick("sword", "item-9");
    _qnCustomEvent(R"({"custom_event_name":"bonus","level":3})");
    _qnLogTimedEventWithData("t", R"({"a":1})");
    _qnEndTimedEvent("t");
    QNAnalyticsCollector::appOpen();
    QNAnalyticsCollector::sessionEnd();
    const std::vector<std::string> expected = {
        "sceneStart menu 7",
        "lootConsume gold 5 shop",
        "inappItemButtonClick sword item-9",
        R"(custom {"custom_event_name":"bonus.","level":3})",
        R"(logTimedEventWithParameters t. {"a":1})",
        "endTimedEvent t.",
        "appStart",
    };
    EXPECT_EQ(delegate->calls, expected);
}

TEST_F(CollectorTest, TheEventGate)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        // Game and free-form events, then the lifecycle ones.
        bool gameEventsKept;
        bool lifecycleKept;
    };
    const Case cases[] = {
        {"active", [] {}, true, true},
        {"no inner id", [] { Corvalin::resetInnerId(); }, false, false},
        {"background without background sessions",
         [] { UIApplication::sharedApplication().setApplicationState(UIApplicationStateBackground); }, false, true},
        {"inactive with background sessions",
         [] {
             UIApplication::sharedApplication().setApplicationState(UIApplicationStateInactive);
             Corvalin::setBackgroundSessionEnabled(true);
         },
         true, true},
        {"force-stop", [] { QNSessionManager::sharedManager().setForceStop(true); }, false, true},
    };
    for (const Case& c : cases)
    {
        QNAnalyticsDBManager::sharedManager().deleteAllObjects();
        Corvalin::startSession(std::string("APP-1"));
        Corvalin::setBackgroundSessionEnabled(false);
        QNSessionManager::sharedManager().setForceStop(false);
        UIApplication::sharedApplication().setApplicationState(UIApplicationStateActive);
        c.arrange();
        const std::string session = Session();
        _qnButtonClick("play");
        _qnLogEvent("free");
        _qnLogTimedEvent("timed");
        QNAnalyticsCollector::appInfo();
        QNAnalyticsCollector::geoInfo();
        QNAnalyticsCollector::deviceInfo();
        QNAnalyticsCollector::sessionEnd();
        std::vector<std::string> expected;
        if (c.gameEventsKept)
            expected = {"button_click.play", "free.", "timed."};
        if (c.lifecycleKept)
            for (const char* name : {"app_info", "geo_info", "device_info", "session_end"})
                expected.push_back(name);
        EXPECT_EQ(Names(Records(session)), expected) << c.name;
    }

    // A required text that is missing drops the event.
    QNAnalyticsDBManager::sharedManager().deleteAllObjects();
    _qnButtonClick(nullptr);
    _qnLevelStart("a", nullptr);
    _qnLootConsume("gold", 1, nullptr);
    _qnInAppPurchaseCompleted(nullptr);
    _qnInAppItemButtonClick(nullptr, "i");
    EXPECT_TRUE(Records(Session()).empty());
}

TEST_F(CollectorTest, ATimedEventThenItsEnd)
{
    QNAnalyticsCollector::logTimedEvent(std::string("boss"));
    QNAnalyticsCollector::endTimedEvent(std::string("boss"));
    const std::vector<Record> records = Records(Session());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].event, "boss.");
    EXPECT_EQ(records[1].event, "boss.");
    EXPECT_FALSE(records[0].endTimedEvent);
    EXPECT_TRUE(records[1].endTimedEvent);
    EXPECT_EQ(records[0].data, "{}");
}

TEST_F(CollectorTest, RepeatedSessionEndsKeepOneRecordThatGrows)
{
    // The session's row is made at 1700000000.25; whole seconds count.
    const std::string session = Session();
    struct Step
    {
        double now;
        std::int64_t timeOn;
    };
    for (const Step step : {Step{1700000010.9, 10}, Step{1700000075.2, 75}, Step{1700000075.3, 75}})
    {
        SetNow(step.now);
        QNAnalyticsCollector::sessionEnd();
        const std::vector<Record> records = Records(session);
        ASSERT_EQ(records.size(), 1u) << step.now;
        EXPECT_EQ(records[0].event, "session_end");
        EXPECT_EQ(records[0].data, R"({"time_on":)" + std::to_string(step.timeOn) + R"(,"type":0})") << step.now;
        EXPECT_EQ(records[0].timestamp, std::int64_t(QNAnalyticsNow() * 1000.0)) << step.now;
    }
    // A background session is of type 1.
    Corvalin::setBackgroundSessionEnabled(true);
    UIApplication::sharedApplication().setApplicationState(UIApplicationStateBackground);
    QNAnalyticsCollector::sessionEnd();
    EXPECT_EQ(Records(session).at(0).data, R"({"time_on":75,"type":1})");
}

TEST_F(CollectorTest, SessionEndWarnsAboutInconsistentStores)
{
    const std::string session = Session();
    // A second active row of the same id, and two session_end records.
    {
        std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
        NSManagedObject* row = context->insertNewObjectForEntityForName(kQNSSIDEntity);
        row->setValueForKey(session, kQNSSIDName);
        row->setValueForKey(std::int64_t(0), kQNSSIDStatus);
        for (const char* body : {R"({"event":"session_end","data":"{}"})", R"({"event":"session_end"})", "[1]"})
        {
            NSManagedObject* record = context->insertNewObjectForEntityForName(kQNEventEntity);
            record->setValueForKey(session, kQNEventSSID);
            record->setValueForKey(std::string(body), kQNEventBody);
            record->setValueForKey(std::string("session_end"), kQNEventName);
        }
        ASSERT_TRUE(context->save(nullptr));
    }
    testing::internal::CaptureStderr();
    QNAnalyticsCollector::sessionEnd();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Session inconsistency! Application must have one active session with current session id only "
                       "but has 2"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("event body isn't a valid json format [1]"), std::string::npos) << log;
    EXPECT_NE(log.find("amount of end_session events for session " + session + " is 2, but must be 0 or 1 only!"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Corvalin Debug: WARNINGS: '"), std::string::npos);
    // The first is rewritten, the others are left.
    const std::vector<Record> records = Records(session);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].keys, 5u);
}

TEST_F(CollectorTest, BuilderWarnings)
{
    testing::internal::CaptureStderr();
    const std::optional<std::string> body = QNEventBuilder::createEventBodyWithName(
        std::nullopt, QNDictionary{{"bad", std::numeric_limits<double>::infinity()}});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Corvalin Debug: WARNINGS: 'QNEventBuilder::createEventBodyWithName' 'QNEventBuilder.cpp':'"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Event name must be provided"), std::string::npos) << log;
    EXPECT_NE(log.find("Event data format error {bad}"), std::string::npos) << log;
    ASSERT_TRUE(body);
    EXPECT_NE(body->find(R"("data":"")"), std::string::npos) << *body;
}

TEST_F(CollectorTest, JsonArgumentsReadOnlyObjectsWithinTheCap)
{
    const auto Deep = [] {
        const std::size_t depth = kQNMaxJsonBytes / 2 - 8;
        return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    struct Case
    {
        const char* name;
        std::string text;
        bool dictionary;
    };
    const Case cases[] = {
        {"object", R"({"a":1.5,"b":true,"c":null})", true},
        {"array", "[1]", false},
        {"fragment", "\"text\"", false},
        {"not a number", R"({"a":NaN})", false},
        {"infinity", R"({"a":Infinity})", false},
        {"trailing", "{} x", false},
        {"deep", Deep(), true},
        {"over the cap", "{\"a\":\"" + std::string(kQNMaxJsonBytes, 'x') + "\"}", false},
        {"bad utf-8", "{\"a\":\"\xff\"}", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QNDictionaryFromJSON(c.text.c_str()).has_value(), c.dictionary) << c.name;
    EXPECT_FALSE(QNDictionaryFromJSON(nullptr));
    // Nesting as deep as the cap allows is kept whole and written back as read.
    EXPECT_EQ(QNDictionaryToJSON(*QNDictionaryFromJSON(Deep().c_str())), Deep());
    const QNDictionary read = *QNDictionaryFromJSON(R"({"a":1.5,"b":true,"c":null,"d":-7})");
    EXPECT_EQ(QNDictionaryToJSON(read), R"({"a":1.5,"b":true,"c":null,"d":-7})");
}

TEST_F(CollectorTest, ACrashIsStoredInTheSessionThatCrashedAtTheNextStart)
{
    const std::string markerPath = (m_Home / "shell-handler").string();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(pipeFds[0]);
        // The shell's handler, installed first, as the shell does.
        static int s_Marker = ::open(markerPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::set_terminate([] {
            (void)::write(s_Marker, "shell ran", 9);
            std::abort();
        });
        const std::string session = QNSessionManager::sharedManager().currentSessionId();
        (void)::write(pipeFds[1], session.data(), session.size());
        ::close(pipeFds[1]);
        QNAnalyticsCollector::subscribeToCrash();
        // Nobody catches it.
        ThrowThroughNoexcept();
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char buffer[64] = {};
    const ssize_t length = ::read(pipeFds[0], buffer, sizeof buffer);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::string crashed(buffer, std::size_t(std::max<ssize_t>(length, 0)));
    ASSERT_EQ(crashed.size(), 36u);
    std::ifstream marker(markerPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(marker), {}), "shell ran");

    // The next run: its own session, and the crash goes to the one that crashed.
    EXPECT_NE(Session(), crashed);
    QNAnalyticsCollector::subscribeToCrash();
    const std::vector<Record> records = Records(crashed);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].event, "app_crash");
    rapidjson::Document data;
    data.Parse(records[0].data.c_str());
    ASSERT_TRUE(data.IsObject() && data.HasMember("stacktrace") && data["stacktrace"].IsString());
    const std::string stack = data["stacktrace"].GetString();
    EXPECT_EQ(stack.rfind("the tape ran out\n", 0), 0u) << stack;
    EXPECT_GT(stack.size(), 40u);
    // Cleared: neither the defaults nor the file hold it any more.
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().objectForKey(kRBCrashLogKey));
    EXPECT_EQ(std::filesystem::file_size(QNAnalyticsCrashCapture::RecordPath()), 0u);
    QNAnalyticsCollector::subscribeToCrash();
    EXPECT_EQ(Records(crashed).size(), 1u);
}

TEST_F(CollectorTest, CrashRecordsParse)
{
    EXPECT_FALSE(QNAnalyticsCrashCapture::ParseRecord(""));
    EXPECT_FALSE(QNAnalyticsCrashCapture::ParseRecord("no line break"));
    EXPECT_FALSE(QNAnalyticsCrashCapture::ParseRecord("\ntext without a session"));
    EXPECT_FALSE(QNAnalyticsCrashCapture::ParseRecord("SESSION\n"));
    const auto record = QNAnalyticsCrashCapture::ParseRecord("S-1\nboom\nframe 1\n");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->first, "S-1");
    EXPECT_EQ(record->second, "boom\nframe 1\n");
    // Bytes that are no UTF-8 are replaced, so the report can still be sent.
    EXPECT_EQ(QNAnalyticsCrashCapture::ParseRecord("S\nbad \xff\xc3 end")->second, "bad \xEF\xBF\xBD\xEF\xBF\xBD end");
    EXPECT_EQ(QNValidUTF8("\xc3\xa9\xed\xa0\x80\xf0\x9f\x8e\xb5"), "\xc3\xa9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xf0\x9f\x8e\xb5");
}

TEST_F(CollectorTest, TheLegacyStartClassesDoNothing)
{
    auto statistic = RBOrvanStatistic::shared();
    EXPECT_FALSE(statistic->isStarted());
    statistic->setIsStarted(true);
    EXPECT_TRUE(statistic->isStarted());
    EXPECT_FALSE(RBOrvanStatistic::shared()->isStarted());
    RBAnalytics::shared()->start();
    RBEventAnalytics::shared()->startWithoutAppStateTracking();
    EXPECT_TRUE(Records(Session()).empty());
}
