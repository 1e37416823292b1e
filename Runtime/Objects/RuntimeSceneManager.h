#pragma once
// RuntimeSceneManager: the process-wide list of scenes, the active scene, the
// stack of scenes whose load is being integrated and the root game objects
// marked to survive scene loads. Scenes are loaded through load operations
// that the preload manager runs; this manager starts them and is called back
// by their main-thread integration (PushLoadingScene, FinishLoadingScene).
//
// Also here: the lookup behind the script load call, the script-facing scene
// queries, and the engine's random state.
//
// Ownership: one manager, created and destroyed by the init/cleanup table;
// it owns every Scene in its list. Main thread only, no locks.
//
// Bad input: null scenes and scenes not in the list are refused (false or
// null); refusals that scripts should see are logged with the texts below.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Objects/Forward.h"
#include "Runtime/Objects/Scene.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"

#include <cstdint>
#include <string>

class PreloadManagerOperation;

// How a scene load treats the scenes already loaded. Scripts pass Single or
// Additive.
enum class LoadSceneMode : std::int32_t
{
    Single = 0,                        // replaces every other scene
    Additive = 1,
    FirstScene = 2,                    // single, plus the player's first-load step
    Mode3 = 3,                         // accepted, not used by any caller
    Mode4 = 4,                         // accepted, not used by any caller
    AdditiveWithoutManagers = 5,       // additive, the scene's managers stay uninstalled
};

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    // Frees the three arrays; scenes still in the list are freed too (the
    // process is ending).
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // Loading ----------------------------------------------------------------

    // Appends a new scene (returned through outScene), creates its load
    // operation for levelFile, marks the scene Loading and queues the
    // operation; Single and Mode3 also queue an unused-asset collection after
    // it. Returns the operation with one reference for the caller, or null
    // when no operation could be made (the scene is then removed again).
    PreloadManagerOperation* LoadSceneAsync(const char* path, const char* levelFile, const char* assetPath,
                                            const GUID& guid, std::int32_t buildIndex, LoadSceneMode mode,
                                            bool mustCompleteNextFrame, Scene** outScene);
    // LoadSceneAsync with must-complete-next-frame, then waits until the
    // preload manager has no operation left and drops the reference. False
    // when the load could not be started.
    bool LoadScene(const char* path, const char* levelFile, const char* assetPath, const GUID& guid,
                   std::int32_t buildIndex, LoadSceneMode mode, Scene** outScene);

    // A loaded scene with empty path and name, build index -1 and fresh
    // scene-level managers, made active.
    Scene* CreateEmptyActiveScene();

    // Called by a scene load's integration: push at its start; pop at its end
    // (state Loaded; made active when no scene is).
    void PushLoadingScene(Scene* scene);
    void FinishLoadingScene();
    // The scene whose integration runs now (top of the loading stack), or null.
    Scene* GetLoadingScene() const;

    // Scenes -----------------------------------------------------------------

    // Only a loaded scene that is not active yet: installs its managers,
    // makes it active and runs the active-scene-changed callbacks.
    bool SetActiveScene(Scene* scene);
    // The active scene; when none, the most recently pushed loading scene.
    Scene* GetActiveScene() const;
    virtual Scene* FindSceneByHandle(std::int32_t handle) const;
    std::size_t GetSceneCount() const { return m_Scenes.size(); }
    Scene* GetSceneAt(std::size_t index) const { return index < m_Scenes.size() ? m_Scenes[index] : nullptr; }
    bool ContainsScene(const Scene* scene) const;
    std::size_t GetLoadedSceneCount() const;

    // Destroys the scene's roots and managers and marks it NotLoaded; the
    // record stays in the list. Refuses a loading scene and the last loaded
    // scene (logged).
    bool UnloadScene(Scene* scene);
    // Frees the scene and erases it from the list.
    bool RemoveScene(Scene* scene);
    // During a single load, after the other objects were destroyed: notifies
    // and frees every scene except those still loading; no active scene after.
    void UnloadAllScenes();
    // Moves the source's roots in front of the target's, then unloads and
    // removes the source.
    virtual bool MergeSceneAndUnload(Scene* source, Scene* target);

    // Surviving objects ------------------------------------------------------

    // For a root game object or a component on one: remembered as a survivor
    // and taken out of its scene. Logs a warning and refuses otherwise.
    bool DontDestroyOnLoad(Object* object);
    // Every survivor and everything it references; destroyed survivors are
    // dropped from the list.
    void CollectDontDestroyOnLoadObjects(InstanceIDSet& out);
    const dynamic_array<std::int32_t>& GetDontDestroyOnLoadIDs() const { return m_DontDestroyOnLoad; }
    // The player start forgets every survivor.
    void ClearDontDestroyOnLoad() { m_DontDestroyOnLoad.clear(); }

private:
    // Frees a scene whose list entry the caller handles.
    void FreeScene(Scene* scene);

    dynamic_array<Scene*> m_Scenes;
    Scene* m_ActiveScene = nullptr;
    dynamic_array<Scene*> m_LoadingScenes;
    dynamic_array<std::int32_t> m_DontDestroyOnLoad;
};

// The manager; null before start-up created it and after shutdown.
RuntimeSceneManager& GetRuntimeSceneManager();
RuntimeSceneManager* GetRuntimeSceneManagerPtr();
// Start-up and shutdown of the manager (the init/cleanup table runs them;
// tests may call them to start clean). Creating registers the manager's four
// callbacks; destroying unregisters them.
void CreateRuntimeSceneManager();
void DestroyRuntimeSceneManager();

// Defined by the scene load operation: the load of levelFile for the scene,
// with one reference for the caller; it neither queues itself nor changes
// the scene's state.
PreloadManagerOperation* CreateLoadSceneOperation(const char* levelFile, Scene* scene, int mode,
                                                  bool mustCompleteNextFrame);

// Script load ----------------------------------------------------------------

struct SceneLoadInfo
{
    std::string path;
    std::string levelFile;
    std::string assetPath;
    std::int32_t buildIndex = -1;
};

// The lookup behind the script load call: by build index when it is not -1,
// else by the name in the loaded asset bundles and then the build settings.
// Fails silently for a build index out of range; logs and fails for a scene
// found nowhere.
bool ResolveSceneLoadInfo(const char* nameOrPath, std::int32_t buildIndex, SceneLoadInfo& out);
// The script load: resolves, starts the load (Single or Additive) and keeps
// the script's name for a load by name. Null when the scene was not found.
PreloadManagerOperation* LoadSceneAsyncFromScript(const char* nameOrPath, std::int32_t buildIndex, bool additive,
                                                  bool mustCompleteNextFrame);

// Script-facing queries --------------------------------------------------------

// 0 when there is no active scene.
std::int32_t GetActiveSceneHandle();
// Empty for a handle that names no scene.
const char* GetSceneNameByHandle(std::int32_t handle);
// -1 for a handle that names no scene.
std::int32_t GetSceneBuildIndexByHandle(std::int32_t handle);

// Engine random state ------------------------------------------------------------

// Four words of a 128-bit xorshift generator, one per process, seeded from
// the current time at start-up.
struct EngineRandomState
{
    std::uint32_t words[4];
};

EngineRandomState& GetEngineRandomState();
// word0 = seed, each next word = previous * 1812433253 + 1 (modulo 2^32).
void SeedRandomState(EngineRandomState& state, std::uint32_t seed);
// One xorshift128 step; returns the new last word.
std::uint32_t DrawRandomState(EngineRandomState& state);
// The script-facing seed and draw on the process's state.
void SeedEngineRandom(std::uint32_t seed);
std::uint32_t DrawEngineRandom();
