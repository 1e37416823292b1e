#include "Pods/Corvalin/Corvalin/QNAnalyticsClock.h"

#include <chrono>
#include <mutex>

namespace
{
    std::mutex s_Lock;
    std::function<double()>* s_Clock = new std::function<double()>();
}

double QNAnalyticsNow()
{
    {
        std::lock_guard lock(s_Lock);
        if (*s_Clock)
            return (*s_Clock)();
    }
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void QNAnalyticsSetClockForTesting(std::function<double()> clock)
{
    std::lock_guard lock(s_Lock);
    *s_Clock = std::move(clock);
}
