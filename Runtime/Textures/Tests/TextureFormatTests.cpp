/*
 * Pins the numeric contract of the texture formats: which numbers each predicate accepts, the size
 * and block values looked up per number, and the bit positions of the channels. The predicate test
 * scans a stretch of numbers and compares the accepted set with inclusive ranges, so a number
 * wrongly added fails as surely as one left out. The table tests append the format number to the
 * checks in their loops, since the line alone does not tell which row failed.
 */
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using F = TextureFormat;

F Format(int number) { return static_cast<F>(number); }

// Tries the numbers from -2 to 1001, so the ends reach below 0 and both neighbours of the accepted
// 1000 are tried as well.
std::set<int> Numbers(bool (*predicate)(F))
{
    std::set<int> out;
    for (int f = -2; f <= 1001; ++f)
        if (predicate(Format(f)))
            out.insert(f);
    return out;
}

// Both ends of a pair belong to the set: {10, 12} gives 10, 11 and 12, and {6, 6} gives just 6.
std::set<int> Range(std::initializer_list<std::pair<int, int>> ranges)
{
    std::set<int> out;
    for (auto [low, high] : ranges)
        for (int f = low; f <= high; ++f)
            out.insert(f);
    return out;
}

TEST(TextureFormatTest, PredicatesHoldExactlyTheirFormats)
{
    EXPECT_EQ(Numbers(IsValidTextureFormat), Range({{1, 22}, {30, 36}, {41, 61}}));
    // The sets are not nested: 28 and 29 count as compressed although the valid set above jumps
    // from 22 to 30.
    EXPECT_EQ(Numbers(IsCompressedTextureFormat), Range({{10, 12}, {28, 36}, {41, 59}}));
    EXPECT_EQ(Numbers(IsHalfTextureFormat), Range({{15, 17}}));
    EXPECT_EQ(Numbers(IsFloatTextureFormat), Range({{6, 6}, {18, 20}, {23, 23}}));
    EXPECT_EQ(Numbers(HasAlphaTextureFormat),
              Range({{1, 2}, {4, 6}, {9, 9}, {11, 14}, {17, 17}, {20, 20}, {31, 31}, {33, 33}, {36, 36}, {46, 47}, {54, 59}, {61, 61}}));
    EXPECT_EQ(Numbers(IsStorableImageFormat), Range({{1, 8}, {13, 21}, {23, 23}, {1000, 1000}}));
}

TEST(TextureFormatTest, TableValues)
{
    struct Case
    {
        int format;
        int bytes;
        int blockSize;
        int minimumMip;
    };
    // Compressed formats such as 10 and invalid numbers such as 62 both report 0 bytes. Block size
    // and minimum mip are separate values: 28 has 4 and 1, 30 has 1 and 16.
    const Case cases[] = {
        {1, 1, 1, 1},   {2, 2, 1, 1},   {3, 3, 1, 1},   {4, 4, 1, 1},   {5, 4, 1, 1},   {6, 16, 1, 1},
        {7, 2, 1, 1},   {8, 3, 1, 1},   {9, 2, 1, 1},   {10, 0, 4, 4},  {12, 0, 4, 4},  {13, 2, 1, 1},
        {14, 4, 1, 1},  {17, 8, 1, 1},  {19, 8, 1, 1},  {20, 16, 1, 1}, {21, 2, 1, 1},  {22, 0, 1, 1},
        {23, 12, 1, 1}, {28, 0, 4, 1},  {30, 0, 1, 16}, {31, 0, 1, 16}, {32, 0, 1, 8},  {34, 0, 4, 4},
        {36, 0, 4, 4},  {41, 0, 4, 4},  {47, 0, 4, 4},  {48, 0, 1, 1},  {59, 0, 1, 1},  {60, 0, 1, 8},
        {61, 0, 1, 8},  {1000, 4, 1, 1}, {0, 0, 1, 1},  {-1, 0, 1, 1},  {62, 0, 1, 1},  {999, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetBytesFromTextureFormat(Format(c.format)), c.bytes) << c.format;
        EXPECT_EQ(GetTextureFormatBlockSize(Format(c.format)), c.blockSize) << c.format;
        EXPECT_EQ(GetMinimumCompressedMipSize(Format(c.format)), c.minimumMip) << c.format;
    }
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(5, F::RGB24), 15);
    EXPECT_EQ(GetMaxBytesPerPixel(), 16);
    EXPECT_EQ(GetASTCBlockEdge(F::ASTC_RGB_10x10), 10);
    EXPECT_EQ(GetASTCBlockEdge(F::ASTC_RGBA_5x5), 5);
    EXPECT_EQ(ResolveTextureFormat(F::None), F::ARGB32);
}

TEST(TextureFormatTest, ChannelLayouts)
{
    struct Case
    {
        F format;
        std::uint32_t kind, bytes;
        // For integer layouts the numbers are width, shift and mask, with mask = ((1 << width) -
        // 1) << shift, as in {4, 12, 0xF000}. Half and float layouts count whole components
        // instead, so {1, 3, 8} is the fourth one. An absent channel is all zeros.
        ChannelBits a, r, g, b;
    };
    const Case cases[] = {
        {F::ARGB4444, kChannelKindInteger, 2, {4, 12, 0xF000}, {4, 8, 0x0F00}, {4, 4, 0x00F0}, {4, 0, 0x000F}},
        {F::RGB565, kChannelKindInteger, 2, {0, 0, 0}, {5, 11, 0xF800}, {6, 5, 0x07E0}, {5, 0, 0x001F}},
        {F::ARGB32, kChannelKindInteger, 4, {8, 0, 0xFF}, {8, 8, 0xFF00}, {8, 16, 0xFF0000}, {8, 24, 0xFF000000}},
        {F::ABGR32, kChannelKindInteger, 4, {8, 0, 0xFF}, {8, 24, 0xFF000000}, {8, 16, 0xFF0000}, {8, 8, 0xFF00}},
        {F::RGBAHalf, kChannelKindHalf, 8, {1, 3, 8}, {1, 0, 1}, {1, 1, 2}, {1, 2, 4}},
        {F::ARGBFloat, kChannelKindFloat, 16, {1, 0, 1}, {1, 1, 2}, {1, 2, 4}, {1, 3, 8}},
        {F::RGFloat, kChannelKindFloat, 8, {0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 0, 0}},
        // Formats without a record of their own get RGBA32's.
        {F::R16, kChannelKindInteger, 4, {8, 24, 0xFF000000}, {8, 0, 0xFF}, {8, 8, 0xFF00}, {8, 16, 0xFF0000}},
        {F::DXT1, kChannelKindInteger, 4, {8, 24, 0xFF000000}, {8, 0, 0xFF}, {8, 8, 0xFF00}, {8, 16, 0xFF0000}},
    };
    auto same = [](const ChannelBits& x, const ChannelBits& y) { return x.bits == y.bits && x.shift == y.shift && x.mask == y.mask; };
    for (const Case& c : cases)
    {
        const TextureChannelLayout& layout = GetChannelLayout(c.format);
        EXPECT_EQ(layout.kind, c.kind) << ToInt(c.format);
        EXPECT_EQ(layout.bytesPerPixel, c.bytes) << ToInt(c.format);
        EXPECT_TRUE(same(layout.alpha, c.a)) << ToInt(c.format);
        EXPECT_TRUE(same(layout.red, c.r)) << ToInt(c.format);
        EXPECT_TRUE(same(layout.green, c.g)) << ToInt(c.format);
        EXPECT_TRUE(same(layout.blue, c.b)) << ToInt(c.format);
    }
}
} // namespace
