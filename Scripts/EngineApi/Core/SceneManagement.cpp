/*
 * Forwards script calls on resources, asset bundle requests and scenes to native engine functions,
 * found by class and method name, and carries scene events back to script handlers. Managed
 * references go out as raw pointers, and objects and arrays that come back are wrapped in typed
 * references again. Scene loads, by name or by build index, meet in one internal call that tells
 * them apart by its arguments. In the other direction, native code raises three events, each
 * running the handlers held in a static field until ResetStatics clears it.
 */
#include "Scripts/EngineApi/Core/SceneManagement.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        // Gives the untyped array of a native call its element type, for the two lookups that
        // return many objects.
        Resources::ObjectArray AsObjects(ScriptingArrayPtr array)
        {
            return Resources::ObjectArray(array);
        }
    }

    Ref<Object> Resources::Load(Ref<System::String> path)
    {
        // Asks for the base object class, so the type does not narrow what the path may load.
        return Load(path, TypeOfClass(Object::s_ScriptingClass));
    }

    Ref<Object> Resources::Load(Ref<System::String> path, Ref<System::Type> type)
    {
        return As<OrvanEngine::Object>(
            ORVAN_ENGINE_ICALL("OrvanEngine.Resources", "Load").Call<ScriptingObjectPtr>(path.Get(), Raw(type.Get())));
    }

    // No null check is made here: the exception for a null path comes out of the call itself.
    Resources::ObjectArray Resources::LoadAll(Ref<System::String> path, Ref<System::Type> type)
    {
        return AsObjects(
            ORVAN_ENGINE_ICALL("OrvanEngine.Resources", "LoadAll").Call<ScriptingArrayPtr>(path.Get(), Raw(type.Get())));
    }

    Resources::ObjectArray Resources::FindObjectsOfTypeAll(Ref<System::Type> type)
    {
        return AsObjects(
            ORVAN_ENGINE_ICALL("OrvanEngine.Resources", "FindObjectsOfTypeAll").Call<ScriptingArrayPtr>(Raw(type.Get())));
    }

    // The type goes first and the path second, the reverse of Load; the native function takes them
    // in this order.
    Ref<Object> Resources::GetBuiltinResource(Ref<System::Type> type, Ref<System::String> path)
    {
        return As<OrvanEngine::Object>(ORVAN_ENGINE_ICALL("OrvanEngine.Resources", "GetBuiltinResource")
                              .Call<ScriptingObjectPtr>(Raw(type.Get()), path.Get()));
    }

    Ref<AsyncOperation> Resources::UnloadUnusedAssets()
    {
        return As<AsyncOperation>(
            ORVAN_ENGINE_ICALL("OrvanEngine.Resources", "UnloadUnusedAssets").Call<ScriptingObjectPtr>());
    }

    Ref<Object> AssetBundleCreateRequest::get_assetBundle()
    {
        return As<OrvanEngine::Object>(ORVAN_ENGINE_ICALL("OrvanEngine.AssetBundleCreateRequest", "get_assetBundle")
                              .Call<ScriptingObjectPtr>(Raw(this)));
    }

    // The value crosses as a 32-bit integer, the enum's own underlying type, so combined flags
    // survive: TypeTree with ClassVersion is 1 + 4 = 5, which has no enumerator of its own.
    AssetBundleCreateRequest::CompatibilityCheck AssetBundleCreateRequest::get_compatibilityChecks()
    {
        return static_cast<CompatibilityCheck>(
            ORVAN_ENGINE_ICALL("OrvanEngine.AssetBundleCreateRequest", "get_compatibilityChecks")
                .Call<std::int32_t>(Raw(this)));
    }

    void AssetBundleCreateRequest::set_compatibilityChecks(CompatibilityCheck checks)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.AssetBundleCreateRequest", "set_compatibilityChecks")
            .Call<void>(Raw(this), static_cast<std::int32_t>(checks));
    }

    Ref<Object> AssetBundleRequest::get_asset()
    {
        return As<OrvanEngine::Object>(
            ORVAN_ENGINE_ICALL("OrvanEngine.AssetBundleRequest", "get_asset").Call<ScriptingObjectPtr>(Raw(this)));
    }

    Scripting::ArrayRef<Ref<Object>> AssetBundleRequest::get_allAssets()
    {
        return Scripting::ArrayRef<Ref<OrvanEngine::Object>>(
            ORVAN_ENGINE_ICALL("OrvanEngine.AssetBundleRequest", "get_allAssets").Call<ScriptingArrayPtr>(Raw(this)));
    }
}

