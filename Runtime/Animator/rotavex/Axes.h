#pragma once
// Joint axes: how a humanoid node's local rotation maps to up to three
// angles in the joint's own frame, scaled by its range of motion (a value of
// -1 at the lower limit, +1 at the upper; not clamped). Pure functions; any
// thread. A node without axes reads its rotation as half-angle tangents.

#include "Runtime/Animator/rotavex/Math.h"

#include <cstdint>

namespace rotavex
{
struct Skeleton;
struct SkeletonPose;

struct alignas(16) Axes
{
    math::float4 preQ{0.f, 0.f, 0.f, 1.f};
    math::float4 postQ{0.f, 0.f, 0.f, 1.f};
    math::float4 sgn{1.f, 1.f, 1.f, 1.f};
    math::float4 limitMin{0.f, 0.f, 0.f, 0.f};
    math::float4 limitMax{0.f, 0.f, 0.f, 0.f};
    float length = 1.f;
    std::int32_t type = 0;
};

enum AxesType : std::int32_t
{
    kSwingThenTwist = 1,
    kTwistThenSwing = 2,
    kEulerAngles = 3,
};

// The per-component sign vectors of the Euler combination (entries 0 and 1)
// and of the human pose mirroring, which uses the same values.
constexpr math::float4 kAxisSignTable[12] = {
    {1, 1, 1, 1}, {-1, 1, -1, 1}, {1, 1, 1, 1},  {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
    {1, 1, 1, 1}, {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1},  {1, -1, 1, 1}, {1, 1, 1, -1}};

// A node's axes, null for a node without them; its post rotation, the
// identity for a node without axes.
const Axes* NodeAxes(const Skeleton* skeleton, std::int32_t node);
math::float4 NodePostQ(const Skeleton* skeleton, std::int32_t node);

// Range mapping of one component between a value and an angle in radians.
float ValueToAngle(float value, float limitMin, float limitMax);
float AngleToValue(float angle, float limitMin, float limitMax);

math::float4 JointRotationToAngles(const Skeleton* skeleton, const SkeletonPose* pose, std::int32_t node);
void JointAnglesToRotation(const Skeleton* skeleton, SkeletonPose* pose, const math::float4& angles,
                           std::int32_t node);
// Turns rotation (a global rotation of node) so the bone axis lies along
// reference's; nodes without axes are left alone.
void AlignBoneAxis(const Skeleton* skeleton, const math::float4& reference, math::float4& rotation,
                   std::int32_t node);
} // namespace rotavex
