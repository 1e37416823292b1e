// The OpenGL ES device on the real driver: render targets, clears, resolves,
// grabs, readbacks and uploads read back and compared with images worked
// out here; framebuffer caching and state loss counted at the GL entry points.

#include "Platform/GLES/Tests/GLESOnMesaFixture.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Tests/Support/FakePropertySource.h"
#include "Tests/Support/ImageComparer.h"
#include "Tests/Support/ImageFixtures.h"
#include "Tests/Support/TestTempDir.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Color = std::array<std::uint8_t, 4>;

// Byte colours in the RGBA order that FrameImage and glReadPixels use. kNone is the blank that
// images start from when every pixel is about to be overwritten, so a pixel nobody wrote shows up
// in the comparison.
constexpr Color kRed = {255, 0, 0, 255};
constexpr Color kGreen = {0, 255, 0, 255};
constexpr Color kBlue = {0, 0, 255, 255};
constexpr Color kNone = {0, 0, 0, 0};
constexpr Color kWhite = {255, 255, 255, 255};

// The same colours for Clear. Channels of exactly 0 or 1 become exactly 0 or 255 in an 8-bit
// target, which lets the tests compare bytes without a tolerance.
const float kRedF[4] = {1, 0, 0, 1};
const float kGreenF[4] = {0, 1, 0, 1};
const float kBlueF[4] = {0, 0, 1, 1};

// Makes a tightly packed image, four bytes a pixel and no row padding. Paint and ReadTexture
// compute their offsets from that layout.
FrameImage Filled(int width, int height, Color color)
{
    FrameImage image;
    image.width = width;
    image.height = height;
    // Width is widened before the multiplication so that the whole product is computed as size_t
    // and not as int.
    image.rgba.resize(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        std::copy(color.begin(), color.end(), image.rgba.begin() + std::ptrdiff_t(i));
    return image;
}

// Paints a rectangle given in GL coordinates (rows from the bottom) into a
// top-down image.
void Paint(FrameImage& image, int x, int y, int width, int height, Color color)
{
    // There is no clipping here: the rectangle has to lie inside the image, or the copy below
    // writes outside the pixel vector.
    for (int gy = y; gy < y + height; ++gy)
        for (int gx = x; gx < x + width; ++gx)
        {
            // The vertical flip: in an image 32 high, GL row 0 is stored as row 31 and GL row 31
            // as row 0.
            const int row = image.height - 1 - gy;
            std::copy(color.begin(), color.end(), image.rgba.begin() + (std::ptrdiff_t(row) * image.width + gx) * 4);
        }
}

// Compares after a trip through a PNG file, as a frame written by the sink.
testing::AssertionResult MatchesThroughPNG(const FrameImage& actual, const FrameImage& expected, const std::string& name)
{
    // The name is also the file name, so two comparisons under one name would write to the same
    // PNG. Tests that compare inside a loop build a name from the case or face.
    const std::string path = TestTempDir() + "/" + name + ".png";
    FrameImage read;
    // The read is tried only after a successful write, so a file left by an earlier run cannot
    // stand in for this one.
    if (!WritePNG(path, actual) || !ReadPNG(path, read))
        return testing::AssertionFailure() << "cannot write or read " << path;
    return ImagesEqual(read, expected, name);
}

// Counts calls of one GL entry point while it lives, forwarding to the driver.
template <int Id, class Slot>
struct Counter
{
    // The hook is a plain function pointer and can carry no object, so its state is static, one
    // set per Id and Slot pair. glBindBuffer, glBindTexture and glBindFramebuffer share one
    // signature, so without different Ids their counters would share one count and one saved
    // pointer.
    static inline Slot original = nullptr;
    static inline int count = 0;
    // Refers into the device's own table of entry points, so a counter has to be destroyed before
    // the device is.
    Slot& slot;
    template <class... Args>
    static auto Forward(Args... args)
    {
        // Counted before forwarding; the result is passed on as it comes, and the deduced return
        // type lets void entry points through as well.
        ++count;
        return original(args...);
    }
    explicit Counter(Slot& s) : slot(s)
    {
        // Saved before the slot is overwritten. Taken afterwards, it would be Forward itself, and
        // the first call would recurse without end.
        original = s;
        count = 0;
        // Assigning to the typed slot is what picks the Forward instantiation whose parameters
        // match the entry point.
        slot = &Forward;
    }
    // Puts the driver's function back, so a counter in an inner block stops counting where the
    // block ends.
    ~Counter() { slot = original; }
};

// Compiles and links a vertex and fragment program; 0 when it fails.
GLuint BuildProgram(DispatchTableGLES& api, const char* vertex, const char* fragment)
{
    // Stage 0 is the vertex shader and stage 4 the fragment shader, matching the first and last
    // arguments of CreateProgram; the zeros between leave the other stages empty.
    GLuint v = api.CreateShader(0, vertex), f = api.CreateShader(4, fragment);
    GLuint program = api.CreateProgram(v, 0, 0, 0, f);
    api.LinkProgram(program);
    // Once linking is done the program keeps its own executable, so the shader objects can go
    // whether or not it succeeded.
    api.DeleteShader(v);
    api.DeleteShader(f);
    return api.CheckProgram(program) ? program : 0;
}

// Ignores its inputs, so it pairs with any vertex shader here. It serves where the colour drawn
// does not matter or where plain white is wanted.
constexpr const char* kWhiteFragment =
    "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// Gives every test a fresh OpenGL ES 3 device on the context the base fixture sets up, with
// helpers to make surfaces, set targets and read textures back. Pixels are read through a
// framebuffer of the fixture's own, so a test checks what reached the texture and not what the
// device believes it drew.
class GfxDeviceOnMesa : public GLESOnMesa
{
protected:
    void SetUp() override
    {
        // A skip inside the base SetUp returns only from that function, so it has to be asked
        // about here before a device is made.
        GLESOnMesa::SetUp();
        if (IsSkipped())
            return;
        // Only the creation is captured. Its text stays in gConsole for the test that checks the
        // log, and the previous hook is back before the assertion, so a failed creation cannot
        // leave the capture installed.
        ConsoleHook previous = GetConsoleHook();
        gConsole.clear();
        SetConsoleHook(&Collect);
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        SetConsoleHook(previous);
        ASSERT_NE(nullptr, device);
    }
    // Runs after a skipped or failed SetUp too, when there may be no device to ask.
    void TearDown() override
    {
        if (device)
        {
            // GL keeps an error flag until it is read, so an error raised anywhere in the test and
            // not yet fetched fails it here. This has to precede the reset, because gl() goes
            // through the device.
            EXPECT_EQ(GLenum(GL_NO_ERROR), gl().glGetError());
        }
        device.reset();
    }

    // Returned by reference so that Counter and AttributeOffsets can replace entries in the table
    // the device itself calls through.
    GLESEntryPoints& gl() { return device->Api().api; }

    // With a texture ID the surface can be sampled and read by ReadTexture; with ID 0 it gets a
    // renderbuffer instead, which the multisample test relies on. Dimension 2 is a 2D texture and
    // 4 a cube map. Inside the fixtures this function hides the type of the same name, so code
    // there writes ::Color.
    RenderSurfaceBase* Color(int size, int samples = 1, bool withTexture = true, int dimension = 2)
    {
        const TextureID id = withTexture ? device->CreateTextureID() : 0;
        return device->CreateRenderColorSurface(id, size, size, samples, 1, dimension, 0, 0);
    }
    // The depth counterpart of Color, single-sampled; ID 0 again asks for storage without a
    // texture.
    RenderSurfaceBase* Depth(int size, bool withTexture = true)
    {
        const TextureID id = withTexture ? device->CreateTextureID() : 0;
        return device->CreateRenderDepthSurface(id, size, size, 1, 2, 2, 0);
    }
    // Destroying a surface that is still the active target logs a warning and switches to the back
    // buffer. Tests that are not about that case set another target first.
    void Destroy(RenderSurfaceBase* surface)
    {
        RenderSurfaceHandle handle{surface};
        device->DestroyRenderSurface(handle);
    }
    // The framebuffer may be made and bound only when the target is used. Tests that inspect the
    // binding therefore clear or call BeforeDrawCall first, or pass the force flag themselves.
    void Target(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        device->SetRenderTargets(MakeRenderTargetSetup(color, depth));
    }

    // Clears the current target, then a rectangle of it in another colour.
    void ClearWithInset(const float outer[4], const RectInt& inset, const float inner[4])
    {
        // Expects the scissor to be off on entry, since a scissor also limits clears. Depth 1 and
        // stencil 0 are passed but not used, as only the colour flag is given.
        device->Clear(kGfxClearColor, outer, 1.0f, 0);
        device->SetScissorRect(inset);
        device->Clear(kGfxClearColor, inner, 1.0f, 0);
        // Turned off again so that a later clear or grab in the test is not cut to the inset.
        device->DisableScissor();
    }

    // The level-0 pixels of a 2D texture (or of one cube face), top row first.
    FrameImage ReadTexture(TextureID texture, int width, int height, GLenum target = GL_TEXTURE_2D)
    {
        // The device returns the GL texture name dressed as a pointer; going through uintptr_t
        // makes the narrowing to GLuint explicit.
        const GLuint name = GLuint(reinterpret_cast<std::uintptr_t>(device->GetNativeTexturePointer(texture)));
        DispatchTableGLES& api = device->Api();
        // Index 1 is the read binding and 0 the draw binding. Working on the read side alone
        // leaves the device's current draw target as it was.
        const GLuint previous = api.GetBoundFramebuffer(1);
        GLuint framebuffer = api.GenFramebuffer();
        api.BindFramebuffer(1, framebuffer);
        // Attaches level 0. For a cube map the caller passes one face as the target, since a
        // framebuffer takes a single face at a time.
        gl().glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, 0);
        FrameImage image = Filled(width, height, kNone);
        std::vector<std::uint8_t> rows(image.rgba.size());
        // RGBA bytes make every row a multiple of four bytes, so the default pack alignment of 4
        // adds no padding and the rows are contiguous.
        gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // glReadPixels delivers the bottom row first. With height 16, read row 0 goes to image row
        // 15, matching the layout Paint writes.
        for (int y = 0; y < height; ++y)
            std::copy_n(rows.begin() + std::ptrdiff_t(y) * width * 4, width * 4,
                        image.rgba.begin() + std::ptrdiff_t(height - 1 - y) * width * 4);
        // kGLInvalidName means the device does not know what was bound, and there is nothing to go
        // back to but framebuffer 0.
        GLuint back = previous == kGLInvalidName ? 0 : previous;
        // Rebound before the deletion: deleting a bound framebuffer makes GL fall back to 0 by
        // itself, and the binding the device has recorded would no longer be true.
        api.BindFramebuffer(1, back);
        api.DeleteFramebuffer(framebuffer, back);
        return image;
    }

    // Owned by the fixture and released in TearDown, after the error check.
    std::unique_ptr<GfxDeviceGLES> device;
};

// Uses the base fixture because it makes its own devices. Each is destroyed at the end of its loop
// turn, so the ES 2 device is gone before the ES 3 one is created.
TEST_F(GLESOnMesa, TheRealDeviceCreatorsMakeTheOpenGLESDevice)
{
    for (int renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x})
    {
        ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&Collect);
        std::unique_ptr<GfxDevice> created(CreateRealGfxDevice(renderer));
        SetConsoleHook(previous);
        // The cast gives null both for a missing device and for one of another class, so the
        // single assertion below covers the two cases.
        auto* device = dynamic_cast<GfxDeviceGLES*>(created.get());
        ASSERT_NE(nullptr, device) << renderer;
        EXPECT_EQ(renderer, device->GetRenderer());
        EXPECT_EQ(renderer == kGfxRendererOpenGLES20 ? 1 : 2, device->GetDeviceLevel());
    }
}

// Reads the console text SetUp captured while creating the device.
TEST_F(GfxDeviceOnMesa, CreationLogsTheLevelAndRegistersTheMasterContext)
{
    // The shell asks for OpenGL ES 3 unless told otherwise.
    EXPECT_EQ(2, device->GetDeviceLevel());
    EXPECT_EQ(kGfxRendererOpenGLES3x, device->GetRenderer());
    EXPECT_NE(std::string::npos, gConsole.find("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n"));
    // The text stops after the dot so that any minor version the driver reports is accepted.
    EXPECT_NE(std::string::npos, gConsole.find("OPENGL LOG: Creating OpenGL ES 3."));
    EXPECT_NE(std::string::npos, gConsole.find("; Context level  <OpenGL ES 3.0> ; Context handle "));
    EXPECT_EQ(1u, device->ContextCount());
    // Before any target is set, the active colour surface is already the back buffer's.
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
}

