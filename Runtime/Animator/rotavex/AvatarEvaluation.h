#pragma once
// The steps an Animator's evaluation runs on its avatar records after the
// graph has written its output: the feet pivot and its root-motion
// correction, root motion composed into the avatar transform, the
// humanoid retarget, IK and skeleton write, and the transfers of
// transforms between skeleton poses and generic values.
//
// The humanoid steps (feet pivot, retarget, IK, skeleton write) do nothing
// for an avatar without a human. Nothing allocates or reports errors;
// callers keep the preconditions: every human node maps to an avatar node,
// every node handed to a chain transfer has a binding, and value indices
// lie inside the value array. Runs inside one Animator's evaluation job;
// the constant is shared read-only, the other records are that Animator's.

#include "Runtime/Animator/rotavex/Avatar.h"

#include <cstdint>

namespace rotavex
{
struct ValueArray;

// Value indices of one bound transform, -1 where a component has no value.
struct TransformBinding
{
    std::int32_t position = -1;
    std::int32_t rotation = -1;
    std::int32_t scale = -1;
};

enum class Foot : std::uint8_t
{
    Left,
    Right
};

// Measures the feet speeds, keeps the pivot between the feet goals and,
// once a pivot exists (m_FirstEval clear), corrects the frame's root motion
// so the old pivot stays put.
void ComputeFeetPivot(const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory,
                      AvatarWorkspace* workspace, AvatarOutput* output);
// m_AvatarX composed with the frame's root motion, its translation in human
// scale for an avatar with a human. Every avatar.
void ApplyRootMotionToAvatarX(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                              AvatarMemory* memory, AvatarWorkspace* workspace);
// The evaluated human pose into the human skeleton's local pose; IK and
// look-at weights cleared for the frame, the foot goals placed when foot IK
// was asked for. baseIsCurrent: the base pose takes the evaluated one.
void RetargetHumanPose(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                       AvatarMemory* memory, AvatarWorkspace* workspace, bool baseIsCurrent);
// A foot goal at full weight, moved sideways by the feet spacing.
void PlaceFootGoal(Foot foot, const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory,
                   AvatarWorkspace* workspace, AvatarOutput* output);
// Hints and the IK solve when they are wanted, the foot goals kept for the
// next frame, the weights cleared.
void EvaluateHumanIK(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                     AvatarMemory* memory, AvatarWorkspace* workspace, bool computeHints);
// The twist pass, then the human skeleton pose scattered into the avatar
// skeleton pose with the avatar transform at node 0.
void WriteHumanSkeletonPose(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                            AvatarMemory* memory, AvatarWorkspace* workspace);

// Nodes first to the last from the values their bindings name, the default
// pose elsewhere; a node whose skip entry is not -1 stays.
void ValuesToPose(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                  const TransformBinding* bindings, SkeletonPose* out, const std::int32_t* skip, std::uint32_t first);
// The chain from below stop down to node, read through nodeToBinding; the
// default pose is indexed by binding, out by node. Node -1 or equal to
// stop does nothing.
void ValuesToPoseChain(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                       const TransformBinding* bindings, const std::int32_t* nodeToBinding, SkeletonPose* out,
                       std::int32_t node, std::int32_t stop);
void PoseChainToValues(const Skeleton* skeleton, const SkeletonPose* pose, const TransformBinding* bindings,
                       const std::int32_t* nodeToBinding, ValueArray* values, std::int32_t node, std::int32_t stop);
// Pose entry i to the values of binding i.
void PoseToValuesByBinding(std::uint32_t count, const SkeletonPose* pose, const TransformBinding* bindings,
                           ValueArray* values);
} // namespace rotavex
