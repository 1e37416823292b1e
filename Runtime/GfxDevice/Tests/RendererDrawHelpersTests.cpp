/*
 * Tests the helpers between render nodes and draw calls: submesh ranges joined into one draw, mesh
 * lookup by renderer kind, sprite geometry copied into a batch, and pending items filed into
 * buckets. RangeDevice takes the place of a real device and notes what it sees while the draw
 * runs, since the ranges and any temporary block belong to the helper and may be gone afterwards.
 * MeshData holds one reference to a shared mesh for the length of a test.
 */
#include "Runtime/GfxDevice/RendererDrawHelpers.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Tests/CapturingGfxDevice.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Keeps the ranges of each draw and the temporary memory in use while it ran.
class RangeDevice : public CapturingGfxDevice
{
public:
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssignments* channels) override
    {
        // Copied, not pointed at: the array lives on the helper's stack or in a temporary block
        // that is freed after the draw.
        lastRanges.assign(ranges, ranges + rangeCount);
        // Has to be measured here, because the used bytes are back to their old value once the
        // helper returns.
        tempBytesDuringDraw = int(GetMemoryManager()->GetAllocator(kMemTempAlloc)->GetUsedBytes());
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }

    std::vector<DrawBuffersRange> lastRanges;
    int tempBytesDuringDraw = 0;
};

struct MeshData
{
    MeshData() : data(NewThreadSharedObject<SharedMeshData>(kMemVertexData, kMemVertexData)) {}
    ~MeshData() { data->Release(kMemVertexData); }
    SharedMeshData* data;
};

