/*
 * Runs substance generation on a processing thread while object access and texture uploads stay
 * with the main thread. Commands gather in m_ProcessingQueue; Update swaps that list into
 * m_ProcessingBuffer when the processing side is idle and wakes the thread, which works through it
 * with ExecuteCommands. Results come back through m_MainThreadList, guarded by the processing
 * lock, and the next Update that gets the lock runs them with the same switch and then uploads the
 * finished images. Materials travel as instance IDs plus separately allocated requests, so a
 * material may die while its work is under way. The atomic counters summed by IsProcessing span
 * these hand-overs, and WaitForAll depends on them to know when everything is done.
 */
#include "Runtime/Substance/SubstanceSystem.h"

#include "Platform/SubstanceKit/SubstanceKitEngine.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceLinkedData.h"
#include "Runtime/Substance/SubstanceRequests.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <chrono>

namespace
{
// Acquire pairs with the release store in SetSubstanceSystem: the loading
// thread reads it while the main thread installs a test system.
std::atomic<SubstanceSystem*> s_System{nullptr};
// The one GetOrCreateSubstanceSystem made; main thread.
SubstanceSystem* s_Created = nullptr;

// Buffers that held this many records or more are freed after a run.
constexpr std::size_t kTrimRecords = 33;
// Counts materials, not textures: one material's outputs are uploaded together, however many there
// are.
constexpr int kMaxUploadsPerFrame = 40;

bool IsPlayingWith(const ProceduralMaterialData& data, ProceduralLoadingBehavior behavior)
{
    return IsPlaying() && data.GetLoadingBehavior() == behavior;
}

bool LoadsNothing(const ProceduralMaterialData& data)
{
    return data.GetLoadingBehavior() == ProceduralLoadingBehavior::LoadNothing ||
           data.GetLoadingBehavior() == ProceduralLoadingBehavior::LoadNothingCached;
}

// Commands and lists keep instance IDs instead of pointers, because the object may be destroyed
// between queueing and execution. Callers therefore test the result for null each time.
template <class T>
T* AliveByID(std::int32_t instanceID)
{
    return ObjectCast<T>(FindObjectInIDMap(instanceID));
}

// Memory the kit gets here carries kMemSubstance, the label FreeImage later frees finished pixels
// under; the two must stay the same.
void* KitAllocate(std::size_t size, std::size_t alignment)
{
    return SubstanceSystem::OnMalloc(size, alignment);
}

// The kit hands each finished output over by its linked UID.
void KitOutputCompleted(SubstanceKit::EngineHandle*, std::uint32_t outputUID, const SubstanceKit::OutputImage& image,
                        void* user)
{
    auto* system = static_cast<SubstanceSystem*>(user);
    SubstanceOutputImage output;
    output.pixels = image.pixels;
    output.width = image.width;
    output.height = image.height;
    output.format = image.format;
    output.mipCount = image.mipCount;
    // From here on the pixels belong to this side. An output whose UID has no record has nowhere
    // to go, so its image is freed at once instead of being stored.
    auto record = system->GetOutputRecordsByUID().find(outputUID);
    if (record == system->GetOutputRecordsByUID().end())
    {
        SubstanceSystem::FreeImage(output);
        return;
    }
    std::map<std::int32_t, SubstanceOutputImage>& computed = system->GetComputedOutputs();
    // The map holds one image per texture. If the kit delivers the same output twice in a run, the
    // earlier pixels are freed before the new ones overwrite the entry, or they would leak.
    auto previous = computed.find(record->second->textureInstanceID);
    if (previous != computed.end())
        SubstanceSystem::FreeImage(previous->second);
    computed[record->second->textureInstanceID] = output;
}

bool KitInputImage(SubstanceKit::EngineHandle*, std::uint32_t, const void* record, SubstanceKit::ImageInput* image,
                   void* user)
{
    return static_cast<SubstanceSystem*>(user)->ReadBackInputImage(record, image);
}
} // namespace

// Sets up the events and the engine context but starts no thread; Start does that. The kit keeps
// this object's address as its callback user pointer, so the object must stay where it is for as
// long as the context lives.
SubstanceSystem::SubstanceSystem()
    : m_ProcessingQueue(kMemSubstance), m_ProcessingBuffer(kMemSubstance), m_MainThreadList(kMemSubstance)
{
    m_WorkAvailable.Create();
    m_LockReleased.Create();
    SubstanceKit::EngineCallbacks callbacks;
    callbacks.allocate = &KitAllocate;
    callbacks.outputCompleted = &KitOutputCompleted;
    callbacks.inputImage = &KitInputImage;
    callbacks.user = this;
    if (SubstanceKit::CreateEngineContext(callbacks, &m_EngineContext) != SubstanceKit::kKitOk)
        m_EngineContext = nullptr;
}

SubstanceSystem::~SubstanceSystem()
{
    // The thread has to be gone before the lists are walked, because no lock is taken below. It
    // quits either before touching its buffer or after finishing and clearing it, so whatever is
    // still listed was never executed and still owns its request, image or engine handle.
    Stop();
    for (dynamic_array<SubstanceCommand>* list : {&m_ProcessingQueue, &m_ProcessingBuffer, &m_MainThreadList})
    {
        for (SubstanceCommand& command : *list)
        {
            DestroySubstanceRequest(command.request);
            if (command.kind == SubstanceCommandKind::OutputReady)
                FreeImage(command.image);
            if (command.kind == SubstanceCommandKind::ReleaseEngineHandle)
                SubstanceKit::ReleaseEngineHandle(command.engineHandle);
        }
        list->clear();
    }
    for (ProceduralMaterialData* request : m_PendingLinks)
        DestroySubstanceRequest(request);
    for (auto& [material, images] : m_ReadyOutputs)
    {
        for (auto& [texture, image] : images)
            FreeImage(image);
    }
    for (auto& [texture, image] : m_ComputedOutputs)
        FreeImage(image);
    // Comes after the loop above, so queued engine handles are released while their context still
    // exists.
    SubstanceKit::ReleaseEngineContext(m_EngineContext);
    m_WorkAvailable.Destroy();
    m_LockReleased.Destroy();
}

