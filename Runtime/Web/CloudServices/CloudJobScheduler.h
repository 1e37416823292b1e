#pragma once
// The worker of one cloud service context: jobs run one at a time, in the
// order they were scheduled, on a single worker thread of its own queue
// "CloudJobScheduler". Scheduling is safe from any thread, jobs included.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <memory>

class JobQueue;

namespace OrvanEngine::CloudWebService
{
using CloudJobFunction = void (*)(void* data);

class ICloudJobScheduler
{
public:
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool ScheduleJob(CloudJobFunction function, void* data) = 0;
    virtual ~ICloudJobScheduler() = default;
};

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler();
    ~CloudJobScheduler() override;

    // False when already started.
    bool Start() override;
    // Runs what is queued, then joins the worker; false when not started.
    bool Stop() override;
    // Always true; a job scheduled while stopped is dropped.
    bool ScheduleJob(CloudJobFunction function, void* data) override;

    bool IsStarted() const { return started; }

private:
    bool started = false;
    std::unique_ptr<JobQueue> queue;
    // Each job depends on the one before it, which keeps the order on the
    // queue's ready stack.
    JobFence lastJob GUARDED_BY(lock);
    Mutex lock;
};
} // namespace OrvanEngine::CloudWebService
