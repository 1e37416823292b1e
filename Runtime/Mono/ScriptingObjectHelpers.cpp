/*
 * Binds managed wrappers to engine objects and carries out the script API's find and destroy
 * requests. Each wrapper made for an engine object passes through ConnectScriptingWrapperToObject,
 * where the object mutex settles races and the object and wrapper come to point at each other. The
 * object model reaches this through s_Binding once InstallScriptingObjectBinding has run. Searches
 * by type go from managed class to native class id, gather the native objects of that id, then
 * compare the wrappers' classes. Destruction disables behaviours first, which can run script code,
 * so objects are looked up again by instance id afterwards.
 */
#include "Runtime/Mono/ScriptingObjectHelpers.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ScriptingObjectBinding.h"
#include "Runtime/Objects/Transform.h"

#include <cstring>
#include <string>

namespace
{
    // Native class ids. They are tested through IsDerivedFrom or IsClassDerivedFrom, so derived
    // classes count too; only CreateScriptingWrapper compares for equality, using the object's
    // stamped id.
    constexpr int kMonoBehaviourClassID = 114;
    constexpr int kGameObjectClassID = 1;
    constexpr int kComponentClassID = 2;
    constexpr int kBehaviourClassID = 8;
    // A bit within the hide flags, tested with a mask: flags of 5 (4 + 1) match, flags of 3 do
    // not.
    constexpr int kDontSaveHideFlag = 4;

    class RuntimeObjectBinding final : public IScriptingObjectBinding
    {
    public:
        // The :: prefix matters here and in FreeGCHandle: inside the class the plain names mean
        // these members, so an unqualified FreeGCHandle(handle) would call itself without end.
        std::uint32_t NewGCHandle(ScriptingObjectPtr object, GCHandleKind) override { return ::NewGCHandle(object); }
        void FreeGCHandle(std::uint32_t handle) override { ::FreeGCHandle(handle); }
        void SetWrapperNativePointer(ScriptingObjectPtr wrapper, Object* object) override
        {
            SetCachedPtrOnScriptingObject(wrapper, object);
        }
        // Makes and binds a wrapper for an object on its first use. No constructor is run here,
        // and the result may be a wrapper another thread bound first.
        ScriptingObjectPtr CreateScriptingWrapper(Object& object) override
        {
            const int classID = object.GetStampedClassID();
            // A script behaviour's managed class depends on its script and not on its class id, so
            // the id cannot pick one. Null means that it has no wrapper until its script instance
            // is made.
            if (classID == kMonoBehaviourClassID)
                return nullptr;
            ScriptingClassPtr klass = ScriptingClassForClassID(classID);
            if (klass == nullptr)
                return nullptr;
            ScriptingObjectPtr wrapper = NewScriptingObject(klass);
            if (wrapper == nullptr)
                return nullptr;
            return ConnectScriptingWrapperToObject(wrapper, &object);
        }
    };

    // Has static lifetime because the object model keeps its address. RemoveScriptingObjectBinding
    // also uses that address to recognise its own binding.
    RuntimeObjectBinding s_Binding;

    // The object must derive from class 2, since the cast is unchecked; KeepForSearch tests that
    // first. A component without a game object counts as inactive.
    bool IsActiveSceneComponent(Object& object)
    {
        auto& component = static_cast<Orvan::Component&>(object);
        GameObject* gameObject = component.GetGameObjectPtr();
        return gameObject != nullptr && gameObject->IsActiveInHierarchy();
    }

    // A script behaviour made as a ScriptableObject: no game object, and
    // its script class derives from the ScriptableObject base.
    bool IsScriptableObjectInstance(Object& object)
    {
        ScriptingClassPtr scriptableObject = GetCoreScriptingClasses().m_ScriptableObject;
        if (scriptableObject == nullptr)
            return false;
        auto& behaviour = static_cast<Orvan::Component&>(object);
        ScriptingClassPtr klass = GetScriptBehaviourSupport().GetBehaviourScriptClass(behaviour);
        return klass != nullptr && ScriptingClassHasParent(klass, scriptableObject);
    }

