// Mesh: defaults and structure, copy-on-write, upload with strip and quad
// conversion, finish-load, influences, buffers for draws, and the users.
#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/GameObject.h"

#include <cstring>
#include <vector>

namespace
{
// A square of four vertices with two triangles in submesh 0.
Mesh* NewSquare(MeshTest& test, Mesh* (*make)(std::initializer_list<float>))
{
    (void)test;
    // The maker comes in as a function pointer because NewMeshWithPositions is protected: a test
    // body may name it, this free function may not. The corners run (0,0), (1,0), (1,1), (0,1) at
    // z = 0, and later expectations rely on that order.
    Mesh* mesh = make({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    const std::uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->SetTriangles(triangles, 6, 0, 0, true));
    return mesh;
}

// Reads back what the device holds, not the mesh's own index array, so triangle lists appended
// during an upload show up here. A mesh without an index buffer gives an empty list.
std::vector<std::uint16_t> UploadedIndices(const Mesh& mesh)
{
    const GfxBuffer* buffer = mesh.GetSharedMeshRenderingData().m_IndexBuffer;
    if (buffer == nullptr)
        return {};
    const auto* indices = reinterpret_cast<const std::uint16_t*>(GfxDeviceNull::GetBufferData(buffer));
    // The buffer size is in bytes and the indices are 16 bits wide, hence the halving: 60 bytes
    // give 30 indices.
    return std::vector<std::uint16_t>(indices, indices + buffer->size / 2);
}

// Counts the two calls an intermediate user can get, so a test can tell one notification from none
// or from a repeated one.
class IntermediateRecorder : public MeshIntermediateUser
{
public:
    void OnSourceBoundsChanged(Mesh&) override { ++boundsChanged; }
    void ReleaseSourceData() override { ++released; }
    int boundsChanged = 0;
    int released = 0;
};
}  // namespace

TEST_F(MeshTest, NewMeshAndStructure)
{
    Mesh* mesh = NewMesh();
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    const SubMesh& first = mesh->GetSubMesh(0);
    // The fields are joined with OR, so the result is 0 only if each of the four is 0.
    EXPECT_EQ(first.firstByte | first.indexCount | first.vertexCount | std::uint32_t(first.topology), 0u);
    EXPECT_TRUE(mesh->GetIsReadable());
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f::zero);
    EXPECT_NE(mesh->GetSortingID(), 0u);

    // Produced without Reset or FinishLoad, unlike NewMesh, to see the flags as construction
    // leaves them: both halves wait for a first upload.
    Mesh* fresh = ProduceObject<Mesh>();
    EXPECT_EQ(fresh->GetStateFlags(), Mesh::kVerticesDirty | Mesh::kIndicesDirty);

    Mesh* square = NewSquare(*this, &NewMeshWithPositions);
    // Going down to zero submeshes also drops the index data, since no range is left that could
    // refer to it.
    square->SetSubMeshCount(0, false);
    EXPECT_EQ(square->GetSubMeshCount(), 0u);
    EXPECT_EQ(square->GetSharedMeshData().GetIndexCount(), 0u);

    // Clearing always leaves one submesh; the layout stays only when asked.
    const std::uint32_t colors = 1u << kShaderChannelColor;
    // Bit 0 is the position channel. The colour channel is added so that a kept layout can be told
    // from one that fell back to positions alone.
    square->ResizeVertices(4, 1u | colors);
    square->Clear(true);
    EXPECT_EQ(square->GetSubMeshCount(), 1u);
    EXPECT_EQ(square->GetVertexCount(), 0u);
    EXPECT_EQ(square->GetVertexData().GetChannelMask(), 1u | colors);
    EXPECT_EQ(square->GetVertexData().GetChannel(kShaderChannelColor).format, kVertexFormatColor);
    // Gives the mesh four vertices again, so that the second Clear also starts from a filled mesh
    // and differs from the first only in its argument.
    square->ResizeVertices(4, 1u | colors);
    square->Clear(false);
    EXPECT_EQ(square->GetSubMeshCount(), 1u);
    EXPECT_EQ(square->GetVertexData().GetChannelMask(), 0u);
}

