#pragma once
// The host without a window: it plays the part of the operating system for
// the application object. It launches the delegate made from a registered
// class name, makes it active, turns the main run loop once per screen
// refresh (manually in tests, timed by a clock for a run), injects the
// life-cycle events (resign, background, foreground, memory warning,
// terminate) and URL openings, and ends a run after a set number of frames
// with will-terminate. Main thread only.

#include "Platform/Host/TouchScript.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Where the time of each screen refresh comes from.
class HostClock
{
public:
    virtual ~HostClock() = default;
    virtual double now() = 0;
    // Returns once now() has reached the time.
    virtual void waitUntil(double seconds) = 0;
};

// The process's steady clock; waiting sleeps.
HostClock& GetSystemHostClock();

// A clock that moves only when waited on: refreshes follow each other at
// once (tests, runs as fast as the frames go).
class ManualHostClock final : public HostClock
{
public:
    double now() override { return m_Now; }
    void waitUntil(double seconds) override { m_Now = seconds > m_Now ? seconds : m_Now; }

private:
    double m_Now = 0.0;
};

class HeadlessHost
{
public:
    // refreshRate: screen refreshes per second (60 on the device).
    explicit HeadlessHost(HostClock& clock, int refreshRate = 60);
    ~HeadlessHost();

    // Makes the delegate of the class name and tells it will-finish and
    // did-finish launching; false when the name is not registered.
    bool launch(const std::string& delegateClassName);
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void memoryWarning();
    // Will-terminate, then the delegate is dropped and the run loop cleared.
    void terminate();
    bool openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation);

    // One screen refresh: waits for its time on the clock, runs the blocks
    // queued on the main queue, lays out the visible windows, then runs the
    // display links. Answers how many
    // links ran a frame.
    int tick();
    int ticks() const { return m_Ticks; }
    // Rows delivered at the start of the next refresh, before its blocks.
    void queueTouches(std::vector<TouchRow> rows) { m_QueuedTouches.push_back(std::move(rows)); }
    TouchScript& touches() { return m_Touches; }
    // Called at the start of each refresh, before the queued touches are
    // delivered (a scripted user: the player's road).
    void setBeforeRefresh(std::function<void()> hook) { m_BeforeRefresh = std::move(hook); }

    // Launch, activation, refreshes until the display links have run
    // frameCount frames or stop() was called, then will-resign-active and
    // will-terminate. The answer is false when the launch failed.
    bool run(const std::string& delegateClassName, int frameCount);
    // Ends run() after the current refresh (the shell's quit handler).
    void stop() { m_StopRequested = true; }
    bool stopRequested() const { return m_StopRequested; }
    // Frames the display links ran during run().
    int framesRun() const { return m_FramesRun; }

private:
    HostClock& m_Clock;
    double m_RefreshSeconds;
    double m_NextRefresh = -1.0;
    int m_Ticks = 0;
    int m_FramesRun = 0;
    bool m_StopRequested = false;
    bool m_Launched = false;
    TouchScript m_Touches;
    std::vector<std::vector<TouchRow>> m_QueuedTouches;
    std::function<void()> m_BeforeRefresh;
};