    // The tests run from widest to narrowest. Everything accepts at once, Default stops after the
    // hide flag test, and only SceneObjects goes on to persistence and activity.
    bool KeepForSearch(Object& object, FindObjectsMode mode)
    {
        if (mode == FindObjectsMode::Everything)
            return true;
        if ((object.GetHideFlags() & kDontSaveHideFlag) != 0)
            return false;
        if (mode != FindObjectsMode::SceneObjects)
            return true;
        if (object.IsPersistent())
            return false;
        if (object.IsDerivedFrom(kGameObjectClassID))
            return static_cast<GameObject&>(object).IsActiveInHierarchy();
        // Tested before the general component case, which would drop ScriptableObject instances
        // because they have no game object. A MonoBehaviour on an inactive game object fails both
        // halves and is left out.
        if (object.IsDerivedFrom(kMonoBehaviourClassID))
            return IsActiveSceneComponent(object) || IsScriptableObjectInstance(object);
        if (object.IsDerivedFrom(kComponentClassID))
            return IsActiveSceneComponent(object);
        // Objects that are neither game objects nor components have no active state, so being
        // non-persistent is enough.
        return true;
    }

    // Disables every behaviour of the game object. The count is read again
    // after each call: a behaviour's OnDisable may remove components.
    void DisableBehavioursOf(GameObject& gameObject)
    {
        for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Orvan::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component != nullptr && component->IsDerivedFrom(kBehaviourClassID))
                static_cast<Behaviour*>(component)->SetEnabled(false);
        }
    }
}

ScriptingClassPtr ClassIDToScriptingClass(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->ClassIDToScriptingClass(classID) : nullptr;
}

ScriptingClassPtr ScriptingClassForClassID(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Id 0 needs its own lookup because the loop below runs only while the id is above 0.
    if (classID == 0)
        return manager->ClassIDToScriptingClass(0);
    // The first class with an entry wins. If an id has none but its base does, the wrapper gets
    // the base's managed class.
    for (int current = classID; current > 0; current = GetBaseClassID(current))
    {
        if (ScriptingClassPtr klass = manager->ClassIDToScriptingClass(current))
            return klass;
    }
    return nullptr;
}

// Gives null when either argument is null. Callers must use the returned wrapper and not the one
// they passed in, which stays unbound if the object already had one.
ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object)
{
    if (wrapper == nullptr || object == nullptr)
        return nullptr;
    // Held over both the check and the binding. Without it two threads could each find no wrapper,
    // and the second would replace the first one's.
    Mutex::AutoLock lock(GetObjectMutex());
    if (ScriptingObjectPtr bound = object->GetBoundScriptingObject())
        return bound;
    // The address goes into the wrapper before the object takes the wrapper, so a wrapper obtained
    // from the object already leads back to it.
    SetCachedPtrOnScriptingObject(wrapper, object);
    object->SetCachedScriptingObject(wrapper);
    return object->GetBoundScriptingObject();
}

// Leaves the constructor to the caller; NewScriptingObjectBoundAndConstructed is the variant that
// runs it.
ScriptingObjectPtr NewScriptingObjectBound(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr wrapper = NewScriptingObject(klass);
    if (wrapper == nullptr)
        return nullptr;
    return ConnectScriptingWrapperToObject(wrapper, object);
}

ScriptingObjectPtr NewScriptingObjectBoundAndConstructed(ScriptingClassPtr klass, Object* object,
                                                         ScriptingExceptionPtr* exceptionOut)
{
    // Cleared before anything can fail, so a null return from a failed allocation never leaves an
    // old exception in the caller's variable.
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    ScriptingObjectPtr wrapper = NewScriptingObject(klass);
    if (wrapper == nullptr)
        return nullptr;
    // Binding comes before construction, so constructor code that uses the native object finds the
    // address in place. The wrapper is returned even when the constructor throws; callers learn of
    // that only through exceptionOut.
    ScriptingObjectPtr bound = ConnectScriptingWrapperToObject(wrapper, object);
    // A wrapper bound earlier by another thread was constructed there.
    if (bound == wrapper)
        RunScriptingDefaultConstructorCatching(wrapper, exceptionOut);
    return bound;
}

