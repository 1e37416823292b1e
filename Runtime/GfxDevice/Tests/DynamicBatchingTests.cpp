// Dynamic batching on the recording device: index expansion and rebasing,
// strip joins, what does not fit, statistics, and the batching tests.

#include "Runtime/GfxDevice/DynamicBatching.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/Tests/CapturingGfxDevice.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/VertexData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A message counts once however often the text occurs in it, so the result is a number of
// messages, not of hits.
int CountMessages(const ScopedLogCapture& log, const char* text)
{
    int count = 0;
    for (const std::string& message : log.GetMessages())
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

struct Position
{
    float x, y, z;
};

// A mesh of positions only, (i, 0, 0) for vertex i.
void MakePositions(VertexData& data, std::uint32_t vertexCount, std::uint32_t channelMask = 1)
{
    // The channels of the mask go together into stream 0; the other three streams stay empty.
    const std::uint32_t streams[kMaxVertexStreams] = {channelMask, 0, 0, 0};
    data.Resize(vertexCount, channelMask, 0, streams, kDefaultChannelFormats);
    std::uint32_t stride = 0;
    std::uint8_t* positions = data.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &stride);
    // Positions lie stride bytes apart, which need not be sizeof(p): with a wider mask other
    // channels sit between them, and those are left unwritten here.
    for (std::uint32_t i = 0; i < vertexCount; ++i)
    {
        const Position p{float(i), 0.0f, 0.0f};
        std::memcpy(positions + i * stride, &p, sizeof(p));
    }
}

Matrix4x4f Translation(float x)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x, 0.0f, 0.0f));
    return matrix;
}

class DynamicBatchingTest : public testing::Test
{
protected:
    void Begin(int topology, std::uint32_t vertexCapacity, std::uint32_t indexCapacity)
    {
        // Mask 1 and 12 bytes fit the three floats of Position, the layout MakePositions builds by
        // default. Tests choose just the topology and the two capacities.
        m_Device.BeginDynamicBatch(nullptr, 1, 12, nullptr, vertexCapacity, indexCapacity, topology);
    }
    const GfxDeviceStats::Counters& Counters() { return m_Device.GetFrameStats().counters; }

    CapturingGfxDevice m_Device;
};

TEST_F(DynamicBatchingTest, QuadsAreExpandedRebasedAndCounted)
{
    VertexData quad;
    MakePositions(quad, 4);
    const std::uint16_t corners[4] = {0, 1, 2, 3};
    // Three quads bring 3 * 4 = 12 vertices and 12 indices, so both capacities are met exactly.
    // The index capacity counts the corners handed in, not the 18 triangle indices that come out.
    Begin(kPrimitiveQuads, 12, 12);
    for (int n = 0; n < 3; ++n)
        m_Device.DynamicBatchMesh(Translation(10.0f * float(n)), &quad, 0, 4, corners, 4, 0);
    m_Device.EndDynamicBatch(0);

    ASSERT_EQ(m_Device.draws.size(), 1u);
    const CapturedDraw& draw = m_Device.draws[0];
    EXPECT_EQ(draw.range.topology, kPrimitiveTriangles);
    // Corners a, b, c, d become the triangles a b c and a c d, and quad n is moved up by the 4 * n
    // vertices before it. Quad 1 therefore turns 0, 1, 2, 0, 2, 3 into 4, 5, 6, 4, 6, 7.
    const std::vector<std::uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    EXPECT_EQ(draw.indices, expected);
    ASSERT_EQ(draw.VertexCount(), 12u);
    // Positions arrive already transformed: vertex 5 is corner 1 of the quad moved by 10, so 1 +
    // 10 = 11, and vertex 11 is corner 3 of the quad moved by 20, so 23.
    EXPECT_EQ(draw.VertexAt<Position>(5).x, 11.0f);
    EXPECT_EQ(draw.VertexAt<Position>(11).x, 23.0f);

    EXPECT_EQ(Counters().dynamicBatches, 1u);
    EXPECT_EQ(Counters().dynamicBatchedMeshes, 3u);
    EXPECT_EQ(Counters().dynamicBatchedPrimitives, 6u);  // two triangles a quad
    EXPECT_EQ(Counters().dynamicBatchedVertices, 12u);
    EXPECT_EQ(Counters().drawCalls, 1u);
    // The batch is drawn in world space.
    EXPECT_EQ(m_Device.GetWorldMatrix()[12], 0.0f);

    // Closed: further meshes and ends do nothing.
    m_Device.DynamicBatchMesh(Translation(0.0f), &quad, 0, 4, corners, 4, 0);
    m_Device.EndDynamicBatch(0);
    EXPECT_EQ(m_Device.draws.size(), 1u);
}

