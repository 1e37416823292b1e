#pragma once
// The engine's adaptations of the GI kit's update manager: systems that
// mark their atlas textures changed after each output step, and the
// kit's worker threads built on the engine's threads and semaphores.
//
// The manager and its systems are made and freed through the kit's
// allocation entries. The thread group is driven by the kit's worker
// thread; its own workers each touch only their own record.

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct GIAtlasTextures;
class Semaphore;
class Thread;

class AtlasedSystem : public GIKit::CpuSystem
{
public:
    AtlasedSystem(const GIKit::InputWorkspace& workspace, const void* visibility) : GIKit::CpuSystem(workspace, visibility) {}
    // Gives back the two uses the runtime manager took for the outputs.
    ~AtlasedSystem() override;
    bool OutputStep() override;

    void SetAtlasTextures(GIAtlasTextures* record) { m_AtlasTextures = record; }
    GIAtlasTextures* GetAtlasTextures() const { return m_AtlasTextures; }

private:
    GIAtlasTextures* m_AtlasTextures = nullptr;
};

class HLRTManager : public GIKit::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const GIKit::UpdateManagerProperties& properties) : GIKit::MultithreadCpuUpdateManager(properties) {}
    void Release() override;
    void Update() override { GIKit::MultithreadCpuUpdateManager::Update(); }

protected:
    GIKit::BaseSystem* CreateSystem(const GIKit::InputWorkspace& workspace, const void* visibility) override;
};

class HLRTThreadGroup : public GIKit::IThreadGroup
{
public:
    explicit HLRTThreadGroup(int threadCount);
    void Release() override;
    ~HLRTThreadGroup() override;
    void Start() override;
    void Stop() override;
    int GetThreadCount() override { return m_ThreadCount; }
    void RunOnAllThreads(GIKit::ThreadTask* tasks) override;

    struct WorkerRecord
    {
        Thread* thread = nullptr;
        const GIKit::ThreadTask* task = nullptr;
        Semaphore* start = nullptr;
        Semaphore* done = nullptr;
    };

private:
    static void* WorkerLoop(void* userData);

    int m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<WorkerRecord*> m_Records;
};

HLRTManager* CreateHLRTManager(const GIKit::UpdateManagerProperties& properties);
// Threads are not started; the update manager starts them.
HLRTThreadGroup* CreateHLRTThreadGroup(int threadCount);
// max(1, min(cores, truncate(cores x clamp(usage / 100, 0, 1)))) in floats.
int CalculateGIWorkerThreadCount(int processorCount, int runtimeCPUUsage);
