/*
 * Resets, copies and masks human poses, and turns finger values into joint rotations. One bit
 * numbering covers the maskable parts, and SelectParts applies it for both the masked copy and the
 * in-place mask, which differ in whether a source is given. These operations handle the animated
 * values; goal weights, hints, the look-at target and the hand extras are left alone except by the
 * full resets. A pose cleared as an accumulator holds zero rotations and is not usable until
 * accumulation has been finished.
 */
#include "Runtime/Animator/rotavex/HumanPose.h"

#include "Runtime/Animator/rotavex/Axes.h"
#include "Runtime/Animator/rotavex/HumanTables.h"

#include <algorithm>
#include <iterator>

namespace rotavex
{
namespace
{
// The ranges follow on without gaps: root 0, 52 muscles at 1 to 52, four goals at 53 to 56, the
// hands at 57 and 58, seven TDoFs at 59 to 65. Changing a count in HumanPose moves the later
// starts.
constexpr std::uint32_t kRootBit = 0;
constexpr std::uint32_t kFirstMuscleBit = 1;
constexpr std::uint32_t kFirstGoalBit = 53;
constexpr std::uint32_t kLeftHandBit = 57;
constexpr std::uint32_t kRightHandBit = 58;
constexpr std::uint32_t kFirstTDoFBit = 59;

xform Identity()
{
    return xform{};
}

xform AccumulatorTransform()
{
    xform x;
    // Weighted rotations are summed onto this, so it has to start at zero; an identity would add
    // an unweighted share of its own.
    x.q = math::float4{0.f, 0.f, 0.f, 0.f};
    return x;
}

void ClearFingers(HandPose& hand)
{
    std::fill(std::begin(hand.m_DoFArray), std::end(hand.m_DoFArray), 0.f);
}

void ClearValues(HumanPose& pose)
{
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.f);
    ClearFingers(pose.m_LeftHandPose);
    ClearFingers(pose.m_RightHandPose);
    std::fill(std::begin(pose.m_TDoFArray), std::end(pose.m_TDoFArray), math::float4{});
}

// Part by part: from the source when selected (or no source), else neutral.
void SelectParts(HumanPose& destination, const HumanPose* source, const HumanPoseMask& mask)
{
    auto pick = [&](std::uint32_t bit, auto& target, const auto& from, const auto& neutral) {
        // Three outcomes: an unselected part becomes neutral, a selected one is copied from the
        // source, and without a source it stays as it is.
        if (!HasHumanPoseMaskBit(mask, bit))
            target = neutral;
        else if (source != nullptr)
            target = from;
    };
    // Without a source this refers to the destination merely to give pick something to bind to; it
    // is not read in that case.
    const HumanPose& from = source != nullptr ? *source : destination;
    pick(kRootBit, destination.m_RootX, from.m_RootX, Identity());
    for (std::uint32_t m = 0; m < HumanPose::kDoFCount; ++m)
        pick(kFirstMuscleBit + m, destination.m_DoFArray[m], from.m_DoFArray[m], 0.f);
    for (std::uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
        pick(kFirstGoalBit + g, destination.m_GoalArray[g].m_X, from.m_GoalArray[g].m_X, Identity());
    const HandPose* hands[2] = {&from.m_LeftHandPose, &from.m_RightHandPose};
    HandPose* targets[2] = {&destination.m_LeftHandPose, &destination.m_RightHandPose};
    for (std::uint32_t h = 0; h < 2; ++h)
    {
        // One bit stands for a whole hand, so its twenty finger values are kept or cleared
        // together.
        if (!HasHumanPoseMaskBit(mask, h == 0 ? kLeftHandBit : kRightHandBit))
            ClearFingers(*targets[h]);
        else if (source != nullptr)
            CopyHandFingers(*hands[h], *targets[h]);
    }
    for (std::uint32_t t = 0; t < HumanPose::kTDoFCount; ++t)
        pick(kFirstTDoFBit + t, destination.m_TDoFArray[t], from.m_TDoFArray[t], math::float4{});
}
} // namespace

bool HasHumanPoseMaskBit(const HumanPoseMask& mask, std::uint32_t bit)
{
    const std::uint32_t words[3] = {mask.word0, mask.word1, mask.word2};
    // Bit 57 is word 1, shift 25. bit must stay below 96, or the index runs past the three words.
    return ((words[bit / 32] >> (bit % 32)) & 1u) != 0;
}

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    // Bits 64 and 65, the last two TDoFs; the bits above them select nothing.
    mask.word2 = 3u;
    return mask;
}