TEST_F(MeshTest, CopyOnWriteCopiesOnlyWhileSomeoneHoldsTheRecord)
{
    Mesh* mesh = NewSquare(*this, &NewMeshWithPositions);
    // The address identifies the record: the same address after a write means it was changed in
    // place, another one means the mesh moved to a copy.
    const SharedMeshData* alone = &mesh->GetSharedMeshData();
    const Vector3f moved[4] = {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}};
    mesh->SetVertices(moved, 4);
    EXPECT_EQ(&mesh->GetSharedMeshData(), alone);

    // This second reference is what forces the copy. The bytes are saved right away, because the
    // checks below must compare the held record with its state before the next writes.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    const std::vector<std::uint8_t> heldBytes(held->m_VertexData.GetData(),
                                              held->m_VertexData.GetData() + held->m_VertexData.GetDataSize());
    const std::vector<std::uint8_t> heldIndices(held->m_IndexBuffer.begin(), held->m_IndexBuffer.end());
    mesh->SetVertices(moved, 4);  // the count does not change
    const std::uint32_t fewer[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(fewer, 3, 0, 0, true));
    EXPECT_NE(&mesh->GetSharedMeshData(), held);
    // One reference is left, the test's own: on moving to its copy the mesh gave up its share of
    // the old record.
    EXPECT_EQ(held->GetRefCount(), 1);
    // The holder still sees the old state throughout: the same vertex bytes, the same index bytes
    // and six indices in submesh 0, while the mesh itself is down to three.
    EXPECT_EQ(std::memcmp(held->m_VertexData.GetData(), heldBytes.data(), heldBytes.size()), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(held->m_IndexBuffer.begin(), held->m_IndexBuffer.end()), heldIndices);
    EXPECT_EQ(held->m_SubMeshes[0].indexCount, 6u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 3u);
    // The copy took the vertices as they were.
    EXPECT_EQ(std::memcmp(mesh->GetVertexData().GetData(), heldBytes.data(), heldBytes.size()), 0);
    // Balances AcquireSharedMeshData. As the last reference it ends the old record, so held must
    // not be used after this.
    held->Release(kMemVertexData);

    // The rendering record shares the buffers, not copies them.
    mesh->UploadMeshData();
    SharedMeshRenderingData* rendering = mesh->AcquireSharedMeshRenderingData();
    // Gives the mesh a rendering record of its own while the test holds the old one. The index
    // buffer pointer is equal in both, so dropping one record must not take the buffer from the
    // other.
    mesh->UnshareRenderingData();
    EXPECT_NE(&mesh->GetSharedMeshRenderingData(), rendering);
    EXPECT_EQ(mesh->GetSharedMeshRenderingData().m_IndexBuffer, rendering->m_IndexBuffer);
    rendering->Release(kMemVertexData);
}

TEST_F(MeshTest, SettingOneChannelOfInterleavedVerticesKeepsTheOthers)
{
    Mesh* mesh = NewSquare(*this, &NewMeshWithPositions);
    const float uvs[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    mesh->SetUv(0, uvs, 2, 4);
    mesh->SetColors32(colors, 4);
    const Vector3f moved[4] = {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}};
    // Positions are set last, when uvs and colours already lie between them. A plain block copy of
    // 48 bytes would overwrite those, so the write has to step by the stride.
    mesh->SetVertices(moved, 4);

    const VertexData& vertices = mesh->GetVertexData();
    std::uint32_t stride = 0;
    const std::uint8_t* position = vertices.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &stride);
    ASSERT_NE(position, nullptr);
    // Tightly packed positions would have a stride of 12. With 4 bytes of colour and 8 of uv
    // beside them in one stream, a vertex takes 24.
    ASSERT_GT(stride, 12u);  // one interleaved stream
    std::uint32_t uvStride = 0, colorStride = 0;
    const std::uint8_t* uv = vertices.GetChannelPointer(kShaderChannelTexCoord0, kVertexFormatFloat, 2, &uvStride);
    const std::uint8_t* color = vertices.GetChannelPointer(kShaderChannelColor, kVertexFormatColor, 4, &colorStride);
    ASSERT_NE(uv, nullptr);
    ASSERT_NE(color, nullptr);
    for (int v = 0; v < 4; ++v)
    {
        // Each channel is compared through its own pointer and stride. For v = 3 the uv source
        // starts at uvs + 6, which is the pair 0.7 and 0.8.
        EXPECT_EQ(std::memcmp(position + v * stride, &moved[v], 12), 0) << v;
        EXPECT_EQ(std::memcmp(uv + v * uvStride, uvs + v * 2, 8), 0) << v;
        EXPECT_EQ(std::memcmp(color + v * colorStride, &colors[v], 4), 0) << v;
    }
}

