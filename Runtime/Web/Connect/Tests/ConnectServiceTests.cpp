/*
 * Checks how the connect service decides whether a start continues the stored session or opens a
 * new one, and how it counts foreground time. The service keeps the session id, the elapsed time
 * and the moment it last went to the background in the preferences, and it announces state changes
 * as a broadcast of state, id and elapsed time. The tests move the fixture's clock by hand and
 * compare the recorded broadcasts. One test raises the engine's callbacks instead of calling
 * SetState, to show how they map to session states.
 */
#include "Runtime/Web/Connect/OrvanConnectService.h"

#include "Runtime/Web/Connect/ConnectPreferences.h"
#include "Runtime/Web/Connect/Tests/ConnectTestSupport.h"

namespace
{
using namespace OrvanEngine::Connect;
using ConnectTests::ConnectTest;
using ConnectTests::SessionBroadcast;

using ConnectServiceTest = ConnectTest;

// Leaves the preferences as an earlier run would have. elapsedMs is a length of time, while
// backgroundMs is a point on the clock that the gap is measured from.
void StoreSession(std::uint64_t id, std::uint64_t elapsedMs, std::uint64_t backgroundMs)
{
    WritePreferenceNumber("orvan.player_sessionid", id);
    WritePreferenceNumber("orvan.player_session_elapsed_time", elapsedMs);
    WritePreferenceNumber("orvan.player_session_background_time", backgroundMs);
}

TEST(ConnectSessionIdTest, MixesTheLow32BitsIntoBothHalves)
{
    // a = 1: t = 1 ^ 2048 = 2049; c = 1790253981 + 1900727103 (mod 2^32)
    // = 3690981084; b = t ^ c ^ (t >> 8) ^ (c >> 19).
    const std::uint32_t t = 2049, c = 3690981084u;
    // With these numbers t >> 8 is 8, c is 0xDBFFE6DC and c >> 19 is 0x1B7F, so b comes to
    // 0xDBFFF5AA.
    const std::uint32_t b = t ^ c ^ (t >> 8) ^ (c >> 19);
    // The upper half is b without its top bit, here 0x5BFFF5AA, so the id stays positive even when
    // read as a signed 64-bit number.
    const std::uint64_t expected = (std::uint64_t(b & 0x7FFFFFFF) << 32) | b;
    EXPECT_EQ(OrvanConnectService::MakeSessionId(1), expected);
    // Bits above the low 32 do not change the result: adding 7 * 2^32 gives the same id.
    EXPECT_EQ(OrvanConnectService::MakeSessionId(1 + (std::uint64_t(7) << 32)), expected);
}

// Until the first start, the other states neither change the service nor send or store anything.
TEST_F(ConnectServiceTest, NothingBeforeTheFirstStart)
{
    OrvanConnectService service;
    for (int state : {kSessionPaused, kSessionResumed, kSessionStopped})
        service.SetState(state);
    EXPECT_EQ(service.GetState(), kSessionStopped);
    EXPECT_TRUE(m_Broadcasts.empty());
    EXPECT_FALSE(HasPreferenceKey("orvan.player_session_background_time"));
}

TEST_F(ConnectServiceTest, SessionAcrossRestarts)
{
    const std::uint64_t quitAt = m_NowMs;
    struct Case
    {
        const char* name;
        std::uint64_t storedId, storedElapsed, restartAfter;
        bool sameSession;
    };
    // The limit lies at 30 minutes, so 20 continues the session and 31 ends it. A missing id or an
    // elapsed time of zero also means a new session, however short the gap.
    const Case cases[] = {
        {"back after 20 minutes", 42, Minutes(5), Minutes(20), true},
        {"back after 31 minutes", 42, Minutes(5), Minutes(31), false},
        {"no stored id", 0, Minutes(5), Minutes(1), false},
        {"no elapsed time", 42, 0, Minutes(1), false},
        {"clock set back", 42, Minutes(5), 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeleteAllPreferences();
        m_Broadcasts.clear();
        StoreSession(c.storedId, c.storedElapsed, quitAt);
        // A restartAfter of 0 marks the clock case: now is three minutes before the stored time.
        // An unsigned difference would wrap to a huge gap, yet the session has to continue.
        m_NowMs = quitAt + c.restartAfter - (c.restartAfter == 0 ? Minutes(3) : 0);
        OrvanConnectService service;
        service.SetState(kSessionStarted);
        ASSERT_EQ(m_Broadcasts.size(), 1u);
        if (c.sameSession)
        {
            EXPECT_EQ(m_Broadcasts[0], (SessionBroadcast{1, 42, c.storedElapsed}));
        }
        else
        {
            // The new id is derived from the monotonic time, not from the clock the gap is
            // measured with. It is stored at once with an elapsed time of zero, so the old totals
            // cannot leak into the new session.
            const std::uint64_t id = OrvanConnectService::MakeSessionId(sMonotonic);
            EXPECT_EQ(m_Broadcasts[0], (SessionBroadcast{1, id, 0}));
            EXPECT_EQ(ReadPreferenceNumber("orvan.player_sessionid"), id);
            EXPECT_EQ(ReadPreferenceNumber("orvan.player_session_elapsed_time"), 0u);
        }
    }
}

TEST_F(ConnectServiceTest, PauseAddsForegroundTimeAndSecondPauseIsIgnored)
{
    StoreSession(42, Minutes(5), m_NowMs - Minutes(1));
    OrvanConnectService service;
    service.SetState(kSessionStarted);
    m_NowMs += 10000;
    service.SetState(kSessionPaused);
    const std::uint64_t pausedAt = m_NowMs;
    m_NowMs += 5000;
    // The second pause comes 5 seconds after the first. It must not move the background time or
    // add those 5 seconds to the elapsed time, and it sends no broadcast.
    service.SetState(kSessionPaused);
    EXPECT_EQ(service.GetBackgroundTimeMs(), pausedAt);
    EXPECT_EQ(ReadPreferenceNumber("orvan.player_session_elapsed_time"), Minutes(5) + 10000);
    EXPECT_EQ(ReadPreferenceNumber("orvan.player_session_background_time"), pausedAt);

    // Back within 30 minutes: same session, the foreground clock restarts.
    m_NowMs += Minutes(2);
    service.SetState(kSessionResumed);
    m_NowMs += 1000;
    service.SetState(kSessionStopped);
    // Foreground time is 10000 ms before the pause and 1000 ms after the resume, 11000 in all. The
    // two minutes and five seconds in the background are not counted, and the resume repeats the
    // total from the pause.
    const std::vector<SessionBroadcast> expected = {
        {1, 42, Minutes(5)},
        {2, 42, Minutes(5) + 10000},
        {3, 42, Minutes(5) + 10000},
        {0, 42, Minutes(5) + 11000},
    };
    EXPECT_EQ(m_Broadcasts, expected);
}

// The service ignores the loaded objects; any storage stands for them.
AwakeFromLoadQueue& Queue()
{
    static int storage = 0;
    return *reinterpret_cast<AwakeFromLoadQueue*>(&storage);
}

TEST_F(ConnectServiceTest, EngineNotificationsDriveTheState)
{
    OrvanConnectService service;
    service.RegisterNotifications();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerPauseChanged.Invoke(true);
    EXPECT_EQ(service.GetState(), kSessionStopped);
    // A load with 1 as its last argument does not start a session; the same callback with 2 does.
    // The pause raised before it had no effect either, as no session was running.
    callbacks.sceneLoadedAfterWake.Invoke(0, Queue(), 1);
    EXPECT_EQ(service.GetState(), kSessionStopped);
    callbacks.sceneLoadedAfterWake.Invoke(0, Queue(), 2);
    EXPECT_EQ(service.GetState(), kSessionStarted);
    callbacks.playerPauseChanged.Invoke(true);
    EXPECT_EQ(service.GetState(), kSessionPaused);
    callbacks.playerPauseChanged.Invoke(false);
    EXPECT_EQ(service.GetState(), kSessionResumed);
    callbacks.exitPlayMode.Invoke();
    EXPECT_EQ(service.GetState(), kSessionStopped);
    callbacks.sceneLoadedAfterWake.Invoke(0, Queue(), 4);
    callbacks.playerCleanup.Invoke();
    EXPECT_EQ(service.GetState(), kSessionStopped);
    // The callback registry outlives this local service, so it has to be unregistered before it
    // goes out of scope. The load raised next would otherwise start a session.
    service.UnregisterNotifications();
    callbacks.sceneLoadedAfterWake.Invoke(0, Queue(), 2);
    EXPECT_EQ(service.GetState(), kSessionStopped);
}

TEST_F(ConnectServiceTest, AdsIdIsStored)
{
    OrvanConnectService service;
    service.OnAdsIdReceived("ads", true, "ignored");
    EXPECT_EQ(service.GetAdsId(), "ads");
    EXPECT_TRUE(service.IsAdsTrackingEnabled());
}
} // namespace
