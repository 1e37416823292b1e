#pragma once
// The five records an Animator evaluates its avatar through, and the
// per-node output of mixing and pose playables:
// - AvatarConstant: what the avatar is (skeleton, default pose, human,
//   the node maps between human and avatar skeletons, the root-motion
//   node). Its skeletons, poses and human belong to whoever supplied them;
//   only its three index arrays are its own.
// - AvatarInput: set before each evaluation.
// - AvatarMemory: what survives from frame to frame.
// - AvatarOutput: what one evaluation produces.
// - AvatarWorkspace: scratch poses of the humanoid steps.
// Each is made and released through one rotavex::memory::Allocator;
// destroys ignore null, and a failed allocation leaves its field null. The
// records belong to one Animator and are used by its evaluation job; the
// constant is shared read-only.

#include "Runtime/Animator/rotavex/HumanConstant.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Serialization/OffsetPtr.h"

#include <cstdint>

namespace rotavex
{
namespace memory
{
class Allocator;
}
struct MotionRecord;
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;

struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    // Local transforms of the nodes nothing animates.
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_AvatarExtraPose;
    std::uint32_t m_AvatarIdCount = 0;
    OffsetPtr<std::uint32_t> m_AvatarIdArray;
    OffsetPtr<HumanConstant> m_HumanDescription;
    std::uint32_t m_HumanToAvatarCount = 0;
    // Per human skeleton node, the avatar node of the same id (-1 none).
    OffsetPtr<std::int32_t> m_HumanToAvatarIndices;
    std::uint32_t m_AvatarToHumanCount = 0;
    // Per avatar node, the human node mapped onto it (-1 none).
    OffsetPtr<std::int32_t> m_AvatarToHumanIndices;
    // Node that carries root motion for a generic avatar; -1 none.
    std::int32_t m_MotionNodeIndex = -1;
    xform m_MotionNodeX;
    OffsetPtr<Skeleton> m_MotionSkeleton;
    OffsetPtr<SkeletonPose> m_MotionSkeletonPose;
    std::uint32_t m_MotionToAvatarCount = 0;
    OffsetPtr<std::int32_t> m_MotionToAvatarIndices;
};

struct AvatarInput
{
    float deltaTime = 0.f;
    // Match target read by the clip evaluation.
    std::int32_t targetIndex = -1;
    float targetTime = 1.f;
    float feetPivotWeight = 1.f;
    std::uint8_t linearVelocityBlending = 0;
    // Whether an evaluated clip asked for foot IK.
    std::uint8_t footIK = 0;
};

struct alignas(16) AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    math::float4 m_Pivot;
    // Where the pivot lies between the left foot (0) and the right (1).
    float m_PivotWeight = 0.5f;
    std::uint8_t m_FirstEval = 1;
    std::uint8_t m_SkeletonPoseOutputReady = 0;
};

struct AvatarOutput
{
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;
    SkeletonPose* skeletonPose = nullptr;
    // Only for an Animator without a transform hierarchy.
    MatrixPose* matrixPose = nullptr;
    MotionRecord* motion = nullptr;
    HumanPose* humanPoseBase = nullptr;
    HumanPose* humanPose = nullptr;
    // The mask's flags are all 0, as the last evaluation left them: the
    // mask serves only within an evaluation, so the next needs neither read
    // nor clear it. False for a mask not yet evaluated into.
    bool maskClear = false;
};

struct AvatarWorkspace
{
    // Local, global and third pose of the human skeleton; null without a
    // human.
    SkeletonPose* localPose = nullptr;
    SkeletonPose* globalPose = nullptr;
    SkeletonPose* scratchPose = nullptr;
    std::uint8_t computeHints = 0;
    std::uint8_t ikPass = 0;
    std::uint8_t writePending = 0;
};

struct NodeOutput
{
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;
    MotionRecord* motion = nullptr;
    HumanPose* humanPose = nullptr;
    HumanPose* humanPoseBase = nullptr;
};

// Whether the avatar carries a human the humanoid steps can work on.
bool AvatarHasHuman(const AvatarConstant* constant);
const HumanConstant* GetAvatarHuman(const AvatarConstant* constant);

// Any pointer may be null (the empty constant has none of them); a
// motionNodeIndex other than -1 without a human needs the motion skeleton.
AvatarConstant* CreateAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose,
                                     const SkeletonPose* extraPose, const HumanConstant* human,
                                     const Skeleton* motionSkeleton, std::int32_t motionNodeIndex,
                                     const xform& motionNodeX, memory::Allocator& alloc);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc);

AvatarInput* CreateAvatarInput(memory::Allocator& alloc);
AvatarMemory* CreateAvatarMemory(memory::Allocator& alloc);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& alloc);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& alloc);

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool hasTransformHierarchy,
                                 memory::Allocator& alloc);
// The caller releases earlier values first.
ValueArrayMask* BindAvatarOutputValues(AvatarOutput* output, bool withMotion, const ValueArrayConstant* valueConstant,
                                       memory::Allocator& alloc);
void ReleaseAvatarOutputValues(AvatarOutput* output, memory::Allocator& alloc);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& alloc);

NodeOutput* CreateNodeOutput(const ValueArrayConstant* valueConstant, bool withMotion, bool human, bool noBasePose,
                             memory::Allocator& alloc);
void DestroyNodeOutput(NodeOutput* output, memory::Allocator& alloc);
// Values and mask by the shorter of each pair of arrays; the human poses
// through humanMask, the base pose only when the destination has one.
void CopyNodeOutput(const NodeOutput* source, NodeOutput* destination, bool withMotion, bool human,
                    const HumanPoseMask& humanMask);
// Whether output has what CreateNodeOutput would give for the shape of
// like (the counts of its values and mask) and these flags.
bool NodeOutputFits(const NodeOutput& output, const NodeOutput& like, bool withMotion, bool human, bool noBasePose);
// Back to what CreateNodeOutput gave: values at their start, nothing
// written, motion at its start, human poses cleared.
void ResetNodeOutput(NodeOutput& output);

// The start state: every transform identity, every value and weight 0.
void InitMotionRecord(MotionRecord& record);

// Stored avatar constants name the skeleton fields m_Skeleton and
// m_SkeletonPose. Animation start-up, main thread.
void RegisterAvatarConstantConversion();
} // namespace rotavex
