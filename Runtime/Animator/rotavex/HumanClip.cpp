/*
 * Turns one evaluation of a humanoid clip into a pose and its root motion. Sampled curve values
 * become a pose through the clip's slot map, and the motion transform comes either from motion
 * curves or from the body root's position and heading. Root, goals and feet are then expressed
 * relative to that motion, corrected so that a loop closes, and mirrored when asked.
 * SampleHumanPreviousTransforms has to fill the record before each EvaluateHumanClip, which reads
 * the previous transforms from it and then overwrites the two feet with motion-relative ones.
 */
#include "Runtime/Animator/rotavex/HumanClip.h"

#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ClipRootMotion.h"
#include "Runtime/Animator/rotavex/ClipSampling.h"
#include "Runtime/Animator/rotavex/HumanPoseBlend.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rotavex
{
using math::float4;

namespace
{
// First slot of each block, in the order BuildHumanCurveNames writes the names. A transform takes
// 7 slots, translation then rotation, so the root fills 7 to 13 and the four goals 14 to 41.
// Changing one start means changing the name order and the later starts too.
constexpr std::uint32_t kRootSlot = 7;
constexpr std::uint32_t kFirstGoalSlot = 14;
constexpr std::uint32_t kFirstMuscleSlot = 42;
constexpr std::uint32_t kFirstLeftFingerSlot = 94;
constexpr std::uint32_t kFirstRightFingerSlot = 114;
constexpr std::uint32_t kFirstTDoFSlot = 134;
constexpr float kSmallestW = 9.999999974752427e-07f;

// Fills the pose from read(curve, value) over the clip's slot map.
template <class Read>
void FillPose(const ClipMuscleConstant& constant, std::uint32_t count, HumanPose& pose, Read read)
{
    auto slot = [&](std::uint32_t s, float fallback) {
        // The sign is tested before the cast, since -1 as unsigned would be a huge index. An index
        // at or past count also falls back, so a short or absent value array is not read out of
        // bounds.
        const std::int32_t curve = constant.m_IndexArray[s];
        return curve >= 0 && std::uint32_t(curve) < count ? read(std::uint32_t(curve)) : fallback;
    };
    auto transform = [&](std::uint32_t first, xform& x) {
        x.t = {slot(first, 0.f), slot(first + 1, 0.f), slot(first + 2, 0.f), 0.f};
        // The fallback of 1 for w makes a rotation without curves the identity instead of a zero
        // quaternion, which could not be normalised.
        x.q = math::QuatNormalize(
            {slot(first + 3, 0.f), slot(first + 4, 0.f), slot(first + 5, 0.f), slot(first + 6, 1.f)});
    };
    transform(kRootSlot, pose.m_RootX);
    pose.m_RootX.s = {1.f, 1.f, 1.f, 1.f};
    for (std::uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform& goal = pose.m_GoalArray[g].m_X;
        const float4 scale = goal.s;
        transform(kFirstGoalSlot + 7 * g, goal);
        goal.s = scale;
    }
    for (std::uint32_t m = 0; m < HumanPose::kDoFCount; ++m)
        pose.m_DoFArray[m] = slot(kFirstMuscleSlot + m, 0.f);
    for (std::uint32_t f = 0; f < HandPose::kDoFCount; ++f)
    {
        pose.m_LeftHandPose.m_DoFArray[f] = slot(kFirstLeftFingerSlot + f, 0.f);
        pose.m_RightHandPose.m_DoFArray[f] = slot(kFirstRightFingerSlot + f, 0.f);
    }
    for (std::uint32_t t = 0; t < HumanPose::kTDoFCount; ++t)
    {
        const std::uint32_t first = kFirstTDoFSlot + 3 * t;
        pose.m_TDoFArray[t] = {slot(first, 0.f), slot(first + 1, 0.f), slot(first + 2, 0.f), 0.f};
    }
}

// The rigid inverse (unit scale).
xform Inverse(const xform& x)
{
    // x maps p to R p + t, so the inverse maps p to R' p - R' t. That is why the translation is
    // negated and then turned by the already conjugated rotation.
    xform r;
    r.q = math::QuatConj(x.q);
    r.t = math::QuatRotate(r.q, x.t * -1.f);
    return r;
}

// x weighted by u: translation times u, rotation's vector part times u.
xform Weighted(const xform& x, float u)
{
    // Weight 0 gives the identity and weight 1 gives x. Between them the angle is not linear: half
    // of a 90 degree turn about y scales (0, 0.707, 0, 0.707) to (0, 0.354, 0, 0.707), which
    // normalises to about 53 degrees.
    xform r;
    r.t = x.t * u;
    r.q = math::QuatNormalize({x.q.x * u, x.q.y * u, x.q.z * u, x.q.w});
    return r;
}

xform WithHeading(const xform& x)
{
    xform r;
    r.t = x.t;
    r.q = HeadingRotation(x.q);
    return r;
}

float4 Carry(const xform& x, const float4& point)
{
    // Scale is left out, so this fits only transforms whose scale does not matter.
    return x.t + math::QuatRotate(x.q, point);
}

float4 Reflect(const float4& q)
{
    // Mirroring across the plane x = 0 keeps a turn about x and reverses turns about y and z.
    return {q.x, -q.y, -q.z, q.w};
}

void ReflectTransform(xform& x)
{
    x.t.x = -x.t.x;
    x.q = Reflect(x.q);
}

// K applied k times; the identity for k below 1.
xform Power(xform cycle, std::int64_t k)
{
    xform result;
    // Squares cycle at each step and multiplies in the powers whose bit is set, so k = 5 (binary
    // 101) combines cycle and cycle^4. The number of steps grows with the bits of k, not with k
    // itself.
    for (; k > 0; k >>= 1)
    {
        if ((k & 1) != 0)
            result = MotionMul(result, cycle);
        cycle = MotionMul(cycle, cycle);
    }
    return result;
}

float Length3(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Linear and angular speed of a foot from its previous goal to where the
// delta carries its current one.
void FootSpeeds(const xform& previous, const xform& delta, const xform& current, float deltaTime, float& linear,
                float& angular)
{
    const xform rel = MotionInvMul(previous, MotionMul(delta, current));
    linear = Length3(rel.t) / deltaTime;
    // A half turn has w = 0, so w is kept away from zero before the divisions. For a 90 degree
    // turn about y the ratio is 1 and 2 atan(1) gives 1.571 radians. The caller must pass a
    // deltaTime other than zero.
    const float w = std::fabs(rel.q.w) < kSmallestW ? kSmallestW : rel.q.w;
    const float4 turn{2.f * std::atan(rel.q.x / w), 2.f * std::atan(rel.q.y / w), 2.f * std::atan(rel.q.z / w), 0.f};
    angular = Length3(turn) / deltaTime;
}

struct FootHeights
{
    float left;
    float right;
};

// y lowered onto the lower foot, or onto the higher one for the target.
void LowerOntoFeet(float& y, const FootHeights& feet, bool higher)
{
    // The outer min means y can only go down: with feet at 0.1 and 0.3, a y of 1 becomes 0.1, or
    // 0.3 with higher set, while a y of 0 stays.
    y = std::min(y, higher ? std::max(feet.left, feet.right) : std::min(feet.left, feet.right));
}
} // namespace

void SampleHumanPreviousTransforms(const ClipMuscleConstant& constant, const ClipEvaluationInput& input,
                                   MotionRecord& record, ClipMemory& memory)
{
    float normalized, whole;
    // The sign comes from the current time, not the previous one, just as EvaluateHumanClip does
    // it, so both calls map the previous time alike.
    const float time = ComputeClipTime(constant.m_LoopTime, input.m_Time < 0.f, input.m_PreviousTime,
                                       constant.m_StartTime, constant.m_StopTime,
                                       constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed, normalized, whole);
    record.m_PrevMotionX = SampleMotionTransform(constant, memory, time);
    record.m_PrevRootX = SampleRootTransform(constant, memory, time);
    record.m_PrevLeftFootX = SampleGoalTransform(constant, memory, 0, time);
    record.m_PrevRightFootX = SampleGoalTransform(constant, memory, 1, time);
}

void GetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, std::uint32_t count,
                            HumanPose& pose)
{
    // A null array is passed on as count 0, which sends every slot to its fallback and keeps the
    // reader from being called.
    FillPose(constant, values != nullptr ? count : 0, pose, [values](std::uint32_t c) { return values[c]; });
}

void GetHumanPoseFromDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, std::uint32_t count,
                                HumanPose& pose)
{
    FillPose(constant, deltas != nullptr ? count : 0, pose, [deltas](std::uint32_t c) { return deltas[c].m_Start; });
}

