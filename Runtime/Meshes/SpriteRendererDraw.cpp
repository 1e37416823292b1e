// The node functions of sprite renderers: one sprite into a dynamic vertex
// buffer chunk of its own, or many sprites written by jobs (up to 64 a job,
// 128 jobs a draw) into one chunk in world space and drawn at once.
#include "Runtime/Meshes/SpriteRenderer.h"

#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RendererDrawHelpers.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <new>

namespace
{
// With quads of 4 vertices the job limit ends a round first: 127 full jobs hold 8128 sprites, and
// the sprite that opens job 128 makes 8129, or 32516 vertices. With 5 vertices a sprite, the
// vertex limit comes first, at 6553 sprites.
constexpr int kSpritesPerJob = 64;
constexpr int kJobsPerDraw = 128;
// A round's vertices are addressed by 16-bit indices from the chunk start.
constexpr std::uint32_t kMaxBatchVertices = 0x7FFF;

// Position, (normal,) colour, first texture coordinates (, tangent), chosen
// by the normal and tangent bits of the shader's channels.
constexpr std::uint32_t kSpriteFormatMasks[4] = {13, 15, 141, 143};
// Single-stream strides of the masks with the default channel formats.
constexpr std::uint32_t kSpriteFormatStrides[4] = {24, 36, 40, 52};
// Shares its index with the masks and strides above. A slot's format pointer may still be null, so
// both draw functions test it.
StaticVertexFormat s_SpriteFormats[4];

// The tangent bit counts 2 and the normal bit 1. A shader that reads tangents but no normals gets
// index 2, which is mask 141 and a stride of 40 bytes: the basic 24 plus 16 for the tangent.
int SpriteFormatIndex(std::uint32_t shaderChannels)
{
    return 2 * int((shaderChannels >> kShaderChannelTangent) & 1u) + int((shaderChannels >> kShaderChannelNormal) & 1u);
}

// The input of one job, copied out of the nodes so that the job does not read the queue. The
// geometry pointers are not counted here; the references held by the nodes must outlive the job.
struct SpriteBatchJobData
{
    const SharedSpriteRenderData* renderData[kSpritesPerJob];
    ColorRGBAf colors[kSpritesPerJob];
    std::uint32_t formatMasks[kSpritesPerJob];
    Matrix4x4f matrices[kSpritesPerJob];
    // Where the block's first vertex lies within the whole chunk, not within the job's own output.
    std::uint32_t firstVertex;
    std::uint32_t spriteCount;
    std::uint32_t vertexCount;
    std::uint32_t indexCount;
};

// Writes one block's sprites one after the other into the job's part of the chunk, then frees the
// block. It must run once for each block, even when there is no output to write to, or the block
// leaks.
void SpriteBatchJob(GeometryJobData* record)
{
    auto* block = static_cast<SpriteBatchJobData*>(record->jobData);
    const GeometryJobOutput& output = *record->output;
    // Null pointers mean that no chunk memory was handed out; the geometry is skipped and the
    // block is still freed.
    if (output.vertexPointer != nullptr && output.indexPointer != nullptr)
    {
        const bool linear = GetCachedActiveColorSpace() == kLinearColorSpace;
        auto* vertices = static_cast<std::uint8_t*>(output.vertexPointer);
        std::uint16_t* indices = output.indexPointer;
        std::uint32_t firstVertex = block->firstVertex;
        for (std::uint32_t k = 0; k < block->spriteCount; ++k)
        {
            const SharedSpriteRenderData& sprite = *block->renderData[k];
            const std::uint32_t vertexCount = std::uint32_t(sprite.vertices.size());
            CopySpriteBatchGeometry(vertices, indices, block->formatMasks[k], block->matrices[k],
                                    sprite.vertices.data(), vertexCount, sprite.indices.data(),
                                    std::uint32_t(sprite.indices.size()),
                                    PackSpriteColor(block->colors[k], linear), std::uint16_t(firstVertex));
            // Keeps the base of the indices in step with the vertices written. With a block
            // starting at 100 and sprites of 4 and 6 vertices, the bases are 100 and 104. The
            // 16-bit cast holds because a round stays within kMaxBatchVertices.
            firstVertex += vertexCount;
        }
    }
    // The job owns its block: it ends the lifetime begun by placement new and frees the memory
    // under the label it was allocated with.
    block->~SpriteBatchJobData();
    LabelledFree(block, kMemTempJobAlloc);
}

// The vertex matrix of a batched sprite: its world matrix with the flips.
Matrix4x4f BatchMatrix(const RenderNode& node, const SpriteRenderNodeData& data)
{
    Matrix4x4f matrix = node.rendererData.transformInfo.worldMatrix;
    matrix.Scale(Vector3f(data.flipX != 0 ? -1.0f : 1.0f, data.flipY != 0 ? -1.0f : 1.0f, 1.0f));
    return matrix;
}

const SpriteRenderNodeData* NodeData(const RenderNode& node)
{
    return static_cast<const SpriteRenderNodeData*>(node.drawData);
}
} // namespace

