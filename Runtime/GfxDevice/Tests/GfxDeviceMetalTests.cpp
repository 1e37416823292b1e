/*
 * Tests the Metal device against a fake shell and GPU that record commands, count created states
 * and keep texture bytes in memory. The fixture builds the shell first and the device on top of
 * it, hands out surfaces that it later destroys, and takes everything down in the reverse order.
 * Most tests start a frame, set targets or state, open a pass with EnsureRenderPass, and then read
 * the command log, the encoder or the stored pixels. The log is often cleared just before the step
 * under test, so that counts concern that step alone. Console output is caught through a hook that
 * works on one shared pointer.
 */
#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/FakeMetalShell.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The console hook is a plain function without a context argument, so it finds the active
// recorder's list through this pointer. While it is null, lines are dropped.
std::vector<std::string>* s_ConsoleLines = nullptr;

bool RecordConsole(int, const char* format, va_list args)
{
    char text[1024];
    // Text longer than the buffer is cut to 1023 characters, so an expected string must lie within
    // that length.
    std::vsnprintf(text, sizeof(text), format, args);
    if (s_ConsoleLines != nullptr)
        s_ConsoleLines->push_back(text);
    return false;
}

// Console lines printed while it lives.
struct ConsoleRecorder
{
    std::vector<std::string> lines;
    // Member initialisers run before the constructor body, so this holds the hook that was in
    // place before RecordConsole replaces it.
    ConsoleHook previous = GetConsoleHook();
    ConsoleRecorder()
    {
        s_ConsoleLines = &lines;
        SetConsoleHook(&RecordConsole);
    }
    // The pointer goes back to null, not to an earlier recorder's list. Only one recorder may
    // therefore live at a time, and MakeDevice, which has one of its own, must not be called while
    // a test holds another.
    ~ConsoleRecorder()
    {
        SetConsoleHook(previous);
        s_ConsoleLines = nullptr;
    }
    // Counts the recorded entries that contain the text. An entry is the output of one console
    // call, so it may span several lines, and it counts once however often the text occurs in it.
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
};

// Does the same for the command log. Matching is by substring, so a short text such as "render
// beginPass" counts every pass, while a longer one also pins its load and store actions.
int CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Owns the fake shell, the device and the surfaces of one test. A test that needs another screen
// size resets the pool, calls TearDown, makes a new pool and calls MakeDevice again before it
// creates any surface.
class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { MakeDevice(160, 120); }

    // The shell must exist before the device, because device creation gets the GPU and the screen
    // size from it. The assertion on null leaves only this method, so the global device is then
    // not set.
    void MakeDevice(std::uint32_t width, std::uint32_t height)
    {
        ConsoleRecorder quiet;
        TextureIdMap::Initialize();
        // The capabilities are global, so they are reset here and in TearDown to keep one test's
        // device from influencing the next.
        GetGraphicsCaps() = GraphicsCaps();
        m_Shell = std::make_unique<FakeMetalShell>(width, height);
        m_Device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal));
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
    }

    // The order matters: the pool is drained first, the surfaces are destroyed while the device
    // still lives, and the device goes before the shell it was built on. The surface list is not
    // emptied, so its pointers dangle afterwards.
    void TearDown() override
    {
        m_Pool.reset();
        for (RenderSurfaceBase* surface : m_Surfaces)
        {
            RenderSurfaceHandle handle{surface};
            m_Device->DestroyRenderSurface(handle);
        }
        m_Shell->ReleaseSurfaces();
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Shell.reset();
        TextureIdMap::Uninitialize();
        GetGraphicsCaps() = GraphicsCaps();
    }

    // The defaults give a single-sample 2D surface whose pixel format is BGRA8Unorm. Dimension 4
    // makes a cube. The surface gets a texture id of its own, which lets a test sample it, as the
    // blit test does.
    RenderSurfaceBase* Color(int width, int height, int format = 0, int dimension = 2, int samples = 1)
    {
        RenderSurfaceBase* surface =
            m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, samples, 1, dimension, format, 0);
        m_Surfaces.push_back(surface);
        return surface;
    }

    // Depth format 2, the default, comes with a stencil texture and format 1 without one. No
    // texture id is requested here; 0 is passed.
    RenderSurfaceBase* Depth(int width, int height, int depthFormat = 2)
    {
        RenderSurfaceBase* surface =
            m_Device->CreateRenderDepthSurface(0, width, height, 1, 2, depthFormat, 0);
        m_Surfaces.push_back(surface);
        return surface;
    }

    // The first frame, then the back buffer bound as the shell binds it.
    void StartFirstFrame()
    {
        m_Device->BeginFrame();
        BindMainDisplayBackBuffer();
    }

    // Returns a copy, so a log taken earlier can be compared with a later one after more commands
    // have been recorded.
    std::vector<std::string> Log() { return m_Shell->Device().CommandLog(); }

    // Created with the fixture object, and so before SetUp makes the shell and the device.
    std::unique_ptr<MTLAutoreleasePoolScope> m_Pool = std::make_unique<MTLAutoreleasePoolScope>();
    std::unique_ptr<FakeMetalShell> m_Shell;
    GfxDeviceMetal* m_Device = nullptr;
    // Surfaces TearDown will destroy. A test that destroys one itself must take it out of this
    // list first, or it would be destroyed twice.
    std::vector<RenderSurfaceBase*> m_Surfaces;
};

