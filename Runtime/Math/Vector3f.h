/*
 * Holds three floats, with products, length functions and component-wise helpers as inline free
 * functions. Lengths derive from Dot through SqrMagnitude, and Distance, Normalize and
 * NormalizeSafe go through Magnitude. CompareApproximately stays with squared lengths and allows a
 * tolerance, whereas operator== compares exactly.
 */
#pragma once
// Three-component float vector. Plain value type (12 bytes, x, y, z), shared
// bit for bit with the script side's Vector3 and serialized as "Vector3f".

#include "Runtime/Math/FloatMath.h"

#include <cstddef>
#include <type_traits>

struct Vector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    // 0, 1 and 2 select x, y and z; the index is not checked.
    float& operator[](int index) { return (&x)[index]; }
    const float& operator[](int index) const { return (&x)[index]; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis{0.0f, 0.0f, 1.0f};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator-(const Vector3f& v) { return Vector3f(-v.x, -v.y, -v.z); }
inline Vector3f operator*(const Vector3f& v, float s) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator*(float s, const Vector3f& v) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator/(const Vector3f& v, float s) { return Vector3f(v.x / s, v.y / s, v.z / s); }
inline bool operator==(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const Vector3f& a, const Vector3f& b) { return !(a == b); }

// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Swapping the arguments flips the sign: x cross y is z, y cross x is -z. The length is the
// product of both lengths and the sine of the angle between them, so it shrinks towards zero as
// the inputs become parallel.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(SqrMagnitude(v)); }
inline float Distance(const Vector3f& a, const Vector3f& b) { return Magnitude(a - b); }
// For finite inputs t = 0 returns from exactly, while t = 1 can miss to by rounding. Values
// outside 0 to 1 extrapolate.
inline Vector3f Lerp(const Vector3f& from, const Vector3f& to, float t) { return from + (to - from) * t; }
inline Vector3f Abs(const Vector3f& v) { return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
// Picks each component separately, so the result may be neither input: (1, 5, 0) and (2, 3, 0)
// give (1, 3, 0). If either component is NaN the comparison fails and b's is taken.
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

// Plain division by the length: a zero vector gives NaNs. Use NormalizeSafe
// where the input may be (near) zero.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }

// The direction of v, or fallback when v is shorter than kNormalizeEpsilon.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero)
{
    const float length = Magnitude(v);
    // For (3, 0, -4) the length is 5 and the result (0.6, 0, -0.8). A NaN length fails the test
    // and gives the fallback.
    return length >= kNormalizeEpsilon ? v / length : fallback;
}

inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = 1e-6f)
{
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}

inline bool IsFinite(const Vector3f& v)
{
    // Tests the components one by one, since a squared length could overflow although each
    // component is finite.
    return !IsNonFinite(v.x) && !IsNonFinite(v.y) && !IsNonFinite(v.z);
}

// Pins the layout that sharing raw bytes depends on: an added data member or virtual function
// stops the build here.
static_assert(sizeof(Vector3f) == 12 && offsetof(Vector3f, y) == 4 && offsetof(Vector3f, z) == 8);
static_assert(std::is_standard_layout_v<Vector3f> && std::is_trivially_copyable_v<Vector3f>);
