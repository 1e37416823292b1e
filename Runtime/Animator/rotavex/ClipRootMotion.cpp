/*
 * Turns a clip's root motion into one step's delta and velocities in a MotionRecord. Transforms
 * are gathered from groups of seven index slots, either sampled at a clip time or read from the
 * stored start and stop values. EvaluateGenericRootMotion drives the path: it samples the previous
 * and current times, prefers motion curves to root curves, joins the cycles a looping step
 * crossed, strips what must not move the root and derives the velocities. No state is kept here;
 * the caller supplies the clip memory and the record.
 */
#include "Runtime/Animator/rotavex/ClipRootMotion.h"

#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ClipSampling.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rotavex
{
using math::float4;

namespace
{
// Layout of m_IndexArray as used here: motion in slots 0 to 6, root in 7 to 13, then seven slots
// for each goal from 14 on.
constexpr std::uint32_t kMotionSlot = 0;
constexpr std::uint32_t kRootSlot = 7;
constexpr std::uint32_t kFirstGoalSlot = 14;
constexpr std::uint32_t kSlotsPerTransform = 7;
constexpr float kPi = 3.14159265f;
constexpr float kDegreesToRadians = 0.017453292f;
// The smallest w the delta clean-up divides by.
constexpr float kSmallestW = 9.999999974752427e-07f;

// The curve of a slot, or -1 when it has none inside the clip.
std::int32_t SlotCurve(const ClipMuscleConstant& constant, std::uint32_t slot)
{
    const std::int32_t curve = constant.m_IndexArray[slot];
    if (curve < 0 || constant.m_Clip.IsNull())
        return -1;
    return std::uint32_t(curve) < constant.m_Clip->GetCurveCount() ? curve : -1;
}

// A transform from seven slots: translation, then rotation normalised;
// read(curve) gives a slot's value.
template <class Read>
xform TransformFromSlots(const ClipMuscleConstant& constant, std::uint32_t first, Read read)
{
    // A slot without a curve keeps its default, so a group with no curves gives zero translation
    // and, through the 1 in w, the identity rotation. Scale is never read from slots.
    float values[kSlotsPerTransform] = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f};
    for (std::uint32_t k = 0; k < kSlotsPerTransform; ++k)
    {
        const std::int32_t curve = SlotCurve(constant, first + k);
        if (curve >= 0)
            read(curve, values[k]);
    }
    xform x;
    x.t = {values[0], values[1], values[2], 0.f};
    x.q = math::QuatNormalize({values[3], values[4], values[5], values[6]});
    return x;
}

xform SampledTransform(const ClipMuscleConstant& constant, ClipMemory& memory, std::uint32_t first, float clipTime)
{
    // A slot has a curve only when the clip has its curve data.
    const Clip* clip = constant.m_Clip.Get();
    return TransformFromSlots(constant, first, [&](std::int32_t curve, float& value) {
        value = SampleClipCurve(*clip, clipTime, memory, std::uint32_t(curve));
    });
}

xform StoredTransform(const ClipMuscleConstant& constant, std::uint32_t first, bool stop)
{
    const ValueDelta* delta = constant.m_ValueArrayDelta.Get();
    const std::uint32_t count = delta != nullptr ? constant.m_ValueArrayDeltaCount : 0;
    // A curve at or past the stored delta count leaves the default in place, as does a clip with
    // no delta array.
    return TransformFromSlots(constant, first, [&](std::int32_t curve, float& value) {
        if (std::uint32_t(curve) < count)
            value = stop ? delta[curve].m_Stop : delta[curve].m_Start;
    });
}

// One curve among the seven is enough; the others then take their defaults.
bool HasSlotCurves(const ClipMuscleConstant& constant, std::uint32_t first)
{
    for (std::uint32_t k = 0; k < kSlotsPerTransform; ++k)
        if (SlotCurve(constant, first + k) >= 0)
            return true;
    return false;
}

// The whole-cycle count between two whole parts, as far as a step can
// carry it.
std::int64_t CycleCount(float currentWhole, float previousWhole)
{
    // Subtracting in double keeps large whole parts from losing precision. NaN, as from two
    // infinities, counts as no cycle, and the clamp lets the count be negated and fit 32 bits.
    const double n = double(currentWhole) - double(previousWhole);
    if (!(n == n))
        return 0;
    return std::int64_t(std::clamp(n, -2147483647.0, 2147483647.0));
}

xform Identity()
{
    return xform{};
}
} // namespace

