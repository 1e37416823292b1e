#include "Runtime/Core/Jobs/JobQueue.h"

#include "Runtime/Core/Jobs/JobQueueInternal.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

#include <algorithm>
#include <new>

namespace
{
constexpr int kSpinRoundsBeforeYield = 64;
// How long the main thread waiting for the tail of a group, or an idle
// worker, spins before it sleeps. Work or completion within it costs no
// wake-up, which takes tens of microseconds on a busy system and often puts
// the woken thread on the processor of the thread that signalled it, pushing
// that thread off while it still has work of its own.
constexpr std::uint64_t kSpinNanosecondsBeforeSleep = 50000;
// The most jobs of one group a thread takes from the ready stack at once:
// what it holds, the others cannot help with if it is pushed off its
// processor.
constexpr std::uintptr_t kMostJobsTakenAtOnce = 16;
// A take is at most this share of the jobs left for each thread that may
// run them, so that the takes shrink to single jobs towards the group's end.
constexpr std::uintptr_t kTakesPerThreadOfJobsLeft = 4;
// Idle workers that spin at once; the others sleep straight away, so a large
// pool does not take processors from busy threads.
constexpr std::int32_t kMaxSpinningWorkers = 2;
// The longest spin an idle worker of a compute queue grows to (see
// NoteIdleGap).
constexpr std::uint64_t kLongestComputeSpinNanoseconds = 400000;
// A queued group of at least this many jobs for each thread that may run it
// is split into slices, one per thread (see RunSlices).
constexpr int kSlicedJobsPerThread = 8;

// The slice a thread takes first: 0 for the main thread and any thread that
// is not a worker, i + 1 for the i-th worker of its queue.
thread_local int t_HomeSlice = 0;

// Each waiting thread's own semaphore, made on first use. The main thread
// may be woken before its group completes (a main-thread group was queued),
// leaving its waiter node hung; the signals still to come are counted so the
// outermost wait can take them before returning and none wakes a later sleep.
struct ThreadWaitSemaphore
{
    Semaphore* semaphore = nullptr;
    int owedSignals = 0;
    int waitDepth = 0;

    ~ThreadWaitSemaphore()
    {
        if (semaphore == nullptr)
            return;
        semaphore->~Semaphore();
        LabelledFree(semaphore, kMemThread);
    }
};
thread_local ThreadWaitSemaphore t_WaitSemaphore;

Semaphore* GetThreadWaitSemaphore()
{
    if (t_WaitSemaphore.semaphore == nullptr)
    {
        void* memory = LabelledAlloc(sizeof(Semaphore), alignof(Semaphore), kMemThread, kAllocateOptionNone, "", 0);
        if (memory == nullptr)
            return nullptr;
        t_WaitSemaphore.semaphore = new (memory) Semaphore();
    }
    return t_WaitSemaphore.semaphore;
}

// The function of a waiter node: the completing thread signals the waiting
// thread's semaphore instead of running it.
void SignalWaiterJob(void* semaphore)
{
    static_cast<Semaphore*>(semaphore)->Signal();
}

bool IsWaiter(const JobNode* node)
{
    return node->function == reinterpret_cast<void*>(&SignalWaiterJob);
}

// The node's job: a for-each job with its index, else with its data alone.
void CallJob(const JobNode& node)
{
    if ((node.index & kJobIndexForEach) != 0)
        reinterpret_cast<JobForEachFunc*>(node.function)(node.userData, node.index & ~kJobIndexForEach);
    else
        reinterpret_cast<JobFunc*>(node.function)(node.userData);
}

// The function word of a slice's ticket; never called.
void SliceTicketJob(void*)
{
}

bool IsSliceTicket(const JobNode* node)
{
    return node->function == reinterpret_cast<void*>(&SliceTicketJob);
}

// The jobs a slice has left, [front, back) in one word, kept in the slice's
// own node (a line of its own) behind the group's jobs. Its thread takes
// from the front, others from the back: a thread that helps out takes the
// jobs furthest from those the slice's own thread is at, and the two meet
// on the word only when the slice is nearly done.
struct SliceRange
{
    std::uint32_t front;
    std::uint32_t back;

    static SliceRange Of(std::uint64_t word) { return {std::uint32_t(word), std::uint32_t(word >> 32)}; }
    std::uint64_t Word() const { return std::uint64_t(front) | (std::uint64_t(back) << 32); }
    std::uint32_t Left() const { return back > front ? back - front : 0; }
};

static_assert(sizeof(void*) == sizeof(std::uint64_t), "a slice's range is one pointer-sized word");

std::atomic_ref<void*> SliceWord(JobNode& slice)
{
    return std::atomic_ref<void*>(slice.m_Data[0]);
}

void* AsSliceWord(SliceRange range)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(range.Word()));
}

SliceRange LoadSlice(JobNode& slice)
{
    return SliceRange::Of(reinterpret_cast<std::uintptr_t>(SliceWord(slice).load(std::memory_order_relaxed)));
}

// Takes a job of the slice, from the front when own: false when none is left.
bool TakeSliceJob(JobNode& slice, bool own, std::uint32_t& job)
{
    std::atomic_ref<void*> word = SliceWord(slice);
    void* seen = word.load(std::memory_order_relaxed);
    for (;;)
    {
        SliceRange range = SliceRange::Of(reinterpret_cast<std::uintptr_t>(seen));
        if (range.Left() == 0)
            return false;
        job = own ? range.front++ : --range.back;
        if (word.compare_exchange_weak(seen, AsSliceWord(range), std::memory_order_relaxed))
            return true;
    }
}

int KickTypeOf(int flags)
{
    if ((flags & kKickMainThread) != 0)
        return kKickMainThread;
    return flags & kKickImmediate;
}

bool HasDependency(const JobGroup* group)
{
    return group->dependencyGroup != nullptr;
}

JobNode* ListOf(AtomicPair::Pair state)
{
    return AtomicPair::PointerOf<JobNode>(state);
}
}

// --- WakeSemaphore ---------------------------------------------------------

void WakeSemaphore::Signal(int n)
{
    if (n <= 0)
        return;
    std::int32_t oldCount = m_Count.load();
    std::int32_t newCount;
    do
    {
        newCount = std::min<std::int64_t>(static_cast<std::int64_t>(oldCount) + n, m_Maximum);
        if (newCount <= oldCount)
            return;
    } while (!m_Count.compare_exchange_weak(oldCount, newCount));
    // Every step from a negative count up releases one sleeper.
    const std::int32_t released = std::min(newCount, 0) - std::min(oldCount, 0);
    for (std::int32_t i = 0; i < released; ++i)
        m_Semaphore.Signal();
}

