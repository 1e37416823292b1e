#pragma once
// The managed language's arithmetic where it differs from C++'s: script code
// converts every float to an integer through ConvertToInt32, so a value out
// of range is never undefined behaviour. Integer overflow wraps because
// script folders build with -fwrapv.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Scripting
{
    // Truncates toward zero; NaN gives 0, values beyond the Int32 range give
    // the nearest bound.
    inline std::int32_t ConvertToInt32(double value)
    {
        if (std::isnan(value))
            return 0;
        if (value >= 2147483647.0)
            return std::numeric_limits<std::int32_t>::max();
        if (value <= -2147483648.0)
            return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(value);
    }

    // The base library's rounding to the nearest integer, ties to the even
    // one, in double precision. NaN and infinities pass through. modf splits
    // exactly, so no step here rounds: adding 0.5 would carry
    // 0.49999999999999994 up to 1 and move odd integers at 2^52 and above.
    inline double RoundHalfToEven(double value)
    {
        double integral;
        const double fraction = std::modf(value, &integral);
        const double away = value >= 0.0 ? 1.0 : -1.0;
        const double size = std::fabs(fraction);
        if (size > 0.5 || (size == 0.5 && std::fmod(integral, 2.0) != 0.0))
            return integral + away;
        return integral;
    }
}