// Gives the surface's main texture. On a multisampled colour surface that is the multisampled one;
// the resolve texture, like the stencil of a depth surface, is in secondTexture.
MTLTexture* TextureOf(RenderSurfaceBase* surface)
{
    return AsMetal(surface)->texture;
}

// Every pixel of a texture's level 0 equals the pixel given.
void ExpectFilled(MTLTexture* texture, const std::vector<std::uint8_t>& pixel, const char* what)
{
    ASSERT_NE(texture, nullptr) << what;
    const std::vector<std::uint8_t>& image = texture->Storage(0, 0);
    std::vector<std::uint8_t> expected;
    // The pixel is repeated as often as it fits: an 8x4 surface of 4-byte pixels has 128 bytes and
    // gives 32 copies. If the sizes do not divide evenly, the expected bytes come out shorter and
    // the comparison fails.
    for (std::size_t i = 0; i < image.size() / pixel.size(); ++i)
        expected.insert(expected.end(), pixel.begin(), pixel.end());
    EXPECT_EQ(image, expected) << what;
}

// Gives the bytes of a float as they lie in memory, for comparison with a Depth32Float texture.
std::vector<std::uint8_t> FloatBytes(float value)
{
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
} // namespace

TEST(MetalDeviceCreation, NoShellDeviceGivesNullAfterTheScreenSizeLine)
{
    FakeMetalShell shell(320, 200, false);
    ConsoleRecorder console;
    EXPECT_EQ(CreateGfxDeviceMetal(kGfxRendererMetal), nullptr);
    // The whole list is compared, so the size line must be the only output of the failed creation.
    EXPECT_EQ(console.lines, std::vector<std::string>{"Init: screen size 320x200\n"});
    EXPECT_EQ(shell.InitRenderingCalls(), 1);
}

TEST(MetalDeviceCreation, TheSampleMaskHoldsTheCountsTheDeviceTakes)
{
    FakeMetalShell shell;
    ConsoleRecorder console;
    GraphicsCaps caps;
    GfxDeviceMetal::InitCaps(caps, shell.Device());
    EXPECT_EQ(console.Count("Initializing Metal device caps: Fake Metal GPU"), 1);
    // A device that does not answer takes 2, 4 and 8.
    EXPECT_EQ(caps.renderTextureSampleMasks[0][0], 276);
    // A mask has the bit numbered by the sample count set: 2, 4 and 8 give 4 + 16 + 256 = 276.
    EXPECT_EQ(caps.renderTextureSampleMasks[1][22], 276);
    EXPECT_EQ(caps.rendererString, "Fake Metal GPU");
    EXPECT_TRUE(caps.supportsTextureFormat[int(TextureFormat::ASTC_RGB_4x4)]);
    EXPECT_FALSE(caps.supportsTextureFormat[int(TextureFormat::DXT5)]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[22]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[10]);

    shell.Device().SetSampleCountAnswer(2, true);
    shell.Device().SetSampleCountAnswer(4, true);
    shell.Device().SetSampleCountAnswer(8, false);
    shell.Device().SetFeatureSetAnswer(1, false);
    // The same caps object is filled a second time, so entries that were true before must be
    // overwritten with false.
    GfxDeviceMetal::InitCaps(caps, shell.Device());
    // With 8 refused, only bits 2 and 4 remain: 4 + 16 = 20. The depth masks follow the same
    // answers.
    EXPECT_EQ(caps.renderTextureSampleMasks[0][5], 20);
    EXPECT_EQ(caps.depthSampleMasks[2], 20);
    EXPECT_FALSE(caps.supportsTextureFormat[int(TextureFormat::ASTC_RGBA_12x12)]);
}

