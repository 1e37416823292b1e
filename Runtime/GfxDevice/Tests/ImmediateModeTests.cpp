// Immediate mode and the immediate shapes on the recording device, through
// the dynamic vertex buffer and through the device's own vertex buffer.

#include "Runtime/GfxDevice/Tests/CapturingGfxDevice.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using CapturingDevice = CapturingGfxDevice;

// The vertices of a draw as immediate vertices.
std::vector<ImmediateVertexData> Vertices(const CapturedDraw& draw)
{
    // Copies every vertex out of the draw, so the result stays valid after the device's list of
    // draws is cleared.
    std::vector<ImmediateVertexData> vertices;
    for (std::size_t i = 0; i < draw.VertexCount(); ++i)
        vertices.push_back(draw.VertexAt<ImmediateVertexData>(i));
    return vertices;
}

// The test parameter. Each ImmediateModeTest runs once per value, and both paths must give the
// same result unless a test says otherwise.
enum class Path
{
    DynamicBuffer,
    OwnBuffer,
};

class ImmediateModeTest : public testing::TestWithParam<Path>
{
protected:
    void SetUp() override
    {
        // The caps are global, so the whole structure is saved and put back in TearDown.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().useDynamicVBOForImmediateMode = GetParam() == Path::DynamicBuffer;
        // Without native quads, both paths have to turn quads into triangles, which the quad test
        // relies on.
        GetGraphicsCaps().hasNativeQuads = false;
        // Created after the caps are set, so the chosen path is already in force during
        // construction.
        m_Device = std::make_unique<CapturingDevice>();
    }
    void TearDown() override
    {
        // The device goes first, so it is destroyed under the same caps it was used with.
        m_Device.reset();
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Leaves the strip open, so the caller can look at the draws before ImmediateEnd. Each x
    // equals the vertex's index, which lets a test tell from a position which vertex it is looking
    // at.
    void Strip(int vertexCount)
    {
        m_Device->ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
        for (int i = 0; i < vertexCount; ++i)
            m_Device->ImmediateVertex(float(i), 0.0f, 0.0f);
    }

    GraphicsCaps m_SavedCaps;
    std::unique_ptr<CapturingDevice> m_Device;
};

// A batch holds 768 strip vertices. When it is full it is drawn, and its last two vertices are
// carried into the next batch so that the strip goes on without a gap.
TEST_P(ImmediateModeTest, StripsContinueAcrossBatches)
{
    Strip(768);
    // The draw is there before ImmediateEnd: the 768th vertex itself triggers it.
    ASSERT_EQ(m_Device->draws.size(), 1u);
    EXPECT_EQ(m_Device->draws[0].range.topology, kPrimitiveTriangleStrip);
    ASSERT_EQ(Vertices(m_Device->draws[0]).size(), 768u);
    EXPECT_EQ(Vertices(m_Device->draws[0])[767].position[0], 767.0f);
    // Exactly 768: the carried pair alone is no triangle.
    m_Device->ImmediateEnd();
    EXPECT_EQ(m_Device->draws.size(), 1u);

    m_Device->draws.clear();
    // One vertex more than a batch: the second draw holds the carried 766 and 767 plus the new
    // 768, which is one triangle. The carried pair starts at an even index, so the alternating
    // winding of a strip is kept.
    Strip(769);
    m_Device->ImmediateEnd();
    ASSERT_EQ(m_Device->draws.size(), 2u);
    const std::vector<ImmediateVertexData> second = Vertices(m_Device->draws[1]);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].position[0], 766.0f);
    EXPECT_EQ(second[1].position[0], 767.0f);
    EXPECT_EQ(second[2].position[0], 768.0f);
}