ScriptingObjectPtr GetComponentByClassName(GameObject& gameObject, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const int classID = ClassNameToID(name);
    // A native component name is settled here. If the game object has no such component the answer
    // is null, and scripts of the same name are not tried.
    if (classID >= 0 && IsClassDerivedFrom(classID, kComponentClassID))
    {
        Orvan::Component* component = gameObject.QueryComponentByClassID(classID);
        return component != nullptr ? component->GetCachedScriptingObject() : nullptr;
    }
    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    ScriptingClassPtr searchClass = nullptr;
    // Once a script asset is found its class is final: if that class is null, the search by full
    // name below is not tried.
    if (Object* script = scripts.FindScriptByClassName(name))
        searchClass = scripts.GetScriptClass(*script);
    else if (name[0] != 0)
    {
        for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Orvan::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component == nullptr || !component->IsDerivedFrom(kMonoBehaviourClassID))
                continue;
            ScriptingClassPtr klass = scripts.GetBehaviourScriptClass(*component);
            if (klass == nullptr)
                continue;
            const std::string nameSpace = ScriptingClassGetNamespace(klass);
            // Class Player in namespace Game is compared as "Game.Player"; without a namespace it
            // is just "Player".
            const std::string fullName =
                nameSpace.empty() ? ScriptingClassGetName(klass) : nameSpace + "." + ScriptingClassGetName(klass);
            // The loop does not stop at a match, so if two different classes share the full name,
            // the class of the last behaviour is used.
            if (fullName == name)
                searchClass = klass;
        }
    }
    if (searchClass == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Orvan::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(kMonoBehaviourClassID))
            continue;
        // Reads only a wrapper that is already bound, so a behaviour without a script instance is
        // passed over.
        ScriptingObjectPtr wrapper = component->GetBoundScriptingObject();
        if (wrapper != nullptr && ScriptingClassHasParent(GetScriptingObjectClass(wrapper), searchClass))
            return wrapper;
    }
    return nullptr;
}

// Only for wrappers of engine objects. A wrapper from GetOrCreateCompanionWrapper holds the
// address of another kind of record, which must not be read as an Object.
int GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    auto* object = static_cast<Object*>(GetCachedPtrFromScriptingObject(wrapper));
    return object != nullptr ? object->GetInstanceID() : 0;
}

ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = DereferenceInstanceID(instanceID);
    return object != nullptr ? object->GetCachedScriptingObject() : nullptr;
}

// The record must begin with a ScriptingGCHandle, where 0 means no wrapper yet. Any other value is
// taken for a live handle and passed to the runtime.
ScriptingObjectPtr GetOrCreateCompanionWrapper(void* record, ScriptingClassPtr klass)
{
    if (record == nullptr)
        return nullptr;
    auto* handle = static_cast<ScriptingGCHandle*>(record);
    if (*handle != 0)
    {
        if (ScriptingObjectPtr target = GetGCHandleTarget(*handle))
            return target;
        // The wrapper is gone but its handle still occupies an entry, so it is freed before being
        // overwritten. Resetting it to 0 also lets a later call start afresh if the allocation
        // below fails.
        FreeGCHandle(*handle);
        *handle = 0;
    }
    ScriptingObjectPtr wrapper = NewScriptingObject(klass);
    if (wrapper == nullptr)
        return nullptr;
    *handle = NewGCHandle(wrapper);
    SetCachedPtrOnScriptingObject(wrapper, record);
    return wrapper;
}

int ScriptingClassToNativeClassID(ScriptingClassPtr klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (klass == nullptr || core.m_Object == nullptr || !ScriptingClassHasParent(klass, core.m_Object))
        return -1;
    // Climbs from the class towards its root and returns the first name that is also a suitable
    // native class. For Player deriving from MonoBehaviour, "Player" normally matches nothing and
    // the next step gives 114.
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        const char* name = ScriptingClassGetName(current);
        // Both script bases share native class 114, so the engine's ScriptableObject is looked up
        // under the other base's name. The namespace check keeps a user class of the same name out
        // of this.
        if (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(ScriptingClassGetNamespace(current), "OrvanEngine") == 0)
            name = "MonoBehaviour";
        int classID = ClassNameToID(name);
        if (classID >= 0)
        {
            // Guards against chance name matches. A user script called Camera matches the native
            // Camera by name, but it is script-derived while that native class does not derive
            // from 114, so the match is dropped and the climb goes on to the base.
            const bool scriptDerived =
                (core.m_MonoBehaviour != nullptr && ScriptingClassHasParent(current, core.m_MonoBehaviour)) ||
                (core.m_ScriptableObject != nullptr && ScriptingClassHasParent(current, core.m_ScriptableObject));
            if (scriptDerived != IsClassDerivedFrom(classID, kMonoBehaviourClassID))
                classID = -1;
        }
        if (classID >= 0)
            return classID;
    }
    return -1;
}

