#pragma once
// The player session across runs of the app. Engine notifications (first
// scene load, pause and resume, quit) become session states; the session id
// and its foreground time live in the preferences, and each accepted change
// is broadcast on GlobalCallbacks::sessionStateChanged as (state, session
// id, elapsed milliseconds). Main thread only.

#include <cstdint>
#include <string>

class WWW;

namespace OrvanEngine::Connect
{
// Receives the advertising identifier from the advertising-id handler.
class IAdsIdListener
{
public:
    virtual void OnAdsIdReceived(const std::string& adsId, bool trackingEnabled, const std::string& error) = 0;

protected:
    ~IAdsIdListener() = default;
};

enum SessionState : std::int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

class OrvanConnectService : public IAdsIdListener
{
public:
    // Filled by the code that owns the advertising-id handler (which asks
    // only while the ads settings exist and are enabled) and the hardware
    // statistics reports; null means "not available".
    using AdsIdRequest = void (*)(IAdsIdListener* listener);
    using UpdateReportSender = void (*)(OrvanConnectService& service);
    static void SetAdsIdRequest(AdsIdRequest request);
    static void SetUpdateReportSender(UpdateReportSender sender);

    // The monotonic nanoseconds the session ids are drawn from; null
    // restores the system clock.
    using MonotonicSource = std::uint64_t (*)();
    static void SetMonotonicSource(MonotonicSource source);

    OrvanConnectService();
    OrvanConnectService(const OrvanConnectService&) = delete;
    OrvanConnectService& operator=(const OrvanConnectService&) = delete;
    virtual ~OrvanConnectService();

    void OnAdsIdReceived(const std::string& adsId, bool trackingEnabled, const std::string& error) override;

    void RegisterNotifications();
    void UnregisterNotifications();
    void SetState(std::int32_t newState);

    std::int32_t GetState() const { return state; }
    std::uint64_t GetSessionId() const { return sessionId; }
    std::uint64_t GetSessionElapsedMs() const { return sessionElapsedMs; }
    std::uint64_t GetBackgroundTimeMs() const { return backgroundTimeMs; }
    const std::string& GetAdsId() const { return adsId; }
    bool IsAdsTrackingEnabled() const { return adsTrackingEnabled; }
    std::int64_t GetLastPauseTime() const { return lastPauseTime; }

    // The legacy download of the last update report; the service releases it.
    WWW* GetUpdateReport() const { return updateReport; }
    void SetUpdateReport(WWW* report);

    // The id of a new session from the given monotonic nanoseconds.
    static std::uint64_t MakeSessionId(std::uint64_t monotonicNanoseconds);
    // A random non-negative 63-bit id for a purchase.
    static std::uint64_t NewTransactionId();
    // Player settings present, "submitAnalytics" set and an interactive player.
    static bool AreStatisticsAllowed();

private:
    void CheckUpdateReport();

    bool registered = false;
    std::int32_t state = kSessionStopped;
    std::uint64_t sessionId = 0;
    std::uint64_t sessionElapsedMs = 0;
    std::uint64_t resumeTimeMs = 0;
    std::uint64_t backgroundTimeMs = 0;
    std::string adsId;
    bool adsTrackingEnabled = false;
    std::int64_t lastPauseTime = 0;
    WWW* updateReport = nullptr;
};
} // namespace OrvanEngine::Connect
