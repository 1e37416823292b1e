// Render textures on a null device with scripted capabilities: creation and
// its refusals, making textures the target, the clear helper, the surface
// registry and the temporary texture pool.

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// A sample mask of the given counts.
std::uint16_t Samples(std::initializer_list<int> counts)
{
    // Counts are combined with OR, so their order does not matter and a repeated count changes
    // nothing.
    std::uint16_t mask = 0;
    for (int count : counts)
        mask |= SampleCountBit(count);
    return mask;
}

// Notes what the render texture code asks of the device so that tests can check calls without a
// GPU. Clears, resolves and grabs are recorded and go no further.
class RenderTargetDevice : public TextureRecordingDevice
{
public:
    void Clear(std::uint32_t clearFlags, const float*, float, int) override { clears.push_back(clearFlags); }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        // Target changes are recorded and then passed on, because the base device keeps working
        // with the setup it is given.
        setups.push_back(setup);
        TextureRecordingDevice::SetRenderTargets(setup);
    }
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase*) override { resolved.push_back(source); }
    void GrabIntoRenderTexture(RenderSurfaceHandle& color, RenderSurfaceHandle&, int x, int y, int width,
                               int height) override
    {
        // Keeps the colour surface and the rectangle as it reaches the device, that is after any
        // clipping by the caller.
        grabs.push_back({color.object, RectInt{x, y, width, height}});
    }
    void ImmediateBegin(int, const ChannelAssignments*) override { ++immediateDraws; }

    std::vector<std::uint32_t> clears;
    std::vector<RenderTargetSetup> setups;
    std::vector<RenderSurfaceBase*> resolved;
    std::vector<std::pair<RenderSurfaceBase*, RectInt>> grabs;
    int immediateDraws = 0;
};

// A camera whose rectangle can be changed by the test; by default it covers 1280x720 and is
// rendering.
class FixedCamera : public RenderCamera
{
public:
    Rectf GetPixelRect() const override { return rect; }
    bool IsRendering() const override { return rendering; }
    Rectf rect{0.0f, 0.0f, 1280.0f, 720.0f};
    bool rendering = true;
};

// Starts from a device that can do nearly everything, so a test has to change just the capability
// it is about.
class RenderTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The base SetUp runs first and this device then takes its place, so the calls under test
        // arrive at m_Targets.
        SetGfxDevice(&m_Targets);
        CreateRenderSurfaceRegistry();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotRT = 2;
        caps.hasMultiSampleRT = true;
        caps.hasMipMappedRenderTexture = true;
        caps.hasCubeRenderTexture = true;
        // Every colour format is supported with 1, 2, 4 and 8 samples; the loop bound keeps this
        // true when formats are added.
        for (int format = 0; format < kRenderTextureFormatCount; ++format)
        {
            caps.supportsRenderTextureFormat[format] = true;
            caps.renderTextureSampleMasks[0][format] = Samples({1, 2, 4, 8});
        }
        caps.depthSampleMasks[0] = caps.depthSampleMasks[1] = caps.depthSampleMasks[2] = Samples({1, 2, 4, 8});
        // Clears any texture left active, so that the tests start on the back buffer.
        RenderTexture::SetActive(nullptr);
    }
    void TearDown() override
    {
        // Cameras in these tests are locals that are already gone by now, so the pointer is
        // dropped before anything else runs.
        GetRenderManager().SetRenderCameraStandIn(nullptr);
        // Pooled textures are released while the device and the surface registry still exist; the
        // registry is destroyed last.
        if (RenderBufferManager* pool = GetRenderBufferManager())
            pool->ReleaseAll();
        TextureTest::TearDown();
        DestroyRenderSurfaceRegistry();
    }

    // Fills in settings without creating surfaces. That happens in Create or on the first
    // SetActive, so a test can still change settings on the returned texture.
    RenderTexture* MakeRenderTexture(int width, int height, int colorFormat = 0, int depthFormat = 2)
    {
        auto* texture = ProduceObject<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(colorFormat);
        texture->SetDepthFormat(depthFormat);
        return texture;
    }

    RenderTargetDevice m_Targets;
};
} // namespace

