#pragma once
// Float to half-float conversion through a shared table indexed by the
// float's 8 exponent bits. The mantissa is truncated (no rounding); values
// too large become infinity, values below the smallest half denormal become
// (signed) zero, infinities stay infinite and NaNs stay NaN.
//
// The table is built on first use, once per process; any thread may convert.

#include "Runtime/Math/FloatMath.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct HalfConversionTable
{
    std::uint16_t m_Base[256];
    std::uint8_t m_Shift[256];
    // Set with release order once both arrays are complete.
    std::atomic<std::uint8_t> m_Ready;
};

static_assert(offsetof(HalfConversionTable, m_Shift) == 512 && offsetof(HalfConversionTable, m_Ready) == 768);
static_assert(sizeof(std::atomic<std::uint8_t>) == 1);

extern HalfConversionTable g_HalfConversionTable;

// Fills the table (only the first call does work).
void BuildHalfConversionTable();

// bits: the IEEE bits of a float.
inline std::uint16_t ConvertFloatToHalf(std::uint32_t bits)
{
    HalfConversionTable& table = g_HalfConversionTable;
    if (table.m_Ready.load(std::memory_order_acquire) == 0)
        BuildHalfConversionTable();
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    const std::uint32_t mantissa = bits & 0x7FFFFF;
    std::uint32_t half = table.m_Base[exponent] | ((bits >> 16) & 0x8000) | (mantissa >> table.m_Shift[exponent]);
    // A NaN whose top ten mantissa bits are all 0 would otherwise come out as
    // an infinity.
    if (exponent == 0xFF && mantissa != 0 && (half & 0x3FF) == 0)
        half |= 0x200;
    return static_cast<std::uint16_t>(half);
}

inline std::uint16_t ConvertFloatToHalf(float value)
{
    return ConvertFloatToHalf(FloatToBits(value));
}

// Exact widening of a half float (denormals, infinities and NaNs included).
float ConvertHalfToFloat(std::uint16_t half);