// A second call leaves a running thread alone and only queues another Start command. m_Started
// turns 1 when the processing side executes that command, which needs an Update to hand it over;
// until then Compute turns requests away.
void SubstanceSystem::Start()
{
    if (!m_Thread.IsRunning())
    {
        m_Quit.store(false);
        m_Thread.SetName("SubstanceProcessing");
        m_Thread.Run(&ProcessingThreadMain, this);
    }
    PushToProcessingQueue(SubstanceCommand{SubstanceCommandKind::Start});
}

void SubstanceSystem::Stop()
{
    if (!m_Thread.IsRunning())
        return;
    // Set before the signals, so the thread finds it when it wakes. The thread may be asleep on
    // either event: m_WorkAvailable between batches, or m_LockReleased while waiting for the lock
    // or for a read-back. Both are signalled, or WaitForExit could hang.
    m_Quit.store(true);
    m_WorkAvailable.Signal();
    // A read-back the processing side still waits for is never served now.
    m_Readback.served.store(1, std::memory_order_release);
    m_LockReleased.Signal();
    m_Thread.WaitForExit(ThreadQuitMode::JustWait);
}

void* SubstanceSystem::ProcessingThreadMain(void* userData)
{
    auto* system = static_cast<SubstanceSystem*>(userData);
    for (;;)
    {
        system->m_WorkAvailable.WaitForSignal();
        if (system->m_Quit.load())
            break;
        // The commands take the processing lock themselves when they post.
        system->ExecuteCommands(system->m_ProcessingBuffer);
        {
            // The busy mark and the event count change under m_IdleMutex, so a waiter cannot test
            // its condition, miss this change and then sleep through the notification.
            std::lock_guard<std::mutex> lock(system->m_IdleMutex);
            // Release pairs with the main thread's acquire exchange in Update.
            system->m_ConsumerBusy.store(0, std::memory_order_release);
            system->m_ProcessingEvents.fetch_add(1, std::memory_order_relaxed);
        }
        system->m_IdleChanged.notify_all();
    }
    return nullptr;
}

// Blocks until the batch already handed over is finished, or until quitting. Commands still in
// m_ProcessingQueue are not waited for, since nothing here hands them over. A plain wait for idle
// would deadlock with a computation that needs a texture input, so read-back requests also end the
// wait and are served in between.
void SubstanceSystem::WaitForProcessingSide()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_IdleMutex);
            m_IdleChanged.wait(lock, [this] {
                return m_ConsumerBusy.load(std::memory_order_acquire) == 0 || m_Quit.load() ||
                       m_Readback.requested.load(std::memory_order_acquire) != 0;
            });
            if (m_ConsumerBusy.load(std::memory_order_acquire) == 0 || m_Quit.load())
                return;
        }
        // The processing side waits for a texture input only this thread
        // can decode.
        ServiceInputReadback();
    }
}

// Mirrors the conditions under which the next Update makes progress by itself: a queue it can hand
// over at once, or outputs it can upload.
bool SubstanceSystem::CanGoOnWithoutWaiting() const
{
    const bool handOver = !m_ProcessingQueue.empty() && m_Thread.IsRunning() &&
                          m_ConsumerBusy.load(std::memory_order_acquire) == 0;
    return handOver || !m_ReadyOutputs.empty();
}

// A command is counted out after it has run, and anything it posts is counted in during the run. A
// chain such as LinkPending, FinishAndRequeue, Compute therefore never lets the command count
// touch zero between its links.
bool SubstanceSystem::IsProcessing() const
{
    return m_PendingLoads.load() > 0 || m_PendingCommands.load() > 0 || m_OutputsAwaitingUpload.load() > 0 ||
           m_FencesPending.load() > 0;
}

// Takes no lock: the queue belongs to the side that runs Update, and the processing side sees its
// contents only after the swap there. The count rises first, so a queued command is never missing
// from IsProcessing.
void SubstanceSystem::PushToProcessingQueue(const SubstanceCommand& command)
{
    m_PendingCommands.fetch_add(1);
    m_ProcessingQueue.push_back(command);
}

void SubstanceSystem::TrimBuffer(dynamic_array<SubstanceCommand>& list)
{
    // Read before clear, which sets the size to zero. A run of 32 records keeps its capacity for
    // the next one; a run of 33 gives it back.
    const bool burst = list.size() >= kTrimRecords;
    list.clear();
    if (burst)
        list.shrink_to_fit();
}

// The lock does not nest: a thread that already holds it would wait here forever. A wake-up is
// only a hint, because m_LockReleased is also signalled for read-backs and by Stop, so the loop
// tries the exchange again after each one.
void SubstanceSystem::AcquireProcessingLock()
{
    for (;;)
    {
        std::int32_t expected = 0;
        if (m_ProcessingLock.compare_exchange_strong(expected, 1))
            return;
        m_LockWaiter.store(1);
        // The releaser signals only when it sees the waiter mark; check
        // again first so a release between the two steps is not missed.
        expected = 0;
        if (m_ProcessingLock.compare_exchange_strong(expected, 1))
            return;
        m_LockReleased.WaitForSignal();
    }
}