TEST_F(RenderTextureTest, CreationRefusesOrReducesSizesTheDeviceCannotTake)
{
    // With a limit of 512 the 1000x600 texture is refused and logged, and no surfaces remain.
    GetGraphicsCaps().maxRenderTextureSize = 512;
    RenderTexture* tooLarge = MakeRenderTexture(1000, 600);
    {
        ScopedLogCapture log;
        EXPECT_FALSE(tooLarge->Create());
        EXPECT_TRUE(log.Contains("RenderTexture.Create failed: requested size is too large."));
    }
    EXPECT_FALSE(tooLarge->IsCreated());

    GetGraphicsCaps().maxRenderTextureSize = 2048;
    RenderTexture* reduced = MakeRenderTexture(4096, 4096);
    ASSERT_TRUE(reduced->Create());
    // Here the limit is 2048 and the 4096x4096 request succeeds at half its size. Both the
    // texture's own width and the surface's height must show the reduced value.
    EXPECT_EQ(2048, reduced->GetDataWidth());
    EXPECT_EQ(2048, reduced->GetColorSurface()->height);

    // One zero side is enough for the refusal, though the other is valid.
    RenderTexture* empty = MakeRenderTexture(0, 16);
    ScopedLogCapture log;
    EXPECT_FALSE(empty->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: width & height must be larger than 0"));
}

TEST_F(RenderTextureTest, SampleCountsFallToWhatBothFormatsTake)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        std::uint16_t colorMask;
        std::uint16_t depthMask;
        int dimension;
        int requested;
        int expected;
    };
    // The result is the highest count up to the request that both masks contain. In the second
    // case colour takes 1, 4, 8 and depth 1, 2, 4, so 8 falls to 4; in the third they share just
    // 1. The cube case ends at 1 although both masks hold the requested 4.
    const Case cases[] = {
        {Samples({1, 2, 4}), Samples({1, 2, 4, 8}), kRTDimension2D, 8, 4},
        {Samples({1, 4, 8}), Samples({1, 2, 4}), kRTDimension2D, 8, 4},
        {Samples({1, 8}), Samples({1, 4}), kRTDimension2D, 8, 1},
        {Samples({1, 2, 4, 8}), Samples({1, 2, 4, 8}), kRTDimensionCube, 4, 1},
    };
    for (const Case& test : cases)
    {
        // Mask entries 0 and 2 belong to the colour and depth formats that MakeRenderTexture uses
        // by default, so these are the ones the texture below consults.
        caps.renderTextureSampleMasks[0][0] = test.colorMask;
        caps.depthSampleMasks[2] = test.depthMask;
        RenderTexture* texture = MakeRenderTexture(64, 64);
        texture->SetDimension(test.dimension);
        texture->SetAntiAliasing(test.requested);
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(test.expected, texture->GetColorSurface()->samples) << int(test.colorMask) << " " << test.dimension;
    }
}

TEST_F(RenderTextureTest, AShadowMapWithoutDepthGetsSixteenBitDepth)
{
    GetGraphicsCaps().hasNativeShadowMap = true;
    RenderTexture* texture = MakeRenderTexture(128, 128, kRTFormatShadowMap, 0);
    ScopedLogCapture log;
    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(log.Contains("Depth|ShadowMap RenderTexture requested without a depth buffer"));
    // The request named depth format 0; creation replaces it with format 1, the sixteen-bit one,
    // and carries on after logging.
    EXPECT_EQ(1, texture->GetDepthFormat());
    EXPECT_EQ(0, texture->GetShadowSamplingMode());
    // The shadow map lives in the depth surface, the colour surface holds nothing.
    EXPECT_EQ(texture->GetTextureID(), texture->GetDepthSurface()->textureID);
    EXPECT_NE(0u, texture->GetColorSurface()->flags & (1u << 6));
}

