// Deferred shading on the OpenGL ES device over the real driver: a plane
// seen face-on under a point light, drawn through the G-buffer, the
// project's deferred lighting shader and the LDR final pass, read back
// through a PNG and compared with what the test works out from the same
// formulas; the light pre-pass and both lights together the same way.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Tests/MesaTestShapes.h"
#include "Runtime/RenderLoops/Tests/SpotOnGround.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <vector>

using namespace CameraOnMesaSupport;
using namespace render_loop_tests;

namespace
{
// The plane's surface for the G-buffer: albedo, no specular, the normal
// facing the camera, and in target 3 the ambient it reflects: as it is for
// an HDR lighting buffer, encoded as exp2(-albedo x ambient) for an LDR one.
#define GBUFFER_PROGRAM \
    "#version 300 es\n" \
    "#ifdef VERTEX\n" \
    "uniform highp mat4 glstate_matrix_mvp;\n" \
    "in highp vec4 in_POSITION0;\n" \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n" \
    "#endif\n" \
    "#ifdef FRAGMENT\n" \
    "uniform highp vec4 _Color;\n" \
    "uniform highp vec4 _Specular;\n" \
    "uniform highp vec4 _Ambient;\n" \
    "uniform highp float _HDR;\n" \
    "layout(location = 0) out highp vec4 albedo;\n" \
    "layout(location = 1) out highp vec4 specular;\n" \
    "layout(location = 2) out highp vec4 normal;\n" \
    "layout(location = 3) out highp vec4 emission;\n" \
    "void main() {\n" \
    "    albedo = vec4(_Color.rgb, 1.0);\n" \
    "    specular = vec4(_Specular.rgb, 0.0);\n" \
    "    normal = vec4(0.5, 0.5, 0.0, 1.0);\n" \
    "    highp vec3 reflected = _Color.rgb * _Ambient.rgb;\n" \
    "    emission = vec4(_HDR > 0.5 ? reflected : exp2(-reflected), 1.0);\n" \
    "}\n" \
    "#endif\n"

constexpr const char* kGBufferShader = R"shader(Shader "Test/DeferredPlane" {
  Properties { _Color ("Albedo", Color) = (1, 1, 1, 1) _Specular ("Specular", Color) = (0, 0, 0, 0) _Ambient ("Ambient", Color) = (0, 0, 0, 0) _HDR ("HDR", Float) = 0 }
SubShader {
  Pass {
    Tags { "LightMode" = "DEFERRED" }
    ZTest LEqual Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex ")shader" GBUFFER_PROGRAM R"shader(" }
    }
    Program "fp" {
      SubProgram "gles3 " { ")shader" GBUFFER_PROGRAM R"shader(" }
    }
  }
}
Fallback Off
}
)shader";

// The unit square at z 0 under the node's matrix, with whatever pass the
// loop applied.
void DrawPlaneNode(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context, int)
{
    GfxDevice& device = *GetGfxDevice();
    device.SetWorldMatrix(queue.GetNode(nodeIndex).rendererData.transformInfo.worldMatrix);
    device.ImmediateBegin(kPrimitiveTriangles, context.passChannels);
    const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    device.ImmediateEnd();
}

// The unit plane's node: bounds around its square, on the given layer.
ShapeRenderer* NewPlaneRenderer(const Matrix4x4f& worldMatrix, std::int32_t material, int layer = 0)
{
    return new ShapeRenderer(worldMatrix, AABB(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.5f, 0.5f, 0.01f)), material,
                             &DrawPlaneNode, layer);
}

std::uint8_t Quantize(double value)
{
    return std::uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

class DeferredOnMesa : public CameraOnMesa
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
        // The driver's device claims both lighting loops by itself.
        ASSERT_TRUE(GetGraphicsCaps().hasDeferredShading);
        ASSERT_TRUE(GetGraphicsCaps().hasPrePassRenderLoop);
        m_Graphics = ProduceObject<GraphicsSettings>();
        SetGlobalManager(ManagerContext::kGraphicsSettings, m_Graphics);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            GetRendererScene().GetGlobalIntermediateRenderers().Clear(0);
            SetGlobalManager(ManagerContext::kGraphicsSettings, nullptr);
        }
        CameraOnMesa::TearDown();
        if (m_MadeLightManager)
            CleanupLightManager();
    }

    // The lighting loop's own shader, from the data folder.
    void UseLightingShader(bool prePass)
    {
        if (prePass)
            m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::LegacyDeferred).m_Shader =
                PPtr<Shader>(BakeFile("Internal-PrePassLighting.shader")->GetInstanceID());
        else
            m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader =
                PPtr<Shader>(BakeFile("Internal-DeferredShading.shader")->GetInstanceID());
    }
    FrameImage RenderFrame()
    {
        device->BeginFrame();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(RectInt{0, 0, GetShellScreenWidth(), GetShellScreenHeight()});
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        GetRenderManager().RenderCameras(0);
        device->FinishRendering();
        FrameImage screen = ReadShellBackBuffer();
        device->EndFrame();
        return screen;
    }

    GraphicsSettings* m_Graphics = nullptr;
    bool m_MadeLightManager = false;
};
} // namespace