TEST(RendererDrawHelpers, SubMeshesAreDrawnInOneCall)
{
    RangeDevice device;
    MeshData mesh;
    // Two quads in both forms: 8 corners from byte 100, or four triangles with 12 indices from
    // byte 200. The draw is expected to use the triangle form, so the range below starts at 200
    // with topology triangles.
    SubMesh quads;
    quads.topology = kPrimitiveQuads;
    quads.firstByte = 100;
    quads.indexCount = 8;
    quads.triangleFirstByte = 200;
    quads.triangleIndexCount = 12;
    SubMesh triangles;
    triangles.firstByte = 4;
    triangles.indexCount = 3;
    mesh.data->m_SubMeshes.push_back(quads);
    mesh.data->m_SubMeshes.push_back(triangles);

    RenderNode node{};
    node.rendererData.transformInfo.worldMatrix.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    // Index 7 is past the end: the last submesh is drawn.
    const SubMeshDrawEntry entries[3] = {{0, 0}, {0, 1}, {0, 7}};
    DrawRenderNodeSubMeshes(device, node, *mesh.data, MeshDrawBuffers{}, entries, 3, nullptr);
    ASSERT_EQ(device.lastRanges.size(), 3u);
    EXPECT_EQ(device.lastRanges[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(device.lastRanges[0].firstIndexByte, 200u);
    EXPECT_EQ(device.lastRanges[0].indexCount, 12u);
    EXPECT_EQ(device.lastRanges[1].firstIndexByte, 4u);
    EXPECT_EQ(device.lastRanges[2].firstIndexByte, 4u);
    // Element 13 is the y translation of a column-major matrix, which shows that the node's world
    // matrix reached the device.
    EXPECT_EQ(device.GetWorldMatrix()[13], 2.0f);

    // 62 entries keep their ranges on the stack; 63 take a temporary block.
    const int before = int(GetMemoryManager()->GetAllocator(kMemTempAlloc)->GetUsedBytes());
    // One array serves both calls; only the count passed, 62 or 63, decides where the ranges are
    // kept.
    std::vector<SubMeshDrawEntry> many(63, SubMeshDrawEntry{0, 1});
    DrawRenderNodeSubMeshes(device, node, *mesh.data, MeshDrawBuffers{}, many.data(), 62, nullptr);
    EXPECT_EQ(device.lastRanges.size(), 62u);
    EXPECT_EQ(device.tempBytesDuringDraw, before);
    DrawRenderNodeSubMeshes(device, node, *mesh.data, MeshDrawBuffers{}, many.data(), 63, nullptr);
    EXPECT_EQ(device.lastRanges.size(), 63u);
    // A lower bound, since an allocator may add its own bookkeeping to the 63 ranges. The next
    // check shows that the block was given back.
    EXPECT_GE(device.tempBytesDuringDraw, before + 63 * int(sizeof(DrawBuffersRange)));
    EXPECT_EQ(int(GetMemoryManager()->GetAllocator(kMemTempAlloc)->GetUsedBytes()), before);

    // Without submeshes nothing is drawn.
    MeshData empty;
    // Cleared first, or the 63 ranges of the last draw would still be there and hide that no draw
    // came.
    device.lastRanges.clear();
    DrawRenderNodeSubMeshes(device, node, *empty.data, MeshDrawBuffers{}, entries, 3, nullptr);
    EXPECT_TRUE(device.lastRanges.empty());
}

TEST(RendererDrawHelpers, NodeMeshInfoByRendererKind)
{
    MeshData mesh;
    MeshData extra;
    // A node's drawData points to two mesh pointers: the mesh first, the extra one second.
    SharedMeshData* head[2] = {mesh.data, extra.data};
    struct Case
    {
        const char* name;
        int kind;
        bool withData;
        SharedMeshData* mesh;
        std::int32_t staticBatch;
        SharedMeshData* extra;
    };
    // Every node below gets static batch ID 7, yet only the mesh renderer reports it, even without
    // data. Kind 9 gives the first mesh but neither the ID nor the extra mesh; the other kinds
    // give null and 0.
    const Case cases[] = {
        {"mesh renderer", kRendererMesh, true, mesh.data, 7, extra.data},
        {"mesh renderer without data", kRendererMesh, false, nullptr, 7, nullptr},
        {"kind 9 gives its mesh alone", 9, true, mesh.data, 0, nullptr},
        {"kind 12 without data", 12, false, nullptr, 0, nullptr},
        {"sprite", kRendererSprite, true, nullptr, 0, nullptr},
        {"kind 8", 8, true, nullptr, 0, nullptr},
    };
    RenderNodeQueue queue(kMemTempAlloc);
    for (const Case& c : cases)
    {
        queue.m_Nodes.clear();
        queue.m_Nodes.push_back(RenderNode{});
        RenderNode& node = queue.GetNode(0);
        // The bits above the kind are not part of it.
        node.rendererData.flags = std::uint16_t(c.kind | (1u << 8));
        node.staticBatchMeshID = 7;
        node.drawData = c.withData ? head : nullptr;
        // The outputs start with the two meshes swapped and -1, values no case expects there, so
        // an output the helper fails to write is noticed.
        SharedMeshData* gotMesh = extra.data;
        SharedMeshData* gotExtra = mesh.data;
        std::int32_t gotStaticBatch = -1;
        GetRenderNodeMeshInfo(queue, 0, gotMesh, gotStaticBatch, gotExtra);
        EXPECT_EQ(gotMesh, c.mesh) << c.name;
        EXPECT_EQ(gotStaticBatch, c.staticBatch) << c.name;
        EXPECT_EQ(gotExtra, c.extra) << c.name;
    }
    queue.m_Nodes.clear();
}

struct SpriteVertex
{
    float position[3];
    float uv[2];
};

TEST(RendererDrawHelpers, SpriteGeometryIsAppendedWithRebasedIndices)
{
    const SpriteVertex sprite[3] = {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}};
    const std::uint16_t indices[3] = {0, 1, 2};
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(5.0f, 0.0f, 0.0f));
    struct Case
    {
        std::uint32_t flags;
        std::size_t vertexBytes;
    };
    // The 20 bytes of a sprite vertex plus a 4-byte colour make 24. A normal adds 12 bytes and a
    // tangent 16: 24 + 12 = 36, 24 + 12 + 16 = 52, and 24 + 16 = 40 with the tangent alone.
    const Case cases[] = {{0, 24}, {kSpriteChannelNormal, 36}, {kSpriteChannelNormal | kSpriteChannelTangent, 52},
                          {kSpriteChannelTangent, 40}};
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> vertices(3 * 52 + 8, 0xEE);
        // The fourth index is a guard: three are written, so it must keep 0xEEEE.
        std::uint16_t out[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
        std::uint8_t* vertexCursor = vertices.data();
        std::uint16_t* indexCursor = out;
        // Both cursors are advanced past what was written, ready for the next sprite. The last
        // argument, 4, is added to each index: 0, 1, 2 become 4, 5, 6.
        CopySpriteBatchGeometry(vertexCursor, indexCursor, c.flags, matrix, sprite, 3, indices, 3, 0xFF00FF00u, 4);
        EXPECT_EQ(std::size_t(vertexCursor - vertices.data()), 3 * c.vertexBytes) << c.flags;
        EXPECT_EQ(indexCursor - out, 3) << c.flags;
        EXPECT_EQ(out[0], 4);
        EXPECT_EQ(out[1], 5);
        EXPECT_EQ(out[2], 6);
        EXPECT_EQ(out[3], 0xEEEE);
        float x;
        // The second vertex starts one output stride in and begins with its position: x of 1 plus
        // the translation of 5 gives 6.
        std::memcpy(&x, vertices.data() + c.vertexBytes, 4);
        EXPECT_EQ(x, 6.0f) << c.flags;
    }

    // Offset 0 copies the indices as they are.
    const std::uint16_t odd[5] = {9, 8, 7, 6, 5};
    std::uint16_t out[5] = {};
    std::uint8_t vertices[5 * 24];
    std::uint8_t* vertexCursor = vertices;
    std::uint16_t* indexCursor = out;
    CopySpriteBatchGeometry(vertexCursor, indexCursor, 0, matrix, sprite, 0, odd, 5, 0, 0);
    EXPECT_EQ(std::memcmp(out, odd, sizeof(odd)), 0);
    // The call before moved the cursor to the end of the array, so it is set back. With offset 1
    // the indices 9 to 5 become 10 to 6.
    indexCursor = out;
    CopySpriteBatchGeometry(vertexCursor, indexCursor, 0, matrix, sprite, 0, odd, 5, 0, 1);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[4], 6);
}

