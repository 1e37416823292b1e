#pragma once
// System.Decimal as the base class library stores it: a 96-bit unsigned
// integer (lo, mid, hi) scaled down by a power of ten from 0 to 28, and a
// sign. flags holds the scale in bits 16 to 23 and the sign in bit 31; every
// other bit is zero in a valid value. A value type; any thread.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>

namespace System
{
    struct Decimal
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t flags;
        std::int32_t hi;
        std::int32_t lo;
        std::int32_t mid;

        static constexpr std::int32_t kMaxScale = 28;

        // The value (lo, mid, hi) / 10^scale, negative when asked. A scale
        // above 28 raises System.ArgumentException.
        static Decimal FromParts(std::uint32_t lo, std::uint32_t mid, std::uint32_t hi, bool negative,
                                 std::uint8_t scale);
        std::uint8_t Scale() const { return std::uint8_t((std::uint32_t(flags) >> 16) & 0xFF); }
        bool IsNegative() const { return flags < 0; }
        // Decimal.ToDouble: the nearest double. A value whose flags are not
        // those of a valid decimal raises System.OverflowException.
        static double ToDouble(const Decimal& value);
    };
}

// Registers System.Decimal into the base library (from its registration).
void RegisterScriptingDecimal(ScriptingImagePtr corlib);
