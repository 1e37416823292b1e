#include "Scripts/EngineApi/Core/EngineObjects.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"

#include <cstring>

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        ScriptingObjectPtr Raw(const System::Object* object)
        {
            return const_cast<System::Object*>(object);
        }

        template <class T>
        Ref<T> As(ScriptingObjectPtr object)
        {
            return Ref<T>(static_cast<T*>(object));
        }

        // The one message of the clone operations' argument check.
        constexpr char kCloneOfNull[] = "The Object you want to instantiate is null.";
    }

    std::int32_t Object::s_InstanceIdOffset = -1;

    bool Object::CompareEngineObjects(const Object* left, const Object* right)
    {
        if (left == nullptr && right == nullptr)
            return true;
        if (right == nullptr)
            return left->m_NativePointer.m_Value == 0;
        if (left == nullptr)
            return right->m_NativePointer.m_Value == 0;
        return left == right;
    }

    std::int32_t Object::GetInstanceID() const
    {
        if (m_NativePointer.m_Value == 0)
            return 0;
        if (s_InstanceIdOffset == -1)
            s_InstanceIdOffset = ORVAN_ENGINE_ICALL("OrvanEngine.Object", "GetOffsetOfInstanceIDInCPlusPlusObject")
                                     .Call<std::int32_t>();
        std::int32_t id = 0;
        std::memcpy(&id, reinterpret_cast<const char*>(m_NativePointer.m_Value) + s_InstanceIdOffset, sizeof(id));
        return id;
    }

    Ref<System::String> Object::get_name()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Object", "get_name").Call<ScriptingStringPtr>(Raw(this));
    }

    void Object::set_name(Ref<System::String> name)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Object", "set_name").Call<void>(Raw(this), name.Get());
    }

    Ref<System::String> Object::ToString()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Object", "ToString").Call<ScriptingStringPtr>(Raw(this));
    }

    void Object::Destroy(Ref<Object> object, float delay)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Object", "Destroy").Call<void>(Raw(object.Get()), delay);
    }

    void Object::DestroyImmediate(Ref<Object> object, bool allowDestroyingAssets)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Object", "DestroyImmediate")
            .Call<void>(Raw(object.Get()), std::int32_t(allowDestroyingAssets ? 1 : 0));
    }

    void Object::DontDestroyOnLoad(Ref<Object> object)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Object", "DontDestroyOnLoad").Call<void>(Raw(object.Get()));
    }

    Ref<Object> Object::Instantiate(Ref<Object> source)
    {
        if (source == nullptr)
            RaiseArgumentException("%s", kCloneOfNull);
        return As<Object>(
            ORVAN_ENGINE_ICALL("OrvanEngine.Object", "Internal_CloneSingle").Call<ScriptingObjectPtr>(Raw(source.Get())));
    }

    Ref<Transform> Component::get_transform()
    {
        return As<Transform>(
            ORVAN_ENGINE_ICALL("OrvanEngine.Component", "get_transform").Call<ScriptingObjectPtr>(Raw(this)));
    }

    Ref<GameObject> Component::get_gameObject()
    {
        return As<GameObject>(
            ORVAN_ENGINE_ICALL("OrvanEngine.Component", "get_gameObject").Call<ScriptingObjectPtr>(Raw(this)));
    }

    bool Behaviour::get_enabled()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Behaviour", "get_enabled").Call<std::int32_t>(Raw(this)) != 0;
    }

    void Behaviour::set_enabled(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Behaviour", "set_enabled").Call<void>(Raw(this), std::int32_t(value ? 1 : 0));
    }

    Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<System::Object> routine)
    {
        return As<Coroutine>(ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "StartCoroutine_Auto")
                                 .Call<ScriptingObjectPtr>(Raw(this), routine.Get()));
    }

    void MonoBehaviour::StopCoroutine(Ref<Coroutine> routine)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "StopCoroutine_Auto").Call<void>(Raw(this), Raw(routine.Get()));
    }

    void MonoBehaviour::StopAllCoroutines()
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "StopAllCoroutines").Call<void>(Raw(this));
    }

    Ref<GameObject> GameObject::New(Ref<System::String> name)
    {
        ScriptingObjectPtr made = NewScriptingObject(s_ScriptingClass);
        ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "Internal_CreateGameObject").Call<void>(made, name.Get());
        return As<GameObject>(made);
    }

    Ref<Transform> GameObject::get_transform()
    {
        return As<Transform>(
            ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "get_transform").Call<ScriptingObjectPtr>(Raw(this)));
    }

    void GameObject::SetActive(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "SetActive").Call<void>(Raw(this), std::int32_t(value ? 1 : 0));
    }

    bool GameObject::get_activeSelf()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "get_activeSelf").Call<std::int32_t>(Raw(this)) != 0;
    }

    Ref<GameObject> GameObject::Find(Ref<System::String> name)
    {
        return As<GameObject>(
            ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "Find").Call<ScriptingObjectPtr>(name.Get()));
    }

    Ref<ScriptableObject> ScriptableObject::CreateInstance(Ref<System::String> className)
    {
        return As<ScriptableObject>(
            ORVAN_ENGINE_ICALL("OrvanEngine.ScriptableObject", "CreateInstance").Call<ScriptingObjectPtr>(className.Get()));
    }
}
