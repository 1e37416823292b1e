/*
 * Turns a state or state machine message into script calls on the behaviours stored for one (path
 * hash, layer) key. The two public send functions differ in the key and the arguments they
 * prepare, and both end in SendBehaviourMessage. From there the key gives a range of the
 * controller's index list, each index gives an instance id, and the id gives the behaviour whose
 * method is invoked. The context carries what all steps share: it has to be initialised first and
 * given its Animator and playable afterwards, because initialising clears both.
 */
#include "Runtime/Animator/StateMachineBehaviourSender.h"

#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>

namespace
{
// The script method slot of a message id; -1 outside the table.
int MessageSlot(std::int32_t message)
{
    // Takes exactly one message bit: 0x08 gives the enter slot plus 3, while a combination such as
    // 0x03 matches no case and gives -1. The offsets rely on the method slots following
    // kScriptingMethodOnStateEnter in this order.
    switch (message)
    {
        case kOnStateEnter:
            return kScriptingMethodOnStateEnter;
        case kOnStateExit:
            return kScriptingMethodOnStateEnter + 1;
        case kOnStateUpdate:
            return kScriptingMethodOnStateEnter + 2;
        case kOnStateMove:
            return kScriptingMethodOnStateEnter + 3;
        case kOnStateIK:
            return kScriptingMethodOnStateEnter + 4;
        case kOnStateMachineEnter:
            return kScriptingMethodOnStateEnter + 5;
        case kOnStateMachineExit:
            return kScriptingMethodOnStateMachineExit;
        default:
            return -1;
    }
}

Object* ResolveInstance(std::int32_t instanceID)
{
    if (Object* object = FindObjectInIDMap(instanceID))
        return object;
    return InstanceIDToObject(instanceID);
}

int InstanceIDOf(Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Without an Animator object the scripts are still called, with null as their first argument.
ScriptingObjectPtr ManagedAnimator(const BehaviourMessageContext& context)
{
    return context.animatorObject != nullptr ? context.animatorObject->GetCachedScriptingObject() : nullptr;
}

// The arguments every behaviour of one delivery gets; the playable's handle
// is added per invocation, for the overloads that take it.
struct MessageArguments
{
    ScriptingObjectPtr animator = nullptr;
    // Set for state messages only, and read only for them.
    const AnimatorStateInfo* stateInfo = nullptr;
    // The layer for a state message, the path hash for a state machine message.
    std::int32_t layerOrHash = 0;
};

bool SendBehaviourMessage(const BehaviourMessageContext& context, const StateKey& key,
                          const MessageArguments& arguments, std::int32_t message, bool stateMessage)
{
    IStateMachineBehaviourSender* sender = context.sender;
    if (sender == nullptr)
        return false;
    const dynamic_array<std::int32_t>& instances = sender->GetBehaviourInstances();
    const StateMachineBehaviourVectorDescription* description = sender->GetBehaviourVectorDescription();
    if (description == nullptr)
        return false;
    const StateRange range = FindBehaviourRange(context, key);
    // A stored range may run past the index list: only the part inside it
    // names behaviours.
    const std::size_t indexCount = description->m_StateMachineBehaviourIndices.size();
    const std::size_t begin = std::min<std::size_t>(range.m_StartIndex, indexCount);
    // With 5 indices, start 4 and count 3 give the span 4 to 5, one behaviour; start 9 gives 5 to
    // 5, none. Widening before the addition keeps a large start from wrapping in a narrower type.
    const std::size_t end = std::min<std::size_t>(std::size_t(range.m_StartIndex) + range.m_Count, indexCount);
    bool result = false;
    for (std::size_t i = begin; i < end; ++i)
    {
        // Must precede every use of description and instances in the pass, since the script call
        // of the previous pass may have ended their life. What was delivered so far still counts.
        if (!sender->IsValid())
            return result;
        const std::uint32_t b = description->m_StateMachineBehaviourIndices[i];
        if (b >= instances.size())
            continue;
        MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(ResolveInstance(instances[b]));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        const int slot = MessageSlot(message);
        // Checked per behaviour, so an unknown id is reported once for each enabled behaviour in
        // the range, and not at all for an empty range.
        if (slot < 0)
        {
            ReportLogEntry(Format("Unknow Message ID: %x", unsigned(message)).c_str(), 0, __FILE__, 63,
                           kLogModeWarning, InstanceIDOf(context.animatorObject));
            continue;
        }
        const ScriptingMethod method = behaviour->GetMethod(slot);
        if (method.IsEmpty())
            continue;
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        invocation.m_InstanceIDForExceptionLog = behaviour->GetInstanceID();
        InvocationArguments& args = invocation.m_Arguments;
        // The order is the script method's parameter order: animator, state info for state
        // messages only, layer or hash, then the optional handle.
        args.AddPointer(arguments.animator);
        if (stateMessage)
            args.AddValueReference(const_cast<AnimatorStateInfo*>(arguments.stateInfo));
        args.AddInt(arguments.layerOrHash);
        // Declared outside the branch because the arguments keep a reference to it, which has to
        // hold until Invoke has run.
        PlayableHandle handle;
        const int parameters = ScriptingMethodGetParamCount(method.m_Method);
        // The handle makes a fourth argument for state messages and a third for state machine
        // messages, so the parameter count tells the overloads apart.
        if (context.playable != nullptr && parameters == (stateMessage ? 4 : 3))
        {
            handle = context.playable->GetHandle();
            args.AddValueReference(&handle);
        }
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        // An exception does not stop the delivery: if the first behaviour throws and the second
        // does not, both ran and the result is true.
        result = result || exception == nullptr;
    }
    return result;
}
} // namespace

void InitBehaviourMessageContext(BehaviourMessageContext& context, IStateMachineBehaviourSender* sender)
{
    context.animator = nullptr;
    context.animatorObject = nullptr;
    context.playable = nullptr;
    context.sender = sender;
}

StateRange FindBehaviourRange(const BehaviourMessageContext& context, const StateKey& key)
{
    const StateMachineBehaviourVectorDescription* description =
        context.sender != nullptr ? context.sender->GetBehaviourVectorDescription() : nullptr;
    if (description == nullptr)
        return StateRange{};
    const StateRange* range = description->Find(key);
    return range != nullptr ? *range : StateRange{};
}

bool SendStateMessage(const BehaviourMessageContext& context, const AnimatorStateInfo& info, std::int32_t layer,
                      std::int32_t message)
{
    MessageArguments arguments;
    arguments.animator = ManagedAnimator(context);
    arguments.stateInfo = &info;
    arguments.layerOrHash = layer;
    // Only fullPathID and the layer select the behaviours; the other ids in info merely travel to
    // the script.
    return SendBehaviourMessage(context, StateKey{info.fullPathID, layer}, arguments, message, true);
}

bool SendStateMachineMessage(const BehaviourMessageContext& context, std::uint32_t pathHash, std::int32_t layer,
                             std::int32_t message)
{
    MessageArguments arguments;
    arguments.animator = ManagedAnimator(context);
    // The hash serves both as key and as argument, while the layer is used for the lookup alone
    // and is not passed to the script.
    arguments.layerOrHash = std::int32_t(pathHash);
    return SendBehaviourMessage(context, StateKey{pathHash, layer}, arguments, message, false);
}
