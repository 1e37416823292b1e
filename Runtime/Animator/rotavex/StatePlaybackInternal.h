#pragma once
// The state playback that a frame out of transitions needs, shared by the
// state machine, which takes it inline ahead of its transition scan, and
// the rest of the state playback: parameter reads, a state's timing, and
// whether a state's playback key still holds. Any thread, as the state
// machine.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/rotavex/StateMachine.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

namespace rotavex::playback
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A state's speed, mirror and cycle-offset parameters are read from the
// array their use names, whatever their kind: an element past that array
// (a parameter of another kind) leaves the state's own value.
// Out of line: most states name no parameter, and the callers then save
// none of the look-up's registers.
template <class T>
[[gnu::noinline]] inline bool ReadParameter(const ValueArrayConstant* constant, std::uint32_t id, const T* array,
                                            std::uint32_t count, T& out)
{
    if (id == 0 || array == nullptr)
        return false;
    const std::int32_t index = FindValueIndex(constant, id);
    if (index < 0 || constant->m_ValueArray[index].m_Index >= count)
        return false;
    out = array[constant->m_ValueArray[index].m_Index];
    return true;
}

// Most states name no parameter: the id is asked before the array is
// found, which ReadParameter would then only refuse.
inline void ReadFloatParameter(const ValueArrayConstant* constant, const ValueArray* values, std::uint32_t id,
                               float& out)
{
    if (values != nullptr && id != 0)
        ReadParameter(constant, id, values->m_FloatValues.Get(), values->m_FloatCount, out);
}

inline std::int32_t StateMessage(const StateMachineInput& input)
{
    return input.firstEvaluation == 1 ? kStateEnterMessages : kStateUpdateMessages;
}

// A state's speed modifier, its duration in seconds and the step of its
// normalized time this frame, from d, the duration its blend trees give.
struct StateTiming
{
    float speedModifier;
    float duration;
    float increment;
};

[[gnu::always_inline]] inline StateTiming TimeState(const ValueArrayConstant* valuesConstant,
                                                   const StateConstant& state, const StateMachineInput& input, float d)
{
    const float f = d == 0.f ? 1.f : d;
    float g = 1.f;
    ReadFloatParameter(valuesConstant, input.values, state.m_SpeedParamID, g);
    const float h = g * std::fabs(state.m_Speed) * input.speed;
    return {g, h == 0.f ? kInfinity : f / std::fabs(h), h * input.deltaTime / f};
}

// What a kept one-clip state's frame stores of its clip: its times from
// the state's normalized times previous and now, and the state info that
// moves with them.
[[gnu::always_inline]] inline void StoreClipTime(AnimationClipPlayable& clip, float previous, float now, float length,
                                                const StateTiming& timing, std::int32_t firstEvaluation)
{
    clip.m_Time = now * length;
    clip.m_PreviousTime = previous * length;
    clip.m_FirstEvaluation = firstEvaluation;
    clip.m_StateInfo.normalizedTime = now;
    clip.m_StateInfo.duration = timing.duration;
    clip.m_StateInfo.speedMultiplier = timing.speedModifier;
}

static_assert(offsetof(StatePlaybackKey, m_ClipLengths) + sizeof(float) <= 48,
              "a frame of a one-clip state reads the key's first 48 bytes alone");
static_assert(offsetof(StateMachineMemory, m_PlaybackKeys) + 48 <= 80,
              "a steady frame reads the memory's first 80 bytes alone");

// Whether the key's inputs other than the state mixer still hold for the
// state.
[[gnu::always_inline]] inline bool KeyInputsHold(const StatePlaybackKey& key, const StateConstant& state,
                                                const ValueArrayConstant* valuesConstant,
                                                const StateMachineInput& input, std::uint32_t clipDataVersion)
{
    if (key.m_State != &state || key.m_Clips != input.clips.clips || key.m_ClipCount != input.clips.count ||
        key.m_ClipDataVersion != clipDataVersion || input.motionSetWeights == nullptr ||
        std::bit_cast<std::uint32_t>(input.motionSetWeights[0]) != key.m_MotionSetWeight)
        return false;
    // A state that names no parameter reads none, whatever the tables.
    if (key.m_NamesParameters == 0)
        return true;
    if (key.m_ValuesConstant != valuesConstant || key.m_Values != input.values)
        return false;
    for (std::uint32_t p = 0; p < key.m_ParameterCount; ++p)
    {
        const std::uint32_t element = key.m_Parameters[p];
        const std::uint32_t bits = (element & StatePlaybackKey::kBoolElement) != 0
                                       ? input.values->m_BoolValues[element & ~StatePlaybackKey::kBoolElement]
                                       : std::bit_cast<std::uint32_t>(input.values->m_FloatValues[element]);
        if (bits != key.m_ParameterBits[p])
            return false;
    }
    return true;
}

