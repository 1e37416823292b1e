#pragma once
// SubstanceSystem: the procedural-material service, as far as materials and
// loading reach it: the work counters that loading waits on (IsProcessing
// is true while any is positive), the processing queue that generation and
// link requests enter, the animated materials, and the main-thread step.
//
// The processing side that executes the queue is not built yet, so queued
// records wait in it; the main-thread step finishes pending loads, which
// have nothing else to wait for. GetSubstanceSystem answers null until a
// service is made (tests install one). Threads: the counters from any
// thread, everything else on the main thread.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ProceduralMaterial;
class ProceduralMaterialData;

// Command kinds; the processing side's records are 1, 3, 6, 8, 10 and 13.
enum class SubstanceCommandKind : std::int32_t
{
    RegisterHandleMaterial = 0,
    TrimPackageMemory = 1,
    ReportError = 2,
    LinkPending = 3,
    Nothing = 4,
    Start = 5,
    Compute = 6,
    QueueTrim = 7,
    AddPendingLink = 8,
    FinishAndRequeue = 9,
    ReleaseEngineHandle = 10,
    FinishComputation = 11,
    OutputReady = 12,
    WaitGpuFence = 13,
    DecrementPending = 14,
};

struct SubstanceCommand
{
    SubstanceCommandKind kind = SubstanceCommandKind::Nothing;
    ProceduralMaterialData* request = nullptr;
    std::int32_t materialInstanceID = 0;
};

// WaitForAll's progress record.
struct SubstanceProgress
{
    float* value = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
};

class SubstanceSystem
{
public:
    SubstanceSystem();
    virtual ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // FIXME: queued commands count toward IsProcessing once the processing
    // side runs them; until then nothing would ever lower them.
    bool IsProcessing() const { return m_PendingLoads.load() > 0 || m_QueuedWork.load() > 0; }
    // One main-thread step. flag: the preload step's shut-down bit. With no
    // processing side, a pending load has nothing left to wait for, so the
    // pending loads are finished here.
    virtual void Update(bool flag);
    // Blocks until IsProcessing is false, stepping the main thread.
    void WaitForAll(SubstanceProgress* progress = nullptr);
    // After the textures reloaded (master texture limit, device reset): the
    // generated textures unload and regenerate with the same two flags.
    virtual void ReloadAllTextures(bool unload, bool reload);

    // A generation (or, with requeue, a memory trim) for the material.
    // Raises when the material is frozen; broken materials do nothing.
    void QueueSubstance(ProceduralMaterial& material, bool requeue);
    // Queues the material for linking; true when it already was.
    bool QueueLink(ProceduralMaterial& material);
    void AddAnimatedMaterial(ProceduralMaterial& material);
    void RemoveAnimatedMaterial(std::int32_t instanceID);
    void UnregisterHandleMaterial(void* engineHandle, std::int32_t instanceID);

    void IncrementPendingLoads() { m_PendingLoads.fetch_add(1); }
    int GetPendingLoads() const { return m_PendingLoads.load(); }
    int GetPendingCommands() const { return m_PendingCommands.load(); }
    int GetLinkRequests() const { return m_LinkRequests.load(); }
    const std::vector<std::int32_t>& GetAnimatedMaterials() const { return m_AnimatedMaterials; }
    const dynamic_array<SubstanceCommand>& GetProcessingQueue() const { return m_ProcessingQueue; }

protected:
    void PushToProcessingQueue(const SubstanceCommand& command);

    std::atomic<int> m_PendingLoads{0};
    std::atomic<int> m_QueuedWork{0};
    std::atomic<std::int32_t> m_PendingCommands{0};
    std::atomic<std::int32_t> m_LinkRequests{0};
    dynamic_array<SubstanceCommand> m_ProcessingQueue;
    std::vector<std::int32_t> m_AnimatedMaterials;
};

// Null until a procedural-material system exists.
SubstanceSystem* GetSubstanceSystem();
// Installs a system (tests); null removes it. Must outlive its use.
void SetSubstanceSystem(SubstanceSystem* system);
