// Halos on a capturing device: handles, which halos draw and how they fade,
// the batches of the geometry jobs, the disc's basis when the camera looks
// straight down, and the cases where nothing draws.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/EffectsTestDevice.h"
#include "Runtime/Camera/Tests/LightEffectsTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const std::string kErrorSource = TestShaderSource("Hidden/InternalErrorShader", TestPassSource());

// Held at file scope because the colour space source is a plain function pointer with no object to
// carry state. SetUp puts it back to gamma, so the test that switches to linear does not affect
// the next one.
int s_ColorSpace = kGammaColorSpace;
bool TestColorSpace(int& out)
{
    out = s_ColorSpace;
    return true;
}
bool AnySupported(int)
{
    return true;
}

class HaloTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_World.Start(m_Device);
        ShadedCameraWorld::UseErrorShader(ShadedCameraWorld::NewShader(kErrorSource));
        s_ColorSpace = kGammaColorSpace;
        SetColorSpaceSource(&TestColorSpace, &AnySupported);
        m_Shader = ShadedCameraWorld::NewShader(TestShaderSource("Test/Halo", TestPassSource()));
        // The settings refer to the shader by instance ID, so the shader has to exist before this
        // line; an ID of 0 stands for no shader.
        m_World.graphics->m_LightHalo.m_Shader = PPtr<Shader>(m_Shader->GetInstanceID());
        m_Camera = &MakeTestCamera();
        // RenderHalos receives cull results, a pass context and a matrix, none of which is given
        // the camera's culling mask here. The camera is therefore made current before a test
        // renders.
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        SetColorSpaceSource(nullptr, nullptr);
        m_World.Stop();
    }

    // A halo straight ahead at distance d.
    int AddHalo(float distance, ColorRGBA32 color = ColorRGBA32(200, 100, 50, 255), float size = 1.0f,
                std::int32_t layerMask = 1)
    {
        HaloManager& halos = *GetHaloManager();
        const int handle = halos.AddHalo();
        // A new record starts opaque black with size 1 and layer mask 1, so this one update
        // supplies the rest. With the default size of 1, a distance of 2 or more keeps the stored
        // colour and a distance below 1 drops the halo.
        halos.UpdateHalo(handle, Vector3f(0.0f, 0.0f, distance), color, layerMask, nullptr, size);
        return handle;
    }
    void Render(Shader* replacement = nullptr)
    {
        CullResults results;
        results.replacementShader = replacement;
        GetHaloManager()->RenderHalos(results, m_Context, m_Camera->GetWorldToCameraMatrix());
    }
    // Halo i of the single draw.
    HaloVertex Vertex(int halo, int vertex) const
    {
        // Halos lie back to back in the vertex data, 21 vertices each, so vertex 0 of halo 2 is
        // element 42. Reading the latest draw lets a test render twice without clearing and still
        // see the second result.
        return m_Device.draws.back().VertexAt<HaloVertex>(std::size_t(halo * kHaloVertexCount + vertex));
    }

    EffectsTestDevice m_Device;
    ShadedCameraWorld m_World;
    Shader* m_Shader = nullptr;
    Camera* m_Camera = nullptr;
    ShaderPassContext m_Context{kMemTempAlloc};
};

// A new handle is one more than that of the last record in the list, or 1 when the list is empty.
// Handles can thus be reissued after the last halo goes, while a gap in the middle stays open.
TEST_F(HaloTest, HandlesFollowTheLastRecord)
{
    HaloManager& halos = *GetHaloManager();
    EXPECT_EQ(halos.AddHalo(), 1);
    EXPECT_EQ(halos.AddHalo(), 2);
    EXPECT_EQ(halos.AddHalo(), 3);
    const Halo fresh = halos.GetHalos()[2];
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1);

    // With 3 gone the last record is 2, so the next handle is 3 again.
    halos.RemoveHalo(3);
    EXPECT_EQ(halos.AddHalo(), 3);
    // Removing 2 leaves the records 1 and 3. The remove and the update for 17, a handle no record
    // has, must leave both as they are, which the count and the unchanged size of 1 confirm.
    halos.RemoveHalo(2);
    halos.RemoveHalo(17);
    halos.UpdateHalo(17, Vector3f(1.0f, 2.0f, 3.0f), ColorRGBA32(1, 2, 3, 4), 2, nullptr, 5.0f);
    ASSERT_EQ(halos.GetHalos().size(), 2u);
    EXPECT_EQ(halos.GetHalos()[0].handle, 1);
    EXPECT_EQ(halos.GetHalos()[1].handle, 3);
    EXPECT_EQ(halos.GetHalos()[1].size, 1.0f);
    EXPECT_EQ(halos.AddHalo(), 4);
}

