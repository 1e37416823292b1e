// The script-facing mesh operations: each case starts from the same mesh,
// runs one call and checks what was logged and what the mesh holds after.
#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"

#include <cstring>
#include <functional>
#include <vector>

namespace
{
std::vector<Vector3f> Positions(std::uint32_t count)
{
    std::vector<Vector3f> positions(count);
    for (std::uint32_t v = 0; v < count; ++v)
        positions[v] = Vector3f(float(v % 256), float(v / 256), 0);
    return positions;
}

// The bytes of one vertex of a channel.
std::vector<std::uint8_t> ChannelBytes(const Mesh& mesh, int channel, std::uint32_t vertex)
{
    const VertexData& vertices = mesh.GetVertexData();
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (!info.IsValid() || vertices.GetData() == nullptr)
        return {};
    const StreamInfo& stream = vertices.GetStream(info.stream);
    const std::uint8_t* p = vertices.GetData() + stream.offset + info.offset + std::size_t(vertex) * stream.stride;
    return std::vector<std::uint8_t>(p, p + info.dimension * GetChannelFormatSize(info.format));
}

std::vector<std::uint32_t> Indices(const Mesh& mesh, int submesh)
{
    dynamic_array<std::uint32_t> out(kMemTempAlloc);
    mesh.GetIndices(out, submesh);
    return std::vector<std::uint32_t>(out.begin(), out.end());
}

const char* const kTooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
const char* const kTooSmall =
    "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles "
    "array.";
const char* const kSubMeshOutOfBounds = "Failed setting triangles. Submesh index is out of bounds.";

struct Case
{
    const char* name;
    std::function<void(Mesh&)> call;
    const char* logged;  // null: nothing
    std::function<void(const Mesh&)> check;
};
}  // namespace