TEST_F(DeferredOnMesa, APlaneUnderAPointLightReadsBackAsAlbedoTimesAmbientPlusTheLight)
{
    const int width = GetShellScreenWidth();
    const int height = GetShellScreenHeight();
    BakeFile("Internal-BlitCopy.shader");
    m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader =
        PPtr<Shader>(BakeFile("Internal-DeferredShading.shader")->GetInstanceID());

    GameObject& cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetRenderingPath(3);
    camera.SetOrthographic(false);
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    // The light's sphere reaches past both planes: it is drawn as a quad.
    camera.SetFar(5.5f);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    GameObject& lightObject = CreateGameObject("Light", {"Transform", "Light"});
    lightObject.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 4.0f));
    Light& light = *lightObject.QueryComponent<Light>();
    SharedLightData& data = light.GetWritableSharedData();
    data.m_Type = kLightPoint;
    data.m_Range = 4.0f;
    light.SetColor(ColorRGBAf(0.5f, 0.4f, 0.3f, 1.0f));
    light.SetIntensity(1.0f);
    light.OnTransformChanged();
    light.Precalc();

    Material* material = Material::CreateMaterial(Bake(kGBufferShader), 0);
    const ColorRGBAf albedo(0.8f, 0.6f, 0.4f, 1.0f);
    const ColorRGBAf ambient(0.2f, 0.3f, 0.4f, 1.0f);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), albedo);
    material->SetColor(ShaderPropertyID::Lookup("_Ambient"), ambient);
    // A plane of 20 x 20 units five ahead, covering the whole view.
    Matrix4x4f world;
    world.SetTRS(Vector3f(-10.0f, -10.0f, 5.0f), Quaternionf::identity, Vector3f(20.0f, 20.0f, 1.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(NewPlaneRenderer(world, material->GetInstanceID()));

    const FrameImage screen = RenderFrame();
    const std::string path = TestTempDir() + "/deferred-point-plane.png";
    FrameImage read;
    ASSERT_TRUE(WritePNG(path, screen) && ReadPNG(path, read));

    // Each pixel centre's point on the plane; the light's colour as the
    // loop hands it to the shader.
    const float* lightColor = light.GetSharedData().m_ShaderBlock.color;
    const double halfHeight = 5.0 * std::tan(30.0 * 3.14159265358979 / 180.0);
    const double halfWidth = halfHeight * double(width) / double(height);
    int worst = 0;
    int lit = 0;
    int outsideWrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double px = (2.0 * (x + 0.5) / width - 1.0) * halfWidth;
            const double py = (2.0 * ((height - 1 - y) + 0.5) / height - 1.0) * halfHeight;
            const double d2 = px * px + py * py + 1.0;
            const double atten = std::max(0.0, 1.0 - d2 / 16.0);
            lit += atten > 0.0 ? 1 : 0;
            for (int c = 0; c < 3; ++c)
            {
                // The LDR buffer holds 8-bit exp2(-x): the light's exp2(-l)
                // multiplies the stored ambient, the final pass takes -log2.
                const double a = albedo[c] * ambient[c];
                const double l = albedo[c] * lightColor[c] * (1.0 / std::sqrt(d2)) * atten;
                const double stored = double(Quantize(std::exp2(-a))) / 255.0;
                const double multiplied = double(Quantize(stored * std::exp2(-l))) / 255.0;
                const int expected = Quantize(-std::log2(multiplied));
                const int actual = read.rgba[(std::size_t(y) * width + x) * 4 + std::size_t(c)];
                worst = std::max(worst, std::abs(actual - expected));
                // Beyond the light's range the pixel is the ambient exactly.
                if (atten == 0.0)
                    outsideWrong += actual != int(Quantize(a)) ? 1 : 0;
            }
        }
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, width * height);  // the corners lie beyond the light's range
    EXPECT_LE(worst, 2) << "see " << path;
    EXPECT_EQ(outsideWrong, 0) << "see " << path;
}

// A directional light turned 60 degrees about x (N.L = 0.5) that leaves out
// layer 9: the left half of the view, a plane on that layer, keeps only its
// ambient through the layer's stencil bit.
TEST_F(DeferredOnMesa, ADirectionalLightLightsEverythingButTheLayerItLeavesOut)
{
    const int width = GetShellScreenWidth();
    const int height = GetShellScreenHeight();
    BakeFile("Internal-BlitCopy.shader");
    m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader =
        PPtr<Shader>(BakeFile("Internal-DeferredShading.shader")->GetInstanceID());

    GameObject& cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetRenderingPath(3);
    camera.SetOrthographic(false);
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(20.0f);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    const float angle = 1.0471976f;
    GameObject& lightObject = CreateGameObject("Light", {"Transform", "Light"});
    lightObject.QueryComponent<Transform>()->SetRotation(
        Quaternionf(std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)));
    Light& light = *lightObject.QueryComponent<Light>();
    SharedLightData& data = light.GetWritableSharedData();
    data.m_Type = kLightDirectional;
    data.m_CullingMask = ~(1u << 9);
    light.SetColor(ColorRGBAf(0.6f, 0.5f, 0.4f, 1.0f));
    light.SetIntensity(1.0f);
    light.OnTransformChanged();
    light.Precalc();

    Material* material = Material::CreateMaterial(Bake(kGBufferShader), 0);
    const ColorRGBAf albedo(0.8f, 0.6f, 0.4f, 1.0f);
    const ColorRGBAf ambient(0.2f, 0.3f, 0.4f, 1.0f);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), albedo);
    material->SetColor(ShaderPropertyID::Lookup("_Ambient"), ambient);
    Matrix4x4f right;
    right.SetTRS(Vector3f(0.0f, -10.0f, 5.0f), Quaternionf::identity, Vector3f(10.0f, 20.0f, 1.0f));
    Matrix4x4f left;
    left.SetTRS(Vector3f(-10.0f, -10.0f, 5.0f), Quaternionf::identity, Vector3f(10.0f, 20.0f, 1.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(NewPlaneRenderer(right, material->GetInstanceID()));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(NewPlaneRenderer(left, material->GetInstanceID(), 9));

    const FrameImage screen = RenderFrame();
    const std::string path = TestTempDir() + "/deferred-directional-layers.png";
    FrameImage read;
    ASSERT_TRUE(WritePNG(path, screen) && ReadPNG(path, read));

    const float* lightColor = light.GetSharedData().m_ShaderBlock.color;
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const double a = albedo[c] * ambient[c];
                const bool excluded = x < width / 2;
                const double l = excluded ? 0.0 : albedo[c] * lightColor[c] * 0.5;
                const double stored = double(Quantize(std::exp2(-a))) / 255.0;
                const double multiplied = double(Quantize(stored * std::exp2(-l))) / 255.0;
                const int expected = excluded ? int(Quantize(a)) : int(Quantize(-std::log2(multiplied)));
                const int actual = read.rgba[(std::size_t(y) * width + x) * 4 + std::size_t(c)];
                worst = std::max(worst, std::abs(actual - expected) + (excluded && actual != expected ? 100 : 0));
            }
    EXPECT_LE(worst, 2) << "see " << path;
}