// A render texture's name labels its texture and then the framebuffer made
// for it, which takes the label its attachments agree on.
TEST_F(GfxDeviceOnMesa, ARenderTexturesNameLabelsItsTextureAndFramebuffer)
{
    if (!device->Api().HasObjectLabels())
        GTEST_SKIP() << "no object labels on this context";
    // From here the label is followed in two steps: first on the texture itself, then on a
    // framebuffer that does not exist until the target is used.
    RenderSurfaceBase* color = Color(16);
    device->SetRenderSurfaceName(color, "shadow map");
    const GLuint texture =
        GLuint(reinterpret_cast<std::uintptr_t>(device->GetNativeTexturePointer(color->textureID)));
    // Kind 8 asks for a texture's label and kind 10, further down, for a framebuffer's.
    EXPECT_EQ("shadow map", device->Api().GetObjectLabel(8, texture));
    Target(color, nullptr);
    const float black[4] = {0, 0, 0, 1};
    // The clear makes the device create and bind the framebuffer; before it there would be nothing
    // to ask for a label.
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    EXPECT_EQ("shadow map", device->Api().GetObjectLabel(10, device->Api().GetBoundFramebuffer(0)));
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(color);
}

TEST_F(GfxDeviceOnMesa, APresentedFrameReachesTheShellsPresentOnce)
{
    // The callback is a plain function pointer, so its lambda cannot capture and has to write to
    // statics. They are reset because they would keep their values if the test were repeated in
    // one process.
    static int presents = 0;
    static int lastFrame = 0;
    presents = 0;
    SetApplicationShellCallbacks({nullptr, nullptr, nullptr,
                                  [](const void* stats) {
                                      ++presents;
                                      lastFrame = static_cast<const OrvanFrameStats*>(stats)->frameIndex;
                                  },
                                  nullptr});
    device->PresentFrame();
    // Frame indices are compared with each other and not with a fixed number, so it does not
    // matter where the count starts.
    const int first = lastFrame;
    device->PresentFrame();
    // Removed before the checks, so later frames cannot reach this lambda.
    SetApplicationShellCallbacks({});
    EXPECT_EQ(2, presents);
    EXPECT_EQ(first + 1, lastFrame);
}

// Depth cannot be read back as a colour, so it is probed by drawing. The same quad at depth 0.5 is
// drawn over a clear to 0.25, where it must fail, and over a clear to 1.0, where it must pass.
TEST_F(GfxDeviceOnMesa, ColorAndDepthClearsOfARenderTextureThenTheBackBuffer)
{
    RenderSurfaceBase* color = Color(32);
    RenderSurfaceBase* depth = Depth(32);
    Target(color, depth);
    device->Clear(kGfxClearColor | kGfxClearDepth, kRedF, 0.25f, 0);

    // A quad at depth 0.5 passes a less test only where the clear left more.
    const char* vs = "#version 300 es\nuniform float z;\nvoid main() {\n"
                     "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;\n"
                     "  gl_Position = vec4(p, z, 1.0);\n}\n";
    const char* fs = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    DispatchTableGLES& api = device->Api();
    GLuint program = BuildProgram(api, vs, fs);
    ASSERT_NE(0u, program);
    // Depth writes stay off so that the probe leaves the cleared depth as it found it.
    GfxDepthState less;
    less.depthWrite = 0;
    less.depthFunc = 2;  // less
    device->SetDepthState(device->CreateDepthState(less));
    // Culling is off so that the winding of the strip cannot be the reason for a missing quad.
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(noCull));
    device->State().BindProgram(program, false, 0);
    // Clip z 0 maps to 0 * 0.5 + 0.5 = 0.5. Since 0.5 is not less than the cleared 0.25, the first
    // draw must leave the target red.
    const float z = 0.0f;  // depth 0.5
    // glUniform1fv writes to the program in use, so it has to follow BindProgram.
    gl().glUniform1fv(gl().glGetUniformLocation(program, "z"), 1, &z);
    device->SetScissorRect(RectInt{0, 0, 16, 32});
    // Brings the target, states and scissor set above into GL. The draw below calls the API table
    // directly, so this has to be done by hand.
    device->BeforeDrawCall();
    api.DrawArrays(kPrimitiveTriangleStrip, 0, 4, 1);
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(color->textureID, 32, 32), Filled(32, 32, kRed), "rt-depth-kept"));

    // Scissor off before the clear, or only the left half of the depth would be reset to 1.0.
    device->DisableScissor();
    // Only the depth flag is given, so the red passed along is ignored and the colour stays as the
    // first part left it.
    device->Clear(kGfxClearDepth, kRedF, 1.0f, 0);
    device->SetScissorRect(RectInt{0, 0, 16, 32});
    device->BeforeDrawCall();
    api.DrawArrays(kPrimitiveTriangleStrip, 0, 4, 1);
    device->DisableScissor();
    FrameImage expected = Filled(32, 32, kRed);
    // Now 0.5 is less than 1.0 and the quad passes, but the scissor lets it reach columns 0 to 15
    // only; the right half stays red.
    Paint(expected, 0, 0, 16, 32, kGreen);
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(color->textureID, 32, 32), expected, "rt-depth-cleared"));
    api.DeleteProgram(program);

    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    device->Clear(kGfxClearAll, kBlueF, 1.0f, 0);
    // The frame is completed before the shell's back buffer is read.
    device->FinishRendering();
    const FrameImage screen = ReadShellBackBuffer();
    EXPECT_TRUE(MatchesThroughPNG(screen, Filled(screen.width, screen.height, kBlue), "backbuffer-clear"));
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(color);
    Destroy(depth);
}

// Follows one picture, a blue square on green, through three ways out of a multisampled surface: a
// full resolve, a grab of the whole and a grab of a part.
TEST_F(GfxDeviceOnMesa, AFourSampleTargetClearedAndResolvedIntoATexture)
{
    RenderSurfaceBase* msaa = Color(24, 4, false);
    // The driver may grant fewer samples than asked for; with a single sample there would be
    // nothing to resolve.
    ASSERT_EQ(4, msaa->samples);
    ASSERT_NE(0u, AsGLES(msaa)->renderbuffer);
    RenderSurfaceBase* resolved = Color(24);
    Target(msaa, nullptr);
    // The inset ends on pixel borders, so all samples of a pixel hold one colour and the resolve
    // averages to exactly green or blue.
    ClearWithInset(kGreenF, RectInt{4, 4, 8, 8}, kBlueF);
    device->ResolveColorSurface(msaa, resolved);
    FrameImage expected = Filled(24, 24, kGreen);
    Paint(expected, 4, 4, 8, 8, kBlue);
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(resolved->textureID, 24, 24), expected, "msaa-resolve"));

    // Grabs from the multisampled target: the whole of it resolves straight
    // into the destination, a part of it goes through a temporary surface.
    RenderSurfaceBase* whole = Color(24);
    RenderSurfaceBase* part = Color(8);
    // A grab reads from the current target, so the multisampled surface is set again after the
    // resolve and the readback.
    Target(msaa, nullptr);
    RenderSurfaceHandle wholeHandle{whole}, partHandle{part}, none;
    // Installed after both destinations exist, so the textures made for them are not counted, only
    // those the grabs make for themselves.
    Counter<30, PFNGLGENTEXTURESPROC> genTextures(gl().glGenTextures);
    device->GrabIntoRenderTexture(wholeHandle, none, 0, 0, 24, 24);
    // The grab covers the full 24 x 24, so no texture was generated; the 8 x 8 part that follows
    // needs exactly one.
    EXPECT_EQ(0, genTextures.count);
    device->GrabIntoRenderTexture(partHandle, none, 8, 8, 8, 8);
    EXPECT_EQ(1, genTextures.count);
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(whole->textureID, 24, 24), expected, "msaa-grab-whole"));
    FrameImage partExpected = Filled(8, 8, kGreen);
    // The blue square covers 4 to 11 on both axes and the grab starts at 8, so columns and rows 8
    // to 11 land at 0 to 3 of the small image.
    Paint(partExpected, 0, 0, 4, 4, kBlue);
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(part->textureID, 8, 8), partExpected, "msaa-grab-part"));
    Destroy(whole);
    Destroy(part);

    ScopedLogCapture log;
    // The arguments are the wrong way round on purpose: a single-sampled texture cannot be
    // resolved into the multisampled renderbuffer, and the device has to report it.
    device->ResolveColorSurface(resolved, msaa);
    EXPECT_TRUE(log.Contains("RenderTexture: Resolving NULL buffers."));
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(msaa);
    Destroy(resolved);
}

// Runs the same grab on two kinds of source, because they take different paths in the device and
// have to give the same pixels.
TEST_F(GfxDeviceOnMesa, GrabsCopyASubRectangleFromTheBackBufferOrARenderTexture)
{
    // The back buffer (a renderbuffer) is copied; a render texture is drawn
    // with the screen blitter.
    RenderSurfaceBase* texture = Color(16);
    for (RenderSurfaceBase* source : {device->GetBackBufferColorSurface(), texture})
    {
        Target(source, nullptr);
        ClearWithInset(kRedF, RectInt{10, 6, 4, 8}, kGreenF);
        RenderSurfaceBase* grab = Color(8);
        RenderSurfaceHandle color{grab}, none;
        // The grab takes columns 6 to 13 and rows 2 to 9. The green inset spans columns 10 to 13
        // and rows 6 to 13, so it shows from (4, 4) to (7, 7) of the result.
        device->GrabIntoRenderTexture(color, none, 6, 2, 8, 8);
        FrameImage expected = Filled(8, 8, kRed);
        Paint(expected, 4, 4, 4, 4, kGreen);
        EXPECT_TRUE(MatchesThroughPNG(ReadTexture(grab->textureID, 8, 8), expected,
                                      source == texture ? "grab-texture" : "grab-backbuffer"));
        // Whatever the grab bound for its own use, the source has to be the active target again
        // afterwards.
        EXPECT_EQ(source, device->GetActiveRenderColorSurface(0));
        Destroy(grab);
    }
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(texture);
}

// Counts glInvalidateFramebuffer over one frame to pin down when the old contents are dropped: not
// in BeginFrame, once at the first draw, once more in EndFrame.
TEST_F(GfxDeviceOnMesa, BeginFrameInvalidatesTheBackBufferBeforeTheFirstDraw)
{
    Counter<20, PFNGLINVALIDATEFRAMEBUFFERPROC> invalidate(gl().glInvalidateFramebuffer);
    device->BeginFrame();
    EXPECT_EQ(0, invalidate.count);
    device->BeforeDrawCall();
    EXPECT_EQ(1, invalidate.count);
    EXPECT_EQ(GetShellBackBufferFramebuffer(), device->GetCurrentFramebuffer().BoundFramebuffer());
    // A second draw must not invalidate again, as that would discard what the first one drew.
    device->BeforeDrawCall();
    EXPECT_EQ(1, invalidate.count);
    device->EndFrame();
    EXPECT_EQ(2, invalidate.count);
}

