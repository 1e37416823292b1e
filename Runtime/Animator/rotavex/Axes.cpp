/*
 * Converts a joint's local rotation into three values scaled by the joint's limits, and back.
 * Reading strips the node's pre and post rotations, splits the rest into half-angle tangents or
 * Euler angles by the axes type, then divides by the limits. Rotations live in the caller's pose
 * and axes in the skeleton, and nothing is kept between calls. Node indices are used unchecked, so
 * the caller must pass nodes that both the skeleton and the pose hold.
 */
#include "Runtime/Animator/rotavex/Axes.h"

#include "Runtime/Animator/rotavex/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace rotavex
{
using math::float4;

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// Just inside pi/2, so the half-angle tangent stays finite.
constexpr float kHalfAngleLimit = 1.5707954f;

// Shifts the magnitude by half a turn, cuts whole turns and shifts back: 3pi/2 becomes 5pi/2,
// pi/2, then -pi/2. The sign put back last makes -3pi/2 give pi/2.
float WrapAngle(float a)
{
    const float shifted = std::fabs(a) + kPi;
    const float b = shifted - std::trunc(shifted / kTwoPi) * kTwoPi - kPi;
    return math::SignOf(a) * b;
}

float AngleToSignedTangent(float value, float limitMin, float limitMax, float sgn)
{
    const float h = std::clamp(WrapAngle(ValueToAngle(value, limitMin, limitMax)) / 2.f, -kHalfAngleLimit,
                               kHalfAngleLimit);
    return math::FastSin(h) / math::FastCos(h) * math::SignOf(sgn);
}

// A w nearer to 0 than 1e-6, as at a half turn, becomes 1e-6 so the tangents stay finite.
float GuardedW(float w)
{
    return std::fabs(w) < 1e-6f ? 1e-6f : w;
}

// The twist (tx, 0, 0, 1) and the swing (0, ty, tz, 1) multiplied out. The cross terms change sign
// with the order: swing * twist in the first case, twist * swing in the second.
float4 TangentsToRotation(std::int32_t type, float tx, float ty, float tz)
{
    switch (type)
    {
    case kSwingThenTwist: return math::QuatNormalize({tx, ty + tx * tz, tz - tx * ty, 1.f});
    case kTwistThenSwing: return math::QuatNormalize({tx, ty - tx * tz, tz + tx * ty, 1.f});
    default: return math::QuatNormalize({tx, ty, tz, 1.f});
    }
}

// Solves those products for the tangents. In the first order, tx 1, ty 0.5 and tz 0 arrive as u 1,
// v 0.5, k -0.5; n is 2, so ty is (0.5 + 0.5) / 2 = 0.5 and tz is 0 again.
float4 RotationToTangents(std::int32_t type, const float4& q)
{
    const float d = GuardedW(q.w);
    const float u = q.x / d, v = q.y / d, k = q.z / d;
    const float n = 1.f + u * u;
    switch (type)
    {
    case kSwingThenTwist: return {u, (v - k * u) / n, (k + v * u) / n, 0.f};
    case kTwistThenSwing: return {u, (v + k * u) / n, (k - v * u) / n, 0.f};
    default: return {u, v, k, 0.f};
    }
}

float4 EulerToRotation(const float4& angles)
{
    const float hx = angles.x / 2.f, hy = angles.y / 2.f, hz = angles.z / 2.f;
    const float cx = math::FastCos(hx), sx = math::FastSin(hx);
    const float cy = math::FastCos(hy), sy = math::FastSin(hy);
    const float cz = math::FastCos(hz), sz = math::FastSin(hz);
    return math::Mul(kAxisSignTable[0], {cz * sx * cy, sx * sz * cy, cx * sz * cy, cx * cz * cy}) +
           math::Mul(kAxisSignTable[1], {sy * cx * sz, sy * cx * cz, sy * cz * sx, sy * sx * sz});
}

float4 RotationToEuler(const float4& r)
{
    const float x = r.x, y = r.y, z = r.z, w = r.w;
    const float p = 2.f * (w * y - x * z);
    if (p * p < 0.99999595f)
        return {math::FastAtan2(2.f * (y * z + w * x), w * w - x * x - y * y + z * z), math::FastAsin(p),
                math::FastAtan2(2.f * (x * y + w * z), w * w + x * x - y * y - z * z), 0.f};
    // Near a quarter turn of y only one combination of x and z is left, so z reads 0 and x carries
    // it: at +pi/2, x 0.5 with z 0.2 comes back as x 0.3.
    const float a = 2.f * w * y, b = 2.f * x * z, c = 2.f * w * z, d = 2.f * x * y;
    return {math::FastAtan2(2.f * (b * c + a * d), a * a - b * b + c * c - d * d),
            math::FastAsin(std::clamp(p, -1.f, 1.f)), 0.f, 0.f};
}
} // namespace

