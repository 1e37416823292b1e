// The forward loop on the OpenGL ES device over the real driver: a camera's
// walk draws a cube made in code with a lit material (a base pass for the
// main light and the ambient, an additive pass per extra light), read back
// through a PNG and compared with the image the test works out; two
// overlapping alpha quads blend back to front.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/RenderLoops/Skybox.h"
#include "Runtime/RenderLoops/Tests/MesaTestShapes.h"
#include "Runtime/RenderLoops/Tests/SpotOnGround.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Tests/Support/CommandRecorder.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace CameraOnMesaSupport;
using namespace render_loop_tests;

namespace
{
// Lambert lighting: the base pass adds the ambient SH and the main light,
// the additive pass each further light. Each pass names its program twice (vertex
// and fragment), with the same text.
#define LIT_VERTEX \
    "#ifdef VERTEX\n" \
    "uniform highp mat4 glstate_matrix_mvp;\n" \
    "uniform highp mat4 _Object2World;\n" \
    "in highp vec4 in_POSITION0;\n" \
    "in highp vec3 in_NORMAL0;\n" \
    "out highp vec3 normal;\n" \
    "void main() {\n" \
    "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n" \
    "    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);\n" \
    "}\n" \
    "#endif\n"
#define LIT_BASE_FRAGMENT \
    "#ifdef FRAGMENT\n" \
    "uniform highp vec4 _Color;\n" \
    "uniform highp vec4 _WorldSpaceLightPos0;\n" \
    "uniform highp vec4 _LightColor0;\n" \
    "uniform highp vec4 orvan_SHAr;\n" \
    "uniform highp vec4 orvan_SHAg;\n" \
    "uniform highp vec4 orvan_SHAb;\n" \
    "uniform highp vec4 orvan_SHBr;\n" \
    "uniform highp vec4 orvan_SHBg;\n" \
    "uniform highp vec4 orvan_SHBb;\n" \
    "uniform highp vec4 orvan_SHC;\n" \
    "uniform highp vec4 orvan_ColorSpaceGrey;\n" \
    "in highp vec3 normal;\n" \
    "out highp vec4 fragColor;\n" \
    "highp vec3 AmbientInActiveSpace(highp vec3 c) {\n" \
    "    if (orvan_ColorSpaceGrey.r < 0.3) return c;\n" \
    "    c = max(c, vec3(0.0));\n" \
    "    return mix(12.92 * c, 1.055 * pow(c, vec3(0.4166667)) - 0.055, step(vec3(0.0031308), c));\n" \
    "}\n" \
    "void main() {\n" \
    "    highp vec3 n = normalize(normal);\n" \
    "    highp vec4 n1 = vec4(n, 1.0);\n" \
    "    highp vec3 ambient = vec3(dot(orvan_SHAr, n1), dot(orvan_SHAg, n1), dot(orvan_SHAb, n1));\n" \
    "    highp vec4 b = n.xyzz * n.yzzx;\n" \
    "    ambient += vec3(dot(orvan_SHBr, b), dot(orvan_SHBg, b), dot(orvan_SHBb, b));\n" \
    "    ambient += orvan_SHC.rgb * (n.x * n.x - n.y * n.y);\n" \
    "    ambient = AmbientInActiveSpace(ambient);\n" \
    "    highp float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));\n" \
    "    fragColor = vec4(_Color.rgb * (ambient + d * _LightColor0.rgb), 1.0);\n" \
    "}\n" \
    "#endif\n"
#define LIT_ADD_FRAGMENT \
    "#ifdef FRAGMENT\n" \
    "uniform highp vec4 _Color;\n" \
    "uniform highp vec4 _WorldSpaceLightPos0;\n" \
    "uniform highp vec4 _LightColor0;\n" \
    "in highp vec3 normal;\n" \
    "out highp vec4 fragColor;\n" \
    "void main() {\n" \
    "    highp float d = max(0.0, dot(normalize(normal), _WorldSpaceLightPos0.xyz));\n" \
    "    fragColor = vec4(_Color.rgb * d * _LightColor0.rgb, 0.0);\n" \
    "}\n" \
    "#endif\n"

constexpr const char* kLitShader = R"shader(Shader "Test/Lit" {
  Properties { _Color ("Albedo", Color) = (1, 1, 1, 1) }
SubShader {
  Pass {
    Tags { "LightMode" = "ForwardBase" }
    ZTest LEqual Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
)shader" LIT_VERTEX LIT_BASE_FRAGMENT R"shader(" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
)shader" LIT_VERTEX LIT_BASE_FRAGMENT R"shader(" }
    }
  }
  Pass {
    Tags { "LightMode" = "ForwardAdd" }
    ZTest LEqual ZWrite Off Cull Off Blend One One
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
)shader" LIT_VERTEX LIT_ADD_FRAGMENT R"shader(" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
)shader" LIT_VERTEX LIT_ADD_FRAGMENT R"shader(" }
    }
  }
}
Fallback Off
}
)shader";