xform SampleMotionTransform(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return SampledTransform(constant, memory, kMotionSlot, clipTime);
}

xform SampleRootTransform(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return SampledTransform(constant, memory, kRootSlot, clipTime);
}

// The goal is not range-checked: slot 14 + 7 * goal + 6 must stay below kIndexCount.
xform SampleGoalTransform(const ClipMuscleConstant& constant, ClipMemory& memory, std::uint32_t goal, float clipTime)
{
    return SampledTransform(constant, memory, kFirstGoalSlot + kSlotsPerTransform * goal, clipTime);
}

xform GetMotionStartTransform(const ClipMuscleConstant& constant)
{
    return StoredTransform(constant, kMotionSlot, false);
}

xform GetMotionStopTransform(const ClipMuscleConstant& constant)
{
    return StoredTransform(constant, kMotionSlot, true);
}

xform GetRootStartTransform(const ClipMuscleConstant& constant)
{
    return StoredTransform(constant, kRootSlot, false);
}

xform GetRootStopTransform(const ClipMuscleConstant& constant)
{
    return StoredTransform(constant, kRootSlot, true);
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return HasSlotCurves(constant, kMotionSlot);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return HasSlotCurves(constant, kRootSlot);
}

std::uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    return constant.m_Clip.IsNull() ? 0 : constant.m_Clip->GetCurveCount();
}

// Applies b inside a's frame. Scale is ignored and the result keeps the default one, here and in
// MotionInvMul.
xform MotionMul(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + math::QuatRotate(a.q, b.t);
    r.q = math::QuatMul(a.q, b.q);
    return r;
}

// The inverse of a times b, so MotionMul(a, result) gives b back. The conjugate stands for the
// inverse only while a.q has unit length.
xform MotionInvMul(const xform& a, const xform& b)
{
    xform r;
    r.t = math::QuatRotate(math::QuatConj(a.q), b.t - a.t);
    r.q = math::QuatMul(math::QuatConj(a.q), b.q);
    return r;
}

xform ComputeCycleDelta(const xform& current, const xform& previous, const xform& start, const xform& stop,
                        std::uint32_t n)
{
    if (n == 0)
        return MotionInvMul(previous, current);
    const xform intoCycle = MotionInvMul(start, current);
    // One boundary crossed: the path runs from previous to stop, then goes on from stop by as much
    // as current has moved from start.
    if (n == 1)
        return MotionInvMul(previous, MotionMul(stop, intoCycle));
    // The n - 1 whole cycles between the previous time's cycle and the
    // current one, so the motion stays continuous however far a step goes.
    xform cycle = MotionInvMul(start, stop);
    xform whole = Identity();
    // Raises the cycle to the power n - 1 by repeated squaring, at most 32 rounds however large n
    // is. For n = 6, k is 5 (binary 101), so the first and fourth powers are multiplied. The order
    // does not matter, as powers of one transform commute.
    for (std::uint32_t k = n - 1; k != 0; k >>= 1)
    {
        if ((k & 1u) != 0)
            whole = MotionMul(whole, cycle);
        cycle = MotionMul(cycle, cycle);
    }
    return MotionInvMul(previous, MotionMul(stop, MotionMul(whole, intoCycle)));
}

// Keeps only the turn about Y: the rotation is first tilted so that its up axis meets +Y, then x
// and z are cleared.
float4 HeadingRotation(const float4& q)
{
    const float4 up = math::QuatRotate(q, {0.f, 1.f, 0.f, 0.f});
    const float upLength = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    // The shortest arc from up to +Y: (up × Y, up · Y + |up| |Y|).
    const float4 arc{-up.z, 0.f, up.x, up.y + upLength};
    // With up pointing straight down the arc has no defined axis and its length is near 0, so
    // normalising it would be meaningless.
    if (math::Dot(arc, arc) <= 1e-12f)
        return math::QuatIdentity();
    const float4 h = math::QuatMul(math::QuatNormalize(arc), q);
    return math::QuatNormalize({0.f, h.y, 0.f, h.w});
}

