// The global queue "Orvan Job System" and the free scheduling calls on it.

#include "Runtime/Core/Jobs/JobQueue.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

#include <algorithm>
#include <new>

namespace
{
constexpr std::uint64_t kGlobalWorkerTempAllocatorSize = 262144;
constexpr int kMaxGlobalWorkers = 128;

// Null until a queue is created, after it is destroyed, and when its allocation failed.
JobQueue* s_GlobalQueue = nullptr;
}

void CreateJobQueue()
{
    // One processor is left for the thread that waits and helps: 8 processors give 7 workers, and
    // 1 gives none, so jobs then run on the threads that wait for them.
    CreateJobQueue(static_cast<unsigned>(std::clamp(GetProcessorCount() - 1, 0, kMaxGlobalWorkers)));
}

void CreateJobQueue(unsigned workers)
{
    // A second call keeps the existing queue, even when it asks for another worker count.
    if (s_GlobalQueue != nullptr)
        return;
    workers = std::min(workers, static_cast<unsigned>(kMaxGlobalWorkers));
    // Raw memory with placement new, so DestroyJobQueue has to run the destructor itself and free
    // under the same label.
    void* memory = LabelledAlloc(sizeof(JobQueue), alignof(JobQueue), kMemThread, kAllocateOptionNone, "", 0);
    if (memory == nullptr)
        return;
    // Its jobs are computations that whoever waits for them helps to run.
    s_GlobalQueue = new (memory) JobQueue(workers, kGlobalWorkerTempAllocatorSize, -1, "Orvan Job System",
                                          "Worker Thread", JobQueueWaking::LeaveWaiterAProcessor);
}

void DestroyJobQueue()
{
    JobQueue* queue = s_GlobalQueue;
    if (queue == nullptr)
        return;
    // The pointer stays set during the shutdown, since jobs still finishing on workers, and
    // main-thread groups run by Shutdown itself, may call the free functions here. The
    // destructor's own Shutdown call then finds the quit mode set and returns.
    queue->Shutdown(JobQueueShutdown::StopNow);
    s_GlobalQueue = nullptr;
    queue->~JobQueue();
    LabelledFree(queue, kMemThread);
}

JobQueue* GetJobQueue()
{
    return s_GlobalQueue;
}

unsigned GetJobQueueThreadCount()
{
    return s_GlobalQueue != nullptr ? s_GlobalQueue->GetWorkerCount() : 0;
}

// The scheduling calls use the queue without a null check, so CreateJobQueue must have succeeded
// first; the query and execute calls below accept a missing queue.
void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, int flags)
{
    s_GlobalQueue->ScheduleJob(fence, function, userData, flags);
}

void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn, int flags)
{
    s_GlobalQueue->ScheduleJobDepends(fence, function, userData, dependsOn, flags);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                        JobCombineFunc* combine, int flags)
{
    s_GlobalQueue->ScheduleJobForEach(fence, function, userData, count, combine, flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                               JobCombineFunc* combine, const JobFence& dependsOn, int flags)
{
    s_GlobalQueue->ScheduleJobForEachDepends(fence, function, userData, count, combine, dependsOn, flags);
}

void ScheduleDifferentJobs(JobFence& fence, const JobInfo* jobs, int count, int flags)
{
    s_GlobalQueue->ScheduleDifferentJobs(fence, jobs, count, flags);
}

void ScheduleDifferentJobsDepends(JobFence& fence, const JobInfo* jobs, int count, const JobFence& dependsOn,
                                  int flags)
{
    s_GlobalQueue->ScheduleDifferentJobsDepends(fence, jobs, count, dependsOn, flags);
}

JobFence ScheduleJobFlags(JobFunc* function, void* userData, const JobFence& dependsOn)
{
    JobFence fence;
    // The kick type is fixed: the group goes to the main-thread queue and runs when the main
    // thread calls ExecuteMainThreadJob or helps while waiting, or during shutdown.
    s_GlobalQueue->ScheduleJobDepends(fence, function, userData, dependsOn, kKickMainThread);
    return fence;
}

bool ExecuteMainThreadJob()
{
    // False does not prove the queue is empty: a group whose dependency still runs is put back and
    // also gives false.
    return s_GlobalQueue != nullptr && s_GlobalQueue->ExecuteMainThreadJob();
}

bool ExecuteOneJobQueueJob()
{
    // True means progress rather than a finished job, as a pending group may only have been
    // chained behind its dependency.
    return s_GlobalQueue != nullptr && s_GlobalQueue->ExecuteOneJob();
}

int CalculateJobCountWithMinIndicesPerJob(int itemCount, int minimumPerJob)
{
    // With 3 workers, 100 items and a minimum of 10, the items allow 10 jobs but the workers only
    // 2 x 3 + 2, so the result is 8.
    return s_GlobalQueue != nullptr ? s_GlobalQueue->CalculateJobCountWithMinIndicesPerJob(itemCount, minimumPerJob)
                                    : 1;
}
