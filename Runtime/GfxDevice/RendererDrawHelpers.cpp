/*
 * Carries data from render nodes, sprites and gathered items into the form the device or a batch
 * takes. The routines do not call each other and share no state; results go out through reference
 * parameters, advanced cursors or the caller's buckets. Buffer sizes are mostly the caller's duty:
 * the sprite copy checks no capacity, while the item insertion grows its own arrays.
 */
#include "Runtime/GfxDevice/RendererDrawHelpers.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TransformVertices.h"

#include <algorithm>
#include <cstring>

namespace
{
// The draw data of every mesh-drawing renderer starts with these pointers.
struct MeshNodeDataHead
{
    SharedMeshData* mesh;
    SharedMeshData* extraStreamMesh;
};
constexpr int kFirstMeshRendererKindWithMeshAlone = 9;
} // namespace

void GetRenderNodeMeshInfo(const RenderNodeQueue& queue, int nodeIndex, SharedMeshData*& mesh,
                           std::int32_t& staticBatchIndex, SharedMeshData*& extraStreamMesh)
{
    mesh = nullptr;
    extraStreamMesh = nullptr;
    staticBatchIndex = 0;
    const RenderNode& node = queue.GetNode(nodeIndex);
    // The cast is made for every kind, but head is read only in the branches whose draw data
    // begins with these pointers.
    const auto* head = static_cast<const MeshNodeDataHead*>(node.drawData);
    const int kind = node.rendererData.GetRendererType();
    if (kind == kRendererMesh)
    {
        // Comes from the node and not from its draw data, so it is set even when head is null.
        staticBatchIndex = node.staticBatchMeshID;
        if (head != nullptr)
        {
            mesh = head->mesh;
            extraStreamMesh = head->extraStreamMesh;
        }
    }
    else if (kind >= kFirstMeshRendererKindWithMeshAlone && head != nullptr)
    {
        mesh = head->mesh;
    }
}