// The same plane in HDR: the camera's own floating-point target is the
// lighting buffer, the light adds into it, and the camera's copy to the
// screen gives albedo x (ambient + light) without the LDR encoding.
TEST_F(DeferredOnMesa, InHDRTheLightAddsIntoTheCameraTarget)
{
    const int width = GetShellScreenWidth();
    const int height = GetShellScreenHeight();
    if (!GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDefaultHDR])
        GTEST_SKIP() << "no HDR render textures";
    BakeFile("Internal-BlitCopy.shader");
    m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader =
        PPtr<Shader>(BakeFile("Internal-DeferredShading.shader")->GetInstanceID());

    GameObject& cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetRenderingPath(3);
    camera.SetHDR(true);
    camera.SetOrthographic(false);
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(5.5f);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    GameObject& lightObject = CreateGameObject("Light", {"Transform", "Light"});
    lightObject.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 4.0f));
    Light& light = *lightObject.QueryComponent<Light>();
    SharedLightData& data = light.GetWritableSharedData();
    data.m_Type = kLightPoint;
    data.m_Range = 4.0f;
    light.SetColor(ColorRGBAf(0.5f, 0.4f, 0.3f, 1.0f));
    light.SetIntensity(1.0f);
    light.OnTransformChanged();
    light.Precalc();

    Material* material = Material::CreateMaterial(Bake(kGBufferShader), 0);
    const ColorRGBAf albedo(0.8f, 0.6f, 0.4f, 1.0f);
    const ColorRGBAf ambient(0.2f, 0.3f, 0.4f, 1.0f);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), albedo);
    material->SetColor(ShaderPropertyID::Lookup("_Ambient"), ambient);
    material->SetFloat(ShaderPropertyID::Lookup("_HDR"), 1.0f);
    Matrix4x4f world;
    world.SetTRS(Vector3f(-10.0f, -10.0f, 5.0f), Quaternionf::identity, Vector3f(20.0f, 20.0f, 1.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(NewPlaneRenderer(world, material->GetInstanceID()));

    const FrameImage screen = RenderFrame();
    const std::string path = TestTempDir() + "/deferred-point-plane-hdr.png";
    FrameImage read;
    ASSERT_TRUE(WritePNG(path, screen) && ReadPNG(path, read));

    const float* lightColor = light.GetSharedData().m_ShaderBlock.color;
    const double halfHeight = 5.0 * std::tan(30.0 * 3.14159265358979 / 180.0);
    const double halfWidth = halfHeight * double(width) / double(height);
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double px = (2.0 * (x + 0.5) / width - 1.0) * halfWidth;
            const double py = (2.0 * ((height - 1 - y) + 0.5) / height - 1.0) * halfHeight;
            const double d2 = px * px + py * py + 1.0;
            const double atten = std::max(0.0, 1.0 - d2 / 16.0);
            for (int c = 0; c < 3; ++c)
            {
                const double value = albedo[c] * (ambient[c] + lightColor[c] * (1.0 / std::sqrt(d2)) * atten);
                const int actual = read.rgba[(std::size_t(y) * width + x) * 4 + std::size_t(c)];
                worst = std::max(worst, std::abs(actual - int(Quantize(value))));
            }
        }
    EXPECT_LE(worst, 2) << "see " << path;
}

