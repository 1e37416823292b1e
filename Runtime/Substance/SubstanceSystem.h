#pragma once
// SubstanceSystem: the procedural-material service. It owns the kit's engine
// context, keeps the work of every procedural material in two command
// queues, links the packages of newly loaded materials and computes one
// request at a time on its processing thread ("SubstanceProcessing"), and
// uploads the finished images into their textures once per frame from the
// main thread. Loading waits on it (IsProcessing counts the loaders' pending
// loads, queued commands, images awaiting upload and GPU fences).
//
// One instance, made with the first procedural material and ended with the
// procedural classes (GetSubstanceSystem answers null until then; the app,
// having none, never makes it). Tests may install their own. Threads: the
// counters from any thread; Update, WaitForAll and the queueing calls on the
// main thread; the processing side runs the handed-over buffer and posts
// results back under the processing lock.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Substance/SubstanceOutputImage.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class Image;
class ProceduralMaterial;
class ProceduralMaterialData;
class SubstanceLinkedData;
struct ProceduralOutputDesc;
namespace SubstanceKit
{
struct EngineContext;
struct EngineHandle;
struct ImageInput;
} // namespace SubstanceKit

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

// One record; its kind says which fields it carries. Copied by value.
struct SubstanceCommand
{
    SubstanceCommandKind kind = SubstanceCommandKind::Nothing;
    ProceduralMaterialData* request = nullptr;
    std::int32_t materialInstanceID = 0;
    std::int32_t textureInstanceID = 0;
    SubstanceKit::EngineHandle* engineHandle = nullptr;
    SubstanceOutputImage image;
    std::uint32_t value = 0; // error code, fence
    const char* message = nullptr;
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
    // Makes the kit's engine context; nothing runs until Start.
    SubstanceSystem();
    // Stops the processing side and frees every queued request and image.
    virtual ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // Runs the processing thread and queues the Start command.
    void Start();
    void Stop();

    bool IsProcessing() const;
    // The per-frame step; bit 0 of flag skips the `$time` step.
    virtual void Update(bool flag);
    // Blocks until IsProcessing is false; on the main thread it steps the
    // service meanwhile.
    void WaitForAll(SubstanceProgress* progress = nullptr);
    // After the textures reloaded: the generated textures unload and
    // regenerate with the same two flags.
    virtual void ReloadAllTextures(bool unload, bool reload);

    // A generation (or, with requeue, a memory trim) for the material.
    // Raises when the material is frozen; broken materials do nothing.
    void QueueSubstance(ProceduralMaterial& material, bool requeue);
    // Queues the material for linking; true when it already was.
    bool QueueLink(ProceduralMaterial& material);
    void PostToMainThread(const SubstanceCommand& command, bool takeLock);
    void ReportError(const char* message, std::int32_t materialInstanceID, std::uint32_t errorCode);
    void AcquireProcessingLock();
    void ReleaseProcessingLock();

    void ActivateBudget(SubstanceLinkedData* linkedData);
    void ApplyMemoryBudget(SubstanceLinkedData* linkedData, bool active, bool raiseLevel);
    void ReleaseEngineHandle(SubstanceKit::EngineHandle* handle);
    // The last reference of linked data went: it stops owning the budget
    // and its engine handle is released.
    void ForgetLinkedData(SubstanceLinkedData* linkedData);
    void AddAnimatedMaterial(ProceduralMaterial& material);
    void RemoveAnimatedMaterial(std::int32_t instanceID);
    void RegisterHandleMaterial(SubstanceKit::EngineHandle* handle, std::int32_t instanceID);
    void UnregisterHandleMaterial(SubstanceKit::EngineHandle* handle, std::int32_t instanceID);
    void ReleaseInputImages(SubstanceKit::EngineHandle* handle);
    // Output image memory under the Substance label; null (logged) when
    // refused. FreeImage gives it back.
    static void* OnMalloc(std::size_t size, std::size_t alignment);
    static void FreeImage(SubstanceOutputImage& image);
    void SetComputationOutputs(const std::map<std::int32_t, SubstanceOutputImage>& outputs);

    // The processing side's steps (public for the packing and cache code).
    void ExecuteCommands(dynamic_array<SubstanceCommand>& list);
    void LinkPending();
    void Compute(ProceduralMaterialData* request);
    ProceduralMaterial* FinishComputation(ProceduralMaterialData* request);
    void ServiceInputReadback();
    void TrimPackageMemory(ProceduralMaterialData* request);
    void PackSubstances(std::vector<ProceduralMaterialData*>& requests);

    SubstanceKit::EngineContext* GetEngineContext() const { return m_EngineContext; }
    std::map<std::uint32_t, ProceduralOutputDesc*>& GetOutputRecordsByUID() { return m_OutputRecordsByUID; }
    std::map<std::int32_t, SubstanceOutputImage>& GetComputedOutputs() { return m_ComputedOutputs; }
    ProceduralMaterialData* GetCurrentComputation() const { return m_CurrentComputation; }
    // The kit's image callback: the main thread decodes the texture.
    bool ReadBackInputImage(const void* record, SubstanceKit::ImageInput* image);

