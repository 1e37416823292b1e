/*
 * Loads the requested ids on the loading thread, feeding the integration queue as objects arrive,
 * then lets the main thread drain that queue in slices and free its blocks.
 */
#include "Runtime/Serialization/LoadOperation.h"

#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Substance/SubstanceSystem.h"

namespace
{
constexpr float kLoadedProgress = 0.9f;
} // namespace

LoadOperation::LoadOperation(const int* instanceIDs, int count)
{
    // A null list or a count of zero or less leaves the id list empty; Perform still runs, with
    // nothing requested.
    if (instanceIDs != nullptr && count > 0)
        m_InstanceIDs.assign(instanceIDs, instanceIDs + count);
}

void LoadOperation::Perform()
{
    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->IncrementPendingLoads();

    LoadProgress progress;
    progress.progress = &m_Progress;
    progress.maximum = kLoadedProgress;
    // LoadObjectsThreaded adds the number of ids to the total itself.
    progress.total = 0;
    m_IntegrationQueue.AttachTo(progress);

    PersistentManager& manager = GetPersistentManager();
    manager.LoadObjectsThreaded(m_InstanceIDs.data(), int(m_InstanceIDs.size()), progress);
    // Must follow the load, when the callback has recorded the ids it took early and the rest can
    // be filtered against them.
    m_IntegrationQueue.PostIntegrationIDs(manager);
    m_InstanceIDs = dynamic_array<int>(kMemThread);
    m_Progress = 1.0f;
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    return m_IntegrationQueue.IntegrateTimeSliced(budgetMs);
}

void LoadOperation::IntegrateMainThread()
{
    m_IntegrationQueue.FreeBlocks();
}

LoadOperation* CreateLoadOperation(const int* instanceIDs, int count)
{
    LoadOperation* operation = CreateAsyncOperation<LoadOperation>(kMemSerialization, instanceIDs, count);
    if (operation != nullptr)
        GetPreloadManager().Enqueue(operation);
    return operation;
}
