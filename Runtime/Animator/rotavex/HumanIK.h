#pragma once
// The two passes that adjust a humanoid skeleton pose after retargeting:
// look-at and limb goals (HumanSolveIK), and the twist passed down the
// limb bones (HumanApplyLimbTwists). Pure functions over one Animator's
// poses and a read-only human; any thread.

namespace rotavex
{
struct HumanConstant;
struct HumanPose;
struct SkeletonPose;

// global must be the global pose of local on entry; scratch is working
// space.
//
// FIXME: not built yet; it leaves every pose as it is.
void HumanSolveIK(const HumanConstant* human, const HumanPose& pose, SkeletonPose* local, SkeletonPose* global,
                  SkeletonPose* scratch);
// FIXME: not built yet; it leaves every pose as it is.
void HumanApplyLimbTwists(const HumanConstant* human, SkeletonPose* local, SkeletonPose* scratch);
} // namespace rotavex