// One colour from "_Color", blended over what is there by its alpha.
constexpr const char* kAlphaShader = R"shader(Shader "Test/Alpha" {
  Properties { _Color ("Main Color", Color) = (1, 1, 1, 1) }
SubShader {
  Tags { "Queue" = "Transparent" }
  Pass {
    ZTest LEqual ZWrite Off Cull Off Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
" }
    }
  }
}
Fallback Off
}
)shader";

class ForwardLoopOnMesa : public CameraOnMesa
{
protected:
    void SetUp() override
    {
        CameraOnMesa::SetUp();
        if (IsSkipped())
            return;
        if (GetLightManager() == nullptr)
        {
            InitializeLightManager();
            m_MadeLightManager = true;
        }
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            GetRendererScene().GetGlobalIntermediateRenderers().Clear(0);
            if (m_SetRenderSettings)
                SetGlobalManager(ManagerContext::kRenderSettings, nullptr);
        }
        CameraOnMesa::TearDown();
        if (m_MadeLightManager)
            CleanupLightManager();
    }

    static Camera& MakeOrthographicCamera()
    {
        GameObject& gameObject = CreateGameObject("Camera", {"Transform", "Camera"});
        Camera& camera = *gameObject.QueryComponent<Camera>();
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(6.0f);
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
        return camera;
    }

    // A directional light turned about x by angle (radians): it shines along
    // (0, -sin, cos), so a face looking at the camera gets N.L = cos.
    static Light& MakeDirectionalLight(float angle, const ColorRGBAf& color, float intensity)
    {
        GameObject& gameObject = CreateGameObject("Light", {"Transform", "Light"});
        gameObject.QueryComponent<Transform>()->SetRotation(
            Quaternionf(std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)));
        Light& light = *gameObject.QueryComponent<Light>();
        SharedLightData& data = light.GetWritableSharedData();
        data.m_Type = kLightDirectional;
        data.m_RenderMode = 1;
        light.SetColor(color);
        light.SetIntensity(intensity);
        light.OnTransformChanged();
        light.Precalc();
        return light;
    }

    // Renders every camera into the back buffer and reads it back.
    FrameImage RenderFrame()
    {
        device->BeginFrame();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(RectInt{0, 0, GetShellScreenWidth(), GetShellScreenHeight()});
        // A sky box camera leaves the colour as it was.
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        GetRenderManager().RenderCameras(0);
        device->FinishRendering();
        FrameImage screen = ReadShellBackBuffer();
        device->EndFrame();
        return screen;
    }

    bool m_MadeLightManager = false;
    bool m_SetRenderSettings = false;
};

std::uint8_t ToByte(float value)
{
    return std::uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

int WorstDifference(const FrameImage& a, const FrameImage& b)
{
    if (a.rgba.size() != b.rgba.size())
        return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return worst;
}
} // namespace

