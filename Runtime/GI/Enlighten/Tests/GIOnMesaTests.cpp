// The realtime GI path end to end on the OpenGL ES device over the real
// driver: the test scene's GI data loaded through the module interface,
// frames stepped through the player loop's GI hook, and a wall drawn by a
// camera with the demo's lit shader in its realtime-lightmap variant,
// sampling the atlas texel the kit wrote. The frame is read back and
// compared with the wall's light worked out by hand.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GIDebugDisplay.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/Tests/GIRuntimeTestScene.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/RenderLoops/Tests/MesaTestShapes.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <cmath>

using namespace CameraOnMesaSupport;
using namespace render_loop_tests;

namespace
{
// A unit cube whose node samples realtime lightmap 0 at one point of the
// atlas: the scale is 0, so every pixel takes the texel at the offset.
class RealtimeLitCube final : public IntermediateRenderer
{
public:
    RealtimeLitCube(const Matrix4x4f& worldMatrix, std::int32_t material, const Vector4f& atlasPoint)
        : IntermediateRenderer(kRendererCanvasBatch), m_AtlasPoint(atlasPoint)
    {
        Initialize(worldMatrix, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), material, 0, 0, 0);
    }
    void ReleaseSourceData() override {}
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override
    {
        const std::uint32_t index = IntermediateRenderer::FlattenToRenderNode(nodes, request);
        nodes[index].draw = &kRenderNodeDraw<&DrawCubeNode>;
        nodes[index].rendererData.lightmapIndex = 0xFFFF;
        nodes[index].rendererData.lightmapIndexDynamic = 0;
        nodes[index].rendererData.lightmapSTDynamic = m_AtlasPoint;
        return index;
    }

private:
    Vector4f m_AtlasPoint;
};

class GIOnMesa : public CameraOnMesa
{
protected:
    void SetUp() override
    {
        CameraOnMesa::SetUp();
        if (IsSkipped())
            return;
        CreateFileSystem();
        if (GetLightManager() == nullptr)
        {
            InitializeLightManager();
            m_MadeLightManager = true;
        }
        InitializeEnlightenModule();
        GetEnlightenRuntimeManager()->SetProcessorCount(4);
        m_Scene.WriteData();
        m_Scene.MakeSettings();
        m_Scene.MakeProbes();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            GetRendererScene().GetGlobalIntermediateRenderers().Clear(0);
            CleanupEnlightenModule();
            SetGlobalManager(ManagerContext::kLightmapSettings, nullptr);
            DestroyFileSystem();
        }
        CameraOnMesa::TearDown();
        if (m_MadeLightManager)
            CleanupLightManager();
    }

    // A frame's GI step through the loop's hook, then the kit's queue is
    // drained so that the next step finds its solve done.
    static void GIFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            GetPlayerLoopHooks().GIUpdate();
            GetEnlightenRuntimeManager()->GetUpdateManager()->Flush();
        }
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

    // The worst channel difference over the face's inner pixels (28..35 by
    // 20..27 at four pixels per unit), read through a PNG.
    static int WorstOverFace(const FrameImage& screen, const float expected[3])
    {
        const std::string path = TestTempDir() + "/gi-wall.png";
        FrameImage read;
        if (!WritePNG(path, screen) || !ReadPNG(path, read))
            return 256;
        int worst = 0;
        for (int y = 21; y < 27; ++y)
            for (int x = 29; x < 35; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    const int want = int(std::lround(std::clamp(expected[c], 0.0f, 1.0f) * 255.0f));
                    const int have = read.rgba[(std::size_t(y) * std::size_t(read.width) + std::size_t(x)) * 4 + std::size_t(c)];
                    worst = std::max(worst, std::abs(have - want));
                }
        return worst;
    }

    bool m_MadeLightManager = false;
    GIRuntimeTestScene m_Scene;
};