void WakeSemaphore::Wait()
{
    std::int32_t oldCount = m_Count.load();
    while (oldCount > -2147483647 && !m_Count.compare_exchange_weak(oldCount, oldCount - 1))
    {
    }
    if (oldCount <= 0)
        m_Semaphore.WaitForSignal();
}

// --- Construction and shutdown ---------------------------------------------

JobQueue::JobQueue(unsigned workerCount, std::uint64_t tempAllocatorSize, int processorBase, const char* queueName,
                   const char* workerThreadName, JobQueueWaking waking)
    : m_WorkerCount(workerCount)
    , m_SpinYields(workerCount >= static_cast<unsigned>(GetThreadProcessorCount()))
    , m_LimitAwakeWorkers(waking == JobQueueWaking::LeaveWaiterAProcessor && m_SpinYields)
    , m_AdaptiveSpin(waking == JobQueueWaking::LeaveWaiterAProcessor)
    , m_AwakeLimit(m_LimitAwakeWorkers ? std::max(1, GetThreadProcessorCount() - 1) : static_cast<int>(workerCount))
    , m_TakeDivisor(kTakesPerThreadOfJobsLeft * (workerCount + 1u))
    , m_WakeSemaphore(static_cast<int>(workerCount))
    , m_IdleSpinNanoseconds(kSpinNanosecondsBeforeSleep)
    , m_QueueName(queueName)
    , m_WorkerThreadName(workerThreadName)
{
    JobPools::AddUser();
    m_PendingQueue = CreateAtomicQueue();
    m_MainThreadQueue = CreateAtomicQueue();
    if (workerCount == 0)
        return;
    m_Threads = static_cast<Thread*>(
        LabelledAlloc(sizeof(Thread) * workerCount, alignof(Thread), kMemThread, kAllocateOptionNone, "", 0));
    if (m_Threads == nullptr)
    {
        // Reported by the memory manager; the queue still works on waiting threads.
        m_WorkerCount = 0;
        return;
    }
    for (unsigned i = 0; i < workerCount; ++i)
    {
        Thread* thread = new (&m_Threads[i]) Thread();
        thread->SetTempAllocatorSize(tempAllocatorSize);
        thread->SetName(workerThreadName);
        const int processorMask = processorBase >= 0 ? static_cast<int>(1u << ((processorBase + i) % 32)) : -1;
        if (!thread->Run(&JobQueue::WorkerEntry, this, 0, processorMask))
        {
            // Refused by the system (and logged): the queue counts only the
            // workers it has, so waiters never sleep on jobs nobody runs.
            thread->~Thread();
            m_WorkerCount = i;
            m_AwakeLimit = std::min(m_AwakeLimit, static_cast<std::int32_t>(i));
            break;
        }
    }
    // A queue its owner never shuts down (one made for a process's lifetime)
    // must not have a worker still setting up its thread memory when the
    // process ends and that memory goes away.
    for (std::uint32_t started = m_StartedWorkerCount.load(); started < m_WorkerCount;
         started = m_StartedWorkerCount.load())
        m_StartedWorkerCount.wait(started);
}

JobQueue::~JobQueue()
{
    Shutdown(JobQueueShutdown::StopNow);
}

void JobQueue::SetThreadPriority(int priority)
{
    for (unsigned i = 0; i < m_WorkerCount; ++i)
        m_Threads[i].SetPriority(priority);
}

void JobQueue::Shutdown(JobQueueShutdown mode)
{
    int expected = 0;
    if (!m_QuitMode.compare_exchange_strong(expected, static_cast<int>(mode)))
        return;
    m_WakeSemaphore.Signal(static_cast<int>(m_WorkerCount));
    for (unsigned i = 0; i < m_WorkerCount; ++i)
        m_Threads[i].WaitForExit(ThreadQuitMode::SignalQuit);
    for (unsigned i = m_WorkerCount; i-- > 0;)
        m_Threads[i].~Thread();
    LabelledFree(m_Threads, kMemThread);
    m_Threads = nullptr;
    // From here on the calling thread is the only one left to run jobs: it
    // must never sleep waiting for a worker.
    m_WorkerCount = 0;

    while (ExecuteMainThreadGroup())
    {
    }
    if (mode == JobQueueShutdown::StopWhenIdle)
    {
        // Jobs released by the last main-thread groups (or by jobs the
        // workers left) still run, here.
        while (ExecuteOneJob() || ExecuteMainThreadGroup())
        {
        }
    }
    RetireUnrunWork();

    DestroyAtomicQueue(m_PendingQueue);
    DestroyAtomicQueue(m_MainThreadQueue);
    m_PendingQueue = nullptr;
    m_MainThreadQueue = nullptr;
    JobPools::RemoveUser();
}

// After a stop-now shutdown: groups nobody claimed are completed without
// running, so their fences read as complete and their records go back to the
// pools; jobs left on the ready stack are dropped and count off their groups
// as if they had run, so those complete the same way.
void JobQueue::RetireUnrunWork()
{
    while (AtomicNode* poolNode = m_PendingQueue->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(poolNode->m_Data[0]);
        group->poolNode = poolNode;
        const AtomicPair::Pair state = JobGroupState::Load(group);
        JobNode* first = ListOf(state);
        const std::uint64_t tag = AtomicPair::TagOf(state);
        if (first != nullptr && (tag & 1) == 0 &&
            JobGroupState::CompareExchange(group, state, AtomicPair::Make(nullptr, tag + 2)))
        {
            // Its nodes go back with it, in their block.
            JobPools::ReleaseGroup(group);
            continue;
        }
        DropQueueReference(group);
    }
    // The queue references were dropped above, so a group whose last job
    // counts off here goes back to the pools; jobs that waited for it come
    // onto the stack and are dropped in turn.
    while (AtomicNode* popped = m_ReadyStack.Pop())
    {
        JobGroup* group = static_cast<JobNode*>(popped)->GroupOf();
        std::uint32_t decrement = 1;
        if (IsSliceTicket(static_cast<JobNode*>(popped)))
        {
            // The jobs nobody took from the slices count off with the ticket.
            JobNode* const records = group->ownNodes + group->jobCount;
            for (int i = 0; i < group->sliceCount; ++i)
            {
                void* const taken = SliceWord(records[i]).exchange(nullptr);
                const std::uint32_t left = SliceRange::Of(reinterpret_cast<std::uintptr_t>(taken)).Left();
                decrement += left;
                m_PendingJobCount.fetch_sub(static_cast<std::int32_t>(left));
            }
        }
        std::uint32_t left = group->remaining.fetch_sub(decrement) - decrement;
        if (group->combineFunction != nullptr && (left & kJobRemainingMask) == 1)
            left = group->remaining.fetch_sub(1) - 1;
        if ((left & kJobRemainingMask) == 0)
            FinishGroup(group, left);
    }
}

