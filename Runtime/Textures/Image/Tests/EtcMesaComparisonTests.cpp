// Decodes hand-built and random ETC1/ETC2 blocks with our decoder and with
// the OpenGL ES 3 implementation on the shell's surfaceless context, and compares
// the pixels bit for bit. Skipped when no such context can be made.

#include "Platform/GLES/ShellGL.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Image/Tests/EtcBlockBuilder.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using EtcTest::Mode;

// Owns the GL context and the one program that Decode draws with. Decode may only be called when
// IsReady returns true; otherwise GetFailure holds the reason.
class SurfacelessContext
{
public:
    // The context has to exist before BuildProgram, which makes GL calls straight away.
    SurfacelessContext()
    {
        // The software rasteriser starts one thread per core unless told.
        setenv("LP_NUM_THREADS", "2", 1);
        if (!CreateMasterGraphicsContext(3))
        {
            Fail("no OpenGL ES 3 context on the surfaceless platform");
            return;
        }
        // Set before the program is built, so that the destructor still releases the context when
        // a shader fails to compile or link.
        m_HasContext = true;
        m_Ready = BuildProgram();
    }

    // The program goes first, while its context still exists. Without a context both conditions
    // are false and no GL call is made.
    ~SurfacelessContext()
    {
        if (m_Program != 0)
            glDeleteProgram(m_Program);
        if (m_HasContext)
            ReleaseShellGLResources();
    }

    bool IsReady() const { return m_Ready; }
    const std::string& GetFailure() const { return m_Failure; }

    // Uploads the compressed image and reads back every texel as RGBA8, rows
    // in the order of the compressed data.
    bool Decode(GLenum internalFormat, int width, int height, const std::vector<std::uint8_t>& data,
                std::vector<std::uint8_t>& pixels)
    {
        // A failed step only clears ok and the function runs on to its end, so the four GL objects
        // are deleted on failure too.
        GLuint texture = 0, target = 0, framebuffer = 0, vertexArray = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minification filter expects mipmaps. With one level uploaded, nearest
        // filtering and a maximum level of 0 keep the texture complete, so texelFetch returns
        // defined values.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // GL rejects the upload unless the byte count fits the size and format exactly: 8 bytes
        // per 4x4 block, or 16 with an alpha block. A 64x64 image takes 2048 or 4096 bytes.
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, static_cast<GLsizei>(data.size()), data.data());
        bool ok = glGetError() == GL_NO_ERROR;

        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        // Compressed textures cannot be rendered to or read back directly in ES 3, so the texels
        // are drawn into an RGBA8 texture of the same size, which holds the 8-bit results without
        // loss.
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUseProgram(m_Program);
        glUniform1i(glGetUniformLocation(m_Program, "source"), 0);
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glViewport(0, 0, width, height);
        // Blending would mix texels of low alpha with the target's contents instead of storing
        // them as decoded.
        glDisable(GL_BLEND);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        pixels.assign(std::size_t(width) * height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Framebuffer row 0 was drawn from texel row 0, so the bytes come back in upload order and
        // need no vertical flip.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        ok = ok && glGetError() == GL_NO_ERROR;

        glDeleteVertexArrays(1, &vertexArray);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        glDeleteTextures(1, &texture);
        return ok;
    }

private:
    void Fail(const char* why) { m_Failure = why; }

    bool BuildProgram()
    {
        // Vertex numbers 0, 1 and 2 give p = (0,0), (2,0) and (0,2), thus clip positions (-1,-1),
        // (3,-1) and (-1,3). That single triangle covers the whole viewport and needs no vertex
        // buffer.
        const char* vertexSource =
            "#version 300 es\n"
            "void main() {\n"
            "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
            "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
            "}\n";
        // gl_FragCoord lies at pixel centres, so 2.5 truncates to texel 2. texelFetch reads that
        // texel unfiltered, which a bit-for-bit comparison depends on.
        const char* fragmentSource =
            "#version 300 es\n"
            "precision highp float;\n"
            "uniform highp sampler2D source;\n"
            "out vec4 color;\n"
            "void main() { color = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }\n";
        const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
        const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
        if (vertex == 0 || fragment == 0)
            return false;
        m_Program = glCreateProgram();
        glAttachShader(m_Program, vertex);
        glAttachShader(m_Program, fragment);
        glLinkProgram(m_Program);
        // Attached shaders are only marked for deletion here; GL frees them together with the
        // program.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        if (linked == 0)
            m_Failure = "program does not link";
        return linked != 0;
    }

    // Returns 0 on failure, which GL never uses as a valid shader name, and leaves the reason in
    // m_Failure.
    GLuint Compile(GLenum type, const char* source)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == 0)
        {
            m_Failure = "shader does not compile";
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    bool m_HasContext = false;
    bool m_Ready = false;
    GLuint m_Program = 0;
    std::string m_Failure;
};

// Pairs our format with the GL format that reads the same bytes.
struct FormatCase
{
    const char* name;
    TextureFormat format;
    GLenum internalFormat;
};

// ES 3 has no ETC1 format of its own, but ETC2 RGB decodes individual blocks and differential
// blocks without overflow identically. The ETC1 row is therefore valid only for data limited to
// those two modes.
constexpr FormatCase kFormats[] = {
    {"ETC1 as ETC2 RGB", TextureFormat::ETC1_RGB8, GL_COMPRESSED_RGB8_ETC2},
    {"ETC2 RGB", TextureFormat::ETC2_RGB8, GL_COMPRESSED_RGB8_ETC2},
    {"ETC2 punch-through", TextureFormat::ETC2_RGB8A1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2},
    {"ETC2 RGBA", TextureFormat::ETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC},
};

