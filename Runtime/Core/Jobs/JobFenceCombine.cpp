/*
 * Folds the fences of several for-each groups into one, through a list allocated when the combine
 * begins. Each add schedules its group at once and records the fence. Ending schedules a job
 * behind the first fence that waits for the others, and ownership of the list passes from the slot
 * to that job. The batch calls take the same path but let each group have a dependency.
 */
#include "Runtime/Core/Jobs/JobFenceCombine.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstddef>

struct alignas(16) JobFenceList
{
    int count;
    int capacity;
    JobFence fences[1];  // capacity entries
};

namespace
{
// Runs once the first listed group completed; waits for the rest.
void WaitForListedFences(void* userData)
{
    JobFenceList* list = static_cast<JobFenceList*>(userData);
    // Starts at 1 because fence 0 is this job's dependency and has already completed.
    for (int i = 1; i < list->count; ++i)
        WaitForJobFence(list->fences[i]);
    LabelledFree(list, kMemTempJobAlloc);
}
}

void BeginJobFenceCombine(CombinedJobFence& slot, int maxFences)
{
    SyncFence(slot);
    const int capacity = std::max(maxFences, 1);
    // The struct already contains one fence, so room for 3 adds only 2 more.
    const std::size_t size = sizeof(JobFenceList) + sizeof(JobFence) * static_cast<std::size_t>(capacity - 1);
    JobFenceList* list = static_cast<JobFenceList*>(
        LabelledAlloc(size, alignof(JobFenceList), kMemTempJobAlloc, kAllocateOptionNone, "", 0));
    if (list == nullptr)
        return;
    list->count = 0;
    list->capacity = capacity;
    slot.list = list;
}

namespace
{
void ListFence(CombinedJobFence& slot, JobFence& fence)
{
    JobFenceList* list = slot.list;
    if (list != nullptr && list->count < list->capacity)
    {
        list->fences[list->count++] = fence;
        return;
    }
    ASSERT(list != nullptr, "AddJobToFenceCombine without BeginJobFenceCombine");
    ASSERT(list == nullptr || list->count < list->capacity, "AddJobToFenceCombine: more fences than announced");
    // An unlisted fence would be lost to the combined one, so the group is finished here before
    // the caller goes on.
    SyncFence(fence);
}
}

void AddJobToFenceCombine(CombinedJobFence& slot, JobForEachFunc* function, void* userData, int count,
                          JobCombineFunc* combine, int flags)
{
    JobFence fence;
    ScheduleJobForEach(fence, function, userData, count, combine, flags);
    ListFence(slot, fence);
}

void EndJobFenceCombine(CombinedJobFence& slot, int flags)
{
    JobFenceList* list = slot.list;
    // Cleared before scheduling, since the job may free the list at any moment; a second end then
    // does nothing.
    slot.list = nullptr;
    if (list == nullptr)
        return;
    // Without a fence no job is scheduled to free the list, so it is freed here.
    if (list->count == 0)
    {
        LabelledFree(list, kMemTempJobAlloc);
        return;
    }
    const JobFence first = list->fences[0];
    ScheduleJobDepends(slot.fence, &WaitForListedFences, list, first, flags);
}

void SyncFence(CombinedJobFence& slot)
{
    // Does nothing when no combine is open, so a slot in either state can be synced.
    EndJobFenceCombine(slot);
    SyncFence(slot.fence);
}

void BeginJobBatch(CombinedJobFence& batch, int groupCount)
{
    if (groupCount <= 0)
    {
        SyncFence(batch);
        return;
    }
    BeginJobFenceCombine(batch, groupCount);
}

void AddJobForEachRangeToBatch(CombinedJobFence& batch, JobForEachFunc* rangeJob, void* jobRecord, int rangeCount,
                               const JobFence& dependsOn, JobCombineFunc* combine)
{
    JobFence fence;
    // A rangeCount of 0 schedules nothing and combine does not run; the empty fence still takes a
    // list entry and counts as complete.
    ScheduleJobForEachDepends(fence, rangeJob, jobRecord, rangeCount, combine, dependsOn);
    ListFence(batch, fence);
}

void EndJobBatch(CombinedJobFence& batch)
{
    EndJobFenceCombine(batch);
}
