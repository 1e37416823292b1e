/*
 * Runs the shell with a real Metal device behind the engine hooks and checks the pictures that
 * reach a recording frame sink, the surface's textures and the life of its CoreVideo objects.
 * MakeMetalEngine replaces the graphics hooks of the recording engine; each tick then clears the
 * back buffer to a known colour and presents it. Presented drawables finish on another thread, so
 * the fixture waits for them before it reads the sink and before it deletes the device. The
 * PlayerOnMetal tests instead start the player as its own process and compare the PNG files it
 * writes.
 */
#include "Classes/Tests/ShellTestFixture.h"
#include "Classes/Orvan/DisplaySurfaceMTL.h"
#include "Classes/Orvan/TextureCache.h"
#include "Classes/Orvan/VideoPlayer.h"
#include "Classes/UI/OrvanView.h"
#include "Platform/Foundation/FoundationClock.h"
#include "Platform/GLES/FrameSink.h"
#include "Platform/GLES/ShellGL.h"
#include "Platform/Metal/CoreVideo.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"
#include "Runtime/UI/CanvasDisplays.h"
#include "Tests/Support/MovieWriter.h"

#include "Classes/Tests/AppCommand.h"
#include "Tests/Support/ImageComparer.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// The engine on the Metal stand-in: a real Metal device whose frame clears
// the back buffer and presents.
GfxDevice* s_MetalDevice = nullptr;
// The byte array below is this colour times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
// The two arrays have to change together. The player tests compare the demo's clear with the same
// bytes.
const float kMetalClear[4] = {0.2f, 0.4f, 0.6f, 1.0f};
const std::uint8_t kMetalClearBytes[4] = {51, 102, 153, 255};
// A red corner (bottom left, 100 x 40) over the clear: a flipped or shifted
// copy shows.
bool s_MetalMarkCorner = false;
// Red 1 against the clear's 0.2 and blue 0 against its 0.6, so one channel is enough to tell the
// corner from the clear.
const float kMetalCorner[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// Starts from a copy of the recording engine, so each hook not set here keeps its recording
// behaviour.
ShellEngine MakeMetalEngine()
{
    ShellEngine engine = kRecordingEngine;
    engine.initApplicationGraphics = [] {
        // The hooks replace the recording ones, so they have to keep up the counters themselves.
        ++s_Engine.graphicsStarts;
        s_MetalDevice = CreateGfxDeviceMetal(kGfxRendererMetal);
        // Returning false reports the failed start before a null device is installed.
        if (s_MetalDevice == nullptr)
            return false;
        // The device is made current before the notification, so whatever answers it can already
        // reach the device.
        SetGfxDevice(s_MetalDevice);
        NotifyGfxInited();
        return true;
    };
    // One engine frame: clear, optional corner, end, present. The bool argument is not used, so
    // each call presents.
    engine.playerLoopStep = [](bool) {
        ++s_Engine.frames;
        s_MetalDevice->BeginFrame();
        s_MetalDevice->Clear(kGfxClearColor | kGfxClearDepth, kMetalClear, 1.0f, 0);
        if (s_MetalMarkCorner)
        {
            // The rectangle is counted from the bottom left, and the clear that follows is limited
            // to it.
            s_MetalDevice->SetScissorRect(RectInt{0, 0, 100, 40});
            s_MetalDevice->Clear(kGfxClearColor, kMetalCorner, 1.0f, 0);
            // The scissor would otherwise stay set, and the next frame's first clear would cover
            // only the corner.
            s_MetalDevice->DisableScissor();
        }
        s_MetalDevice->EndFrame();
        s_MetalDevice->PresentFrame();
    };
    // The real functions take the place of the recording ones, so the surface's buffers reach the
    // Metal device.
    engine.installMainDisplayBuffers = InstallMainDisplayBuffers;
    engine.onDisplayDisconnected = OnDisplayDisconnected;
    return engine;
}
// The shell is given the address of this object, so it has to outlive every test.
const ShellEngine kMetalEngine = MakeMetalEngine();

// The fixture for the Metal runs. The base set-up comes first and its recording engine is then
// replaced; nothing is started until a test calls StartApp, which leaves room to change the
// settings before.
class DisplaySurfaceMetal : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        TextureIdMap::Initialize();
        GetGraphicsCaps() = GraphicsCaps();
        SetShellEngine(&kMetalEngine);
        // The real probe: the platform's device makes the shell build Metal
        // surfaces.
        SetRenderingAPIProbe(nullptr);
        // The order is the preference: Metal is tried first, and OpenGL ES 3 is taken when no
        // Metal device can be made.
        s_Engine.graphicsAPIs = {16, 11};
        s_MetalMarkCorner = false;
        SetShellFrameSink(&m_Sink);
    }

    void TearDown() override
    {
        // Null when the test never got as far as starting the graphics.
        if (s_MetalDevice != nullptr)
        {
            // The order matters. Drawables still on their way use the device, and the display's
            // buffers and the blitter belong to it, so they go first. The current device is then
            // cleared, and only after that is the object deleted.
            WaitForPresentedDrawables();
            DestroyDisplayEngineBuffers();
            ReleaseDisplayBlitterMTL();
            SetGfxDevice(nullptr);
            delete s_MetalDevice;
            s_MetalDevice = nullptr;
        }
        // The sink is a member of this fixture, so the shell must let go of it before the fixture
        // is destroyed.
        SetShellFrameSink(nullptr);
        AppControllerTest::TearDown();
        // The shell's end may still hand command buffers to the device's
        // completion thread: none may be freeing one when the test's heap ends.
        WaitForPresentedDrawables();
        TextureIdMap::Uninitialize();
        TextureRecordPool::Destroy();
        GetGraphicsCaps() = GraphicsCaps();
    }

    // Refers to the main display's surface, which exists only after the start. With another API
    // selected, surfaceMTL records an assertion.
    OrvanDisplaySurfaceMTL& Main() { return *DisplayManager::Instance().mainDisplay()->surfaceMTL(); }

    // Runs one display-link frame and lets its drawable reach the sink.
    void Frame()
    {
        // The drawable is shown by the completion thread, so without the wait the sink could still
        // hold the previous frame.
        m_Host.tick();
        WaitForPresentedDrawables();
    }

    // Engine buffers travel as untyped pointers. The one passed in must be a Metal render surface,
    // since neither cast is checked.
    static MTLTexture* TextureOf(void* engineBuffer)
    {
        return AsMetal(static_cast<RenderSurfaceBase*>(engineBuffer))->texture;
    }
    // The second texture means different things: for a multisampled colour buffer it is the
    // texture resolved into, for the depth buffer it is the stencil texture.
    static MTLTexture* ResolveOf(void* engineBuffer)
    {
        return AsMetal(static_cast<RenderSurfaceBase*>(engineBuffer))->secondTexture;
    }

    // Every pixel of the last frame shown is the clear colour.
    ::testing::AssertionResult SinkShowsTheClear(int width, int height) const
    {
        // The size is compared first, so a frame of another size is reported as such and not as a
        // wrong pixel.
        const FrameImage& frame = m_Sink.LastFrame();
        if (frame.width != width || frame.height != height)
            return ::testing::AssertionFailure() << "frame of " << frame.width << " x " << frame.height;
        // Four bytes for each pixel, compared without tolerance. Byte offset 12 is reported as
        // pixel 3.
        for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
            for (int c = 0; c < 4; ++c)
                if (frame.rgba[i + std::size_t(c)] != kMetalClearBytes[c])
                    return ::testing::AssertionFailure() << "pixel " << i / 4 << " channel " << c << " is "
                                                         << int(frame.rgba[i + std::size_t(c)]);
        return ::testing::AssertionSuccess();
    }

    // Declared before the sink and therefore destroyed after it, so the pool covers the sink's
    // whole life.
    MTLAutoreleasePoolScope m_Pool;
    RecordingFrameSink m_Sink;
};

