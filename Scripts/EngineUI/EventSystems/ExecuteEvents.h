#pragma once
// The engine UI's dispatcher ("OrvanEngine.UI.dll", namespace
// OrvanEngine.EventSystems): finds the receivers of one handler interface on
// a game object, calls each with the event record (a receiver's failure is
// logged and the others still run), and finds which object up a parent chain
// takes an event. Handler lists, component lists and parent chains come
// from pools, so dispatch allocates nothing once warm. Main thread only.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineUI/EventSystems/EventInterfaces.h"
#include "Scripts/EngineUI/UI/UICollections.h"

#include <unordered_map>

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
            const Scripting::Ref<HandlerList> handlers = HandlerListPool()->Get();
            GetEventList<T>(target, handlers);
            for (std::int32_t i = 0; i < handlers->Count(); ++i)
            {
                const Scripting::Ref<IEventSystemHandler> handler = (*handlers)[i];
                if (!IsNullOrInstanceOf(handler.Get(), Scripting::ClassOf<T>::Get()))
                {
                    LogHandlerCastFailure(handler.Get(), Scripting::ClassOf<T>::Get());
                    continue;
                }
                try
                {
                    functor->Invoke(Scripting::AsInterface<T>(handler.Get()), eventData);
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

        // The nearest object from the root up that takes the event, or null.
        // A dispatch started from a handler walks its own chain.
        template <class T>
        static Scripting::Ref<GameObject> ExecuteHierarchy(Scripting::Ref<GameObject> root,
                                                            Scripting::Ref<BaseEventData> eventData, Function<T> functor)
        {
            const bool nested = s_HierarchyDepth > 0;
            const Scripting::Ref<TransformList> chain =
                nested ? UI::ListPool<Scripting::Ref<Transform>>::Get() : InternalTransformList();
            GetEventChain(root, chain);
            ++s_HierarchyDepth;
            Scripting::Ref<GameObject> handled;
            for (std::int32_t i = 0; i < chain->Count(); ++i)
            {
                const Scripting::Ref<GameObject> candidate = (*chain)[i]->get_gameObject();
                if (Execute<T>(candidate, eventData, functor))
                {
                    handled = candidate;
                    break;
                }
            }
            --s_HierarchyDepth;
            if (nested)
                UI::ListPool<Scripting::Ref<Transform>>::Release(chain);
            else
                chain->Clear();
            return handled;
        }

        template <class T>
        static bool CanHandleEvent(Scripting::Ref<GameObject> gameObject)
        {
            const Scripting::Ref<HandlerList> handlers = HandlerListPool()->Get();
            GetEventList<T>(gameObject, handlers);
            const std::int32_t count = handlers->Count();
            HandlerListPool()->Release(handlers);
            return count != 0;
        }

        template <class T>
        static Scripting::Ref<GameObject> GetEventHandler(Scripting::Ref<GameObject> root)
        {
            if (!OrvanEngine::Object::IsAlive(root.Get()))
                return nullptr;
            for (Scripting::Ref<Transform> t = root->get_transform(); OrvanEngine::Object::IsAlive(t.Get()); t = t->get_parent())
            {
                if (CanHandleEvent<T>(t->get_gameObject()))
                    return t->get_gameObject();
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
        inline static std::int32_t s_HierarchyDepth = 0;

    private:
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
            static std::unordered_map<ScriptingClassPtr, ScriptingMethodPtr> s_Cache;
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