void DrawRenderNodeSubMeshes(GfxDevice& device, const RenderNode& node, const SharedMeshData& mesh,
                             const MeshDrawBuffers& buffers, const SubMeshDrawEntry* list, int listLength,
                             const ChannelAssignments* channels)
{
    // Set before the length check, so an empty list still changes the device's world matrix.
    device.SetWorldMatrixAndType(node.rendererData.transformInfo.worldMatrix, 0);
    if (listLength <= 0)
        return;
    const bool tessellation = device.IsShaderStageActive(4) || device.IsShaderStageActive(5);

    // A batched draw normally allocates nothing.
    alignas(16) DrawBuffersRange stackRanges[kSubMeshRangesOnStack];
    DrawBuffersRange* ranges = stackRanges;
    // With 63 entries or more the ranges come from the temp allocator; comparing ranges with
    // stackRanges at the end tells whether there is a block to free.
    if (listLength > kSubMeshRangesOnStack)
        ranges = static_cast<DrawBuffersRange*>(LabelledAlloc(sizeof(DrawBuffersRange) * std::uint64_t(listLength), 16,
                                                              kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    const std::size_t subMeshCount = mesh.m_SubMeshes.size();
    int rangeCount = 0;
    // The test for zero submeshes also keeps subMeshCount - 1 below from wrapping around.
    for (int i = 0; i < listLength && subMeshCount != 0; ++i)
    {
        // With 3 submeshes, an entry asking for submesh 7 gets min(7, 2) = 2. Repeated entries are
        // not merged; each adds its own range.
        const std::size_t index = std::min<std::size_t>(list[i].subMeshIndex, subMeshCount - 1);
        ranges[rangeCount++] = mesh.m_SubMeshes[index].GetDrawRange(tessellation);
    }
    if (rangeCount > 0)
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges, rangeCount,
                           buffers.declaration, channels);
    if (ranges != stackRanges)
        LabelledFree(ranges, kMemTempAlloc);
}

void CopySpriteBatchGeometry(std::uint8_t*& vertexCursor, std::uint16_t*& indexCursor, std::uint32_t channelFlags,
                             const Matrix4x4f& matrix, const void* spriteVertices, std::uint32_t vertexCount,
                             const std::uint16_t* spriteIndices, std::uint32_t indexCount, std::uint32_t color,
                             std::uint16_t indexOffset)
{
    const bool withNormal = (channelFlags & kSpriteChannelNormal) != 0;
    const bool withTangent = (channelFlags & kSpriteChannelTangent) != 0;
    constexpr std::uint32_t kSpriteSourceVertexBytes = 20;
    // The returned pointer becomes the new cursor, since the bytes written per vertex depend on
    // the two channel flags.
    vertexCursor = TransformSpriteVertices(vertexCursor, matrix, vertexCount * kSpriteSourceVertexBytes,
                                           spriteVertices, color, withNormal, withTangent);

    if (indexOffset == 0)
        std::memcpy(indexCursor, spriteIndices, std::size_t(indexCount) * 2);
    else
    {
        // Two indices per 32-bit add: the offset lands in both halves.
        const std::uint32_t pairOffset = std::uint32_t(indexOffset) + (std::uint32_t(indexOffset) << 16);
        // With offset 100 the pair offset is 0x00640064, so indices 0 and 1 become 100 and 101 in
        // one add. Each sum must stay within 65535: a larger one in the low half would carry into
        // its neighbour. memcpy is used because neither index pointer need be 4-byte aligned.
        std::uint32_t i = 0;
        for (; i + 2 <= indexCount; i += 2)
        {
            std::uint32_t pair;
            std::memcpy(&pair, spriteIndices + i, 4);
            pair += pairOffset;
            std::memcpy(indexCursor + i, &pair, 4);
        }
        // An odd count leaves one last index for a 16-bit add.
        if (i < indexCount)
            indexCursor[i] = std::uint16_t(spriteIndices[i] + indexOffset);
    }
    indexCursor += indexCount;
}

void InsertPendingItemsByKind(RenderItemBuckets& buckets)
{
    std::uint32_t counts[kRenderItemKindCount] = {};
    for (const PendingRenderItem& item : buckets.pending)
        if (item.kind >= 0 && item.kind < kRenderItemKindCount)
            ++counts[item.kind];
    std::uint32_t pendingTotal = 0;
    for (std::uint32_t count : counts)
        pendingTotal += count;

    // The entry after the last bucket start is the total, which is also the end of the highest
    // bucket.
    const std::uint32_t oldTotal = buckets.bucketStarts[kRenderItemKindCount];
    buckets.first.resize_uninitialized(oldTotal + pendingTotal);
    buckets.second.resize_uninitialized(oldTotal + pendingTotal);

    // Each bucket moves up by the pending items of all lower kinds; the
    // highest moves first and each is copied from its end, so nothing is
    // overwritten before it moved.
    std::uint32_t shifts[kRenderItemKindCount] = {};
    // Example: starts {0, 3, 4, 4}, total 6 and pending counts {2, 0, 1, 0} give shifts {0, 2, 2,
    // 3}, new starts {0, 5, 6, 7} and total 9.
    for (int kind = 1; kind < kRenderItemKindCount; ++kind)
        shifts[kind] = shifts[kind - 1] + counts[kind - 1];
    std::uint32_t fill[kRenderItemKindCount];
    for (int kind = kRenderItemKindCount - 1; kind >= 0; --kind)
    {
        const std::uint32_t start = buckets.bucketStarts[kind];
        const std::uint32_t end = buckets.bucketStarts[kind + 1];
        if (shifts[kind] != 0)
            for (std::uint32_t i = end; i > start; --i)
            {
                buckets.first[i - 1 + shifts[kind]] = buckets.first[i - 1];
                buckets.second[i - 1 + shifts[kind]] = buckets.second[i - 1];
            }
        // The first free slot behind the bucket's moved values; in the example above, fill becomes
        // {3, 6, 6, 9}.
        fill[kind] = end + shifts[kind];
    }
    // The starts change only now, because the move above reads each bucket's old start and end.
    for (int kind = 0; kind < kRenderItemKindCount; ++kind)
        buckets.bucketStarts[kind] += shifts[kind];
    buckets.bucketStarts[kRenderItemKindCount] = oldTotal + pendingTotal;

    for (const PendingRenderItem& item : buckets.pending)
    {
        // Must drop exactly the items the counting loop skipped, or the writes would run past the
        // slots reserved for a bucket.
        if (item.kind < 0 || item.kind >= kRenderItemKindCount)
            continue;
        const std::uint32_t at = fill[item.kind]++;
        buckets.first[at] = item.first;
        buckets.second[at] = item.second;
    }
    buckets.pending.clear();
}
