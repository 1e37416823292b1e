#pragma once
// Float to unsigned conversions of the audio layer: NaN and values below 0
// give 0, values beyond the range give the largest value. Any thread.

#include <cstdint>
#include <limits>

inline std::uint32_t SaturatingToUInt32(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}
