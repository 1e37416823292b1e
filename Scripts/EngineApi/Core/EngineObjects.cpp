#include "Scripts/EngineApi/Core/EngineObjects.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Vectors.h"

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

    bool Object::HasNativeObject(const Object* object)
    {
        if (object == nullptr)
            ThrowScriptingNullReference();
        return object->m_NativePointer.m_Value != 0;
    }

    bool Object::Equals(Ref<System::Object> other)
    {
        const Object* engineObject = nullptr;
        if (other != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(other.Get()), s_ScriptingClass))
            engineObject = static_cast<const Object*>(other.Get());
        return CompareEngineObjects(this, engineObject);
    }

    std::int32_t Object::GetHashCode()
    {
        // The collector never moves objects, so the address is the identity.
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(this);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>((address >> 3) ^ (address >> 35)));
    }

    void Object::ThrowIfArgumentNull(Ref<System::Object> object, const char* message)
    {
        if (object == nullptr)
            RaiseArgumentException("%s", message);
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

    HideFlags Object::get_hideFlags()
    {
        return static_cast<HideFlags>(
            ORVAN_ENGINE_ICALL("OrvanEngine.Object", "get_hideFlags").Call<std::int32_t>(Raw(this)));
    }

    void Object::set_hideFlags(HideFlags flags)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Object", "set_hideFlags").Call<void>(Raw(this), static_cast<std::int32_t>(flags));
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

    void Object::DestroyObject(Ref<Object> object, float delay)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Object", "DestroyObject").Call<void>(Raw(object.Get()), delay);
    }

    Scripting::ArrayRef<Ref<Object>> Object::FindObjectsOfType(Ref<System::Type> type)
    {
        return Scripting::ArrayRef<Ref<Object>>(
            ORVAN_ENGINE_ICALL("OrvanEngine.Object", "FindObjectsOfType").Call<ScriptingArrayPtr>(Raw(type.Get())));
    }

    Ref<Object> Object::FindObjectOfType(Ref<System::Type> type)
    {
        const Scripting::ArrayRef<Ref<Object>> found = FindObjectsOfType(type);
        return found.Length() > 0 ? found[0] : nullptr;
    }

    Ref<Object> Object::Instantiate(Ref<Object> source)
    {
        ThrowIfArgumentNull(source, kCloneOfNull);
        return As<Object>(
            ORVAN_ENGINE_ICALL("OrvanEngine.Object", "Internal_CloneSingle").Call<ScriptingObjectPtr>(Raw(source.Get())));
    }

    Ref<Object> Object::Instantiate(Ref<Object> source, Vector3 position, Quaternion rotation)
    {
        ThrowIfArgumentNull(source, kCloneOfNull);
        return Internal_InstantiateSingle(source, position, rotation);
    }

    Ref<Object> Object::Instantiate(Ref<Object> source, Vector3 position, Quaternion rotation, Ref<Transform> parent)
    {
        if (op_Equality(parent, nullptr))
            return Internal_InstantiateSingle(source, position, rotation);
        ThrowIfArgumentNull(source, kCloneOfNull);
        return Internal_InstantiateSingleWithParent(source, parent, position, rotation);
    }

    Ref<Object> Object::Instantiate(Ref<Object> source, Ref<Transform> parent)
    {
        return Instantiate(source, parent, true);
    }

    Ref<Object> Object::Instantiate(Ref<Object> source, Ref<Transform> parent, bool keepWorldPlacement)
    {
        if (op_Equality(parent, nullptr))
            return As<Object>(ORVAN_ENGINE_ICALL("OrvanEngine.Object", "Internal_CloneSingle")
                                  .Call<ScriptingObjectPtr>(Raw(source.Get())));
        ThrowIfArgumentNull(source, kCloneOfNull);
        return As<Object>(ORVAN_ENGINE_ICALL("OrvanEngine.Object", "Internal_CloneSingleWithParent")
                              .Call<ScriptingObjectPtr>(Raw(source.Get()), Raw(parent.Get()),
                                                        std::int32_t(keepWorldPlacement ? 1 : 0)));
    }

    Ref<Object> Object::Internal_InstantiateSingle(Ref<Object> source, Vector3 position, Quaternion rotation)
    {
        return As<Object>(ORVAN_ENGINE_ICALL("OrvanEngine.Object", "INTERNAL_CALL_Internal_InstantiateSingle")
                              .Call<ScriptingObjectPtr>(Raw(source.Get()), &position, &rotation));
    }

    Ref<Object> Object::Internal_InstantiateSingleWithParent(Ref<Object> source, Ref<Transform> parent,
                                                             Vector3 position, Quaternion rotation)
    {
        return As<Object>(ORVAN_ENGINE_ICALL("OrvanEngine.Object", "INTERNAL_CALL_Internal_InstantiateSingleWithParent")
                              .Call<ScriptingObjectPtr>(Raw(source.Get()), Raw(parent.Get()), &position, &rotation));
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