TEST_F(MeshTest, ScriptOperations)
{
    const std::vector<Vector3f> four = Positions(4);
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const std::uint32_t first[] = {0, 1, 2, 0, 2, 3};
    const std::uint32_t second[] = {1, 2, 3};

    const Case kCases[] = {
        // Vertex counts.
        {"65535 positions", [](Mesh& m) { m.SetVertices(Positions(65535).data(), 65535); }, nullptr,
         [](const Mesh& m) { EXPECT_EQ(m.GetVertexCount(), 65535u); }},
        {"65536 positions", [](Mesh& m) { m.SetVertices(Positions(65536).data(), 65536); }, kTooLarge,
         [](const Mesh& m) { EXPECT_EQ(m.GetVertexCount(), 4u); }},
        {"shrink below a used index", [&](Mesh& m) { m.SetVertices(four.data(), 3); }, kTooSmall,
         [](const Mesh& m) { EXPECT_EQ(m.GetVertexCount(), 4u); }},
        {"grow 4 to 6", [](Mesh& m) { m.SetVertices(Positions(6).data(), 6); }, nullptr,
         [](const Mesh& m) {
             ASSERT_EQ(m.GetVertexCount(), 6u);
             EXPECT_EQ(ChannelBytes(m, kShaderChannelNormal, 5), std::vector<std::uint8_t>(12, 0));
             EXPECT_EQ(ChannelBytes(m, kShaderChannelColor, 4), std::vector<std::uint8_t>(4, 255));
             EXPECT_EQ(ChannelBytes(m, kShaderChannelColor, 3), (std::vector<std::uint8_t>{13, 14, 15, 16}));
             EXPECT_EQ(m.GetLocalAABB().m_Extent, Vector3f(2.5f, 0, 0));
         }},
        {"grow from 0",
         [](Mesh& m) {
             m.Clear(true);
             m.SetVertices(Positions(4).data(), 4);
         },
         nullptr, [](const Mesh& m) { EXPECT_EQ(ChannelBytes(m, kShaderChannelColor, 2), std::vector<std::uint8_t>(4, 0)); }},
        {"same count keeps the bounds",
         [](Mesh& m) {
             const std::vector<Vector3f> far(4, Vector3f(9, 9, 9));
             m.SetVertices(far.data(), 4);
         },
         nullptr, [](const Mesh& m) { EXPECT_EQ(m.GetLocalAABB().m_Center, Vector3f(1.5f, 0, 0)); }},

        // Channels.
        {"null normals", [](Mesh& m) { m.SetNormals(nullptr, 4); }, nullptr,
         [](const Mesh& m) { EXPECT_FALSE(m.GetVertexData().GetChannel(kShaderChannelNormal).IsValid()); }},
        {"short normals", [&](Mesh& m) { m.SetNormals(normals, 3); },
         "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         [](const Mesh& m) { EXPECT_TRUE(m.GetVertexData().GetChannel(kShaderChannelNormal).IsValid()); }},
        {"uv set 4", [](Mesh& m) { m.SetUv(4, std::vector<float>(8).data(), 2, 4); }, nullptr,
         [](const Mesh& m) { EXPECT_EQ(m.GetVertexData().GetChannelMask() & kTexCoordChannelsMask, 0u); }},
        {"uv dimension 0", [](Mesh& m) { m.SetUv(0, std::vector<float>(8).data(), 0, 4); }, nullptr,
         [](const Mesh& m) { EXPECT_EQ(m.GetVertexData().GetChannelMask() & kTexCoordChannelsMask, 0u); }},
        {"uv dimension 5", [](Mesh& m) { m.SetUv(0, std::vector<float>(20).data(), 5, 4); }, nullptr,
         [](const Mesh& m) { EXPECT_EQ(m.GetVertexData().GetChannelMask() & kTexCoordChannelsMask, 0u); }},
        {"uv2 of another length", [](Mesh& m) { m.SetUv(1, std::vector<float>(6).data(), 2, 3); },
         "Mesh.uv2 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         [](const Mesh& m) { EXPECT_EQ(m.GetVertexData().GetChannelMask() & kTexCoordChannelsMask, 0u); }},
        {"uv3 of three floats",
         [](Mesh& m) {
             const std::vector<float> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
             m.SetUv(2, values.data(), 3, 4);
         },
         nullptr,
         [](const Mesh& m) {
             const ChannelInfo& uv = m.GetVertexData().GetChannel(kShaderChannelTexCoord2);
             EXPECT_EQ(uv.dimension, 3);
             float value[3];
             std::memcpy(value, ChannelBytes(m, kShaderChannelTexCoord2, 1).data(), sizeof(value));
             EXPECT_EQ(value[2], 6.0f);
         }},
        {"float colours come back as bytes",
         [](Mesh& m) {
             const ColorRGBAf white[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}};
             m.SetColors(white, 4);
         },
         nullptr,
         [](const Mesh& m) {
             EXPECT_EQ(m.GetVertexData().GetChannel(kShaderChannelColor).format, kVertexFormatFloat);
             ColorRGBA32 out[4];
             m.GetColors32(out);
             EXPECT_EQ(out[2].r, 255);
             EXPECT_EQ(out[2].g, 0);
         }},

        // Indices.
        {"0 indices with null", [](Mesh& m) { EXPECT_TRUE(m.SetIndices(nullptr, 0, 0, 0, 0)); }, nullptr,
         [](const Mesh& m) {
             EXPECT_EQ(m.GetSubMesh(0).indexCount, 0u);
             EXPECT_EQ(m.GetSubMesh(1).firstByte, 0u);
             EXPECT_EQ(Indices(m, 1), (std::vector<std::uint32_t>{1, 2, 3}));
         }},
        {"null with a count", [](Mesh& m) { EXPECT_FALSE(m.SetIndices(nullptr, 3, 0, 0, 0)); },
         "failed setting triangles. triangles is NULL", [](const Mesh& m) { EXPECT_EQ(m.GetSubMesh(0).indexCount, 6u); }},
        {"6 indices replaced by 3",
         [](Mesh& m) {
             const std::uint32_t three[] = {3, 2, 1};
             EXPECT_TRUE(m.SetTriangles(three, 3, 0, 0, true));
         },
         nullptr,
         [](const Mesh& m) {
             EXPECT_EQ(m.GetSubMesh(1).firstByte, 6u);
             EXPECT_EQ(Indices(m, 0), (std::vector<std::uint32_t>{3, 2, 1}));
             EXPECT_EQ(Indices(m, 1), (std::vector<std::uint32_t>{1, 2, 3}));
             EXPECT_EQ(m.GetSubMesh(0).firstVertex, 1u);
             EXPECT_EQ(m.GetSubMesh(0).vertexCount, 3u);
         }},
        {"submesh -1",
         [&](Mesh& m) { EXPECT_TRUE(SetTrianglesFromScript(m, second, 3, -1, true)); }, nullptr,
         [](const Mesh& m) {
             ASSERT_EQ(m.GetSubMeshCount(), 1u);
             EXPECT_EQ(Indices(m, 0), (std::vector<std::uint32_t>{1, 2, 3}));
         }},
        {"submesh -2", [&](Mesh& m) { EXPECT_FALSE(SetTrianglesFromScript(m, second, 3, -2, true)); },
         kSubMeshOutOfBounds, [](const Mesh& m) { EXPECT_EQ(m.GetSubMeshCount(), 2u); }},
        {"submesh 2 of 2", [&](Mesh& m) { EXPECT_FALSE(m.SetTriangles(second, 3, 2, 0, true)); }, kSubMeshOutOfBounds,
         nullptr},
        {"not a multiple of 3", [&](Mesh& m) { EXPECT_FALSE(m.SetTriangles(first, 4, 0, 0, true)); },
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", nullptr},
        {"an index past the vertices",
         [](Mesh& m) {
             const std::uint32_t past[] = {0, 1, 4};
             EXPECT_FALSE(m.SetTriangles(past, 3, 0, 0, true));
         },
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4",
         [](const Mesh& m) { EXPECT_EQ(m.GetSubMesh(0).indexCount, 6u); }},
        {"indices of submesh 2 of 2", [](Mesh& m) { EXPECT_TRUE(Indices(m, 2).empty()); },
         "Failed getting indices. Submesh index is out of bounds.", nullptr},
    };

    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = NewMesh();
        mesh->SetVertices(four.data(), 4);
        mesh->SetNormals(normals, 4);
        mesh->SetColors32(colors, 4);
        mesh->SetSubMeshCount(2, false);
        ASSERT_TRUE(mesh->SetTriangles(first, 6, 0, 0, true));
        ASSERT_TRUE(mesh->SetTriangles(second, 3, 1, 0, true));
        {
            ScopedLogCapture capture;
            c.call(*mesh);
            const std::vector<std::string> expected =
                c.logged != nullptr ? std::vector<std::string>{c.logged} : std::vector<std::string>{};
            EXPECT_EQ(capture.GetMessages(), expected);
        }
        if (c.check)
            c.check(*mesh);
        DestroyObjectHighLevel(mesh);
    }
}

TEST_F(MeshTest, SettersTellTheUsers)
{
    Mesh* mesh = NewMesh();
    TestMeshFilter* filter = NewFilter();
    MeshObjectUserNode node(filter);
    mesh->AddObjectUser(node);
    const std::vector<Vector3f> positions = Positions(3);
    mesh->SetVertices(positions.data(), 3);
    const int id = filter->GetInstanceID();
    EXPECT_EQ(GetMeshMessages(), (std::vector<MeshMessage>{{id, "OnDidModifyMesh"}, {id, "OnDidModifyMeshBounds"}}));
    GetMeshMessages().clear();
    mesh->SetNormals(nullptr, 0);
    EXPECT_EQ(GetMeshMessages(), (std::vector<MeshMessage>{{id, "OnDidModifyMesh"}}));
    EXPECT_NE(mesh->GetStateFlags() & Mesh::kVerticesDirty, 0);
}
