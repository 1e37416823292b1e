#pragma once
// Arithmetic on human poses: composing a delta onto a pose, one pose
// relative to another, weighting towards the neutral pose, mirroring left
// to right, the weighted sum the mixers build and the masked override and
// additive blends of layers. Scalars (muscles, fingers, translation DoFs)
// combine linearly, the root and goal transforms as rigid transforms.
// Goal weights and hints, look-at fields and the hands' extras are never
// touched.
//
// out may be a: each transform is read before it is written. Pure
// functions over caller-owned records; any thread.

#include "Runtime/Animator/rotavex/HumanPose.h"

namespace rotavex
{
// out = a ∘ b, b taken in a's frame; product rotations are not normalised.
void ComposeHumanPoses(HumanPose& out, const HumanPose& a, const HumanPose& b);
// out = b⁻¹ ∘ a, scale ignored.
void RelativeHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b);
// a weighted towards the neutral pose: values times weight, rotations with
// their vector part scaled, scales 1.
void ScaleHumanPose(HumanPose& out, const HumanPose& a, float weight);
void MirrorHumanPose(HumanPose& pose);
// accumulator += weight × source, each rotation on the accumulator's side.
void AccumulateHumanPose(HumanPose& accumulator, const HumanPose& source, float weight);
// What the weights lack of 1 goes to the identity rotation; rotations are
// normalised, translations and values left undivided.
void FinishHumanPoseAccumulation(HumanPose& accumulator, const float* weightSum);
// Nothing unless weight > 0; from 1 on the selected parts are copied.
void BlendHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight);
// Nothing unless weight > 0; scales stay.
void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight);
} // namespace rotavex