TEST_P(ImmediateModeTest, AttributesAndIncompletePrimitives)
{
    m_Device->ImmediateVertex(1, 2, 3);  // nothing open: ignored
    // Two vertices make no triangle, so ending here must draw nothing.
    m_Device->ImmediateBegin(kPrimitiveTriangles, nullptr);
    m_Device->ImmediateVertex(0, 0, 0);
    m_Device->ImmediateVertex(1, 0, 0);
    m_Device->ImmediateEnd();
    EXPECT_TRUE(m_Device->draws.empty());

    m_Device->ImmediateBegin(kPrimitiveLines, nullptr);
    m_Device->ImmediateBegin(kPrimitivePoints, nullptr);  // already open: ignored
    m_Device->ImmediateColor(0.5f, 0.25f, 0.0f, 1.0f);
    // Sets all the units at once; the next call then replaces unit 2 only. Unit 3 therefore still
    // reads 1 in its first component below, while unit 2 reads 7.
    m_Device->ImmediateTexCoordAll(1, 2, 3);
    m_Device->ImmediateTexCoord(2, 7, 8, 9);
    m_Device->ImmediateTexCoord(4, 5, 5, 5);  // no fifth unit
    m_Device->ImmediateNormal(0, 1, 0);
    m_Device->ImmediateVertex(0, 0, 0);
    m_Device->ImmediateVertex(1, 1, 1);
    m_Device->ImmediateEnd();
    ASSERT_EQ(m_Device->draws.size(), 1u);
    // Still lines, which proves that the second begin did not replace the open primitive.
    EXPECT_EQ(m_Device->draws[0].range.topology, kPrimitiveLines);
    // The second vertex is examined because no attribute was set between the two, so it shows that
    // attributes persist from vertex to vertex.
    const ImmediateVertexData vertex = Vertices(m_Device->draws[0])[1];
    EXPECT_EQ(vertex.position[2], 1.0f);
    EXPECT_EQ(vertex.normal[1], 1.0f);
    EXPECT_EQ(vertex.color[1], 0.25f);
    EXPECT_EQ(vertex.texCoords[0][2], 3.0f);
    EXPECT_EQ(vertex.texCoords[2][0], 7.0f);
    EXPECT_EQ(vertex.texCoords[3][0], 1.0f);

    // A new primitive starts from the reset vertex: white, all else zero.
    m_Device->ImmediateBegin(kPrimitivePoints, nullptr);
    m_Device->ImmediateVertex(4, 4, 4);
    m_Device->ImmediateEnd();
    const ImmediateVertexData reset = Vertices(m_Device->draws.back())[0];
    EXPECT_EQ(reset.color[0], 1.0f);
    EXPECT_EQ(reset.normal[1], 0.0f);
    EXPECT_EQ(reset.texCoords[2][0], 0.0f);
}

// Eight vertices form two quads, and each quad becomes two triangles, or six indices, so one draw
// carries twelve.
TEST_P(ImmediateModeTest, QuadsAreDrawnAsIndexedTriangles)
{
    m_Device->ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 8; ++i)
        m_Device->ImmediateVertex(float(i), 0, 0);
    m_Device->ImmediateEnd();
    ASSERT_EQ(m_Device->draws.size(), 1u);
    const CapturedDraw& draw = m_Device->draws[0];
    EXPECT_EQ(draw.range.topology, kPrimitiveTriangles);
    ASSERT_EQ(draw.indices.size(), 12u);
    // Each quad's corners, in whichever order the path triangulates them,
    // cover the quad with two triangles of its own four vertices.
    for (std::size_t q = 0; q < 2; ++q)
        for (std::size_t k = 0; k < 6; ++k)
        {
            // x is the vertex's index, so the bounds tell which quad an index belongs to: 0 to 3
            // for the first and 4 to 7 for the second.
            const float x = Vertices(draw)[draw.indices[q * 6 + k]].position[0];
            EXPECT_GE(x, float(q * 4));
            EXPECT_LT(x, float(q * 4 + 4));
        }
    // The exact order is fixed for this path only. The second quad repeats the pattern 1, 2, 0, 2,
    // 3, 0 with 4 added to each index.
    if (GetParam() == Path::OwnBuffer)
    {
        const std::vector<std::uint16_t> expected = {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4};
        EXPECT_EQ(draw.indices, expected);
    }
}

