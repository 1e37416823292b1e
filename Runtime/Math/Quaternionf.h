#pragma once
// Quaternion (x, y, z, w; w last). Unit quaternions are rotations; the
// product is Hamilton's, so a * b applies b first to a column vector. Shared
// bit for bit with the script side's Quaternion.
//
// Euler orders (EulerToQuaternion / EulerFromQuaternion) name the order in
// which the three axis rotations are applied; order 4 (z, then x, then y) is
// the script-facing one. Orders outside 0..5 are caller errors: they give
// the identity rotation and zero angles.

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Forward.h"

#include <cstddef>
#include <type_traits>

struct Quaternionf
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // Identity by default.
    constexpr Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int index) { return (&x)[index]; }
    const float& operator[](int index) const { return (&x)[index]; }

    static const Quaternionf identity;
};

inline constexpr Quaternionf Quaternionf::identity{0.0f, 0.0f, 0.0f, 1.0f};

enum class RotationOrder : int
{
    // The factors of the product, rightmost applied first.
    kZYX = 0,  // qz * qy * qx
    kYZX = 1,  // qy * qz * qx
    kXZY = 2,  // qx * qz * qy
    kZXY = 3,  // qz * qx * qy
    kYXZ = 4,  // qy * qx * qz (script-facing)
    kXYZ = 5,  // qx * qy * qz
};

inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator-(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, -q.w); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }
inline bool operator==(const Quaternionf& a, const Quaternionf& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline bool operator!=(const Quaternionf& a, const Quaternionf& b) { return !(a == b); }

// a * b * c, evaluated as (a * b) * c.
inline Quaternionf MultiplyQuaternions3(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c)
{
    return (a * b) * c;
}

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(SqrMagnitude(q)); }
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

// Inverse of any non-zero quaternion (the conjugate for unit ones).
inline Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q) / SqrMagnitude(q); }

// Plain division by the length: a zero quaternion gives NaNs.
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }

// q divided by its length, or the identity when the length is below
// kNormalizeEpsilon (a zero quaternion has no rotation to keep).
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length >= kNormalizeEpsilon ? q / length : Quaternionf::identity;
}

// Rotates v by the unit quaternion q (the same as multiplying by
// RotationMatrixFromQuaternion (q)).
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-6f)
{
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}

// Spherical interpolation along the shorter arc; for nearly equal inputs
// (cosine >= 0.95) a normalised linear interpolation.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);

// Angles in radians. The rotation of the angle x about the x axis is
// (sin(x/2), 0, 0, cos(x/2)), likewise for y and z.
Quaternionf EulerToQuaternion(const Vector3f& eulerRadians, RotationOrder order = RotationOrder::kYXZ);

// The angles (radians) that EulerToQuaternion turns back into q. At gimbal
// lock the angle applied first is 0 and the last one takes the whole turn.
Vector3f EulerFromQuaternion(const Quaternionf& q, RotationOrder order = RotationOrder::kYXZ);

// Rotation of angleRadians about axis (normalised here). An axis shorter than
// kNormalizeEpsilon gives the identity.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angleRadians);

// Axis (unit) and angle (radians, 0..2 pi) of q after normalising it. Without
// a defined axis (identity or zero input) the axis is (1, 0, 0).
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f& outAxis, float& outAngleRadians);

// Rotation part of a matrix (the upper-left 3x3 of a Matrix4x4f), always
// normalised.
Quaternionf QuaternionFromRotationMatrix(const Matrix3x3& m);
Quaternionf QuaternionFromRotationMatrix(const Matrix4x4f& m);

// Rotation looking along forward with the given up hint: columns right, up,
// forward. Fails (false) on a zero forward or an up parallel to it (out
// becomes the identity) and on a result that is not orthonormal (out left
// unchanged).
bool MatrixFromLookDirection(const Vector3f& forward, const Vector3f& up, Matrix3x3& out);

// As MatrixFromLookDirection, converted to a quaternion; out is left
// unchanged whenever the answer is false.
bool QuaternionFromLookDirection(const Vector3f& forward, const Vector3f& up, Quaternionf& out);

static_assert(sizeof(Quaternionf) == 16 && offsetof(Quaternionf, w) == 12);
static_assert(std::is_standard_layout_v<Quaternionf> && std::is_trivially_copyable_v<Quaternionf>);