TEST_F(MeshTest, UploadAppendsTriangleListsOfStripsAndQuads)
{
    // Five vertices, so that index 4, used by both the strip and the quads, is in range.
    Mesh* mesh = NewMeshWithPositions({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0});
    mesh->SetSubMeshCount(3, false);
    // The strip has four windows: (0,1,2) is kept, (1,2,2) and (2,2,3) repeat an index and are
    // skipped, and (2,3,4) starts at the odd position 3, so its first two indices are swapped to
    // give 3, 2, 4.
    const std::uint16_t strip[] = {0, 1, 2, 2, 3, 4};
    // Six indices hold one whole quad, 0 to 3, which splits into (0,1,2) and (0,2,3). The
    // remaining 4 and 0 make no quad and add nothing to the triangle list.
    const std::uint16_t quads[] = {0, 1, 2, 3, 4, 0};
    const std::uint16_t shortStrip[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(strip, 6, 0, kPrimitiveTriangleStrip, Mesh::kIndices16Bit));
    ASSERT_TRUE(mesh->SetIndices(quads, 6, 1, kPrimitiveQuads, Mesh::kIndices16Bit));
    ASSERT_TRUE(mesh->SetIndices(shortStrip, 3, 2, kPrimitiveTriangleStrip, Mesh::kIndices16Bit));
    // A reader's record is never written: the ranges go into the mesh's own.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    mesh->UploadMeshData();
    EXPECT_EQ(held->m_SubMeshes[0].triangleIndexCount, 0u);
    held->Release(kMemVertexData);
    EXPECT_EQ(mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty), 0);
    const std::vector<std::uint16_t> expected = {
        0, 1, 2, 2, 3, 4, 0, 1, 2, 3, 4, 0, 0, 1, 2,  // the stored indices
        0, 1, 2, 3, 2, 4,                             // the strip: repeats skipped, odd one swapped
        0, 1, 2, 0, 2, 3,                             // the first whole quad only
        0, 1, 2,                                      // the three-index strip
    };
    EXPECT_EQ(UploadedIndices(*mesh), expected);
    // The stored part is 6 + 6 + 3 = 15 indices, or 30 bytes, so the strip's triangles start at
    // byte 30. They take 12 bytes, which puts the quads' triangles at 42 and those of the short
    // strip at 54.
    EXPECT_EQ(mesh->GetSubMesh(0).triangleFirstByte, 30u);
    EXPECT_EQ(mesh->GetSubMesh(0).triangleIndexCount, 6u);
    EXPECT_EQ(mesh->GetSubMesh(1).triangleFirstByte, 42u);
    EXPECT_EQ(mesh->GetSubMesh(1).triangleIndexCount, 6u);

    // The second argument chooses between the stored quads and their triangle list. Stored,
    // submesh 1 begins after the strip's six 16-bit indices, at byte 12; converted, it begins at
    // the appended range.
    const DrawBuffersRange quadsAsStored = mesh->GetSubMeshDrawRange(1, true);
    EXPECT_EQ(quadsAsStored.topology, kPrimitiveQuads);
    EXPECT_EQ(quadsAsStored.firstIndexByte, 12u);
    const DrawBuffersRange quadsAsTriangles = mesh->GetSubMeshDrawRange(1, false);
    EXPECT_EQ(quadsAsTriangles.topology, kPrimitiveTriangles);
    EXPECT_EQ(quadsAsTriangles.firstIndexByte, 42u);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(0, true).indexCount, 6u);
    // A strip is drawn as stored even when the flag is false. Its triangle list exists in the
    // buffer, but this call does not pick it.
    EXPECT_EQ(mesh->GetSubMeshDrawRange(0, false).topology, kPrimitiveTriangleStrip);

    // Too short to convert: the previous triangle range stays.
    const std::uint16_t twoIndices[] = {3, 4};
    // SetIndices accepts two indices; the length matters only to the conversion in the upload,
    // which needs at least three for a strip.
    ASSERT_TRUE(mesh->SetIndices(twoIndices, 2, 2, kPrimitiveTriangleStrip, Mesh::kIndices16Bit));
    mesh->UploadMeshData();
    EXPECT_EQ(mesh->GetSubMesh(2).triangleFirstByte, 54u);
    EXPECT_EQ(mesh->GetSubMesh(2).triangleIndexCount, 3u);
}

