#pragma once
// The threaded client's dynamic vertex buffer: geometry is written into
// client scratch memory and shipped, always in chunks, to the worker, which
// copies it into the real device's dynamic buffer and draws it there. Not
// serializing, every call goes to the real device's buffer.
//
// Thread contract: the client's thread only.

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    bool GetChunk(std::uint32_t vertexStride, std::uint32_t vertexCount, std::uint32_t indexCount, int topology,
                  DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, std::uint32_t verticesWritten,
                      std::uint32_t indicesWritten) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssignments* channels,
                   std::uint32_t availableChannels, VertexDeclaration* declaration, const ChunkDrawRange* ranges = nullptr,
                   int rangeCount = 0) override;
    void EndFrame(std::uint32_t frameNumber) override;

protected:
    void* AcquireVertexSpace(std::uint32_t, const DynamicVBOChunkHandle&) override { return nullptr; }
    void* AcquireIndexSpace(std::uint32_t, const DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkRanges(const DynamicVBOChunkHandle&, const ChannelAssignments*, std::uint32_t, VertexDeclaration*,
                         DrawBuffersRange*, int, std::uint32_t) override
    {
    }
    void CommitChunk(const DynamicVBOChunkHandle&, std::uint32_t, std::uint32_t) override {}

private:
    DynamicVBO* RealBuffer() const;
    void FreeScratch();

    GfxDeviceClient& m_Client;
    dynamic_array<std::uint8_t> m_Vertices{kMemGfxThread};
    dynamic_array<std::uint16_t> m_Indices{kMemGfxThread};
    std::uint32_t m_Stride = 0;
    int m_Topology = 0;
    std::uint32_t m_ReservedVertices = 0;
    std::uint32_t m_ReservedIndices = 0;
    std::uint32_t m_LastVertexCount = 0;
    std::uint32_t m_LastIndexCount = 0;
    bool m_Reserved = false;
};