// The first lit frame: the clear colour around the cube's front face, and
// inside it albedo x (ambient + N.L1 c1 + N.L2 c2) from the base pass and
// one additive pass.
TEST_F(ForwardLoopOnMesa, ALitCubeFaceOnShowsAmbientPlusBothLights)
{
    ASSERT_EQ(GetShellScreenWidth(), 64);
    ASSERT_EQ(GetShellScreenHeight(), 48);
    MakeOrthographicCamera();
    RenderSettings* settings = ProduceObject<RenderSettings>();
    if (GetRenderSettingsPointer() != settings)
    {
        SetGlobalManager(ManagerContext::kRenderSettings, settings);
        m_SetRenderSettings = true;
    }
    settings->m_AmbientMode = RenderSettings::kAmbientFlat;
    settings->m_AmbientSkyColor = ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f);
    settings->UpdateAmbientProbe();
    // The main light is the brighter one; the second is important, so it is
    // drawn per pixel by the additive pass.
    const float angle1 = 1.0471976f;  // N.L = 0.5
    const float angle2 = 0.0f;        // N.L = 1
    const ColorRGBAf color1(0.8f, 0.6f, 0.4f, 1.0f);
    const ColorRGBAf color2(0.1f, 0.2f, 0.3f, 1.0f);
    MakeDirectionalLight(angle1, color1, 1.0f);
    MakeDirectionalLight(angle2, color2, 0.5f);

    Material* material = Material::CreateMaterial(Bake(kLitShader), 0);
    const ColorRGBAf albedo(0.9f, 0.7f, 0.5f, 1.0f);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), albedo);
    // A cube of side 2 five units ahead: its front face covers pixels 28..35
    // by 20..27 at four pixels per unit.
    Matrix4x4f world;
    world.SetTRS(Vector3f(0.0f, 0.0f, 5.0f), Quaternionf::identity, Vector3f(2.0f, 2.0f, 2.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(new ShapeRenderer(world, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), material->GetInstanceID(), &DrawCubeNode));

    const FrameImage screen = RenderFrame();

    // The ambient is what the SH of the scene's ambient probe gives for the
    // normal (0, 0, -1).
    LightProbeSnapshot snapshot;
    TakeLightProbeSnapshot(snapshot, nullptr, GetRenderSettingsPointer());
    float sh[7][4];
    ComputeSHVectors(snapshot.ambient, sh);
    EXPECT_GT(sh[0][3], 0.01f);
    float inside[3];
    for (int c = 0; c < 3; ++c)
    {
        // The probe is linear; the lights are in the active (gamma) space.
        const float ambient = LinearToGammaSpace(sh[c][3] - sh[c][2] + sh[3 + c][2] * 1.0f);
        const float light = 0.5f * color1[c] * 1.0f + 1.0f * color2[c] * 0.5f;
        inside[c] = albedo[c] * (ambient + light);
    }
    FrameImage expected = Filled(64, 48, {ToByte(0.2f), ToByte(0.4f), ToByte(0.6f), 255});
    Paint(expected, 28, 20, 8, 8, {ToByte(inside[0]), ToByte(inside[1]), ToByte(inside[2]), 255});
    const std::string path = TestTempDir() + "/forward-lit-cube.png";
    FrameImage read;
    ASSERT_TRUE(WritePNG(path, screen) && ReadPNG(path, read));
    const int worst = WorstDifference(read, expected);
    EXPECT_LE(worst, 2);
    if (worst > 2)
    {
        EXPECT_TRUE(ImagesEqual(read, expected, "forward-lit-cube"));
    }
}

// A renderer with baked lightmap 0 in its node: LIGHTMAP_ON, the lightmap in
// its built-in slot and the decode values, or magenta without them.
#define LIGHTMAPPED_VERTEX \
    "#ifdef VERTEX\n" \
    "uniform highp mat4 glstate_matrix_mvp;\n" \
    "in highp vec4 in_POSITION0;\n" \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n" \
    "#endif\n"
#define LIGHTMAPPED_OFF LIGHTMAPPED_VERTEX \
    "#ifdef FRAGMENT\n" \
    "out highp vec4 fragColor;\n" \
    "void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n" \
    "#endif\n"
#define LIGHTMAPPED_ON LIGHTMAPPED_VERTEX \
    "#ifdef FRAGMENT\n" \
    "uniform highp sampler2D orvan_Lightmap;\n" \
    "uniform highp vec4 orvan_Lightmap_HDR;\n" \
    "out highp vec4 fragColor;\n" \
    "void main() { fragColor = vec4(texture(orvan_Lightmap, vec2(0.5)).rgb * orvan_Lightmap_HDR.x, 1.0); }\n" \
    "#endif\n"
constexpr const char* kLightmappedShader = R"shader(Shader "Test/Lightmapped" {
SubShader {
  Pass {
    Tags { "LightMode" = "ForwardBase" }
    ZTest LEqual Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex "#version 300 es
)shader" LIGHTMAPPED_OFF R"shader(" }
      SubProgram "gles3 " { Keywords { "LIGHTMAP_ON" } Bind "vertex" Vertex "#version 300 es
)shader" LIGHTMAPPED_ON R"shader(" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
)shader" LIGHTMAPPED_OFF R"shader(" }
      SubProgram "gles3 " { Keywords { "LIGHTMAP_ON" } "#version 300 es
)shader" LIGHTMAPPED_ON R"shader(" }
    }
  }
}
Fallback Off
}
)shader";

// A shape whose node names baked lightmap 0.
class LightmappedShape final : public IntermediateRenderer
{
public:
    LightmappedShape(const Matrix4x4f& worldMatrix, std::int32_t material)
        : IntermediateRenderer(kRendererCanvasBatch)
    {
        Initialize(worldMatrix, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), material, 0, 0, 0);
    }
    void ReleaseSourceData() override {}
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override
    {
        const std::uint32_t index = IntermediateRenderer::FlattenToRenderNode(nodes, request);
        nodes[index].draw = &kRenderNodeDraw<&DrawCubeNode>;
        nodes[index].rendererData.lightmapIndex = 0;
        return index;
    }
};