TEST_F(GIOnMesa, TheWallShowsItsAlbedoTimesTheFloorsBounceAndDarkensWithoutTheSun)
{
    m_Scene.MakeSun(3.0f);
    GetIEnlighten()->LoadGIDataFromFolder(m_Scene.folder.Path().c_str());
    GIFrames(2);

    GameObject& cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(6.0f);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    Material* material = Material::CreateMaterial(BakeFile("Demo-Lit.shader"), 0);
    const ColorRGBAf albedo(0.9f, 0.7f, 0.5f, 1.0f);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), albedo);
    // The wall's texel of system A: (1, 0) of the 4x4 atlas, at its centre.
    const float size = float(GIRuntimeTestScene::kAtlasSize);
    Matrix4x4f world;
    world.SetTRS(Vector3f(0.0f, 0.0f, 5.0f), Quaternionf::identity, Vector3f(2.0f, 2.0f, 2.0f));
    GetRendererScene().GetGlobalIntermediateRenderers().Add(
        new RealtimeLitCube(world, material->GetInstanceID(), Vector4f(0.0f, 0.0f, 1.5f / size, 0.5f / size)));

    // The face looks at the camera, across the sun: only the bounce lights
    // it, decoded from the atlas into the active (gamma) space.
    const float bounce = GIRuntimeTestScene::WallFormFactor() * GIRuntimeTestScene::FloorRadiosity(GammaToLinearSpace(3.0f));
    const float exponent = GetRealtimeLightmapDecodeValues(*m_Scene.settings).y;
    float expected[3];
    for (int c = 0; c < 3; ++c)
        expected[c] = albedo[c] * std::pow(bounce, exponent);
    EXPECT_GT(expected[0], 0.3f);
    const FrameImage lit = RenderFrame();
    EXPECT_LE(WorstOverFace(lit, expected), 2);

    m_Scene.sun->SetEnabled(false);
    GIFrames(2);
    const float dark[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_LE(WorstOverFace(RenderFrame(), dark), 0);
}

// A meta pass that paints the renderer's realtime lightmap texels green.
#define GREEN_META \
    "\"#version 300 es\n#ifdef VERTEX\nuniform highp mat4 glstate_matrix_mvp;\nuniform highp vec4 orvan_DynamicLightmapST;\n" \
    "in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD2;\nvoid main() { gl_Position = glstate_matrix_mvp * " \
    "vec4(in_TEXCOORD2 * orvan_DynamicLightmapST.xy + orvan_DynamicLightmapST.zw, 0.0, 1.0); }\n#endif\n" \
    "#ifdef FRAGMENT\nout highp vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n\""

