/*
 * Holds four floats with inline arithmetic and length functions that treat w like the other
 * components. Building one from a Vector3f requires a w to be given, and xyz() drops it again.
 * std::sqrt and kNormalizeEpsilon are reached through Vector3f.h.
 */
#pragma once
// Four-component float vector. Plain value type (16 bytes, x, y, z, w, no
// extra alignment), serialized as "Vector4f".

#include "Runtime/Math/Vector3f.h"

#include <cstddef>
#include <type_traits>

struct Vector4f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

    // Valid indices are 0 to 3, in the order x, y, z, w, and are not checked.
    float& operator[](int index) { return (&x)[index]; }
    const float& operator[](int index) const { return (&x)[index]; }

    // Returns a copy without dividing by w, so writing to the result does not change this vector.
    Vector3f xyz() const { return Vector3f(x, y, z); }

    static const Vector4f zero;
    static const Vector4f one;
};

inline constexpr Vector4f Vector4f::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4f Vector4f::one{1.0f, 1.0f, 1.0f, 1.0f};

inline Vector4f operator+(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Vector4f operator-(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Vector4f operator-(const Vector4f& v) { return Vector4f(-v.x, -v.y, -v.z, -v.w); }
inline Vector4f operator*(const Vector4f& v, float s) { return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s); }
inline Vector4f operator*(float s, const Vector4f& v) { return v * s; }
inline Vector4f operator/(const Vector4f& v, float s) { return Vector4f(v.x / s, v.y / s, v.z / s, v.w / s); }
inline bool operator==(const Vector4f& a, const Vector4f& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline bool operator!=(const Vector4f& a, const Vector4f& b) { return !(a == b); }

// w counts in the sum and therefore in the length: (0, 0, 3, 4) has length 5, not 3.
inline float Dot(const Vector4f& a, const Vector4f& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Vector4f& v) { return Dot(v, v); }
inline float Magnitude(const Vector4f& v) { return std::sqrt(SqrMagnitude(v)); }
inline Vector4f Lerp(const Vector4f& from, const Vector4f& to, float t) { return from + (to - from) * t; }

// The direction of v, or fallback when v is shorter than kNormalizeEpsilon.
inline Vector4f NormalizeSafe(const Vector4f& v, const Vector4f& fallback = Vector4f::zero)
{
    const float length = Magnitude(v);
    // (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1). A NaN length fails the comparison and
    // returns fallback.
    return length >= kNormalizeEpsilon ? v / length : fallback;
}

// An alignment of 4 means an address need not be a multiple of 16, so 16-byte aligned SIMD loads
// cannot be assumed to work.
static_assert(sizeof(Vector4f) == 16 && offsetof(Vector4f, w) == 12 && alignof(Vector4f) == 4);
static_assert(std::is_standard_layout_v<Vector4f> && std::is_trivially_copyable_v<Vector4f>);