TEST_F(ForwardLoopOnMesa, ALightmappedCubeShowsItsLightmapTexel)
{
    MakeOrthographicCamera();
    Texture2D* lightmap = ProduceObject<Texture2D>();
    ASSERT_TRUE(lightmap->InitTexture(2, 2, TextureFormat::RGBA32, 0, 1, 1, nullptr));
    const std::vector<ColorRGBA32> texels(4, ColorRGBA32(153, 102, 51, 255));
    ASSERT_TRUE(lightmap->SetPixelsFromColor32(0, texels.data(), std::int64_t(texels.size())));
    lightmap->Apply(false, false);
    LightmapSettings* settings = ProduceObject<LightmapSettings>();
    const bool setManager = GetLightmapSettingsOrNull() == nullptr;
    if (setManager)
        SetGlobalManager(ManagerContext::kLightmapSettings, settings);
    LightmapSettings& active = *GetLightmapSettingsOrNull();
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(lightmap->GetInstanceID());
    active.GetLightmaps().push_back(data);
    active.RebuildLightmapTextureIDs();

    Material* material = Material::CreateMaterial(Bake(kLightmappedShader), 0);
    Matrix4x4f world;
    world.SetTRS(Vector3f(0.0f, 0.0f, 5.0f), Quaternionf::identity, Vector3f(2.0f, 2.0f, 2.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(new LightmappedShape(world, material->GetInstanceID()));
    const FrameImage screen = RenderFrame();
    active.GetLightmaps().clear();
    active.RebuildLightmapTextureIDs();
    if (setManager)
        SetGlobalManager(ManagerContext::kLightmapSettings, nullptr);

    // The face covers pixels 28..35 by 20..27; the decode of a plain texture
    // multiplies by 1.
    const std::size_t at = (std::size_t(24) * std::size_t(screen.width) + 32) * 4;
    EXPECT_NEAR(int(screen.rgba[at]), 153, 1);
    EXPECT_NEAR(int(screen.rgba[at + 1]), 102, 1);
    EXPECT_NEAR(int(screen.rgba[at + 2]), 51, 1);
}

// The demo's lit shader under a 40-degree spot four units over a ground
// that fills the view: the additive pass lights the cone's disc and nothing
// beyond it (the scissor rectangle alone reaches well past the cone), and a
// cookie shuts its half of the disc. The main light grazes the ground, so
// only the spot lights it.
class ForwardSpotOnMesa : public ForwardLoopOnMesa, public testing::WithParamInterface<SpotCookie>
{
};

TEST_P(ForwardSpotOnMesa, LightsTheConesDiscThroughItsCookie)
{
    Camera& camera = MakeOrthographicCamera();
    camera.SetOrthographicSize(2.0f);  // 12 pixels per unit
    RenderSettings* settings = ProduceObject<RenderSettings>();
    if (GetRenderSettingsPointer() != settings)
    {
        SetGlobalManager(ManagerContext::kRenderSettings, settings);
        m_SetRenderSettings = true;
    }
    settings->m_AmbientMode = RenderSettings::kAmbientFlat;
    settings->m_AmbientSkyColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    settings->UpdateAmbientProbe();
    MakeDirectionalLight(1.5707964f, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    Texture2D* cookie = MakeSpotCookie(GetParam());
    ASSERT_TRUE(GetParam() == SpotCookie::kOpen || cookie != nullptr);
    MakeSpotOverGround(5.0f, cookie);

    Material* material = Material::CreateMaterial(BakeFile("Demo-Lit.shader"), 0);
    Matrix4x4f world;
    world.SetTRS(Vector3f(0.0f, 0.0f, 5.05f), Quaternionf::identity, Vector3f(8.0f, 6.0f, 0.1f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(
        new ShapeRenderer(world, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), material->GetInstanceID(),
                          &DrawCubeNode));
    const FrameImage screen = RenderFrame();
    const std::string path = TestTempDir() + "/forward-spot.png";
    FrameImage read;
    ASSERT_TRUE(WritePNG(path, screen) && ReadPNG(path, read));

    const DiscReport report = CheckSpotDisc(read, 12.0f, GetParam(), 0);
    EXPECT_GT(report.litInside, 100);
    EXPECT_EQ(report.darkInside, 0) << report.first << "; see " << path;
    EXPECT_EQ(report.litOutside, 0) << report.first << "; see " << path;
}

INSTANTIATE_TEST_SUITE_P(Cookies, ForwardSpotOnMesa, testing::Values(SpotCookie::kOpen, SpotCookie::kRightHalf));

// Two overlapping transparent quads: the farther drawn first, the nearer
// blended over it, whatever order they were added in.
TEST_F(ForwardLoopOnMesa, OverlappingAlphaQuadsBlendBackToFront)
{
    Camera& camera = MakeOrthographicCamera();
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    Shader* shader = Bake(kAlphaShader);
    Material* nearMaterial = Material::CreateMaterial(shader, 0);
    nearMaterial->SetColor(ShaderPropertyID::Lookup("_Color"), ColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f));
    Material* farMaterial = Material::CreateMaterial(shader, 0);
    farMaterial->SetColor(ShaderPropertyID::Lookup("_Color"), ColorRGBAf(0.0f, 0.0f, 1.0f, 0.5f));
    const Vector3f ahead(0.0f, 0.0f, 1.0f);
    // The near quad over units (-2, -2)..(2, 2), the far one (0, 0)..(4, 4).
    GetRendererScene().GetGlobalIntermediateRenderers().Add(
        new QuadCanvasBatch(QuadMatrix(Vector3f(-2, -2, 3), Vector3f(4, 0, 0), Vector3f(0, 4, 0), ahead),
                            nearMaterial->GetInstanceID()));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(
        new QuadCanvasBatch(QuadMatrix(Vector3f(0, 0, 6), Vector3f(4, 0, 0), Vector3f(0, 4, 0), ahead),
                            farMaterial->GetInstanceID()));

    const FrameImage screen = RenderFrame();

    // Pixels: near (24..39, 16..31), far (32..47, 24..39).
    FrameImage expected = Filled(64, 48, {0, 0, 0, 255});
    const std::uint8_t half = ToByte(0.5f);
    const std::uint8_t quarter = ToByte(0.25f);
    Paint(expected, 32, 24, 16, 16, {0, 0, half, 255});
    Paint(expected, 24, 16, 16, 16, {half, 0, 0, 255});
    Paint(expected, 32, 24, 8, 8, {half, 0, quarter, 255});
    int worst = 0;
    for (std::size_t i = 0; i < screen.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(screen.rgba[i + std::size_t(c)]) - int(expected.rgba[i + std::size_t(c)])));
    EXPECT_LE(worst, 1);
    if (worst > 1)
    {
        EXPECT_TRUE(ImagesEqual(screen, expected, "alpha-quads"));
    }
}

// The player's first frame of the demo data folder (Tests/Demo/demo.json): an
// orthographic camera of size 6 at the origin, a cube of side 2 five units
// ahead seen face-on with the "Demo/Lit" material, a main directional light
// turned 60 degrees about x and an important second one looking straight
// ahead, flat ambient. The frame is the main screen's back buffer, written
// as a PNG by the player and compared here with the image worked out from
// those values; pixels within one of the square's edges are skipped.
TEST(PlayerFirstFrameOnMesa, TheDemoCubeIsLitByAmbientAndBothLights)
{
    const std::string folder = TestTempDir() + "/demo-first-frame";
    const std::string command = std::string("\"") + ORVAN_PLAYER_PATH + "\" -datafolder \"" + ORVAN_DEMO_DATA +
                                "\" -frames 1 -framefolder \"" + folder + "\" -app-home \"" + folder +
                                "-home\" > \"" + folder + ".log\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << folder << ".log";
    FrameImage frame;
    ASSERT_TRUE(ReadPNG(folder + "/frame-0.png", frame));
    ASSERT_GT(frame.width, 0);

    // What the demo data holds.
    const float background[3] = {0.2f, 0.4f, 0.6f};
    const float albedo[3] = {0.9f, 0.7f, 0.5f};
    const float ambientGamma[3] = {0.3f, 0.2f, 0.1f};
    const float main[3] = {0.8f, 0.6f, 0.4f};  // intensity 1, N.L = cos 60
    const float fill[3] = {0.1f, 0.2f, 0.3f};  // intensity 0.5, N.L = 1
    std::uint8_t inside[3], outside[3];
    for (int c = 0; c < 3; ++c)
    {
        // The ambient probe holds the flat colour in linear space, whatever the
        // colour space; the lights are in the active space (the demo keeps the
        // default, gamma), where the ambient is added as the colour given.
        const float ambient = LinearToGammaSpace(GammaToLinearSpace(ambientGamma[c]));
        inside[c] = ToByte(albedo[c] * (ambient + 0.5f * main[c] + 0.5f * fill[c]));
        outside[c] = ToByte(background[c]);
    }

    // Six units above and below the centre fill the height.
    const float pixelsPerUnit = float(frame.height) / 12.0f;
    const float left = float(frame.width) * 0.5f - pixelsPerUnit;
    const float right = float(frame.width) * 0.5f + pixelsPerUnit;
    const float top = float(frame.height) * 0.5f - pixelsPerUnit;
    const float bottom = float(frame.height) * 0.5f + pixelsPerUnit;
    int worst = 0;
    int insideCount = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const float px = float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            const float edge = std::min({std::fabs(px - left), std::fabs(px - right), std::fabs(py - top),
                                         std::fabs(py - bottom)});
            const bool inX = px > left && px < right;
            const bool inY = py > top && py < bottom;
            if (edge <= 1.0f)
                continue;
            const std::uint8_t* expected = inX && inY ? inside : outside;
            insideCount += inX && inY ? 1 : 0;
            const std::size_t at = (std::size_t(y) * std::size_t(frame.width) + std::size_t(x)) * 4;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(frame.rgba[at + std::size_t(c)]) - int(expected[c])));
        }
    EXPECT_GT(insideCount, 0);
    EXPECT_LE(worst, 2) << "inside expected " << int(inside[0]) << " " << int(inside[1]) << " " << int(inside[2]);
}

