/*
 * Implements the script-facing engine object classes by forwarding most calls to native engine
 * functions, each picked by a class name and a method name. A managed wrapper carries
 * m_NativePointer, and zero there means it has no native object; the equality, liveness and
 * instance id code depends on that. Arguments go out as raw pointers, with bools widened to 32-bit
 * integers, and returned objects come back through typed casts. Component hands its lookups by
 * type to its GameObject, where the searches with several results share one internal call. New
 * wrappers are allocated first and then bound by Construct.
 */
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstring>

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        // The one message of the clone operations' argument check.
        constexpr char kCloneOfNull[] = "The Object you want to instantiate is null.";
    }

    // Byte offset of the instance id inside a native object, shared by all wrappers. The value -1
    // marks it as not yet fetched; GetInstanceID replaces it the first time it meets a wrapper
    // with a native object.
    std::int32_t Object::s_InstanceIdOffset = -1;

    // Equality in which a wrapper without a native object counts as null. The both-null case must
    // come first, because each later branch dereferences the side that the earlier tests have
    // shown to be present.
    bool Object::CompareEngineObjects(const Object* left, const Object* right)
    {
        if (left == nullptr && right == nullptr)
            return true;
        // Only left exists here, so the answer is whether it has lost its native object: a pointer
        // value of 0 gives true, any other value gives false.
        if (right == nullptr)
            return left->m_NativePointer.m_Value == 0;
        if (left == nullptr)
            return right->m_NativePointer.m_Value == 0;
        // With two references present, identity decides. Two different wrappers whose native
        // pointers are both 0 each equal null, yet do not equal one another, so this relation is
        // not transitive.
        return left == right;
    }

    // Unlike CompareEngineObjects, which accepts null on either side, this raises a script null
    // reference error for a null wrapper. The final read relies on that raise not returning.
    bool Object::HasNativeObject(const Object* object)
    {
        if (object == nullptr)
            ThrowScriptingNullReference();
        return object->m_NativePointer.m_Value != 0;
    }

    // Narrows the argument to an engine object before comparing, since CompareEngineObjects reads
    // m_NativePointer and other managed classes have no such field.
    bool Object::Equals(Ref<System::Object> other)
    {
        // Stays null for a null argument and for an object of an unrelated class. Both are then
        // compared as null, so the result is true exactly when this wrapper's native pointer is 0.
        const Object* engineObject = nullptr;
        if (other != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(other.Get()), s_ScriptingClass))
            engineObject = static_cast<const Object*>(other.Get());
        return CompareEngineObjects(this, engineObject);
    }

    std::int32_t Object::GetHashCode()
    {
        // The collector never moves objects, so the address is the identity.
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(this);
        // Drops the three low address bits, then folds the upper half in before truncating to 32
        // bits. For address 0x800000010 the shifts give 0x100000002 and 1, their XOR is
        // 0x100000003, and the hash is 3. The native pointer plays no part, so the hash stays the
        // same when the native object goes away.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>((address >> 3) ^ (address >> 35)));
    }

    // Tests the managed reference and does not look at m_NativePointer, so a wrapper that merely
    // lost its native object passes. The message travels as an argument of "%s", which keeps any
    // percent sign in it from being read as a format directive.
    void Object::ThrowIfArgumentNull(Ref<System::Object> object, const char* message)
    {
        if (object == nullptr)
            RaiseArgumentException("%s", message);
    }

    // Reads the id straight out of native memory instead of making an engine call each time. A
    // wrapper without a native object yields 0, and that test has to precede the read, which would
    // otherwise start from address 0.
    std::int32_t Object::GetInstanceID() const
    {
        if (m_NativePointer.m_Value == 0)
            return 0;
        // One engine call supplies the offset and later calls reuse it. This works because the
        // offset belongs to the native object layout and not to a particular instance.
        if (s_InstanceIdOffset == -1)
            s_InstanceIdOffset = ORVAN_ENGINE_ICALL("OrvanEngine.Object", "GetOffsetOfInstanceIDInCPlusPlusObject")
                                     .Call<std::int32_t>();
        std::int32_t id = 0;
        // The native pointer is held as an integer, so it is turned into a byte pointer before the
        // offset is added. Copying the bytes avoids any assumption about alignment or about the
        // C++ type stored there.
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

    // The flag is spelled out as a 32-bit 1 or 0 because the native side takes its booleans as
    // integers; passing a bool directly would change the argument type of the call.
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

    // Runs the full FindObjectsOfType search and keeps element 0, so it costs as much as fetching
    // the whole array. An empty result gives null, and with several matches the pick follows
    // whatever order the engine returned.
    Ref<Object> Object::FindObjectOfType(Ref<System::Type> type)
    {
        const Scripting::ArrayRef<Ref<Object>> found = FindObjectsOfType(type);
        return found.Length() > 0 ? found[0] : nullptr;
    }

    // Checks the source before entering the engine, so a null source raises an argument error
    // carrying the shared clone message.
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

    // Chooses between two native entries by whether a parent is given. Position and rotation are
    // handed on unchanged in both cases.
    Ref<Object> Object::Instantiate(Ref<Object> source, Vector3 position, Quaternion rotation, Ref<Transform> parent)
    {
        // The parent is tested with the engine's equality operator, not with a bare pointer
        // comparison, and a parent that equals null leads to a clone without one.
        if (op_Equality(parent, nullptr))
            return Internal_InstantiateSingle(source, position, rotation);
        ThrowIfArgumentNull(source, kCloneOfNull);
        return Internal_InstantiateSingleWithParent(source, parent, position, rotation);
    }

    // Shorthand that passes true for keepWorldPlacement; callers who want the other behaviour must
    // use the overload with three arguments.
    Ref<Object> Object::Instantiate(Ref<Object> source, Ref<Transform> parent)
    {
        return Instantiate(source, parent, true);
    }

    // The placement flag matters only when there is a parent. Without one the plain clone entry is
    // called, which has no parameter for it.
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

    // The structs are passed by address, as this native entry expects. Both pointers refer to this
    // function's own by-value parameters, so they are valid only until the call returns.
    Ref<Object> Object::Internal_InstantiateSingle(Ref<Object> source, Vector3 position, Quaternion rotation)
    {
        return As<Object>(ORVAN_ENGINE_ICALL("OrvanEngine.Object", "INTERNAL_CALL_Internal_InstantiateSingle")
                              .Call<ScriptingObjectPtr>(Raw(source.Get()), &position, &rotation));
    }

    // Argument order differs from the public overload: the parent comes directly after the source,
    // ahead of position and rotation. Swapping them here would break the match with the native
    // entry.
    Ref<Object> Object::Internal_InstantiateSingleWithParent(Ref<Object> source, Ref<Transform> parent,
                                                             Vector3 position, Quaternion rotation)
    {
        return As<Object>(ORVAN_ENGINE_ICALL("OrvanEngine.Object", "INTERNAL_CALL_Internal_InstantiateSingleWithParent")
                              .Call<ScriptingObjectPtr>(Raw(source.Get()), Raw(parent.Get()), &position, &rotation));
    }

    // Bridges from a runtime class handle to the managed Type object that lookups such as
    // GetComponent take as their argument.
    Ref<System::Type> TypeOfClass(ScriptingClassPtr klass)
    {
        return Ref<System::Type>(static_cast<System::Type*>(ScriptingClassGetSystemType(klass)));
    }

    // Follows the managed cast rule that null converts to any class. The null test also guards the
    // class lookup, which needs a real object.
    bool IsNullOrInstanceOf(const System::Object* object, ScriptingClassPtr klass)
    {
        return object == nullptr || ScriptingClassIsSubclassOf(GetScriptingObjectClass(Raw(object)), klass);
    }

    // Reports a failed cast with the object's actual class first and the wanted class second. The
    // object must not be null, because its class is read to build the message; the null case is
    // already accepted by IsNullOrInstanceOf.
    void RaiseInvalidCast(const System::Object* object, ScriptingClassPtr target)
    {
        RaiseManagedException("System", "InvalidCastException", "Unable to cast object of type '%s' to type '%s'.",
                              ScriptingClassGetName(GetScriptingObjectClass(Raw(object))),
                              ScriptingClassGetName(target));
    }

    namespace
    {
        // Gives native calls the 32-bit 1 or 0 they take for a boolean. Results travel the
        // opposite way, as integers compared with 0.
        std::int32_t Flag(bool value)
        {
            return value ? 1 : 0;
        }

        // Common last step of the GameObject searches that return arrays: it turns the untyped
        // runtime array into one typed by Component.
        Component::ComponentArray AsComponentArray(ScriptingArrayPtr array)
        {
            return CastArrayStrict<Component>(array);
        }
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

    // Returns nothing itself; the address in afterResult is passed through as a plain integer and
    // is not examined or dereferenced on this side.
    void Component::GetComponentFastPath(Ref<System::Type> type, std::intptr_t afterResult)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Component", "GetComponentFastPath")
            .Call<void>(Raw(this), Raw(type.Get()), afterResult);
    }

    // Lookup by type is delegated to the owning GameObject, at the price of one extra engine call
    // to fetch it. The overload taking a name goes directly to a native entry of Component
    // instead.
    Ref<Component> Component::GetComponent(Ref<System::Type> type)
    {
        return get_gameObject()->GetComponent(type);
    }

    Ref<Component> Component::GetComponent(Ref<System::String> typeName)
    {
        return As<Component>(ORVAN_ENGINE_ICALL("OrvanEngine.Component", "GetComponent")
                                 .Call<ScriptingObjectPtr>(Raw(this), typeName.Get()));
    }

    Ref<Component> Component::GetComponentInChildren(Ref<System::Type> type, bool includeInactive)
    {
        return get_gameObject()->GetComponentInChildren(type, includeInactive);
    }

    Component::ComponentArray Component::GetComponentsInChildren(Ref<System::Type> type, bool includeInactive)
    {
        return get_gameObject()->GetComponentsInChildren(type, includeInactive);
    }

    Ref<Component> Component::GetComponentInParent(Ref<System::Type> type)
    {
        return get_gameObject()->GetComponentInParent(type);
    }

    // Delegated like the other searches by type, so a change to the flags in the GameObject
    // version also changes what components get here.
    Component::ComponentArray Component::GetComponentsInParent(Ref<System::Type> type, bool includeInactive)
    {
        return get_gameObject()->GetComponentsInParent(type, includeInactive);
    }

    Component::ComponentArray Component::GetComponents(Ref<System::Type> type)
    {
        return get_gameObject()->GetComponents(type);
    }

    // With no return value, anything found can reach the caller only through the results object.
    // It is typed as a plain object, so its class is not checked here before it goes to the
    // engine.
    void Component::GetComponents(Ref<System::Type> type, Ref<System::Object> results)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Component", "GetComponentsForListInternal")
            .Call<void>(Raw(this), Raw(type.Get()), Raw(results.Get()));
    }

    // Tags are read and written through the GameObject, so components of the same object share one
    // tag. CompareTag has a native entry of its own and skips that step.
    Ref<System::String> Component::get_tag()
    {
        return get_gameObject()->get_tag();
    }

    void Component::set_tag(Ref<System::String> tag)
    {
        get_gameObject()->set_tag(tag);
    }

    bool Component::CompareTag(Ref<System::String> tag)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Component", "CompareTag").Call<std::int32_t>(Raw(this), tag.Get()) != 0;
    }

    // The three message methods take the same arguments and differ only in the native entry
    // called. The value is optional in form, being an object reference, and options crosses as its
    // underlying 32-bit number.
    void Component::SendMessageUpwards(Ref<System::String> methodName, Ref<System::Object> value,
                                       SendMessageOptions options)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Component", "SendMessageUpwards")
            .Call<void>(Raw(this), methodName.Get(), Raw(value.Get()), static_cast<std::int32_t>(options));
    }

    void Component::SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Component", "SendMessage")
            .Call<void>(Raw(this), methodName.Get(), Raw(value.Get()), static_cast<std::int32_t>(options));
    }

    void Component::BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> value,
                                     SendMessageOptions options)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Component", "BroadcastMessage")
            .Call<void>(Raw(this), methodName.Get(), Raw(value.Get()), static_cast<std::int32_t>(options));
    }

    bool Behaviour::get_enabled()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Behaviour", "get_enabled").Call<std::int32_t>(Raw(this)) != 0;
    }

    void Behaviour::set_enabled(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Behaviour", "set_enabled").Call<void>(Raw(this), Flag(value));
    }

    bool Behaviour::get_isActiveAndEnabled()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Behaviour", "get_isActiveAndEnabled").Call<std::int32_t>(Raw(this)) != 0;
    }

    void MonoBehaviour::Invoke(Ref<System::String> methodName, float time)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "Invoke").Call<void>(Raw(this), methodName.Get(), time);
    }

    void MonoBehaviour::InvokeRepeating(Ref<System::String> methodName, float time, float repeatRate)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "InvokeRepeating")
            .Call<void>(Raw(this), methodName.Get(), time, repeatRate);
    }

    // Without a method name a separate native entry is used, one that covers all pending invokes;
    // the overload below passes a name to a different entry. IsInvoking is split in the same way.
    void MonoBehaviour::CancelInvoke()
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "Internal_CancelInvokeAll").Call<void>(Raw(this));
    }

    void MonoBehaviour::CancelInvoke(Ref<System::String> methodName)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "CancelInvoke").Call<void>(Raw(this), methodName.Get());
    }

    bool MonoBehaviour::IsInvoking(Ref<System::String> methodName)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "IsInvoking")
                   .Call<std::int32_t>(Raw(this), methodName.Get()) != 0;
    }

    bool MonoBehaviour::IsInvoking()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "Internal_IsInvokingAll").Call<std::int32_t>(Raw(this)) !=
               0;
    }

    // Takes a routine object that already exists, whereas the overloads with a method name leave
    // it to the engine to find the method and start it.
    Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<System::Object> routine)
    {
        return StartCoroutine_Auto(routine);
    }

    Ref<Coroutine> MonoBehaviour::StartCoroutine_Auto(Ref<System::Object> routine)
    {
        return As<Coroutine>(ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "StartCoroutine_Auto")
                                 .Call<ScriptingObjectPtr>(Raw(this), routine.Get()));
    }

    Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<System::String> methodName, Ref<System::Object> value)
    {
        return As<Coroutine>(ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "StartCoroutine")
                                 .Call<ScriptingObjectPtr>(Raw(this), methodName.Get(), value.Get()));
    }

    // Supplies null as the value and shares the path of the overload above, so a missing argument
    // and an explicit null look the same to the engine.
    Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<System::String> methodName)
    {
        return StartCoroutine(methodName, nullptr);
    }

    void MonoBehaviour::StopCoroutine(Ref<System::String> methodName)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "StopCoroutine").Call<void>(Raw(this), methodName.Get());
    }

    // The static type of the argument selects the overload: a name, an enumerator object, or the
    // Coroutine handle returned by a start call. Each goes to its own native entry, so a handle
    // stored as a plain object reference would arrive here and not in the Coroutine version.
    void MonoBehaviour::StopCoroutine(Ref<System::Object> routine)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "StopCoroutineViaEnumerator_Auto")
            .Call<void>(Raw(this), routine.Get());
    }

    void MonoBehaviour::StopCoroutine(Ref<Coroutine> routine)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "StopCoroutine_Auto").Call<void>(Raw(this), Raw(routine.Get()));
    }

    void MonoBehaviour::print(Ref<System::Object> message)
    {
        Debug::Log(message);
    }

    bool MonoBehaviour::get_useGUILayout()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "get_useGUILayout").Call<std::int32_t>(Raw(this)) != 0;
    }

    void MonoBehaviour::set_useGUILayout(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "set_useGUILayout").Call<void>(Raw(this), Flag(value));
    }

    void MonoBehaviour::StopAllCoroutines()
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MonoBehaviour", "StopAllCoroutines").Call<void>(Raw(this));
    }

    // Binds an already allocated wrapper to a new native object: the wrapper itself is passed in
    // and nothing is returned. Other members pass the same wrapper to the engine, so this has to
    // run first.
    void GameObject::Construct(Ref<System::String> name)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "Internal_CreateGameObject").Call<void>(Raw(this), name.Get());
    }

    // Creates the named object before adding anything, since AddComponent needs a GameObject the
    // engine already knows.
    void GameObject::Construct(Ref<System::String> name, TypeArray components)
    {
        Construct(name);
        // Types are added in array order, so for two entries the one at index 0 is attached before
        // the one at index 1. An empty array leaves just the named object, and repeated types are
        // requested once per entry.
        for (std::int32_t i = 0; i < components.Length(); ++i)
            AddComponent(components[i]);
    }

    // Mirrors a managed constructor call in two steps: allocation of the bare wrapper, then
    // Construct to create its native side. Returning the wrapper without the second step would
    // hand out an object that no native call has bound.
    Ref<GameObject> GameObject::New(Ref<System::String> name)
    {
        auto* made = static_cast<GameObject*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(name);
        return made;
    }

    Ref<GameObject> GameObject::New(Ref<System::String> name, TypeArray components)
    {
        auto* made = static_cast<GameObject*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(name, components);
        return made;
    }

    Ref<Component> GameObject::AddComponent(Ref<System::Type> type)
    {
        return As<Component>(ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "Internal_AddComponentWithType")
                                 .Call<ScriptingObjectPtr>(Raw(this), Raw(type.Get())));
    }

    Ref<Component> GameObject::GetComponent(Ref<System::Type> type)
    {
        return As<Component>(ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "GetComponent")
                                 .Call<ScriptingObjectPtr>(Raw(this), Raw(type.Get())));
    }

    void GameObject::GetComponentFastPath(Ref<System::Type> type, std::intptr_t afterResult)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "GetComponentFastPath")
            .Call<void>(Raw(this), Raw(type.Get()), afterResult);
    }

    Ref<Component> GameObject::GetComponentInChildren(Ref<System::Type> type, bool includeInactive)
    {
        return As<Component>(ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "GetComponentInChildren")
                                 .Call<ScriptingObjectPtr>(Raw(this), Raw(type.Get()), Flag(includeInactive)));
    }

    Ref<Component> GameObject::GetComponentInParent(Ref<System::Type> type)
    {
        return As<Component>(ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "GetComponentInParent")
                                 .Call<ScriptingObjectPtr>(Raw(this), Raw(type.Get())));
    }

    // Single entry behind the three array searches. The flags are positional and all of one type,
    // so a swapped pair would compile without complaint; keep their order equal to that of the
    // native call.
    ScriptingArrayPtr GameObject::GetComponentsInternal(Ref<System::Type> type, bool asArrayType, bool recursive,
                                                        bool includeInactive, bool searchParents,
                                                        Ref<System::Object> list)
    {
        // The native entry is declared as returning a general object, because its result can take
        // more than one form. The callers in this file pass false for asArrayType and null for
        // list, and treat the result as an array.
        return reinterpret_cast<ScriptingArrayPtr>(
            ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "GetComponentsInternal")
                .Call<ScriptingObjectPtr>(Raw(this), Raw(type.Get()), Flag(asArrayType), Flag(recursive),
                                          Flag(includeInactive), Flag(searchParents), Raw(list.Get())));
    }

    Component::ComponentArray GameObject::GetComponents(Ref<System::Type> type)
    {
        // Searches this object alone: recursive and searchParents are false. includeInactive is
        // fixed at true, so inactive state does not filter the result.
        return AsComponentArray(GetComponentsInternal(type, false, false, true, false, nullptr));
    }

    Component::ComponentArray GameObject::GetComponentsInChildren(Ref<System::Type> type, bool includeInactive)
    {
        // Turning recursive on with searchParents off sends the search down the hierarchy; the
        // caller decides about inactive objects.
        return AsComponentArray(GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
    }

    Component::ComponentArray GameObject::GetComponentsInParent(Ref<System::Type> type, bool includeInactive)
    {
        // Differs from the search through children only in searchParents being true, with
        // recursive left on so that the walk continues past the first level.
        return AsComponentArray(GetComponentsInternal(type, false, true, includeInactive, true, nullptr));
    }

    Ref<Transform> GameObject::get_transform()
    {
        return As<Transform>(
            ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "get_transform").Call<ScriptingObjectPtr>(Raw(this)));
    }

    std::int32_t GameObject::get_layer()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "get_layer").Call<std::int32_t>(Raw(this));
    }

    void GameObject::set_layer(std::int32_t layer)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "set_layer").Call<void>(Raw(this), layer);
    }

    void GameObject::SetActive(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "SetActive").Call<void>(Raw(this), Flag(value));
    }

    bool GameObject::get_activeSelf()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "get_activeSelf").Call<std::int32_t>(Raw(this)) != 0;
    }

    bool GameObject::get_activeInHierarchy()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "get_activeInHierarchy").Call<std::int32_t>(Raw(this)) != 0;
    }

    Ref<System::String> GameObject::get_tag()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "get_tag").Call<ScriptingStringPtr>(Raw(this));
    }

    void GameObject::set_tag(Ref<System::String> tag)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "set_tag").Call<void>(Raw(this), tag.Get());
    }

    // A static search, so no wrapper is passed and the tag is the sole argument. Find works the
    // same way with a name.
    Ref<GameObject> GameObject::FindGameObjectWithTag(Ref<System::String> tag)
    {
        return As<GameObject>(ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "FindGameObjectWithTag")
                                  .Call<ScriptingObjectPtr>(tag.Get()));
    }

    void GameObject::SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "SendMessage")
            .Call<void>(Raw(this), methodName.Get(), Raw(value.Get()), static_cast<std::int32_t>(options));
    }

    Ref<GameObject> GameObject::Find(Ref<System::String> name)
    {
        return As<GameObject>(
            ORVAN_ENGINE_ICALL("OrvanEngine.GameObject", "Find").Call<ScriptingObjectPtr>(name.Get()));
    }

    // Gives a native side to a wrapper that has already been allocated. The CreateInstance
    // overloads need no such step from their caller, as the engine call itself returns the object.
    void ScriptableObject::Construct()
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.ScriptableObject", "Internal_CreateScriptableObject").Call<void>(Raw(this));
    }

    // Selects the class by Type object, while the overload below leaves it to the engine to
    // resolve a class name. Both results are cast to ScriptableObject, so a caller wanting the
    // derived class must cast further.
    Ref<ScriptableObject> ScriptableObject::CreateInstance(Ref<System::Type> type)
    {
        return As<ScriptableObject>(ORVAN_ENGINE_ICALL("OrvanEngine.ScriptableObject", "CreateInstanceFromType")
                                        .Call<ScriptingObjectPtr>(Raw(type.Get())));
    }

    Ref<ScriptableObject> ScriptableObject::CreateInstance(Ref<System::String> className)
    {
        return As<ScriptableObject>(
            ORVAN_ENGINE_ICALL("OrvanEngine.ScriptableObject", "CreateInstance").Call<ScriptingObjectPtr>(className.Get()));
    }
}
