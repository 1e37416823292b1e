#pragma once
// The human pose as a clip stores it: the root, the look-at target, the four
// limb goals, both hands and the muscle and translation degrees of freedom.
// Plain records made in place (inside a clip's runtime block too); the
// defaults are the animator's neutral pose: identity transforms, zero
// weights and zero muscle values. Any thread.

#include "Runtime/Animator/rotavex/Skeleton.h"

#include <cstdint>

namespace rotavex
{
// The 96-bit set of the human pose's parts that a layer affects.
struct HumanPoseMask
{
    std::uint32_t word0 = 0;
    std::uint32_t word1 = 0;
    std::uint32_t word2 = 0;

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
        transfer.Transfer(word2, "word2");
    }
};

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.f;
    float m_WeightR = 0.f;
    math::float4 m_HintT;
    float m_HintWeightT = 0.f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct HandPose
{
    static constexpr std::uint32_t kDoFCount = 20;

    xform m_GrabX;
    float m_DoFArray[kDoFCount] = {};
    float m_Override = 0.f;
    float m_CloseOpen = 0.f;
    float m_InOut = 0.f;
    float m_Grab = 0.f;

    static const char* GetTypeString() { return "HandPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct HumanPose
{
    static constexpr std::uint32_t kGoalCount = 4;
    static constexpr std::uint32_t kDoFCount = 52;
    static constexpr std::uint32_t kTDoFCount = 7;

    xform m_RootX;
    math::float4 m_LookAtPosition;
    math::float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kDoFCount] = {};
    math::float4 m_TDoFArray[kTDoFCount];

    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
// The mask of every part: root, 52 muscles, 4 goals, both hands, 7 TDoFs.
HumanPoseMask FullHumanPoseMask();
// Bit k is bit (k mod 32) of word k / 32.
bool HasHumanPoseMaskBit(const HumanPoseMask& mask, std::uint32_t bit);
std::uint32_t MaskHasLeftFootGoal(const HumanPoseMask& mask);
std::uint32_t MaskHasRightFootGoal(const HumanPoseMask& mask);

// Identity grab transform, every finger and extra value 0.
void ResetHandPose(HandPose& hand);
void CopyHandFingers(const HandPose& source, HandPose& destination);
// Sets the local rotations of a hand's finger bones in pose from the
// finger values: boneIndex holds the node of phalanx p of finger f at
// 3f + p, and a negative entry skips that phalanx. Translation and scale
// stay.
void ApplyHandPose(const std::int32_t* boneIndex, const Skeleton* skeleton, const HandPose& hand,
                   SkeletonPose* pose);

// The whole record to its neutral state (what construction gives).
void ClearHumanPose(HumanPose& pose);
// The animated values (root and goal transforms, muscles, fingers, TDoFs)
// to neutral; weights, hints, look-at and hand extras stay.
void ResetHumanPoseValues(HumanPose& pose);
// A pose to accumulate weighted poses into: zero values and rotations of
// (0, 0, 0, 0), which only the accumulation makes valid.
void ClearHumanPoseAccumulator(HumanPose& pose);
// The animated values; with bit 0 of flags the root and goal transforms
// stay the destination's.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, std::uint32_t flags);
// The parts the mask selects from the source, neutral values elsewhere.
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
// Sets neutral, in place, the parts the mask does not select.
void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask);
} // namespace rotavex
