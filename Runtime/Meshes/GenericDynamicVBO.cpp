/*
 * Hands out space for per-frame geometry from device buffers and draws it later through small
 * chunk records. A chunk's record is created first with its stride; the acquire calls then pick a
 * buffer and begin a write, CommitChunk fixes the byte offsets and ends the write, and
 * DrawChunkRanges turns those offsets into vertex numbers. The write positions are shared by all
 * chunks, so one chunk must be committed before the next is acquired. EndFrame rewinds to the
 * first buffers and drops old records.
 */
#include "Runtime/Meshes/GenericDynamicVBO.h"

#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

#include <algorithm>

namespace
{
// Records live for the process: two main-side arrays by frame parity and one
// for handles made off the main thread.
dynamic_array<DynamicVBOChunk>& ChunkRecords(int which)
{
    static dynamic_array<DynamicVBOChunk> s_Records[3] = {
        dynamic_array<DynamicVBOChunk>(kMemRenderer), dynamic_array<DynamicVBOChunk>(kMemRenderer),
        dynamic_array<DynamicVBOChunk>(kMemRenderer)};
    return s_Records[which];
}

constexpr int kOffMainRecords = 2;

int RecordArrayOf(std::uint32_t frame)
{
    // The off-main flag wins over parity: a flagged frame goes to array 2, otherwise frame 6 goes
    // to array 0 and frame 7 to array 1.
    return (frame & kDynamicVBOOffMainFrame) != 0 ? kOffMainRecords : int(frame & 1);
}

bool SizesExactly(int mode)
{
    return mode == 1 || mode == 4;
}

std::uint32_t DivideRoundingUp(std::uint64_t value, std::uint32_t divisor)
{
    // A zero divisor passes the value through instead of dividing. With value 100 and divisor 32
    // the result is 131 / 32 = 4, so a write position of 100 is rounded up to byte 128.
    return divisor == 0 ? std::uint32_t(value) : std::uint32_t((value + divisor - 1) / divisor);
}
}  // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int bufferMode, std::uint32_t minVertexBufferSize,
                                     std::uint32_t minIndexBufferSize)
    : m_Device(device)
    , m_BufferMode(bufferMode)
    , m_VertexBuffers(kMemDefault)
    , m_IndexBuffers(kMemDefault)
    , m_MinVertexBufferSize(minVertexBufferSize)
    , m_MinIndexBufferSize(minIndexBufferSize)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    // The record arrays are static and may already have been sized by an earlier instance, hence
    // the capacity test.
    for (int i = 0; i < 3; ++i)
        if (ChunkRecords(i).capacity() < 64)
            ChunkRecords(i).reserve(64);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (GfxBuffer* buffer : m_VertexBuffers)
        m_Device.DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_IndexBuffers)
        m_Device.DeleteBuffer(buffer);
    // The records outlive the buffer but mean nothing without it: their
    // memory goes back while the heap it came from still runs.
    for (int i = 0; i < 3; ++i)
    {
        ChunkRecords(i).clear();
        ChunkRecords(i).shrink_to_fit();
    }
}

// With create set, the array grows to hold the id and new entries are default records. Without it
// the id must already have a record, as no range check is made. Growth can move the storage, so a
// returned pointer should not be kept across a later creating call.
DynamicVBOChunk* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    dynamic_array<DynamicVBOChunk>& records = ChunkRecords(RecordArrayOf(handle.frame));
    const std::size_t id = std::size_t(handle.id);
    if (create && id >= records.size())
        records.resize_initialized(id + 1, DynamicVBOChunk(), true);
    return &records[id];
}

void GenericDynamicVBO::EndFrame(std::uint32_t frameNumber)
{
    DynamicVBO::EndFrame(frameNumber);
    // Main-side records are dropped by the parity of the ending frame: EndFrame(7) clears array 1
    // and leaves array 0, so handles of the neighbouring frame stay readable. Records made off the
    // main thread last until the next EndFrame, whichever parity it has.
    ChunkRecords(int(frameNumber & 1)).clear();
    ChunkRecords(kOffMainRecords).clear();
    // Sub-allocation resumes in buffer 0; the other modes step to the next
    // buffer per chunk, so they start before buffer 0 for it to be reused.
    const std::int64_t first = m_BufferMode == 2 ? 0 : -1;
    // A value of -1 means no buffer was ever used, and it is kept so that the first acquire still
    // takes its first-use path.
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = first;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = first;
    m_VertexWritePosition = 0;
    m_IndexWritePosition = 0;
}

