/*
 * Checks which parts of a humanoid pose each copy, mask, reset and clear operation touches, and
 * how finger values become bone rotations. Filled gives source and destination different
 * constants, so the number read back tells whether a part was copied, kept or made neutral. The
 * hand test builds its expected skeleton pose bone by bone with JointAnglesToRotation and demands
 * the identical result from ApplyHandPose.
 */
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/HumanConstant.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"

#include <gtest/gtest.h>

using namespace rotavex;

namespace
{
// Every animated value and every extra set to something recognisable.
HumanPose Filled(float v)
{
    // The rotations are left as the constructor sets them; only translations, weights and plain
    // values carry v.
    HumanPose pose;
    pose.m_RootX.t = {v, v, v, 0.f};
    pose.m_LookAtWeight = {v, v, v, v};
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X.t = {v, 0.f, 0.f, 0.f};
        goal.m_WeightT = v;
    }
    for (HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        hand->m_GrabX.t = {v, v, 0.f, 0.f};
        hand->m_Grab = v;
        for (float& value : hand->m_DoFArray)
            value = v;
    }
    for (float& value : pose.m_DoFArray)
        value = v;
    for (math::float4& value : pose.m_TDoFArray)
        value = {v, v, v, 0.f};
    return pose;
}
} // namespace

TEST(HumanPose, CopiesByMaskAndFlags)
{
    const HumanPose source = Filled(2.f);
    HumanPose plain = Filled(1.f);
    CopyHumanPoseMasked(plain, source, FullHumanPoseMask());
    HumanPoseMask wider = FullHumanPoseMask();
    // One bit more than the full mask makes the two masks unequal while selecting the same parts,
    // so both copies must agree whichever way the mask is handled.
    wider.word2 |= 0x80u;
    HumanPose perPart = Filled(1.f);
    CopyHumanPoseMasked(perPart, source, wider);
    for (const HumanPose* pose : {&plain, &perPart})
    {
        EXPECT_EQ(pose->m_RootX.t.x, 2.f);
        EXPECT_EQ(pose->m_GoalArray[3].m_X.t.x, 2.f);
        EXPECT_EQ(pose->m_DoFArray[51], 2.f);
        EXPECT_EQ(pose->m_LeftHandPose.m_DoFArray[19], 2.f);
        EXPECT_EQ(pose->m_TDoFArray[6].z, 2.f);
        // Weights, look-at and hand extras are never copied.
        EXPECT_EQ(pose->m_GoalArray[0].m_WeightT, 1.f);
        EXPECT_EQ(pose->m_LookAtWeight.w, 1.f);
        EXPECT_EQ(pose->m_RightHandPose.m_Grab, 1.f);
    }

    // Bit 57 clear, 58 set: left fingers neutral, right ones copied.
    HumanPoseMask hands = FullHumanPoseMask();
    // Bit 57 is bit 25 of the second word. A part left out of the mask is written as neutral and
    // not skipped: the left fingers end at 0, not at their former 1.
    hands.word1 &= ~(1u << (57 - 32));
    HumanPose fingers = Filled(1.f);
    CopyHumanPoseMasked(fingers, source, hands);
    EXPECT_EQ(fingers.m_LeftHandPose.m_DoFArray[0], 0.f);
    EXPECT_EQ(fingers.m_RightHandPose.m_DoFArray[0], 2.f);
    // The grab transforms keep the destination's value on both sides, whether or not that hand is
    // selected.
    EXPECT_EQ(fingers.m_LeftHandPose.m_GrabX.t.x, 1.f);
    EXPECT_EQ(fingers.m_RightHandPose.m_GrabX.t.x, 1.f);

    // Nothing selected but the root: everything else neutral, in place too.
    HumanPoseMask root;
    root.word0 = 1u;
    HumanPose masked = Filled(3.f);
    ApplyHumanPoseMask(masked, root);
    EXPECT_EQ(masked.m_RootX.t.x, 3.f);
    EXPECT_EQ(masked.m_GoalArray[1].m_X.t.x, 0.f);
    // Neutral for a rotation is the identity with w = 1; an all-zero quaternion would be no
    // rotation.
    EXPECT_EQ(masked.m_GoalArray[1].m_X.q.w, 1.f);
    EXPECT_EQ(masked.m_DoFArray[0], 0.f);
    EXPECT_EQ(masked.m_TDoFArray[0].x, 0.f);
    EXPECT_EQ(MaskHasLeftFootGoal(root), 0u);
    // The result is the bit moved down to 0 or 1, not its value in place within the word.
    EXPECT_EQ(MaskHasRightFootGoal(FullHumanPoseMask()), 1u);

    // Flags bit 0 keeps the destination's root and goals.
    HumanPose kept = Filled(1.f);
    // Here the unselected parts keep the destination's 1, unlike the masked copy, which makes them
    // neutral.
    CopyHumanPose(kept, source, 1);
    EXPECT_EQ(kept.m_RootX.t.x, 1.f);
    EXPECT_EQ(kept.m_GoalArray[2].m_X.t.x, 1.f);
    EXPECT_EQ(kept.m_DoFArray[7], 2.f);
    EXPECT_EQ(kept.m_RightHandPose.m_DoFArray[3], 2.f);
}