// Colour positions and clipping are checked in one 20 x 20 image filled by two overlapping
// readbacks; after that come format conversion and the cases that must be refused.
TEST_F(GfxDeviceOnMesa, ReadbackWritesBottomUpRowsAtTheOffsetAndClipsToTargetAndImage)
{
    RenderSurfaceBase* color = Color(16);
    Target(color, nullptr);
    // Green covers the bottom four rows, so a readback with its rows upside down would put the
    // green at the wrong end.
    ClearWithInset(kRedF, RectInt{0, 0, 16, 4}, kGreenF);

    Image image(20, 20, TextureFormat::RGBA32);
    // Zeroed so that the pixels no readback should touch equal kNone in the expected image.
    std::fill_n(image.GetImageData(), 20 * 20 * 4, std::uint8_t(0));
    // The arguments are source corner, size and destination corner: 16 x 16 from (0, 0) goes to
    // columns 2 to 17 and rows 3 to 18, which fits without clipping.
    EXPECT_TRUE(device->ReadbackImage(image, 0, 0, 16, 16, 2, 3));
    // Clipped: 16 x 16 from (8, 8) is 8 x 8 in the target, and the image
    // holds 4 x 6 of it from (16, 14).
    EXPECT_TRUE(device->ReadbackImage(image, 8, 8, 16, 16, 16, 14));
    FrameImage actual = Filled(20, 20, kNone), expected = Filled(20, 20, kNone);
    for (int y = 0; y < 20; ++y)  // image row y is GL row y
        std::copy_n(image.GetRowPtr(y), 20 * 4, actual.rgba.begin() + std::ptrdiff_t(19 - y) * 20 * 4);
    Paint(expected, 2, 3, 16, 16, kRed);
    Paint(expected, 2, 3, 16, 4, kGreen);
    // The second readback starts at target row 8, above the green, so its 4 x 6 pixels are red. It
    // overlaps the first at columns 16 and 17.
    Paint(expected, 16, 14, 4, 6, kRed);
    EXPECT_TRUE(MatchesThroughPNG(actual, expected, "readback"));

    EXPECT_FALSE(device->ReadbackImage(image, 0, 0, 4, 4, 20, 0));  // nothing left in the image
    EXPECT_FALSE(device->ReadbackImage(image, 16, 0, 4, 4, 0, 0));  // nothing left in the target
    // Other handled formats convert from what was read.
    Image rgb565(4, 4, TextureFormat::RGB565);
    // Source rows 8 to 11 are pure red, so whichever pixel is looked at has the same value.
    ASSERT_TRUE(device->ReadbackImage(rgb565, 0, 8, 4, 4, 0, 0));
    std::uint16_t red = 0;
    // Two bytes a pixel: offset 6 in row 3 is the last pixel of the 4 x 4 image, reached only if
    // both row and column steps are right.
    std::memcpy(&red, rgb565.GetRowPtr(3) + 6, 2);
    // Full red in 5-6-5 is the top five bits, 31 << 11 = 0xF800.
    EXPECT_EQ(0xF800, red);
    Image halfFloat(2, 2, TextureFormat::RGBAHalf);
    ASSERT_TRUE(device->ReadbackImage(halfFloat, 0, 0, 2, 2, 0, 0));
    std::uint16_t green[4];
    // Eight bytes a texel, so this is pixel 1 of row 1. It comes from the green bottom rows, and
    // 0x3C00 is 1.0 as a half float.
    std::memcpy(green, halfFloat.GetRowPtr(1) + 8, 8);
    EXPECT_EQ((std::vector<std::uint16_t>{0, 0x3C00, 0, 0x3C00}), std::vector<std::uint16_t>(green, green + 4));
    // A half-float target reads as floats: values outside 0..1 survive.
    RenderSurfaceBase* hdr = device->CreateRenderColorSurface(device->CreateTextureID(), 4, 4, 1, 1, 2, 2, 0);
    Target(hdr, nullptr);
    // These values are exact in half and in single precision, so they can be compared for
    // equality; 2.0 would come back as 1.0 if the readback went through bytes.
    const float bright[4] = {0.5f, 0.25f, 2.0f, 1.0f};
    device->Clear(kGfxClearColor, bright, 1.0f, 0);
    Image floats(2, 2, TextureFormat::RGBAFloat);
    ASSERT_TRUE(device->ReadbackImage(floats, 1, 1, 2, 2, 0, 0));
    float texel[4];
    // Sixteen bytes a texel: again the last pixel of the 2 x 2 image.
    std::memcpy(texel, floats.GetRowPtr(1) + 16, 16);
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 2.0f, 1.0f}), std::vector<float>(texel, texel + 4));
    // Moves the target off the half-float surface before it is destroyed.
    Target(color, nullptr);
    Destroy(hdr);
    Image compressed(8, 8, TextureFormat::DXT1);
    // A block-compressed image cannot take single pixels, so the readback reports false.
    EXPECT_FALSE(device->ReadbackImage(compressed, 0, 0, 4, 4, 0, 0));
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(color);
}

// Gives every channel its own value, alpha 255, red i * 16, green 100 and blue 200 - i, so that
// any swap of channels in the conversion changes the picture.
TEST_F(GfxDeviceOnMesa, AnARGB32UploadIsConvertedToRGBA32)
{
    const TextureID texture = device->CreateTextureID();
    std::vector<std::uint8_t> argb;
    for (int i = 0; i < 16; ++i)
        argb.insert(argb.end(), {std::uint8_t(255), std::uint8_t(i * 16), std::uint8_t(100), std::uint8_t(200 - i)});
    GfxTextureUploadDesc desc;
    desc.width = desc.height = 4;
    desc.format = int(TextureFormat::ARGB32);
    device->UploadTexture2D(texture, 2, argb.data(), std::uint32_t(argb.size()), desc);
    // The record holds the row of the format actually stored, the same one the decoded PVRTC
    // upload ends with.
    EXPECT_EQ(3u, device->Textures().Find(texture)->formatRow);
    FrameImage expected = Filled(4, 4, kNone);
    // Texel i sits at column i % 4 of GL row i / 4, because the first bytes uploaded are the
    // bottom row.
    for (int i = 0; i < 16; ++i)
        Paint(expected, i % 4, i / 4, 1, 1, {std::uint8_t(i * 16), 100, std::uint8_t(200 - i), 255});
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(texture, 4, 4), expected, "argb-upload"));

    TextureGLES& record = device->Textures().GetOrCreate(device->CreateTextureID(), 2);
    // The conversion returns the size of what it produced: 4 x 4 texels of 4 bytes are 64.
    EXPECT_EQ(64u, device->UploadTextureWithConversion(record, 5, argb.data(), argb.size(), 0, 4, 4, 1, 1, false));
    device->DeleteTexture(texture);
}

// What a shader samples from a texture of each upload path: a format
// stored in another channel order or width (8-bit alpha kept as red, BGRA
// kept as RGBA) must sample as the format means on every path, and a
// converted one must not be reordered twice.
TEST_F(GfxDeviceOnMesa, EveryUploadPathSamplesItsFormatsChannels)
{
    // The expected samples depend on GL reordering channels while sampling, so a driver without
    // full swizzle would fail for another reason than the one tested.
    ASSERT_EQ(device->Api().Caps().gles.textureSwizzle, 2) << "this driver has full texture swizzle";
    enum class Path
    {
        // The order of the paths is independent of the shader index; the switch further down
        // chooses the program, and both 2D paths use program 0.
        Direct2D,
        SubRect2D,
        Cube,
        Array,
        Volume,
    };
    struct Case
    {
        const char* name;
        Path path;
        // The format describes the bytes given, not those stored; the sampled colour has to follow
        // from this format whatever the device turns it into.
        TextureFormat format;
        std::vector<std::uint8_t> texel;  // one texel in the format's bytes
        ::Color sampled;
    };
    const Case cases[] = {
        // 8-bit alpha: coverage in alpha, black colour.
        {"alpha8 2D", Path::Direct2D, TextureFormat::Alpha8, {200}, {0, 0, 0, 200}},
        {"alpha8 sub-rectangle", Path::SubRect2D, TextureFormat::Alpha8, {90}, {0, 0, 0, 90}},
        {"alpha8 cube", Path::Cube, TextureFormat::Alpha8, {70}, {0, 0, 0, 70}},
        {"alpha8 array", Path::Array, TextureFormat::Alpha8, {60}, {0, 0, 0, 60}},
        {"alpha8 volume", Path::Volume, TextureFormat::Alpha8, {50}, {0, 0, 0, 50}},
        // Reordered channels, stored as they come and as converted.
        {"BGRA32 2D", Path::Direct2D, TextureFormat::BGRA32, {10, 20, 30, 40}, {30, 20, 10, 40}},
        {"BGR24 2D", Path::Direct2D, TextureFormat::BGR24, {10, 20, 30}, {30, 20, 10, 255}},
        {"RGBA32 2D", Path::Direct2D, TextureFormat::RGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };

    // One oversized triangle with corners (-1, -1), (3, -1) and (-1, 3) covers the whole viewport,
    // so no vertex buffer or attribute is needed.
    const char* vertex = "#version 300 es\nvoid main() {\n"
                         "  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
                         "  gl_Position = vec4(p, 0.0, 1.0);\n}\n";
    auto fragment = [](const char* sampler, const char* read) {
        // GLSL ES 3.00 has no default precision for sampler3D and sampler2DArray, so it must be
        // declared for those programs to compile.
        return std::string("#version 300 es\nprecision highp float;\nprecision highp sampler3D;\n"
                           "precision highp sampler2DArray;\nuniform ") +
               sampler + " tex;\nout vec4 c;\nvoid main() { c = " + read + "; }\n";
    };
    // The position in this array is the program number the switch below picks. texelFetch leaves
    // filtering and wrapping out of the result; a cube sampler has no texelFetch, so it looks
    // along +X.
    const std::string fragments[] = {
        fragment("sampler2D", "texelFetch(tex, ivec2(0), 0)"),
        fragment("samplerCube", "texture(tex, vec3(1.0, 0.0, 0.0))"),
        fragment("sampler2DArray", "texelFetch(tex, ivec3(0), 0)"),
        fragment("sampler3D", "texelFetch(tex, ivec3(0), 0)"),
    };
    DispatchTableGLES& api = device->Api();
    GLuint programs[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        programs[i] = BuildProgram(api, vertex, fragments[i].c_str());
        ASSERT_NE(programs[i], 0u) << fragments[i];
    }
    // A colour target of its own: one texel is all that is read.
    RenderSurfaceBase* color = Color(4);
    Target(color, nullptr);
    device->SetViewport(RectInt{0, 0, 4, 4});
    // Applies the target for the raw draws below. Blue is the sampled colour of no case, so if
    // nothing were drawn the first case would fail.
    device->Clear(kGfxClearColor, kBlueF, 1.0f, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextureID texture = device->CreateTextureID();
        GfxTextureUploadDesc desc;
        desc.width = desc.height = 1;
        desc.format = int(c.format);
        const std::uint32_t bytes = std::uint32_t(c.texel.size());
        // The defaults serve the two 2D paths; the other paths override both the target and the
        // program.
        GLenum target = GL_TEXTURE_2D;
        int program = 0;
        switch (c.path)
        {
        case Path::Direct2D:
            device->UploadTexture2D(texture, 2, c.texel.data(), bytes, desc);
            break;
        case Path::SubRect2D:
        {
            // A first upload of zeros creates the texture, so the expected value can only come
            // from the sub-rectangle upload that follows.
            const std::vector<std::uint8_t> blank(c.texel.size(), 0);
            device->UploadTexture2D(texture, 2, blank.data(), bytes, desc);
            device->UploadTextureSubData2D(texture, c.texel.data(), 0, RectInt{0, 0, 1, 1}, desc.format, 0);
            break;
        }
        case Path::Cube:
        {
            // The six faces follow each other in one block and hold the same texel, so it does not
            // matter which face the lookup direction selects.
            std::vector<std::uint8_t> faces;
            for (int face = 0; face < 6; ++face)
                faces.insert(faces.end(), c.texel.begin(), c.texel.end());
            // The size passed is that of one face, not of the whole block.
            device->UploadTextureCube(texture, faces.data(), bytes, 1, desc);
            target = GL_TEXTURE_CUBE_MAP;
            program = 1;
            break;
        }
        case Path::Array:
            device->UploadTexture2DArray(texture, c.texel.data(), bytes, desc);
            target = GL_TEXTURE_2D_ARRAY;
            program = 2;
            break;
        case Path::Volume:
            device->UploadTexture3D(texture, c.texel.data(), bytes, desc);
            target = GL_TEXTURE_3D;
            program = 3;
            break;
        }
        const GLuint name = GLuint(reinterpret_cast<std::uintptr_t>(device->GetNativeTexturePointer(texture)));
        ASSERT_NE(name, 0u);
        // The draw goes to GL directly. Blending and a partial colour mask would change the stored
        // alpha, which the alpha-only cases measure, so everything that can touch the written
        // pixel is switched off.
        gl().glDisable(GL_BLEND);
        gl().glDisable(GL_DEPTH_TEST);
        gl().glDisable(GL_CULL_FACE);
        gl().glDisable(GL_SCISSOR_TEST);
        gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl().glUseProgram(programs[program]);
        gl().glActiveTexture(GL_TEXTURE0);
        gl().glBindTexture(target, name);
        // Must follow glUseProgram, since the uniform is set on the program in use; unit 0 is the
        // one made active above.
        gl().glUniform1i(gl().glGetUniformLocation(programs[program], "tex"), 0);
        gl().glDrawArrays(GL_TRIANGLES, 0, 3);
        gl().glBindTexture(target, 0);
        const FrameImage drawn = ReadTexture(color->textureID, 4, 4);
        // The triangle covered the target with one colour, so the first pixel stands for the rest.
        const std::uint8_t* pixel = drawn.rgba.data();
        EXPECT_EQ((::Color{pixel[0], pixel[1], pixel[2], pixel[3]}), c.sampled);
        device->DeleteTexture(texture);
    }
    // No program is in use while the four are deleted; GL would otherwise keep the current one
    // until it is replaced.
    gl().glUseProgram(0);
    for (GLuint& program : programs)
        api.DeleteProgram(program);
    // The raw calls above changed programs, bindings and states without the device knowing, so it
    // has to forget what it believes is set.
    device->InvalidateState();
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(color);
}

// The expected picture comes from the engine's own decoder, so this checks the fallback and the
// upload, not the decoder's arithmetic.
TEST_F(GfxDeviceOnMesa, AnUnsupportedPVRTCUploadWarnsAndUploadsTheDecodedRGBA32)
{
    // If the format counted as supported, the blocks would be uploaded as they are and no warning
    // would appear.
    ASSERT_TRUE(IsCompressedFormatUnsupported(TextureFormat::PVRTC_RGBA_4BPP));
    // 8 x 8 texels at 4 bits each are 32 bytes. The bytes are an arbitrary spread, enough to make
    // the decoded image uneven.
    std::vector<std::uint8_t> blocks(32);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = std::uint8_t(i * 37 + 11);
    const TextureID texture = device->CreateTextureID();
    GfxTextureUploadDesc desc;
    desc.width = desc.height = 8;
    desc.format = int(TextureFormat::PVRTC_RGBA_4BPP);
    ConsoleHook previous = GetConsoleHook();
    gConsole.clear();
    SetConsoleHook(&Collect);
    device->UploadTexture2D(texture, 2, blocks.data(), std::uint32_t(blocks.size()), desc);
    SetConsoleHook(previous);
    EXPECT_NE(std::string::npos, gConsole.find("WARNING: PVRTC texture format is not supported, decompressing texture\n"));
    EXPECT_EQ(3u, device->Textures().Find(texture)->formatRow);

    std::vector<std::uint8_t> decoded(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::PVRTC_RGBA_4BPP, 8, 8, blocks.data(), blocks.size(), 8, 8,
                                              decoded.data()));
    FrameImage expected = Filled(8, 8, kNone);
    // A decoded row is 8 * 4 = 32 bytes. Row 0 of the decoder's output is the bottom row in GL,
    // hence the flip.
    for (int y = 0; y < 8; ++y)
        std::copy_n(decoded.begin() + y * 32, 32, expected.rgba.begin() + (7 - y) * 32);
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(texture, 8, 8), expected, "pvrtc-upload"));
    device->DeleteTexture(texture);
}

