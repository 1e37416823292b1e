#pragma once
// The solvers the humanoid IK and twist passes run on one limb or chain of
// an avatar skeleton: stretching a limb toward a goal out of reach, the
// analytic two-bone solve, the turn toward an elbow or knee hint, the twist
// passed down a limb, the end bone set to its goal rotation with its twist
// handed to the mid bone, and the weighted aim rotation of the look-at.
// Pure functions over one Animator's poses and a read-only skeleton or
// human; any thread. Node and bone indices are trusted: callers pass limb
// bones, which every human maps.

#include "Runtime/Animator/rotavex/Math.h"

#include <cstdint>

namespace rotavex
{
struct HumanConstant;
struct Skeleton;
struct SkeletonPose;
struct xform;

// The global pose must be current for top, mid and end in each of these.
void LimbStretch(const Skeleton* skeleton, std::int32_t top, std::int32_t mid, std::int32_t end,
                 const math::float4& goal, float stretch, SkeletonPose* local, const SkeletonPose* global);
// A limb whose segments lie on one line once its middle joint is reset
// has no bend axis: it is left as it was.
void SolveTwoBoneLimb(const Skeleton* skeleton, std::int32_t top, std::int32_t mid, std::int32_t end,
                      const xform& goal, SkeletonPose* local, SkeletonPose* global, float weight);
void ApplyLimbHint(const Skeleton* skeleton, std::int32_t top, std::int32_t mid, std::int32_t end,
                   const math::float4& hint, SkeletonPose* local, SkeletonPose* global, float hintWeight,
                   float straightFraction);

// The twist of a node's local rotation about its joint frame's X axis, in
// degrees.
float JointTwistDegrees(const Skeleton* skeleton, const math::float4& localRotation, std::int32_t node);
void DistributeBoneTwist(const HumanConstant* human, SkeletonPose* local, SkeletonPose* scratch, std::int32_t bone,
                         std::int32_t childBone, float factor);
void SetEndBoneGoalRotation(const HumanConstant* human, const math::float4& goalRotation, std::uint32_t goal,
                            SkeletonPose* local, const SkeletonPose* global, SkeletonPose* scratch);
void HandOverEndTwist(const HumanConstant* human, SkeletonPose* local, SkeletonPose* scratch, std::int32_t midBone,
                      std::int32_t endBone, float thresholdDegrees);
math::float4 ComputeAimRotation(const math::float4& pivot, const math::float4& origin, const math::float4& viewRotation,
                                const math::float4& axis, const math::float4& target, float weight);
} // namespace rotavex
