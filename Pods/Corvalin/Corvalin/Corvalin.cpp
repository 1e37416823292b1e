/*
 * Holds the process-wide session state behind one mutex and turns the host's calls into
 * notifications and collector calls. Starting a session runs the load hooks, stores the
 * application id, queues location monitoring on the main queue and then broadcasts the start once.
 * The logging methods check that an id is present and hand the event to the collector, which
 * applies its own wider gate. Notifications are posted with the mutex released, because observers
 * may come back through the getters, which take it.
 */
#include "Pods/Corvalin/Corvalin/Corvalin.h"

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/UIApplication.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsLocation.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsQueue.h"
#include "Pods/Corvalin/Corvalin/QNLogInternal.h"
#include "Pods/Corvalin/Corvalin/QNSessionManager.h"

#include <mutex>

namespace
{
    std::mutex s_Lock;
    // Allocated once and not freed, so a late caller during process exit still finds a live
    // object.
    std::optional<std::string>* s_InnerId = new std::optional<std::string>();
    bool s_BackgroundSessionEnabled = false;
    // Survives resetInnerId(), so a session started after that reset does not broadcast again.
    bool s_StartPosted = false;
    std::once_flag s_Initialized;
}

void Corvalin::initialize()
{
    std::call_once(s_Initialized, [] {
        QNSessionManager::load();
        QNAnalyticsCollector::load();
    });
}

void Corvalin::startSession(const std::optional<std::string>& applicationId)
{
    initialize();
    if (!applicationId || applicationId->empty())
        QN_WARNING("Analytics application id must be provided");
    bool post = false;
    {
        std::lock_guard lock(s_Lock);
        *s_InnerId = applicationId;
        // Test and set happen under one lock, so of two racing callers exactly one posts.
        post = !s_StartPosted;
        s_StartPosted = true;
    }
    // The library never asks for permission here.
    QNAnalyticsQueue::addTaskOnMainQueue([] { (void)QNAnalyticsLocation::location().startMonitoringIfHavePermission(); });
    // The id is already stored and the lock released: the collector's observer records pending
    // crashes, which calls innerId() on the same non-recursive mutex and drops them when there is
    // no id.
    if (post)
        NSNotificationCenter::defaultCenter().postNotification(kQNCorvalinDidStartNotification, nullptr);
}

std::optional<std::string> Corvalin::innerId()
{
    std::lock_guard lock(s_Lock);
    return *s_InnerId;
}

void Corvalin::resetInnerId()
{
    std::lock_guard lock(s_Lock);
    s_InnerId->reset();
}

bool Corvalin::backgroundSessionEnabled()
{
    std::lock_guard lock(s_Lock);
    return s_BackgroundSessionEnabled;
}

void Corvalin::setBackgroundSessionEnabled(bool enabled)
{
    {
        std::lock_guard lock(s_Lock);
        s_BackgroundSessionEnabled = enabled;
    }
    // Posted on each call, even when the value has not changed.
    NSNotificationCenter::defaultCenter().postNotification(enabled ? kRBAnalyticsNeedEnableBackgroundSessionNotification
                                                                   : kRBAnalyticsNeedDisableBackgroundSessionNotification,
                                                           nullptr);
}

void Corvalin::startSession()
{
    startSession(NSBundle::mainBundle().objectForInfoDictionaryKey("CorvalinInnerId"));
}

void Corvalin::stopSession()
{
    if (UIApplication::sharedApplication().applicationState() == UIApplicationStateActive || !backgroundSessionEnabled())
        return;
    if (QNSessionManager::sharedManager().isForceStop())
    {
        NSLog("Corvalin: stopSession was called already, to use it again you must start new session by moving an app "
              "to active state!");
        return;
    }
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    center.postNotification(kQNApplicationDidEndSessionManualNotification, nullptr);
    center.postNotification(kRBAnalyticsNeedPauseBackgroundSessionNotification, nullptr);
}

namespace
{
    // The shared check of the five logging operations.
    bool MayLog(const std::optional<std::string>& name)
    {
        // The id is tested before the name, so a call with neither still logs the message.
        if (!Corvalin::innerId())
        {
            NSLog("Corvalin : must start a session before logging an event!");
            return false;
        }
        // An empty name counts as present.
        return name.has_value();
    }
}

void Corvalin::logEvent(const std::optional<std::string>& name)
{
    if (MayLog(name))
        QNAnalyticsCollector::logEvent(name);
}

void Corvalin::logEventWithParameters(const std::optional<std::string>& name,
                                      const std::optional<QNDictionary>& parameters)
{
    if (MayLog(name))
        QNAnalyticsCollector::logEventEventData(name, parameters);
}

void Corvalin::logTimedEvent(const std::optional<std::string>& name)
{
    if (MayLog(name))
        QNAnalyticsCollector::logTimedEvent(name);
}

void Corvalin::logTimedEventWithParameters(const std::optional<std::string>& name,
                                           const std::optional<QNDictionary>& parameters)
{
    if (MayLog(name))
        QNAnalyticsCollector::logTimedEventEventData(name, parameters);
}

void Corvalin::endTimedEvent(const std::optional<std::string>& name)
{
    if (MayLog(name))
        QNAnalyticsCollector::endTimedEvent(name);
}

void Corvalin::resetForTesting()
{
    // s_Initialized cannot be rewound, so once the load hooks have run, initialize() does not run
    // them again after this reset.
    std::lock_guard lock(s_Lock);
    s_InnerId->reset();
    s_BackgroundSessionEnabled = false;
    s_StartPosted = false;
}