// A probe of one colour whose box covers the camera and reaches past the far
// plane (drawn as a full-screen quad), standing with the whole scene away
// from the origin: the plane reflects the probe's colour, weighted by its
// specular colour, fading out over the blend distance at the box's sides
// where the test's own points on the plane put them; beyond the box only
// the ambient is left.
TEST_F(DeferredOnMesa, AProbeAwayFromTheOriginReflectsInsideItsBoxAndFadesAtItsSides)
{
    const int width = GetShellScreenWidth();
    const int height = GetShellScreenHeight();
    if (!GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDefaultHDR])
        GTEST_SKIP() << "no HDR render textures";
    BakeFile("Internal-BlitCopy.shader");
    m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader =
        PPtr<Shader>(BakeFile("Internal-DeferredShading.shader")->GetInstanceID());
    m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::DeferredReflections).m_Shader =
        PPtr<Shader>(BakeFile("Internal-DeferredReflections.shader")->GetInstanceID());

    const Vector3f offset(1.5f, -0.75f, 1.0f);
    GameObject& cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
    cameraObject.QueryComponent<Transform>()->SetPosition(offset);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetRenderingPath(3);
    camera.SetHDR(true);
    camera.SetOrthographic(false);
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(5.5f);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    const std::uint8_t probeColor[3] = {200, 150, 100};
    Cubemap* cube = ProduceObject<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, TextureFormat::RGBA32, 0, 6, 1, nullptr));
    for (int face = 0; face < 6; ++face)
    {
        ImageReference view;
        ASSERT_TRUE(cube->GetWriteImageReference(&view, face, 0));
        for (int i = 0; i < 16; ++i)
        {
            std::uint8_t* texel = view.GetImageData() + i * 4;
            texel[0] = probeColor[0];
            texel[1] = probeColor[1];
            texel[2] = probeColor[2];
            texel[3] = 255;
        }
    }
    cube->ApplyKeepingMipmaps();
    // The box spans x -1..2 and y -1..0.6 around the camera's axis, 20 deep.
    const Vector3f boxCentre(0.5f, -0.2f, 5.0f);
    const Vector3f half(1.5f, 0.8f, 10.0f);
    const float blend = 0.5f;
    GameObject& probeObject = CreateGameObject("Probe", {"Transform"});
    probeObject.QueryComponent<Transform>()->SetPosition(offset + boxCentre);
    ReflectionProbe probe;
    probe.mode = kReflectionProbeCustom;
    probe.customBakedTexture = cube->GetInstanceID();
    probe.boxSize = half * 2.0f;
    probe.blendDistance = blend;
    probe.transform = probeObject.QueryComponent<Transform>();
    probe.name = "Probe";
    ReflectionProbes& manager = *GetReflectionProbes();
    manager.AddProbe(probe);

    Material* material = Material::CreateMaterial(Bake(kGBufferShader), 0);
    const ColorRGBAf albedo(0.8f, 0.6f, 0.4f, 1.0f);
    const ColorRGBAf specular(0.5f, 0.25f, 0.75f, 1.0f);
    const ColorRGBAf ambient(0.2f, 0.3f, 0.4f, 1.0f);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), albedo);
    material->SetColor(ShaderPropertyID::Lookup("_Specular"), specular);
    material->SetColor(ShaderPropertyID::Lookup("_Ambient"), ambient);
    material->SetFloat(ShaderPropertyID::Lookup("_HDR"), 1.0f);
    Matrix4x4f world;
    world.SetTRS(offset + Vector3f(-10.0f, -10.0f, 5.0f), Quaternionf::identity, Vector3f(20.0f, 20.0f, 1.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(NewPlaneRenderer(world, material->GetInstanceID()));

    const FrameImage screen = RenderFrame();
    manager.ProbeDestroyed(probe);
    const std::string path = TestTempDir() + "/deferred-reflections.png";
    FrameImage read;
    ASSERT_TRUE(WritePNG(path, screen) && ReadPNG(path, read));

    const float decode = GetProbeDecodeValues(probe).x;
    const double halfHeight = 5.0 * std::tan(30.0 * 3.14159265358979 / 180.0);
    const double halfWidth = halfHeight * double(width) / double(height);
    auto fade = [&](double p, double low, double high) {
        return std::clamp((p - low) / blend, 0.0, 1.0) * std::clamp((high - p) / blend, 0.0, 1.0);
    };
    int worst = 0;
    int faded = 0;
    int outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The plane's point relative to the camera.
            const double px = (2.0 * (x + 0.5) / width - 1.0) * halfWidth;
            const double py = (2.0 * ((height - 1 - y) + 0.5) / height - 1.0) * halfHeight;
            const double weight = std::min(fade(px, boxCentre.x - half.x, boxCentre.x + half.x),
                                           fade(py, boxCentre.y - half.y, boxCentre.y + half.y));
            faded += weight > 0.0 && weight < 1.0 ? 1 : 0;
            outside += weight == 0.0 ? 1 : 0;
            for (int c = 0; c < 3; ++c)
            {
                const double reflected = probeColor[c] / 255.0 * decode * weight;
                const double value = albedo[c] * ambient[c] + specular[c] * reflected;
                const int actual = read.rgba[(std::size_t(y) * width + x) * 4 + std::size_t(c)];
                worst = std::max(worst, std::abs(actual - int(Quantize(value))));
            }
        }
    EXPECT_GT(faded, 0);
    EXPECT_GT(outside, 0);
    EXPECT_LE(worst, 2) << "see " << path;
}