TEST_F(MetalDeviceTest, AClearRightAfterSetRenderTargetsIsOnePassOfClearLoadActions)
{
    StartFirstFrame();
    RenderSurfaceBase* color = Color(8, 4);
    RenderSurfaceBase* depth = Depth(8, 4);
    m_Shell->Device().ClearCommandLog();
    SetRenderTargets(*m_Device, 1, &color, depth, 0, -1, 0, 0);
    // In bytes this is 255, 128, 64, 255. The texture stores blue first, so the expected pixel
    // further down reads 64, 128, 255, 255.
    const float orange[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    m_Device->Clear(kGfxClearAll, orange, 0.5f, 3);

    // The drawable, through the back buffer the shell bound.
    RenderSurfaceBase* back = m_Device->GetBackBufferColorSurface();
    RenderSurfaceBase* backDepth = m_Device->GetBackBufferDepthSurface();
    SetRenderTargets(*m_Device, 1, &back, backDepth, 0, -1, 0, 0);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Only colour is cleared here, so depth and stencil of this pass must be loaded and not
    // cleared.
    m_Device->Clear(kGfxClearColor, blue, 1.0f, 0);
    m_Device->PresentFrame();
    // The stored bytes may be read only once the submitted work has completed, so the test waits
    // for the handlers.
    m_Shell->Device().WaitForCompletionHandlers();

    const std::vector<std::string> log = Log();
    EXPECT_EQ(CountLines(log, "render beginPass"), 2);
    EXPECT_EQ(CountLines(log, "render beginPass color0=clear/store depth=clear/store stencil=clear/store"), 1);
    EXPECT_EQ(CountLines(log, "render beginPass color0=clear/store depth=load/store stencil=load/store"), 1);
    // The clear must come from the load actions of the pass, with no geometry drawn for it.
    EXPECT_EQ(CountLines(log, "drawPrimitives"), 0);
    EXPECT_EQ(m_Shell->Presented(), 1);
    // BGRA bytes; depth and stencil as cleared.
    ExpectFilled(TextureOf(color), {64, 128, 255, 255}, "render texture");
    ExpectFilled(TextureOf(depth), FloatBytes(0.5f), "depth");
    ExpectFilled(AsMetal(depth)->secondTexture, {3}, "stencil");
    ExpectFilled(m_Shell->Drawable(), {255, 0, 0, 255}, "drawable");
    EXPECT_TRUE(m_Shell->Device().ValidationErrors().empty());
}

TEST_F(MetalDeviceTest, AFrameWithOnlyADrawClearsToBlackDepthOneStencilZero)
{
    StartFirstFrame();
    m_Device->PresentFrame();
    m_Device->BeginFrame();
    // What every draw does first.
    m_Device->EnsureRenderPass();
    m_Device->PresentFrame();
    m_Shell->Device().WaitForCompletionHandlers();
    // Alpha is cleared to 0 as well, not to 1.
    ExpectFilled(m_Shell->Drawable(), {0, 0, 0, 0}, "drawable");
    ExpectFilled(TextureOf(m_Shell->DepthSurface()), FloatBytes(1.0f), "depth");
    ExpectFilled(AsMetal(m_Shell->DepthSurface())->secondTexture, {0}, "stencil");
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());
    // One callback for each of the two PresentFrame calls.
    EXPECT_EQ(m_Shell->PresentCallbacks(), 2);
    // After both frames have completed, the frame counter stands one ahead of the last completed
    // frame.
    EXPECT_EQ(GetMetalLastCompletedFrame(), GetMetalFrameCounter() - 1);
}

TEST_F(MetalDeviceTest, ARepeatedSetupKeepsThePassAndAPresentReturnsToTheBackBuffer)
{
    StartFirstFrame();
    RenderSurfaceBase* color = Color(8, 8);
    SetRenderTargets(*m_Device, 1, &color, nullptr, 0, -1, 0, 0);
    m_Device->EnsureRenderPass();
    m_Shell->Device().ClearCommandLog();
    // The load action changes between two otherwise equal setups. This alone must not end the open
    // pass, as the missing endEncoding line shows.
    color->loadAction = 2;
    SetRenderTargets(*m_Device, 1, &color, nullptr, 0, -1, 0, 0);
    EXPECT_TRUE(m_Device->IsRenderPassOpen());
    EXPECT_EQ(CountLines(Log(), "endEncoding"), 0);
    m_Device->PresentFrame();
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());

    // A target destroyed while its pass is open ends the pass first.
    SetRenderTargets(*m_Device, 1, &color, nullptr, 0, -1, 0, 0);
    m_Device->EnsureRenderPass();
    RenderSurfaceHandle handle{color};
    m_Device->DestroyRenderSurface(handle);
    // The only surface in the list has just been destroyed, so it must not be left for TearDown.
    m_Surfaces.clear();
    EXPECT_FALSE(m_Device->IsRenderPassOpen());
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());
}

TEST_F(MetalDeviceTest, PassesRenderIntoTheSliceOfTheFaceOrLayer)
{
    StartFirstFrame();
    RenderSurfaceBase* cube = Color(8, 8, 0, 4);
    RenderSurfaceBase* array = m_Device->CreateRenderColorSurface(0, 8, 8, 1, 6, 5, 0, 0);
    // This surface has 6 layers, so slice 4 is in range.
    m_Surfaces.push_back(array);
    struct Case
    {
        RenderSurfaceBase* surface;
        int face, slice;
        std::uint32_t expected;
    } cases[] = {{cube, 7, 0, 5}, {cube, -1, 0, 0}, {cube, 3, 0, 3}, {array, -1, -3, 0}, {array, -1, 4, 4}};
    for (const Case& c : cases)
    {
        // SetRenderTargets takes a pointer to an array of surface pointers, and the case is const,
        // so a local copy supplies the address.
        RenderSurfaceBase* target = c.surface;
        SetRenderTargets(*m_Device, 1, &target, nullptr, 0, c.face, c.slice, 0);
        m_Device->EnsureRenderPass();
        ASSERT_NE(m_Device->GetRenderEncoder(), nullptr);
        EXPECT_EQ(m_Device->GetRenderEncoder()->Pass().colorAttachments[0].slice, c.expected) << c.face << " " << c.slice;
    }
}

