#pragma once
// One evaluation of a controller's state machine: the current state (and,
// during a transition, the next state) advances, transitions are tested in
// the order that the running transition's interruption rules allow,
// selector states are walked to a real state, triggers are consumed, a
// pending GotoState is applied, and the result goes straight into the
// controller playable's graph: the weights of the motion-set and state
// mixers, the clip each clip playable plays, and the timing and state
// identity clip evaluation and the state queries read. The behaviour
// message masks are left on the clip playables and in the output.
//
// The graph per motion set (built by the controller playable): a motion-set
// mixer whose inputs are 0 the current state's mixer, 1 the next state's
// and 2 an interruption pose; a state mixer's inputs are one clip playable
// per blend tree leaf slot and a last pose that keeps the values of a
// state that does not write defaults.
//
// Main thread: behaviour code runs from inside (selector messages), and the
// sender is asked again after each call that can run it. No allocation.

#include "Runtime/Animator/rotavex/BlendTree.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"

#include <cstdint>

struct BehaviourMessageContext;

namespace rotavex
{
// Which clip plays in place of a clip, by the clip's instance id.
struct ClipReplacement
{
    std::int32_t clipInstanceID = 0;
    std::int32_t replacementInstanceID = 0;
};
struct ClipReplacementMap
{
    const ClipReplacement* entries = nullptr;
    std::uint32_t count = 0;
};

// Message masks written on the clip playables and in the output.
constexpr std::int32_t kNoMessageYet = 0x80;
constexpr std::int32_t kStateEnterMessages = 25;
constexpr std::int32_t kStateUpdateMessages = 28;
constexpr std::int32_t kStateExitMessages = 26;

struct StateMachineInput
{
    float deltaTime = 0.f;
    // Null: no clip is replaced.
    const ClipReplacementMap* clipReplacementMap = nullptr;
    // Entry c's clip is the AnimationClip that clip index c names.
    const ClipBindingSet* clipTable = nullptr;
    // The clips' runtime data by clip index, for blend tree durations.
    BlendTreeClips clips;
    float speed = 1.f;
    ValueArray* values = nullptr;
    // 1 for motion set 0; a synchronized layer's weight when it affects
    // timing, else 0.
    const float* motionSetWeights = nullptr;
    std::int32_t firstEvaluation = 0;
    // Null: the evaluation stops before transitions are tested.
    const BehaviourMessageContext* sender = nullptr;
    memory::Allocator* allocator = nullptr;
    // The layer that plays motion set 0, and its pending GotoState.
    std::int32_t layerIndex = 0;
    GotoStateInfo* gotoInfo = nullptr;
};

// The state's normalized time of this evaluation and of the one before.
struct TransitionTiming
{
    const ValueArray* values = nullptr;
    float currentTime = 0.f;
    float previousTime = 0.f;
};
struct TransitionResult
{
    bool passed = false;
    float overshoot = 0.f;
};

// Lists named by GetTransitionCount.
constexpr std::int32_t kAnyStateList = 0;
constexpr std::int32_t kCurrentStateList = 1;
constexpr std::int32_t kNextStateList = 2;

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace);
// The first state whose full path, path or name id is id; -1 when none.
std::int32_t FindStateIndex(const StateMachineConstant& constant, std::uint32_t id);
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);
std::int32_t GetInterruptionRank(std::int32_t source, std::int32_t kind);
std::uint32_t GetTransitionCount(std::int32_t list, const StateMachineConstant& constant,
                                 const StateMachineMemory& memory);
void CleanAfterTransition(StateMachineOutput& output, StateMachineMemory& memory);

// Transitions.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* constant,
                       const ValueArray* values);
void EvaluateTransition(const TransitionConstant& transition, const TransitionTiming& timing, TransitionResult& result,
                        const ValueArrayConstant* constant);
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, std::uint32_t count,
                     const ValueArrayConstant* constant, StateMachineWorkspace& workspace);
bool SelectorTransitionPasses(const SelectorTransitionConstant& transition, const ValueArrayConstant* constant,
                              const ValueArray* values);
std::uint32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* valuesConstant,
                                 const ValueArray* values, std::uint32_t destination, const StateMachineInput& input,
                                 StateMachineMemory& memory, StateMachineWorkspace& workspace);

// State playback; current picks the state mixers at input 0, else input 1.
void UpdateStateTime(const ValueArrayConstant* valuesConstant, const StateConstant& state,
                     const StateMachineInput& input, StateMachineMemory& memory, StateMachineOutput& output,
                     StateMachineWorkspace& workspace, bool current, bool reset);
void BindStateClips(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                    StateMachineMemory& memory, bool current);
void SetStateMessages(std::int32_t mask, StateMachineMemory& memory, StateMachineOutput& output, bool current);
// Whether an input of the state mixer has a weight other than 0.
bool HasWeightedInput(const StateMachineOutput& output, const StateMachineMemory& memory, std::uint32_t motionSet,
                      bool current);
} // namespace rotavex
