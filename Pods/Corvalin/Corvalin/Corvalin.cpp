#include "Pods/Corvalin/Corvalin/Corvalin.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsLocation.h"
#include "Pods/Corvalin/Corvalin/QNLogInternal.h"

#include <mutex>

namespace
{
    std::mutex s_Lock;
    std::optional<std::string>* s_InnerId = new std::optional<std::string>();
    bool s_BackgroundSessionEnabled = false;
    bool s_StartPosted = false;
    std::once_flag s_Initialized;
}

void Corvalin::initialize()
{
    std::call_once(s_Initialized, [] { QNAnalyticsCollector::load(); });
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
        post = !s_StartPosted;
        s_StartPosted = true;
    }
    // FIXME: queued on the main thread once the library has its main queue;
    // the host calls this on the main thread, where it runs now.
    (void)QNAnalyticsLocation::location().startMonitoringIfHavePermission();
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
    std::lock_guard lock(s_Lock);
    s_BackgroundSessionEnabled = enabled;
}

void Corvalin::resetForTesting()
{
    std::lock_guard lock(s_Lock);
    s_InnerId->reset();
    s_BackgroundSessionEnabled = false;
    s_StartPosted = false;
}
