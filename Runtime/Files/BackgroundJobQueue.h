#pragma once
// BackgroundJobQueue: a pool of "BackgroundWorker" threads (one per
// processor core, queue "Background Workers") for long work off the main
// thread, and the list of completion callbacks that the main thread runs
// once per frame.
//
// Threads: any thread may schedule a callback (the list has its own mutex);
// only the main thread runs them, starts and stops the queue. The pending
// list is swapped out under the mutex and the callbacks run outside it, so
// a callback may schedule another one, which runs in the next frame.
// Callbacks scheduled while the queue is stopped are dropped.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/Mutex.h"

class JobQueue;

class BackgroundJobQueue
{
public:
    using MainThreadCallback = void (*)(void* userData);

    // Starts the queue.
    BackgroundJobQueue();
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // True when it started the queue now, false when it was running. After
    // Stop it makes a new worker queue.
    bool Start();
    // Joins the workers and destroys the worker queue; nothing when stopped.
    void Stop();
    bool IsStarted() const;

    // The worker queue for scheduling the work itself; null while stopped.
    JobQueue* GetWorkerQueue() const { return m_WorkerQueue; }
    // Schedules one job on the workers that nobody waits for; false, with
    // nothing scheduled, while stopped. Any thread: the check and the
    // scheduling hold the mutex, so Stop cannot pull the queue away between
    // them (a job still pending when Stop runs is dropped).
    bool ScheduleWorkerJob(JobFunc* function, void* userData);

    // Appends the pair when started; drops it otherwise. Any thread.
    void ScheduleMainThreadCallback(MainThreadCallback callback, void* userData);
    // Runs the callbacks scheduled before the call, in scheduling order.
    // Main thread.
    void ExecuteMainThreadCallbacks();

private:
    struct PendingCallback
    {
        MainThreadCallback callback;
        void* userData;
    };

    JobQueue* m_WorkerQueue = nullptr;
    dynamic_array<PendingCallback> m_Pending GUARDED_BY(m_Mutex);
    mutable Mutex m_Mutex;
    bool m_Started GUARDED_BY(m_Mutex) = false;
};

// The process's queue, made (and started) on first use under the
// JobScheduler label; the init/cleanup table destroys it at shutdown. Any
// thread may make it.
BackgroundJobQueue& GetBackgroundJobQueue();
// The queue when it was made, else null (asking makes nothing).
BackgroundJobQueue* GetBackgroundJobQueueIfCreated();
