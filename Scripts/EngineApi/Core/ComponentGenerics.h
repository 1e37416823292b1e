#pragma once
// Typed helpers scripts build on the component and object queries
// ("OrvanEngine.dll"): get-or-add, instantiating a resource named after a
// type, finding every component of a type, and the event-data check of the
// UI's event execution (the engine UI fills ExecuteEvents later).

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"

namespace OrvanEngine
{
    // The game object's T, or a new one when it has none (or it died).
    template <class T>
    Scripting::Ref<T> GetOrAddComponent(const Scripting::Ref<GameObject>& gameObject)
    {
        Scripting::Ref<T> found = gameObject->template GetComponent<T>();
        if (!Object::op_Implicit(found))
            found = gameObject->template AddComponent<T>();
        return found;
    }

    // The full type name of T, as the runtime's type object prints it.
    Scripting::Ref<System::String> FullNameOfClass(ScriptingClassPtr klass);

    // Loads the resource whose path is T's full name, clones it and returns
    // the clone's T; a null clone is a null-reference error.
    template <class T>
    Scripting::Ref<T> InstantiateByTypeName()
    {
        const Scripting::Ref<Object> source = Resources::Load(FullNameOfClass(Scripting::ClassOf<T>::Get()));
        const Scripting::Ref<GameObject> clone = CastStrict<GameObject>(Object::Instantiate(source));
        return clone->template GetComponent<T>();
    }

    // Every loaded game object's components that are a T, in the order of
    // the objects and then of their components.
    template <class T>
    Scripting::ArrayRef<Scripting::Ref<T>> FindComponentsOfType()
    {
        const Scripting::ArrayRef<Scripting::Ref<GameObject>> gameObjects =
            CastArrayStrict<GameObject>(Object::FindObjectsOfType(TypeOf<GameObject>()).Get());
        const auto found = Scripting::NewList<Scripting::Ref<T>>();
        for (std::int32_t i = 0; i < gameObjects.Length(); ++i)
        {
            const Component::ComponentArray components = gameObjects[i]->template GetComponents<Component>();
            for (std::int32_t j = 0; j < components.Length(); ++j)
            {
                const Scripting::Ref<T> component = CastAs<T>(components[j]);
                if (components[j] == nullptr)
                    ThrowScriptingNullReference();
                if (component != nullptr)
                    found->Add(component);
            }
        }
        auto result = Scripting::ArrayRef<Scripting::Ref<T>>::New(found->Count());
        for (std::int32_t i = 0; i < found->Count(); ++i)
            result[i] = (*found)[i];
        return result;
    }
}

namespace OrvanEngine::EventSystems
{
    // Raises System.ArgumentException naming the argument's type and the
    // expected one.
    [[noreturn]] void RaiseInvalidEventData(const System::Object* data, ScriptingClassPtr expected);

    // A null result list of GetEventList.
    [[noreturn]] void RaiseNullEventList();

    class ExecuteEvents : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ExecuteEvents)
    public:
        template <class T, class Handler>
        using HandlerList = Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<Handler>>>;

        // A component receives events of handler interface T when it
        // implements T and, being a behaviour, is active and enabled.
        template <class T>
        static bool ShouldSendToComponent(const Scripting::Ref<Component>& component)
        {
            if (component == nullptr || !IsNullOrInstanceOf(component.Get(), Scripting::ClassOf<T>::Get()))
                return false;
            if (ScriptingClassIsSubclassOf(component->GetScriptingClass(), Behaviour::s_ScriptingClass))
                return static_cast<Behaviour*>(component.Get())->get_isActiveAndEnabled();
            return true;
        }

        // Adds, in component order, the receivers of T on the game object to
        // results; nothing for a null or inactive game object. A null list
        // raises System.ArgumentException.
        template <class T, class Handler>
        static void GetEventList(Scripting::Ref<GameObject> gameObject, HandlerList<T, Handler> results)
        {
            if (results == nullptr)
                RaiseNullEventList();
            if (!OrvanEngine::Object::IsAlive(gameObject.Get()) || !gameObject->get_activeInHierarchy())
                return;
            // FIXME: the temporary list is to come from the engine UI's list
            // pool, so that dispatch allocates nothing.
            const auto components = Scripting::NewList<Scripting::Ref<Component>>();
            gameObject->template GetComponents<Component>(components);
            for (std::int32_t i = 0; i < components->Count(); ++i)
            {
                const Scripting::Ref<Component> component = (*components)[i];
                if (ShouldSendToComponent<T>(component))
                    results->Add(Scripting::Ref<Handler>(reinterpret_cast<Handler*>(component.Get())));
            }
            components->Clear();
        }

        template <class T>
        static Scripting::Ref<T> ValidateEventData(Scripting::Ref<System::Object> data)
        {
            const Scripting::Ref<T> typed = CastAs<T>(data);
            if (typed == nullptr)
                RaiseInvalidEventData(data.Get(), Scripting::ClassOf<T>::Get());
            return typed;
        }
    };
}
