#include "Pods/Corvalin/Corvalin/QNSessionManager.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/NSTimer.h"
#include "Platform/Host/UIApplication.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsClock.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCrashCapture.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsQueue.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsReachability.h"
#include "Pods/Corvalin/Corvalin/QNLogInternal.h"
#include "Pods/Corvalin/Corvalin/QNSessionRequest.h"
#include "Pods/Corvalin/Corvalin/QNStaticAnalyticsInfo.h"
#include "Pods/Corvalin/Corvalin/QNiOSBackgroundTask.h"

#include <uuid/uuid.h>

#include <cmath>

namespace
{
    constexpr char kLoadObserver = 0;

    bool ApplicationActive() { return UIApplication::sharedApplication().applicationState() == UIApplicationStateActive; }
}

void QNSessionManager::load()
{
    NSNotificationCenter::defaultCenter().addObserver(&kLoadObserver, kQNCorvalinDidStartNotification,
                                                      [](const NSNotification&) { initSessionManager(); });
}

void QNSessionManager::unloadForTesting() { NSNotificationCenter::defaultCenter().removeObserver(&kLoadObserver); }

void QNSessionManager::initSessionManager()
{
    NSNotificationCenter::defaultCenter().removeObserver(&kLoadObserver);
    sharedManager().applicationDidFinishLaunching();
}

QNSessionManager& QNSessionManager::sharedManager()
{
    static QNSessionManager* s_Shared = new QNSessionManager();
    return *s_Shared;
}

QNSessionManager::QNSessionManager() { Setup(); }

void QNSessionManager::Setup()
{
    m_Reachability = std::make_unique<QNAnalyticsReachability>();
    m_Reachability->startNotifier();
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    center.addObserver(this, kCorvalinReachabilityChangedNotification,
                       [this](const NSNotification&) { changedInternetConnection(); });
    center.addObserver(this, kQNApplicationDidEndSessionManualNotification,
                       [this](const NSNotification&) { applicationDidEnterBackgroundManual(); });
    center.addObserver(this, "UIApplicationDidEnterBackgroundNotification",
                       [this](const NSNotification&) { applicationDidEnterBackground(); });
    center.addObserver(this, "UIApplicationWillEnterForegroundNotification",
                       [this](const NSNotification&) { applicationWillEnterForeground(); });
}

std::string QNSessionManager::MakeSessionId()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

// Sessions.

std::string QNSessionManager::currentSessionId()
{
    {
        std::lock_guard lock(m_Lock);
        if (!m_CurrentSession.empty())
            return m_CurrentSession;
    }
    const std::string made = MakeSessionId();
    setCurrentSession(made);
    return made;
}

void QNSessionManager::setCurrentSession(const std::string& session)
{
    {
        std::lock_guard lock(m_Lock);
        m_CurrentSession = session;
    }
    QNAnalyticsCrashCapture::setCurrentSession(session);
    QNAnalyticsDBManager::sharedManager().ssidDataAccess()->saveOrUpdateSSID(session, 0);
}

std::string QNSessionManager::resetCurrentActiveSession()
{
    const std::string old = currentSessionId();
    setCurrentSession(MakeSessionId());
    QNAnalyticsDBManager::sharedManager().ssidDataAccess()->saveOrUpdateSSID(old, 1);
    return old;
}

void QNSessionManager::sendStartEvents()
{
    QNAnalyticsCollector::deviceInfo();
    QNAnalyticsCollector::geoInfo();
    QNAnalyticsCollector::appInfo();
    QNAnalyticsCollector::sessionEnd();
}

bool QNSessionManager::isForceStop() const
{
    std::lock_guard lock(m_Lock);
    return m_ForceStop;
}

void QNSessionManager::setForceStop(bool forceStop)
{
    std::lock_guard lock(m_Lock);
    m_ForceStop = forceStop;
}

std::string QNSessionManager::previousSession() const
{
    std::lock_guard lock(m_Lock);
    return m_PreviousSession;
}

bool QNSessionManager::isSendingDoneSessions() const
{
    std::lock_guard lock(m_Mutex);
    return m_IsSendingDoneSessions;
}

// Life cycle.

void QNSessionManager::startTimer()
{
    std::lock_guard lock(m_Lock);
    if (m_Timer != nullptr)
        return;
    m_Timer = NSTimer::scheduledTimerWithTimeInterval(kSessionEndIntervalSeconds, true,
                                                      [this](NSTimer&) { endSessionEvent(); });
}

void QNSessionManager::endSessionEvent()
{
    if (ApplicationActive())
        QNAnalyticsCollector::sessionEnd();
}

void QNSessionManager::applicationDidFinishLaunching()
{
    startTimer();
    QNAnalyticsQueue::addTask([this] { (void)currentSessionId(); });
    if (QNStaticAnalyticsInfo::isFirstApplicationLaunch())
    {
        QNAnalyticsCollector::appInstall();
        QNStaticAnalyticsInfo::applicationDidFirstLaunch();
    }
    else
        startSendAllInactiveSessions();
    QNAnalyticsCollector::appOpen();
    sendStartEvents();
}

