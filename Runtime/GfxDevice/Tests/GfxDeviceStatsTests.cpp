/*
 * Checks the frame statistics of a device: the screen memory sum, frame time added up over several
 * begin and end pairs, draw counters, and primitives per topology. The device tests run on
 * GfxDeviceNull, so no graphics hardware is involved. Time is read through a global clock hook,
 * which ScopedFakeClock points at a counter the test moves by hand.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <gtest/gtest.h>

namespace
{
// A clock the test steps by hand.
struct FakeClock
{
    std::uint64_t nanoseconds = 0;
    static std::uint64_t Read(void* self) { return static_cast<FakeClock*>(self)->nanoseconds; }
};

// The hook holds a raw pointer to m_Clock, so the destructor has to clear it before the member
// goes away. Declare the clock before the first BeginFrameStats, or the frame would start on real
// time.
class ScopedFakeClock
{
public:
    ScopedFakeClock() { SetTimeSinceStartupClock(FakeClock::Read, &m_Clock); }
    ~ScopedFakeClock() { SetTimeSinceStartupClock(nullptr, nullptr); }
    void AdvanceMs(std::uint64_t ms) { m_Clock.nanoseconds += ms * 1000000; }

private:
    FakeClock m_Clock;
};

TEST(GfxDeviceStats, ScreenMemory)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.screenMemoryBytes, 49152u);  // 64 x 64 x (4 + 1 x (4 + 4))
    stats.SetScreenParams(1024, 768, 4, 4, 4, 4);
    EXPECT_EQ(stats.screenMemoryBytes, 1024u * 768u * (4u + 4u * 8u));
    // A value of -1 keeps the earlier setting: the sum still uses 4 + 4 x 8 = 36 bytes per pixel,
    // and the sample count stays 4.
    stats.SetScreenParams(640, 480, -1, -1, -1, -1);
    EXPECT_EQ(stats.screenMemoryBytes, 640u * 480u * (4u + 4u * 8u));
    EXPECT_EQ(stats.screenSamples, 4);
}

TEST(GfxDeviceStats, FrameTimesAddUpAndSurviveReset)
{
    ScopedFakeClock clock;
    GfxDeviceNull device;
    device.BeginFrameStats();
    EXPECT_TRUE(device.GetFrameStats().insideFrame);
    clock.AdvanceMs(3);
    device.EndFrameStats();
    EXPECT_FALSE(device.GetFrameStats().insideFrame);
    clock.AdvanceMs(100);  // between the pairs: not counted
    device.BeginFrameStats();
    clock.AdvanceMs(5);
    device.EndFrameStats();
    // 3 ms + 5 ms = 0.008 s; counting the gap would give 0.108 s.
    EXPECT_NEAR(device.GetFrameStats().frameTime, 0.008f, 1e-6f);

    device.CountSetPassCall();
    device.ResetFrameStats();
    EXPECT_EQ(device.GetFrameStats().counters.setPassCalls, 0u);
    EXPECT_NEAR(device.GetFrameStats().frameTime, 0.008f, 1e-6f);
}

TEST(GfxDeviceStats, SaveDrawRestore)
{
    GfxDeviceNull device;
    GfxBuffer* indices = device.CreateIndexBuffer();
    DrawBuffersRange ranges[2];
    ranges[0].topology = kPrimitiveTriangleStrip;
    ranges[0].indexCount = 10;  // 8 triangles
    ranges[0].vertexCount = 6;
    ranges[1].topology = kPrimitiveTriangles;
    ranges[1].indexCount = 7;  // 2 triangles
    ranges[1].vertexCount = 5;
    ranges[1].instanceCount = 3;
    device.DrawBuffers(indices, nullptr, 0, ranges, 2, nullptr, nullptr);
    device.CountSetPassCall();
    // This is a reference to live counters, so the checks after SaveStats and RestoreStats read
    // current values.
    const GfxDeviceStats::Counters& counters = device.GetFrameStats().counters;
    EXPECT_EQ(counters.batches, 1u);
    EXPECT_EQ(counters.drawCalls, 2u);
    EXPECT_EQ(counters.primitives, 8u + 2u * 3u);
    EXPECT_EQ(counters.vertices, 6u + 5u * 3u);

    device.SaveStats();
    device.DrawBuffers(nullptr, nullptr, 0, ranges, 1, nullptr, nullptr);
    device.CountSetPassCall();
    EXPECT_EQ(counters.drawCalls, 3u);
    device.RestoreStats();
    EXPECT_EQ(counters.batches, 1u);
    EXPECT_EQ(counters.drawCalls, 2u);
    EXPECT_EQ(counters.setPassCalls, 1u);
    device.DeleteBuffer(indices);
}

TEST(GfxDeviceStats, PrimitiveCounts)
{
    struct Case
    {
        int topology;
        std::uint32_t count;
        std::uint32_t primitives;
    };
    // Left-over indices are dropped, so 7 triangle indices give 7 / 3 = 2. A strip too short for
    // one triangle gives 0 and doesn't wrap below zero. Quads count as two triangles each, and the
    // unknown topology 17 counts nothing.
    constexpr Case kCases[] = {
        {kPrimitiveTriangles, 7, 2}, {kPrimitiveTriangleStrip, 10, 8}, {kPrimitiveTriangleStrip, 1, 0},
        {kPrimitiveQuads, 8, 4},     {kPrimitiveLines, 5, 2},          {kPrimitiveLineStrip, 4, 3},
        {kPrimitivePoints, 9, 9},    {17, 9, 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(GfxDeviceStats::PrimitiveCount(c.topology, c.count), c.primitives) << c.topology << " " << c.count;
}
} // namespace