RootOffsets ComputeRootOffsets(const ClipMuscleConstant& constant, const xform& start)
{
    RootOffsets offsets;
    offsets.translation = {0.f, constant.m_Level, 0.f, 0.f};
    // Subtracting the start makes the start pose land on m_Level: start 1.5 and level 0.2 give an
    // offset of -1.3. The x and z offsets below likewise bring the start to 0.
    if (constant.m_KeepOriginalPositionY)
        offsets.translation.y = constant.m_Level - start.t.y;
    if (constant.m_KeepOriginalPositionXZ)
    {
        offsets.translation.x = -start.t.x;
        offsets.translation.z = -start.t.z;
    }
    const float angle = constant.m_OrientationOffsetY * kDegreesToRadians;
    // Wraps the angle into -pi to pi. For 270 degrees, 4.71 + 3.14 = 7.85, less one turn is 1.57,
    // less pi is -1.57, which is -90 degrees.
    const float shifted = std::fabs(angle) + kPi;
    const float wrapped =
        math::SignOf(angle) * (shifted - std::trunc(shifted / (2.f * kPi)) * (2.f * kPi) - kPi);
    // The clamp stops just short of pi / 2, where the cosine reaches 0. Normalising (0, tan(half),
    // 0, 1) then gives the rotation about Y.
    const float half = std::clamp(wrapped * 0.5f, -1.5707954f, 1.5707954f);
    offsets.rotation = math::QuatNormalize({0.f, math::FastSin(half) / math::FastCos(half), 0.f, 1.f});
    // Cancels the start rotation, so applying the offsets to start leaves just the angle offset.
    if (constant.m_KeepOriginalOrientation)
        offsets.rotation = math::QuatNormalize(math::QuatMul(offsets.rotation, math::QuatConj(start.q)));
    return offsets;
}

void ApplyRootOffsets(const RootOffsets& offsets, xform& x)
{
    x.t = x.t + offsets.translation;
    x.q = math::QuatNormalize(math::QuatMul(offsets.rotation, x.q));
}

// A pinned component equals the start's at every time, so it adds nothing to the delta. The start
// passed in must already carry the root offsets, or the pins would undo them.
void ApplyLoopBlendPins(const ClipMuscleConstant& constant, const xform& start, xform& x)
{
    if (constant.m_LoopBlendOrientation)
        x.q = start.q;
    if (constant.m_LoopBlendPositionY)
        x.t.y = start.t.y;
    if (constant.m_LoopBlendPositionXZ)
    {
        x.t.x = start.t.x;
        x.t.z = start.t.z;
    }
}

xform ComputeMotionDelta(const ClipMuscleConstant& constant, const ClipEvaluationInput& input,
                         const xform& current, const xform& previous, xform start, xform stop, float currentWhole,
                         float previousWhole)
{
    if (!constant.m_LoopTime)
        return input.m_Time != input.m_PreviousTime ? MotionInvMul(previous, current) : Identity();
    const std::int64_t n = CycleCount(currentWhole, previousWhole);
    // When the count and the speed differ in sign, the clip runs backwards over its boundary,
    // leaving by start and entering at stop. A count of 1 at speed -1 swaps; a count of -1 at
    // speed -1 does not. A count of 0 reads neither transform. Both are copies, so the record's
    // are unaffected.
    if ((n < 0) != (input.m_Speed < 0.f))
        std::swap(start, stop);
    return ComputeCycleDelta(current, previous, start, stop, std::uint32_t(n < 0 ? -n : n));
}