// Counts framebuffer creation and binding to show that an equal setup is recognised, and that the
// force flag overrides this without making a second framebuffer.
TEST_F(GfxDeviceOnMesa, OneSetupTwiceMakesOneFramebufferAndOneBindUnlessForced)
{
    // Made before the counters exist, so GL calls made while creating the surface are not counted.
    RenderSurfaceBase* color = Color(8);
    Counter<0, PFNGLGENFRAMEBUFFERSPROC> gen(gl().glGenFramebuffers);
    Counter<1, PFNGLBINDFRAMEBUFFERPROC> bind(gl().glBindFramebuffer);
    Target(color, nullptr);
    device->Clear(kGfxClearColor, kRedF, 1.0f, 0);
    Target(color, nullptr);
    device->Clear(kGfxClearColor, kRedF, 1.0f, 0);
    EXPECT_EQ(1, gen.count);
    // One bind while making the framebuffer, one back, one to apply it.
    EXPECT_EQ(3, bind.count);
    // Read just before the forced switch, so that only its own effect on the statistic is
    // measured.
    const std::uint32_t switches = device->GetFrameStats().counters.renderTargetChanges;
    RenderTargetSetup forced = MakeRenderTargetSetup(color, nullptr);
    forced.flags = kRenderTargetForceSwitch;
    device->SetRenderTargets(forced);
    EXPECT_EQ(switches + 1, device->GetFrameStats().counters.renderTargetChanges);
    // A forced switch is carried out at once instead of waiting for the next clear or draw.
    EXPECT_FALSE(device->GetCurrentFramebuffer().IsPending());
    // The framebuffer for this setup came from the cache, even though the switch was forced.
    EXPECT_EQ(1, gen.count);
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(color);
}

// Creates the same surface twice, with the capability on and then off. The first is the control:
// its stencil shares the depth renderbuffer.
TEST_F(GfxDeviceOnMesa, WithoutPackedDepthStencilADepthStencilSurfaceGetsAStencilRenderbuffer)
{
    GraphicsCaps& caps = device->Api().Caps();
    ASSERT_TRUE(caps.hasRenderSurfaceStencil);
    RenderSurfaceBase* packed = Depth(8, false);
    EXPECT_EQ(0u, AsGLES(packed)->stencilRenderbuffer);
    // Off only while the second surface is created, and on again before the checks, so that
    // nothing later sees the changed capability.
    caps.gles.hasPackedDepthStencil = false;
    RenderSurfaceBase* separate = Depth(8, false);
    caps.gles.hasPackedDepthStencil = true;
    EXPECT_NE(0u, AsGLES(separate)->renderbuffer);
    EXPECT_NE(0u, AsGLES(separate)->stencilRenderbuffer);
    Destroy(separate);
    Destroy(packed);
}

// Asks GL what is really attached, after the clear has made the framebuffer.
TEST_F(GfxDeviceOnMesa, APlaceholderColourWithADepthTextureGivesADepthOnlyFramebuffer)
{
    RenderSurfaceBase* placeholder = device->CreatePlaceholderSurface(true, 16, 16, false);
    RenderSurfaceBase* depth = Depth(16);
    Target(placeholder, depth);
    device->Clear(kGfxClearAll, kRedF, 1.0f, 0);
    const GLenum target = GL_DRAW_FRAMEBUFFER;
    // Starts at a value GL does not return, so a query that writes nothing cannot pass for
    // GL_NONE.
    GLint type = -1;
    gl().glGetFramebufferAttachmentParameteriv(target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(GL_NONE, type);
    gl().glGetFramebufferAttachmentParameteriv(target, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(GL_TEXTURE, type);
    // With no colour attached, the draw buffer is none as well.
    EXPECT_EQ(GL_NONE, device->Api().GetInteger(GL_DRAW_BUFFER0));
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gl().glCheckFramebufferStatus(target));
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(depth);
    // The placeholder is released by these two calls and not by Destroy, after the target has
    // moved to the back buffer.
    device->DestroyRenderSurfacePlatform(placeholder);
    device->DeallocRenderSurface(placeholder);
}

// Faces run from 0 to 5, so 7 is out of range and ends at the last one, negative Z, which is
// positive X plus 5 in GL's numbering.
TEST_F(GfxDeviceOnMesa, CubeFaceSevenAttachesFaceFive)
{
    RenderSurfaceBase* cube = Color(8, 1, true, 4);
    RenderTargetSetup setup = MakeRenderTargetSetup(cube, nullptr);
    setup.cubemapFace = 7;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearColor, kRedF, 1.0f, 0);
    // 0 is not the value of any cube face, so a failed query shows in the comparison.
    GLint face = 0;
    gl().glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
    EXPECT_EQ(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, face);
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(cube);
}

// The colour surface is left bound on purpose. Its destruction has to log a warning, drop its
// cached framebuffer and leave the device drawing to the screen.
TEST_F(GfxDeviceOnMesa, DestroyingTheBoundRenderTextureSwitchesToTheBackBuffer)
{
    RenderSurfaceBase* color = Color(8);
    Target(color, nullptr);
    device->Clear(kGfxClearColor, kRedF, 1.0f, 0);
    const GLuint framebuffer = device->GetCurrentFramebuffer().BoundFramebuffer();
    // Taken after the clear, when the framebuffer of this surface is already in the cache; the
    // check below expects exactly one fewer.
    const std::size_t cached = device->GetCurrentFramebuffer().FramebufferCount();
    ScopedLogCapture log;
    Destroy(color);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(cached - 1, device->GetCurrentFramebuffer().FramebufferCount());
    // Applies the switch to the back buffer, so that the binding can be compared with the old name
    // and with the shell's framebuffer.
    device->Clear(kGfxClearColor, kBlueF, 1.0f, 0);
    EXPECT_NE(framebuffer, device->GetCurrentFramebuffer().BoundFramebuffer());
    EXPECT_EQ(GetShellBackBufferFramebuffer(), device->GetCurrentFramebuffer().BoundFramebuffer());
}

// Two surfaces share one GL texture. It has to outlive the first to go, with its pixels, and to
// disappear with the second.
TEST_F(GfxDeviceOnMesa, DestroyingOneOfTwoAliasesKeepsTheTexture)
{
    RenderSurfaceBase* color = Color(8);
    Target(color, nullptr);
    device->Clear(kGfxClearColor, kGreenF, 1.0f, 0);
    // The surface must not be the active target when it is destroyed, or the case above would be
    // tested instead.
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    const TextureID aliasId = device->CreateTextureID();
    RenderSurfaceBase* alias = device->AliasRenderSurface(color, aliasId);
    ASSERT_NE(nullptr, alias);
    const void* name = device->GetNativeTexturePointer(color->textureID);
    EXPECT_EQ(name, device->GetNativeTexturePointer(aliasId));
    Destroy(color);
    EXPECT_EQ(name, device->GetNativeTexturePointer(aliasId));
    // Having the same name is not enough: the green cleared through the first surface must still
    // be there.
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(aliasId, 8, 8), Filled(8, 8, kGreen), "alias-kept"));
    Destroy(alias);
    EXPECT_EQ(nullptr, device->GetNativeTexturePointer(aliasId));
}

// Framebuffers belong to one GL context while textures are shared within a share group. A surface
// destroyed under one context therefore leaves a framebuffer behind in the other, which can be
// dropped only once that context is current again.
TEST_F(GfxDeviceOnMesa, ASurfaceDestroyedUnderAnotherContextLeavesWhenItsContextReturns)
{
    EAGLContext* master = GetCurrentNativeContext();
    RenderSurfaceBase* color = Color(8);
    Target(color, nullptr);
    device->Clear(kGfxClearColor, kRedF, 1.0f, 0);
    // The master context's count, including the framebuffer the clear has just made.
    const std::size_t cached = device->GetCurrentFramebuffer().FramebufferCount();

    // Joining the master's share group is what lets the new context draw into the same texture.
    std::unique_ptr<EAGLContext> other = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3, master->Sharegroup());
    ASSERT_NE(nullptr, other);
    // Two steps in this order: make the context current for GL, then tell the device, whose GL
    // calls go to whatever context is current.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other.get()));
    device->SetCurrentContext(other.get());
    EXPECT_EQ(2u, device->ContextCount());
    // The other context draws into the same texture through a framebuffer of its own.
    Target(color, nullptr);
    device->Clear(kGfxClearColor, kGreenF, 1.0f, 0);
    device->FinishRendering();
    // The current context is the other one, so the master's framebuffer for this surface cannot be
    // deleted here.
    Destroy(color);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl().glGetError());

    ASSERT_TRUE(EAGLContext::SetCurrentContext(master));
    // The device knows the master context under the key 1 and not under its pointer. The count
    // staying at 2 shows that no third context was registered for it.
    const void* masterKey = reinterpret_cast<const void*>(std::uintptr_t(1));
    device->SetCurrentContext(const_cast<void*>(masterKey));
    EXPECT_EQ(2u, device->ContextCount());
    // The framebuffer left behind has gone now that its context is back.
    EXPECT_EQ(cached - 1, device->GetCurrentFramebuffer().FramebufferCount());
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
    device->Clear(kGfxClearColor, kBlueF, 1.0f, 0);
}

// After a reload the cached framebuffers are forgotten, and a target used before has to get a new
// one and work as it did.
TEST_F(GfxDeviceOnMesa, ReloadingForgetsTheFramebuffersAndTargetsWorkAgain)
{
    RenderSurfaceBase* color = Color(8);
    Target(color, nullptr);
    device->Clear(kGfxClearColor, kRedF, 1.0f, 0);
    EXPECT_TRUE(device->HandleInvalidState());
    // More than one entry: the screen's and the one the clear made for the colour surface.
    EXPECT_LT(1u, device->GetCurrentFramebuffer().FramebufferCount());
    device->ReloadResources();
    EXPECT_EQ(1u, device->GetCurrentFramebuffer().FramebufferCount());  // the screen's
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    // Going to the back buffer first makes this a real change of target, so that the device has to
    // build the framebuffer again.
    Target(color, nullptr);
    device->Clear(kGfxClearColor, kGreenF, 1.0f, 0);
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(color->textureID, 8, 8), Filled(8, 8, kGreen), "reloaded"));
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(color);
}

