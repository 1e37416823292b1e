#include "Platform/Foundation/FoundationClock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
class SystemFoundationClock final : public FoundationClock
{
public:
    double absoluteTime() override
    {
        const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration<double>(sinceEpoch).count() - kCFAbsoluteTimeIntervalSince1970;
    }
    void sleepForTimeInterval(double seconds) override
    {
        if (seconds > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
};

SystemFoundationClock& SystemClock()
{
    static SystemFoundationClock clock;
    return clock;
}

// Release on install, acquire on read: a clock set up before it is installed
// is seen whole by every thread that reads it.
std::atomic<FoundationClock*> g_Clock{nullptr};
std::mutex g_ManualLock;
}  // namespace

FoundationClock& GetFoundationClock()
{
    FoundationClock* clock = g_Clock.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : SystemClock();
}

void SetFoundationClock(FoundationClock* clock)
{
    g_Clock.store(clock, std::memory_order_release);
}

double FoundationManualClock::absoluteTime()
{
    std::lock_guard<std::mutex> guard(g_ManualLock);
    return m_Now;
}

void FoundationManualClock::sleepForTimeInterval(double seconds)
{
    if (!(seconds > 0.0))
        return;
    std::lock_guard<std::mutex> guard(g_ManualLock);
    m_Now += seconds;
    m_Slept += seconds;
}

void FoundationManualClock::setAbsoluteTime(double seconds)
{
    std::lock_guard<std::mutex> guard(g_ManualLock);
    m_Now = seconds;
}

void FoundationManualClock::advance(double seconds)
{
    std::lock_guard<std::mutex> guard(g_ManualLock);
    m_Now += seconds;
}

double FoundationManualClock::sleptSeconds()
{
    std::lock_guard<std::mutex> guard(g_ManualLock);
    return m_Slept;
}

double CFAbsoluteTimeGetCurrent()
{
    return GetFoundationClock().absoluteTime();
}

void NSThreadSleepForTimeInterval(double seconds)
{
    GetFoundationClock().sleepForTimeInterval(seconds);
}