// The fade runs over one halo size, from distance s to 2s. At 1.5 the factor is 129, and 200 x 129
// / 256 = 100.8 is stored as 100, while alpha 255 becomes 128. At factor 1 each channel rounds
// down to 0, yet the halo still takes its place in the draw, which is why three halos are counted.
TEST_F(HaloTest, DepthAndLayerDecideWhatDrawsAndHowFaded)
{
    // Clears bit 5 and leaves the others set: halos with the default layer mask of 1 pass through
    // bit 0, whereas the last one has bit 5 alone and is left out.
    m_Camera->SetCullingMask(~(1u << 5));
    AddHalo(2.0f);                                          // at -2s: as stored
    AddHalo(1.0f);                                          // at -s: fade factor 1
    AddHalo(1.5f);                                          // halfway: factor 129
    AddHalo(0.9f);                                          // its near edge behind the camera
    AddHalo(3.0f, ColorRGBA32(9, 9, 9, 9), 1.0f, 1 << 5);  // a layer the camera does not render
    Render();

    ASSERT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].range.topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(m_Device.draws[0].range.vertexCount, 3u * kHaloVertexCount);
    EXPECT_EQ(Vertex(0, 0).color, ColorRGBA32(200, 100, 50, 255));
    EXPECT_EQ(Vertex(1, 0).color, ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(Vertex(2, 0).color, ColorRGBA32(100, 50, 25, 128));
    for (int v = 1; v < kHaloVertexCount; ++v)
        EXPECT_EQ(Vertex(2, v).color, Vertex(2, 0).color) << v;

    // In linear space the faded colour is decoded from gamma; alpha stays.
    s_ColorSpace = kLinearColorSpace;
    SetColorSpaceSource(&TestColorSpace, &AnySupported);
    Render();
    const ColorRGBA32 linear = Vertex(2, 0).color;
    // The input is the already faded 100, not the stored 200, which fixes the order: fade first,
    // then decode. Decoding 200 first and fading afterwards would give a brighter red.
    EXPECT_EQ(linear.r, ConvertToColorRGBA32(ColorRGBAf(GammaToLinearSpace(100 / 255.0f), 0, 0, 0)).r);
    EXPECT_EQ(linear.a, 128);
}

// Geometry is split into batches of at most 64 halos, or 64 x 21 = 1344 vertices, but the batches
// go out as one job submission and end up in one draw. For 130 halos that makes 64 + 64 + 2, hence
// 1344, 1344 and 42.
TEST_F(HaloTest, SixtyFourHalosAJob)
{
    struct Case
    {
        int halos;
        std::vector<std::uint32_t> jobs;
    };
    const Case cases[] = {{1, {21}}, {64, {1344}}, {65, {1344, 21}}, {130, {1344, 1344, 42}}};
    for (const Case& c : cases)
    {
        // The manager keeps its halos between cases, so they are removed by handle from the back.
        // The list is read afresh on each turn because the removal changes it.
        while (!GetHaloManager()->GetHalos().empty())
            GetHaloManager()->RemoveHalo(GetHaloManager()->GetHalos().back().handle);
        // Each halo gets its own depth, so the last one can be told from the rest, and all lie
        // beyond twice their size, where none fades or drops out. The check below reads vertex 2,
        // the first rim point, because the centre vertices are shifted in depth.
        for (int i = 0; i < c.halos; ++i)
            AddHalo(3.0f + float(i) * 0.01f);
        // The device keeps adding to these lists, so they are emptied to make the counts below
        // belong to this case alone.
        m_Device.jobs.clear();
        m_Device.draws.clear();
        Render();
        ASSERT_EQ(m_Device.jobs.size(), 1u) << c.halos;
        EXPECT_EQ(m_Device.jobs[0].topology, kPrimitiveTriangleStrip);
        EXPECT_EQ(m_Device.jobs[0].vertexCounts, c.jobs) << c.halos;
        ASSERT_EQ(m_Device.draws.size(), 1u);
        EXPECT_EQ(m_Device.draws[0].range.vertexCount, std::uint32_t(kHaloVertexCount * c.halos));
        // The last halo's vertices landed after every earlier batch's.
        EXPECT_NEAR(Vertex(c.halos - 1, 2).position.z, 3.0f + float(c.halos - 1) * 0.01f, 1e-4f);
    }
}