// The test scene's floor and wall drawn for GI: each a quad over its half of
// system A's realtime lightmap UVs, with the demo's lit material.
class GIMetaOnMesa : public GIOnMesa
{
protected:
    void SetUp() override
    {
        GIOnMesa::SetUp();
        if (IsSkipped())
            return;
        // The object model's tests put a stand-in under the mesh class.
        RTTI* record = FindRTTIByClassID(Mesh::kClassID);
        record->factory = &ObjectClass<Mesh>::Produce;
        record->size = static_cast<int>(sizeof(Mesh));
        m_Lit = BakeFile("Demo-Lit.shader");
        m_Floor = &MakeRenderer("Floor", 0.0f, MakeMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f)));
        m_Wall = &MakeRenderer("Wall", 0.5f, MakeMaterial(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f)));
        EnlightenSceneMapping& mapping = m_Scene.settings->GetEnlightenSceneMapping();
        for (MeshRenderer* renderer : {m_Floor, m_Wall})
        {
            EnlightenRendererInformation info;
            info.renderer = PPtr<Object>(renderer->GetInstanceID());
            info.dynamicLightmapSTInSystem = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
            info.systemId = 0;
            mapping.m_Renderers.push_back(info);
        }
        mapping.m_Systems[0].rendererIndex = 0;
        mapping.m_Systems[0].rendererSize = 2;
        mapping.BuildRendererLookup();
    }

    Material* MakeMaterial(const ColorRGBAf& color)
    {
        Material* material = Material::CreateMaterial(m_Lit, 0);
        material->SetColor(ShaderPropertyID::Lookup("_Color"), color);
        return material;
    }
    // A quad whose realtime lightmap UVs cover u from left to left + 0.5.
    MeshRenderer& MakeRenderer(const char* name, float left, Material* material)
    {
        Mesh* mesh = ProduceObject<Mesh>();
        mesh->Reset();
        mesh->FinishLoad(AwakeFromLoadMode::Created);
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const float uvs[8] = {left, 0.0f, left + 0.5f, 0.0f, left + 0.5f, 1.0f, left, 1.0f};
        const std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(positions, 4);
        mesh->SetUv(2, uvs, 2, 4);
        mesh->SetTriangles(indices, 6, 0, 0, true);
        mesh->UploadMeshData();
        GameObject& gameObject = CreateGameObject(name, {"Transform", "MeshRenderer"});
        MeshRenderer& renderer = *gameObject.QueryComponent<MeshRenderer>();
        renderer.SetMesh(mesh->GetInstanceID());
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material->GetInstanceID(), 0);
        return renderer;
    }
    RadiosityData& SystemData() { return *GetEnlightenRuntimeManager()->GetDataStore().FindRadiosityData(m_Scene.systemA); }
    float WallTexel() const
    {
        Texture2D* texture = GetEnlightenRuntimeManager()->GetAtlasTextureOfSystem(m_Scene.systemA, 0);
        const std::uint8_t* texel = texture->GetPixelData()->GetData() + 4;
        return 5.0f * (texel[3] / 255.0f) * (texel[0] / 255.0f);
    }
    // The meta pass picture of both renderers, 4x2 RGBA.
    std::vector<std::uint8_t> Picture(int mode, int metaFlags)
    {
        GIMetaRenderEntry entries[2];
        entries[0].instanceID = m_Floor->GetInstanceID();
        entries[1].instanceID = m_Wall->GetInstanceID();
        std::vector<std::uint8_t> pixels(4 * 2 * 4, 0xEE);
        EXPECT_TRUE(RenderMetaPassToImage(mode, 4, 2, entries, 2, metaFlags, pixels.data()));
        return pixels;
    }

    Shader* m_Lit = nullptr;
    MeshRenderer* m_Floor = nullptr;
    MeshRenderer* m_Wall = nullptr;
};

// The floor's meta colour reaches the kit's albedo buffer, linear; the
// wall's bounce follows it, and a new floor colour after a refresh.
TEST_F(GIMetaOnMesa, TheFloorsMetaColourLightsTheWallAndANewColourFollows)
{
    m_Scene.MakeSun(3.0f);
    GetIEnlighten()->LoadGIDataFromFolder(m_Scene.folder.Path().c_str());
    GIFrames(2);
    const float* floor = SystemData().albedoBuffer->colours;
    EXPECT_NEAR(floor[0], GammaToLinearSpace(0.8f), 1.0f / 255.0f);
    EXPECT_NEAR(floor[1], GammaToLinearSpace(0.6f), 1.0f / 255.0f);
    EXPECT_NEAR(floor[2], GammaToLinearSpace(0.4f), 1.0f / 255.0f);
    const float sun = GammaToLinearSpace(3.0f);
    const float factor = GIRuntimeTestScene::WallFormFactor();
    EXPECT_NEAR(WallTexel(), factor * floor[0] * sun, 0.01f * factor * floor[0] * sun);

    Material* brighter = MakeMaterial(ColorRGBAf(0.9f, 0.9f, 0.9f, 1.0f));
    m_Floor->SetMaterial(brighter->GetInstanceID(), 0);
    EXPECT_TRUE(GetIEnlighten()->QueueRendererAlbedoRefresh(m_Floor->GetInstanceID()));
    GIFrames(2);
    EXPECT_NEAR(floor[0], GammaToLinearSpace(0.9f), 1.0f / 255.0f);
    EXPECT_NEAR(WallTexel(), factor * floor[0] * sun, 0.01f * factor * floor[0] * sun);
    EXPECT_GT(WallTexel(), factor * GammaToLinearSpace(0.8f) * sun * 1.2f);
    EXPECT_GT(GetEnlightenRuntimeManager()->GetAlbedoGeneration(), 0u);
}

