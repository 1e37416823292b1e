/*
 * Converts rotations between quaternions, Euler angles, axis and angle, and matrices, and blends
 * two rotations. Both matrix overloads share one template that normalises its result; a look
 * direction first becomes an orthonormal matrix and then goes through that same template. The two
 * Euler functions must stay in step: each order composed in one has a matching case in the other
 * that takes the product apart. Nothing is kept between calls.
 */
#include "Runtime/Math/Quaternionf.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <cmath>

namespace
{
// Element accessor shared by the 3x3 and 4x4 overloads.
template <class Matrix>
Quaternionf FromRotationMatrix(const Matrix& matrix)
{
    auto m = [&matrix](int r, int c) { return matrix.Get(r, c); };
    Quaternionf q;
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    // For a rotation matrix trace + 1 equals 4w², so s is 2w and k is 1 / (4w). A positive trace
    // means w is above one half, which keeps the division well away from zero. The identity has
    // trace 3: s = 2, w = 1, and the differences give x = y = z = 0.
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        const float k = 0.5f / s;
        q.x = k * (m(2, 1) - m(1, 2));
        q.y = k * (m(0, 2) - m(2, 0));
        q.z = k * (m(1, 0) - m(0, 1));
    }
    else
    {
        // Here w may be zero, so the largest diagonal element picks the divisor instead. A half
        // turn about x has the diagonal (1, -1, -1): i = 0, s = sqrt(4) = 2, so x = 1, t = 0.25
        // and the rest come out 0.
        int i = m(1, 1) > m(0, 0) ? 1 : 0;
        if (m(2, 2) > m(i, i))
            i = 2;
        // j and k follow i cyclically (i = 1 gives 2 and 0), which keeps the sign of the
        // difference used for w right whichever axis was picked.
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const float s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
        q[i] = s * 0.5f;
        const float t = 0.5f / s;
        q.w = t * (m(k, j) - m(j, k));
        q[j] = t * (m(j, i) + m(i, j));
        q[k] = t * (m(k, i) + m(i, k));
    }
    // A matrix that is slightly off orthonormal gives a length other than 1, so the result is
    // scaled back.
    return q / Magnitude(q);
}

// Arcsine of v clamped to [-1, 1], in double and narrowed.
float ClampedAsin(float v)
{
    // Rounding can push a sine just past 1, where asin would return NaN. A NaN input fails both
    // comparisons and passes through.
    double d = static_cast<double>(v);
    d = d < -1.0 ? -1.0 : (d > 1.0 ? 1.0 : d);
    return static_cast<float>(std::asin(d));
}
} // namespace

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf target = b;
    // q and -q are the same rotation, and a negative dot means b as stored lies the long way
    // round. At t = 1 the result can therefore be -b instead of b.
    if (d < 0.0f)
    {
        target = -b;
        d = -d;
    }
    // The angle between unit quaternions is half the turn between their rotations, so 0.95 stands
    // for a turn of about 36 degrees. Below the limit sin(angle) stays above 0.31; beyond it the
    // sine shrinks towards 0, which would ruin the division.
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        const float sinA = std::sin((1.0f - t) * angle);
        const float sinB = std::sin(t * angle);
        const float sinAngle = std::sin(angle);
        return (a * sinA + target * sinB) / sinAngle;
    }
    // The straight line cuts inside the unit sphere, so the length has to be restored. t is not
    // clamped on either path.
    const Quaternionf lerped = a + (target - a) * t;
    return lerped / Magnitude(lerped);
}

Quaternionf EulerToQuaternion(const Vector3f& euler, RotationOrder order)
{
    const float hx = euler.x * 0.5f, hy = euler.y * 0.5f, hz = euler.z * 0.5f;
    const Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    const Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    const Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    switch (order)
    {
        case RotationOrder::kZYX: return MultiplyQuaternions3(qz, qy, qx);
        case RotationOrder::kYZX: return MultiplyQuaternions3(qy, qz, qx);
        case RotationOrder::kXZY: return MultiplyQuaternions3(qx, qz, qy);
        case RotationOrder::kZXY: return MultiplyQuaternions3(qz, qx, qy);
        case RotationOrder::kYXZ: return MultiplyQuaternions3(qy, qx, qz);
        case RotationOrder::kXYZ: return MultiplyQuaternions3(qx, qy, qz);
    }
    return Quaternionf::identity;
}