// Runs the same set of bindings three times. The second run must reach GL zero times because
// nothing changed; the third, after a plugin event, must send every one of them, since foreign
// code may have altered the GL state.
TEST_F(GfxDeviceOnMesa, AfterAPluginEventTheWindingAndEveryBindingReachGLAgain)
{
    RenderSurfaceBase* color = Color(8);
    const TextureID texture = device->CreateTextureID();
    GfxTextureUploadDesc desc;
    desc.width = desc.height = 2;
    desc.format = int(TextureFormat::RGBA32);
    // The contents are irrelevant; the texture only has to exist to be bound.
    const std::uint8_t pixels[16] = {};
    device->UploadTexture2D(texture, 2, pixels, sizeof(pixels), desc);
    GLuint buffer = 0;
    gl().glGenBuffers(1, &buffer);
    DispatchTableGLES& api = device->Api();
    GLuint program = BuildProgram(api, "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n", kWhiteFragment);
    ASSERT_NE(0u, program);
    GfxTextureBinding binding;
    binding.texture = texture;
    // Goes through the calls that remember what is set, not through raw GL, because it is their
    // filtering that is counted.
    auto bindEverything = [&] {
        device->State().BindProgram(program, false, 0);
        api.BindBuffer(buffer, kGLBufferArray);
        device->SetTextures(0, 1, &binding);
        Target(color, nullptr);
        // The viewport and scissor differ from each other and from the full 8 x 8 target, so
        // neither matches a plain default.
        device->SetViewport(RectInt{1, 1, 4, 4});
        device->SetScissorRect(RectInt{2, 2, 3, 3});
        device->BeforeDrawCall();
    };
    bindEverything();

    // Every counter has its own Id, since several of these entry points share a signature.
    Counter<10, PFNGLUSEPROGRAMPROC> useProgram(gl().glUseProgram);
    Counter<11, PFNGLBINDBUFFERPROC> bindBuffer(gl().glBindBuffer);
    Counter<12, PFNGLBINDTEXTUREPROC> bindTexture(gl().glBindTexture);
    Counter<13, PFNGLBINDFRAMEBUFFERPROC> bindFramebuffer(gl().glBindFramebuffer);
    Counter<14, PFNGLVIEWPORTPROC> viewport(gl().glViewport);
    Counter<15, PFNGLSCISSORPROC> scissor(gl().glScissor);
    Counter<16, PFNGLFRONTFACEPROC> frontFace(gl().glFrontFace);
    bindEverything();
    for (int count : {useProgram.count, bindBuffer.count, bindTexture.count, bindFramebuffer.count, viewport.count,
                      scissor.count})
        EXPECT_EQ(0, count);

    device->IssuePluginEvent(nullptr, 0);
    // The winding is not part of the bindings below, so it is checked here, before they run again.
    EXPECT_LE(1, frontFace.count);
    // Cleared so that calls made while handling the event itself do not count as re-sent bindings.
    for (int* count : {&useProgram.count, &bindBuffer.count, &bindTexture.count, &bindFramebuffer.count,
                       &viewport.count, &scissor.count})
        *count = 0;
    bindEverything();
    for (int count : {useProgram.count, bindBuffer.count, bindTexture.count, bindFramebuffer.count, viewport.count,
                      scissor.count})
        EXPECT_LE(1, count);

    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(color);
    device->DeleteTexture(texture);
    gl().glDeleteBuffers(1, &buffer);
    api.DeleteProgram(program);
}

// Sets all three matrices once, zeroes them in GL behind the device's back, then changes the view
// alone. What is still zero afterwards was not written again.
TEST_F(GfxDeviceOnMesa, AViewMatrixAloneRewritesMVPAndModelViewButNotWorld)
{
    DispatchTableGLES& api = device->Api();
    // The three uniforms all feed gl_Position; an unused one could be removed by the linker and
    // would have no location.
    GLuint program = BuildProgram(api,
                                  "#version 300 es\nuniform mat4 mvp;\nuniform mat4 mv;\nuniform mat4 world;\n"
                                  "void main() { gl_Position = mvp * mv * world * vec4(1.0); }\n",
                                  kWhiteFragment);
    ASSERT_NE(0u, program);
    ProgramBuiltinsGLES builtins;
    // Slot 0 is the model-view-projection matrix, slot 1 the model-view and slot 2 the world
    // matrix.
    builtins.matrices[0].location = gl().glGetUniformLocation(program, "mvp");
    builtins.matrices[1].location = gl().glGetUniformLocation(program, "mv");
    builtins.matrices[2].location = gl().glGetUniformLocation(program, "world");
    device->State().BindProgram(program, false, 0);
    // The device is given a pointer to a local record, so it has to be cleared before this
    // function returns.
    device->SetProgramBuiltins(&builtins);

    Matrix4x4f world, view, projection;
    world.SetIdentity();
    // Elements are stored column by column: 12, 13 and 14 are the x, y and z of the translation.
    // Each matrix gets a change of its own, so one cannot pass for another.
    world[12] = 3.0f;
    view.SetIdentity();
    view[13] = -2.0f;
    projection.SetIdentity();
    projection[0] = 0.5f;
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    // Set last, because setting the view matrix resets the world matrix to identity.
    device->SetWorldMatrix(world);
    device->BeforeDrawCall();

    // Asks GL for the value it holds and not the device for the one it meant to send.
    auto read = [&](int slot) {
        Matrix4x4f m;
        gl().glGetUniformfv(program, builtins.matrices[slot].location, m.GetPtr());
        return m;
    };
    // Proves that the world matrix does reach GL on a first draw; without this the zeros at the
    // end would mean little.
    EXPECT_EQ(3.0f, read(2)[12]);
    const float zero[16] = {};
    for (int slot = 0; slot < 3; ++slot)
        gl().glUniformMatrix4fv(builtins.matrices[slot].location, 1, GL_FALSE, zero);

    Matrix4x4f view2;
    view2.SetIdentity();
    view2[14] = -5.0f;
    device->SetViewMatrix(view2);  // also resets the world matrix to identity
    device->BeforeDrawCall();
    // Uses the projection in the form the device sends it, which need not be the matrix it was
    // given. With the world at identity, projection times view is the full product.
    Matrix4x4f expectedMVP = device->GetDeviceProjectionMatrix();
    expectedMVP.Multiply(view2);
    const Matrix4x4f mvp = read(0), mv = read(1), w = read(2);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(expectedMVP[i], mvp[i]) << i;
        EXPECT_FLOAT_EQ(view2[i], mv[i]) << i;
        // Still the zeros written above: the world uniform was left alone, although the device
        // reset its own copy to identity.
        EXPECT_EQ(0.0f, w[i]) << i;
    }
    // The device must not keep the address of the local record, nor the program's locations once
    // the program is deleted.
    device->SetProgramBuiltins(nullptr);
    api.DeleteProgram(program);
}

// Immediate mode and dynamic batching draw through the device's dynamic
// vertex buffer: a strip longer than one batch, a quad list, and three
// rectangles transformed on the CPU into one draw.
TEST_F(GfxDeviceOnMesa, ImmediatePrimitivesAndADynamicBatchReachThePixels)
{
    RenderSurfaceBase* color = Color(32);
    Target(color, nullptr);
    device->Clear(kGfxClearColor, kRedF, 1.0f, 0);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(noCull));
    // With no depth surface and a test that passes every time, overlaps are settled by draw order
    // alone.
    GfxDepthState always;
    always.depthWrite = 0;
    always.depthFunc = 8;
    device->SetDepthState(device->CreateDepthState(always));

    // Immediate inputs by the fixed numbering: position 0, colour 1.
    DispatchTableGLES& api = device->Api();
    GLuint coloured = BuildProgram(api,
                                   "#version 300 es\nlayout(location = 0) in vec4 p;\nlayout(location = 1) in vec4 c;\n"
                                   "out vec4 v;\nvoid main() { gl_Position = vec4(p.xyz, 1.0); v = c; }\n",
                                   "#version 300 es\nprecision mediump float;\nin vec4 v;\nout vec4 o;\n"
                                   "void main() { o = v; }\n");
    ASSERT_NE(0u, coloured);
    device->State().BindProgram(coloured, false, 0);

    // The lower half: a zig-zag strip of 800 vertices, past one 768-vertex batch.
    device->ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
    // The colour applies to the vertices that follow, so one call colours the whole strip even
    // though it is drawn in more than one batch.
    device->ImmediateColor(0, 1, 0, 1);
    // i / 2 runs from 0 to 399, so x goes from -1 to 1, while odd and even vertices alternate
    // between y 0 and -1. If the strip were not continued correctly at the batch border, a red gap
    // would show.
    for (int i = 0; i < 800; ++i)
        device->ImmediateVertex(-1.0f + 2.0f * float(i / 2) / 399.0f, (i & 1) != 0 ? 0.0f : -1.0f, 0.0f);
    device->ImmediateEnd();
    // The upper left quarter: one quad.
    device->ImmediateBegin(kPrimitiveQuads, nullptr);
    device->ImmediateColor(0, 0, 1, 1);
    // Clip -1 to 0 across and 0 to 1 up are pixel columns 0 to 15 and rows 16 to 31 of the 32 x 32
    // target.
    device->ImmediateVertex(-1, 0, 0);
    device->ImmediateVertex(0, 0, 0);
    device->ImmediateVertex(0, 1, 0);
    device->ImmediateVertex(-1, 1, 0);
    device->ImmediateEnd();

    // Three 4-pixel squares from one unit-square mesh, each with its matrix.
    GLuint white = BuildProgram(api,
                                "#version 300 es\nlayout(location = 0) in vec4 p;\n"
                                "void main() { gl_Position = vec4(p.xyz, 1.0); }\n",
                                kWhiteFragment);
    ASSERT_NE(0u, white);
    device->State().BindProgram(white, false, 0);
    VertexData square;
    // One bit per channel: stream 0 holds channel 0, the position, and the other streams are
    // empty.
    const std::uint32_t streams[kMaxVertexStreams] = {1, 0, 0, 0};
    square.Resize(4, 1, 0, streams, kDefaultChannelFormats);
    // A unit square from (0, 0) to (1, 1), three floats a vertex, which is the 12-byte stride
    // given to the batch.
    const float corners[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    std::memcpy(square.GetData(), corners, sizeof(corners));
    const std::uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ChannelAssignments channels;
    channels.Bind(0, 0);
    VertexChannelLayout layout{};
    layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    // Copied by value: the counters go on changing, and the checks below need the difference.
    const GfxDeviceStats::Counters before = device->GetFrameStats().counters;
    // Room is asked for the whole batch in advance: 3 meshes of 4 vertices are 12, and 3 of 6
    // indices are 18.
    device->BeginDynamicBatch(&channels, 1, 12, &layout, 12, 18, kPrimitiveTriangles);
    for (int k = 0; k < 3; ++k)
    {
        Matrix4x4f matrix;
        // The step of 0.375 is 6 pixels at 16 pixels per clip unit, and y 0.5 is row 24.
        matrix.SetTranslate(Vector3f(0.375f * float(k), 0.5f, 0.0f));
        // Elements 0 and 5 are the x and y scale; 0.25 of the unit square is 4 pixels.
        for (int axis = 0; axis < 2; ++axis)
            matrix[axis * 5] = 0.25f;
        device->DynamicBatchMesh(matrix, &square, 0, 4, triangles, 6, 0);
    }
    device->EndDynamicBatch(0);
    const GfxDeviceStats::Counters& after = device->GetFrameStats().counters;
    EXPECT_EQ(after.drawCalls - before.drawCalls, 1u);
    EXPECT_EQ(after.dynamicBatches - before.dynamicBatches, 1u);
    EXPECT_EQ(after.dynamicBatchedMeshes - before.dynamicBatchedMeshes, 3u);
    // Two triangles a square, three squares.
    EXPECT_EQ(after.dynamicBatchedPrimitives - before.dynamicBatchedPrimitives, 6u);

    FrameImage expected = Filled(32, 32, kRed);
    Paint(expected, 0, 0, 32, 16, kGreen);
    Paint(expected, 0, 16, 16, 16, kBlue);
    for (int k = 0; k < 3; ++k)
        Paint(expected, 16 + 6 * k, 24, 4, 4, kWhite);
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(color->textureID, 32, 32), expected, "immediate-and-batch"));

    api.DeleteProgram(coloured);
    api.DeleteProgram(white);
    Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    Destroy(color);
}

// 2D textures uploaded through the engine's texture classes onto this device.
class TextureOnMesa : public GfxDeviceOnMesa
{
protected:
    // Starts the object model on top of the device, so that textures made by the engine's own
    // classes are uploaded to it.
    void SetUp() override
    {
        GfxDeviceOnMesa::SetUp();
        // A failed assertion in the base SetUp returns only from there, so the device can be
        // missing without the test being skipped.
        if (IsSkipped() || device == nullptr)
            return;
        StartObjectModel(nullptr, CoreClasses::Engine, TextureClasses::Engine);
        // The engine's texture classes reach their device through this global, not through the
        // fixture.
        SetGfxDevice(device.get());
        TextureIdMap::Initialize();
    }
    void TearDown() override
    {
        // No device means SetUp stopped before starting the object model, so there is nothing to
        // stop.
        if (device != nullptr)
        {
            // Taken down first, while the texture ID map and the global device are still in place
            // for objects that release their textures.
            StopObjectModel();
            TextureIdMap::Uninitialize();
            SetGfxDevice(nullptr);
            // The limit is global, so the test that lowers it would otherwise affect those after
            // it.
            SetMasterTextureLimit(0, false);
        }
        // Last, because it destroys the device the steps above still refer to.
        GfxDeviceOnMesa::TearDown();
    }

    // An RGBA32 texture whose every level is filled by fill(level, x, y).
    template <class Fill>
    Texture2D* MakeTexture(int side, int flags, Fill fill)
    {
        Texture2D* texture = ProduceObject<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(side, side, TextureFormat::RGBA32, flags, 1, -1, nullptr));
        // One level without the mip chain flag, the whole chain with it. Only the memory copy is
        // filled here; callers upload it with Apply or replace it by loading an image.
        for (int level = 0; level < texture->GetMipmapCount(); ++level)
        {
            ImageReference image;
            EXPECT_TRUE(texture->GetWriteImageReference(&image, 0, level));
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                {
                    // Rows count from the start of the image data, so y 0 is the row GL treats as
                    // the bottom one.
                    const ::Color c = fill(level, x, y);
                    std::copy(c.begin(), c.end(), image.GetRowPtr(y) + x * 4);
                }
        }
        return texture;
    }
};

