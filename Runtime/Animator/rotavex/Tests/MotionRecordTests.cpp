/*
 * Tests the blending of motion records and their conversion between deltas and velocities. Records
 * built by one sample function go either through a single blend or through the weighted path,
 * which must run in the order clear, add, finish. The finish call receives the total weight that
 * was added and settles what that total leaves open. Flags select which groups of fields take
 * part, and the expected values are worked out by hand or taken from the sample.
 */
#include "Runtime/Animator/rotavex/MotionRecord.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rotavex;
using math::float4;

namespace
{
const HumanPoseMask kFull = FullHumanPoseMask();

// The rotation is a unit quaternion turning by the angle about Y, so two samples differ in
// m_MotionX.q alone and can be compared field by field.
MotionRecord Sample(float angle)
{
    MotionRecord record;
    record.m_DeltaTime = 0.5f;
    record.m_Velocity = {1.f, 2.f, 3.f, 0.f};
    record.m_AngularVelocity = {0.f, 1.f, 0.f, 0.f};
    record.m_MotionX.t = {4.f, 0.f, 0.f, 0.f};
    record.m_MotionX.q = {0.f, std::sin(angle / 2), 0.f, std::cos(angle / 2)};
    record.m_PrevRootX.t = {0.f, 5.f, 0.f, 0.f};
    record.m_GravityWeight = 0.8f;
    record.m_HorizontalMotionWeight = 1.f;
    record.m_FeetSpeed = {1.f, 0.f, 2.f, 0.f};
    return record;
}

void ExpectNear(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}
} // namespace

TEST(MotionRecord, BlendCopiesFromOneAndRenormalisesAtZero)
{
    const MotionRecord source = Sample(1.f);
    // Weights of 1, above 1 and NaN must all give the plain copy. The tolerance of 0 shows that no
    // interpolation rounding gets in.
    for (const float weight : {1.f, 2.f, std::nanf("")})
    {
        MotionRecord blended;
        MotionRecord copied;
        MotionRecord::Blend(blended, source, true, true, kFull, weight);
        MotionRecord::Copy(copied, source, true, true, kFull);
        ExpectNear(blended.m_MotionX.q, copied.m_MotionX.q, 0.f);
        ExpectNear(blended.m_Velocity, source.m_Velocity, 0.f);
        EXPECT_EQ(blended.m_PrevRootX.t.y, 5.f);
        EXPECT_EQ(blended.m_GravityWeight, copied.m_GravityWeight);
    }
    MotionRecord destination = Sample(0.5f);
    // Doubled to length 2, the rotation must come back at unit length even though weight 0 takes
    // nothing from the source.
    destination.m_MotionX.q = destination.m_MotionX.q * 2.f;
    MotionRecord::Blend(destination, source, true, false, kFull, 0.f);
    ExpectNear(destination.m_MotionX.q, Sample(0.5f).m_MotionX.q);
    ExpectNear(destination.m_Velocity, Sample(0.5f).m_Velocity, 0.f);
    // Humanoid groups were not touched without the flag.
    EXPECT_EQ(destination.m_PrevRootX.t.y, 5.f);
}

TEST(MotionRecord, WeightedSumsAlignRotationsAndFillWhatIsMissing)
{
    MotionRecord accumulator;
    MotionRecord::ClearAccumulator(accumulator);
    MotionRecord first = Sample(1.f);
    MotionRecord opposite = Sample(1.f);
    // The negated quaternion is the same rotation. Without a sign flip in the sum, 0.5 q and 0.5
    // (-q) would cancel to zero.
    opposite.m_MotionX.q = opposite.m_MotionX.q * -1.f;
    MotionRecord::AddWeighted(accumulator, first, true, false, kFull, 0.5f);
    MotionRecord::AddWeighted(accumulator, opposite, true, false, kFull, 0.5f);
    const float one = 1.f;
    MotionRecord::FinishWeightedSum(accumulator, true, false, kFull, one);
    ExpectNear(accumulator.m_MotionX.q, first.m_MotionX.q);
    EXPECT_FLOAT_EQ(accumulator.m_GravityWeight, 0.8f);
    ExpectNear(accumulator.m_Velocity, first.m_Velocity);

    // Nothing added: identity rotations and an undivided gravity weight.
    MotionRecord empty;
    MotionRecord::ClearAccumulator(empty);
    empty.m_GravityWeight = 0.3f;
    const float none = 0.f;
    MotionRecord::FinishWeightedSum(empty, true, true, kFull, none);
    ExpectNear(empty.m_MotionX.q, math::QuatIdentity());
    ExpectNear(empty.m_PrevRootX.q, math::QuatIdentity());
    EXPECT_EQ(empty.m_GravityWeight, 0.3f);

    // A quarter of the weight: the rest is identity, added to w.
    MotionRecord partial;
    MotionRecord::ClearAccumulator(partial);
    MotionRecord::AddWeighted(partial, first, true, false, kFull, 0.25f);
    const float quarter = 0.25f;
    const float4 summed = first.m_MotionX.q * 0.25f;
    MotionRecord::FinishWeightedSum(partial, true, false, kFull, quarter);
    const float4 expected = math::QuatNormalize({summed.x, summed.y, summed.z, summed.w + 0.75f});
    ExpectNear(partial.m_MotionX.q, expected);
    // The sum holds 0.25 * 0.8 = 0.2, and dividing by the total weight 0.25 gives 0.8 back.
    EXPECT_FLOAT_EQ(partial.m_GravityWeight, 0.8f);
}

TEST(MotionRecord, DeltasAndVelocities)
{
    MotionRecord record = Sample(0.f);
    MotionRecord::SetAngularVelocityFromDelta(record, math::QuatIdentity());
    ExpectNear(record.m_AngularVelocity, float4{}, 0.f);
    // With a delta time of 0 the velocities come out as zero instead of a division by it, whatever
    // the delta.
    record.m_DeltaTime = 0.f;
    MotionRecord::SetAngularVelocityFromDelta(record, {0.f, 0.7071068f, 0.f, 0.7071068f});
    ExpectNear(record.m_AngularVelocity, float4{}, 0.f);
    MotionRecord::SetVelocityFromDelta(record, {1.f, 1.f, 1.f, 0.f});
    ExpectNear(record.m_Velocity, float4{}, 0.f);
    ExpectNear(MotionRecord::DeltaRotation(record), math::QuatIdentity(), 0.f);

    // A quarter turn over half a second and back.
    record.m_DeltaTime = 0.5f;
    // Half the angle goes into the quaternion: pi/4 for a turn of pi/2. Over 0.5 s that is pi
    // radians per second, and the move of 2 becomes a velocity of 4. DeltaTransform multiplies by
    // the same 0.5 s and gets 2 and the quarter turn back, with the wider tolerance on the
    // rotation.
    const float4 quarter{0.f, std::sin(0.7853982f), 0.f, std::cos(0.7853982f)};
    MotionRecord::SetVelocitiesFromDelta(record, xform{{2.f, 0.f, 0.f, 0.f}, quarter, {1.f, 1.f, 1.f, 1.f}});
    EXPECT_FLOAT_EQ(record.m_Velocity.x, 4.f);
    EXPECT_NEAR(record.m_AngularVelocity.y, 3.1415927f, 2e-3f);
    const xform delta = MotionRecord::DeltaTransform(record);
    EXPECT_FLOAT_EQ(delta.t.x, 2.f);
    ExpectNear(delta.q, quarter, 2e-3f);
    EXPECT_EQ(delta.s.x, 1.f);
}
