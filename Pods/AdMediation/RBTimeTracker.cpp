#include "Pods/AdMediation/RBTimeTracker.h"

#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSException.h"

void RBTimeTracker::start()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_IsStarted)
        NSException::raise(NSInternalInconsistencyException, "start must invoke only one time for every enstance");
    m_IsStarted = true;
    m_StartTime = currentTime();
}

void RBTimeTracker::stop()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_IsStopped)
        NSException::raise(NSInternalInconsistencyException, "stop must invoke only one time for every enstance");
    m_IsStopped = true;
    if (m_IsStarted && !m_IsPaused)
        m_ActiveTime += currentTime() - m_StartTime;
}

void RBTimeTracker::pause()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_IsPaused)
        return;
    m_IsPaused = true;
    m_ActiveTime += currentTime() - m_StartTime;
}

void RBTimeTracker::resume()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_IsPaused = false;
    m_StartTime = currentTime();
}

double RBTimeTracker::activeTime() const
{
    // Under the lock as well: read unlocked, a pause on another thread would
    // be a data race on the fields.
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_IsPaused || m_IsStopped || !m_IsStarted)
        return m_ActiveTime;
    return m_ActiveTime + (currentTime() - m_StartTime);
}

bool RBTimeTracker::isPaused() const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_IsPaused;
}

bool RBTimeTracker::isStopped() const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_IsStopped;
}

bool RBTimeTracker::isStarted() const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_IsStarted;
}

double RBTimeTracker::currentTime() const
{
    return CFAbsoluteTimeGetCurrent();
}
