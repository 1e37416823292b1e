/*
 * Runs callbacks that fill vertex and index memory as jobs, while the device maps and unmaps that
 * memory on the calling thread. The index part of a fence handle picks a slot, which remembers the
 * mapped buffers or the use of the dynamic chunk, the job fence and the job arguments.
 * ScheduleGeometryJobs maps separate ranges for each record under its own fence;
 * ScheduleDynamicVBOGeometryJobs places all records in one chunk under the first record's fence.
 * EndGeometryJob then waits, unmaps or releases, and empties the slot.
 */
#include "Runtime/GfxDevice/GeometryJobs.h"

#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace
{
void RunGeometryJob(void* userData)
{
    const GeometryJobCall* call = static_cast<const GeometryJobCall*>(userData);
    call->function(call->record);
}

// Grows the deque to cover the handle's index: index 3 on an empty deque makes 128 slots, index
// 200 then makes 201. Growing a deque at its end leaves references to existing slots valid, which
// running jobs depend on.
GeometryJobSlot& SlotFor(GeometryJobState& state, GeometryJobFenceID fence)
{
    const std::size_t index = fence & VersionedHandlePool::kIndexMask;
    if (state.slots.size() <= index)
        state.slots.resize(std::max(index + 1, kGeometryJobMinimumSlots));
    return state.slots[index];
}

// Without a job queue the jobs run at once, on the calling thread.
void ScheduleCalls(GeometryJobSlot& slot)
{
    if (GetJobQueue() == nullptr)
    {
        for (GeometryJobCall& call : slot.calls)
            RunGeometryJob(&call);
        return;
    }
    std::vector<JobInfo> jobs;
    jobs.reserve(slot.calls.size());
    // Each job gets a pointer into slot.calls, so that vector must stay unchanged until the slot's
    // fence has been synced.
    for (GeometryJobCall& call : slot.calls)
        jobs.push_back(JobInfo{&RunGeometryJob, &call});
    ScheduleDifferentJobs(slot.fence, jobs.data(), int(jobs.size()));
}

// The next multiple at or above the value: 72 for value 50 and multiple 24. A multiple of 0 leaves
// the value as it is.
std::uint32_t RoundUp(std::uint64_t value, std::uint32_t multiple)
{
    return multiple == 0 ? std::uint32_t(value) : std::uint32_t((value + multiple - 1) / multiple * multiple);
}
} // namespace

std::uint32_t LeastCommonStride(std::uint32_t a, std::uint32_t b)
{
    if (a == 0 || b == 0)
        return 0;
    // Dividing first keeps the intermediate value small: 24 and 32 share 8, so 3 x 32 gives 96.
    return a / std::gcd(a, b) * b;
}

GeometryJobFenceID GfxDevice::AllocateGeometryJobFence()
{
    return m_State->geometryJobs.fences.Allocate();
}

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc function, GeometryJobData* records, int recordCount)
{
    GeometryJobState& state = m_State->geometryJobs;
    // One batch publishes every job together; kicked when it goes.
    std::optional<JobBatchDispatcher> dispatcher;
    if (GetJobQueue() != nullptr)
        dispatcher.emplace();
    for (int i = 0; i < recordCount; ++i)
    {
        GeometryJobData& record = records[i];
        // A skipped record still tells its caller it got no memory: the
        // output may hold pointers of an earlier frame's buffers.
        if (!state.fences.IsValid(record.fence))
        {
            if (record.output != nullptr)
                *record.output = GeometryJobOutput{};
            continue;
        }
        GeometryJobSlot& slot = SlotFor(state, record.fence);
        GeometryJobOutput& output = *record.output;
        // Cleared before mapping, so a range that cannot be mapped leaves a null pointer and size
        // 0 for the job to find.
        output = GeometryJobOutput{};
        if (record.vertexBuffer != nullptr)
        {
            output.vertexPointer = BeginBufferWrite(record.vertexBuffer, record.vertexOffset, record.vertexBytes);
            // Only a range that was really mapped is noted in the slot, so FinishGeometryJobSlot
            // ends just the writes that were begun.
            if (output.vertexPointer != nullptr)
            {
                slot.vertexBuffer = record.vertexBuffer;
                slot.vertexBytes = record.vertexBytes;
                output.vertexSize = record.vertexBytes;
            }
        }
        if (record.indexBuffer != nullptr)
        {
            output.indexPointer =
                static_cast<std::uint16_t*>(BeginBufferWrite(record.indexBuffer, record.indexOffset, record.indexBytes));
            if (output.indexPointer != nullptr)
            {
                slot.indexBuffer = record.indexBuffer;
                slot.indexBytes = record.indexBytes;
                output.indexSize = record.indexBytes;
            }
        }
        // This overwrites the slot's previous arguments, so an earlier job under the same fence
        // must have been ended before.
        slot.calls.assign(1, GeometryJobCall{function, &record});
        if (dispatcher)
            dispatcher->ScheduleJob(slot.fence, &RunGeometryJob, &slot.calls[0]);
        else
            RunGeometryJob(&slot.calls[0]);
    }
}

