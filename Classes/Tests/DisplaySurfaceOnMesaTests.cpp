/*
 * Runs the display surface code on a real OpenGL ES context from Mesa's surfaceless platform and
 * checks the pixels that reach the layer. The engine is a callback table whose frame step clears
 * the back buffer and presents it, and a recording sink keeps the presented frame for comparison.
 * Tests set the engine's options first, then call StartApp, then drive frames with m_Host.tick();
 * a surface can be inspected only after StartApp. The callbacks read file-level flags, which the
 * fixture resets in SetUp, so a flag has to be set after SetUp and before the frame it should
 * affect.
 */
#include "Classes/Tests/MesaShellTest.h"
#include "Classes/Orvan/DisplaySurfaceGLES.h"
#include "Classes/Orvan/TextureCache.h"
#include "Platform/Metal/CoreVideo.h"
#include "Platform/GLES/FrameSink.h"
#include "Platform/GLES/ShellGL.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/UI/CanvasDisplays.h"

#include <filesystem>
#include <unistd.h>


#include <cstdlib>
#include <string>

namespace
{
// The engine on the real driver: a real OpenGL ES device whose frame clears
// the back buffer and presents.
int s_DisableDepth = 0;
// A red corner (bottom left) over the clear: a flipped or shifted copy shows.
bool s_MarkCorner = false;
const float kCornerColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kClearColor[4] = {0.2f, 0.4f, 0.6f, 1.0f};
// kClearColor at 8 bits per channel: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153. The
// products are whole numbers, so the comparisons need no rounding tolerance.
const std::uint8_t kClearBytes[4] = {51, 102, 153, 255};

// Starts from the shared Mesa engine table and replaces two entries. The lambdas capture nothing
// and read the file's flags when called, so a test can change a flag without building a new table.
ShellEngine MakeMesaEngine()
{
    ShellEngine engine = MesaShellEngine();
    engine.playerLoopStep = [](bool) {
        ++s_Engine.frames;
        s_Device->BeginFrame();
        s_Device->Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
        if (s_MarkCorner)
        {
            // A clear obeys the scissor, so the red touches the corner alone. The scissor must be
            // off again afterwards, or the next frame's clear would be confined to that corner
            // too.
            s_Device->SetScissorRect(RectInt{0, 0, 100, 40});
            s_Device->Clear(kGfxClearColor, kCornerColor, 1.0f, 0);
            s_Device->DisableScissor();
        }
        s_Device->EndFrame();
        s_Device->PresentFrame();
    };
    engine.getDisableDepthAndStencilBuffers = [] { return s_DisableDepth; };
    return engine;
}
// At namespace scope because the fixture hands out its address, which has to stay valid while the
// app runs.
const ShellEngine kMesaEngine = MakeMesaEngine();

class DisplaySurfaceOnMesa : public AppControllerTest
{
protected:
    static void SetUpTestSuite() { LimitMesaThreads(); }

    void SetUp() override
    {
        AppControllerTest::SetUp();
        // The skip returns from SetUp at once, but googletest still calls TearDown, which
        // therefore also has to cope with a device that was never made and a sink that was never
        // set.
        if (!UseMesaEngine(&kMesaEngine))
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        s_DisableDepth = 0;
        s_MarkCorner = false;
        // The sink is a member of the fixture, so TearDown has to unset this pointer before the
        // fixture is destroyed.
        SetShellFrameSink(&m_Sink);
    }

    void TearDown() override
    {
        // The reverse of SetUp: the device goes while the sink and the base fixture are still in
        // place.
        DestroyMesaDevice();
        SetShellFrameSink(nullptr);
        AppControllerTest::TearDown();
    }

    // Dereferences the main display and its surface without a check, so it may be called only once
    // StartApp has made them.
    OrvanDisplaySurfaceGLES& Main() { return *DisplayManager::Instance().mainDisplay()->surfaceGLES(); }