// From straight above, the direction to the camera is parallel to the y axis and its cross product
// with a y up hint is zero. Without another hint the disc would collapse into a point or a line.
// The halo sits at the origin, so the length of a vertex position is its distance from the halo.
TEST_F(HaloTest, ACameraStraightAboveStillSeesAFullDisc)
{
    Camera& above = MakeTestCamera(Vector3f(0.0f, 10.0f, 0.0f), true);
    GetRenderManager().SetCurrentCamera(&above);
    HaloManager& halos = *GetHaloManager();
    const int handle = halos.AddHalo();
    halos.UpdateHalo(handle, Vector3f(0.0f, 0.0f, 0.0f), ColorRGBA32(255, 255, 255, 255), 1, nullptr, 2.0f);
    CullResults results;
    halos.RenderHalos(results, m_Context, above.GetWorldToCameraMatrix());

    ASSERT_EQ(m_Device.draws.size(), 1u);
    // The centre is pushed a third of the size towards the ground.
    EXPECT_NEAR(Vertex(0, 0).position.y, -0.666f, 1e-4f);
    int sides = 0;
    int corners = 0;
    for (int i = 0; i < 8; ++i)
    {
        // Rim points sit at the even offsets 2, 4 ... 16 of the strip, with a centre vertex
        // between neighbours.
        const Vector3f rim = Vertex(0, 2 + 2 * i).position;
        EXPECT_NEAR(rim.y, 0.0f, 1e-5f) << i;
        const float distance = Magnitude(rim);
        // The rim is the outline of a square: four side midpoints at distance 2, the size, and
        // four corners at 2 x 1.414 = 2.83. Counting both kinds avoids depending on which axis the
        // fallback picks.
        sides += std::fabs(distance - 2.0f) < 1e-4f ? 1 : 0;
        corners += std::fabs(distance - 2.0f * std::sqrt(2.0f)) < 1e-4f ? 1 : 0;
    }
    EXPECT_EQ(sides, 4);
    EXPECT_EQ(corners, 4);
}

// One halo's strip in plain steps: the disc faces the camera (up hint y,
// else x), its centre is pushed a third of the size towards the camera, and
// the strip runs C C R0 C R1 ... C R7 C R0 C C around the eight rim points.
std::vector<HaloVertex> ExpectedDisc(const Vector3f& camera, const Vector3f& p, float s, ColorRGBA32 color)
{
    // Points from the halo to the camera. The centre is found by subtracting a part of it, so it
    // moves away from the viewer: with the camera at height 10 and a halo of size 2 at the origin,
    // its y becomes -0.666.
    const Vector3f forward = Normalize(camera - p);
    Vector3f side = Cross(Vector3f(0.0f, 1.0f, 0.0f), forward);
    if (Magnitude(side) < 1e-5f)
        side = Cross(Vector3f(1.0f, 0.0f, 0.0f), forward);
    // The size is the half width of the square, so opposite sides are 2s apart. Both axes use the
    // normalised side vector, whose raw length shrinks as the view nears the up hint.
    const Vector3f right = Normalize(side) * s;
    const Vector3f up = Cross(forward, Normalize(side)) * s;
    const Vector3f c = p - forward * (0.333f * s);
    const HaloVertex centre{c, color, {0.5f, 0.5f}};
    const HaloVertex rim[8] = {{p - right, color, {0.0f, 0.5f}},      {p - right - up, color, {0.0f, 0.0f}},
                               {p - up, color, {0.5f, 0.0f}},         {p + right - up, color, {1.0f, 0.0f}},
                               {p + right, color, {1.0f, 0.5f}},      {p + right + up, color, {1.0f, 1.0f}},
                               {p + up, color, {0.5f, 1.0f}},         {p - right + up, color, {0.0f, 1.0f}}};
    // The count is 1 + 9 x 2 + 2 = 21 vertices. The ninth turn repeats rim point 0 to close the
    // disc. The doubled centres at both ends yield triangles without area, so the strips of
    // neighbouring halos can follow each other in one draw with nothing visible between them.
    std::vector<HaloVertex> strip{centre};
    for (int i = 0; i < 9; ++i)
    {
        strip.push_back(centre);
        strip.push_back(rim[i % 8]);
    }
    strip.push_back(centre);
    strip.push_back(centre);
    return strip;
}

