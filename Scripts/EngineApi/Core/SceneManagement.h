#pragma once
// Scenes, resources and asynchronous requests as scripts see them
// ("OrvanEngine.dll"): scene handles and the scene manager with the three
// scene events native code raises by name, resource loading, and the
// operations scripts poll or yield.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"

#include <cstdint>

namespace OrvanEngine
{
    class AssetBundle;

    class Resources : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Resources)
    public:
        using ObjectArray = Scripting::ArrayRef<Scripting::Ref<OrvanEngine::Object>>;

        static Scripting::Ref<OrvanEngine::Object> Load(Scripting::Ref<System::String> path);
        static Scripting::Ref<OrvanEngine::Object> Load(Scripting::Ref<System::String> path, Scripting::Ref<System::Type> type);
        // A null path raises System.ArgumentException.
        static ObjectArray LoadAll(Scripting::Ref<System::String> path, Scripting::Ref<System::Type> type);
        // Assets, inactive and hidden objects included.
        static ObjectArray FindObjectsOfTypeAll(Scripting::Ref<System::Type> type);
        static Scripting::Ref<OrvanEngine::Object> GetBuiltinResource(Scripting::Ref<System::Type> type,
                                                         Scripting::Ref<System::String> path);
        static Scripting::Ref<AsyncOperation> UnloadUnusedAssets();

        template <class T>
        static Scripting::Ref<T> Load(Scripting::Ref<System::String> path)
        {
            return CastStrict<T>(Load(path, TypeOf<T>()));
        }
        template <class T>
        static Scripting::Ref<T> GetBuiltinResource(Scripting::Ref<System::String> path)
        {
            return CastStrict<T>(GetBuiltinResource(TypeOf<T>(), path));
        }
    };

    // A load from the resources whose answer is read when asked for.
    class ResourceRequest : public AsyncOperation
    {
        ORVAN_SCRIPTING_CLASS(ResourceRequest)
    public:
        Scripting::Ref<OrvanEngine::Object> get_asset() { return Resources::Load(m_Path, m_Type); }

        Scripting::Ref<System::String> m_Path;
        Scripting::Ref<System::Type> m_Type;
    };

    class AssetBundleCreateRequest : public AsyncOperation
    {
        ORVAN_SCRIPTING_CLASS(AssetBundleCreateRequest)
    public:
        // The checks the bundle load performs; the native side's values.
        enum class CompatibilityCheck : std::int32_t
        {
            None = 0,
            TypeTree = 1,
            RuntimeVersion = 2,
            ClassVersion = 4,
            All = 7,
        };

        Scripting::Ref<OrvanEngine::Object> get_assetBundle();
        CompatibilityCheck get_compatibilityChecks();
        void set_compatibilityChecks(CompatibilityCheck checks);
    };

    class AssetBundleRequest : public AsyncOperation
    {
        ORVAN_SCRIPTING_CLASS(AssetBundleRequest)
    public:
        Scripting::Ref<OrvanEngine::Object> get_asset();
        Scripting::ArrayRef<Scripting::Ref<OrvanEngine::Object>> get_allAssets();
    };
}

namespace OrvanEngine::SceneManagement
{
    enum class LoadSceneMode : std::int32_t
    {
        Single = 0,
        Additive = 1,
    };

    // A scene handle; 0 names no scene. It stays a valid key after its scene
    // is unloaded, when its name reads null and its build index -1.
    struct Scene
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t m_Handle;

        std::int32_t get_handle() const { return m_Handle; }
        Scripting::Ref<System::String> get_name() const;
        std::int32_t get_buildIndex() const;
        std::int32_t GetHashCode() const { return m_Handle; }
        // Equal only to a boxed scene with the same handle.
        bool Equals(Scripting::Ref<System::Object> other) const;
    };

    class SceneLoadedAction final : public Scripting::Delegate<void(Scene, LoadSceneMode)>
    {
        ORVAN_SCRIPTING_CLASS(SceneLoadedAction)
    };
    class SceneUnloadedAction final : public Scripting::Delegate<void(Scene)>
    {
        ORVAN_SCRIPTING_CLASS(SceneUnloadedAction)
    };
    class ActiveSceneChangedAction final : public Scripting::Delegate<void(Scene, Scene)>
    {
        ORVAN_SCRIPTING_CLASS(ActiveSceneChangedAction)
    };

    class SceneManager : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(SceneManager)
    public:
        static Scene GetActiveScene();
        // The synchronous forms complete during the next frame; an unknown
        // name is logged and loads nothing.
        static void LoadScene(Scripting::Ref<System::String> name, LoadSceneMode mode = LoadSceneMode::Single);
        static void LoadScene(std::int32_t buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
        static Scripting::Ref<AsyncOperation> LoadSceneAsync(std::int32_t buildIndex,
                                                             LoadSceneMode mode = LoadSceneMode::Single);

        // Raised by native code by name.
        static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
        static void Internal_SceneUnloaded(Scene scene);
        static void Internal_ActiveSceneChanged(Scene previous, Scene next);

        static Scripting::Ref<SceneLoadedAction> sceneLoaded;
        static Scripting::Ref<SceneUnloadedAction> sceneUnloaded;
        static Scripting::Ref<ActiveSceneChangedAction> activeSceneChanged;
        static void ResetStatics();

    private:
        static Scripting::Ref<AsyncOperation> LoadSceneAsyncNameIndexInternal(Scripting::Ref<System::String> name,
                                                                             std::int32_t buildIndex, bool additive,
                                                                             bool mustCompleteNextFrame);
    };
}
