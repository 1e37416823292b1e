// The camera's visible-renderer culling jobs and the range jobs they share
// with shadow-caster culling.

#include "Runtime/RenderLoops/Culling/RendererCulling.h"

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Culling/CullingNodeTests.h"
#include "Runtime/RenderLoops/Culling/OcclusionCulling.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"

#include <algorithm>
#include <new>

namespace
{
// Not owned: nothing here deletes the module. Access is not locked, so it should not change while
// culling is being scheduled.
OcclusionCullingModule* s_OcclusionModule = nullptr;

// One per non-empty renderer list, shared by that list's range jobs and freed by the combine step.
struct RendererCullingJob : CulledRanges
{
    const SceneCullingParameters* parameters;
    const RendererSceneEntry* nodes;
    const AABB* bounds;
    bool useOcclusion;
    void* occlusionQuery;
    int listNumber;
};

// Runs the tests as a chain on one list, each working on what the one before it left. The custom
// callback comes last and so sees just the nodes that passed the built-in tests.
void CullRendererRange(void* userData, unsigned index)
{
    RendererCullingJob& job = *static_cast<RendererCullingJob*>(userData);
    // Without visibility data the range jobs do nothing and leave their sizes at 0; the combine
    // step then takes its other branch, which does not read them.
    if (job.useOcclusion && job.occlusionQuery == nullptr)
        return;
    const BlockRange& range = job.ranges[index];
    const int first = int(range.start);
    CullingIndexList list = job.RangeList(index);
    CullNodesBasic(*job.parameters, job.nodes, first, first + int(range.count), list);
    if (job.useOcclusion)
        CullNodesByOcclusion(job.occlusionQuery, *job.parameters, list);
    else
        CullNodesByPlanes(*job.parameters, job.bounds, list);
    CullNodesByLayerDistance(*job.parameters, job.nodes, job.bounds, list);
    if (job.parameters->customCull != nullptr)
        job.parameters->customCull(job.nodes, job.bounds, list, job.parameters->customCullUserData);
    // The combine step learns the number of survivors from here alone, so this has to follow the
    // last test.
    job.rangeSizes[index] = list.size;
}

void CombineCulledRendererRanges(void* userData)
{
    RendererCullingJob* job = static_cast<RendererCullingJob*>(userData);
    if (job->useOcclusion && job->occlusionQuery == nullptr)
        CullNodesBasicAndDistance(*job->parameters, job->nodes, job->bounds, *job->output);
    else
        CombineCulledRanges(*job);
    // Counterpart of the placement new in ScheduleRendererCullingJobs; no range job is running any
    // more at this point.
    job->~RendererCullingJob();
    LabelledFree(job, kMemTempJobAlloc);
}
}

OcclusionCullingModule* GetOcclusionCullingModule()
{
    return s_OcclusionModule;
}

void SetOcclusionCullingModule(OcclusionCullingModule* module)
{
    s_OcclusionModule = module;
}

// Ranges do not overlap, so jobs can write their slices of the shared array without locks. A range
// with start 64 and count 32 owns slots 64 to 95.
CullingIndexList CulledRanges::RangeList(unsigned index) const
{
    CullingIndexList list;
    list.indices = output->indices + ranges[index].start;
    list.capacity = std::int32_t(ranges[index].count);
    return list;
}

// With ranges starting at 0 and 100 that kept 40 and 30 nodes, the second block moves to slots 40
// to 69 and the size becomes 70. Node order is preserved.
void CombineCulledRanges(CulledRanges& ranges)
{
    std::int32_t* indices = ranges.output->indices;
    std::int32_t total = 0;
    for (int i = 0; i < ranges.rangeCount; ++i)
    {
        const std::int32_t* from = indices + ranges.ranges[i].start;
        // A range never keeps more than its count, so the target is at or before the source and a
        // forward copy handles an overlap. A block already in place is skipped.
        if (from != indices + total)
            std::copy(from, from + ranges.rangeSizes[i], indices + total);
        total += ranges.rangeSizes[i];
    }
    ranges.output->size = total;
}

void ScheduleRendererCullingJobs(CombinedJobFence& sceneCullingFence, const JobFence& dependsOn,
                                 CullingIndexList* visibleLists, const SceneCullingParameters& parameters,
                                 const SceneCullingState& sceneCullingState)
{
    OcclusionCullingModule* module = GetOcclusionCullingModule();
    const bool useOcclusion = sceneCullingState.useOcclusionCulling && module != nullptr;
    void* query = useOcclusion ? sceneCullingState.occlusionVisibility : nullptr;

    int groupCount = 0;
    // Counts the lists that will get jobs. The others are set to empty here, because no combine
    // step will write their size.
    for (int i = 0; i < kRendererListCount; ++i)
    {
        if (parameters.renderers[i].nodes != nullptr && parameters.renderers[i].count > 0)
            ++groupCount;
        else
            visibleLists[i].size = 0;
    }
    // The announced count has to equal the number of jobs added below, which is why both loops
    // apply the same test for an empty list.
    BeginJobBatch(sceneCullingFence, groupCount);
    if (groupCount == 0)
        return;
    for (int i = 0; i < kRendererListCount; ++i)
    {
        const RendererCullingList& source = parameters.renderers[i];
        if (source.nodes == nullptr || source.count <= 0)
            continue;
        ASSERT(visibleLists[i].indices != nullptr && visibleLists[i].capacity >= source.count,
               "visible index list smaller than its renderer list");
        void* memory = LabelledAlloc(sizeof(RendererCullingJob), 16, kMemTempJobAlloc, kAllocateOptionNone,
                                     __FILE__, __LINE__);
        RendererCullingJob* job = new (memory) RendererCullingJob();
        // The jobs keep pointers to the parameters, the scene arrays and the visible lists, so all
        // of these must outlive the fence.
        job->parameters = &parameters;
        job->nodes = source.nodes;
        job->bounds = source.bounds;
        job->output = &visibleLists[i];
        job->useOcclusion = useOcclusion;
        job->occlusionQuery = query;
        job->listNumber = i;
        if (i == 0 && useOcclusion)
            job->rangeCount = ConfigureBlockRanges(job->ranges, source.count, 1);
        else
            job->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(job->ranges, source.count, kCullingJobMinItems);
        AddJobForEachRangeToBatch(sceneCullingFence, &CullRendererRange, job, job->rangeCount, dependsOn,
                                  &CombineCulledRendererRanges);
    }
    EndJobBatch(sceneCullingFence);
}