// Call only while holding the lock; otherwise the loop spins until somebody takes it. A failed
// exchange writes the value it saw into held, hence the reset. The lock is freed before the waiter
// mark is tested: the acquirer marks first and then tries again, so at least one of the two
// notices the other.
void SubstanceSystem::ReleaseProcessingLock()
{
    std::int32_t held = 1;
    while (!m_ProcessingLock.compare_exchange_weak(held, 0))
        held = 1;
    std::int32_t waiting = 1;
    if (m_LockWaiter.compare_exchange_strong(waiting, 0))
        m_LockReleased.Signal();
}

// Pass true unless the lock is already held, as it is for the batch Compute posts at its end. The
// command is counted before it is listed, so a waiter cannot see zero while it is on its way.
void SubstanceSystem::PostToMainThread(const SubstanceCommand& command, bool takeLock)
{
    if (takeLock)
        AcquireProcessingLock();
    m_PendingCommands.fetch_add(1);
    m_MainThreadList.push_back(command);
    if (takeLock)
        ReleaseProcessingLock();
}

// The log entry is written when the command runs, because the material's name has to be looked up
// from its ID there. If the material is gone by then, the entry says INVALID and carries instance
// ID 0.
void SubstanceSystem::ReportError(const char* message, std::int32_t materialInstanceID, std::uint32_t errorCode)
{
    SubstanceCommand command{SubstanceCommandKind::ReportError};
    command.materialInstanceID = materialInstanceID;
    command.value = errorCode;
    command.message = message;
    PostToMainThread(command, true);
}

// Serves both directions: the processing thread passes m_ProcessingBuffer, and Update passes
// m_MainThreadList while holding the processing lock. The list decides which thread a command runs
// on, so kinds that touch materials or m_ReadyOutputs must be posted to the main thread, and slow
// kinds such as Compute must be queued for the processing side.
void SubstanceSystem::ExecuteCommands(dynamic_array<SubstanceCommand>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        // By value: a command may post into another list, never this one.
        const SubstanceCommand command = list[i];
        switch (command.kind)
        {
        case SubstanceCommandKind::RegisterHandleMaterial:
            RegisterHandleMaterial(command.engineHandle, command.materialInstanceID);
            break;
        case SubstanceCommandKind::TrimPackageMemory: TrimPackageMemory(command.request); break;
        case SubstanceCommandKind::ReportError:
        {
            ProceduralMaterial* material = AliveByID<ProceduralMaterial>(command.materialInstanceID);
            ReportLogEntry(Format("%s Material(%s) Error Code (%u)", command.message,
                                  material != nullptr ? material->GetName() : "INVALID", command.value)
                               .c_str(),
                           0, __FILE__, __LINE__, kLogModeError, material != nullptr ? material->GetInstanceID() : 0);
            break;
        }
        case SubstanceCommandKind::LinkPending: LinkPending(); break;
        case SubstanceCommandKind::Start:
        {
            std::int32_t started = m_Started.load();
            while (!m_Started.compare_exchange_weak(started, 1))
            {
            }
            break;
        }
        case SubstanceCommandKind::Compute: Compute(command.request); break;
        case SubstanceCommandKind::QueueTrim:
            if (ProceduralMaterial* material = AliveByID<ProceduralMaterial>(command.materialInstanceID);
                material != nullptr && !material->GetSubstanceData().HasFlag(kSubstanceFrozen))
                QueueSubstance(*material, true);
            break;
        case SubstanceCommandKind::AddPendingLink:
            m_PendingLinks.push_back(command.request);
            m_PendingLinkCount.store(std::int32_t(m_PendingLinks.size()));
            break;
        case SubstanceCommandKind::FinishAndRequeue:
            // A material frozen meanwhile raises from QueueSubstance: not
            // here, under the processing lock, where nothing catches it.
            if (ProceduralMaterial* material = FinishComputation(command.request);
                material != nullptr && !material->GetSubstanceData().HasFlag(kSubstanceFrozen))
                QueueSubstance(*material, false);
            break;
        case SubstanceCommandKind::ReleaseEngineHandle: SubstanceKit::ReleaseEngineHandle(command.engineHandle); break;
        case SubstanceCommandKind::FinishComputation: FinishComputation(command.request); break;
        case SubstanceCommandKind::OutputReady:
            // Ownership of the pixels passes from the command to m_ReadyOutputs, and
            // UploadReadyOutputs frees them. The awaiting count rises before this command is
            // counted out below, so IsProcessing stays true in between.
            m_ReadyOutputs[command.materialInstanceID].emplace_back(command.textureInstanceID, command.image);
            m_OutputsAwaitingUpload.fetch_add(1);
            break;
        case SubstanceCommandKind::WaitGpuFence:
            // Blocks the processing thread, not the frame. The pending count falls even without a
            // device, or WaitForAll would never end.
            if (GfxDevice* device = GetGfxDevice())
                device->WaitOnCPUFence(command.value);
            m_FencesPending.fetch_sub(1);
            break;
        case SubstanceCommandKind::DecrementPending:
            if (ProceduralMaterial* material = AliveByID<ProceduralMaterial>(command.materialInstanceID))
                material->DecrementPendingGenerations();
            break;
        case SubstanceCommandKind::Nothing:
        default: break;
        }
        m_PendingCommands.fetch_sub(1);
    }
    TrimBuffer(list);
}

