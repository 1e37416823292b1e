/*
 * Decides whether the app's return continues the old player session or begins a new one, and keeps
 * its time. Engine callbacks are mapped to states and go through SetState, which drops repeats and
 * takes the stored session up again on a start. A pause or stop writes the time back, so that the
 * next start or resume can tell how long the app was away. The broadcast comes last, once fields
 * and preferences agree. A resume after a long pause also asks for the advertising id and an
 * update report.
 */
#include "Runtime/Web/Connect/OrvanConnectService.h"

#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Web/Connect/ConnectPreferences.h"

#include <random>

namespace OrvanEngine::Connect
{
namespace
{
constexpr std::uint64_t kSessionTimeoutMs = 30 * 60 * 1000;
constexpr std::int64_t kUpdateReportPauseSeconds = 30 * 60;

constexpr const char* kSessionIdKey = "orvan.player_sessionid";
constexpr const char* kElapsedKey = "orvan.player_session_elapsed_time";
constexpr const char* kBackgroundKey = "orvan.player_session_background_time";

// Shared by all services in the process; null is tested before each use.
OrvanConnectService::AdsIdRequest gAdsIdRequest = nullptr;
OrvanConnectService::UpdateReportSender gUpdateReportSender = nullptr;
OrvanConnectService::MonotonicSource gMonotonicSource = nullptr;

std::uint64_t MonotonicNanoseconds()
{
    return gMonotonicSource != nullptr ? gMonotonicSource() : TicksToNanoseconds(GetMonotonicTicks());
}

// The first scene the player loads at start-up, and an additive-first load.
bool StartsSession(int loadMode) { return loadMode == 2 || loadMode == 4; }

void OnSceneLoaded(void* self, int, AwakeFromLoadQueue&, int loadMode)
{
    // Another qualifying load while the state is still kSessionStarted changes nothing, as
    // SetState drops repeats.
    if (StartsSession(loadMode))
        static_cast<OrvanConnectService*>(self)->SetState(kSessionStarted);
}
void OnPauseChanged(void* self, bool paused)
{
    // A pause or resume before the first start has no effect, because the service begins stopped
    // and leaves that state only for kSessionStarted.
    static_cast<OrvanConnectService*>(self)->SetState(paused ? kSessionPaused : kSessionResumed);
}
void OnStopped(void* self) { static_cast<OrvanConnectService*>(self)->SetState(kSessionStopped); }
// Distinct functions: an array removes entries by function, and quit, exit
// play mode and cleanup are three arrays.
void OnQuit(void* self) { OnStopped(self); }
void OnExitPlayMode(void* self) { OnStopped(self); }
void OnCleanup(void* self) { OnStopped(self); }
} // namespace

void OrvanConnectService::SetAdsIdRequest(AdsIdRequest request) { gAdsIdRequest = request; }
void OrvanConnectService::SetUpdateReportSender(UpdateReportSender sender) { gUpdateReportSender = sender; }
void OrvanConnectService::SetMonotonicSource(MonotonicSource source) { gMonotonicSource = source; }

OrvanConnectService::OrvanConnectService() = default;

OrvanConnectService::~OrvanConnectService()
{
    // The callbacks hold a plain pointer to this object, so they must be removed before it goes.
    UnregisterNotifications();
    SetUpdateReport(nullptr);
}

void OrvanConnectService::RegisterNotifications()
{
    // Keeps a repeated call from adding the same callbacks twice.
    if (registered)
        return;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedAfterWake.Register(&OnSceneLoaded, this);
    callbacks.playerPauseChanged.Register(&OnPauseChanged, this);
    callbacks.playerCleanup.Register(&OnQuit, this);
    callbacks.exitPlayMode.Register(&OnExitPlayMode, this);
    callbacks.beforeCleanupObjects.Register(&OnCleanup, this);
    registered = true;
}

void OrvanConnectService::UnregisterNotifications()
{
    if (!registered)
        return;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedAfterWake.Unregister(&OnSceneLoaded);
    callbacks.playerPauseChanged.Unregister(&OnPauseChanged);
    callbacks.playerCleanup.Unregister(&OnQuit);
    callbacks.exitPlayMode.Unregister(&OnExitPlayMode);
    callbacks.beforeCleanupObjects.Unregister(&OnCleanup);
    registered = false;
}

// Takes over the caller's reference and releases the one held before. Setting the same report
// again returns early, since releasing it would drop the very object being kept. Null just
// releases.
void OrvanConnectService::SetUpdateReport(WWW* report)
{
    if (updateReport == report)
        return;
    if (updateReport != nullptr)
        updateReport->Release();
    updateReport = report;
}

void OrvanConnectService::OnAdsIdReceived(const std::string& id, bool trackingEnabled, const std::string&)
{
    adsId = id;
    adsTrackingEnabled = trackingEnabled;
}

// Mixes the low 32 bits of the reading into b and uses b for both halves. The upper half loses its
// top bit, so the id is not negative as a signed number. For a reading of 0, t is 0, c is
// 1900727103 and c >> 19 is 3625, so both halves are 1900725526.
std::uint64_t OrvanConnectService::MakeSessionId(std::uint64_t monotonicNanoseconds)
{
    const std::uint32_t a = std::uint32_t(monotonicNanoseconds);
    const std::uint32_t t = a ^ (a << 11);
    const std::uint32_t c = a * 1790253981u + 1900727103u;
    const std::uint32_t b = t ^ c ^ (t >> 8) ^ (c >> 19);
    return (std::uint64_t(b & 0x7FFFFFFFu) << 32) | b;
}

std::uint64_t OrvanConnectService::NewTransactionId()
{
    // Seeded on the first call and kept for the rest of the run.
    static std::mt19937_64 generator{std::random_device{}()};
    return generator() & 0x7FFFFFFFFFFFFFFFull;
}

bool OrvanConnectService::AreStatisticsAllowed()
{
    return GetPlayerSettingsRaw() != nullptr && GetPlayerSettings().GetSubmitAnalytics() && IsInteractivePlayer();
}

void OrvanConnectService::SetState(std::int32_t newState)
{
    // Once stopped, only a start is accepted, so the several quit callbacks give one stop between
    // them.
    if (newState == state || (state == kSessionStopped && newState != kSessionStarted))
        return;
    const std::uint64_t now = GetWallClockMilliseconds();
    state = newState;

    // The stored values replace those in memory, which lets a session go on after the app was
    // closed and opened again.
    if (newState == kSessionStarted)
    {
        sessionId = ReadPreferenceNumber(kSessionIdKey);
        sessionElapsedMs = ReadPreferenceNumber(kElapsedKey);
        backgroundTimeMs = ReadPreferenceNumber(kBackgroundKey);
    }
    // Runs before the timeout test, so the report sender still sees the id and elapsed time of the
    // session that was paused.
    if (newState == kSessionResumed)
        CheckUpdateReport();

    if (newState == kSessionStarted || newState == kSessionResumed)
    {
        resumeTimeMs = now;
        // A clock set back leaves now below the stored background time: that
        // is no timeout, as unsigned wrapping would make it.
        const bool timedOut = now > backgroundTimeMs && now - backgroundTimeMs > kSessionTimeoutMs;
        // Exactly 1,800,000 ms away keeps the session and 1,800,001 ms begins a new one. A zero id
        // or zero elapsed time also means there is no session worth continuing.
        if (sessionId == 0 || timedOut || sessionElapsedMs == 0)
        {
            sessionElapsedMs = 0;
            sessionId = MakeSessionId(MonotonicNanoseconds());
            WritePreferenceNumber(kSessionIdKey, sessionId);
            WritePreferenceNumber(kElapsedKey, sessionElapsedMs);
        }
    }
    else
    {
        // A clock set back below the resume time adds nothing, where the unsigned difference would
        // wrap to a huge value.
        if (now > resumeTimeMs)
            sessionElapsedMs += now - resumeTimeMs;
        backgroundTimeMs = now;
        WritePreferenceNumber(kElapsedKey, sessionElapsedMs);
        WritePreferenceNumber(kBackgroundKey, backgroundTimeMs);
        // In seconds and held in memory only, apart from the stored background time that decides
        // the timeout.
        if (AreStatisticsAllowed())
            lastPauseTime = std::int64_t(GetWallClockSeconds());
    }

    GlobalCallbacks::Get().sessionStateChanged.Invoke(state, sessionId, sessionElapsedMs);
}

void OrvanConnectService::CheckUpdateReport()
{
    // A pause of 1800 seconds is still too short; 1801 is enough.
    if (!AreStatisticsAllowed() || std::int64_t(GetWallClockSeconds()) - lastPauseTime <= kUpdateReportPauseSeconds)
        return;
    lastPauseTime = 0;
    if (gAdsIdRequest != nullptr)
    {
        // No request is made for a null or empty identifier, but the report below is sent all the
        // same.
        const char* identifier = GetAdvertisingIdentifier();
        if (identifier != nullptr && identifier[0] != '\0')
            gAdsIdRequest(this);
    }
    if (gUpdateReportSender != nullptr)
        gUpdateReportSender(*this);
}
} // namespace OrvanEngine::Connect
