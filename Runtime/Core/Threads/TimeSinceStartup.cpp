#include "Runtime/Core/Threads/TimeSinceStartup.h"

#include "Runtime/Core/Threads/ThreadUtility.h"

#include <atomic>

namespace
{
    // No source answers this tick, so it marks "no base recorded yet".
    constexpr std::uint64_t kNoBase = ~std::uint64_t(0);

    std::atomic<TimeSinceStartupClock> s_Clock{nullptr};
    std::atomic<void*> s_ClockUserData{nullptr};
    std::atomic<std::uint64_t> s_BaseTicks{kNoBase};

    std::uint64_t ReadTicks()
    {
        TimeSinceStartupClock clock = s_Clock.load();
        return clock != nullptr ? clock(s_ClockUserData.load()) : GetMonotonicTicks();
    }
}

double GetTimeSinceStartup()
{
    std::uint64_t now = ReadTicks();
    std::uint64_t base = s_BaseTicks.load();
    if (base == kNoBase && s_BaseTicks.compare_exchange_strong(base, now))
        base = now;
    // A thread that read its tick just before another recorded the base sees
    // a base slightly ahead of it: that is still the start, not negative time.
    if (now <= base)
        return 0.0;
    return double(TicksToNanoseconds(now - base)) * 1e-9;
}

void SetTimeSinceStartupClock(TimeSinceStartupClock clock, void* userData)
{
    s_ClockUserData.store(userData);
    s_Clock.store(clock);
    s_BaseTicks.store(kNoBase);
}