TEST_F(DisplaySurfaceMetal, TheShellPicksMetalWhenThePlatformMakesItsDeviceAndFallsBackWithoutOne)
{
    StartApp();
    EXPECT_EQ(OrvanSelectedRenderingAPI(), apiMetal);
    EXPECT_NE(GetMetalDevice(), nullptr);
    EXPECT_NE(GetMetalBundle(), nullptr);
    ASSERT_NE(s_MetalDevice, nullptr);
    // The engine's device must sit on the same platform device as the shell, or neither could use
    // the other's textures.
    EXPECT_EQ(GetGfxMetalDevice(), GetMetalDevice());
    EXPECT_EQ(GetMainDisplayCommandQueue(), Main().commandQueue);
    EXPECT_EQ(GetMainDisplayColorBuffer(), Main().engineColorBuffer);
    EXPECT_EQ(GetMainDisplayDepthBuffer(), Main().engineDepthBuffer);
    EXPECT_EQ(std::string(OrvanRenderingView::layerClass()), "CAMetalLayer");
    EXPECT_TRUE(GetShellFlags().supportsMSAA);
    // The main view's layer is the display's, on the platform's device.
    ASSERT_NE(Main().layer, nullptr);
    EXPECT_EQ(Main().layer, &Controller().orvanView()->metalLayer());
    EXPECT_EQ(Main().layer->device(), GetMetalDevice());
    EXPECT_FALSE(Main().layer->framebufferOnly());
    EXPECT_TRUE(Main().layer->drawsAsynchronously());
    EXPECT_FALSE(Main().layer->presentsWithTransaction());
    EXPECT_EQ(Main().layer->backgroundColor()[3], 1.0f);
    // The Metal accessors of the cache refuse the wrong API.
    EXPECT_EQ(GetGLTextureFromCVTextureCache(nullptr), 0u);
    // Stops the test when the list is empty, since the next line reads its first entry.
    ASSERT_EQ(s_Assertions.size(), 1u);
    EXPECT_EQ(s_Assertions[0], "OrvanSelectedRenderingAPI() != apiMetal");

    // Without a device the list goes on to OpenGL ES 3.
    Restart([] {
        MTLSetSystemDefaultDeviceAvailable(false);
        // The Metal engine's start can make only a Metal device, so the recording engine has to
        // serve the OpenGL ES run.
        SetShellEngine(&kRecordingEngine);
        SetRenderingAPIProbe(nullptr);
    });
    EXPECT_EQ(OrvanSelectedRenderingAPI(), apiOpenGLES3);
    EXPECT_EQ(GetMetalDevice(), nullptr);
    // The switch is global and would otherwise keep later tests from getting a Metal device.
    MTLSetSystemDefaultDeviceAvailable(true);
}

