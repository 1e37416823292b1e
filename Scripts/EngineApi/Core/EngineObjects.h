#pragma once
// The script-side wrappers of engine objects ("OrvanEngine.dll"): Object and
// the classes scripts derive from or reach first (Component, Behaviour,
// MonoBehaviour, GameObject, Transform, ScriptableObject). A wrapper's only
// field is the native object's address, written by the scripting bridge when
// it binds the wrapper and cleared when the native object dies; everything
// that needs the native object goes through an internal call.

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

#include <cstdint>

namespace OrvanEngine
{
    class Coroutine;

    class Object : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Object)
    public:
        // Destroyed and never-bound wrappers compare equal to null; two
        // different wrappers are never equal.
        static bool CompareEngineObjects(const Object* left, const Object* right);
        // Converts to bool: the reference is set and its native object lives.
        static bool IsAlive(const Object* object) { return !CompareEngineObjects(object, nullptr); }

        std::int32_t GetInstanceID() const;
        std::intptr_t GetNativePointer() const { return m_NativePointer.m_Value; }
        Scripting::Ref<System::String> get_name();
        void set_name(Scripting::Ref<System::String> name);
        Scripting::Ref<System::String> ToString();

        static void Destroy(Scripting::Ref<Object> object, float delay = 0.0f);
        static void DestroyImmediate(Scripting::Ref<Object> object, bool allowDestroyingAssets = false);
        static void DontDestroyOnLoad(Scripting::Ref<Object> object);
        // Raises System.ArgumentException for a null source.
        static Scripting::Ref<Object> Instantiate(Scripting::Ref<Object> source);

        // The instance id's place inside native objects; -1 until first asked.
        static std::int32_t s_InstanceIdOffset;

        Scripting::NativeInt m_NativePointer;
    };

    class GameObject;
    class Transform;

    class Component : public Object
    {
        ORVAN_SCRIPTING_CLASS(Component)
    public:
        Scripting::Ref<Transform> get_transform();
        Scripting::Ref<GameObject> get_gameObject();
    };

    class Transform : public Component
    {
        ORVAN_SCRIPTING_CLASS(Transform)
    };

    class Behaviour : public Component
    {
        ORVAN_SCRIPTING_CLASS(Behaviour)
    public:
        bool get_enabled();
        void set_enabled(bool value);
    };

    class MonoBehaviour : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(MonoBehaviour)
    public:
        // The running coroutine's handle, or null when it ended in its first
        // step. Raises System.NullReferenceException "(null)" for a null
        // enumerator.
        Scripting::Ref<Coroutine> StartCoroutine(Scripting::Ref<System::Object> routine);
        Scripting::Ref<Coroutine> StartCoroutine(Scripting::Enumerator routine)
        {
            return StartCoroutine(Scripting::Ref<System::Object>(routine));
        }
        void StopCoroutine(Scripting::Ref<Coroutine> routine);
        void StopAllCoroutines();
    };

    class GameObject : public Object
    {
        ORVAN_SCRIPTING_CLASS(GameObject)
    public:
        // A new game object with a transform, named "New Game Object" for a
        // null name.
        static Scripting::Ref<GameObject> New(Scripting::Ref<System::String> name);
        Scripting::Ref<Transform> get_transform();
        void SetActive(bool value);
        bool get_activeSelf();
        static Scripting::Ref<GameObject> Find(Scripting::Ref<System::String> name);
    };

    class ScriptableObject : public Object
    {
        ORVAN_SCRIPTING_CLASS(ScriptableObject)
    public:
        static Scripting::Ref<ScriptableObject> CreateInstance(Scripting::Ref<System::String> className);
    };

    class StateMachineBehaviour : public ScriptableObject
    {
        ORVAN_SCRIPTING_CLASS(StateMachineBehaviour)
    };
}