// Driven once per frame by the main thread, and repeatedly by WaitForAll. A true flag skips the
// animated materials and nothing else.
void SubstanceSystem::Update(bool flag)
{
    // The loads' own work is in the queues by now; they wait on that.
    m_PendingLoads.store(0);

    // 1. Link requests become one LinkPending.
    if (m_LinkRequests.exchange(0) > 0)
        PushToProcessingQueue(SubstanceCommand{SubstanceCommandKind::LinkPending});

    // 2. The main-thread list, when the processing side does not hold it.
    std::int32_t free = 0;
    // A single try, never a wait: if the processing side is posting right now, the list is left
    // for the next Update and the frame does not stall.
    if (m_ProcessingLock.compare_exchange_strong(free, 1))
    {
        ExecuteCommands(m_MainThreadList);
        ReleaseProcessingLock();
    }

    // 3. Hand the queue over.
    std::int32_t idle = 0;
    if (!m_ProcessingQueue.empty() && m_Thread.IsRunning() &&
        m_ConsumerBusy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel))
    {
        // Winning the exchange means the processing side is idle and has emptied its buffer, so
        // the swap hands over the filled queue and gets an empty one back. The busy mark also
        // keeps a second swap from happening while the thread reads the buffer.
        m_ProcessingQueue.swap(m_ProcessingBuffer);
        m_WorkAvailable.Signal();
    }

    // 4. A texture input the processing side waits for.
    ServiceInputReadback();

    // 5. Animated materials follow the game time.
    TimeManager* timeManager = GetTimeManager();
    // WaitForAll sets m_Waiting so that its own calls to Update do not animate materials; each
    // animated step could queue new work and keep the wait from ending.
    if (m_Waiting == 0 && !flag && IsPlaying() && timeManager != nullptr)
    {
        const float time = float(timeManager->GetCurTime());
        // Dead materials are dropped on the way, and the index moves on only for survivors. With
        // IDs 5, 7, 9 and 7 dead, the erase at index 1 moves 9 there and the next turn visits it.
        for (std::size_t i = 0; i < m_AnimatedMaterials.size();)
        {
            if (ProceduralMaterial* material = AliveByID<ProceduralMaterial>(m_AnimatedMaterials[i]))
            {
                // A frozen material's generation raises; the frame goes on.
                if (!material->GetSubstanceData().HasFlag(kSubstanceFrozen))
                    material->UpdateAnimation(time);
                ++i;
            }
            else
            {
                m_AnimatedMaterials.erase(m_AnimatedMaterials.begin() + std::ptrdiff_t(i));
            }
        }
    }

    // 6 and 7.
    UploadReadyOutputs();
}

void SubstanceSystem::UploadReadyOutputs()
{
    // Fixed before the loop, which erases entries as it goes. With 50 materials ready, 40 are
    // uploaded in this frame and 10 are left for the next.
    const int count = std::min<int>(int(m_ReadyOutputs.size()), kMaxUploadsPerFrame);
    for (int n = 0; n < count; ++n)
    {
        auto entry = m_ReadyOutputs.begin();
        std::vector<std::pair<std::int32_t, SubstanceOutputImage>>& images = entry->second;
        ProceduralMaterial* material = AliveByID<ProceduralMaterial>(entry->first);
        if (material != nullptr)
        {
            for (auto& [textureID, image] : images)
            {
                if (ProceduralTexture* texture = AliveByID<ProceduralTexture>(textureID))
                    texture->UploadSubstanceOutput(image);
                m_OutputsAwaitingUpload.fetch_sub(1);
            }
            ProceduralMaterialData& data = material->GetSubstanceData();
            // Gives back the user count this material held on its linked data. The flag is cleared
            // with it, so the same hold cannot be subtracted twice.
            if (data.HasFlag(kSubstanceLinkedDataUser))
            {
                data.m_Flags &= ~kSubstanceLinkedDataUser;
                if (SubstanceLinkedData* linked = data.GetLinkedData())
                    linked->m_Users.fetch_sub(1);
            }
            material->DecrementPendingGenerations();
        }
        else
        {
            m_OutputsAwaitingUpload.fetch_sub(std::int32_t(images.size()));
        }
        // Pixels are freed whether or not they were uploaded, including those of dead textures and
        // materials. The entry is erased last, because images refers into it.
        for (auto& [textureID, image] : images)
            FreeImage(image);
        m_ReadyOutputs.erase(entry);
    }
    // One fence covers a whole burst: it is queued by the pass that uploads the last awaiting
    // output, not by each pass. The fence is counted as pending before the command is queued, and
    // without a device the command still goes out with value 0, so the count is brought down
    // again.
    if (count > 0 && m_OutputsAwaitingUpload.load() == 0)
    {
        GfxDevice* device = GetGfxDevice();
        m_FencesPending.fetch_add(1);
        SubstanceCommand command{SubstanceCommandKind::WaitGpuFence};
        command.value = device != nullptr ? device->InsertCPUFence() : 0;
        PushToProcessingQueue(command);
    }
}