void QNSessionManager::applicationDidEnterBackground() { loseActive(); }
void QNSessionManager::applicationWillTerminate() { loseActive(); }

void QNSessionManager::loseActive()
{
    {
        const std::string current = currentSessionId();
        std::lock_guard lock(m_Lock);
        m_PreviousSession = current;
    }
    QNAnalyticsCollector::sessionEnd();
    resetAndSendCurrentActiveSession();
    if (Corvalin::backgroundSessionEnabled())
        sendStartEvents();
}

void QNSessionManager::resetAndSendCurrentActiveSession()
{
    const std::string old = resetCurrentActiveSession();
    sendSession(old, [this, old](const std::optional<NSError>& error) {
        if (!error)
            return;
        if (error->domain.isEqualToString(NSString(u"CorvalinErrorDomain")) &&
            (error->code == kQNErrorBadRequest || error->code == kQNErrorCannotBuildRequest))
        {
            NSLog("Corvalin: Wasn't able to send last active session, error:%s", error->description().c_str());
            return;
        }
        NSLog("Corvalin: Wasn't able to send last active session, will try again one more time, error:%s",
              error->description().c_str());
        std::shared_ptr<QNiOSBackgroundTask> task = QNiOSBackgroundTask::backgroundTask();
        BeginWork();
        task->startTask([this, old, task] {
            NSThreadSleepForTimeInterval(kRetryDelaySeconds);
            sendSession(old, [task](const std::optional<NSError>& second) {
                if (second)
                    NSLog("Corvalin: Wasn't able to send last active session the second time, error:%s",
                          second->description().c_str());
                task->endTask();
            });
            EndWork();
        });
    });
}

void QNSessionManager::applicationWillEnterForeground()
{
    QNAnalyticsQueue::addTask([this] {
        if (Corvalin::backgroundSessionEnabled())
        {
            if (previousSession() == currentSessionId())
                (void)resetCurrentActiveSession();
            // The session closed on leaving the foreground is kept: it may
            // still await its retry or the loop, and it leaves the store
            // through its upload like every done session.
            setForceStop(false);
        }
        setCurrentSession(currentSessionId());
        QNAnalyticsCollector::appOpen();
        sendStartEvents();
        startSendAllInactiveSessions();
    });
}

void QNSessionManager::applicationDidEnterBackgroundManual()
{
    if (!Corvalin::backgroundSessionEnabled())
        return;
    QNAnalyticsQueue::addTask([this] {
        QNAnalyticsCollector::sessionEnd();
        const std::string old = resetCurrentActiveSession();
        sendSession(old, [](const std::optional<NSError>& error) {
            if (error)
                NSLog("Corvalin: an error occurred at sending last active session %s", error->description().c_str());
        });
        sendStartEvents();
        if (!ApplicationActive())
            setForceStop(true);
    });
}

void QNSessionManager::changedInternetConnection()
{
    if (Corvalin::innerId() && m_Reachability->currentReachabilityStatus() != 0)
        QNAnalyticsQueue::addTask([this] { startSendAllInactiveSessions(); });
}

// Uploads.

void QNSessionManager::createRequestWithSession(
    const std::optional<std::string>& session,
    const std::function<void(std::unique_ptr<QNSessionRequest>, const std::optional<NSError>&)>& completion)
{
    if (!session)
        QN_WARNING("session should not be nil");
    if (!completion)
        QN_WARNING("block must be provided");
    std::unique_ptr<QNSessionRequest> request;
    std::optional<NSError> error;
    {
        std::lock_guard lock(m_Mutex);
        NSError built;
        request = QNSessionRequestBuilder::buildRequestForSession(session, &built);
        if (request != nullptr)
            QNAnalyticsDBManager::sharedManager().ssidDataAccess()->saveOrUpdateSSID(*session, 2);
        else
            error = built;
    }
    if (completion)
        completion(std::move(request), error);
}

void QNSessionManager::sendSession(const std::string& session, SendCompletion completion)
{
    if (!completion)
        QN_WARNING("Completion block must be provided");
    std::shared_ptr<QNiOSBackgroundTask> task = QNiOSBackgroundTask::backgroundTask();
    createRequestWithSession(session, [&](std::unique_ptr<QNSessionRequest> request, const std::optional<NSError>& error) {
        if (request == nullptr)
        {
            if (completion)
                completion(error);
            task->endTask();
            return;
        }
        BeginWork();
        request->sendAsync([this, session, completion, task](const std::optional<NSError>& answer) {
            if (!answer || (answer->domain.isEqualToString(NSString(u"CorvalinErrorDomain")) &&
                            answer->code == kQNErrorBadRequest))
                QNAnalyticsDBManager::sharedManager().deleteAllDataForSession(session);
            else
                QNAnalyticsDBManager::sharedManager().ssidDataAccess()->saveOrUpdateSSID(session, 1);
            if (completion)
                completion(answer);
            task->endTask();
            EndWork();
        });
    });
}

