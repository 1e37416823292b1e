#pragma once
// The script-side wrappers of engine objects ("OrvanEngine.dll"): Object and
// the classes scripts derive from or reach first (Component, Behaviour,
// MonoBehaviour, GameObject, Transform, ScriptableObject). A wrapper's only
// field is the native object's address, written by the scripting bridge when
// it binds the wrapper and cleared when the native object dies; everything
// that needs the native object goes through an internal call.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedList.h"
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

        // The typed forms: a strict cast of the first object found (null when
        // none), the found array as a T array (null when it is not one), a
        // strict cast of the clone.
        template <class T>
        static Scripting::Ref<T> FindObjectOfType();
        template <class T>
        static Scripting::ArrayRef<Scripting::Ref<T>> FindObjectsOfType();
        template <class T>
        static Scripting::Ref<T> Instantiate(Scripting::Ref<T> source);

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

    // Handed to native code unchanged; native code does not consult it.
    enum class SendMessageOptions : std::int32_t
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1,
    };

    // The runtime's type object of a class.
    Scripting::Ref<System::Type> TypeOfClass(ScriptingClassPtr klass);
    // True for null and for objects of the class or a class derived from it.
    bool IsNullOrInstanceOf(const System::Object* object, ScriptingClassPtr klass);
    // The runtime's failed-cast error naming both classes.
    [[noreturn]] void RaiseInvalidCast(const System::Object* object, ScriptingClassPtr target);

    template <class T>
    Scripting::Ref<System::Type> TypeOf()
    {
        return TypeOfClass(Scripting::ClassOf<T>::Get());
    }

    // The runtime's strict cast: null passes, anything not a T raises
    // System.InvalidCastException.
    template <class T, class U>
    Scripting::Ref<T> CastStrict(const Scripting::Ref<U>& object)
    {
        if (!IsNullOrInstanceOf(object.Get(), Scripting::ClassOf<T>::Get()))
            RaiseInvalidCast(object.Get(), Scripting::ClassOf<T>::Get());
        return Scripting::Ref<T>(static_cast<T*>(static_cast<System::Object*>(object.Get())));
    }

    // The runtime's strict cast of an array to T[].
    template <class T>
    Scripting::ArrayRef<Scripting::Ref<T>> CastArrayStrict(ScriptingArrayPtr array)
    {
        const ScriptingClassPtr target = Scripting::ClassOf<Scripting::ArrayRef<Scripting::Ref<T>>>::Get();
        if (!IsNullOrInstanceOf(array, target))
            RaiseInvalidCast(array, target);
        return Scripting::ArrayRef<Scripting::Ref<T>>(array);
    }

    // The "as" conversion of an array: null unless it is a T[].
    template <class T>
    Scripting::ArrayRef<Scripting::Ref<T>> CastArrayAs(ScriptingArrayPtr array)
    {
        const ScriptingClassPtr target = Scripting::ClassOf<Scripting::ArrayRef<Scripting::Ref<T>>>::Get();
        if (array == nullptr || !IsNullOrInstanceOf(array, target))
            return nullptr;
        return Scripting::ArrayRef<Scripting::Ref<T>>(array);
    }

    // The "as" conversion: null for anything that is not a T.
    template <class T, class U>
    Scripting::Ref<T> CastAs(const Scripting::Ref<U>& object)
    {
        if (object.Get() == nullptr || !IsNullOrInstanceOf(object.Get(), Scripting::ClassOf<T>::Get()))
            return nullptr;
        return Scripting::Ref<T>(static_cast<T*>(static_cast<System::Object*>(object.Get())));
    }

    class Component : public Object
    {
        ORVAN_SCRIPTING_CLASS(Component)
    public:
        using ComponentArray = Scripting::ArrayRef<Scripting::Ref<Component>>;
        using ComponentList = System::Collections::Generic::List<Scripting::Ref<Component>>;

        Scripting::Ref<Transform> get_transform();
        Scripting::Ref<GameObject> get_gameObject();

        Scripting::Ref<Component> GetComponent(Scripting::Ref<System::Type> type);
        Scripting::Ref<Component> GetComponent(Scripting::Ref<System::String> typeName);
        Scripting::Ref<Component> GetComponentInChildren(Scripting::Ref<System::Type> type, bool includeInactive);
        Scripting::Ref<Component> GetComponentInChildren(Scripting::Ref<System::Type> type)
        {
            return GetComponentInChildren(type, false);
        }
        ComponentArray GetComponentsInChildren(Scripting::Ref<System::Type> type, bool includeInactive);
        ComponentArray GetComponentsInChildren(Scripting::Ref<System::Type> type)
        {
            return GetComponentsInChildren(type, false);
        }
        Scripting::Ref<Component> GetComponentInParent(Scripting::Ref<System::Type> type);
        ComponentArray GetComponentsInParent(Scripting::Ref<System::Type> type, bool includeInactive);
        ComponentArray GetComponentsInParent(Scripting::Ref<System::Type> type)
        {
            return GetComponentsInParent(type, false);
        }
        ComponentArray GetComponents(Scripting::Ref<System::Type> type);
        // Fills the list: count and version set, slots past the count cleared.
        void GetComponents(Scripting::Ref<System::Type> type, Scripting::Ref<System::Object> results);

        Scripting::Ref<System::String> get_tag();
        void set_tag(Scripting::Ref<System::String> tag);
        bool CompareTag(Scripting::Ref<System::String> tag);

        void SendMessageUpwards(Scripting::Ref<System::String> methodName, Scripting::Ref<System::Object> value,
                                SendMessageOptions options);
        void SendMessageUpwards(Scripting::Ref<System::String> methodName, Scripting::Ref<System::Object> value)
        {
            SendMessageUpwards(methodName, value, SendMessageOptions::RequireReceiver);
        }
        void SendMessageUpwards(Scripting::Ref<System::String> methodName)
        {
            SendMessageUpwards(methodName, nullptr, SendMessageOptions::RequireReceiver);
        }
        void SendMessageUpwards(Scripting::Ref<System::String> methodName, SendMessageOptions options)
        {
            SendMessageUpwards(methodName, nullptr, options);
        }
        void SendMessage(Scripting::Ref<System::String> methodName, Scripting::Ref<System::Object> value,
                         SendMessageOptions options);
        void SendMessage(Scripting::Ref<System::String> methodName, Scripting::Ref<System::Object> value)
        {
            SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
        }
        void SendMessage(Scripting::Ref<System::String> methodName)
        {
            SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
        }
        void SendMessage(Scripting::Ref<System::String> methodName, SendMessageOptions options)
        {
            SendMessage(methodName, nullptr, options);
        }
        void BroadcastMessage(Scripting::Ref<System::String> methodName, Scripting::Ref<System::Object> value,
                              SendMessageOptions options);
        void BroadcastMessage(Scripting::Ref<System::String> methodName, Scripting::Ref<System::Object> value)
        {
            BroadcastMessage(methodName, value, SendMessageOptions::RequireReceiver);
        }
        void BroadcastMessage(Scripting::Ref<System::String> methodName)
        {
            BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
        }
        void BroadcastMessage(Scripting::Ref<System::String> methodName, SendMessageOptions options)
        {
            BroadcastMessage(methodName, nullptr, options);
        }

        // The fast path: the result slot and one pointer-size slot on the
        // caller's stack; native code writes the answer into the slot before
        // the address it gets, and no cast follows.
        template <class T>
        Scripting::Ref<T> GetComponent()
        {
            FastPathRecord<T> record{};
            GetComponentFastPath(TypeOf<T>(), std::intptr_t(&record.m_After));
            return record.m_Result;
        }
        template <class T>
        Scripting::Ref<T> GetComponentInChildren(bool includeInactive)
        {
            return CastStrict<T>(GetComponentInChildren(TypeOf<T>(), includeInactive));
        }
        template <class T>
        Scripting::Ref<T> GetComponentInChildren()
        {
            return GetComponentInChildren<T>(false);
        }
        template <class T>
        Scripting::Ref<T> GetComponentInParent()
        {
            return CastStrict<T>(GetComponentInParent(TypeOf<T>()));
        }
        template <class T>
        Scripting::ArrayRef<Scripting::Ref<T>> GetComponents();
        template <class T>
        Scripting::ArrayRef<Scripting::Ref<T>> GetComponentsInChildren(bool includeInactive = false);
        template <class T>
        Scripting::ArrayRef<Scripting::Ref<T>> GetComponentsInParent(bool includeInactive = false);

        // The list forms fill the caller's list (count and version set).
        template <class T>
        using ResultList = Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<T>>>;
        template <class T>
        void GetComponents(ResultList<T> results)
        {
            GetComponents(TypeOf<T>(), Scripting::Ref<System::Object>(results));
        }
        template <class T>
        void GetComponentsInChildren(bool includeInactive, ResultList<T> results);
        template <class T>
        void GetComponentsInChildren(ResultList<T> results)
        {
            GetComponentsInChildren<T>(false, results);
        }
        template <class T>
        void GetComponentsInParent(bool includeInactive, ResultList<T> results);

        template <class T>
        struct FastPathRecord
        {
            Scripting::Ref<T> m_Result;
            void* m_After;
        };

    private:
        void GetComponentFastPath(Scripting::Ref<System::Type> type, std::intptr_t afterResult);
    };

    class Behaviour : public Component
    {
        ORVAN_SCRIPTING_CLASS(Behaviour)
    public:
        bool get_enabled();
        void set_enabled(bool value);
        // Enabled, and its game object active in the hierarchy.
        bool get_isActiveAndEnabled();
    };

    class MonoBehaviour : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(MonoBehaviour)
    public:
        // Every member forwards to the native behaviour, which holds the
        // pending invokes, the running coroutines and the layout flag, and
        // makes every check: names match case-sensitively, a repeat rate of
        // 0.00001 or less (other than 0) raises OrvanException.
        void Invoke(Scripting::Ref<System::String> methodName, float time);
        void InvokeRepeating(Scripting::Ref<System::String> methodName, float time, float repeatRate);
        void CancelInvoke();
        void CancelInvoke(Scripting::Ref<System::String> methodName);
        bool IsInvoking(Scripting::Ref<System::String> methodName);
        bool IsInvoking();

        // The running coroutine's handle, or null when it ended in its first
        // step. Raises System.NullReferenceException "(null)" for a null
        // enumerator.
        Scripting::Ref<Coroutine> StartCoroutine(Scripting::Ref<System::Object> routine);
        Scripting::Ref<Coroutine> StartCoroutine(Scripting::Enumerator routine)
        {
            return StartCoroutine(Scripting::Ref<System::Object>(routine));
        }
        Scripting::Ref<Coroutine> StartCoroutine_Auto(Scripting::Ref<System::Object> routine);
        // The script method of that name, called with value, runs as the
        // coroutine; null (and an error logged) when none matches.
        Scripting::Ref<Coroutine> StartCoroutine(Scripting::Ref<System::String> methodName,
                                                 Scripting::Ref<System::Object> value);
        Scripting::Ref<Coroutine> StartCoroutine(Scripting::Ref<System::String> methodName);
        void StopCoroutine(Scripting::Ref<System::String> methodName);
        void StopCoroutine(Scripting::Ref<System::Object> routine);
        void StopCoroutine(Scripting::Ref<Coroutine> routine);
        void StopAllCoroutines();

        static void print(Scripting::Ref<System::Object> message);

        bool get_useGUILayout();
        void set_useGUILayout(bool value);
    };

    class GameObject : public Object
    {
        ORVAN_SCRIPTING_CLASS(GameObject)
    public:
        using TypeArray = Scripting::ArrayRef<Scripting::Ref<System::Type>>;

        // The constructors: the native object first (named "New Game Object"
        // for a null name, with a transform), then one component per type,
        // in array order; a null array raises after the object exists.
        void Construct() { Construct(nullptr); }
        void Construct(Scripting::Ref<System::String> name);
        void Construct(Scripting::Ref<System::String> name, TypeArray components);
        static Scripting::Ref<GameObject> New(Scripting::Ref<System::String> name);
        static Scripting::Ref<GameObject> New(Scripting::Ref<System::String> name, TypeArray components);

        Scripting::Ref<Component> AddComponent(Scripting::Ref<System::Type> type);
        Scripting::Ref<Component> GetComponent(Scripting::Ref<System::Type> type);
        Scripting::Ref<Component> GetComponentInChildren(Scripting::Ref<System::Type> type, bool includeInactive);
        Scripting::Ref<Component> GetComponentInParent(Scripting::Ref<System::Type> type);
        Component::ComponentArray GetComponents(Scripting::Ref<System::Type> type);
        Component::ComponentArray GetComponentsInChildren(Scripting::Ref<System::Type> type, bool includeInactive);
        Component::ComponentArray GetComponentsInParent(Scripting::Ref<System::Type> type, bool includeInactive);
        // The native search behind every plural getter: a new array (of T
        // when asArrayType, else of Component), or null after filling list.
        ScriptingArrayPtr GetComponentsInternal(Scripting::Ref<System::Type> type, bool asArrayType, bool recursive,
                                                bool includeInactive, bool searchParents,
                                                Scripting::Ref<System::Object> list);

        Scripting::Ref<Transform> get_transform();
        std::int32_t get_layer();
        void set_layer(std::int32_t layer);
        void SetActive(bool value);
        bool get_activeSelf();
        bool get_activeInHierarchy();
        Scripting::Ref<System::String> get_tag();
        void set_tag(Scripting::Ref<System::String> tag);
        static Scripting::Ref<GameObject> FindGameObjectWithTag(Scripting::Ref<System::String> tag);
        void SendMessage(Scripting::Ref<System::String> methodName, Scripting::Ref<System::Object> value,
                         SendMessageOptions options);
        void SendMessage(Scripting::Ref<System::String> methodName, SendMessageOptions options)
        {
            SendMessage(methodName, nullptr, options);
        }
        static Scripting::Ref<GameObject> Find(Scripting::Ref<System::String> name);

        template <class T>
        Scripting::Ref<T> GetComponent()
        {
            Component::FastPathRecord<T> record{};
            GetComponentFastPath(TypeOf<T>(), std::intptr_t(&record.m_After));
            return record.m_Result;
        }
        template <class T>
        Scripting::Ref<T> GetComponentInChildren(bool includeInactive = false)
        {
            return CastStrict<T>(GetComponentInChildren(TypeOf<T>(), includeInactive));
        }
        // A result that is not a T gives null, never an error.
        template <class T>
        Scripting::Ref<T> AddComponent()
        {
            return CastAs<T>(AddComponent(TypeOf<T>()));
        }
        template <class T>
        Scripting::ArrayRef<Scripting::Ref<T>> GetComponents()
        {
            return CastArrayStrict<T>(GetComponentsInternal(TypeOf<T>(), true, false, true, false, nullptr));
        }
        template <class T>
        Scripting::ArrayRef<Scripting::Ref<T>> GetComponentsInChildren(bool includeInactive = false)
        {
            return CastArrayStrict<T>(GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, nullptr));
        }
        template <class T>
        Scripting::ArrayRef<Scripting::Ref<T>> GetComponentsInParent(bool includeInactive = false)
        {
            return CastArrayStrict<T>(GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, nullptr));
        }
        // The list forms: GetComponents includes inactive objects' components
        // (it never recurses); the others only when asked.
        template <class T>
        void GetComponents(Component::ResultList<T> results)
        {
            GetComponentsInternal(TypeOf<T>(), false, false, true, false, Scripting::Ref<System::Object>(results));
        }
        template <class T>
        void GetComponentsInChildren(bool includeInactive, Component::ResultList<T> results)
        {
            GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, Scripting::Ref<System::Object>(results));
        }
        template <class T>
        void GetComponentsInParent(bool includeInactive, Component::ResultList<T> results)
        {
            GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, Scripting::Ref<System::Object>(results));
        }

    private:
        void GetComponentFastPath(Scripting::Ref<System::Type> type, std::intptr_t afterResult);
    };

    template <class T>
    Scripting::ArrayRef<Scripting::Ref<T>> Component::GetComponents()
    {
        return get_gameObject()->template GetComponents<T>();
    }
    template <class T>
    Scripting::ArrayRef<Scripting::Ref<T>> Component::GetComponentsInChildren(bool includeInactive)
    {
        return get_gameObject()->template GetComponentsInChildren<T>(includeInactive);
    }
    template <class T>
    Scripting::ArrayRef<Scripting::Ref<T>> Component::GetComponentsInParent(bool includeInactive)
    {
        return get_gameObject()->template GetComponentsInParent<T>(includeInactive);
    }
    template <class T>
    void Component::GetComponentsInChildren(bool includeInactive, ResultList<T> results)
    {
        get_gameObject()->template GetComponentsInChildren<T>(includeInactive, results);
    }
    template <class T>
    void Component::GetComponentsInParent(bool includeInactive, ResultList<T> results)
    {
        get_gameObject()->template GetComponentsInParent<T>(includeInactive, results);
    }

    class ScriptableObject : public Object
    {
        ORVAN_SCRIPTING_CLASS(ScriptableObject)
    public:
        // A wrapper made with new gets its native object here, with a warning.
        void Construct();
        static Scripting::Ref<ScriptableObject> CreateInstance(Scripting::Ref<System::String> className);
        static Scripting::Ref<ScriptableObject> CreateInstance(Scripting::Ref<System::Type> type);
        template <class T>
        static Scripting::Ref<T> CreateInstance()
        {
            return CastStrict<T>(CreateInstance(TypeOf<T>()));
        }
    };

    template <class T>
    Scripting::Ref<T> Object::FindObjectOfType()
    {
        return CastStrict<T>(FindObjectOfType(TypeOf<T>()));
    }
    template <class T>
    Scripting::ArrayRef<Scripting::Ref<T>> Object::FindObjectsOfType()
    {
        return CastArrayAs<T>(FindObjectsOfType(TypeOf<T>()).Get());
    }
    template <class T>
    Scripting::Ref<T> Object::Instantiate(Scripting::Ref<T> source)
    {
        return CastStrict<T>(Instantiate(Scripting::Ref<Object>(source)));
    }
}

// Transform derives from Component and is reached through it.
#include "Scripts/EngineApi/Core/Transform.h"
