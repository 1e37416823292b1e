/*
 * Stacks the inputs in index order into one output, from layer 0 upwards. A sole input goes
 * through ProcessOneLayer, which lets it write straight into the caller's output and then trims
 * that by the layer's masks. Any other count goes through BlendLayers, where each weighted layer
 * fills a separate result that is then laid over what the lower layers made. AllocateMemory builds
 * and seeds the kept results before evaluation. The list of results, m_FirstResultValues and
 * m_OneResultKept describe the same memory and have to change together.
 */
#include "Runtime/Animator/AnimationLayerMixerPlayable.h"

#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayable.h"
#include "Runtime/Animator/AnimationScriptingClasses.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/HumanConstant.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/HumanPoseBlend.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/ValueArray.h"

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable()
    : AnimationPlayable(0), m_LayerResults(kMemDynamicArray), m_LayerSettings(kMemDynamicArray)
{
}

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    // Results still held were made by a release that never came: give them
    // back rather than leak them with the list.
    DestroyLayerResults();
}

void AnimationLayerMixerPlayable::DestroyLayerResults()
{
    for (rotavex::NodeOutput* result : m_LayerResults)
        rotavex::DestroyNodeOutput(result, NodeAllocator());
    // Swapping hands the storage to the local list, which frees it on return. The two fields below
    // describe the list just dropped: a stale m_FirstResultValues would point into a destroyed
    // result.
    dynamic_array<rotavex::NodeOutput*> empty(kMemDynamicArray);
    empty.swap(m_LayerResults);
    m_OneResultKept = false;
    m_FirstResultValues = nullptr;
}

bool AnimationLayerMixerPlayable::ConnectInput(Playable* source, std::int32_t index)
{
    if (!AnimationPlayable::ConnectInput(source, index))
        return false;
    // Done only after the base has accepted the connection. Entries that exist keep their
    // settings; new ones start as override layers without masks.
    m_LayerSettings.resize_initialized(std::size_t(GetInputCount()), LayerSettings(), false);
    return true;
}

void AnimationLayerMixerPlayable::ReleasePrepared()
{
    DestroyLayerResults();
}

void AnimationLayerMixerPlayable::AllocateMemory(const EvaluationConstant& constant)
{
    // If keep results is turned on once prepared, no results are made until the next preparation.
    // Evaluation copes by testing the list as well as the flag.
    if (m_KeepResults && !m_Prepared)
    {
        const std::size_t n = std::size_t(GetInputCount());
        // A list of the right length is reused and only reseeded below. Going from 2 inputs to 3
        // drops both results and makes 3 new ones.
        if (m_LayerResults.size() != n)
        {
            DestroyLayerResults();
            m_LayerResults.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                m_LayerResults.push_back(rotavex::CreateNodeOutput(
                    constant.valueConstant, constant.hasRootMotion, constant.isHumanoid, false, NodeAllocator()));
            m_FirstResultValues = n != 0 && m_LayerResults[0] != nullptr ? m_LayerResults[0]->values : nullptr;
            m_OneResultKept = n == 1;
        }
        // Clips may read layer 0's values as their default source before any evaluation has
        // written them, so the results start from the defaults.
        for (rotavex::NodeOutput* result : m_LayerResults)
            rotavex::CopyValueArray(constant.defaultValues, result->values);
    }
    m_Prepared = true;
}

void AnimationLayerMixerPlayable::CollectAnimationEvents(dynamic_array<ClipEventWindow>& windows, float weight)
{
    for (std::int32_t i = 0; i < GetInputCount(); ++i)
    {
        AnimationPlayable* child = FindAnimationInput(this, i);
        if (child == nullptr)
            continue;
        // Weights multiply down the graph: a layer at 0.5 under a weight of 0.5 reports its events
        // at 0.25. A product of zero skips the whole branch. Masks and the additive flag play no
        // part.
        const float w = GetInputWeight(i) * weight;
        if (w > 0.f)
            child->CollectAnimationEvents(windows, w);
    }
}

