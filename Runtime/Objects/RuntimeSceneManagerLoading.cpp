#include "Runtime/Objects/RuntimeSceneManager.h"

// The scene manager's operations that create and destroy objects and
// scenes: loading, unloading, merging, the surviving objects, and the
// manager's own start-up and shutdown.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RuntimeSceneManagerInternal.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/SerializeUtility.h"
#include "Runtime/Serialization/UnloadUnusedAssetsOperation.h"

#include <ctime>
#include <new>

namespace
{
// Transform merging (GameObject) moves roots between scenes through these.
void AdoptMergedTransformScene(Transform& from, Transform& to)
{
    Scene* scene = from.GetSceneInternal();
    if (scene != nullptr && to.GetSceneInternal() != scene)
        MoveTransformToScene(to, scene);
}

void LeaveRootListAfterMerge(Transform& to)
{
    LeaveSceneRootList(to);
}

void InitializeSceneManager(void*)
{
    SeedRandomState(GetEngineRandomState(), static_cast<std::uint32_t>(std::time(nullptr)));
    CreateRuntimeSceneManager();
}

void CleanupSceneManager(void*)
{
    DestroyRuntimeSceneManager();
}

int s_InitCleanupRegistered = RegisterInitCleanupStatic(0, &InitializeSceneManager, &CleanupSceneManager, 0, nullptr);
} // namespace

void Scene::DestroySceneManagers()
{
    for (std::int32_t& id : m_Managers)
    {
        // Clear first: destruction may come back to this scene.
        const std::int32_t managerID = id;
        id = 0;
        if (Object* manager = FindObjectInIDMap(managerID))
            DestroyObject(manager);
    }
}

PreloadManagerOperation* RuntimeSceneManager::LoadSceneAsync(const char* path, const char* levelFile,
                                                             const char* assetPath, const GUID& guid,
                                                             std::int32_t buildIndex, LoadSceneMode mode,
                                                             bool mustCompleteNextFrame, Scene** outScene)
{
    if (outScene != nullptr)
        *outScene = nullptr;
    void* memory = LabelledNew(sizeof(Scene), kMemSceneManager, alignof(Scene), __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Scene* scene = new (memory) Scene(path, assetPath, guid, buildIndex);
    m_Scenes.push_back(scene);

    PreloadManagerOperation* operation =
        CreateLoadSceneOperation(levelFile, scene, static_cast<int>(mode), mustCompleteNextFrame);
    if (operation == nullptr)
    {
        RemoveScene(scene);
        return nullptr;
    }
    if (outScene != nullptr)
        *outScene = scene;
    scene->SetLoadState(SceneLoadState::Loading);
    GetPreloadManager().Enqueue(operation);

    if (mode == LoadSceneMode::Single || mode == LoadSceneMode::Mode3)
    {
        if (PreloadManagerOperation* unload = CreateUnloadUnusedAssetsOperation(1))
            unload->Release();
    }
    return operation;
}

bool RuntimeSceneManager::LoadScene(const char* path, const char* levelFile, const char* assetPath, const GUID& guid,
                                    std::int32_t buildIndex, LoadSceneMode mode, Scene** outScene)
{
    PreloadManagerOperation* operation =
        LoadSceneAsync(path, levelFile, assetPath, guid, buildIndex, mode, true, outScene);
    if (operation == nullptr)
        return false;
    GetPreloadManager().CompleteAllOperations();
    operation->Release();
    return true;
}


bool RuntimeSceneManager::UnloadScene(Scene* scene)
{
    if (!ContainsScene(scene))
        return false;
    if (scene->GetLoadState() == SceneLoadState::NotLoaded)
        return true;
    if (scene->GetLoadState() == SceneLoadState::Loading)
        return false;

    if (GetLoadedSceneCount() == 1)
    {
        const std::string message =
            Format("Unloading the last scene %s(build index: %d), is not supported. Please use "
                   "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                   scene->GetPath().c_str(), scene->GetBuildIndex());
        ReportLogEntry(message.c_str(), 0, "", 0, kLogModeWarning, 0);
        return false;
    }

    if (scene == m_ActiveScene)
    {
        for (Scene* other : m_Scenes)
        {
            if (other != scene && other->IsLoaded())
            {
                SetActiveScene(other);
                break;
            }
        }
    }

    // Oldest first. A root whose destruction is refused (or that stays linked
    // for any other reason) is taken out by hand so the loop always ends.
    while (Transform* root = scene->GetOldestRootTransform())
    {
        GameObject* gameObject = root->GetGameObjectPtr();
        DestroyObject(gameObject != nullptr ? static_cast<Object*>(gameObject) : root);
        if (scene->GetOldestRootTransform() == root)
            scene->RemoveRootTransform(*root);
    }

    GlobalCallbacks::Get().sceneUnloading.Invoke(scene->GetHandle());
    scene->DestroySceneManagers();
    scene->SetLoadState(SceneLoadState::NotLoaded);
    return true;
}


void RuntimeSceneManager::UnloadAllScenes()
{
    for (std::size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (m_Scenes[i]->IsLoaded())
            GlobalCallbacks::Get().sceneUnloading.Invoke(m_Scenes[i]->GetHandle());
    }

    dynamic_array<Scene*> kept(kMemDynamicArray);
    for (Scene* scene : m_Scenes)
    {
        if (scene->GetLoadState() == SceneLoadState::Loading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->IsLoaded())
        {
            scene->DestroySceneManagers();
            scene->UnlinkAllRootTransforms();
        }
        FreeScene(scene);
    }
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
}

bool RuntimeSceneManager::MergeSceneAndUnload(Scene* source, Scene* target)
{
    if (source == target || !ContainsScene(source) || !ContainsScene(target))
        return false;
    target->TakeRootTransformsFrom(*source);
    if (!UnloadScene(source))
        return false;
    return RemoveScene(source);
}

// Surviving objects ------------------------------------------------------------------

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = ObjectCast<GameObject>(object);
    if (gameObject == nullptr)
    {
        if (Orvan::Component* component = ObjectCast<Orvan::Component>(object))
            gameObject = component->GetGameObjectPtr();
    }
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        ReportLogEntry("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", 0, "",
                       0, kLogModeWarning, object != nullptr ? object->GetInstanceID() : 0);
        return false;
    }
    m_DontDestroyOnLoad.push_back(gameObject->GetInstanceID());
    if (transform != nullptr)
        LeaveSceneRootList(*transform);
    return true;
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(InstanceIDSet& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < m_DontDestroyOnLoad.size())
    {
        if (Object* object = DereferenceInstanceID(m_DontDestroyOnLoad[i]))
        {
            CollectReferencedObjects(*object, out);
            ++i;
        }
        else
        {
            m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
            m_DontDestroyOnLoad.pop_back();
        }
    }
}


