#pragma once
// The root motion an animation node produces in one evaluation: a time
// step with the velocities measured over it, the motion transforms it was
// derived from, the humanoid root and foot transforms later stages need,
// and two weights. Clip evaluation fills it; mixers sum the records of
// their inputs (ClearAccumulator, AddWeighted per input, FinishWeightedSum)
// and layer mixers blend them; the Animator turns the final one into
// deltas.
//
// What an operation touches depends on two flags, root motion (generic
// root motion) and humanoid, and on the human pose mask's root bit and
// foot-goal bits (53, 54). Plain data; one evaluation job writes a record.

#include "Runtime/Animator/rotavex/HumanPose.h"

namespace rotavex
{
struct MotionRecord
{
    float m_DeltaTime = 0.f;
    math::float4 m_Velocity;
    // Axis times angle in radians, per second.
    math::float4 m_AngularVelocity;
    xform m_PrevMotionX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    xform m_TargetX;
    float m_GravityWeight = 0.f;
    // 0 when a humanoid clip without motion curves pins its horizontal root.
    float m_HorizontalMotionWeight = 1.f;
    // Left linear, left angular, right linear, right angular, per second.
    math::float4 m_FeetSpeed;

    // Time step, velocities and weights 0, transforms from the motion
    // transform on identity; the previous motion transform and foot speeds
    // stay.
    static void Clear(MotionRecord& record);
    static void Copy(MotionRecord& destination, const MotionRecord& source, bool rootMotion, bool humanoid,
                     const HumanPoseMask& mask);
    // Zero values and rotations of (0, 0, 0, 0) to sum into.
    static void ClearAccumulator(MotionRecord& record);
    static void AddWeighted(MotionRecord& accumulator, const MotionRecord& source, bool rootMotion, bool humanoid,
                            const HumanPoseMask& mask, float weight);
    // weightSum: the sum of the weights added; what is missing to 1 fills
    // the rotations with the identity.
    static void FinishWeightedSum(MotionRecord& accumulator, bool rootMotion, bool humanoid, const HumanPoseMask& mask,
                                  const float& weightSum);
    // destination toward source by weight; 1 and above (or not a number) is
    // Copy.
    static void Blend(MotionRecord& destination, const MotionRecord& source, bool rootMotion, bool humanoid,
                      const HumanPoseMask& mask, float weight);

    static math::float4 DeltaPosition(const MotionRecord& record);
    static math::float4 DeltaRotation(const MotionRecord& record);
    static xform DeltaTransform(const MotionRecord& record);
    static void SetVelocityFromDelta(MotionRecord& record, const math::float4& delta);
    static void SetVelocitiesFromDelta(MotionRecord& record, const xform& delta);
    static void SetAngularVelocityFromDelta(MotionRecord& record, const math::float4& rotation);
};
} // namespace rotavex