    // Every pixel of the last presented frame is the clear colour.
    ::testing::AssertionResult SinkHoldsTheClearColour(int width, int height) const
    {
        // The size is compared first, so a frame of the wrong resolution is reported as that and
        // not as a wrong pixel.
        const FrameImage& frame = m_Sink.LastFrame();
        if (frame.width != width || frame.height != height)
            return ::testing::AssertionFailure() << "frame of " << frame.width << " x " << frame.height;
        // Steps by one RGBA pixel: i = 8 with c = 2 is the blue byte of pixel 2, expected to be
        // 153.
        for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
            for (int c = 0; c < 4; ++c)
                if (frame.rgba[i + c] != kClearBytes[c])
                    return ::testing::AssertionFailure() << "pixel " << i / 4 << " channel " << c << " is "
                                                         << int(frame.rgba[i + c]);
        return ::testing::AssertionSuccess();
    }

    RecordingFrameSink m_Sink;
};

TEST_F(DisplaySurfaceOnMesa, TheSurfacesFollowTheRequestAndTheLayerShowsTheClearedFrame)
{
    // The samples, size and depth switch are what the app asks for; target, msaa and depth tell
    // which GL objects must exist as a result.
    struct Case
    {
        const char* name;
        int samples;
        CGSize renderSize;  // 0 x 0: the native size
        int disableDepth;
        bool target;
        bool msaa;
        bool depth;
    };
    for (const Case& c : {
             // A separate target appears only when the size differs from the native 750 x 1334.
             // MSAA at the native size needs a multisampled framebuffer but neither a target nor a
             // resolved buffer.
             Case{"equal sizes", 0, CGSize{0, 0}, 0, false, false, true},
             Case{"MSAA 4 into a target of another size", 4, CGSize{240, 320}, 0, true, true, true},
             Case{"MSAA 4 at the native size", 4, CGSize{0, 0}, 0, false, true, true},
             Case{"another size without depth", 0, CGSize{240, 320}, 1, true, false, false},
         })
    {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh app. googletest has already called SetUp and will call TearDown
        // after the body, so this order keeps the calls paired. The options follow SetUp, which
        // resets the depth flag.
        TearDown();
        SetUp();
        s_Engine.antiAliasing = c.samples;
        s_DisableDepth = c.disableDepth;
        StartApp();
        ASSERT_NE(s_Device, nullptr);
        // As scripts ask for it; the view re-creates the surface before the
        // next frame.
        if (c.renderSize.width > 0)
            ScreenManagerIPhone().SetRequestedResolution(int(c.renderSize.width), int(c.renderSize.height), 1, 60);
        m_Host.tick();

        const OrvanDisplaySurfaceGLES& surface = Main();
        // GL name 0 stands for no object, so comparing with 0 tells whether one was created.
        EXPECT_EQ(surface.targetFB != 0, c.target);
        EXPECT_EQ(surface.targetColorRT != 0, c.target);
        EXPECT_EQ(surface.msaaFB != 0, c.msaa);
        EXPECT_EQ(surface.depthRB != 0, c.depth);
        EXPECT_EQ(surface.resolvedColorBuffer != nullptr, c.target && c.msaa);
        // The layer gets a copy only from a target of its own.
        EXPECT_EQ(surface.systemColorBuffer != nullptr, c.target || c.msaa);
        // The engine gets a depth buffer object in every case; without depth it is a placeholder,
        // recognised by its flag, and not a null pointer.
        ASSERT_NE(surface.engineDepthBuffer, nullptr);
        EXPECT_EQ((static_cast<RenderSurfaceBase*>(surface.engineDepthBuffer)->flags & kSurfaceFlagPlaceholder) != 0,
                  !c.depth);
        EXPECT_EQ(surface.targetWidth, c.renderSize.width > 0 ? 240u : 750u);
        // The layer keeps its native size whatever was requested, so the 240 x 320 frame has to
        // arrive in the sink scaled to 750 x 1334.
        EXPECT_EQ(surface.systemWidth, 750u);
        // The message is evaluated only when the check fails, that is when the list has a front
        // element.
        EXPECT_TRUE(s_Assertions.empty()) << s_Assertions.front();
        EXPECT_TRUE(SinkHoldsTheClearColour(750, 1334));
    }
}

TEST_F(DisplaySurfaceOnMesa, ASecondDisplayGetsItsOwnSurfacesWhileTheScreenShowsTheMainOne)
{
    StartApp();
    std::shared_ptr<UIScreen> screen = UIScreen::connectScreen(CGSize{1024, 768}, 1.0);
    EXPECT_EQ(ShellDisplayCount(), 2);
    EXPECT_TRUE(IsDeferredPlayerEventSet(kDeferredDisplaysUpdated));
    // A canvas of display 1 sizes by it; asking makes its surfaces.
    float width = 0.0f, height = 0.0f;
    GetCanvasDisplayRenderingSize(1, width, height);
    EXPECT_EQ(width, 1024.0f);
    EXPECT_EQ(height, 768.0f);
    const OrvanDisplaySurfaceGLES* external = DisplayManager::Instance().display(screen.get())->surfaceGLES();
    ASSERT_NE(external, nullptr);
    EXPECT_NE(external->systemColorRB, 0u);
    EXPECT_NE(external->context, Main().context);
    int w = 0, h = 0;
    // Display indices start at 0, so with two displays 2 is the first one out of range. The query
    // must report failure, and the lookup of index 8 must return null.
    EXPECT_FALSE(ShellDisplayRenderingResolutionAt(2, &w, &h));
    EXPECT_EQ(GetDisplayInfo(8), nullptr);

    m_Host.tick();
    EXPECT_TRUE(SinkHoldsTheClearColour(750, 1334)) << "only the main display reaches the screen";
    // The external surface is not read past this point; what remains to be shown is that the main
    // display goes on presenting.
    UIScreen::disconnectScreen(screen);
    EXPECT_EQ(ShellDisplayCount(), 1);
    m_Host.tick();
    EXPECT_TRUE(SinkHoldsTheClearColour(750, 1334));
    EXPECT_TRUE(s_Assertions.empty());
}

TEST_F(DisplaySurfaceOnMesa, BindingTheBoundFramebufferAgainIssuesNothing)
{
    StartApp();
    const GLuint system = Main().systemFB;
    ASSERT_NE(system, 0u);
    // The device's raw entry points, which bypass the name remembered by BindFramebufferGLES.
    GLESEntryPoints& gl = static_cast<GfxDeviceGLES*>(s_Device)->Api().api;
    BindFramebufferGLES(0, system);
    // Behind the cache's back: a second bind of the same name must not
    // reach GL, so this binding stays.
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    BindFramebufferGLES(0, system);
    // Starts at -1 so that a query that writes nothing is not mistaken for framebuffer 0.
    GLint bound = -1;
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // Binding 0 changes the remembered name, so the next bind of the system framebuffer differs
    // from it and reaches GL again.
    BindFramebufferGLES(0, 0);
    BindFramebufferGLES(0, system);
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), system);
}

