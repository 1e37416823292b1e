#pragma once
// The preload manager: one background thread, "OrvanPreload", performs the
// slow half of loading operations (opening files, producing objects, reading
// their data) one at a time, highest priority first; the main thread
// integrates the performed operations in the order they were taken, within a
// per-frame time budget chosen by the thread's priority.
//
// PreloadManagerOperation is the base of the operations it runs: state 0
// while queued or performing, 1 when performed and waiting for integration,
// 2 when integrated (done). State changes are published after full memory
// barriers.
//
// Threads: Enqueue, HasPendingOperations and the priority of an operation
// from any thread; UpdateIntegration, IntegrateOneOperation,
// CompleteAllOperations, Shutdown, the thread priority and
// StartThreadIfNeeded on the main thread only. PerformNextOperation runs on
// the loading thread (tests may call it directly while the thread is not
// running). The two queues are guarded by one mutex, never held while an
// operation's own code runs.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialization/AsyncOperation.h"

#include <atomic>

struct ScriptingDomain;

enum class PreloadOperationState : int
{
    Pending = 0,   // queued or performing
    Performed = 1, // waiting for the main thread's integration
    Done = 2,      // integrated; the completion callback has run
};

class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return GetState() == PreloadOperationState::Done; }
    float GetProgress() const override { return m_Progress; }
    int GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Added slots, after AsyncOperation's nine.
    // The slow half, on the loading thread.
    virtual void Perform() = 0;
    // Main thread, called every step while the operation is first in the
    // integration queue (also before it is performed); true when nothing is
    // left to integrate a slice at a time.
    virtual bool IntegrateTimeSliced(int budgetMs)
    {
        (void)budgetMs;
        return true;
    }
    // Main thread, once, after the operation was performed and its
    // time-sliced integration finished.
    virtual void IntegrateMainThread() {}
    // True makes the next frame complete every queued operation.
    virtual bool MustCompleteNextFrame() const { return false; }
    // False keeps the loading thread idle until this operation's main-thread
    // integration has run.
    virtual bool CanThreadContinue() const { return true; }

    PreloadOperationState GetState() const { return PreloadOperationState(m_State.load()); }
    // Publishes the new state after a full memory barrier.
    void SetState(PreloadOperationState state);

protected:
    PreloadManagerOperation() = default;
    ~PreloadManagerOperation() override = default;

    // Written by the operation's thread of the moment, read by anyone: a torn
    // read is impossible for an aligned float, and a stale one only shows
    // older progress.
    float m_Progress = 0.0f;

private:
    std::atomic<int> m_State{int(PreloadOperationState::Pending)};
    // Relaxed: a priority is a hint read under the manager's mutex when the
    // next operation is picked; no other data is published with it.
    std::atomic<int> m_Priority{0};
};

// Flags of PreloadManager::IntegrateOneOperation.
constexpr int kPreloadIntegrateShuttingDown = 1;     // integrate what is performed; never start the thread
constexpr int kPreloadIntegrateIgnoreActivation = 2; // integrate even when scene activation is not allowed

class PreloadManager
{
public:
    static constexpr const char* kThreadName = "OrvanPreload";
    static constexpr std::uint64_t kThreadStackSize = 0x20000;
    static constexpr std::uint64_t kThreadTempAllocatorSize = 0x40000;
    static constexpr int kThreadProcessorMask = 1;
    static constexpr int kInitialThreadPriority = 1;
    static constexpr int kUnlimitedBudgetMs = 0x7FFFFFFF;

    PreloadManager();
    // Shuts down (again), so nothing queued is left behind.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes one reference for the queue and wakes the thread; the thread
    // itself starts at the next main-thread step. Null is ignored.
    void Enqueue(PreloadManagerOperation* operation);

    // The per-frame step: completes everything when an operation asks for it,
    // otherwise integrates operations within the priority's budget.
    void UpdateIntegration();
    // Integrates the first performed operation when its time-sliced part
    // finishes within budgetMs; true when one was integrated.
    bool IntegrateOneOperation(int flags, int budgetMs);
    // Waits (raising the thread priority to 4) until both queues are empty,
    // integrating as operations get performed, scene activation or not.
    void CompleteAllOperations();
    // One step of a blocking wait on the main thread: integrates the first
    // performed operation (scene activation or not), else waits a little,
    // longer once *waited is set (and sets it). False when nothing is queued.
    bool UpdatePreloadingStep(bool* waited);
    bool HasPendingOperations();
    // Stops the thread after integrating what was performed; operations
    // never performed get only their clean-up callbacks and are released.
    // The thread is not started again afterwards.
    void Shutdown();

    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    void SetThreadPriority(int priority) { m_Thread.SetPriority(priority); }
    // Milliseconds of main-thread integration per frame for a thread priority.
    static int GetIntegrationBudgetMs(int priority);

    // Starts the loading thread when it is not running, work is pending and
    // the step is not a shut-down step.
    void StartThreadIfNeeded(int flags);
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    // One operation of the loading thread's loop: picks, performs and
    // publishes the highest-priority pending operation. False when none was
    // pending. Waits for the main thread's integration of an operation that
    // cannot let the thread continue, so never call it on the main thread
    // for such an operation.
    bool PerformNextOperation();

private:
    static void* ThreadEntry(void* userData);
    void ThreadMain();

    Thread m_Thread;
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_PendingQueue GUARDED_BY(m_QueueMutex);
    dynamic_array<PreloadManagerOperation*> m_IntegrationQueue GUARDED_BY(m_QueueMutex);
    Semaphore m_QueueSemaphore;
    Semaphore m_IntegrationSemaphore;
    // Captured on the main thread when the thread starts; null when the
    // script runtime is not started (the thread then does not attach).
    ScriptingDomain* m_Domain = nullptr;
    bool m_ShutDown = false;
};

// The global manager, created on first use (main thread).
PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// Engine shut-down: stops the thread (see PreloadManager::Shutdown).
void ShutdownPreloadManager();
// Frees the global manager.
void DestroyPreloadManager();