TEST_F(TextureOnMesa, TheUploadedLevelZeroReadsBackAsTheTexelsMade)
{
    // Red and green encode the column and row, so a misplaced texel is noticed; alpha varies as
    // well, to show that it is stored and not set to 255.
    auto texel = [](int, int x, int y) {
        return ::Color{std::uint8_t(x * 16), std::uint8_t(y * 16), std::uint8_t((x ^ y) * 8), std::uint8_t(255 - x)};
    };
    Texture2D* texture = MakeTexture(16, 0, texel);
    texture->Apply(false, false);
    // Row 0 of the texture is the bottom row GL reads first.
    FrameImage expected = Filled(16, 16, kNone);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            Paint(expected, x, y, 1, 1, texel(0, x, y));
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(texture->GetTextureID(), 16, 16), expected, "texture2d-upload"));
}

// Fills every mip level with its own colour, so the colour read back tells which level was
// uploaded as level 0.
TEST_F(TextureOnMesa, WithTextureLimitTwoLevelZeroHoldsMipTwo)
{
    const ::Color colours[] = {kRed, kGreen, kBlue, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255},
                             {128, 128, 128, 255}, {64, 0, 0, 255}, {0, 64, 0, 255}};
    Texture2D* texture = MakeTexture(256, kTextureCreateMipChain, [&](int level, int, int) { return colours[level]; });
    // 256 halves eight times to reach 1, which makes nine levels, one for each colour above.
    ASSERT_EQ(texture->GetMipmapCount(), 9);
    // Has to precede Apply, since the limit takes effect on the upload.
    SetMasterTextureLimit(2, false);
    texture->Apply(false, false);
    // 256 >> 2 = 64, and level 2 was filled with blue.
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(texture->GetTextureID(), 64, 64), Filled(64, 64, colours[2]),
                                  "texture2d-limit2"));
}

// The device texture of a loaded image holds the file's pixels: the loader
// stores them bottom-up, which GL reads as the picture's top row last.
TEST_F(TextureOnMesa, LoadedPngsAndJpegsReadBackAsTheFilesPixels)
{
    auto asFrame = [](int width, int height, const std::vector<std::uint8_t>& rgba) {
        FrameImage image;
        image.width = width;
        image.height = height;
        image.rgba = rgba;
        return image;
    };
    for (const PngCase& png : MakePngCases())
    {
        SCOPED_TRACE(png.name);
        // The starting texture is 4 x 4 and red, so the right result needs the loader to replace
        // both size and contents.
        Texture2D* texture = MakeTexture(4, 0, [](int, int, int) { return kRed; });
        const std::vector<std::uint8_t> bytes = WritePngFile(png.fixture);
        ASSERT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), std::uint32_t(bytes.size()), 0, false));
        EXPECT_TRUE(MatchesThroughPNG(ReadTexture(texture->GetTextureID(), png.fixture.width, png.fixture.height),
                                      asFrame(png.fixture.width, png.fixture.height, png.rgba),
                                      std::string("loaded-") + png.name));
    }

    std::vector<std::uint8_t> rgba;
    // The largest values are 39 * 6 = 234, 23 * 10 = 230 and 63 * 4 = 252, so no channel wraps.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(x * 6), std::uint8_t(y * 10), std::uint8_t((x ^ y) * 4), 255});
    const std::vector<std::uint8_t> jpeg = WriteJpegFile(40, 24, rgba, 90);
    int width = 0, height = 0;
    // JPEG is lossy, so the pixels that went into the file are not the ones to expect; the
    // library's decoding of the same bytes is.
    const std::vector<std::uint8_t> expected = DecodeJpegWithLibrary(jpeg, width, height);
    Texture2D* texture = MakeTexture(4, 0, [](int, int, int) { return kRed; });
    ASSERT_TRUE(LoadImageIntoTexture(*texture, jpeg.data(), std::uint32_t(jpeg.size()), 0, false));
    EXPECT_TRUE(MatchesThroughPNG(ReadTexture(texture->GetTextureID(), 40, 24), asFrame(width, height, expected),
                                  "loaded-jpeg"));
}

// Names the engine gives a texture and a mesh's buffer reach GL's labels,
// where a GPU debugger reads them.
TEST_F(TextureOnMesa, TextureAndBufferNamesReadBackAsGLObjectLabels)
{
    // The entry point is null where the context has no object labels.
    if (gl().glGetObjectLabel == nullptr)
        GTEST_SKIP() << "no object labels on this context";
    // Asks GL directly, as a debugger would, without the device's own label query.
    auto label = [&](GLenum type, GLuint name) {
        char text[64] = {};
        GLsizei length = 0;
        gl().glGetObjectLabel(type, name, sizeof(text), &length, text);
        return std::string(text, std::size_t(std::max<GLsizei>(length, 0)));
    };
    Texture2D* texture = MakeTexture(4, 0, [](int, int, int) { return kRed; });
    texture->Apply(false, false);
    device->SetTextureName(texture->GetTextureID(), "grass");
    const GLuint textureName =
        GLuint(reinterpret_cast<std::uintptr_t>(device->GetNativeTexturePointer(texture->GetTextureID())));
    EXPECT_EQ("grass", label(GL_TEXTURE, textureName));

    GfxBuffer* buffer = device->CreateVertexBuffer();
    const std::vector<std::uint8_t> bytes(48, 3);
    // The buffer gets its contents before its name, so there is a GL buffer behind it to carry the
    // label.
    device->UpdateBuffer(buffer, 0, 0, 48, bytes.data(), 0);
    device->SetBufferName(buffer, "rock mesh");
    EXPECT_EQ("rock mesh", label(GL_BUFFER, static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer()->GetName()));
    device->DeleteBuffer(buffer);
}

// Uploads a single tile and compares it row by row. The tile size is the driver's choice, so the
// data is made to fit it.
TEST_F(TextureOnMesa, ASparseTexturesUploadedTileReadsBack)
{
    if (GetGraphicsCaps().hasSparseTextures == 0)
        GTEST_SKIP() << "this driver advertises neither GL_ARB_sparse_texture nor GL_EXT_sparse_texture";
    const TextureID id = device->CreateTextureID();
    const SparseTileSize tile = device->CreateSparseTexture(id, 256, 256, ToInt(TextureFormat::RGBA32), 1, 0);
    ASSERT_GT(tile.width, 1);
    // A tile may be larger than the texture, in which case only the texture's 256 texels count.
    const int width = std::min(tile.width, 256), height = std::min(tile.height, 256);
    std::vector<std::uint8_t> texels(std::size_t(width) * height * 4);
    // The pattern repeats every 251 bytes, out of step with a row length such as 512, so a wrong
    // row or pitch shows up.
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = std::uint8_t(i * 13 % 251);
    device->UploadSparseTextureTile(id, 0, 0, 0, texels.data(), int(texels.size()), width * 4);
    const FrameImage image = ReadTexture(id, width, height);
    // The read rows come top first; the tile's row 0 is the bottom one.
    for (int y = 0; y < height; ++y)
        ASSERT_TRUE(std::equal(texels.begin() + std::ptrdiff_t(y) * width * 4,
                               texels.begin() + std::ptrdiff_t(y + 1) * width * 4,
                               image.rgba.begin() + std::ptrdiff_t(height - 1 - y) * width * 4))
            << y;
    device->DeleteTexture(id);
}

TEST_F(TextureOnMesa, EachCubeFaceReadsBackAsItsColour)
{
    // Six different colours, so that swapped faces are noticed; the last one is half transparent,
    // to check that alpha survives too.
    const ::Color colours[6] = {kRed, kGreen, kBlue, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 128}};
    Cubemap* cube = ProduceObject<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(16, 16, TextureFormat::RGBA32, 0, 1, -1, nullptr));
    for (int face = 0; face < 6; ++face)
    {
        ImageReference view;
        ASSERT_TRUE(cube->GetWriteImageReference(&view, face, 0));
        for (int i = 0; i < 16 * 16; ++i)
            std::copy(colours[face].begin(), colours[face].end(), view.GetImageData() + i * 4);
    }
    cube->ApplyKeepingMipmaps();
    // The six face targets are consecutive in GL, starting at positive X, in the same order as the
    // engine's face index.
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(MatchesThroughPNG(ReadTexture(cube->GetTextureID(), 16, 16,
                                                  GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face)),
                                      Filled(16, 16, colours[face]), "cube-face-" + std::to_string(face)));
}
}  // namespace

// Programs made by the device from one text, values prepared from a property
// table, and meshes drawn through vertex declarations and DrawBuffers.
namespace
{
// The IDs the tests use to fill a FakePropertySource: vectors[1] is the value of _Tint, vectors[2]
// that of _Offset.
const std::map<std::string, std::int32_t> kPropertyIDs = {{"_Tint", 1}, {"_Offset", 2}, {"_MainTex", 3}, {"_Count", 4}, {"_Index", 5}};

// Installed as the shader property name resolver. Built-in names are tried first, then the table
// above; a name in neither gives -1.
std::int32_t ResolveTestName(const char* name)
{
    std::int32_t id = -1;
    if (FindBuiltinShaderPropertyID(name, id))
        return id;
    const auto found = kPropertyIDs.find(name);
    return found != kPropertyIDs.end() ? found->second : -1;
}

// One text for both stages, split by VERTEX and FRAGMENT. The matrix arrives as four column
// vectors under a prefixed name, which the device has to recognise as the built-in one. Colour is
// the vertex colour times _Tint.
constexpr const char* kSceneProgram =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "uniform vec4 hlslcc_mtx4glstate_matrix_mvp[4];\n"
    "uniform vec3 _Offset;\n"
    "in vec4 in_POSITION0;\n"
    "in vec4 in_COLOR0;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  mat4 m = mat4(hlslcc_mtx4glstate_matrix_mvp[0], hlslcc_mtx4glstate_matrix_mvp[1],\n"
    "                hlslcc_mtx4glstate_matrix_mvp[2], hlslcc_mtx4glstate_matrix_mvp[3]);\n"
    "  gl_Position = m * (in_POSITION0 + vec4(_Offset, 0.0));\n"
    "  color = in_COLOR0;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _Tint;\n"
    "in vec4 color;\n"
    "out vec4 c;\n"
    "void main() { c = color * _Tint; }\n"
    "#endif\n";

struct SceneVertex
{
    // 12 bytes of position and 4 of colour make a stride of 16; the vertex layouts below name the
    // offsets 0 and 12.
    float x, y, z;
    std::uint8_t rgba[4];
};

// A program of the device with its record, values and bound set.
struct DeviceProgram
{
    // Must outlive this object, since the destructor still calls it.
    GfxDeviceGLES& device;
    // Filled by CreateGpuProgram with the parameters and channel assignments found in the text;
    // Bind and the draws read them.
    CreateGpuProgramOutput output;
    GpuProgram* program = nullptr;
    FakePropertySource properties;
    dynamic_array<std::uint8_t> values;

    DeviceProgram(GfxDeviceGLES& d, const char* text) : device(d)
    {
        program = device.CreateGpuProgram(kGpuProgramTypeGLES3, text, std::uint32_t(std::strlen(text)), output);
    }
    ~DeviceProgram()
    {
        // The program goes before the record that was filled when it was created.
        device.DestroyGpuProgram(program);
        DestroyGpuProgramOutput(output);
    }
    // Prepares the values from the properties as they are now and binds the program with them. A
    // changed property therefore reaches GL only at the next Bind.
    void Bind() { BindPreparedProgram(device, program, *output.parameters, properties, values); }
};

// Pixels to clip space, depth kept as given.
Matrix4x4f PixelsToClipSpace(int width, int height)
{
    Matrix4x4f ortho;
    ortho.SetIdentity();
    // x becomes 2x / width - 1, so pixel edge 0 goes to -1 and the far edge to 1; y works the same
    // way from the bottom.
    ortho[0] = 2.0f / float(width);
    ortho[5] = 2.0f / float(height);
    ortho[12] = -1.0f;
    ortho[13] = -1.0f;
    return ortho;
}

// Lets every channel of the actual image within one of the expected pass.
FrameImage WithinOne(const FrameImage& actual, const FrameImage& expected)
{
    FrameImage result = actual;
    // A channel that is off by one takes the expected value, so 127 against 128 passes, while 126
    // is kept and fails the comparison. This absorbs rounding differences in blending.
    for (std::size_t i = 0; i < result.rgba.size() && i < expected.rgba.size(); ++i)
        if (std::abs(int(result.rgba[i]) - int(expected.rgba[i])) <= 1)
            result.rgba[i] = expected.rgba[i];
    return result;
}
}  // namespace

