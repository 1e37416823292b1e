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
} // namespace rotavex
