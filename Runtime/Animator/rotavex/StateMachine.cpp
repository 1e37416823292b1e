/*
 * Plays one state machine for one frame: it moves the current state's time on, looks for a
 * transition to take, and blends the current and next states through one mixer per motion set.
 * EvaluateStateMachine tries three ways in turn: a steady state, a kept transition, then the
 * general walk through the mixers. The order matters in all of them: the current state's time
 * moves first, so that a scan of transition lists tests the stretch of time just played, and the
 * next state and the weights are stepped last. StateMachineMemory carries the state between
 * frames, including the note that a finished transition still needs its mixers reordered.
 * Behaviour code can run while a destination is resolved and can stop the sender, in which case
 * the scans return false and the frame ends early.
 */
#include "Runtime/Animator/rotavex/StateMachine.h"

#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationPosePlayable.h"
#include "Runtime/Animator/StateMachineBehaviourSender.h"
#include "Runtime/Animator/rotavex/StatePlaybackInternal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rotavex
{
namespace
{
// A state's duration can be compared equal to this. An overshoot multiplied by it would give
// infinity, or NaN for an overshoot of 0, so the code that turns an overshoot into seconds tests
// for it first.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Playable** MotionSetMixers(const StateMachineOutput& output)
{
    return static_cast<Playable**>(output.m_MotionSetMixers);
}

// Null when the output has no mixer array, or when the entry itself is null. The index is not
// checked here: callers keep it below m_MotionSetCount.
Playable* MotionSetMixer(const StateMachineOutput& output, std::uint32_t motionSet)
{
    Playable** mixers = MotionSetMixers(output);
    return mixers != nullptr ? mixers[motionSet] : nullptr;
}

// The state mixer of the first motion set, as UpdateStateTime finds it:
// input 0 of its motion-set mixer for the current state, input 1 for the
// next; null for none.
Playable* StateMixer(const StateMachineOutput& output, const StateMachineMemory& memory, bool current)
{
    Playable* mixer = memory.m_MotionSetCount > 0 ? MotionSetMixer(output, 0) : nullptr;
    return mixer != nullptr ? mixer->GetInput(current ? 0 : 1) : nullptr;
}

// Null for an index outside the array. The negative test comes before the cast to unsigned, so -1,
// used for no state, ends here as well; callers test the pointer instead of the index.
const StateConstant* StateAt(const StateMachineConstant& constant, std::int32_t index)
{
    if (index < 0 || std::uint32_t(index) >= constant.m_StateConstantCount)
        return nullptr;
    return constant.m_StateConstantArray[index].Get();
}

// A null sender does not count as stopped. The evaluation handles that case on its own, by
// returning before any transition is scanned.
bool SenderStopped(const StateMachineInput& input)
{
    return input.sender != nullptr && !IsBehaviourSenderValid(*input.sender);
}

// The parameter of the id; null when the controller has none.
const ValueConstant* FindParameter(const ValueArrayConstant* constant, std::uint32_t id)
{
    const std::int32_t index = FindValueIndex(constant, id);
    return index >= 0 ? &constant->m_ValueArray[index] : nullptr;
}
} // namespace

namespace
{
// A state mixer's inputs are clip playables but for the last, its pose,
// which keeps no mask: the clips' masks are stored without a dispatch.
void MarkClipsUndecided(const Playable* stateMixer)
{
    if (stateMixer == nullptr)
        return;
    const dynamic_array<PlayablePort>& inputs = stateMixer->GetPorts()->inputs;
    // Written as k + 1 < size rather than k < size - 1, because the size is unsigned and an empty
    // list would wrap round to a huge bound. With three inputs the loop visits 0 and 1 and leaves
    // out 2, the pose; with one input or none it visits nothing.
    for (std::size_t k = 0; k + 1 < inputs.size(); ++k)
    {
        if (auto* clip = static_cast<AnimationClipPlayable*>(inputs[k].connection))
            clip->m_MessageMask = kNoMessageYet;
    }
}

// Local to the state machine, its one caller, once a step: the call
// inlines.
void ClearStateMessages(StateMachineMemory& memory, StateMachineOutput& output)
{
    // SetStateMessages with kNoMessageYet for the current and then the next
    // state, in one walk: the mask is the same whatever an input's weight,
    // no playable is under both state mixers (so the order of the stores
    // does not matter), and the walk of the next state mixers never goes
    // further than that of the current ones. Out of a transition the next
    // state mixers' clips keep the masks the last walk gave them, and are
    // passed by.
    Playable** mixers = static_cast<Playable**>(output.m_MotionSetMixers);
    if (mixers == nullptr)
        return;
    // Zero means that the next state's clips may hold masks from an earlier walk. They are cleared
    // once and the flag is raised, so later frames touch the current state's clips alone.
    // SwapInInterruptionPose and CleanAfterTransition lower the flag again, since they change
    // which playable sits at which input.
    bool next = memory.m_NextMessagesClear == 0;
    memory.m_NextMessagesClear = 1;
    for (std::uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        const Playable* mixer = mixers[i];
        if (mixer == nullptr)
            break;
        const dynamic_array<PlayablePort>& inputs = mixer->GetPorts()->inputs;
        if (inputs.empty())
            break;
        MarkClipsUndecided(inputs[0].connection);
        // Once one mixer has no second input, this stays false for the motion sets after it, while
        // their current states are still cleared.
        next = next && inputs.size() > 1;
        if (next)
            MarkClipsUndecided(inputs[1].connection);
    }
}
} // namespace

// Beside the state machine, whose every step asks it, rather than with the
// rest of the state playback: the calls inline.
bool HasWeightedInput(const StateMachineOutput& output, const StateMachineMemory& memory, std::uint32_t motionSet,
                      bool current)
{
    // During an interrupted transition input 0 holds the captured pose instead of a state mixer,
    // so there are no clip weights to look at and the pose counts as weighted. The test comes
    // before the range check, and therefore answers true for whatever motion set is asked about.
    if (current && memory.m_InInterruptedTransition != 0)
        return true;
    if (motionSet >= memory.m_MotionSetCount)
        return false;
    Playable* mixer = MotionSetMixer(output, motionSet);
    Playable* stateMixer = mixer != nullptr ? mixer->GetInput(current ? 0 : 1) : nullptr;
    if (stateMixer == nullptr)
        return false;
    for (const PlayablePort& port : stateMixer->GetPorts()->inputs)
    {
        // An exact comparison: a weight of 0.0001 still counts. One such input is enough, so the
        // walk stops at the first.
        if (port.weight != 0.f)
            return true;
    }
    return false;
}

// Conditions and transitions ---------------------------------------------------------------

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* constant, const ValueArray* values)
{
    const auto mode = ConditionMode(condition.m_ConditionMode);
    // Modes outside these six fail here, before the parameter is looked up, so the type cases
    // below need not tell an unknown mode from one that does not suit the type.
    switch (mode)
    {
        case ConditionMode::If:
        case ConditionMode::IfNot:
        case ConditionMode::Greater:
        case ConditionMode::Less:
        case ConditionMode::Equals:
        case ConditionMode::NotEqual:
            break;
        default:
            return false;
    }
    // A parameter that cannot be found fails the condition in every mode. IfNot is no exception: a
    // missing bool is not read as false, which would make it hold.
    const ValueConstant* parameter = FindParameter(constant, condition.m_EventID);
    if (parameter == nullptr || values == nullptr)
        return false;
    const std::uint32_t index = parameter->m_Index;
    const float threshold = condition.m_EventThreshold;
    switch (parameter->m_Type)
    {
        // Triggers are stored among the bools and read like them. Reading one does not reset it;
        // ConsumeTriggers marks it when a transition is taken. Comparison modes never hold for
        // these types.
        case kBoolType:
        case kTriggerType:
        {
            if (index >= values->m_BoolCount)
                return false;
            const bool value = values->m_BoolValues[index] != 0;
            return mode == ConditionMode::If ? value : mode == ConditionMode::IfNot ? !value : false;
        }
        case kInt32Type:
        {
            if (index >= values->m_IntCount)
                return false;
            // The threshold is a float, so the integer is converted before comparing. A float
            // holds integers exactly up to 16777216 in magnitude; beyond that neighbouring values
            // can compare equal.
            const float value = float(values->m_IntValues[index]);
            switch (mode)
            {
                case ConditionMode::Equals:
                    return value == threshold;
                case ConditionMode::NotEqual:
                    return value != threshold;
                case ConditionMode::Greater:
                    return value > threshold;
                case ConditionMode::Less:
                    return value < threshold;
                default:
                    return false;
            }
        }
        case kFloatType:
        {
            if (index >= values->m_FloatCount)
                return false;
            const float value = values->m_FloatValues[index];
            // Floats support the two strict comparisons and nothing else. A value equal to the
            // threshold fails both: 0.5 against 0.5 is neither Greater nor Less.
            return mode == ConditionMode::Greater ? value > threshold
                   : mode == ConditionMode::Less  ? value < threshold
                                                  : false;
        }
        default:
            return false;
    }
}