TEST_F(RenderTextureTest, MipsNeedPowerOfTwoSizesAndActivationClampsTheLevel)
{
    RenderTexture* npot = MakeRenderTexture(300, 200);
    npot->SetMipMap(true);
    npot->FinishLoad(AwakeFromLoadMode::Default);
    ASSERT_TRUE(npot->Create());
    // Mips were asked for, but 300x200 is no power of two, so creation still succeeds with the
    // base level alone.
    EXPECT_EQ(1, npot->GetMipmapCount());

    RenderTexture* texture = MakeRenderTexture(16, 16);
    texture->SetMipMap(true);
    texture->FinishLoad(AwakeFromLoadMode::Default);
    // A 16x16 texture has the levels 16, 8, 4, 2 and 1, numbered 0 to 4. Level 5 is therefore
    // lowered to 4 and not refused.
    ASSERT_TRUE(RenderTexture::SetActive(texture, 5));
    EXPECT_EQ(5, texture->GetMipmapCount());
    EXPECT_EQ(4, m_Targets.setups.back().mipLevel);
    const RectInt viewport = m_Targets.GetViewport();
    // The viewport follows the chosen level: 16 halved four times is 1.
    EXPECT_EQ(1, viewport.width);
    EXPECT_EQ(1, viewport.height);
    EXPECT_EQ(texture, RenderTexture::GetActive());
}

TEST_F(RenderTextureTest, ActivationTakesPendingActionsAndResolvesOutgoingTargets)
{
    // With this capability a multisampled texture gets a second surface to resolve into, and it is
    // that surface which carries the texture ID.
    GetGraphicsCaps().needsResolveSurface = true;
    RenderTexture* multisampled = MakeRenderTexture(64, 32);
    multisampled->SetAntiAliasing(4);
    ASSERT_TRUE(RenderTexture::SetActive(multisampled));
    EXPECT_NE(nullptr, multisampled->GetResolveSurface());
    EXPECT_EQ(multisampled->GetTextureID(), multisampled->GetResolveSurface()->textureID);
    EXPECT_EQ(64, m_Targets.GetViewport().width);
    EXPECT_EQ(32, m_Targets.GetViewport().height);

    RenderTexture* plain = MakeRenderTexture(8, 8);
    ASSERT_TRUE(plain->Create());
    // A pending load action is stored on the surface and waits for the next activation.
    plain->GetColorSurface()->loadAction = 1;
    ASSERT_TRUE(RenderTexture::SetActive(plain));
    // Switching to the plain texture is what triggers the resolve of the outgoing multisampled
    // one; the incoming texture has nothing to resolve.
    ASSERT_EQ(1u, m_Targets.resolved.size());
    EXPECT_EQ(multisampled->GetColorSurface(), m_Targets.resolved[0]);
    EXPECT_EQ(1, m_Targets.setups.back().colorLoadAction[0]);
    // The action is handed to the device once and then reset to 0, so it cannot affect a later
    // activation.
    EXPECT_EQ(0, plain->GetColorSurface()->loadAction);

    // Again with the same surface: the action was consumed; flag bit 2 asks
    // for contents that need not be loaded.
    RenderTexture::SetActive(plain);
    EXPECT_EQ(0, m_Targets.setups.back().colorLoadAction[0]);
    RenderTexture::SetActive(plain, 0, -1, 0, kRTActivateDontLoadColor);
    // The activation flag applies to this call's setup without anything being stored on the
    // surface beforehand.
    EXPECT_EQ(2, m_Targets.setups.back().colorLoadAction[0]);
    EXPECT_EQ(1u, m_Targets.setups.back().flags);
}