// Adds what programs need: built-in parameter names, a resolver for the test's own properties and
// a registered real device.
class GpuProgramOnMesa : public GfxDeviceOnMesa
{
protected:
    void SetUp() override
    {
        // Names and resolver are in place before any program is created, because creation looks
        // the uniforms up by name.
        InitBuiltinParamNames();
        SetShaderPropertyNameResolver(&ResolveTestName);
        GfxDeviceOnMesa::SetUp();
        // Program creation asks the real device which kinds it runs.
        SetRealGfxDevice(device.get());
    }
    void TearDown() override
    {
        // Withdrawn before the base class destroys the device, so that the global does not point
        // to a dead one.
        SetRealGfxDevice(nullptr);
        GfxDeviceOnMesa::TearDown();
        SetShaderPropertyNameResolver(nullptr);
    }

    // The back buffer cleared blue, seen through the projection alone, both
    // faces drawn, depth compared with the function given.
    void StartBackBufferScene(const Matrix4x4f& projection, int depthFunc)
    {
        Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
        device->SetViewport(RectInt{0, 0, GetShellScreenWidth(), GetShellScreenHeight()});
        Matrix4x4f identity;
        identity.SetIdentity();
        // The view comes before the world matrix because setting the view resets the world.
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        GfxRasterState noCull;
        noCull.cullMode = 0;
        device->SetRasterState(device->CreateRasterState(noCull));
        GfxDepthState depth;
        depth.depthFunc = depthFunc;
        device->SetDepthState(device->CreateDepthState(depth));
        // Clears colour, depth and stencil together: depth 1 lets everything in front of the far
        // plane pass a less test, and stencil 0 is what the stencil test starts from.
        device->Clear(kGfxClearAll, kBlueF, 1.0f, 0);
    }
};

// Draws six rectangles from one buffer, each isolating one piece of state: stencil write, stencil
// test, depth write, depth test, blending and scissor. The expected screen is computed on the CPU.
TEST_F(GpuProgramOnMesa, ASceneOfRectanglesReadsBackAsComputed)
{
    DeviceProgram scene(*device, kSceneProgram);
    ASSERT_NE(nullptr, scene.program);
    ASSERT_TRUE(scene.program->IsSupported());
    // The attribute rows bound position and colour.
    EXPECT_EQ(0, scene.output.channels->GetSourceChannel(0));
    // The shader's second attribute reads source channel 2, the colour; this is why the layout
    // below fills channels 0 and 2.
    EXPECT_EQ(2, scene.output.channels->GetSourceChannel(1));
    // The matrix passed as four vectors is the built-in one.
    EXPECT_GE(scene.output.parameters->GetBuiltinMatrixSlot(0).m_Location, 0);
    // White tint and zero offset leave the vertex colours and positions as they are.
    scene.properties.vectors[1] = {{1.0f, 1.0f, 1.0f, 1.0f}};
    scene.properties.vectors[2] = {{0.0f, 0.0f, 0.0f, 0.0f}};

    const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
    const Matrix4x4f ortho = PixelsToClipSpace(width, height);

    struct Rect
    {
        int x, y, w, h;
        // Clip z, which the projection leaves alone. Depth is z * 0.5 + 0.5, so -0.5, -0.25, 0 and
        // 0.5 give 0.25, 0.375, 0.5 and 0.75.
        float z;
        ::Color color;
        // The alpha put in the vertex; it replaces the fourth byte of the colour, so one entry can
        // be green and half transparent.
        std::uint8_t alpha;
    };
    const Rect rects[] = {
        {40, 4, 16, 16, 0.0f, kRed, 255},           // 0: stencil writer, no colour
        {36, 0, 24, 24, -0.25f, {255, 255, 0, 255}, 255},  // 1: yellow where the stencil is 1
        {4, 4, 16, 16, 0.0f, kRed, 255},            // 2: red at depth 0.5
        {0, 0, 10, 10, 0.5f, {255, 255, 255, 255}, 255},  // 3: white behind the red
        {12, 12, 16, 16, -0.5f, kGreen, 128},       // 4: half green in front
        {30, 30, 8, 16, 0.0f, {255, 0, 255, 255}, 255},  // 5: magenta, scissored
    };
    std::vector<SceneVertex> vertices;
    std::vector<std::uint16_t> indices;
    for (const Rect& r : rects)
    {
        const std::uint16_t base = std::uint16_t(vertices.size());
        // Bit 0 of the corner selects the right edge and bit 1 the upper one. The index order
        // below makes two triangles of the four corners.
        for (int corner = 0; corner < 4; ++corner)
        {
            SceneVertex v{float(r.x + (corner & 1) * r.w), float(r.y + (corner >> 1) * r.h), r.z,
                          {r.color[0], r.color[1], r.color[2], r.alpha}};
            vertices.push_back(v);
        }
        for (int i : {0, 1, 2, 2, 1, 3})
            indices.push_back(std::uint16_t(base + i));
    }
    GfxBuffer* vb = device->CreateVertexBuffer();
    GfxBuffer* ib = device->CreateIndexBuffer();
    device->UpdateBuffer(vb, 0, 0, std::uint32_t(vertices.size() * sizeof(SceneVertex)), vertices.data(), 0);
    device->UpdateBuffer(ib, 0, 0, std::uint32_t(indices.size() * 2), indices.data(), 0);
    VertexChannelLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[2] = ChannelInfo{0, 12, kVertexFormatColor, 4};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    GfxVertexStream stream{vb, sizeof(SceneVertex)};
    StartBackBufferScene(ortho, 2);  // less
    auto draw = [&](int rect) {
        scene.Bind();
        DrawBuffersRange range;
        // Six 16-bit indices a rectangle are 12 bytes. The indices already include the rectangle's
        // first vertex, so no base vertex is needed.
        range.firstIndexByte = std::uint32_t(rect * 12);
        range.indexCount = 6;
        range.vertexCount = 4;
        device->DrawBuffers(ib, &stream, 1, &range, 1, declaration, scene.output.channels);
    };

    GfxBlendState noColor;
    // Colour writes are off, so the first rectangle leaves its mark in stencil and depth only.
    noColor.renderTargetWriteMask = 0;
    GfxStencilState writeOne;
    writeOne.stencilEnable = 1;
    writeOne.stencilPassOpFront = writeOne.stencilPassOpBack = 2;  // replace
    device->SetBlendState(device->CreateBlendState(noColor));
    // The second argument is the reference: the value written here, and the value compared with in
    // the next state.
    device->SetStencilState(device->CreateStencilState(writeOne), 1);
    draw(0);
    GfxStencilState equalOne;
    equalOne.stencilEnable = 1;
    equalOne.stencilFuncFront = equalOne.stencilFuncBack = 3;  // equal
    device->SetBlendState(device->CreateBlendState(GfxBlendState{}));
    device->SetStencilState(device->CreateStencilState(equalOne), 1);
    // At depth 0.375 this rectangle passes in front of the 0.5 the writer left; the stencil cuts
    // its 24 x 24 down to the writer's 16 x 16.
    draw(1);
    device->SetStencilState(device->CreateStencilState(GfxStencilState{}), 0);
    draw(2);
    // Depth 0.75 fails against the red at 0.5, so white shows only where the two do not overlap.
    draw(3);
    GfxBlendState alpha;
    alpha.srcBlend = alpha.srcBlendAlpha = 5;   // source alpha
    alpha.dstBlend = alpha.dstBlendAlpha = 10;  // one minus source alpha
    device->SetBlendState(device->CreateBlendState(alpha));
    // At depth 0.25 it passes over both the red and the cleared background and blends with each.
    draw(4);
    device->SetBlendState(device->CreateBlendState(GfxBlendState{}));
    // The magenta rectangle covers 30 to 37 across and 30 to 45 up, but only this part of it may
    // appear.
    device->SetScissorRect(RectInt{32, 32, 4, 8});
    draw(5);
    device->DisableScissor();
    device->FinishRendering();

    FrameImage expected = Filled(width, height, kBlue);
    Paint(expected, 40, 4, 16, 16, {255, 255, 0, 255});
    // White is painted before red here, the reverse of the draw order, because red wins the
    // overlap by depth.
    Paint(expected, 0, 0, 10, 10, {255, 255, 255, 255});
    Paint(expected, 4, 4, 16, 16, kRed);
    const float a = 128.0f / 255.0f;
    for (int y = 12; y < 28; ++y)
        for (int x = 12; x < 28; ++x)
        {
            std::uint8_t* p = &expected.rgba[(std::size_t(height - 1 - y) * width + x) * 4];
            // Over blue this gives green 255 * 128 / 255 = 128 and blue 127; over red, green 128
            // and red 127.
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(std::lround(float(kGreen[c]) * a + float(p[c]) * (1.0f - a)));
            // Alpha is blended with the same factors, so source alpha multiplies itself: 255 * a *
            // a + 255 * (1 - a) is about 191.
            p[3] = std::uint8_t(std::lround(255.0f * a * a + float(p[3]) * (1.0f - a)));
        }
    Paint(expected, 32, 32, 4, 8, {255, 0, 255, 255});
    const FrameImage screen = ReadShellBackBuffer();
    EXPECT_TRUE(MatchesThroughPNG(WithinOne(screen, expected), expected, "program-scene"));

    device->DeleteBuffer(vb);
    device->DeleteBuffer(ib);
}

// Draws of one program and layout in a row keep the attributes the first
// set: each must still read its own buffer, the bytes uploaded since, and
// set them afresh after a reset or once the buffer they read is gone.
TEST_F(GpuProgramOnMesa, DrawsOfOneLayoutInARowReadTheirOwnBuffersAndContents)
{
    DeviceProgram scene(*device, kSceneProgram);
    ASSERT_TRUE(scene.program != nullptr && scene.program->IsSupported());
    scene.properties.vectors[1] = {{1.0f, 1.0f, 1.0f, 1.0f}};
    scene.properties.vectors[2] = {{0.0f, 0.0f, 0.0f, 0.0f}};
    const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
    const Matrix4x4f ortho = PixelsToClipSpace(width, height);
    // Depth passes every time, so a missing square can only come from the wrong vertices being
    // read.
    StartBackBufferScene(ortho, 8);  // always

    const std::uint16_t quad[] = {0, 1, 2, 2, 1, 3};
    GfxBuffer* ib = device->CreateIndexBuffer();
    device->UpdateBuffer(ib, 0, 0, sizeof(quad), quad, 0);
    VertexChannelLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[2] = ChannelInfo{0, 12, kVertexFormatColor, 4};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    // Writes an 8 x 8 square at the given pixel. Every stage of the test uses its own place and
    // colour, so stale vertex data shows as a missing or misplaced square.
    auto fill = [&](GfxBuffer* vb, int x, int y, ::Color color) {
        SceneVertex corners[4];
        for (int corner = 0; corner < 4; ++corner)
            corners[corner] = {float(x + (corner & 1) * 8), float(y + (corner >> 1) * 8), 0.0f,
                               {color[0], color[1], color[2], color[3]}};
        device->UpdateBuffer(vb, 0, 0, sizeof(corners), corners, 0);
    };
    // Apart from the buffer the arguments do not change, which is the situation where the device
    // may keep its attribute setup.
    auto draw = [&](GfxBuffer* vb) {
        scene.Bind();
        GfxVertexStream stream{vb, sizeof(SceneVertex)};
        DrawBuffersRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        device->DrawBuffers(ib, &stream, 1, &range, 1, declaration, scene.output.channels);
    };

    GfxBuffer* first = device->CreateVertexBuffer();
    GfxBuffer* second = device->CreateVertexBuffer();
    fill(first, 0, 0, kRed);
    fill(second, 16, 0, kGreen);
    draw(first);
    draw(second);
    // New bytes in the buffer drawn last, then drawn again.
    fill(second, 32, 0, {255, 255, 0, 255});
    // The green square from before is already on the screen and must stay; this draw has to show
    // the yellow one at the new place.
    draw(second);
    // Gone, and a new buffer in its place.
    device->DeleteBuffer(first);
    // GL may hand the freed names out again, so the third buffer can look like one of these two.
    // Attributes remembered by name alone would then be wrong.
    device->DeleteBuffer(second);
    GfxBuffer* third = device->CreateVertexBuffer();
    fill(third, 0, 16, {255, 255, 255, 255});
    draw(third);
    device->FinishRendering();
    FrameImage expected = Filled(width, height, kBlue);
    Paint(expected, 0, 0, 8, 8, kRed);
    Paint(expected, 16, 0, 8, 8, kGreen);
    Paint(expected, 32, 0, 8, 8, {255, 255, 0, 255});
    Paint(expected, 0, 16, 8, 8, {255, 255, 255, 255});
    const FrameImage screen = ReadShellBackBuffer();
    EXPECT_TRUE(MatchesThroughPNG(WithinOne(screen, expected), expected, "attribute-runs"));

    // Every binding forgotten, then the same draw again.
    device->InvalidateState();
    // The reset also dropped targets, matrices and states, so the scene is set up again. It clears
    // the screen, which is why only the last square is expected.
    StartBackBufferScene(ortho, 8);
    draw(third);
    device->FinishRendering();
    FrameImage afterReset = Filled(width, height, kBlue);
    Paint(afterReset, 0, 16, 8, 8, {255, 255, 255, 255});
    const FrameImage reset = ReadShellBackBuffer();
    EXPECT_TRUE(MatchesThroughPNG(WithinOne(reset, afterReset), afterReset, "attribute-runs-after-reset"));
    device->DeleteBuffer(third);
    device->DeleteBuffer(ib);
}

