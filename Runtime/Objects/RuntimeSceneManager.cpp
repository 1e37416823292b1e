/*
 * Owns the runtime's scenes, decides which one is active, passes scene events on to scripts, and
 * turns a scene name or build index into the files to load. Scenes being loaded wait on a stack;
 * finishing one marks it loaded and makes it active if no other is. The constructor hooks free
 * functions into the global callbacks, and the one that marks scene managers finds the manager
 * through s_Manager, which is installed separately. The handle queries work without a manager,
 * while GetRuntimeSceneManager needs one. The random generator at the end has its own state and
 * does not depend on scenes.
 */
#include "Runtime/Objects/RuntimeSceneManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Mono/SceneNotifications.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/RuntimeSceneManagerInternal.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/UnusedAssetCollector.h"
#include "Runtime/Serialization/PersistentManager.h"

#include <algorithm>
#include <new>

namespace
{
RuntimeSceneManager* s_Manager = nullptr;
// Starts as all zeros, a state from which the generator yields nothing but 0, so it has to be
// seeded before numbers are drawn.
EngineRandomState s_RandomState = {};

// Handle 0 stands for "no scene" in the events and in GetActiveSceneHandle.
std::int32_t HandleOf(const Scene* scene)
{
    return scene != nullptr ? scene->GetHandle() : 0;
}

// Callbacks registered while the manager exists --------------------------------

void MarkSceneManagersReachable(UnusedAssetCollector& collector)
{
    // The callback is registered by the constructor but the pointer is set by a separate call, so
    // a collection can find no manager here.
    if (s_Manager == nullptr)
        return;
    for (std::size_t i = 0; i < s_Manager->GetSceneCount(); ++i)
    {
        const Scene* scene = s_Manager->GetSceneAt(i);
        // Managers of inactive scenes are marked too. They are needed again when their scene
        // becomes active, and unmarked ones would look unused to the collector.
        for (int slot = 0; slot < Scene::kManagerCount; ++slot)
            UnusedAssetCollector::MarkInstanceID(scene->GetManagerInstanceID(slot), collector);
    }
}

void ForwardSceneLoaded(int sceneHandle, AwakeFromLoadQueue& loadedObjects, int loadMode)
{
    (void)loadedObjects;
    NotifyScriptsSceneLoaded(sceneHandle, loadMode);
}

void ForwardSceneUnloaded(int sceneHandle)
{
    NotifyScriptsSceneUnloaded(sceneHandle);
}

void ForwardActiveSceneChanged(int previousSceneHandle, int newSceneHandle)
{
    NotifyScriptsActiveSceneChanged(previousSceneHandle, newSceneHandle);
}

} // namespace

// Manager ------------------------------------------------------------------------

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray), m_LoadingScenes(kMemDynamicArray), m_DontDestroyOnLoad(kMemDynamicArray)
{
    // Each registration here needs its counterpart in the destructor, or the callback would
    // outlast the manager.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.unusedAssetCollection.Register(&MarkSceneManagersReachable);
    callbacks.sceneLoadedAfterWake.Register(&ForwardSceneLoaded);
    callbacks.sceneUnloading.Register(&ForwardSceneUnloaded);
    callbacks.activeSceneChange.Register(&ForwardActiveSceneChanged);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    // The callbacks go first, so that none of them is called through this registration while the
    // scenes are being freed.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.unusedAssetCollection.Unregister(&MarkSceneManagersReachable);
    callbacks.sceneLoadedAfterWake.Unregister(&ForwardSceneLoaded);
    callbacks.sceneUnloading.Unregister(&ForwardSceneUnloaded);
    callbacks.activeSceneChange.Unregister(&ForwardActiveSceneChanged);
    for (Scene* scene : m_Scenes)
        FreeScene(scene);
}

// Matches the placement new in CreateEmptyActiveScene: the destructor is run by hand and the
// memory returned under the same label. A scene in m_Scenes must therefore come from that
// allocator, not from plain new.
void RuntimeSceneManager::FreeScene(Scene* scene)
{
    scene->~Scene();
    LabelledFree(scene, kMemSceneManager);
}

// Loading --------------------------------------------------------------------------

