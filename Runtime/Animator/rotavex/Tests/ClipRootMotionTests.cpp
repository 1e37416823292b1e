#include "Runtime/Animator/rotavex/ClipRootMotion.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/Tests/ClipTestSupport.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace rotavex;
using namespace rotavex::test;
using math::float4;
using Encoding = ClipBuilder::Encoding;

TEST(ClipTime, LoopsOffsetsAndReversal)
{
    struct Case
    {
        const char* name;
        bool loop;
        float time;
        float offset;
        float speed;
        float normalized;
        float whole;
    };
    const Case cases[] = {
        {"loop, offset, into the next cycle", true, 0.8f, 0.25f, 1.f, 0.05f, 1.f},
        {"loop, offset, before the start", true, -0.3f, 0.25f, 1.f, 0.95f, -0.f},
        {"loop before the start", true, -0.3f, 0.f, 1.f, 0.7f, -0.f},
        {"clamped past the end", false, 1.7f, 0.f, 1.f, 1.f, 1.f},
        {"clamped before the start", false, -0.2f, 0.f, 1.f, 0.f, -0.f},
        {"reversed past the end", false, 1.7f, 0.f, -1.f, 0.f, 1.f},
        {"reversed before the start", false, -0.2f, 0.f, -1.f, 1.f, -0.f},
        {"speed -0 reverses too", false, 0.25f, 0.f, -0.f, 0.75f, 0.f},
    };
    for (const Case& c : cases)
    {
        float normalized = -1.f, whole = -1.f;
        const float clipTime = ComputeClipTime(c.loop, c.time < 0.f, c.time, 1.f, 3.f, c.offset, c.speed, normalized,
                                               whole);
        EXPECT_NEAR(normalized, c.normalized, 1e-6f) << c.name;
        EXPECT_EQ(whole, c.whole) << c.name;
        EXPECT_NEAR(clipTime, 1.f + 2.f * c.normalized, 1e-5f) << c.name;
    }
}

