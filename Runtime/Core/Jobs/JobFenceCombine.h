#pragma once
// Combining the fences of several for-each groups into one: begin with room
// for n fences, add groups (each schedules at once and keeps its fence), end
// with one job that depends on the first group and waits for the others. The
// slot then holds that job's fence, which completes once every added group
// has.
//
// A slot belongs to one thread. Adding to a full list waits for the new group
// at once (a bug of the caller, asserted in debug builds).

#include "Runtime/Core/Jobs/JobTypes.h"

struct JobFenceList;

struct CombinedJobFence
{
    JobFence fence;
    JobFenceList* list = nullptr;  // while combining (TempJobAlloc)
};

// Waits for what the slot held, then starts a list for up to maxFences.
void BeginJobFenceCombine(CombinedJobFence& slot, int maxFences);
// Schedules a for-each group on the global queue and lists its fence.
void AddJobToFenceCombine(CombinedJobFence& slot, JobForEachFunc* function, void* userData, int count,
                          JobCombineFunc* combine, int flags = kKickQueued);
// Schedules the job that waits for every listed fence; its fence replaces
// the list, which that job frees. No listed fence leaves the slot empty.
void EndJobFenceCombine(CombinedJobFence& slot, int flags = kKickQueued);
// Ends a combine still open, then waits and clears the slot.
void SyncFence(CombinedJobFence& slot);

// Job batches: the same combination for the range groups of one culling
// pass. A group count of 0 opens nothing (the slot is only waited for).
void BeginJobBatch(CombinedJobFence& batch, int groupCount);
// rangeCount jobs of rangeJob(jobRecord, i) behind dependsOn, then combine.
void AddJobForEachRangeToBatch(CombinedJobFence& batch, JobForEachFunc* rangeJob, void* jobRecord, int rangeCount,
                               const JobFence& dependsOn, JobCombineFunc* combine);
void EndJobBatch(CombinedJobFence& batch);
