/*
 * Advances the legacy Animation components from the frame loop and turns clip events into script
 * calls. The class start-up callback creates the manager, installs one hook for both frame-loop
 * steps and gives the clip code its callbacks. The hook runs Update, which walks the list that
 * fits the current step. A clip's event enters through DispatchClipEvent and reaches
 * DispatchAnimationEvent, which looks up the method on the script components, builds its argument
 * and invokes it. The manager and the network state provider are file-wide pointers, and clean-up
 * withdraws them from the frame loop and the provider slot before deleting them.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Mono/LazyMethodCache.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Made by the class start-up or by an earlier GetAnimationManager call, and deleted in clean-up.
// The frame-loop hook tests it for null.
AnimationManager* s_Manager = nullptr;
IAnimationStateNetworkProvider* s_NetworkProvider = nullptr;

// DispatchAnimationEvent casts a component to MonoBehaviour on the strength of this class id
// alone.
constexpr int kScriptClassID = 114;
// The animator's state and clip records as scripts see them: nine 32-bit
// words, and a clip instance id with its weight.
constexpr std::size_t kAnimatorStateInfoSize = 36;
constexpr std::size_t kAnimatorClipInfoSize = 8;

// The numbers go into the managed event's m_Source field, so the managed side has to use the same
// values.
enum class EventSource : std::int32_t
{
    None = 0,
    Legacy = 1,
    Animator = 2,
};

// Writes sizeof(T) bytes at the field's offset in the managed object, so T must have exactly the
// size of the managed field. A name the class does not have is passed over silently.
template <class T>
void SetManagedField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const T& value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name))
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof(T));
}

// The counterpart for a whole struct field: size bytes must be readable at value and be laid out
// as the managed struct is.
void CopyManagedField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const void* value,
                      std::size_t size)
{
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name))
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), value, size);
}

// Null when the reference resolves to no object, which AddEventArgument passes on to the script as
// a null argument.
ScriptingObjectPtr ReferencedObject(const AnimationEvent& event)
{
    Object* object = event.objectReferenceParameter.Dereference();
    return object != nullptr ? object->GetCachedScriptingObject() : nullptr;
}

// A new managed event (the runtime's fields as the dispatch sets them).
ScriptingObjectPtr NewManagedEvent(const AnimationEvent& event, AnimationState* state, const void* stateInfo,
                                   const void* clipInfo)
{
    const ScriptingClassPtr klass = GetCoreScriptingClasses().m_AnimationEvent;
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr managed = NewScriptingObject(klass);
    SetManagedField(managed, klass, "m_Time", event.time);
    SetManagedField(managed, klass, "m_FunctionName", NewScriptingString(event.functionName.c_str()));
    SetManagedField(managed, klass, "m_StringParameter", NewScriptingString(event.data.c_str()));
    SetManagedField(managed, klass, "m_ObjectReferenceParameter", ReferencedObject(event));
    SetManagedField(managed, klass, "m_FloatParameter", event.floatParameter);
    SetManagedField(managed, klass, "m_IntParameter", event.intParameter);
    SetManagedField(managed, klass, "m_MessageOptions", event.messageOptions);
    // A legacy state takes precedence over the animator's records: with a state the source is 1,
    // with only a state or clip record it is 2, with none of the three it stays 0.
    EventSource source = EventSource::None;
    if (state != nullptr)
        source = EventSource::Legacy;
    else if (stateInfo != nullptr || clipInfo != nullptr)
        source = EventSource::Animator;
    SetManagedField(managed, klass, "m_Source", std::int32_t(source));
    const ScriptingObjectPtr stateWrapper =
        state != nullptr ? state->GetScriptingWrapper(GetCoreScriptingClasses().m_AnimationState) : nullptr;
    SetManagedField(managed, klass, "m_StateSender", stateWrapper);
    // Either record may come without the other. The field of a missing one keeps what the new
    // object holds.
    if (stateInfo != nullptr)
        CopyManagedField(managed, klass, "m_AnimatorStateInfo", stateInfo, kAnimatorStateInfoSize);
    if (clipInfo != nullptr)
        CopyManagedField(managed, klass, "m_AnimatorClipInfo", clipInfo, kAnimatorClipInfoSize);
    return managed;
}

// Logged under the script component's instance id, so the entry points at the script with the
// unsuitable method. The dispatch then carries on with the next component.
void ReportBadSignature(const AnimationEvent& event, const MonoBehaviour& behaviour)
{
    ReportLogEntry(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                          "parameters and the parameter can only be: string, float, int, enum, Object and "
                          "AnimationEvent.",
                          event.functionName.c_str(), behaviour.GetScriptClassName().c_str())
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError, behaviour.GetInstanceID());
}

// The event's value for the method's one parameter; false when the
// parameter takes none of them.
bool AddEventArgument(InvocationArguments& arguments, ScriptingMethodPtr method, const AnimationEvent& event,
                      AnimationState* state, const void* stateInfo, const void* clipInfo)
{
    // The caller has checked that there is exactly one parameter, so index 0 exists. The exact
    // classes are tested first, then the families (Object subclasses, enums), and the first match
    // decides.
    const ScriptingClassPtr parameter = ScriptingClassFromType(ScriptingMethodGetParameterType(method, 0));
    if (parameter == nullptr)
        return false;
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (parameter == corlib.m_Single)
    {
        arguments.AddFloat(event.floatParameter);
        return true;
    }
    if (parameter == corlib.m_Int32)
    {
        arguments.AddInt(event.intParameter);
        return true;
    }
    if (parameter == corlib.m_String)
    {
        arguments.AddString(event.data.c_str());
        return true;
    }
    if (core.m_AnimationEvent != nullptr && parameter == core.m_AnimationEvent)
    {
        // The managed event is built only here, so methods with a plain parameter or none cost no
        // such allocation.
        arguments.AddObject(NewManagedEvent(event, state, stateInfo, clipInfo));
        return true;
    }
    if (core.m_Object != nullptr && ScriptingClassHasParent(parameter, core.m_Object))
    {
        // An empty or vanished reference passes null; an object of another
        // class is no argument for this parameter.
        const ScriptingObjectPtr object = ReferencedObject(event);
        if (object == nullptr)
        {
            arguments.AddObject(nullptr);
            return true;
        }
        // On a mismatch control falls through to the enum test and ends at false, so the method is
        // reported as having a bad signature instead of being called with an object of the wrong
        // class.
        if (ScriptingClassIsSubclassOf(GetScriptingObjectClass(object), parameter))
        {
            arguments.AddObject(object);
            return true;
        }
    }
    if (ScriptingClassIsEnum(parameter))
    {
        // Enums share the event's integer with int parameters: an intParameter of 2 arrives as the
        // enum value 2.
        arguments.AddEnum(event.intParameter);
        return true;
    }
    return false;
}

// The dispatcher that clips fire through. It has no legacy state to pass, so these events are
// marked as the animator's when a record comes along. An owner that is not a component drops the
// event.
void DispatchClipEvent(const AnimationEvent& event, Object* owner, const void* first, const void* second)
{
    if (auto* component = ObjectCast<Orvan::Component>(owner))
        DispatchAnimationEvent(event, component, nullptr, first, second);
}

// Installed for both the frame step and the fixed step. Update asks the time manager which of the
// two is running, so the hook needs no argument.
void AnimationUpdateHook()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

// Drops const because the interface's read calls take a const component; those paths only read
// counts and states through the result. Null for a component of another class.
Animation* AsAnimation(const Orvan::Component& component)
{
    return ObjectCast<Animation>(const_cast<Orvan::Component*>(&component));
}

// Lets network code read and write the states of an Animation component by index. Entries are
// paired by position and not by name, so both ends need their states in the same order.
class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int GetNetworkStateCount(const Orvan::Component& component) const override
    {
        Animation* animation = AsAnimation(component);
        return animation != nullptr ? animation->GetStateCount() : 0;
    }

    void GetNetworkStates(const Orvan::Component& component, AnimationNetworkState* states, int count) const override
    {
        Animation* animation = AsAnimation(component);
        if (animation == nullptr)
            return;
        // Bounded by both the caller's array and the component: with count 5 and 3 states, entries
        // 3 and 4 are left as the caller had them.
        const int available = std::min(count, animation->GetStateCount());
        for (int i = 0; i < available; ++i)
        {
            const AnimationState& state = *animation->GetStateAtIndex(i);
            states[i] = AnimationNetworkState{state.IsEnabled(), state.GetWeight(), float(state.GetTime())};
        }
    }

    void SetNetworkStates(Orvan::Component& component, const AnimationNetworkState* states, int count) override
    {
        Animation* animation = AsAnimation(component);
        if (animation == nullptr)
            return;
        const int available = std::min(count, animation->GetStateCount());
        bool refused = false;
        for (int i = 0; i < available; ++i)
        {
            AnimationState& state = *animation->GetStateAtIndex(i);
            // The enabled flag is applied even when the numbers are refused below.
            state.SetEnabled(states[i].enabled);
            // Weight and time are taken together or not at all, so a state never gets one of them
            // from a record whose other value is bad.
            if (std::isfinite(states[i].weight) && std::isfinite(states[i].time))
            {
                state.SetWeight(states[i].weight);
                state.SetTime(states[i].time);
            }
            else
            {
                refused = true;
            }
        }
        // Reported after the loop, so one call gives at most one warning however many of its
        // states were refused.
        if (refused)
            ReportLogEntry("A received animation state carries a weight or time that is not a finite number; the "
                           "state keeps its own",
                           0, __FILE__, __LINE__, kLogModeWarning, component.GetInstanceID());
    }
};

// Memory and construction are separate steps here, so such an object must go through
// DeleteUnderAnimationLabel and not through a plain delete.
template <class T>
T* NewUnderAnimationLabel()
{
    void* memory = LabelledNew(sizeof(T), kMemAnimation, alignof(T), __FILE__, __LINE__);
    return new (memory) T();
}

// Runs the destructor and frees under the label used for the allocation. T must be the type that
// was created, because both the destructor and the address are taken from it.
template <class T>
void DeleteUnderAnimationLabel(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelledDelete(object, kMemAnimation);
}

void InitializeAnimationClass()
{
    SetAnimationClipChangedCallback(&AnimationState::OnClipChanged);
    SetAnimationEventDispatcher(&DispatchClipEvent);
    // GetAnimationManager may have created the manager before this callback ran. A second one
    // would lose the components already registered.
    if (s_Manager == nullptr)
        s_Manager = NewUnderAnimationLabel<AnimationManager>();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.AnimationUpdate = &AnimationUpdateHook;
    hooks.AnimationFixedUpdate = &AnimationUpdateHook;
    if (s_NetworkProvider == nullptr)
        s_NetworkProvider = NewUnderAnimationLabel<AnimationStateNetworkProvider>();
    SetIAnimationStateNetworkProvider(s_NetworkProvider);
    RegisterFieldRename(Animation::kClassName, "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename(Animation::kClassName, "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void CleanupAnimationClass()
{
    SetAnimationClipChangedCallback(nullptr);
    SetAnimationEventDispatcher(nullptr);
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // Only a hook that is still this file's own is taken out; one that other code has put in its
    // place stays.
    if (hooks.AnimationUpdate == &AnimationUpdateHook)
        hooks.AnimationUpdate = nullptr;
    if (hooks.AnimationFixedUpdate == &AnimationUpdateHook)
        hooks.AnimationFixedUpdate = nullptr;
    // By now the frame-loop steps no longer lead here. The pointer is cleared as well, so that
    // GetAnimationManagerPointer answers null and a later start-up creates a new manager.
    DeleteUnderAnimationLabel(s_Manager);
    s_Manager = nullptr;
    if (GetIAnimationStateNetworkProvider() == s_NetworkProvider)
        SetIAnimationStateNetworkProvider(nullptr);
    // Cast back to the concrete class so that its destructor runs on the object that was
    // allocated, not just the interface's.
    DeleteUnderAnimationLabel(static_cast<AnimationStateNetworkProvider*>(s_NetworkProvider));
    s_NetworkProvider = nullptr;
}

// Unlinks the first node until the head points to itself, so no component keeps a link into a head
// that is about to go. The null test covers a head that was never set up.
void EmptyList(ListElement<Animation>& list)
{
    while (list.next != nullptr && list.next != &list)
        list.next->Unlink();
}
} // namespace

// ---- AnimationManager

AnimationManager::AnimationManager()
{
    // An empty list is a head linked to itself. The walks below end on reaching the head again and
    // rely on this.
    m_FrameList.MakeEmptyHead();
    m_FixedList.MakeEmptyHead();
}

AnimationManager::~AnimationManager()
{
    EmptyList(m_FrameList);
    EmptyList(m_FixedList);
}

// The link lives inside the component, so a component is in at most one list, and switching steps
// is a plain move. Inserting before the head appends at the tail, which keeps the order of
// joining.
void AnimationManager::Add(Animation& animation, bool fixedStep)
{
    ListElement<Animation>& link = animation.GetManagerLink();
    link.Unlink();
    link.InsertBefore(fixedStep ? m_FixedList : m_FrameList);
}

// A linear walk. While Update runs, a component still waiting for its turn sits in the set-aside
// list and is not found here.
bool AnimationManager::IsInFrameList(const Animation& animation) const
{
    for (const ListElement<Animation>* node = m_FrameList.next; node != &m_FrameList; node = node->next)
        if (node->owner == &animation)
            return true;
    return false;
}

bool AnimationManager::IsInFixedList(const Animation& animation) const
{
    for (const ListElement<Animation>* node = m_FixedList.next; node != &m_FixedList; node = node->next)
        if (node->owner == &animation)
            return true;
    return false;
}

void AnimationManager::Update()
{
    const TimeManager* time = GetTimeManager();
    // Without a time manager the frame list is updated with time 0.
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    ListElement<Animation>& list = time != nullptr && time->IsInFixedStep() ? m_FixedList : m_FrameList;
    if (list.IsEmptyHead())
        return;
    // The walk takes the whole list aside and puts each component back
    // before updating it, so that components leaving or joining during an
    // update disturb nothing.
    ListElement<Animation> pending;
    // These four assignments splice the nodes over to the local head: it takes over both end
    // links, then the first and last nodes are pointed at it. This works only for a non-empty
    // list, hence the early return above.
    pending.next = list.next;
    pending.prev = list.prev;
    pending.next->prev = &pending;
    pending.prev->next = &pending;
    list.MakeEmptyHead();
    while (!pending.IsEmptyHead())
    {
        ListElement<Animation>* node = pending.next;
        node->Unlink();
        // Appending at the tail restores the original order. A component that joins during the
        // walk lands in this list, not in the pending one, and so waits for the next step.
        node->InsertBefore(list);
        // Called last, since the update may unlink the node or move it to the other list.
        node->owner->UpdateAnimation(now);
    }
    // The local head still points to itself here; clearing its links leaves it in no list when it
    // goes out of scope.
    pending.prev = pending.next = nullptr;
}

AnimationManager& GetAnimationManager()
{
    if (s_Manager == nullptr)
        s_Manager = NewUnderAnimationLabel<AnimationManager>();
    return *s_Manager;
}

AnimationManager* GetAnimationManagerPointer()
{
    return s_Manager;
}

// ---- Events

bool DispatchAnimationEvent(const AnimationEvent& event, Orvan::Component* component, AnimationState* state,
                            const void* animatorStateInfo, const void* animatorClipInfo)
{
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    // Noted before any script runs: afterwards only a lookup by id can tell whether the pointer
    // still refers to a living object.
    const int gameObjectID = gameObject->GetInstanceID();
    for (std::size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != kScriptClassID)
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(i));
        const ScriptingObjectPtr instance = behaviour.GetInstance();
        if (instance == nullptr)
            continue;
        // Looked up on each script's own class, so one event can call methods with different
        // signatures on different components. A script without the method is skipped quietly.
        const ScriptingMethod method = GetMethodCachedByName(behaviour.GetClass(), event.functionName.c_str());
        if (method.IsEmpty())
            continue;
        ScriptingInvocation invocation(instance, method);
        invocation.m_InstanceIDForExceptionLog = behaviour.GetInstanceID();
        const int parameters = ScriptingMethodGetParamCount(method.m_Method);
        // A method without parameters is called with none and skips the argument step; two or more
        // parameters are refused before an argument is tried.
        if (parameters > 1 ||
            (parameters == 1 && !AddEventArgument(invocation.m_Arguments, method.m_Method, event, state,
                                                  animatorStateInfo, animatorClipInfo)))
        {
            ReportBadSignature(event, behaviour);
            continue;
        }
        const int behaviourID = behaviour.GetInstanceID();
        // A handler must not pull the component or its states from under
        // the running update.
        const bool disallowed = IsDestroyImmediateDisallowed();
        // The earlier setting is restored afterwards, not just switched off, so a dispatch nested
        // inside another leaves the outer one's protection in place.
        SetDestroyImmediateDisallowed(true);
        ScriptingExceptionPtr exception = nullptr;
        const ScriptingObjectPtr result = invocation.Invoke(&exception);
        SetDestroyImmediateDisallowed(disallowed);
        // The script component is looked up again by id, because the handler may have removed it,
        // and a coroutine can start only on a component that is still there. A call that threw
        // starts none.
        if (result != nullptr && exception == nullptr && FindObjectInIDMap(behaviourID) == &behaviour)
            behaviour.StartCoroutineIfEnumerator(method, result);
        // The handler may have destroyed the game object (at the end of the
        // frame) or changed its components: the list is read afresh.
        if (FindObjectInIDMap(gameObjectID) != gameObject)
            return true;
    }
    // True means that the game object was active, even when no script had the method.
    return true;
}

// Start-up and clean-up are handed over as callbacks of the Animation class, so nothing above is
// created or hooked up by this call itself.
void RegisterAnimationClasses()
{
    RegisterEngineClassCallbacks(Animation::kClassID, &ObjectClass<Animation>::RegisterRTTI,
                                 &InitializeAnimationClass, nullptr, &CleanupAnimationClass);
    RegisterAnimationClipClasses();
}
