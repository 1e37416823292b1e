#pragma once
// LoadOperation: loads a list of objects by instance id on the preload
// thread and integrates them on the main thread in slices: textures, meshes,
// animation clips and objects with asynchronous uploads while the rest still
// loads, everything else in awake order once the loading is done.
//
// Threads: Perform on the loading thread; the integration steps on the main
// thread (see PreloadManagerOperation). Created with CreateLoadOperation.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/IntegrationQueue.h"
#include "Runtime/Serialization/PreloadManager.h"

class LoadOperation final : public PreloadManagerOperation
{
public:
    // Ids of 0 and ids already loaded are skipped by the loading.
    LoadOperation(const int* instanceIDs, int count);

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

    IntegrationQueue& GetIntegrationQueue() { return m_IntegrationQueue; }

private:
    ~LoadOperation() override = default;

    dynamic_array<int> m_InstanceIDs{kMemThread};
    IntegrationQueue m_IntegrationQueue;
};

// Creates the operation (one reference for the caller) and enqueues it on
// the global preload manager.
LoadOperation* CreateLoadOperation(const int* instanceIDs, int count);
