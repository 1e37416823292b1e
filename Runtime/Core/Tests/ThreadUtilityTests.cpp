#include "Runtime/Core/Threads/ThreadUtility.h"

#include "Runtime/Core/Threads/TimeSinceStartup.h"

#include <gtest/gtest.h>

#include <sched.h>

TEST(ThreadUtility, TicksToNanoseconds)
{
    struct Case
    {
        const char* name;
        std::uint64_t ticks;
        std::uint32_t numerator, denominator;
        std::uint64_t expected;
    };
    const Case kCases[] = {
        {"identity timebase", 123456789, 1, 1, 123456789},
        {"a 24 MHz tick (125/3)", 24000000, 125, 3, 1000000000},
        {"rounds down", 1, 125, 3, 41},
        {"zero denominator", 1000, 1, 0, 0},
        // The product passes 64 bits before the division.
        {"no wrap in the product", 0x7FFFFFFFFFFFFFFFull, 4, 2, 0xFFFFFFFFFFFFFFFEull},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(TicksToNanoseconds(c.ticks, c.numerator, c.denominator), c.expected) << c.name;

    // The system's monotonic clock counts nanoseconds.
    EXPECT_EQ(TicksToNanoseconds(987654321), 987654321u);
}

TEST(ThreadUtility, ProcessorCountFollowsTheAffinityMask)
{
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    EXPECT_EQ(GetProcessorCount(), CPU_COUNT(&set));
}

namespace
{
std::uint64_t g_FakeNowNs = 0;
std::uint64_t FakeClock(void* userData)
{
    ++*static_cast<int*>(userData);
    return g_FakeNowNs;
}
} // namespace

TEST(TimeSinceStartup, CountsFromTheFirstCallOfAnInjectedClock)
{
    int reads = 0;
    g_FakeNowNs = 5000000000ull;
    SetTimeSinceStartupClock(&FakeClock, &reads);

    EXPECT_EQ(GetTimeSinceStartup(), 0.0);
    g_FakeNowNs += 1000000000ull;
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 1.0);
    g_FakeNowNs += 500000000ull;
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 1.5);
    EXPECT_EQ(reads, 3);

    // A new clock starts counting again from its own first reading.
    g_FakeNowNs = 42;
    SetTimeSinceStartupClock(&FakeClock, &reads);
    EXPECT_EQ(GetTimeSinceStartup(), 0.0);
    g_FakeNowNs += 250000000ull;
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 0.25);

    // The system clock again: time never runs backwards.
    SetTimeSinceStartupClock(nullptr, nullptr);
    EXPECT_EQ(GetTimeSinceStartup(), 0.0);
    double later = GetTimeSinceStartup();
    EXPECT_GE(later, 0.0);
    EXPECT_GE(GetTimeSinceStartup(), later);
}