TEST(HumanPose, ClearResetAndAccumulatorStates)
{
    HumanPose pose = Filled(2.f);
    ResetHumanPoseValues(pose);
    EXPECT_EQ(pose.m_RootX.t.x, 0.f);
    EXPECT_EQ(pose.m_RootX.q.w, 1.f);
    EXPECT_EQ(pose.m_DoFArray[3], 0.f);
    // Reset makes only the animated values neutral; goal weights and grab values survive it.
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 2.f);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 2.f);
    ClearHumanPoseAccumulator(pose);
    // An accumulator starts with all-zero rotations, because an identity would count as an extra
    // contribution in the weighted sum. Scale still starts at 1.
    EXPECT_EQ(pose.m_RootX.q.w, 0.f);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.q.w, 0.f);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.s.x, 1.f);
    ClearHumanPose(pose);
    const HumanPose fresh;
    EXPECT_EQ(pose.m_RootX.q.w, fresh.m_RootX.q.w);
    // A full clear also wipes the weights, look-at and grab values that the reset above left
    // alone.
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.f);
    EXPECT_EQ(pose.m_LookAtWeight.w, 0.f);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.f);
    EXPECT_EQ(pose.m_LeftHandPose.m_GrabX.t.x, 0.f);
}

TEST(HandPose, FingerValuesTurnTheirPhalanges)
{
    using test::TestSkeleton;
    memory::RotavexAllocator alloc(kMemAnimation);
    // Fifteen nodes, each a root without a parent, one for each of the three phalanges of five
    // fingers.
    TestSkeleton skeleton{std::vector<std::int32_t>(HandConstant::kBoneCount, -1)};
    skeleton.axes[0].type = kSwingThenTwist;
    skeleton.axes[0].limitMin = {-1.f, -1.f, -1.f, 0.f};
    skeleton.axes[0].limitMax = {1.f, 1.f, 1.f, 0.f};
    // All nodes share one set of axes, so equal angles give equal rotations on any node.
    for (SkeletonNode& node : skeleton.nodes)
        node.m_AxesId = 0;
    // Bones in reverse node order; the thumb has no intermediate bone.
    std::int32_t bones[HandConstant::kBoneCount];
    // Bone i sits on node 14 - i, so code that mixes up bone and node indices fails.
    for (std::int32_t i = 0; i < std::int32_t(HandConstant::kBoneCount); ++i)
        bones[i] = std::int32_t(HandConstant::kBoneCount) - 1 - i;
    // A negative index marks a missing bone; node 13, which it would have used, must stay
    // untouched.
    bones[1] = -1;
    HandPose hand;
    for (std::uint32_t i = 0; i < HandPose::kDoFCount; ++i)
        hand.m_DoFArray[i] = 0.05f * float(i + 1);

    SkeletonPose* pose = CreateSkeletonPose(skeleton.get(), alloc);
    SkeletonPose* expected = CreateSkeletonPose(skeleton.get(), alloc);
    for (std::uint32_t i = 0; i < HandConstant::kBoneCount; ++i)
    {
        // Distinct translations and a scale of 2 reveal any write beyond the rotation.
        pose->m_X[i].t = {float(i), 0.f, 0.f, 0.f};
        pose->m_X[i].q = {0.f, 0.f, 0.6f, 0.8f};
        pose->m_X[i].s = {2.f, 2.f, 2.f, 1.f};
    }
    SkeletonPoseCopy(pose, expected);
    for (std::uint32_t f = 0; f < kFingerCount; ++f)
    {
        const float* dof = hand.m_DoFArray + 4 * f;
        // Four values drive a finger: the first phalanx takes value 0 about z and value 1 about y,
        // and the other two take values 2 and 3 about z. Finger 1 holds 0.25, 0.3, 0.35 and 0.4,
        // so bone 3, on node 11, gets the angles (0, 0.3, 0.25).
        const math::float4 angles[3] = {{0.f, dof[1], dof[0], 0.f}, {0.f, 0.f, dof[2], 0.f}, {0.f, 0.f, dof[3], 0.f}};
        for (std::uint32_t p = 0; p < 3; ++p)
            if (bones[3 * f + p] >= 0)
                JointAnglesToRotation(skeleton.get(), expected, angles[p], bones[3 * f + p]);
    }
    ApplyHandPose(bones, skeleton.get(), hand, pose);
    for (std::uint32_t i = 0; i < HandConstant::kBoneCount; ++i)
        test::ExpectXform(expected->m_X[i], pose->m_X[i], 0.f);
    // The missing thumb bone's node kept its rotation.
    test::ExpectNear4({0.f, 0.f, 0.6f, 0.8f}, pose->m_X[13].q, 0.f, "skipped");

    // All values 0: every bone gets the zero angle vector's rotation.
    ApplyHandPose(bones, skeleton.get(), HandPose{}, pose);
    // With the shared axes, node 0 can serve as the reference for node 5. Both held other
    // rotations before, so the match also shows that the old rotation is replaced and not added
    // to.
    JointAnglesToRotation(skeleton.get(), expected, {}, 0);
    test::ExpectNear4(expected->m_X[0].q, pose->m_X[5].q, 0.f, "zero");
    DestroySkeletonPose(pose, alloc);
    DestroySkeletonPose(expected, alloc);
}
