/*
 * Gathers geometry in scratch arrays and ships it as command records while the client serializes;
 * otherwise it forwards to the real device's buffer. The calls build on each other: GetChunk sets
 * the stride, topology and reserved sizes, ReleaseChunk sends what was written and remembers the
 * counts, and DrawChunk falls back on those counts when it gets no ranges. The handle travels in
 * both records, tying a draw to its chunk.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client)
{
}

ThreadedDynamicVBO::~ThreadedDynamicVBO() = default;

DynamicVBO* ThreadedDynamicVBO::RealBuffer() const
{
    GfxDevice* real = m_Client.GetRealDevice();
    return real != nullptr ? real->GetDynamicVBO() : nullptr;
}

void ThreadedDynamicVBO::FreeScratch()
{
    // Fresh arrays replace the old ones, so pointers given out by an earlier GetChunk must not be
    // used after this.
    m_Vertices = dynamic_array<std::uint8_t>(kMemGfxThread);
    m_Indices = dynamic_array<std::uint16_t>(kMemGfxThread);
}

bool ThreadedDynamicVBO::GetChunk(std::uint32_t vertexStride, std::uint32_t vertexCount, std::uint32_t indexCount,
                                  int topology, DynamicVBOChunkHandle* handle)
{
    if (!m_Client.IsSerializing())
    {
        DynamicVBO* real = RealBuffer();
        return real != nullptr && real->GetChunk(vertexStride, vertexCount, indexCount, topology, handle);
    }
    // A handle that is already valid is kept, so its chunk can be filled again under the same
    // handle.
    if (!IsHandleValid(*handle))
        *handle = AllocateHandle();
    m_Stride = vertexStride;
    m_Topology = topology;
    // Multiplied in 64 bits: stride 64 with 100,000,000 vertices is 6,400,000,000 bytes, which
    // would wrap to 2,105,032,704 in 32 bits and pass the limit below. The index limit likewise
    // keeps the count times 2 within 32 bits.
    const std::uint64_t vertexBytes = std::uint64_t(vertexStride) * vertexCount;
    bool succeeded = vertexBytes <= 0x7FFFFFFFu && indexCount <= 0x3FFFFFFFu;
    FreeScratch();
    if (succeeded && vertexBytes != 0)
        m_Vertices.resize_uninitialized(static_cast<std::size_t>(vertexBytes));
    if (succeeded && indexCount != 0)
        m_Indices.resize_uninitialized(indexCount);
    // A request for zero vertices or indices succeeds with a null pointer, so callers must go by
    // the return value.
    handle->vertexPointer = succeeded && vertexBytes != 0 ? m_Vertices.data() : nullptr;
    handle->indexPointer = succeeded && indexCount != 0 ? m_Indices.data() : nullptr;
    // After a failure the reserved sizes are 0, so a following ReleaseChunk sends nothing.
    m_ReservedVertices = succeeded ? vertexCount : 0;
    m_ReservedIndices = succeeded ? indexCount : 0;
    m_Reserved = succeeded;
    m_LastChunkValid = succeeded;
    return succeeded;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, std::uint32_t verticesWritten,
                                      std::uint32_t indicesWritten)
{
    if (!m_Client.IsSerializing())
    {
        if (DynamicVBO* real = RealBuffer())
            real->ReleaseChunk(handle, verticesWritten, indicesWritten);
        return;
    }
    if (verticesWritten > m_ReservedVertices || indicesWritten > m_ReservedIndices)
    {
        ReportLogEntry("Dynamic vertex buffer: more vertices or indices written than requested", 0, __FILE__, __LINE__,
                       kLogModeError, 0);
        // Without the clamp the streaming below would read past the scratch arrays: 120 reported
        // against 100 reserved sends 100.
        verticesWritten = std::min(verticesWritten, m_ReservedVertices);
        indicesWritten = std::min(indicesWritten, m_ReservedIndices);
    }
    // A second release without a new GetChunk finds m_Reserved false, gets counts of 0 and sends
    // nothing.
    m_LastVertexCount = m_Reserved ? verticesWritten : 0;
    m_LastIndexCount = m_Reserved ? indicesWritten : 0;
    // Separates a chunk that never asked for indices, which ships with vertices alone, from one
    // that asked but wrote none, which is dropped.
    const bool usesIndices = m_ReservedIndices != 0;
    m_Reserved = false;
    if (m_LastVertexCount != 0 && (m_LastIndexCount != 0 || !usesIndices))
    {
        ThreadedCommandWriter& writer = m_Client.GetWriter();
        // Four words fill bytes 0 to 15, and the handle has the 24 bytes from 16 on.
        std::uint8_t head[40] = {};
        const std::uint32_t words[4] = {m_Stride, m_LastVertexCount, m_LastIndexCount,
                                        static_cast<std::uint32_t>(m_Topology)};
        std::memcpy(head, words, 16);
        std::memcpy(head + 16, &handle, sizeof(DynamicVBOChunkHandle));
        writer.WriteCommand(kGfxCmd_DynamicVBOChunkRelease);
        writer.WriteItem(head, 8);
        // Only written vertices are sent: stride 32 with 50 written is 1600 bytes, however many
        // were reserved. The index block follows only if the count in the head is not 0.
        writer.WriteStreamed(m_Vertices.data(), m_Stride * m_LastVertexCount);
        if (m_LastIndexCount != 0)
            writer.WriteStreamed(m_Indices.data(), m_LastIndexCount * 2u);
        writer.EndCommand(kGfxCmd_DynamicVBOChunkRelease);
    }
    else
        m_LastVertexCount = 0;
    FreeScratch();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssignments* channels,
                                   std::uint32_t availableChannels, VertexDeclaration* declaration,
                                   const ChunkDrawRange* ranges, int rangeCount)
{
    if (!m_Client.IsSerializing())
    {
        GfxDevice* device = m_Client.GetRealDevice();
        if (DynamicVBO* real = RealBuffer())
            real->DrawChunk(handle, channels, availableChannels, ResolveVertexDeclaration(*device, declaration), ranges,
                            rangeCount);
        return;
    }
    // Called before the draw record is begun, so that anything it writes to the stream cannot land
    // inside that record.
    m_Client.BeforeDrawCall();
    ChunkDrawRange whole;
    if (ranges == nullptr || rangeCount <= 0)
    {
        // The default range describes the chunk released last, whichever handle is passed, so a
        // draw without ranges belongs right after its own chunk's release.
        whole.vertexStride = m_Stride;
        whole.vertexCount = m_LastVertexCount;
        whole.indexCount = m_LastIndexCount;
        ranges = &whole;
        rangeCount = 1;
    }
    // Only the first range is tested. A dropped chunk drawn without ranges ends here, as its
    // vertex count was set to 0.
    if (ranges[0].vertexCount == 0)
        return;
    std::uint8_t head[80] = {};
    if (channels != nullptr)
        std::memcpy(head, channels, sizeof(ChannelAssignments));
    // The client declaration's address goes out unresolved, unlike in the direct path above. At
    // offset 40 of an 8-aligned item it is itself aligned.
    const std::uint64_t declarationAddress = reinterpret_cast<std::uintptr_t>(declaration);
    const std::uint32_t count = static_cast<std::uint32_t>(rangeCount);
    std::memcpy(head + 36, &availableChannels, 4);
    std::memcpy(head + 40, &declarationAddress, 8);
    std::memcpy(head + 48, &handle, sizeof(DynamicVBOChunkHandle));
    std::memcpy(head + 72, &count, 4);
    ThreadedCommandWriter& writer = m_Client.GetWriter();
    writer.WriteCommand(kGfxCmd_DynamicVBOChunkDraw);
    writer.WriteItem(head, 8);
    // The count at offset 72 of the head gives the length of this array.
    writer.WriteBytes(ranges, count * static_cast<std::uint32_t>(sizeof(ChunkDrawRange)));
    writer.EndCommand(kGfxCmd_DynamicVBOChunkDraw);
}

void ThreadedDynamicVBO::EndFrame(std::uint32_t frameNumber)
{
    DynamicVBO::EndFrame(frameNumber);
}