// --- Allocating and publishing ---------------------------------------------

template <typename Fill>
JobGroup* JobQueue::AllocateGroup(int jobCount, const JobFence& dependsOn, Fill fill, int slices)
{
    JobGroup* group = JobPools::AllocateGroup();
    JobNode* first = nullptr;
    if (jobCount > 0)
    {
        const int nodes = jobCount + slices;
        first = nodes == 1 ? JobPools::AllocateNode() : JobPools::AllocateJobNodes(nodes);
        group->ownNodes = first;
        // One pass over the nodes, each a cache line of its own.
        JobNode* const last = first + (jobCount - 1);
        int i = 0;
        for (JobNode* node = first; node != last; ++node, ++i)
        {
            node->SetNextJob(node + 1);
            node->SetGroup(group);
            fill(*node, i);
        }
        last->SetNextJob(nullptr);
        last->SetGroup(group);
        fill(*last, i);
    }
    // Unpublished: nobody but stale fences (which only read the tag) can see
    // the record, so the exchange cannot fail.
    const AtomicPair::Pair state = JobGroupState::Load(group);
    JobGroupState::CompareExchange(group, state, AtomicPair::Make(first, AtomicPair::TagOf(state)));
    group->remaining.store(static_cast<std::uint32_t>(jobCount), std::memory_order_relaxed);
    group->jobCount = jobCount;
    group->combineFunction = nullptr;
    group->combineData = nullptr;
    group->dependencyGroup = dependsOn.group;
    group->dependencyVersion = dependsOn.version;
    group->kickType.store(kKickQueued, std::memory_order_relaxed);
    group->queue.store(this, std::memory_order_relaxed);
    group->mainThreadJobs = nullptr;
    group->sliceCount = slices;
    return group;
}

JobGroup* JobQueue::AllocateGroup(int jobCount, const JobFence& dependsOn)
{
    return AllocateGroup(jobCount, dependsOn, [](JobNode& node, int) { node.index = 0; });
}

int JobQueue::SlicesFor(int jobCount, int flags, const JobFence& dependsOn) const
{
    // Jobs that wait for a dependency, go straight to the ready stack or
    // run on the main thread take the ready stack's path.
    if (m_WorkerCount == 0 || KickTypeOf(flags) != kKickQueued || !dependsOn.IsEmpty())
        return 0;
    const int threads = static_cast<int>(m_WorkerCount) + 1;
    return jobCount >= kSlicedJobsPerThread * threads ? threads : 0;
}

JobFence JobQueue::ScheduleGroupInternal(JobGroup* group, int kickType)
{
    const int jobCount = group->jobCount;
    if (jobCount == 0)
    {
        JobPools::ReleaseGroup(group);
        return JobFence();
    }
    // Read before publishing: from then on the group may complete and be
    // reused at any moment.
    const AtomicPair::Pair state = JobGroupState::Load(group);
    const std::uint64_t tag = AtomicPair::TagOf(state);
    JobNode* first = ListOf(state);
    const JobFence fence(group, tag + 2);

    m_PendingJobCount.fetch_add(jobCount);
    group->kickType.store(kickType, std::memory_order_relaxed);

    if (kickType == kKickImmediate)
    {
        JobGroupState::CompareExchange(group, state, AtomicPair::Make(nullptr, tag + 1));
        if (HasDependency(group))
            ChainOnDependency(first, group->LastJob(), jobCount, group->dependencyGroup, group->dependencyVersion);
        else
            PushReadyJobs(first, group->LastJob(), jobCount);
        return fence;
    }

    group->remaining.fetch_or(kJobQueueReference);
    if (kickType == kKickMainThread)
    {
        group->mainThreadJobs = first;
        JobGroupState::CompareExchange(group, state, AtomicPair::Make(nullptr, tag + 1));
        m_MainThreadQueue->Enqueue(group->poolNode);
        WakeMainThread();
        return fence;
    }
    m_PendingQueue->Enqueue(group->poolNode);
    WakeWorkers(jobCount);
    return fence;
}

JobFence JobQueue::PublishGroup(JobGroup* group, int flags)
{
    return ScheduleGroupInternal(group, KickTypeOf(flags));
}

void JobQueue::PushReadyJobs(JobNode* first, JobNode* last, int jobCount)
{
    m_ReadyStack.PushAll(first, last);
    WakeWorkers(jobCount);
}

void JobQueue::WakeWorkers(int jobCount)
{
    if (!m_LimitAwakeWorkers)
    {
        if (m_AdaptiveSpin && m_WorkerCount > 0 && m_ActiveWorkerCount.load(std::memory_order_relaxed) == 0)
            NoteIdleGap();
        m_WakeSemaphore.Signal(std::min<int>(static_cast<int>(m_WorkerCount), jobCount));
        return;
    }
    // Pairs with the fence in SleepUntilWoken: either this thread sees the
    // worker gone to sleep, or the worker sees the jobs just published.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::int32_t awake = m_ActiveWorkerCount.load();
    std::int32_t wake;
    do
    {
        wake = std::min<std::int32_t>(jobCount, m_AwakeLimit - awake);
        if (wake <= 0)
            return;
    } while (!m_ActiveWorkerCount.compare_exchange_weak(awake, awake + wake));
    if (awake == 0)
        NoteIdleGap();
    // The woken count as awake from here, so a second publisher does not
    // wake another worker for the same processor.
    m_WakeSemaphore.Signal(wake);
}