// A data folder of another name plays its own scene: here the demo's, copied
// beside an empty "Data" folder that start-up used to read instead. A folder
// without the managers file is refused before the player starts.
TEST(PlayerFirstFrameOnMesa, ADataFolderOfAnotherNamePlaysItsOwnScene)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TestTempDir()) / "renamed-data-folder";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root / "Data");
    fs::copy(ORVAN_DEMO_DATA, root / "Played", fs::copy_options::recursive);
    const auto run = [&](const fs::path& data, const std::string& name) {
        const std::string command = std::string("\"") + ORVAN_PLAYER_PATH + "\" -datafolder \"" + data.string() +
                                    "\" -frames 1 -framefolder \"" + (root / name).string() + "\" -app-home \"" +
                                    (root / "home").string() + "\" > \"" + (root / (name + ".log")).string() +
                                    "\" 2>&1";
        return std::system(command.c_str());
    };

    ASSERT_EQ(run(root / "Played", "played"), 0) << "see " << (root / "played.log");
    FrameImage frame;
    ASSERT_TRUE(ReadPNG((root / "played" / "frame-0.png").string(), frame));
    ASSERT_GT(frame.width, 0);
    // The demo cube fills the centre; the background is (0.2, 0.4, 0.6).
    const std::size_t centre = (std::size_t(frame.height / 2) * std::size_t(frame.width) + std::size_t(frame.width / 2)) * 4;
    EXPECT_GT(int(frame.rgba[centre]), int(frame.rgba[centre + 2])) << "the centre shows the background, not the cube";

    EXPECT_NE(run(root / "Data", "refused"), 0);
    std::ifstream log(root / "refused.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("is not a player data folder"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(root / "refused" / "frame-0.png"));
}

