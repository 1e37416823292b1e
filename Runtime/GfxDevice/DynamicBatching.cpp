/*
 * Gathers small meshes into one chunk of the dynamic vertex buffer and draws them together. The
 * begin call resets the device's single DynamicBatchState and asks for the chunk; each mesh call
 * then checks range and room, writes rebased indices and appends transformed vertices; the end
 * call releases the chunk with the counts really used and draws it. The calls must come in that
 * order, and since they share one state, batches cannot nest. Without a granted chunk the open
 * flag stays false and the later calls return at once.
 */
#include "Runtime/GfxDevice/DynamicBatching.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/TransformVertices.h"
#include "Runtime/Meshes/VertexData.h"

#include <bit>

namespace
{
std::uint32_t ChannelBytes(const ChannelInfo& channel)
{
    return channel.dimension * GetChannelFormatSize(channel.format);
}

// Where one mesh's vertices come from and what the transform adds.
struct TransformSource
{
    const std::uint8_t* positions = nullptr;
    std::uint32_t stride = 0;
    // Measured from the position of the same vertex; -1 makes the transform add a default if the
    // batch asks for the channel.
    int normalOffset = -1;
    int tangentOffset = -1;
    const std::uint8_t* extra = nullptr;
    std::uint32_t extraBytes = 0;
    std::uint32_t extraStride = 0;
    std::uint32_t flags = 0;
    // Bytes the transform writes per vertex.
    std::uint32_t outputStride = 0;
};

const std::uint8_t* ChannelStart(const VertexData& data, const ChannelInfo& channel, std::uint32_t firstVertex,
                                 std::uint32_t* stride)
{
    const StreamInfo& stream = data.GetStream(channel.stream);
    *stride = stream.stride;
    // With a stride of 24, a channel offset of 12 and first vertex 10, the start lies 252 bytes
    // into the stream. The product is taken in size_t.
    return data.GetData() + stream.offset + channel.offset + std::size_t(firstVertex) * stream.stride;
}

// Null positions when the mesh has none to transform.
TransformSource DescribeSource(const VertexData& data, std::uint32_t firstVertex, std::uint32_t channelMask)
{
    TransformSource source;
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    if (!position.IsValid() || data.GetData() == nullptr)
        return source;
    source.positions = ChannelStart(data, position, firstVertex, &source.stride);
    source.outputStride = 12;
    auto directionOffset = [&](int channel) {
        const ChannelInfo& info = data.GetChannel(channel);
        // An offset from the position is usable only within the same stream, where one stride
        // steps both.
        if ((channelMask & (1u << channel)) == 0 || !info.IsValid() || info.stream != position.stream)
            return -1;
        return int(info.offset) - int(position.offset);
    };
    source.normalOffset = directionOffset(kShaderChannelNormal);
    source.tangentOffset = directionOffset(kShaderChannelTangent);
    // The output grows by what the batch asks for, whether the mesh has it or the transform adds
    // it: position, normal and a two-float texture coordinate make 12 + 12 + 8 = 32 bytes.
    if ((channelMask & (1u << kShaderChannelNormal)) != 0)
    {
        source.outputStride += 12;
        if (source.normalOffset < 0)
            source.flags |= kTransformAddNormal;
    }
    if ((channelMask & (1u << kShaderChannelTangent)) != 0)
    {
        source.outputStride += 16;
        if (source.tangentOffset < 0)
            source.flags |= kTransformAddTangent;
    }
    // Colour and texture coordinates: copied words where the mesh has them,
    // the defaults of the transform where the first two are missing.
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        const ChannelInfo& info = data.GetChannel(channel);
        if (info.IsValid())
        {
            // The first channel present fixes pointer and stride, and later ones add only their
            // bytes. The copy therefore relies on these channels lying back to back, in channel
            // order, in one stream.
            if (source.extra == nullptr)
                source.extra = ChannelStart(data, info, firstVertex, &source.extraStride);
            source.extraBytes += ChannelBytes(info);
        }
        else if (channel == kShaderChannelColor)
        {
            source.flags |= kTransformAddColor;
            source.outputStride += 4;
        }
        else if (channel == kShaderChannelTexCoord0)
        {
            source.flags |= kTransformAddTexCoord0;
            source.outputStride += 8;
        }
    }
    source.outputStride += source.extraBytes;
    return source;
}

