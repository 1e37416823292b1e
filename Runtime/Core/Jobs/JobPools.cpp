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
// Node blocks by size class (from two nodes up); a group takes one and gives
// one back.
constexpr int kNodeBlockClasses = 32;
alignas(64) AtomicStack s_NodeBlockPools[kNodeBlockClasses];
// Blocks are never taken off this list while a queue lives: a block a group
// never gave back (its jobs left unrun at a stop-now shutdown) is still freed.
std::atomic<JobNodeBlock*> s_MadeNodeBlocks{nullptr};

void* AllocateRecord(std::size_t size, std::size_t alignment = 16)
{
    void* memory = LabelledAlloc(size, alignment, kMemThread, kAllocateOptionNone, "", 0);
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
    for (AtomicStack& pool : s_NodeBlockPools)
        pool.PopAll();
    for (JobNodeBlock* block = s_MadeNodeBlocks.exchange(nullptr); block != nullptr;)
    {
        JobNodeBlock* next = block->madeBefore;
        LabelledFree(block, kMemThread);
        block = next;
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

JobNode* JobPools::AllocateJobNodes(int count)
{
    if (count <= 1)
        return AllocateNode();
    const std::uint32_t sizeClass = static_cast<std::uint32_t>(32 - __builtin_clz(static_cast<unsigned>(count - 1)));
    if (AtomicNode* pooled = s_NodeBlockPools[sizeClass].Pop())
        return static_cast<JobNodeBlock*>(pooled)->Nodes();
    const std::size_t nodes = std::size_t(1) << sizeClass;
    void* memory = AllocateRecord(sizeof(JobNodeBlock) + nodes * sizeof(JobNode), alignof(JobNodeBlock));
    auto* block = new (memory) JobNodeBlock();
    block->sizeClass = sizeClass;
    for (std::size_t i = 0; i < nodes; ++i)
        new (&block->Nodes()[i]) JobNode();
    JobNodeBlock* made = s_MadeNodeBlocks.load();
    do
        block->madeBefore = made;
    while (!s_MadeNodeBlocks.compare_exchange_weak(made, block));
    return block->Nodes();
}

void JobPools::ReleaseJobNodes(JobNode* nodes, int count)
{
    if (count <= 1)
    {
        ReleaseNode(nodes);
        return;
    }
    JobNodeBlock* block = JobNodeBlock::Of(nodes);
    s_NodeBlockPools[block->sizeClass].Push(block);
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
    group->ownNodes = nullptr;
    AtomicNode* poolNode = new (AllocateRecord(sizeof(AtomicNode))) AtomicNode();
    poolNode->m_Data[0] = group;
    group->poolNode = poolNode;
    return group;
}

void JobPools::ReleaseGroup(JobGroup* group)
{
    if (JobNode* nodes = group->ownNodes)
    {
        group->ownNodes = nullptr;
        ReleaseJobNodes(nodes, group->jobCount);
    }
    // The pool node's first payload word already points at the group: set
    // at allocation, and carried over by every queue that moved the group.
    s_GroupPool.Push(group->poolNode);
}