// Frames bring batches of jobs with a little main-thread work between them,
// mostly longer than the base spin: a worker that sleeps through each such
// gap makes every batch wait for a wake-up, and of two workers taking turns
// each sleeps through the other's batches, so a worker's own sleeps say
// nothing of the gap. The queue keeps it instead: work that finds every
// worker asleep measures how long the queue went without one awake (the last
// sleeper's spin and its sleep so far). A gap the longest spin would have
// covered makes idle workers spin a quarter longer than it; a longer one (the
// queue was idle) sends them back to the base spin, so an idle queue's
// workers still sleep soon.
void JobQueue::NoteIdleGap()
{
    const std::uint64_t sleptAt = m_LastSleepTicks.load(std::memory_order_relaxed);
    if (sleptAt == 0)
        return;
    const std::uint64_t now = GetMonotonicTicks();
    const std::uint64_t idle =
        m_LastSleepSpin.load(std::memory_order_relaxed) + (now > sleptAt ? TicksToNanoseconds(now - sleptAt) : 0);
    const std::uint64_t spin = idle < kLongestComputeSpinNanoseconds
                                   ? std::min(kLongestComputeSpinNanoseconds, idle + idle / 4)
                                   : kSpinNanosecondsBeforeSleep;
    m_IdleSpinNanoseconds.store(std::max(spin, kSpinNanosecondsBeforeSleep), std::memory_order_relaxed);
}

// --- Scheduling calls ------------------------------------------------------

void JobQueue::ScheduleJob(JobFence& fence, JobFunc* function, void* userData, int flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void JobQueue::ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn,
                                  int flags)
{
    // Copied first: the dependency may live in the very slot that is synced.
    const JobFence dependency = dependsOn;
    SyncFence(fence);
    JobGroup* group = AllocateGroup(1, dependency, [&](JobNode& node, int) {
        node.function = reinterpret_cast<void*>(function);
        node.userData = userData;
        node.index = 0;
    });
    fence = PublishGroup(group, flags);
}

void JobQueue::ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                                  JobCombineFunc* combine, int flags)
{
    ScheduleJobForEachDepends(fence, function, userData, count, combine, JobFence(), flags);
}

void JobQueue::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                                         JobCombineFunc* combine, const JobFence& dependsOn, int flags)
{
    const JobFence dependency = dependsOn;
    SyncFence(fence);
    if (count <= 0)
        return;
    JobGroup* group = AllocateGroup(
        count, dependency,
        [&](JobNode& node, int i) {
            node.function = reinterpret_cast<void*>(function);
            node.userData = userData;
            node.index = static_cast<std::uint32_t>(i) | kJobIndexForEach;
        },
        SlicesFor(count, flags, dependency));
    if (combine != nullptr)
    {
        group->combineFunction = combine;
        group->combineData = userData;
        group->remaining.fetch_add(1, std::memory_order_relaxed);
    }
    fence = PublishGroup(group, flags);
}

void JobQueue::ScheduleDifferentJobs(JobFence& fence, const JobInfo* jobs, int count, int flags)
{
    ScheduleDifferentJobsDepends(fence, jobs, count, JobFence(), flags);
}

void JobQueue::ScheduleDifferentJobsDepends(JobFence& fence, const JobInfo* jobs, int count,
                                            const JobFence& dependsOn, int flags)
{
    if (count <= 0)
        return;
    const JobFence dependency = dependsOn;
    SyncFence(fence);
    JobGroup* group = AllocateGroup(
        count, dependency,
        [jobs](JobNode& node, int i) {
            node.function = reinterpret_cast<void*>(jobs[i].function);
            node.userData = jobs[i].userData;
            node.index = 0;
        },
        SlicesFor(count, flags, dependency));
    fence = PublishGroup(group, flags);
}

// --- Claiming, chaining, running -------------------------------------------

bool JobQueue::ClaimGroup(JobGroup* group, AtomicPair::Pair expectedState)
{
    const std::uint64_t tag = AtomicPair::TagOf(expectedState);
    if (ListOf(expectedState) == nullptr || (tag & 1) != 0)
        return false;
    return JobGroupState::CompareExchange(group, expectedState, AtomicPair::Make(nullptr, tag + 1));
}

bool JobQueue::RunClaimedGroup(JobGroup* group, JobNode* first, std::uint32_t decrement, bool run)
{
    if (HasDependency(group))
    {
        ChainOnDependency(first, group->LastJob(), group->jobCount, group->dependencyGroup, group->dependencyVersion);
        return false;
    }
    if (run && group->sliceCount > 0)
    {
        StartSlices(group, decrement);
        return true;
    }
    if (JobNode* rest = first->NextJob())
        PushReadyJobs(rest, group->LastJob(), group->jobCount - 1);
    ExecuteJob(first, decrement, run);
    return true;
}

// A large group's jobs lie in as many slices, side by side, as threads may
// run them. Each thread takes the jobs of its own slice in order, one at a
// time from the slice's front, and then those left in the others: where
// the ready stack hands out runs to whichever thread comes first, a thread
// here gets the same jobs batch after batch, whose data its own caches
// still hold from the last one. The other threads come in on tickets, one
// per slice but the claimer's, pushed onto the ready stack; each ticket,
// and the claimer, keep the group from completing until their thread is
// done with the slices.
void JobQueue::StartSlices(JobGroup* group, std::uint32_t decrement)
{
    const int slices = group->sliceCount;
    const std::uint32_t jobs = static_cast<std::uint32_t>(group->jobCount);
    JobNode* const records = group->ownNodes + jobs;
    for (int i = 0; i < slices; ++i)
    {
        JobNode& slice = records[i];
        slice.function = reinterpret_cast<void*>(&SliceTicketJob);
        slice.userData = nullptr;
        slice.index = 0;
        const SliceRange range{std::uint32_t(std::uint64_t(jobs) * std::uint64_t(i) / std::uint64_t(slices)),
                               std::uint32_t(std::uint64_t(jobs) * std::uint64_t(i + 1) / std::uint64_t(slices))};
        SliceWord(slice).store(AsSliceWord(range), std::memory_order_relaxed);
        slice.SetGroup(group);
        slice.SetNextJob(i + 1 < slices ? &records[i + 1] : nullptr);
    }
    // A hold for each ticket and one for the claimer, which counts its own
    // off with decrement's one job: the jobs count off as they run.
    group->remaining.fetch_add(static_cast<std::uint32_t>(slices), std::memory_order_relaxed);
    PushReadyJobs(&records[1], &records[slices - 1], slices - 1);
    RunSlices(group, decrement, true);
}