TEST_F(DisplaySurfaceMetal, TheSurfacesFollowTheRequestAndEachFrameTakesANewDrawable)
{
    struct Case
    {
        const char* name;
        int samples;
        CGSize renderSize;  // 0 x 0: the native size
        bool srgb;
        int disableDepth;
        bool target;
    };
    for (const Case& c : {
             Case{"equal sizes", 0, CGSize{0, 0}, false, 0, false},
             Case{"MSAA 4 into a smaller target", 4, CGSize{240, 320}, false, 0, true},
             Case{"MSAA 4 at the native size", 4, CGSize{0, 0}, false, 0, false},
             Case{"sRGB without depth and stencil asked", 0, CGSize{0, 0}, true, 1, false},
         })
    {
        SCOPED_TRACE(c.name);
        // Each case needs a newly started app. The framework has already set the fixture up once
        // and tears it down once at the end, so the pair runs in this order to stay balanced.
        TearDown();
        SetUp();
        // Samples and colour space are set before the start, so the first surface is already built
        // with them.
        s_Engine.antiAliasing = c.samples;
        s_Engine.linear = c.srgb;
        StartApp();
        ASSERT_NE(s_MetalDevice, nullptr);
        // A width of 0 makes no request, so the case stays at the native size.
        if (c.renderSize.width > 0)
            ScreenManagerIPhone().SetRequestedResolution(int(c.renderSize.width), int(c.renderSize.height), 1, 60);
        Frame();
        const OrvanDisplaySurfaceMTL& surface = Main();
        const std::uint32_t width = c.target ? 240u : 750u;
        const MTLPixelFormat format = c.srgb ? MTLPixelFormat::BGRA8Unorm_sRGB : MTLPixelFormat::BGRA8Unorm;
        // The surface keeps the format as a plain number: 80 is BGRA8Unorm and 81 its sRGB form.
        // The layer and the target have to agree with it.
        EXPECT_EQ(surface.colorFormat, c.srgb ? 81u : 80u);
        EXPECT_EQ(surface.layer->pixelFormat(), format);
        EXPECT_EQ(surface.targetWidth, width);
        EXPECT_EQ(surface.systemWidth, 750u);
        // A separate target exists only when the rendering size differs from the native one.
        // Multisampling alone needs none, because it can resolve straight into the drawable.
        ASSERT_EQ(surface.targetColorRT != nullptr, c.target);
        if (c.target)
        {
            EXPECT_EQ(surface.targetColorRT->label(), "targetColorRT");
            EXPECT_EQ(surface.targetColorRT->width(), width);
            EXPECT_EQ(surface.targetColorRT->pixelFormat(), format);
        }
        ASSERT_EQ(surface.targetAAColorRT != nullptr, c.samples > 1);
        if (c.samples > 1)
        {
            EXPECT_EQ(surface.targetAAColorRT->label(), "targetAAColorRT");
            EXPECT_EQ(surface.targetAAColorRT->sampleCount(), 4u);
            EXPECT_EQ(surface.targetAAColorRT->width(), width);
        }
        // Depth and stencil are made whatever was asked.
        ASSERT_NE(surface.depthRB, nullptr);
        ASSERT_NE(surface.stencilRB, nullptr);
        EXPECT_EQ(surface.depthRB->pixelFormat(), MTLPixelFormat::Depth32Float);
        EXPECT_EQ(surface.stencilRB->pixelFormat(), MTLPixelFormat::Stencil8);
        EXPECT_EQ(TextureOf(surface.engineDepthBuffer), surface.depthRB);
        EXPECT_EQ(ResolveOf(surface.engineDepthBuffer), surface.stencilRB);

        // The frame's drawable is held from frame start to its end.
        EXPECT_EQ(surface.drawable, nullptr);
        EXPECT_EQ(surface.systemColorRB, nullptr);
        const MTLTexture* shown = TextureOf(surface.systemColorBuffer);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->width(), 750u);
        EXPECT_EQ(shown->pixelFormat(), format);
        // Without a target the engine renders into the drawable itself (or
        // resolves into it).
        if (!c.target)
        {
            // Without samples the drawable's texture is the render target itself. With samples it
            // is the second texture, the one resolved into.
            const MTLTexture* rendered =
                c.samples > 1 ? ResolveOf(surface.engineColorBuffer) : TextureOf(surface.engineColorBuffer);
            EXPECT_EQ(rendered, shown);
            EXPECT_TRUE(SinkShowsTheClear(750, 1334));
            EXPECT_EQ(GetMainDisplayTextureRecord().texture, 0u) << "present copied a frame it needs not copy";
        }
        else
        {
            // Three steps lead to the screen here: render into the multisampled texture, resolve
            // into the target, copy to the drawable at present.
            EXPECT_EQ(TextureOf(surface.engineColorBuffer), surface.targetAAColorRT);
            EXPECT_EQ(ResolveOf(surface.engineColorBuffer), surface.targetColorRT);
            // Present copies the resolved target onto the drawable; the
            // display's texture is it, with its rows counted top down.
            const DisplayTextureRecord& display = GetMainDisplayTextureRecord();
            ASSERT_NE(display.texture, 0u);
            ASSERT_NE(LookupTextureMetal(display.texture), nullptr);
            EXPECT_EQ(LookupTextureMetal(display.texture)->texture, surface.targetColorRT);
            EXPECT_EQ(display.width, 240);
            EXPECT_EQ(display.height, 320);
            EXPECT_FLOAT_EQ(display.texelSize[0], 1.0f / 240.0f);
            // The negative sign marks the rows as counted from the top: for a height of 320 it is
            // -1 / 320 = -0.003125.
            EXPECT_FLOAT_EQ(display.texelSize[1], -1.0f / 320.0f);
            EXPECT_TRUE(SinkShowsTheClear(750, 1334));
        }
        // The sink keeps one hash for each frame shown, so the size of the list is the number of
        // frames.
        const std::size_t shownFrames = m_Sink.Hashes().size();
        EXPECT_GE(shownFrames, 1u);
        Frame();
        EXPECT_EQ(m_Sink.Hashes().size(), shownFrames + 1);
        // Rendering into the texture still on screen would change the picture being shown, so the
        // next frame must bring another drawable.
        EXPECT_NE(TextureOf(Main().systemColorBuffer), shown) << "a frame took the last frame's drawable";
        EXPECT_TRUE(s_Assertions.empty()) << s_Assertions.front();
        EXPECT_TRUE(GetGfxMetalDevice()->ValidationErrors().empty()) << GetGfxMetalDevice()->ValidationErrors()[0];
    }
}

