// The device's state cache driving real blending: each state of a table is
// applied over a cleared back buffer, a quad is drawn and the frame read back
// through a PNG is compared with the blend worked out here.

#include "Platform/GLES/Tests/GLESOnMesaFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/ImageComparer.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
// These must match the literals that kFragmentSource writes, because the expected pixels are
// worked out from this array and not from the shader.
constexpr float kSource[4] = {0.8f, 0.3f, 0.1f, 0.6f};
// Times 255 this is 51, 102, 153 and 127.5, so only alpha falls between two steps when the clear
// is stored; the expected value starts from 128 there.
constexpr float kDestination[4] = {0.2f, 0.4f, 0.6f, 0.5f};

// The corners come from gl_VertexID alone, so no vertex buffer is needed: ids 0 to 3 give (-1,-1),
// (1,-1), (-1,1) and (1,1), a strip that covers the whole viewport.
const char* kVertexSource = "#version 300 es\n"
                            "void main() {\n"
                            "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;\n"
                            "  gl_Position = vec4(p, 0.0, 1.0);\n"
                            "}\n";
const char* kFragmentSource = "#version 300 es\n"
                              "precision mediump float;\n"
                              "out vec4 color;\n"
                              "void main() { color = vec4(0.8, 0.3, 0.1, 0.6); }\n";

// Compile errors are not read here; a shader that failed to compile makes the link fail, which the
// caller finds through GL_LINK_STATUS. The caller owns the returned program.
GLuint BuildProgram(DispatchTableGLES& table)
{
    GLESEntryPoints& gl = table.api;
    GLuint vs = gl.glCreateShader(GL_VERTEX_SHADER);
    gl.glShaderSource(vs, 1, &kVertexSource, nullptr);
    gl.glCompileShader(vs);
    GLuint fs = gl.glCreateShader(GL_FRAGMENT_SHADER);
    gl.glShaderSource(fs, 1, &kFragmentSource, nullptr);
    gl.glCompileShader(fs);
    GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    gl.glLinkProgram(program);
    // Deleting an attached shader only flags it, so the program keeps both until it is deleted
    // itself.
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    return program;
}

struct BlendCase
{
    const char* name;
    GfxBlendState desc;
    // Called once per channel, alpha included, with that channel's source and destination and the
    // source alpha. In the alpha case red gives 0.8 * 0.6 + 0.2 * 0.4 = 0.56, stored as 143.
    std::function<float(float s, float d, float sa)> blend;
};

// Colour and alpha get the same factors and operation, which is why one function per case can
// predict all four channels. The default mask of 15 writes every channel.
GfxBlendState Blend(int src, int dst, int op, int mask = 15)
{
    GfxBlendState d;
    d.renderTargetWriteMask = std::uint8_t(mask);
    d.srcBlend = d.srcBlendAlpha = std::uint8_t(src);
    d.dstBlend = d.dstBlendAlpha = std::uint8_t(dst);
    d.blendOp = d.blendOpAlpha = std::uint8_t(op);
    return d;
}

// The pixels of level 0 of a 2D texture, through a framebuffer.
std::vector<std::uint8_t> ReadTexture(DispatchTableGLES& table, GLuint name, int width, int height)
{
    GLESEntryPoints& gl = table.api;
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The back buffer is bound again before the delete, since deleting a bound framebuffer would
    // leave binding 0 in its place.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, GetShellBackBufferFramebuffer());
    gl.glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

// Allows one 8-bit step per channel, as a driver may round a blend differently from lround: 143
// against 144 passes, 143 against 145 does not. Sizes are compared first so that one index is
// valid in both images.
bool WithinOne(const FrameImage& a, const FrameImage& b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return false;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 1)
            return false;
    return true;
}
}  // namespace

