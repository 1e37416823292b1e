#include "Runtime/Files/BackgroundJobQueue.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/InitCleanup.h"

#include <new>

namespace
{
constexpr std::uint64_t kWorkerTempAllocatorSize = 32768;
// Workers are created at the high priority and then lowered, so that they
// never compete with the main thread once running.
constexpr int kWorkerCreationPriority = 2;
constexpr int kWorkerRunPriority = 0;

constinit StaticObjectHolder<BackgroundJobQueue> s_BackgroundJobQueue(kMemJobScheduler);
// The first use may come from any thread (a worker handing its completion
// over) while the main thread asks too: unguarded, both built a queue and
// the callbacks went to the one the frame never saw.
constinit Mutex s_BackgroundJobQueueBuild;
} // namespace

BackgroundJobQueue::BackgroundJobQueue() : m_Pending(kMemDynamicArray)
{
    Start();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    Stop();
}

bool BackgroundJobQueue::Start()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Started)
            return false;
    }
    void* memory = LabelledAlloc(sizeof(JobQueue), alignof(JobQueue), kMemJobScheduler, kAllocateOptionNone, "", 0);
    if (memory == nullptr)
        return false;
    const int workers = GetProcessorCount();
    JobQueue* queue = new (memory) JobQueue(static_cast<unsigned>(workers > 0 ? workers : 1),
                                            kWorkerTempAllocatorSize, -1, "Background Workers", "BackgroundWorker");
    queue->SetThreadPriority(kWorkerCreationPriority);
    queue->SetThreadPriority(kWorkerRunPriority);
    m_WorkerQueue = queue;
    Mutex::AutoLock lock(m_Mutex);
    m_Started = true;
    return true;
}

void BackgroundJobQueue::Stop()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Started)
            return;
        m_Started = false;
    }
    JobQueue* queue = m_WorkerQueue;
    m_WorkerQueue = nullptr;
    queue->Shutdown(JobQueueShutdown::StopNow);
    queue->~JobQueue();
    LabelledFree(queue, kMemJobScheduler);
}

bool BackgroundJobQueue::IsStarted() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Started;
}

bool BackgroundJobQueue::ScheduleWorkerJob(JobFunc* function, void* userData)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Started || m_WorkerQueue == nullptr)
        return false;
    JobFence unwaited;
    m_WorkerQueue->ScheduleJob(unwaited, function, userData);
    return true;
}

void BackgroundJobQueue::ScheduleMainThreadCallback(MainThreadCallback callback, void* userData)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Started)
        m_Pending.push_back(PendingCallback{callback, userData});
}

void BackgroundJobQueue::ExecuteMainThreadCallbacks()
{
    dynamic_array<PendingCallback> taken(kMemJobScheduler);
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Started)
            return;
        taken.swap(m_Pending);
    }
    for (const PendingCallback& pending : taken)
        pending.callback(pending.userData);
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    Mutex::AutoLock lock(s_BackgroundJobQueueBuild);
    static const int s_SetUp = s_BackgroundJobQueue.SetUp("", "", StaticObjectMode::BuildOnFirstGet, 0);
    (void)s_SetUp;
    return *s_BackgroundJobQueue.GetOrBuild();
}

BackgroundJobQueue* GetBackgroundJobQueueIfCreated()
{
    Mutex::AutoLock lock(s_BackgroundJobQueueBuild);
    return s_BackgroundJobQueue.Get();
}