namespace
{
// The plane's surfaces for the light pre-pass: the base pass gives the
// normal facing the camera and no specular; the final pass multiplies the
// light buffer (decoded from exp2(-light) for LDR) into the albedo and adds
// the ambient.
#define PREPASS_BASE_PROGRAM \
    "#version 300 es\n" \
    "#ifdef VERTEX\n" \
    "uniform highp mat4 glstate_matrix_mvp;\n" \
    "in highp vec4 in_POSITION0;\n" \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n" \
    "#endif\n" \
    "#ifdef FRAGMENT\n" \
    "out highp vec4 fragColor;\n" \
    "void main() { fragColor = vec4(0.5, 0.5, 0.0, 0.0); }\n" \
    "#endif\n"

#define PREPASS_FINAL_PROGRAM \
    "#version 300 es\n" \
    "#ifdef VERTEX\n" \
    "uniform highp mat4 glstate_matrix_mvp;\n" \
    "in highp vec4 in_POSITION0;\n" \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n" \
    "#endif\n" \
    "#ifdef FRAGMENT\n" \
    "uniform highp vec4 _Color;\n" \
    "uniform highp vec4 _Ambient;\n" \
    "uniform highp float _HDR;\n" \
    "uniform highp vec4 _ScreenParams;\n" \
    "uniform highp sampler2D _LightBuffer;\n" \
    "out highp vec4 fragColor;\n" \
    "void main() {\n" \
    "    highp vec3 stored = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;\n" \
    "    highp vec3 light = _HDR > 0.5 ? stored : -log2(stored);\n" \
    "    fragColor = vec4(_Color.rgb * (_Ambient.rgb + light), 1.0);\n" \
    "}\n" \
    "#endif\n"

constexpr const char* kPrePassShader = R"shader(Shader "Test/PrePassPlane" {
  Properties { _Color ("Albedo", Color) = (1, 1, 1, 1) _Ambient ("Ambient", Color) = (0, 0, 0, 0) _HDR ("HDR", Float) = 0 }
SubShader {
  Pass {
    Tags { "LightMode" = "PREPASSBASE" }
    ZTest LEqual Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex ")shader" PREPASS_BASE_PROGRAM R"shader(" }
    }
    Program "fp" {
      SubProgram "gles3 " { ")shader" PREPASS_BASE_PROGRAM R"shader(" }
    }
  }
  Pass {
    Tags { "LightMode" = "PREPASSFINAL" }
    ZTest LEqual ZWrite Off Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex ")shader" PREPASS_FINAL_PROGRAM R"shader(" }
    }
    Program "fp" {
      SubProgram "gles3 " { ")shader" PREPASS_FINAL_PROGRAM R"shader(" }
    }
  }
}
Fallback Off
}
)shader";
} // namespace

namespace
{
// A plane seen top-down under a point light and a directional light at
// once, through both lighting loops in LDR and in HDR: each pixel reads back
// as albedo x (ambient + both lights), with every 8-bit step the LDR buffers
// take repeated by the test; the half on a layer the directional light
// leaves out gets only the point light, and beyond its range the ambient.
struct TwoLightCase
{
    const char* name;
    bool prePass;
    bool hdr;
};

void PrintTo(const TwoLightCase& value, std::ostream* out)
{
    *out << value.name;
}

class TwoLightPlaneOnMesa : public DeferredOnMesa, public testing::WithParamInterface<TwoLightCase>
{
};
} // namespace