Scene* RuntimeSceneManager::CreateEmptyActiveScene()
{
    void* memory = LabelledNew(sizeof(Scene), kMemSceneManager, alignof(Scene), __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Scene* scene = new (memory) Scene("", "", GUID(), -1);
    // SetActiveScene refuses a scene that is not listed or not loaded, so both steps come before
    // it. The scene managers are also created first, since activation installs them.
    m_Scenes.push_back(scene);
    scene->SetLoadState(SceneLoadState::Loaded);
    scene->CreateMissingSceneManagers();
    SetActiveScene(scene);
    return scene;
}

// Only notes that the scene is loading; it does not enter it in m_Scenes, which SetActiveScene
// requires later. Null is ignored.
void RuntimeSceneManager::PushLoadingScene(Scene* scene)
{
    if (scene != nullptr)
        m_LoadingScenes.push_back(scene);
}

void RuntimeSceneManager::FinishLoadingScene()
{
    if (m_LoadingScenes.empty())
        return;
    // The scene pushed last finishes first: after pushing A and then B, the first call completes B
    // and the second A.
    Scene* scene = m_LoadingScenes.back();
    m_LoadingScenes.pop_back();
    // The state must change before the activation below, which rejects scenes that are not loaded.
    // An already active scene keeps its place.
    scene->SetLoadState(SceneLoadState::Loaded);
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
}

Scene* RuntimeSceneManager::GetLoadingScene() const
{
    return m_LoadingScenes.empty() ? nullptr : m_LoadingScenes.back();
}

// Scenes ---------------------------------------------------------------------------

bool RuntimeSceneManager::SetActiveScene(Scene* scene)
{
    // Choosing the active scene again answers false and sends no event. The scene is read before
    // the list is searched, so a non-null pointer must refer to a living scene.
    if (scene == nullptr || !scene->IsLoaded() || scene == m_ActiveScene || !ContainsScene(scene))
        return false;
    Scene* previous = m_ActiveScene;
    // The managers are installed and the pointer switched before the event goes out, so listeners
    // already see the new scene. The previous handle is 0 when there was no active scene.
    scene->InstallSceneManagers();
    m_ActiveScene = scene;
    GlobalCallbacks::Get().activeSceneChange.Invoke(HandleOf(previous), HandleOf(scene));
    return true;
}

Scene* RuntimeSceneManager::GetActiveScene() const
{
    // While no scene is active the one on top of the loading stack stands in, so the result may
    // not be loaded yet.
    return m_ActiveScene != nullptr ? m_ActiveScene : GetLoadingScene();
}

Scene* RuntimeSceneManager::FindSceneByHandle(std::int32_t handle) const
{
    for (Scene* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    return nullptr;
}

bool RuntimeSceneManager::ContainsScene(const Scene* scene) const
{
    return scene != nullptr && std::find(m_Scenes.begin(), m_Scenes.end(), scene) != m_Scenes.end();
}

std::size_t RuntimeSceneManager::GetLoadedSceneCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_Scenes.begin(), m_Scenes.end(), [](const Scene* scene) { return scene->IsLoaded(); }));
}

// On true the scene has been freed and the caller's pointer is dead; on false nothing was touched.
// No successor is activated and no change event is sent when the active scene goes.
bool RuntimeSceneManager::RemoveScene(Scene* scene)
{
    Scene** entry = std::find(m_Scenes.begin(), m_Scenes.end(), scene);
    if (scene == nullptr || entry == m_Scenes.end())
        return false;
    m_Scenes.erase(entry);
    // No stale pointer may outlive the record.
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    // This removes repeated entries as well, since PushLoadingScene does not check for duplicates.
    m_LoadingScenes.erase(std::remove(m_LoadingScenes.begin(), m_LoadingScenes.end(), scene), m_LoadingScenes.end());
    FreeScene(scene);
    return true;
}

// Process-wide manager ------------------------------------------------------------------

RuntimeSceneManager& GetRuntimeSceneManager()
{
    // Valid only after a manager has been installed; callers that may run earlier use the pointer
    // version.
    return *s_Manager;
}

RuntimeSceneManager* GetRuntimeSceneManagerPtr()
{
    return s_Manager;
}

void SetRuntimeSceneManagerInternal(RuntimeSceneManager* manager)
{
    // Only the pointer is replaced; a manager installed before is not destroyed here.
    s_Manager = manager;
}

// Script load ----------------------------------------------------------------------------