void CreateRuntimeSceneManager()
{
    if (GetRuntimeSceneManagerPtr() != nullptr)
        return;
    void* memory =
        LabelledNew(sizeof(RuntimeSceneManager), kMemSceneManager, alignof(RuntimeSceneManager), __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    SetRuntimeSceneManagerInternal(new (memory) RuntimeSceneManager());
    SetMergeTransformSceneHooks(MergeTransformSceneHooks{&AdoptMergedTransformScene, &LeaveRootListAfterMerge});
}

void DestroyRuntimeSceneManager()
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    if (manager == nullptr)
        return;
    SetMergeTransformSceneHooks(MergeTransformSceneHooks{});
    SetRuntimeSceneManagerInternal(nullptr);
    manager->~RuntimeSceneManager();
    LabelledFree(manager, kMemSceneManager);
}


PreloadManagerOperation* LoadSceneAsyncFromScript(const char* nameOrPath, std::int32_t buildIndex, bool additive,
                                                  bool mustCompleteNextFrame)
{
    SceneLoadInfo info;
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    if (manager == nullptr || !ResolveSceneLoadInfo(nameOrPath, buildIndex, info))
        return nullptr;
    // A build scene's files lie in the data folder under the names start-up
    // gave the first scene's: a second name for one file would load its
    // objects again, apart from the ones already loaded, and its references
    // to other files would miss them (a behaviour then loses its script).
    if (info.buildIndex >= 0)
    {
        const std::string dataFolder = GetDataFolder();
        if (!dataFolder.empty())
        {
            info.levelFile = PathJoin(dataFolder, info.levelFile);
            info.assetPath = PathJoin(dataFolder, info.assetPath);
        }
    }
    Scene* scene = nullptr;
    PreloadManagerOperation* operation = manager->LoadSceneAsync(
        info.path.c_str(), info.levelFile.c_str(), info.assetPath.c_str(), GUID(), info.buildIndex,
        additive ? LoadSceneMode::Additive : LoadSceneMode::Single, mustCompleteNextFrame, &scene);
    if (scene != nullptr && buildIndex == -1 && nameOrPath != nullptr)
        scene->SetName(nameOrPath);
    return operation;
}

