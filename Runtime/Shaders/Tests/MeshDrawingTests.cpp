// Drawing meshes after a pass: submesh clamping, every submesh under a
// temporary world matrix, meshes copied into the dynamic vertex buffer, and
// the procedural draws with their messages and statistics.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Remembers the first index and the world matrix's translation of each draw,
// and the buffers and first range of the last one.
class DrawRecordingDevice : public RecordingGfxDevice
{
public:
    // Records the draw first, then passes the same arguments to the base device, so its own
    // recording goes on as before.
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssignments* channels) override
    {
        // Firsts are kept as index numbers: 16-bit indices take two bytes, so a range starting at
        // byte 12 is stored as 6. The matrix is read while the draw is running, which is how a
        // test sees a world matrix that is put back straight afterwards.
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back({ranges[i].firstIndexByte / 2, GetWorldMatrix().Get(0, 3)});
        lastIndexBuffer = indexBuffer;
        // A draw without streams or ranges stores default values here, so nothing from the draw
        // before it is left behind.
        lastStream = streamCount > 0 ? streams[0] : GfxVertexStream{};
        lastRange = rangeCount > 0 ? ranges[0] : DrawBuffersRange{};
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration,
                                        channels);
    }
    // The defaulted comparison lets a test compare the whole list of draws in one EXPECT_EQ, order
    // and length included.
    struct Draw
    {
        std::uint32_t firstIndex;
        float worldX;
        bool operator==(const Draw&) const = default;
    };
    std::vector<Draw> draws;
    GfxBuffer* lastIndexBuffer = nullptr;
    GfxVertexStream lastStream;
    DrawBuffersRange lastRange;
};

class MeshDrawingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        StartObjectModel();
        // The engine's meshes in place of the stand-in.
        RTTI* record = FindRTTIByClassID(Mesh::kClassID);
        // Factory and size change together, because ProduceObject<Mesh> below has to build a real
        // Mesh and the record has to describe that same class.
        record->factory = &ObjectClass<Mesh>::Produce;
        record->size = static_cast<int>(sizeof(Mesh));
        // GetGraphicsCaps() gives access to shared state, and the procedural test switches
        // capabilities in it. This copy is what TearDown puts back.
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        StopObjectModel();
        // m_Device is a member of the fixture, so the global pointer must be cleared before the
        // fixture goes away.
        SetGfxDevice(nullptr);
    }

    // Three one-triangle submeshes over four positions.
    Mesh* ThreeSubmeshMesh()
    {
        Mesh* mesh = ProduceObject<Mesh>();
        mesh->Reset();
        mesh->FinishLoad(AwakeFromLoadMode::Created);
        const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        mesh->SetVertices(positions, 4);
        mesh->SetSubMeshCount(3, false);
        // The three lists follow one another in the index data, so the submeshes start at indices
        // 0, 3 and 6 and hold nine indices together. The tests below rely on these numbers.
        const std::uint16_t triangles[3][3] = {{0, 1, 2}, {1, 3, 2}, {0, 3, 2}};
        // EXPECT is used because an ASSERT macro returns without a value, which a function
        // returning a Mesh* can't compile.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(mesh->SetIndices(triangles[i], 3, i, kPrimitiveTriangles, Mesh::kIndices16Bit));
        return mesh;
    }

    DrawRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps;
    ScopedLogCapture m_Log;
};
} // namespace

TEST_F(MeshDrawingTest, SubmeshesAreClampedAndDrawnInOrderUnderTheGivenMatrix)
{
    Mesh* mesh = ThreeSubmeshMesh();
    ChannelAssignments channels;
    channels.Bind(0, 0);
    // Submesh 7 of three is clamped to the last one, number 2, whose first index is 2 * 3 = 6.
    DrawMeshSubmesh(channels, *mesh, 7);
    ASSERT_EQ(1u, m_Device.draws.size());
    EXPECT_EQ(6u, m_Device.draws[0].firstIndex);

    m_Device.draws.clear();
    // The device starts with a translation of 5 and the draw is given 2. The two differ so that
    // the checks can tell the temporary matrix from the restored one.
    Matrix4x4f before;
    before.SetTranslate(Vector3f(5, 0, 0));
    m_Device.SetWorldMatrix(before);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(2, 0, 0));
    // An index of -1 asks for every submesh, which gives three draws in submesh order.
    DrawMeshWithMatrix(channels, *mesh, moved, -1);
    using Draw = DrawRecordingDevice::Draw;
    EXPECT_EQ((std::vector<Draw>{{0, 2.0f}, {3, 2.0f}, {6, 2.0f}}), m_Device.draws);
    EXPECT_EQ(5.0f, m_Device.GetWorldMatrix().Get(0, 3));
}

