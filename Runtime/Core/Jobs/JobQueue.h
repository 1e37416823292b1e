#pragma once
// JobQueue: runs small functions ("jobs") on worker threads.
//
// Jobs are scheduled in groups; every scheduling call stores the group's
// JobFence in the caller's fence slot (first waiting for what the slot still
// held). A group may depend on another group's fence: its jobs start only
// after that group completed, released by the thread that completed it. A
// for-each group may end with a combine function, run once, after its last
// job, on the thread that finished that job.
//
// A thread that waits for a fence does not sit idle: it claims the group if
// nobody has yet, then runs ready jobs until the group completes. Workers and
// other threads spin while they wait (yielding), so a job may schedule jobs
// and wait for them; the main thread, with nothing to run, spins briefly and
// then sleeps until the group completes or a main-thread group is queued,
// which it then runs. Up to two idle workers also spin briefly before they
// sleep. On a queue without workers every job runs on a thread that waits for
// it. A compute queue (JobQueueWaking::LeaveWaiterAProcessor) with at least
// as many workers as processors keeps at most processors - 1 of them awake,
// spinning without yielding before they sleep: the thread that waits runs
// jobs on the last processor. A compute queue's idle workers spin for about
// as long as the queue's last short idle gap (at most 400 us), so that
// batches a little apart do not each wait for a wake-up.
//
// Everything is lock-free: a LIFO stack of ready jobs, a FIFO queue of pending
// groups, a FIFO queue of main-thread groups, and pools of group records and
// job nodes shared by all queues and recycled, never freed while a queue
// lives. A group's job nodes lie side by side, taken from the pools and
// given back in one step. A thread that finished a job goes on with the ready
// stack's top when that is a job of the same group, taking a run of them at
// once (shorter as fewer are left); such a run counts off the group and the
// pending count once, at its end. A queued group without a dependency, of
// at least eight jobs for every thread that may run it, is split instead into
// a slice per thread (the main thread's, then each worker's): a thread runs
// its own slice's jobs in order, then helps with the others' from their
// back, so that batch after batch each thread runs the same jobs, on data
// its own caches hold. The others join through a ticket each on the ready
// stack. A group's version tag moves from T
// (pending) to T + 1 (running) to T + 2 (complete); a recycled group starts
// its next use at T + 2, so a fence kept after its group was recycled still
// reads as complete.
//
// Thread contract: any thread may schedule and wait; main-thread groups run
// only on the main thread (ExecuteMainThreadJob). A fence must not be waited
// for from inside a job of its own group, and fences must not outlive every
// queue (the pools are freed with the last one). Construction and Shutdown
// belong to the owner. A group's completion is published before its
// dependents are pushed onto their queue: a queue that holds dependents of
// another queue's groups is shut down after that queue.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>

class AtomicQueue;
class Thread;
struct JobNode;

enum class JobQueueShutdown : int
{
    StopNow = 1,       // jobs still pending are not run
    StopWhenIdle = 2,  // workers finish what is pending first
};

// Which workers new jobs wake.
enum class JobQueueWaking : int
{
    // As many as there are jobs: for queues whose jobs may block (files,
    // network), where nobody else would run the jobs queued behind them.
    EveryWorker = 0,
    // For compute jobs that whoever waits for them helps to run: no more
    // workers awake than there are processors besides the waiting thread's.
    // More would only take turns with it, and one pushed off in the middle
    // of a job holds up the whole group.
    LeaveWaiterAProcessor = 1,
};

// Wakes sleeping workers: a count that never exceeds the number of workers,
// changed by compare-exchange, in front of a platform semaphore that only
// sleepers touch.
class WakeSemaphore
{
public:
    explicit WakeSemaphore(int maximum) : m_Maximum(maximum) {}

    // Raises the count by n (not above the maximum) and wakes one sleeper for
    // every step that passes a negative value.
    void Signal(int n);
    // Lowers the count by one and sleeps when nothing was banked.
    void Wait();

private:
    std::atomic<std::int32_t> m_Count{0};
    std::int32_t m_Maximum;
    Semaphore m_Semaphore;
};

class JobQueue
{
public:
    // Starts workerCount workers named workerThreadName, each with a temporary
    // allocator of tempAllocatorSize bytes, pinned to processor
    // (processorBase + i) mod 32 when processorBase >= 0. Names are not
    // copied: they must outlive the queue (engine names are literals).
    JobQueue(unsigned workerCount, std::uint64_t tempAllocatorSize, int processorBase, const char* queueName,
             const char* workerThreadName, JobQueueWaking waking = JobQueueWaking::EveryWorker);
    // Shuts down with StopNow.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Stops and joins the workers, then runs every remaining main-thread group
    // on the calling thread. Ignored when already shutting down.
    void Shutdown(JobQueueShutdown mode);
    void SetThreadPriority(int priority);

    unsigned GetWorkerCount() const { return m_WorkerCount; }
    const char* GetName() const { return m_QueueName; }