// On the main thread this drives the work itself by calling Update. On another thread it only
// watches the counters, and the main thread must keep updating for the wait to end.
void SubstanceSystem::WaitForAll(SubstanceProgress* progress)
{
    m_Waiting = 1;
    std::int32_t count = m_PendingLinkCount.load();
    if (progress != nullptr)
        progress->total += float(count);
    const bool mainThread = CurrentThread::IsMainThread();
    while (IsProcessing())
    {
        // Taken before the hand-over, so an end of work that follows it
        // wakes the wait below.
        const std::uint32_t seen = m_ProcessingEvents.load(std::memory_order_relaxed);
        if (mainThread)
            Update(false);
        if (progress != nullptr)
        {
            const std::int32_t now = m_PendingLinkCount.load();
            // Progress counts links that went away since the last look. If 4 links were pending,
            // total is 4; once the count reads 0, done rises to 4 and value becomes scale. A total
            // of zero reports 1 at once, which also avoids the division.
            progress->done = std::min(progress->done + float(count - now), progress->total);
            if (progress->value != nullptr)
                *progress->value = progress->total == 0.0f ? 1.0f : progress->done * progress->scale / progress->total;
            count = now;
        }
        // At most a millisecond, as a poll would, but the processing side
        // ending its work or asking for a read-back wakes it at once. Work
        // this thread's next Update goes on with at once (commands queued
        // while the processing side is idle, such as the fence the uploads
        // just queued, or outputs left to upload) is not waited for: no
        // event would end that wait but the timeout.
        if (IsProcessing() && !(mainThread && CanGoOnWithoutWaiting()))
        {
            std::unique_lock<std::mutex> lock(m_IdleMutex);
            m_IdleChanged.wait_for(lock, std::chrono::milliseconds(1), [&] {
                return m_ProcessingEvents.load(std::memory_order_relaxed) != seen || m_Quit.load();
            });
        }
    }
    m_Waiting = 0;
}

void SubstanceSystem::ReloadAllTextures(bool unload, bool reload)
{
    ProceduralMaterial::RebuildAll(unload, reload);
}

// Queues a generation, or with requeue set a memory trim, for a material that already has an
// engine handle. A material without one is sent to QueueLink instead; after linking,
// FinishAndRequeue calls back here and finds the handle. A frozen material raises in CheckFrozen,
// so callers that cannot let that escape test kSubstanceFrozen first.
void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool requeue)
{
    ProceduralMaterialData& data = material.GetSubstanceData();
    if (data.HasFlag(kSubstanceBroken))
        return;
    material.CheckFrozen("QueueSubstance");
    const std::int32_t id = material.GetInstanceID();
    SubstanceLinkedData* linked = data.GetLinkedData();
    if (linked != nullptr && linked->m_EngineHandle != nullptr)
    {
        SubstanceCommandKind kind = SubstanceCommandKind::Compute;
        if (requeue)
        {
            ReleaseInputImages(linked->m_EngineHandle);
            // The trim acts on linked data, which several materials can share, so one queued trim
            // is enough for all of them. The match is therefore on the linked data and not on the
            // material ID.
            for (const SubstanceCommand& command : m_ProcessingQueue)
            {
                if (command.kind == SubstanceCommandKind::TrimPackageMemory && command.request != nullptr &&
                    command.request->GetLinkedData() == linked)
                    return;
            }
            kind = SubstanceCommandKind::TrimPackageMemory;
        }
        else
        {
            // Only commands not yet handed over can be merged; a request the processing side
            // already has must not be touched, and a new one is queued behind it.
            for (const SubstanceCommand& command : m_ProcessingQueue)
            {
                if (command.kind == SubstanceCommandKind::Compute && command.request != nullptr &&
                    command.request->m_MaterialInstanceID == id)
                {
                    // One computation with the newest inputs serves both.
                    ProceduralMaterialData::CopyForRequest(*command.request, material);
                    // Two generations were asked for but one will run, so the surplus pending
                    // count is given back here.
                    material.DecrementPendingGenerations();
                    return;
                }
            }
        }
        ProceduralMaterialData* request = CreateSubstanceRequest(material);
        if (request == nullptr)
            return;
        SubstanceCommand command{kind, request, id};
        PushToProcessingQueue(command);
        return;
    }
    // Set before QueueLink copies the material, because LinkPending tests the flag on the copy.
    // Without it, a material that loads nothing would be linked during play and then not
    // generated.
    if (IsPlaying() && LoadsNothing(data))
        data.m_Flags |= kSubstanceGenerateAfterLink;
    if (QueueLink(material) && !IsPlayingWith(data, ProceduralLoadingBehavior::BakeAndDiscard))
        material.DecrementPendingGenerations();
}

// True means just one thing: a link for this material was already waiting in the queue. A link
// queued by this call returns false, and so do a broken material, one already linked and a failed
// allocation.
bool SubstanceSystem::QueueLink(ProceduralMaterial& material)
{
    const ProceduralMaterialData& data = material.GetSubstanceData();
    if (data.HasFlag(kSubstanceBroken) || data.GetLinkedData() != nullptr)
        return false;
    const std::int32_t id = material.GetInstanceID();
    for (const SubstanceCommand& command : m_ProcessingQueue)
    {
        if (command.kind == SubstanceCommandKind::AddPendingLink && command.materialInstanceID == id)
            return true;
    }
    ProceduralMaterialData* request = CreateSubstanceRequest(material);
    if (request == nullptr)
        return false;
    PushToProcessingQueue(SubstanceCommand{SubstanceCommandKind::AddPendingLink, request, id});
    m_LinkRequests.fetch_add(1);
    return false;
}

// Links every request gathered so far in one PackSubstances call, then sends each back to the main
// thread in a command that takes over its ownership. This is why the list is cleared at the end
// without destroying anything.
void SubstanceSystem::LinkPending()
{
    if (m_PendingLinks.empty())
        return;
    PackSubstances(m_PendingLinks);
    bool requeued = false;
    for (ProceduralMaterialData* request : m_PendingLinks)
    {
        // Requests left alone only have their result applied. The others are also queued for
        // generation. Outside play mode a material that loads nothing is generated too; during
        // play it needs kSubstanceGenerateAfterLink.
        const bool leftAlone = request->HasFlag(kSubstanceBroken) ||
                               (IsPlaying() && LoadsNothing(*request) && !request->HasFlag(kSubstanceGenerateAfterLink));
        if (!leftAlone && !LoadsNothing(*request))
            requeued = true;
        PostToMainThread(SubstanceCommand{leftAlone ? SubstanceCommandKind::FinishComputation
                                                    : SubstanceCommandKind::FinishAndRequeue,
                                          request, request->m_MaterialInstanceID},
                         true);
    }
    if (requeued)
    {
        SubstanceCommand trim{SubstanceCommandKind::QueueTrim};
        trim.materialInstanceID = m_PendingLinks.back()->m_MaterialInstanceID;
        PostToMainThread(trim, true);
    }
    m_PendingLinks.clear();
    m_PendingLinkCount.store(0);
}

