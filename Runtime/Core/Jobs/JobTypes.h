#pragma once
// The small value types of the job queue: fences, job functions, scheduling
// flags and block ranges. Light enough for any header that keeps a fence.

#include <cstdint>

struct JobGroup;

// A job: called with its user data.
using JobFunc = void(void* userData);
// A job of a for-each group: called with the user data and the job's index.
using JobForEachFunc = void(void* userData, unsigned index);
// Run once after all other jobs of a for-each group, with the group's data.
using JobCombineFunc = void(void* userData);

// Kick types, combinable with kJobFlagNoDefaultDependency.
enum JobKickType : int
{
    kKickQueued = 0,      // through the pending queue; a worker or waiter claims it
    kKickImmediate = 1,   // its jobs go straight to the ready stack
    kKickMainThread = 4,  // runs on the main thread (ExecuteMainThreadJob)
};
// Skips the queue's default dependency (its idle group, which counts as none
// anyway); accepted for callers that pass it.
constexpr int kJobFlagNoDefaultDependency = 2;
constexpr int kJobKickTypeMask = kKickImmediate | kKickMainThread;

// What waits for a group of jobs. Copied by value; empty when nothing was
// scheduled. Complete once the group's version tag has moved past version - 1,
// which stays true after the group record is recycled.
struct JobFence
{
    JobFence() = default;
    JobFence(JobGroup* group, std::uint64_t version) : group(group), version(version) {}

    bool IsEmpty() const { return group == nullptr; }
    void Clear()
    {
        group = nullptr;
        version = 0;
    }

    JobGroup* group = nullptr;
    std::uint64_t version = 0;
};

// One (function, data) pair of ScheduleDifferentJobs.
struct JobInfo
{
    JobFunc* function;
    void* userData;
};

// One job's share of N items.
struct BlockRange
{
    std::uint64_t start;
    std::uint64_t count;
    std::uint64_t jobCount;  // number of ranges the items were split into
};
