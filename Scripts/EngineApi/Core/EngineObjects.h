#pragma once
// The script-side wrappers of engine objects ("OrvanEngine.dll"): Object and
// the classes scripts derive from or reach first (Component, Behaviour,
// MonoBehaviour, GameObject, Transform, ScriptableObject). A wrapper's only
// field is the native object's address, written by the scripting bridge when
// it binds the wrapper and cleared when the native object dies; everything
// that needs the native object goes through an internal call.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

#include "Scripts/EngineApi/Math/Forward.h"

#include <cstdint>

namespace System
{
    class Type;
}

namespace OrvanEngine
{
    class Coroutine;
    class Transform;

    // What the editor would do with an object; the native object keeps the
    // value in 6 bits.
    enum class HideFlags : std::int32_t
    {
        None = 0,
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSaveInEditor = 4,
        NotEditable = 8,
        DontSaveInBuild = 16,
        DontUnloadUnusedAsset = 32,
        DontSave = 52,
        HideAndDontSave = 61,
    };

    class Object : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Object)
    public:
        // Destroyed and never-bound wrappers compare equal to null; two
        // different wrappers are never equal.
        static bool CompareEngineObjects(const Object* left, const Object* right);
        // Raises System.NullReferenceException for a null reference.
        static bool HasNativeObject(const Object* object);
        static bool op_Equality(Scripting::Ref<Object> left, Scripting::Ref<Object> right)
        {
            return CompareEngineObjects(left.Get(), right.Get());
        }
        static bool op_Inequality(Scripting::Ref<Object> left, Scripting::Ref<Object> right)
        {
            return !CompareEngineObjects(left.Get(), right.Get());
        }
        // Converts to bool: the reference is set and its native object lives.
        static bool op_Implicit(Scripting::Ref<Object> object) { return !CompareEngineObjects(object.Get(), nullptr); }
        static bool IsAlive(const Object* object) { return !CompareEngineObjects(object, nullptr); }
        // Anything that is not an engine object counts as null.
        bool Equals(Scripting::Ref<System::Object> other);
        // The wrapper's identity, unchanged when its native object dies.
        std::int32_t GetHashCode();

        std::int32_t GetInstanceID() const;
        std::intptr_t GetNativePointer() const { return m_NativePointer.m_Value; }
        Scripting::Ref<System::String> get_name();
        void set_name(Scripting::Ref<System::String> name);
        HideFlags get_hideFlags();
        void set_hideFlags(HideFlags flags);
        Scripting::Ref<System::String> ToString();

        static void Destroy(Scripting::Ref<Object> object, float delay = 0.0f);
        static void DestroyImmediate(Scripting::Ref<Object> object, bool allowDestroyingAssets = false);
        static void DestroyObject(Scripting::Ref<Object> object, float delay = 0.0f);
        static void DontDestroyOnLoad(Scripting::Ref<Object> object);
        static Scripting::ArrayRef<Scripting::Ref<Object>> FindObjectsOfType(Scripting::Ref<System::Type> type);
        // The first loaded object of the type, or null.
        static Scripting::Ref<Object> FindObjectOfType(Scripting::Ref<System::Type> type);

        // Every form raises System.ArgumentException for a null source,
        // except the parented forms given a null or destroyed parent: those
        // clone without a parent and leave the source to the native side.
        static Scripting::Ref<Object> Instantiate(Scripting::Ref<Object> source);
        static Scripting::Ref<Object> Instantiate(Scripting::Ref<Object> source, Vector3 position, Quaternion rotation);
        static Scripting::Ref<Object> Instantiate(Scripting::Ref<Object> source, Vector3 position, Quaternion rotation,
                                                  Scripting::Ref<Transform> parent);
        static Scripting::Ref<Object> Instantiate(Scripting::Ref<Object> source, Scripting::Ref<Transform> parent);
        static Scripting::Ref<Object> Instantiate(Scripting::Ref<Object> source, Scripting::Ref<Transform> parent,
                                                  bool keepWorldPlacement);

        // The instance id's place inside native objects; -1 until first asked.
        static std::int32_t s_InstanceIdOffset;

        Scripting::NativeInt m_NativePointer;

    private:
        // A destroyed wrapper passes: only a null reference raises.
        static void ThrowIfArgumentNull(Scripting::Ref<System::Object> object, const char* message);
        static Scripting::Ref<Object> Internal_InstantiateSingle(Scripting::Ref<Object> source, Vector3 position,
                                                                 Quaternion rotation);
        static Scripting::Ref<Object> Internal_InstantiateSingleWithParent(Scripting::Ref<Object> source,
                                                                           Scripting::Ref<Transform> parent,
                                                                           Vector3 position, Quaternion rotation);
    };

    class GameObject;

    class Component : public Object
    {
        ORVAN_SCRIPTING_CLASS(Component)
    public:
        Scripting::Ref<Transform> get_transform();
        Scripting::Ref<GameObject> get_gameObject();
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

// Transform derives from Component and is reached through it.
#include "Scripts/EngineApi/Core/Transform.h"