TEST_F(MetalDeviceTest, ViewportsAndScissorsOnTheDrawableAreFlipped)
{
    m_Pool.reset();
    TearDown();
    m_Pool = std::make_unique<MTLAutoreleasePoolScope>();
    MakeDevice(640, 480);
    StartFirstFrame();
    m_Device->SetViewport(RectInt{0, 0, 100, 50});
    // Metal counts rows from the top, so a viewport at the bottom moves to 480 - 0 - 50 = 430.
    // GetViewport still answers with the value that was set.
    const RectInt applied = m_Device->GetAppliedViewport();
    EXPECT_EQ((std::vector<int>{applied.x, applied.y, applied.width, applied.height}),
              (std::vector<int>{0, 430, 100, 50}));
    EXPECT_EQ(m_Device->GetViewport().y, 0);
    m_Device->EnsureRenderPass();
    EXPECT_EQ(CountLines(Log(), "render setViewport 0 430 100 50 0 1"), 1);

    m_Device->SetScissorRect(RectInt{10, 20, 30, 40});
    // Flipped by the same rule: 480 - 20 - 40 = 420.
    EXPECT_EQ(CountLines(Log(), "render setScissorRect 10 420 30 40"), 1);
    m_Device->DisableScissor();
    // Disabling keeps the stored rectangle and its unflipped y. The encoder gets the full target
    // instead, since a Metal scissor is a rectangle and has no off switch.
    EXPECT_EQ(m_Device->GetScissorRect().y, 20);
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    // The log has not been cleared in this test, so the count includes a full-size rectangle sent
    // before the scissor was set.
    EXPECT_EQ(CountLines(Log(), "render setScissorRect 0 0 640 480"), 2);

    // Render textures keep the engine's rows.
    RenderSurfaceBase* color = Color(64, 64);
    SetRenderTargets(*m_Device, 1, &color, nullptr, 0, -1, 0, 0);
    m_Device->SetViewport(RectInt{0, 0, 16, 8});
    // A flip would have given 64 - 0 - 8 = 56.
    EXPECT_EQ(m_Device->GetAppliedViewport().y, 0);
}

namespace
{
// The vertex input declares a colour that the function does not use. It is still part of the stage
// input, so the pipeline has to describe attribute 1.
const char* const kProgramSource = R"(
struct Inputs { float4 position [[attribute(0)]]; float4 color [[attribute(1)]]; };
vertex float4 mainVertex(Inputs input [[stage_in]]) { return input.position; }
fragment half4 mainFragment() { return half4(1.0); }
)";

// Owns the compiled library and both programs. A program that is to be destroyed through the
// device must first be released from its pointer, or it would be deleted twice.
struct Programs
{
    MTLRef<MTLLibrary> library;
    std::unique_ptr<GpuProgramMetal> vertex;
    std::unique_ptr<GpuProgramMetal> fragment;
};

Programs Compile(MTLDevice& device, const char* source)
{
    Programs programs;
    MTLError error;
    // Metal's new... methods return an object the caller already owns, so Adopt takes that
    // reference over without adding one.
    programs.library = MTLRef<MTLLibrary>::Adopt(device.newLibraryWithSource(source, MTLCompileOptions{}, &error));
    auto function = [&](const char* name) {
        return MTLRef<MTLFunction>::Adopt(programs.library->newFunctionWithName(name));
    };
    programs.vertex = std::make_unique<GpuProgramMetal>(1, function("mainVertex").get());
    programs.fragment = std::make_unique<GpuProgramMetal>(2, function("mainFragment").get());
    // Only the fragment program gets a label, so a pipeline labelled "Unlit" must have taken its
    // name from it.
    programs.fragment->SetLabel("Unlit");
    return programs;
}

// Position from channel 0 at input 12, colour from nothing at input 13.
ChannelAssignments PositionAndMissingColor()
{
    ChannelAssignments channels;
    channels.Bind(0, 12);
    // Sets the bit of input 13 without binding a channel to it, so the input is wanted but has no
    // source.
    channels.m_TargetMask |= 1u << 13;
    return channels;
}

VertexChannelLayout PositionOnly()
{
    VertexChannelLayout layout;
    // Three floats take 12 bytes, the stride the tests give for the stream.
    layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    return layout;
}
} // namespace

