#include "CorvalinTestSupport.h"

#include "Platform/Device/DeviceFacts.h"
#include "Platform/Device/Reachability.h"
#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Host/UIApplication.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/CorvalinEntryPoints.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsClock.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsConfig.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCrashCapture.h"
#include "Pods/Corvalin/Corvalin/QNSessionManager.h"
#include "Pods/Corvalin/Corvalin/QNSessionRequest.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <set>

namespace
{
    QNAnalyticsDBManager& DB() { return QNAnalyticsDBManager::sharedManager(); }
    QNSessionManager& Manager() { return QNSessionManager::sharedManager(); }

    std::optional<std::int64_t> Status(const std::string& session)
    {
        std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
        const std::vector<NSManagedObject*> rows = DB().ssidDataAccess()->ssidWithName(session, true, *context);
        if (rows.empty())
            return std::nullopt;
        return rows.front()->integerForKey(kQNSSIDStatus);
    }

    std::vector<std::string> EventNames(const std::string& session)
    {
        std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
        std::vector<std::string> names;
        for (NSManagedObject* record : DB().eventDataAccess()->eventsForSSIDString(session, true, *context))
            names.push_back(record->stringForKey(kQNEventName).value_or(""));
        return names;
    }

    void AddRecord(const std::string& session, const std::string& name)
    {
        std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
        NSManagedObject* record = context->insertNewObjectForEntityForName(kQNEventEntity);
        record->setValueForKey(session, kQNEventSSID);
        record->setValueForKey(std::string("{\"event\":\"" + name + "\"}"), kQNEventBody);
        record->setValueForKey(name, kQNEventName);
        ASSERT_TRUE(context->save(nullptr));
    }

    std::string SessionOf(const LoopbackHttpServer::Request& request)
    {
        const std::string cookie = request.Header("Cookie");
        const std::size_t start = cookie.find("sid=");
        const std::size_t end = cookie.find(';');
        return start == 0 && end != std::string::npos ? cookie.substr(4, end - 4) : std::string();
    }

    class SessionTest : public CorvalinTest
    {
    protected:
        void SetUp() override
        {
            CorvalinTest::SetUp();
            SetFoundationClock(&m_Clock);
            m_Clock.setAbsoluteTime(720000000.0);
            NSURLConnection::setAdditionalTrustedCertificateFile(m_Server.CertificateFile());
            m_Server.Route("/stat/4", [this](const LoopbackHttpServer::Request&) {
                std::lock_guard lock(m_AnswerLock);
                m_RequestTimes.push_back(QNAnalyticsNow());
                int status = m_DefaultStatus;
                if (!m_Answers.empty())
                {
                    status = m_Answers.front();
                    m_Answers.pop_front();
                }
                LoopbackHttpServer::Response response;
                response.status = status;
                response.body = "ok";
                return response;
            });
            QNAnalyticsConfig::sharedConfig().setUrl(m_Server.Url("/stat/4"));
            Corvalin::resetForTesting();
            Corvalin::initialize();
            // The crash capture stays out of the test process; the manager
            // hears the start broadcast once, as at class load.
            QNAnalyticsCollector::resetForTesting();
            QNSessionManager::unloadForTesting();
            QNSessionManager::load();
            Manager().resetForTesting();
            UIApplication::sharedApplication().setApplicationState(UIApplicationStateActive);
        }
        void TearDown() override
        {
            Manager().waitUntilIdleForTesting();
            Manager().resetForTesting();
            QNSessionManager::unloadForTesting();
            Corvalin::resetForTesting();
            MainRunLoop::main().reset();
            UIApplication::sharedApplication().setApplicationState(UIApplicationStateInactive);
            ReachabilitySetFake(std::nullopt);
            NSURLConnection::setAdditionalTrustedCertificateFile("");
            SetFoundationClock(nullptr);
            CorvalinTest::TearDown();
        }

        // The next answers of the server, then the default.
        void Answer(const std::vector<int>& statuses, int otherwise = 200)
        {
            std::lock_guard lock(m_AnswerLock);
            m_Answers.assign(statuses.begin(), statuses.end());
            m_DefaultStatus = otherwise;
        }
        std::vector<double> RequestTimes()
        {
            std::lock_guard lock(m_AnswerLock);
            return m_RequestTimes;
        }
        std::vector<std::string> PostedSessions()
        {
            std::vector<std::string> sessions;
            for (const LoopbackHttpServer::Request& request : m_Server.Requests())
                sessions.push_back(SessionOf(request));
            return sessions;
        }
        // Starts the library as the host does at launch, without the
        // launch handling (tests drive the manager).
        void StartWithoutLaunch()
        {
            QNSessionManager::unloadForTesting();
            Corvalin::startSession(std::string("APP-1"));
        }
        // A done session with records, its row written at the clock's time.
        std::string DoneSession(int records)
        {
            const std::string session = QNSessionManager::MakeSessionId();
            DB().ssidDataAccess()->saveOrUpdateSSID(session, 1);
            for (int i = 0; i < records; ++i)
                AddRecord(session, "e" + std::to_string(i));
            return session;
        }

