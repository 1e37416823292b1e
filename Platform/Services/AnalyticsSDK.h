#pragma once
// The published analytics SDK the ad layer forwards game events to, as an
// interface: the device build links the vendor's library behind it. Here the
// current SDK is an inert one that records nothing and never touches the
// network; tests install the recording stand-in. The current SDK is set on
// the main thread before the ad layer starts and read from any thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using AnalyticsSDKParameters = std::map<std::string, std::string>;

class AnalyticsSDKDelegate
{
public:
    virtual ~AnalyticsSDKDelegate() = default;
    // The SDK's session was created; the info describes it.
    virtual void analyticsSessionDidCreateWithInfo(const AnalyticsSDKParameters& info) = 0;
};

class AnalyticsSDK
{
public:
    virtual ~AnalyticsSDK() = default;

    virtual void setDelegate(AnalyticsSDKDelegate* delegate) = 0;
    virtual void setSessionContinueSeconds(int seconds) = 0;
    virtual void setLogLevel(int level) = 0;
    virtual void setCrashReportingEnabled(bool enabled) = 0;
    virtual void startSession(const std::string& apiKey) = 0;
    virtual void setBackgroundSessionEnabled(bool enabled) = 0;
    virtual void pauseBackgroundSession() = 0;
    virtual void logEvent(const std::string& name, const AnalyticsSDKParameters* parameters, bool timed) = 0;
    virtual void endTimedEvent(const std::string& name) = 0;

    static AnalyticsSDK& current();
    // Null restores the inert SDK.
    static void setCurrent(std::shared_ptr<AnalyticsSDK> sdk);
};

// Does nothing: the SDK's session, storage and upload stay off the machine.
class InertAnalyticsSDK final : public AnalyticsSDK
{
public:
    void setDelegate(AnalyticsSDKDelegate*) override {}
    void setSessionContinueSeconds(int) override {}
    void setLogLevel(int) override {}
    void setCrashReportingEnabled(bool) override {}
    void startSession(const std::string&) override {}
    void setBackgroundSessionEnabled(bool) override {}
    void pauseBackgroundSession() override {}
    void logEvent(const std::string&, const AnalyticsSDKParameters*, bool) override {}
    void endTimedEvent(const std::string&) override {}
};

// Records every call as one line ("event scene_start.menu.3", "start KEY",
// ...) with the last event's parameters, and lets a test report the
// session created. Any thread.
class RecordingAnalyticsSDK final : public AnalyticsSDK
{
public:
    struct Event
    {
        std::string name;
        bool hasParameters = false;
        AnalyticsSDKParameters parameters;
        bool timed = false;
    };

    void setDelegate(AnalyticsSDKDelegate* delegate) override;
    void setSessionContinueSeconds(int seconds) override;
    void setLogLevel(int level) override;
    void setCrashReportingEnabled(bool enabled) override;
    void startSession(const std::string& apiKey) override;
    void setBackgroundSessionEnabled(bool enabled) override;
    void pauseBackgroundSession() override;
    void logEvent(const std::string& name, const AnalyticsSDKParameters* parameters, bool timed) override;
    void endTimedEvent(const std::string& name) override;

    std::vector<std::string> calls() const;
    std::vector<Event> events() const;
    // As the SDK does once its session exists.
    void reportSessionCreated(const AnalyticsSDKParameters& info);

private:
    void Record(std::string line);

    mutable std::mutex m_Lock;
    std::vector<std::string> m_Calls;
    std::vector<Event> m_Events;
    AnalyticsSDKDelegate* m_Delegate = nullptr;
};
