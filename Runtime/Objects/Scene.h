#pragma once
// Scene: the record of one loaded (or loading) scene kept by the runtime
// scene manager: its handle, path, name, shared-assets path, GUID, build
// index, load state, the instance ids of its four scene-level managers and
// the list of its root transforms (newest at the front, oldest at the back).
//
// Ownership: created and freed only by RuntimeSceneManager (the load and
// unload operations); everyone else borrows the pointer for the current call
// or frame and refers to a scene by handle beyond that.
//
// Main thread only, no locks. Bad input: a manager index outside 0..3 gives
// 0 / null; adding a transform that is already linked only moves its scene
// pointer.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Objects/Forward.h"
#include "Runtime/Objects/SceneRootLink.h"

#include <cstddef>
#include <cstdint>

class AwakeFromLoadQueue;

enum class SceneLoadState : std::int32_t
{
    NotLoaded = 0,
    Loading = 1,
    Loaded = 2,
};

class Scene
{
public:
    // One slot per scene-level manager: global manager table slots 23..26.
    static constexpr int kManagerCount = 4;
    static constexpr int kFirstManagerTableSlot = 23;

    // A fresh run-time handle; the name is the path's last component without
    // its extension. State NotLoaded, no managers, no roots.
    Scene(const char* path, const char* assetPath, const GUID& guid, std::int32_t buildIndex);
    // Every remaining root is unlinked (its scene pointer cleared).
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    std::int32_t GetHandle() const { return m_Handle; }
    const LabelledString& GetPath() const { return m_Path; }
    const LabelledString& GetName() const { return m_Name; }
    // The script load keeps the name it was asked for.
    void SetName(const char* name) { m_Name = name; }
    const LabelledString& GetAssetPath() const { return m_AssetPath; }
    const GUID& GetGUID() const { return m_GUID; }
    std::int32_t GetBuildIndex() const { return m_BuildIndex; }
    SceneLoadState GetLoadState() const { return m_LoadState; }
    void SetLoadState(SceneLoadState state) { m_LoadState = state; }
    bool IsLoaded() const { return m_LoadState == SceneLoadState::Loaded; }

    // Scene-level managers: index 0..3 (table slot 23 + index).
    std::int32_t GetManagerInstanceID(int index) const;
    // The live manager of the slot, or null.
    GameManager* GetManager(int index) const;

    // Takes the managers of the loaded objects (bucket 0 of the queue),
    // logging "Multiple managers are loaded of type: %s" for a second one of
    // a class, then produces the missing ones of every registered class.
    void AssignSceneManagers(AwakeFromLoadQueue& loadedObjects);
    // Produces a manager for every registered slot class that has no live
    // manager (used by AssignSceneManagers and the empty start scene).
    void CreateMissingSceneManagers();
    // Puts every live manager into global manager table slot 23 + index.
    void InstallSceneManagers() const;
    // Destroys the live managers and clears the four ids.
    void DestroySceneManagers();

    // Root list --------------------------------------------------------------

    // Links the transform at the front when it is not linked; sets its scene.
    void AddRootTransform(Transform& transform);
    // Unlinks the transform when it is linked; clears its scene.
    void RemoveRootTransform(Transform& transform);
    bool HasRootTransforms() const { return !m_Roots.IsEmptyHead(); }
    std::size_t GetRootTransformCount() const;
    // The root at the back of the list (the oldest), or null.
    Transform* GetOldestRootTransform() const;
    // The roots from the front (newest) to the back (oldest).
    void GetRootTransforms(dynamic_array<Transform*>& out) const;
    // Unlinks every root and clears its scene pointer.
    void UnlinkAllRootTransforms();
    // Moves every root of source, in its order, in front of this scene's
    // roots and makes this their scene. Source ends with no roots.
    void TakeRootTransformsFrom(Scene& source);

private:
    std::int32_t m_Handle;
    LabelledString m_Path;
    LabelledString m_Name;
    LabelledString m_AssetPath;
    GUID m_GUID;
    std::int32_t m_BuildIndex;
    SceneLoadState m_LoadState = SceneLoadState::NotLoaded;
    std::int32_t m_Managers[kManagerCount] = {};
    SceneRootLink m_Roots;
};

// Transform scene links ----------------------------------------------------------

// The transform leaves the root list it is in (its scene pointer cleared);
// when scene is not null it then joins that scene's root list at the front.
void MoveTransformToScene(Transform& transform, Scene* scene);
// The transform leaves the root list it is in; its scene pointer is cleared.
void LeaveSceneRootList(Transform& transform);
