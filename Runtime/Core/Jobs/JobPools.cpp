#include "Runtime/Core/Jobs/JobQueueInternal.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <new>

namespace
{
// Constant-initialised: no constructor runs at start-up. The node pool on a
// line of its own: every job takes a node from it and gives one back, from
// whichever thread ran it.
alignas(64) AtomicStack s_NodePool;
alignas(64) AtomicStack s_GroupPool;
std::atomic<int> s_UserCount{0};

void* AllocateRecord(std::size_t size)
{
    void* memory = LabelledAlloc(size, 16, kMemThread, kAllocateOptionNone, "", 0);
    // A queue that cannot get a record cannot keep its promise to run the
    // job: end the process (the memory manager has reported the exhaustion).
    if (memory == nullptr)
        ContainerAllocationFailed();
    return memory;
}
}

void JobPools::AddUser()
{
    s_UserCount.fetch_add(1);
}

void JobPools::RemoveUser()
{
    if (s_UserCount.fetch_sub(1) != 1)
        return;
    while (AtomicNode* poolNode = s_GroupPool.Pop())
    {
        JobGroup* group = static_cast<JobGroup*>(poolNode->m_Data[0]);
        group->~JobGroup();
        LabelledFree(group, kMemThread);
        LabelledFree(poolNode, kMemThread);
    }
    while (AtomicNode* node = s_NodePool.Pop())
    {
        static_cast<JobNode*>(node)->~JobNode();
        LabelledFree(node, kMemThread);
    }
}

JobNode* JobPools::AllocateNode()
{
    if (AtomicNode* node = s_NodePool.Pop())
        return static_cast<JobNode*>(node);
    JobNode* node = new (AllocateRecord(sizeof(JobNode))) JobNode();
    return node;
}

void JobPools::ReleaseNode(JobNode* node)
{
    s_NodePool.Push(node);
}

JobGroup* JobPools::AllocateGroup()
{
    if (AtomicNode* poolNode = s_GroupPool.Pop())
    {
        JobGroup* group = static_cast<JobGroup*>(poolNode->m_Data[0]);
        group->poolNode = poolNode;
        return group;
    }
    JobGroup* group = new (AllocateRecord(sizeof(JobGroup))) JobGroup();
    group->state = 0;
    AtomicNode* poolNode = new (AllocateRecord(sizeof(AtomicNode))) AtomicNode();
    poolNode->m_Data[0] = group;
    group->poolNode = poolNode;
    return group;
}

void JobPools::ReleaseGroup(JobGroup* group)
{
    // The pool node's first payload word already points at the group: set
    // at allocation, and carried over by every queue that moved the group.
    s_GroupPool.Push(group->poolNode);
}