TEST_F(RenderTextureTest, TheBackBufferViewportComesFromTheRenderingCamera)
{
    FixedCamera camera;
    // The fractions show the rounding: 10.4 becomes 10 and 99.8 becomes 100, where cutting off
    // would give 99.
    camera.rect = Rectf(10.4f, 20.0f, 99.8f, 50.0f);
    GetRenderManager().SetRenderCameraStandIn(&camera);
    // The camera is in place before this call because the viewport is worked out during
    // activation.
    RenderTexture::SetActive(nullptr);
    const RectInt viewport = m_Targets.GetViewport();
    EXPECT_EQ(10, viewport.x);
    EXPECT_EQ(20, viewport.y);
    EXPECT_EQ(100, viewport.width);
    EXPECT_EQ(50, viewport.height);
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureLogsAndForgetsItsSurfaces)
{
    RenderTexture* texture = MakeRenderTexture(32, 32);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    const std::int64_t bytes = m_Targets.GetFrameStats().renderTextureBytes;
    // Four bytes of colour and four of depth per pixel: 32 x 32 x 8 = 8192.
    EXPECT_EQ(32 * 32 * (4 + 4), texture->GetAccountedMemory());
    // The address is kept as a lookup key. After the release it is compared in the registry and
    // not read through by the test.
    RenderSurfaceBase* color = texture->GetColorSurface();
    EXPECT_EQ(texture, FindRenderTextureForSurface(color));
    {
        ScopedLogCapture log;
        texture->Release();
        EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    }
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_EQ(nullptr, FindRenderTextureForSurface(color));
    // The device statistics fall by exactly the amount that was accounted to the texture.
    EXPECT_EQ(bytes - 32 * 32 * 8, m_Targets.GetFrameStats().renderTextureBytes);

    // Released, the settings may change again.
    texture->SetWidth(64);
    EXPECT_EQ(64, texture->GetDataWidth());
}

TEST_F(RenderTextureTest, MemoryOfLargeMultisampledTargetsIsCountedInSixtyFourBits)
{
    RenderTexture* texture = MakeRenderTexture(8192, 8192, 11, 2);
    texture->SetAntiAliasing(8);
    // 8 samples x 8192 x 8192 pixels x 20 bytes is 10,737,418,240, beyond what 32 bits can hold.
    // The cast on the first factor makes the expected product 64 bits wide from the start. The
    // texture is not created, so the figure comes from its settings.
    EXPECT_EQ(std::int64_t(8) * 8192 * 8192 * (16 + 4), texture->CalculateMemorySize());
}