// Runs the group's jobs from the slices, the home slice first (all of them,
// or one with run false), then counts them off with hold.
void JobQueue::RunSlices(JobGroup* group, std::uint32_t hold, bool run)
{
    const int slices = group->sliceCount;
    JobNode* const records = group->ownNodes + group->jobCount;
    JobCombineFunc* const combine = group->combineFunction;
    void* const combineData = group->combineData;
    const int home = t_HomeSlice % slices;
    std::uint32_t ran = 0;
    for (int k = 0; k < slices; ++k)
    {
        JobNode& slice = records[(home + k) % slices];
        std::uint32_t i;
        while (TakeSliceJob(slice, k == 0, i))
        {
            JobNode& node = group->ownNodes[i];
            CallJob(node);
            ++ran;
            if (!run)
                break;
        }
        if (!run && ran > 0)
            break;
    }
    if (ran > 0)
        m_PendingJobCount.fetch_sub(static_cast<std::int32_t>(ran));
    const std::uint32_t decrement = hold + ran;
    CountOff(group, decrement, combine, combineData);
}

// A ticket taken from the ready stack. One job only (run false) leaves the
// ticket on the stack while jobs are left, so that someone comes back.
void JobQueue::RunSliceTicket(JobNode* ticket, bool run)
{
    JobGroup* group = ticket->GroupOf();
    if (!run && AnySliceLeft(group))
    {
        RunSlices(group, 0, false);
        // Pushed back after the job: its hold still keeps the group alive.
        if (AnySliceLeft(group))
        {
            ticket->SetNextJob(nullptr);
            m_ReadyStack.PushAll(ticket, ticket);
            return;
        }
    }
    RunSlices(group, 1, run);
}

bool JobQueue::AnySliceLeft(JobGroup* group)
{
    JobNode* const records = group->ownNodes + group->jobCount;
    for (int i = 0; i < group->sliceCount; ++i)
        if (LoadSlice(records[i]).Left() > 0)
            return true;
    return false;
}

// Walks down the dependency chain with the jobs in hand: a pending dependency
// is claimed and takes the jobs as what waits for it (its own jobs are then in
// hand); a running one gets them hung in front of its list; a complete one
// means they are ready.
void JobQueue::ChainOnDependency(JobNode* first, JobNode* last, int jobCount, JobGroup* dependency,
                                 std::uint64_t dependencyVersion)
{
    while (dependency != nullptr)
    {
        const AtomicPair::Pair state = JobGroupState::Load(dependency);
        const std::uint64_t tag = AtomicPair::TagOf(state);
        if (tag == dependencyVersion - 2)
        {
            JobNode* ownJobs = ListOf(state);
            if (ownJobs == nullptr)
                continue;  // torn read of a pair being changed: look again
            last->SetNextJob(nullptr);
            if (!JobGroupState::CompareExchange(dependency, state, AtomicPair::Make(first, tag + 1)))
                continue;
            first = ownJobs;
            last = dependency->LastJob();
            jobCount = dependency->jobCount;
            JobGroup* next = dependency->dependencyGroup;
            dependencyVersion = dependency->dependencyVersion;
            dependency = next;
            continue;
        }
        if (tag == dependencyVersion - 1)
        {
            last->SetNextJob(ListOf(state));
            if (JobGroupState::CompareExchange(dependency, state, AtomicPair::Make(first, tag)))
                return;
            continue;
        }
        break;  // complete
    }
    PushReadyJobs(first, last, jobCount);
}

void JobQueue::ExecuteJob(JobNode* node, std::uint32_t decrement, bool run)
{
    if (IsSliceTicket(node))
    {
        RunSliceTicket(node, run);
        return;
    }
    JobGroup* group = node->GroupOf();
    JobQueue* owner = group->queue.load(std::memory_order_relaxed);
    owner->m_PendingJobCount.fetch_sub(1);

    if (HasDependency(group))
        HelpDependency(group->dependencyGroup, group->dependencyVersion);
    // Read while this job still holds the group alive: once it has counted
    // off, another thread may complete and reuse the record.
    JobCombineFunc* const combine = group->combineFunction;
    void* const combineData = group->combineData;

    // The group cannot complete while this thread holds a job of it, so the
    // jobs of a run count off together at its end: where each job took one
    // off the group and one off the pending count, on lines every thread
    // running the group shares, a run of them takes both once.
    std::int32_t followers = 0;
    // A group of one job has no other to run.
    run = run && group->jobCount > 1;
    // Jobs of the group this thread took from the ready stack and has yet to
    // run: taken several at a time, each take is one exchange.
    int taken = 0;
    for (;;)
    {
        CallJob(*node);
        if (!run)
            break;
        if (taken > 0)
        {
            node = node->NextJob();
            --taken;
        }
        else
        {
            node = TakeReadyJobsOf(group, taken);
            if (node == nullptr)
                break;
            --taken;
        }
        ++followers;
    }
    if (followers > 0)
    {
        owner->m_PendingJobCount.fetch_sub(followers);
        decrement += static_cast<std::uint32_t>(followers);
    }

    CountOff(group, decrement, combine, combineData);
}

// After the last job the combine function runs, when the group has one, and
// the group finishes. The combine function and its data were read while the
// caller still held the group alive.
void JobQueue::CountOff(JobGroup* group, std::uint32_t decrement, JobCombineFunc* combine, void* combineData)
{
    std::uint32_t left = group->remaining.fetch_sub(decrement) - decrement;
    if (combine != nullptr && (left & kJobRemainingMask) == 1)
    {
        combine(combineData);
        left = group->remaining.fetch_sub(1) - 1;
    }
    if ((left & kJobRemainingMask) == 0)
        FinishGroup(group, left);
}

void JobQueue::FinishGroup(JobGroup* group, std::uint32_t left)
{
    // Every job is done with its node: the nodes go back now, not with the
    // record, which a queue entry may keep for a while yet, so that a thread
    // publishing group after group reuses the same few blocks.
    JobNode* const nodes = group->ownNodes;
    const int jobCount = group->jobCount;
    group->ownNodes = nullptr;
    CompleteGroup(group, left == 0);
    if (jobCount == 1)
        JobPools::ReleaseNode(nodes);
    else
        JobPools::ReleaseJobNodes(nodes, jobCount);
}