        FoundationManualClock m_Clock;
        LoopbackHttpServer m_Server{LoopbackHttpServer::Security::Tls};
        std::mutex m_AnswerLock;
        std::deque<int> m_Answers;
        int m_DefaultStatus = 200;
        std::vector<double> m_RequestTimes;
    };
}

TEST_F(SessionTest, AFirstLaunchRecordsItsStartThenTheBackgroundUploadsIt)
{
    ManualHostClock hostClock;
    HeadlessHost host(hostClock);
    host.becomeActive();
    Corvalin::startSession(std::string("APP-1"));
    const std::string first = Manager().currentSessionId();
    Manager().waitUntilIdleForTesting();
    EXPECT_EQ(EventNames(first), (std::vector<std::string>{"app_install", "app_open", "device_info", "geo_info",
                                                           "app_info", "session_end"}));
    EXPECT_TRUE(m_Server.Requests().empty());

    m_Clock.advance(42.5);
    host.enterBackground();
    Manager().waitUntilIdleForTesting();
    const std::vector<LoopbackHttpServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const LoopbackHttpServer::Request& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/stat/4");
    EXPECT_EQ(post.Header("Cookie"), "sid=" + first + ";uid=" + DeviceVendorIdentifier() + ";");
    EXPECT_EQ(post.Header("QN-Send-Date"), std::to_string(std::int64_t(QNAnalyticsNow() * 1000.0)));
    EXPECT_EQ(post.Header("QN-Version"), "4.0.2");
    EXPECT_EQ(post.Header("Content-Type"), "");
    rapidjson::Document body;
    body.Parse(post.body.c_str());
    ASSERT_TRUE(body.IsArray()) << post.body;
    ASSERT_EQ(body.Size(), 6u);
    EXPECT_STREQ(body[0]["event"].GetString(), "app_install");
    EXPECT_EQ(post.body.find(",{"), post.body.find("},{") + 1) << "no space between elements";
    // 200: the session is gone; a new one is current.
    EXPECT_FALSE(Status(first));
    EXPECT_TRUE(EventNames(first).empty());
    EXPECT_NE(Manager().currentSessionId(), first);
    EXPECT_EQ(UIApplication::sharedApplication().runningBackgroundTaskCount(), 0u);
}

TEST_F(SessionTest, EachAnswerSettlesTheClosedSession)
{
    StartWithoutLaunch();
    struct Case
    {
        const char* name;
        std::vector<int> answers;  // empty: the connection is refused
        int posts;
        std::optional<std::int64_t> status;  // none: deleted
        double slept;
    };
    const Case cases[] = {
        {"200", {200}, 1, std::nullopt, 0.0},
        {"400 deletes, no retry", {400}, 1, std::nullopt, 0.0},
        {"500 retried once after 10 s", {500, 500}, 2, 1, 10.0},
        {"201 retried once", {201, 201}, 2, 1, 10.0},
        {"500 then 200 on the retry", {500, 200}, 2, std::nullopt, 10.0},
        {"refused", {}, 0, 1, 10.0},
    };
    for (const Case& c : cases)
    {
        const std::size_t before = m_Server.Requests().size();
        const double sleptBefore = m_Clock.sleptSeconds();
        if (c.answers.empty())
            QNAnalyticsConfig::sharedConfig().setUrl(std::string("https://127.0.0.1:1/stat/4"));
        else
            QNAnalyticsConfig::sharedConfig().setUrl(m_Server.Url("/stat/4"));
        Answer(c.answers, 599);
        const std::string session = Manager().currentSessionId();
        _qnButtonClick("play");
        testing::internal::CaptureStderr();
        Manager().resetAndSendCurrentActiveSession();
        Manager().waitUntilIdleForTesting();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(int(m_Server.Requests().size() - before), c.posts) << c.name;
        EXPECT_EQ(Status(session), c.status) << c.name;
        EXPECT_DOUBLE_EQ(m_Clock.sleptSeconds() - sleptBefore, c.slept) << c.name;
        if (c.status)
        {
            EXPECT_NE(log.find("Wasn't able to send last active session the second time"), std::string::npos) << c.name;
        }
        // The device's id travels in the cookie only, never in the log.
        EXPECT_EQ(log.find(DeviceVendorIdentifier()), std::string::npos) << c.name << log;
        EXPECT_EQ(UIApplication::sharedApplication().runningBackgroundTaskCount(), 0u) << c.name;
    }
}

