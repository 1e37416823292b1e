// The internal calls that clone, destroy, find and keep engine objects, make
// game objects' components and find game objects, and make script assets.

#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Transform.h"

#include <string>

namespace
{
    // A fresh clone (or a found object) may have no wrapper yet: the
    // script still gets one.
    ScriptingObjectPtr WrapperOf(Object* object)
    {
        return ScriptingWrapperOf(object);
    }

    Object* EngineObjectOrNull(ScriptingObjectPtr wrapper)
    {
        return wrapper != nullptr ? static_cast<Object*>(GetCachedPtrFromScriptingObject(wrapper)) : nullptr;
    }
}

// ---- Object ----

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr source)
{
    return WrapperOf(CloneObject(*ResolveScriptingReceiver<Object>(source)));
}

ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent,
                                                         std::int32_t worldPositionStays)
{
    Object& original = *ResolveScriptingReceiver<Object>(source);
    Transform& father = *ResolveScriptingReceiver<Transform>(parent);
    return WrapperOf(CloneObjectWithParent(original, father,
                                           worldPositionStays != 0 ? TransformParentMode::WorldPositionStays
                                                                   : TransformParentMode::LocalPositionStays));
}

ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr source, Vector3f* position,
                                                                   Quaternionf* rotation)
{
    return WrapperOf(InstantiateObject(*ResolveScriptingReceiver<Object>(source), *position, *rotation));
}

ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(ScriptingObjectPtr source,
                                                                             ScriptingObjectPtr parent,
                                                                             Vector3f* position, Quaternionf* rotation)
{
    Object& original = *ResolveScriptingReceiver<Object>(source);
    Transform& father = *ResolveScriptingReceiver<Transform>(parent);
    return WrapperOf(InstantiateObjectWithParent(original, father, *position, *rotation));
}

std::int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return GetInstanceIDOffset();
}

void Object_EnsureRunningOnMainThread()
{
    if (!CurrentThread::IsMainThread())
        RaiseOrvanException("%s", "EnsureRunningOnMainThread can only be called from the main thread");
}

void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    DestroyObjectFromScripting(GetInstanceIDFromScriptingWrapper(object), delay);
}

void Object_DestroyImmediate(ScriptingObjectPtr object, std::int32_t allowDestroyingAssets)
{
    DestroyObjectFromScriptingImmediate(EngineObjectOrNull(object), allowDestroyingAssets != 0);
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr object)
{
    if (Object* engineObject = EngineObjectOrNull(object))
        GetRuntimeSceneManager().DontDestroyOnLoad(engineObject);
}

ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, FindObjectsMode::SceneObjects);
}

ScriptingArrayPtr Object_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, FindObjectsMode::Default);
}

std::int32_t Object_get_hideFlags(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<Object>(self)->GetHideFlags();
}

void Object_set_hideFlags(ScriptingObjectPtr self, std::int32_t flags)
{
    ResolveScriptingReceiver<Object>(self)->SetHideFlags(flags);
}

std::int32_t Object_DoesObjectWithInstanceIDExist(std::int32_t instanceID)
{
    return instanceID != 0 && IsObjectLoadedOrAvailable(instanceID) ? 1 : 0;
}

// ---- GameObject ----

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    GameObject& gameObject = *ResolveScriptingReceiver<GameObject>(self);
    return AddComponentFromScript(gameObject, ScriptingClassFromTypeOf(type));
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr path)
{
    const std::string text = path != nullptr ? ScriptingStringToUTF8(path) : std::string();
    return WrapperOf(FindGameObjectByName(path != nullptr ? text.c_str() : nullptr));
}

// ---- ScriptableObject ----

void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    CreateNativeForScriptableObject(self);
}

ScriptingObjectPtr ScriptableObject_CreateInstance(ScriptingStringPtr className)
{
    const std::string text = className != nullptr ? ScriptingStringToUTF8(className) : std::string();
    return CreateScriptableObjectByName(text.c_str());
}

ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type)
{
    return CreateScriptableObjectFromType(type, true);
}