namespace
{
struct RunTake
{
    const JobGroup* group;
    std::uintptr_t divisor;
};

// A group's jobs lie on the ready stack as one chain in the order of their
// nodes (every push keeps it), so the top's place in the group's block says
// how many are left and which node ends a take of n: the n-th from the top,
// read without walking the ones between.
const AtomicNode* LastOfTake(const AtomicNode* topNode, const void* context, int& count)
{
    const RunTake& take = *static_cast<const RunTake*>(context);
    const JobNode* top = static_cast<const JobNode*>(topNode);
    // The group cannot complete while the caller holds one of its jobs, but
    // a top node another thread took and reused reads as another group's or
    // out of place: the take then ends the run, which costs at most a pop of
    // the ready stack later.
    if (top->GroupOf() != take.group)
        return nullptr;
    const std::uintptr_t place = (reinterpret_cast<std::uintptr_t>(top) -
                                  reinterpret_cast<std::uintptr_t>(take.group->ownNodes)) / sizeof(JobNode);
    const std::uintptr_t jobs = static_cast<std::uintptr_t>(take.group->jobCount);
    if (place >= jobs)
        return nullptr;
    const std::uintptr_t left = jobs - place;
    const std::uintptr_t most = std::clamp<std::uintptr_t>(left / take.divisor, 1, kMostJobsTakenAtOnce);
    count = static_cast<int>(most);
    return top + (most - 1);
}
}

JobNode* JobQueue::TakeReadyJobsOf(const JobGroup* group, int& count)
{
    count = 0;
    // A look at the top first, so that the run ends without an exchange when
    // the next job is another group's: the node read may be one that another
    // thread is taking and reusing, which only makes the look miss.
    const JobNode* top = static_cast<const JobNode*>(m_ReadyStack.Peek());
    if (top == nullptr || top->GroupOf() != group)
        return nullptr;
    // While many are left a thread takes a run of them side by side: fewer
    // exchanges on the stack, next jobs whose data the last one fetched
    // ahead, and fewer places where neighbouring items change threads. Near
    // the end it takes one, so that no thread holds jobs back while the
    // others have none.
    const RunTake take{group, m_TakeDivisor};
    JobNode* first = static_cast<JobNode*>(m_ReadyStack.PopRun(&LastOfTake, &take, count));
#if ORVAN_ASSERTS_ENABLED
    if (first != nullptr)
    {
        const JobNode* node = first;
        for (int i = 1; i < count; ++i)
            node = node->NextJob();
        ASSERT(node == first + (count - 1), "a group's jobs lie on the ready stack out of their order");
    }
#endif
    return first;
}

// The group's last job finished on this thread: mark it complete, take what
// waited for it, and recycle the record when no queue entry refers to it any
// more. After the exchange the record may be reused at once unless recycle is
// set, so nothing of it is read afterwards.
void JobQueue::CompleteGroup(JobGroup* group, bool recycle)
{
    AtomicPair::Pair state = JobGroupState::Load(group);
    while (!JobGroupState::CompareExchange(group, state,
                                           AtomicPair::Make(nullptr, AtomicPair::TagOf(state) + 1)))
        state = JobGroupState::Load(group);
    if (recycle)
        JobPools::ReleaseGroup(group);

    // Jobs go onto their queue's stack in list order, each queue's as one
    // chain, so that every group's jobs keep their order (see
    // TakeReadyJobsOf): a group's jobs are side by side in the list, and all
    // of them belong to the group's queue.
    struct Chain
    {
        JobQueue* queue = nullptr;
        JobNode* first = nullptr;
        JobNode* last = nullptr;
        int jobCount = 0;

        void Append(JobNode* node)
        {
            node->SetNextJob(nullptr);
            if (last != nullptr)
                last->SetNextJob(node);
            else
                first = node;
            last = node;
            ++jobCount;
        }
        void Push()
        {
            if (first != nullptr)
                queue->PushReadyJobs(first, last, jobCount);
            first = nullptr;
            last = nullptr;
            jobCount = 0;
        }
    };
    Chain own{this};
    // Jobs of another queue's groups, pushed when the next job's queue differs.
    Chain other;
    for (JobNode* node = ListOf(state); node != nullptr;)
    {
        JobNode* next = node->NextJob();
        if (IsWaiter(node))
        {
            void* semaphore = node->userData;
            JobPools::ReleaseNode(node);
            SignalWaiterJob(semaphore);
        }
        else
        {
            JobQueue* target = node->GroupOf()->queue.load(std::memory_order_relaxed);
            if (target == this)
            {
                own.Append(node);
            }
            else
            {
                if (target != other.queue)
                {
                    other.Push();
                    other.queue = target;
                }
                other.Append(node);
            }
        }
        node = next;
    }
    other.Push();
    own.Push();
}

void JobQueue::HelpDependency(JobGroup* dependency, std::uint64_t version)
{
    while (!JobGroupState::IsComplete(dependency, version))
    {
        const AtomicPair::Pair state = JobGroupState::Load(dependency);
        if (AtomicPair::TagOf(state) == version - 2 && ClaimGroup(dependency, state))
        {
            RunClaimedGroup(dependency, ListOf(state), 1, true);
            continue;
        }
        if (!HelpOnce(CurrentThread::IsMainThread(), dependency))
            Thread::Sleep(0);
    }
}

bool JobQueue::HelpOnce(bool runMainThreadGroups, const JobGroup* awaited)
{
    if (AtomicNode* popped = m_ReadyStack.Pop())
    {
        JobNode* node = static_cast<JobNode*>(popped);
        ExecuteJob(node, 1, node->GroupOf() == awaited);
        return true;
    }
    if (m_WorkerCount == 0 && ProcessPendingGroupNoWorkers())
        return true;
    return runMainThreadGroups && ExecuteMainThreadGroup();
}

// --- Queues ----------------------------------------------------------------

void JobQueue::DropQueueReference(JobGroup* group)
{
    const std::uint32_t left = group->remaining.fetch_add(kJobQueueReference) + kJobQueueReference;
    if (left != 0)
        return;
    // The last job has counted off but may not have marked the group complete
    // yet: the record is ours once the tag is even again.
    while ((JobGroupState::LoadTag(group) & 1) != 0)
        CpuYield();
    JobPools::ReleaseGroup(group);
}