// Whether UpdateStateTime, with no reset, would find the state's key held
// with a steady clip still at its state mixer's first input above weight
// 0, and no GotoState to apply: the key keeps the clip's settings and
// length, and the one clip input leaves UpdateStateTime's walks nothing to
// decide. stateMixer is the state's side of the first motion-set mixer,
// null for none.
[[gnu::always_inline]] inline bool KeptClipHolds(const ValueArrayConstant* valuesConstant, const StateConstant& state,
                                                 const StateMachineInput& input, const StateMachineMemory& memory,
                                                 const Playable* stateMixer, bool current)
{
    const StatePlaybackKey& key = memory.m_PlaybackKeys[current ? 0 : 1];
    auto* clip = static_cast<const AnimationClipPlayable*>(key.m_SteadyClip);
    if (clip == nullptr || key.m_State != &state || stateMixer == nullptr || key.m_StateMixer != stateMixer)
        return false;
    const dynamic_array<PlayablePort>& ports = stateMixer->GetPorts()->inputs;
    if (ports.size() != 2 || ports[0].connection != clip || !(ports[0].weight > 0.f) || clip->GetClip() == nullptr)
        return false;
    const GotoStateInfo* info = input.gotoInfo;
    return (memory.m_ActiveGotoState == 0 || info == nullptr || info->m_StateID != 0) &&
           KeyInputsHold(key, state, valuesConstant, input, AnimationClip::GetRuntimeDataVersion());
}

// UpdateStateTime of a state KeptClipHolds found so: what moves with the
// time, the message, and the pose's weight of 0 that a weighted clip
// leaves it.
[[gnu::always_inline]] inline void PlayKeptClipUnchecked(const ValueArrayConstant* valuesConstant,
                                                         const StateConstant& state, const StateMachineInput& input,
                                                         StateMachineMemory& memory, StateMachineOutput& output,
                                                         Playable* stateMixer, bool current)
{
    const StatePlaybackKey& key = memory.m_PlaybackKeys[current ? 0 : 1];
    auto* clip = static_cast<AnimationClipPlayable*>(key.m_SteadyClip);
    const StateTiming timing = TimeState(valuesConstant, state, input, key.m_Duration);
    float& previous = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    if (current)
    {
        memory.m_CurrentStateSpeedModifier = timing.speedModifier;
        memory.m_CurrentStateDuration = timing.duration;
    }
    else
    {
        memory.m_NextStateSpeedModifier = timing.speedModifier;
        memory.m_NextStateDuration = timing.duration;
        memory.m_NextMessagesClear = 0;
    }
    const float previousTime = previous;
    const float o = previousTime + timing.increment;
    const std::int32_t message = StateMessage(input);
    if ((clip->m_MessageMask & kNoMessageYet) != 0)
        clip->m_MessageMask = message;
    StoreClipTime(*clip, previousTime, o, key.m_ClipLengths[0], timing, input.firstEvaluation);
    stateMixer->SetInputWeight(1, 0.f);
    std::int32_t& slot = current ? output.m_CurrentMessage : output.m_NextMessage;
    if ((slot & 0xFF & kNoMessageYet) != 0)
        slot = message;
    previous = o;
}

// UpdateStateTime, with no reset, of a state KeptClipHolds finds so;
// false, with nothing done, for any other state: UpdateStateTime then
// works it out. Inline: the transition frames ask it of both states ahead
// of the call.
[[gnu::always_inline]] inline bool PlayKeptClip(const ValueArrayConstant* valuesConstant, const StateConstant& state,
                                                const StateMachineInput& input, StateMachineMemory& memory,
                                                StateMachineOutput& output, Playable* stateMixer, bool current)
{
    if (!KeptClipHolds(valuesConstant, state, input, memory, stateMixer, current))
        return false;
    PlayKeptClipUnchecked(valuesConstant, state, input, memory, output, stateMixer, current);
    return true;
}

// UpdateStateTime of the current state, and all else the state machine
// stores before it tests transitions, on a frame that can change nothing
// but the state's time: one motion set, no transition, no pending
// GotoState, and the current state's key held with a steady clip; state
// is the current one, null for an index outside the states. False,
// with nothing done, on any other frame. Inline: the state machine takes
// it ahead of its transition scan every frame.
[[gnu::always_inline]] inline bool PlaySteadyState(const ValueArrayConstant* valuesConstant,
                                                   const StateConstant* state, const StateMachineInput& input,
                                                   StateMachineMemory& memory, StateMachineOutput& output)
{
    // Out of transitions, with no GotoState pending, the mixers hold what
    // the last frame stored: the motion-set mixer's 1 and 0, the weights
    // the key was made with and the pose's 0. Of the clip, only what moves
    // with the time and the message go in, as the message clear and then
    // UpdateStateTime would store them.
    if (memory.m_MotionSetCount != 1 || memory.m_InTransition != 0 || memory.m_InInterruptedTransition != 0 ||
        memory.m_InDynamicTransition != 0 || memory.m_ActiveGotoState != 0 || memory.m_CleanAfterTransition != 0 ||
        memory.m_ResetPlayableGraph != 0 || memory.m_NextMessagesClear == 0 || memory.m_TransitionIndex >= 0)
        return false;
    const StatePlaybackKey& key = memory.m_PlaybackKeys[0];
    auto* clip = static_cast<AnimationClipPlayable*>(key.m_SteadyClip);
    if (clip == nullptr || state == nullptr ||
        !KeyInputsHold(key, *state, valuesConstant, input, AnimationClip::GetRuntimeDataVersion()))
        return false;
    const StateTiming timing = TimeState(valuesConstant, *state, input, key.m_Duration);
    memory.m_CurrentStateSpeedModifier = timing.speedModifier;
    memory.m_CurrentStateDuration = timing.duration;
    const float previous = memory.m_CurrentStatePreviousTime;
    const float o = previous + timing.increment;
    const std::int32_t message = StateMessage(input);
    clip->m_MessageMask = message;
    StoreClipTime(*clip, previous, o, key.m_ClipLengths[0], timing, input.firstEvaluation);
    output.m_CurrentMessage = message;
    memory.m_CurrentStatePreviousTime = o;
    return true;
}
} // namespace rotavex::playback
