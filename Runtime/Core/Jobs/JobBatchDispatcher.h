#pragma once
// JobBatchDispatcher: collects one-job groups and publishes them to the
// pending queue together, with one enqueue and one round of wake-ups, instead
// of one per group. Each ScheduleJob hands out its fence at once; the jobs
// may start only after the batch is kicked (automatically after a number of
// jobs, by KickJobs, or by the destructor).
//
// Owned by one thread; the queue must outlive it.

#include "Runtime/Core/Jobs/JobTypes.h"

class JobQueue;
struct AtomicNode;

class JobBatchDispatcher
{
public:
    static constexpr int kKickNever = -1;
    static constexpr int kKickPerWorker = -2;  // the worker count, at least 1

    // flags: kJobFlagNoDefaultDependency or 0. A null queue is the global one.
    explicit JobBatchDispatcher(int flags = 0, int jobsPerKick = kKickNever, JobQueue* queue = nullptr);
    // Kicks what is left.
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    // Waits for what fence still holds, schedules one job behind dependsOn
    // (empty: none) into the batch and stores its fence.
    void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn = JobFence());
    // Publishes every job of the batch.
    void KickJobs();

private:
    void AddGroup(JobGroup* group);

    JobQueue* m_Queue;
    int m_Flags;
    int m_JobsPerKick;
    int m_JobCount = 0;
    AtomicNode* m_First = nullptr;
    AtomicNode* m_Last = nullptr;
};
