/*
 * Appends render commands to a RenderingCommandBuffer's byte stream at fixed field offsets. A
 * typed recorder method calls Begin, which aligns the stream, grows it and writes the id, then
 * puts its fields at the offset Begin handed back and returns the id's offset. Draws with a
 * property block append it last, directly behind their fixed part. The stream's size is the write
 * position, so a command must be complete before the next one begins.
 */
#include "Tests/Support/CommandRecorder.h"

// Hands back offsets rather than pointers, which stay right even if a later Resize moves the data.
// For an inline command fields equals the id's own offset, so its first field sits at +4 and
// fixedBytes includes the id. For a payload command the fields start at +0.
std::size_t CommandRecorder::Begin(RenderCommandType type, std::size_t fixedBytes, std::size_t& fields)
{
    CommandStream& stream = m_Buffer.m_Commands;
    const std::size_t id = AlignCommand4(stream.size);
    fields = IsPayloadCommand(type) ? CommandPayloadOffset(id) : id;
    stream.Resize(fields + fixedBytes);
    Put(id, static_cast<std::uint32_t>(type));
    return id;
}

void CommandRecorder::AppendPropertyBlock(const void* block, std::uint32_t size)
{
    // No block means no bytes and no padding.
    if (size == 0)
        return;
    CommandStream& stream = m_Buffer.m_Commands;
    const std::size_t start = AlignCommand4(stream.size);
    // Both ends are rounded to 4: a 10-byte block starting at 44 ends at 54 and the stream grows
    // to 56. The command's size field keeps the unpadded 10.
    stream.Resize(AlignCommand4(start + size));
    std::memcpy(stream.data + start, block, size);
}

std::size_t CommandRecorder::DrawRenderer(int renderer, int material, int subMesh, int pass)
{
    std::size_t p;
    const std::size_t id = Begin(RenderCommandType::DrawRenderer, 40, p);
    Put<std::int32_t>(p, renderer);
    Put<std::int32_t>(p + 4, material);
    // Stored in 16 bits: -1 survives the cast, while a value above 32767 does not.
    Put<std::int16_t>(p + 8, static_cast<std::int16_t>(subMesh));
    Put<std::int16_t>(p + 10, static_cast<std::int16_t>(pass));
    Put<std::int32_t>(p + 32, 0);
    // DrawRenderer and DrawMesh raise the node count; DrawProcedural does not.
    ++m_Buffer.m_RenderNodeCount;
    return id;
}

std::size_t CommandRecorder::DrawMesh(const float matrix[16], int mesh, int material, int subMesh, int pass,
                                      const void* propertyBlock, std::uint32_t propertyBlockSize)
{
    std::size_t p;
    const std::size_t id = Begin(RenderCommandType::DrawMesh, 104, p);
    std::memcpy(m_Buffer.m_Commands.data + p, matrix, 64);
    Put<std::int32_t>(p + 64, mesh);
    Put<std::int32_t>(p + 68, material);
    Put<std::int16_t>(p + 72, static_cast<std::int16_t>(subMesh));
    Put<std::int16_t>(p + 74, static_cast<std::int16_t>(pass));
    Put<std::uint32_t>(p + 76, propertyBlockSize);
    // Must follow Begin with no other command between, because the block goes to the current end
    // of the stream, right behind the 104 fixed bytes.
    AppendPropertyBlock(propertyBlock, propertyBlockSize);
    ++m_Buffer.m_RenderNodeCount;
    return id;
}

std::size_t CommandRecorder::DrawProcedural(const float matrix[16], int material, int pass, int topology,
                                            int vertexCount, int instanceCount, const void* propertyBlock,
                                            std::uint32_t propertyBlockSize)
{
    std::size_t p;
    const std::size_t id = Begin(RenderCommandType::DrawProcedural, 104, p);
    std::memcpy(m_Buffer.m_Commands.data + p, matrix, 64);
    Put<std::int32_t>(p + 64, material);
    // The pass takes 32 bits here, unlike the 16 bits in DrawRenderer and DrawMesh, so the offsets
    // after the matrix differ from DrawMesh's.
    Put<std::int32_t>(p + 68, pass);
    Put<std::int32_t>(p + 72, topology);
    Put<std::int32_t>(p + 76, vertexCount);
    Put<std::int32_t>(p + 80, instanceCount);
    Put<std::uint32_t>(p + 84, propertyBlockSize);
    AppendPropertyBlock(propertyBlock, propertyBlockSize);
    return id;
}

std::size_t CommandRecorder::SetRenderTarget(const RenderTargetRef& target, int mipLevel, int cubeFace,
                                             int depthSlice)
{
    std::size_t p;
    const std::size_t id = Begin(RenderCommandType::SetRenderTarget, 32, p);
    PutTarget(p, target);
    Put<std::int32_t>(p + 12, mipLevel);
    Put<std::int32_t>(p + 16, cubeFace);
    Put<std::int32_t>(p + 20, depthSlice);
    return id;
}