namespace
{
// One pass per face, each in its own colour, or (with five passes) a
// sphere that every pass adds 25/255 to.
std::string SkyShader(int passes, bool sphere)
{
    static const char* const kFaceColors[6] = {"1.0, 0.0, 0.0", "0.0, 1.0, 0.0", "0.0, 0.0, 1.0",
                                               "1.0, 1.0, 0.0", "1.0, 0.0, 1.0", "0.0, 1.0, 1.0"};
    std::string text = "Shader \"Test/Sky\" {\nSubShader {\n";
    for (int i = 0; i < passes; ++i)
    {
        const std::string color = sphere ? "0.09803922, 0.09803922, 0.09803922" : kFaceColors[i];
        const std::string program = "\"#version 300 es\n#ifdef VERTEX\nuniform highp mat4 glstate_matrix_mvp;\n"
                                    "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = glstate_matrix_mvp * "
                                    "in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 fragColor;\nvoid main() "
                                    "{ fragColor = vec4(" +
                                    color + ", 1.0); }\n#endif\n\"";
        text += std::string("  Pass { ZWrite Off Cull Off ") + (sphere ? "Blend One One " : "") +
                "Program \"vp\" { SubProgram \"gles3 \" { Bind \"vertex\" Vertex " + program +
                " } } Program \"fp\" { SubProgram \"gles3 \" { " + program + " } } }\n";
    }
    return text + "}\nFallback Off\n}\n";
}

class SkyboxOnMesa : public ForwardLoopOnMesa
{
protected:
    // The buffers belong to this test's device.
    void TearDown() override
    {
        if (!IsSkipped())
            ReleaseSkyboxBuffers();
        ForwardLoopOnMesa::TearDown();
    }