bool JobQueue::ProcessPendingGroup(bool run)
{
    AtomicNode* poolNode = m_PendingQueue->Dequeue();
    if (poolNode == nullptr)
        return false;
    JobGroup* group = static_cast<JobGroup*>(poolNode->m_Data[0]);
    group->poolNode = poolNode;
    const AtomicPair::Pair state = JobGroupState::Load(group);
    if (ClaimGroup(group, state))
    {
        // Running the first job counts off the queue's reference with it.
        if (RunClaimedGroup(group, ListOf(state), kJobQueueReference | 1, run))
            return true;
    }
    DropQueueReference(group);
    return true;
}

bool JobQueue::ProcessPendingGroupNoWorkers()
{
    AtomicNode* poolNode = m_PendingQueue->Dequeue();
    if (poolNode == nullptr)
        return false;
    JobGroup* group = static_cast<JobGroup*>(poolNode->m_Data[0]);
    group->poolNode = poolNode;
    const AtomicPair::Pair state = JobGroupState::Load(group);
    if (ClaimGroup(group, state))
    {
        JobNode* first = ListOf(state);
        if (HasDependency(group))
            ChainOnDependency(first, group->LastJob(), group->jobCount, group->dependencyGroup,
                              group->dependencyVersion);
        else
            PushReadyJobs(first, group->LastJob(), group->jobCount);
    }
    DropQueueReference(group);
    return true;
}

bool JobQueue::ExecuteMainThreadGroup()
{
    AtomicNode* poolNode = m_MainThreadQueue->Dequeue();
    if (poolNode == nullptr)
        return false;
    JobGroup* group = static_cast<JobGroup*>(poolNode->m_Data[0]);
    group->poolNode = poolNode;
    if (HasDependency(group) && !JobGroupState::IsComplete(group->dependencyGroup, group->dependencyVersion))
    {
        // Its dependency still runs: the group waits behind the others.
        m_MainThreadQueue->Enqueue(poolNode);
        return false;
    }
    JobNode* job = group->mainThreadJobs;
    group->mainThreadJobs = nullptr;
    while (job != nullptr)
    {
        JobNode* next = job->NextJob();
        // The last job drops the queue's reference as it counts off.
        ExecuteJob(job, next != nullptr ? 1 : (kJobQueueReference | 1), false);
        job = next;
    }
    return true;
}

bool JobQueue::ExecuteMainThreadJob()
{
    ASSERT(CurrentThread::IsMainThread(), "ExecuteMainThreadJob called off the main thread");
    return ExecuteMainThreadGroup();
}

bool JobQueue::ExecuteOneJob()
{
    if (AtomicNode* node = m_ReadyStack.Pop())
    {
        ExecuteJob(static_cast<JobNode*>(node), 1, false);
        return true;
    }
    return m_WorkerCount > 0 ? ProcessPendingGroup(false) : ProcessPendingGroupNoWorkers();
}

// --- Waiting ---------------------------------------------------------------

bool JobQueue::AddWaiter(JobGroup* group, std::uint64_t version, Semaphore* semaphore)
{
    JobNode* node = JobPools::AllocateNode();
    node->function = reinterpret_cast<void*>(&SignalWaiterJob);
    node->userData = semaphore;
    node->index = 0;
    node->SetGroup(nullptr);
    for (;;)
    {
        const AtomicPair::Pair state = JobGroupState::Load(group);
        if (AtomicPair::TagOf(state) != version - 1)
        {
            JobPools::ReleaseNode(node);
            return false;
        }
        node->SetNextJob(ListOf(state));
        if (JobGroupState::CompareExchange(group, state, AtomicPair::Make(node, AtomicPair::TagOf(state))))
            return true;
    }
}

// Dekker-style handshake with WakeMainThread: the sleeper is published,
// then the main-thread queue is read, each side behind a seq_cst fence, so
// either this thread sees the new group or the scheduler sees the sleeper.
void JobQueue::SleepOnMainThread(JobGroup* group, std::uint64_t version, bool& waiterHung)
{
    Semaphore* semaphore = GetThreadWaitSemaphore();
    if (semaphore == nullptr)
        return;  // reported by the memory manager; the caller keeps looking
    if (!waiterHung)
    {
        if (!AddWaiter(group, version, semaphore))
            return;  // completed meanwhile
        // Fires only when the group completes, so it stays hung for the rest
        // of this wait however often the thread wakes for other reasons.
        waiterHung = true;
        ++t_WaitSemaphore.owedSignals;
    }
    m_MainThreadSleeper.store(semaphore);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_MainThreadQueue->IsEmpty())
    {
        semaphore->WaitForSignal();
        --t_WaitSemaphore.owedSignals;
    }
    // Taken by a scheduler: its signal is on its way.
    if (m_MainThreadSleeper.exchange(nullptr) == nullptr)
        ++t_WaitSemaphore.owedSignals;
}

void JobQueue::WakeMainThread()
{
    // Pairs with the fence in SleepOnMainThread.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_MainThreadSleeper.load(std::memory_order_relaxed) == nullptr)
        return;
    if (Semaphore* sleeper = m_MainThreadSleeper.exchange(nullptr))
        sleeper->Signal();
}

