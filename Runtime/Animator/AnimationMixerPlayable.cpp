/*
 * Mixes weighted inputs side by side into one output. ProcessAnimation takes one of three paths:
 * it passes a sole input of full weight straight through, reports an empty result, or blends. Both
 * kinds of blend share BlendEach, which has each input fill one scratch result, adds that by
 * weight and finishes the sums at the end. The scratch and the per-value weights live on between
 * evaluations and are rebuilt when they no longer fit.
 */
#include "Runtime/Animator/AnimationMixerPlayable.h"

#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationScriptingClasses.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/HumanPoseBlend.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/ValueArray.h"

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    // Called directly, because a virtual call made from the base's destructor would no longer
    // reach this class's ReleasePrepared.
    ReleaseBlendRecords();
}

void AnimationMixerPlayable::ReleasePrepared()
{
    ReleaseBlendRecords();
}

void AnimationMixerPlayable::ReleaseBlendRecords()
{
    rotavex::DestroyNodeOutput(m_Scratch, NodeAllocator());
    rotavex::DestroyValueArrayWeight(m_Weights, NodeAllocator());
    // BlendEach takes null as the sign to build the records anew, and a later release must not
    // destroy the same ones twice.
    m_Scratch = nullptr;
    m_Weights = nullptr;
}

void AnimationMixerPlayable::ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                                              EvaluationOutput& output)
{
    // Inputs with a source and a weight; their animation input may be null.
    // Read straight from the ports: nothing runs while they are counted.
    std::int32_t active = 0;
    // Index of the last active input, used only when exactly one is active: weights 0, 1, 0 give a
    // count of 1 and index 1.
    std::int32_t only = -1;
    const PlayablePort* ports = GetPorts()->inputs.data();
    for (std::int32_t i = 0, n = GetInputCount(); i < n; ++i)
    {
        if (ports[i].connection != nullptr && ports[i].weight > 0.f)
        {
            ++active;
            only = i;
        }
    }

    // The weight must be exactly 1: a sole input at 0.5 still goes through the blend, whose
    // finishing steps take its weight into account. Here the child works in the caller's own
    // output, without scratch or accumulation.
    if (active == 1 && ports[only].weight == 1.f)
    {
        if (AnimationPlayable* child = FindAnimationInput(this, only))
            child->ProcessAnimation(constant, input, output);
        return;
    }
    if (active == 0)
    {
        // The cleared mask marks no value as written, so whatever the values array still holds is
        // not taken for a result.
        rotavex::ClearValueArrayMask(output.result->mask);
        output.everyValueWritten = false;
        ResetNodeOutputMotion(constant, *output.result);
        return;
    }
    Blend(constant, input, output);
}

namespace
{
// What ResetNodeOutput starts fresh beside the values and the mask.
void ResetMotionAndPoses(rotavex::NodeOutput& output)
{
    if (output.motion != nullptr)
    {
        *output.motion = rotavex::MotionRecord();
        rotavex::InitMotionRecord(*output.motion);
    }
    for (rotavex::HumanPose* pose : {output.humanPose, output.humanPoseBase})
        if (pose != nullptr)
            *pose = rotavex::HumanPose();
}
} // namespace

