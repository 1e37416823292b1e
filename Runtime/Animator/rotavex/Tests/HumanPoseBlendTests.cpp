/*
 * Checks the arithmetic on whole humanoid poses: mirroring, composing and its inverse, scaling by
 * a weight, weighted accumulation, and masked override and additive blends. The tests build their
 * inputs with Sample, whose values differ from part to part, so that a swapped slot or a missed
 * part shows up as a wrong number. ExpectPosesNear then compares root, goals, muscles, fingers and
 * translation values in one go. Accumulation has a fixed order: clear, accumulate, then finish
 * with the weight sum.
 */
#include "Runtime/Animator/rotavex/HumanPoseBlend.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"

#include <gtest/gtest.h>

using namespace rotavex;
using namespace rotavex::test;
using math::float4;

namespace
{
// Distinct values everywhere a blend looks, unit rotations.
HumanPose Sample(float v)
{
    HumanPose pose;
    pose.m_RootX.t = {v, 2.f * v, 3.f * v, 0.f};
    pose.m_RootX.q = AxisAngle(0.f, 0.6f, 0.8f, v);
    for (std::uint32_t g = 0; g < 4; ++g)
    {
        // Only x depends on the goal's index, which is enough to tell which goal a mirrored slot
        // came from.
        pose.m_GoalArray[g].m_X.t = {v + float(g), -v, 0.5f, 0.f};
        pose.m_GoalArray[g].m_X.q = AxisAngle(0.8f, 0.f, 0.6f, v * float(g + 1));
        pose.m_GoalArray[g].m_WeightT = float(g);
    }
    for (std::uint32_t m = 0; m < HumanPose::kDoFCount; ++m)
        pose.m_DoFArray[m] = v * float(m + 1) / 52.f;
    for (std::uint32_t f = 0; f < HandPose::kDoFCount; ++f)
    {
        pose.m_LeftHandPose.m_DoFArray[f] = v + float(f);
        // The right hand holds the left hand's values with the opposite sign, so exchanged hands
        // cannot look alike.
        pose.m_RightHandPose.m_DoFArray[f] = -v - float(f);
    }
    for (std::uint32_t t = 0; t < HumanPose::kTDoFCount; ++t)
        pose.m_TDoFArray[t] = {v * float(t), v, -v, 0.f};
    return pose;
}

// Goal weights are compared exactly because the operations checked here must not touch them; the
// look-at and grab values are not compared at all.
void ExpectPosesNear(const HumanPose& expected, const HumanPose& actual, float tolerance)
{
    ExpectXform(expected.m_RootX, actual.m_RootX, tolerance);
    for (std::uint32_t g = 0; g < 4; ++g)
    {
        ExpectXform(expected.m_GoalArray[g].m_X, actual.m_GoalArray[g].m_X, tolerance);
        EXPECT_EQ(expected.m_GoalArray[g].m_WeightT, actual.m_GoalArray[g].m_WeightT) << g;
    }
    for (std::uint32_t m = 0; m < HumanPose::kDoFCount; ++m)
        EXPECT_NEAR(expected.m_DoFArray[m], actual.m_DoFArray[m], tolerance) << m;
    for (std::uint32_t f = 0; f < HandPose::kDoFCount; ++f)
    {
        EXPECT_NEAR(expected.m_LeftHandPose.m_DoFArray[f], actual.m_LeftHandPose.m_DoFArray[f], tolerance) << f;
        EXPECT_NEAR(expected.m_RightHandPose.m_DoFArray[f], actual.m_RightHandPose.m_DoFArray[f], tolerance) << f;
    }
    for (std::uint32_t t = 0; t < HumanPose::kTDoFCount; ++t)
        ExpectNear4(expected.m_TDoFArray[t], actual.m_TDoFArray[t], tolerance, "tdof");
}
} // namespace

TEST(HumanPoseBlend, MirroringTwiceRestoresAndWeightsStayInTheirSlots)
{
    const HumanPose original = Sample(0.7f);
    HumanPose pose = original;
    MirrorHumanPose(pose);
    // The left-foot slot holds the mirrored right foot with its own weight.
    EXPECT_FLOAT_EQ(pose.m_GoalArray[0].m_X.t.x, -(0.7f + 1.f));
    // Sample gives goal g the weight g, so 0 here means slot 0 kept its own weight, while a weight
    // moved along with the goal would read 1.
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.f);
    // Paired muscles trade places with their sign kept, while a muscle on the middle line, such as
    // 1, stays and changes sign.
    EXPECT_EQ(pose.m_DoFArray[18], original.m_DoFArray[26]);
    EXPECT_EQ(pose.m_DoFArray[1], -original.m_DoFArray[1]);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[4], original.m_RightHandPose.m_DoFArray[4]);
    // Slot 3 receives entry 4 with x negated: entry 4 was (4 * 0.7, 0.7, -0.7).
    ExpectNear4({-0.7f * 4.f, 0.7f, -0.7f, 0.f}, pose.m_TDoFArray[3], 1e-6f, "upper legs exchanged");
    MirrorHumanPose(pose);
    ExpectPosesNear(original, pose, 1e-5f);
}

TEST(HumanPoseBlend, ComposeAndRelativeUndoEachOtherInPlace)
{
    const HumanPose base = Sample(0.3f);
    HumanPose pose = Sample(0.9f);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X.s = {1.f, 1.f, 1.f, 1.f};
    const HumanPose original = pose;
    // The output is also an input in both calls, so each must finish reading a part before it
    // overwrites it. Composing onto base and then taking the result relative to base must give the
    // start again.
    ComposeHumanPoses(pose, base, pose);
    RelativeHumanPose(pose, pose, base);
    ExpectPosesNear(original, pose, 1e-5f);
}

