#pragma once
// The range bookkeeping that renderer and shadow-caster culling jobs share:
// each range job writes the survivors of its range from the range's first
// slot of the output list; the combine step closes the gaps in range order.

#include "Runtime/Camera/SceneCullingParameters.h"
#include "Runtime/Core/Jobs/JobFenceCombine.h"
#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstdint>

constexpr int kMaxCullingRanges = 16;

struct CulledRanges
{
    CullingIndexList* output = nullptr;
    int rangeCount = 0;
    BlockRange ranges[kMaxCullingRanges] = {};
    std::int32_t rangeSizes[kMaxCullingRanges] = {};

    // The slice of the output list that range index owns.
    CullingIndexList RangeList(unsigned index) const;
};

// Moves ranges 1, 2, ... down behind range 0 and sets the output's size.
void CombineCulledRanges(CulledRanges& ranges);

// Schedules the camera's visible-renderer culling into sceneCullingFence,
// behind dependsOn; returns at once. Writes visibleLists[i] for each
// renderer list that has nodes (capacity the list's count).
void ScheduleRendererCullingJobs(CombinedJobFence& sceneCullingFence, const JobFence& dependsOn,
                                 CullingIndexList* visibleLists, const SceneCullingParameters& parameters,
                                 const SceneCullingState& sceneCullingState);