TEST_F(MeshTest, UploadCarriesUsageHintsAndTheName)
{
    Mesh* mesh = NewSquare(*this, &NewMeshWithPositions);
    mesh->SetName("grid");
    mesh->MarkDynamic();
    mesh->SetStreamedHint();
    // Cleared after the mesh is built, so the text searched below comes from the upload alone.
    m_Device.ClearLog();
    mesh->UploadMeshData();
    const std::string log = m_Device.GetLogText();
    // Dynamic and streamed both set; the mesh's own bytes go by address.
    EXPECT_NE(log.find(", 1, 1, 48,"), std::string::npos) << log;
    // The sizes tell the two buffers apart: 4 positions of 12 bytes are the 48 above, and 6
    // indices of 2 bytes are the 12 here.
    EXPECT_NE(log.find(", 1, 1, 12,"), std::string::npos) << log;
    EXPECT_NE(log.find("SetBufferName"), std::string::npos) << log;
    EXPECT_NE(log.find("\"grid\""), std::string::npos) << log;
    EXPECT_NE(log.find("ReleaseSharedMeshData"), std::string::npos) << log;
    // The shared record was held for the device while it read the bytes. Back at one reference,
    // the mesh can again write in place instead of copying.
    EXPECT_EQ(mesh->GetSharedMeshData().GetRefCount(), 1);

    // Unloading deletes every buffer and asks for the next upload.
    mesh->UnloadFromDevice();
    EXPECT_EQ(mesh->GetSharedMeshRenderingData().m_IndexBuffer, nullptr);
    EXPECT_EQ(mesh->GetSharedMeshRenderingData().m_VertexStreams[0].buffer, nullptr);
    // Both flags have to return, because the CPU data did not change and nothing else would tell
    // the next upload that the device has lost its buffers.
    EXPECT_EQ(mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty),
              Mesh::kVerticesDirty | Mesh::kIndicesDirty);
}

TEST_F(MeshTest, FinishLoadDropsTheCopiesOfUnreadableMeshesWithoutInfluences)
{
    struct Case
    {
        const char* name;
        // The first two flags set the mesh up; the two named with "keeps" are what should remain
        // in memory after the load.
        bool influences;
        bool keepVertices;
        bool keepsVertices;
        bool keepsIndices;
    };
    const Case kCases[] = {
        {"plain", false, false, false, false},
        {"keep vertices", false, true, true, false},
        {"with influences", true, false, true, true},
    };
    for (const Case& c : kCases)
    {
        Mesh* mesh = NewSquare(*this, &NewMeshWithPositions);
        if (c.influences)
        {
            // The influences are all zero on purpose: that the mesh has some is what counts here,
            // not their weights. They keep the vertex and index copies even with keepVertices
            // false.
            const BoneInfluence influences[4] = {};
            mesh->SetBoneInfluences(influences, 4);
        }
        mesh->SetIsReadable(false);
        mesh->SetKeepVertices(c.keepVertices);
        // The switches must be set before this call, since it decides on them whether the copies
        // in memory go.
        mesh->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        // A dropped copy shows as a null data pointer. The vertex count, channel mask and submesh
        // ranges checked below survive it, as drawing and layout queries still need them.
        EXPECT_EQ(mesh->GetVertexData().GetData() != nullptr, c.keepsVertices) << c.name;
        EXPECT_EQ(mesh->GetSharedMeshData().GetIndexCount() != 0, c.keepsIndices) << c.name;
        EXPECT_EQ(mesh->GetVertexCount(), 4u) << c.name;
        EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), 1u) << c.name;
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u) << c.name;
        // The device still has everything to draw.
        MeshBuffers buffers;
        // Nothing could be uploaded again from a mesh whose copies are gone, so success here shows
        // that the upload came before the drop.
        EXPECT_TRUE(mesh->GetMeshBuffers(buffers, 1, nullptr, 0)) << c.name;
        EXPECT_NE(buffers.indexBuffer, nullptr) << c.name;
        EXPECT_EQ(buffers.vertexStreams.streamCount, 1) << c.name;
    }
}