    // Scheduling. flags: a kick type (kKickQueued, kKickImmediate,
    // kKickMainThread), optionally with kJobFlagNoDefaultDependency. The new
    // fence goes into fence; a fence still held there is waited for first. An
    // empty dependsOn is no dependency.
    void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, int flags = kKickQueued);
    void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn,
                            int flags = kKickQueued);
    // count jobs calling function(userData, i) for i = 0 .. count - 1, then
    // combine(userData) once when given. count <= 0 schedules nothing.
    void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                            JobCombineFunc* combine, int flags = kKickQueued);
    void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                                   JobCombineFunc* combine, const JobFence& dependsOn, int flags = kKickQueued);
    // One group whose jobs are the given pairs; nothing happens when count is 0.
    void ScheduleDifferentJobs(JobFence& fence, const JobInfo* jobs, int count, int flags = kKickQueued);
    void ScheduleDifferentJobsDepends(JobFence& fence, const JobInfo* jobs, int count, const JobFence& dependsOn,
                                      int flags = kKickQueued);

    // Waits until the group of the given version completed, helping meanwhile.
    void WaitForJobGroup(JobGroup* group, std::uint64_t version);
    // Runs one group of the main-thread queue whose dependency is complete;
    // true when one ran. Main thread.
    bool ExecuteMainThreadJob();
    // The calling thread runs one ready job or takes one pending group; false
    // when there was nothing.
    bool ExecuteOneJob();

    // 1 without workers; else min(2 x workers + 2, ceil(items / minimum), 16),
    // and at least 1.
    int CalculateJobCountWithMinIndicesPerJob(int itemCount, int minimumPerJob) const;

private:
    friend class JobBatchDispatcher;

    // A group of jobCount linked nodes, each also given fill(node, i) for its
    // job (function, data and index) in the same pass.
    template <typename Fill>
    JobGroup* AllocateGroup(int jobCount, const JobFence& dependsOn, Fill fill, int slices = 0);
    // The same with every node's index 0, its job left to the caller.
    JobGroup* AllocateGroup(int jobCount, const JobFence& dependsOn);
    // The slices a new group of jobCount jobs is split into (0: none).
    int SlicesFor(int jobCount, int flags, const JobFence& dependsOn) const;
    JobFence ScheduleGroupInternal(JobGroup* group, int kickType);
    JobFence PublishGroup(JobGroup* group, int flags);

    bool ClaimGroup(JobGroup* group, unsigned __int128 expectedState);
    // Hands the jobs of a group the caller claimed on: chained behind its
    // dependency, or pushed ready with the first run at once (with decrement,
    // and with the run as ExecuteJob's). True when a job ran.
    bool RunClaimedGroup(JobGroup* group, JobNode* first, std::uint32_t decrement, bool run);
    // A sliced group's start by its claimer, whose decrement counts one job.
    void StartSlices(JobGroup* group, std::uint32_t decrement);
    void RunSlices(JobGroup* group, std::uint32_t hold, bool run);
    void RunSliceTicket(JobNode* ticket, bool run);
    static bool AnySliceLeft(JobGroup* group);
    void ChainOnDependency(JobNode* first, JobNode* last, int jobCount, JobGroup* dependency,
                           std::uint64_t dependencyVersion);
    // Runs the node's job; with run, then every job of its group found on top
    // of the ready stack, the whole run counting off as one.
    void ExecuteJob(JobNode* node, std::uint32_t decrement, bool run);
    // Jobs of group from the top of the ready stack, as many as count says,
    // linked through their next words; null (count 0) when the top is not a
    // job of group.
    JobNode* TakeReadyJobsOf(const JobGroup* group, int& count);
    // The group's last job counted off, leaving left (0: no queue entry
    // refers to it any more): its nodes go back and it completes.
    void FinishGroup(JobGroup* group, std::uint32_t left);
    // Counts decrement (jobs run and holds) off the group, with the combine
    // function read before.
    void CountOff(JobGroup* group, std::uint32_t decrement, JobCombineFunc* combine, void* combineData);
    void CompleteGroup(JobGroup* group, bool recycle);
    void HelpDependency(JobGroup* dependency, std::uint64_t version);
    // A waiter's help: one ready job (with a run when it belongs to the
    // awaited group, so the waiter returns soon after that group completes).
    bool HelpOnce(bool runMainThreadGroups, const JobGroup* awaited);
    void DropQueueReference(JobGroup* group);
    bool ProcessPendingGroup(bool run);
    bool ProcessPendingGroupNoWorkers();
    bool ExecuteMainThreadGroup();
    bool AddWaiter(JobGroup* group, std::uint64_t version, Semaphore* semaphore);
    // Main thread, nothing to run: sleeps until the group completes or a
    // main-thread group is queued. waiterHung belongs to the calling wait.
    void SleepOnMainThread(JobGroup* group, std::uint64_t version, bool& waiterHung);
    // After queueing a main-thread group: wakes the main thread if it sleeps.
    void WakeMainThread();
    void PushReadyJobs(JobNode* first, JobNode* last, int jobCount);
    // After publishing jobCount jobs: wakes sleeping workers for them, up to
    // the awake limit.
    void WakeWorkers(int jobCount);
    // Work found every worker asleep: the spin of idle workers follows how
    // long the queue was without one.
    void NoteIdleGap();
    // An idle worker's sleep; returns at once when work came meanwhile.
    void SleepUntilWoken();
    void RetireUnrunWork();

    static void* WorkerEntry(void* queue);
    void WorkerLoop();
    // An idle worker's look for work for up to nanoseconds before it
    // sleeps: true when some came.
    bool SpinForWork(std::uint64_t nanoseconds);
    // One pause of a spin-wait.
    void SpinPause() const;

    // Hot, shared by every thread: each on its own cache line.
    alignas(64) AtomicStack m_ReadyStack;
    alignas(64) std::atomic<std::int32_t> m_PendingJobCount{0};  // scheduled, not yet started
    // Workers awake, counting one being woken from the moment it is
    // signalled (by the thread that signals it).
    alignas(64) std::atomic<std::int32_t> m_ActiveWorkerCount{0};
    std::atomic<std::int32_t> m_SpinningWorkerCount{0};
    // Workers past their thread start-up; construction waits for all of them.
    std::atomic<std::uint32_t> m_StartedWorkerCount{0};
    std::atomic<int> m_QuitMode{0};  // 0 run, else a JobQueueShutdown

    alignas(64) AtomicQueue* m_PendingQueue = nullptr;
    AtomicQueue* m_MainThreadQueue = nullptr;
    // The main thread's semaphore while it sleeps in a wait; whoever queues a
    // main-thread group takes it (exchange) and signals it.
    std::atomic<Semaphore*> m_MainThreadSleeper{nullptr};
    unsigned m_WorkerCount = 0;
    // At least as many workers as processors of the creating thread: spins
    // give up the processor at each look (see SpinPause).
    bool m_SpinYields = false;
    // A compute queue with a worker per processor or more: at most
    // m_AwakeLimit workers awake, idle ones spinning without yielding first.
    bool m_LimitAwakeWorkers = false;
    // A compute queue: its idle workers spin as long as its recent idle
    // gaps (see NoteIdleGap).
    bool m_AdaptiveSpin = false;
    std::int32_t m_AwakeLimit = 0;
    // A thread takes at most the jobs left of a group over this at once
    // (see TakeReadyJobsOf).
    std::uintptr_t m_TakeDivisor;
    Thread* m_Threads = nullptr;
    WakeSemaphore m_WakeSemaphore;
    // When the last worker went to sleep (monotonic ticks, 0: none yet) and
    // how long it had spun; the spin idle workers take now. Written once per
    // sleep or wake-up, apart from the lines every job touches.
    alignas(64) std::atomic<std::uint64_t> m_LastSleepTicks{0};
    std::atomic<std::uint64_t> m_LastSleepSpin{0};
    std::atomic<std::uint64_t> m_IdleSpinNanoseconds;
    const char* m_QueueName;
    const char* m_WorkerThreadName;
};