void QNSessionManager::startSendAllInactiveSessions()
{
    {
        std::lock_guard lock(m_Mutex);
        if (m_IsSendingDoneSessions)
            return;
        m_IsSendingDoneSessions = true;
    }
    sendAllInactiveSessions();
}

void QNSessionManager::ScheduleNextPass(double delaySeconds)
{
    BeginWork();
    QNAnalyticsQueue::analyticsSerialQueue().after(delaySeconds, [this] {
        sendAllInactiveSessions();
        EndWork();
    });
}

void QNSessionManager::sendAllInactiveSessions()
{
    resetAllInactiveSessions();
    const std::optional<std::string> oldest = getOldestDoneSession();
    if (!oldest)
    {
        std::lock_guard lock(m_Mutex);
        m_IsSendingDoneSessions = false;
        return;
    }
    sendSession(*oldest, [this](const std::optional<NSError>& error) {
        if (!error)
            ScheduleNextPass(kNextSessionDelaySeconds);
        else if (error->domain.isEqualToString(NSString(u"CorvalinErrorDomain")) &&
                 error->code == kQNErrorCannotBuildRequest)
            return;  // stopped for this run, the flag kept
        else if (error->domain.isEqualToString(NSString(u"CorvalinErrorDomain")) && error->code == kQNErrorBadRequest)
            ScheduleNextPass(kFailureDelaySeconds);
        else
        {
            NSLog("Corvalin: error while sending old session, will repeat in %f reason %s", kFailureDelaySeconds,
                  error->description().c_str());
            ScheduleNextPass(kFailureDelaySeconds);
        }
    });
}

void QNSessionManager::resetAllInactiveSessions()
{
    std::string current;
    {
        std::lock_guard lock(m_Lock);
        current = m_CurrentSession;
    }
    QNAnalyticsDBManager& db = QNAnalyticsDBManager::sharedManager();
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
    const double now = QNAnalyticsNow();
    for (NSManagedObject* row : db.ssidDataAccess()->allSSIDWithStatus(2, true, *context))
    {
        const std::optional<std::string> name = row->stringForKey(kQNSSIDName);
        const double changed = std::trunc(row->doubleForKey(kQNSSIDChangeStatusTime).value_or(0.0));
        if (name && now - changed > kSendingTimeoutSeconds)
        {
            NSLog("Corvalin: session %s with sending state but time is out for, will reset to done one, it might "
                  "occurr when app exited unexpectedly when session was sending",
                  name->c_str());
            db.ssidDataAccess()->saveOrUpdateSSID(*name, 1);
        }
    }
    for (NSManagedObject* row : db.ssidDataAccess()->allSSIDWithStatus(0, true, *context))
    {
        const std::optional<std::string> name = row->stringForKey(kQNSSIDName);
        if (name && *name != current)
        {
            NSLog("Corvalin: session %s with active state but it's not current session, will reset to done one, it "
                  "might occurr when app exited unexpectedly when session was active",
                  name->c_str());
            db.ssidDataAccess()->saveOrUpdateSSID(*name, 1);
        }
    }
}

std::optional<std::string> QNSessionManager::getOldestDoneSession()
{
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
    std::optional<std::string> oldest;
    double oldestTime = 0.0;
    for (NSManagedObject* row : QNAnalyticsDBManager::sharedManager().ssidDataAccess()->allSSIDWithStatus(1, true, *context))
    {
        const std::optional<std::string> name = row->stringForKey(kQNSSIDName);
        const double changed = std::trunc(row->doubleForKey(kQNSSIDChangeStatusTime).value_or(0.0));
        if (name && (!oldest || changed < oldestTime))
        {
            oldest = name;
            oldestTime = changed;
        }
    }
    return oldest;
}

// Test control.

void QNSessionManager::BeginWork()
{
    std::lock_guard lock(m_WorkLock);
    ++m_Outstanding;
}

void QNSessionManager::EndWork()
{
    {
        std::lock_guard lock(m_WorkLock);
        --m_Outstanding;
    }
    m_WorkDone.notify_all();
}

void QNSessionManager::waitUntilIdleForTesting()
{
    std::unique_lock lock(m_WorkLock);
    m_WorkDone.wait(lock, [this] { return m_Outstanding == 0; });
}

void QNSessionManager::resetForTesting()
{
    waitUntilIdleForTesting();
    std::lock_guard lock(m_Lock);
    m_CurrentSession.clear();
    m_PreviousSession.clear();
    m_ForceStop = false;
    if (m_Timer != nullptr)
        m_Timer->invalidate();
    m_Timer.reset();
    std::lock_guard flag(m_Mutex);
    m_IsSendingDoneSessions = false;
}
