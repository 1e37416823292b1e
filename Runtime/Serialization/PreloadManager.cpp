/*
 * Runs queued operations in two halves: a loading thread performs them and the main thread
 * integrates them. Enqueue only adds to the pending queue and signals; the thread itself is
 * started from IntegrateOneOperation. The thread moves the operation of highest priority to the
 * integration queue and performs it, while the main thread works on the front of that queue within
 * a time budget. An operation that does not let the thread continue blocks it on a second
 * semaphore until it is integrated. m_QueueMutex guards both queues, and each queued operation
 * holds one reference.
 */
#include "Runtime/Serialization/PreloadManager.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <cmath>
#include <new>

namespace
{
// Waits of the main thread for the loading thread.
constexpr double kFirstWaitSeconds = 0.010;
constexpr double kLaterWaitSeconds = 0.001;
} // namespace

// PreloadManagerOperation -----------------------------------------------------

void PreloadManagerOperation::SetState(PreloadOperationState state)
{
    // What the loading thread wrote while performing must be visible to a main thread that reads
    // the new state.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_State.store(int(state));
}

// PreloadManager --------------------------------------------------------------

PreloadManager::PreloadManager() : m_PendingQueue(kMemManager), m_IntegrationQueue(kMemManager)
{
    m_Thread.SetName(kThreadName);
    m_Thread.SetPriority(kInitialThreadPriority);
}

PreloadManager::~PreloadManager()
{
    // Also releases operations enqueued after an earlier shut-down.
    Shutdown();
}

void PreloadManager::Enqueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // This reference is dropped by IntegrateOneOperation when the operation is done, or by
        // Shutdown if it was never performed.
        operation->AddRef();
        m_PendingQueue.push_back(operation);
    }
    // One signal per operation, matching the single operation that ThreadMain performs per
    // wake-up.
    m_QueueSemaphore.Signal();
}

bool PreloadManager::HasPendingOperations()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_PendingQueue.empty() || !m_IntegrationQueue.empty();
}

// The priority is an index into the table: 2 gives 10 ms and 4 gives 50 ms, while values outside
// it, such as -1 or 7, give 4 ms.
int PreloadManager::GetIntegrationBudgetMs(int priority)
{
    static constexpr int kBudgets[] = {2, 4, 10, 4, 50};
    return priority >= 0 && priority < int(std::size(kBudgets)) ? kBudgets[priority] : 4;
}

void PreloadManager::StartThreadIfNeeded(int flags)
{
    if ((flags & kPreloadIntegrateShuttingDown) != 0 || m_ShutDown || m_Thread.IsRunning())
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_PendingQueue.empty())
            return;
    }
    // A runtime that is not started has no domain to join.
    m_Domain = IsScriptingRuntimeInitialized() ? GetScriptingDomain() : nullptr;
    m_Thread.SetTempAllocatorSize(kThreadTempAllocatorSize);
    // m_Domain has to be set before this call, as ThreadMain reads and clears it first.
    m_Thread.Run(&PreloadManager::ThreadEntry, this, kThreadStackSize, kThreadProcessorMask);
}

void* PreloadManager::ThreadEntry(void* userData)
{
    static_cast<PreloadManager*>(userData)->ThreadMain();
    return nullptr;
}

void PreloadManager::ThreadMain()
{
    AttachCurrentThreadToDomain(m_Domain);
    m_Domain = nullptr;
    for (;;)
    {
        m_QueueSemaphore.WaitForSignal();
        GlobalCallbacks::Get().loadingThreadWake.Invoke();
        // Quit is tested before any work, so operations still pending at shut-down are not
        // performed.
        if (m_Thread.IsQuitSignaled())
        {
            DetachCurrentThread();
            return;
        }
        PerformNextOperation();
        ThreadFrameMaintenance();
    }
}

bool PreloadManager::PerformNextOperation()
{
    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        std::size_t best = 0;
        for (std::size_t i = 0; i < m_PendingQueue.size(); ++i)
        {
            // Strictly greater: the earliest of equal priorities wins.
            if (operation == nullptr || m_PendingQueue[i]->GetPriority() > operation->GetPriority())
            {
                operation = m_PendingQueue[i];
                best = i;
            }
        }
        if (operation == nullptr)
            return false;
        // The move between the queues happens under one lock, so HasPendingOperations cannot miss
        // the operation. Being queued before Perform also lets the main thread run time slices
        // while it loads.
        m_PendingQueue.erase(m_PendingQueue.begin() + best, m_PendingQueue.begin() + best + 1);
        m_IntegrationQueue.push_back(operation);
    }

    operation->Perform();
    // Asked before the state becomes Performed: from then on the main thread may finish and
    // release the operation, so it is not touched again.
    const bool canContinue = operation->CanThreadContinue();
    operation->SetState(PreloadOperationState::Performed);
    // The main thread's integration of this operation must not overlap the
    // next operation's loading.
    if (!canContinue)
        m_IntegrationSemaphore.WaitForSignal();
    return true;
}

