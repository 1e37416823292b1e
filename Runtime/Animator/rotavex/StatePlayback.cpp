/*
 * Moves one state, the current or the next, forward in time and writes the outcome onto the clip
 * playables under its state mixers. BindStateClips fills the mixer slots with the state's clips,
 * UpdateStateTime sets their weights, settings and times, and SetStateMessages marks them with a
 * message mask according to their weight. Evaluating the blend trees is skipped while a
 * StatePlaybackKey in the memory record, one for the current state and one for the next, still
 * matches the inputs. The weights and settings left on the mixer and clips then stay in use, so
 * code here that changes them must also empty the key, as BindStateClips does.
 */
#include "Runtime/Animator/rotavex/StateMachine.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationPosePlayable.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/StatePlaybackInternal.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace rotavex
{
namespace
{
using playback::KeyInputsHold;
using playback::ReadFloatParameter;
using playback::ReadParameter;
using playback::StateMessage;
using playback::StateTiming;
using playback::TimeState;

// The state mixer of a motion set: input 0 of its motion-set mixer for the
// current state, input 1 for the next.
Playable* StateMixer(const StateMachineOutput& output, std::uint32_t motionSet, bool current)
{
    // motionSet is not range checked here, so the caller keeps it within the array. A missing
    // array or motion-set mixer gives null, which callers take as nothing to do for that set.
    Playable** mixers = static_cast<Playable**>(output.m_MotionSetMixers);
    Playable* mixer = mixers != nullptr ? mixers[motionSet] : nullptr;
    return mixer != nullptr ? mixer->GetInput(current ? 0 : 1) : nullptr;
}

// The cast is unchecked: index must name a clip slot, which excludes the state mixer's last input,
// the pose. Callers therefore stop at GetInputCount() - 1.
AnimationClipPlayable* ClipInput(Playable* stateMixer, std::int32_t index)
{
    return static_cast<AnimationClipPlayable*>(stateMixer->GetInput(index));
}

const StateConstant* StateAt(const StateMachineConstant& constant, std::int32_t index)
{
    // The sign is tested before the cast, since -1 stands for no state and would otherwise turn
    // into a huge unsigned index.
    if (index < 0 || std::uint32_t(index) >= constant.m_StateConstantCount)
        return nullptr;
    return constant.m_StateConstantArray[index].Get();
}

void ReadBoolParameter(const ValueArrayConstant* constant, const ValueArray* values, std::uint32_t id, bool& out)
{
    // out is written only when the read succeeds, so the caller loads it with the state's constant
    // first and keeps that when there is no parameter. Id 0 means none is named.
    std::uint8_t value = 0;
    if (values != nullptr && id != 0 &&
        ReadParameter(constant, id, values->m_BoolValues.Get(), values->m_BoolCount, value))
        out = value != 0;
}

float ClipLength(const AnimationClip* clip)
{
    // Start and stop times of 0.5 and 2 give a length of 1.5. Without a clip or its muscle data
    // the length is 0, which puts the clip's time at 0 for a finite normalized time.
    const ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    return muscle != nullptr ? muscle->m_StopTime - muscle->m_StartTime : 0.f;
}

// Looks the clip up by instance id; clip must not be null once the map has entries. A replacement
// is not looked up again, so replacements do not chain.
AnimationClip* ReplacedClip(const StateMachineInput& input, AnimationClip* clip)
{
    const ClipReplacementMap* map = input.clipReplacementMap;
    if (map == nullptr)
        return clip;
    for (std::uint32_t i = 0; i < map->count; ++i)
    {
        if (map->entries[i].clipInstanceID != clip->GetInstanceID())
            continue;
        Object* replacement = InstanceIDToObject(map->entries[i].replacementInstanceID);
        if (AnimationClip* clip = ObjectCast<AnimationClip>(replacement))
            return clip;
        // The first entry for the clip decides: if its replacement is gone or is not an
        // AnimationClip, later entries are not tried and the original clip plays.
        break;
    }
    return clip;
}

// Where a parameter read takes its value from, as ReadParameter (a state's
// flag or float, whatever the parameter's kind) and the blend trees (float
// parameters only) find it.
enum class ParameterRead
{
    StateBool,
    StateFloat,
    TreeFloat,
};

// The element the read of id takes its value from joins the key's; a read
// that takes none leaves the constant's value, and adds nothing. False
// when the key has no room for it.
bool AddKeyParameter(StatePlaybackKey& key, const ValueArrayConstant* constant, const ValueArray* values,
                     std::uint32_t id, ParameterRead read)
{
    // States and trees mark an unnamed parameter differently: id 0 for a state, all bits set for a
    // tree.
    if (values == nullptr || (read == ParameterRead::TreeFloat ? id == 0xFFFFFFFFu : id == 0))
        return true;
    const std::int32_t index = FindValueIndex(constant, id);
    if (index < 0)
        return true;
    const ValueConstant& entry = constant->m_ValueArray[index];
    std::uint32_t element = entry.m_Index;
    std::uint32_t bits = 0;
    if (read == ParameterRead::StateBool)
    {
        if (values->m_BoolValues.IsNull() || element >= values->m_BoolCount)
            return true;
        bits = values->m_BoolValues[element];
        // Bools and floats live in separate arrays, so the flag keeps bool element 3 apart from
        // float element 3 in the key.
        element |= StatePlaybackKey::kBoolElement;
    }
    else
    {
        // A state's float is read by element whatever the entry's type, while a tree's read takes
        // a value only from a float entry. The key has to follow both rules, or it would track a
        // value the evaluation does not use.
        if ((read == ParameterRead::StateFloat ? values->m_FloatValues.IsNull() : entry.m_Type != kFloatType) ||
            element >= values->m_FloatCount)
            return true;
        // The float is stored as its bit pattern, in which a NaN can equal itself, unlike in a
        // float comparison.
        bits = std::bit_cast<std::uint32_t>(values->m_FloatValues[element]);
    }
    // An element number that reaches the flag bit could be mistaken for a bool, so it is refused
    // like a full key. This comes after the reads that take no value, as those need no room.
    if (entry.m_Index >= StatePlaybackKey::kBoolElement || key.m_ParameterCount == StatePlaybackKey::kParameters)
        return false;
    key.m_Parameters[key.m_ParameterCount] = element;
    key.m_ParameterBits[key.m_ParameterCount] = bits;
    ++key.m_ParameterCount;
    return true;
}

// Whether the key still describes what the state mixer and its clips hold
// for the state, with these inputs.
bool KeyHolds(const StatePlaybackKey& key, const StateConstant& state, const Playable* stateMixer,
              const ValueArrayConstant* valuesConstant, const StateMachineInput& input, std::uint32_t clipDataVersion)
{
    // stateMixer must not be null. The input count is compared as well because the stored clip
    // lengths are indexed by mixer input.
    return key.m_StateMixer == stateMixer && key.m_InputCount == stateMixer->GetInputCount() &&
           KeyInputsHold(key, state, valuesConstant, input, clipDataVersion);
}

// The key of a state just worked out in full, its clip lengths already
// stored; left empty for a state whose weights it could not describe: more
// than one motion set, no tree, too many clips or parameters.
[[gnu::noinline]] void MakeKey(StatePlaybackKey& key, const StateConstant& state, const Playable* stateMixer,
                               const ValueArrayConstant* valuesConstant, const StateMachineInput& input,
                               const StateMachineWorkspace& workspace, float duration, std::uint32_t clipDataVersion)
{
    // Emptied first and set again on the last line, so each early return leaves a key without a
    // state instead of one that is half filled.
    key.m_State = nullptr;
    const BlendTreeWorkspaces* trees = workspace.m_BlendTrees;
    const BlendTreeConstant* tree = GetStateBlendTree(state, 0);
    // The + 1 is the pose input, which needs no stored length. The limit keeps a kept frame's
    // reads of m_ClipLengths inside the array.
    if (state.m_BlendTreeCount != 1 || trees == nullptr || trees->m_MotionSetCount == 0 || stateMixer == nullptr ||
        tree == nullptr || input.motionSetWeights == nullptr ||
        stateMixer->GetInputCount() > std::int32_t(StatePlaybackKey::kClips) + 1)
        return;
    key.m_ParameterCount = 0;
    if (!AddKeyParameter(key, valuesConstant, input.values, state.m_MirrorParamID, ParameterRead::StateBool) ||
        !AddKeyParameter(key, valuesConstant, input.values, state.m_CycleOffsetParamID, ParameterRead::StateFloat))
        return;
    // One id more than the key can hold, so that a tree with too many parameters shows up as found
    // > kParameters instead of being cut off unnoticed.
    std::uint32_t ids[StatePlaybackKey::kParameters + 1];
    const std::uint32_t found = GetBlendTreeParameterIDs(*tree, ids, StatePlaybackKey::kParameters + 1);
    if (found > StatePlaybackKey::kParameters)
        return;
    for (std::uint32_t i = 0; i < found; ++i)
    {
        if (!AddKeyParameter(key, valuesConstant, input.values, ids[i], ParameterRead::TreeFloat))
            return;
    }
    // Set as soon as an id is named, even if its read took no value and added nothing to
    // m_Parameters.
    key.m_NamesParameters = state.m_MirrorParamID != 0 || state.m_CycleOffsetParamID != 0 || found != 0 ? 1 : 0;
    key.m_StateMixer = stateMixer;
    key.m_ValuesConstant = valuesConstant;
    key.m_Values = input.values;
    key.m_Clips = input.clips.clips;
    key.m_ClipCount = input.clips.count;
    key.m_ClipDataVersion = clipDataVersion;
    key.m_Duration = duration;
    key.m_MotionSetWeight = std::bit_cast<std::uint32_t>(input.motionSetWeights[0]);
    key.m_InputCount = std::uint16_t(stateMixer->GetInputCount());
    key.m_SteadyClip = nullptr;
    // Two inputs mean one clip slot and the pose. The clip is recorded only if the slot holds a
    // clip and has weight, so the mixer's weights must be final before MakeKey runs.
    if (key.m_InputCount == 2)
    {
        const PlayablePort& port = stateMixer->GetPorts()->inputs[0];
        auto* clip = static_cast<AnimationClipPlayable*>(port.connection);
        if (clip != nullptr && clip->GetClip() != nullptr && port.weight > 0.f)
            key.m_SteadyClip = clip;
    }
    key.m_State = &state;
}

// The state's weights and clip settings from its blend trees, and its
// duration. Out of line: UpdateStateTime asks only when its key does not
// hold, and its frames that keep the result then save none of these
// registers.
[[gnu::noinline]] float EvaluateStateWeights(const StateConstant& state, StateMachineOutput& output,
                                             StateMachineWorkspace& workspace,
                                             const ValueArrayConstant* valuesConstant,
                                             const StateMachineInput& input, bool current)
{
    bool mirror = state.m_Mirror;
    ReadBoolParameter(valuesConstant, input.values, state.m_MirrorParamID, mirror);
    float cycle = state.m_CycleOffset;
    ReadFloatParameter(valuesConstant, input.values, state.m_CycleOffsetParamID, cycle);
    // NaN stays NaN.
    const float c = cycle < 0.f ? 0.f : cycle > 1.f ? 1.f : cycle;

    const BlendTreeWorkspaces* trees = workspace.m_BlendTrees;
    // Bounded by the workspaces too, since each motion set needs its own output and workspace
    // below. With no workspaces nothing is evaluated and the duration is 0.
    const std::uint32_t motionSets = std::min(state.m_BlendTreeCount, trees != nullptr ? trees->m_MotionSetCount : 0u);
    float duration = 0.f;
    for (std::uint32_t i = 0; i < motionSets; ++i)
    {
        Playable* stateMixer = StateMixer(output, i, current);
        if (stateMixer == nullptr)
            continue;
        // The tree's output need not name each slot, so a leaf that dropped out would keep its old
        // weight without this. It also clears the pose input, which UpdateStateTime sets
        // afterwards.
        for (std::int32_t k = 0; k < stateMixer->GetInputCount(); ++k)
            stateMixer->SetInputWeight(k, 0.f);
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr)
            continue;
        // The tree reads the parameters through its input only during the
        // call: a record made on the spot keeps the workspace's untouched.
        const BlendTreeInput treeInput{valuesConstant, input.values};
        BlendTreeOutput& treeOutput = *trees->m_Outputs[i];
        EvaluateBlendTree(*tree, treeInput, treeOutput, *trees->m_Workspaces[i], input.clips);
        const std::int32_t clipInputs = stateMixer->GetInputCount() - 1;
        for (std::uint32_t l = 0; l < treeOutput.m_Capacity; ++l)
        {
            const LeafOutput& leaf = treeOutput.m_Leaves[l];
            // Index -1 ends the list of leaves; entries beyond it do not belong to this result.
            if (leaf.m_ClipIndex == -1)
                break;
            if (leaf.m_LeafIndex < 0 || leaf.m_LeafIndex >= clipInputs)
                continue;
            stateMixer->SetInputWeight(leaf.m_LeafIndex, leaf.m_Weight);
            AnimationClipPlayable* clip = ClipInput(stateMixer, leaf.m_LeafIndex);
            if (clip == nullptr)
                continue;
            clip->m_Speed = state.m_Speed * leaf.m_Speed;
            // Two mirrors cancel out: a mirrored leaf in a mirrored state plays unmirrored.
            clip->m_Mirror = mirror != leaf.m_Mirror;
            // The half cycle comes from the state's mirror flag alone, not the leaf's. A mirrored
            // state with c 0.25 and a leaf offset of 0.1 gives 0.85; the sum is not wrapped or
            // clamped here.
            clip->m_CycleOffset = (mirror ? 0.5f : 0.f) + (c + leaf.m_CycleOffset);
            clip->m_StateInfo.nameID = state.m_NameID;
            clip->m_StateInfo.pathID = state.m_PathID;
            clip->m_StateInfo.fullPathID = state.m_FullPathID;
            clip->m_StateInfo.tagID = state.m_TagID;
            clip->m_StateInfo.loop = state.m_Loop ? 1 : 0;
        }
        // u is the share that the motion sets above i leave over. With weights 1 and 0.25 and tree
        // durations 2 and 4, set 0 adds 0.75 * 2 = 1.5 and set 1 adds 4 * 0.25 = 1, so the state
        // lasts 2.5. A higher set without a tree for this state takes no share.
        float u = 1.f;
        for (std::uint32_t t = motionSets; t-- > i + 1;)
        {
            if (GetStateBlendTree(state, t) != nullptr)
                u -= u * input.motionSetWeights[t];
        }
        duration += u * (treeOutput.m_Duration * input.motionSetWeights[i]);
    }
    return duration;
}
} // namespace

