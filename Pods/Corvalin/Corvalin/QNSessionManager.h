#pragma once
// The analytics session manager: which session events go into, when a
// session ends, and when ended sessions are uploaded. The current session
// collects events while the app is in use; leaving the foreground closes it
// and uploads it at once, with one retry after 10 seconds; sessions left over
// (failed uploads, crashed runs) go one by one, oldest first, in a loop on
// the serial queue that starts at launch, on return to the foreground and
// when the network comes back: 1 second after a success, 60 after a failure,
// for good after a refusal to build (code 99). One shared instance, woken by
// the start broadcast.
//
// Life-cycle handlers run on the main thread; upload answers on their own
// queues; later loop passes on the serial queue. Internally locked.

#include "Platform/Foundation/NSError.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class NSTimer;
class QNAnalyticsReachability;
class QNSessionRequest;

inline constexpr char kQNApplicationDidEndSessionManualNotification[] = "QNApplicationDidEndSessionManualNotification";

class QNSessionManager
{
public:
    static constexpr double kSessionEndIntervalSeconds = 5.0;
    static constexpr double kRetryDelaySeconds = 10.0;
    static constexpr double kNextSessionDelaySeconds = 1.0;
    static constexpr double kFailureDelaySeconds = 60.0;
    static constexpr double kSendingTimeoutSeconds = 30.0;

    // The class-load hook: the start broadcast runs initSessionManager once.
    static void load();
    static void initSessionManager();
    static QNSessionManager& sharedManager();

    void applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidEnterBackgroundManual();
    void changedInternetConnection();
    void applicationWillTerminate();

    void startTimer();
    void endSessionEvent();
    // The current session's id: a random UUID in upper-case text, made (with
    // its active row) when there is none.
    std::string currentSessionId();
    void setCurrentSession(const std::string& session);
    // A new current session; the old one is made done. Answers the old id.
    std::string resetCurrentActiveSession();
    void sendStartEvents();
    void loseActive();
    void resetAndSendCurrentActiveSession();

    using SendCompletion = std::function<void(const std::optional<NSError>& error)>;
    void sendSession(const std::string& session, SendCompletion completion);
    void createRequestWithSession(
        const std::optional<std::string>& session,
        const std::function<void(std::unique_ptr<QNSessionRequest>, const std::optional<NSError>&)>& completion);
    void startSendAllInactiveSessions();
    void sendAllInactiveSessions();
    void resetAllInactiveSessions();
    std::optional<std::string> getOldestDoneSession();

    bool isForceStop() const;
    void setForceStop(bool forceStop);
    std::string previousSession() const;
    bool isSendingDoneSessions() const;

    static std::string MakeSessionId();

    // Test control: the start broadcast no longer wakes the manager.
    static void unloadForTesting();
    // Test control: waits until no upload, retry or loop pass is pending.
    void waitUntilIdleForTesting();
    // Test control: unsubscribes, stops the timer and forgets the sessions
    // and flags (after waitUntilIdleForTesting).
    void resetForTesting();

private:
    QNSessionManager();
    void Setup();
    void ScheduleNextPass(double delaySeconds);
    void BeginWork();
    void EndWork();

    mutable std::mutex m_Lock;  // the fields below but the mutex-guarded flag
    std::string m_CurrentSession;
    std::string m_PreviousSession;
    bool m_ForceStop = false;
    std::shared_ptr<NSTimer> m_Timer;
    std::unique_ptr<QNAnalyticsReachability> m_Reachability;

    // Guards building a request with its status change, and the loop flag.
    mutable std::mutex m_Mutex;
    bool m_IsSendingDoneSessions = false;

    std::mutex m_WorkLock;
    std::condition_variable m_WorkDone;
    int m_Outstanding = 0;
};