TEST_F(RenderTextureTest, SettersRefuseOnACreatedTexture)
{
    RenderTexture* texture = MakeRenderTexture(16, 16);
    ASSERT_TRUE(texture->Create());
    ScopedLogCapture log;
    // Depth format 2 is what the texture already has, and setting it again passes silently.
    texture->SetDepthFormat(2);
    EXPECT_TRUE(log.GetMessages().empty());
    // The colour format is unchanged as well, yet this setter complains on a created texture
    // whatever the value.
    texture->SetColorFormat(0);
    EXPECT_TRUE(log.Contains("Setting color format of already created render texture is not supported!"));
    texture->SetAntiAliasing(2);
    EXPECT_TRUE(log.Contains("Setting anti-aliasing of already created render texture is not supported!"));
    // The refused call has left the old count in place.
    EXPECT_EQ(1, texture->GetAntiAliasing());
    texture->Release();
    // Earlier messages are dropped so that the checks below see just what the invalid values
    // produce.
    log.Clear();
    // After Release the settings are open again, and the value itself is judged: 3 is not among 1,
    // 2, 4 and 8.
    texture->SetAntiAliasing(3);
    texture->SetDimension(7);
    EXPECT_TRUE(log.Contains("Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
    EXPECT_TRUE(log.Contains("Setting unsupported RenderTexture dimension 7"));
}

TEST_F(RenderTextureTest, LoadingFixesCubeSizesAndClampsNonPowerOfTwoWrapping)
{
    RenderTexture* cube = MakeRenderTexture(64, 32);
    cube->SetDimension(kRTDimensionCube);
    cube->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    // Cube faces are square, so on load the height 32 is replaced by the width 64.
    EXPECT_EQ(64, cube->GetDataHeight());

    RenderTexture* npot = MakeRenderTexture(30, 16);
    npot->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    // 30 is no power of two, so loading leaves wrap mode 1, clamping, even though the height 16
    // would qualify.
    EXPECT_EQ(1, npot->GetWrapMode());
}

TEST_F(RenderTextureTest, GrabsAreClippedToTheTextureAndCounted)
{
    RenderTexture* texture = MakeRenderTexture(32, 16);
    const std::uint32_t before = m_Targets.GetFrameStats().counters.grabs;
    // The rectangle reaches out of the 32x16 texture: it starts at -4, and 100 pixels run past the
    // far edges. The device must receive x = 0 with a width of 32 and a height of 16.
    texture->ResolveOrGrab(-4, 2, 100, 100);
    ASSERT_EQ(1u, m_Targets.grabs.size());
    EXPECT_EQ(texture->GetColorSurface(), m_Targets.grabs[0].first);
    EXPECT_EQ(0, m_Targets.grabs[0].second.x);
    EXPECT_EQ(32, m_Targets.grabs[0].second.width);
    EXPECT_EQ(16, m_Targets.grabs[0].second.height);
    EXPECT_EQ(before + 1, m_Targets.GetFrameStats().counters.grabs);
}

TEST_F(RenderTextureTest, ClearsDrawAQuadOnlyWhereTheDeviceCannotClearPartOfTheTarget)
{
    RenderTexture* texture = MakeRenderTexture(16, 16);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    ShaderPassContext context(kMemShader);
    const float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    // Not the Metal renderer: always the device clear.
    m_Targets.SetViewport(RectInt{0, 0, 15, 16});
    // The viewport is one column short of the target, yet the device clear is used, since this is
    // not the renderer for which partial clears are a concern.
    GraphicsHelper::Clear(9, color, 1.0f, 0, context);
    ASSERT_EQ(1u, m_Targets.clears.size());

    m_Targets.SetRenderer(kGfxRendererMetal);
    GetGraphicsCaps().clearsHonourViewport = false;
    m_Targets.SetViewport(RectInt{0, 0, 16, 16});
    // On Metal with clears that ignore the viewport, a viewport covering the whole target still
    // allows the device clear.
    GraphicsHelper::Clear(9, color, 1.0f, 0, context);
    EXPECT_EQ(2u, m_Targets.clears.size());
    // One pixel short: the quad path, which draws nothing without a clear shader.
    m_Targets.SetViewport(RectInt{0, 0, 15, 16});
    GraphicsHelper::Clear(9, color, 1.0f, 0, context);
    // The count stays at 2, which shows that the device clear was bypassed.
    EXPECT_EQ(2u, m_Targets.clears.size());
    // Clears that honour the viewport never need the quad.
    GetGraphicsCaps().clearsHonourViewport = true;
    GraphicsHelper::Clear(9, color, 1.0f, 0, context);
    EXPECT_EQ(3u, m_Targets.clears.size());
    // Puts the renderer back so that tearing down does not run as Metal.
    m_Targets.SetRenderer(kGfxRendererNone);
}

TEST_F(RenderTextureTest, TheSerializedFormPutsTheDepthFormatBeforeTheColourFormat)
{
    // Colour format 5 and depth format 1 differ from each other, so values exchanged between the
    // two fields would be noticed after reading back.
    RenderTexture* texture = MakeRenderTexture(300, 200, 5, 1);
    texture->SetAntiAliasing(2);
    RenderTexture* copy = ProduceObject<RenderTexture>();
    ReadObject<StreamReadTransfer>(WriteObject(*texture), *copy);
    EXPECT_EQ(300, copy->GetDataWidth());
    EXPECT_EQ(200, copy->GetDataHeight());
    EXPECT_EQ(2, copy->GetAntiAliasing());
    EXPECT_EQ(5, copy->GetColorFormat());
    EXPECT_EQ(1, copy->GetDepthFormat());
}

// The temporary pool ---------------------------------------------------------

TEST_F(RenderTextureTest, ThePoolReusesAReleasedTextureOfTheSameConfiguration)
{
    RenderBufferManager& pool = *GetRenderBufferManager();
    RenderTexture* first = pool.GetTempBuffer(256, 256, 2, 0, 0, 0, 0, 1);
    RenderTexture* second = pool.GetTempBuffer(256, 256, 2, 0, 0, 0, 0, 1);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // The first texture has not been given back, so an equal request must not return it.
    EXPECT_NE(first, second);
    // Names carry the pool's running creation number. Subtracting the two just made lets the test
    // work whatever was created before: if the count is now 7, base is 5 and the names say 6 and
    // 7.
    const int base = pool.GetCreatedCount() - 2;
    EXPECT_EQ("TempBuffer " + std::to_string(base + 1) + " 256x256", std::string(first->GetName()));
    EXPECT_EQ("TempBuffer " + std::to_string(base + 2) + " 256x256", std::string(second->GetName()));
    EXPECT_TRUE(first->IsCreated());

    pool.ReleaseTempBuffer(first);
    // After the release the same object is returned, not merely an equal one.
    EXPECT_EQ(first, pool.GetTempBuffer(256, 256, 2, 0, 0, 0, 0, 1));
    // Another configuration is a new texture.
    pool.ReleaseTempBuffer(first);
    // The third argument is 0 here and was 2 before. That alone makes the released texture
    // unsuitable.
    RenderTexture* other = pool.GetTempBuffer(256, 256, 0, 0, 0, 0, 0, 1);
    EXPECT_NE(first, other);

    // Invalid requests give null: a count of 3 in the last argument, and a cube whose sides
    // differ.
    EXPECT_EQ(nullptr, pool.GetTempBuffer(256, 256, 2, 0, 0, 0, 0, 3));
    EXPECT_EQ(nullptr, pool.GetTempBuffer(128, 64, 2, 0, kRenderBufferCube, 0, 0, 1));
    // A discardable texture waits for its first use to be created.
    RenderTexture* discardable = pool.GetTempBuffer(64, 64, 2, 0, kRenderBufferDiscardable, 0, 0, 1);
    ASSERT_NE(nullptr, discardable);
    EXPECT_FALSE(discardable->IsCreated());
    EXPECT_TRUE(discardable->IsDiscardable());
}

TEST_F(RenderTextureTest, ThePoolTakesMissingSizesFromTheCurrentCamera)
{
    RenderBufferManager& pool = *GetRenderBufferManager();
    // A size of 0 refers to the camera, and with no camera there is nothing to take it from.
    EXPECT_EQ(nullptr, pool.GetTempBuffer(0, 0, 2, 0, 0, 0, 0, 1));
    FixedCamera camera;
    GetRenderManager().SetRenderCameraStandIn(&camera);
    RenderTexture* full = pool.GetTempBuffer(0, 0, 2, 0, 0, 0, 0, 1);
    ASSERT_NE(nullptr, full);
    EXPECT_EQ(1280, full->GetDataWidth());
    EXPECT_EQ(720, full->GetDataHeight());
    // A negative size divides the camera's: -2 gives 1280 / 2 = 640 and 720 / 2 = 360.
    RenderTexture* half = pool.GetTempBuffer(-2, -2, 2, 0, 0, 0, 0, 1);
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(640, half->GetDataWidth());
    EXPECT_EQ(360, half->GetDataHeight());
    // The most negative request divides without overflowing.
    RenderTexture* tiny = pool.GetTempBuffer(INT_MIN, -2, 2, 0, kRenderBufferDiscardable, 0, 0, 1);
    ASSERT_NE(nullptr, tiny);
    // INT_MIN has no positive counterpart in int. Dividing 1280 by its magnitude gives 0, which is
    // raised to the smallest size, 1.
    EXPECT_EQ(1, tiny->GetDataWidth());
}

TEST_F(RenderTextureTest, AReleasedTextureSurvivesFifteenCollectionsAndDiesOnTheSixteenth)
{
    RenderBufferManager& pool = *GetRenderBufferManager();
    RenderTexture* texture = pool.GetTempBuffer(32, 32, 0, 0, 0, 0, 0, 1);
    // The ID is noted now because the texture will be destroyed below and its pointer must not be
    // used after that.
    const int id = texture->GetInstanceID();
    pool.ReleaseTempBuffer(texture);
    {
        ScopedLogCapture log;
        // The texture has already gone back, so a second release is logged and changes nothing;
        // the free count below is still 1.
        pool.ReleaseTempBuffer(texture);
        EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    }
    // Fifteen collections with a limit of 15 leave the texture in the free list; it has to exceed
    // the limit, not just reach it.
    for (int frame = 0; frame < 15; ++frame)
        pool.GarbageCollect(15);
    EXPECT_NE(nullptr, FindObjectInIDMap(id));
    EXPECT_EQ(1, pool.GetFreeCount());
    // The sixteenth call destroys it: the ID no longer finds an object and the free list is empty.
    pool.GarbageCollect(15);
    EXPECT_EQ(nullptr, FindObjectInIDMap(id));
    EXPECT_EQ(0, pool.GetFreeCount());
}