std::uint32_t PackSpriteColor(const ColorRGBAf& color, bool linear)
{
    ColorRGBAf value = color;
    // The conversion has to come before packing, while the channels are still floats. In linear
    // space a red of 0.5 becomes about 0.21, and an alpha of 0.5 stays 0.5.
    if (linear)
    {
        value.r = GammaToLinearSpace(value.r);
        value.g = GammaToLinearSpace(value.g);
        value.b = GammaToLinearSpace(value.b);
    }
    return ConvertToColorRGBA32(value).GetUInt32();
}

// Draws one sprite with vertices in its local space, so the caller must have set the node's world
// matrix on the device. It draws nothing if the node has no geometry or if no chunk can be had.
void SpriteRenderer::DrawNode(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context, int subsetIndex)
{
    (void)subsetIndex;
    const RenderNode& node = queue.GetNode(nodeIndex);
    const SpriteRenderNodeData* data = NodeData(node);
    const ChannelAssignments* channels = context.passChannels;
    GfxDevice* device = GetGfxDevice();
    if (data == nullptr || data->renderData == nullptr || channels == nullptr || device == nullptr)
        return;
    DynamicVBO* vbo = device->GetDynamicVBO();
    const int format = SpriteFormatIndex(channels->m_SourceMask);
    if (vbo == nullptr || s_SpriteFormats[format].format == nullptr)
        return;
    const SharedSpriteRenderData& sprite = *data->renderData;
    const std::uint32_t vertexCount = std::uint32_t(sprite.vertices.size());
    const std::uint32_t indexCount = std::uint32_t(sprite.indices.size());
    DynamicVBOChunkHandle chunk;
    if (!vbo->GetChunk(kSpriteFormatStrides[format], vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    // The device's world matrix (the node's) places the sprite; the
    // vertices only mirror it.
    Matrix4x4f matrix;
    // The matrix starts as identity; elements 0 and 5 are its x and y scale on the diagonal.
    if (data->flipX != 0)
        matrix[0] = -1.0f;
    if (data->flipY != 0)
        matrix[5] = -1.0f;
    auto* vertices = static_cast<std::uint8_t*>(chunk.vertexPointer);
    std::uint16_t* indices = chunk.indexPointer;
    // The last argument is 0 because the chunk holds this sprite alone, so its indices count from
    // the chunk's first vertex.
    CopySpriteBatchGeometry(vertices, indices, kSpriteFormatMasks[format], matrix, sprite.vertices.data(),
                            vertexCount, sprite.indices.data(), indexCount,
                            PackSpriteColor(data->color, GetActiveColorSpace() == kLinearColorSpace), 0);
    // Writing ends here with the counts really used, and the chunk has to be released before it
    // can be drawn.
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);
    if (node.rendererData.customProperties != nullptr)
        device->SetShaderPropertiesShared(*node.rendererData.customProperties);
    MeshVertexFormat* vertexFormat = s_SpriteFormats[format].format;
    vbo->DrawChunk(chunk, channels, vertexFormat->GetAvailableChannels(),
                   vertexFormat->GetVertexDeclaration(channels->m_SourceMask));
}

// Works in rounds: gathers sprites into job blocks until a limit is reached, lets the jobs fill
// one chunk, draws it, and goes on with the next sprite. Items without geometry are passed over.
void SpriteRenderer::DrawNodeBatch(RenderNodeQueue& queue, const RenderNodeBatchItem* items, int count,
                                   bool allowDynamicBatching, ShaderPassContext& context)
{
    (void)allowDynamicBatching;
    const ChannelAssignments* channels = context.passChannels;
    GfxDevice* device = GetGfxDevice();
    if (channels == nullptr || device == nullptr || count <= 0)
        return;
    DynamicVBO* vbo = device->GetDynamicVBO();
    const int format = SpriteFormatIndex(channels->m_SourceMask);
    MeshVertexFormat* vertexFormat = s_SpriteFormats[format].format;
    if (vbo == nullptr || vertexFormat == nullptr)
        return;
    const std::uint32_t mask = kSpriteFormatMasks[format];
    const std::uint32_t stride = kSpriteFormatStrides[format];
    VertexDeclaration* declaration = vertexFormat->GetVertexDeclaration(channels->m_SourceMask);
    const Matrix4x4f identity;
    // BatchMatrix already takes the vertices to world space, so the device must not transform them
    // again.
    device->SetWorldMatrix(identity);

    // The device reads the records and their outputs until the round ended.
    auto* records = static_cast<GeometryJobData*>(LabelledAlloc(
        sizeof(GeometryJobData) * kJobsPerDraw, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    auto* outputs = static_cast<GeometryJobOutput*>(LabelledAlloc(
        sizeof(GeometryJobOutput) * kJobsPerDraw, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    if (records == nullptr || outputs == nullptr)
    {
        LabelledFree(records, kMemTempAlloc);
        LabelledFree(outputs, kMemTempAlloc);
        return;
    }

    // Carried across rounds: it names the first item not yet taken into a round or drawn.
    int position = 0;
    while (position < count)
    {
        SpriteBatchJobData* blocks[kJobsPerDraw];
        int blockCount = 0;
        std::uint32_t roundVertices = 0;
        std::uint32_t roundIndices = 0;
        for (; position < count; ++position)
        {
            const RenderNode& node = queue.GetNode(items[position].nodeIndex);
            const SpriteRenderNodeData* data = NodeData(node);
            if (data == nullptr || data->renderData == nullptr)
                continue;
            const std::uint32_t vertexCount = std::uint32_t(data->renderData->vertices.size());
            // With 32760 vertices gathered, a sprite of 10 would make 32770, over the limit of
            // 32767. The round ends without advancing, and the sprite opens the next one.
            if (roundVertices + vertexCount > kMaxBatchVertices)
            {
                // The sprite is drawn alone only when the round is still empty, so it cannot
                // overtake sprites that were gathered before it.
                if (roundVertices != 0)
                    break;
                // No round can take this sprite: its own chunk, its own
                // transform, then the batch's identity again.
                ApplyNodeTransform(node.rendererData.transformInfo.worldMatrix,
                                   int(node.rendererData.transformInfo.transformType));
                SpriteRenderer::DrawNode(queue, items[position].nodeIndex, context, items[position].subsetIndex);
                device->SetWorldMatrix(identity);
                continue;
            }
            SpriteBatchJobData* block = blockCount > 0 ? blocks[blockCount - 1] : nullptr;
            // A new block is needed for the first sprite of a round and again when the latest
            // block holds 64.
            const bool opensBlock = block == nullptr || block->spriteCount == kSpritesPerJob;
            if (opensBlock)
            {
                void* memory = LabelledAlloc(sizeof(SpriteBatchJobData), 16, kMemTempJobAlloc, kAllocateOptionNone,
                                             __FILE__, __LINE__);
                if (memory == nullptr)
                    break;
                block = new (memory) SpriteBatchJobData();
                // The vertices gathered so far lie before this block in the chunk. After one full
                // block of 64 quads the next begins at vertex 256.
                block->firstVertex = roundVertices;
                blocks[blockCount++] = block;
            }
            const std::uint32_t k = block->spriteCount++;
            block->renderData[k] = data->renderData;
            block->colors[k] = data->color;
            block->formatMasks[k] = mask;
            // The flips go into the matrix, so the job needs no flip flags of its own.
            block->matrices[k] = BatchMatrix(node, *data);
            block->vertexCount += vertexCount;
            block->indexCount += std::uint32_t(data->renderData->indices.size());
            roundVertices += vertexCount;
            roundIndices += std::uint32_t(data->renderData->indices.size());
            // The sprite that opens the last job block ends the round.
            if (opensBlock && blockCount == kJobsPerDraw)
            {
                ++position;
                break;
            }
        }
        if (blockCount == 0)
            continue;
        const GeometryJobFenceID fence = device->AllocateGeometryJobFence();
        for (int b = 0; b < blockCount; ++b)
        {
            GeometryJobData& record = records[b];
            // The records are reused from round to round, so old values are cleared before the new
            // ones are set.
            record = GeometryJobData{};
            record.fence = fence;
            record.output = &outputs[b];
            record.jobData = blocks[b];
            record.vertexStride = stride;
            // The counts were summed while gathering and must match what the job writes, or
            // neighbouring blocks would overlap or leave gaps.
            record.vertexCount = blocks[b]->vertexCount;
            record.indexCount = blocks[b]->indexCount;
        }
        DynamicVBOChunkHandle chunk;
        if (fence == 0)
        {
            // No handle left: the jobs only free their blocks.
            for (int b = 0; b < blockCount; ++b)
            {
                // An empty output makes the direct call below skip the geometry, so this round's
                // sprites are not drawn.
                outputs[b] = GeometryJobOutput{};
                SpriteBatchJob(&records[b]);
            }
            continue;
        }
        // From here on the blocks belong to the jobs, which free them, so nothing below may read
        // them; the draw uses the round's own totals.
        device->ScheduleDynamicVBOGeometryJobs(&SpriteBatchJob, records, blockCount, kPrimitiveTriangles, &chunk);
        device->EndGeometryJob(fence);
        // The first item's sheet stands for the whole batch. It is set again in each round because
        // a sprite drawn alone in between may have set its own.
        if (const ShaderPropertySheet* sheet = queue.GetNode(items[0].nodeIndex).rendererData.customProperties)
            device->SetShaderPropertiesShared(*sheet);
        // The blocks lie back to back in one chunk, so a single range from 0 covers the vertices
        // and indices of the whole round.
        const ChunkDrawRange range{stride, 0, roundVertices, 0, roundIndices};
        vbo->DrawChunk(chunk, channels, vertexFormat->GetAvailableChannels(), declaration, &range, 1);
    }
    LabelledFree(records, kMemTempAlloc);
    LabelledFree(outputs, kMemTempAlloc);
}

void RegisterSpriteRendererVertexFormats()
{
    // The loop index must match SpriteFormatIndex, since the draw functions find format, mask and
    // stride by the same number.
    for (int i = 0; i < 4; ++i)
        StaticObjectRegistry::Register(&s_SpriteFormats[i], kSpriteFormatMasks[i]);
}
