/*
 * Checks a pool that hands out fixed-size blocks carved from larger bubbles. Bubbles are taken
 * only when a request finds no free block, and freed blocks are reused before that happens. The
 * tests follow this from the rounding of sizes through reuse and release to the two refusals: a
 * request above the block size, and an empty pool that may not grow.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Pools/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

TEST(MemoryPool, SizesAreRoundedForLinksAndPages)
{
    struct Case
    {
        const char* name;
        int blockSize;
        int bubbleSize;
        int expectedBlock;
        int expectedBubble;
        int expectedPerBubble;
    };
    // In the first case 3 becomes 8 and 5000 becomes 8192, giving 8192 / 8 = 1024 blocks. In the
    // last, a 10000-byte block needs three pages of 4096, so the bubble grows to 12288 and holds
    // one block.
    constexpr Case kCases[] = {
        {"tiny block holds the link", 3, 5000, 8, 8192, 1024},
        {"exact sizes stay", 64, 4096, 64, 4096, 64},
        {"block rounded to the link's alignment", 12, 4096, 16, 4096, 256},
        {"block larger than the bubble", 10000, 4096, 10000, 12288, 1},
    };
    for (const Case& c : kCases)
    {
        MemoryPool pool(true, "Test", c.blockSize, c.bubbleSize);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock) << c.name;
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble) << c.name;
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedPerBubble) << c.name;
        EXPECT_EQ(pool.GetBubbleCount(), 0u) << c.name << ": nothing is allocated up front";
    }
}

TEST(MemoryPool, BlocksComeFromBubblesAndAreReused)
{
    MemoryPool pool(true, "Test", 3, 5000);
    std::set<void*> blocks;
    std::vector<void*> order;
    for (int i = 0; i < 1024; ++i)
    {
        void* block = pool.AllocateBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
        blocks.insert(block);
        order.push_back(block);
    }
    EXPECT_EQ(blocks.size(), 1024u);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);  // 1024 blocks of 8 in one 8192-byte bubble

    // The first bubble is fully used, so this request has to open a second one.
    void* next = pool.Allocate(8);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    EXPECT_EQ(blocks.count(next), 0u);

    // Freed blocks come back last in, first out; null is ignored.
    pool.Deallocate(order[10]);
    pool.Deallocate(order[20]);
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.AllocateBlock(), order[20]);
    EXPECT_EQ(pool.AllocateBlock(), order[10]);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);

    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
}

TEST(MemoryPool, RequestAboveTheBlockSizeIsReportedAndRefused)
{
    MemoryPool pool(true, "Test", 16, 4096);
    ScopedLogCapture capture;
    EXPECT_EQ(pool.Allocate(17), nullptr);
    const std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "requested larger amount than block size! requested: 17, blocksize: 16");
    EXPECT_EQ(entries[0].type, LogType::Error);
    // The refusal comes before any bubble is allocated.
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
}

TEST(MemoryPool, PoolWithoutGrowthAnswersNullWhenEmpty)
{
    MemoryPool pool(true, "Test", 2048, 4096);
    ASSERT_NE(pool.AllocateBlock(), nullptr);  // first bubble: two blocks
    // Growth is switched off only after the first block, because an empty pool could not obtain
    // its first bubble otherwise.
    pool.SetAllowGrow(false);
    ASSERT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}