TEST_P(TwoLightPlaneOnMesa, ReadsBackAsAlbedoTimesAmbientPlusBothLights)
{
    const TwoLightCase& param = GetParam();
    const int width = GetShellScreenWidth();
    const int height = GetShellScreenHeight();
    if (param.hdr && !GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDefaultHDR])
        GTEST_SKIP() << "no HDR render textures";
    BakeFile("Internal-BlitCopy.shader");
    UseLightingShader(param.prePass);

    // The whole scene stands away from the origin, so that the lighting
    // passes rebuild points with the camera's own matrix.
    const Vector3f offset(1.5f, -0.75f, 1.0f);
    GameObject& cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
    cameraObject.QueryComponent<Transform>()->SetPosition(offset);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetRenderingPath(param.prePass ? 2 : 3);
    camera.SetHDR(param.hdr);
    camera.SetOrthographic(false);
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(5.5f);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    GameObject& pointObject = CreateGameObject("Point", {"Transform", "Light"});
    pointObject.QueryComponent<Transform>()->SetPosition(offset + Vector3f(0.0f, 0.0f, 4.0f));
    Light& point = *pointObject.QueryComponent<Light>();
    point.GetWritableSharedData().m_Type = kLightPoint;
    point.GetWritableSharedData().m_Range = 4.0f;
    point.SetColor(ColorRGBAf(0.5f, 0.4f, 0.3f, 1.0f));
    point.SetIntensity(1.0f);
    point.OnTransformChanged();
    point.Precalc();

    // Turned 60 degrees about x: N.L is 0.5 all over the plane.
    const float angle = 1.0471976f;
    GameObject& sunObject = CreateGameObject("Sun", {"Transform", "Light"});
    sunObject.QueryComponent<Transform>()->SetRotation(
        Quaternionf(std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)));
    Light& sun = *sunObject.QueryComponent<Light>();
    sun.GetWritableSharedData().m_Type = kLightDirectional;
    sun.GetWritableSharedData().m_CullingMask = ~(1u << 9);
    sun.SetColor(ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f));
    sun.SetIntensity(1.0f);
    sun.OnTransformChanged();
    sun.Precalc();

    Material* material = Material::CreateMaterial(Bake(param.prePass ? kPrePassShader : kGBufferShader), 0);
    const ColorRGBAf albedo(0.8f, 0.6f, 0.4f, 1.0f);
    const ColorRGBAf ambient(0.2f, 0.3f, 0.4f, 1.0f);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), albedo);
    material->SetColor(ShaderPropertyID::Lookup("_Ambient"), ambient);
    material->SetFloat(ShaderPropertyID::Lookup("_HDR"), param.hdr ? 1.0f : 0.0f);
    // The left half of the view is on layer 9, which the sun leaves out.
    Matrix4x4f right;
    right.SetTRS(offset + Vector3f(0.0f, -10.0f, 5.0f), Quaternionf::identity, Vector3f(10.0f, 20.0f, 1.0f));
    Matrix4x4f left;
    left.SetTRS(offset + Vector3f(-10.0f, -10.0f, 5.0f), Quaternionf::identity, Vector3f(10.0f, 20.0f, 1.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(NewPlaneRenderer(right, material->GetInstanceID()));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(NewPlaneRenderer(left, material->GetInstanceID(), 9));

    const FrameImage screen = RenderFrame();
    const std::string path = TestTempDir() + "/two-lights-" + param.name + ".png";
    FrameImage read;
    ASSERT_TRUE(WritePNG(path, screen) && ReadPNG(path, read));

    const float* pointColor = point.GetSharedData().m_ShaderBlock.color;
    const float* sunColor = sun.GetSharedData().m_ShaderBlock.color;
    const double halfHeight = 5.0 * std::tan(30.0 * 3.14159265358979 / 180.0);
    const double halfWidth = halfHeight * double(width) / double(height);
    int worst = 0;
    int ambientOnly = 0;
    int ambientWrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double px = (2.0 * (x + 0.5) / width - 1.0) * halfWidth;
            const double py = (2.0 * ((height - 1 - y) + 0.5) / height - 1.0) * halfHeight;
            const double d2 = px * px + py * py + 1.0;
            const double atten = std::max(0.0, 1.0 - d2 / 16.0);
            const bool excluded = x < width / 2;
            for (int c = 0; c < 3; ++c)
            {
                // The lights' own terms, without the albedo: the main
                // (directional) light draws first.
                const double lights[2] = {excluded ? 0.0 : sunColor[c] * 0.5,
                                          pointColor[c] * (1.0 / std::sqrt(d2)) * atten};
                const double a = albedo[c] * ambient[c];
                double expected = 0.0;
                if (param.hdr)
                    expected = albedo[c] * (ambient[c] + lights[0] + lights[1]);
                else if (param.prePass)
                {
                    // The light buffer, cleared to white, multiplies each
                    // light's exp2(-light) in 8 bits; the final pass decodes.
                    double stored = 1.0;
                    for (double l : lights)
                        stored = double(Quantize(stored * std::exp2(-l))) / 255.0;
                    expected = albedo[c] * (ambient[c] - std::log2(stored));
                }
                else
                {
                    // The lighting buffer starts from the encoded ambient and
                    // multiplies each light's exp2(-albedo x light).
                    double stored = double(Quantize(std::exp2(-a))) / 255.0;
                    for (double l : lights)
                        stored = double(Quantize(stored * std::exp2(-albedo[c] * l))) / 255.0;
                    expected = -std::log2(stored);
                }
                const int actual = read.rgba[(std::size_t(y) * width + x) * 4 + std::size_t(c)];
                worst = std::max(worst, std::abs(actual - int(Quantize(expected))));
                // Unlit by both lights: the ambient exactly.
                if (excluded && atten == 0.0)
                {
                    ++ambientOnly;
                    ambientWrong += actual != int(Quantize(a)) ? 1 : 0;
                }
            }
        }
    EXPECT_LE(worst, 2) << "see " << path;
    EXPECT_GT(ambientOnly, 0);
    EXPECT_EQ(ambientWrong, 0) << "see " << path;
}

INSTANTIATE_TEST_SUITE_P(DeferredAndPrePass, TwoLightPlaneOnMesa,
                         testing::Values(TwoLightCase{"DeferredLDR", false, false}, TwoLightCase{"DeferredHDR", false, true},
                                         TwoLightCase{"PrePassLDR", true, false}, TwoLightCase{"PrePassHDR", true, true}),
                         [](const testing::TestParamInfo<TwoLightCase>& info) { return std::string(info.param.name); });

namespace
{
// A global texture the camera left, as the driver holds it, read back as
// floats, bottom row first.
std::vector<float> ReadGlobalTexture(GfxDevice& device, const char* name, int& width, int& height)
{
    const ShaderTextureRecord* record =
        GetGlobalShaderPassContext()->properties.FindTexture(ShaderPropertyID::Lookup(name));
    if (record == nullptr || record->entry.texture == 0)
        return {};
    auto* texture = dynamic_cast<RenderTexture*>(Texture::FindTextureByID(record->entry.texture));
    if (texture == nullptr)
        return {};
    width = texture->GetDataWidth();
    height = texture->GetDataHeight();
    std::vector<float> rgba(std::size_t(width) * std::size_t(height) * 4);
    RenderTexture::SetActive(texture);
    ImageReference image(width, height, width * 16, TextureFormat::RGBAFloat, rgba.data());
    if (!device.ReadbackImage(image, 0, 0, width, height, 0, 0))
        rgba.clear();
    RenderTexture::SetActive(nullptr);
    return rgba;
}
} // namespace