// Works in play mode only; in edit mode it logs an error and changes nothing. With a positive
// delay nothing is disabled here, and the object is simply handed to DestroyObjectDelayed.
void DestroyObjectFromScripting(int instanceID, float delay)
{
    if (!IsPlaying())
    {
        ReportLogEntry("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if "
                       "you really want to destroy something in edit mode. Since this will destroy objects "
                       "permanently.",
                       0, "", 0, kLogModeError, 0);
        return;
    }
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom(kBehaviourClassID))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(kGameObjectClassID))
        {
            auto* gameObject = static_cast<GameObject*>(object);
            // The children are taken by id first: a behaviour's OnDisable may
            // destroy one of them, which is then skipped.
            dynamic_array<int> children(kMemTempAlloc);
            if (Transform* transform = gameObject->QueryTransform())
            {
                // Only direct children are collected; behaviours on grandchildren are not disabled
                // at this point.
                for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
                {
                    GameObject* child = transform->GetChild(i)->GetGameObjectPtr();
                    if (child != nullptr)
                        children.push_back(child->GetInstanceID());
                }
            }
            DisableBehavioursOf(*gameObject);
            for (int childID : children)
            {
                Object* child = FindObjectInIDMap(childID);
                if (child != nullptr && child->IsDerivedFrom(kGameObjectClassID))
                    DisableBehavioursOf(*static_cast<GameObject*>(child));
            }
            // An OnDisable run above may have destroyed the game object itself, so the old pointer
            // cannot be trusted and the id is resolved again.
            object = DereferenceInstanceID(instanceID);
            if (object == nullptr)
                return;
        }
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectFromScriptingImmediate(Object* object, bool)
{
    DestroyObject(object, false);
}

// wrappers must hold at least count entries. With a count of 0 it is not read, and the array is
// empty.
ScriptingArrayPtr NewScriptingArrayFromObjects(ScriptingObjectPtr* wrappers, int count, ScriptingClassPtr klass)
{
    ScriptingArrayPtr array = NewScriptingArray(klass, sizeof(ScriptingObjectPtr), count);
    for (int i = 0; i < count; ++i)
        ScriptingArraySetReference(array, i, wrappers[i]);
    return array;
}

ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, FindObjectsMode mode)
{
    ScriptingClassPtr klass = ScriptingClassFromTypeOf(systemType);
    if (klass == nullptr)
    {
        ReportLogEntry("FindAllObjectsOfType: Invalid Type", 0, "", 0, kLogModeError, 0);
        return nullptr;
    }
    const int classID = ScriptingClassToNativeClassID(klass);
    // Id 0 is a valid result, so only negative ids are refused, along with ids that have no
    // registered type.
    if (classID < 0 || FindRTTIByClassID(classID) == nullptr)
    {
        const std::string message =
            std::string("FindAllObjectsOfType: The type has to be derived from OrvanEngine.Object. Type is ") +
            ScriptingClassGetName(klass) + ".";
        ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    // The native id is only a coarse filter: a search for one script class gathers all objects of
    // class 114, and the wrapper's class decides below. Sorting here also sets the order of the
    // result, since both later loops preserve it.
    FindObjectsOfClassID(classID, objects, ObjectOrder::ByInstanceID);
    // Native memory holds no managed references: the kept objects are
    // listed, and their wrappers (each held by its object's handle) are
    // copied into the managed array afterwards.
    dynamic_array<Object*> kept(kMemTempAlloc);
    kept.reserve(objects.size());
    for (Object* object : objects)
    {
        if (!KeepForSearch(*object, mode))
            continue;
        // May create the wrapper, so objects no script has touched yet are found too. Script
        // behaviours without an instance give null and are left out.
        ScriptingObjectPtr wrapper = object->GetCachedScriptingObject();
        if (wrapper != nullptr && ScriptingClassHasParent(GetScriptingObjectClass(wrapper), klass))
            kept.push_back(object);
    }
    ScriptingArrayPtr array = NewScriptingArray(klass, sizeof(ScriptingObjectPtr), std::intptr_t(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i)
        ScriptingArraySetReference(array, std::intptr_t(i), kept[i]->GetBoundScriptingObject());
    return array;
}

void InstallScriptingObjectBinding()
{
    SetScriptingObjectBinding(&s_Binding);
}

void RemoveScriptingObjectBinding()
{
    // Clears the binding only while this one is installed, so a different one set in the meantime
    // stays in place.
    if (GetScriptingObjectBinding() == &s_Binding)
        SetScriptingObjectBinding(nullptr);
}