TEST_F(GIMetaOnMesa, EmissionDrawsOnlyEmissiveMaterialsAndAMaterialWithoutMetaTakesTheDefault)
{
    // A material without a meta pass draws with the default material, a
    // material of the shader named "Standard" (made on first use).
    Shader* standard = Bake(R"shader(Shader "Standard" {
SubShader {
  Pass {
    Tags { "LightMode" = "Meta" }
    ZTest Always ZWrite Off Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "texcoord2" TexCoord2 )shader" GREEN_META R"shader( }
    }
    Program "fp" {
      SubProgram "gles3 " { )shader" GREEN_META R"shader( }
    }
  }
}
Fallback Off
}
)shader");
    ASSERT_NE(standard, nullptr);
    Material* glowing = MakeMaterial(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    glowing->SetColor(ShaderPropertyID::Lookup("_EmissionColor"), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    glowing->SetLightmapFlags(1);
    m_Floor->SetMaterial(glowing->GetInstanceID(), 0);
    std::vector<std::uint8_t> picture = Picture(1, kGIMetaRealtimeEmission);
    // Red over the range of 97: the multiplier is the smallest step above 1/97.
    const float m = std::ceil(1.0f / 97.0f * 255.0f) / 255.0f;
    EXPECT_NEAR(picture[0], std::lround(255.0f / (97.0f * m)), 1);
    EXPECT_NEAR(picture[3], std::lround(m * 255.0f), 1);
    // The wall's material has no realtime emission: not drawn.
    EXPECT_EQ(picture[3 * 4 + 3], 0);
    // Emission flagged black is not drawn either.
    glowing->SetLightmapFlags(1 | 4);
    picture = Picture(1, kGIMetaRealtimeEmission);
    EXPECT_EQ(picture[3], 0);

    // A material without a meta pass.
    Material* plain = Material::CreateMaterial(BakeFile("Internal-ErrorShader.shader"), 0);
    ASSERT_EQ(GetMetaPassIndex(*plain), -1);
    EXPECT_EQ(GetMetaPassIndex(*glowing), 2);
    m_Wall->SetMaterial(plain->GetInstanceID(), 0);
    picture = Picture(0, kGIMetaAlbedo);
    EXPECT_EQ(picture[3 * 4 + 0], 0);
    EXPECT_EQ(picture[3 * 4 + 1], 255);
    EXPECT_EQ(picture[3 * 4 + 3], 255);
}

TEST_F(GIMetaOnMesa, OnTheNullDeviceTheAlbedoRenderLogsAndChangesNothing)
{
    GetIEnlighten()->LoadGIDataFromFolder(m_Scene.folder.Path().c_str());
    const Hash128 system = m_Scene.systemA;
    RadiosityData& data = SystemData();
    ASSERT_NE(data.GetAlbedoBuffer(), nullptr);
    const std::vector<float> before(data.albedoBuffer->colours, data.albedoBuffer->colours + 8);
    GfxDeviceNull nullDevice;
    GfxDevice* real = GetGfxDevice();
    SetGfxDevice(&nullDevice);
    ScopedLogCapture log;
    const bool rendered = RenderSystemAlbedoAndEmission(system, true, false);
    SetGfxDevice(real);
    EXPECT_FALSE(rendered);
    EXPECT_TRUE(log.Contains("Error: Global Illumination requires a graphics device to render albedo."));
    EXPECT_EQ(std::vector<float>(data.albedoBuffer->colours, data.albedoBuffer->colours + 8), before);
}

// A six-pass sky box: each face of the GI cube takes its own pass, +Y pass 4.
TEST_F(GIOnMesa, ASixPassSkyBoxFillsEachFaceOfTheCubeFromItsPass)
{
    static const char* const kFaceColors[6] = {"1.0, 0.0, 0.0", "0.0, 1.0, 0.0", "0.0, 0.0, 1.0",
                                               "1.0, 1.0, 0.0", "1.0, 0.0, 1.0", "0.0, 1.0, 1.0"};
    std::string text = "Shader \"Test/Sky6\" {\nSubShader {\n";
    for (int i = 0; i < 6; ++i)
    {
        const std::string program = "\"#version 300 es\n#ifdef VERTEX\nuniform highp mat4 glstate_matrix_mvp;\n"
                                    "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = glstate_matrix_mvp * "
                                    "in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 fragColor;\nvoid main() "
                                    "{ fragColor = vec4(" + std::string(kFaceColors[i]) + ", 1.0); }\n#endif\n\"";
        text += "  Pass { ZWrite Off Cull Off Program \"vp\" { SubProgram \"gles3 \" { Bind \"vertex\" Vertex " + program +
                " } } Program \"fp\" { SubProgram \"gles3 \" { " + program + " } } }\n";
    }
    text += "}\nFallback Off\n}\n";
    Material* sky = Material::CreateMaterial(Bake(text), 0);
    RenderSettings* settings = ProduceObject<RenderSettings>();
    const bool setSettings = GetRenderSettingsPointer() == nullptr;
    if (setSettings)
        SetGlobalManager(ManagerContext::kRenderSettings, settings);
    RenderSettings& active = *GetRenderSettingsPointer();
    active.m_AmbientMode = RenderSettings::kAmbientSkybox;
    active.m_AmbientIntensity = 1.0f;
    active.m_SkyboxMaterial = PPtr<Material>(sky->GetInstanceID());
    std::vector<float> cube(2 * 2 * 6 * 4, -1.0f);
    const bool captured = CaptureGIEnvironment(2, cube.data());
    if (setSettings)
        SetGlobalManager(ManagerContext::kRenderSettings, nullptr);
    ASSERT_TRUE(captured);
    // Face order +X, -X, +Y, -Y, +Z, -Z; passes 2, 3, 4, 5, 0, 1.
    const int passes[6] = {2, 3, 4, 5, 0, 1};
    for (int face = 0; face < 6; ++face)
        for (int t = 0; t < 4; ++t)
        {
            const float* texel = cube.data() + (std::size_t(face) * 4 + std::size_t(t)) * 4;
            const std::string want = kFaceColors[passes[face]];
            EXPECT_NEAR(texel[0], want[0] == '1' ? 1.0f : 0.0f, 0.01f) << face;
            EXPECT_NEAR(texel[1], want[5] == '1' ? 1.0f : 0.0f, 0.01f) << face;
            EXPECT_NEAR(texel[2], want[10] == '1' ? 1.0f : 0.0f, 0.01f) << face;
            EXPECT_EQ(texel[3], 1.0f);
        }
}
}  // namespace

