// Lens flares on a capturing device: handles and the cameras' brightness
// arrays, fading on a stepped clock, what counts as visible (screen edges,
// far clip, occlusion rays), the quads of the elements (texture layouts,
// rotation, zoom, display-encoded colour), one draw per texture run, and a
// flare of more elements than one geometry record holds.

#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/LensFlareManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/EffectsTestDevice.h"
#include "Runtime/Camera/Tests/LightEffectsTestSupport.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Drives the lens flare manager through a fixture with a recording device, a camera that has a
// flare layer, and flare assets served from a static map. A test registers an asset, adds a flare
// at a position, usually steps the clock and calls Render, then reads either the camera's
// brightness for that handle or the recorded vertices and draws. In play mode brightness moves by
// the stepped time, so the fading tests step before rendering; the geometry tests leave play mode
// to reach full brightness in one render. The asset map, the ray caster and the play flag outlive
// a test, so the fixture resets them.
const std::string kErrorSource = TestShaderSource("Hidden/InternalErrorShader", TestPassSource());

// The flare assets of a test, by made-up instance id.
struct TestFlare
{
    std::vector<FlareElement> elements;
    std::int32_t texture = 0;
    // Layout 2 treats the whole texture as a single image, so a test that names no layout can use
    // image 0.
    std::int32_t layout = 2;
    bool useFog = false;
};
std::map<std::int32_t, TestFlare> s_Flares;
// The result points into the vector held by the map, so an asset must not be replaced or erased
// while a render still uses it. An unknown id returns false and leaves out untouched.
bool LookUpFlare(std::int32_t instanceID, FlareAssetData& out)
{
    auto it = s_Flares.find(instanceID);
    if (it == s_Flares.end())
        return false;
    out.elements = it->second.elements.data();
    out.elementCount = int(it->second.elements.size());
    out.texture = it->second.texture;
    out.textureLayout = it->second.layout;
    out.useFog = it->second.useFog;
    return true;
}

// Hits everything on layer 3 and remembers the last ray.
class FakeRaycast : public IRaycast
{
public:
    int CastSegmentsClosest(const dynamic_array<CastSegment>&, dynamic_array<CastSegmentHit>&, int, bool, int, int,
                            bool) override
    {
        return 0;
    }
    void CastSegmentsAny(dynamic_array<CastSegmentAny>&, Collider* const*, int) override {}
    bool Raycast(const Ray& ray, int layerMask, int, RaycastHit&, float maxDistance) override
    {
        lastRay = ray;
        lastDistance = maxDistance;
        // The answer depends on the mask alone, not on the ray. Ignoring ~(1u << 3) leaves layer 3
        // to be hit, which blocks the flare; ignoring ~0u leaves no layer, so the flare stays
        // visible.
        return (layerMask & (1 << 3)) != 0;
    }
    void RaycastAll(const Ray&, int, int, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) const override { return nullptr; }

    Ray lastRay;
    float lastDistance = 0.0f;
};

// Leaves rotate, zoom, fade and useLightColor at the defaults of FlareElement; a test that needs
// one sets it afterwards.
FlareElement Element(std::uint32_t image, float position, float size, const ColorRGBAf& color)
{
    FlareElement element;
    element.imageIndex = image;
    element.position = position;
    element.size = size;
    element.color = color;
    return element;
}

class LensFlareTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_World.Start(m_Device);
        ShadedCameraWorld::UseErrorShader(ShadedCameraWorld::NewShader(kErrorSource));
        SetFlareAssetLookup(&LookUpFlare);
        // The map is static, so entries of an earlier test would otherwise stop AddFlare from
        // supplying its default asset.
        s_Flares.clear();
        Shader* shader = ShadedCameraWorld::NewShader(TestShaderSource("Test/Flare", TestPassSource()));
        m_World.graphics->m_LensFlare.m_Shader = PPtr<Shader>(shader->GetInstanceID());
        m_Texture = MakeTexture(64);
        // The FlareLayer is what gives this camera a brightness array; without it Brightness would
        // dereference null.
        GameObject& gameObject = CreateGameObject("Camera", {"Transform", "Camera", "FlareLayer"});
        m_Camera = gameObject.QueryComponent<Camera>();
        // With 90 degrees the view reaches as far up as it is deep: 10 units at depth 10.
        m_Camera->SetFov(90.0f);
        m_Camera->SetFar(100.0f);
        // Render calls the flare pass directly and not through a full camera render, so the
        // current camera is set by hand.
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_World.WarmUpTime();
    }
    void TearDown() override
    {
        // The fake ray caster is a local of its test and is already gone here, so the global
        // pointer to it must be cleared.
        SetIRaycast(nullptr);
        SetIsPlaying(true);
        s_Flares.clear();
        m_World.Stop();
    }

    // Nothing is drawn into the texture. The tests need its size, for the half-texel inset of the
    // coordinates, and its ids, for lookup and binding.
    static RenderTexture* MakeTexture(int size)
    {
        auto* texture = ProduceObject<RenderTexture>();
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->FinishLoad(AwakeFromLoadMode::Default);
        return texture;
    }
    // A point flare of one element at the position, in white light.
    int AddFlare(const Vector3f& position, std::int32_t asset = 1, bool directional = false,
                 std::uint32_t ignoreLayers = ~0u, float brightness = 1.0f)
    {
        // Fills in a one-element asset only if the id is still free, so a test that wants its own
        // elements must store them before calling this.
        if (s_Flares.count(asset) == 0)
            s_Flares[asset] = TestFlare{{Element(0, 1.0f, 20.0f, ColorRGBAf(1, 1, 1, 1))}, m_Texture->GetInstanceID()};
        LensFlareManager& flares = GetLensFlareManager();
        const int handle = flares.AddFlare();
        // AddFlare only reserves the handle; this call gives it an asset, a place and a light. The
        // last argument is the fade speed, 3 per second.
        flares.UpdateFlare(handle, asset, position, directional, ColorRGBAf(1, 1, 1, 1), 1, ignoreLayers, brightness,
                           3.0f);
        return handle;
    }
    void Render()
    {
        CullResults results;
        RenderHalosAndFlares(*m_Camera, results, m_Context);
    }
    float Brightness(int handle) const
    {
        // The array is indexed by flare handle. It is null for a camera without an enabled flare
        // layer, so call this only for m_Camera while its layer is on.
        return (*GetLensFlareManager().GetCameraBrightness(*m_Camera))[std::size_t(handle)];
    }
    FlareVertex Vertex(std::size_t draw, std::size_t vertex) const
    {
        return m_Device.draws[draw].VertexAt<FlareVertex>(vertex);
    }

    // Declared before the world that is started on it, so that it is destroyed after it.
    EffectsTestDevice m_Device;
    ShadedCameraWorld m_World;
    RenderTexture* m_Texture = nullptr;
    Camera* m_Camera = nullptr;
    ShaderPassContext m_Context{kMemTempAlloc};
};

TEST_F(LensFlareTest, HandlesAndTheCamerasArrays)
{
    LensFlareManager& flares = GetLensFlareManager();
    GameObject& other = CreateGameObject("Other", {"Transform", "Camera", "FlareLayer"});
    const Camera& otherCamera = *other.QueryComponent<Camera>();
    Camera& plain = MakeTestCamera();
    // This camera has no FlareLayer, so the manager keeps no array for it.
    EXPECT_EQ(flares.GetCameraBrightness(plain), nullptr);

    EXPECT_EQ(AddFlare(Vector3f(0, 0, 10)), 0);
    EXPECT_EQ(AddFlare(Vector3f(0, 0, 10)), 1);
    const LensFlareEntry& fresh = flares.GetFlares()[0];
    EXPECT_EQ(fresh.fadeSpeed, 3.0f);
    EXPECT_EQ(fresh.inUse, 1);
    // Adding a flare grows the array of each camera with a flare layer, even one that has not
    // rendered yet.
    ASSERT_EQ(flares.GetCameraBrightness(otherCamera)->size(), 2u);

    m_World.Step(0.0625);
    Render();
    ASSERT_GT(Brightness(0), 0.0f);

    // A reused handle starts dark again in every camera.
    flares.RemoveFlare(0);
    EXPECT_EQ(flares.AddFlare(), 0);
    EXPECT_EQ(Brightness(0), 0.0f);
    EXPECT_EQ((*flares.GetCameraBrightness(otherCamera))[0], 0.0f);
    // Slot 0 is taken again and slot 1 was never freed, so the next handle extends the arrays to
    // three entries.
    EXPECT_EQ(flares.AddFlare(), 2);
    EXPECT_EQ(flares.GetCameraBrightness(otherCamera)->size(), 3u);

    // A disabled flare layer takes its camera's array away.
    static_cast<Behaviour*>(other.QueryComponentByClassID(FlareLayer::kClassID))->SetEnabled(false);
    EXPECT_EQ(flares.GetCameraBrightness(otherCamera), nullptr);
}