TEST(RendererDrawHelpers, PendingItemsAreFiledAtTheEndOfTheirBuckets)
{
    RenderItemBuckets buckets;
    // (a), (), (b), (c), with second values 100 more.
    for (std::uint32_t value : {'a', 'b', 'c'})
    {
        buckets.first.push_back(value);
        buckets.second.push_back(value + 100);
    }
    // Bucket k runs from starts[k] up to starts[k + 1], so four buckets need five entries; equal
    // neighbours, as 1 and 1 here, mean an empty bucket.
    const std::uint32_t starts[5] = {0, 1, 1, 2, 3};
    std::memcpy(buckets.bucketStarts, starts, sizeof(starts));
    // Each item gives its bucket, then its first and second value. Bucket 3 gets two items with
    // one for bucket 0 between them, which checks that 1 stays ahead of 3.
    buckets.pending.push_back(PendingRenderItem{3, 1, 101});
    buckets.pending.push_back(PendingRenderItem{0, 2, 102});
    buckets.pending.push_back(PendingRenderItem{3, 3, 103});

    InsertPendingItemsByKind(buckets);
    const std::vector<std::uint32_t> first(buckets.first.begin(), buckets.first.end());
    const std::vector<std::uint32_t> second(buckets.second.begin(), buckets.second.end());
    EXPECT_EQ(first, (std::vector<std::uint32_t>{'a', 2, 'b', 'c', 1, 3}));
    EXPECT_EQ(second, (std::vector<std::uint32_t>{'a' + 100, 102, 'b' + 100, 'c' + 100, 101, 103}));
    // Each start moves by the number of items filed in earlier buckets: the one in bucket 0 turns
    // 1, 1, 2 into 2, 2, 3, and the end grows by all three, from 3 to 6.
    const std::uint32_t expectedStarts[5] = {0, 2, 2, 3, 6};
    EXPECT_EQ(std::memcmp(buckets.bucketStarts, expectedStarts, sizeof(expectedStarts)), 0);
    EXPECT_TRUE(buckets.pending.empty());
}
} // namespace
