#include "Runtime/Animator/AnimationMixerPlayable.h"

#include "Runtime/Animator/AnimationScriptingClasses.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/HumanPoseBlend.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/ValueArray.h"

void AnimationMixerPlayable::ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                                              EvaluationOutput& output)
{
    const bool motion = constant.hasRootMotion || constant.isHumanoid;
    const bool human = constant.isHumanoid;
    rotavex::NodeOutput& result = *output.result;

    // Inputs with a source and a weight; their animation input may be null.
    std::int32_t active = 0;
    std::int32_t only = -1;
    for (std::int32_t i = 0; i < GetInputCount(); ++i)
    {
        if (GetInput(i) != nullptr && GetInputWeight(i) > 0.f)
        {
            ++active;
            only = i;
        }
    }

    if (active == 1 && GetInputWeight(only) == 1.f)
    {
        if (AnimationPlayable* child = FindAnimationInput(this, only))
            child->ProcessAnimation(constant, input, output);
        return;
    }
    if (active == 0)
    {
        rotavex::ClearValueArrayMask(result.mask);
        ResetNodeOutputMotion(constant, result);
        return;
    }

    rotavex::memory::RotavexAllocator temp(kMemTempAlloc);
    const rotavex::HumanPoseMask& bodyMask = *input.bodyMask;
    float weightSum = 0.f;
    rotavex::ClearValueArrayMask(result.mask);
    if (motion)
        rotavex::MotionRecord::ClearAccumulator(*result.motion);
    if (human)
    {
        rotavex::ClearHumanPoseAccumulator(*result.humanPose);
        if (result.humanPoseBase != nullptr)
            rotavex::ClearHumanPoseAccumulator(*result.humanPoseBase);
    }
    rotavex::ValueArrayWeight* weights = rotavex::CreateValueArrayWeight(constant.valueConstant, temp);
    rotavex::NodeOutput* scratch =
        rotavex::CreateNodeOutput(constant.valueConstant, constant.hasRootMotion, human, constant.noBasePose, temp);
    EvaluationOutput childOutput{scratch, false};

    for (std::int32_t i = 0; i < GetInputCount(); ++i)
    {
        const float w = GetInputWeight(i);
        if (GetInput(i) == nullptr || !(w > 0.f))
            continue;
        AnimationPlayable* child = FindAnimationInput(this, i);
        if (child == nullptr)
            continue;
        weightSum += w;
        childOutput.ikOnFeet = false;
        child->ProcessAnimation(constant, input, childOutput);
        output.ikOnFeet |= childOutput.ikOnFeet;
        rotavex::AccumulateValueArray(result.values, weights, result.mask, scratch->values, scratch->mask, w);
        if (motion)
            rotavex::MotionRecord::AddWeighted(*result.motion, *scratch->motion, constant.hasRootMotion, human,
                                               bodyMask, w);
        if (human)
        {
            rotavex::AccumulateHumanPose(*result.humanPose, *scratch->humanPose, w);
            if (result.humanPoseBase != nullptr && scratch->humanPoseBase != nullptr)
                rotavex::AccumulateHumanPose(*result.humanPoseBase, *scratch->humanPoseBase, w);
        }
    }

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
    rotavex::DestroyNodeOutput(scratch, temp);
    rotavex::DestroyValueArrayWeight(weights, temp);
}

ScriptingClassPtr AnimationMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationMixerPlayable;
}
