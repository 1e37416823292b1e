/*
 * Hands out per-frame geometry memory in chunks and turns quads into triangles where the device
 * has no native quads. GetChunk renews an expired handle, resets its record and obtains the
 * pointers; ReleaseChunk clamps the counts, converts quad indices and commits; DrawChunk turns the
 * record and the caller's ranges into device ranges. Storage and the drawing itself go through the
 * virtual Acquire, Commit and DrawChunkRanges hooks. Main-side handles are tied to a process-wide
 * frame number, so they expire when NextFrame advances it.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<std::uint32_t> s_CurrentFrame{0};
std::atomic<std::int32_t> s_MainChunkCounter{0};
// Driven only by the one thread that owns the off-main buffer.
std::int32_t s_OffMainChunkCounter = 0;

// Up to this many ranges DrawChunk builds its list on the stack; a longer list takes a temporary
// allocation.
constexpr int kStackDrawRanges = 62;

// GetChunk and ReleaseChunk must get the same answer for a chunk: the first then sends the
// caller's indices to the scratch array, the second reads them back from it.
bool QuadsNeedConversion(int topology)
{
    return topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads;
}
}  // namespace

// The thread that runs the constructor decides which id counter and which validity rule the buffer
// uses.
DynamicVBO::DynamicVBO()
    : m_QuadIndexScratch(kMemTempAlloc)
    , m_OffMainThread(!CurrentThread::IsMainThread())
{
}

DynamicVBO::~DynamicVBO() = default;

std::uint32_t DynamicVBO::NextFrame()
{
    s_MainChunkCounter.store(0);
    // fetch_add gives the value before the increment: with the counter at 7 the caller gets 7, and
    // handles made afterwards carry 8. Ids restart at 0 too, so only the frame number tells a new
    // handle from an old one with the same id.
    return s_CurrentFrame.fetch_add(1);
}

std::uint32_t DynamicVBO::GetCurrentFrame()
{
    return s_CurrentFrame.load();
}

void DynamicVBO::ResetOffMainCounter()
{
    s_OffMainChunkCounter = 0;
}

DynamicVBOChunkHandle DynamicVBO::AllocateHandle()
{
    DynamicVBOChunkHandle handle;
    if (m_OffMainThread)
    {
        handle.id = s_OffMainChunkCounter++;
        handle.frame = kDynamicVBOOffMainFrame;
    }
    else
    {
        handle.id = s_MainChunkCounter.fetch_add(1);
        // Clearing the top bit keeps a frame number from being read as the off-main mark.
        handle.frame = s_CurrentFrame.load() & ~kDynamicVBOOffMainFrame;
    }
    return handle;
}

// An off-main buffer accepts every id but -1, because its handles carry no frame number. A
// main-side buffer accepts marked handles as well, but its own only in the frame that made them:
// one from frame 7 fails once the counter reads 8.
bool DynamicVBO::IsHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.id == -1)
        return false;
    if (m_OffMainThread)
        return true;
    return (handle.frame & kDynamicVBOOffMainFrame) != 0 || handle.frame == s_CurrentFrame.load();
}

// The base keeps no records. GetChunk, ReleaseChunk and DrawChunk dereference the result without a
// test, so an implementation that uses them must override this and return a record for each valid
// handle.
DynamicVBOChunk* DynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle&, bool)
{
    return nullptr;
}

void DynamicVBO::EndFrame(std::uint32_t)
{
    ResetOffMainCounter();
}

bool DynamicVBO::GetChunk(std::uint32_t vertexStride, std::uint32_t vertexCount, std::uint32_t indexCount, int topology,
                          DynamicVBOChunkHandle* handle)
{
    if (!IsHandleValid(*handle))
        *handle = AllocateHandle();
    DynamicVBOChunk* record = GetChunkRecord(*handle, true);
    // A handle kept across chunks reuses its record: nothing of the last
    // chunk (its index buffer above all) may carry over.
    *record = DynamicVBOChunk();
    record->vertexStride = vertexStride;
    record->topology = topology;
    record->hasIndices = indexCount != 0;
    record->vertexCount = vertexCount;
    record->indexCount = indexCount;

    // 64-bit so a large request cannot wrap into a small one.
    const std::uint64_t vertexBytes = std::uint64_t(vertexStride) * vertexCount;
    std::uint64_t indexBytes = std::uint64_t(indexCount) * 2;
    bool failed = vertexBytes > 0xFFFFFFFFu || indexBytes > 0xFFFFFFFFu;
    handle->vertexPointer = nullptr;
    handle->indexPointer = nullptr;

    if (!failed && QuadsNeedConversion(topology))
    {
        // The caller writes its quad indices into this scratch array, uninitialised until then.
        // Setting indexBytes to 0 skips the index request below; ReleaseChunk makes it once the
        // number of quads is known.
        m_QuadIndexScratch.resize_uninitialized(indexCount);
        indexBytes = 0;
        handle->indexPointer = indexCount != 0 ? m_QuadIndexScratch.data() : nullptr;
    }
    if (!failed && vertexBytes != 0)
    {
        handle->vertexPointer = AcquireVertexSpace(std::uint32_t(vertexBytes), *handle);
        failed = handle->vertexPointer == nullptr;
    }
    if (!failed && indexBytes != 0)
    {
        handle->indexPointer = static_cast<std::uint16_t*>(AcquireIndexSpace(std::uint32_t(indexBytes), *handle));
        failed = handle->indexPointer == nullptr;
    }
    // The pointers are cleared here because vertex space may have been obtained before the index
    // request failed. The zero counts in the record make DrawChunk return early.
    if (failed)
    {
        record->vertexCount = 0;
        record->indexCount = 0;
        CommitChunk(*handle, 0, 0);
        handle->vertexPointer = nullptr;
        handle->indexPointer = nullptr;
    }
    m_LastChunkValid = !failed;
    return !failed;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, std::uint32_t verticesWritten, std::uint32_t indicesWritten)
{
    if (!IsHandleValid(handle))
        return;
    DynamicVBOChunk* record = GetChunkRecord(handle, false);
    // After a failed GetChunk the record holds zero counts, so any other count passed here is
    // reported and becomes 0.
    if (verticesWritten > record->vertexCount || indicesWritten > record->indexCount)
    {
        ReportLogEntry("Dynamic vertex buffer: more vertices or indices written than requested", 0, __FILE__, __LINE__,
                       kLogModeError, 0);
        verticesWritten = std::min(verticesWritten, record->vertexCount);
        indicesWritten = std::min(indicesWritten, record->indexCount);
    }
    record->vertexCount = verticesWritten;
    record->indexCount = indicesWritten;

    if (QuadsNeedConversion(record->topology))
    {
        const bool fromScratch = record->hasIndices;
        const std::uint32_t corners = fromScratch ? record->indexCount : record->vertexCount;
        // Four corners make a quad and a remainder is dropped: 10 corners give 2 quads.
        const std::uint32_t quads = corners / 4;
        std::uint16_t* out = nullptr;
        // Each quad becomes two triangles, six indices of two bytes: 2 quads ask for 24 bytes.
        if (quads > 0)
            out = static_cast<std::uint16_t*>(AcquireIndexSpace(quads * 12, handle));
        if (quads > 0 && out == nullptr)
        {
            // Without index space the quads cannot be drawn: commit an empty
            // chunk rather than triangles over unwritten indices.
            record->vertexCount = 0;
            record->indexCount = 0;
            record->hasIndices = false;
            record->topology = kPrimitiveTriangles;
        }
        else if (corners != 0)
        {
            // Without caller indices, quad 1 has the corners 4, 5, 6, 7 and yields the triangles 4
            // 5 6 and 4 6 7, which keep the quad's winding.
            for (std::uint32_t q = 0; q < quads; ++q)
            {
                std::uint16_t c[4];
                for (std::uint32_t k = 0; k < 4; ++k)
                    c[k] = fromScratch ? m_QuadIndexScratch[q * 4 + k] : std::uint16_t(q * 4 + k);
                const std::uint16_t triangles[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
                std::copy(triangles, triangles + 6, out + q * 6);
            }
            // With 1 to 3 corners the loop does not run, and the record ends up indexed with no
            // indices, which DrawChunk takes as nothing to draw.
            handle.indexPointer = out;
            record->indexCount = quads * 6;
            record->topology = kPrimitiveTriangles;
            record->hasIndices = true;
        }
        m_QuadIndexScratch.clear();
    }
    // Committing comes after the conversion so that the hook receives the triangle index count,
    // not the number of quad corners.
    CommitChunk(handle, record->vertexCount, record->indexCount);
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssignments* channels, std::uint32_t availableChannels,
                           VertexDeclaration* declaration, const ChunkDrawRange* ranges, int rangeCount)
{
    // An expired handle's record is gone with its frame.
    if (!IsHandleValid(handle))
        return;
    const DynamicVBOChunk* record = GetChunkRecord(handle, false);
    if ((record->hasIndices && record->indexCount == 0) || record->vertexCount == 0)
        return;
    ChunkDrawRange whole;
    if (ranges == nullptr || rangeCount <= 0)
    {
        whole = {record->vertexStride, 0, record->vertexCount, 0, record->indexCount};
        ranges = &whole;
        rangeCount = 1;
    }
    DrawBuffersRange stackRanges[kStackDrawRanges];
    DrawBuffersRange* deviceRanges = stackRanges;
    if (rangeCount > kStackDrawRanges)
        deviceRanges = static_cast<DrawBuffersRange*>(LabelledAlloc(sizeof(DrawBuffersRange) * std::uint64_t(rangeCount),
                                                                    16, kMemTempAlloc, kAllocateOptionNone, __FILE__,
                                                                    __LINE__));
    for (int i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange& out = deviceRanges[i];
        out = DrawBuffersRange();
        out.topology = record->topology;
        out.vertexCount = ranges[i].vertexCount;
        // Both offsets are passed on in bytes: baseVertex and firstVertex hold a byte offset
        // within the chunk here, not a vertex number.
        if (record->hasIndices)
        {
            out.firstIndexByte = ranges[i].firstIndexByte;
            out.indexCount = ranges[i].indexCount;
            out.baseVertex = ranges[i].vertexByteOffset;
        }
        else
            out.firstVertex = ranges[i].vertexByteOffset;
    }
    // The whole list shares the stride of its first range. The range array is gone after this
    // call, so an implementation that draws later has to copy it.
    DrawChunkRanges(handle, channels, availableChannels, declaration, deviceRanges, rangeCount,
                    ranges[0].vertexStride);
    if (deviceRanges != stackRanges)
        LabelledFree(deviceRanges, kMemTempAlloc);
}
