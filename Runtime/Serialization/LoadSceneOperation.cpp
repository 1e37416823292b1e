#include "Runtime/Serialization/LoadSceneOperation.h"
#include "Runtime/Objects/ClassIDs.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Objects/ClassTypeIndex.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Scene.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Platform/iOS/OnScreenKeyboard.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/SceneUnloading.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <string>
#include <vector>

namespace
{
// Assets of a scene file (loaded with it, integrated piecewise before the
// scene is activated) rather than objects that wake with the scene.
bool IsSceneAssetClass(int classID)
{
    for (int assetClassID : {kMaterialClassID, kSpriteClassID, kAnimationClipClassID, kTextureClassID, kMeshClassID})
    {
        if (IsClassDerivedFrom(classID, assetClassID))
            return true;
    }
    return false;
}
} // namespace

LoadSceneOperation::LoadSceneOperation(const char* levelFile, Scene* scene, int mode, bool mustCompleteNextFrame)
    : m_ScenePath(levelFile != nullptr ? levelFile : "", kMemSerialization),
      m_SharedAssetsPath(scene != nullptr ? scene->GetAssetPath().c_str() : "", kMemSerialization),
      m_SceneHandle(scene != nullptr ? scene->GetHandle() : 0),
      m_LoadMode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    // A load that never got integrated (shut down, or released before it
    // ran) must not leave its scene behind in the loading state.
    Scene* scene = FindScene();
    if (scene != nullptr && scene->GetLoadState() == SceneLoadState::Loading)
        GetRuntimeSceneManager().RemoveScene(scene);
}

Scene* LoadSceneOperation::FindScene() const
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    if (m_SceneHandle == 0 || manager == nullptr)
        return nullptr;
    return manager->FindSceneByHandle(m_SceneHandle);
}

void LoadSceneOperation::Perform()
{
    if (SubstanceSystem* substance = GetSubstanceSystem())
        substance->IncrementPendingLoads();

    PersistentManager& persistentManager = GetPersistentManager();
    const char* scenePath = m_ScenePath.c_str();
    const char* sharedAssetsPath = m_SharedAssetsPath.c_str();

    // The preload list of the shared assets, completed and ordered with the
    // asset bundles they depend on.
    dynamic_array<int> preloadIDs(kMemTempJobAlloc);
    if (!m_SharedAssetsPath.empty())
    {
        const int preloadDataID = persistentManager.InstanceIDFromPathAndLocalID(sharedAssetsPath, 1);
        Object* object = FindLoadedObject(preloadDataID, kFindLoadedThreadSafe);
        if (object == nullptr)
            object = persistentManager.ReadObjectThreaded(preloadDataID);
        if (const PreloadData* preload = ObjectCast<PreloadData>(object))
        {
            preloadIDs.reserve(preload->m_Assets.size());
            for (const PPtr<Object>& asset : preload->m_Assets)
                preloadIDs.push_back(asset.GetInstanceID());
            GetAssetBundleManager().CollectPreloadData(nullptr, preload->m_Dependencies, kPreloadAll, preloadIDs);
        }
    }

    // The scene's objects: global managers stay out; assets load with the
    // scene but are integrated piecewise, everything else wakes with it.
    dynamic_array<LocalIdentifierInFileType> sceneLocalIDs(kMemTempJobAlloc);
    dynamic_array<int> awakePositions(kMemTempJobAlloc);
    {
        Mutex::AutoLock lock(persistentManager.GetMutex());
        dynamic_array<LocalIdentifierInFileType> loadable(kMemTempJobAlloc);
        persistentManager.GetLoadableFileIDs(scenePath, loadable);
        sceneLocalIDs.reserve(loadable.size());
        for (LocalIdentifierInFileType localID : loadable)
        {
            const int classID = persistentManager.GetClassIDFromPathAndLocalID(scenePath, localID);
            if (classID < 0 || IsClassDerivedFrom(classID, kGlobalGameManagerClassID))
                continue;
            if (!IsSceneAssetClass(classID))
                awakePositions.push_back(int(sceneLocalIDs.size()));
            sceneLocalIDs.push_back(localID);
        }
    }
    // Asked after the listing above has tried to open the file: before any
    // attempt the error text is empty even for a file that cannot be read.
    const std::string loadError = persistentManager.GetStreamLoadError(scenePath);
    if (!loadError.empty())
        ReportLogEntry(loadError.c_str(), 0, "", 0, kLogModeError, 0);

    LoadProgress progress;
    progress.progress = &m_Progress;
    progress.maximum = 0.9f;
    progress.total = int(preloadIDs.size() + sceneLocalIDs.size());
    m_IntegrationQueue.AttachTo(progress);

    persistentManager.LoadObjectsThreaded(preloadIDs.data(), int(preloadIDs.size()), progress);
    if (!m_SharedAssetsPath.empty())
        persistentManager.LoadFileCompletelyThreaded(sharedAssetsPath, nullptr, nullptr, -1, false, progress);
    m_IntegrationQueue.PostIntegrationIDs(persistentManager);

    {
        Mutex::AutoLock lock(persistentManager.GetMutex());
        dynamic_array<int> sceneInstanceIDs(kMemTempJobAlloc);
        sceneInstanceIDs.resize_initialized(sceneLocalIDs.size(), 0);
        if (!sceneLocalIDs.empty())
        {
            persistentManager.LoadFileCompletelyThreaded(scenePath, sceneLocalIDs.data(), sceneInstanceIDs.data(),
                                                         int(sceneLocalIDs.size()), true, progress);
        }
        dynamic_array<int> awakeIDs(kMemTempJobAlloc);
        awakeIDs.reserve(awakePositions.size());
        for (int position : awakePositions)
        {
            if (sceneInstanceIDs[std::size_t(position)] != 0)
                awakeIDs.push_back(sceneInstanceIDs[std::size_t(position)]);
        }
        persistentManager.CopyObjectsToAwakeQueue(awakeIDs.data(), int(awakeIDs.size()), m_AwakeQueue);
        m_IntegrationQueue.PostIntegrationIDs(persistentManager);
        CloseSceneStreams();
    }
    m_Progress = 0.9f;
}

