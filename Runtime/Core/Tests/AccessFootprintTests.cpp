#include "Runtime/Core/Memory/AccessFootprint.h"

#include <gtest/gtest.h>

#include <cstdint>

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