void ReportOverflowOnce(DynamicBatchState& batch)
{
    // The flag is cleared when a batch begins, so several meshes left out of one batch give one
    // warning.
    if (batch.reportedOverflow)
        return;
    batch.reportedOverflow = true;
    ReportLogEntry("Dynamic batching: a mesh does not fit into the rest of the batch and is left out", 0, __FILE__,
                   __LINE__, kLogModeWarning, 0);
}
// A mesh whose range or indices leave its vertices would be transformed from
// bytes past its data and index into other meshes' vertices.
bool ReportBadRangeOnce(DynamicBatchState& batch)
{
    if (!batch.reportedBadRange)
    {
        batch.reportedBadRange = true;
        ReportLogEntry("Dynamic batching: a mesh's vertex range or indices lie outside its vertices and it is left out",
                       0, __FILE__, __LINE__, kLogModeError, 0);
    }
    // The constant false lets a failed check return this call directly.
    return false;
}

// Writes the indices moved by rebase and answers whether every one lay in
// [first, end). The extremes are gathered in the same pass, without an exit
// per index, so the loop runs in vector lanes. The batch's index buffer is
// never the mesh's own.
bool RebaseIndicesInRange(std::uint16_t* __restrict out, const std::uint16_t* __restrict indices, std::uint32_t count,
                          std::uint16_t rebase, std::uint32_t first, std::uint64_t end)
{
    // Vector lanes have signed 16-bit extremes only (unsigned ones came as
    // several instructions each): the indices are compared with their top
    // bit flipped, which keeps their unsigned order, and adding the bit back
    // with the rebase gives the moved index.
    std::int16_t low = 0x7FFF;
    // The extremes start reversed, low at the largest value and high at the smallest, so the first
    // index replaces both.
    std::int16_t high = -0x8000;
    // Both additions of 0x8000 cancel in 16 bits. For index 5 and rebase 100, ordered holds 0x8005
    // and add 0x8064; their sum 0x10069 is cut to 0x0069, which is 105.
    const std::uint16_t add = std::uint16_t(rebase + 0x8000u);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::int16_t ordered = std::int16_t(indices[i] ^ 0x8000u);
        low = std::min(low, ordered);
        high = std::max(high, ordered);
        out[i] = std::uint16_t(std::uint16_t(ordered) + add);
    }
    // With no indices the extremes still hold their starting values and say nothing about the
    // mesh, so an empty list passes first. Otherwise vertices 10 to 14 have end 15, and indices 10
    // and 14 both pass.
    return count == 0 || (std::uint16_t(low ^ 0x8000) >= first && std::uint16_t(high ^ 0x8000) < end);
}

// Checks only the vertex range and the index pointer; the index values are checked later, while
// they are copied. The end is summed in 64 bits so that a huge first vertex cannot wrap round to a
// small one. Null indices are accepted with a count of zero.
bool RangeInside(DynamicBatchState& batch, const VertexData& data, std::uint32_t firstVertex,
                 std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t indexCount)
{
    const std::uint64_t end = std::uint64_t(firstVertex) + vertexCount;
    if (end > data.GetVertexCount() || (indices == nullptr && indexCount > 0))
        return ReportBadRangeOnce(batch);
    return true;
}
} // namespace

bool IsVertexLayoutBatchable(const VertexChannelLayout& layout)
{
    for (int channel : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent})
        if (layout.channels[channel].IsValid() && layout.channels[channel].format != kVertexFormatFloat)
            return false;
    std::uint32_t texCoordBytes = 0;
    for (int channel = kShaderChannelTexCoord0; channel <= kShaderChannelTexCoord3; ++channel)
        texCoordBytes += ChannelBytes(layout.channels[channel]);
    // Only the sum matters: one channel of 6 bytes fails, two of them make 12 and pass.
    return texCoordBytes % 4 == 0;
}

bool CanDynamicBatchMesh(const VertexData* vertexData, std::uint32_t batchChannelMask)
{
    if (vertexData == nullptr || vertexData->GetData() == nullptr)
        return false;
    const std::uint32_t vertexCount = vertexData->GetVertexCount();
    // The mask decides which limit bites: three channels still allow 300 vertices, four allow 225.
    return vertexCount <= kDynamicBatchMaxVertices &&
           std::uint64_t(vertexCount) * std::uint32_t(std::popcount(batchChannelMask)) <= kDynamicBatchMaxChannelVertices;
}

