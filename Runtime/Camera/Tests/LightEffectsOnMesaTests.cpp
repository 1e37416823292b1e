// Halos, lens flares and projectors on the OpenGL ES device over the real
// driver, each read back (glReadPixels, then through a PNG file) and compared
// with the image worked out here: halo squares and their fade under an
// orthographic camera at one unit a pixel, 65 halos in one draw, a flare's
// centred square once it has faded in, a projector's colour exactly
// where its frustum meets a receiver, and a point light's falloff texture
// as a forward-add pass sees it.
//
// Each test draws either halos or flares with a channel set of its own: the
// process-wide vertex formats keep the declarations of the device they first
// met, and every test has a device of its own.

#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightShaderSetup.h"
#include "Runtime/Camera/LensFlareManager.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/StandaloneRender.h"
#include "Runtime/Camera/Tests/LightEffectsTestSupport.h"
#include "Runtime/Camera/Tests/RendererTestSupport.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/ImageComparer.h"
#include "Tools/ShaderBaker/ShaderBaker.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Color = std::array<std::uint8_t, 4>;

// The vertex colour alone, over whatever is there.
const char* const kVertexColorShader = R"(Shader "Test/VertexColor" {
SubShader { Pass { ZTest Always ZWrite Off Cull Off
  Program "vp" { SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 tint;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; tint = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 tint;
out lowp vec4 fragColor;
void main() { fragColor = tint; }
#endif
" } }
  Program "fp" { SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 tint;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; tint = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 tint;
out lowp vec4 fragColor;
void main() { fragColor = tint; }
#endif
" } } } } })";

// _Color wherever the projector's coordinates fall inside [0, 1].
const char* const kProjectedColorShader = R"(Shader "Test/ProjectedColor" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Pass { ZTest Always ZWrite Off Cull Off
  Program "vp" { SubProgram "gles3 " { Bind "vertex" Vertex "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 orvan_Projector;
in highp vec4 in_POSITION0;
out highp vec4 projected;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; projected = orvan_Projector * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
in highp vec4 projected;
out lowp vec4 fragColor;
void main() {
    highp vec2 uv = projected.xy / projected.w;
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
        discard;
    fragColor = _Color;
}
#endif
" } }
  Program "fp" { SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 orvan_Projector;
in highp vec4 in_POSITION0;
out highp vec4 projected;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; projected = orvan_Projector * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
in highp vec4 projected;
out lowp vec4 fragColor;
void main() {
    highp vec2 uv = projected.xy / projected.w;
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
        discard;
    fragColor = _Color;
}
#endif
" } } } } })";

FrameImage Filled(int width, int height, Color color)
{
    FrameImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        std::copy(color.begin(), color.end(), image.rgba.begin() + std::ptrdiff_t(i));
    return image;
}

// Paints pixels [x, x + width) x [y, y + height), rows counted from the
// bottom as GL counts them, into a top-down image.
void Paint(FrameImage& image, int x, int y, int width, int height, Color color)
{
    for (int gy = y; gy < y + height; ++gy)
        for (int gx = x; gx < x + width; ++gx)
            std::copy(color.begin(), color.end(),
                      image.rgba.begin() + (std::ptrdiff_t(image.height - 1 - gy) * image.width + gx) * 4);
}

// The flare asset of the flare test, found by any id.
std::vector<FlareElement> s_FlareElements;
std::int32_t s_FlareTexture = 0;
bool LookUpFlare(std::int32_t, FlareAssetData& out)
{
    out.elements = s_FlareElements.data();
    out.elementCount = int(s_FlareElements.size());
    out.texture = s_FlareTexture;
    out.textureLayout = 2;
    return true;
}

// Every ray hits.
class BlockingRaycast : public IRaycast
{
public:
    int CastSegmentsClosest(const dynamic_array<CastSegment>&, dynamic_array<CastSegmentHit>&, int, bool, int, int,
                            bool) override
    {
        return 0;
    }
    void CastSegmentsAny(dynamic_array<CastSegmentAny>&, Collider* const*, int) override {}
    bool Raycast(const Ray&, int, int, RaycastHit&, float) override { return true; }
    void RaycastAll(const Ray&, int, int, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) const override { return nullptr; }
};

// A receiver that draws a quad of z = 5 between xMin and xMax (y from -30 to
// 30) with the channels of the pass the projector applied.
const ChannelAssignments* s_ReceiverChannels = nullptr;
class QuadReceiver : public TestRenderer
{
public:
    QuadReceiver(float left, float right) : TestRenderer(2), xMin(left), xMax(right)
    {
        bounds = AABB(Vector3f((left + right) * 0.5f, 0.0f, 5.0f), Vector3f((right - left) * 0.5f, 30.0f, 0.1f));
    }
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override
    {
        const std::uint32_t index = TestRenderer::FlattenToRenderNode(nodes, request);
        nodes[index].draw = &kRenderNodeDraw<&Draw>;
        return index;
    }
    static void Draw(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext&, int)
    {
        const auto& self = static_cast<const QuadReceiver&>(*queue.GetNode(nodeIndex).renderer);
        GfxDevice& device = *GetGfxDevice();
        const float positions[] = {self.xMin, -30, 5, self.xMax, -30, 5, self.xMin, 30, 5, self.xMax, 30, 5};
        const std::uint16_t indices[] = {0, 1, 2, 2, 1, 3};
        GfxBuffer* vertices = device.CreateVertexBuffer();
        GfxBuffer* indexBuffer = device.CreateIndexBuffer();
        device.UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
        device.UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);
        VertexChannelLayout layout;
        layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
        GfxVertexStream stream{vertices, 12};
        DrawBuffersRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), s_ReceiverChannels);
        device.DeleteBuffer(vertices);
        device.DeleteBuffer(indexBuffer);
    }
    float xMin;
    float xMax;
};

class LightEffectsOnMesa : public ShadersOnMesa
{
protected:
    void SetUp() override
    {
        ShadersOnMesa::SetUp();
        if (IsSkipped())
            return;
        m_World.Start(*device, m_Textures);
        CreateRenderSurfaceRegistry();
        if (GetGlobalShaderPassContext() == nullptr)
        {
            CreateGlobalShaderPassContext();
            m_MadeContext = true;
        }
        ShadedCameraWorld::UseErrorShader(BakeFile("Internal-ErrorShader.shader"));
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            SetIRaycast(nullptr);
            GetRenderManager().GetProjectors().clear();
            RenderTexture::SetActive(nullptr);
            m_World.Stop();
            if (m_MadeContext)
                DestroyGlobalShaderPassContext();
            DestroyRenderSurfaceRegistry();
        }
        ShadersOnMesa::TearDown();
    }

    static Shader* Bake(const std::string& source)
    {
        BakedShader baked;
        std::string reason;
        EXPECT_TRUE(BakeShaderSource(source, baked, &reason)) << reason;
        auto* shader = ProduceObject<Shader>();
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        EXPECT_TRUE(shader->IsSupported()) << baked.name;
        return shader;
    }
    static Shader* BakeFile(const char* file)
    {
        std::ifstream in(std::string(ORVAN_SHADER_SOURCES) + "/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return Bake(text.str());
    }

    RenderTexture* MakeTarget(int width, int height)
    {
        auto* texture = ProduceObject<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->FinishLoad(AwakeFromLoadMode::Default);
        return texture;
    }
    // A camera rendering into the target, cleared to black.
    Camera& TargetCamera(RenderTexture& target)
    {
        Camera& camera = MakeTestCamera();
        camera.SetTargetTexture(&target);
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 0));
        return camera;
    }
    // One stand-alone render of the camera into its target texture.
    static void RenderInto(Camera& camera) { StandaloneRender(camera, kRenderFlagSetTarget, nullptr, std::string()); }
    // The target's pixels through the device's glReadPixels (rows from the
    // bottom) and a PNG file, top row first.
    FrameImage ReadBack(RenderTexture& target, const std::string& name)
    {
        RenderTexture::SetActive(&target);
        const int width = target.GetDataWidth();
        const int height = target.GetDataHeight();
        std::vector<std::uint8_t> rows(std::size_t(width) * std::size_t(height) * 4);
        ImageReference readback(width, height, width * 4, TextureFormat::RGBA32, rows.data());
        EXPECT_TRUE(device->ReadbackImage(readback, 0, 0, width, height, 0, 0)) << name;
        FrameImage image = Filled(width, height, {0, 0, 0, 0});
        for (int y = 0; y < height; ++y)
            std::copy_n(rows.begin() + std::ptrdiff_t(y) * width * 4, width * 4,
                        image.rgba.begin() + std::ptrdiff_t(height - 1 - y) * width * 4);
        const std::string path = TestTempDir() + "/" + name + ".png";
        FrameImage read;
        EXPECT_TRUE(WritePNG(path, image) && ReadPNG(path, read)) << path;
        return read;
    }

    ShadedCameraWorld m_World;
    TextureClasses m_Textures = TextureClasses::StandIn;
    bool m_MadeContext = false;
};

TEST_F(LightEffectsOnMesa, HalosAreSquaresOfTheirSizeFadedByDepthInOneDraw)
{
    m_World.graphics->m_LightHalo.m_Shader = PPtr<Shader>(Bake(kVertexColorShader)->GetInstanceID());
    RenderTexture* target = MakeTarget(64, 64);
    Camera& camera = TargetCamera(*target);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(32.0f);  // one unit a pixel
    camera.SetCullingMask(~(1u << 5));

    struct Case
    {
        const char* name;
        float depth;  // size 4
        std::int32_t layerMask;
        Color drawn;  // none when alpha and colour are all 0
    };
    const Case cases[] = {
        {"halo-2s", 8.0f, 1, {200, 100, 50, 255}},
        {"halo-beyond", 12.0f, 1, {200, 100, 50, 255}},
        {"halo-1.5s", 6.0f, 1, {100, 50, 25, 128}},  // fade factor 129
        {"halo-skipped-layer", 8.0f, 1 << 5, {0, 0, 0, 0}},
    };
    HaloManager& halos = *GetHaloManager();
    for (const Case& c : cases)
    {
        const int handle = halos.AddHalo();
        halos.UpdateHalo(handle, Vector3f(0.0f, 0.0f, c.depth), ColorRGBA32(200, 100, 50, 255), c.layerMask, nullptr,
                         4.0f);
        RenderInto(camera);
        halos.RemoveHalo(handle);
        FrameImage expected = Filled(64, 64, {0, 0, 0, 0});
        Paint(expected, 28, 28, 8, 8, c.drawn);
        EXPECT_TRUE(ImagesEqual(ReadBack(*target, c.name), expected, c.name));
    }

    // 65 squares of side 2 on a grid of 4 units, the last one alone in its
    // job, all in one draw. Far away, so that each disc faces the view
    // almost squarely.
    camera.SetFar(2000.0f);
    camera.SetCullingMask(~0u);
    FrameImage grid = Filled(64, 64, {0, 0, 0, 0});
    for (int i = 0; i < 65; ++i)
    {
        const int column = i % 15;
        const int row = i / 15;
        halos.UpdateHalo(halos.AddHalo(), Vector3f(float(column * 4 - 28), float(row * 4 - 28), 1000.0f),
                         ColorRGBA32(255, 255, 255, 255), 1, nullptr, 1.0f);
        Paint(grid, column * 4 + 3, row * 4 + 3, 2, 2, {255, 255, 255, 255});
    }
    device->GetFrameStats().ResetFrameStats();
    RenderInto(camera);
    const GfxDeviceStats::Counters& counters = device->GetFrameStats().counters;
    EXPECT_EQ(counters.drawCalls, 1u);
    EXPECT_EQ(counters.vertices, 1365u);
    EXPECT_TRUE(ImagesEqual(ReadBack(*target, "halos65"), grid, "halos65"));
}


TEST_F(LightEffectsOnMesa, AFlareFadesInToItsSquareAndOutAgain)
{
    m_World.graphics->m_LensFlare.m_Shader = PPtr<Shader>(BakeFile("Internal-Flare.shader")->GetInstanceID());
    RenderTexture* white = MakeTarget(16, 16);
    RenderTexture::SetActive(white);
    const float whiteColor[4] = {1, 1, 1, 1};
    GraphicsHelper::Clear(kGfxClearAll, whiteColor, 1.0f, 0, *GetGlobalShaderPassContext());
    s_FlareTexture = white->GetInstanceID();
    FlareElement element;
    element.position = 1.0f;
    element.size = 20.0f;
    element.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    s_FlareElements = {element};
    SetFlareAssetLookup(&LookUpFlare);

    RenderTexture* target = MakeTarget(200, 200);
    Camera& camera = TargetCamera(*target);
    camera.SetFov(90.0f);
    AddComponentByName(camera.GetGameObject(), "FlareLayer");
    LensFlareManager& flares = GetLensFlareManager();
    const int handle = flares.AddFlare();
    flares.UpdateFlare(handle, 1, Vector3f(-3.0f, 2.0f, 10.0f), false, ColorRGBAf(1, 1, 1, 1), 1, ~0u, 1.0f, 3.0f);
    auto brightness = [&]() { return (*flares.GetCameraBrightness(camera))[std::size_t(handle)]; };

    m_World.WarmUpTime();
    // Five sixteenths of a second: not there yet.
    for (int frame = 0; frame < 5; ++frame)
    {
        m_World.Step(0.0625);
        RenderInto(camera);
    }
    EXPECT_EQ(brightness(), 0.9375f);
    FrameImage dim = ReadBack(*target, "flare-dim");
    const std::size_t centre = (std::size_t(100) * 200 + 100) * 4;
    EXPECT_LT(dim.rgba[centre], 255);
    EXPECT_GT(dim.rgba[centre], 200);

    // Past a third of a second: the centred 40 x 40 square in the element's colour.
    m_World.Step(0.0625);
    RenderInto(camera);
    EXPECT_EQ(brightness(), 1.0f);
    FrameImage expected = Filled(200, 200, {0, 0, 0, 0});
    Paint(expected, 80, 80, 40, 40, {255, 128, 64, 255});
    EXPECT_TRUE(ImagesEqual(ReadBack(*target, "flare"), expected, "flare"));

    // A light on the viewport's edge is off screen: out at half the rate.
    flares.UpdateFlare(handle, 1, Vector3f(-10.0f, 0.0f, 10.0f), false, ColorRGBAf(1, 1, 1, 1), 1, ~0u, 1.0f, 3.0f);
    m_World.Step(0.0625);
    RenderInto(camera);
    EXPECT_EQ(brightness(), 0.90625f);

    // Back on screen, but behind something.
    BlockingRaycast blocking;
    SetIRaycast(&blocking);
    flares.UpdateFlare(handle, 1, Vector3f(0.0f, 0.0f, 10.0f), false, ColorRGBAf(1, 1, 1, 1), 1, 0u, 1.0f, 3.0f);
    m_World.Step(0.0625);
    RenderInto(camera);
    EXPECT_EQ(brightness(), 0.8125f);

    // A reused handle starts dark and draws nothing until it fades in.
    SetIRaycast(nullptr);
    flares.RemoveFlare(handle);
    EXPECT_EQ(flares.AddFlare(), handle);
    EXPECT_EQ(brightness(), 0.0f);
    flares.UpdateFlare(handle, 1, Vector3f(0.0f, 0.0f, 10.0f), false, ColorRGBAf(1, 1, 1, 1), 1, ~0u, 1.0f, 3.0f);
    m_World.Step(0.0625);
    RenderInto(camera);
    EXPECT_EQ(brightness(), 0.1875f);
}

TEST_F(LightEffectsOnMesa, AProjectorColoursItsFrustumOnTheReceiver)
{
    Shader* shader = Bake(kProjectedColorShader);
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f));
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    s_ReceiverChannels = material->SetPass(0, context, 0);
    ASSERT_NE(s_ReceiverChannels, nullptr);

    GameObject& owner = CreateGameObject("Projector", {"Transform"});
    owner.QueryTransform()->SetPosition(Vector3f(8.0f, 4.0f, 0.0f));
    Projector projector;
    projector.gameObject = owner.GetInstanceID();
    projector.material = material->GetInstanceID();
    projector.orthographic = true;
    projector.orthographicSize = 2.0f;
    projector.aspectRatio = 1.5f;
    projector.nearClipPlane = 1.0f;
    projector.farClipPlane = 11.0f;
    projector.ignoreLayers = 1u << 7;
    GetRenderManager().GetProjectors()[3000] = &projector;

    RenderTexture* target = MakeTarget(64, 48);
    Camera& camera = TargetCamera(*target);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(24.0f);
    GetRenderManager().SetCurrentCamera(&camera);

    // Extracts the receivers as culling would and draws the projector's node.
    auto draw = [&](std::vector<QuadReceiver*> receivers, const std::string& name) {
        std::vector<RendererSceneEntry> entries;
        std::vector<std::int32_t> visible;
        for (QuadReceiver* receiver : receivers)
        {
            receiver->materials = {material->GetInstanceID()};
            entries.push_back(RendererSceneEntry{receiver, receiver->layer, -1, 0, 0, 0, 0, 0, 0});
            visible.push_back(std::int32_t(visible.size()));
        }
        RendererCullingList lists[kRendererListCount];
        VisibleIndexList visibleLists[kRendererListCount];
        lists[1] = {entries.data(), nullptr, int(entries.size())};
        visibleLists[1] = {visible.data(), int(visible.size())};
        RenderNodeQueue queue(kMemTempAlloc);
        FinishRenderNodeExtraction(ScheduleRenderNodeExtraction(queue, lists, visibleLists, nullptr, kExtractProjectors));
        const int references = material->GetSharedMaterialData()->GetRefCount();

        RenderTexture::SetActive(target);
        const float black[4] = {0, 0, 0, 0};
        GraphicsHelper::Clear(kGfxClearAll, black, 1.0f, 0, context);
        SetupRender(camera, context, ComputeCameraMatrices(camera), 0);
        for (int i = queue.GetNodeCount(); i < queue.size(); ++i)
            queue.GetNode(i).draw->single(queue, i, context, 0);
        const int extra = queue.GetExtraNodeCount();
        queue.Clear();
        EXPECT_EQ(material->GetSharedMaterialData()->GetRefCount(), references - int(receivers.size()) - extra);
        return std::make_pair(extra, ReadBack(*target, name));
    };

    // One receiver under the whole frustum: local x in [-3, 3], y in [-2, 2]
    // is world [5, 11] x [2, 6], pixels 37..42 and 26..29.
    QuadReceiver whole(-30.0f, 30.0f);
    auto [extra, image] = draw({&whole}, "projector");
    EXPECT_EQ(extra, 1);
    FrameImage expected = Filled(64, 48, {0, 0, 0, 0});
    Paint(expected, 37, 26, 6, 4, {0, 255, 255, 255});
    EXPECT_TRUE(ImagesEqual(image, expected, "projector"));

    // The right part of the frustum lies on a receiver of an ignored layer.
    QuadReceiver left(-30.0f, 8.0f);
    QuadReceiver right(8.0f, 30.0f);
    right.layer = 7;
    auto [splitExtra, split] = draw({&left, &right}, "projector-ignored");
    EXPECT_EQ(splitExtra, 1);
    FrameImage partial = Filled(64, 48, {0, 0, 0, 0});
    Paint(partial, 37, 26, 3, 4, {0, 255, 255, 255});
    EXPECT_TRUE(ImagesEqual(split, partial, "projector-ignored"));

    // Nothing under the frustum: no node, and the material keeps its count.
    QuadReceiver away(-30.0f, -20.0f);
    auto [awayExtra, empty] = draw({&away}, "projector-none");
    EXPECT_EQ(awayExtra, 0);
    EXPECT_TRUE(ImagesEqual(empty, Filled(64, 48, {0, 0, 0, 0}), "projector-none"));
}
// The light texture at the squared distance the light matrix gives, times
// the light colour, on a quad whose clip-space corners stand for world
// points (-4, -4, 0)..(4, 4, 0). CHANNEL is the channel the falloff samples in.
const char* const kLightFalloffShader = R"(Shader "Test/LightFalloff" {
SubShader { Pass { ZTest Always ZWrite Off Cull Off
  Program "vp" { SubProgram "gles3 " { Bind "vertex" Vertex "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
out highp vec4 world;
void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); world = vec4(in_POSITION0.xy * 4.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightColor0;
uniform highp sampler2D _LightTexture0;
in highp vec4 world;
out highp vec4 fragColor;
void main() {
    highp vec3 l = (_LightMatrix0 * world).xyz;
    fragColor = texture(_LightTexture0, vec2(dot(l, l), 0.5)).CHANNEL * _LightColor0;
}
#endif
" } }
  Program "fp" { SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
out highp vec4 world;
void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); world = vec4(in_POSITION0.xy * 4.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightColor0;
uniform highp sampler2D _LightTexture0;
in highp vec4 world;
out highp vec4 fragColor;
void main() {
    highp vec3 l = (_LightMatrix0 * world).xyz;
    fragColor = texture(_LightTexture0, vec2(dot(l, l), 0.5)).CHANNEL * _LightColor0;
}
#endif
" } } } } })";

// The falloff texture as a clamped bilinear sampler reads it at x, from the
// texel values its format can hold.
float SampleFalloff(float x, bool sixteenBit)
{
    const float levels = sixteenBit ? 65535.0f : 255.0f;
    auto texel = [&](int i) {
        i = std::clamp(i, 0, 1023);
        return std::floor(LightAttenuateNormalized(float(i) / 1024.0f) * levels + 0.5f) / levels;
    };
    const float t = std::clamp(x, 0.0f, 1.0f) * 1024.0f - 0.5f;
    const float base = std::floor(t);
    const float f = t - base;
    return texel(int(base)) * (1.0f - f) + texel(int(base) + 1) * f;
}

// With the real textures, for the light falloff texture made in code.
class ForwardLightOnMesa : public LightEffectsOnMesa
{
protected:
    ForwardLightOnMesa() { m_Textures = TextureClasses::Engine; }
};

TEST_F(ForwardLightOnMesa, APointLightShadesByItsFalloffTexture)
{
    InitializeBuiltinTextures();
    Texture2D* falloff = GetAttenuationTexture();
    ASSERT_NE(falloff, nullptr);
    const bool sixteenBit = falloff->GetTextureFormat() == TextureFormat::R16;
    // Both formats the falloff may take (8-bit alpha, 16-bit red) carry the
    // alpha swizzle of their device format: the falloff samples as alpha.
    std::string source = kLightFalloffShader;
    for (std::size_t at = source.find("CHANNEL"); at != std::string::npos; at = source.find("CHANNEL"))
        source.replace(at, 7, "a");
    Material* material = Material::CreateMaterial(Bake(source), 0);

    SharedLightData& light = *NewThreadSharedObject<SharedLightData>(kMemVertexData);
    light.m_Type = kLightPoint;
    light.m_Range = 3.0f;
    light.m_Intensity = 1.0f;
    light.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    const Vector3f position(1.0f, -0.5f, 0.0f);
    light.m_LocalToWorld.SetTranslate(position);
    light.m_WorldToLocal.SetTranslate(-position);
    PrecalcLightShaderBlock(light, 0);

    ShaderPassContext& context = *GetGlobalShaderPassContext();
    SetupForwardAddLight(light, context.keywords, context.properties, nullptr, nullptr, falloff, 0.5f);
    RenderTexture* target = MakeTarget(64, 64);
    RenderTexture::SetActive(target);
    const float black[4] = {0, 0, 0, 0};
    GraphicsHelper::Clear(kGfxClearAll, black, 1.0f, 0, context);
    DrawClipSpaceQuad(*device, material->SetPass(0, context, 0), true);
    const FrameImage actual = ReadBack(*target, "forward-add-point");

    // Pixel centres, rows from the top, as world points on the quad.
    FrameImage expected = Filled(64, 64, {0, 0, 0, 0});
    const float* color = light.m_ShaderBlock.color;
    int worst = 0;
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 64; ++column)
        {
            const float wx = ((float(column) + 0.5f) / 32.0f - 1.0f) * 4.0f;
            const float wy = ((float(63 - row) + 0.5f) / 32.0f - 1.0f) * 4.0f;
            const float dx = (wx - position.x) / light.m_Range;
            const float dy = (wy - position.y) / light.m_Range;
            const float value = SampleFalloff(dx * dx + dy * dy, sixteenBit) * 0.5f;
            const std::size_t at = (std::size_t(row) * 64 + std::size_t(column)) * 4;
            for (int c = 0; c < 4; ++c)
            {
                expected.rgba[at + std::size_t(c)] =
                    std::uint8_t(std::lround(std::clamp(value * color[c], 0.0f, 1.0f) * 255.0f));
                worst = std::max(worst, std::abs(int(actual.rgba[at + std::size_t(c)]) -
                                                 int(expected.rgba[at + std::size_t(c)])));
            }
        }
    // The centre is lit, a corner past the range is dark.
    EXPECT_GT(expected.rgba[(std::size_t(36) * 64 + 40) * 4], 100);
    EXPECT_EQ(expected.rgba[0], 0);
    EXPECT_LE(worst, 2);
    if (worst > 2)
    {
        EXPECT_TRUE(ImagesEqual(actual, expected, "forward-add-point"));
    }
    light.ReleaseRecord();
    ForgetBuiltinTextures();
}
} // namespace
