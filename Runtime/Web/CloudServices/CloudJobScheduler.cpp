/*
 * Runs jobs strictly one after another by making each depend on the fence of the job before it.
 * The queue exists only between Start and Stop, and the lock covers its handover, so a job
 * scheduled during a stop is either queued before the shutdown or dropped.
 */
#include "Runtime/Web/CloudServices/CloudJobScheduler.h"

#include "Runtime/Core/Jobs/JobQueue.h"

namespace OrvanEngine::CloudWebService
{
namespace
{
constexpr std::uint64_t kWorkerTempAllocatorSize = 32 * 1024;
// Halfway between the lowest priority and normal.
constexpr int kWorkerPriority = 1;
} // namespace

CloudJobScheduler::CloudJobScheduler() = default;

CloudJobScheduler::~CloudJobScheduler()
{
    Stop();
}

bool CloudJobScheduler::Start()
{
    Mutex::AutoLock guard(lock);
    if (started)
        return false;
    queue = std::make_unique<JobQueue>(1, kWorkerTempAllocatorSize, -1, "CloudJobScheduler", "Worker Thread");
    queue->SetThreadPriority(kWorkerPriority);
    lastJob.Clear();
    started = true;
    return true;
}

bool CloudJobScheduler::Stop()
{
    std::unique_ptr<JobQueue> stopping;
    {
        Mutex::AutoLock guard(lock);
        if (!started)
            return false;
        started = false;
        stopping = std::move(queue);
    }
    // Outside the lock: the jobs still running may schedule (and be dropped).
    stopping->Shutdown(JobQueueShutdown::StopWhenIdle);
    stopping.reset();
    Mutex::AutoLock guard(lock);
    lastJob.Clear();
    return true;
}

bool CloudJobScheduler::ScheduleJob(CloudJobFunction function, void* data)
{
    Mutex::AutoLock guard(lock);
    if (!started)
        return true;
    // With jobs A, B and C, B waits for A and C for B. Reading and replacing lastJob must share
    // one lock, or two callers could chain to the same job.
    JobFence fence;
    queue->ScheduleJobDepends(fence, function, data, lastJob);
    lastJob = fence;
    return true;
}
} // namespace OrvanEngine::CloudWebService