namespace
{
// Out of line: most transition tests end at their exit time, and then
// save none of the registers of the condition walk.
[[gnu::noinline]] bool ConditionsHold(const OffsetPtr<ConditionConstant>* conditions, std::uint32_t count,
                    const ValueArrayConstant* constant, const ValueArray* values)
{
    // All conditions must hold, and the first that fails ends the walk. An empty list holds, which
    // lets a transition pass on its exit time alone; a null entry fails the whole list.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = conditions[i].Get();
        if (condition == nullptr || !EvaluateCondition(*condition, constant, values))
            return false;
    }
    return true;
}

// Inlined into the transition scans too: most frames test one exit time,
// which costs less than the call.
[[gnu::always_inline]] inline void EvaluateTransitionInline(const TransitionConstant& transition,
                                                           const TransitionTiming& timing, TransitionResult& result,
                                                           const ValueArrayConstant* constant)
{
    // Without an exit time, a transition needs at least one condition. With neither it never
    // passes, although ConditionsHold would accept its empty list.
    result.passed = transition.m_ConditionConstantCount > 0;
    result.overshoot = 0.f;
    if (transition.m_HasExitTime)
    {
        result.passed = false;
        const float e = transition.m_ExitTime;
        const float previous = timing.previousTime;
        const float current = timing.currentTime;
        // An exit time above 1 is a point on the running time, which keeps counting through loops,
        // so it is crossed once. With e = 2.5, a frame from 2.4 to 2.6 passes with an overshoot of
        // 0.1, and the next frame fails because its previous time is already past e.
        if (e > 1.f)
        {
            if (previous < e && current >= e)
            {
                result.passed = true;
                result.overshoot = current - e;
            }
        }
        else
        {
            // An exit time up to 1 recurs in each loop, so the whole loops of the previous time
            // are taken off both ends. With e = 0.9, a frame from 1.85 to 1.95 becomes 0.85 to
            // 0.95 and passes with an overshoot of 0.05.
            const float ip = std::trunc(previous);
            if (previous - ip < e && current - ip >= e)
            {
                result.passed = true;
                result.overshoot = current - ip - e;
            }
            else if (const float ic = std::trunc(current); ip != ic && previous - ic < e && current - ic >= e)
            {
                result.passed = true;
                result.overshoot = current - ic - e;
            }
        }
    }
    // Conditions come last, so a transition whose exit time was not crossed never looks up a
    // parameter.
    if (result.passed)
        result.passed = ConditionsHold(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount,
                                       constant, timing.values);
}
} // namespace

void EvaluateTransition(const TransitionConstant& transition, const TransitionTiming& timing, TransitionResult& result,
                        const ValueArrayConstant* constant)
{
    EvaluateTransitionInline(transition, timing, result, constant);
}

// Marks the triggers that a taken transition used up. The marks go to the workspace and the values
// stay as they are, so a trigger still reads as set for the selectors resolved after this in the
// same evaluation. Without a mark array nothing is recorded.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, std::uint32_t count,
                     const ValueArrayConstant* constant, StateMachineWorkspace& workspace)
{
    if (workspace.m_ConsumedTriggers == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = conditions[i].Get();
        // Only If uses a trigger up. An IfNot condition held because the trigger was not set, so
        // there is nothing to consume.
        if (condition == nullptr || ConditionMode(condition->m_ConditionMode) != ConditionMode::If)
            continue;
        const ValueConstant* parameter = FindParameter(constant, condition->m_EventID);
        if (parameter != nullptr && parameter->m_Type == kTriggerType)
            workspace.m_ConsumedTriggers[parameter->m_Index] = 1;
    }
}