TEST_F(MeshTest, InfluenceCachesAndBoneChecks)
{
    Mesh* mesh = NewSquare(*this, &NewMeshWithPositions);
    EXPECT_EQ(mesh->GetSkinData(4), nullptr);
    // Without influences no bone can be out of range, so the check passes even for a single bone.
    EXPECT_TRUE(mesh->VerifyBoneIndices(1));

    BoneInfluence influences[4];
    influences[0] = {{0.25f, 0.75f, 0, 0}, {1, 2, 0, 0}};
    // For two bones the weights are cut to the first two and would have to be scaled by their sum,
    // which is 0 here. The first bone then gets the full weight: {1, 0} with bones 3 and 4.
    influences[1] = {{0, 0, 0.5f, 0.5f}, {3, 4, 5, 6}};  // the first two weights both zero
    mesh->SetBoneInfluences(influences, 4);
    // Three bones per vertex is not a supported size; both getters answer null instead of rounding
    // to a neighbour.
    EXPECT_EQ(mesh->GetSkinData(3), nullptr);
    EXPECT_EQ(mesh->GetSkinBuffer(3), nullptr);
    // Taken before the first request for the two-bone form, so that filling the cache happens
    // while someone else holds the record.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    const auto* two = static_cast<const BoneInfluence2*>(mesh->GetSkinData(2));
    // Filled in a record of the mesh's own: the holder's copy is untouched.
    EXPECT_TRUE(held->m_Skin2.empty());
    held->Release(kMemVertexData);
    // Reading through this pointer after the release is fine, because it points into the mesh's
    // own record and not into the one just let go.
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.25f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.75f);
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    EXPECT_EQ(two[1].boneIndex[1], 4);
    const auto* one = static_cast<const std::int32_t*>(mesh->GetSkinData(1));
    // The one-bone form stores no weight, only the first bone index as a 32-bit integer: 3 for
    // vertex 1.
    EXPECT_EQ(one[1], 3);

    GfxBuffer* buffer = mesh->GetSkinBuffer(2);
    ASSERT_NE(buffer, nullptr);
    // Two weights and two indices of 4 bytes make 16 bytes a vertex: 64 for four vertices, and 96
    // once there are six.
    EXPECT_EQ(buffer->size, 64u);
    EXPECT_EQ(mesh->GetSkinBuffer(2), buffer);
    // More vertices: the influences grow and the caches start again.
    mesh->ResizeVertices(6, 1u);
    GfxBuffer* grown = mesh->GetSkinBuffer(2);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->size, 96u);

    // The highest index used is 6, so seven bones are just enough and six are one short.
    EXPECT_TRUE(mesh->VerifyBoneIndices(7));
    EXPECT_FALSE(mesh->VerifyBoneIndices(6));
    // A negative index fails whatever the bone count is, and the fourth slot is checked as well as
    // the first.
    influences[2].boneIndex[3] = -1;
    mesh->SetBoneInfluences(influences, 4);
    EXPECT_FALSE(mesh->VerifyBoneIndices(100));
}

TEST_F(MeshTest, BoundsWidenWithBlendShapes)
{
    Mesh* mesh = NewSquare(*this, &NewMeshWithPositions);
    EXPECT_EQ(mesh->GetLocalAABB().m_Center, Vector3f(0.5f, 0.5f, 0));
    BlendShapeVertex shapeVertex;
    shapeVertex.vertex = Vector3f(0, 0, 4);
    // The offset belongs to vertex 2 at (1, 1, 0) and lifts it to z = 4. The z range becomes 0 to
    // 4, which gives centre 2 and extent 2, while x and y stay as they were.
    shapeVertex.index = 2;
    mesh->GetBlendShapeData().vertices.push_back(shapeVertex);
    // Pushing into the blend shape data directly tells the mesh nothing, so the bounds have to be
    // asked for.
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB().m_Center, Vector3f(0.5f, 0.5f, 2));
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(0.5f, 0.5f, 2));
    // Submesh bounds leave the shapes out.
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Extent, Vector3f(0.5f, 0.5f, 0));
}

