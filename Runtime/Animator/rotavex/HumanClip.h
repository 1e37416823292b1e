#pragma once
// A humanoid clip evaluated into a human pose relative to the clip's motion
// transform, and into its share of the root-motion record: the motion
// delta as velocities, the previous foot goals, the match-target transform
// and the speeds of the feet. Without motion curves the motion follows the
// body root's position and heading, with the clip's level, orientation
// offset, keep-original, loop-blend and height-from-feet options.
//
// A slot whose curve index lies outside the values read counts as a slot
// without a curve. Runs in one Animator's evaluation job over the shared
// clip constant and the playable's own memory, record and pose; nothing
// allocates.

#include "Runtime/Animator/rotavex/HumanPose.h"

#include <cstdint>

namespace rotavex
{
struct ClipEvaluationInput;
struct ClipMemory;
struct ClipMuscleConstant;
struct ClipOutput;
struct MotionRecord;
struct ValueDelta;

// The motion, body root and foot goals at the previous clip time into the
// record's previous transforms.
void SampleHumanPreviousTransforms(const ClipMuscleConstant& constant, const ClipEvaluationInput& input,
                                   MotionRecord& record, ClipMemory& memory);
// Root, goals, muscles, fingers and translation DoFs from one value per
// clip curve; slots without a curve give 0 and identity rotations. Goal
// scales, weights and hints and the look-at stay.
void GetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, std::uint32_t count,
                            HumanPose& pose);
void GetHumanPoseFromDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, std::uint32_t count,
                                HumanPose& pose);
// From the clip's reference pose when it has one, else from its start.
void GetHumanReferencePose(const ClipMuscleConstant& constant, HumanPose& pose);
// values: the clip's curves sampled at the current clip time.
void EvaluateHumanClip(const ClipMuscleConstant& constant, const ClipEvaluationInput& input, const ClipOutput& values,
                       MotionRecord& record, HumanPose& pose, ClipMemory& memory);
} // namespace rotavex