namespace OrvanEngine::SceneManagement
{
    using Scripting::Ref;

    // Null while nothing is subscribed, which the raising methods below test before they invoke.
    Ref<SceneLoadedAction> SceneManager::sceneLoaded;
    Ref<SceneUnloadedAction> SceneManager::sceneUnloaded;
    Ref<ActiveSceneChangedAction> SceneManager::activeSceneChanged;

    Ref<System::String> Scene::get_name() const
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.SceneManagement.Scene", "GetNameInternal")
            .Call<ScriptingStringPtr>(m_Handle);
    }

    std::int32_t Scene::get_buildIndex() const
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.SceneManagement.Scene", "GetBuildIndexInternal")
            .Call<std::int32_t>(m_Handle);
    }

    // The class must match exactly before unboxing, because the unboxed pointer is read as a Scene
    // without a further check. A null or a boxed integer with the same number gives false.
    bool Scene::Equals(Ref<System::Object> other) const
    {
        if (other == nullptr || GetScriptingObjectClass(other.Get()) != Scripting::ClassOf<Scene>::Get())
            return false;
        return static_cast<const Scene*>(UnboxScriptingObject(other.Get()))->m_Handle == m_Handle;
    }

    Scene SceneManager::GetActiveScene()
    {
        // Native code writes the handle through the pointer; 0 stands for no scene until it does.
        Scene scene{0};
        ORVAN_ENGINE_ICALL("OrvanEngine.SceneManagement.SceneManager", "INTERNAL_CALL_GetActiveScene")
            .Call<void>(&scene);
        return scene;
    }

    // Shared end of the load methods. A load by name passes -1 as the index and a load by index
    // passes a null name. The flags are widened to 32-bit integers for the native call.
    Ref<AsyncOperation> SceneManager::LoadSceneAsyncNameIndexInternal(Ref<System::String> name, std::int32_t buildIndex,
                                                                      bool additive, bool mustCompleteNextFrame)
    {
        return Ref<AsyncOperation>(static_cast<AsyncOperation*>(
            ORVAN_ENGINE_ICALL("OrvanEngine.SceneManagement.SceneManager", "LoadSceneAsyncNameIndexInternal")
                .Call<ScriptingObjectPtr>(name.Get(), buildIndex, std::int32_t(additive ? 1 : 0),
                                          std::int32_t(mustCompleteNextFrame ? 1 : 0))));
    }

    void SceneManager::LoadScene(Ref<System::String> name, LoadSceneMode mode)
    {
        // The last argument makes the load complete in the next frame, and the returned operation
        // is dropped, so the caller has nothing to poll.
        LoadSceneAsyncNameIndexInternal(name, -1, mode == LoadSceneMode::Additive, true);
    }

    void SceneManager::LoadScene(std::int32_t buildIndex, LoadSceneMode mode)
    {
        LoadSceneAsyncNameIndexInternal(nullptr, buildIndex, mode == LoadSceneMode::Additive, true);
    }

    Ref<AsyncOperation> SceneManager::LoadSceneAsync(std::int32_t buildIndex, LoadSceneMode mode)
    {
        // Differs from LoadScene only in the last flag and in handing back the operation: index 3
        // with Additive becomes (null, 3, true, false).
        return LoadSceneAsyncNameIndexInternal(nullptr, buildIndex, mode == LoadSceneMode::Additive, false);
    }

    void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
    {
        // The local reference holds the handlers for the whole call, so a handler that changes or
        // clears the static field does not disturb the invocation under way.
        if (const Ref<SceneLoadedAction> handlers = sceneLoaded; handlers != nullptr)
            handlers->Invoke(scene, mode);
    }

    void SceneManager::Internal_SceneUnloaded(Scene scene)
    {
        if (const Ref<SceneUnloadedAction> handlers = sceneUnloaded; handlers != nullptr)
            handlers->Invoke(scene);
    }

    void SceneManager::Internal_ActiveSceneChanged(Scene previous, Scene next)
    {
        if (const Ref<ActiveSceneChangedAction> handlers = activeSceneChanged; handlers != nullptr)
            handlers->Invoke(previous, next);
    }

    // Drops every subscription, and with it the references that keep handler targets alive. Events
    // raised afterwards do nothing until scripts subscribe again.
    void SceneManager::ResetStatics()
    {
        sceneLoaded = nullptr;
        sceneUnloaded = nullptr;
        activeSceneChanged = nullptr;
    }
}