TEST_F(LensFlareTest, FadesInOverAThirdOfASecondAndOutAtHalfThatRate)
{
    const int handle = AddFlare(Vector3f(0, 0, 10));
    // A step adds 0.0625 x 3 = 0.1875. Five steps give 0.9375; the sixth would give 1.125 and is
    // clamped to 1. These values are exact in binary, which is why the test can compare with
    // EXPECT_EQ.
    const float in[] = {0.1875f, 0.375f, 0.5625f, 0.75f, 0.9375f, 1.0f, 1.0f};
    for (float expected : in)
    {
        m_World.Step(0.0625);
        Render();
        EXPECT_EQ(Brightness(handle), expected);
    }
    // Off screen now.
    GetLensFlareManager().UpdateFlare(handle, 1, Vector3f(100, 0, 10), false, ColorRGBAf(1, 1, 1, 1), 1, ~0u, 1.0f,
                                      3.0f);
    // Moving the flare keeps its brightness, so the fade starts from 1 and loses 0.0625 x 1.5 =
    // 0.09375 a step.
    const float out[] = {0.90625f, 0.8125f, 0.71875f};
    for (float expected : out)
    {
        m_World.Step(0.0625);
        Render();
        EXPECT_EQ(Brightness(handle), expected);
    }
}

TEST_F(LensFlareTest, WhatCountsAsVisible)
{
    m_Camera->SetOrthographic(true);
    // Puts the top edge at y = 5 and, as the cases expect, the left edge at x = -5. A light
    // exactly on an edge counts as off screen.
    m_Camera->SetOrthographicSize(5.0f);
    FakeRaycast raycast;
    struct Case
    {
        const char* name;
        Vector3f position;
        bool directional;
        std::uint32_t ignoreLayers;
        float farClip;
        bool raycaster;
        bool visible;
    };
    // For a directional flare the position holds a direction, so its length is not a distance to
    // compare with the far clip.
    const Case cases[] = {
        {"inside", {-4.9f, 0, 10}, false, ~0u, 100, true, true},
        {"on the left edge", {-5, 0, 10}, false, ~0u, 100, true, false},
        {"on the top edge", {0, 5, 10}, false, ~0u, 100, true, false},
        {"beyond the far clip", {0, 0, 10}, false, ~0u, 9, true, false},
        {"directional ignores the far clip", {0, 0, 1}, true, ~0u, 0.9f, true, true},
        {"behind geometry", {0, 0, 10}, false, ~(1u << 3), 100, true, false},
        {"no ray casts", {0, 0, 10}, false, ~(1u << 3), 100, false, true},
    };
    for (const Case& c : cases)
    {
        m_Camera->SetFar(c.farClip);
        SetIRaycast(c.raycaster ? &raycast : nullptr);
        // A fresh flare for each case starts at 0, so one step gives 0.1875 if visible and 0 if
        // not. Removing it at the end of the case frees handle 0 for the next.
        const int handle = AddFlare(c.position, 1, c.directional, c.ignoreLayers);
        m_World.Step(0.0625);
        Render();
        EXPECT_EQ(Brightness(handle), c.visible ? 0.1875f : 0.0f) << c.name;
        GetLensFlareManager().RemoveFlare(handle);
    }

    // The rays start at the camera: towards a point for exactly its distance,
    // against a directional light's direction for 10000 units.
    SetIRaycast(&raycast);
    m_Camera->SetFar(100.0f);
    AddFlare(Vector3f(0, 3, 4), 1, false, ~(1u << 3));
    Render();
    // From the origin to (0, 3, 4) is 5 units, so the unit direction has y = 3 / 5.
    EXPECT_NEAR(raycast.lastRay.direction.y, 0.6f, 1e-6f);
    EXPECT_NEAR(raycast.lastDistance, 5.0f, 1e-5f);
    GetLensFlareManager().RemoveFlare(0);
    AddFlare(Vector3f(0, 0, 1), 1, true, ~(1u << 3));
    Render();
    // The stored direction (0, 0, 1) is negated for the ray.
    EXPECT_NEAR(raycast.lastRay.direction.z, -1.0f, 1e-6f);
    EXPECT_EQ(raycast.lastDistance, 10000.0f);
}

