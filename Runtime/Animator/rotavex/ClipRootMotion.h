#pragma once
// Clip time and the root motion of clips: the playable's normalised time
// turned into a time inside the clip (looping, cycle offsets, reverse
// playback), the motion, root and goal transforms sampled from the human
// curve slots, the relative transform across loop cycles, and the root
// motion of a generic clip from its motion curves or, failing those, from
// its root curves reduced to a heading.
//
// A slot whose curve index lies outside the clip's curves (or its start
// and stop values) counts as a slot without a curve. Stateless functions
// over the shared clip constant and one playable's sampling memory and
// record; evaluation jobs, any thread; nothing allocates.

#include "Runtime/Animator/rotavex/Math.h"
#include "Runtime/Animator/rotavex/Skeleton.h"

#include <cmath>
#include <cstdint>

namespace rotavex
{
struct ClipMemory;
struct ClipMuscleConstant;
struct MotionRecord;

// Built by the clip playable for each evaluation; times are normalised by
// the clip's length.
struct ClipEvaluationInput
{
    float m_Time = 0.f;
    float m_PreviousTime = 0.f;
    // 0 the motion transform, 1 the body root, 2-5 goals 0-3.
    std::int32_t m_TargetIndex = 0;
    float m_TargetTime = 1.f;
    // Its sign reverses the clip; its magnitude turns clip time into time.
    float m_Speed = 1.f;
    std::uint8_t m_Mirror = 0;
    // Added to the clip's own cycle offset.
    float m_CycleOffset = 0.f;
};

// std::modf of a float, bit for bit (signed zeros, infinities and NaN
// too) but inline: every clip evaluation takes one, and the library's call
// cost twice the rest of the clip time.
inline float SplitWhole(float x, float& whole)
{
    // Below 2^23 truncation through an int is exact; from there on every
    // float (an infinity too) is whole.
    if (std::fabs(x) < 8388608.f)
    {
        whole = std::copysign(float(std::int32_t(x)), x);
        return std::copysign(x - whole, x);
    }
    whole = x;
    return x != x ? x : std::copysign(0.f, x);
}

// The clip time at normalised time t; normalized receives the position in
// the clip (0-1) and whole the cycle count of t + cycleOffset. negative is
// whether the evaluation's current time is below 0. Inline: a clip's
// evaluation asks it once a frame, for less work than a call's.
inline float ComputeClipTime(bool loop, bool negative, float t, float start, float stop, float cycleOffset,
                             float speed, float& normalized, float& whole)
{
    float clamped = t;
    if (clamped < 0.f)
        clamped = 0.f;
    if (clamped > 1.f)
        clamped = 1.f;
    const float fraction = SplitWhole(t + cycleOffset, whole);
    float u = loop ? fraction + (negative ? 1.f : 0.f) : clamped;
    if (math::SignBitSet(speed))
        u = 1.f - u;
    normalized = u;
    return start + (stop - start) * u;
}

xform SampleMotionTransform(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
xform SampleRootTransform(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
// goal 0-3: left foot, right foot, left hand, right hand.
xform SampleGoalTransform(const ClipMuscleConstant& constant, ClipMemory& memory, std::uint32_t goal, float clipTime);
xform GetMotionStartTransform(const ClipMuscleConstant& constant);
xform GetMotionStopTransform(const ClipMuscleConstant& constant);
xform GetRootStartTransform(const ClipMuscleConstant& constant);
xform GetRootStopTransform(const ClipMuscleConstant& constant);
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
std::uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);

// Rigid transforms of unit scale: a · b, and a⁻¹ · b.
xform MotionMul(const xform& a, const xform& b);
xform MotionInvMul(const xform& a, const xform& b);
// The relative transform from previous to current across n cycle
// boundaries of the cycle from start to stop.
xform ComputeCycleDelta(const xform& current, const xform& previous, const xform& start, const xform& stop,
                        std::uint32_t n);
// The rotation about +Y left when q's tilt is taken away; a rotation that
// turns +Y onto -Y has the identity heading.
math::float4 HeadingRotation(const math::float4& q);

// The level, orientation offset and keep-original options a clip applies
// to transforms taken from its root: fixed by the clip's start.
struct RootOffsets
{
    math::float4 translation;
    math::float4 rotation;
};
RootOffsets ComputeRootOffsets(const ClipMuscleConstant& constant, const xform& start);
void ApplyRootOffsets(const RootOffsets& offsets, xform& x);
// The loop-blend pins: x takes start's rotation, height or horizontal
// position as the clip asks.
void ApplyLoopBlendPins(const ClipMuscleConstant& constant, const xform& start, xform& x);

// The motion delta with its rotation cleaned up: reduced to a heading
// and pinned as the clip asks when reduce is set.
void CleanUpMotionDelta(const ClipMuscleConstant& constant, bool reduce, xform& delta);
// Time step, velocity and angular velocity of the record from a delta
// between the previous and the current normalised time.
void SetMotionFromDelta(const ClipMuscleConstant& constant, const ClipEvaluationInput& input, const xform& delta,
                        MotionRecord& record);
// The delta from previous to current, across cycles when the clip loops.
xform ComputeMotionDelta(const ClipMuscleConstant& constant, const ClipEvaluationInput& input,
                         const xform& current, const xform& previous, xform start, xform stop, float currentWhole,
                         float previousWhole);

// Root motion of a non-humanoid clip into the record.
void EvaluateGenericRootMotion(const ClipMuscleConstant& constant, const ClipEvaluationInput& input,
                               MotionRecord& record, ClipMemory& memory);
} // namespace rotavex