// Each case runs clear, blend state, draw, present and PNG round trip in that order, and its
// expected colour is computed separately on the CPU. Program, raster state and viewport are set
// once and shared by the cases.
TEST_F(GLESOnMesa, BlendStatesAppliedByTheCacheBlendAsComputed)
{
    GraphicsCaps caps;
    DispatchTableGLES table(caps);
    ASSERT_EQ(4, Initialize(table, 4));
    GLContextOwnerGLES owner;
    owner.nativeContext = GetCurrentNativeContext();
    owner.defaultFramebuffer = GetShellBackBufferFramebuffer();
    table.ResetState(owner);
    DeviceStateGLES state(table);
    const GLuint program = BuildProgram(table);
    GLint linked = 0;
    table.api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(GL_TRUE, linked);
    state.BindProgram(program, false, 0);
    // With culling off the quad is drawn whatever its winding, so a missing quad cannot be blamed
    // on the raster state.
    GfxRasterState noCull;
    noCull.cullMode = 0;
    state.SetRasterState(state.CreateRasterState(noCull));

    // The lambdas for min and max use no factors because GL ignores them for those two operations.
    // The last case has the arithmetic of the first and differs only in its write mask.
    const std::vector<BlendCase> cases = {
        {"opaque", Blend(1, 0, 0), [](float s, float, float) { return s; }},
        {"alpha", Blend(5, 10, 0), [](float s, float d, float sa) { return s * sa + d * (1 - sa); }},
        {"additive", Blend(1, 1, 0), [](float s, float d, float) { return s + d; }},
        {"min", Blend(1, 1, 3), [](float s, float d, float) { return std::min(s, d); }},
        {"max", Blend(1, 1, 4), [](float s, float d, float) { return std::max(s, d); }},
        {"no-red", Blend(1, 0, 0, 7), [](float s, float, float) { return s; }},
    };
    const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
    // A surfaceless context starts with an empty viewport.
    table.api.glViewport(0, 0, width, height);
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case needs the known destination back; without this clear it would blend over the
        // result of the case before it.
        state.Clear(kGfxClearColor, kDestination, 1.0f, 0);
        state.SetBlendState(state.CreateBlendState(c.desc));
        table.api.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        CheckErrorsGLES(table, c.name, __FILE__, __LINE__);

        FrameImage expected;
        expected.width = width;
        expected.height = height;
        std::uint8_t pixel[4];
        for (int i = 0; i < 4; ++i)
        {
            // The cleared destination is stored as 8 bits before blending.
            const float d = std::round(kDestination[i] * 255.0f) / 255.0f;
            // The mask holds red in bit 3 down to alpha in bit 0. Mask 7 is 0111, so for i = 0 the
            // shift by 3 gives 0 and red keeps the cleared 51.
            const bool written = (c.desc.renderTargetWriteMask >> (3 - i)) & 1;
            // A fixed-point target clamps what it stores: additive alpha is 0.6 + 128/255, about
            // 1.1, and ends up as 255.
            const float v = written ? std::clamp(c.blend(kSource[i], d, kSource[3]), 0.0f, 1.0f) : d;
            pixel[i] = std::uint8_t(std::lround(v * 255.0f));
        }
        // The quad covers the viewport with one colour, so every pixel is the same and row order
        // plays no part in this comparison.
        for (int p = 0; p < width * height; ++p)
            expected.rgba.insert(expected.rgba.end(), pixel, pixel + 4);

        RecordingFrameSink sink;
        SetShellFrameSink(&sink);
        PresentFrameToScreen();
        // The sink is local to this pass of the loop, so the shell has to let go of it before an
        // assertion below can leave the test.
        SetShellFrameSink(nullptr);
        const std::string path = TestTempDir() + "/blend-" + c.name + ".png";
        ASSERT_TRUE(WritePNG(path, sink.LastFrame()));
        FrameImage read;
        ASSERT_TRUE(ReadPNG(path, read));
        std::remove(path.c_str());
        // WithinOne decides whether the case passes; ImagesEqual is called only after a mismatch,
        // for the text of its message.
        if (!WithinOne(read, expected))
            ADD_FAILURE() << ImagesEqual(read, expected, std::string("blend-") + c.name).message();
    }

    // One, Zero with a non-Add operation is no blending at all.
    state.SetBlendState(state.CreateBlendState(Blend(1, 0, 4)));
    // This asks the driver itself, so it checks the state that reached GL and not what the cache
    // believes.
    EXPECT_FALSE(table.api.glIsEnabled(GL_BLEND));
    table.api.glDeleteProgram(program);
}

