#pragma once
// The runtime's small vector and quaternion helpers. Quaternions are
// (x, y, z, w) with identity (0, 0, 0, 1) and multiply as Hamilton products.
// Any thread; no state.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace rotavex::math
{
struct alignas(16) float4
{
    float x = 0.f, y = 0.f, z = 0.f, w = 0.f;
};

inline float4 operator+(float4 a, float4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 operator-(float4 a, float4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float4 operator*(float4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float4 operator*(float s, float4 a) { return a * s; }
inline float Dot(float4 a, float4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// A sign test on the bit, so -0 counts as negative as the blends expect.
inline bool SignBitSet(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 31) != 0;
}

// The reciprocal square root as an estimate refined by two Newton steps, so
// results match on every target whatever its estimate instruction gives.
inline float RSqrt(float v)
{
    float y = 1.f / std::sqrt(v);
    // Round the start to about 12 bits, the precision of a hardware estimate.
    std::uint32_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    bits &= 0xFFFFF000u;
    std::memcpy(&y, &bits, sizeof bits);
    y = y * (1.5f - 0.5f * v * y * y);
    y = y * (1.5f - 0.5f * v * y * y);
    return y;
}

inline float4 QuatIdentity() { return {0.f, 0.f, 0.f, 1.f}; }

// A zero or non-finite length (stored data can carry one) gives the
// identity, where the plain formula would give non-finite components.
inline float4 QuatNormalize(float4 q)
{
    const float len2 = Dot(q, q);
    if (!(len2 > 0.f) || !std::isfinite(len2))
        return QuatIdentity();
    return q * RSqrt(len2);
}

inline float4 QuatMul(float4 a, float4 b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline float4 QuatConj(float4 q) { return {-q.x, -q.y, -q.z, q.w}; }

// q·v·conj(q) for a unit q; w of the result is 0.
inline float4 QuatRotate(float4 q, float4 v)
{
    const float4 r = QuatMul(QuatMul(q, {v.x, v.y, v.z, 0.f}), QuatConj(q));
    return {r.x, r.y, r.z, 0.f};
}

// Summed in pairs, (x·x' + y·y') + (z·z' + w·w'), as the blends expect.
inline float PairedDot(float4 a, float4 b)
{
    return (a.x * b.x + a.y * b.y) + (a.z * b.z + a.w * b.w);
}

// q on reference's side: negated when their paired dot has its sign bit
// set, -0 included (a zero accumulator meeting an all-negative rotation).
inline float4 QuatAlignPaired(float4 reference, float4 q)
{
    return SignBitSet(PairedDot(q, reference)) ? q * -1.f : q;
}

// other negated when it points away from reference.
inline float4 QuatAlign(float4 reference, float4 other)
{
    return SignBitSet(Dot(reference, other)) ? other * -1.f : other;
}

inline float4 Cross(float4 a, float4 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.f};
}
inline float4 Mul(float4 a, float4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
// +1 or -1 by the sign bit, so -0 counts as negative.
inline float SignOf(float v) { return SignBitSet(v) ? -1.f : 1.f; }

// The humanoid code's fixed approximations: their results, not libm's, are
// part of the solver's behaviour.
namespace detail
{
// y rounded to the nearest integer by adding and subtracting 2^23 with y's
// sign; exact for |y| below 2^23.
inline float RoundNearest(float y)
{
    const float big = std::copysign(8388608.f, y);
    volatile float sum = y + big; // keeps the compiler from folding the pair away
    return sum - big;
}
inline float TurnPolynomial(float u)
{
    const float u2 = u * u;
    return u * (6.2831855f - 41.283184f * u2 + 76.035461f * u2 * u2);
}
} // namespace detail

// Sine and cosine of an angle in radians, worked in turns.
inline float FastSin(float radians)
{
    const float x = radians * 0.15915494f - 0.25f;
    return detail::TurnPolynomial(0.25f - std::fabs(x - detail::RoundNearest(x)));
}
inline float FastCos(float radians)
{
    const float x = radians * 0.15915494f;
    return detail::TurnPolynomial(0.25f - std::fabs(x - detail::RoundNearest(x)));
}
inline float FastAsin(float p)
{
    const float a = std::fabs(p);
    const float r = 1.5704600f - std::sqrt(1.f - a) * (1.5704600f - 0.2027550f * a + 0.0472596f * a * a);
    return std::copysign(r, p);
}
inline float FastAtan2(float a, float b)
{
    const float aa = std::fabs(a), ab = std::fabs(b);
    const float m = std::fmin(aa, ab) / std::fmax(std::fmax(aa, ab), 1.17549435e-38f);
    float r = m * (0.97056276f - 0.18951416f * m * m);
    if (aa > ab)
        r = 1.5707964f - r;
    if (b < 0.f)
        r = 3.1415927f - r;
    return std::copysign(r, a);
}
// log2 from the float's exponent and a cubic in its mantissa fraction.
inline float FastLog2(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const float e = static_cast<float>(static_cast<std::int32_t>((bits >> 23) & 0xFFu) - 127);
    const std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    m -= 1.f;
    return e + m * 1.4379071f + m * m * (m * 0.19438113f - 0.63228822f);
}
// 2^y with the whole part built as a float exponent; y below -126 gives 0.
inline float FastExp2(float y)
{
    const float whole = std::floor(y);
    const float f = y - whole;
    const std::int32_t biased = static_cast<std::int32_t>(whole) + 127;
    if (biased <= 0)
        return 0.f;
    const std::uint32_t bits = static_cast<std::uint32_t>(biased > 254 ? 254 : biased) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return scale * (1.f + f * 0.68227011f + f * f * 0.31772992f);
}
} // namespace rotavex::math
