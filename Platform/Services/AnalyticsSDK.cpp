/*
 * Holds the process-wide analytics SDK behind a lock and implements the recording one, which turns
 * calls into text lines. Callers reach the installed SDK through current(); the recorder keeps its
 * lines, events and delegate under one mutex of its own, and its getters hand out copies.
 */
#include "Platform/Services/AnalyticsSDK.h"

namespace
{
std::mutex s_CurrentLock;
std::shared_ptr<AnalyticsSDK>& CurrentSlot()
{
    // Filled with the inert SDK on first use, so current() has an object to return before anything
    // is installed.
    static std::shared_ptr<AnalyticsSDK> s_Current = std::make_shared<InertAnalyticsSDK>();
    return s_Current;
}
}

AnalyticsSDK& AnalyticsSDK::current()
{
    std::lock_guard lock(s_CurrentLock);
    // The lock covers the lookup only; the reference lasts as long as the SDK stays installed or
    // has another owner.
    return *CurrentSlot();
}

void AnalyticsSDK::setCurrent(std::shared_ptr<AnalyticsSDK> sdk)
{
    std::lock_guard lock(s_CurrentLock);
    CurrentSlot() = sdk != nullptr ? std::move(sdk) : std::make_shared<InertAnalyticsSDK>();
}

void RecordingAnalyticsSDK::Record(std::string line)
{
    std::lock_guard lock(m_Lock);
    m_Calls.push_back(std::move(line));
}

void RecordingAnalyticsSDK::setDelegate(AnalyticsSDKDelegate* delegate)
{
    {
        // This scope ends before Record, which takes the same non-recursive mutex; holding it
        // across the call would deadlock.
        std::lock_guard lock(m_Lock);
        m_Delegate = delegate;
    }
    Record(delegate != nullptr ? "delegate" : "delegate nil");
}

void RecordingAnalyticsSDK::setSessionContinueSeconds(int seconds)
{
    Record("continue " + std::to_string(seconds));
}

void RecordingAnalyticsSDK::setLogLevel(int level)
{
    Record("log level " + std::to_string(level));
}

void RecordingAnalyticsSDK::setCrashReportingEnabled(bool enabled)
{
    Record(std::string("crash reporting ") + (enabled ? "on" : "off"));
}

void RecordingAnalyticsSDK::startSession(const std::string& apiKey)
{
    Record("start " + apiKey);
}

void RecordingAnalyticsSDK::setBackgroundSessionEnabled(bool enabled)
{
    Record(std::string("background ") + (enabled ? "on" : "off"));
}

void RecordingAnalyticsSDK::pauseBackgroundSession()
{
    Record("background pause");
}

void RecordingAnalyticsSDK::logEvent(const std::string& name, const AnalyticsSDKParameters* parameters, bool timed)
{
    {
        std::lock_guard lock(m_Lock);
        Event event;
        event.name = name;
        event.hasParameters = parameters != nullptr;
        // A null pointer and an empty map both leave parameters empty; hasParameters tells them
        // apart.
        if (parameters != nullptr)
            event.parameters = *parameters;
        event.timed = timed;
        m_Events.push_back(std::move(event));
    }
    Record("event " + name);
}

void RecordingAnalyticsSDK::endTimedEvent(const std::string& name)
{
    Record("end " + name);
}

std::vector<std::string> RecordingAnalyticsSDK::calls() const
{
    std::lock_guard lock(m_Lock);
    return m_Calls;
}

std::vector<RecordingAnalyticsSDK::Event> RecordingAnalyticsSDK::events() const
{
    std::lock_guard lock(m_Lock);
    return m_Events;
}

void RecordingAnalyticsSDK::reportSessionCreated(const AnalyticsSDKParameters& info)
{
    AnalyticsSDKDelegate* delegate = nullptr;
    {
        // The pointer is copied under the lock and called outside it, so the delegate may log
        // events from its callback without deadlocking.
        std::lock_guard lock(m_Lock);
        delegate = m_Delegate;
    }
    if (delegate != nullptr)
        delegate->analyticsSessionDidCreateWithInfo(info);
}
