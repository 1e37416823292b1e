#pragma once
// The two passes that adjust a humanoid skeleton pose after retargeting:
// look-at and limb goals (HumanSolveIK), and the twist passed down the
// limb bones (HumanApplyLimbTwists). Pure functions over one Animator's
// poses and a read-only human; any thread.

#include "Runtime/Animator/rotavex/Math.h"

namespace rotavex
{
struct HumanConstant;
struct HumanPose;
struct SkeletonPose;

// The look-at target brought within the cone the clamp weight allows
// around the head's look direction (weight 1 keeps it straight ahead, 0
// lets it anywhere).
math::float4 LookAtConeTarget(const HumanConstant* human, const SkeletonPose* global, const math::float4& target,
                              float clampWeight);
// global must be the global pose of local on entry; scratch is working
// space.
void HumanSolveIK(const HumanConstant* human, const HumanPose& pose, SkeletonPose* local, SkeletonPose* global,
                  SkeletonPose* scratch);
void HumanApplyLimbTwists(const HumanConstant* human, SkeletonPose* local, SkeletonPose* scratch);
} // namespace rotavex