TEST(HumanPoseBlend, WeightingAndAccumulation)
{
    HumanPose pose = Sample(0.5f);
    // A unit rotation with negative w: scaling it to weight 0 must end at (0, 0, 0, -1), which is
    // the same rotation as the identity but on the starting side.
    pose.m_RootX.q = {-0.6f, 0.f, 0.f, -0.8f};
    pose.m_RootX.s = {2.f, 2.f, 2.f, 1.f};
    HumanPose scaled;
    ScaleHumanPose(scaled, pose, 0.f);
    ExpectNear4({0.f, 0.f, 0.f, -1.f}, scaled.m_RootX.q, 1e-6f, "weight 0 keeps the sign of w");
    ExpectNear4({}, scaled.m_RootX.t, 0.f, "t");
    // Scale fades towards 1 and not 0, unlike translation and muscles.
    ExpectNear4({1.f, 1.f, 1.f, 1.f}, scaled.m_RootX.s, 0.f, "s");
    EXPECT_EQ(scaled.m_DoFArray[10], 0.f);

    // An all-negative rotation into a fresh accumulator is stored negated;
    // a weight sum of 0.25 gives the identity the other 0.75.
    HumanPose accumulator;
    ClearHumanPoseAccumulator(accumulator);
    HumanPose negative = Sample(0.5f);
    // Weighted by 0.25 this is -0.125 in each component; the accumulator stores +0.125, so that
    // later rotations add up on one side and do not cancel.
    negative.m_RootX.q = {-0.5f, -0.5f, -0.5f, -0.5f};
    AccumulateHumanPose(accumulator, negative, 0.25f);
    ExpectNear4({0.125f, 0.125f, 0.125f, 0.125f}, accumulator.m_RootX.q, 0.f, "negated");
    EXPECT_FLOAT_EQ(accumulator.m_DoFArray[51], 0.25f * negative.m_DoFArray[51]);
    const float sum = 0.25f;
    // The missing weight 1 - 0.25 = 0.75 goes to w, giving 0.125 + 0.75 = 0.875, and the sum is
    // then normalised.
    FinishHumanPoseAccumulation(accumulator, &sum);
    const float4 q{0.125f, 0.125f, 0.125f, 0.875f};
    ExpectNear4(q * (1.f / std::sqrt(math::Dot(q, q))), accumulator.m_RootX.q, 1e-5f, "finished");
    // Values stay undivided.
    EXPECT_FLOAT_EQ(accumulator.m_DoFArray[51], 0.25f * negative.m_DoFArray[51]);
}

TEST(HumanPoseBlend, MaskedOverrideAndAdditiveBlends)
{
    const HumanPose source = Sample(0.8f);
    HumanPoseMask mask{};
    // The root, muscle 0 and the left foot only.
    mask.word0 = 0x3u;
    mask.word1 = 1u << (53 - 32);
    // NaN compares false with everything, so a blend that only left early on weight <= 0 would let
    // it through and spoil the pose.
    for (const float weight : {0.f, -1.f, std::nanf("")})
    {
        HumanPose pose = Sample(0.2f);
        BlendHumanPoseMasked(pose, source, mask, weight);
        AddHumanPoseMasked(pose, source, mask, weight);
        ExpectPosesNear(Sample(0.2f), pose, 0.f);
    }
    HumanPose pose = Sample(0.2f);
    // A weight above 1 acts as 1: the selected parts equal the source exactly instead of
    // overshooting it.
    BlendHumanPoseMasked(pose, source, mask, 1.2f);
    ExpectXform(source.m_RootX, pose.m_RootX, 0.f);
    ExpectXform(source.m_GoalArray[0].m_X, pose.m_GoalArray[0].m_X, 0.f);
    // Goal 1 is outside the mask and keeps the destination's value.
    ExpectXform(Sample(0.2f).m_GoalArray[1].m_X, pose.m_GoalArray[1].m_X, 0.f);
    EXPECT_EQ(pose.m_DoFArray[0], source.m_DoFArray[0]);
    EXPECT_EQ(pose.m_DoFArray[1], Sample(0.2f).m_DoFArray[1]);

    pose = Sample(0.2f);
    BlendHumanPoseMasked(pose, source, mask, 0.5f);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[0], 0.5f * (Sample(0.2f).m_DoFArray[0] + source.m_DoFArray[0]));

    pose = Sample(0.2f);
    pose.m_RootX.s = {3.f, 3.f, 3.f, 1.f};
    // The additive blend puts the weighted source on top of the destination: muscle 0 goes from
    // 0.2 / 52 to (0.2 + 0.5 * 0.8) / 52 = 0.6 / 52, where the override at the same weight gives
    // 0.5 / 52.
    AddHumanPoseMasked(pose, source, mask, 0.5f);
    ExpectNear4({3.f, 3.f, 3.f, 1.f}, pose.m_RootX.s, 0.f, "additive keeps scale");
    EXPECT_FLOAT_EQ(pose.m_DoFArray[0], Sample(0.2f).m_DoFArray[0] + 0.5f * source.m_DoFArray[0]);
    EXPECT_EQ(pose.m_DoFArray[1], Sample(0.2f).m_DoFArray[1]);
}
