/*
 * Builds the table behind the float to half conversion and widens halves back to floats without
 * it. The table holds, for each float exponent, the half bits to start from and how far to shift
 * the mantissa. call_once makes concurrent first users wait for a single fill.
 */
#include "Runtime/Math/Half.h"

#include <mutex>

HalfConversionTable g_HalfConversionTable;

namespace
{
std::once_flag s_HalfTableOnce;

void FillHalfConversionTable()
{
    HalfConversionTable& table = g_HalfConversionTable;
    for (int i = 0; i < 256; ++i)
    {
        const int e = i - 127;
        std::uint16_t base;
        int shift;
        if (e < -24)
        {
            // Below the smallest half denormal: zero.
            base = 0;
            shift = 24;
        }
        else if (e < -14)
        {
            // Half denormal: the implicit one lands at bit 24 + e.
            base = static_cast<std::uint16_t>(0x0400 >> (-e - 14));
            // For e = -15 the base is 0x0400 >> 1 = 0x200 and the shift 14, which leaves nine
            // mantissa bits just below that one.
            shift = -e - 1;
        }
        else if (e <= 15)
        {
            base = static_cast<std::uint16_t>((e + 15) << 10);
            shift = 13;
        }
        else if (e < 128)
        {
            // Too large: infinity.
            base = 0x7C00;
            shift = 24;
        }
        else
        {
            // Infinity and NaN keep the top mantissa bits.
            base = 0x7C00;
            shift = 13;
        }
        table.m_Base[i] = base;
        table.m_Shift[i] = static_cast<std::uint8_t>(shift);
    }
    // Stored last, so a thread that reads 1 with acquire also sees both arrays filled.
    table.m_Ready.store(1, std::memory_order_release);
}
} // namespace

void BuildHalfConversionTable()
{
    std::call_once(s_HalfTableOnce, FillHalfConversionTable);
}

float ConvertHalfToFloat(std::uint16_t half)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1F;
    std::uint32_t mantissa = half & 0x3FF;
    if (exponent == 0x1F)
        return BitsToFloat(sign | 0x7F800000u | (mantissa << 13));
    // 112 is the difference of the exponent biases, 127 - 15.
    if (exponent != 0)
        return BitsToFloat(sign | ((exponent + 112) << 23) | (mantissa << 13));
    if (mantissa == 0)
        return BitsToFloat(sign);
    // Denormal: normalise the mantissa.
    int e = 113;
    // Ends because the mantissa is not zero here. For 0x200 one shift gives e = 112, which is
    // 2^-15.
    while ((mantissa & 0x400) == 0)
    {
        mantissa <<= 1;
        --e;
    }
    return BitsToFloat(sign | (static_cast<std::uint32_t>(e) << 23) | ((mantissa & 0x3FF) << 13));
}