// Each component's extremes from a different vertex, the last one included,
// with colours and uvs beside the positions.
TEST_F(MeshTest, BoundsTakeEachComponentsExtremesFromAnyVertex)
{
    // Over the four vertices x runs from -3 to 2, y from -5 to 4 and z from -2 to 6. Half the sum
    // gives the centre (-0.5, -0.5, 2), half the difference the extent (2.5, 4.5, 4).
    Mesh* mesh = NewMeshWithPositions({2, -1, 0.5f, -3, 4, 1, 1, 0, -2, 0.5f, -5, 6});
    const ColorRGBA32 colors[4] = {};
    const float uvs[8] = {};
    mesh->SetColors32(colors, 4);
    mesh->SetUv(0, uvs, 2, 4);
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB().m_Center, Vector3f(-0.5f, -0.5f, 2));
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(2.5f, 4.5f, 4));
}

TEST_F(MeshTest, MeshBuffersStopAtFourStreams)
{
    const std::uint32_t channels = 0x0F;  // position, normal, colour, uv0
    // Each entry is the channel mask of one stream: positions, normals, then colour with uv0 (0x4
    // | 0x8 = 0xC).
    const std::uint32_t threeStreams[kMaxVertexStreams] = {0x1, 0x2, 0xC, 0};
    Mesh* mesh = NewSquare(*this, &NewMeshWithPositions);
    mesh->ResizeVertices(4, channels, 0, kDefaultChannelFormats, threeStreams);
    Mesh* additional = NewSquare(*this, &NewMeshWithPositions);
    const std::uint32_t oneStream[kMaxVertexStreams] = {0x0F, 0, 0, 0};
    additional->ResizeVertices(4, channels, 0, kDefaultChannelFormats, oneStream);
    additional->UploadMeshData();

    MeshBuffers buffers;
    // Three streams of the mesh and one of the additional mesh just reach the limit, although both
    // carry the same channels.
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, channels, additional, 1));
    EXPECT_EQ(buffers.vertexStreams.streamCount, 4);

    const std::uint32_t twoStreams[kMaxVertexStreams] = {0x3, 0xC, 0, 0};
    additional->ResizeVertices(4, channels, 0, kDefaultChannelFormats, twoStreams);
    additional->UploadMeshData();
    ScopedLogCapture capture;
    // Now 3 + 2 = 5 streams are needed, so the call logs and fails.
    EXPECT_FALSE(mesh->GetMeshBuffers(buffers, channels, additional, 1));
    EXPECT_EQ(capture.GetMessages(),
              std::vector<std::string>{"Mesh 'mesh' and its additional vertex streams need more than 4 vertex streams"});
    // The same struct held four streams from the successful call. A failure has to clear the
    // count, or a caller would go on drawing with the old ones.
    EXPECT_EQ(buffers.vertexStreams.streamCount, 0);
}