// Each side of 0 has its own limit: with -0.5 and 1.2, a value of -1 gives -0.5 and 0.5 gives 0.6.
// A limit of 0 locks its side at 0.
float ValueToAngle(float value, float limitMin, float limitMax)
{
    if (value < 0.f)
        return limitMin < 0.f ? std::fabs(limitMin) * value : limitMin > 0.f ? value : 0.f;
    return limitMax > 0.f ? limitMax * value : limitMax < 0.f ? value : 0.f;
}

float AngleToValue(float angle, float limitMin, float limitMax)
{
    if (angle < 0.f)
        return limitMin < 0.f ? angle / std::fabs(limitMin) : limitMin > 0.f ? angle : 0.f;
    return limitMax > 0.f ? angle / limitMax : limitMax < 0.f ? angle : 0.f;
}

float4 JointRotationToAngles(const Skeleton* skeleton, const SkeletonPose* pose, std::int32_t node)
{
    const float4 q = pose->m_X[node].q;
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        const float d = GuardedW(q.w);
        return {q.x / d, q.y / d, q.z / d, 0.f};
    }
    const float4 r = math::QuatNormalize(math::QuatMul(math::QuatMul(math::QuatConj(axes->preQ), q), axes->postQ));
    float4 angles;
    if (axes->type == kEulerAngles)
    {
        angles = RotationToEuler(r);
    }
    else
    {
        const float4 t = RotationToTangents(axes->type, r);
        angles = {2.f * std::atan(t.x * math::SignOf(axes->sgn.x)), 2.f * std::atan(t.y * math::SignOf(axes->sgn.y)),
                  2.f * std::atan(t.z * math::SignOf(axes->sgn.z)), 0.f};
    }
    return {AngleToValue(angles.x, axes->limitMin.x, axes->limitMax.x),
            AngleToValue(angles.y, axes->limitMin.y, axes->limitMax.y),
            AngleToValue(angles.z, axes->limitMin.z, axes->limitMax.z), 0.f};
}

const Axes* NodeAxes(const Skeleton* skeleton, std::int32_t node)
{
    // Only a negative index means no axes; the upper bound is not tested here.
    const std::int32_t index = skeleton->m_Node[node].m_AxesId;
    return index < 0 ? nullptr : &skeleton->m_AxesArray[index];
}

float4 NodePostQ(const Skeleton* skeleton, std::int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    return axes != nullptr ? axes->postQ : math::QuatIdentity();
}

void JointAnglesToRotation(const Skeleton* skeleton, SkeletonPose* pose, const float4& angles, std::int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        pose->m_X[node].q = math::QuatNormalize({angles.x, angles.y, angles.z, 1.f});
        return;
    }
    float4 q;
    if (axes->type == kEulerAngles)
    {
        q = EulerToRotation(angles);
    }
    else
    {
        const float tx = AngleToSignedTangent(angles.x, axes->limitMin.x, axes->limitMax.x, axes->sgn.x);
        const float ty = AngleToSignedTangent(angles.y, axes->limitMin.y, axes->limitMax.y, axes->sgn.y);
        const float tz = AngleToSignedTangent(angles.z, axes->limitMin.z, axes->limitMax.z, axes->sgn.z);
        q = TangentsToRotation(axes->type, tx, ty, tz);
    }
    pose->m_X[node].q =
        math::QuatNormalize(math::QuatMul(math::QuatMul(axes->preQ, q), math::QuatConj(axes->postQ)));
}

void AlignBoneAxis(const Skeleton* skeleton, const float4& reference, float4& rotation, std::int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const float4 a = math::QuatNormalize(math::QuatMul(reference, axes->postQ));
    const float4 b = math::QuatNormalize(math::QuatMul(rotation, axes->postQ));
    const float4 u = math::QuatRotate(a, {1.f, 0.f, 0.f, 0.f});
    const float4 v = math::QuatRotate(b, {1.f, 0.f, 0.f, 0.f});
    // Shortest turn from v to u: adding the product of the lengths to w halves the angle. At 90
    // degrees the cross has length 1 and w is 1, which normalizes to a 45 degree half angle.
    float4 r = math::Cross(v, u);
    r.w = math::Dot(u, v) + std::sqrt(math::Dot(u, u) * math::Dot(v, v));
    rotation = math::QuatNormalize(math::QuatMul(r, rotation));
}
} // namespace rotavex
