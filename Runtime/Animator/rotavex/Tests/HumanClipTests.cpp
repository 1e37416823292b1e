/*
 * Evaluates a small looping walk clip and checks the motion record and the human pose it gives.
 * BuildWalk prepares the clip constant along with the sampling memory and output that the fixture
 * owns, so it comes first in every test. Evaluate then runs the three sampling steps in their
 * fixed order over that shared memory. The tests vary the input or the constant between
 * evaluations and compare the results with values that follow from the curve keys.
 */
#include "Runtime/Animator/rotavex/HumanClip.h"
#include "Runtime/Animator/rotavex/ClipRootMotion.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/Tests/ClipTestSupport.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"

#include <gtest/gtest.h>

using namespace rotavex;
using namespace rotavex::test;
using math::float4;
using Encoding = ClipBuilder::Encoding;

namespace
{
// Root x and height, the two feet's x and the first muscle, walking
// forward over a looping second while the feet swing.
constexpr std::uint32_t kSlots[] = {7, 8, 14, 21, 42};

struct Evaluation
{
    MotionRecord record;
    HumanPose pose;
};
} // namespace

class HumanClipTest : public ClipTest
{
protected:
    ClipMuscleConstant& BuildWalk()
    {
        ClipBuilder builder;
        // Start, stop and looping, then the curves as pairs of time and value. Most tests evaluate
        // at 0.5, where the root is at x 0.5 and height 1.1, the feet are at 0.2 and -0.1, and the
        // muscle is at 0.25.
        builder.SetTiming(0.f, 1.f, true)
            .AddRootSlot(Encoding::Streamed, 7, {{0.f, 0.f}, {1.f, 1.f}})
            .AddRootSlot(Encoding::Streamed, 8, {{0.f, 1.f}, {0.5f, 1.1f}, {1.f, 1.f}})
            .AddRootSlot(Encoding::Streamed, 14, {{0.f, -0.2f}, {0.5f, 0.2f}, {1.f, -0.2f}})
            .AddRootSlot(Encoding::Streamed, 21, {{0.f, 0.3f}, {0.5f, -0.1f}, {1.f, 0.3f}})
            .AddRootSlot(Encoding::Streamed, 42, {{0.f, 0.f}, {1.f, 0.5f}});
        // The slot list has the same order as the curves added above, which ties each curve to its
        // slot. A curve added in between needs its slot at the same place in kSlots.
        ClipMuscleConstant& constant = Build(builder, {std::begin(kSlots), std::end(kSlots)});
        // The root at the start, and the loop difference that puts it at
        // the stop one further on; no height offset.
        constant.m_StartX.t = {0.f, 1.f, 0.f, 0.f};
        // The difference is start minus stop, 0 - 1 = -1, so the stop position is the start minus
        // this value.
        constant.m_DeltaPose.m_RootX.t = {-1.f, 0.f, 0.f, 0.f};
        constant.m_KeepOriginalPositionY = false;
        // Made last, since both are sized from the finished clip. The fixture keeps one of each
        // and releases them in TearDown, so a test builds the walk once.
        m_Memory = CreateClipMemory(*constant.m_Clip, GetClipCurveCount(constant), m_Alloc);
        m_Output = CreateClipOutput(*constant.m_Clip, m_Alloc);
        return constant;
    }
    void TearDown() override
    {
        // The fixture's own records go first, before the base class tears down.
        DestroyClipOutput(m_Output, m_Alloc);
        DestroyClipMemory(m_Memory, m_Alloc);
        ClipTest::TearDown();
    }
    // The clip playable's order: previous transforms, curves, evaluation.
    Evaluation Evaluate(const ClipMuscleConstant& constant, const ClipEvaluationInput& input)
    {
        Evaluation result;
        SampleHumanPreviousTransforms(constant, input, result.record, *m_Memory);
        float u, whole;
        // Turns the input time into a time within the clip. `u` and `whole` are outputs that the
        // call requires and that are not used here.
        const float time = ComputeClipTime(constant.m_LoopTime, input.m_Time < 0.f, input.m_Time,
                                           constant.m_StartTime, constant.m_StopTime, constant.m_CycleOffset,
                                           input.m_Speed, u, whole);
        SampleClipCurves(*constant.m_Clip, time, *m_Memory, *m_Output);
        // Kept so that a test can tell whether the evaluation below sampled the clip again at
        // another time.
        m_CurrentClipTime = time;
        // Reads the curves sampled just above and the record begun by the first step, so it has to
        // come last. It also gets the memory, because a target time can require another sample.
        EvaluateHumanClip(constant, input, *m_Output, result.record, result.pose, *m_Memory);
        return result;
    }

