/*
 * Copies, sums and blends motion records, and converts between their velocities and the movement
 * of one time step. The two flags and the mask choose the fields: VelocitiesTouched decides for
 * the velocities and the gravity weight, ForEachTransform for the transforms. A weighted sum needs
 * the same flags and mask in each of its calls, because its rotations stay unnormalised until
 * FinishWeightedSum. Copy, Blend and the sum leave m_DeltaTime alone, so a record's deltas are
 * measured over its own time step.
 */
#include "Runtime/Animator/rotavex/MotionRecord.h"

#include <algorithm>
#include <cmath>

namespace rotavex
{
using math::float4;

namespace
{
constexpr std::uint32_t kRootBit = kMaskRootBit;
constexpr std::uint32_t kLeftFootBit = kMaskFirstGoalBit;
constexpr std::uint32_t kRightFootBit = kMaskFirstGoalBit + 1;

bool HasBit(const HumanPoseMask& mask, std::uint32_t bit)
{
    return HasHumanPoseMaskBit(mask, bit);
}

// The seven transforms from the motion transform on.
void SetTransforms(MotionRecord& record, const xform& value)
{
    // m_PrevMotionX is not in the list, so it survives both Clear and ClearAccumulator.
    for (xform* x : {&record.m_MotionX, &record.m_MotionStartX, &record.m_MotionStopX, &record.m_PrevRootX,
                     &record.m_PrevLeftFootX, &record.m_PrevRightFootX, &record.m_TargetX})
        *x = value;
}

float4 Normalize(const float4& q)
{
    return q * math::RSqrt(math::PairedDot(q, q));
}

// The default rotation has w = 1 and would count as an extra identity input of weight 1, so a sum
// has to start from zero. The scale stays at 1, since AddWeighted does not add scales.
xform AccumulatorTransform()
{
    xform x;
    x.q = float4{0.f, 0.f, 0.f, 0.f};
    return x;
}

// A humanoid's velocities belong to its root: with only a foot bit set and no root motion they are
// left as they are.
bool VelocitiesTouched(bool rootMotion, bool humanoid, const HumanPoseMask& mask)
{
    return rootMotion || (humanoid && HasBit(mask, kRootBit));
}

// The transforms of the groups an operation touches.
template <class Visit>
void ForEachTransform(MotionRecord& a, const MotionRecord& b, bool rootMotion, bool humanoid,
                      const HumanPoseMask& mask, Visit visit)
{
    // Generic root motion ignores the mask, while each humanoid group needs its own bit. Only the
    // first argument of visit is written.
    if (rootMotion)
    {
        visit(a.m_MotionX, b.m_MotionX);
        visit(a.m_MotionStartX, b.m_MotionStartX);
        visit(a.m_MotionStopX, b.m_MotionStopX);
    }
    if (humanoid)
    {
        if (HasBit(mask, kRootBit))
        {
            visit(a.m_PrevRootX, b.m_PrevRootX);
            visit(a.m_TargetX, b.m_TargetX);
        }
        if (HasBit(mask, kLeftFootBit))
            visit(a.m_PrevLeftFootX, b.m_PrevLeftFootX);
        if (HasBit(mask, kRightFootBit))
            visit(a.m_PrevRightFootX, b.m_PrevRightFootX);
    }
}

float4 Max(const float4& a, const float4& b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

float4 Lerp(const float4& a, const float4& b, float w)
{
    return a + (b - a) * w;
}
} // namespace

void MotionRecord::Clear(MotionRecord& record)
{
    record.m_DeltaTime = 0.f;
    record.m_Velocity = float4{};
    record.m_AngularVelocity = float4{};
    SetTransforms(record, xform{});
    record.m_GravityWeight = 0.f;
    record.m_HorizontalMotionWeight = 0.f;
}

void MotionRecord::Copy(MotionRecord& destination, const MotionRecord& source, bool rootMotion, bool humanoid,
                        const HumanPoseMask& mask)
{
    if (VelocitiesTouched(rootMotion, humanoid, mask))
    {
        destination.m_Velocity = source.m_Velocity;
        destination.m_AngularVelocity = source.m_AngularVelocity;
        destination.m_GravityWeight = source.m_GravityWeight;
    }
    ForEachTransform(destination, source, rootMotion, humanoid, mask, [](xform& a, const xform& b) { a = b; });
    if (humanoid)
    {
        // These two follow the humanoid flag alone; no mask bit holds them back.
        destination.m_HorizontalMotionWeight = source.m_HorizontalMotionWeight;
        destination.m_FeetSpeed = source.m_FeetSpeed;
    }
}

void MotionRecord::ClearAccumulator(MotionRecord& record)
{
    record.m_Velocity = float4{};
    record.m_AngularVelocity = float4{};
    SetTransforms(record, AccumulatorTransform());
    record.m_GravityWeight = 0.f;
    record.m_HorizontalMotionWeight = 0.f;
    record.m_FeetSpeed = float4{};
}

void MotionRecord::AddWeighted(MotionRecord& accumulator, const MotionRecord& source, bool rootMotion, bool humanoid,
                               const HumanPoseMask& mask, float weight)
{
    if (!rootMotion && !humanoid)
        return;
    if (VelocitiesTouched(rootMotion, humanoid, mask))
    {
        accumulator.m_Velocity = accumulator.m_Velocity + source.m_Velocity * weight;
        accumulator.m_AngularVelocity = accumulator.m_AngularVelocity + source.m_AngularVelocity * weight;
        accumulator.m_GravityWeight += source.m_GravityWeight * weight;
    }
    ForEachTransform(accumulator, source, rootMotion, humanoid, mask, [weight](xform& a, const xform& b) {
        a.t = a.t + b.t * weight;
        // q and -q are the same rotation, so the input is aligned with the running sum first;
        // opposite signs would cancel instead of adding up.
        a.q = a.q + math::QuatAlignPaired(a.q, b.q) * weight;
    });
    if (humanoid)
    {
        accumulator.m_HorizontalMotionWeight += source.m_HorizontalMotionWeight * weight;
        // The foot speeds take the maximum without the weight: speeds 2 at weight 0.1 and 1 at
        // weight 0.9 give 2.
        accumulator.m_FeetSpeed = Max(accumulator.m_FeetSpeed, source.m_FeetSpeed);
    }
}

void MotionRecord::FinishWeightedSum(MotionRecord& accumulator, bool rootMotion, bool humanoid,
                                     const HumanPoseMask& mask, const float& weightSum)
{
    if (!rootMotion && !humanoid)
        return;
    // Read once before anything is written, so that even a reference into the accumulator gives
    // one sum throughout.
    const float sum = weightSum;
    // This weight becomes a true average: two inputs of 1 at weight 0.25 each sum to 0.5 and give
    // 1 again. Velocities and translations are not divided, so a sum below 1 leaves them
    // proportionally smaller. A sum of 0 skips the division.
    if (VelocitiesTouched(rootMotion, humanoid, mask) && sum > 0.f)
        accumulator.m_GravityWeight /= sum;
    // A turn of 90 degrees about Y added at weight 0.5 is (0, 0.354, 0, 0.354); the missing 0.5
    // makes w 0.854, and normalising gives (0, 0.383, 0, 0.924), a turn of 45 degrees. With
    // nothing added, missing is 1 and the result is the identity, so Normalize does not meet a
    // zero quaternion.
    const float missing = std::clamp(1.f - sum, 0.f, 1.f);
    ForEachTransform(accumulator, accumulator, rootMotion, humanoid, mask, [missing](xform& a, const xform&) {
        a.q.w += missing;
        a.q = Normalize(a.q);
    });
    if (humanoid && sum > 0.f)
        accumulator.m_HorizontalMotionWeight /= sum;
}

void MotionRecord::Blend(MotionRecord& destination, const MotionRecord& source, bool rootMotion, bool humanoid,
                         const HumanPoseMask& mask, float weight)
{
    if (!(weight < 1.f))
    {
        Copy(destination, source, rootMotion, humanoid, mask);
        return;
    }
    if (VelocitiesTouched(rootMotion, humanoid, mask))
    {
        destination.m_Velocity = Lerp(destination.m_Velocity, source.m_Velocity, weight);
        destination.m_AngularVelocity = Lerp(destination.m_AngularVelocity, source.m_AngularVelocity, weight);
        destination.m_GravityWeight += (source.m_GravityWeight - destination.m_GravityWeight) * weight;
    }
    ForEachTransform(destination, source, rootMotion, humanoid, mask, [weight](xform& a, const xform& b) {
        a.t = Lerp(a.t, b.t, weight);
        a.s = Lerp(a.s, b.s, weight);
        // Moves along the straight line between the aligned quaternions and normalises afterwards,
        // because points on that line are shorter than unit length.
        a.q = Normalize(a.q + (math::QuatAlignPaired(a.q, b.q) - a.q) * weight);
    });
    if (humanoid)
    {
        destination.m_HorizontalMotionWeight +=
            (source.m_HorizontalMotionWeight - destination.m_HorizontalMotionWeight) * weight;
        // Not scaled by weight: any weight below 1 keeps the larger speed, while the Copy path
        // above replaces it.
        destination.m_FeetSpeed = Max(destination.m_FeetSpeed, source.m_FeetSpeed);
    }
}

float4 MotionRecord::DeltaPosition(const MotionRecord& record)
{
    return record.m_Velocity * record.m_DeltaTime;
}

float4 MotionRecord::DeltaRotation(const MotionRecord& record)
{
    const float4 v = record.m_AngularVelocity * record.m_DeltaTime;
    const float angle = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Without a turn there is no axis, and the division by angle below would fail.
    if (angle == 0.f)
        return math::QuatIdentity();
    const float half = angle * 0.5f;
    // Dividing by angle turns v into the unit axis in the same step. An angular velocity of (0,
    // 3.14, 0) over 0.5 s gives angle 1.57 and scale 0.45, hence (0, 0.707, 0, 0.707), a turn of
    // 90 degrees.
    const float scale = math::FastSin(half) / angle;
    return {v.x * scale, v.y * scale, v.z * scale, math::FastCos(half)};
}

xform MotionRecord::DeltaTransform(const MotionRecord& record)
{
    xform delta;
    delta.t = DeltaPosition(record);
    delta.q = DeltaRotation(record);
    return delta;
}

void MotionRecord::SetVelocityFromDelta(MotionRecord& record, const float4& delta)
{
    // No time has passed, so no speed can be derived; zero avoids a division by 0.
    if (record.m_DeltaTime == 0.f)
    {
        record.m_Velocity = float4{};
        return;
    }
    record.m_Velocity = {delta.x / record.m_DeltaTime, delta.y / record.m_DeltaTime, delta.z / record.m_DeltaTime, 0.f};
}

// Both calls divide by m_DeltaTime, so it must be set before this one.
void MotionRecord::SetVelocitiesFromDelta(MotionRecord& record, const xform& delta)
{
    SetVelocityFromDelta(record, delta.t);
    SetAngularVelocityFromDelta(record, delta.q);
}

void MotionRecord::SetAngularVelocityFromDelta(MotionRecord& record, const float4& rotation)
{
    if (record.m_DeltaTime == 0.f)
    {
        record.m_AngularVelocity = float4{};
        return;
    }
    const float4 q = Normalize(rotation);
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (s == 0.f)
    {
        record.m_AngularVelocity = float4{};
        return;
    }
    // s is the sine of half the angle. For (0, 0.707, 0, 0.707) over 0.5 s the angle is 1.57 and
    // scale 4.44, which gives 3.14 radians per second about Y and so reverses the example in
    // DeltaRotation.
    const float angle = 2.f * math::FastAsin(s);
    const float scale = angle / s / record.m_DeltaTime;
    record.m_AngularVelocity = {q.x * scale, q.y * scale, q.z * scale, 0.f};
}
} // namespace rotavex
