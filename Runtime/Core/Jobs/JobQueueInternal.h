#pragma once
// The records behind fences: groups and job nodes, and the process-wide pools
// that recycle them. Only the job queue's own sources include this.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/AtomicPairInternal.h"
#include "Runtime/Core/Threads/AtomicStack.h"

#include <atomic>
#include <cstdint>

class JobQueue;
struct JobGroup;

// remaining: bit 31 is the queue's reference on the group, set while a queue
// entry (pending or main-thread) still points to it.
constexpr std::uint32_t kJobQueueReference = 0x80000000u;
constexpr std::uint32_t kJobRemainingMask = 0x7FFFFFFFu;
// A job index with bit 31 set calls a JobForEachFunc with bits 0-30.
constexpr std::uint32_t kJobIndexForEach = 0x80000000u;

// One job, or a waiter. The link is AtomicNode's next word, so nodes travel
// through the ready stack and the pools.
struct JobNode : AtomicNode
{
    void* function;  // JobFunc or JobForEachFunc (see index)
    void* userData;
    std::uint32_t index;
    // Null for a waiter. Stored and read atomically: a thread deciding
    // whether the ready stack's top belongs to the group it runs reads it
    // from a node that another thread may be taking and reusing.
    JobGroup* group;

    JobNode* NextJob() const { return static_cast<JobNode*>(m_Next); }
    // The link as a look at the ready stack or a pool, which may still be
    // reading it from a node another thread took, reads it: atomically.
    void SetNextJob(JobNode* next) { __atomic_store_n(&m_Next, static_cast<AtomicNode*>(next), __ATOMIC_RELAXED); }
    JobGroup* GroupOf() const { return __atomic_load_n(&group, __ATOMIC_RELAXED); }
    void SetGroup(JobGroup* owner) { __atomic_store_n(&group, owner, __ATOMIC_RELAXED); }
};

// The job nodes of a group of two jobs or more, side by side behind this
// header: a group takes them from the pools in one step and gives them back
// in one, where a node each would cost every job two exchanges on a line all
// threads share. Blocks hold a power of two of nodes and are pooled by that
// size; a group of one job takes a single node.
struct alignas(64) JobNodeBlock : AtomicNode
{
    // Every block ever made, for the last queue to free.
    JobNodeBlock* madeBefore;
    std::uint32_t sizeClass;  // holds 1 << sizeClass nodes

    JobNode* Nodes() { return reinterpret_cast<JobNode*>(this + 1); }
    static JobNodeBlock* Of(JobNode* nodes) { return reinterpret_cast<JobNodeBlock*>(nodes) - 1; }
};

// Allocated under label Thread at alignment 16, recycled, freed only when the
// last queue goes.
struct alignas(16) JobGroup
{
    // (list, version tag), changed only by 128-bit compare-exchange. While the
    // group is pending the list holds its own jobs; while it runs, what waits
    // for it (jobs of dependent groups and waiter nodes).
    AtomicPair::Pair state;
    // Jobs not yet finished, plus one for the combine function, plus the
    // queue's reference (bit 31).
    std::atomic<std::uint32_t> remaining;
    // The group's own job nodes, side by side (JobPools::AllocateJobNodes),
    // until the last of its jobs has run; null for a group without jobs.
    JobNode* ownNodes;
    std::int32_t jobCount;
    JobCombineFunc* combineFunction;
    void* combineData;
    // Carries the group through the pending or main-thread queue and the
    // group pool (its first payload word points back at the group).
    AtomicNode* poolNode;
    // What this group waits for; null: nothing.
    JobGroup* dependencyGroup;
    std::uint64_t dependencyVersion;
    // A stale fence may still read these while the record is reused.
    std::atomic<int> kickType;
    std::atomic<JobQueue*> queue;
    // A main-thread group's jobs, kept out of the list: the group counts as
    // running from the moment it is queued, so dependents and waiters hang on
    // it, and only the main thread takes these.
    JobNode* mainThreadJobs;
    // Slices the group's jobs are split into when it runs (0: not split).
    // The block holds one node more per slice behind the jobs: the jobs the
    // slice has left, and the ticket that brings another thread to it.
    std::int32_t sliceCount;

    // The last of the group's own jobs, while none has run.
    JobNode* LastJob() const { return ownNodes + (jobCount - 1); }
};

namespace JobGroupState
{
    inline std::uint64_t LoadTag(const JobGroup* group)
    {
        const AtomicPair::Word* words = reinterpret_cast<const AtomicPair::Word*>(&group->state);
        const std::uint64_t tag = __atomic_load_n(&words[1], __ATOMIC_ACQUIRE);
#if defined(ORVAN_TSAN)
        // The thread sanitizer files the pair's exchanges under its first
        // word only: reading that word after the tag shows it the order that
        // the exchange which wrote the tag gives.
        (void)__atomic_load_n(&words[0], __ATOMIC_ACQUIRE);
#endif
        return tag;
    }

    inline AtomicPair::Pair Load(const JobGroup* group)
    {
        return AtomicPair::Load(&group->state);
    }

    inline bool CompareExchange(JobGroup* group, AtomicPair::Pair expected, AtomicPair::Pair desired)
    {
        return AtomicPair::CompareExchange(&group->state, expected, desired) == expected;
    }

    // A fence (group, version) is complete unless the tag still says pending
    // (version - 2) or running (version - 1).
    inline bool IsComplete(const JobGroup* group, std::uint64_t version)
    {
        const std::uint64_t tag = LoadTag(group);
        return tag != version - 2 && tag != version - 1;
    }
}

// The pools every queue shares.
namespace JobPools
{
    // Registers a queue; the first one makes the pools usable.
    void AddUser();
    // The last queue to leave frees every pooled group and node.
    void RemoveUser();

    // A single node: waiters.
    JobNode* AllocateNode();
    void ReleaseNode(JobNode* node);
    // count nodes (count >= 1) side by side, not linked.
    JobNode* AllocateJobNodes(int count);
    void ReleaseJobNodes(JobNode* nodes, int count);
    // A group with its pool node, from the pool or newly allocated. Its state
    // keeps the tag of its previous use (0 for a new one), with an empty list,
    // and it has no node block.
    JobGroup* AllocateGroup();
    // Gives back the job nodes the group still has (its jobs never ran).
    void ReleaseGroup(JobGroup* group);
}