TEST_F(DynamicBatchingTest, StripsAreJoinedAndOddStripsRepeatTheirLastIndex)
{
    VertexData mesh;
    MakePositions(mesh, 6);
    const std::uint16_t odd[3] = {2, 3, 4};  // first vertex 2: rebased to 0, 1, 2
    const std::uint16_t even[4] = {0, 1, 2, 3};
    Begin(kPrimitiveTriangleStrip, 16, 32);
    m_Device.DynamicBatchMesh(Translation(0.0f), &mesh, 2, 3, odd, 3, 0);
    m_Device.DynamicBatchMesh(Translation(0.0f), &mesh, 0, 4, even, 4, 0);
    m_Device.EndDynamicBatch(0);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    // The odd strip 0, 1, 2 repeats its 2 to reach four indices. The join then adds the last
    // index, 2, and the first of the next strip, 3, so the second strip starts at position 6. An
    // even start keeps its winding; without the repeat it would start at 5 and face the other way.
    const std::vector<std::uint16_t> expected = {0, 1, 2, 2, 2, 3, 3, 4, 5, 6};
    EXPECT_EQ(m_Device.draws[0].indices, expected);
    // Just the given vertex range is copied: batch vertex 0 is mesh vertex 2.
    EXPECT_EQ(m_Device.draws[0].VertexAt<Position>(0).x, 2.0f);
    // Ten strip indices make 10 - 2 = 8 triangles. The count includes the degenerate ones of the
    // join, though the two strips hold only three real triangles.
    EXPECT_EQ(Counters().dynamicBatchedPrimitives, 8u);
}

TEST_F(DynamicBatchingTest, RangesOutsideTheVerticesAreLeftOutAndReportedOnce)
{
    VertexData mesh;
    MakePositions(mesh, 4);
    const std::uint16_t triangle[3] = {0, 1, 2};
    const std::uint16_t far[3] = {0, 1, 9};
    struct Case
    {
        const char* name;
        std::uint32_t firstVertex, vertexCount;
        const std::uint16_t* indices;
    };
    // The first two cases fail on the vertex range itself, 2 + 300 being past the 4 vertices of
    // the mesh. The last two have a valid range but an index not in it: 9 is past 0 to 3, and 0
    // lies below a first vertex of 1.
    const Case cases[] = {
        {"range past the end", 2, 300, triangle},
        {"first vertex far away", 0x01000000, 3, triangle},
        {"index outside the range", 0, 4, far},
        {"index below the first vertex", 1, 3, triangle},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        m_Device.draws.clear();
        // Room for 400 vertices keeps the 300 of the first case from being turned away for lack of
        // space, which would log another message.
        Begin(kPrimitiveTriangles, 400, 12);
        // The bad mesh is added twice to one batch and must log once. The next case expects a
        // message again on the same device, so the limit holds per batch.
        m_Device.DynamicBatchMesh(Translation(0.0f), &mesh, c.firstVertex, c.vertexCount, c.indices, 3, 0);
        m_Device.DynamicBatchMesh(Translation(0.0f), &mesh, c.firstVertex, c.vertexCount, c.indices, 3, 0);
        m_Device.DynamicBatchMesh(Translation(1.0f), &mesh, 0, 3, triangle, 3, 0);
        m_Device.EndDynamicBatch(0);
        EXPECT_EQ(CountMessages(log, "outside its vertices"), 1) << c.name;
        ASSERT_EQ(m_Device.draws.size(), 1u) << c.name;
        // A rejected mesh leaves no vertices behind: the good mesh that follows starts at vertex 0
        // and its indices need no shift.
        EXPECT_EQ(m_Device.draws[0].VertexCount(), 3u) << c.name;
        EXPECT_EQ(m_Device.draws[0].VertexAt<Position>(0).x, 1.0f) << c.name;
        EXPECT_EQ(m_Device.draws[0].indices, (std::vector<std::uint16_t>{0, 1, 2})) << c.name;
    }
}