bool ResolveSceneLoadInfo(const char* nameOrPath, std::int32_t buildIndex, SceneLoadInfo& out)
{
    // Clearing first keeps results of an earlier call from surviving a failure.
    out = SceneLoadInfo();
    const char* name = nameOrPath != nullptr ? nameOrPath : "";
    // Before the global managers are loaded the build has no scenes. The
    // dynamic cast also keeps a test's stand-in in slot 10 out.
    const BuildSettings* settings = dynamic_cast<const BuildSettings*>(GetBuildSettingsRaw());
    const std::size_t sceneCount = settings != nullptr ? settings->GetSceneCount() : 0;
    // Needs settings to be non-null. Both uses ensure it: an index below sceneCount cannot exist
    // without settings, and the name search gives -1 then. If the level names are too short for
    // index 3, the file becomes "level3".
    const auto takeScene = [&](std::int32_t index) {
        out.buildIndex = index;
        out.path = settings->GetScenePath(index);
        const std::vector<std::string>& levelNames = settings->GetLevelNames();
        out.levelFile = static_cast<std::size_t>(index) < levelNames.size() ? levelNames[index]
                                                                            : Format("level%d", index);
    };

    // An index of -1 asks for a lookup by name. A bad index fails without a log entry, unlike an
    // unknown name.
    if (buildIndex != -1)
    {
        // Any other negative index is as far out of range as one past the end.
        if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= sceneCount)
            return false;
        takeScene(buildIndex);
    }
    else
    {
        const std::string bundlePath = GetAssetBundleManager().GetStreamedScenePath(name);
        PersistentManager* persistentManager = GetPersistentManagerPtr();
        // A scene in a loaded bundle wins over a build scene of the same name. If its path cannot
        // be registered, the search goes on in the build settings.
        if (!bundlePath.empty() && persistentManager != nullptr &&
            persistentManager->RegisterPathName(bundlePath.c_str(), false) != -1)
        {
            out.path = bundlePath;
            out.levelFile = bundlePath;
            out.assetPath = bundlePath + ".sharedAssets";
            return true;
        }
        const std::int32_t index = settings != nullptr ? settings->FindSceneIndex(name) : -1;
        if (index != -1)
            takeScene(index);
    }

    if (out.path.empty() && out.levelFile.empty())
    {
        const std::string message =
            Format("Scene '%s' (%d) couldn't be loaded because it has not been added to the build settings or the "
                   "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
                   "Settings...",
                   name, buildIndex);
        ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
        return false;
    }
    // Build index 3 gives "sharedassets3.assets"; bundle scenes have returned above with their own
    // asset path.
    out.assetPath = Format("sharedassets%d.assets", out.buildIndex);
    return true;
}

// Script-facing queries ---------------------------------------------------------------------

std::int32_t GetActiveSceneHandle()
{
    // Through GetActiveScene this may be the handle of a scene still loading.
    return s_Manager != nullptr ? HandleOf(s_Manager->GetActiveScene()) : 0;
}

const char* GetSceneNameByHandle(std::int32_t handle)
{
    const Scene* scene = s_Manager != nullptr ? s_Manager->FindSceneByHandle(handle) : nullptr;
    return scene != nullptr ? scene->GetName().c_str() : "";
}

std::int32_t GetSceneBuildIndexByHandle(std::int32_t handle)
{
    const Scene* scene = s_Manager != nullptr ? s_Manager->FindSceneByHandle(handle) : nullptr;
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

// Engine random state -------------------------------------------------------------------------

EngineRandomState& GetEngineRandomState()
{
    return s_RandomState;
}

void SeedRandomState(EngineRandomState& state, std::uint32_t seed)
{
    state.words[0] = seed;
    // Unsigned arithmetic wraps modulo 2^32. The added 1 keeps the state from being all zeros:
    // seed 0 gives 0, 1, 1812433254 and so on.
    for (int i = 1; i < 4; ++i)
        state.words[i] = state.words[i - 1] * 1812433253u + 1u;
}

std::uint32_t DrawRandomState(EngineRandomState& state)
{
    // A xorshift step over 128 bits of state. From the words 1, 0, 0, 0, t becomes 2049 and then
    // 2057, which is the number returned and the new last word.
    std::uint32_t t = state.words[0];
    t ^= t << 11;
    t ^= t >> 8;
    state.words[0] = state.words[1];
    state.words[1] = state.words[2];
    state.words[2] = state.words[3];
    // The right side still reads the old last word, already copied to words[2]; shifting the words
    // after this line would lose it.
    state.words[3] = state.words[3] ^ (state.words[3] >> 19) ^ t;
    return state.words[3];
}

void SeedEngineRandom(std::uint32_t seed)
{
    SeedRandomState(s_RandomState, seed);
}

std::uint32_t DrawEngineRandom()
{
    return DrawRandomState(s_RandomState);
}
