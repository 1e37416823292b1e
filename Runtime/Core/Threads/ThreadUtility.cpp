/*
 * Reads the monotonic clock, scales ticks to nanoseconds and counts usable processors. The
 * one-argument conversion hands the 1/1 timebase to the three-argument one, so it returns its
 * input unchanged. Both processor counts come from one helper, but only GetProcessorCount keeps
 * the result.
 */
#include "Runtime/Core/Threads/ThreadUtility.h"

#include <atomic>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace
{
    // CLOCK_MONOTONIC already counts nanoseconds.
    constexpr std::uint32_t kTimebaseNumerator = 1;
    constexpr std::uint32_t kTimebaseDenominator = 1;

    int ReadThreadProcessorCount()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        // Pid 0 asks for the calling thread's mask; if the call fails, the online processor count
        // is used instead.
        if (sched_getaffinity(0, sizeof(set), &set) == 0)
        {
            int count = CPU_COUNT(&set);
            if (count > 0)
                return count;
        }
        long online = sysconf(_SC_NPROCESSORS_ONLN);
        return online > 0 ? int(online) : 1;
    }
}

std::uint64_t GetMonotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000000000ull + std::uint64_t(now.tv_nsec);
}

std::uint64_t TicksToNanoseconds(std::uint64_t ticks)
{
    return TicksToNanoseconds(ticks, kTimebaseNumerator, kTimebaseDenominator);
}

std::uint64_t TicksToNanoseconds(std::uint64_t ticks, std::uint32_t numerator, std::uint32_t denominator)
{
    if (denominator == 0)
        return 0;
    unsigned __int128 product = static_cast<unsigned __int128>(ticks) * numerator;
    // Integer division drops the remainder: 10 ticks at 125/3 give 1250 / 3 = 416.
    return static_cast<std::uint64_t>(product / denominator);
}

int GetThreadProcessorCount()
{
    return ReadThreadProcessorCount();
}

int GetProcessorCount()
{
    // Racing first calls compute the same value; relaxed is enough.
    static std::atomic<int> s_Count{0};
    int count = s_Count.load(std::memory_order_relaxed);
    // 0 can stand for "not read yet" because the helper answers at least 1.
    if (count == 0)
    {
        count = ReadThreadProcessorCount();
        s_Count.store(count, std::memory_order_relaxed);
    }
    return count;
}
