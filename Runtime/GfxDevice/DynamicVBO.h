#pragma once
// Memory for geometry generated every frame, handed out in chunks that are
// filled, released and drawn within the frame. The device owns one
// (GfxDevice::GetDynamicVBO); each device kind makes its own implementation.
//
// Calling order: GetChunk, write through the handle's pointers, ReleaseChunk
// with the counts written, then any number of DrawChunk in the same frame. A
// handle may be kept across frames; GetChunk replaces it once it expired.
//
// Thread contract: main-side handle ids come from an atomic counter, so
// handles may be made on any thread; one buffer is driven by one thread at a
// time (the main thread, or the render thread for the real device's buffer).

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

struct ChannelAssignments;
class GfxDevice;
class VertexDeclaration;
struct DrawBuffersRange;
struct GfxBuffer;

constexpr std::uint32_t kDynamicVBOOffMainFrame = 0x80000000u;

struct DynamicVBOChunkHandle
{
    void* vertexPointer = nullptr;
    std::uint16_t* indexPointer = nullptr;
    std::int32_t id = -1;        // -1: no chunk
    std::uint32_t frame = 0;     // frame number (31 bits), or kDynamicVBOOffMainFrame
};

struct DynamicVBOChunk
{
    bool hasIndices = false;
    std::uint32_t vertexStride = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    std::int32_t topology = -1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    std::uint32_t vertexByteOffset = 0;
    std::uint32_t indexByteOffset = 0;
};

// A part of a chunk to draw; offsets are in bytes within the chunk.
struct ChunkDrawRange
{
    std::uint32_t vertexStride = 0;
    std::uint32_t vertexByteOffset = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t firstIndexByte = 0;
    std::uint32_t indexCount = 0;
};

class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // On true the handle's pointers have room for stride x vertexCount bytes
    // and indexCount indices (where non-zero). On false both are null and the
    // chunk is committed empty; drawing it draws nothing.
    virtual bool GetChunk(std::uint32_t vertexStride, std::uint32_t vertexCount, std::uint32_t indexCount,
                          int topology, DynamicVBOChunkHandle* handle);
    // Counts above those requested are clamped (with an error).
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, std::uint32_t verticesWritten, std::uint32_t indicesWritten);
    // Ranges null or rangeCount 0 draw the whole chunk; the channels the
    // shader reads and the chunk lacks come from default-value streams.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssignments* channels, std::uint32_t availableChannels,
                           VertexDeclaration* declaration, const ChunkDrawRange* ranges = nullptr, int rangeCount = 0);
    // The frame with this number ended: chunks handed out off the main
    // thread are forgotten.
    virtual void EndFrame(std::uint32_t frameNumber);
    virtual DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create);

    // Process-wide frame bookkeeping: returns the number of the frame that ends.
    static std::uint32_t NextFrame();
    static std::uint32_t GetCurrentFrame();
    DynamicVBOChunkHandle AllocateHandle();
    bool IsHandleValid(const DynamicVBOChunkHandle& handle) const;
    bool IsOffMainThread() const { return m_OffMainThread; }
    bool GetLastChunkValid() const { return m_LastChunkValid; }

protected:
    virtual void* AcquireVertexSpace(std::uint32_t bytes, const DynamicVBOChunkHandle& handle) = 0;
    virtual void* AcquireIndexSpace(std::uint32_t bytes, const DynamicVBOChunkHandle& handle) = 0;
    virtual void DrawChunkRanges(const DynamicVBOChunkHandle& handle, const ChannelAssignments* channels, std::uint32_t availableChannels,
                                 VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount,
                                 std::uint32_t vertexStride) = 0;
    virtual void CommitChunk(const DynamicVBOChunkHandle& handle, std::uint32_t vertexCount,
                             std::uint32_t indexCount) = 0;

    static void ResetOffMainCounter();

    dynamic_array<std::uint16_t> m_QuadIndexScratch;
    bool m_LastChunkValid = false;
    bool m_OffMainThread = false;
};
