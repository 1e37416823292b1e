#pragma once
// Stand-in for the run loop's timers: a timer scheduled on the main run loop
// fires on a turn of the loop once the Foundation clock (FoundationClock.h)
// has reached its fire date; a repeating one is then due again one interval
// later (a turn that comes late fires it once, as the device skips missed
// firings). Main thread.

#include <functional>
#include <memory>

class NSTimer
{
public:
    // scheduledTimerWithTimeInterval:repeats:block: on the main run loop.
    // The loop keeps the timer until it is invalidated (or, not repeating,
    // has fired); the returned handle may be dropped.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                                   std::function<void(NSTimer&)> block);
    void invalidate();
    bool isValid() const { return m_Valid; }
    double fireDate() const { return m_FireDate; }

    // Called by the run loop on each turn: every due timer fires.
    static void FireDueTimers();
    // Forgets every timer (the end of a host run, tests).
    static void InvalidateAll();

    NSTimer(double seconds, bool repeats, std::function<void(NSTimer&)> block, double fireDate);

private:
    double m_Interval;
    bool m_Repeats;
    std::function<void(NSTimer&)> m_Block;
    double m_FireDate;
    bool m_Valid = true;
};