// A camera moved by a known step since its last frame, over a still plane:
// every pixel's motion is half the difference of where the plane's point
// lies on screen now and where the last frame's matrices put it.
TEST_F(DeferredOnMesa, ACameraMovedByAKnownStepReadsBackItsMotion)
{
    BakeFile("Internal-BlitCopy.shader");
    m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader =
        PPtr<Shader>(BakeFile("Internal-DeferredShading.shader")->GetInstanceID());
    m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::MotionVectors).m_Shader =
        PPtr<Shader>(BakeFile("Internal-MotionVectors.shader")->GetInstanceID());
    if (!GetGraphicsCaps().supportsRenderTextureFormat[13])
        GTEST_SKIP() << "no two-channel half-float render textures";

    GameObject& cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetRenderingPath(3);
    camera.SetOrthographic(false);
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(20.0f);
    camera.SetDepthTextureMode(kDepthTextureModeDepth | kDepthTextureModeMotionVectors);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera.UpdatePreviousViewProjectionMatrix();
    const double step[3] = {0.25, -0.1, 0.5};
    cameraObject.QueryComponent<Transform>()->SetPosition(Vector3f(float(step[0]), float(step[1]), float(step[2])));

    Material* material = Material::CreateMaterial(Bake(kGBufferShader), 0);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    Matrix4x4f world;
    world.SetTRS(Vector3f(-20.0f, -20.0f, 5.0f), Quaternionf::identity, Vector3f(40.0f, 40.0f, 1.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(NewPlaneRenderer(world, material->GetInstanceID()));

    RenderFrame();
    int width = 0;
    int height = 0;
    // Two half-float channels.
    const std::vector<float> motion = ReadGlobalTexture(*device, "_CameraMotionVectorsTexture", width, height);
    ASSERT_FALSE(motion.empty());
    ASSERT_EQ(GetShellScreenWidth(), width);
    ASSERT_EQ(GetShellScreenHeight(), height);

    // The plane lies 5 - step z ahead now and 5 ahead from the last frame's
    // place at the origin.
    const double tanHalf = std::tan(30.0 * 3.14159265358979 / 180.0);
    const double aspect = double(width) / double(height);
    double worst = 0.0;
    double largest = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double u = 2.0 * (x + 0.5) / width - 1.0;
            const double v = 2.0 * (y + 0.5) / height - 1.0;
            const double depth = 5.0 - step[2];
            const double px = step[0] + u * depth * tanHalf * aspect;
            const double py = step[1] + v * depth * tanHalf;
            const double expected[2] = {0.5 * (u - px / (5.0 * tanHalf * aspect)), 0.5 * (v - py / (5.0 * tanHalf))};
            for (int c = 0; c < 2; ++c)
            {
                const double actual = motion[(std::size_t(y) * width + x) * 4 + std::size_t(c)];
                // A NaN counts as the worst miss.
                const double miss = std::abs(actual - expected[c]);
                worst = std::isnan(miss) ? 1e9 : std::max(worst, miss);
                largest = std::max(largest, std::abs(expected[c]));
            }
        }
    EXPECT_GT(largest, 0.05);
    // Half floats hold these to about 1/2048.
    EXPECT_LE(worst, 1e-3);
}

// The combined depth-normals texture holds view-space normals: a plane
// facing down world -z, seen by a camera turned 20 degrees about y, encodes
// the normal the camera's view matrix gives it.
TEST_F(DeferredOnMesa, DepthNormalsHoldTheViewSpaceNormal)
{
    BakeFile("Internal-BlitCopy.shader");
    BakeFile("Internal-CombineDepthNormals.shader");
    m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader =
        PPtr<Shader>(BakeFile("Internal-DeferredShading.shader")->GetInstanceID());

    const float angle = 0.34906585f;
    GameObject& cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
    cameraObject.QueryComponent<Transform>()->SetRotation(
        Quaternionf(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)));
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetRenderingPath(3);
    camera.SetOrthographic(false);
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(20.0f);
    camera.SetDepthTextureMode(kDepthTextureModeDepthNormals);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    Material* material = Material::CreateMaterial(Bake(kGBufferShader), 0);
    Matrix4x4f world;
    world.SetTRS(Vector3f(-20.0f, -20.0f, 5.0f), Quaternionf::identity, Vector3f(40.0f, 40.0f, 1.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(NewPlaneRenderer(world, material->GetInstanceID()));

    RenderFrame();
    int width = 0;
    int height = 0;
    const std::vector<float> encoded = ReadGlobalTexture(*device, "_CameraDepthNormalsTexture", width, height);
    ASSERT_FALSE(encoded.empty());

    const Vector3f n = camera.GetWorldToCameraMatrix().MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f));
    const double expected[2] = {n.x / (n.z + 1.0) / 1.7777 * 0.5 + 0.5, n.y / (n.z + 1.0) / 1.7777 * 0.5 + 0.5};
    int wrong = 0;
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 2; ++c)
            wrong += std::abs(encoded[std::size_t(i) * 4 + std::size_t(c)] - expected[c]) <= 2.0 / 255.0 ? 0 : 1;
    EXPECT_GT(std::abs(expected[0] - 0.5), 0.04);
    EXPECT_EQ(wrong, 0) << expected[0] << " " << expected[1] << " read " << encoded[0] << " " << encoded[1];
}

