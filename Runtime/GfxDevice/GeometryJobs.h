#pragma once
// Geometry jobs: renderers fill vertex and index memory on job-system
// workers. The device maps the target ranges on its own thread, hands the
// pointers to the jobs, and unmaps (or releases the dynamic-buffer chunk)
// after waiting for their fences in EndGeometryJob. Callers allocate a fence
// handle per job (or per job group) from the device
// (GfxDevice::AllocateGeometryJobFence); stale or foreign handles are ignored.
//
// Records and output records belong to the caller and must stay alive until
// the job's EndGeometryJob; jobs write only into the ranges handed to them and
// check each pointer, which is null when the range could not be mapped.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Pools/VersionedHandlePool.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <deque>
#include <vector>

// Where a job writes; sizes are bytes for buffer jobs and counts for jobs on
// the dynamic buffer.
struct GeometryJobOutput
{
    void* vertexPointer = nullptr;
    std::uint16_t* indexPointer = nullptr;
    std::uint32_t vertexSize = 0;
    std::uint32_t indexSize = 0;
};

struct GeometryJobData
{
    GeometryJobFenceID fence = 0;
    GeometryJobOutput* output = nullptr;
    void* jobData = nullptr;
    // Buffer jobs: the ranges to map (null buffer: none).
    GfxBuffer* vertexBuffer = nullptr;
    std::uint32_t vertexOffset = 0;
    std::uint32_t vertexBytes = 0;
    GfxBuffer* indexBuffer = nullptr;
    std::uint32_t indexOffset = 0;
    std::uint32_t indexBytes = 0;
    // Jobs on the dynamic buffer: what each record writes.
    std::uint32_t vertexStride = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
};

struct GeometryJobCall
{
    GeometryJobFunc function = nullptr;
    GeometryJobData* record = nullptr;
};

struct GeometryJobSlot
{
    GfxBuffer* vertexBuffer = nullptr;
    std::uint32_t vertexBytes = 0;
    GfxBuffer* indexBuffer = nullptr;
    std::uint32_t indexBytes = 0;
    JobFence fence;
    bool usesDynamicChunk = false;
    std::uint32_t dynamicVertexCount = 0;
    std::uint32_t dynamicIndexCount = 0;
    // The jobs' arguments, kept here so that they outlive the scheduling call.
    std::vector<GeometryJobCall> calls;
};

struct GeometryJobState
{
    GeometryJobState() : fences(kMemGfxDevice) {}

    VersionedHandlePool fences;
    // A deque so that slots (and the job arguments in them) never move.
    std::deque<GeometryJobSlot> slots;
    DynamicVBOChunkHandle dynamicChunk;
};

constexpr std::size_t kGeometryJobMinimumSlots = 128;

// The least common multiple of the two strides (0 when either is 0).
std::uint32_t LeastCommonStride(std::uint32_t a, std::uint32_t b);