// The engine's bottom-left corner is the screen's, whether the engine draws
// into the drawable or into a target copied onto it at present.
TEST_F(DisplaySurfaceMetal, TheEnginesPictureReachesTheScreenTheRightWayUp)
{
    // The first size draws straight into the drawable. The second is half the screen in each
    // direction and goes through a target and the copy at present.
    for (const CGSize renderSize : {CGSize{0, 0}, CGSize{375, 667}})
    {
        SCOPED_TRACE(renderSize.width);
        TearDown();
        SetUp();
        // Set after SetUp, which switches the corner off.
        s_MetalMarkCorner = true;
        s_Engine.antiAliasing = renderSize.width > 0 ? 4 : 0;
        StartApp();
        if (renderSize.width > 0)
            ScreenManagerIPhone().SetRequestedResolution(int(renderSize.width), int(renderSize.height), 1, 60);
        Frame();
        // A second frame, so the picture looked at is not the one in which the resolution request
        // was taken up.
        Frame();
        ASSERT_EQ(Main().targetColorRT != nullptr, renderSize.width > 0);
        const FrameImage& shown = m_Sink.LastFrame();
        // The lookups below use a fixed row length of 750, so a frame of another size must stop
        // the test here.
        ASSERT_EQ(shown.width, 750);
        ASSERT_EQ(shown.height, 1334);
        // Rows top first: the corner is at the bottom left, at the
        // rendering size's scale.
        const int scale = renderSize.width > 0 ? 2 : 1;
        const auto at = [&shown](int x, int y) { return &shown.rgba[(std::size_t(y) * 750 + std::size_t(x)) * 4]; };
        EXPECT_EQ(at(2, 1331)[0], 255);
        EXPECT_EQ(at(2, 1331)[2], 0);
        // Just inside the corner's top right: (97, 1296) at the native size, (197, 1256) at half
        // size. The points keep two or three pixels away from the edges, where a stretched copy
        // may blend both colours.
        EXPECT_EQ(at(100 * scale - 3, 1334 - 40 * scale + 2)[0], 255);
        // Just outside the right edge and, on the next line, just above the top edge: a corner
        // that is too large or shifted shows here.
        EXPECT_EQ(at(100 * scale + 2, 1331)[0], kMetalClearBytes[0]);
        EXPECT_EQ(at(2, 1334 - 40 * scale - 3)[0], kMetalClearBytes[0]);
        // The top left must be clear; a picture turned upside down would be red at this point.
        EXPECT_EQ(at(2, 2)[0], kMetalClearBytes[0]);
        EXPECT_TRUE(s_Assertions.empty()) << s_Assertions.front();
    }
}