// A 40-degree spot four units over a ground filling the view: in both
// lighting loops the light pass keeps to the cone's disc, and a cookie
// shuts its half of the disc. The camera's planes decide how the light is
// drawn: its pyramid between them is marked in the stencil first, with the
// near plane inside it its back faces are drawn, and across both planes it
// is a quad over the view that the shader alone keeps to the cone.
namespace
{
enum class SpotVolume
{
    kMarkedPyramid,
    kInsidePyramid,
    kQuad,
};

struct SpotCase
{
    const char* name;
    bool prePass;
    SpotCookie cookie;
    SpotVolume volume;
};

void PrintTo(const SpotCase& value, std::ostream* out)
{
    *out << value.name;
}

// The light volumes and the stencil marking shader as the player has them:
// the built-in resource file made by the data builder from the demo's own
// entry for the pyramid, loaded through the persistent manager.
class DeferredSpotOnMesa : public DeferredOnMesa, public testing::WithParamInterface<SpotCase>
{
protected:
    void SetUp() override
    {
        DeferredOnMesa::SetUp();
        if (IsSkipped())
            return;
        // The test classes stand a stand-in in for meshes; the volumes are
        // the engine's own.
        RTTI* record = FindRTTIByClassID(Mesh::kClassID);
        record->factory = &ObjectClass<Mesh>::Produce;
        record->size = static_cast<int>(sizeof(Mesh));
        CreateFileSystem();
        CreateAsyncReadManager();
        CreatePersistentManager();
        std::string pattern = TestTempPattern("orvan-spot-builtins");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        const std::string data = m_Folder + "/Data";
        std::string error;
        ASSERT_TRUE(BuildDataFolder(R"({"objects": [{"key": "builtinPyramid", "file": "orvan default resources",
            "class": "Mesh", "localID": 10213, "meshSource": "pyramid", "fields": {"m_Name": "pyramid"}}]})",
                                    data, &error))
            << error;
        GetPersistentManager().SetPathRedirect("library/orvan default resources",
                                               (data + "/orvan default resources").c_str());
        DestroyBuiltinResourceManager();
        CreateBuiltinResourceManager();
        InitializeBuiltinResources();
        BakeFile("Internal-StencilWrite.shader");
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            if (BuiltinResourceManager* resources = GetBuiltinResourceManagerPointer())
                resources->ReleaseAll();
            DestroyBuiltinResourceManager();
            CleanupPersistentManager();
            DestroyAsyncReadManager();
            DestroyFileSystem();
            std::error_code ignored;
            std::filesystem::remove_all(m_Folder, ignored);
        }
        DeferredOnMesa::TearDown();
    }

    std::string m_Folder;
};
} // namespace

TEST_P(DeferredSpotOnMesa, LightsTheConesDiscThroughItsCookie)
{
    const SpotCase& param = GetParam();
    BakeFile("Internal-BlitCopy.shader");
    UseLightingShader(param.prePass);
    GameObject& cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetRenderingPath(param.prePass ? 2 : 3);
    camera.SetOrthographic(false);
    camera.SetFov(60.0f);
    // The spot's apex is one unit ahead and its pyramid reaches eleven.
    camera.SetNear(param.volume == SpotVolume::kMarkedPyramid ? 0.3f : 2.0f);
    camera.SetFar(param.volume == SpotVolume::kQuad ? 5.5f : 20.0f);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    Texture2D* cookie = MakeSpotCookie(param.cookie);
    ASSERT_TRUE(param.cookie == SpotCookie::kOpen || cookie != nullptr);
    MakeSpotOverGround(5.0f, cookie);

    Material* material = Material::CreateMaterial(Bake(param.prePass ? kPrePassShader : kGBufferShader), 0);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f));
    Matrix4x4f world;
    world.SetTRS(Vector3f(-4.0f, -3.0f, 5.0f), Quaternionf::identity, Vector3f(8.0f, 6.0f, 1.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(NewPlaneRenderer(world, material->GetInstanceID()));
    const FrameImage screen = RenderFrame();
    const std::string path = TestTempDir() + "/deferred-spot-" + std::string(param.name) + ".png";
    FrameImage read;
    ASSERT_TRUE(WritePNG(path, screen) && ReadPNG(path, read));

    // The ground faces the camera five units ahead, so units on it map to
    // pixels evenly; with no ambient what the light leaves is black.
    const float pixelsPerUnit = float(read.height) * 0.5f / (5.0f * std::tan(30.0f * 3.1415927f / 180.0f));
    const DiscReport report = CheckSpotDisc(read, pixelsPerUnit, param.cookie, 0);
    EXPECT_GT(report.litInside, 100);
    EXPECT_EQ(report.darkInside, 0) << report.first << "; see " << path;
    EXPECT_EQ(report.litOutside, 0) << report.first << "; see " << path;
}

INSTANTIATE_TEST_SUITE_P(DeferredAndPrePass, DeferredSpotOnMesa,
                         testing::Values(SpotCase{"Deferred", false, SpotCookie::kOpen, SpotVolume::kMarkedPyramid},
                                         SpotCase{"DeferredHalfCookie", false, SpotCookie::kRightHalf,
                                                  SpotVolume::kMarkedPyramid},
                                         SpotCase{"DeferredInsideVolume", false, SpotCookie::kOpen,
                                                  SpotVolume::kInsidePyramid},
                                         SpotCase{"DeferredQuad", false, SpotCookie::kOpen, SpotVolume::kQuad},
                                         SpotCase{"PrePass", true, SpotCookie::kOpen, SpotVolume::kMarkedPyramid},
                                         SpotCase{"PrePassHalfCookie", true, SpotCookie::kRightHalf,
                                                  SpotVolume::kMarkedPyramid},
                                         SpotCase{"PrePassInsideVolume", true, SpotCookie::kOpen,
                                                  SpotVolume::kInsidePyramid}),
                         [](const testing::TestParamInfo<SpotCase>& info) { return std::string(info.param.name); });
