#pragma once
// The dynamic vertex buffer on ordinary device vertex and index buffers.
// Buffer mode 2 sub-allocates many chunks from one large buffer; any other
// mode gives each chunk a buffer of its own (modes 1 and 4 sized exactly,
// others grown to powers of two). Buffers are reused from the first every
// frame and deleted only with this object. Created by the device that owns it.
//
// Thread contract: as DynamicVBO.

#include "Runtime/GfxDevice/DynamicVBO.h"

class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int bufferMode, std::uint32_t minVertexBufferSize,
                      std::uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    void EndFrame(std::uint32_t frameNumber) override;
    DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create) override;

    // For tests and statistics.
    std::size_t GetVertexBufferCount() const { return m_VertexBuffers.size(); }
    GfxBuffer* GetVertexBuffer(std::size_t index) const { return m_VertexBuffers[index]; }
    std::uint32_t GetVertexWritePosition() const { return m_VertexWritePosition; }

protected:
    void* AcquireVertexSpace(std::uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void* AcquireIndexSpace(std::uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void DrawChunkRanges(const DynamicVBOChunkHandle& handle, const ChannelAssignments* channels, std::uint32_t availableChannels,
                         VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount,
                         std::uint32_t vertexStride) override;
    void CommitChunk(const DynamicVBOChunkHandle& handle, std::uint32_t vertexCount, std::uint32_t indexCount) override;

private:
    struct BufferSet
    {
        dynamic_array<GfxBuffer*>& buffers;
        std::uint32_t& writePosition;
        std::int64_t& current;
        std::uint32_t minimumSize;
        bool isIndex;
    };
    void* AcquireSpace(const BufferSet& set, std::uint32_t bytes, const DynamicVBOChunkHandle& handle);

    GfxDevice& m_Device;
    int m_BufferMode;
    dynamic_array<GfxBuffer*> m_VertexBuffers;
    dynamic_array<GfxBuffer*> m_IndexBuffers;
    std::uint32_t m_VertexWritePosition = 0;
    std::uint32_t m_IndexWritePosition = 0;
    std::int64_t m_CurrentVertexBuffer = -1;
    std::int64_t m_CurrentIndexBuffer = -1;
    std::uint32_t m_MinVertexBufferSize;
    std::uint32_t m_MinIndexBufferSize;
};
