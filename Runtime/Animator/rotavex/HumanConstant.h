#pragma once
// The human description an avatar carries: which skeleton node stands for
// each human bone, the skeleton and its default pose, the finger bone
// mapping of each hand, the bone masses that weigh the body frame, and the
// scale, twist, stretch and feet-spacing values the retargeting and IK
// passes read. Part of an avatar's constant image (self-relative pointers,
// laid out by whoever builds the avatar), shared read-only by every
// Animator and job that evaluates it. Nothing here checks its contents:
// the builder of the avatar maps every limb, spine and hips bone.

#include "Runtime/Animator/rotavex/HumanTables.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Serialization/OffsetPtr.h"

#include <cstdint>

namespace rotavex
{
// The finger bones of one hand: skeleton node of phalanx p of finger f at
// 3f + p, -1 where the avatar has no such bone.
struct HandConstant
{
    static constexpr std::uint32_t kBoneCount = kFingerCount * kPhalanxCount;
    std::int32_t m_FingerBoneIndex[kBoneCount];
};

struct alignas(16) HumanConstant
{
    // Body frame of the reference pose; only its rotation is read.
    xform m_ReferenceBodyX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    OffsetPtr<HandConstant> m_LeftHand;
    OffsetPtr<HandConstant> m_RightHand;
    // Skeleton node of each human bone, -1 when the bone is not mapped.
    std::int32_t m_BoneToNode[kHumanBoneCount];
    float m_BoneMass[kHumanBoneCount];
    // Normalised human lengths times the scale give skeleton lengths.
    float m_Scale;
    float m_UpperArmTwist;
    float m_ForearmTwist;
    float m_UpperLegTwist;
    float m_LowerLegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    // Sideways offset of each foot goal when foot IK is on, in human scale.
    float m_FeetSpacing;
    std::uint8_t m_HasLeftHand;
    std::uint8_t m_HasRightHand;
    std::uint8_t m_HasTDoF;
};

// A human counts only when its skeleton has nodes.
inline bool HumanHasSkeleton(const HumanConstant* human)
{
    return human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_Count > 0;
}
} // namespace rotavex
