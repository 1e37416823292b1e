#pragma once
// Typed helpers scripts build on the component and object queries
// ("OrvanEngine.dll"): get-or-add, instantiating a resource named after a
// type and finding every component of a type.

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