// Selector transitions have no exit time, and one without conditions passes at once. Placed last
// in its selector it acts as the default; placed earlier it hides the ones after it.
bool SelectorTransitionPasses(const SelectorTransitionConstant& transition, const ValueArrayConstant* constant,
                              const ValueArray* values)
{
    return ConditionsHold(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount, constant,
                          values);
}

// Follows a destination through selectors until it names a state. Values below kSelectorStateBase
// are state indices; from the base up they are selector indices plus the base. No destination, a
// bad selector, a selector with no passing transition, a ring or a stopped sender all give state
// 0, so a caller has to ask SenderStopped itself to tell that last case apart.
std::uint32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* valuesConstant,
                                 const ValueArray* values, std::uint32_t destination, const StateMachineInput& input,
                                 StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // Selectors leading to each other in a ring would never reach a state:
    // a walk longer than the selector count is one.
    for (std::uint32_t step = 0; step <= constant.m_SelectorStateConstantCount; ++step)
    {
        if (destination == kNoDestination || SenderStopped(input))
            return 0;
        if (destination < kSelectorStateBase)
            return destination;
        const std::uint32_t index = destination - kSelectorStateBase;
        if (index >= constant.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant* selector = constant.m_SelectorStateConstantArray[index].Get();
        if (selector == nullptr)
            return 0;
        // The bits add up over the walk, on top of the 1 that TakeTransition stores beforehand.
        // Leaving through an exit selector and then entering through an entry selector gives 1 | 4
        // | 2 = 7.
        memory.m_TransitionType |= selector->m_IsEntry ? 2u : 4u;
        // The message is skipped when no behaviour could receive it. After it is sent the sender
        // must be tested again, since the behaviour code may have stopped it, and then no further
        // selector may be walked.
        if (input.sender != nullptr && input.sender->sender != nullptr &&
            input.sender->sender->HasBehaviourInstances())
        {
            SendStateMachineMessage(*input.sender, selector->m_FullPathID, input.layerIndex,
                                    selector->m_IsEntry ? kOnStateMachineEnter : kOnStateMachineExit);
            if (SenderStopped(input))
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        // The first transition that passes wins, so the array order is the priority.
        for (std::uint32_t t = 0; t < selector->m_TransitionConstantCount && taken == nullptr; ++t)
        {
            const SelectorTransitionConstant* transition = selector->m_TransitionConstantArray[t].Get();
            if (transition != nullptr && SelectorTransitionPasses(*transition, valuesConstant, values))
                taken = transition;
        }
        if (taken == nullptr)
            return 0;
        ConsumeTriggers(taken->m_ConditionConstantArray.Get(), taken->m_ConditionConstantCount, valuesConstant,
                        workspace);
        // May name another selector, which the next step resolves. With two selectors the loop
        // allows three steps: two to walk them and a third to recognise the state they lead to.
        destination = taken->m_Destination;
    }
    return 0;
}

namespace
{
// A passed transition starts; false when the sender stopped the evaluation.
// Out of ScanTransitions, whose loop over transitions that do not pass then
// saves none of its registers.
[[gnu::noinline]] bool TakeTransition(const TransitionConstant& transition, std::uint32_t index,
                                      const TransitionTiming& timing, const TransitionResult& result,
                                      const ValueArrayConstant* valuesConstant, const StateMachineConstant& constant,
                                      const StateMachineInput& input, StateMachineOutput& output,
                                      StateMachineMemory& memory, StateMachineWorkspace& workspace,
                                      std::int32_t sourceStateIndex)
{
    ConsumeTriggers(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount, valuesConstant,
                    workspace);
    // These two are set before the destination is resolved, because ResolveDestination adds its
    // selector bits to m_TransitionType. Storing the 1 afterwards would erase them.
    memory.m_InTransition = 1;
    memory.m_TransitionType = 1;
    memory.m_NextStateIndex = std::int32_t(ResolveDestination(constant, valuesConstant, timing.values,
                                                              transition.m_DestinationState, input, memory,
                                                              workspace));
    // A false return leaves result.passed true. That pair is how the scan's caller learns that
    // behaviour code may have run and that the sender has to be tested again.
    if (SenderStopped(input))
        return false;
    // The index and the source state together identify the transition: GetActiveTransition uses
    // them on later frames to find it again. A source of -1 stands for the any-state list.
    memory.m_TransitionIndex = std::int32_t(index);
    memory.m_TransitionSourceStateIndex = sourceStateIndex;
    memory.m_TransitionDuration = transition.m_TransitionDuration;
    memory.m_TransitionOffset = transition.m_TransitionOffset;
    memory.m_TransitionTime = 0.f;
    memory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : timing.currentTime;
    memory.m_ActiveGotoState = 1;
    memory.m_FixedTransition = transition.m_HasFixedDuration ? 1 : 0;
    // The info carries where the next state starts: the offset in normalized time, and in seconds
    // the part of the frame that lay past the exit time. An overshoot of 0.05 in a state of 2
    // seconds gives 0.1. An infinite duration gives 0.
    if (GotoStateInfo* info = input.gotoInfo)
    {
        info->m_StateID = 0;
        info->m_NormalizedTime = transition.m_TransitionOffset;
        info->m_TimeInSeconds =
            memory.m_CurrentStateDuration == kInfinity ? 0.f : result.overshoot * memory.m_CurrentStateDuration;
    }
    output.m_NextMessage = kStateEnterMessages;
    return true;
}

// Inlined into each of its few callers: most scans test one exit time and
// take nothing, and the call's dozen arguments would cost more than the
// test.
[[gnu::always_inline]] inline bool ScanTransitions(const OffsetPtr<TransitionConstant>* transitions,
                                                   std::uint32_t count, const TransitionTiming& timing,
                                                   TransitionResult& result, const ValueArrayConstant* valuesConstant,
                                                   const StateMachineConstant& constant,
                                                   const StateMachineInput& input, StateMachineOutput& output,
                                                   StateMachineMemory& memory, StateMachineWorkspace& workspace,
                                                   std::int32_t sourceStateIndex)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Transitions are tried in array order and the first that passes is taken, so a null entry
        // or a failed one simply gives way to the next.
        const TransitionConstant* transition = transitions[i].Get();
        if (transition == nullptr)
            continue;
        EvaluateTransitionInline(*transition, timing, result, valuesConstant);
        if (!result.passed)
            continue;
        // Out of a transition, one that leads back to the current state is passed over unless it
        // allows that; it matters most for the any-state list, which would otherwise restart the
        // state it had just reached. While a transition runs, going back to the current state is a
        // real change and is let through. The destination is compared unresolved, so a selector is
        // never taken for the current state here.
        if (!transition->m_CanTransitionToSelf && memory.m_InTransition == 0 &&
            transition->m_DestinationState == std::uint32_t(memory.m_CurrentStateIndex))
        {
            // Callers read result.passed after the scan to decide whether to test the sender, so
            // it must not stay true for a transition that was not taken.
            result.passed = false;
            continue;
        }
        return TakeTransition(*transition, i, timing, result, valuesConstant, constant, input, output, memory,
                              workspace, sourceStateIndex);
    }
    return false;
}
} // namespace

