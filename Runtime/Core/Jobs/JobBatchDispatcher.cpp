#include "Runtime/Core/Jobs/JobBatchDispatcher.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobQueueInternal.h"
#include "Runtime/Core/Threads/AtomicQueue.h"

#include <algorithm>

JobBatchDispatcher::JobBatchDispatcher(int flags, int jobsPerKick, JobQueue* queue)
    : m_Queue(queue != nullptr ? queue : GetJobQueue())
    , m_Flags(flags)
    , m_JobsPerKick(jobsPerKick)
{
    if (m_JobsPerKick == kKickPerWorker)
        m_JobsPerKick = std::max(1, static_cast<int>(m_Queue->GetWorkerCount()));
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::ScheduleJob(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn)
{
    const JobFence dependency = dependsOn;
    SyncFence(fence);
    JobGroup* group = m_Queue->AllocateGroup(1, dependency);
    const AtomicPair::Pair state = JobGroupState::Load(group);
    JobNode* node = AtomicPair::PointerOf<JobNode>(state);
    node->function = reinterpret_cast<void*>(function);
    node->userData = userData;
    group->kickType.store(kKickQueued, std::memory_order_relaxed);
    // The queue's reference is taken now: the pending queue will point at the
    // group once the batch is kicked.
    group->remaining.fetch_or(kJobQueueReference);
    fence = JobFence(group, AtomicPair::TagOf(state) + 2);
    AddGroup(group);
    if (m_JobsPerKick > 0 && m_JobCount >= m_JobsPerKick)
        KickJobs();
}

void JobBatchDispatcher::AddGroup(JobGroup* group)
{
    AtomicNode* poolNode = group->poolNode;
    // A pool node may be one a queue handed back as its former dummy, whose
    // link an idle worker's look at that queue can still be reading: the
    // links are stored atomically, as the queue itself stores them.
    __atomic_store_n(&poolNode->m_Next, nullptr, __ATOMIC_RELAXED);
    if (m_Last != nullptr)
        __atomic_store_n(&m_Last->m_Next, poolNode, __ATOMIC_RELAXED);
    else
        m_First = poolNode;
    m_Last = poolNode;
    ++m_JobCount;
}

void JobBatchDispatcher::KickJobs()
{
    if (m_First == nullptr)
        return;
    m_Queue->m_PendingJobCount.fetch_add(m_JobCount);
    m_Queue->m_PendingQueue->EnqueueAll(m_First, m_Last);
    m_Queue->WakeWorkers(m_JobCount);
    m_First = nullptr;
    m_Last = nullptr;
    m_JobCount = 0;
}
