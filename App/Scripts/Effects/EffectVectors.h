#pragma once
// Four floats side by side in the compiler's vector types, for the effects
// that step several independent filters or lines per frame. Every operation
// is the lane-wise IEEE one, so a lane gives the bits the same scalar
// arithmetic gives; choices are bit masks, never a branch.

#include <cstdint>
#include <cstring>

namespace AppScripts
{
    typedef float Float4 __attribute__((vector_size(16)));
    typedef std::int32_t Int4 __attribute__((vector_size(16)));

    // a where mask is set, b elsewhere.
    inline Float4 Select(Int4 mask, Float4 a, Float4 b)
    {
        return reinterpret_cast<Float4>((reinterpret_cast<Int4>(a) & mask) | (reinterpret_cast<Int4>(b) & ~mask));
    }

    inline Float4 Splat(float value)
    {
        return Float4{value, value, value, value};
    }

    // The first frame of count stereo frames holding a NaN or an infinity,
    // or -1. The scan of a clean block is branch-free.
    inline std::int32_t FirstNonFiniteFrame(const float* frames, std::int32_t count)
    {
        constexpr std::uint32_t kExponent = 0x7f800000u;
        std::uint32_t any = 0;
        for (std::int32_t i = 0; i < 2 * count; ++i)
        {
            std::uint32_t bits;
            std::memcpy(&bits, frames + i, sizeof bits);
            any |= (bits & kExponent) == kExponent;
        }
        if (any == 0)
            return -1;
        for (std::int32_t i = 0; i < 2 * count; ++i)
        {
            std::uint32_t bits;
            std::memcpy(&bits, frames + i, sizeof bits);
            if ((bits & kExponent) == kExponent)
                return i / 2;
        }
        return -1;
    }
}