    // Counters and lists, for loading and tests.
    void IncrementPendingLoads() { m_PendingLoads.fetch_add(1); }
    int GetPendingLoads() const { return m_PendingLoads.load(); }
    int GetPendingCommands() const { return m_PendingCommands.load(); }
    int GetOutputsAwaitingUpload() const { return m_OutputsAwaitingUpload.load(); }
    int GetLinkRequests() const { return m_LinkRequests.load(); }
    bool IsStarted() const { return m_Started.load() != 0; }
    const std::vector<std::int32_t>& GetAnimatedMaterials() const { return m_AnimatedMaterials; }
    const dynamic_array<SubstanceCommand>& GetProcessingQueue() const { return m_ProcessingQueue; }
    std::size_t GetReadyMaterialCount() const { return m_ReadyOutputs.size(); }
    int GetProcessorUsage() const { return m_ProcessorUsage; }
    void SetProcessorUsage(int usage) { m_ProcessorUsage = usage; }
    // Blocks until the processing side has run what it was handed (tests
    // and tools that step the service by hand).
    void WaitForProcessingSide();
    // How many computations reached the kit (tests).
    int GetKitComputeCount() const { return m_KitComputeCount.load(); }
    void CountKitCompute() { m_KitComputeCount.fetch_add(1); }

private:
    static void* ProcessingThreadMain(void* userData);
    // On the main thread: whether its next Update moves work on by itself,
    // so that WaitForAll need not wait for the processing side.
    bool CanGoOnWithoutWaiting() const;
    void UploadReadyOutputs();
    void PushToProcessingQueue(const SubstanceCommand& command);
    static void TrimBuffer(dynamic_array<SubstanceCommand>& list);

    SubstanceKit::EngineContext* m_EngineContext = nullptr;
    std::map<std::uint32_t, ProceduralOutputDesc*> m_OutputRecordsByUID;
    Semaphore m_WorkAvailable;
    Semaphore m_LockReleased;
    std::atomic<std::int32_t> m_PendingCommands{0};
    std::atomic<std::int32_t> m_ConsumerBusy{0};
    dynamic_array<SubstanceCommand> m_ProcessingQueue;
    dynamic_array<SubstanceCommand> m_ProcessingBuffer;
    dynamic_array<SubstanceCommand> m_MainThreadList;
    std::atomic<std::int32_t> m_ProcessingLock{0};
    std::atomic<std::int32_t> m_LockWaiter{0};
    std::atomic<std::int32_t> m_LinkRequests{0};
    std::vector<ProceduralMaterialData*> m_PendingLinks;
    // Read by the main thread's progress while the processing side changes
    // the list.
    std::atomic<std::int32_t> m_PendingLinkCount{0};
    ProceduralMaterialData* m_CurrentComputation = nullptr;
    std::map<std::int32_t, SubstanceOutputImage> m_ComputedOutputs;
    std::atomic<std::int32_t> m_OutputsAwaitingUpload{0};
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, SubstanceOutputImage>>> m_ReadyOutputs;
    std::atomic<std::int32_t> m_FencesPending{0};
    std::atomic<std::int32_t> m_Started{0};

    // The texture-input read-back hand-shake: filled by the processing side,
    // served by the main thread. The flag's release store pairs with the
    // main thread's acquire exchange; served pairs the other way.
    struct InputReadback
    {
        std::int32_t materialInstanceID = 0;
        std::int32_t textureInstanceID = 0;
        Image* destination = nullptr;
        std::atomic<std::int32_t> requested{0};
        std::atomic<std::int32_t> served{0};
    } m_Readback;

    std::vector<std::int32_t> m_AnimatedMaterials;
    std::atomic<SubstanceLinkedData*> m_BudgetOwner{nullptr};
    int m_ProcessorUsage = 0;
    std::uint8_t m_Waiting = 0;
    Mutex m_HandleLock;
    std::map<SubstanceKit::EngineHandle*, std::set<std::int32_t>> m_MaterialsByHandle GUARDED_BY(m_HandleLock);
    std::atomic<int> m_PendingLoads{0};
    std::atomic<int> m_KitComputeCount{0};

    Thread m_Thread;
    std::atomic<bool> m_Quit{false};
    std::mutex m_IdleMutex;
    std::condition_variable m_IdleChanged;
    // Counts the processing side's ends of work and read-back requests,
    // under m_IdleMutex, so a waiter sees any since it looked.
    std::atomic<std::uint32_t> m_ProcessingEvents{0};
};

// Null until a procedural-material system exists.
SubstanceSystem* GetSubstanceSystem();
// Installs a system (tests); null removes it. Must outlive its use.
void SetSubstanceSystem(SubstanceSystem* system);
// The service of the first procedural material: made and started when
// there is none; DestroySubstanceSystem ends the one made here.
SubstanceSystem* GetOrCreateSubstanceSystem();
void DestroySubstanceSystem();
