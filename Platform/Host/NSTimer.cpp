/*
 * Holds scheduled timers in one shared list and fires the due ones when FireDueTimers is called.
 * Invalidating a timer only marks it; the sweep that ends FireDueTimers drops it, so a block can
 * stop its own timer while running. The list has no lock, so scheduling and firing belong on one
 * thread.
 */
#include "Platform/Host/NSTimer.h"

#include "Platform/Foundation/FoundationClock.h"

#include <algorithm>
#include <vector>

namespace
{
    // Allocated and never deleted, so the list stays usable during static destruction.
    std::vector<std::shared_ptr<NSTimer>>* s_Timers = new std::vector<std::shared_ptr<NSTimer>>();
}

NSTimer::NSTimer(double seconds, bool repeats, std::function<void(NSTimer&)> block, double fireDate)
    : m_Interval(seconds), m_Repeats(repeats), m_Block(std::move(block)), m_FireDate(fireDate)
{
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                                 std::function<void(NSTimer&)> block)
{
    // The device takes a non-positive interval as a tenth of a millisecond.
    const double interval = seconds > 0.0 ? seconds : 0.0001;
    auto timer = std::make_shared<NSTimer>(interval, repeats, std::move(block), CFAbsoluteTimeGetCurrent() + interval);
    s_Timers->push_back(timer);
    return timer;
}

void NSTimer::invalidate() { m_Valid = false; }

void NSTimer::FireDueTimers()
{
    const double now = CFAbsoluteTimeGetCurrent();
    // A copy: a block may schedule or invalidate timers.
    const std::vector<std::shared_ptr<NSTimer>> timers = *s_Timers;
    for (const std::shared_ptr<NSTimer>& timer : timers)
    {
        // Validity is checked here because an earlier block in this pass may have invalidated the
        // timer.
        if (!timer->m_Valid || timer->m_FireDate > now)
            continue;
        // Settled before the block runs. With interval 1, date 10 and now 12.5, the date becomes
        // 13 and the block runs once.
        if (timer->m_Repeats)
        {
            // Missed firings are skipped: the next date after now.
            while (timer->m_FireDate <= now)
                timer->m_FireDate += timer->m_Interval;
        }
        else
            timer->m_Valid = false;
        if (timer->m_Block)
            timer->m_Block(*timer);
    }
    s_Timers->erase(std::remove_if(s_Timers->begin(), s_Timers->end(), [](const auto& t) { return !t->m_Valid; }),
                    s_Timers->end());
}

void NSTimer::InvalidateAll()
{
    for (const std::shared_ptr<NSTimer>& timer : *s_Timers)
        timer->m_Valid = false;
    s_Timers->clear();
}