// The clip time's split of a time into cycles and the rest must be the
// library's to the bit: a sign of zero or a cycle count off by one moves
// where events fire and which way a loop blends.
TEST(ClipTime, TheSplitIntoWholeCyclesIsTheLibrarysBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float inputs[] = {
        // Zeros and fractions of either sign.
        0.f, -0.f, 0.25f, -0.25f, 1e-30f, -1e-30f,
        // Whole numbers, whose fraction keeps the number's sign.
        1.f, -1.f, 3.f, -3.f,
        // Just either side of a whole number.
        std::nextafter(2.f, 0.f), std::nextafter(-2.f, 0.f), std::nextafter(2.f, 3.f), -2.5f, 7.75f,
        // Where floats stop having fractions, and past int range.
        8388607.5f, -8388607.5f, 8388608.f, -8388609.f, 3e9f, -3e9f, 1e38f,
        // Infinities and NaN.
        inf, -inf, std::numeric_limits<float>::quiet_NaN()};
    const auto bits = [](float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    for (const float x : inputs)
    {
        float expectedWhole = 0.f;
        const float expected = std::modf(x, &expectedWhole);
        float whole = 0.f;
        const float fraction = SplitWhole(x, whole);
        EXPECT_EQ(bits(fraction), bits(expected)) << x;
        EXPECT_EQ(bits(whole), bits(expectedWhole)) << x;
    }
}

TEST(ClipTime, HeadingsAndCycles)
{
    // A rotation about Y keeps its heading; a tilt on top is taken away;
    // turning +Y onto -Y leaves no heading.
    const float4 yaw = AxisAngle(0.f, 1.f, 0.f, 0.8f);
    ExpectNear4(yaw, HeadingRotation(yaw), 1e-5f, "yaw");
    ExpectNear4(yaw, HeadingRotation(math::QuatMul(yaw, AxisAngle(1.f, 0.f, 0.f, 0.4f))), 1e-5f, "tilted");
    ExpectNear4(math::QuatIdentity(), HeadingRotation({1.f, 0.f, 0.f, 0.f}), 0.f, "upside down");

    // A cycle that moves 1 along x: crossing n boundaries adds n - 1 whole
    // cycles to the way from previous to the stop and from the start on.
    xform start, stop, previous, current;
    stop.t = {1.f, 0.f, 0.f, 0.f};
    previous.t = {0.75f, 0.f, 0.f, 0.f};
    current.t = {0.25f, 0.f, 0.f, 0.f};
    for (const std::uint32_t n : {1u, 2u, 5u})
        EXPECT_NEAR(ComputeCycleDelta(current, previous, start, stop, n).t.x, 0.5f + float(n - 1), 1e-5f) << n;
    EXPECT_NEAR(ComputeCycleDelta(current, previous, start, stop, 0).t.x, -0.5f, 1e-6f);
}

class ClipRootMotionTest : public ClipTest
{
protected:
    // Stepped from 0 at 1/60 of a cycle for 2.5 cycles, the deltas summed.
    float SumOfSteps(const ClipMuscleConstant& constant, MotionRecord& record, ClipMemory& memory)
    {
        ClipEvaluationInput input;
        float sum = 0.f;
        for (int step = 1; step <= 150; ++step)
        {
            input.m_PreviousTime = float(step - 1) / 60.f;
            input.m_Time = float(step) / 60.f;
            EvaluateGenericRootMotion(constant, input, record, memory);
            sum += record.m_Velocity.x * record.m_DeltaTime;
        }
        return sum;
    }
};

TEST_F(ClipRootMotionTest, ALoopingClipAccumulatesItsMotionAcrossWraps)
{
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, true).AddRootSlot(Encoding::Streamed, 0, {{0.f, 0.f}, {1.f, 1.f}});
    const ClipMuscleConstant& constant = Build(builder, {0});
    EXPECT_TRUE(HasMotionCurves(constant));
    EXPECT_FALSE(HasRootCurves(constant));
    memory::RotavexAllocator alloc(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(*constant.m_Clip, GetClipCurveCount(constant), alloc);
    MotionRecord record;
    EXPECT_NEAR(SumOfSteps(constant, record, *memory), 2.5f, 1e-4f);
    EXPECT_NEAR(record.m_MotionX.t.x, 0.5f, 1e-5f);
    EXPECT_NEAR(record.m_MotionStopX.t.x, 1.f, 0.f);
    DestroyClipMemory(memory, alloc);
}

TEST_F(ClipRootMotionTest, SpeedZeroAndStandingStill)
{
    ClipBuilder builder;
    builder.SetTiming(0.f, 2.f, false).AddRootSlot(Encoding::Streamed, 0, {{0.f, 0.f}, {2.f, 4.f}});
    const ClipMuscleConstant& constant = Build(builder, {0});
    memory::RotavexAllocator alloc(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(*constant.m_Clip, GetClipCurveCount(constant), alloc);
    ClipEvaluationInput input;
    input.m_PreviousTime = 0.25f;
    input.m_Time = 0.5f;
    MotionRecord record;
    EvaluateGenericRootMotion(constant, input, record, *memory);
    // A quarter of the 2-second clip moves 1 in half a second.
    EXPECT_NEAR(record.m_DeltaTime, 0.5f, 1e-6f);
    EXPECT_NEAR(record.m_Velocity.x, 2.f, 1e-4f);

    input.m_Speed = 0.f;
    EvaluateGenericRootMotion(constant, input, record, *memory);
    EXPECT_EQ(record.m_DeltaTime, 0.f);
    ExpectNear4({}, record.m_Velocity, 0.f, "velocity");
    ExpectNear4({}, record.m_AngularVelocity, 0.f, "angular velocity");
    EXPECT_NEAR(record.m_MotionX.t.x, 2.f, 1e-5f);
    EXPECT_NEAR(record.m_MotionStopX.t.x, 4.f, 1e-5f);

    input.m_Speed = 1.f;
    input.m_PreviousTime = input.m_Time;
    EvaluateGenericRootMotion(constant, input, record, *memory);
    ExpectNear4({}, record.m_Velocity, 0.f, "same time");
    DestroyClipMemory(memory, alloc);
}

TEST_F(ClipRootMotionTest, RootCurvesReduceTheDeltaToAHeadingAndMotionCurvesDoNot)
{
    // Both clips turn about X and about Y over their second: x-rotation
    // slot 3 (motion) or 10 (root), y-rotation slot 4 or 11, w slot 6 or 13.
    const float ax = std::sin(0.2f), ay = std::sin(0.3f), w = std::sqrt(1.f - ax * ax - ay * ay);
    for (const std::uint32_t first : {0u, 7u})
    {
        ClipBuilder builder;
        builder.SetTiming(0.f, 1.f, false)
            .AddRootSlot(Encoding::Streamed, first + 3, {{0.f, 0.f}, {1.f, ax}})
            .AddRootSlot(Encoding::Streamed, first + 4, {{0.f, 0.f}, {1.f, ay}})
            .AddRootSlot(Encoding::Streamed, first + 6, {{0.f, 1.f}, {1.f, w}});
        const ClipMuscleConstant& constant = Build(builder, {first + 3, first + 4, first + 6});
        memory::RotavexAllocator alloc(kMemAnimation);
        ClipMemory* memory = CreateClipMemory(*constant.m_Clip, GetClipCurveCount(constant), alloc);
        ClipEvaluationInput input;
        input.m_PreviousTime = 0.f;
        input.m_Time = 1.f;
        MotionRecord record;
        EvaluateGenericRootMotion(constant, input, record, *memory);
        if (first == 0)
            EXPECT_GT(std::fabs(record.m_AngularVelocity.x), 0.1f) << "motion curves keep the tilt";
        else
            EXPECT_EQ(record.m_AngularVelocity.x, 0.f) << "root curves keep the heading only";
        EXPECT_GT(std::fabs(record.m_AngularVelocity.y), 0.1f) << first;
        DestroyClipMemory(memory, alloc);
    }
}

TEST_F(ClipRootMotionTest, RootOptionsPinTheMotion)
{
    // The root moves along x and up over a looping second.
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, true)
        .AddRootSlot(Encoding::Streamed, 7, {{0.f, 0.f}, {1.f, 2.f}})
        .AddRootSlot(Encoding::Streamed, 8, {{0.f, 0.f}, {1.f, 1.f}});
    ClipMuscleConstant& constant = Build(builder, {7, 8});
    memory::RotavexAllocator alloc(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(*constant.m_Clip, GetClipCurveCount(constant), alloc);
    ClipEvaluationInput input;
    input.m_PreviousTime = 0.25f;
    input.m_Time = 0.5f;
    MotionRecord record;
    EvaluateGenericRootMotion(constant, input, record, *memory);
    EXPECT_NEAR(record.m_Velocity.x, 2.f, 1e-4f);
    EXPECT_NEAR(record.m_Velocity.y, 1.f, 1e-4f);
    constant.m_LoopBlendPositionXZ = true;
    constant.m_LoopBlendPositionY = true;
    EvaluateGenericRootMotion(constant, input, record, *memory);
    ExpectNear4({}, record.m_Velocity, 0.f, "pinned");

    // Neither kind of curve: time step and start and stop stay.
    ClipBuilder still;
    still.AddRootSlot(Encoding::Constant, 50, {{0.f, 1.f}});
    const ClipMuscleConstant& muscle = Build(still, {50});
    record.m_DeltaTime = 0.125f;
    record.m_MotionStopX.t.z = 3.f;
    EvaluateGenericRootMotion(muscle, input, record, *memory);
    EXPECT_EQ(record.m_DeltaTime, 0.125f);
    EXPECT_EQ(record.m_MotionStopX.t.z, 3.f);
    DestroyClipMemory(memory, alloc);
}