Vector3f EulerFromQuaternion(const Quaternionf& q, RotationOrder order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, xw = x * w, yz = y * z, yw = y * w, zw = z * w;
    // lock holds half the sine of the middle angle, so this is a sine of 0.999998, about 0.11
    // degrees short of a quarter turn. Beyond it the arguments of the regular atan2 calls shrink
    // towards zero and rounding would decide the angles.
    constexpr float kLockThreshold = 0.499999f;

    Vector3f e;
    float lock = 0.0f;
    switch (order)
    {
        // q must have unit length, as the sine is read without dividing by it. The terms are
        // rotation matrix elements: 2(xz - yw) is element (2, 0), which equals -sin(y) for this
        // order, hence the minus sign.
        case RotationOrder::kZYX:
            lock = xz - yw;
            e.y = -ClampedAsin(2.0f * (xz - yw));
            if (std::fabs(lock) < kLockThreshold)
            {
                e.x = std::atan2(2.0f * (yz + xw), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (xy + zw), ww + xx - yy - zz);
            }
            else
            {
                // x turns first, so it is dropped and z takes the combined turn. The products
                // multiply out to (xx + yy) * 2zw and (xx + yy) * (ww - zz); the common factor
                // cancels in atan2, leaving twice atan2(z, w). The other lock branches do the same
                // for their own axis.
                e.x = 0.0f;
                e.z = std::atan2((xz - yw) * (xw - yz) + (yz + xw) * (xz + yw), (yz + xw) * (xw - yz) - (xz - yw) * (xz + yw));
            }
            break;
        case RotationOrder::kYZX:
            lock = xy + zw;
            e.z = ClampedAsin(2.0f * (xy + zw));
            if (std::fabs(lock) < kLockThreshold)
            {
                e.x = std::atan2(2.0f * (xw - yz), ww - xx + yy - zz);
                e.y = std::atan2(2.0f * (yw - xz), ww + xx - yy - zz);
            }
            else
            {
                e.x = 0.0f;
                e.y = std::atan2((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            }
            break;
        case RotationOrder::kXZY:
            lock = xy - zw;
            e.z = -ClampedAsin(2.0f * (xy - zw));
            if (std::fabs(lock) < kLockThreshold)
            {
                e.x = std::atan2(2.0f * (yz + xw), ww - xx + yy - zz);
                e.y = std::atan2(2.0f * (xz + yw), ww + xx - yy - zz);
            }
            else
            {
                e.y = 0.0f;
                e.x = std::atan2((xy - zw) * (yw - xz) + (xz + yw) * (xy + zw), (xz + yw) * (yw - xz) - (xy - zw) * (xy + zw));
            }
            break;
        case RotationOrder::kZXY:
            lock = yz + xw;
            e.x = ClampedAsin(2.0f * (yz + xw));
            if (std::fabs(lock) < kLockThreshold)
            {
                e.y = std::atan2(2.0f * (yw - xz), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (zw - xy), ww - xx + yy - zz);
            }
            else
            {
                e.y = 0.0f;
                e.z = std::atan2((yz + xw) * (xz + yw) + (yw - xz) * (yz - xw), (yw - xz) * (xz + yw) - (yz + xw) * (yz - xw));
            }
            break;
        case RotationOrder::kYXZ:
            lock = yz - xw;
            e.x = -ClampedAsin(2.0f * (yz - xw));
            if (std::fabs(lock) < kLockThreshold)
            {
                e.y = std::atan2(2.0f * (xz + yw), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (xy + zw), ww - xx + yy - zz);
            }
            else
            {
                // Angles x = 90, y = 30, z = 10 degrees come back as (90, 20, 0): with x at +90
                // the z turn acts as an opposite turn about y.
                e.z = 0.0f;
                e.y = std::atan2((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            }
            break;
        case RotationOrder::kXYZ:
            lock = xz + yw;
            e.y = ClampedAsin(2.0f * (xz + yw));
            if (std::fabs(lock) < kLockThreshold)
            {
                e.x = std::atan2(2.0f * (xw - yz), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (zw - xy), ww + xx - yy - zz);
            }
            else
            {
                e.z = 0.0f;
                e.x = std::atan2((xz + yw) * (xy + zw) + (zw - xy) * (xz - yw), (zw - xy) * (xy + zw) - (xz + yw) * (xz - yw));
            }
            break;
    }
    return e;
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angleRadians)
{
    const float length = Magnitude(axis);
    if (length < kNormalizeEpsilon)
        return Quaternionf::identity;
    const Vector3f unit = axis / length;
    const float halfAngle = angleRadians * 0.5f;
    const float s = std::sin(halfAngle);
    return Quaternionf(unit.x * s, unit.y * s, unit.z * s, std::cos(halfAngle));
}

void QuaternionToAxisAngle(const Quaternionf& q, Vector3f& outAxis, float& outAngleRadians)
{
    const Quaternionf n = NormalizeSafe(q);
    // The clamp keeps acos defined when w is a rounding step past 1. w = 0 gives pi, and a
    // negative w gives an angle above pi, not the shorter turn about the opposite axis.
    outAngleRadians = 2.0f * std::acos(Clamp(n.w, -1.0f, 1.0f));
    const float sinHalf = std::sqrt(SqrMagnitude(Vector3f(n.x, n.y, n.z)));
    if (sinHalf < kNormalizeEpsilon)
        outAxis = Vector3f::xAxis;
    else
        outAxis = Vector3f(n.x, n.y, n.z) / sinHalf;
}

Quaternionf QuaternionFromRotationMatrix(const Matrix3x3& m)
{
    return FromRotationMatrix(m);
}

Quaternionf QuaternionFromRotationMatrix(const Matrix4x4f& m)
{
    return FromRotationMatrix(m);
}

bool MatrixFromLookDirection(const Vector3f& forward, const Vector3f& up, Matrix3x3& out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 1e-5f)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f f = forward / forwardLength;
    const Vector3f side = Cross(up, f);
    // up is not normalised, so this length is |up| times the sine of its angle to forward: a very
    // short up fails here just as a parallel one does.
    const float sideLength = Magnitude(side);
    if (sideLength < 1e-5f)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f r = side / sideLength;
    // f and r are perpendicular unit vectors, so u needs no scaling. Forward (0, 0, 1) with up (0,
    // 1, 0) gives r = (1, 0, 0) and u = (0, 1, 0).
    const Vector3f u = Cross(f, r);
    if (std::fabs(SqrMagnitude(u) - 1.0f) > 1e-6f)
        return false;
    out.SetColumn(0, r);
    out.SetColumn(1, u);
    out.SetColumn(2, f);
    return true;
}

bool QuaternionFromLookDirection(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    // The local matrix absorbs the identity written on some failures, so out changes on success
    // alone.
    Matrix3x3 m;
    if (!MatrixFromLookDirection(forward, up, m))
        return false;
    out = QuaternionFromRotationMatrix(m);
    return true;
}