void SubstanceSystem::Compute(ProceduralMaterialData* request)
{
    const std::int32_t materialID = request->m_MaterialInstanceID;
    if (m_Started.load() < 1)
    {
        SubstanceCommand command{SubstanceCommandKind::DecrementPending};
        command.materialInstanceID = materialID;
        PostToMainThread(command, false);
        DestroySubstanceRequest(request);
        return;
    }
    // The kit calls ReadBackInputImage from inside the computation, and this pointer is how that
    // call learns which request it serves. It is null between computations.
    m_CurrentComputation = request;
    // A run that produced nothing leaves its images in the map, so they are freed here before the
    // next run fills it.
    for (auto& [texture, image] : m_ComputedOutputs)
        FreeImage(image);
    m_ComputedOutputs.clear();
    const bool produced = ProceduralMaterialData::StartComputation(*request, m_ComputedOutputs);

    // One hold of the lock covers the finish command and all outputs, so Update sees either none
    // of them or the complete set. The finish command goes first, so the computed data is applied
    // to the material before its textures are uploaded.
    AcquireProcessingLock();
    PostToMainThread(SubstanceCommand{SubstanceCommandKind::FinishComputation, request, materialID}, false);
    if (produced)
    {
        for (auto& [textureID, image] : m_ComputedOutputs)
        {
            SubstanceCommand ready{SubstanceCommandKind::OutputReady};
            ready.materialInstanceID = materialID;
            ready.textureInstanceID = textureID;
            ready.image = image;
            PostToMainThread(ready, false);
        }
        // Cleared without freeing: the posted commands own these pixels now.
        m_ComputedOutputs.clear();
    }
    else
    {
        // No upload will follow to lower the material's pending count, so a command does it
        // instead.
        SubstanceCommand command{SubstanceCommandKind::DecrementPending};
        command.materialInstanceID = materialID;
        PostToMainThread(command, false);
    }
    ReleaseProcessingLock();
    m_CurrentComputation = nullptr;
}

// Applies the result if the material still exists and destroys the request in either case, so the
// caller must not use it afterwards. The return value is the live material, or null, which
// FinishAndRequeue uses to decide whether to go on.
ProceduralMaterial* SubstanceSystem::FinishComputation(ProceduralMaterialData* request)
{
    ProceduralMaterial* material = AliveByID<ProceduralMaterial>(request->m_MaterialInstanceID);
    if (material != nullptr)
    {
        material->ApplyComputedData(*request);
        if (SubstanceLinkedData* linked = material->GetSubstanceData().GetLinkedData())
            RegisterHandleMaterial(linked->m_EngineHandle, material->GetInstanceID());
    }
    DestroySubstanceRequest(request);
    return material;
}

// The request serves only to carry the linked data across threads. The inactive budget is applied
// to it, and the request is destroyed even when there is nothing to trim.
void SubstanceSystem::TrimPackageMemory(ProceduralMaterialData* request)
{
    if (request != nullptr && request->GetLinkedData() != nullptr)
        ApplyMemoryBudget(request->GetLinkedData(), false, false);
    DestroySubstanceRequest(request);
}

// Called by the kit on the processing side in the middle of a computation. It fills in m_Readback,
// raises the request and sleeps until ServiceInputReadback or Stop marks it served. The record
// given to the kit points into input->image, so that image must stay alive while the kit reads
// from it.
bool SubstanceSystem::ReadBackInputImage(const void* record, SubstanceKit::ImageInput* image)
{
    auto* input = static_cast<SubstanceInputImage*>(const_cast<void*>(record));
    ProceduralMaterialData* request = m_CurrentComputation;
    if (input == nullptr || request == nullptr || m_Quit.load())
        return false;
    input->image = std::make_unique<Image>();
    m_Readback.materialInstanceID = request->m_MaterialInstanceID;
    m_Readback.textureInstanceID = input->textureInstanceID;
    m_Readback.destination = input->image.get();
    m_Readback.served.store(0, std::memory_order_relaxed);
    // Release pairs with the acquire exchange in ServiceInputReadback.
    {
        std::lock_guard<std::mutex> lock(m_IdleMutex);
        m_Readback.requested.store(1, std::memory_order_release);
        m_ProcessingEvents.fetch_add(1, std::memory_order_relaxed);
    }
    m_IdleChanged.notify_all();
    // Loops because m_LockReleased is shared with the processing lock, and a signal for that must
    // not be taken for a finished read-back.
    while (m_Readback.served.load(std::memory_order_acquire) == 0)
        m_LockReleased.WaitForSignal();
    // Stop marks the read-back served without filling the image, which shows up here as missing
    // pixel data.
    if (input->image->GetImageData() == nullptr)
        return false;
    input->record = SubstanceKit::ImageInput{input->image->GetWidth(), input->image->GetHeight(),
                                             input->image->GetImageData()};
    *image = input->record;
    return true;
}