TEST_F(LensFlareTest, ElementQuads)
{
    // Outside play mode a render fades a whole second: full brightness at once.
    SetIsPlaying(false);
    const float h = 1.0f / 128.0f;  // half a texel of the 64-pixel texture
    struct LayoutCase
    {
        int layout;
        std::uint32_t image;
        float left, right, top, bottom;
    };
    // Edges are fractions of the texture, with top and bottom measured downwards. Most are inset
    // by half a texel to keep filtering inside the image; the rows for images 0 and 2 of layout 1
    // expect no inset at their left and top edges. Layout 5 is a 4 x 4 grid: image 6 is column 2,
    // row 1, so it spans 0.5 to 0.75 across and 0.25 to 0.5 down.
    const LayoutCase layouts[] = {
        {0, 0, h, 1 - h, h, 0.5f - h},
        {0, 3, h, 0.5f - h, 0.75f + h, 1 - h},
        {0, 4, 0.5f + h, 1 - h, 0.75f + h, 1 - h},
        {1, 0, 0, 1 - h, 0, 0.5f - h},
        {1, 2, 0, 0.5f - h, 0.75f, 1 - h},
        {1, 5, 0.5f + h, 0.75f - h, 0.625f + h, 0.75f - h},
        {2, 0, h, 1 - h, h, 1 - h},
        {3, 3, 0.5f + h, 1 - h, 0.5f + h, 1 - h},
        {5, 6, 0.5f + h, 0.75f - h, 0.25f + h, 0.5f - h},
    };
    for (const LayoutCase& c : layouts)
    {
        s_Flares[1] = TestFlare{{Element(c.image, 1.0f, 20.0f, ColorRGBAf(1, 1, 1, 1))}, m_Texture->GetInstanceID(),
                                c.layout};
        const int handle = AddFlare(Vector3f(0, 0, 10));
        // The device keeps recording across renders, so old draws must go for index 0 to mean this
        // case.
        m_Device.draws.clear();
        Render();
        ASSERT_EQ(m_Device.draws.size(), 1u) << c.layout << " " << c.image;
        // Vertices 0 and 2 are opposite corners, top left and bottom right. V runs upwards, hence
        // 1 - top: for image 6 of layout 5 vertex 0 has v = 1 - 0.2578125 = 0.7421875.
        EXPECT_NEAR(Vertex(0, 0).uv[0], c.left, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(Vertex(0, 0).uv[1], 1 - c.top, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(Vertex(0, 2).uv[0], c.right, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(Vertex(0, 2).uv[1], 1 - c.bottom, 1e-6f) << c.layout << " " << c.image;
        GetLensFlareManager().RemoveFlare(handle);
    }

    // An off-centre light: the rotated element turns towards it; the zoomed
    // one shrinks with the intensity; colours are display-encoded.
    FlareElement rotated = Element(0, 1.0f, 20.0f, ColorRGBAf(1, 0.5f, 0.25f, 1));
    rotated.rotate = 1;
    FlareElement zoomed = Element(0, 1.0f, 20.0f, ColorRGBAf(1, 1, 1, 1));
    zoomed.zoom = 1;
    FlareElement lit = Element(0, 0.0f, 20.0f, ColorRGBAf(1, 1, 1, 1));
    lit.useLightColor = 1;
    lit.fade = 1;
    s_Flares[1] = TestFlare{{rotated, zoomed, lit}, m_Texture->GetInstanceID()};
    const int handle = AddFlare(Vector3f(3, 4, 10), 1, false, ~0u, 0.5f);
    // AddFlare passes white light, so a second update sets the red of 0.5 that the third element
    // should pick up.
    GetLensFlareManager().UpdateFlare(handle, 1, Vector3f(3, 4, 10), false, ColorRGBAf(0.5f, 1, 1, 1), 1, ~0u, 0.5f,
                                      3.0f);
    m_Device.draws.clear();
    Render();
    ASSERT_EQ(m_Device.draws.size(), 1u);
    // Four vertices for each element, in asset order: the rotated one starts at 0, the zoomed one
    // at 4 and the lit one at 8.
    ASSERT_EQ(m_Device.draws[0].VertexCount(), 12u);
    // Elements at position 1 sit on the view axis at the light's depth, wherever the light is on
    // screen.
    const Vector3f centre(0, 0, 10);
    // Half size 20 x depth x 0.01 = -2, turned by (0.6, 0.8) and widened by 1.4.
    const Vector3f corner = Vertex(0, 0).position - centre;
    // The light lies along (3, 4) / 5 = (0.6, 0.8) from the centre. The corner is 2 x 1.4 = 2.8
    // away, giving 2.8 x 0.6 = 1.68 and 2.8 x 0.8 = 2.24; unrotated it would be at (-2, 2).
    EXPECT_NEAR(corner.x, -1.68f, 1e-4f);
    EXPECT_NEAR(corner.y, 2.24f, 1e-4f);
    // Intensity 0.5 halves the zoomed element.
    EXPECT_NEAR(Vertex(0, 4).position.x - centre.x, -1.0f, 1e-4f);
    EXPECT_NEAR(Vertex(0, 4).position.y - centre.y, 1.0f, 1e-4f);
    // 0.5 is 188 of 255 on the display.
    EXPECT_EQ(Vertex(0, 0).color, ColorRGBA32(188, 94, 47, 188));
    // Only the intensity is encoded; the colours scale the result directly. Here the light's red
    // gives 188 x 0.5 = 94, and above the element's blue gives 188 x 0.25 = 47.
    EXPECT_EQ(Vertex(0, 8).color, ColorRGBA32(94, 188, 188, 188));
    // An element at position 0 sits on the light.
    EXPECT_NEAR((Vertex(0, 8).position + Vertex(0, 10).position).x * 0.5f, 3.0f, 1e-4f);
}

TEST_F(LensFlareTest, OneDrawPerTextureRunAndLargeFlaresSplit)
{
    // Full brightness in a single render, which the exact green at the end relies on.
    SetIsPlaying(false);
    // A different texture from the first two flares, so the third one has to start a new draw.
    RenderTexture* second = MakeTexture(32);
    s_Flares[1] = TestFlare{{Element(0, 1, 10, ColorRGBAf(1, 1, 1, 1)), Element(0, 0.5f, 10, ColorRGBAf(1, 1, 1, 1))},
                            m_Texture->GetInstanceID()};
    s_Flares[2] = TestFlare{{Element(0, 1, 10, ColorRGBAf(1, 1, 1, 1))}, m_Texture->GetInstanceID()};
    TestFlare large;
    large.texture = second->GetInstanceID();
    for (int i = 0; i < 70; ++i)
        large.elements.push_back(Element(0, float(i) / 70.0f, 10, ColorRGBAf(0, 1, 0, 1)));
    s_Flares[3] = large;
    // The two flares that share a texture are added next to each other, so their quads can form
    // one run.
    AddFlare(Vector3f(0, 0, 10), 1);
    AddFlare(Vector3f(1, 0, 10), 2);
    AddFlare(Vector3f(2, 0, 10), 3);
    Render();

    ASSERT_EQ(m_Device.jobs.size(), 1u);
    EXPECT_EQ(m_Device.jobs[0].topology, kPrimitiveQuads);
    // The first two flares have 3 elements, so 12 vertices. The large one needs 70 x 4 = 280,
    // split after 64 elements into 256 and 24.
    EXPECT_EQ(m_Device.jobs[0].vertexCounts, (std::vector<std::uint32_t>{12, 256, 24}));
    ASSERT_EQ(m_Device.draws.size(), 2u);
    // Six indices a quad: 3 x 6 = 18 here and 70 x 6 = 420 for the large flare, whose two records
    // are still one draw.
    EXPECT_EQ(m_Device.draws[0].range.indexCount, 18u);
    EXPECT_EQ(m_Device.draws[1].range.indexCount, 420u);
    // The second run's vertices follow directly after the 12 of the first.
    EXPECT_EQ(m_Device.draws[1].range.baseVertex - m_Device.draws[0].range.baseVertex, 12u);
    // Every element of the large flare was written, the last one too.
    EXPECT_EQ(m_Device.draws[1].VertexAt<FlareVertex>(279).color, ColorRGBA32(0, 255, 0, 255));
    const int id = ShaderPropertyID::Lookup("_FlareTexture");
    // The context is a member and outlives the render, so it still holds the texture of the last
    // run.
    const ShaderTextureRecord* bound = m_Context.properties.FindTexture(id);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->entry.texture, second->GetTextureID());
}

TEST_F(LensFlareTest, ACameraWithoutAFlareLayerDrawsNone)
{
    // Without this an empty draw list could simply mean that the flare had not faded in yet.
    SetIsPlaying(false);
    AddFlare(Vector3f(0, 0, 10));
    Camera& plain = MakeTestCamera();
    GetRenderManager().SetCurrentCamera(&plain);
    CullResults results;
    RenderHalosAndFlares(plain, results, m_Context);
    EXPECT_TRUE(m_Device.draws.empty());
}
} // namespace