TEST_F(SessionTest, BuildingRefusesAllButDoneSessionsWithRecords)
{
    StartWithoutLaunch();
    struct Case
    {
        const char* name;
        std::optional<std::int64_t> status;  // none: no row
        int records;
        const char* message;
        std::optional<std::int64_t> after;
    };
    const Case cases[] = {
        {"active", 0, 1, " because of active yet", 0},
        {"sending", 2, 1, " because of sending already", 2},
        {"unknown", 7, 1, " because session has unknown status", 7},
        {"missing", std::nullopt, 0, " because have no such session in db", std::nullopt},
        {"empty done", 1, 0, "Have no events to send for such ssid ", std::nullopt},
    };
    for (const Case& c : cases)
    {
        const std::string session = QNSessionManager::MakeSessionId();
        if (c.status)
            DB().ssidDataAccess()->saveOrUpdateSSID(session, *c.status);
        for (int i = 0; i < c.records; ++i)
            AddRecord(session, "e");
        NSError error;
        EXPECT_EQ(QNSessionRequestBuilder::buildRequestForSession(session, &error), nullptr) << c.name;
        EXPECT_EQ(error.code, 99) << c.name;
        EXPECT_NE(error.localizedDescription.UTF8String().value_or("").find(c.message), std::string::npos) << c.name;
        EXPECT_EQ(Status(session), c.after) << c.name;
    }
    const std::string done = DoneSession(3);
    NSError error;
    std::unique_ptr<QNSessionRequest> request = QNSessionRequestBuilder::buildRequestForSession(done, &error);
    ASSERT_NE(request, nullptr);
    const NSData& body = request->request().HTTPBody();
    EXPECT_EQ(std::string(body.begin(), body.end()), R"([{"event":"e0"},{"event":"e1"},{"event":"e2"}])");
    EXPECT_EQ(QNSessionRequestBuilder::toJsonArrayString({}), "[]");
    EXPECT_TRUE(m_Server.Requests().empty());
}

TEST_F(SessionTest, TheLoopSendsOldestFirstAndWaitsAfterFailures)
{
    StartWithoutLaunch();
    (void)Manager().currentSessionId();
    const std::string older = DoneSession(1);
    m_Clock.advance(5.0);
    const std::string newer = DoneSession(2);
    // Left by a crashed run: a sending row older than 30 s and an active row
    // that is not current.
    const std::string sending = DoneSession(1);
    DB().ssidDataAccess()->saveOrUpdateSSID(sending, 2);
    const std::string crashed = DoneSession(1);
    DB().ssidDataAccess()->saveOrUpdateSSID(crashed, 0);
    m_Clock.advance(31.0);

    Answer({200, 500}, 200);
    Manager().startSendAllInactiveSessions();
    Manager().waitUntilIdleForTesting();
    const std::vector<std::string> posted = PostedSessions();
    ASSERT_EQ(posted.size(), 5u);
    EXPECT_EQ(posted[0], older);
    // It fails: done again, and so newer than the two rows the first pass
    // made done; the next pass comes 60 s later.
    EXPECT_EQ(posted[1], newer);
    EXPECT_EQ(std::set<std::string>(posted.begin() + 2, posted.begin() + 4), (std::set<std::string>{sending, crashed}));
    EXPECT_EQ(posted[4], newer);
    const std::vector<double> times = RequestTimes();
    EXPECT_DOUBLE_EQ(times[1] - times[0], 1.0);
    EXPECT_DOUBLE_EQ(times[2] - times[1], 60.0);
    EXPECT_DOUBLE_EQ(times[3] - times[2], 1.0);
    for (const std::string& session : {older, newer, sending, crashed})
        EXPECT_FALSE(Status(session));
    EXPECT_FALSE(Manager().isSendingDoneSessions());
}

TEST_F(SessionTest, ARefusalStopsTheLoopForTheRun)
{
    StartWithoutLaunch();
    (void)Manager().currentSessionId();
    const std::string empty = DoneSession(0);
    Manager().startSendAllInactiveSessions();
    Manager().waitUntilIdleForTesting();
    EXPECT_FALSE(Status(empty));
    EXPECT_TRUE(Manager().isSendingDoneSessions());

    // The network comes back: the loop counts as running, nothing is sent.
    const std::string later = DoneSession(1);
    ReachabilitySetFake(kReachabilityReachable);
    MainRunLoop::main().runPendingBlocks();
    Manager().waitUntilIdleForTesting();
    EXPECT_TRUE(m_Server.Requests().empty());
    EXPECT_EQ(Status(later), 1);
}