TEST_F(MeshDrawingTest, ProceduralDrawsCheckTheDeviceAndCount)
{
    // This is a reference into the device's statistics, so assigning a new Counters clears them in
    // place and later draws still show up here.
    GfxDeviceStats::Counters& counters = m_Device.GetFrameStats().counters;
    counters = GfxDeviceStats::Counters{};
    // Indirect drawing is reported as present while instancing is not. The indirect draw below is
    // still refused, so hasDrawIndirect alone is not enough.
    GetGraphicsCaps().hasInstancing = false;
    GetGraphicsCaps().gles.hasDrawIndirect = true;
    DrawProcedural(kPrimitiveTriangles, 6, 1);
    EXPECT_EQ(1u, counters.drawCalls);
    // A single instance was drawn without instancing, but two are refused with a message, and the
    // draw count stays at 1.
    DrawProcedural(kPrimitiveTriangles, 6, 2);
    EXPECT_TRUE(m_Log.Contains("Can't do instanced Graphics.DrawProcedural"));
    EXPECT_EQ(1u, counters.drawCalls);
    DrawProceduralIndirect(kPrimitiveTriangles, 5, 0);
    EXPECT_TRUE(m_Log.Contains("Can't do indirect Graphics.DrawProcedural"));

    GetGraphicsCaps().hasInstancing = true;
    counters = GfxDeviceStats::Counters{};
    DrawProcedural(kPrimitiveTriangles, 6, 4);
    // Six vertices times four instances give 24. The two primitive counters take that same
    // product, not a number of triangles.
    EXPECT_EQ((std::vector<std::uint32_t>{1, 1, 24, 24, 24}),
              (std::vector<std::uint32_t>{counters.batches, counters.drawCalls, counters.primitives,
                                          counters.primitivesSecond, counters.vertices}));
    // Buffer 0 is refused even with instancing on, and the draw count stays where it was.
    DrawProceduralIndirect(kPrimitiveTriangles, 0, 0);
    EXPECT_TRUE(m_Log.Contains("Graphics.DrawProcedural with invalid buffer"));
    EXPECT_EQ(1u, counters.drawCalls);
    DrawProceduralIndirect(kPrimitiveTriangles, 5, 16);
    // The indirect draw adds one to each of the five counters: 1 becomes 2 and 24 becomes 25.
    EXPECT_EQ((std::vector<std::uint32_t>{2, 2, 25, 25, 25}),
              (std::vector<std::uint32_t>{counters.batches, counters.drawCalls, counters.primitives,
                                          counters.primitivesSecond, counters.vertices}));
}

TEST_F(MeshDrawingTest, ImmediateMeshesGoThroughTheDynamicBufferOnlyOnItsRenderers)
{
    // Four vertices laid out as the position, colour and UV format.
    Mesh* mesh = ThreeSubmeshMesh();
    // The mask 13 is 1 + 4 + 8, so three channels share stream 0 and the other streams are empty.
    // With 24 bytes a vertex, four vertices take 96 bytes.
    const std::uint32_t streams[kMaxVertexStreams] = {13, 0, 0, 0};
    mesh->ResizeVertices(4, 13, 0, kDefaultChannelFormats, streams);
    const VertexData& vertices = mesh->GetSharedMeshData().m_VertexData;
    ASSERT_EQ(24u * 4, vertices.GetDataSize());
    // Since 7 is odd, i * 7 cut to a byte differs for all 96 positions, so a shifted or reordered
    // copy can't pass the comparison below.
    for (std::uint32_t i = 0; i < vertices.GetDataSize(); ++i)
        vertices.GetData()[i] = std::uint8_t(i * 7);
    StaticVertexFormat& format = GetPositionColorUVVertexFormat();
    RegisterMeshDrawingVertexFormats();
    StaticObjectRegistry::CreateVertexFormats();
    ASSERT_NE(nullptr, format.format);
    ChannelAssignments channels;
    channels.Bind(0, 0);

    // Other renderers draw submesh 0 from the mesh's own buffers.
    DrawMeshImmediate(channels, *mesh, format);
    // The mesh has three submeshes, yet this path makes one draw, starting at index 0.
    ASSERT_EQ(1u, m_Device.draws.size());
    EXPECT_EQ(0u, m_Device.draws[0].firstIndex);

    // With this renderer the same call copies the mesh into the dynamic buffers, which the buffers
    // of the last draw then show.
    m_Device.SetRenderer(18);
    m_Device.draws.clear();
    DrawMeshImmediate(channels, *mesh, format);
    ASSERT_EQ(1u, m_Device.draws.size());
    EXPECT_EQ(24u, m_Device.lastStream.stride);
    // Nine indices in one range means that the three submeshes of three indices were joined into a
    // single draw.
    EXPECT_EQ(9u, m_Device.lastRange.indexCount);
    const std::uint8_t* copied = GfxDeviceNull::GetBufferData(m_Device.lastStream.buffer);
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(0, std::memcmp(copied, vertices.GetData(), vertices.GetDataSize()));
    const std::uint16_t* indices =
        reinterpret_cast<const std::uint16_t*>(GfxDeviceNull::GetBufferData(m_Device.lastIndexBuffer));
    ASSERT_NE(nullptr, indices);
    EXPECT_EQ(0, std::memcmp(indices, mesh->GetSharedMeshData().GetIndices(), 9 * 2));

    // A mesh whose bytes are fewer than the format needs is not read.
    const std::uint32_t positionsOnly[kMaxVertexStreams] = {1, 0, 0, 0};
    mesh->ResizeVertices(4, 1, 0, kDefaultChannelFormats, positionsOnly);
    mesh->RemoveChannel(kShaderChannelColor);
    mesh->RemoveChannel(kShaderChannelTexCoord0);
    // Confirms the case is really set up: the data must be shorter than the 96 bytes that four
    // vertices of the format take, or the empty draw list below would prove nothing.
    ASSERT_LT(mesh->GetSharedMeshData().m_VertexData.GetDataSize(), 24u * 4);
    m_Device.draws.clear();
    DrawMeshImmediate(channels, *mesh, format);
    EXPECT_TRUE(m_Device.draws.empty());
    m_Device.SetRenderer(kGfxRendererNone);
}