// Texture 1 gets a pattern and texture 2 zeros, then a 4x3 block moves from (2,1) to (3,5).
// Reading both back shows that the block landed in place, that its surroundings stayed zero and
// that the source was left alone.
TEST_F(GLESOnMesa, AnUploadedPatternAndACopiedRegionOfItReadBackAsComputed)
{
    GraphicsCaps caps;
    DispatchTableGLES table(caps);
    ASSERT_EQ(4, Initialize(table, 4));
    GLContextOwnerGLES owner;
    owner.nativeContext = GetCurrentNativeContext();
    owner.defaultFramebuffer = GetShellBackBufferFramebuffer();
    table.ResetState(owner);
    if (!caps.gles.hasCopyImage)
        GTEST_SKIP() << "no image copies on this driver";
    DeviceStateGLES state(table);
    TexturesGLES textures(table, state);

    constexpr int kSize = 8;
    std::vector<std::uint8_t> pattern(kSize * kSize * 4);
    for (int i = 0; i < kSize * kSize; ++i)
    {
        // Red runs from 0 to 252 in steps of 4 and is different in each of the 64 texels, so a
        // shifted or swapped texel shows up. Green stops at 66 and blue at 210, so nothing wraps
        // in a byte.
        pattern[i * 4 + 0] = std::uint8_t(i * 4);
        pattern[i * 4 + 1] = std::uint8_t(255 - i * 3);
        pattern[i * 4 + 2] = std::uint8_t((i % kSize) * 30);
        pattern[i * 4 + 3] = 255;
    }
    GfxTextureUploadDesc desc;
    desc.width = desc.height = kSize;
    desc.format = int(TextureFormat::RGBA32);
    ASSERT_TRUE(textures.UploadTexture(1, 2, pattern.data(), std::uint32_t(pattern.size()), desc));
    const std::vector<std::uint8_t> blank(pattern.size(), 0);
    ASSERT_TRUE(textures.UploadTexture(2, 2, blank.data(), std::uint32_t(blank.size()), desc));
    // The block ends at column 7 and row 8, so it just fits under the top edge of the 8x8
    // destination.
    textures.CopyTextureRegion(1, 0, 0, RectInt{2, 1, 4, 3}, 2, 0, 0, 3, 5);
    CheckErrorsGLES(table, "texture copy", __FILE__, __LINE__);

    EXPECT_EQ(pattern, ReadTexture(table, textures.GetNativeTexturePointer(1), kSize, kSize));
    // For x = y = 0, texel 5 * 8 + 3 = 43 takes pattern texel 1 * 8 + 2 = 10, whose red is 40. A
    // copy neither blends nor filters, so equality is exact.
    std::vector<std::uint8_t> expected = blank;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                expected[((5 + y) * kSize + 3 + x) * 4 + c] = pattern[((1 + y) * kSize + 2 + x) * 4 + c];
    EXPECT_EQ(expected, ReadTexture(table, textures.GetNativeTexturePointer(2), kSize, kSize));
}

TEST_F(GLESOnMesa, AGeneratedMipChainAndATwoLevelImageCopyReadBack)
{
    GraphicsCaps caps;
    DispatchTableGLES table(caps);
    ASSERT_EQ(4, Initialize(table, 4));
    GLContextOwnerGLES owner;
    owner.nativeContext = GetCurrentNativeContext();
    owner.defaultFramebuffer = GetShellBackBufferFramebuffer();
    table.ResetState(owner);

    const std::uint32_t row = table.Tables().RowOfTextureFormat(int(TextureFormat::RGBA32), false);
    GLuint source = table.GenTexture();
    GLuint destination = table.GenTexture();
    ASSERT_EQ(2, table.CreateTexture(source, 2, row, 2, 2, 2, 1));
    ASSERT_EQ(2, table.CreateTexture(destination, 2, row, 2, 2, 2, 1));
    // Top row red, bottom row blue: the 1x1 level is their mean.
    const std::uint8_t pixels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    table.UploadTextureSubImage(source, 2, 0, 0, 2, 2, 1, row, pixels, sizeof(pixels));
    // Only level 0 was uploaded; level 1 must be generated before the copy below can take it
    // along.
    table.GenerateMipmap(source, 2);
    // Both levels are requested only where the driver copies images; without that the destination
    // is not checked further down.
    table.CopyImageRegion(source, 2, 0, 0, 0, 0, destination, 2, 0, 0, 0, 0, 2, 2, 1, caps.gles.hasCopyImage ? 2 : 1);
    CheckErrorsGLES(table, "mip chain", __FILE__, __LINE__);

    // Bytes are widened to int so that they compare with signed numbers and print as numbers when
    // a check fails.
    auto readLevel = [&](GLuint name, int level, int size) {
        GLESEntryPoints& gl = table.api;
        GLuint framebuffer = 0;
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, level);
        std::vector<std::uint8_t> bytes(std::size_t(size) * size * 4);
        gl.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        gl.glBindFramebuffer(GL_FRAMEBUFFER, GetShellBackBufferFramebuffer());
        gl.glDeleteFramebuffers(1, &framebuffer);
        return std::vector<int>(bytes.begin(), bytes.end());
    };
    const std::vector<int> mean = readLevel(source, 1, 1);
    ASSERT_EQ(4u, mean.size());
    // Two red texels of four average 127.5, which a driver may store as 127 or 128.
    EXPECT_NEAR(128, mean[0], 1);
    EXPECT_EQ(0, mean[1]);
    EXPECT_NEAR(128, mean[2], 1);
    EXPECT_EQ(255, mean[3]);

    // The shell's back buffer is 8 bits a channel.
    table.BindFramebuffer(0, GetShellBackBufferFramebuffer());
    const DispatchTableGLES::FramebufferBits bits = table.GetFramebufferBits();
    EXPECT_EQ(8, bits.red);
    EXPECT_EQ(8, bits.green);
    EXPECT_EQ(8, bits.blue);
    if (caps.gles.hasCopyImage)
    {
        EXPECT_EQ(std::vector<int>(pixels, pixels + 16), readLevel(destination, 0, 2));
        // Comparing with the mean read from the source, not with 128, keeps this exact whichever
        // way the driver rounded.
        EXPECT_EQ(mean, readLevel(destination, 1, 1));
    }
    table.DeleteTextureObject(source);
    table.DeleteTextureObject(destination);
}