TEST_F(DisplaySurfaceOnMesa, AScreenshotHoldsThePresentedFramePixelForPixel)
{
    // The engine's screen manager and file system, as the player has them.
    const bool ownFileSystem = GetFileSystemIfCreated() == nullptr;
    // Created here only if the process has none, and destroyed at the end under the same
    // condition, so a file system made elsewhere survives the test.
    if (ownFileSystem)
        CreateFileSystem();
    InstallScreenManagerIPhone();
    CreateScreenManager();
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvan-mesa-shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // With 4 samples the frame has to be resolved before its pixels can be read, so both paths are
    // covered.
    for (int samples : {0, 4})
    {
        SCOPED_TRACE(samples);
        TearDown();
        SetUp();
        s_Engine.antiAliasing = samples;
        s_MarkCorner = true;
        StartApp();
        const std::string path = (folder / ("shot-" + std::to_string(samples) + ".png")).string();
        // Requested before the tick, whose frame is the one captured. The PNG may be read only
        // after the wait for the writer.
        ASSERT_TRUE(RequestScreenshot(path.c_str(), 1));
        m_Host.tick();
        WaitForScreenshotWriter();
        EXPECT_FALSE(IsScreenshotRequested());
        FrameImage shot;
        ASSERT_TRUE(ReadPNG(path, shot));
        const FrameImage& shown = m_Sink.LastFrame();
        ASSERT_EQ(shot.width, shown.width);
        ASSERT_EQ(shot.height, shown.height);
        EXPECT_TRUE(shot.rgba == shown.rgba);
        // Rows top first: the corner is at the bottom left.
        const std::uint8_t* corner = &shown.rgba[(std::size_t(shown.height - 1) * shown.width) * 4];
        // In a 750 x 1334 frame the last row starts at byte 1333 * 750 * 4 = 3999000. Red 255 and
        // blue 0 differ from the clear colour's 51 and 153, while the top left pixel must still
        // have red 51.
        EXPECT_EQ(corner[0], 255);
        EXPECT_EQ(corner[2], 0);
        EXPECT_EQ(shown.rgba[0], kClearBytes[0]);
    }
    std::filesystem::remove_all(folder);
    DestroyScreenManager();
    SetScreenManagerCreator(nullptr);
    if (ownFileSystem)
        DestroyFileSystem();
}