    // A perspective camera at the origin looking along +z that clears with
    // the material as its sky box.
    Camera& MakeSkyCamera(Material& material)
    {
        RenderSettings* settings = ProduceObject<RenderSettings>();
        if (GetRenderSettingsPointer() != settings)
        {
            SetGlobalManager(ManagerContext::kRenderSettings, settings);
            m_SetRenderSettings = true;
        }
        settings->m_SkyboxMaterial = PPtr<Material>(material.GetInstanceID());
        GameObject& gameObject = CreateGameObject("Camera", {"Transform", "Camera"});
        Camera& camera = *gameObject.QueryComponent<Camera>();
        camera.SetFov(120.0f);
        camera.SetClearFlags(kCameraClearSkybox);
        return camera;
    }
};
} // namespace

// Each pixel shows the face its view ray leaves the box through: the axis of
// the ray's largest component and its sign. Pixels whose ray lies near an
// edge of the box are skipped.
TEST_F(SkyboxOnMesa, ASixPassSkyBoxShowsTheFaceOfEachViewRay)
{
    Material* material = Material::CreateMaterial(Bake(SkyShader(6, false)), 0);
    MakeSkyCamera(*material);
    const FrameImage screen = RenderFrame();
    static const Color kFaces[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                    {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}};
    const float tanHalf = std::tan(60.0f * 3.14159265f / 180.0f);
    const float aspect = 64.0f / 48.0f;
    int checked = 0;
    int wrong = 0;
    bool seen[6] = {};
    for (int row = 0; row < 48; ++row)
        for (int column = 0; column < 64; ++column)
        {
            const float ray[3] = {((float(column) + 0.5f) / 32.0f - 1.0f) * tanHalf * aspect,
                                  (1.0f - (float(row) + 0.5f) / 24.0f) * tanHalf, 1.0f};
            int axis = 0;
            for (int a = 1; a < 3; ++a)
                if (std::fabs(ray[a]) > std::fabs(ray[axis]))
                    axis = a;
            const float largest = std::fabs(ray[axis]);
            bool nearEdge = false;
            for (int a = 0; a < 3; ++a)
                nearEdge = nearEdge || (a != axis && largest - std::fabs(ray[a]) < 0.08f * largest);
            if (nearEdge)
                continue;
            // Faces: +z, -z, +x, -x, +y, -y.
            static const int kFaceOfAxis[3][2] = {{2, 3}, {4, 5}, {0, 1}};
            const int face = kFaceOfAxis[axis][ray[axis] > 0.0f ? 0 : 1];
            seen[face] = true;
            ++checked;
            const std::size_t at = (std::size_t(row) * 64 + std::size_t(column)) * 4;
            for (int c = 0; c < 3; ++c)
                wrong += screen.rgba[at + std::size_t(c)] != kFaces[face][std::size_t(c)] ? 1 : 0;
        }
    EXPECT_GT(checked, 1000);
    EXPECT_TRUE(seen[0] && seen[2] && seen[3] && seen[4] && seen[5]);
    EXPECT_EQ(wrong, 0);
}

// Five passes draw the sphere, each adding to every pixel; released buffers
// are made again by the next draw.
TEST_F(SkyboxOnMesa, FivePassesDrawTheSphereAndReleasedBuffersComeBack)
{
    Material* material = Material::CreateMaterial(Bake(SkyShader(5, true)), 0);
    Camera& camera = MakeSkyCamera(*material);
    camera.SetFar(1000.0f);
    const FrameImage first = RenderFrame();
    int worst = 0;
    for (std::size_t i = 0; i < first.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(first.rgba[i + c]) - 125));
    EXPECT_LE(worst, 1);
    ReleaseSkyboxBuffers();
    const FrameImage again = RenderFrame();
    EXPECT_EQ(again.rgba, first.rgba);
}

TEST(SkySphere, UnitDirectionsInWholeTrianglesRefinedNearTheHorizon)
{
    const int count = GetSkySphereVertexCount();
    ASSERT_EQ(count % 3, 0);
    // 512 triangles before the horizon is refined, more after.
    EXPECT_GT(count, 512 * 3);
    const float* vertices = GetSkySphereVertices();
    int nearHorizon = 0;
    for (int t = 0; t < count / 3; ++t)
    {
        float highest = 0.0f;
        for (int v = 0; v < 3; ++v)
        {
            const float* p = vertices + (t * 3 + v) * 7;
            EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-5f);
            highest = std::max(highest, std::fabs(p[1]));
        }
        nearHorizon += highest <= 0.5f ? 1 : 0;
    }
    EXPECT_GT(nearHorizon, 0);
}