// --- The global queue "Orvan Job System" -----------------------------------

// min(processor cores - 1, 128) "Worker Thread"s (0 on a single core), each
// with a 256 KB temporary allocator. Engine start-up, before any job.
void CreateJobQueue();
// The same with a chosen number of workers (at most 128): tests and
// benchmarks that measure a fixed worker count. A compute queue: with a
// worker per processor or more, processors - 1 are awake at most.
void CreateJobQueue(unsigned workerCount);
// Shutdown (StopNow) and destruction; engine shutdown.
void DestroyJobQueue();
// Null before CreateJobQueue and after DestroyJobQueue.
JobQueue* GetJobQueue();
// Workers of the global queue; 0 when jobs run only on waiting threads.
unsigned GetJobQueueThreadCount();

// The scheduling calls on the global queue (see JobQueue).
void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, int flags = kKickQueued);
void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn,
                        int flags = kKickQueued);
void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                        JobCombineFunc* combine, int flags = kKickQueued);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                               JobCombineFunc* combine, const JobFence& dependsOn, int flags = kKickQueued);
void ScheduleDifferentJobs(JobFence& fence, const JobInfo* jobs, int count, int flags = kKickQueued);
void ScheduleDifferentJobsDepends(JobFence& fence, const JobInfo* jobs, int count, const JobFence& dependsOn,
                                  int flags = kKickQueued);
// One main-thread job on the global queue; returns its fence.
JobFence ScheduleJobFlags(JobFunc* function, void* userData, const JobFence& dependsOn);

// Waits until the fence's group completed, then clears the fence. An empty
// fence returns at once.
void SyncFence(JobFence& fence);
// Waits without clearing.
void WaitForJobFence(const JobFence& fence);
// True for an empty fence or a complete group.
bool IsJobFenceDone(const JobFence& fence);

// On the global queue; false when there is none.
bool ExecuteMainThreadJob();
bool ExecuteOneJobQueueJob();

// On the global queue's worker count (1 without a queue).
int CalculateJobCountWithMinIndicesPerJob(int itemCount, int minimumPerJob);