TEST_F(DisplaySurfaceOnMesa, ATargetMadeWithTheCacheAndThenWithoutReleasesTheCacheObjectsOnce)
{
    StartApp();
    DisplayConnection& display = *DisplayManager::Instance().mainDisplay();
    // Re-creates the surface with or without the texture cache, then hands the new buffers to the
    // engine, which would otherwise keep rendering with those of the previous surface.
    const auto remake = [&display](int useTextureCache) {
        display.recreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, useTextureCache});
        const OrvanDisplaySurfaceBase* surface = display.surface();
        GetShellEngine().installMainDisplayBuffers(int(surface->targetWidth), int(surface->targetHeight),
                                                   surface->engineColorBuffer, surface->engineDepthBuffer);
    };
    const int before = CVLiveObjectCount();
    remake(1);
    // This reference is used across the later remakes, so it depends on the surface being refilled
    // in place.
    OrvanDisplaySurfaceGLES& surface = Main();
    ASSERT_NE(surface.textureCache, nullptr);
    ASSERT_NE(surface.cacheTexture, nullptr);
    ASSERT_NE(surface.pixelBuffer, nullptr);
    // The three live objects are the cache, its texture and the pixel buffer.
    EXPECT_EQ(CVLiveObjectCount(), before + 3);
    ASSERT_NE(surface.targetFB, 0u);
    EXPECT_EQ(surface.targetColorRT, GetGLTextureFromCVTextureCache(surface.cacheTexture));
    EXPECT_EQ(GetTextureFromCVTextureCache(surface.cacheTexture), surface.targetColorRT);
    // Asking for a Metal texture under GLES returns null and records one assertion. It is checked
    // and cleared here so that the list at the end holds only later ones.
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(surface.cacheTexture), nullptr);
    ASSERT_EQ(s_Assertions.size(), 1u);
    EXPECT_EQ(s_Assertions[0], "OrvanSelectedRenderingAPI() == apiMetal");
    s_Assertions.clear();

    // The engine renders into the cache texture, the layer shows the copy,
    // and a lock of the pixel buffer reads the frame back as BGRA.
    m_Host.tick();
    EXPECT_TRUE(SinkHoldsTheClearColour(750, 1334));
    auto* buffer = static_cast<CVPixelBuffer*>(static_cast<MTLObject*>(surface.pixelBuffer));
    // The base address is valid only while the buffer is locked, and the unlock has to pass the
    // same read-only flag as the lock.
    ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
    const auto* bytes = static_cast<const std::uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    EXPECT_EQ(bytes[0], kClearBytes[2]);
    EXPECT_EQ(bytes[1], kClearBytes[1]);
    EXPECT_EQ(bytes[2], kClearBytes[0]);
    CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);

    remake(0);
    EXPECT_EQ(surface.textureCache, nullptr);
    EXPECT_EQ(surface.cacheTexture, nullptr);
    EXPECT_EQ(surface.pixelBuffer, nullptr);
    EXPECT_EQ(surface.targetFB, 0u);
    // Back to exactly the starting count: a higher one would mean a leak, a lower one a release
    // too many.
    EXPECT_EQ(CVLiveObjectCount(), before);

    // A cache the platform refuses is printed; the target has a texture of
    // its own and the frame still reaches the layer.
    CVFailNextTextureCacheCreate(-6660);
    // The capture encloses only the remake, so the printed text comes from the refused cache.
    testing::internal::CaptureStdout();
    remake(1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error at CVOpenGLESTextureCacheCreate: -6660"), std::string::npos) << printed;
    EXPECT_EQ(surface.textureCache, nullptr);
    EXPECT_NE(surface.targetColorRT, 0u);
    EXPECT_EQ(CVLiveObjectCount(), before);
    m_Host.tick();
    EXPECT_TRUE(SinkHoldsTheClearColour(750, 1334));
    EXPECT_TRUE(s_Assertions.empty()) << s_Assertions.front();
}
} // namespace