std::size_t CommandRecorder::Blit(const RenderTargetRef& source, const RenderTargetRef& destination, int material,
                                  int pass)
{
    std::size_t p;
    const std::size_t id = Begin(RenderCommandType::Blit, 64, p);
    PutTarget(p, source);
    // The offsets allow 12 bytes a target: source at 0, destination at 12, material at 24.
    PutTarget(p + 12, destination);
    Put<std::int32_t>(p + 24, material);
    Put<std::int16_t>(p + 28, static_cast<std::int16_t>(pass));
    return id;
}

std::size_t CommandRecorder::Clear(const float color[4], std::uint32_t flags, float depth, std::uint32_t stencil)
{
    std::size_t at;
    const std::size_t id = Begin(RenderCommandType::Clear, 32, at);
    // Inline layout: id at 0, four color floats at 4 to 19, then flags, depth and stencil, ending
    // exactly at 32.
    std::memcpy(m_Buffer.m_Commands.data + at + 4, color, 16);
    Put(at + 20, flags);
    Put(at + 24, depth);
    Put(at + 28, stencil);
    return id;
}

std::size_t CommandRecorder::GetTemporaryRenderTarget(int nameID, int width, int height, int format,
                                                      int depthFormat, int filter, int readWrite, int samples)
{
    std::size_t p;
    const std::size_t id = Begin(RenderCommandType::GetTemporaryRenderTarget, 40, p);
    // The array's order is the stream's field order; its eight 32-bit values fill the first 32 of
    // the 40 reserved bytes.
    const std::int32_t fields[] = {nameID, width, height, format, depthFormat, filter, readWrite, samples};
    std::memcpy(m_Buffer.m_Commands.data + p, fields, sizeof(fields));
    return id;
}

std::size_t CommandRecorder::NoOp(std::int32_t value)
{
    std::size_t at;
    const std::size_t id = Begin(RenderCommandType::NoOp, 8, at);
    Put(at + 4, value);
    return id;
}

std::size_t CommandRecorder::GlobalFloat(int property, float value)
{
    std::size_t at;
    const std::size_t id = Begin(RenderCommandType::GlobalFloat, 12, at);
    Put<std::int32_t>(at + 4, property);
    Put(at + 8, value);
    return id;
}

std::size_t CommandRecorder::GlobalVector(int property, const float value[4])
{
    std::size_t at;
    const std::size_t id = Begin(RenderCommandType::GlobalVector, 24, at);
    Put<std::int32_t>(at + 4, property);
    std::memcpy(m_Buffer.m_Commands.data + at + 8, value, 16);
    return id;
}

std::size_t CommandRecorder::GlobalTexture(int property, const RenderTargetRef& texture)
{
    std::size_t p;
    const std::size_t id = Begin(RenderCommandType::GlobalTexture, 24, p);
    // Written at +0, which is right only for a payload command; in an inline one this would
    // overwrite the id.
    Put<std::int32_t>(p, property);
    PutTarget(p + 4, texture);
    return id;
}

std::size_t CommandRecorder::GlobalArray(RenderCommandType type, int property, const float* values, int count)
{
    // Types other than the float and vector arrays count as matrices with 16 floats an element.
    const int components = type == RenderCommandType::GlobalFloatArray    ? 1
                           : type == RenderCommandType::GlobalVectorArray ? 4
                                                                          : 16;
    // Three vectors make 3 * 4 * 4 = 48 bytes, and 60 with the id, property and count in front.
    const std::size_t bytes = std::size_t(count) * components * 4;
    std::size_t at;
    const std::size_t id = Begin(type, 12 + bytes, at);
    Put<std::int32_t>(at + 4, property);
    Put<std::int32_t>(at + 8, count);
    // With a count of 0 the values pointer is not read, so it may be null.
    if (bytes != 0)
        std::memcpy(m_Buffer.m_Commands.data + at + 12, values, bytes);
    return id;
}

std::size_t CommandRecorder::PluginEvent(std::uint64_t callback, int eventID)
{
    std::size_t p;
    const std::size_t id = Begin(RenderCommandType::PluginEvent, 16, p);
    // The 64-bit callback comes first, where the payload's 8-byte alignment suits it, and the
    // event ID follows at +8.
    Put(p, callback);
    Put<std::int32_t>(p + 8, eventID);
    return id;
}

std::size_t CommandRecorder::UnknownCommand(std::uint32_t id, std::uint32_t payloadBytes)
{
    CommandStream& stream = m_Buffer.m_Commands;
    const std::size_t at = AlignCommand4(stream.size);
    // Bypasses Begin, since a raw id has no command type to pick a layout by. The payload follows
    // the id directly and this method writes nothing into it. An odd payload size is fine, as the
    // next command aligns itself.
    stream.Resize(at + 4 + payloadBytes);
    Put(at, id);
    return at;
}