// A buffer at the end of the opaque pass: a temporary made and cleared, then
// the camera's own target cleared green; the temporary goes back to the
// pool when the camera has rendered.
TEST_F(ForwardLoopOnMesa, ABufferAtTheEndOfTheOpaquePassChangesTheFrameAndGivesItsTemporaryBack)
{
    Camera& camera = MakeOrthographicCamera();
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    buffer->m_Name = "opaque end";
    {
        CommandRecorder recorder(*buffer);
        const int temporary = ShaderPropertyID::Lookup("_OpaqueEndTemp");
        recorder.GetTemporaryRenderTarget(temporary, 16, 16, 0, 0, 0, 0, 1);
        recorder.SetRenderTarget(RenderTargetRef{0, 0, temporary}, 0, -1, 0);
        const float red[4] = {1, 0, 0, 1};
        recorder.Clear(red, kGfxClearColor, 1.0f, 0);
        recorder.SetRenderTarget(RenderTargetRef{0, 2, -1}, 0, -1, 0);
        const float green[4] = {0, 1, 0, 1};
        recorder.Clear(green, kGfxClearColor, 1.0f, 0);
    }
    camera.GetRenderEvents().lists[int(CameraCommandEvent::ForwardOpaqueEnd)].push_back(buffer);
    RenderBufferManager* pool = GetRenderBufferManager();
    ASSERT_NE(pool, nullptr);
    const int takenBefore = pool->GetTakenCount();

    const FrameImage screen = RenderFrame();

    ASSERT_EQ(screen.rgba.size(), std::size_t(64 * 48 * 4));
    EXPECT_EQ(screen.rgba[0], 0);
    EXPECT_EQ(screen.rgba[1], 255);
    EXPECT_EQ(screen.rgba[2], 0);
    EXPECT_EQ(pool->GetTakenCount(), takenBefore);
    EXPECT_TRUE(buffer->m_TempRenderTextures.empty());
}

// A buffer at the end of the opaque pass draws a mesh with a material whose
// colour its property block overrides: the square shows the block's green;
// a pass index the shader does not have draws nothing and says so.
TEST_F(ForwardLoopOnMesa, ABufferDrawsAMeshWithItsPropertyBlockOverTheMaterial)
{
    Camera& camera = MakeOrthographicCamera();
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    RTTI* record = FindRTTIByClassID(Mesh::kClassID);
    record->factory = &ObjectClass<Mesh>::Produce;
    record->size = static_cast<int>(sizeof(Mesh));
    Mesh* mesh = ProduceObject<Mesh>();
    mesh->Reset();
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(4, 4, 0), Vector3f(0, 4, 0)};
    mesh->SetVertices(corners, 4);
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit));
    const int color = ShaderPropertyID::Lookup("_Color");
    Material* material = Material::CreateMaterial(Bake(kAlphaShader), 0);
    material->SetColor(color, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    ShaderPropertySheet block(kMemTempAlloc);
    block.SetVector(color, Vector4f(0.0f, 1.0f, 0.0f, 1.0f), 0);
    std::vector<std::uint8_t> blockBytes(block.GetFlatSize());
    block.WriteFlat(blockBytes.data());

    // Units (-6, -4)..(-2, 0), three ahead: pixels (8..23, 8..23).
    Matrix4x4f world;
    world.SetTranslate(Vector3f(-6.0f, -4.0f, 3.0f));
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    buffer->m_Name = "mesh";
    {
        CommandRecorder recorder(*buffer);
        recorder.DrawMesh(world.GetPtr(), mesh->GetInstanceID(), material->GetInstanceID(), 0, -1, blockBytes.data(),
                          std::uint32_t(blockBytes.size()));
        recorder.DrawMesh(world.GetPtr(), mesh->GetInstanceID(), material->GetInstanceID(), 0, 3);
    }
    camera.GetRenderEvents().lists[int(CameraCommandEvent::ForwardOpaqueEnd)].push_back(buffer);
    // The refusal is logged once per text in a process.
    ClearLogOnceMessages();
    ScopedLogCapture capture;

    const FrameImage screen = RenderFrame();

    FrameImage expected = Filled(64, 48, {0, 0, 0, 255});
    Paint(expected, 8, 8, 16, 16, {0, 255, 0, 255});
    EXPECT_LE(WorstDifference(screen, expected), 1);
    const std::vector<std::string> messages = capture.GetMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "RenderingCommandBuffer: invalid pass index 3 in DrawMesh"),
              messages.end());
}