TEST_F(MetalDeviceTest, PipelinesFollowTheBlendRuleAndFeedMissingInputsFromTheDefaultStream)
{
    StartFirstFrame();
    Programs programs = Compile(m_Shell->Device(), kProgramSource);
    m_Device->SetBoundPrograms(programs.vertex.get(), programs.fragment.get());
    VertexDeclaration* declaration = m_Device->GetVertexDeclaration(PositionOnly());
    // No buffer is needed: building a key and a pipeline uses the layout, and no vertex is drawn.
    const GfxVertexStream stream{nullptr, 12};
    const ChannelAssignments channels = PositionAndMissingColor();

    GfxBlendState replace;
    // Equal descriptions must return the same state object.
    EXPECT_EQ(m_Device->CreateBlendState(replace), m_Device->CreateBlendState(replace));
    GfxBlendState noRed = replace;
    // A full mask is 15, and 7 leaves out the bit worth 8, which is red in Metal's write mask.
    noRed.renderTargetWriteMask = 7;
    GfxBlendState alpha = replace;
    alpha.srcBlend = 5;
    alpha.dstBlend = 10;
    struct Case
    {
        GfxBlendState state;
        bool blends;
        MTLBlendFactor source, destination;
        std::uint32_t mask;
    } cases[] = {{replace, false, MTLBlendFactor::One, MTLBlendFactor::Zero, 15},
                 {noRed, true, MTLBlendFactor::One, MTLBlendFactor::Zero, 7},
                 {alpha, true, MTLBlendFactor::SourceAlpha, MTLBlendFactor::OneMinusSourceAlpha, 15}};
    for (const Case& c : cases)
    {
        m_Device->SetBlendState(m_Device->CreateBlendState(c.state));
        const PipelineKeyMetal key = m_Device->MakePipelineKey(declaration, channels, &stream, 1);
        // Set because input 13 has no channel; the default stream has to feed it.
        EXPECT_EQ(key.defaultStream, 1);
        MTLRenderPipelineState* pipeline = m_Device->GetPipelineState(key);
        ASSERT_NE(pipeline, nullptr);
        const MTLRenderPipelineColorAttachmentDescriptor& color = pipeline->descriptor().colorAttachments[0];
        EXPECT_EQ(color.pixelFormat, MTLPixelFormat::BGRA8Unorm);
        EXPECT_EQ(color.blendingEnabled, c.blends) << c.mask;
        EXPECT_EQ(color.sourceRGBBlendFactor, c.source);
        EXPECT_EQ(color.destinationRGBBlendFactor, c.destination);
        EXPECT_EQ(color.writeMask, c.mask);
        EXPECT_EQ(pipeline->label(), "Unlit");
        // The same key finds the same state.
        EXPECT_EQ(m_Device->GetPipelineState(m_Device->MakePipelineKey(declaration, channels, &stream, 1)), pipeline);
    }
    MTLRenderPipelineState* pipeline =
        m_Device->GetPipelineState(m_Device->MakePipelineKey(declaration, channels, &stream, 1));
    const MTLVertexDescriptor& vertices = pipeline->descriptor().vertexDescriptor;
    EXPECT_EQ(vertices.attributes[0].format, MTLVertexFormat::Float3);
    // Stream 0 is at buffer index 1, and the default stream at index 5 with one four-float colour
    // of 16 bytes.
    EXPECT_EQ(vertices.attributes[0].bufferIndex, 1u);
    EXPECT_EQ(vertices.layouts[1].stride, 12u);
    EXPECT_EQ(vertices.attributes[1].format, MTLVertexFormat::Float4);
    EXPECT_EQ(vertices.attributes[1].bufferIndex, 5u);
    EXPECT_EQ(vertices.layouts[5].stride, 16u);
    EXPECT_EQ(vertices.layouts[5].stepFunction, MTLVertexStepFunction::Constant);
    // Metal requires a step rate of 0 with the constant step function, which gives every vertex
    // the same value.
    EXPECT_EQ(vertices.layouts[5].stepRate, 0u);
    // GetPipelineState has been called seven times by now, twice in each case and once after the
    // loop, yet only the three blend states led to new pipelines.
    EXPECT_EQ(m_Shell->Device().PipelineStatesMade(), 3);

    // A target whose format Metal has no pixel format for never blends.
    RenderSurfaceBase* none = Color(8, 8, 10);
    // The alpha blend state of the last case is still set, so it is the missing pixel format that
    // turns blending off.
    SetRenderTargets(*m_Device, 1, &none, nullptr, 0, -1, 0, 0);
    pipeline = m_Device->GetPipelineState(m_Device->MakePipelineKey(declaration, channels, &stream, 1));
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->descriptor().colorAttachments[0].pixelFormat, MTLPixelFormat::Invalid);
    EXPECT_FALSE(pipeline->descriptor().colorAttachments[0].blendingEnabled);
}