// The state machine ---------------------------------------------------------------------------

std::int32_t FindStateIndex(const StateMachineConstant& constant, std::uint32_t id)
{
    // An id may be the full path's, the path's or the name's. All three are tested on one state
    // before moving to the next, so if several states share an id the first in the array is found.
    // Returns -1 when none matches.
    for (std::uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant* state = constant.m_StateConstantArray[i].Get();
        if (state != nullptr && (state->m_FullPathID == id || state->m_PathID == id || state->m_NameID == id))
            return std::int32_t(i);
    }
    return -1;
}

// Finds the running transition again from its index and source. Null when none runs, and also
// during a GotoState transition, which stores an index of -1 because it comes from no list. The
// source may differ from the current state, when the transition was taken from the next state's
// list.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    const std::int32_t index = memory.m_TransitionIndex;
    if (index < 0)
        return nullptr;
    if (memory.m_TransitionSourceStateIndex == -1)
        return std::uint32_t(index) < constant.m_AnyStateTransitionConstantCount
                   ? constant.m_AnyStateTransitionConstantArray[index].Get()
                   : nullptr;
    const StateConstant* source = StateAt(constant, memory.m_TransitionSourceStateIndex);
    if (source == nullptr || std::uint32_t(index) >= source->m_TransitionConstantCount)
        return nullptr;
    return source->m_TransitionConstantArray[index].Get();
}

// Tells in which scan pass the list of the given kind comes up, and must agree with PassList. For
// SourceThenDestination the any-state list is 0, the current state's 1 and the next state's 2;
// DestinationThenSource swaps the last two. A result of -1 means that the list is not scanned at
// all.
std::int32_t GetInterruptionRank(std::int32_t source, std::int32_t kind)
{
    if (kind == kAnyStateList)
        return 0;
    const bool sourceList = kind == kCurrentStateList;
    switch (InterruptionSource(source))
    {
        case InterruptionSource::Source:
            return sourceList ? 1 : -1;
        case InterruptionSource::Destination:
            return sourceList ? -1 : 1;
        case InterruptionSource::SourceThenDestination:
            return sourceList ? 1 : 2;
        case InterruptionSource::DestinationThenSource:
            return sourceList ? 2 : 1;
        default:
            return -1;
    }
}

