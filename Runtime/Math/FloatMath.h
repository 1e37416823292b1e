#pragma once
// Scalar helpers shared by the math value types.
//
// Everything here is inline and header-only; the library itself is built with
// -ffp-contract=off so that multiply-adds are never fused behind our back
// (several results are fixed to the bit).

#include <cmath>
#include <cstdint>
#include <cstring>

constexpr float kPI = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPI / 180.0f;
constexpr float kRad2Deg = 180.0f / kPI;

// Below this length a vector or quaternion counts as zero and is not
// normalised (its direction is meaningless).
constexpr float kNormalizeEpsilon = 1e-5f;

inline std::uint32_t FloatToBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline float BitsToFloat(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// NaN or an infinity: all exponent bits set.
inline bool IsNonFinite(float value)
{
    return (FloatToBits(value) & 0x7F800000u) == 0x7F800000u;
}

inline float Clamp(float value, float minValue, float maxValue)
{
    return value < minValue ? minValue : (value > maxValue ? maxValue : value);
}

inline float Clamp01(float value)
{
    return Clamp(value, 0.0f, 1.0f);
}

inline float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

inline bool CompareApproximately(float a, float b, float epsilon = 1e-6f)
{
    return std::fabs(a - b) <= epsilon;
}