namespace
{
// The debug panel on the real driver: the texture in its rectangle at (5, 5)
// inside a white border, with the project's debug shaders.
TEST_F(GIOnMesa, TheDebugPanelShowsTheTextureInsideItsBorder)
{
    BakeFile("Unlit-Color.shader");
    BakeFile("GIDebug-TextureUV.shader");
    BakeFile("GIDebug-UV1sAsPositions.shader");
    Texture2D* texture = ProduceObject<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 1, TextureFormat::RGBA32, 0, 1, 1, nullptr));
    const ColorRGBA32 texels[2] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255)};
    ASSERT_TRUE(texture->SetPixelsFromColor32(0, texels, 2));
    texture->SetFilterMode(0);
    texture->Apply(false, false);

    device->BeginFrame();
    RenderTexture::SetActive(nullptr);
    device->SetViewport(RectInt{0, 0, GetShellScreenWidth(), GetShellScreenHeight()});
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    DrawGIDebugTexture(*texture, 1, nullptr, 1, 1.0f);
    device->FinishRendering();
    const FrameImage screen = ReadShellBackBuffer();
    device->EndFrame();

    // 64x48: the height limit is 38, the width limit 54 x 1/2 = 27.
    const GIDebugRect rect = ComputeGIDebugTextureRect(2, 1, 64, 48, 1.0f);
    ASSERT_EQ(rect.width, 54);
    ASSERT_EQ(rect.height, 27);
    const auto pixel = [&](int x, int y) {  // GL coordinates, rows from the bottom
        return screen.rgba.data() + (std::size_t(screen.height - 1 - y) * std::size_t(screen.width) + std::size_t(x)) * 4;
    };
    EXPECT_EQ(pixel(15, 15)[0], 255);
    EXPECT_EQ(pixel(15, 15)[1], 0);
    EXPECT_EQ(pixel(50, 15)[0], 0);
    EXPECT_EQ(pixel(50, 15)[1], 255);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(pixel(4, 4)[c], 255) << c;
        EXPECT_EQ(pixel(60, 20)[c], 0) << c;
    }
}
}  // namespace
