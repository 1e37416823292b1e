/*
 * Answers epoch milliseconds from the installed source, or from the system clock when there is
 * none.
 */
#include "Runtime/Core/Threads/WallClock.h"

#include <atomic>
#include <chrono>

namespace
{
    std::atomic<WallClockSource> s_Source{nullptr};
    std::atomic<void*> s_SourceUserData{nullptr};
}

std::uint64_t GetWallClockMilliseconds()
{
    if (WallClockSource source = s_Source.load())
        return source(s_SourceUserData.load());
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    // A system clock set before 1970 gives a negative count, which the unsigned cast would turn
    // into a huge time.
    return ms > 0 ? std::uint64_t(ms) : 0;
}

void SetWallClockSource(WallClockSource source, void* userData)
{
    s_SourceUserData.store(userData);
    s_Source.store(source);
}