void JobQueue::WaitForJobGroup(JobGroup* group, std::uint64_t version)
{
    if (group == nullptr)
        return;
    const bool isMainThread = CurrentThread::IsMainThread();
    if (isMainThread)
        ++t_WaitSemaphore.waitDepth;
    bool waiterHung = false;
    int idleRounds = 0;
    std::uint64_t spinStart = 0;
    for (;;)
    {
        const AtomicPair::Pair state = JobGroupState::Load(group);
        const std::uint64_t tag = AtomicPair::TagOf(state);
        if (tag != version - 2 && tag != version - 1)
            break;
        if (tag == version - 2)
        {
            if (ClaimGroup(group, state))
                RunClaimedGroup(group, ListOf(state), 1, true);
            continue;
        }

        // The main thread runs main-thread groups whatever it waits for: the
        // group may depend on one, and nobody else can run it.
        if (HelpOnce(isMainThread, group))
        {
            idleRounds = 0;
            continue;
        }
        if (isMainThread && m_WorkerCount > 0)
        {
            // A short spin first saves the sleep when the last job is about
            // to finish.
            if (spinStart == 0)
                spinStart = GetMonotonicTicks();
            if (++idleRounds < kSpinRoundsBeforeYield ||
                TicksToNanoseconds(GetMonotonicTicks() - spinStart) < kSpinNanosecondsBeforeSleep)
            {
                SpinPause();
                continue;
            }
            idleRounds = 0;
            spinStart = 0;
            SleepOnMainThread(group, version, waiterHung);
            continue;
        }
        // Workers and other threads keep looking, so a job may wait for the
        // jobs it scheduled; past a short spin they give up the time slice so
        // that the threads they wait for get to run.
        if (++idleRounds < kSpinRoundsBeforeYield)
            CpuYield();
        else
            Thread::Sleep(0);
    }
    // Every group this thread hung a waiter on has completed, and every
    // scheduler that took its sleeper has passed the exchange: what is owed
    // arrives at once. Inner waits leave it to the outermost one, whose group
    // may still be running.
    if (isMainThread && --t_WaitSemaphore.waitDepth == 0)
    {
        for (; t_WaitSemaphore.owedSignals > 0; --t_WaitSemaphore.owedSignals)
            t_WaitSemaphore.semaphore->WaitForSignal();
    }
}

// --- Workers ---------------------------------------------------------------

void* JobQueue::WorkerEntry(void* queue)
{
    static_cast<JobQueue*>(queue)->WorkerLoop();
    return nullptr;
}

void JobQueue::WorkerLoop()
{
    t_HomeSlice = static_cast<int>(m_StartedWorkerCount.fetch_add(1)) + 1;
    m_StartedWorkerCount.notify_all();
    m_ActiveWorkerCount.fetch_add(1);
    while (m_QuitMode.load() != static_cast<int>(JobQueueShutdown::StopNow))
    {
        if (AtomicNode* node = m_ReadyStack.Pop())
        {
            ExecuteJob(static_cast<JobNode*>(node), 1, true);
            continue;
        }
        if (ProcessPendingGroup(true))
            continue;
        if (m_QuitMode.load() == static_cast<int>(JobQueueShutdown::StopWhenIdle))
            break;
        // Sleep only when fewer jobs wait than workers are awake to take
        // them; otherwise give up the time slice and look again.
        if (m_PendingJobCount.load() < m_ActiveWorkerCount.load())
        {
            const std::uint64_t spin =
                m_AdaptiveSpin ? m_IdleSpinNanoseconds.load(std::memory_order_relaxed) : kSpinNanosecondsBeforeSleep;
            if (SpinForWork(spin))
                continue;
            if (m_AdaptiveSpin)
            {
                m_LastSleepSpin.store(spin, std::memory_order_relaxed);
                m_LastSleepTicks.store(GetMonotonicTicks(), std::memory_order_relaxed);
            }
            SleepUntilWoken();
        }
        else
        {
            Thread::Sleep(0);
        }
    }
    m_ActiveWorkerCount.fetch_sub(1);
}

void JobQueue::SleepUntilWoken()
{
    m_ActiveWorkerCount.fetch_sub(1);
    if (!m_LimitAwakeWorkers)
    {
        m_WakeSemaphore.Wait();
        m_ActiveWorkerCount.fetch_add(1);
        return;
    }
    // A publisher that read this worker as awake woke nobody: look once
    // more after leaving the count (see WakeWorkers).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!m_ReadyStack.IsEmpty() || !m_PendingQueue->IsEmpty() || m_QuitMode.load() != 0)
    {
        // Possibly also woken meanwhile: the signal then waits in the
        // semaphore for this worker's next sleep, which it ends at once.
        m_ActiveWorkerCount.fetch_add(1);
        return;
    }
    // Whoever signals counts this worker awake again.
    m_WakeSemaphore.Wait();
}

bool JobQueue::SpinForWork(std::uint64_t nanoseconds)
{
    bool found = false;
    if (m_SpinningWorkerCount.fetch_add(1) < kMaxSpinningWorkers)
    {
        // Only reads: spinning workers must not contend with the threads that
        // push and take work.
        const std::uint64_t start = GetMonotonicTicks();
        while (!found && TicksToNanoseconds(GetMonotonicTicks() - start) < nanoseconds)
        {
            for (int i = 0; i < kSpinRoundsBeforeYield && !found; ++i)
            {
                found = !m_ReadyStack.IsEmpty() || !m_PendingQueue->IsEmpty() ||
                        m_QuitMode.load(std::memory_order_relaxed) != 0;
                SpinPause();
            }
        }
    }
    m_SpinningWorkerCount.fetch_sub(1);
    return found;
}

void JobQueue::SpinPause() const
{
    // With at least a worker per processor, a spinning thread may hold the
    // processor of a thread that was pushed off in the middle of a job (the
    // waiting main thread runs jobs too, so threads outnumber processors):
    // the whole group then waits for that job. Yielding hands the processor
    // over when someone is waiting for it and costs a system call otherwise.
    // A queue that keeps a processor free for the waiting thread spins
    // without yielding: its awake workers take no one's processor, and a
    // yield on a processor shared with another program would hand it over
    // for a whole time slice, just when the next jobs come.
    if (m_SpinYields && !m_LimitAwakeWorkers)
        Thread::Sleep(0);
    else
        CpuYield();
}

int JobQueue::CalculateJobCountWithMinIndicesPerJob(int itemCount, int minimumPerJob) const
{
    if (m_WorkerCount == 0)
        return 1;
    const int minimum = std::max(minimumPerJob, 1);
    const long long byItems = (static_cast<long long>(std::max(itemCount, 0)) + minimum - 1) / minimum;
    const long long byWorkers = 2LL * m_WorkerCount + 2;
    return static_cast<int>(std::max(1LL, std::min({byWorkers, byItems, 16LL})));
}

// --- Free functions on fences ----------------------------------------------

void SyncFence(JobFence& fence)
{
    WaitForJobFence(fence);
    fence.Clear();
}

void WaitForJobFence(const JobFence& fence)
{
    if (fence.group == nullptr || JobGroupState::IsComplete(fence.group, fence.version))
        return;
    fence.group->queue.load(std::memory_order_relaxed)->WaitForJobGroup(fence.group, fence.version);
}

bool IsJobFenceDone(const JobFence& fence)
{
    return fence.group == nullptr || JobGroupState::IsComplete(fence.group, fence.version);
}