std::uint32_t MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return HasHumanPoseMaskBit(mask, kFirstGoalBit) ? 1u : 0u;
}

std::uint32_t MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return HasHumanPoseMaskBit(mask, kFirstGoalBit + 1) ? 1u : 0u;
}

void ResetHandPose(HandPose& hand)
{
    hand.m_GrabX = Identity();
    ClearFingers(hand);
    hand.m_Override = 0.f;
    hand.m_CloseOpen = 0.f;
    hand.m_InOut = 0.f;
    hand.m_Grab = 0.f;
}

void CopyHandFingers(const HandPose& source, HandPose& destination)
{
    std::copy(std::begin(source.m_DoFArray), std::end(source.m_DoFArray), std::begin(destination.m_DoFArray));
}

void ApplyHandPose(const std::int32_t* boneIndex, const Skeleton* skeleton, const HandPose& hand,
                   SkeletonPose* pose)
{
    for (std::uint32_t f = 0; f < kFingerCount; ++f)
    {
        // Value 0 drives the proximal z angle and value 1 its spread in y; values 2 and 3 drive z
        // of the next two phalanges. Finger 2, phalanx 1 reads bone slot 3 * 2 + 1 = 7.
        const float* dof = hand.m_DoFArray + kFingerDoFCount * f;
        // Only the proximal phalanx spreads; no phalanx twists.
        const math::float4 angles[kPhalanxCount] = {
            {0.f, dof[1], dof[0], 0.f}, {0.f, 0.f, dof[2], 0.f}, {0.f, 0.f, dof[3], 0.f}};
        for (std::uint32_t p = 0; p < kPhalanxCount; ++p)
        {
            const std::int32_t bone = boneIndex[kPhalanxCount * f + p];
            if (bone >= 0)
                JointAnglesToRotation(skeleton, pose, angles[p], bone);
        }
    }
}

void ClearHumanPose(HumanPose& pose)
{
    pose.m_RootX = Identity();
    pose.m_LookAtPosition = math::float4{};
    pose.m_LookAtWeight = math::float4{};
    for (HumanGoal& goal : pose.m_GoalArray)
        goal = HumanGoal{};
    ResetHandPose(pose.m_LeftHandPose);
    ResetHandPose(pose.m_RightHandPose);
    ClearValues(pose);
}

void ResetHumanPoseValues(HumanPose& pose)
{
    pose.m_RootX = Identity();
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = Identity();
    ClearValues(pose);
}

void ClearHumanPoseAccumulator(HumanPose& pose)
{
    // Follow with AccumulateHumanPose for each source and then FinishHumanPoseAccumulation, which
    // normalises the rotations.
    pose.m_RootX = AccumulatorTransform();
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = AccumulatorTransform();
    ClearValues(pose);
}

void CopyHumanPose(HumanPose& destination, const HumanPose& source, std::uint32_t flags)
{
    // Goal weights and hints are not copied whatever the flag says; it governs just the
    // transforms.
    if ((flags & 1u) == 0)
    {
        destination.m_RootX = source.m_RootX;
        for (std::uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
            destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
    }
    std::copy(std::begin(source.m_DoFArray), std::end(source.m_DoFArray), std::begin(destination.m_DoFArray));
    CopyHandFingers(source.m_LeftHandPose, destination.m_LeftHandPose);
    CopyHandFingers(source.m_RightHandPose, destination.m_RightHandPose);
    std::copy(std::begin(source.m_TDoFArray), std::end(source.m_TDoFArray), std::begin(destination.m_TDoFArray));
}

void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    const HumanPoseMask full = FullHumanPoseMask();
    // A shortcut for the exact full mask. A mask with further high bits set takes the slower path
    // below and gets the same result.
    if (mask.word0 == full.word0 && mask.word1 == full.word1 && mask.word2 == full.word2)
    {
        CopyHumanPose(destination, source, 0);
        return;
    }
    SelectParts(destination, &source, mask);
}

void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask)
{
    SelectParts(pose, nullptr, mask);
}
} // namespace rotavex