    memory::RotavexAllocator m_Alloc{kMemAnimation};
    ClipMemory* m_Memory = nullptr;
    ClipOutput* m_Output = nullptr;
    float m_CurrentClipTime = 0.f;
};

TEST_F(HumanClipTest, TheMotionFollowsTheRootAndThePoseIsRelativeToIt)
{
    const ClipMuscleConstant& constant = BuildWalk();
    ClipEvaluationInput input;
    input.m_PreviousTime = 0.25f;
    input.m_Time = 0.5f;
    const Evaluation e = Evaluate(constant, input);
    // Without motion curves the motion takes the root's position.
    EXPECT_NEAR(e.record.m_MotionX.t.x, 0.5f, 1e-5f);
    ExpectNear4({}, e.pose.m_RootX.t, 1e-5f, "root relative to the motion");
    EXPECT_NEAR(e.pose.m_GoalArray[0].m_X.t.x, 0.2f, 1e-5f);
    // The muscle runs from 0 to 0.5 over the second and is half way.
    EXPECT_NEAR(e.pose.m_DoFArray[0], 0.25f, 1e-5f);
    // A quarter cycle of a 1-per-second walk.
    EXPECT_NEAR(e.record.m_Velocity.x, 1.f, 1e-4f);
    EXPECT_NEAR(e.record.m_DeltaTime, 0.25f, 1e-6f);
    EXPECT_EQ(e.record.m_HorizontalMotionWeight, 1.f);
    EXPECT_GT(e.record.m_FeetSpeed.x, 0.f);
}

TEST_F(HumanClipTest, ATargetTimeOfOneSamplesNothingMore)
{
    const ClipMuscleConstant& constant = BuildWalk();
    ClipEvaluationInput input;
    input.m_PreviousTime = 0.25f;
    input.m_Time = 0.5f;
    input.m_TargetTime = 1.f;
    const Evaluation atStop = Evaluate(constant, input);
    // The memory still holds the time of the main sample. The stop pose follows from the start and
    // the loop difference, so no curve has to be read: 1 - 0.5 = 0.5.
    EXPECT_EQ(m_Memory->streamed.time, m_CurrentClipTime);
    // The target is the stop motion relative to the current one.
    EXPECT_NEAR(atStop.record.m_TargetX.t.x, 0.5f, 1e-5f);

    input.m_TargetTime = 0.75f;
    const Evaluation later = Evaluate(constant, input);
    // Any target before the stop has to be sampled, which moves the memory to 0.75. The root is
    // then 0.75 - 0.5 = 0.25 ahead.
    EXPECT_EQ(m_Memory->streamed.time, 0.75f);
    EXPECT_NEAR(later.record.m_TargetX.t.x, 0.25f, 1e-5f);
}

TEST_F(HumanClipTest, AMirroredRightFootTargetSamplesTheLeftFoot)
{
    const ClipMuscleConstant& constant = BuildWalk();
    ClipEvaluationInput input;
    input.m_PreviousTime = 0.25f;
    input.m_Time = 0.5f;
    input.m_TargetTime = 0.75f;
    input.m_TargetIndex = 2;
    const xform left = Evaluate(constant, input).record.m_TargetX;
    // Index 3 is the right foot and 2 the left. With mirroring on, the right foot's target has to
    // come from the left foot's curves.
    input.m_TargetIndex = 3;
    input.m_Mirror = 1;
    const xform mirrored = Evaluate(constant, input).record.m_TargetX;
    ExpectNear4({-left.t.x, left.t.y, left.t.z, 0.f}, mirrored.t, 1e-5f, "reflected left foot");
    // Mirroring in x negates the y and z parts of the rotation. The second factor is a half turn
    // about y, applied on top of the reflection.
    const float4 turned = math::QuatMul({left.q.x, -left.q.y, -left.q.z, left.q.w}, {0.f, 1.f, 0.f, 0.f});
    ExpectNear4(turned, mirrored.q, 1e-5f, "turned");
}