namespace
{
// Hand pose bits mean nothing for an avatar without that hand.
rotavex::HumanPoseMask WithoutMissingHands(rotavex::HumanPoseMask mask, const rotavex::AvatarConstant* avatar)
{
    // An avatar without human data counts as having neither hand, so both bits are cleared.
    const rotavex::HumanConstant* human = rotavex::GetAvatarHuman(avatar);
    const bool left = human != nullptr && human->m_HasLeftHand != 0;
    const bool right = human != nullptr && human->m_HasRightHand != 0;
    // Bits 32 and up live in the second word.
    if (!left)
        mask.word1 &= ~(1u << (rotavex::kMaskLeftHandBit - 32));
    if (!right)
        mask.word1 &= ~(1u << (rotavex::kMaskRightHandBit - 32));
    return mask;
}
} // namespace

// Each layer's child input: the evaluation input with the layer's blend and
// body mask, and layer 0's kept values as the default source.
EvaluationInput AnimationLayerMixerPlayable::ChildInput(const EvaluationInput& input, const LayerSettings& settings,
                                                        bool keep) const
{
    // Works on a copy, so one layer's settings do not leak into the next layer's input.
    EvaluationInput childInput = input;
    childInput.additive = settings.additive;
    childInput.bodyMask = settings.bodyMask != nullptr ? settings.bodyMask : input.bodyMask;
    childInput.defaultSource = keep ? m_FirstResultValues : nullptr;
    return childInput;
}

template <class Process>
void AnimationLayerMixerPlayable::ProcessOneLayer(const EvaluationConstant& constant, const EvaluationInput& input,
                                                  EvaluationOutput& output, Process&& process)
{
    // SetKeepResults changes the flag alone, so the list is tested too: m_LayerResults[0] is
    // touched below only when the list holds exactly one entry.
    const bool keep = m_KeepResults && m_OneResultKept;
    rotavex::NodeOutput& result = *output.result;
    const bool human = constant.isHumanoid;
    const LayerSettings& settings = m_FirstSettings;
    const EvaluationInput childInput = ChildInput(input, settings, keep);
    // Both read the mask the layer's input writes.
    if (settings.valueMask != nullptr || (keep && m_FirstResultWanted))
        output.maskUntouched = false;
    // The input writes straight into the caller's result, so the masks can only be applied
    // afterwards. The layer's weight is not read on this path: at 0.5 a sole layer is still
    // written in full.
    process(childInput);
    if (settings.valueMask != nullptr)
    {
        rotavex::AndValueArrayMask(result.mask, settings.valueMask);
        // The mask can clear flags the input had set, so a claim that every value was written no
        // longer holds.
        output.everyValueWritten = false;
    }
    // For a humanoid, either the layer or the evaluation input has to supply a body mask, as it is
    // dereferenced here.
    if (human)
        rotavex::ApplyHumanPoseMask(*result.humanPose, *childInput.bodyMask);
    // Copied last, so that the kept result holds what is left after both masks.
    if (keep && m_FirstResultWanted)
        rotavex::CopyNodeOutput(&result, m_LayerResults[0], constant.hasRootMotion, human, *childInput.bodyMask);
}

void AnimationLayerMixerPlayable::ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                                                   EvaluationOutput& output)
{
    const std::int32_t n = GetInputCount();
    if (n != 1)
    {
        // A list of another length than the input count cannot be indexed by layer, so the blend
        // then uses a temporary result instead. Zero inputs come here as well and end with no
        // value marked as written.
        BlendLayers(constant, input, output, m_KeepResults && m_LayerResults.size() == std::size_t(n));
        return;
    }
    AnimationPlayable* child = FindAnimationInput(this, 0);
    // Without an animation input the output stays as the caller passed it.
    if (child == nullptr)
        return;
    ProcessOneLayer(constant, input, output,
                    [&](const EvaluationInput& childInput) { child->ProcessAnimation(constant, childInput, output); });
}

void AnimationLayerMixerPlayable::ProcessOnlyLayer(const EvaluationConstant& constant, const EvaluationInput& input,
                                                   EvaluationOutput& output, AnimationClipPlayable& clip)
{
    // Called by its class: the clip's first line, which only a virtual
    // call would read, stays unread.
    ProcessOneLayer(constant, input, output, [&](const EvaluationInput& childInput) {
        clip.AnimationClipPlayable::ProcessAnimation(constant, childInput, output);
    });
}