TEST_F(DisplaySurfaceMetal, AFrameWithoutADrawableSkipsItsSetUpAndTheNextOneShowsAgain)
{
    StartApp();
    Frame();
    const std::size_t shown = m_Sink.Hashes().size();
    const MTLTexture* before = TextureOf(Main().engineColorBuffer);
    // Only the next request for a drawable fails, so the frame after it is normal again.
    Main().layer->FailNextDrawables(1);
    Frame();
    EXPECT_EQ(m_Sink.Hashes().size(), shown) << "a frame without a drawable showed something";
    // The engine's buffer still names the texture of the last good frame, because the set-up of
    // this frame was skipped.
    EXPECT_EQ(TextureOf(Main().engineColorBuffer), before);
    EXPECT_EQ(Main().drawable, nullptr);
    Frame();
    EXPECT_EQ(m_Sink.Hashes().size(), shown + 1);
    EXPECT_TRUE(SinkShowsTheClear(750, 1334));

    // A drawable without a texture: the engine lets go of the display's
    // buffers for the frame.
    Main().layer->SetDrawablesWithoutTexture(true);
    const int presented = Main().layer->DrawablesPresented();
    Frame();
    EXPECT_EQ(Main().systemColorRB, nullptr);
    // The empty drawable is still handed back through present, although the sink gets no picture
    // from it.
    EXPECT_EQ(Main().layer->DrawablesPresented(), presented + 1);
    EXPECT_EQ(m_Sink.Hashes().size(), shown + 1) << "a drawable without a texture showed something";
    Main().layer->SetDrawablesWithoutTexture(false);
    Frame();
    // Two more than at the start: the frame after the failed one and this one. The two frames
    // between without a picture do not count.
    EXPECT_EQ(m_Sink.Hashes().size(), shown + 2);
    EXPECT_TRUE(s_Assertions.empty()) << s_Assertions.front();
}