TEST_F(HumanClipTest, TheLoopBlendStartsFromNothing)
{
    ClipMuscleConstant& constant = BuildWalk();
    // Values other than zero in position, rotation and a muscle, so that a blend with any weight
    // at time 0 would show.
    constant.m_DeltaPose.m_RootX.t = {0.1f, 0.f, 0.2f, 0.f};
    constant.m_DeltaPose.m_RootX.q = AxisAngle(0.f, 1.f, 0.f, 0.3f);
    constant.m_DeltaPose.m_DoFArray[5] = 0.4f;
    ClipEvaluationInput input;
    input.m_PreviousTime = 0.f;
    input.m_Time = 0.f;
    const Evaluation plain = Evaluate(constant, input);
    constant.m_LoopBlend = true;
    const Evaluation blended = Evaluate(constant, input);
    ExpectXform(plain.pose.m_RootX, blended.pose.m_RootX, 1e-6f);
    ExpectXform(plain.pose.m_GoalArray[1].m_X, blended.pose.m_GoalArray[1].m_X, 1e-6f);
    EXPECT_EQ(blended.pose.m_DoFArray[5], plain.pose.m_DoFArray[5]);
    ExpectXform(plain.record.m_PrevLeftFootX, blended.record.m_PrevLeftFootX, 1e-6f);

    // Half way through the cycle half the loop difference is added.
    input.m_Time = 0.5f;
    // No curve drives muscle 5, so its value is the blend alone: 0.5 x 0.4 = 0.2.
    EXPECT_NEAR(Evaluate(constant, input).pose.m_DoFArray[5], 0.2f, 1e-6f);
}

TEST_F(HumanClipTest, ATimeStepOfZeroStillGivesPoseAndTarget)
{
    ClipMuscleConstant& constant = BuildWalk();
    // Removes the horizontal part of the target, which would otherwise be 0.25 in x as in the test
    // of target times.
    constant.m_LoopBlendPositionXZ = true;
    ClipEvaluationInput input;
    input.m_PreviousTime = 0.25f;
    input.m_Time = 0.5f;
    input.m_Speed = 0.f;
    input.m_TargetTime = 0.75f;
    const Evaluation e = Evaluate(constant, input);
    // Speeds are distances over this step, so with a step of zero they have to come out as exactly
    // zero instead of a division by zero.
    EXPECT_EQ(e.record.m_DeltaTime, 0.f);
    ExpectNear4({}, e.record.m_FeetSpeed, 0.f, "feet");
    ExpectNear4({}, e.record.m_Velocity, 0.f, "velocity");
    EXPECT_EQ(e.record.m_HorizontalMotionWeight, 0.f);
    EXPECT_NEAR(e.pose.m_DoFArray[0], 0.25f, 1e-5f);
    // The target root at 0.75 sits 0.05 below the current one; the
    // horizontal part is pinned.
    ExpectNear4({0.f, -0.05f, 0.f, 0.f}, e.record.m_TargetX.t, 1e-5f, "target");
}

TEST_F(HumanClipTest, TheReferencePoseComesFromTheStartWithoutOne)
{
    const ClipMuscleConstant& constant = BuildWalk();
    HumanPose reference;
    // No evaluation runs first, so the pose depends on the constant alone. The expected values are
    // those at time 0: height 1, the second foot at 0.3 and the muscle at 0.
    GetHumanReferencePose(constant, reference);
    EXPECT_NEAR(reference.m_RootX.t.y, 1.f, 1e-6f);
    EXPECT_NEAR(reference.m_GoalArray[1].m_X.t.x, 0.3f, 1e-6f);
    EXPECT_EQ(reference.m_DoFArray[0], 0.f);
}