TEST_F(MetalDeviceTest, ARefusedPipelineIsLoggedOnceAndADestroyedProgramLeavesNoEntry)
{
    StartFirstFrame();
    // The vertex function reads an attribute no input feeds.
    Programs broken = Compile(m_Shell->Device(), R"(
struct Inputs { float4 position [[attribute(0)]]; float2 uv [[attribute(3)]]; };
vertex float4 mainVertex(Inputs input [[stage_in]]) { return input.position; }
fragment half4 mainFragment() { return half4(1.0); }
)");
    m_Device->SetBoundPrograms(broken.vertex.get(), broken.fragment.get());
    VertexDeclaration* declaration = m_Device->GetVertexDeclaration(PositionOnly());
    const GfxVertexStream stream{nullptr, 12};
    ChannelAssignments channels;
    // Only position is bound, so nothing supplies attribute 3 and pipeline creation has to fail.
    channels.Bind(0, 12);
    ConsoleRecorder console;
    // The second request must find the remembered failure: it returns null again without another
    // attempt or message.
    for (int draw = 0; draw < 2; ++draw)
        EXPECT_EQ(m_Device->GetPipelineState(m_Device->MakePipelineKey(declaration, channels, &stream, 1)), nullptr);
    EXPECT_EQ(console.Count("Metal: Error creating pipeline state: Render pipeline state creation failed\n"
                            "Vertex attribute 3 of vertex function mainVertex"),
              1);

    Programs programs = Compile(m_Shell->Device(), kProgramSource);
    m_Device->SetBoundPrograms(programs.vertex.get(), programs.fragment.get());
    channels = PositionAndMissingColor();
    ASSERT_NE(m_Device->GetPipelineState(m_Device->MakePipelineKey(declaration, channels, &stream, 1)), nullptr);
    // The refused pipeline takes an entry as well, next to the one that was made.
    EXPECT_EQ(m_Device->PipelineCacheSize(), 2u);
    // A program made later at the same address must not meet this entry.
    m_Device->DestroyGpuProgram(programs.vertex.release());
    // Entries that use the destroyed program go, while the refused one, built from other programs,
    // stays.
    EXPECT_EQ(m_Device->PipelineCacheSize(), 1u);
    EXPECT_FALSE(m_Device->IsShaderStageActive(1));
}

TEST_F(MetalDeviceTest, RasterAndDepthStencilStateReachTheEncoderWhenDirty)
{
    StartFirstFrame();
    RenderSurfaceBase* color = Color(8, 8);
    SetRenderTargets(*m_Device, 1, &color, nullptr, 0, -1, 0, 0);
    m_Device->EnsureRenderPass();
    GfxRasterState back;
    m_Device->SetRasterState(m_Device->CreateRasterState(back));
    // The forced mode takes precedence over the raster state, which is why "none" is expected in
    // the log.
    m_Device->SetForceCullMode(0);
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    // A front compare of 0 stands for disabled; the second half of the test shows its effect.
    stencil.stencilFuncFront = 0;
    m_Device->SetStencilState(m_Device->CreateStencilState(stencil), 5);
    m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState{}));
    // Opening the pass may have logged state too, so the log is cleared to leave only what the
    // next call sends.
    m_Shell->Device().ClearCommandLog();
    m_Device->ApplyDepthStencilAndRaster();
    const std::vector<std::string> log = Log();
    EXPECT_EQ(CountLines(log, "render setCullMode none"), 1);
    EXPECT_EQ(CountLines(log, "render setFrontFacingWinding clockwise"), 1);
    // No depth texture: the reference only.
    EXPECT_EQ(CountLines(log, "setDepthStencilState"), 0);
    EXPECT_EQ(CountLines(log, "render setStencilReferenceValue 5"), 1);
    // Nothing is dirty any more.
    m_Device->ApplyDepthStencilAndRaster();
    // The earlier log is a copy, so equal sizes prove that the second call sent nothing.
    EXPECT_EQ(Log().size(), log.size());

    // With depth and stencil, a disabled front compare leaves the front face bare.
    RenderSurfaceBase* depth = Depth(8, 8);
    SetRenderTargets(*m_Device, 1, &color, depth, 0, -1, 0, 0);
    m_Device->SetStencilState(m_Device->CreateStencilState(stencil), 5);
    m_Device->EnsureRenderPass();
    m_Device->ApplyDepthStencilAndRaster();
    MTLDepthStencilState* state = m_Device->GetRenderEncoder()->CurrentDepthStencilState();
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->descriptor().hasFrontFaceStencil);
    // Only the front compare was disabled, so the back face keeps its stencil.
    EXPECT_TRUE(state->descriptor().hasBackFaceStencil);
    // LessEqual with writes enabled comes from the default depth state set before.
    EXPECT_EQ(state->descriptor().depthCompareFunction, MTLCompareFunction::LessEqual);
    EXPECT_TRUE(state->descriptor().depthWriteEnabled);
    EXPECT_EQ(state->label(), "DepthState_#1");
}