void GetHumanReferencePose(const ClipMuscleConstant& constant, HumanPose& pose)
{
    if (!constant.m_ValueArrayReferencePose.IsNull() && constant.m_ValueArrayReferencePoseCount != 0)
        GetHumanPoseFromValues(constant, constant.m_ValueArrayReferencePose.Get(),
                               constant.m_ValueArrayReferencePoseCount, pose);
    else
        GetHumanPoseFromDeltaStart(constant, constant.m_ValueArrayDelta.Get(), constant.m_ValueArrayDeltaCount, pose);
}

void EvaluateHumanClip(const ClipMuscleConstant& constant, const ClipEvaluationInput& input, const ClipOutput& values,
                       MotionRecord& record, HumanPose& pose, ClipMemory& memory)
{
    // 1. Times.
    const bool negative = input.m_Time < 0.f;
    const float cycleOffset = constant.m_CycleOffset + input.m_CycleOffset;
    float previousU, previousWhole, currentU, currentWhole;
    // The returned time is dropped because the record already holds the samples taken there; only
    // the normalised time, which weighs the loop correction, and the whole cycles are needed.
    ComputeClipTime(constant.m_LoopTime, negative, input.m_PreviousTime, constant.m_StartTime, constant.m_StopTime,
                    cycleOffset, input.m_Speed, previousU, previousWhole);
    const float currentTime = ComputeClipTime(constant.m_LoopTime, negative, input.m_Time, constant.m_StartTime,
                                              constant.m_StopTime, cycleOffset, input.m_Speed, currentU, currentWhole);
    // Two mirrors cancel: a clip stored as mirrored and played with the mirror input on comes out
    // unmirrored.
    const bool mirror = constant.m_Mirror != (input.m_Mirror != 0);
    const bool hasMotion = HasMotionCurves(constant);

    // 2-4. The root at the stop, the previous samples and the pose.
    const HumanPose& loopDelta = constant.m_DeltaPose;
    // The stored delta leads from the stop to the start, so its inverse applied to the start gives
    // the stop without sampling. With no rotation, a start at z = 1 and a delta of -2 put the stop
    // at z = 3.
    const xform stopRoot = MotionMul(constant.m_StartX, Inverse(loopDelta.m_RootX));
    const xform previousRoot = record.m_PrevRootX;
    xform previousLeft = record.m_PrevLeftFootX;
    xform previousRight = record.m_PrevRightFootX;
    GetHumanPoseFromValues(constant, values.values, values.count, pose);
    const xform root = pose.m_RootX;

    // 5. Motion at the start, stop, previous and current time.
    xform start, stop, previous, current;
    if (hasMotion)
    {
        start = GetMotionStartTransform(constant);
        stop = GetMotionStopTransform(constant);
        previous = record.m_PrevMotionX;
        current = SampleMotionTransform(constant, memory, currentTime);
    }
    else
    {
        // Only position and heading go into the motion. The rest of the root's rotation stays in
        // the pose, because the root is later expressed relative to this motion.
        start = WithHeading(constant.m_StartX);
        stop = WithHeading(stopRoot);
        previous = WithHeading(previousRoot);
        current = WithHeading(root);
    }

    // 6. The match target.
    const bool targetAtStop = input.m_TargetTime == 1.f;
    // 0 targets the motion, 1 the body root, and 2 to 5 the goals 0 to 3. The clamp keeps the goal
    // index within the four goals.
    const std::int32_t targetIndex = std::clamp(input.m_TargetIndex, 0, 5);
    float targetU = 1.f, targetWhole = 0.f;
    float targetTime = constant.m_StopTime;
    xform targetMotion = stop;
    xform targetRoot = stopRoot;
    if (!targetAtStop)
    {
        targetTime = ComputeClipTime(constant.m_LoopTime, input.m_TargetTime < 0.f, input.m_TargetTime,
                                     constant.m_StartTime, constant.m_StopTime, cycleOffset, input.m_Speed, targetU,
                                     targetWhole);
        targetRoot = SampleRootTransform(constant, memory, targetTime);
        targetMotion = hasMotion ? SampleMotionTransform(constant, memory, targetTime) : WithHeading(targetRoot);
    }
    std::uint32_t targetGoal = 0;
    xform targetGoalX;
    if (targetIndex >= 2)
    {
        targetGoal = std::uint32_t(targetIndex - 2);
        // Goals come in left and right pairs, so flipping the lowest bit picks the other side:
        // index 4 means goal 2, and goal 3 when mirrored. The reflection further down brings it
        // back to the requested side.
        if (mirror)
            targetGoal ^= 1u;
        targetGoalX = SampleGoalTransform(constant, memory, targetGoal, targetTime);
    }

    if (!hasMotion)
    {
        // 7. Height from the feet.
        if (constant.m_HeightFromFeet)
        {
            // Goals are stored relative to the body root, so a foot is carried through the root to
            // get its height in clip space. The foot at the stop is derived from its start and
            // delta in the same way as the root.
            auto stopFoot = [&](const xform& footStart, const xform& goalDelta) {
                return Carry(stopRoot, MotionMul(footStart, Inverse(goalDelta)).t).y;
            };
            const FootHeights atStop{stopFoot(constant.m_LeftFootStartX, loopDelta.m_GoalArray[0].m_X),
                                     stopFoot(constant.m_RightFootStartX, loopDelta.m_GoalArray[1].m_X)};
            const FootHeights atPrevious{Carry(previousRoot, previousLeft.t).y,
                                         Carry(previousRoot, previousRight.t).y};
            const FootHeights atCurrent{Carry(root, pose.m_GoalArray[0].m_X.t).y,
                                        Carry(root, pose.m_GoalArray[1].m_X.t).y};
            const FootHeights atStart{Carry(constant.m_StartX, constant.m_LeftFootStartX.t).y,
                                      Carry(constant.m_StartX, constant.m_RightFootStartX.t).y};
            FootHeights atTarget = atStop;
            if (!targetAtStop)
                atTarget = {Carry(targetRoot, SampleGoalTransform(constant, memory, 0, targetTime).t).y,
                            Carry(targetRoot, SampleGoalTransform(constant, memory, 1, targetTime).t).y};
            LowerOntoFeet(start.t.y, atStart, false);
            LowerOntoFeet(stop.t.y, atStop, false);
            LowerOntoFeet(previous.t.y, atPrevious, false);
            LowerOntoFeet(current.t.y, atCurrent, false);
            LowerOntoFeet(targetMotion.t.y, atTarget, true);
        }
        // 8. Offsets and loop-blend pins.
        const RootOffsets offsets = ComputeRootOffsets(constant, start);
        for (xform* x : {&start, &stop, &previous, &current, &targetMotion})
            ApplyRootOffsets(offsets, *x);
        for (xform* x : {&stop, &previous, &current, &targetMotion})
            ApplyLoopBlendPins(constant, start, *x);
        record.m_HorizontalMotionWeight = constant.m_LoopBlendPositionXZ ? 0.f : 1.f;
    }

    // 9. Roots relative to their motion.
    xform rootRel = MotionInvMul(current, root);
    xform previousRootRel = MotionInvMul(previous, previousRoot);
    xform targetRootRel = MotionInvMul(targetMotion, targetRoot);

    // 10. Loop blend.
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        // The correction turns the root as it stands at the stop into the root at the start.
        // Weighted by the normalised time, it does nothing at 0 and applies in full at 1, where
        // the last frame meets the first.
        const xform stopRel = MotionInvMul(stop, stopRoot);
        const xform startRel = MotionInvMul(start, constant.m_StartX);
        const xform correction = MotionInvMul(stopRel, startRel);
        rootRel = MotionMul(rootRel, Weighted(correction, currentU));
        previousRootRel = MotionMul(previousRootRel, Weighted(correction, previousU));
        targetRootRel = MotionMul(targetRootRel, Weighted(correction, targetU));
        HumanPose weightedDelta;
        ScaleHumanPose(weightedDelta, loopDelta, currentU);
        ComposeHumanPoses(pose, pose, weightedDelta);
        // The previous feet and the target goal are held outside the pose, so each gets its own
        // share of the delta, weighted by the time it was sampled at.
        previousLeft = MotionMul(previousLeft, Weighted(loopDelta.m_GoalArray[0].m_X, previousU));
        previousRight = MotionMul(previousRight, Weighted(loopDelta.m_GoalArray[1].m_X, previousU));
        if (targetIndex >= 2)
            targetGoalX = MotionMul(targetGoalX, Weighted(loopDelta.m_GoalArray[targetGoal].m_X, targetU));
        // A target in a later cycle lies that many start-to-stop motions further on: target cycle
        // 3 seen from cycle 1 adds two. A target cycle at or before the current one adds none,
        // since Power returns the identity.
        const std::int64_t cycles = std::int64_t(double(targetWhole) - double(currentWhole));
        const xform cycle = MotionInvMul(start, stop);
        targetMotion = MotionMul(targetMotion, Power(cycle, std::min<std::int64_t>(cycles, 1 << 30)));
    }

    // 11. The pose and the previous feet relative to their motion.
    pose.m_RootX = rootRel;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = XformMul(rootRel, goal.m_X);
    record.m_PrevLeftFootX = MotionMul(previousRootRel, previousLeft);
    record.m_PrevRightFootX = MotionMul(previousRootRel, previousRight);

    // 12-13. The motion delta.
    xform delta = ComputeMotionDelta(constant, input, current, previous, start, stop, currentWhole, previousWhole);
    CleanUpMotionDelta(constant, !hasMotion, delta);

    // 14. Mirror.
    if (mirror)
    {
        MirrorHumanPose(pose);
        // The sides are swapped before the reflection, so the left entry ends up holding the
        // mirrored right foot. The extra half turn about y adjusts the foot's own axes after the
        // reflection.
        std::swap(record.m_PrevLeftFootX, record.m_PrevRightFootX);
        for (xform* foot : {&record.m_PrevLeftFootX, &record.m_PrevRightFootX})
        {
            ReflectTransform(*foot);
            foot->q = math::QuatNormalize(math::QuatMul(foot->q, {0.f, 1.f, 0.f, 0.f}));
        }
        ReflectTransform(delta);
    }

    // 15. The target transform.
    xform target = MotionInvMul(current, targetMotion);
    if (mirror)
    {
        ReflectTransform(target);
        ReflectTransform(targetRootRel);
        ReflectTransform(targetGoalX);
        // Feet take a half turn about y and hands one about z. Below index 2 the goal transform is
        // reflected too but does not enter the target.
        const float4 turn = targetGoal < 2 ? float4{0.f, 1.f, 0.f, 0.f} : float4{0.f, 0.f, 1.f, 0.f};
        targetGoalX.q = math::QuatNormalize(math::QuatMul(targetGoalX.q, turn));
    }
    if (targetIndex >= 1)
        target = MotionMul(target, targetRootRel);
    if (targetIndex >= 2)
        target = MotionMul(target, targetGoalX);

    // 16-17. The record.
    record.m_TargetX = target;
    record.m_MotionX = current;
    SetMotionFromDelta(constant, input, delta, record);
    // FootSpeeds divides by this time, so a zero step reports resting feet and returns early.
    if (record.m_DeltaTime == 0.f)
    {
        record.m_FeetSpeed = float4{};
        return;
    }
    float4 speeds;
    // x and y hold the left foot's linear and angular speed, z and w the right foot's. Previous
    // feet, delta and pose are all mirrored by now, or none of them is, so the three agree on
    // sides.
    FootSpeeds(record.m_PrevLeftFootX, delta, pose.m_GoalArray[0].m_X, record.m_DeltaTime, speeds.x, speeds.y);
    FootSpeeds(record.m_PrevRightFootX, delta, pose.m_GoalArray[1].m_X, record.m_DeltaTime, speeds.z, speeds.w);
    record.m_FeetSpeed = speeds;
}
} // namespace rotavex
