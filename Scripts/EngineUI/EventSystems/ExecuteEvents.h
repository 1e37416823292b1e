#pragma once
// The engine UI's dispatcher ("OrvanEngine.UI.dll", namespace
// OrvanEngine.EventSystems): finds the receivers of one handler interface on
// a game object, calls each with the event record (a receiver's failure is
// logged and the others still run), and finds which object up a parent chain
// takes an event. Handler lists, component lists and parent chains come
// from pools, so dispatch allocates nothing once warm. Main thread only.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Runtime/Objects/ComponentStructureVersion.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineUI/EventSystems/EventInterfaces.h"
#include "Scripts/EngineUI/UI/UICollections.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace OrvanEngine::EventSystems
{
    // Raises System.ArgumentException naming the argument's type and the
    // expected one; a null record raises the null-reference error.
    [[noreturn]] void RaiseInvalidEventData(const System::Object* data, ScriptingClassPtr expected);
    // A null result list of GetEventList.
    [[noreturn]] void RaiseNullEventList();
    // The log entries of a failed receiver.
    void LogHandlerCastFailure(const System::Object* handler, ScriptingClassPtr expected);
    void LogHandlerException(ScriptingExceptionPtr exception);
    // The implementation of an interface's method for a class, or null.
    ScriptingMethodPtr FindHandlerMethod(ScriptingClassPtr klass, ScriptingMethodPtr declared);

    // The receivers of one handler interface on an object, or on each object
    // up its parent chain, as a component search finds them, with each
    // receiver's implementation of the interface's method. Whether a receiver
    // is active and enabled is asked at each dispatch; what it is is kept
    // until the engine's component lists or hierarchy next change. The
    // wrappers held stay alive with their engine objects, whose destruction
    // moves the version and drops the entry.
    struct EventReceivers
    {
        struct Receiver
        {
            Component* component;
            ScriptingMethodPtr method;
            // The method's invoker, or null when there is none to call.
            ScriptingInvoker invoker;
            bool behaviour;
        };
        struct Level
        {
            GameObject* gameObject;
            std::uint32_t first;
            std::uint32_t count;
            // Every receiver is a behaviour, so one active and enabled
            // answers for its object being active too.
            bool onlyBehaviours;
            // Which receivers (bit i for the level's i-th) a dispatch chose
            // last, and the activation count that choice holds for.
            mutable std::uint64_t chosenAt = ~std::uint64_t(0);
            mutable std::uint32_t chosenMask = 0;
            // The one method and invoker every chosen receiver has, when they
            // share one; null otherwise.
            mutable ScriptingMethodPtr chosenMethod = nullptr;
            mutable ScriptingInvoker chosenInvoker = nullptr;
        };
        std::vector<Level> levels;
        std::vector<Receiver> receivers;
    };
    using EventReceiversPtr = const EventReceivers*;

    // Class-wide state of the receiver cache that dispatch reads inline.
    struct EventReceiverCacheState
    {
        // The last answer, as a frame asks for the same several times.
        struct Memo
        {
            std::uint64_t version;
            GameObject* gameObject;
            ScriptingClassPtr handler;
            bool hierarchy;
            EventReceiversPtr result;
        };
        inline static Memo s_Last{};
        inline static std::uint32_t s_OpenScopes = 0;
        inline static bool s_HasRetired = false;
        static void FreeRetired();
    };

    // Keeps every set of receivers found while it lives from being freed, so
    // a receiver that changes the engine's lists cannot pull the set its
    // dispatch walks from under it. Main thread only; scopes nest.
    class EventReceiversScope
    {
    public:
        EventReceiversScope() { ++EventReceiverCacheState::s_OpenScopes; }
        ~EventReceiversScope()
        {
            if (--EventReceiverCacheState::s_OpenScopes == 0 && EventReceiverCacheState::s_HasRetired)
                EventReceiverCacheState::FreeRetired();
        }
        EventReceiversScope(const EventReceiversScope&) = delete;
        EventReceiversScope& operator=(const EventReceiversScope&) = delete;
    };

    EventReceiversPtr FindEventReceiversSlow(GameObject* gameObject, ScriptingClassPtr handler,
                                             ScriptingMethodPtr declared, bool hierarchy);

    // The receivers of handler (with its declared method) on gameObject, or
    // on it and its parents when hierarchy is set; levels without receivers
    // are left out. Null for a null or destroyed object. Ask inside an
    // EventReceiversScope.
    inline EventReceiversPtr FindEventReceivers(GameObject* gameObject, ScriptingClassPtr handler,
                                                ScriptingMethodPtr declared, bool hierarchy)
    {
        const EventReceiverCacheState::Memo& last = EventReceiverCacheState::s_Last;
        if (last.result != nullptr && last.gameObject == gameObject && last.handler == handler &&
            last.hierarchy == hierarchy && last.version == ComponentStructure::GetVersion())
            return last.result;
        return FindEventReceiversSlow(gameObject, handler, declared, hierarchy);
    }
    void ClearEventReceiverCache();
    // The level's object is active and some receiver on it is.
    bool LevelHasActiveReceiver(const EventReceivers& receivers, const EventReceivers::Level& level);

    template <class T>
    class EventFunction final : public Scripting::Delegate<void(Scripting::Ref<T>, Scripting::Ref<BaseEventData>)>
    {
    public:
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override { return Scripting::ClassOf<EventFunction>::Get(); }
    };

    class ExecuteEvents : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ExecuteEvents)
    public:
        using HandlerList = System::Collections::Generic::List<Scripting::Ref<IEventSystemHandler>>;
        using TransformList = System::Collections::Generic::List<Scripting::Ref<Transform>>;
        template <class T>
        using Function = Scripting::Ref<EventFunction<T>>;

        template <class T>
        static Scripting::Ref<T> ValidateEventData(Scripting::Ref<System::Object> data)
        {
            if (data == nullptr)
                ThrowScriptingNullReference();
            if (!IsNullOrInstanceOf(data.Get(), Scripting::ClassOf<T>::Get()))
                RaiseInvalidEventData(data.Get(), Scripting::ClassOf<T>::Get());
            return Scripting::Ref<T>(static_cast<T*>(data.Get()));
        }

        // The handler function of each interface, made once.
        static Function<IPointerEnterHandler> get_pointerEnterHandler() { return HandlerFunction<IPointerEnterHandler>(); }
        static Function<IPointerExitHandler> get_pointerExitHandler() { return HandlerFunction<IPointerExitHandler>(); }
        static Function<IPointerDownHandler> get_pointerDownHandler() { return HandlerFunction<IPointerDownHandler>(); }
        static Function<IPointerUpHandler> get_pointerUpHandler() { return HandlerFunction<IPointerUpHandler>(); }
        static Function<IPointerClickHandler> get_pointerClickHandler() { return HandlerFunction<IPointerClickHandler>(); }
        static Function<IInitializePotentialDragHandler> get_initializePotentialDrag()
        {
            return HandlerFunction<IInitializePotentialDragHandler>();
        }
        static Function<IBeginDragHandler> get_beginDragHandler() { return HandlerFunction<IBeginDragHandler>(); }
        static Function<IDragHandler> get_dragHandler() { return HandlerFunction<IDragHandler>(); }
        static Function<IEndDragHandler> get_endDragHandler() { return HandlerFunction<IEndDragHandler>(); }
        static Function<IDropHandler> get_dropHandler() { return HandlerFunction<IDropHandler>(); }
        static Function<IScrollHandler> get_scrollHandler() { return HandlerFunction<IScrollHandler>(); }
        static Function<IUpdateSelectedHandler> get_updateSelectedHandler() { return HandlerFunction<IUpdateSelectedHandler>(); }
        static Function<ISelectHandler> get_selectHandler() { return HandlerFunction<ISelectHandler>(); }
        static Function<IDeselectHandler> get_deselectHandler() { return HandlerFunction<IDeselectHandler>(); }
        static Function<IMoveHandler> get_moveHandler() { return HandlerFunction<IMoveHandler>(); }
        static Function<ISubmitHandler> get_submitHandler() { return HandlerFunction<ISubmitHandler>(); }
        static Function<ICancelHandler> get_cancelHandler() { return HandlerFunction<ICancelHandler>(); }

        // A component receives T when it implements T and, being a
        // behaviour, is active and enabled.
        template <class T>
        static bool ShouldSendToComponent(const Scripting::Ref<Component>& component)
        {
            if (component == nullptr || !IsNullOrInstanceOf(component.Get(), Scripting::ClassOf<T>::Get()))
                return false;
            if (ScriptingClassIsSubclassOf(component->GetScriptingClass(), Behaviour::s_ScriptingClass))
                return static_cast<Behaviour*>(component.Get())->get_isActiveAndEnabled();
            return true;
        }

        // Adds the receivers of T on the object to results, in component
        // order; nothing for a null or inactive object.
        template <class T>
        static void GetEventList(Scripting::Ref<GameObject> gameObject, Scripting::Ref<HandlerList> results)
        {
            if (results == nullptr)
                RaiseNullEventList();
            if (!OrvanEngine::Object::IsAlive(gameObject.Get()) || !gameObject->get_activeInHierarchy())
                return;
            const auto components = UI::ListPool<Scripting::Ref<Component>>::Get();
            gameObject->template GetComponents<Component>(components);
            for (std::int32_t i = 0; i < components->Count(); ++i)
            {
                const Scripting::Ref<Component> component = (*components)[i];
                if (ShouldSendToComponent<T>(component))
                    results->Add(Scripting::AsInterface<IEventSystemHandler>(component.Get()));
            }
            UI::ListPool<Scripting::Ref<Component>>::Release(components);
        }

        // Whether the object has a receiver of T; each receiver is called
        // even when an earlier one throws or uses the record.
        template <class T>
        static bool Execute(Scripting::Ref<GameObject> target, Scripting::Ref<BaseEventData> eventData,
                            Function<T> functor)
        {
            const EventReceiversScope scope;
            const EventReceiversPtr receivers = FindReceivers<T>(target, false);
            if (receivers == nullptr || receivers->levels.empty())
                return false;
            return ExecuteLevel<T>(*receivers, receivers->levels.front(), eventData, functor);
        }

        // The nearest object from the root up that takes the event, or null.
        template <class T>
        static Scripting::Ref<GameObject> ExecuteHierarchy(Scripting::Ref<GameObject> root,
                                                            Scripting::Ref<BaseEventData> eventData, Function<T> functor)
        {
            const EventReceiversScope scope;
            const EventReceiversPtr receivers = FindReceivers<T>(root, true);
            if (receivers == nullptr)
                return nullptr;
            for (const EventReceivers::Level& level : receivers->levels)
            {
                if (ExecuteLevel<T>(*receivers, level, eventData, functor))
                    return Scripting::Ref<GameObject>(level.gameObject);
            }
            return nullptr;
        }

        template <class T>
        static bool CanHandleEvent(Scripting::Ref<GameObject> gameObject)
        {
            const EventReceiversScope scope;
            const EventReceiversPtr receivers = FindReceivers<T>(gameObject, false);
            return receivers != nullptr && !receivers->levels.empty() &&
                   LevelHasActiveReceiver(*receivers, receivers->levels.front());
        }

        template <class T>
        static Scripting::Ref<GameObject> GetEventHandler(Scripting::Ref<GameObject> root)
        {
            const EventReceiversScope scope;
            const EventReceiversPtr receivers = FindReceivers<T>(root, true);
            if (receivers == nullptr)
                return nullptr;
            for (const EventReceivers::Level& level : receivers->levels)
            {
                if (LevelHasActiveReceiver(*receivers, level))
                    return Scripting::Ref<GameObject>(level.gameObject);
            }
            return nullptr;
        }

        // The root's transform, then each parent up to the top.
        static void GetEventChain(Scripting::Ref<GameObject> root, Scripting::Ref<TransformList> eventChain);

        static Scripting::Ref<UI::ObjectPool<Scripting::Ref<HandlerList>>> HandlerListPool();
        static Scripting::Ref<TransformList> InternalTransformList();
        static void ResetStatics();

        inline static Scripting::Ref<UI::ObjectPool<Scripting::Ref<HandlerList>>> s_HandlerListPool;
        inline static Scripting::Ref<TransformList> s_InternalTransformList;

    private:
        template <class T>
        static EventReceiversPtr FindReceivers(const Scripting::Ref<GameObject>& gameObject, bool hierarchy)
        {
            return FindEventReceivers(gameObject.Get(), Scripting::ClassOf<T>::Get(), T::s_Method, hierarchy);
        }

        // Calls the level's active receivers, all chosen before the first
        // runs (as a filled handler list would be); true when there was one.
        // The built-in handler function with a fitting record calls each
        // receiver's method found with the receivers; any other function
        // goes through its delegate.
        template <class T>
        static bool ExecuteLevel(const EventReceivers& receivers, const EventReceivers::Level& level,
                                 Scripting::Ref<BaseEventData> eventData, Function<T> functor)
        {
            // The set is current, so its objects live.
            if (!level.onlyBehaviours && !level.gameObject->get_activeInHierarchy())
                return false;
            constexpr std::uint32_t kInline = 8;
            if (level.count > kInline)
                return ExecuteThroughList<T>(receivers, level, eventData, functor);
            // On the stack, so a receiver destroyed by an earlier one is still
            // called on a live wrapper.
            // Stack memory keeps each chosen wrapper alive until it is called,
            // even when an earlier receiver destroys its object.
            System::Object* chosen[kInline];
            const EventReceivers::Receiver* chosenReceivers[kInline];
            std::uint32_t count = 0;
            // Which behaviours are active and enabled is asked of the engine
            // again only once one of them may have changed.
            const std::uint64_t activation = ComponentStructure::GetActivationVersion();
            if (level.chosenAt != activation)
            {
                std::uint32_t mask = 0;
                ScriptingMethodPtr method = nullptr;
                ScriptingInvoker invoker = nullptr;
                bool shared = true;
                for (std::uint32_t i = 0; i < level.count; ++i)
                {
                    const EventReceivers::Receiver& receiver = receivers.receivers[level.first + i];
                    if (receiver.behaviour && !static_cast<Behaviour*>(receiver.component)->get_isActiveAndEnabled())
                        continue;
                    if (mask == 0)
                    {
                        method = receiver.method;
                        invoker = receiver.invoker;
                    }
                    else if (receiver.method != method || receiver.invoker != invoker)
                        shared = false;
                    mask |= 1u << i;
                }
                level.chosenMask = mask;
                level.chosenMethod = shared && invoker != nullptr ? method : nullptr;
                level.chosenInvoker = shared ? invoker : nullptr;
                level.chosenAt = activation;
            }
            for (std::uint32_t i = 0; i < level.count; ++i)
            {
                if ((level.chosenMask & (1u << i)) == 0)
                    continue;
                const EventReceivers::Receiver& receiver = receivers.receivers[level.first + i];
                chosen[count] = receiver.component;
                chosenReceivers[count++] = &receiver;
            }
            if (count == 0)
                return false;
            if (functor == HandlerFunction<T>() && RecordFits<T>(eventData))
            {
                // Receivers of one class run in one frame of their method,
                // as the runtime merges a method's frames anyway.
                void* arguments[] = {eventData.Get()};
                if (level.chosenInvoker != nullptr)
                {
                    // Read before any receiver runs: a dispatch from a
                    // handler may choose anew.
                    const ScriptingInvoker invoker = level.chosenInvoker;
                    const ScriptingFrameScope frame(level.chosenMethod);
                    for (std::uint32_t i = 0; i < count; ++i)
                    {
                        try
                        {
                            invoker(chosen[i], arguments);
                        }
                        catch (const ThrownScriptingException& thrown)
                        {
                            LogHandlerException(thrown.GetException());
                        }
                    }
                    return true;
                }
                std::optional<ScriptingFrameScope> frame;
                ScriptingMethodPtr framed = nullptr;
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    const EventReceivers::Receiver& receiver = *chosenReceivers[i];
                    if (receiver.invoker == nullptr)
                        continue;
                    if (receiver.method != framed)
                    {
                        frame.reset();
                        frame.emplace(receiver.method);
                        framed = receiver.method;
                    }
                    try
                    {
                        receiver.invoker(chosen[i], arguments);
                    }
                    catch (const ThrownScriptingException& thrown)
                    {
                        LogHandlerException(thrown.GetException());
                    }
                }
                return true;
            }
            for (std::uint32_t i = 0; i < count; ++i)
            {
                try
                {
                    functor->Invoke(Scripting::AsInterface<T>(chosen[i]), eventData);
                }
                catch (const ThrownScriptingException& thrown)
                {
                    LogHandlerException(thrown.GetException());
                }
            }
            return count > 0;
        }

        // The same for a level of many receivers, through a pooled list.
        template <class T>
        static bool ExecuteThroughList(const EventReceivers& receivers, const EventReceivers::Level& level,
                                       Scripting::Ref<BaseEventData> eventData, Function<T> functor)
        {
            const Scripting::Ref<HandlerList> handlers = HandlerListPool()->Get();
            for (std::uint32_t i = level.first; i < level.first + level.count; ++i)
            {
                const EventReceivers::Receiver& receiver = receivers.receivers[i];
                if (!receiver.behaviour || static_cast<Behaviour*>(receiver.component)->get_isActiveAndEnabled())
                    handlers->Add(Scripting::AsInterface<IEventSystemHandler>(receiver.component));
            }
            for (std::int32_t i = 0; i < handlers->Count(); ++i)
            {
                try
                {
                    functor->Invoke(Scripting::AsInterface<T>((*handlers)[i].Get()), eventData);
                }
                catch (const ThrownScriptingException& thrown)
                {
                    LogHandlerException(thrown.GetException());
                }
            }
            const std::int32_t count = handlers->Count();
            HandlerListPool()->Release(handlers);
            return count > 0;
        }

        template <class T>
        static bool RecordFits(const Scripting::Ref<BaseEventData>& eventData)
        {
            using Record = typename T::EventRecord;
            if constexpr (std::is_same_v<Record, BaseEventData>)
                return eventData != nullptr;
            else
            {
                if (eventData == nullptr)
                    return false;
                const ScriptingClassPtr klass = eventData->GetScriptingClass();
                return klass == Scripting::ClassOf<Record>::Get() ||
                       ScriptingClassIsSubclassOf(klass, Scripting::ClassOf<Record>::Get());
            }
        }

        // Calls the receiver's own implementation of T's method with the
        // record checked against T's record type.
        template <class T>
        static void CallHandler(Scripting::Ref<T> handler, Scripting::Ref<BaseEventData> eventData)
        {
            using Record = typename T::EventRecord;
            Scripting::Ref<System::Object> record(eventData);
            if constexpr (!std::is_same_v<Record, BaseEventData>)
                record = Scripting::Ref<System::Object>(ValidateEventData<Record>(record));
            const ScriptingMethodPtr method = ResolveHandler<T>(handler->GetScriptingClass());
            if (method == nullptr)
                return;
            void* arguments[] = {record.Get()};
            ScriptingExceptionPtr exception = nullptr;
            InvokeScriptingMethod(method, handler.Get(), arguments, &exception);
            if (exception != nullptr)
                ThrowScriptingException(exception);
        }

        template <class T>
        static ScriptingMethodPtr ResolveHandler(ScriptingClassPtr klass)
        {
            // Kept for the process: classes outlive every scene.
            static auto& s_Cache = *new std::unordered_map<ScriptingClassPtr, ScriptingMethodPtr>();
            const auto found = s_Cache.find(klass);
            if (found != s_Cache.end())
                return found->second;
            const ScriptingMethodPtr method = FindHandlerMethod(klass, T::s_Method);
            s_Cache.emplace(klass, method);
            return method;
        }

        template <class T>
        static Function<T> HandlerFunction()
        {
            static Function<T>* s_Function = nullptr;
            if (s_Function == nullptr || *s_Function == nullptr)
            {
                static Function<T> storage;
                storage = Scripting::NewStaticDelegate<EventFunction<T>, &CallHandler<T>>();
                s_Function = &storage;
            }
            return *s_Function;
        }
    };
}

namespace Scripting
{
    template <class T>
    struct ClassOf<OrvanEngine::EventSystems::EventFunction<T>>
    {
        static ScriptingClassPtr Get()
        {
            using C = OrvanEngine::EventSystems::EventFunction<T>;
            static const ScriptingClassPtr klass = OrvanEngine::UI::RegisterConstructedClass<C, T>(
                "OrvanEngine.EventSystems", "EventFunction",
                ScriptingClassFromName(GetCorlibImage(), "System", "MulticastDelegate"), [](auto&) {});
            return klass;
        }
    };
}