void LoadSceneOperation::CloseSceneStreams()
{
    PersistentManager& persistentManager = GetPersistentManager();
    for (const LabelledString* path : {&m_ScenePath, &m_SharedAssetsPath})
    {
        if (!path->empty() && !persistentManager.IsStreamLoaded(path->c_str()))
            persistentManager.UnloadStream(path->c_str(), true);
    }
}

bool LoadSceneOperation::IntegrateTimeSliced(int budgetMs)
{
    // Read first: once performed, nothing more is pushed, so an empty queue
    // after this read is final.
    const bool performed = GetState() == PreloadOperationState::Performed;
    if (!m_IntegrationQueue.IntegrateTimeSliced(budgetMs))
        return false;
    if (performed && !m_SlicedIntegrationFinished)
    {
        m_SlicedIntegrationFinished = true;
        return false;
    }
    return true;
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& sceneManager = GetRuntimeSceneManager();
    Scene* scene = FindScene();
    m_IntegrationQueue.FreeBlocks();
    if (scene != nullptr)
    {
        sceneManager.PushLoadingScene(scene);
        switch (LoadSceneMode(m_LoadMode))
        {
        case LoadSceneMode::Single:
            IntegrateSingleScene(*scene);
            break;
        case LoadSceneMode::Additive:
        case LoadSceneMode::AdditiveWithoutManagers:
            IntegrateAdditiveScene(*scene);
            break;
        case LoadSceneMode::FirstScene:
            IntegrateSingleScene(*scene);
            if (GameManager* manager = GetGlobalManager(ManagerContext::kPhysicsManager))
                manager->FinishLoad(AwakeFromLoadMode::Default);
            break;
        default:
            break;
        }
        sceneManager.FinishLoadingScene();
    }
    else
    {
        // The scene record was removed while it loaded (nothing in the
        // engine does that, but RemoveScene is public). Its objects are
        // already out of the activation queue: enter and wake them anyway so
        // they are neither leaked nor left half-initialised.
        m_AwakeQueue.RegisterObjectInstanceIDs();
        m_AwakeQueue.PersistentManagerAwakeFromLoad();
    }
    m_SceneHandle = 0;
    m_AwakeQueue.Clear();
    m_IntegrationQueue.FreeBlocks();
    m_Progress = 1.0f;
}

void LoadSceneOperation::IntegrateSingleScene(Scene& scene)
{
    HideTouchScreenKeyboard();

    // Survivors are protected from the unload by a header bit that only the
    // unload looks at; objects that already carried it keep it.
    InstanceIDSet survivors;
    GetRuntimeSceneManager().CollectDontDestroyOnLoadObjects(survivors);
    dynamic_array<int> marked(kMemTempAlloc);
    for (int instanceID : survivors)
    {
        Object* object = FindObjectInIDMap(instanceID);
        if (object == nullptr || (object->GetHideFlags() & kSurviveSceneUnloadHideFlag) != 0)
            continue;
        // The base setter: a game object's own setter would pass the flag on
        // to components that are not necessarily survivors.
        object->Object::SetHideFlags(object->GetHideFlags() | kSurviveSceneUnloadHideFlag);
        marked.push_back(instanceID);
    }

    if (IAudio* audio = GetIAudio())
        audio->NotifyVideoTexturesSceneLoad();
    UnloadSceneObjects();

    for (int instanceID : marked)
    {
        if (Object* object = FindObjectInIDMap(instanceID))
            object->Object::SetHideFlags(object->GetHideFlags() & ~kSurviveSceneUnloadHideFlag);
    }

    m_AwakeQueue.RegisterObjectInstanceIDs();
    IntegrateScene(scene);
    CompleteSceneLoad();

    if (m_LoadMode != int(LoadSceneMode::FirstScene))
    {
        MessageData data = MessageData::FromInt(scene.GetBuildIndex());
        SendMessageToAllGameObjects(kOnLevelWasLoaded, data);
    }

    GlobalCallbacks::Get().afterSceneLoadIntegration.Invoke();
    if (TimeManager* timeManager = GetTimeManager())
        timeManager->NotifyLevelLoaded();
}

void LoadSceneOperation::IntegrateAdditiveScene(Scene& scene)
{
    m_AwakeQueue.RegisterObjectInstanceIDs();
    IntegrateScene(scene);
}

void LoadSceneOperation::IntegrateScene(Scene& scene)
{
    scene.AssignSceneManagers(m_AwakeQueue);
    if (m_LoadMode != int(LoadSceneMode::Additive) && m_LoadMode != int(LoadSceneMode::AdditiveWithoutManagers))
        scene.InstallSceneManagers();

    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedBeforeWake.Invoke(scene.GetHandle(), m_AwakeQueue, m_LoadMode);
    m_AwakeQueue.PersistentManagerAwakeFromLoad();
    callbacks.sceneLoadedAfterWake.Invoke(scene.GetHandle(), m_AwakeQueue, m_LoadMode);
}

PreloadManagerOperation* CreateLoadSceneOperation(const char* levelFile, Scene* scene, int mode,
                                                  bool mustCompleteNextFrame)
{
    return CreateAsyncOperation<LoadSceneOperation>(kMemSerialization, levelFile, scene, mode,
                                                    mustCompleteNextFrame);
}