// Main-thread half of ReadBackInputImage. The exchange from 1 to 0 claims a request exactly once
// and makes the fields written before it visible; with nothing requested it costs one failed
// exchange per Update.
void SubstanceSystem::ServiceInputReadback()
{
    std::int32_t requested = 1;
    if (!m_Readback.requested.compare_exchange_strong(requested, 0, std::memory_order_acquire))
        return;
    Image& destination = *m_Readback.destination;
    auto* texture = ObjectCast<Texture>(DereferenceInstanceID(m_Readback.textureInstanceID));
    bool copied = false;
    if (texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
    {
        destination.SetDimensions(texture->GetDataWidth(), texture->GetDataHeight(), TextureFormat::RGBA32, true);
        copied = texture->ExtractImage(&destination, 0, false, 0);
    }
    if (copied)
    {
        if (texture->GetUsageMode() == 3)
            destination.UnpackNormalMap();
        destination.FlipVertically();
    }
    else
    {
        ProceduralMaterial* material = AliveByID<ProceduralMaterial>(m_Readback.materialInstanceID);
        const char* name = material != nullptr ? material->GetName() : "";
        auto* texture2D = ObjectCast<Texture2D>(texture);
        // Chooses the message: pixel data that is present but could not be extracted points to the
        // format, while absent data means the texture is not in memory.
        const bool inMemory = texture2D != nullptr && texture2D->GetPixelData() != nullptr;
        ReportLogEntry(
            Format(inMemory ? "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you "
                              "should switch it to RAW, then reimport the material"
                            : "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport",
                   name)
                .c_str(),
            0, __FILE__, __LINE__, kLogModeError, m_Readback.textureInstanceID);
        if (destination.GetImageData() == nullptr)
        {
            // The processing side still needs an image to go on with, so a red one stands in. Each
            // missing dimension becomes 1: a null texture gives 1 by 1, and a width of 256 with a
            // height of 0 gives 256 by 1.
            const int width = texture != nullptr && texture->GetDataWidth() > 0 ? texture->GetDataWidth() : 1;
            const int height = texture != nullptr && texture->GetDataHeight() > 0 ? texture->GetDataHeight() : 1;
            destination.SetDimensions(width, height, TextureFormat::RGBA32, true);
        }
        destination.ClearImage(ColorRGBA32(255, 0, 0, 255), 3);
    }
    // Release, so the pixels written above are visible to the processing side once it reads the
    // mark. It has to come before the signal, or the woken side could find the mark unset and go
    // back to sleep.
    m_Readback.served.store(1, std::memory_order_release);
    m_LockReleased.Signal();
}

// Keeps one linked data at its active budget: the previous owner is put back on its inactive one
// first. An owner with the same engine handle is skipped, since both calls would set the same
// handle and the second replaces the first anyway.
void SubstanceSystem::ActivateBudget(SubstanceLinkedData* linkedData)
{
    SubstanceLinkedData* owner = m_BudgetOwner.exchange(nullptr);
    if (owner != nullptr && owner != linkedData && owner->m_EngineHandle != linkedData->m_EngineHandle)
        ApplyMemoryBudget(owner, false, false);
    ApplyMemoryBudget(linkedData, true, false);
    SubstanceLinkedData* expected = m_BudgetOwner.load();
    while (!m_BudgetOwner.compare_exchange_weak(expected, linkedData))
    {
    }
}

void SubstanceSystem::ApplyMemoryBudget(SubstanceLinkedData* linkedData, bool active, bool raiseLevel)
{
    if (linkedData == nullptr || linkedData->m_EngineHandle == nullptr)
        return;
    SubstanceKit::HardwareResources resources;
    const int processors = GetProcessorCount();
    // With 8 processors and usage 2, half is 4: cores 0 to 3 get 9 and cores 4 to 31 get 1. Usage
    // 1 leaves 9 to core 0 alone. The lower bound of 1 keeps core 0 in use when the processor
    // count is 0 or 1.
    const int half = std::max(processors > 0 ? processors / 2 : 0, 1);
    for (int i = 0; i < 32; ++i)
    {
        const bool idle = (m_ProcessorUsage == 2 && i >= half) || (m_ProcessorUsage == 1 && i > 0);
        resources.cores[i] = idle ? 1 : 9;
    }
    // Raising changes the linked data for good, so later activations start from the higher level.
    // Going from level 2 to 3 changes the active budget from 0x10000000 to 0.
    if (raiseLevel)
        ++linkedData->m_ActiveLevel;
    auto budget = [](std::int32_t level) -> std::uint64_t {
        switch (level)
        {
        case 0: return 0x4000000ull;
        case 1: return 0x8000000ull;
        case 2: return 0x10000000ull;
        case 3: return 0;
        default: return 1;
        }
    };
    if (active)
    {
        resources.memoryBudget = budget(linkedData->m_ActiveLevel);
        // 1 marks a level outside 0 to 3. An active budget then falls back to the level 0 value,
        // so raising past level 3 starts over at 0x4000000.
        if (resources.memoryBudget == 1)
            resources.memoryBudget = 0x4000000ull;
    }
    else
    {
        resources.memoryBudget = budget(linkedData->m_InactiveLevel);
    }
    if (SubstanceKit::SetHardwareResources(linkedData->m_EngineHandle, resources) != SubstanceKit::kKitOk)
    {
        ReportLogEntry("Failed to set substance memory budget", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    if (!raiseLevel && SubstanceKit::ApplyResourceSettings(linkedData->m_EngineHandle, 0) != SubstanceKit::kKitOk)
        ReportLogEntry("Failed to update substance memory budget", 0, __FILE__, __LINE__, kLogModeError, 0);
}

void SubstanceSystem::ReleaseEngineHandle(SubstanceKit::EngineHandle* handle)
{
    if (handle == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_HandleLock);
        m_MaterialsByHandle.erase(handle);
    }
    // A busy processing side may be using this handle right now. Queueing the release places it
    // behind the current batch; on any other thread, or with the processing side idle, it happens
    // at once.
    if (CurrentThread::IsMainThread() && m_ConsumerBusy.load(std::memory_order_acquire) > 0)
    {
        SubstanceCommand command{SubstanceCommandKind::ReleaseEngineHandle};
        command.engineHandle = handle;
        PushToProcessingQueue(command);
        return;
    }
    SubstanceKit::ReleaseEngineHandle(handle);
}

// For linked data that is going away. The exchange clears the budget owner only if it is this one,
// so ActivateBudget cannot reach it later and another owner keeps its place.
void SubstanceSystem::ForgetLinkedData(SubstanceLinkedData* linkedData)
{
    SubstanceLinkedData* expected = linkedData;
    m_BudgetOwner.compare_exchange_strong(expected, nullptr);
    ReleaseEngineHandle(linkedData->m_EngineHandle);
}

// Stores the ID once, so a material added twice is still animated once per Update.
void SubstanceSystem::AddAnimatedMaterial(ProceduralMaterial& material)
{
    if (!material.GetSubstanceData().HasFlag(kSubstanceAnimated))
        return;
    const std::int32_t id = material.GetInstanceID();
    if (std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), id) == m_AnimatedMaterials.end())
        m_AnimatedMaterials.push_back(id);
}