TEST_F(MeshTest, UsersHearOfChangesAndMayLeaveWhileTheyListen)
{
    Mesh* mesh = NewSquare(*this, &NewMeshWithPositions);
    TestMeshFilter* first = NewFilter();
    TestMeshFilter* second = NewFilter();
    MeshObjectUserNode firstNode(first);
    MeshObjectUserNode secondNode(second);
    // Linked only after the square is complete, so the messages of its construction never reach
    // these filters.
    mesh->AddObjectUser(firstNode);
    mesh->AddObjectUser(secondNode);
    IntermediateRecorder intermediate;
    MeshIntermediateUserNode intermediateNode(&intermediate);
    mesh->AddIntermediateUser(intermediateNode);

    // Takes the first filter out of the list in the middle of its own message. The walk must
    // already know where to go on, otherwise the second filter would miss OnDidModifyMesh.
    GetMeshMessageHook() = [&](Object& receiver, const char* message) {
        if (&receiver == first && std::strcmp(message, "OnDidModifyMesh") == 0)
            firstNode.Unlink();
    };
    const std::uint32_t triangles[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(triangles, 3, 0, 0, true));
    const int a = first->GetInstanceID(), b = second->GetInstanceID();
    // The message order is fixed: bounds to both users first, then the change itself, and within
    // one message the order in which they were added.
    EXPECT_EQ(GetMeshMessages(), (std::vector<MeshMessage>{{a, "OnDidModifyMeshBounds"},
                                                           {b, "OnDidModifyMeshBounds"},
                                                           {a, "OnDidModifyMesh"},
                                                           {b, "OnDidModifyMesh"}}));
    EXPECT_EQ(intermediate.boundsChanged, 1);

    GetMeshMessages().clear();
    DestroyObjectHighLevel(mesh);
    // Only the second filter is told of the deletion, because the first left during the earlier
    // message.
    EXPECT_EQ(GetMeshMessages(), (std::vector<MeshMessage>{{b, "OnDidModifyMeshDelete"}}));
    // The nodes live on the test's stack and outlive the mesh, so the mesh must unlink them as it
    // goes; otherwise they would point into a dead list.
    EXPECT_FALSE(secondNode.IsLinked());
    EXPECT_FALSE(intermediateNode.IsLinked());
    EXPECT_EQ(intermediate.released, 1);
}

TEST_F(MeshTest, InstantiateForOneFilterMakesOneInstance)
{
    GameObject* owner = static_cast<GameObject*>(ProduceObjectOfClass(GameObject::kClassID));
    owner->Reset();
    owner->SetName("holder");
    TestMeshFilter* filter = NewFilter();
    owner->AddComponentInternal(*filter);

    // With no source mesh the filter gets a new one, named after its game object and marked as
    // owned by the filter.
    Mesh* instance = Mesh::InstantiateForMeshFilter(nullptr, *filter);
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->GetName(), "holder");
    EXPECT_EQ(instance->GetOwnerInstanceID(), filter->GetInstanceID());
    EXPECT_NE(instance->GetSortingID(), 0u);
    // The owner id makes a second call harmless: a mesh that already belongs to this filter comes
    // back as it is.
    EXPECT_EQ(Mesh::InstantiateForMeshFilter(instance, *filter), instance);

    // A mesh without vertex bytes is taken over, not copied.
    Mesh* empty = NewMesh("empty");
    EXPECT_EQ(Mesh::InstantiateForMeshFilter(empty, *filter), empty);
    EXPECT_STREQ(empty->GetName(), "holder");
}

TEST_F(MeshTest, CopyTransformedMovesPositionsAndNormals)
{
    Mesh* source = NewSquare(*this, &NewMeshWithPositions);
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    source->SetNormals(normals, 4);
    Mesh* copy = NewMesh("copy");
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, 2, 2));
    matrix.SetPosition(Vector3f(0, 0, 3));
    copy->CopyTransformed(*source, matrix);
    ASSERT_EQ(copy->GetVertexCount(), 4u);
    std::uint32_t stride = 0;
    const std::uint8_t* positions =
        copy->GetVertexData().GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &stride);
    Vector3f third;
    std::memcpy(&third, positions + 2 * stride, sizeof(third));
    // Vertex 2 is (1, 1, 0): doubled it is (2, 2, 0), and the translation adds 3 to z.
    EXPECT_EQ(third, Vector3f(2, 2, 3));
    const std::uint8_t* copiedNormals =
        copy->GetVertexData().GetChannelPointer(kShaderChannelNormal, kVertexFormatFloat, 3, &stride);
    Vector3f normal;
    std::memcpy(&normal, copiedNormals, sizeof(normal));
    // The normal keeps length 1. Taken through the matrix like a direction and left unscaled back,
    // it would be (0, 0, 2).
    EXPECT_EQ(normal, Vector3f(0, 0, 1));
    EXPECT_EQ(copy->GetSubMesh(0).indexCount, 6u);
    // The bounds come over untransformed.
    EXPECT_EQ(copy->GetLocalAABB().m_Center, source->GetLocalAABB().m_Center);
}