void UpdateStateTime(const ValueArrayConstant* valuesConstant, const StateConstant& state,
                     const StateMachineInput& input, StateMachineMemory& memory, StateMachineOutput& output,
                     StateMachineWorkspace& workspace, bool current, bool reset)
{
    // Most frames change nothing the weights, the clips' settings and
    // lengths and the duration come from: while the key holds they are
    // kept, and only the time moves.
    StatePlaybackKey& key = memory.m_PlaybackKeys[current ? 0 : 1];
    Playable* keyedMixer = memory.m_MotionSetCount > 0 ? StateMixer(output, 0, current) : nullptr;
    // Read once, so the version the key is tested against is also the one stored with a new key.
    const std::uint32_t clipDataVersion = AnimationClip::GetRuntimeDataVersion();
    const bool kept = keyedMixer != nullptr && KeyHolds(key, state, keyedMixer, valuesConstant, input, clipDataVersion);
    const float d =
        kept ? key.m_Duration : EvaluateStateWeights(state, output, workspace, valuesConstant, input, current);
    // Timing is worked out even when the key holds: the key saves only d, the duration from the
    // trees, and this step's increment is needed each time.
    const StateTiming timing = TimeState(valuesConstant, state, input, d);
    const float g = timing.speedModifier;
    (current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = g;
    float& duration = current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration;
    duration = timing.duration;
    const float inc = timing.increment;

    float& previous = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    GotoStateInfo* info = input.gotoInfo;
    float o;
    if (memory.m_ActiveGotoState != 0 && info != nullptr && info->m_StateID == 0)
    {
        // A goto start wins over reset. With normalized time 0.25, 0.5 seconds and a duration of
        // 2, o is 0.25 + 0.25 = 0.5. Setting previous one increment behind makes the clips cover
        // exactly this step.
        o = info->m_NormalizedTime + info->m_TimeInSeconds / duration;
        previous = o - inc;
        // Both are cleared so that the start offset is used once; the next evaluation goes on from
        // the stored time.
        memory.m_ActiveGotoState = 0;
        info->m_TimeInSeconds = 0.f;
    }
    else if (reset)
    {
        const float seconds = info != nullptr ? info->m_TimeInSeconds : 0.f;
        // The start is the next state's stored time, even when the current state is being updated.
        // For the next state that field is previous itself, so it has to be read before the line
        // below overwrites it.
        o = memory.m_NextStatePreviousTime + seconds / duration;
        previous = o - inc;
        if (info != nullptr)
            info->m_TimeInSeconds = 0.f;
    }
    else
        o = previous + inc;

    std::int32_t& slot = current ? output.m_CurrentMessage : output.m_NextMessage;
    if (!current)
        memory.m_NextMessagesClear = 0;
    // Read once: the stores into the clips below could, for all the
    // compiler knows, reach the memory record these live in.
    const float previousTime = previous;
    const float stateDuration = duration;
    // The same message serves the clips and the output slot below.
    const std::int32_t message = StateMessage(input);
    for (std::uint32_t i = 0; i < state.m_BlendTreeCount; ++i)
    {
        // A kept key names the one state mixer, whose state plays a tree.
        Playable* stateMixer =
            i == 0 ? keyedMixer : i < memory.m_MotionSetCount ? StateMixer(output, i, current) : nullptr;
        if (stateMixer == nullptr)
            continue;
        // A state mixer's clip inputs, all within the ports: no index is
        // checked again.
        const dynamic_array<PlayablePort>& ports = stateMixer->GetPorts()->inputs;
        // The last input is the pose, so clips occupy 0 to n - 2 and a mixer with one input has no
        // clips.
        const std::int32_t n = std::int32_t(ports.size());
        const bool hasTree = kept || GetStateBlendTree(state, i) != nullptr;
        bool anyWeighted = false;
        if (hasTree && n > 1)
        {
            for (std::int32_t k = 0; k < n - 1; ++k)
            {
                const float weight = ports[std::size_t(k)].weight;
                // Taken before the check for a clip, so a weighted slot counts even when it is
                // empty.
                anyWeighted = anyWeighted || weight > 0.f;
                auto* clip = static_cast<AnimationClipPlayable*>(ports[std::size_t(k)].connection);
                if (clip == nullptr || clip->GetClip() == nullptr)
                    continue;
                // Only a clip still carrying the kNoMessageYet bit takes the message, and only
                // once it has weight; a mask set by SetStateMessages stays. This runs on kept
                // frames too, as masks are not part of what the key covers.
                if ((clip->m_MessageMask & kNoMessageYet) != 0 && weight > 0.f)
                    clip->m_MessageMask = message;
                // A kept key has one motion set and a length per clip
                // input; the settings of the state stored with them stay.
                float length;
                if (kept)
                    length = key.m_ClipLengths[k];
                else
                {
                    length = ClipLength(clip->GetClip());
                    // Stored for motion set 0 only, the one set a key can describe. MakeKey relies
                    // on these lengths being in place when it runs after the loop.
                    if (i == 0 && std::uint32_t(k) < StatePlaybackKey::kClips)
                        key.m_ClipLengths[k] = length;
                    clip->m_IKOnFeet = state.m_IKOnFeet;
                    clip->m_StateMachineMemory = &memory;
                    clip->m_WriteDefaults = state.m_WriteDefaultValues;
                    clip->m_StateInfo.speed = state.m_Speed;
                }
                // Normalized time becomes clip seconds: o = 1.5 on a clip of length 2 gives 3.
                // Looping is not applied here, so the value may lie past the clip's end.
                clip->m_Time = o * length;
                clip->m_PreviousTime = previousTime * length;
                clip->m_FirstEvaluation = input.firstEvaluation;
                clip->m_StateInfo.normalizedTime = o;
                clip->m_StateInfo.duration = stateDuration;
                clip->m_StateInfo.speedMultiplier = g;
            }
        }
        if (n > 0)
        {
            // The pose stands in only when no clip slot has weight and the state does not write
            // defaults; otherwise it must be 0 so that it does not mix with the clips.
            if (anyWeighted || state.m_WriteDefaultValues)
                stateMixer->SetInputWeight(n - 1, 0.f);
            else
            {
                stateMixer->SetInputWeight(n - 1, 1.f);
                if (Playable* pose = stateMixer->GetInput(n - 1))
                    static_cast<AnimationPosePlayable*>(pose)->RequestCapture();
            }
        }
        // The output's message is filled whatever the clip weights are, but only while its low
        // byte still has the kNoMessageYet bit.
        if ((slot & 0xFF & kNoMessageYet) != 0)
            slot = message;
    }
    // Stored after the loop, once the clips have received both ends of the step, and becomes the
    // starting point of the next evaluation.
    previous = o;
    // The key gets d and not timing.duration, because a kept frame passes the stored value through
    // TimeState again.
    if (!kept)
        MakeKey(key, state, keyedMixer, valuesConstant, input, workspace, d, clipDataVersion);
}

void BindStateClips(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                    StateMachineMemory& memory, bool current)
{
    // The clips' lengths and settings go with the clips.
    memory.m_PlaybackKeys[current ? 0 : 1].m_State = nullptr;
    // The key above is emptied even when this finds no state, so the next UpdateStateTime for this
    // side evaluates in full.
    const StateConstant* state = StateAt(constant, current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    if (state == nullptr)
        return;
    for (std::uint32_t i = 0; i < constant.m_MotionSetCount; ++i)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(*state, i);
        Playable* stateMixer = i < memory.m_MotionSetCount ? StateMixer(output, i, current) : nullptr;
        if (tree == nullptr || stateMixer == nullptr)
            continue;
        const std::int32_t clipInputs = stateMixer->GetInputCount() - 1;
        std::int32_t k = 0;
        for (std::uint32_t n = 0; n < tree->m_NodeCount; ++n)
        {
            const BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
            if (node == nullptr || node->m_ClipID == 0xFFFFFFFFu)
                continue;
            // A slot is used up for each node that names a clip, even if the clip cannot be found,
            // which keeps later clips aligned with the m_LeafIndex that EvaluateStateWeights uses.
            // For a blend node followed by two clip nodes, the clips go to slots 0 and 1.
            const std::int32_t slot = k++;
            if (slot >= clipInputs)
                continue;
            const ClipBindingSet* table = input.clipTable;
            if (table == nullptr || node->m_ClipID >= table->clipCount)
                continue;
            auto* clip = static_cast<AnimationClip*>(const_cast<void*>(table->clipBindings[node->m_ClipID].clip));
            if (clip == nullptr)
                continue;
            if (AnimationClipPlayable* playable = ClipInput(stateMixer, slot))
                playable->SetClip(ReplacedClip(input, clip));
        }
        // Slots beyond this tree's clips are emptied, or a clip from a state with more leaves
        // would remain in them. UpdateStateTime skips a playable without a clip.
        for (; k < clipInputs; ++k)
        {
            if (AnimationClipPlayable* playable = ClipInput(stateMixer, k))
                playable->SetClip(nullptr);
        }
    }
}

// Goes by the weights on the mixer at the time of the call, so weights set afterwards do not
// change which clips got the mask.
void SetStateMessages(std::int32_t mask, StateMachineMemory& memory, StateMachineOutput& output, bool current)
{
    Playable** mixers = static_cast<Playable**>(output.m_MotionSetMixers);
    if (mixers == nullptr)
        return;
    if (!current)
        memory.m_NextMessagesClear = 0;
    const std::int32_t index = current ? 0 : 1;
    for (std::uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        Playable* mixer = mixers[i];
        // A mixer without this input ends the whole walk, while a missing state mixer skips just
        // its own motion set.
        if (mixer == nullptr || mixer->GetInputCount() <= index)
            break;
        Playable* stateMixer = mixer->GetInput(index);
        if (stateMixer == nullptr)
            continue;
        for (std::int32_t k = 0; k < stateMixer->GetInputCount(); ++k)
        {
            Playable* input = stateMixer->GetInput(k);
            // The walk includes the pose input, so the kind is checked before the cast, unlike in
            // ClipInput. With weights 0.7 and 0 and mask 25, the first clip gets 25 and the second
            // 0x80, which lets UpdateStateTime give it a message once it gains weight.
            if (input != nullptr && input->GetKind() == AnimationPlayable::kAnimationKind)
                static_cast<AnimationPlayable*>(input)->SetMessageMask(stateMixer->GetInputWeight(k) > 0.f ? mask
                                                                                                    : kNoMessageYet);
        }
    }
}
} // namespace rotavex