void SubstanceSystem::RemoveAnimatedMaterial(std::int32_t instanceID)
{
    auto found = std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), instanceID);
    if (found != m_AnimatedMaterials.end())
        m_AnimatedMaterials.erase(found);
}

void SubstanceSystem::RegisterHandleMaterial(SubstanceKit::EngineHandle* handle, std::int32_t instanceID)
{
    if (handle == nullptr)
        return;
    Mutex::AutoLock lock(m_HandleLock);
    m_MaterialsByHandle[handle].insert(instanceID);
}

// Leaves the handle's entry in place even when its set becomes empty; ReleaseEngineHandle removes
// the entry itself.
void SubstanceSystem::UnregisterHandleMaterial(SubstanceKit::EngineHandle* handle, std::int32_t instanceID)
{
    Mutex::AutoLock lock(m_HandleLock);
    auto found = m_MaterialsByHandle.find(handle);
    if (found != m_MaterialsByHandle.end())
        found->second.erase(instanceID);
}

void SubstanceSystem::ReleaseInputImages(SubstanceKit::EngineHandle* handle)
{
    std::set<std::int32_t> ids;
    {
        Mutex::AutoLock lock(m_HandleLock);
        auto found = m_MaterialsByHandle.find(handle);
        if (found == m_MaterialsByHandle.end())
            return;
        // Copied so that m_HandleLock is not held while materials are looked up and their images
        // released.
        ids = found->second;
    }
    for (std::int32_t id : ids)
    {
        if (ProceduralMaterial* material = AliveByID<ProceduralMaterial>(id))
        {
            for (SubstanceInputImage& image : material->GetSubstanceData().m_InputImages)
                image.ReleaseImage();
        }
    }
}

void* SubstanceSystem::OnMalloc(std::size_t size, std::size_t alignment)
{
    // Alignment is at least 16: a request for 4 gets 16, and one for 64 keeps 64. Failure is
    // logged and returned to the kit as null.
    void* memory = LabelledAlloc(size, int(std::max<std::size_t>(alignment, 16)), kMemSubstance,
                                 kAllocReturnNullOnFailure, __FILE__, __LINE__);
    if (memory == nullptr)
        ReportLogEntry(Format("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", int(size)).c_str(), 0,
                       __FILE__, __LINE__, kLogModeError, 0);
    return memory;
}

// The null written back makes a second call on the same struct harmless. Copies of the struct keep
// the old pointer, so just one of them may be treated as the owner.
void SubstanceSystem::FreeImage(SubstanceOutputImage& image)
{
    if (image.pixels != nullptr)
        LabelledFree(image.pixels, kMemSubstance);
    image.pixels = nullptr;
}

// Replaces the outputs of the current run and frees the images that are not carried over. With A
// for texture 7 and B for texture 8 stored, passing A for 7 and C for 8 frees B alone. Comparing
// the pixel pointers keeps A from being freed while the new map still refers to it.
void SubstanceSystem::SetComputationOutputs(const std::map<std::int32_t, SubstanceOutputImage>& outputs)
{
    for (auto& [texture, image] : m_ComputedOutputs)
    {
        auto replaced = outputs.find(texture);
        if (replaced == outputs.end() || replaced->second.pixels != image.pixels)
            FreeImage(image);
    }
    m_ComputedOutputs = outputs;
}

SubstanceSystem* GetSubstanceSystem()
{
    return s_System.load(std::memory_order_acquire);
}

void SetSubstanceSystem(SubstanceSystem* system)
{
    s_System.store(system, std::memory_order_release);
}

// An installed system, such as one set by a test, takes precedence and nothing is created.
// Otherwise the new system is published and then started.
SubstanceSystem* GetOrCreateSubstanceSystem()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        return system;
    s_Created = new SubstanceSystem();
    SetSubstanceSystem(s_Created);
    s_Created->Start();
    return s_Created;
}

// Deletes only what GetOrCreateSubstanceSystem made; a system installed by someone else stays
// installed and remains theirs. The pointer is withdrawn before the delete, so later readers get
// null and not a system being torn down.
void DestroySubstanceSystem()
{
    if (s_Created == nullptr)
        return;
    if (GetSubstanceSystem() == s_Created)
        SetSubstanceSystem(nullptr);
    delete s_Created;
    s_Created = nullptr;
}