TEST_F(DisplaySurfaceMetal, ASecondDisplayGetsItsOwnLayerWhileTheScreenShowsTheMainOne)
{
    StartApp();
    std::shared_ptr<UIScreen> screen = UIScreen::connectScreen(CGSize{1024, 768}, 1.0);
    float width = 0.0f, height = 0.0f;
    // Asking for the size of display 1, the screen just connected, is also what gives it a surface
    // and a layer.
    GetCanvasDisplayRenderingSize(1, width, height);
    EXPECT_EQ(width, 1024.0f);
    const OrvanDisplaySurfaceMTL* external = DisplayManager::Instance().display(screen.get())->surfaceMTL();
    ASSERT_NE(external, nullptr);
    ASSERT_NE(external->layer, nullptr);
    EXPECT_NE(external->layer, Main().layer);
    EXPECT_EQ(external->layer->device(), GetMetalDevice());
    EXPECT_EQ(external->layer->drawableWidth(), 1024u);
    // Making the surface may already have presented something, so only the growth from here on
    // counts.
    const int externalShown = external->layer->DrawablesPresented();
    Frame();
    Frame();
    EXPECT_GT(external->layer->DrawablesPresented(), externalShown) << "the second display presents too";
    EXPECT_TRUE(SinkShowsTheClear(750, 1334)) << "only the main display reaches the screen";
    UIScreen::disconnectScreen(screen);
    // The disconnected display must not disturb the main one: the frame after its removal still
    // shows the clear at full size.
    Frame();
    EXPECT_TRUE(SinkShowsTheClear(750, 1334));
    EXPECT_TRUE(s_Assertions.empty()) << s_Assertions.front();
}

TEST_F(DisplaySurfaceMetal, ATargetMadeWithTheCacheAndThenWithoutReleasesTheCacheObjectsOnce)
{
    StartApp();
    DisplayConnection& display = *DisplayManager::Instance().mainDisplay();
    // Objects made by the start may already be alive, so the count is compared with this value.
    const int before = CVLiveObjectCount();
    // Of the fields passed, only the last one changes in this test: 1 asks for the texture cache
    // and 0 does without it. The size stays native, yet a separate target is made, because the
    // cache has to supply it.
    display.recreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 1});
    // The same surface object is used through all three re-creations, which update it in place, so
    // this reference stays valid and shows the fields being cleared.
    OrvanDisplaySurfaceMTL& surface = Main();
    ASSERT_NE(surface.textureCache, nullptr);
    ASSERT_NE(surface.cacheTexture, nullptr);
    ASSERT_NE(surface.pixelBuffer, nullptr);
    // Three objects: the cache, its texture and the pixel buffer.
    EXPECT_EQ(CVLiveObjectCount(), before + 3);
    // The target is the cache texture, whose storage is the pixel buffer's.
    EXPECT_EQ(surface.targetColorRT, GetMetalTextureFromCVTextureCache(surface.cacheTexture));
    EXPECT_EQ(surface.targetColorRT->label(), "targetColorRT");
    EXPECT_EQ(GetTextureFromCVTextureCache(surface.cacheTexture),
              reinterpret_cast<std::uintptr_t>(surface.targetColorRT));
    Frame();
    auto* buffer = static_cast<CVPixelBuffer*>(static_cast<MTLObject*>(surface.pixelBuffer));
    // The address may be read only between lock and unlock, and both take the same read-only flag.
    ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
    const auto* bytes = static_cast<const std::uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    // The frame's clear, as BGRA bytes.
    EXPECT_EQ(bytes[0], kMetalClearBytes[2]);
    EXPECT_EQ(bytes[2], kMetalClearBytes[0]);
    CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);

    display.recreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 0});
    EXPECT_EQ(surface.textureCache, nullptr);
    EXPECT_EQ(surface.cacheTexture, nullptr);
    EXPECT_EQ(surface.pixelBuffer, nullptr);
    EXPECT_EQ(surface.targetColorRT, nullptr);
    // Back at exactly the first value: an object not released would leave the count above it, and
    // one released twice would put it below.
    EXPECT_EQ(CVLiveObjectCount(), before);

    // A cache the platform refuses is printed; the target is a texture of
    // its own.
    CVFailNextTextureCacheCreate(-6660);
    // Capturing starts before the re-creation, because the refusal is reported only as printed
    // text.
    testing::internal::CaptureStdout();
    display.recreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 1});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error at CVOpenGLESTextureCacheCreate: -6660"), std::string::npos) << printed;
    EXPECT_EQ(surface.textureCache, nullptr);
    ASSERT_NE(surface.targetColorRT, nullptr);
    EXPECT_EQ(surface.targetColorRT->width(), 750u);
    // The refused cache leaves no CoreVideo object behind, and the frame below shows that
    // rendering goes on without it.
    EXPECT_EQ(CVLiveObjectCount(), before);
    Frame();
    EXPECT_TRUE(SinkShowsTheClear(750, 1334));
    EXPECT_TRUE(s_Assertions.empty()) << s_Assertions.front();
}

