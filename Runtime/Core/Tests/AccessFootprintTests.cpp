#include "Runtime/Core/Memory/AccessFootprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
const void* At(std::uintptr_t address)
{
    return reinterpret_cast<const void*>(address);
}
} // namespace

// A run keeps its first line's address and its count of lines less one in
// the low six bits, so that a run never asks for more than 64 lines.
TEST(AccessFootprintTest, ALineRunHoldsItsFirstLineAndItsLineCount)
{
    constexpr std::uintptr_t kBase = 0x7f0000010000;
    struct Case
    {
        const char* name;
        std::uintptr_t first, last;
        std::uintptr_t line;
        std::uintptr_t lines;
    };
    constexpr Case kCases[] = {
        {"one byte", kBase + 5, kBase + 5, kBase, 1},
        {"a whole line", kBase, kBase + 63, kBase, 1},
        {"across a boundary", kBase + 60, kBase + 67, kBase, 2},
        {"from mid line", kBase + 100, kBase + 300, kBase + 64, 4},
        {"64 lines", kBase, kBase + 64 * 64 - 1, kBase, 64},
        // Longer spans keep only their first 64 lines.
        {"65 lines", kBase, kBase + 64 * 64, kBase, 64},
        // A span that ends before it starts is its first line alone.
        {"backwards", kBase + 200, kBase + 10, kBase + 192, 1},
    };
    for (const Case& c : kCases)
    {
        const std::uintptr_t run = LineRun(At(c.first), At(c.last));
        EXPECT_EQ(run & ~std::uintptr_t(63), c.line) << c.name;
        EXPECT_EQ((run & 63) + 1, c.lines) << c.name;
    }
}

// Lines are held as distances from the footprint itself: those on either
// side within 16 GiB are covered, each once, and a farther one is dropped
// without taking room.
TEST(AccessFootprintTest, AFootprintHoldsTheLinesNearItOnEitherSide)
{
    AccessFootprint footprint;
    footprint.Clear();
    const std::uintptr_t own = reinterpret_cast<std::uintptr_t>(&footprint) & ~std::uintptr_t(63);
    constexpr std::uintptr_t kGiB = std::uintptr_t(1) << 30;
    struct Case
    {
        const char* name;
        std::uintptr_t address;
        bool held;
    };
    const Case kCases[] = {
        {"its own line", own + 5, true},
        {"the next line", own + 64, true},
        {"a line before it", own - 64 * 3 + 17, true},
        {"15 GiB ahead", own + 15 * kGiB + 64 * 7, true},
        {"15 GiB behind", own - 15 * kGiB - 64 * 9, true},
        {"17 GiB ahead", own + 17 * kGiB, false},
        {"17 GiB behind", own - 17 * kGiB, false},
    };
    for (const Case& c : kCases)
        footprint.Add(At(c.address));
    // A line added again among the last few is not held twice.
    footprint.Add(At(own - 15 * kGiB - 64 * 9 + 32));
    int held = 0;
    for (const Case& c : kCases)
    {
        EXPECT_EQ(footprint.Covers(At(c.address)), c.held) << c.name;
        held += c.held ? 1 : 0;
    }
    EXPECT_EQ(footprint.GetLineCount(), held);
    EXPECT_FALSE(footprint.Covers(At(own + 128)));
    // Asking for lines never read cannot fault.
    footprint.Prefetch();
}

// Keyed, a footprint holds each two lines in a row as one entry, whatever
// order the walk reached them in, and a line once.
TEST(AccessFootprintTest, AKeyedFootprintHoldsTwoLinesInARowAsOneEntry)
{
    struct Case
    {
        const char* name;
        std::vector<int> lines;
        int entries;
        int distinct;
    };
    const Case kCases[] = {
        {"a row out of order", {3, 1, 2, 0}, 2, 4},
        {"lines apart", {0, 2, 4}, 3, 3},
        {"two rows", {0, 1, 5, 6, 7}, 3, 5},
        {"five in a row", {0, 1, 2, 3, 4}, 3, 5},
        {"a line reached again later", {0, 4, 1, 2, 3, 0}, 3, 5},
        {"a pair's second reached again later", {0, 1, 5, 6, 7, 8, 1}, 3, 6},
        {"before the footprint", {-1, -3, -2}, 2, 3},
        {"across the footprint's own line", {-1, 0, 1}, 2, 3},
    };
    for (const Case& c : kCases)
    {
        AccessFootprint footprint;
        footprint.Clear();
        const std::size_t empty = footprint.GetHeldBytes();
        const std::uintptr_t own = reinterpret_cast<std::uintptr_t>(&footprint) & ~std::uintptr_t(63);
        const auto line = [&](int k) { return At(own + std::uintptr_t(std::intptr_t(k) * 64) + 9); };
        for (int k : c.lines)
            footprint.Add(line(k));
        footprint.SetKey(1);
        EXPECT_EQ(footprint.GetHeldBytes() - empty, sizeof(std::int32_t) * std::size_t(c.entries)) << c.name;
        EXPECT_EQ(footprint.GetLineCount(), c.distinct) << c.name;
        const auto [low, high] = std::minmax_element(c.lines.begin(), c.lines.end());
        for (int k = *low; k <= *high; ++k)
            EXPECT_EQ(footprint.Covers(line(k)), std::find(c.lines.begin(), c.lines.end(), k) != c.lines.end())
                << c.name << " line " << k;
        EXPECT_FALSE(footprint.Covers(line(*high + 1))) << c.name;
        EXPECT_FALSE(footprint.Covers(line(*low - 1))) << c.name;
        footprint.Prefetch();
    }
}

// A footprint copied elsewhere holds the same lines, pairs and key as
// distances from its own place, and drops a line that place is too far from.
TEST(AccessFootprintTest, ACopyHoldsTheSameLinesFromItsOwnPlace)
{
    AccessFootprint footprints[2];
    AccessFootprint& source = footprints[0];
    AccessFootprint& copy = footprints[1];
    source.Clear();
    copy.Clear();
    const std::uintptr_t own = reinterpret_cast<std::uintptr_t>(&source) & ~std::uintptr_t(63);
    const std::uintptr_t copyOwn = reinterpret_cast<std::uintptr_t>(&copy) & ~std::uintptr_t(63);
    ASSERT_GE(copyOwn - own, std::uintptr_t(128));
    constexpr std::uintptr_t k16GiB = std::uintptr_t(1) << 34;
    // The farthest line behind the source that it holds, past the copy's reach.
    const std::uintptr_t farthest = own - k16GiB + 64;
    const std::uintptr_t lines[] = {own + 64 * 40, own + 64 * 41, own + 64 * 45, farthest};
    for (std::uintptr_t line : lines)
        source.Add(At(line + 3));
    source.SetKey(7);
    ASSERT_TRUE(source.Covers(At(farthest)));
    copy.CopyFrom(source);
    EXPECT_TRUE(copy.IsFilledFor(7));
    EXPECT_EQ(copy.GetLineCount(), 3);
    for (std::uintptr_t line : {own + 64 * 40, own + 64 * 41, own + 64 * 45})
        EXPECT_TRUE(copy.Covers(At(line))) << (line - own) / 64;
    EXPECT_FALSE(copy.Covers(At(own + 64 * 42)));
    EXPECT_FALSE(copy.Covers(At(farthest)));
    EXPECT_EQ(copy.GetHeldBytes(), source.GetHeldBytes() - sizeof(std::int32_t));
    copy.Prefetch();
}
