// The node functions of mesh renderers: the device streams of a node, the
// single draw, and the batched draw of a run of nodes (static batches in one
// device call, small meshes through the device's dynamic batching).
#include "Runtime/Meshes/MeshRenderer.h"

#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RendererDrawHelpers.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/TransformVertices.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace
{
// Turns queued mesh nodes into device draws, singly or as runs of consecutive items. DrawNodeBatch
// takes the first drawable item as the head of a run and extends the run while the items that
// follow can share one call. A static batch goes out through DrawStaticRun with the buffers
// PrepareMeshStreams filled for the head, while small meshes are fed one by one to the device's
// dynamic batch. An item left without a partner falls back to its node's own single-draw function.
// The channel mask of the pass decides which streams are bound and which meshes may share a batch.
StaticVertexFormat s_NormalOnlyFormat;

constexpr std::uint32_t kNormalChannelBit = 1u << kShaderChannelNormal;
// Colour and the four texture coordinate sets.
constexpr std::uint32_t kCopiedChannelsMask = 0x7C;
// Transform type bits: non-uniform scale, and a mirroring (odd negative)
// scale.
constexpr std::uint32_t kTransformNonUniformScale = 2;
constexpr std::uint32_t kTransformOddNegativeScale = 4;
// Per draw call: a static batch stops before this many indices, a dynamic
// batch's first mesh may bring at most kDynamicFirstIndexLimit, the whole
// batch at most kDynamicIndexLimit indices and fewer than
// kDynamicVertexLimit vertices (16-bit indices).
constexpr std::uint32_t kStaticBatchIndexLimit = 0xC000;
constexpr std::uint32_t kDynamicFirstIndexLimit = 31999;
constexpr std::uint32_t kDynamicIndexLimit = 32000;
constexpr std::uint32_t kDynamicVertexLimit = 65536;

// Adds the mesh's streams behind those already in the list, up to the first one without a buffer,
// and counts them in appended. With three streams in the list and two to add, the first takes the
// fourth slot and the second makes the call return false. The stream already added stays in the
// list, so the caller has to discard the list on failure.
bool AppendStreams(VertexStreamSource& streams, const SharedMeshRenderingData& data, int& appended)
{
    appended = 0;
    for (const GfxVertexStream& stream : data.m_VertexStreams)
    {
        if (stream.buffer == nullptr)
            break;
        if (streams.streamCount == kMaxVertexStreams)
            return false;
        streams.streams[streams.streamCount++] = stream;
        ++appended;
    }
    return true;
}

// The pointer may be null, so both draw functions test it before they touch the device.
const ChannelAssignments* PassChannels(const ShaderPassContext& context)
{
    return context.passChannels;
}

// One bit per channel number. The same mask selects the streams to bind and the channels in which
// the meshes of a run are compared.
std::uint32_t RequiredChannels(const ChannelAssignments& channels)
{
    return channels.m_SourceMask;
}

// The pass's channels with the gaps between its lowest and highest copied
// channel filled: batched vertices carry a contiguous run of them.
std::uint32_t FillCopiedChannelGaps(std::uint32_t required)
{
    const std::uint32_t copied = required & kCopiedChannelsMask;
    if (copied == 0)
        return required;
    const int low = std::countr_zero(copied);
    const int high = 31 - std::countl_zero(copied);
    // With required 0x25 (channels 0, 2 and 5) copied is 0x24, low is 2 and high is 5. The span is
    // then 0x3F without its two lowest bits, 0x3C, and the result 0x3D. Channels outside the
    // copied group, here channel 0, pass through untouched.
    const std::uint32_t span = ((2u << high) - 1u) & ~((1u << low) - 1u);
    return required | (span & kCopiedChannelsMask);
}

// The submesh values the run tests compare, copied out once. The index is the clamped one, so it
// can differ from the subset the item asked for.
struct SubMeshFacts
{
    unsigned index = 0;
    std::uint32_t indexCount = 0;
    int topology = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t firstByte = 0;
};

// False for a mesh without submeshes: nothing of it can be drawn.
bool GetSubMeshFacts(const SharedMeshData& mesh, int subset, SubMeshFacts& out)
{
    const std::size_t count = mesh.m_SubMeshes.size();
    if (count == 0)
        return false;
    // In a mesh of three submeshes, subset 7 becomes 2 and subset -2 becomes 0. The count is known
    // to be above zero here, so count - 1 cannot wrap.
    out.index = unsigned(std::min<std::size_t>(std::size_t(std::max(subset, 0)), count - 1));
    const SubMesh& submesh = mesh.m_SubMeshes[out.index];
    out.indexCount = submesh.indexCount;
    out.topology = submesh.topology;
    out.vertexCount = submesh.vertexCount;
    out.firstVertex = submesh.firstVertex;
    out.firstByte = submesh.firstByte;
    return true;
}

// Strips need extra indices where they are joined into one list, so the totals reserve room for
// them; other topologies count as they are. Callers pass 1 for the head of a run and 3 for each
// joiner: strips of 10 and 8 indices count as 11 + 11 = 22.
std::uint32_t IndexCountWithJoin(const SubMeshFacts& facts, std::uint32_t stripJoin)
{
    return facts.indexCount + (facts.topology == kPrimitiveTriangleStrip ? stripJoin : 0);
}

// Decides whether a submesh is small enough, and laid out suitably, to have its vertices copied on
// the processor. The sums are made in 64 bits so that a huge stored offset cannot wrap round and
// appear to lie inside the data.
bool IsDynamicallyBatchable(const SharedMeshData& mesh, const SubMeshFacts& facts, std::uint32_t batchChannels)
{
    // A range past the mesh's data draws alone: batching would copy from it.
    const bool inside =
        std::uint64_t(facts.firstVertex) + facts.vertexCount <= mesh.m_VertexData.GetVertexCount() &&
        std::uint64_t(facts.firstByte) + std::uint64_t(facts.indexCount) * 2 <= mesh.m_IndexBuffer.size();
    // The cost grows with both vertices and channels: 100 vertices with 5 batch channels count as
    // 500 against the channel limit, so a pass that reads more channels batches smaller meshes.
    return inside && facts.vertexCount <= kDynamicBatchMaxVertices && !mesh.m_IndexBuffer.empty() &&
           std::uint64_t(facts.vertexCount) * std::uint32_t(std::popcount(batchChannels)) <=
               kDynamicBatchMaxChannelVertices &&
           mesh.m_VertexData.IsBatchableLayout();
}

// The copied channels of the batch have the same format and dimension.
bool SameCopiedFormats(const SharedMeshData& a, const SharedMeshData& b, std::uint32_t batchChannels)
{
    // Channels outside the batch may differ, as they are not copied. The others must agree because
    // one layout, built from the head's formats, describes the vertices of the whole batch.
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
    {
        if ((batchChannels & (1u << c)) == 0)
            continue;
        const ChannelInfo& first = a.m_VertexData.GetChannel(c);
        const ChannelInfo& other = b.m_VertexData.GetChannel(c);
        if (first.format != other.format || first.dimension != other.dimension)
            return false;
    }
    return true;
}

// What a node joining a run needs of its streams, which the run's first
// node has prepared: a node without additional streams or a replaced first
// stream prepares successfully with an index buffer exactly when this holds
// (the device fills missing channels of a batch itself).
GfxBuffer* JoiningIndexBuffer(const MeshRenderNodeData& data)
{
    const SharedMeshRenderingData& rendering = *data.renderingData;
    // The first two tests mirror the early exit of PrepareMeshStreams, so the run loops can reject
    // a joiner without building its stream list. Null means that the node cannot join.
    if (rendering.m_VertexFormat == nullptr || data.meshData->GetVertexCount() == 0 ||
        data.streamRenderingData != nullptr || data.vertexOverride != nullptr)
        return nullptr;
    return rendering.m_IndexBuffer;
}

// GetRenderNodeMeshInfo reads the mesh and the extra-stream mesh as the
// first two pointers of the draw data.
static_assert(offsetof(MeshRenderNodeData, meshData) == 0 &&
              offsetof(MeshRenderNodeData, streamMeshData) == sizeof(SharedMeshData*));

// The draw data is untyped in the queue, so the cast holds just for nodes that FinishNode-style
// mesh data was attached to. A null pointer passes through, and the loops that form runs test for
// it.
const MeshRenderNodeData* NodeData(RenderNodeQueue& queue, int nodeIndex)
{
    return static_cast<const MeshRenderNodeData*>(queue.GetNode(nodeIndex).drawData);
}

// The channels a dynamic batch fills with defaults, in the transform's flag
// bits (normal, colour, first texture coordinates, tangent) and as channels.
void MissingChannels(std::uint32_t missing, std::uint32_t& flags, std::uint32_t& channelMask)
{
    flags = 0;
    channelMask = 0;
    const struct
    {
        int channel;
        std::uint32_t flag;
    } kDefaults[] = {{kShaderChannelNormal, kTransformAddNormal},
                     {kShaderChannelColor, kTransformAddColor},
                     {kShaderChannelTexCoord0, kTransformAddTexCoord0},
                     {kShaderChannelTangent, kTransformAddTangent}};
    // A flag and its channel bit are set together, so the layout reserves room for exactly what
    // the transform is told to write. A missing channel that is not in the table, such as the
    // second texture coordinates, gets neither.
    for (const auto& entry : kDefaults)
    {
        if ((missing & (1u << entry.channel)) == 0)
            continue;
        flags |= entry.flag;
        channelMask |= 1u << entry.channel;
    }
}

// Draws a run whose items share the head's buffers, with one entry per item. The first item
// supplies the mesh and the node for the whole call, which is why the caller has matched batch,
// index buffer and topology beforehand.
void DrawStaticRun(GfxDevice& device, RenderNodeQueue& queue, const RenderNodeBatchItem* items, int count,
                   const MeshBuffers& buffers, const ChannelAssignments& channels)
{
    SharedMeshData* mesh = nullptr;
    SharedMeshData* extraStreamMesh = nullptr;
    std::int32_t staticBatchIndex = 0;
    GetRenderNodeMeshInfo(queue, items[0].nodeIndex, mesh, staticBatchIndex, extraStreamMesh);
    if (mesh == nullptr)
        return;
    alignas(16) SubMeshDrawEntry stackEntries[kSubMeshRangesOnStack];
    SubMeshDrawEntry* entries = stackEntries;
    // Longer runs take their entries from temporary memory; if that allocation fails, the run is
    // not drawn.
    if (count > kSubMeshRangesOnStack)
        entries = static_cast<SubMeshDrawEntry*>(LabelledAlloc(sizeof(SubMeshDrawEntry) * std::uint64_t(count), 16,
                                                               kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    if (entries == nullptr)
        return;
    // The entry stores the subset as an unsigned number, so a negative one is raised to 0 before
    // the conversion would turn it into a huge index.
    for (int i = 0; i < count; ++i)
        entries[i] = {std::uint32_t(items[i].nodeIndex), std::uint32_t(std::max(items[i].subsetIndex, 0))};
    const MeshDrawBuffers draw{buffers.indexBuffer, buffers.vertexStreams.streams, buffers.vertexStreams.streamCount,
                               buffers.vertexDecl};
    DrawRenderNodeSubMeshes(device, queue.GetNode(items[0].nodeIndex), *mesh, draw, entries, count, &channels);
    // The stack array must not reach the allocator, so the pointer tells which of the two storages
    // was used.
    if (entries != stackEntries)
        LabelledFree(entries, kMemTempAlloc);
}
} // namespace

bool PrepareMeshStreams(const MeshRenderNodeData& data, std::uint32_t requestedChannels, MeshBuffers& out,
                        bool append, bool useExtraStream)
{
    const SharedMeshRenderingData& rendering = *data.renderingData;
    // The output is cleared on this path too, so a caller that reuses the structure is not left
    // with the buffers of an earlier node.
    if (rendering.m_VertexFormat == nullptr || data.meshData->GetVertexCount() == 0)
    {
        out = MeshBuffers();
        return false;
    }
    std::uint32_t available = data.meshData->m_VertexData.GetChannelMask();
    std::uint32_t requested = requestedChannels;
    if (!append)
    {
        // When appending, the index buffer and the streams gathered so far stay, and the new ones
        // go behind them.
        out.indexBuffer = rendering.m_IndexBuffer;
        out.vertexStreams = VertexStreamSource();
    }
    int appended = 0;
    bool fits = AppendStreams(out.vertexStreams, rendering, appended);
    if (data.vertexOverride != nullptr)
    {
        // Just the buffer is exchanged: the stride stays that of the mesh's own first stream, so
        // the replacement has to use the same vertex layout. If the mesh had no stream, the count
        // is raised to 1 so that the slot is counted.
        out.vertexStreams.streams[0].buffer = data.vertexOverride->GetBuffer();
        out.vertexStreams.streamCount = std::max(out.vertexStreams.streamCount, 1);
    }
    const MeshVertexFormat* layout = nullptr;
    if (fits && data.streamRenderingData != nullptr)
    {
        fits = AppendStreams(out.vertexStreams, *data.streamRenderingData, appended);
        // The second layout and its channels count only if a stream was really added; otherwise
        // the declaration would describe data that is not bound.
        if (appended > 0)
        {
            layout = data.streamRenderingData->m_VertexFormat;
            available |= data.streamMeshData->m_VertexData.GetChannelMask();
        }
    }
    if (!fits)
    {
        // A fifth stream has no slot in the device's stream list.
        ReportLogEntry("Mesh renderer: the mesh and its additional vertex streams need more than 4 vertex streams; "
                       "nothing is drawn",
                       0, __FILE__, __LINE__, kLogModeError, data.rendererInstanceID);
        out = MeshBuffers();
        return false;
    }
    // The extra stream needs a free slot, so it is left out without an error when four streams are
    // already in use.
    if (useExtraStream && data.extraStream != nullptr && out.vertexStreams.streamCount <= 3)
    {
        // The extra stream borrows the stride of the first stream. It also replaces any layout
        // taken from the additional streams, and it marks normals as both requested and available,
        // so that the declaration includes them and no default is supplied for them.
        const std::uint32_t stride = out.vertexStreams.streamCount > 0 ? out.vertexStreams.streams[0].stride : 0;
        out.vertexStreams.streams[out.vertexStreams.streamCount++] = {data.extraStream->GetBuffer(), stride};
        layout = s_NormalOnlyFormat.format;
        available |= kNormalChannelBit;
        requested |= kNormalChannelBit;
    }
    // Defaults and the declaration depend on the complete stream list, so they come last. An
    // appending caller gets neither from this call.
    if (!append)
    {
        GfxDevice* device = GetGfxDevice();
        if (device == nullptr ||
            !AddDefaultVertexStreams(*device, out.vertexStreams, data.meshData->GetVertexCount(), requested, available))
        {
            out = MeshBuffers();
            return false;
        }
        out.vertexDecl = rendering.m_VertexFormat->GetVertexDeclaration(requested, layout);
    }
    // A mesh without an index buffer still counts as drawable as long as one stream is bound.
    return out.indexBuffer != nullptr || out.vertexStreams.streamCount > 0;
}

bool PrepareMeshDraw(const MeshRenderNodeData& data, std::uint32_t requestedChannels, int subsetIndex,
                     MeshBuffers& out, DrawBuffersRange& range, bool append, bool useExtraStream)
{
    (void)append;
    SubMeshFacts facts;
    if (!GetSubMeshFacts(*data.meshData, subsetIndex, facts))
        return false;
    // The submesh is looked up first, so a mesh without submeshes leaves the output as it was,
    // whereas a failure in this call clears it.
    if (!PrepareMeshStreams(data, requestedChannels, out, false, useExtraStream))
        return false;
    // The device can be used without a test because the preceding call, made without append,
    // returns false when there is none.
    GfxDevice& device = *GetGfxDevice();
    const bool stripsAsTriangles = device.IsShaderStageActive(4) || device.IsShaderStageActive(5);
    range = data.meshData->m_SubMeshes[facts.index].GetDrawRange(stripsAsTriangles);
    return true;
}

// Draws one submesh with the streams its pass reads. It applies no transform, so the node's world
// matrix has to be set before the call, as DrawNodeBatch does on its single-draw path.
void MeshRenderer::DrawNode(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context, int subsetIndex)
{
    const ChannelAssignments* channels = PassChannels(context);
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* data = static_cast<const MeshRenderNodeData*>(node.drawData);
    GfxDevice* device = GetGfxDevice();
    if (channels == nullptr || data == nullptr || device == nullptr)
        return;
    MeshBuffers buffers;
    DrawBuffersRange range;
    if (!PrepareMeshDraw(*data, RequiredChannels(*channels), subsetIndex, buffers, range, false, false))
        return;
    // The properties are set after everything that can fail and right before the draw, so a node
    // that is not drawn leaves the device's properties alone.
    if (node.rendererData.customProperties != nullptr)
        device->SetShaderPropertiesShared(*node.rendererData.customProperties);
    device->DrawBuffers(buffers.indexBuffer, buffers.vertexStreams.streams, buffers.vertexStreams.streamCount, &range,
                        1, buffers.vertexDecl, channels);
}

// Consumes the items from front to back in runs. Only neighbours are joined, so the order of the
// list is the draw order and also determines how well it batches.
void MeshRenderer::DrawNodeBatch(RenderNodeQueue& queue, const RenderNodeBatchItem* items, int count,
                                 bool allowDynamicBatching, ShaderPassContext& context)
{
    const ChannelAssignments* channels = PassChannels(context);
    GfxDevice* device = GetGfxDevice();
    if (channels == nullptr || device == nullptr || count <= 0)
        return;
    // The first item's properties serve the whole call, so the items passed together are expected
    // to share them.
    if (const ShaderPropertySheet* sheet = queue.GetNode(items[0].nodeIndex).rendererData.customProperties)
        device->SetShaderPropertiesShared(*sheet);
    const std::uint32_t required = RequiredChannels(*channels);
    const std::uint32_t batchChannels = FillCopiedChannelGaps(required);
    const GraphicsCaps& caps = GetGraphicsCaps();

    int i = 0;
    while (i < count)
    {
        const RenderNode& node = queue.GetNode(items[i].nodeIndex);
        const MeshRenderNodeData* data = NodeData(queue, items[i].nodeIndex);
        MeshBuffers buffers;
        SubMeshFacts facts;
        // An item that cannot be drawn is skipped by itself; the items after it still get their
        // turn.
        if (data == nullptr || !GetSubMeshFacts(*data->meshData, items[i].subsetIndex, facts) ||
            !PrepareMeshStreams(*data, required, buffers, false, false))
        {
            ++i;
            continue;
        }
        const SharedMeshData& mesh = *data->meshData;
        const std::uint32_t firstMask = mesh.m_VertexData.GetChannelMask();
        std::uint32_t indexTotal = IndexCountWithJoin(facts, 1);

        // The static path comes first, so a member of a static batch does not enter the dynamic
        // path, even as a run of one.
        if (node.staticBatchMeshID != 0)
        {
            int end = i + 1;
            for (; end < count; ++end)
            {
                const RenderNode& next = queue.GetNode(items[end].nodeIndex);
                const MeshRenderNodeData* nextData = NodeData(queue, items[end].nodeIndex);
                SubMeshFacts nextFacts;
                // Null index buffers are tested separately, since two nulls would compare equal.
                // Masks need to agree only in the channels the pass reads: with required 0x0B,
                // masks 0x8B and 0x0B differ in 0x80 alone, which the test drops, so the item
                // joins.
                if (next.staticBatchMeshID != node.staticBatchMeshID || nextData == nullptr ||
                    !GetSubMeshFacts(*nextData->meshData, items[end].subsetIndex, nextFacts) ||
                    nextFacts.topology != facts.topology || JoiningIndexBuffer(*nextData) == nullptr ||
                    JoiningIndexBuffer(*nextData) != buffers.indexBuffer ||
                    ((nextData->meshData->m_VertexData.GetChannelMask() ^ firstMask) & required) != 0)
                    break;
                const std::uint32_t added = IndexCountWithJoin(nextFacts, 3);
                // The limit is 49152, and a total of exactly that still joins. The head is not
                // tested, so a larger submesh is drawn as a run of its own.
                if (indexTotal + added > kStaticBatchIndexLimit)
                    break;
                indexTotal += added;
            }
            DrawStaticRun(*device, queue, items + i, end - i, buffers, *channels);
            i = end;
            continue;
        }

        const std::uint32_t transformType = node.rendererData.transformInfo.transformType;
        // A mirroring transform reverses the winding of the triangles, so such a node is drawn
        // alone. Additional streams also rule out batching, because the copy below reads just the
        // mesh's own vertex data.
        const bool canStart = buffers.indexBuffer != nullptr && data->streamMeshData == nullptr &&
                              facts.topology != kPrimitiveLineStrip && indexTotal <= kDynamicFirstIndexLimit &&
                              allowDynamicBatching && (transformType & kTransformOddNegativeScale) == 0 &&
                              IsDynamicallyBatchable(mesh, facts, batchChannels);
        int end = i + 1;
        std::uint32_t vertexTotal = facts.vertexCount;
        if (canStart)
        {
            const std::uint32_t common = batchChannels & firstMask;
            for (; end < count; ++end)
            {
                const RenderNode& next = queue.GetNode(items[end].nodeIndex);
                const MeshRenderNodeData* nextData = NodeData(queue, items[end].nodeIndex);
                SubMeshFacts nextFacts;
                // A joiner has to pass the same tests as the head, apart from the first-mesh index
                // limit, which the running total replaces.
                if ((next.rendererData.transformInfo.transformType & kTransformOddNegativeScale) != 0 ||
                    next.staticBatchMeshID != 0 || nextData == nullptr || nextData->streamMeshData != nullptr ||
                    !GetSubMeshFacts(*nextData->meshData, items[end].subsetIndex, nextFacts) ||
                    nextFacts.topology != facts.topology ||
                    !IsDynamicallyBatchable(*nextData->meshData, nextFacts, batchChannels))
                    break;
                const std::uint32_t nextIndices = IndexCountWithJoin(nextFacts, 3);
                // At most 65535 vertices come together, so the highest index, 65534, fits in 16
                // bits. The index total may reach 32000 exactly. Both totals are raised only after
                // the last test, so a rejected item does not count.
                if (vertexTotal + nextFacts.vertexCount >= kDynamicVertexLimit ||
                    indexTotal + nextIndices > kDynamicIndexLimit)
                    break;
                // The batch vertices have one set of channels, so a joiner must own exactly those
                // the head owns among the batch channels; one more or one fewer ends the run.
                if (JoiningIndexBuffer(*nextData) == nullptr ||
                    !SameCopiedFormats(mesh, *nextData->meshData, batchChannels) ||
                    (nextData->meshData->m_VertexData.GetChannelMask() & batchChannels) != common)
                    break;
                vertexTotal += nextFacts.vertexCount;
                indexTotal += nextIndices;
            }
        }
        // A run of one gains nothing from being copied, so it uses the node's own function after
        // its world matrix has been applied.
        if (end - i == 1)
        {
            ApplyNodeTransform(node.rendererData.transformInfo.worldMatrix, int(transformType));
            if (node.DrawSingle() != nullptr)
                node.draw->single(queue, items[i].nodeIndex, context, items[i].subsetIndex);
            ++i;
            continue;
        }

        const std::uint32_t common = batchChannels & firstMask;
        std::uint32_t missingFlags = 0;
        std::uint32_t missingChannels = 0;
        // With required 0x0B, common 0x09 and a device that demands normals, bit 1 is left over
        // and filled with a default. A channel the device does not demand is left out of the
        // batch.
        MissingChannels(required & ~common & caps.requiredVertexChannels, missingFlags, missingChannels);
        VertexFormatAndDimension formats[kVertexChannelCount];
        mesh.m_VertexData.GetChannelFormats(formats);
        VertexChannelLayout layout{};
        // All channels end up in a single interleaved stream: the common ones in the head's
        // formats, the filled ones in the default formats.
        const std::uint32_t stride =
            BuildMergedSingleStreamChannelLayout(common, formats, missingChannels, kDefaultChannelFormats, layout.channels);
        // The totals announced here were summed by the run loop, so the loop below must submit the
        // same items, with spare room for strip joins included.
        device->BeginDynamicBatch(channels, common | missingChannels, stride, &layout, vertexTotal, indexTotal,
                                  facts.topology);
        const bool normals = (required & kNormalChannelBit) != 0;
        for (int k = i; k < end; ++k)
        {
            const RenderNode& batched = queue.GetNode(items[k].nodeIndex);
            const MeshRenderNodeData& batchedData = *NodeData(queue, items[k].nodeIndex);
            const SharedMeshData& batchedMesh = *batchedData.meshData;
            SubMeshFacts batchedFacts;
            GetSubMeshFacts(batchedMesh, items[k].subsetIndex, batchedFacts);
            const SubMesh& submesh = batchedMesh.m_SubMeshes[batchedFacts.index];
            // A submesh without indices may start exactly at the end of the buffer. It then gets a
            // null pointer and a count of 0 instead of an address past the data.
            const bool indicesInside = submesh.firstByte < batchedMesh.m_IndexBuffer.size();
            const std::uint16_t* indices =
                indicesInside
                    ? reinterpret_cast<const std::uint16_t*>(batchedMesh.m_IndexBuffer.data() + submesh.firstByte)
                    : nullptr;
            std::uint32_t flags = missingFlags;
            // Under a scale of (2, 1, 1) a normal along (1, 1, 0) has to become (0.5, 1, 0), not
            // (2, 1, 0), hence the inverse transpose. The flag is set per mesh, as transforms
            // differ within a batch, and just when the pass reads normals.
            if (normals && (batched.rendererData.transformInfo.transformType & kTransformNonUniformScale) != 0)
                flags |= kTransformNormalsInverseTranspose;
            // The reference is taken before the device sees the vertex data and is handed back
            // through the device, after the call that uses the data.
            batchedMesh.AddRef();
            device->DynamicBatchMesh(batched.rendererData.transformInfo.worldMatrix, &batchedMesh.m_VertexData,
                                     submesh.firstVertex, submesh.vertexCount, indices,
                                     indicesInside ? submesh.indexCount : 0,
                                     int(flags));
            device->ReleaseSharedMeshData(&batchedMesh);
        }
        device->EndDynamicBatch(0);
        // The end is at least i + 1, so each pass through the loop moves forward.
        i = end;
    }
}

void RegisterMeshRendererVertexFormats()
{
    // PrepareMeshStreams reads the format from this object when it binds an extra stream, so
    // registration has to come before such a draw.
    StaticObjectRegistry::Register(&s_NormalOnlyFormat, kNormalChannelBit);
}