// First counts how often a vector uniform is sent, then creates one program with vertex textures
// forbidden and again with them allowed.
TEST_F(GpuProgramOnMesa, AnUnchangedVectorIsSentOnceAndVertexTexturesNeedSupport)
{
    DeviceProgram scene(*device, kSceneProgram);
    ASSERT_TRUE(scene.program != nullptr && scene.program->IsSupported());
    scene.properties.vectors[1] = {{1.0f, 1.0f, 1.0f, 1.0f}};
    scene.properties.vectors[2] = {{1.0f, 2.0f, 3.0f, 0.0f}};
    {
        // _Offset is the only vec3 in the program, so glUniform3fv counts that uniform alone.
        Counter<1, PFNGLUNIFORM3FVPROC> sent(gl().glUniform3fv);
        scene.Bind();
        scene.Bind();
        EXPECT_EQ(1, sent.count);
        // Only the z component differs; the change must be noticed and the vector sent once more.
        scene.properties.vectors[2] = {{1.0f, 2.0f, 4.0f, 0.0f}};
        scene.Bind();
        EXPECT_EQ(2, sent.count);
    }
    // Reads the value back from GL to make sure the second send carried the new z and not just
    // another call.
    float offset[3] = {};
    gl().glGetUniformfv(static_cast<GlslGpuProgramGLES*>(scene.program)->GetGLProgram(),
                        scene.output.parameters->GetValueParams()[0].m_Location, offset);
    EXPECT_EQ(4.0f, offset[2]);

    const char* sampling = "#version 300 es\n#ifdef VERTEX\nuniform sampler2D _MainTex;\n"
                           "void main() { gl_Position = texture(_MainTex, vec2(0.0)); } // tex2D\n#endif\n"
                           "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    GraphicsCaps& caps = GetGraphicsCaps();
    // Remembered and put back at the end, because the capabilities are global and the driver's
    // real answer must survive the test.
    const bool had = caps.gles.hasVertexTextures;
    caps.gles.hasVertexTextures = false;
    {
        ScopedLogCapture log;
        DeviceProgram refused(*device, sampling);
        // The refusal is not a null program: the object exists and says that it is not supported.
        ASSERT_NE(nullptr, refused.program);
        EXPECT_FALSE(refused.program->IsSupported());
        EXPECT_TRUE(log.Contains("GLES20: vprog textures are used, but not supported."));
    }
    caps.gles.hasVertexTextures = true;
    DeviceProgram accepted(*device, sampling);
    EXPECT_TRUE(accepted.program->IsSupported());
    // A texture goes to its own list, with the unit as its location and 2 for a 2D texture.
    ASSERT_EQ(1u, accepted.output.parameters->GetTextureParams().size());
    EXPECT_EQ(0, accepted.output.parameters->GetTextureParams()[0].m_Location);
    EXPECT_EQ(2, accepted.output.parameters->GetTextureParams()[0].m_Dimension);
    caps.gles.hasVertexTextures = had;
}

// A pass prepares values only for the stages the device reads: here the
// first stage holding the program, which carries every stage.
TEST_F(GpuProgramOnMesa, OnlyTheFirstProgramStagesValuesAreRead)
{
    DeviceProgram scene(*device, kSceneProgram);
    ASSERT_TRUE(scene.program != nullptr && scene.program->IsSupported());
    GpuProgramSet programs;
    // The result is a bit mask by stage index; an empty set reads nothing.
    EXPECT_EQ(0u, device->GetValueStagesRead(programs));
    programs.programs[2] = scene.program;
    EXPECT_EQ(1u << 2, device->GetValueStagesRead(programs));
    // With stages 1 and 2 both holding the program, only the lower bit is reported, because one
    // program carries the values of every stage.
    programs.programs[1] = scene.program;
    EXPECT_EQ(1u << 1, device->GetValueStagesRead(programs));
    programs.programs[0] = scene.program;
    // An entry at index 0 leaves the mask unchanged.
    EXPECT_EQ(1u << 1, device->GetValueStagesRead(programs));
}

// Properties are stored as floats, while GL accepts an integer uniform only through the call of
// its own type. A mismatch would leave the value at 0 and raise the GL error checked at the end.
TEST_F(GpuProgramOnMesa, UnsignedAndSignedIntegerUniformsTakeTheirValues)
{
    const char* text = "#version 300 es\n#ifdef VERTEX\nuniform uint _Count;\nuniform ivec2 _Index;\n"
                       "void main() { gl_Position = vec4(float(_Count) + float(_Index.y)); }\n#endif\n"
                       "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    DeviceProgram program(*device, text);
    ASSERT_TRUE(program.program != nullptr && program.program->IsSupported());
    program.properties.floats[4] = {{7.0f}};
    // The negative component shows that a signed uniform is not sent as unsigned.
    program.properties.vectors[5] = {{3.0f, -2.0f, 0.0f, 0.0f}};
    program.Bind();
    const GLuint name = static_cast<GlslGpuProgramGLES*>(program.program)->GetGLProgram();
    GLint count = 0;
    GLint index[2] = {};
    // Finds the parameters by property ID, since their order in the list is not part of the check;
    // one that is missing leaves its variable at zero and fails below.
    for (const auto& param : program.output.parameters->GetValueParams())
    {
        if (param.m_Name == 4)
            gl().glGetUniformiv(name, param.m_Location, &count);
        else if (param.m_Name == 5)
            gl().glGetUniformiv(name, param.m_Location, index);
    }
    EXPECT_EQ(7, count);
    EXPECT_EQ(3, index[0]);
    EXPECT_EQ(-2, index[1]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl().glGetError());
}

// Three uniforms share the matrix prefix: one with nothing after it, one with a size but no name,
// and one complete. The first two are reported and left out.
TEST_F(GpuProgramOnMesa, MatrixVectorArraysWithoutANameAreSkipped)
{
    const char* text = "#version 300 es\n#ifdef VERTEX\nuniform vec4 hlslcc_mtx;\nuniform vec4 hlslcc_mtx4[4];\n"
                       "uniform vec4 hlslcc_mtx4_Tint[4];\n"
                       "void main() { gl_Position = hlslcc_mtx + hlslcc_mtx4[3] + hlslcc_mtx4_Tint[3]; }\n#endif\n"
                       "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    // The messages are written while the program is created, so the capture has to start before
    // that.
    ScopedLogCapture log;
    DeviceProgram program(*device, text);
    ASSERT_TRUE(program.program != nullptr && program.program->IsSupported());
    EXPECT_TRUE(log.Contains("GLSL: unsupported array parameter 'hlslcc_mtx'"));
    EXPECT_TRUE(log.Contains("GLSL: unsupported array parameter 'hlslcc_mtx4[0]'"));
    // Only the named one is left, as one 4x4 matrix.
    const auto& values = program.output.parameters->GetValueParams();
    ASSERT_EQ(1u, values.size());
    // ID 1 is _Tint, the name left once the prefix is taken off; the four vectors count as four
    // rows of a single matrix, not as an array of four.
    EXPECT_EQ(1, values[0].m_Name);
    EXPECT_EQ(4, values[0].m_RowCount);
    EXPECT_EQ(1, values[0].m_ArraySize);
}

namespace
{
// The offsets glVertexAttribPointer is given for location 0, forwarding to
// the driver.
struct AttributeOffsets
{
    // Static for the same reason as in Counter: GL calls a plain function, which has no object to
    // record into.
    static inline PFNGLVERTEXATTRIBPOINTERPROC original = nullptr;
    static inline std::vector<std::uintptr_t> offsets;
    PFNGLVERTEXATTRIBPOINTERPROC& slot;
    static void GL_APIENTRY Forward(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                    const void* pointer)
    {
        // Location 0 is the position in the test's program; other attributes are forwarded without
        // being recorded.
        if (index == 0)
            offsets.push_back(reinterpret_cast<std::uintptr_t>(pointer));
        original(index, size, type, normalized, stride, pointer);
    }
    explicit AttributeOffsets(PFNGLVERTEXATTRIBPOINTERPROC& s) : slot(s)
    {
        // The real function is saved before the slot is replaced, and the list is emptied because
        // it outlives the object.
        original = s;
        offsets.clear();
        slot = &Forward;
    }
    ~AttributeOffsets() { slot = original; }
};
}  // namespace

// Draws two records in one DrawBuffers call with base vertex support switched off, so that the
// device has to move the attribute pointers instead. Colour is absent from the given stream and
// has to come out white.
TEST_F(GpuProgramOnMesa, DrawRecordsCountAndFoldBaseVerticesAndAMissingColourReadsWhite)
{
    DeviceProgram scene(*device, kSceneProgram);
    ASSERT_TRUE(scene.program != nullptr && scene.program->IsSupported());
    scene.properties.vectors[1] = {{1.0f, 1.0f, 1.0f, 1.0f}};
    const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
    // The positions below are clip coordinates already, so no projection is applied.
    Matrix4x4f identity;
    identity.SetIdentity();
    StartBackBufferScene(identity, 8);  // always
    scene.Bind();

    // A full-screen quad twice, 100 vertices apart, with positions only; the
    // default colour stream holds just the four vertices a record draws.
    std::vector<float> positions(3 * 208, 0.0f);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // Both copies cover the full screen; the vertices between and after them are zero and would
    // draw nothing visible if an offset were wrong.
    for (int copy : {0, 100})
        for (int c = 0; c < 4; ++c)
        {
            positions[std::size_t(copy + c) * 3] = corners[c][0];
            positions[std::size_t(copy + c) * 3 + 1] = corners[c][1];
        }
    // The strip draws the quad with its first four indices. The repeated 3s add triangles without
    // area, which count in the statistics but leave no pixels.
    const std::uint16_t indices[10] = {0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
    GfxBuffer* vb = device->CreateVertexBuffer();
    GfxBuffer* ib = device->CreateIndexBuffer();
    device->UpdateBuffer(vb, 0, 0, std::uint32_t(positions.size() * 4), positions.data(), 0);
    device->UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    VertexChannelLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    // The colour comes from the stream after the last given: the default one.
    layout.channels[2] = ChannelInfo{1, 0, kVertexFormatColor, 4};
    GfxVertexStream stream{vb, 12};
    DrawBuffersRange ranges[2];
    for (int i = 0; i < 2; ++i)
    {
        ranges[i].topology = kPrimitiveTriangleStrip;
        ranges[i].indexCount = 10;
        ranges[i].vertexCount = 4;
        // The index data is the same for both records, so only the base vertex leads the second
        // one to the copy at vertex 100.
        ranges[i].baseVertex = std::uint32_t(i * 100);
    }

    GraphicsCaps& caps = GetGraphicsCaps();
    const bool hadBaseVertex = caps.gles.hasDrawBaseVertex;
    // Without the base vertex draw, the offset has to be folded into the attribute pointers, which
    // the recorder below can see.
    caps.gles.hasDrawBaseVertex = false;
    // Zeroed so that the counters below can be compared with absolute numbers.
    device->GetFrameStats().ResetFrameStats();
    {
        AttributeOffsets offsets(gl().glVertexAttribPointer);
        device->DrawBuffers(ib, &stream, 1, ranges, 2, device->GetVertexDeclaration(layout),
                            scene.output.channels);
        // One setup per record: the second starts 100 vertices of 12 bytes further on, at byte
        // 1200.
        EXPECT_EQ((std::vector<std::uintptr_t>{0, 100 * 12}), AttributeOffsets::offsets);
    }
    caps.gles.hasDrawBaseVertex = hadBaseVertex;
    const GfxDeviceStats::Counters& counters = device->GetFrameStats().counters;
    // One DrawBuffers call is one batch, whatever the number of records in it.
    EXPECT_EQ(1u, counters.batches);
    EXPECT_EQ(2u, counters.drawCalls);
    EXPECT_EQ(16u, counters.primitives);  // ten strip indices make 8, instance count 0 is one
    // Four vertices from each record, taken from its vertexCount and not from its ten indices.
    EXPECT_EQ(8u, counters.vertices);
    device->FinishRendering();
    const FrameImage screen = ReadShellBackBuffer();
    // White over the whole screen means that the default colour was white and that no blue from
    // the clear is left.
    EXPECT_TRUE(MatchesThroughPNG(screen, Filled(width, height, {255, 255, 255, 255}), "default-colour"));

    device->DeleteBuffer(vb);
    device->DeleteBuffer(ib);
}
