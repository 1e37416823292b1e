// The GL context stand-in and the OpenGL ES device layer on the real driver.
// Every test skips when this machine cannot make an EGL context.

#include "Platform/GLES/ShellGL.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"
#include "Tests/Support/ImageComparer.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "Platform/GLES/Tests/GLESOnMesaFixture.h"
#include "Tests/Support/TestTempDir.h"

// Two tables are initialised on the same context, and the level asked for decides the level
// reported: 4 for the first, 2 for the second.
TEST_F(GLESOnMesa, DetectsTheAskedLevelsAndTheDriversLimits)
{
    GraphicsCaps caps;
    DispatchTableGLES table(caps);
    EXPECT_EQ(4, Initialize(table, 4));
    EXPECT_STREQ("gles3 ", caps.gles.shaderPlatformTags[0]);
    EXPECT_EQ(16, table.GetInteger(GL_MAX_VERTEX_ATTRIBS));
    // The caps hold 11 attributes although the query above reports 16 from the driver, so the two
    // numbers are not interchangeable.
    EXPECT_EQ(11, caps.gles.maxAttributes);
    EXPECT_EQ(4, caps.gles.maxSamples);
    EXPECT_EQ(3, caps.gles.esMajorVersion);
    // Core at ES 3.x although the driver does not list the extension.
    EXPECT_TRUE(caps.hasShadowSamplers);
    // Initialize clears gConsole at its start, so these searches have to come before the second
    // table is initialised.
    EXPECT_NE(std::string::npos, gConsole.find("Renderer: " + caps.rendererString + "\n"));
    EXPECT_NE(std::string::npos, gConsole.find("Version:  OpenGL ES 3.2"));
    EXPECT_NE(std::string::npos, gConsole.find("GLES:     3\n"));
    EXPECT_NE(std::string::npos, gConsole.find(" GL_EXT_"));
    EXPECT_NE(nullptr, table.api.glBlitFramebuffer);

    // The second table gets its own caps, which keeps the values checked above apart from those of
    // level 2.
    GraphicsCaps es3Caps;
    DispatchTableGLES es3(es3Caps);
    EXPECT_EQ(2, Initialize(es3, 2));
    EXPECT_EQ(40, es3Caps.shaderLevel);
}

// The buffer is cleared blue, then green inside a scissor box, and the presented frame is compared
// exactly: as pixels, as a hash and after a PNG round trip.
TEST_F(GLESOnMesa, AScissoredClearOfTheBackBufferReadsBackAsComputed)
{
    GraphicsCaps caps;
    DispatchTableGLES table(caps);
    ASSERT_EQ(4, Initialize(table, 4));
    GLContextOwnerGLES owner;
    owner.nativeContext = GetCurrentNativeContext();
    owner.defaultFramebuffer = GetShellBackBufferFramebuffer();
    table.ResetState(owner);

    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // This clear must come before the scissor test is enabled, or the area outside the box would
    // not turn blue.
    table.ClearFramebuffer(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, blue, false, 0, 1.0f);
    table.Enable(23);  // scissor test
    table.api.glScissor(8, 4, 16, 10);
    table.ClearFramebuffer(GL_COLOR_BUFFER_BIT, green, false, 0, 1.0f);
    // Switched off again so that the box does not restrict later work on the back buffer.
    table.Disable(23);
    CheckErrorsGLES(table, "clear", __FILE__, __LINE__);

    const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
    FrameImage expected;
    expected.width = width;
    expected.height = height;
    expected.rgba.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The scissor box counts rows from the bottom; the image from the top.
            const int glY = height - 1 - y;
            // The box is half open: columns 8 to 23 and GL rows 4 to 13. At a height of 48 those
            // rows are image rows 34 to 43.
            const bool inside = x >= 8 && x < 24 && glY >= 4 && glY < 14;
            std::uint8_t* p = &expected.rgba[(std::size_t(y) * width + x) * 4];
            p[0] = 0;
            p[1] = inside ? 255 : 0;
            p[2] = inside ? 0 : 255;
            p[3] = 255;
        }

    RecordingFrameSink sink;
    SetShellFrameSink(&sink);
    PresentFrameToScreen();
    SetShellFrameSink(nullptr);
    // Channels of 0 and 1 convert to exactly 0 and 255, so no rounding tolerance is needed here.
    EXPECT_TRUE(ImagesEqual(sink.LastFrame(), expected, "scissored-clear"));
    // One present must give one hash; the assertion also guards the index on the next line.
    ASSERT_EQ(1u, sink.Hashes().size());
    EXPECT_EQ(HashFrame(expected), sink.Hashes()[0]);

    const std::string path = TestTempDir() + "/scissored-clear.png";
    ASSERT_TRUE(WritePNG(path, sink.LastFrame()));
    FrameImage read;
    ASSERT_TRUE(ReadPNG(path, read));
    EXPECT_TRUE(ImagesEqual(read, expected, "scissored-clear-png"));
    std::remove(path.c_str());
}

