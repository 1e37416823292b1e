#include "Runtime/Animator/rotavex/HumanPose.h"

#include <gtest/gtest.h>

using namespace rotavex;

namespace
{
// Every animated value and every extra set to something recognisable.
HumanPose Filled(float v)
{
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
    hands.word1 &= ~(1u << (57 - 32));
    HumanPose fingers = Filled(1.f);
    CopyHumanPoseMasked(fingers, source, hands);
    EXPECT_EQ(fingers.m_LeftHandPose.m_DoFArray[0], 0.f);
    EXPECT_EQ(fingers.m_RightHandPose.m_DoFArray[0], 2.f);
    EXPECT_EQ(fingers.m_LeftHandPose.m_GrabX.t.x, 1.f);
    EXPECT_EQ(fingers.m_RightHandPose.m_GrabX.t.x, 1.f);

    // Nothing selected but the root: everything else neutral, in place too.
    HumanPoseMask root;
    root.word0 = 1u;
    HumanPose masked = Filled(3.f);
    ApplyHumanPoseMask(masked, root);
    EXPECT_EQ(masked.m_RootX.t.x, 3.f);
    EXPECT_EQ(masked.m_GoalArray[1].m_X.t.x, 0.f);
    EXPECT_EQ(masked.m_GoalArray[1].m_X.q.w, 1.f);
    EXPECT_EQ(masked.m_DoFArray[0], 0.f);
    EXPECT_EQ(masked.m_TDoFArray[0].x, 0.f);
    EXPECT_EQ(MaskHasLeftFootGoal(root), 0u);
    EXPECT_EQ(MaskHasRightFootGoal(FullHumanPoseMask()), 1u);

    // Flags bit 0 keeps the destination's root and goals.
    HumanPose kept = Filled(1.f);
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
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 2.f);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 2.f);
    ClearHumanPoseAccumulator(pose);
    EXPECT_EQ(pose.m_RootX.q.w, 0.f);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.q.w, 0.f);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.s.x, 1.f);
    ClearHumanPose(pose);
    const HumanPose fresh;
    EXPECT_EQ(pose.m_RootX.q.w, fresh.m_RootX.q.w);
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.f);
    EXPECT_EQ(pose.m_LookAtWeight.w, 0.f);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.f);
    EXPECT_EQ(pose.m_LeftHandPose.m_GrabX.t.x, 0.f);
}