void AnimationLayerMixerPlayable::ProcessOnlyLayer(const EvaluationConstant& constant, const EvaluationInput& input,
                                                   EvaluationOutput& output, AnimationMixerPlayable& mixer,
                                                   const BlendedClip* clips, std::int32_t count)
{
    // Takes the place of the mixer's own ProcessAnimation: the weights come from the caller's
    // list, not from the mixer's ports.
    ProcessOneLayer(constant, input, output, [&](const EvaluationInput& childInput) {
        mixer.BlendClips(constant, childInput, output, clips, count);
    });
}

// Out of line: most controllers have one layer, whose path then saves none
// of the registers stacking layers needs.
void AnimationLayerMixerPlayable::BlendLayers(const EvaluationConstant& constant, const EvaluationInput& input,
                                              EvaluationOutput& output, bool keep)
{
    const bool motion = constant.hasRootMotion || constant.isHumanoid;
    const bool human = constant.isHumanoid;
    rotavex::NodeOutput& result = *output.result;

    // While the layers run, 1 means no layer has written the value yet.
    rotavex::SetValueArrayMask(result.mask, 1);
    output.everyValueWritten = false;
    ResetNodeOutputMotion(constant, result);

    rotavex::memory::RotavexAllocator temp(kMemTempAlloc);
    rotavex::NodeOutput* shared = nullptr;
    // One scratch can serve all layers, since each is blended into the result before the next one
    // runs. It must go back to the allocator it came from.
    if (!keep)
        shared = rotavex::CreateNodeOutput(constant.valueConstant, constant.hasRootMotion, human, constant.noBasePose,
                                           temp);

    for (std::int32_t i = 0; i < GetInputCount(); ++i)
    {
        const float w = GetInputWeight(i);
        // The negated test also skips a NaN weight. A skipped layer's kept result still holds what
        // it held before.
        if (!(w > 0.f))
            continue;
        AnimationPlayable* child = FindAnimationInput(this, i);
        if (child == nullptr)
            continue;
        const LayerSettings& settings = GetLayerSettings(i);
        const EvaluationInput childInput = ChildInput(input, settings, keep);
        rotavex::NodeOutput* scratch = keep ? m_LayerResults[std::size_t(i)] : shared;
        EvaluationOutput childOutput{scratch, false};
        child->ProcessAnimation(constant, childInput, childOutput);
        output.ikOnFeet |= childOutput.ikOnFeet;
        // Applied before blending, so that values outside the layer's mask stay out of the result.
        // With keep, this narrows the kept result's own mask.
        if (settings.valueMask != nullptr)
            rotavex::AndValueArrayMask(scratch->mask, settings.valueMask);

        rotavex::BlendValueArrayLayer(constant.defaultValues, scratch->values, scratch->mask,
                                      settings.additive ? rotavex::LayerBlend::Additive : rotavex::LayerBlend::Override,
                                      result.values, result.mask, w);
        // Additive layers leave the motion record alone. A layer's rootMotion setting has no
        // effect when the constant has no root motion.
        if (motion && !settings.additive)
            rotavex::MotionRecord::Blend(*result.motion, *scratch->motion, settings.rootMotion && constant.hasRootMotion,
                                         human, *childInput.bodyMask, w);
        if (human)
        {
            const rotavex::HumanPoseMask mask = WithoutMissingHands(*childInput.bodyMask, constant.avatarConstant);
            // One pointer serves the pose and its base, so the two are combined the same way.
            auto combine = settings.additive ? &rotavex::AddHumanPoseMasked : &rotavex::BlendHumanPoseMasked;
            combine(*result.humanPose, *scratch->humanPose, mask, w);
            // The base pose takes part only if both sides have one and bit 0 of the mask is set; a
            // mask with only higher bits leaves it as it was.
            if (result.humanPoseBase != nullptr && scratch->humanPoseBase != nullptr &&
                rotavex::HasHumanPoseMaskBit(mask, 0))
                combine(*result.humanPoseBase, *scratch->humanPoseBase, mask, w);
        }
    }

    rotavex::DestroyNodeOutput(shared, temp);
    // From here on 1 means written: a value that no layer reached goes from 1 to 0.
    rotavex::InvertValueArrayMask(result.mask);
}

ScriptingClassPtr AnimationLayerMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationLayerMixerPlayable;
}