TEST_F(HaloTest, EachDiscIsOneStripAroundItsCentreFacingTheCamera)
{
    // Seen from above, so that one halo, straight below, falls back to the
    // other up hint; seven halos make a batch of one full group of four and
    // a part one.
    const Vector3f camera(0.0f, 10.0f, 0.0f);
    Camera& above = MakeTestCamera(camera, true);
    GetRenderManager().SetCurrentCamera(&above);
    const Vector3f positions[] = {{1.0f, 0.0f, 2.0f},  {-3.0f, 0.5f, 1.0f}, {2.0f, -1.0f, -2.0f}, {0.5f, 0.0f, 0.5f},
                                  {-1.0f, 0.0f, -4.0f}, {0.0f, 0.0f, 0.0f},  {4.0f, 1.0f, 3.0f}};
    HaloManager& halos = *GetHaloManager();
    int i = 0;
    for (const Vector3f& position : positions)
    {
        const int handle = halos.AddHalo();
        // Colour and size differ per halo, so a value taken from a neighbour in the same group of
        // four would show. The camera is far enough away that no colour fades: the last halo is 9
        // below it, and twice its size is 5.
        halos.UpdateHalo(handle, position, ColorRGBA32(std::uint8_t(10 * i), 20, 30, 255), 1, nullptr,
                         1.0f + 0.25f * float(i));
        ++i;
    }
    CullResults results;
    halos.RenderHalos(results, m_Context, above.GetWorldToCameraMatrix());

    ASSERT_EQ(m_Device.draws.size(), 1u);
    ASSERT_EQ(m_Device.draws[0].range.vertexCount, std::uint32_t(7 * kHaloVertexCount));
    for (int h = 0; h < 7; ++h)
    {
        const std::vector<HaloVertex> expected = ExpectedDisc(camera, positions[h], 1.0f + 0.25f * float(h),
                                                              ColorRGBA32(std::uint8_t(10 * h), 20, 30, 255));
        for (int v = 0; v < kHaloVertexCount; ++v)
        {
            const HaloVertex actual = Vertex(h, v);
            const HaloVertex& want = expected[std::size_t(v)];
            EXPECT_NEAR(actual.position.x, want.position.x, 1e-4f) << h << " " << v;
            EXPECT_NEAR(actual.position.y, want.position.y, 1e-4f) << h << " " << v;
            EXPECT_NEAR(actual.position.z, want.position.z, 1e-4f) << h << " " << v;
            EXPECT_EQ(actual.color, want.color) << h << " " << v;
            EXPECT_EQ(actual.uv[0], want.uv[0]) << h << " " << v;
            EXPECT_EQ(actual.uv[1], want.uv[1]) << h << " " << v;
        }
    }
}

// Each case spoils one condition while a halo that would otherwise draw is present. No geometry
// job may be started either, so the check for a usable shader has to come before the batches are
// set up.
TEST_F(HaloTest, NothingDrawsWithoutAUsableShader)
{
    AddHalo(3.0f);
    struct Case
    {
        const char* name;
        int mode;
        Shader* shader;
        Shader* replacement;
        const char* log;
    };
    Shader* noPass = ShadedCameraWorld::NewShader(TestShaderSource("Test/NoPass", ""));
    const Case cases[] = {
        {"feature off", 0, m_Shader, nullptr, nullptr},
        {"no shader", 1, nullptr, nullptr, nullptr},
        {"replacement shader", 1, m_Shader, m_Shader, nullptr},
        {"no pass", 1, noPass, nullptr, "This custom render path shader needs to have at least 1 passes."},
    };
    for (const Case& c : cases)
    {
        // Mode and shader are both written for each case, so nothing carries over from the one
        // before.
        m_World.graphics->m_LightHalo.m_Mode = c.mode;
        m_World.graphics->m_LightHalo.m_Shader = PPtr<Shader>(c.shader != nullptr ? c.shader->GetInstanceID() : 0);
        m_Device.jobs.clear();
        m_Device.draws.clear();
        // Created anew per case, so a message logged by one case cannot satisfy another. Cases
        // with a null text do not check the log.
        ScopedLogCapture log;
        Render(c.replacement);
        EXPECT_TRUE(m_Device.jobs.empty()) << c.name;
        EXPECT_TRUE(m_Device.draws.empty()) << c.name;
        if (c.log != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.log)) << c.name;
        }
    }
}
} // namespace