// The player on the demo data whose build settings list Metal first: the
// platform makes its device, so the player runs on Metal, and every frame's
// drawable reaches the frame folder at the screen's size, showing the
// camera's clear at its corners; "-screenshot" stores the first frame's
// picture.
TEST(PlayerOnMetal, TheDemoListingMetalFirstRunsOnMetalAndPresentsItsDrawables)
{
    const std::string folder = TestTempDir() + "/metal-player";
    std::error_code ignored;
    // Frames of an earlier run would otherwise satisfy the checks even if this run wrote none.
    std::filesystem::remove_all(folder, ignored);
    // The string goes through a shell, so each path is quoted. Errors are sent to the same log as
    // normal output, which the test reads afterwards.
    const std::string command = std::string("\"") + kPlayerPath + "\" -datafolder \"" + ORVAN_DEMO_METAL_DATA +
                                "\" -frames 2 -framefolder \"" + folder + "\" -app-home \"" + folder +
                                "-home\" -screenshot \"" + folder + "-shot.png\" > \"" + folder + ".log\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << folder << ".log";
    std::ifstream log(folder + ".log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Initializing Metal device caps"), std::string::npos) << text;
    EXPECT_EQ(text.find("just leaking"), std::string::npos) << "an object was autoreleased outside every pool";
    for (const char* name : {"/frame-0.png", "/frame-1.png"})
    {
        SCOPED_TRACE(name);
        FrameImage frame;
        ASSERT_TRUE(ReadPNG(folder + name, frame));
        EXPECT_EQ(frame.width, 750);
        EXPECT_EQ(frame.height, 1334);
        // The first and the last pixel, for 750 x 1334 the indices 0 and 1000499. Alpha is left
        // out of the comparison.
        for (const std::size_t pixel : {std::size_t(0), frame.rgba.size() / 4 - 1})
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(frame.rgba[pixel * 4 + std::size_t(c)], kMetalClearBytes[c]) << "pixel " << pixel;
    }
    FrameImage first, shot;
    ASSERT_TRUE(ReadPNG(folder + "/frame-0.png", first));
    ASSERT_TRUE(ReadPNG(folder + "-shot.png", shot));
    ASSERT_EQ(shot.width, first.width);
    ASSERT_EQ(shot.height, first.height);
    // Counts channels, not pixels: one wrong pixel can add up to three.
    int differing = 0;
    for (std::size_t i = 0; i < shot.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            differing += shot.rgba[i + c] != first.rgba[i + c] ? 1 : 0;
    EXPECT_EQ(differing, 0) << "the screenshot is not the presented picture";
}
TEST_F(DisplaySurfaceMetal, TexturePlaybackAnswersTheDueFrameAsAMetalTexture)
{
    StartApp();
    ASSERT_EQ(OrvanSelectedRenderingAPI(), apiMetal);
    // The process id keeps movies of test processes running at the same time apart.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("orvan-metal-movie-" + std::to_string(::getpid()) + ".mkv")).string();
    TestMovie movie;
    // One plain colour for each frame, so a single pixel tells which frame the player returned.
    movie.frames = {{200, 10, 20}, {5, 180, 40}, {30, 60, 250}};
    ASSERT_EQ(WriteTestMovie(path, movie), "");

    VideoPlayer player;
    ASSERT_TRUE(player.loadVideo("file://" + path));
    // Loading goes on in blocks queued on the main run loop, and a block may queue the next one,
    // so several rounds are run.
    for (int i = 0; i < 4; ++i)
        MainRunLoop::main().runPendingBlocks();
    ASSERT_TRUE(player.readyToPlay());
    // The player's time moves with a manual clock for the test's span; the
    // app's queues, started before, keep waiting on the system's.
    static auto* clock = new FoundationManualClock();  // read by queue threads after the test
    // The manual clock takes over at the current time, so the player sees no jump when it is
    // installed.
    clock->setAbsoluteTime(CFAbsoluteTimeGetCurrent());
    SetFoundationClock(clock);
    ASSERT_TRUE(player.playToTexture());
    // The clock moves only here, so the due frame does not depend on how fast the test runs. 0.15
    // s has to fall within the second frame's span.
    clock->advance(0.15);
    const std::intptr_t handle = player.curFrameTexture();
    ASSERT_NE(handle, 0);
    // The handle is the texture's address as an integer; a 0 would mean that no frame was ready.
    const auto* texture = reinterpret_cast<const MTLTexture*>(handle);
    std::uint8_t bgra[4] = {};
    // Reads one pixel of four bytes from the origin. The texture is in BGRA order, so the second
    // frame, {5, 180, 40}, comes back as 40, 180, 5 and a full alpha.
    texture->getBytes(bgra, 4, 4, MTLRegion{MTLOrigin{}, MTLSize{1, 1, 1}}, 0, 0);
    EXPECT_EQ(std::vector<int>(bgra, bgra + 4), (std::vector<int>{40, 180, 5, 255})) << "the second colour";
    // The player is unloaded while its clock is still installed, and the movie file is removed
    // only once nothing plays it.
    player.unloadPlayer();
    SetFoundationClock(nullptr);
    std::filesystem::remove(path);
}