namespace
{
// The list's transitions and, in count, how many (GetTransitionCount's),
// from one look-up of the state.
const OffsetPtr<TransitionConstant>* TransitionList(std::int32_t list, const StateMachineConstant& constant,
                                                    const StateMachineMemory& memory, std::uint32_t& count)
{
    if (list == kCurrentStateList || list == kNextStateList)
    {
        const StateConstant* state =
            StateAt(constant, list == kCurrentStateList ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
        // A missing state gives a count of 0 with a null list, so callers test the count before
        // touching the pointer.
        count = state != nullptr ? state->m_TransitionConstantCount : 0;
        return state != nullptr ? state->m_TransitionConstantArray.Get() : nullptr;
    }
    count = constant.m_AnyStateTransitionConstantCount;
    return constant.m_AnyStateTransitionConstantArray.Get();
}

// How many lists may be scanned. With no transition found running, these are the any-state list
// and the current state's. A running transition allows 2 or 3 by its interruption source, and 0
// for the remaining sources, which means that nothing on a list interrupts it.
std::int32_t PassCount(const TransitionConstant* active)
{
    if (active == nullptr)
        return 2;
    switch (InterruptionSource(active->m_InterruptionSource))
    {
        case InterruptionSource::Source:
        case InterruptionSource::Destination:
            return 2;
        case InterruptionSource::SourceThenDestination:
        case InterruptionSource::DestinationThenSource:
            return 3;
        default:
            return 0;
    }
}

// The any-state list always goes first. After it come the lists that the interruption source
// names, in its order; pass is expected to be below PassCount.
std::int32_t PassList(const TransitionConstant* active, std::int32_t pass)
{
    if (pass == 0)
        return kAnyStateList;
    if (active == nullptr)
        return kCurrentStateList;
    switch (InterruptionSource(active->m_InterruptionSource))
    {
        case InterruptionSource::Destination:
            return kNextStateList;
        case InterruptionSource::SourceThenDestination:
            return pass == 1 ? kCurrentStateList : kNextStateList;
        case InterruptionSource::DestinationThenSource:
            return pass == 1 ? kNextStateList : kCurrentStateList;
        default:
            return kCurrentStateList;
    }
}

// The scan passes; false when the sender stopped the evaluation. The
// sender is valid on entry: the caller stops at the first state machine
// that stops it.
bool ScanInPassOrder(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                     StateMachineMemory& memory, StateMachineWorkspace& workspace, const TransitionConstant* active,
                     bool wasInTransition, float previousCurrentTime, TransitionResult& result, bool& taken)
{
    const std::int32_t passes = PassCount(active);
    // Which list the running transition was taken from. A source that is neither -1 nor the
    // current state means that it came from the state that was then the next one, by interrupting
    // an earlier transition.
    const std::int32_t kind = memory.m_TransitionSourceStateIndex == -1 ? kAnyStateList
                              : memory.m_TransitionSourceStateIndex == memory.m_CurrentStateIndex ? kCurrentStateList
                                                                                                    : kNextStateList;
    const std::int32_t rank = active != nullptr ? GetInterruptionRank(active->m_InterruptionSource, kind) : 0;
    for (std::int32_t pass = 0; pass < passes; ++pass)
    {
        const std::int32_t list = PassList(active, pass);
        std::uint32_t count = 0;
        const OffsetPtr<TransitionConstant>* transitions = TransitionList(list, constant, memory, count);
        // Ordered interruption admits only transitions that rank before the running one. If that
        // is number 3 of the current state's list at rank 1, pass 0 scans all any-state
        // transitions, pass 1 scans numbers 0 to 2, and a pass 2 scans nothing. A rank of -1
        // becomes the largest unsigned value, so it cuts no pass short.
        if (active != nullptr && active->m_OrderedInterruption)
        {
            if (std::uint32_t(pass) > std::uint32_t(rank))
                count = 0;
            else if (pass == rank && kind != kNextStateList)
                count = std::min(count, std::uint32_t(memory.m_TransitionIndex));
        }
        // An empty list takes nothing: the scan and its timing are skipped.
        if (count == 0)
        {
            taken = false;
            output.m_Interrupted = false;
            if (memory.m_InDynamicTransition != 0)
                break;
            continue;
        }
        TransitionTiming timing;
        timing.values = input.values;
        std::int32_t source;
        if (list == kNextStateList)
        {
            // The next state has not been moved on yet, as that happens after the scan, so its
            // stored time is where the last frame left it. The start of the stretch is found by
            // taking one normalized step back: a delta of 0.02 seconds at speed 1 in a 2 second
            // state is 0.01.
            timing.currentTime = memory.m_NextStatePreviousTime;
            timing.previousTime =
                memory.m_NextStatePreviousTime - (input.deltaTime * input.speed) / memory.m_NextStateDuration;
            source = memory.m_NextStateIndex;
        }
        else
        {
            // The current state was already moved on this frame, so its stretch runs from the time
            // kept before that to the stored one. Any-state transitions are timed by the current
            // state too.
            timing.currentTime = memory.m_CurrentStatePreviousTime;
            timing.previousTime = previousCurrentTime;
            source = list == kAnyStateList ? -1 : memory.m_CurrentStateIndex;
        }
        taken = ScanTransitions(transitions, count, timing, result, workspace.m_Values,
                                constant, input, output, memory, workspace, source);
        // Behaviour code runs only for a transition that passed; a scan
        // that passed none leaves the sender as valid as it came.
        if (result.passed && SenderStopped(input))
            return false;
        // Taking a transition counts as an interruption when another was running at the start of
        // the frame; the caller then swaps in the captured pose.
        output.m_Interrupted = wasInTransition && taken;
        if (taken || memory.m_InDynamicTransition != 0)
            break;
    }
    return true;
}

// ScanInPassOrder with no transition running: the any-state list, then the
// current state's (state, null for none), timed alike. Most frames scan only these, and the pass
// order's look-ups would cost more than their exit time tests.
[[gnu::always_inline]] inline bool ScanOutOfTransition(const StateMachineConstant& constant,
                                                       const StateMachineInput& input, StateMachineOutput& output,
                                                       StateMachineMemory& memory, StateMachineWorkspace& workspace,
                                                       const StateConstant* state, bool wasInTransition,
                                                       float previousCurrentTime, TransitionResult& result,
                                                       bool& taken)
{
    TransitionTiming timing;
    timing.values = input.values;
    // Relies on the current state having been played already: the stored time is the end of this
    // frame's stretch, and previousCurrentTime its start.
    timing.currentTime = memory.m_CurrentStatePreviousTime;
    timing.previousTime = previousCurrentTime;
    if (const std::uint32_t count = constant.m_AnyStateTransitionConstantCount; count != 0)
    {
        taken = ScanTransitions(constant.m_AnyStateTransitionConstantArray.Get(), count, timing, result,
                                workspace.m_Values, constant, input, output, memory, workspace, -1);
        if (result.passed && SenderStopped(input))
            return false;
        output.m_Interrupted = wasInTransition && taken;
    }
    else
    {
        taken = false;
        output.m_Interrupted = false;
    }
    // A transition taken from the any-state list wins over the state's own, which are then not
    // looked at.
    if (taken || memory.m_InDynamicTransition != 0)
        return true;
    if (state == nullptr || state->m_TransitionConstantCount == 0)
    {
        taken = false;
        output.m_Interrupted = false;
        return true;
    }
    taken = ScanTransitions(state->m_TransitionConstantArray.Get(), state->m_TransitionConstantCount, timing, result,
                            workspace.m_Values, constant, input, output, memory, workspace,
                            memory.m_CurrentStateIndex);
    if (result.passed && SenderStopped(input))
        return false;
    output.m_Interrupted = wasInTransition && taken;
    return true;
}

// Puts the pose in place of the current state, so that the new transition blends from what was
// showing. The inputs go from state, next, pose to pose, next, state; the state's mixer is kept at
// input 2 for CleanAfterTransition to reuse. Both inputs are disconnected before either is
// connected again. When a second interruption comes the pose is already at input 0, and it is just
// captured anew.
void SwapInInterruptionPose(StateMachineOutput& output, StateMachineMemory& memory)
{
    for (std::uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
    {
        Playable* mixer = MotionSetMixer(output, m);
        if (mixer == nullptr || mixer->GetInputCount() < 3)
            continue;
        if (memory.m_InInterruptedTransition == 0)
        {
            Playable* state = mixer->GetInput(0);
            Playable* pose = mixer->GetInput(2);
            DisconnectInternal(mixer, 0);
            DisconnectInternal(mixer, 2);
            ConnectInternal(pose, mixer, 0, 0);
            ConnectInternal(state, mixer, 0, 2);
        }
    }
    // Raised after the loop and not in it, because the loop tests it for each motion set and would
    // otherwise swap the first one alone.
    memory.m_InInterruptedTransition = 1;
    memory.m_NextMessagesClear = 0;
    for (std::uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
    {
        Playable* mixer = MotionSetMixer(output, m);
        Playable* pose = mixer != nullptr ? mixer->GetInput(0) : nullptr;
        if (pose != nullptr)
            static_cast<AnimationPosePlayable*>(pose)->RequestCapture();
    }
}
} // namespace

// Must give the same count as TransitionList. A state that cannot be found has 0, and a list that
// is neither the current nor the next state's is taken as the any-state list.
std::uint32_t GetTransitionCount(std::int32_t list, const StateMachineConstant& constant,
                                 const StateMachineMemory& memory)
{
    if (list == kCurrentStateList || list == kNextStateList)
    {
        const StateConstant* state =
            StateAt(constant, list == kCurrentStateList ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
        return state != nullptr ? state->m_TransitionConstantCount : 0;
    }
    return constant.m_AnyStateTransitionConstantCount;
}

// Brings the mixers into line with the states after a transition ended. Plainly ended, the inputs
// old, new, pose become new, old, pose. After an interruption they are pose, new, old and become
// the same new, old, pose. So the new state is again at input 0, the spare mixer at 1 and the pose
// at 2.
void CleanAfterTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    for (std::uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
    {
        Playable* mixer = MotionSetMixer(output, m);
        if (mixer == nullptr || mixer->GetInputCount() < 3)
            continue;
        Playable* p0 = mixer->GetInput(0);
        Playable* p1 = mixer->GetInput(1);
        Playable* p2 = mixer->GetInput(2);
        if (memory.m_InInterruptedTransition != 0)
        {
            for (std::int32_t i = 0; i < 3; ++i)
                DisconnectInternal(mixer, i);
            ConnectInternal(p1, mixer, 0, 0);
            ConnectInternal(p2, mixer, 0, 1);
            ConnectInternal(p0, mixer, 0, 2);
        }
        else
        {
            DisconnectInternal(mixer, 0);
            DisconnectInternal(mixer, 1);
            ConnectInternal(p1, mixer, 0, 0);
            ConnectInternal(p0, mixer, 0, 1);
            // The state left keeps no clip, so that the spare mixer holds
            // nothing of it when the next transition binds its state.
            if (p0 != nullptr && p0->GetInputCount() > 1)
            {
                // The last input is the mixer's pose and has no clip to let go of, so the loop
                // ends before it.
                for (std::int32_t i = 0; i + 1 < p0->GetInputCount(); ++i)
                {
                    p0->SetInputWeight(i, 0.f);
                    if (Playable* clip = p0->GetInput(i))
                        static_cast<AnimationClipPlayable*>(clip)->SetClip(nullptr);
                }
            }
        }
        // Input 0 keeps its weight here; EvaluateThroughMixers sets it to 1 right after this call.
        mixer->SetInputWeight(1, 0.f);
        mixer->SetInputWeight(2, 0.f);
    }
    // The next state's mixer now plays the current state, as its key
    // says; the mixer that comes next lost its weights and clips.
    memory.m_PlaybackKeys[0] = memory.m_PlaybackKeys[1];
    memory.m_PlaybackKeys[1].m_State = nullptr;
    memory.m_CleanAfterTransition = 0;
    memory.m_InInterruptedTransition = 0;
    memory.m_NextMessagesClear = 0;
}

namespace
{
// A transition whose time reached 1: the next state becomes the current
// one, and the mixers are swapped on the next frame. Out of line: one
// frame of a transition ends it.
[[gnu::noinline]] void EndTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    // The exit fields must be copied before the current ones are overwritten below, or the state
    // being left would be lost.
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
    output.m_CurrentMessage = kStateExitMessages;
    // Has to come while input 0 and the current index still belong to the state being left, so
    // that its clips get the exit messages.
    SetStateMessages(kStateExitMessages, memory, output, true);
    memory.m_InTransition = 0;
    memory.m_InDynamicTransition = 0;
    memory.m_TransitionTime = 0.f;
    memory.m_TransitionOffset = 0.f;
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    // The new current state keeps the time it reached as the next state, so its exit times are
    // tested from there on the following frame instead of from 0.
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    // The mixers keep their order for now, because this frame still shows them with the weights
    // just set. The reordering waits for a later evaluation.
    memory.m_CleanAfterTransition = 1;
}

// The transition's time moved on by this frame; the next state's weight
// against the current state's, clamped.
float StepTransitionTime(const StateMachineInput& input, StateMachineMemory& memory,
                         const TransitionConstant* active, const TransitionResult& result)
{
    // A fixed transition's duration is in seconds, any other is a fraction of the current state's
    // duration. With a delta of 0.02, speed 1, a transition duration of 0.25 and a state of 2
    // seconds, a fixed transition moves by 0.02 / 0.25 = 0.08, the other by 0.01 / 0.25 = 0.04.
    const bool fixed = memory.m_FixedTransition != 0 || (active != nullptr && active->m_HasFixedDuration);
    const float currentDuration = memory.m_CurrentStateDuration;
    float timePart = 0.f;
    // In the frame that takes a transition, the time before the exit point belongs to the old
    // state, so only the overshoot counts. It is normalized: for a fixed transition of 0.25
    // seconds, 0.05 of a 2 second state is 0.1 seconds and moves the transition by 0.4.
    if (!result.passed)
        timePart = (input.deltaTime * input.speed) / (fixed ? 1.f : (currentDuration == 0.f ? 1.f : currentDuration));
    const float overshootPart =
        result.overshoot * (fixed ? (currentDuration == kInfinity ? 1.f : currentDuration) : 1.f);
    // A duration of 0 completes the transition in one step and avoids the division.
    const float increment =
        memory.m_TransitionDuration == 0.f ? 1.f : (timePart + overshootPart) / memory.m_TransitionDuration;
    // The stored time may go past 1, which the callers test to end the transition; the clamped
    // copy is for the weights.
    memory.m_TransitionTime += increment;
    return std::clamp(memory.m_TransitionTime, 0.f, 1.f);
}

// A transition running after the scan moves on: the next state's time, its
// weights against the current state's, and at its end the swap of the two.
// Out of line: most frames are in no transition.
[[gnu::noinline]] void AdvanceTransition(const StateMachineConstant& constant, const StateMachineInput& input,
                                         StateMachineOutput& output, StateMachineMemory& memory,
                                         StateMachineWorkspace& workspace, const TransitionConstant* active,
                                         const TransitionResult& result, bool started)
{
    const ValueArrayConstant* valuesConstant = workspace.m_Values;
    // The next state's clips have to be bound before it is played and weighed below. A transition
    // already under way keeps those it has, unless the graph was reset.
    if (started || memory.m_ResetPlayableGraph != 0)
        BindStateClips(constant, input, output, memory, false);

    const float t = StepTransitionTime(input, memory, active, result);

    if (const StateConstant* next = StateAt(constant, memory.m_NextStateIndex))
    {
        // Only a start by GotoState asks for a reset, and it then goes straight to UpdateStateTime
        // without trying the kept clip.
        const bool reset = started && memory.m_InDynamicTransition != 0;
        if (reset || !playback::PlayKeptClip(valuesConstant, *next, input, memory, output,
                                             StateMixer(output, memory, false), false))
            UpdateStateTime(valuesConstant, *next, input, memory, output, workspace, false, reset);
        output.m_IKOnFeet |= next->m_IKOnFeet ? 1 : 0;
    }
    if (started)
        SetStateMessages(kStateEnterMessages, memory, output, false);

    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    for (std::uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
    {
        Playable* mixer = MotionSetMixer(output, m);
        // A motion set may have a motion in just one of the two states. Its mixer then shows that
        // state in full, and the motion set's own weight fades instead: at t = 0.25 it is 0.25
        // when only the next state has one and 0.75 when only the current has. With both or
        // neither, the mixer blends by t and the auto weight stays as set earlier in the frame.
        const bool c = HasWeightedInput(output, memory, m, true);
        const bool n = HasWeightedInput(output, memory, m, false);
        float nextWeight;
        if (!c && n)
        {
            autoWeights[m] = t;
            nextWeight = 1.f;
        }
        else if (c && !n)
        {
            autoWeights[m] = 1.f - t;
            nextWeight = 0.f;
        }
        else
            nextWeight = t;
        if (mixer != nullptr)
        {
            mixer->SetInputWeight(0, 1.f - nextWeight);
            mixer->SetInputWeight(1, nextWeight);
        }
    }

    // Comes last, since the weights above need the current and next states still in their places.
    // The closing frame shows the next state at weight 1.
    if (memory.m_TransitionTime >= 1.f)
        EndTransition(output, memory);
}

// Every frame but a steady one (PlaySteadyState): through the mixers.
// Out of line, so that a steady frame saves none of its registers.
[[gnu::noinline]] void EvaluateThroughMixers(const StateMachineConstant& constant, const StateMachineInput& input,
                                             StateMachineOutput& output, StateMachineMemory& memory,
                                             StateMachineWorkspace& workspace, float previousCurrentTime)
{
    const ValueArrayConstant* valuesConstant = workspace.m_Values;
    ClearStateMessages(memory, output);
    // The mixers are reordered before anything below reads them, as from here on input 0 is taken
    // to be the current state's, for binding, weighing and playing alike.
    if (memory.m_CleanAfterTransition != 0)
        CleanAfterTransition(output, memory);
    // Binds the current state on its first frame, when nothing in motion set 0 has a weight yet,
    // and after a graph reset.
    if (!HasWeightedInput(output, memory, 0, true) || memory.m_ResetPlayableGraph != 0)
        BindStateClips(constant, input, output, memory, true);
    for (std::uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
    {
        if (Playable* mixer = MotionSetMixer(output, m))
        {
            // The weights of a frame without a transition. AdvanceTransition overwrites them later
            // if one runs.
            mixer->SetInputWeight(0, 1.f);
            mixer->SetInputWeight(1, 0.f);
        }
    }

    // The transition running at the start decides the interruptions.
    const TransitionConstant* active = GetActiveTransition(constant, memory);
    // After an interruption the captured pose stands in for the current state, so that state is
    // not played and its time stands still.
    if (memory.m_InInterruptedTransition == 0)
    {
        const StateConstant* current = StateAt(constant, memory.m_CurrentStateIndex);
        if (current != nullptr && !playback::PlayKeptClip(valuesConstant, *current, input, memory, output,
                                                          StateMixer(output, memory, true), true))
            UpdateStateTime(valuesConstant, *current, input, memory, output, workspace, true, false);
    }

    // Read before GotoState or a scan can set m_InTransition, so that taking a transition now can
    // be told from interrupting one.
    const bool wasInTransition = memory.m_InTransition != 0;
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    for (std::uint32_t m = 0; m < memory.m_MotionSetCount; ++m)
        autoWeights[m] = HasWeightedInput(output, memory, m, true) ? 1.f : 0.f;

    bool gotoApplied = false;
    if (memory.m_ActiveGotoState != 0 && input.gotoInfo != nullptr)
    {
        const GotoStateInfo& info = *input.gotoInfo;
        const std::int32_t state = FindStateIndex(constant, info.m_StateID);
        // The request stays pending when its state is not found in this state machine, as the flag
        // is cleared only in this branch.
        if (state >= 0)
        {
            memory.m_ActiveGotoState = 0;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_NextStateIndex = state;
            memory.m_InTransition = 1;
            memory.m_InDynamicTransition = 1;
            memory.m_TransitionIndex = -1;
            memory.m_TransitionDuration = info.m_TransitionDuration;
            memory.m_TransitionOffset = info.m_NormalizedTime;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            memory.m_TransitionTime = info.m_TransitionTime;
            memory.m_FixedTransition = info.m_FixedDuration ? 1 : 0;
            // The next state starts at the requested offset plus the transition time already
            // given, both in normalized time.
            memory.m_NextStatePreviousTime = info.m_NormalizedTime + info.m_TransitionTime;
            output.m_Interrupted = wasInTransition;
            output.m_NextMessage = kStateEnterMessages;
            gotoApplied = true;
        }
    }

    // Without a sender the frame plays the current state and goes no further: no list is scanned
    // and no transition moves on.
    if (input.sender == nullptr)
        return;

    TransitionResult result;
    bool taken = false;
    // A GotoState transition, just applied or still running, is not interrupted by any list.
    // Another GotoState request still can replace it, as that was handled above.
    if (!gotoApplied && memory.m_InDynamicTransition == 0)
    {
        if (active == nullptr ? !ScanOutOfTransition(constant, input, output, memory, workspace,
                                                     StateAt(constant, memory.m_CurrentStateIndex), wasInTransition,
                                                     previousCurrentTime, result, taken)
                              : !ScanInPassOrder(constant, input, output, memory, workspace, active, wasInTransition,
                                                 previousCurrentTime, result, taken))
            return;
    }

    // The pose must be in place before AdvanceTransition, which gives input 0 the weight of what
    // is being left and takes it for the current side of the blend.
    if (output.m_Interrupted)
        SwapInInterruptionPose(output, memory);

    if (memory.m_InTransition != 0)
        AdvanceTransition(constant, input, output, memory, workspace, active, result, taken || gotoApplied);
}

// EvaluateThroughMixers on a frame of a transition under way between two
// states that KeptClipHolds finds kept, in a machine of one motion set
// with no interruption, GotoState, clean-up or graph reset pending: both
// clips weighted, the walks of the state mixers' weights find what the
// keys say, and the two states are played from their keys. A scan that
// takes a transition leaves the rest of the frame to AdvanceTransition.
// False, with nothing done, on any other frame.
[[gnu::noinline]] bool PlayKeptTransition(const StateMachineConstant& constant, const StateMachineInput& input,
                                          StateMachineOutput& output, StateMachineMemory& memory,
                                          StateMachineWorkspace& workspace, float previousCurrentTime)
{
    // The null sender is ruled out as well, because EvaluateThroughMixers then leaves the
    // transition where it is, while this path would move it on.
    if (memory.m_MotionSetCount != 1 || memory.m_InTransition == 0 || memory.m_InInterruptedTransition != 0 ||
        memory.m_InDynamicTransition != 0 || memory.m_ActiveGotoState != 0 || memory.m_CleanAfterTransition != 0 ||
        memory.m_ResetPlayableGraph != 0 || input.sender == nullptr)
        return false;
    Playable* mixer = MotionSetMixer(output, 0);
    if (mixer == nullptr || mixer->GetInputCount() < 2)
        return false;
    Playable* currentMixer = mixer->GetInput(0);
    Playable* nextMixer = mixer->GetInput(1);
    const StateConstant* current = StateAt(constant, memory.m_CurrentStateIndex);
    const StateConstant* next = StateAt(constant, memory.m_NextStateIndex);
    const ValueArrayConstant* valuesConstant = workspace.m_Values;
    // Both states are tested before anything is written, so that a false return lets
    // EvaluateThroughMixers start from untouched memory.
    if (current == nullptr || next == nullptr ||
        !playback::KeptClipHolds(valuesConstant, *current, input, memory, currentMixer, true) ||
        !playback::KeptClipHolds(valuesConstant, *next, input, memory, nextMixer, false))
        return false;

    // As EvaluateThroughMixers: ClearStateMessages finds each state
    // mixer's one clip, the current state's clip is weighted, so nothing
    // is bound, and its motion set's auto weight is 1.
    const bool clearNext = memory.m_NextMessagesClear == 0;
    memory.m_NextMessagesClear = 1;
    static_cast<AnimationClipPlayable*>(memory.m_PlaybackKeys[0].m_SteadyClip)->m_MessageMask = kNoMessageYet;
    if (clearNext)
        static_cast<AnimationClipPlayable*>(memory.m_PlaybackKeys[1].m_SteadyClip)->m_MessageMask = kNoMessageYet;
    // Stands if the sender stops the scan below and the frame ends early. Otherwise the
    // transition's own weights replace it.
    mixer->SetInputWeight(0, 1.f);
    mixer->SetInputWeight(1, 0.f);
    const TransitionConstant* active = GetActiveTransition(constant, memory);
    // The current state is played before the scan, as the scan reads the time it reaches as the
    // end of the tested stretch.
    playback::PlayKeptClipUnchecked(valuesConstant, *current, input, memory, output, currentMixer, true);
    memory.m_MotionSetAutoWeightArray.Get()[0] = 1.f;

    // A transition that no other interrupts scans no list.
    TransitionResult result;
    bool taken = false;
    // False from a scan means a stopped sender, yet the function returns true: the current state
    // has already been played, and a second pass through EvaluateThroughMixers would move it on
    // twice.
    if (active == nullptr ? !ScanOutOfTransition(constant, input, output, memory, workspace, current, true,
                                                 previousCurrentTime, result, taken)
                          : PassCount(active) != 0 && !ScanInPassOrder(constant, input, output, memory, workspace,
                                                                       active, true, previousCurrentTime, result,
                                                                       taken))
        return true;
    if (taken)
    {
        if (output.m_Interrupted)
            SwapInInterruptionPose(output, memory);
        if (memory.m_InTransition != 0)
            AdvanceTransition(constant, input, output, memory, workspace, active, result, true);
        return true;
    }

    // As AdvanceTransition, nothing started: both clips weighted, the
    // next state's weight is the transition's.
    const float t = StepTransitionTime(input, memory, active, result);
    playback::PlayKeptClipUnchecked(valuesConstant, *next, input, memory, output, nextMixer, false);
    output.m_IKOnFeet |= next->m_IKOnFeet ? 1 : 0;
    // The case in AdvanceTransition where both states are weighted: the mixer blends by t, and the
    // auto weight stays at the 1 set above.
    mixer->SetInputWeight(0, 1.f - t);
    mixer->SetInputWeight(1, t);
    if (memory.m_TransitionTime >= 1.f)
        EndTransition(output, memory);
    return true;
}
} // namespace

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    output.m_Interrupted = false;
    output.m_MixersKept = 0;
    if (constant.m_StateConstantCount == 0)
    {
        // Without states nothing can play, so the motion sets get weight 0. The messages are left
        // alone on this path.
        if (float* autoWeights = memory.m_MotionSetAutoWeightArray.Get())
            std::fill_n(autoWeights, memory.m_MotionSetCount, 0.f);
        return;
    }
    output.m_CurrentMessage = kNoMessageYet;
    output.m_NextMessage = kNoMessageYet;
    // Must be read before any of the three ways of playing, since each moves the stored time on.
    // It is the start of the stretch in which exit times are tested.
    const float previousCurrentTime = memory.m_CurrentStatePreviousTime;
    const StateConstant* current = StateAt(constant, memory.m_CurrentStateIndex);
    if (!playback::PlaySteadyState(workspace.m_Values, current, input, memory, output))
    {
        if (!PlayKeptTransition(constant, input, output, memory, workspace, previousCurrentTime))
            EvaluateThroughMixers(constant, input, output, memory, workspace, previousCurrentTime);
        return;
    }
    // A steady frame starts in no transition, with no GotoState pending
    // and the last frame's weights: the motion set's auto weight stays the
    // 1 that frame gave it, its clip input's weight being above 0.
    if (input.sender == nullptr)
    {
        // Tells the caller that the mixers were left as they were. It is set only on a steady
        // frame that ends outside a transition; on all other paths it stays 0.
        output.m_MixersKept = 1;
        return;
    }
    TransitionResult result;
    bool taken = false;
    if (!ScanOutOfTransition(constant, input, output, memory, workspace, current, false, previousCurrentTime, result,
                             taken))
        return;
    // A transition can only have started in the scan just made, so no running one is passed along.
    // It takes its first step in this same frame, with the overshoot from the scan.
    if (memory.m_InTransition != 0)
        AdvanceTransition(constant, input, output, memory, workspace, nullptr, result, taken);
    else
        output.m_MixersKept = 1;
}
} // namespace rotavex
