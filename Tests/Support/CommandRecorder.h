#pragma once
// Test recorder of command buffers: writes commands in the exact stream
// encoding (payloads 8-aligned, inline fields and property blocks 4-aligned,
// every prepare and execute slot zero) and keeps the render node count. The
// knobs write what a faulty front end could: unknown ids, a cut-off stream
// and a node count that disagrees with the draws.

#include "Runtime/RenderLoops/CommandBuffers/RenderingCommandBuffer.h"

#include <cstdint>
#include <cstring>

class CommandRecorder
{
public:
    explicit CommandRecorder(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}

    // Each returns the stream offset of the command's id.
    std::size_t DrawRenderer(int renderer, int material, int subMesh, int pass);
    std::size_t DrawMesh(const float matrix[16], int mesh, int material, int subMesh, int pass,
                         const void* propertyBlock = nullptr, std::uint32_t propertyBlockSize = 0);
    std::size_t DrawProcedural(const float matrix[16], int material, int pass, int topology, int vertexCount,
                               int instanceCount, const void* propertyBlock = nullptr,
                               std::uint32_t propertyBlockSize = 0);
    std::size_t SetRenderTarget(const RenderTargetRef& target, int mipLevel, int cubeFace, int depthSlice);
    std::size_t Blit(const RenderTargetRef& source, const RenderTargetRef& destination, int material, int pass);
    std::size_t Clear(const float color[4], std::uint32_t flags, float depth, std::uint32_t stencil);
    std::size_t GetTemporaryRenderTarget(int nameID, int width, int height, int format, int depthFormat,
                                         int filter, int readWrite, int samples);
    std::size_t NoOp(std::int32_t value);
    std::size_t GlobalFloat(int property, float value);
    std::size_t GlobalVector(int property, const float value[4]);
    std::size_t GlobalTexture(int property, const RenderTargetRef& texture);
    // components: 1 floats, 4 vectors, 16 matrices.
    std::size_t GlobalArray(RenderCommandType type, int property, const float* values, int count);
    std::size_t PluginEvent(std::uint64_t callback, int eventID);

    // Knobs.
    std::size_t UnknownCommand(std::uint32_t id, std::uint32_t payloadBytes);
    void Truncate(std::uint64_t size) { m_Buffer.m_Commands.size = size; }
    RenderingCommandBuffer& Buffer() { return m_Buffer; }
    void SetRenderNodeCount(std::uint32_t count) { m_Buffer.m_RenderNodeCount = count; }

private:
    // Writes the id at the next 4-byte boundary and reserves fixedBytes after
    // the payload start (payload commands) or after the id (inline ones).
    std::size_t Begin(RenderCommandType type, std::size_t fixedBytes, std::size_t& fields);
    void AppendPropertyBlock(const void* block, std::uint32_t size);
    template <typename T>
    void Put(std::size_t offset, T value)
    {
        std::memcpy(m_Buffer.m_Commands.data + offset, &value, sizeof(T));
    }
    void PutTarget(std::size_t offset, const RenderTargetRef& target) { Put(offset, target); }

    RenderingCommandBuffer& m_Buffer;
};