TEST_F(MetalDeviceTest, UploadsConvertWhatMetalCannotTake)
{
    ConsoleRecorder console;
    GfxTextureUploadDesc desc;
    desc.width = 2;
    desc.height = 2;
    desc.format = int(TextureFormat::RGB24);
    const std::uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const TextureID rgbTexture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(rgbTexture, 2, rgb, sizeof(rgb), desc);
    MTLTexture* stored = LookupTextureMetal(rgbTexture)->texture;
    EXPECT_EQ(stored->pixelFormat(), MTLPixelFormat::RGBA8Unorm);
    // Each three-byte pixel gets an alpha of 255, so 12 source bytes become 16.
    EXPECT_EQ(stored->Storage(0, 0), (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
    // A sub-rectangle in RGB24 is converted as the full upload is.
    const std::uint8_t one[3] = {20, 30, 40};
    m_Device->UploadTextureSubData2D(rgbTexture, one, 0, RectInt{1, 1, 1, 1}, int(TextureFormat::RGB24), 0);
    // The rectangle covers the pixel at column 1, row 1 of a texture two pixels wide, which starts
    // at byte (1 * 2 + 1) * 4 = 12. The three new bytes get the same alpha as in the full upload.
    EXPECT_EQ(std::vector<std::uint8_t>(stored->Storage(0, 0).begin() + 12, stored->Storage(0, 0).end()),
              (std::vector<std::uint8_t>{20, 30, 40, 255}));

    // ETC1 and DXT5 are decompressed after their family's warning.
    for (TextureFormat format : {TextureFormat::ETC1_RGB8, TextureFormat::DXT5})
    {
        desc.width = desc.height = 8;
        desc.format = int(format);
        // The block contents do not matter, because only the resulting pixel format and the
        // warnings are checked.
        const std::vector<std::uint8_t> blocks(std::size_t(CalculateImageSize(8, 8, format)), 0x55);
        const TextureID id = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(id, 2, blocks.data(), std::uint32_t(blocks.size()), desc);
        ASSERT_NE(LookupTextureMetal(id), nullptr);
        EXPECT_EQ(LookupTextureMetal(id)->texture->pixelFormat(), MTLPixelFormat::RGBA8Unorm);
    }
    EXPECT_EQ(console.Count("WARNING: ETC texture format is not supported, decompressing texture"), 1);
    EXPECT_EQ(console.Count("WARNING: DXT texture format is not supported, decompressing texture"), 1);

    // Levels below the format's minimum are not made.
    struct Case
    {
        TextureFormat format;
        int dimension, size, mips;
        std::uint32_t levels;
    } cases[] = {{TextureFormat::PVRTC_RGB_2BPP, 2, 256, 9, 5},
                 {TextureFormat::PVRTC_RGB_4BPP, 4, 64, 7, 3},
                 {TextureFormat::PVRTC_RGB_4BPP, 2, 64, 7, 4}};
    for (const Case& c : cases)
    {
        desc.width = desc.height = c.size;
        desc.format = int(c.format);
        desc.mipCount = c.mips;
        const std::size_t chain = std::size_t(CalculateMipMapSize(c.size, c.size, c.format, c.mips));
        // One mip chain for each of six cube faces. The 2D uploads use the first chain only.
        const std::vector<std::uint8_t> data(chain * 6, 0);
        const TextureID id = m_Device->CreateTextureID();
        if (c.dimension == 4)
            m_Device->UploadTextureCube(id, data.data(), std::uint32_t(chain), c.size, desc);
        else
            m_Device->UploadTexture2D(id, 2, data.data(), std::uint32_t(chain), desc);
        ASSERT_NE(LookupTextureMetal(id), nullptr);
        EXPECT_EQ(LookupTextureMetal(id)->texture->mipmapLevelCount(), c.levels) << c.size << " " << c.dimension;
    }
    EXPECT_TRUE(m_Shell->Device().ValidationErrors().empty());
}

TEST_F(MetalDeviceTest, SamplersAreSharedClampedAndBoundOnce)
{
    StartFirstFrame();
    GfxTextureUploadDesc desc;
    desc.width = desc.height = 1;
    desc.format = int(TextureFormat::RGBA32);
    const std::uint8_t pixel[4] = {};
    TextureID ids[3];
    for (TextureID& id : ids)
    {
        id = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(id, 2, pixel, 4, desc);
    }
    GfxTextureParams params;
    params.filterMode = 1;
    params.wrapMode = 1;
    params.anisoLevel = 0;
    m_Device->SetTextureParams(ids[0], params);
    m_Device->SetTextureParams(ids[1], params);
    // Only the anisotropy differs for the third texture, so it needs a sampler of its own.
    params.anisoLevel = 32;
    m_Device->SetTextureParams(ids[2], params);

    m_Device->EnsureRenderPass();
    m_Shell->Device().ClearCommandLog();
    for (int unit = 0; unit < 3; ++unit)
    {
        const GfxTextureBinding binding{unit, unit, ids[unit]};
        m_Device->SetTextures(2, 1, &binding);
        // The repeated binding must be filtered out: six calls lead to three setFragmentTexture
        // lines.
        m_Device->SetTextures(2, 1, &binding);
    }
    MTLRenderCommandEncoder* encoder = m_Device->GetRenderEncoder();
    EXPECT_EQ(CountLines(Log(), "render setFragmentTexture"), 3);
    EXPECT_EQ(encoder->BoundFragmentSampler(0), encoder->BoundFragmentSampler(1));
    EXPECT_EQ(encoder->BoundFragmentSampler(0)->label(), "Sampler_flt1_wrap1");
    // The requested 32 is limited to 16, the highest anisotropy Metal takes.
    EXPECT_EQ(encoder->BoundFragmentSampler(2)->descriptor().maxAnisotropy, 16u);
    // Three textures share two samplers, since the first two have equal parameters.
    EXPECT_EQ(m_Shell->Device().SamplerStatesMade(), 2);
    EXPECT_TRUE(m_Shell->Device().ValidationErrors().empty());
    // An id without a record binds nothing and is tried again.
    const GfxTextureBinding unknown{4, 4, 999};
    // Id 999 was not uploaded to. The call is made twice, and neither may reach the encoder, so
    // the count stays at 3.
    m_Device->SetTextures(2, 1, &unknown);
    m_Device->SetTextures(2, 1, &unknown);
    EXPECT_EQ(CountLines(Log(), "render setFragmentTexture"), 3);
}

TEST(MetalTextureRecords, BlocksHold255RecordsAndFreedOnesAreReused)
{
    TextureRecordPool pool;
    std::vector<TextureRecordMetal*> records;
    for (int i = 0; i < 255; ++i)
        records.push_back(pool.Allocate());
    EXPECT_EQ(pool.BlockCount(), 1);
    // The records of a block lie side by side in one array, so the last is 254 places after the
    // first.
    EXPECT_EQ(records[254] - records[0], 254);
    pool.Free(records[7]);
    pool.Free(records[3]);
    // Record 3 was freed last and comes back first, then record 7. Neither allocation may add a
    // block.
    EXPECT_EQ(pool.Allocate(), records[3]);
    EXPECT_EQ(pool.Allocate(), records[7]);
    EXPECT_EQ(pool.BlockCount(), 1);
    // All 255 records are in use again, so this one needs a second block.
    pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 2);
}

TEST_F(MetalDeviceTest, EndingAPassMakesRequestedMipsAndMultisampledTargetsResolve)
{
    StartFirstFrame();
    RenderSurfaceBase* mipped = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, 2, 0,
                                                                   kSurfaceFlagMipMaps | kSurfaceFlagAutoMipMaps);
    m_Surfaces.push_back(mipped);
    // An 8x8 texture has the levels 8, 4, 2 and 1.
    EXPECT_EQ(TextureOf(mipped)->mipmapLevelCount(), 4u);
    SetRenderTargets(*m_Device, 1, &mipped, nullptr, 0, -1, 0, 0);
    m_Device->EnsureRenderPass();
    // The mips are made from the finished level 0, so the blit can follow only once the render
    // encoder has ended.
    m_Device->EndRenderPass();
    EXPECT_EQ(CountLines(Log(), "blit generateMipmaps"), 1);

    // Four samples render into the multisampled texture and resolve; with the
    // single-sample flag into the resolve texture itself.
    RenderSurfaceBase* multisampled = Color(8, 8, 0, 2, 4);
    EXPECT_EQ(TextureOf(multisampled)->descriptor().textureType, MTLTextureType::Type2DMultisample);
    MTLTexture* resolve = AsMetal(multisampled)->secondTexture;
    ASSERT_NE(resolve, nullptr);
    SetRenderTargets(*m_Device, 1, &multisampled, nullptr, 0, -1, 0, 0);
    m_Device->EnsureRenderPass();
    EXPECT_EQ(m_Device->GetRenderEncoder()->Pass().colorAttachments[0].resolveTexture.get(), resolve);
    EXPECT_EQ(CountLines(Log(), "color0=load/resolve"), 1);
    m_Device->SetSurfaceFlags(multisampled, kSurfaceMetalSingleSample, ~0u);
    // Leaves the target, since setting it again unchanged would keep the open pass. Leaving also
    // clears the single-sample flag.
    m_Device->SetRenderTargets(RenderTargetSetup{});
    SetRenderTargets(*m_Device, 1, &multisampled, nullptr, 0, -1, 0, 0);
    // The flag is set again after the target is chosen and before the pass opens, so that the new
    // pass is built with it.
    m_Device->SetSurfaceFlags(multisampled, kSurfaceMetalSingleSample, ~0u);
    m_Device->EnsureRenderPass();
    // The pass now draws straight into the former resolve texture, so there is nothing left to
    // resolve.
    EXPECT_EQ(m_Device->GetRenderEncoder()->Pass().colorAttachments[0].texture.get(), resolve);
    EXPECT_FALSE(m_Device->GetRenderEncoder()->Pass().colorAttachments[0].resolveTexture);
    // Leaving the target clears the flag.
    m_Device->SetRenderTargets(RenderTargetSetup{});
    EXPECT_EQ(AsMetal(multisampled)->surfaceFlags & kSurfaceMetalSingleSample, 0);
}