// Long index lists are rebased and checked in vector lanes and in the tail
// after them, with indices on both sides of the 16-bit sign bit.
TEST_F(DynamicBatchingTest, LongIndexListsAreRebasedAndCheckedAtEveryPosition)
{
    VertexData mesh;
    MakePositions(mesh, 0x9000);
    // The range runs from 0x7FF0 to 0x802F and so crosses 0x8000, where a signed 16-bit comparison
    // would change its answer.
    constexpr std::uint32_t kFirst = 0x7FF0;
    constexpr std::uint32_t kCount = 0x40;
    std::vector<std::uint16_t> indices;
    // Steps of 7 modulo 64 visit 39 different vertices out of order. In lanes of 8 or 16 the first
    // 32 indices fill whole vectors and positions 32 to 38 are left to the tail.
    for (std::uint32_t i = 0; i < 39; ++i)
        indices.push_back(std::uint16_t(kFirst + (i * 7) % kCount));
    const std::uint16_t triangle[3] = {0, 1, 2};
    struct Case
    {
        const char* name;
        int position;  // -1: every index in range
        std::uint16_t index;
    };
    // The bad values sit on the edges of the range. 0x7FEF - 0x7FF0 wraps to 0xFFFF, and 0x8030 -
    // 0x7FF0 is 0x40, the first offset that is too large.
    const Case cases[] = {
        {"all in range", -1, 0},
        {"below the first vertex in a lane", 3, std::uint16_t(kFirst - 1)},
        {"at the end in a lane", 12, std::uint16_t(kFirst + kCount)},
        {"below the first vertex in the tail", 38, 0},
        {"far past the end in the tail", 37, 0xFFFF},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint16_t> list = indices;
        if (c.position >= 0)
            list[std::size_t(c.position)] = c.index;
        ScopedLogCapture log;
        m_Device.draws.clear();
        // An exact fit for both meshes: 64 + 3 vertices and 39 + 3 indices.
        Begin(kPrimitiveTriangles, kCount + 3, 42);
        m_Device.DynamicBatchMesh(Translation(0.0f), &mesh, kFirst, kCount, list.data(), std::uint32_t(list.size()), 0);
        m_Device.DynamicBatchMesh(Translation(0.0f), &mesh, 0, 3, triangle, 3, 0);
        m_Device.EndDynamicBatch(0);
        ASSERT_EQ(m_Device.draws.size(), 1u) << c.name;
        std::vector<std::uint16_t> expected;
        if (c.position < 0)
        {
            // The first mesh is rebased to start at 0, and the triangle after it moves up by 64 to
            // 64, 65, 66. One bad index drops the whole first mesh, so the triangle then keeps 0,
            // 1, 2.
            for (std::uint16_t index : list)
                expected.push_back(std::uint16_t(index - kFirst));
            for (std::uint16_t index : triangle)
                expected.push_back(std::uint16_t(index + kCount));
        }
        else
            expected.assign(triangle, triangle + 3);
        EXPECT_EQ(m_Device.draws[0].indices, expected) << c.name;
        EXPECT_EQ(CountMessages(log, "outside its vertices"), c.position < 0 ? 0 : 1) << c.name;
    }
}