class EtcMesaComparison : public ::testing::Test
{
protected:
    // Skipping in SetUp keeps the test body from running, so Compare never sees a context that is
    // not ready. Each test gets a context of its own.
    void SetUp() override
    {
        m_Context = std::make_unique<SurfacelessContext>();
        if (!m_Context->IsReady())
            GTEST_SKIP() << "No OpenGL ES 3 context to compare with: " << m_Context->GetFailure();
    }

    // An image of blocksWide x blocksHigh blocks; compares every pixel.
    void Compare(const FormatCase& format, int blocksWide, int blocksHigh, const std::vector<std::uint8_t>& data,
                 const std::string& label)
    {
        const int width = blocksWide * 4, height = blocksHigh * 4;
        std::vector<std::uint8_t> expected;
        ASSERT_TRUE(m_Context->Decode(format.internalFormat, width, height, data, expected)) << label;
        // The filler is neither zero nor opaque white, so pixels our decoder fails to write are
        // likely to show up as mismatches.
        std::vector<std::uint8_t> ours(expected.size(), 0xCD);
        ASSERT_TRUE(DecompressNativeTextureFormat(format.format, width, height, data.data(), data.size(), width, height,
                                                  ours.data()));
        // Stops at the first differing pixel, so a broken block gives one message rather than one
        // per pixel.
        for (int i = 0; i < width * height; ++i)
        {
            const int x = i % width, y = i / width;
            const std::uint8_t* e = &expected[i * 4];
            const std::uint8_t* o = &ours[i * 4];
            ASSERT_TRUE(std::memcmp(e, o, 4) == 0)
                << label << " pixel (" << x << ", " << y << "): expected " << int(e[0]) << "," << int(e[1]) << ","
                << int(e[2]) << "," << int(e[3]) << " got " << int(o[0]) << "," << int(o[1]) << "," << int(o[2]) << ","
                << int(o[3]);
        }
    }

    std::unique_ptr<SurfacelessContext> m_Context;
};

// For the RGBA format each colour block gets an alpha block first.
void AppendBlock(std::vector<std::uint8_t>& data, const FormatCase& format, std::uint64_t colour, std::uint64_t alpha)
{
    if (format.format == TextureFormat::ETC2_RGBA8)
        EtcTest::AppendBigEndian(data, alpha);
    EtcTest::AppendBigEndian(data, colour);
}

TEST_F(EtcMesaComparison, EveryModeOfHandBuiltBlocks)
{
    // A fixed seed gives the same blocks on every run, so a reported pixel can be reproduced.
    std::mt19937_64 random(7);
    for (const FormatCase& format : kFormats)
    {
        std::vector<Mode> modes = {Mode::Differential};
        // Punch-through data has no individual mode: bit 33, which selects it elsewhere, is the
        // opaque flag there.
        if (format.format != TextureFormat::ETC2_RGB8A1)
            modes.push_back(Mode::Individual);
        if (format.format != TextureFormat::ETC1_RGB8)
            modes.insert(modes.end(), {Mode::T, Mode::H, Mode::Planar});
        // Four blocks per mode (both flip settings, transparent and opaque
        // punch-through blocks); alpha multipliers include 0.
        std::vector<std::uint8_t> data;
        int blocks = 0;
        for (Mode mode : modes)
            for (int variant = 0; variant < 4; ++variant)
            {
                std::uint64_t payload = random();
                // Bit 32 is the flip bit. Variants 0 to 3 give flip 0, 1, 0, 1 and, for
                // punch-through, opaque 0, 0, 1, 1, so all four pairs occur. MakeBlock leaves bit
                // 32 alone.
                payload = EtcTest::SetBits(payload, 32, 32, variant & 1);
                const bool differentialBit = format.format != TextureFormat::ETC2_RGB8A1 || (variant & 2) != 0;
                const std::uint64_t colour = EtcTest::MakeBlock(mode, payload, differentialBit);
                std::uint64_t alpha = random();
                // Bits 55-52 hold the alpha block's multiplier.
                if (variant == 0)
                    alpha = EtcTest::SetBits(alpha, 55, 52, 0);
                AppendBlock(data, format, colour, alpha);
                ++blocks;
            }
        // The blocks form one row, so x leads back to the block. In the ETC2 RGB image, 80x4
        // pixels, x = 37 is block 9: third mode (T), variant 1.
        Compare(format, blocks, 1, data, format.name);
    }
}

TEST_F(EtcMesaComparison, RandomBlocks)
{
    std::mt19937_64 random(11);
    for (const FormatCase& format : kFormats)
    {
        std::vector<std::uint8_t> data;
        // 256 blocks make a 64x64 image, which also checks the placement of blocks over several
        // rows.
        for (int i = 0; i < 16 * 16; ++i)
        {
            std::uint64_t colour = random();
            // ETC1 data never selects the ETC2 modes.
            if (format.format == TextureFormat::ETC1_RGB8 && EtcTest::ModeOf(colour) != Mode::Individual)
                colour = EtcTest::MakeBlock(Mode::Differential, colour);
            AppendBlock(data, format, colour, random());
        }
        Compare(format, 16, 16, data, format.name);
    }
}
} // namespace