// The same demo scene on both devices: the first frame on Metal (data listing
// Metal first) matches the OpenGL ES run within 2 per channel, triangle
// edges aside (at most 0.5% of the pixels may differ more), and the Metal
// run's screenshot is its own first picture. Two frames: a slow run (under
// a sanitizer, on a loaded machine) may quit with the demo's script still
// waiting for its download, which then holds no native memory.
TEST(PlayerOnMetal, TheDemoSceneOnMetalLooksAsOnOpenGLES)
{
    const std::string folder = TestTempDir() + "/metal-picture";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // The name selects the frame folder, the home folder and the log, so the two runs share no
    // files.
    const auto run = [&folder](const char* data, const std::string& name, const std::string& extra) {
        const std::string command = std::string("\"") + kPlayerPath + "\" -datafolder \"" + data +
                                    "\" -frames 2 -framefolder \"" + folder + "/" + name + "\" -app-home \"" +
                                    folder + "/" + name + "-home\" " + extra + " > \"" + folder + "/" + name +
                                    ".log\" 2>&1";
        return std::system(command.c_str());
    };
    // The shell opens the log inside this folder before the player starts, so the folder has to
    // exist first.
    std::filesystem::create_directories(folder, ignored);
    ASSERT_EQ(run(ORVAN_DEMO_METAL_DATA, "metal", "-screenshot \"" + folder + "/metal-shot.png\""), 0)
        << "see " << folder << "/metal.log";
    ASSERT_EQ(run(ORVAN_DEMO_DATA_PARENT "/Data", "gles", ""), 0) << "see " << folder << "/gles.log";
    FrameImage metal, gles, shot;
    ASSERT_TRUE(ReadPNG(folder + "/metal/frame-0.png", metal));
    ASSERT_TRUE(ReadPNG(folder + "/gles/frame-0.png", gles));
    ASSERT_TRUE(ReadPNG(folder + "/metal-shot.png", shot));
    // The loop below uses one index for both pictures, so their sizes must agree.
    ASSERT_EQ(metal.width, gles.width);
    ASSERT_EQ(metal.height, gles.height);
    std::size_t beyond = 0;
    for (std::size_t i = 0; i < metal.rgba.size(); i += 4)
    {
        // A pixel is judged by its worst channel: differences of 1, 2 and 0 still pass, while a
        // single 3 counts the pixel once.
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(metal.rgba[i + c]) - int(gles.rgba[i + c])));
        beyond += worst > 2 ? 1 : 0;
    }
    const std::size_t pixels = metal.rgba.size() / 4;
    // Half a percent in whole numbers: of the 1000500 pixels of a 750 x 1334 picture at most 5002
    // may differ, as 5002 * 200 = 1000400 and 5003 * 200 is already too much.
    EXPECT_LE(beyond * 200, pixels) << beyond << " of " << pixels << " pixels differ by more than 2";
    if (beyond * 200 > pixels)
    {
        // Runs only when the limit is passed, to add the image comparer's own result to the
        // failure.
        EXPECT_TRUE(ImagesEqual(metal, gles, "metal-demo"));
    }
    // The scene shows: the centre is the lit cube, not the clear.
    const std::size_t centre = (std::size_t(metal.height / 2) * std::size_t(metal.width) + std::size_t(metal.width / 2)) * 4;
    // Two empty pictures would match each other perfectly, so the test also needs something drawn
    // over the clear.
    EXPECT_NE(metal.rgba[centre + 2], kMetalClearBytes[2]);
    ASSERT_EQ(shot.width, metal.width);
    ASSERT_EQ(shot.height, metal.height);
    // No tolerance here, as both pictures come from the same Metal run.
    std::size_t shotDiffering = 0;
    for (std::size_t i = 0; i < shot.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            shotDiffering += shot.rgba[i + c] != metal.rgba[i + c] ? 1 : 0;
    EXPECT_EQ(shotDiffering, 0u) << "the screenshot is not the presented picture";
}

} // namespace
