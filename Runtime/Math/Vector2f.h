/*
 * Holds two floats, with the arithmetic on them mostly as inline free functions. The length
 * functions build on one another: Dot gives SqrMagnitude, its root gives Magnitude, and
 * normalizing divides by that. Binary operators return new values, while the compound forms change
 * the object in place and return it for chaining.
 */
#pragma once
// Two-component float vector. Plain value type (8 bytes, x then y), shared
// bit for bit with the script side's Vector2 and serialized as "Vector2f".

#include "Runtime/Math/FloatMath.h"

#include <cstddef>
#include <type_traits>

struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // Index 0 is x and 1 is y; the index is not checked and must stay in that range.
    float& operator[](int index) { return (&x)[index]; }
    const float& operator[](int index) const { return (&x)[index]; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }

    static const Vector2f zero;
    static const Vector2f one;
};

// Defined outside the struct because Vector2f is still incomplete inside its own body and cannot
// be constructed there as a constant.
inline constexpr Vector2f Vector2f::zero{0.0f, 0.0f};
inline constexpr Vector2f Vector2f::one{1.0f, 1.0f};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator-(const Vector2f& v) { return Vector2f(-v.x, -v.y); }
inline Vector2f operator*(const Vector2f& v, float s) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator*(float s, const Vector2f& v) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator/(const Vector2f& v, float s) { return Vector2f(v.x / s, v.y / s); }
// Exact comparison: 0 equals -0, and a NaN component makes a vector unequal even to itself.
inline bool operator==(const Vector2f& a, const Vector2f& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const Vector2f& a, const Vector2f& b) { return !(a == b); }

inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(SqrMagnitude(v)); }
// t is not clamped: between 2 and 6, t = 0.5 gives 4 and t = 1.5 gives 8.
inline Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t) { return from + (to - from) * t; }
inline Vector2f Min(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y); }
inline Vector2f Max(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y); }

// Plain division by the length: a zero vector gives NaNs. Use NormalizeSafe
// where the input may be (near) zero.
inline Vector2f Normalize(const Vector2f& v) { return v / Magnitude(v); }

// The direction of v, or fallback when v is shorter than kNormalizeEpsilon.
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& fallback = Vector2f::zero)
{
    const float length = Magnitude(v);
    // A NaN length fails this comparison, so it takes the fallback too.
    return length >= kNormalizeEpsilon ? v / length : fallback;
}

inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float epsilon = 1e-6f)
{
    // Comparing squared lengths saves the square root; epsilon bounds the distance between the two
    // points, not the difference of each component.
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}

static_assert(sizeof(Vector2f) == 8 && offsetof(Vector2f, y) == 4);
static_assert(std::is_standard_layout_v<Vector2f> && std::is_trivially_copyable_v<Vector2f>);