TEST_F(SessionTest, TheNetworkComingBackStartsTheLoop)
{
    StartWithoutLaunch();
    (void)Manager().currentSessionId();
    const std::string done = DoneSession(1);
    ReachabilitySetFake(0u);
    MainRunLoop::main().runPendingBlocks();
    Manager().waitUntilIdleForTesting();
    EXPECT_TRUE(m_Server.Requests().empty());
    ReachabilitySetFake(kReachabilityReachable);
    MainRunLoop::main().runPendingBlocks();
    Manager().waitUntilIdleForTesting();
    EXPECT_EQ(PostedSessions(), std::vector<std::string>{done});
}

TEST_F(SessionTest, WithBackgroundSessionsAFailedCloseSurvivesTheReturn)
{
    ManualHostClock hostClock;
    HeadlessHost host(hostClock);
    host.becomeActive();
    StartWithoutLaunch();
    Corvalin::setBackgroundSessionEnabled(true);
    const std::string foreground = Manager().currentSessionId();
    _qnButtonClick("play");

    Answer({500, 500}, 200);
    host.enterBackground();
    Manager().waitUntilIdleForTesting();
    EXPECT_EQ(Status(foreground), 1);
    const std::string background = Manager().currentSessionId();
    EXPECT_NE(background, foreground);
    EXPECT_EQ(EventNames(background), (std::vector<std::string>{"device_info", "geo_info", "app_info", "session_end"}));
    _qnButtonClick("in the background");

    host.enterForeground();
    host.becomeActive();
    Manager().waitUntilIdleForTesting();
    const std::vector<std::string> posted = PostedSessions();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[2], foreground);
    EXPECT_FALSE(Status(foreground));
}

TEST_F(SessionTest, AManualStopInTheBackgroundDropsEventsUntilTheForeground)
{
    ManualHostClock hostClock;
    HeadlessHost host(hostClock);
    host.becomeActive();
    StartWithoutLaunch();
    Corvalin::setBackgroundSessionEnabled(true);
    testing::internal::CaptureStderr();
    Corvalin::stopSession();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(m_Server.Requests().empty());

    host.resignActive();
    host.enterBackground();
    Manager().waitUntilIdleForTesting();
    Corvalin::stopSession();
    Manager().waitUntilIdleForTesting();
    EXPECT_TRUE(Manager().isForceStop());
    const std::string stopped = Manager().currentSessionId();
    _qnButtonClick("dropped");
    const std::vector<std::string> dropped = EventNames(stopped);
    EXPECT_EQ(std::count(dropped.begin(), dropped.end(), "button_click.dropped"), 0);
    testing::internal::CaptureStderr();
    Corvalin::stopSession();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Corvalin: stopSession was called already"), std::string::npos);

    host.enterForeground();
    host.becomeActive();
    Manager().waitUntilIdleForTesting();
    EXPECT_FALSE(Manager().isForceStop());
    _qnButtonClick("kept");
    const std::vector<std::string> names = EventNames(Manager().currentSessionId());
    EXPECT_EQ(std::count(names.begin(), names.end(), "button_click.kept"), 1);
}

TEST_F(SessionTest, TheStartBroadcastIsPostedOnce)
{
    int posts = 0;
    const char observer = 0;
    NSNotificationCenter::defaultCenter().addObserver(&observer, kQNCorvalinDidStartNotification,
                                                      [&](const NSNotification&) { ++posts; });
    QNSessionManager::unloadForTesting();
    Corvalin::startSession(std::string("A"));
    Corvalin::startSession(std::string("B"));
    NSNotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(Corvalin::innerId(), "B");

    // Without the bundle's id: warned, and every event stays dropped.
    testing::internal::CaptureStderr();
    Corvalin::startSession();
    Corvalin::logEvent(std::string("x"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Analytics application id must be provided"), std::string::npos) << log;
    EXPECT_NE(log.find("Corvalin : must start a session before logging an event!"), std::string::npos) << log;
    EXPECT_FALSE(Corvalin::innerId());
}

TEST_F(SessionTest, TheFiveSecondTimerRefreshesTheSessionEnd)
{
    StartWithoutLaunch();
    Manager().startTimer();
    const std::string session = Manager().currentSessionId();
    MainRunLoop::main().runPendingBlocks();
    EXPECT_TRUE(EventNames(session).empty());
    m_Clock.advance(5.0);
    MainRunLoop::main().runPendingBlocks();
    EXPECT_EQ(EventNames(session), std::vector<std::string>{"session_end"});
}
