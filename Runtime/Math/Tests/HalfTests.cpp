/*
 * Pins down the narrowing of 32-bit floats to 16-bit halves and the widening back. One test feeds
 * raw bit patterns with hand-picked results, the next inspects the global table of base and shift
 * per exponent, and the last runs all 65536 halves through both directions. Expected results are
 * exact bit patterns, so a change in rounding or NaN handling shows up as a failure.
 */
#include "Runtime/Math/Half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(HalfTest, ConvertFloatToHalf)
{
    struct Case
    {
        const char* name;
        std::uint32_t floatBits;
        std::uint16_t expected;
    };
    // Inputs are bit patterns so that NaN payloads and negative zero are spelled out exactly. The
    // sign survives underflow: minus 2^-25 gives 0x8000, not 0.
    const Case cases[] = {
        // Normal values.
        {"one", 0x3F800000, 0x3C00},
        {"minus two", 0xC0000000, 0xC000},
        {"zero", 0x00000000, 0x0000},
        {"negative zero", 0x80000000, 0x8000},
        {"largest half", 0x477FE000, 0x7BFF},  // 65504
        {"smallest normal half", 0x38800000, 0x0400},  // 2^-14
        // Truncation, never rounding: 1 + 0.75 ulp stays 1; 65520 (which
        // rounds to infinity) stays the largest finite half.
        {"1 + 0.75 ulp", 0x3F801800, 0x3C00},
        {"1 + 1.5 ulp", 0x3F803000, 0x3C01},
        {"65520", 0x477FF000, 0x7BFF},
        {"just below 2", 0x3FFFFFFF, 0x3FFF},
        // Overflow.
        {"65536", 0x47800000, 0x7C00},
        {"float max", 0x7F7FFFFF, 0x7C00},
        {"minus 1e10", 0xD01502F9, 0xFC00},
        // Denormal halves and underflow.
        {"2^-15", 0x38000000, 0x0200},
        {"2^-24 (smallest denormal)", 0x33800000, 0x0001},
        {"3 x 2^-24", 0x34400000, 0x0003},
        {"1.5 x 2^-24 truncates", 0x33C00000, 0x0001},
        {"minus 2^-24", 0xB3800000, 0x8001},
        {"2^-25", 0x33000000, 0x0000},
        {"minus 2^-25", 0xB3000000, 0x8000},
        {"float denormal", 0x00000001, 0x0000},
        // Infinities and NaNs.
        {"infinity", 0x7F800000, 0x7C00},
        {"minus infinity", 0xFF800000, 0xFC00},
        {"quiet NaN", 0x7FC00000, 0x7E00},
        {"NaN payload in the top bits", 0x7FA00000, 0x7D00},
        {"negative NaN", 0xFFC00001, 0xFE00},
        // Only low mantissa bits: still a NaN, not an infinity.
        {"NaN with low payload", 0x7F800001, 0x7E00},
        {"NaN with payload below bit 13", 0xFF801FFF, 0xFE00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertFloatToHalf(c.floatBits), c.expected) << c.name << " got " << std::hex << ConvertFloatToHalf(c.floatBits);

    // The same conversion, entered with a float argument instead of raw bits.
    EXPECT_EQ(ConvertFloatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(ConvertFloatToHalf(std::ldexp(1.0f, -25)), 0x0000);
}

TEST(HalfTest, TableLayout)
{
    // The table must be built before its entries are read below.
    BuildHalfConversionTable();
    const HalfConversionTable& table = g_HalfConversionTable;
    EXPECT_EQ(table.m_Ready.load(), 1);
    struct Case
    {
        int exponent;  // Biased.
        std::uint16_t base;
        int shift;
    };
    // A finite half is the base plus the 23-bit mantissa shifted right. 1.5 x 2^-15 has exponent
    // 112: 0x0200 + (0x400000 >> 14) = 0x0300. A shift of 24 clears the mantissa, leaving the bare
    // base. Row 255 alone would turn payload 1 into infinity, as 1 >> 13 is 0, yet the first test
    // expects 0x7E00, so low payloads need a step beyond the table.
    const Case cases[] = {
        {0, 0x0000, 24},    {102, 0x0000, 24},  // e < -24
        {103, 0x0001, 23},  {112, 0x0200, 14},  // -24 <= e < -14
        {113, 0x0400, 13},  {127, 0x3C00, 13},  {142, 0x7800, 13},
        {143, 0x7C00, 24},  {254, 0x7C00, 24},  // overflow
        {255, 0x7C00, 13},                      // infinity and NaN
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(table.m_Base[c.exponent], c.base) << c.exponent;
        EXPECT_EQ(table.m_Shift[c.exponent], c.shift) << c.exponent;
    }
}

TEST(HalfTest, EveryHalfSurvivesTheRoundTrip)
{
    // Every half value is exactly representable as a float, so widening and
    // narrowing again must give the same bits (NaNs: still a NaN of the same sign).
    for (std::uint32_t h = 0; h <= 0xFFFF; ++h)
    {
        // The loop counter is wider than a half because a 16-bit one would wrap from 0xFFFF to 0
        // and the loop would not end.
        const std::uint16_t half = static_cast<std::uint16_t>(h);
        const float widened = ConvertHalfToFloat(half);
        const bool isNaN = (half & 0x7C00) == 0x7C00 && (half & 0x3FF) != 0;
        if (isNaN)
        {
            ASSERT_TRUE(std::isnan(widened)) << std::hex << h;
            const std::uint16_t back = ConvertFloatToHalf(widened);
            // Equality covers the payload too, so a NaN must come back with all its bits, not just
            // its sign.
            ASSERT_EQ(back, half) << std::hex << h;
        }
        else
        {
            ASSERT_EQ(ConvertFloatToHalf(widened), half) << std::hex << h;
        }
    }
    EXPECT_EQ(ConvertHalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(ConvertHalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(ConvertHalfToFloat(0xFC00), -std::numeric_limits<float>::infinity());
}