TEST_F(DynamicBatchingTest, AMeshThatDoesNotFitIsLeftOutAndReportedOnce)
{
    VertexData mesh;
    MakePositions(mesh, 3);
    const std::uint16_t triangle[3] = {0, 1, 2};
    ScopedLogCapture log;
    // The first mesh takes 3 of the 4 vertices; the second and third would each need 6 in total.
    // Both are dropped, with one message between them.
    Begin(kPrimitiveTriangles, 4, 12);
    m_Device.DynamicBatchMesh(Translation(0.0f), &mesh, 0, 3, triangle, 3, 0);
    m_Device.DynamicBatchMesh(Translation(1.0f), &mesh, 0, 3, triangle, 3, 0);
    m_Device.DynamicBatchMesh(Translation(2.0f), &mesh, 0, 3, triangle, 3, 0);
    m_Device.EndDynamicBatch(0);
    EXPECT_EQ(CountMessages(log, "does not fit"), 1);
    EXPECT_EQ(Counters().dynamicBatchedMeshes, 1u);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].VertexCount(), 3u);

    // Indices run out before vertices do.
    Begin(kPrimitiveTriangles, 30, 4);
    // Here 3 of 4 indices are used, so the second mesh fails on indices while 27 vertices are
    // still free.
    m_Device.DynamicBatchMesh(Translation(0.0f), &mesh, 0, 3, triangle, 3, 0);
    m_Device.DynamicBatchMesh(Translation(0.0f), &mesh, 0, 3, triangle, 3, 0);
    m_Device.EndDynamicBatch(0);
    // Counters and the log run on across both batches: one mesh and one message from each make 2.
    EXPECT_EQ(Counters().dynamicBatchedMeshes, 2u);
    EXPECT_EQ(CountMessages(log, "does not fit"), 2);
}

TEST(DynamicBatching, LayoutsAndMeshesThatMayBatch)
{
    struct Case
    {
        const char* name;
        int channel;
        std::uint8_t format;
        std::uint8_t dimension;
        bool expected;
    };
    // Position, normal and tangent are accepted here as floats or not at all, even where they fill
    // 4 bytes. The other channels pass when their size is a multiple of four: two halves take 4
    // bytes, but three halves take 6 and three bytes take 3.
    const Case cases[] = {
        {"float position", kShaderChannelVertex, kVertexFormatFloat, 3, true},
        {"half position", kShaderChannelVertex, kVertexFormatFloat16, 3, false},
        {"byte normal", kShaderChannelNormal, kVertexFormatByte, 4, false},
        {"half tangent", kShaderChannelTangent, kVertexFormatFloat16, 4, false},
        {"byte colour", kShaderChannelColor, kVertexFormatColor, 4, true},
        {"two half coordinates", kShaderChannelTexCoord1, kVertexFormatFloat16, 2, true},
        {"three half coordinates", kShaderChannelTexCoord1, kVertexFormatFloat16, 3, false},
        {"three byte coordinates", kShaderChannelTexCoord2, kVertexFormatByte, 3, false},
    };
    for (const Case& c : cases)
    {
        VertexChannelLayout layout{};
        layout.channels[c.channel] = ChannelInfo{0, 0, c.format, c.dimension};
        EXPECT_EQ(IsVertexLayoutBatchable(layout), c.expected) << c.name;
    }

    EXPECT_FALSE(CanDynamicBatchMesh(nullptr, 1));
    struct MeshCase
    {
        std::uint32_t vertices;
        std::uint32_t batchMask;
        bool expected;
    };
    // Two limits meet here: 300 vertices, and 900 vertices times channels in the mask. 225 * 4 is
    // exactly 900 and passes, 226 * 4 = 904 does not, and 301 fails even with a single channel.
    const MeshCase meshes[] = {{300, 0x3, true}, {301, 0x1, false}, {225, 0xF, true}, {226, 0xF, false}};
    for (const MeshCase& c : meshes)
    {
        VertexData data;
        // The data holds positions alone, so the channels counted are those of the batch mask, not
        // those of the mesh.
        MakePositions(data, c.vertices);
        EXPECT_EQ(CanDynamicBatchMesh(&data, c.batchMask), c.expected) << c.vertices << " " << c.batchMask;
    }
}
} // namespace
