#pragma once
// Delivery of state machine behaviour messages: a controller playable keeps
// its own instances of its controller's behaviours, indexed like the
// controller's behaviour list, and a table of which of them belong to a
// (state, layer) key. A message goes to every enabled behaviour of the key
// whose script has the method, with the controller playable's handle as a
// last argument when the script's overload takes one.
//
// Main thread. Script code runs inside the delivery loop and may take the
// playable's memory away, so the loop asks the sender again before every
// behaviour.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

class Animator;
class AnimatorControllerPlayable;
class Object;
struct AnimatorStateInfo;
struct StateKey;
struct StateRange;
struct StateMachineBehaviourVectorDescription;

// What the state machines ask of the playable that sends their messages.
class IStateMachineBehaviourSender
{
public:
    // The playable still has its controller memory.
    virtual bool IsValid() const = 0;
    virtual bool HasBehaviourInstances() const = 0;
    // Instance ids, indexed like the controller's behaviour list.
    virtual const dynamic_array<std::int32_t>& GetBehaviourInstances() const = 0;
    // Null without a controller.
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

struct BehaviourMessageContext
{
    Animator* animator = nullptr;
    // The same Animator as an object (its managed wrapper is the first
    // argument and its instance id names it in reports); the Animator
    // fills it, since this side knows the class only by name.
    Object* animatorObject = nullptr;
    AnimatorControllerPlayable* playable = nullptr;
    IStateMachineBehaviourSender* sender = nullptr;
};

// Message ids, one bit each.
constexpr std::int32_t kOnStateEnter = 0x01;
constexpr std::int32_t kOnStateExit = 0x02;
constexpr std::int32_t kOnStateUpdate = 0x04;
constexpr std::int32_t kOnStateMove = 0x08;
constexpr std::int32_t kOnStateIK = 0x10;
constexpr std::int32_t kOnStateMachineEnter = 0x20;
constexpr std::int32_t kOnStateMachineExit = 0x40;

void InitBehaviourMessageContext(BehaviourMessageContext& context, IStateMachineBehaviourSender* sender);
// Inline: every state machine evaluation asks it after each step that can
// run behaviour code.
inline bool IsBehaviourSenderValid(const BehaviourMessageContext& context)
{
    return context.sender != nullptr && context.sender->IsValid();
}
// (0, 0) when the key has no range.
StateRange FindBehaviourRange(const BehaviourMessageContext& context, const StateKey& key);
// True when at least one behaviour ran the message without throwing.
bool SendStateMessage(const BehaviourMessageContext& context, const AnimatorStateInfo& info, std::int32_t layer,
                      std::int32_t message);
bool SendStateMachineMessage(const BehaviourMessageContext& context, std::uint32_t pathHash, std::int32_t layer,
                             std::int32_t message);
