#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Pools/VersionedHandlePool.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(VersionedHandlePool, VersionsMakeReusedSlotsRecognisable)
{
    VersionedHandlePool pool;
    const std::uint32_t first = pool.Allocate();
    EXPECT_EQ(first, 0x01000001u);  // index 1, version 1
    EXPECT_TRUE(pool.IsValid(first));
    pool.Free(first);
    EXPECT_FALSE(pool.IsValid(first));
    const std::uint32_t second = pool.Allocate();
    EXPECT_EQ(second, 0x02000001u);
    EXPECT_FALSE(pool.IsValid(first));
    EXPECT_TRUE(pool.IsValid(second));

    // Handles no slot ever held.
    for (std::uint32_t never : {0u, 0x00FFFFFFu, 0x01000002u, 0x01000000u})
        EXPECT_FALSE(pool.IsValid(never)) << std::hex << never;
}

TEST(VersionedHandlePool, VersionWrapsAfter256Reuses)
{
    VersionedHandlePool pool;
    std::uint32_t handle = 0;
    for (int use = 1; use <= 256; ++use)
    {
        handle = pool.Allocate();
        ASSERT_EQ(handle >> 24, static_cast<std::uint32_t>(use & 0xFF)) << "use " << use;
        ASSERT_EQ(handle & 0xFFFFFFu, 1u);
        pool.Free(handle);
    }
    EXPECT_EQ(handle, 0x00000001u);
    EXPECT_EQ(pool.GetSlotCount(), 2u);
}

TEST(VersionedHandlePool, FreeListIsLastInFirstOutAndFreeAllReleasesEverything)
{
    VersionedHandlePool pool;
    const std::uint32_t a = pool.Allocate();
    const std::uint32_t b = pool.Allocate();
    const std::uint32_t c = pool.Allocate();
    EXPECT_EQ(pool.GetSlotCount(), 4u);
    pool.FreeIndex(a & 0xFFFFFFu);
    pool.Free(c);
    EXPECT_EQ(pool.AllocateIndex(), 3u);
    EXPECT_EQ(pool.AllocateIndex(), 1u);
    EXPECT_EQ(pool.AllocateIndex(), 4u);  // none free: a new slot

    pool.FreeAll();
    EXPECT_FALSE(pool.IsValid(b));
    // Freed in increasing order, so the highest index comes back first.
    EXPECT_EQ(pool.AllocateIndex(), 4u);
    EXPECT_EQ(pool.AllocateIndex(), 3u);
    EXPECT_EQ(pool.AllocateIndex(), 2u);
    EXPECT_EQ(pool.AllocateIndex(), 1u);
    EXPECT_EQ(pool.GetSlotCount(), 5u);
}

TEST(VersionedHandlePool, FreeingWhatIsNotAllocatedLeavesTheFreeListIntact)
{
    VersionedHandlePool pool;
    const std::uint32_t handle = pool.Allocate();
    pool.Free(handle);
    {
        ScopedLogCapture capture;
        pool.Free(handle);   // twice
        pool.FreeIndex(7);   // never handed out
        pool.FreeIndex(0);   // the reserved slot
        // A debug build reports each misuse as an assert and goes on.
        EXPECT_EQ(capture.GetEntries().size(), ORVAN_ASSERTS_ENABLED ? 3u : 0u);
    }
    // A second free of the slot would have put it on the list twice.
    const std::uint32_t first = pool.Allocate();
    const std::uint32_t second = pool.Allocate();
    EXPECT_EQ(first & 0xFFFFFFu, 1u);
    EXPECT_EQ(second & 0xFFFFFFu, 2u);
}