// A texture made in the master context must be visible in a context of its sharegroup and unknown
// in one created without it. The GL calls act on whichever context is current, so each check first
// switches context.
TEST_F(GLESOnMesa, ContextsOfOneSharegroupShareObjects)
{
    EAGLContext* master = GetCurrentNativeContext();
    ASSERT_NE(nullptr, master);
    auto member = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3, master->Sharegroup());
    auto stranger = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(nullptr, member);
    ASSERT_NE(nullptr, stranger);
    EXPECT_EQ(master->Sharegroup(), member->Sharegroup());

    SetGLLibraryForLevel(4);
    auto genTextures = reinterpret_cast<PFNGLGENTEXTURESPROC>(GetGLProcAddress("glGenTextures"));
    auto bindTexture = reinterpret_cast<PFNGLBINDTEXTUREPROC>(GetGLProcAddress("glBindTexture"));
    auto isTexture = reinterpret_cast<PFNGLISTEXTUREPROC>(GetGLProcAddress("glIsTexture"));
    auto deleteTextures = reinterpret_cast<PFNGLDELETETEXTURESPROC>(GetGLProcAddress("glDeleteTextures"));
    auto finish = reinterpret_cast<PFNGLFINISHPROC>(GetGLProcAddress("glFinish"));
    ASSERT_TRUE(genTextures && bindTexture && isTexture && deleteTextures && finish);

    GLuint texture = 0;
    genTextures(1, &texture);
    // glGenTextures only reserves a name; the first bind creates the object, and until then
    // glIsTexture returns false even in this context.
    bindTexture(GL_TEXTURE_2D, texture);
    bindTexture(GL_TEXTURE_2D, 0);
    // The commands are completed here so that the other context sees the finished object.
    finish();

    ASSERT_TRUE(EAGLContext::SetCurrentContext(member.get()));
    EXPECT_EQ(member.get(), GetCurrentNativeContext());
    EXPECT_TRUE(isTexture(texture));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(stranger.get()));
    EXPECT_FALSE(isTexture(texture));

    // The master has to be current again before the delete, which acts on the current context, and
    // before member and stranger are destroyed at the end of the scope.
    ASSERT_TRUE(MakeMasterContextCurrent());
    EXPECT_EQ(master, GetCurrentNativeContext());
    deleteTextures(1, &texture);
}

TEST_F(GLESOnMesa, ADesktopCoreContextServesTheDesktopLevels)
{
    auto desktop = EAGLContext::Create(kEAGLRenderingAPIDesktopCore);
    if (!desktop)
        GTEST_SKIP() << "no desktop core context here";
    // Initialize in the fixture passes on the current native context, so the desktop one must be
    // current by then.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(desktop.get()));
    GraphicsCaps caps;
    DispatchTableGLES table(caps);
    const int level = Initialize(table, 13);
    EXPECT_EQ(13, level);
    EXPECT_STREQ("glcore ", caps.gles.shaderPlatformTags[0]);
    EXPECT_TRUE(caps.isDesktop);
    // glPolygonMode belongs to desktop GL and not to core OpenGL ES, so a non-null pointer shows
    // that desktop entry points were loaded.
    EXPECT_NE(nullptr, table.api.glPolygonMode);
    // The context is detached before it is destroyed; then the library for level 4 is selected and
    // the master made current, so the desktop setup does not carry over into later tests.
    EAGLContext::SetCurrentContext(nullptr);
    desktop.reset();
    SetGLLibraryForLevel(4);
    ASSERT_TRUE(MakeMasterContextCurrent());
}