void CleanUpMotionDelta(const ClipMuscleConstant& constant, bool reduce, xform& delta)
{
    // Dividing by w turns the quaternion into axis times tan(half angle), which is the same for q
    // and -q. Components can then be dropped one by one and the rest normalised with w = 1.
    const float w = std::fabs(delta.q.w) < kSmallestW ? kSmallestW : delta.q.w;
    float4 v{delta.q.x / w, delta.q.y / w, delta.q.z / w, 0.f};
    if (reduce)
    {
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.f;
        v.x = 0.f;
        v.z = 0.f;
        if (constant.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.f;
            delta.t.z = 0.f;
        }
        if (constant.m_LoopBlendOrientation)
            v.y = 0.f;
    }
    delta.q = math::QuatNormalize({v.x, v.y, v.z, 1.f});
}

void SetMotionFromDelta(const ClipMuscleConstant& constant, const ClipEvaluationInput& input, const xform& delta,
                        MotionRecord& record)
{
    const float speed = std::fabs(input.m_Speed);
    // The times are fractions of the clip, so this gives seconds: from 0.25 to 0.5 of a 2 second
    // clip at speed 2 is 0.25 * 2 / 2 = 0.25. Speed 0 gives 0 instead of a division by zero.
    record.m_DeltaTime = speed == 0.f ? 0.f
                                      : (input.m_Time - input.m_PreviousTime) *
                                            (constant.m_StopTime - constant.m_StartTime) / speed;
    MotionRecord::SetVelocityFromDelta(record, delta.t);
    MotionRecord::SetAngularVelocityFromDelta(record, delta.q);
}

void EvaluateGenericRootMotion(const ClipMuscleConstant& constant, const ClipEvaluationInput& input,
                               MotionRecord& record, ClipMemory& memory)
{
    const bool hasMotion = HasMotionCurves(constant);
    const bool hasRoot = HasRootCurves(constant);
    record.m_Velocity = float4{};
    record.m_AngularVelocity = float4{};
    record.m_MotionX = Identity();
    // Without curves the record reports no motion, while its delta time and start and stop
    // transforms keep their earlier values.
    if (!hasMotion && !hasRoot)
        return;

    const bool negative = input.m_Time < 0.f;
    // Both times get the same offset and sign flag, so their whole parts can be subtracted to
    // count cycles.
    const float cycleOffset = constant.m_CycleOffset + input.m_CycleOffset;
    float previousU, previousWhole, currentU, currentWhole;
    const float previousTime =
        ComputeClipTime(constant.m_LoopTime, negative, input.m_PreviousTime, constant.m_StartTime,
                        constant.m_StopTime, cycleOffset, input.m_Speed, previousU, previousWhole);
    const float currentTime = ComputeClipTime(constant.m_LoopTime, negative, input.m_Time, constant.m_StartTime,
                                              constant.m_StopTime, cycleOffset, input.m_Speed, currentU, currentWhole);

    xform start, stop, previous, current;
    if (hasMotion)
    {
        start = GetMotionStartTransform(constant);
        stop = GetMotionStopTransform(constant);
        previous = SampleMotionTransform(constant, memory, previousTime);
        current = SampleMotionTransform(constant, memory, currentTime);
    }
    else
    {
        start = GetRootStartTransform(constant);
        stop = GetRootStopTransform(constant);
        previous = SampleRootTransform(constant, memory, previousTime);
        current = SampleRootTransform(constant, memory, currentTime);
        // The order matters: the offsets are built from the start's heading, and the pins need a
        // start that already has its offsets.
        for (xform* x : {&start, &stop, &previous, &current})
            x->q = HeadingRotation(x->q);
        const RootOffsets offsets = ComputeRootOffsets(constant, start);
        for (xform* x : {&start, &stop, &previous, &current})
            ApplyRootOffsets(offsets, *x);
        for (xform* x : {&stop, &previous, &current})
            ApplyLoopBlendPins(constant, start, *x);
    }
    record.m_MotionX = current;
    record.m_MotionStartX = start;
    record.m_MotionStopX = stop;

    xform delta = ComputeMotionDelta(constant, input, current, previous, start, stop, currentWhole, previousWhole);
    // The reduction depends on root curves existing, so it also applies when the motion curves
    // supplied the delta.
    CleanUpMotionDelta(constant, hasRoot, delta);
    SetMotionFromDelta(constant, input, delta, record);
}
} // namespace rotavex