// Only the first record's fence is looked at; when it is invalid, no job runs and the outputs keep
// their old contents. The device holds a single dynamicChunk, so one group has to be ended before
// the next is scheduled.
void GfxDevice::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobData* records, int recordCount,
                                               int topology, DynamicVBOChunkHandle* chunk)
{
    GeometryJobState& state = m_State->geometryJobs;
    if (recordCount <= 0 || !state.fences.IsValid(records[0].fence))
        return;
    // Records may differ in stride but the chunk has only one, so it takes the common multiple of
    // the non-zero strides.
    std::uint32_t commonStride = 0;
    for (int i = 0; i < recordCount; ++i)
        if (records[i].vertexStride != 0)
            commonStride = commonStride == 0 ? records[i].vertexStride
                                             : LeastCommonStride(commonStride, records[i].vertexStride);
    // Each record starts at a multiple of its own stride.
    std::vector<std::uint32_t> vertexStarts(std::size_t(recordCount), 0);
    std::uint64_t vertexBytes = 0;
    std::uint64_t indexCount = 0;
    for (int i = 0; i < recordCount; ++i)
    {
        // Three vertices of stride 24 fill bytes 0 to 71; a second record of stride 32 then starts
        // at 96, and its two vertices end at 160.
        const GeometryJobData& record = records[i];
        vertexBytes = RoundUp(vertexBytes, record.vertexStride);
        vertexStarts[std::size_t(i)] = std::uint32_t(vertexBytes);
        vertexBytes += std::uint64_t(record.vertexStride) * record.vertexCount;
        indexCount += record.indexCount;
    }
    // Rounded up to cover the last record: 160 bytes at the common stride 96 make 2 chunk
    // vertices, 192 bytes.
    const std::uint32_t chunkVertices =
        commonStride != 0 ? std::uint32_t((vertexBytes + commonStride - 1) / commonStride) : 0;

    GeometryJobSlot& slot = SlotFor(state, records[0].fence);
    std::uint8_t* vertices = nullptr;
    std::uint16_t* indices = nullptr;
    DynamicVBO* vbo = GetDynamicVBO();
    if ((chunkVertices != 0 || indexCount != 0) && vbo != nullptr && indexCount <= 0xFFFFFFFFu)
    {
        // An empty handle is invalid, so GetChunk allocates a new id for this group.
        state.dynamicChunk = DynamicVBOChunkHandle{};
        if (vbo->GetChunk(commonStride, chunkVertices, std::uint32_t(indexCount), topology, &state.dynamicChunk))
        {
            vertices = static_cast<std::uint8_t*>(state.dynamicChunk.vertexPointer);
            indices = state.dynamicChunk.indexPointer;
        }
        // Set even when GetChunk failed, so that the handle is still released later; both counts
        // are 0 in that case.
        slot.usesDynamicChunk = true;
        slot.dynamicVertexCount = vertices != nullptr ? chunkVertices : 0;
        slot.dynamicIndexCount = vertices != nullptr || indices != nullptr ? std::uint32_t(indexCount) : 0;
        // The caller needs its own copy for drawing, because FinishGeometryJobSlot clears the one
        // in the state.
        if (chunk != nullptr)
            *chunk = state.dynamicChunk;
    }

    slot.calls.clear();
    std::uint64_t indexStart = 0;
    for (int i = 0; i < recordCount; ++i)
    {
        GeometryJobData& record = records[i];
        GeometryJobOutput& output = *record.output;
        output.vertexPointer =
            vertices != nullptr && record.vertexCount != 0 ? vertices + vertexStarts[std::size_t(i)] : nullptr;
        output.indexPointer = indices != nullptr && record.indexCount != 0 ? indices + indexStart : nullptr;
        output.vertexSize = output.vertexPointer != nullptr ? record.vertexCount : 0;
        output.indexSize = output.indexPointer != nullptr ? record.indexCount : 0;
        indexStart += record.indexCount;
        slot.calls.push_back(GeometryJobCall{function, &record});
    }
    // Scheduled only now that the list is complete: push_back may move the elements, and the jobs
    // hold their addresses.
    ScheduleCalls(slot);
}

// Waits for the slot's jobs, unmaps what they wrote and empties the slot.
void GfxDevice::FinishGeometryJobSlot(GeometryJobSlot& slot)
{
    GeometryJobState& state = m_State->geometryJobs;
    // The wait has to come first: the jobs may still be writing to the memory that is unmapped or
    // released below.
    SyncFence(slot.fence);
    if (slot.vertexBuffer != nullptr)
        EndBufferWrite(slot.vertexBuffer, slot.vertexBytes);
    if (slot.indexBuffer != nullptr)
        EndBufferWrite(slot.indexBuffer, slot.indexBytes);
    if (slot.usesDynamicChunk && GetDynamicVBO() != nullptr)
    {
        // The requested counts are passed as the written ones, so each job is taken to have filled
        // its whole share.
        GetDynamicVBO()->ReleaseChunk(state.dynamicChunk, slot.dynamicVertexCount, slot.dynamicIndexCount);
        state.dynamicChunk = DynamicVBOChunkHandle{};
    }
    // The argument storage stays with the slot: a canvas takes a slot and
    // gives it back every frame.
    std::vector<GeometryJobCall> calls = std::move(slot.calls);
    calls.clear();
    slot = GeometryJobSlot{};
    slot.calls = std::move(calls);
}

void GfxDevice::EndGeometryJob(GeometryJobFenceID fence)
{
    GeometryJobState& state = m_State->geometryJobs;
    if (!state.fences.IsValid(fence))
        return;
    // From here on the handle is invalid, so a second EndGeometryJob with it returns at the test
    // above.
    state.fences.Free(fence);
    const std::size_t index = fence & VersionedHandlePool::kIndexMask;
    // A fence that was allocated but not scheduled may have an index beyond the existing slots.
    if (index < state.slots.size())
        FinishGeometryJobSlot(state.slots[index]);
}

void GfxDevice::EndAllGeometryJobs()
{
    GeometryJobState& state = m_State->geometryJobs;
    for (GeometryJobSlot& slot : state.slots)
        FinishGeometryJobSlot(slot);
    state.fences.FreeAll();
}