void GfxDevice::BeginDynamicBatch(const ChannelAssignments* channels, std::uint32_t channelMask, std::uint32_t stride,
                                  const VertexChannelLayout* layout, std::uint32_t vertexCapacity,
                                  std::uint32_t indexCapacity, int topology)
{
    DynamicBatchState& batch = m_State->dynamicBatch;
    batch.startTicks = GetMonotonicTicks();
    // Channels and layout are copied because the draw that needs them happens only in
    // EndDynamicBatch, when the caller's objects may be gone.
    batch.channels = channels != nullptr ? *channels : ChannelAssignments{};
    batch.channelMask = channelMask;
    batch.stride = stride;
    batch.hasLayout = layout != nullptr;
    batch.layout = layout != nullptr ? *layout : VertexChannelLayout{};
    batch.vertexCapacity = vertexCapacity;
    // Each quad of four indices is stored as two triangles of three, so room for 8 quad indices
    // becomes room for 12. An incomplete quad at the end gets no room.
    batch.indexCapacity = topology == kPrimitiveQuads ? indexCapacity / 4 * 6 : indexCapacity;
    batch.topology = topology;
    batch.verticesWritten = 0;
    batch.indicesWritten = 0;
    batch.meshesAdded = 0;
    batch.reportedOverflow = false;
    batch.reportedBadRange = false;
    batch.chunk = DynamicVBOChunkHandle{};
    DynamicVBO* vbo = GetDynamicVBO();
    // The chunk will hold triangles, so it is requested as such, while batch.topology stays quads
    // to tell the mesh call to expand its indices.
    const int chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    batch.open = vbo != nullptr &&
                 vbo->GetChunk(stride, vertexCapacity, batch.indexCapacity, chunkTopology, &batch.chunk);
    batch.vertexWrite = batch.open ? static_cast<std::uint8_t*>(batch.chunk.vertexPointer) : nullptr;
    batch.indexWrite = batch.open ? batch.chunk.indexPointer : nullptr;
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexData* vertexData, std::uint32_t firstVertex,
                                 std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t indexCount,
                                 int transformOption)
{
    DynamicBatchState& batch = m_State->dynamicBatch;
    // The order matters: the null test must come before RangeInside, which takes the vertex data
    // by reference.
    if (!batch.open || vertexData == nullptr ||
        !RangeInside(batch, *vertexData, firstVertex, vertexCount, indices, indexCount))
        return;
    const TransformSource source = DescribeSource(*vertexData, firstVertex, batch.channelMask);
    if (source.positions == nullptr)
        return;

    // Quads become two triangles each before anything is written.
    dynamic_array<std::uint16_t> triangles(kMemTempAlloc);
    // The array is declared outside this block because indices points into it until the copy
    // further down.
    if (batch.topology == kPrimitiveQuads)
    {
        triangles.resize_uninitialized(indexCount / 4 * 6);
        for (std::uint32_t q = 0; q < indexCount / 4; ++q)
        {
            // Both triangles share the diagonal c[0] to c[2] and keep the quad's winding: 4, 5, 6,
            // 7 becomes 4, 5, 6 and 4, 6, 7.
            const std::uint16_t* c = indices + q * 4;
            const std::uint16_t quad[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
            std::copy(quad, quad + 6, triangles.data() + q * 6);
        }
        indices = triangles.data();
        indexCount = std::uint32_t(triangles.size());
    }
    const bool strip = batch.topology == kPrimitiveTriangleStrip;
    // Joining needs an index to join from, not only earlier vertices.
    const bool join = strip && batch.verticesWritten > 0 && batch.indicesWritten > 0 && indexCount > 0;
    // A strip's winding alternates with position, so each mesh must leave an even count behind it.
    // Indices 0, 1, 2 are stored as 0, 1, 2, 2; a next mesh starting at vertex 3 adds the joining
    // pair 2, 3 and begins at position 6, which is even.
    const bool repeatLast = strip && indexCount % 2 == 1;
    const std::uint64_t indicesNeeded = std::uint64_t(indexCount) + (join ? 2 : 0) + (repeatLast ? 1 : 0);
    // Room is also measured in bytes, because a mesh's output stride may differ from the batch's.
    // Ten vertices left at stride 24 are 240 bytes, so eight vertices of 32 bytes do not fit
    // although their number does.
    const std::uint64_t bytesLeft =
        std::uint64_t(batch.vertexCapacity - batch.verticesWritten) * batch.stride;
    // The last test keeps rebased indices within 16 bits: 0x10000 vertices use indices 0 to 65535.
    // The sums are 64-bit, so large counts cannot wrap below a limit.
    if (batch.verticesWritten + std::uint64_t(vertexCount) > batch.vertexCapacity ||
        std::uint64_t(vertexCount) * source.outputStride > bytesLeft ||
        batch.indicesWritten + indicesNeeded > batch.indexCapacity ||
        batch.verticesWritten + std::uint64_t(vertexCount) > 0x10000)
    {
        ReportOverflowOnce(batch);
        return;
    }

    // The difference may be negative and wraps on purpose. With 40 vertices written and first
    // vertex 100 it is 65476, and index 103 becomes 65579 modulo 65536, which is 43.
    const std::uint16_t rebase = std::uint16_t(batch.verticesWritten - firstVertex);
    std::uint16_t* out = batch.indexWrite;
    if (join)
    {
        // Repeating the last index written and the first new one makes triangles with two equal
        // corners, which cover no area, so the strips stay visually apart. Reading out[-1] is
        // valid because join requires indices already written.
        out[0] = out[-1];
        out[1] = std::uint16_t(indices[0] + rebase);
        out += 2;
    }
    // Written past the batch's count until the range holds, so a bad mesh
    // leaves the batch as it was.
    if (!RebaseIndicesInRange(out, indices, indexCount, rebase, firstVertex, std::uint64_t(firstVertex) + vertexCount))
    {
        ReportBadRangeOnce(batch);
        return;
    }
    out += indexCount;
    if (repeatLast)
    {
        out[0] = out[-1];
        ++out;
    }
    // The difference includes the joining and repeated indices, so the count matches what the
    // chunk holds.
    batch.indicesWritten += std::uint32_t(out - batch.indexWrite);
    batch.indexWrite = out;

    // The source pointers already stand at firstVertex, so the first vertex written here is the
    // one its rebased index names. The returned pointer is where the next mesh continues.
    batch.vertexWrite = TransformVertices(batch.vertexWrite, matrix, vertexCount, source.positions, source.normalOffset,
                                          source.tangentOffset, source.stride, source.extra, source.extraBytes,
                                          source.extraStride, source.flags | std::uint32_t(transformOption));
    batch.verticesWritten += vertexCount;
    ++batch.meshesAdded;
}

void GfxDevice::EndDynamicBatch(int transformType)
{
    DynamicBatchState& batch = m_State->dynamicBatch;
    if (!batch.open)
        return;
    DynamicVBO& vbo = *GetDynamicVBO();
    // The chunk was requested at full capacity; the release passes the counts really filled and
    // comes before the draw. A batch that took no mesh passes zeros.
    vbo.ReleaseChunk(batch.chunk, batch.verticesWritten, batch.indicesWritten);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The meshes' matrices were applied while their vertices were written, so the draw must not
    // apply another. This function does not put the former world matrix back.
    SetWorldMatrixAndType(identity, transformType);
    VertexDeclaration* declaration = batch.hasLayout ? GetVertexDeclaration(batch.layout) : nullptr;
    vbo.DrawChunk(batch.chunk, &batch.channels, batch.channelMask, declaration);
    batch.chunk = DynamicVBOChunkHandle{};

    GfxDeviceStats::Counters& counters = m_State->stats.counters;
    // The time runs from the begin call, so it covers the chunk request, the transforms and the
    // draw call.
    counters.dynamicBatchTicks += GetMonotonicTicks() - batch.startTicks;
    ++counters.dynamicBatches;
    counters.dynamicBatchedMeshes += batch.meshesAdded;
    // Quads were written as six indices each: three a triangle.
    counters.dynamicBatchedPrimitives += CountPrimitives(batch.topology, batch.indicesWritten, 3);
    counters.dynamicBatchedVertices += batch.verticesWritten;
    // Until the next begin is granted a chunk, further mesh or end calls do nothing.
    batch.open = false;
}