TEST_P(ImmediateModeTest, Shapes)
{
    // Shape 0 is a box with four vertices for each of its six faces and six indices per face. The
    // last argument is half the edge length: around the centre (1, 2, 3) with 0.5, the first
    // corner is (1 + 0.5, 2 - 0.5, 3 - 0.5).
    m_Device->DrawImmediateShape(0, 1.0f, 2.0f, 3.0f, 0.5f);
    ASSERT_EQ(m_Device->draws.size(), 1u);
    EXPECT_EQ(Vertices(m_Device->draws[0]).size(), 24u);
    EXPECT_EQ(m_Device->draws[0].indices.size(), 36u);
    EXPECT_EQ(Vertices(m_Device->draws[0])[0].position[0], 1.5f);
    EXPECT_EQ(Vertices(m_Device->draws[0])[0].position[1], 1.5f);
    EXPECT_EQ(Vertices(m_Device->draws[0])[0].position[2], 2.5f);

    // Shape 1 is placed at the origin so that a corner's position is also its direction from the
    // centre, which the distance and winding checks below depend on.
    m_Device->DrawImmediateShape(1, 0.0f, 0.0f, 0.0f, 2.0f);
    ASSERT_EQ(m_Device->draws.size(), 2u);
    const std::vector<ImmediateVertexData> corners = Vertices(m_Device->draws[1]);
    // 36 triangles with three corners each. Asserted because the loop indexes all of them.
    ASSERT_EQ(corners.size(), 108u);
    for (std::size_t t = 0; t < 36; ++t)
    {
        const float* a = corners[t * 3].position;
        const float* b = corners[t * 3 + 1].position;
        const float* c = corners[t * 3 + 2].position;
        // Each corner lies at the same distance from the centre, about 2.517 for size 2, so the
        // shape scales with its size argument.
        for (const float* p : {a, b, c})
            EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.0f * 1.258408f, 0.01f) << t;
        // Counter-clockwise from outside: the face normal points away from the centre.
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of the two edges from a; swapping b and c would flip its sign and fail
        // the check below.
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        EXPECT_GT(n[0] * a[0] + n[1] * a[1] + n[2] * a[2], 0.0f) << t;
    }

    // An unknown shape number logs an error and adds no draw, so the count stays at two.
    ScopedLogCapture log;
    m_Device->DrawImmediateShape(2, 0, 0, 0, 1);
    EXPECT_TRUE(log.Contains("Unknown ImmediateShape"));
    EXPECT_EQ(m_Device->draws.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Paths, ImmediateModeTest, testing::Values(Path::DynamicBuffer, Path::OwnBuffer));

// When the caller passes no channel assignments, the device has to supply defaults that suit the
// numbering of the vertex inputs.
TEST(ImmediateMode, DefaultChannelsFollowTheInputNumbering)
{
    const GraphicsCaps saved = GetGraphicsCaps();
    struct Case
    {
        bool generic;
        // Indexed by source channel; the value is the input that the channel must feed.
        int inputs[7];
    };
    // Without generic inputs, channels 1 and 2 swap places and channels 3 to 6 move up by one.
    // With them, each channel is simply offset by 12, so channel 3 feeds input 15.
    const Case cases[] = {{false, {0, 2, 1, 4, 5, 6, 7}}, {true, {12, 13, 14, 15, 16, 17, 18}}};
    for (const Case& c : cases)
    {
        GetGraphicsCaps().usesGenericVertexInputs = c.generic;
        // A new device for each case, created after the flag is set, so nothing from the other
        // numbering can linger.
        CapturingDevice device;
        device.ImmediateBegin(kPrimitivePoints, nullptr);
        device.ImmediateVertex(0, 0, 0);
        device.ImmediateEnd();
        ASSERT_EQ(device.draws.size(), 1u);
        // Looks the binding up backwards, from input to channel: in the first case input 4 must
        // lead back to channel 3.
        for (int channel = 0; channel < 7; ++channel)
            EXPECT_EQ(device.draws[0].channels.GetSourceChannel(c.inputs[channel]), channel) << c.generic;
    }
    GetGraphicsCaps() = saved;
}
} // namespace
