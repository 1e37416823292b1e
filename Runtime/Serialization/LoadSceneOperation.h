#pragma once
// LoadSceneOperation: the load of one scene file for a scene record of the
// runtime scene manager. The loading thread reads the shared-assets file's
// preload list, the whole shared-assets file and the scene file (in scene
// mode, with a preallocated id range); the main thread integrates the
// assets piece by piece, then, one step after that part has finished,
// activates the scene: unloads the previous scene for a single load, enters
// the scene's objects into the id map and wakes them in awake order.
//
// Ownership: created by CreateLoadSceneOperation with one reference for the
// caller; the preload manager holds another while it is queued. The scene
// record is borrowed by handle: destroying an operation whose scene is
// still loading removes that scene from the runtime scene manager.
//
// Threads: Perform on the loading thread (it touches only the persistent
// manager and copies taken at construction); everything else on the main
// thread.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"
#include "Runtime/Serialization/IntegrationQueue.h"
#include "Runtime/Serialization/PreloadManager.h"

#include <cstdint>

class Scene;

class LoadSceneOperation final : public PreloadManagerOperation
{
public:
    // mode: the runtime scene manager's load mode (0 single, 1 additive,
    // 2 first scene, 5 additive without managers; others load without
    // activation steps).
    LoadSceneOperation(const char* levelFile, Scene* scene, int mode, bool mustCompleteNextFrame);

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }

    void Perform() override;
    // As a plain load's integration; the first time it finishes after the
    // operation was performed it answers false once more, so the scene is
    // activated one step later.
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

    int GetLoadMode() const { return m_LoadMode; }
    const AwakeFromLoadQueue& GetAwakeQueue() const { return m_AwakeQueue; }

protected:
    ~LoadSceneOperation() override;

private:
    void IntegrateSingleScene(Scene& scene);
    void IntegrateAdditiveScene(Scene& scene);
    void IntegrateScene(Scene& scene);
    // Loading thread: closes the scene file and the shared-assets file unless
    // they were loaded as streams on purpose.
    void CloseSceneStreams();
    // The scene record while it still exists, else null.
    Scene* FindScene() const;

    LabelledString m_ScenePath;
    // Copied from the scene record so that the loading thread never reads
    // the record (a main-thread object).
    LabelledString m_SharedAssetsPath;
    std::int32_t m_SceneHandle;
    AwakeFromLoadQueue m_AwakeQueue{kMemSerialization};
    IntegrationQueue m_IntegrationQueue;
    int m_LoadMode;
    bool m_AllowSceneActivation = true;
    bool m_MustCompleteNextFrame = false;
    bool m_SlicedIntegrationFinished = false;
};

// The load of levelFile for the scene, with one reference for the caller.
// It neither queues itself nor changes the scene's state. Null when the
// allocation failed (reported by the memory manager).
PreloadManagerOperation* CreateLoadSceneOperation(const char* levelFile, Scene* scene, int mode,
                                                  bool mustCompleteNextFrame);