// forEach receives the add function defined below and calls it once per input, with a weight and a
// function that fills the output it is given. Clearing, accumulating and finishing are common to
// playables and clips, so a change here affects both.
template <class ForEach>
void AnimationMixerPlayable::BlendEach(const EvaluationConstant& constant, const EvaluationInput& input,
                                       EvaluationOutput& output, ScratchReset reset, ForEach&& forEach)
{
    const bool motion = constant.hasRootMotion || constant.isHumanoid;
    const bool human = constant.isHumanoid;
    rotavex::NodeOutput& result = *output.result;
    const rotavex::HumanPoseMask& bodyMask = *input.bodyMask;
    // Weights are summed as given and not scaled to 1 first: inputs at 0.25 and 0.5 leave 0.75 for
    // the motion and pose finishing steps. Values have weights of their own, since an input may
    // write only some of them.
    float weightSum = 0.f;
    // The first input's accumulation starts the mask: cleared here only
    // when there is none.
    bool started = false;
    output.everyValueWritten = false;
    if (motion)
        rotavex::MotionRecord::ClearAccumulator(*result.motion);
    if (human)
    {
        rotavex::ClearHumanPoseAccumulator(*result.humanPose);
        if (result.humanPoseBase != nullptr)
            rotavex::ClearHumanPoseAccumulator(*result.humanPoseBase);
    }
    // The result has the shape of the constant's values, which the scratch
    // must have. A weight sum is read only once its value's first touch has
    // set it, so the sums need no clearing.
    if (m_Scratch == nullptr || m_Weights == nullptr ||
        !rotavex::NodeOutputFits(*m_Scratch, result, constant.hasRootMotion, human, constant.noBasePose) ||
        m_Weights->m_FloatCount != result.mask->m_FloatCount || m_Weights->m_IntCount != result.mask->m_IntCount ||
        m_Weights->m_PositionCount != result.mask->m_PositionCount ||
        m_Weights->m_QuaternionCount != result.mask->m_QuaternionCount ||
        m_Weights->m_ScaleCount != result.mask->m_ScaleCount)
    {
        // Both records are replaced even if only one does not fit. New ones skip the resets below.
        ReleaseBlendRecords();
        m_Weights = rotavex::CreateValueArrayWeight(constant.valueConstant, NodeAllocator());
        m_Scratch = rotavex::CreateNodeOutput(constant.valueConstant, constant.hasRootMotion, human,
                                              constant.noBasePose, NodeAllocator());
    }
    else if (reset == ScratchReset::Whole)
        rotavex::ResetNodeOutput(*m_Scratch);
    else
        ResetMotionAndPoses(*m_Scratch);
    // Taken only now, since the block above may have replaced the records.
    rotavex::ValueArrayWeight* weights = m_Weights;
    rotavex::NodeOutput* scratch = m_Scratch;
    EvaluationOutput childOutput{scratch, false};

    forEach([&](float w, auto&& process) {
        weightSum += w;
        // All inputs share childOutput, so the flag is cleared before each one and gathered after
        // it: a single input that sets it does so for the whole blend, whatever its weight.
        childOutput.ikOnFeet = false;
        process(childOutput);
        output.ikOnFeet |= childOutput.ikOnFeet;
        if (started)
            rotavex::AccumulateValueArray(result.values, weights, result.mask, scratch->values, scratch->mask, w);
        else
            rotavex::StartValueArrayBlend(result.values, weights, result.mask, scratch->values, scratch->mask, w);
        started = true;
        if (motion)
            rotavex::MotionRecord::AddWeighted(*result.motion, *scratch->motion, constant.hasRootMotion, human,
                                               bodyMask, w);
        if (human)
        {
            // Poses are added whole; the body mask goes only to the motion here. A layer mixer
            // above applies it to the pose.
            rotavex::AccumulateHumanPose(*result.humanPose, *scratch->humanPose, w);
            if (result.humanPoseBase != nullptr && scratch->humanPoseBase != nullptr)
                rotavex::AccumulateHumanPose(*result.humanPoseBase, *scratch->humanPoseBase, w);
        }
    });
    if (!started)
        rotavex::ClearValueArrayMask(result.mask);

    // An additive result is added onto the layers below, so the defaults are withheld from it.
    rotavex::FinishValueArrayBlend(result.values, result.mask, weights,
                                   input.additive ? nullptr : constant.defaultValues);
    if (motion)
        rotavex::MotionRecord::FinishWeightedSum(*result.motion, constant.hasRootMotion, human, bodyMask, weightSum);
    if (human)
    {
        rotavex::FinishHumanPoseAccumulation(*result.humanPose, &weightSum);
        if (result.humanPoseBase != nullptr)
            rotavex::FinishHumanPoseAccumulation(*result.humanPoseBase, &weightSum);
    }
}

// Out of line: a state's mixer mostly passes its one input straight
// through, and then saves none of the registers a blend needs.
void AnimationMixerPlayable::Blend(const EvaluationConstant& constant, const EvaluationInput& input,
                                   EvaluationOutput& output)
{
    // Any kind of playable may sit behind an input, so the whole scratch is reset, lest values or
    // flags from the last evaluation show through.
    BlendEach(constant, input, output, ScratchReset::Whole, [&](auto&& add) {
        for (std::int32_t i = 0; i < GetInputCount(); ++i)
        {
            const float w = GetInputWeight(i);
            if (GetInput(i) == nullptr || !(w > 0.f))
                continue;
            AnimationPlayable* child = FindAnimationInput(this, i);
            // Its weight stays out of the sum too: with a missing child at 0.5 and a clip at 0.5,
            // the blend finishes with 0.5.
            if (child == nullptr)
                continue;
            add(w, [&](EvaluationOutput& childOutput) { child->ProcessAnimation(constant, input, childOutput); });
        }
    });
}

void AnimationMixerPlayable::BlendClips(const EvaluationConstant& constant, const EvaluationInput& input,
                                        EvaluationOutput& output, const BlendedClip* clips, std::int32_t count)
{
    // The scratch keeps its values and mask from the last evaluation, so this path relies on each
    // clip to write the mask that is read after it.
    BlendEach(constant, input, output, ScratchReset::MotionAndPoses, [&](auto&& add) {
        // Entries are not filtered: each clip must be non-null, and one of weight 0 is still
        // evaluated. A single clip at weight 1 goes through the full blend, and a count of 0 ends
        // with a cleared mask.
        for (std::int32_t k = 0; k < count; ++k)
        {
            // Called by its class, as the clip's first line stays unread.
            AnimationClipPlayable& clip = *clips[k].clip;
            add(clips[k].weight, [&](EvaluationOutput& childOutput) {
                clip.AnimationClipPlayable::ProcessAnimation(constant, input, childOutput);
            });
        }
    });
}

ScriptingClassPtr AnimationMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationMixerPlayable;
}
