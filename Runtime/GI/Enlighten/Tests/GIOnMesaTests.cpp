// The realtime GI path end to end on the OpenGL ES device over the real
// driver: the test scene's GI data loaded through the module interface,
// frames stepped through the player loop's GI hook, and a wall drawn by a
// camera with the demo's lit shader in its realtime-lightmap variant,
// sampling the atlas texel the kit wrote. The frame is read back and
// compared with the wall's light worked out by hand.

#include "Runtime/Camera/Camera.h"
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
        nodes[index].drawSingle = &DrawCubeNode;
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
        const std::string path = testing::TempDir() + "/gi-wall.png";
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
}  // namespace
