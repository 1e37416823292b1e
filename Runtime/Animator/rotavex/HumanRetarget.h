#pragma once
// Turning a muscle-space human pose into a pose of the avatar's human
// skeleton, and the knee and elbow hint points the limb solver aims at.
// Pure functions over caller-owned poses and a read-only human; any
// thread. Bone and goal indices are trusted.

#include "Runtime/Animator/rotavex/Math.h"

#include <cstdint>

namespace rotavex
{
struct HumanConstant;
struct HumanPose;
struct SkeletonPose;
struct xform;

// The point that stands for a bone in the centre of mass, in a global
// pose.
math::float4 ComputeBodyPartCentre(const HumanConstant* human, const SkeletonPose* global, std::uint32_t bone);
// The body frame's rotation relative to the reference pose's.
math::float4 ComputeBodyRotation(const HumanConstant* human, const SkeletonPose* global);
// The mass-weighted centre of the mapped bones and the body rotation.
xform ComputeBodyXform(const HumanConstant* human, const SkeletonPose* global);
// The muscles of an unmapped neck, chest or shoulder onto the bones that
// stand in for it, in place.
void FoldMissingBoneMuscles(const HumanConstant* human, HumanPose& pose);
void ApplyBoneMuscles(const HumanConstant* human, const HumanPose& pose, SkeletonPose* local, std::uint32_t bone);
void ApplyBodyMuscles(const HumanConstant* human, const HumanPose& pose, SkeletonPose* local);
// Moves the spine, neck, leg and shoulder nodes by the translation degrees
// of freedom; global is scratch.
void ApplyTranslationDoFs(const HumanConstant* human, const HumanPose& pose, SkeletonPose* local,
                          SkeletonPose* global);

// Fills local (and, as scratch, global) from pose, placed by root; goals
// and final muscles come from goalPose when it is given. work receives the
// pose with its root and goals in the space of node 0.
void RetargetHumanPoseToSkeleton(const HumanConstant* human, const HumanPose& pose, const HumanPose* goalPose,
                                 const xform& root, HumanPose& work, SkeletonPose* local, SkeletonPose* global);

// The hint of goal 0-3 in a global pose: the elbow for a hand, a point a
// quarter of the human scale along the foot frame's -Y from the knee for a
// foot.
math::float4 ComputeGoalHintPosition(const HumanConstant* human, const SkeletonPose* global, std::uint32_t goal);
} // namespace rotavex