// Returns true only when an operation was completed and removed. False covers an empty queue,
// unfinished work and a scene whose activation is not allowed yet.
bool PreloadManager::IntegrateOneOperation(int flags, int budgetMs)
{
    StartThreadIfNeeded(flags);
    ApplyAsyncUploadQualitySettings();
    if (SubstanceSystem* substances = GetSubstanceSystem(); substances != nullptr && substances->IsProcessing())
        substances->Update((flags & kPreloadIntegrateShuttingDown) != 0);

    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_IntegrationQueue.empty())
            return false;
        operation = m_IntegrationQueue.front();
    }
    // Read before the time-sliced step: what it reports finished counts only
    // when the loading thread had already finished too.
    const PreloadOperationState state = operation->GetState();
    if (!operation->IntegrateTimeSliced(budgetMs))
        return false;
    const bool activate = (flags & (kPreloadIntegrateShuttingDown | kPreloadIntegrateIgnoreActivation)) != 0 ||
                          operation->GetAllowSceneActivation();
    if (state != PreloadOperationState::Performed || !activate)
        return false;

    {
        // Only the main thread removes from the integration queue, so the
        // operation is still first.
        Mutex::AutoLock lock(m_QueueMutex);
        m_IntegrationQueue.erase(m_IntegrationQueue.begin(), m_IntegrationQueue.begin() + 1);
    }
    operation->IntegrateMainThread();
    // The answer must match the one PerformNextOperation got; otherwise the thread would wait
    // without a signal or find one left over.
    if (!operation->CanThreadContinue())
        m_IntegrationSemaphore.Signal();
    operation->SetState(PreloadOperationState::Done);
    operation->InvokeCoroutine();
    // Comes last, since it may drop the last reference.
    operation->Release();
    return true;
}

// A single operation that must complete next frame, in either queue, makes this call finish all of
// them without a budget.
void PreloadManager::UpdateIntegration()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_PendingQueue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_IntegrationQueue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        CompleteAllOperations();
        return;
    }

    const int budgetMs = GetIntegrationBudgetMs(GetThreadPriority());
    const double start = GetTimeSinceStartup();
    int remainingMs = budgetMs;
    while (IntegrateOneOperation(0, remainingMs))
    {
        const double elapsedMs = std::floor((GetTimeSinceStartup() - start) * 1000.0);
        // With a budget of 10 ms and 3.7 ms elapsed, 7 ms remain; at 10 ms nothing remains and the
        // loop ends.
        remainingMs = budgetMs - int(elapsedMs);
        if (remainingMs < 1)
            break;
    }
}

// Blocks until both queues are empty, with the loading thread at the highest priority meanwhile.
// Scene activation flags are ignored, as a disallowed activation would keep the loop from ending.
void PreloadManager::CompleteAllOperations()
{
    const int previousPriority = GetThreadPriority();
    SetThreadPriority(kHighestPriority);
    bool waited = false;
    while (UpdatePreloadingStep(&waited))
    {
    }
    SetThreadPriority(previousPriority);
}

bool PreloadManager::UpdatePreloadingStep(bool* waited)
{
    if (!HasPendingOperations())
        return false;
    // Only an idle step waits; after an integration the next operation may
    // already be performed.
    if (!IntegrateOneOperation(kPreloadIntegrateIgnoreActivation, kUnlimitedBudgetMs))
    {
        // The first idle step waits 10 ms and later ones 1 ms.
        Thread::Sleep(*waited ? kLaterWaitSeconds : kFirstWaitSeconds);
        *waited = true;
    }
    return true;
}

// Integration goes on while the thread winds down, because the thread may be blocked until its
// current operation is integrated. Calling this a second time is fine, and the destructor does so.
void PreloadManager::Shutdown()
{
    m_ShutDown = true;
    m_Thread.SignalQuit();
    // Wakes a thread that is waiting for work so that it sees the quit request.
    m_QueueSemaphore.Signal();
    for (;;)
    {
        bool integrating;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            integrating = !m_IntegrationQueue.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        if (!IntegrateOneOperation(kPreloadIntegrateShuttingDown, kUnlimitedBudgetMs))
            Thread::Sleep(kFirstWaitSeconds);
    }
    if (m_Thread.GetPlatformThread().HasThread())
        m_Thread.WaitForExit(ThreadQuitMode::JustWait);
    // Drops the signals of operations that were never performed.
    m_QueueSemaphore.Recreate();

    dynamic_array<PreloadManagerOperation*> neverPerformed(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        neverPerformed.assign(m_PendingQueue.begin(), m_PendingQueue.end());
        m_PendingQueue.clear();
    }
    // Outside the lock: a clean-up callback may look at the manager.
    for (PreloadManagerOperation* operation : neverPerformed)
    {
        // These operations never reach InvokeCoroutine, so their coroutine is cleaned up instead.
        operation->CleanupCoroutine();
        operation->Release();
    }
}

// The global manager ----------------------------------------------------------

namespace
{
PreloadManager* s_PreloadManager = nullptr;
} // namespace

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
    {
        // Built in labelled memory, which is why DestroyPreloadManager calls the destructor and
        // frees the memory by hand with the same label.
        void* memory =
            LabelledAlloc(sizeof(PreloadManager), alignof(PreloadManager), kMemManager, kAllocateOptionNone, "", 0);
        s_PreloadManager = new (memory) PreloadManager();
    }
    return *s_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_PreloadManager;
}

// Stops the work but keeps the manager, so references to it stay valid until
// DestroyPreloadManager.
void ShutdownPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Shutdown();
}

void DestroyPreloadManager()
{
    PreloadManager* manager = s_PreloadManager;
    if (manager == nullptr)
        return;
    // Cleared first, so that GetPreloadManagerPtr gives null while the destructor runs.
    s_PreloadManager = nullptr;
    manager->~PreloadManager();
    LabelledFree(manager, kMemManager);
}
