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

// other negated when it points away from reference.
inline float4 QuatAlign(float4 reference, float4 other)
{
    return SignBitSet(Dot(reference, other)) ? other * -1.f : other;
}
} // namespace rotavex::math