// The set holds references to the write position and current index of one buffer kind, so changes
// made through it land in this object even though the set itself is const. A null result means the
// device gave no buffer or no sufficient size.
void* GenericDynamicVBO::AcquireSpace(const BufferSet& set, std::uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunk* record = GetChunkRecord(handle, false);
    const std::uint32_t stride = record->vertexStride;
    if (m_BufferMode == 2)
    {
        if (set.current == -1)
        {
            set.current = 0;
            set.writePosition = 0;
        }
        else
        {
            if (stride != 0)
                set.writePosition = DivideRoundingUp(set.writePosition, stride) * stride;
            const std::int64_t current = set.current;
            const std::uint32_t size =
                std::size_t(current) < set.buffers.size() ? set.buffers[std::size_t(current)]->size : 0;
            // The comparison also moves on when the chunk would end exactly at the buffer's end:
            // in a buffer of 1024 bytes, position 960 plus 64 bytes starts the next buffer at 0.
            // The sum is taken in 64 bits so it can't wrap.
            if (std::uint64_t(set.writePosition) + bytes >= size)
            {
                set.current = current + 1;
                set.writePosition = 0;
            }
        }
        // Index chunks follow the same rounding as vertices.
        if (stride != 0)
            m_IndexWritePosition = DivideRoundingUp(m_IndexWritePosition, stride) * stride;
    }
    else
    {
        ++set.current;
        set.writePosition = 0;
    }

    if (std::size_t(set.current) >= set.buffers.size())
    {
        GfxBuffer* created = set.isIndex ? m_Device.CreateIndexBuffer() : m_Device.CreateVertexBuffer();
        if (created == nullptr)
            return nullptr;
        set.buffers.push_back(created);
    }
    GfxBuffer* buffer = set.buffers[std::size_t(set.current)];
    const std::uint32_t required = std::max(bytes, set.minimumSize);
    std::uint32_t newSize = buffer->size;
    // The exact modes resize whenever the size differs, up or down. The others only grow, doubling
    // from 1: a need of 5000 bytes gives 8192, and the result is capped at the largest 32-bit
    // value.
    if (SizesExactly(m_BufferMode))
        newSize = required;
    else if (buffer->size < required)
    {
        std::uint64_t grown = 1;
        while (grown < required)
            grown *= 2;
        newSize = std::uint32_t(std::min<std::uint64_t>(grown, 0xFFFFFFFFu));
    }
    if (newSize != buffer->size)
        m_Device.UpdateBuffer(buffer, m_BufferMode, 1, newSize, nullptr, 0);
    // The size is read again after the update, so a buffer the device did not enlarge is reported
    // as no space and is not written past its end.
    if (buffer->size < required)
        return nullptr;
    if (set.isIndex)
        record->indexBuffer = buffer;
    else
        record->vertexBuffer = buffer;
    return m_Device.BeginBufferWrite(buffer, set.writePosition, bytes);
}

void* GenericDynamicVBO::AcquireVertexSpace(std::uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    return AcquireSpace({m_VertexBuffers, m_VertexWritePosition, m_CurrentVertexBuffer, m_MinVertexBufferSize, false},
                        bytes, handle);
}

void* GenericDynamicVBO::AcquireIndexSpace(std::uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    return AcquireSpace({m_IndexBuffers, m_IndexWritePosition, m_CurrentIndexBuffer, m_MinIndexBufferSize, true}, bytes,
                        handle);
}

void GenericDynamicVBO::CommitChunk(const DynamicVBOChunkHandle& handle, std::uint32_t vertexCount,
                                    std::uint32_t indexCount)
{
    DynamicVBOChunk* record = GetChunkRecord(handle, false);
    // The offsets are taken before the positions advance, so they name where this chunk starts.
    // With stride 32, 10 vertices and position 128, the record keeps 128 and the next chunk begins
    // at 448 or later.
    const std::uint32_t vertexBytes = std::uint32_t(std::uint64_t(record->vertexStride) * vertexCount);
    // Indices are 16 bits wide, hence two bytes each.
    const std::uint32_t indexBytes = indexCount * 2;
    record->vertexByteOffset = m_VertexWritePosition;
    m_VertexWritePosition += vertexBytes;
    record->indexByteOffset = m_IndexWritePosition;
    m_IndexWritePosition += indexBytes;
    // A chunk without indices has no index buffer in its record, and then no index write was begun
    // that would need ending.
    if (record->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(record->vertexBuffer, vertexBytes);
    if (record->indexBuffer != nullptr)
        m_Device.EndBufferWrite(record->indexBuffer, indexBytes);
}

void GenericDynamicVBO::DrawChunkRanges(const DynamicVBOChunkHandle& handle, const ChannelAssignments* channels, std::uint32_t availableChannels,
                                        VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount,
                                        std::uint32_t vertexStride)
{
    const DynamicVBOChunk* record = GetChunkRecord(handle, false);
    VertexStreamSource streams;
    streams.streamCount = 1;
    streams.streams[0] = {record->vertexBuffer, vertexStride};
    // The ranges are DrawChunk's scratch, so byte offsets become vertex
    // numbers in place.
    DrawBuffersRange* vertexRanges = ranges;
    std::uint64_t largest = 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange& range = vertexRanges[i];
        if (record->indexBuffer != nullptr)
        {
            range.firstIndexByte += record->indexByteOffset;
            // The range arrives with a byte offset in baseVertex. For a chunk at byte 128 with
            // stride 32, an offset of 0 becomes vertex 4, and the indices, which count from the
            // chunk's start, then land on its vertices.
            range.baseVertex = DivideRoundingUp(std::uint64_t(record->vertexByteOffset) + range.baseVertex, vertexStride);
        }
        else
            range.firstVertex = DivideRoundingUp(std::uint64_t(record->vertexByteOffset) + range.firstVertex, vertexStride);
        // Tracks one past the highest vertex number that the ranges can reach, which tells the
        // default streams how many vertices they must cover.
        largest = std::max<std::uint64_t>(largest, std::uint64_t(range.baseVertex) + range.firstVertex + range.vertexCount);
    }
    // Nothing is drawn when the default streams can't be supplied. Missing channel assignments
    // count as an empty source mask.
    if (!AddDefaultVertexStreams(m_Device, streams, std::uint32_t(std::min<std::uint64_t>(largest, 0xFFFFFFFFu)),
                                 channels != nullptr ? channels->m_SourceMask : 0, availableChannels))
        return;
    m_Device.DrawBuffers(record->indexBuffer, streams.streams, streams.streamCount, ranges, rangeCount, declaration,
                         channels);
}
