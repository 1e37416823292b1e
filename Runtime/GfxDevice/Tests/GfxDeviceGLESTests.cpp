/*
 * Feeds scripted driver answers to the OpenGL ES capability code and checks what it concludes. The
 * detection tests build caps, a dispatch table on those caps and a fake driver on that table, then
 * run detection, build the translation tables and probe the render texture formats, in that order.
 * The results are read from caps at the end. Two further tests need no driver: one maps renderer
 * and shell API to a context level, the other reads channel information from format rows.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Tests/StateFixtureGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <gtest/gtest.h>

#include <string>

TEST(GfxDeviceGLES, RendererAndShellApiGiveTheContextLevel)
{
    // For the ES 3.x renderer, API 2 gives level 1, 3 gives 2, and 5 or 6 gives 4; the values 1
    // and 0 also end at 4. The ES 2.0 renderer stays at level 1 even with API 3, and Metal gets 0.
    struct Case
    {
        int renderer, api, level;
    } cases[] = {
        {kGfxRendererOpenGLES3x, 2, 1}, {kGfxRendererOpenGLES3x, 3, 2}, {kGfxRendererOpenGLES3x, 5, 4},
        {kGfxRendererOpenGLES3x, 6, 4}, {kGfxRendererOpenGLES3x, 1, 4}, {kGfxRendererOpenGLES3x, 0, 4},
        {kGfxRendererOpenGLES20, 3, 1}, {kGfxRendererOpenGLCore, 3, 13}, {kGfxRendererMetal, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.level, RequestedContextLevel(c.renderer, c.api)) << c.renderer << " " << c.api;
    EXPECT_EQ(" <OpenGL ES 3.0 (no extensions)>", ContextLevelName(2, true));
    EXPECT_EQ(" <OpenGL 2.1 (deprecated)>", ContextLevelName(5, true));
    EXPECT_EQ(" <OpenGL 4.5>", ContextLevelName(13, false));
}

TEST(GfxDeviceGLES, ALevelOneContextNeverReportsTheIntegerFormats)
{
    for (int level : {1, 4})
    {
        GraphicsCaps caps;
        DispatchTableGLES table{caps};
        FakeGLES fake{table};
        SetTypicalAnswersGLES(fake, level == 1 ? 2 : 3, level == 1 ? 0 : 2, level == 1 ? "OpenGL ES 2.0 Test" : "OpenGL ES 3.2 Test");
        // Level 1 is offered two-channel textures and float colour buffers by extension, which
        // shows that these do not bring formats 17 to 19 with them. Level 4 keeps the extensions
        // from the typical answers.
        if (level == 1)
            fake.extensionString = "GL_EXT_texture_rg GL_EXT_color_buffer_float GL_OES_depth_texture";
        // The console hook is global, so the previous one is put back right after detection;
        // otherwise later tests would stay silent too.
        ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&QuietConsoleGLES);
        int detected = level;
        caps.gles.level = level;
        DetectCaps(table, caps, detected);
        SetConsoleHook(previous);
        table.BuildTranslationTables();
        // The format checks below compare against the level the loop asked for, so they mean
        // something only if detection kept it.
        ASSERT_EQ(level, caps.gles.level);
        ProbeRenderTextureFormatsGLES(table, caps);
        for (int format : {17, 18, 19})
            EXPECT_EQ(level != 1, caps.supportsRenderTextureFormat[format]) << level << " " << format;
        EXPECT_FALSE(caps.supportsRenderTextureFormat[10]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[16]);
    }
}

// Deferred shading needs four colour targets at once and a sampled depth;
// the light pre-pass only the depth.
TEST(GfxDeviceGLES, TheLightingLoopsFollowTheColourTargetsAndTheDepthTexture)
{
    // The rows isolate one condition at a time. ES 3.0 with three attachments loses deferred
    // shading but keeps the pre-pass. ES 2.0 with eight attachments still lacks it until the
    // draw-buffers extension is listed, and without a depth texture both loops are off.
    struct Case
    {
        int major, minor;
        const char* extensions;
        int colourAttachments;
        bool prePass, deferred;
    } cases[] = {
        {3, 2, "", 8, true, true},
        {3, 0, "", 4, true, true},
        {3, 0, "", 3, true, false},
        {2, 0, "GL_OES_depth_texture", 8, true, false},
        {2, 0, "GL_OES_depth_texture WEBGL_draw_buffers", 4, true, true},
        {2, 0, "WEBGL_draw_buffers", 8, false, false},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        DispatchTableGLES table{caps};
        FakeGLES fake{table};
        const std::string version = "OpenGL ES " + std::to_string(c.major) + "." + std::to_string(c.minor) + " Test";
        SetTypicalAnswersGLES(fake, c.major, c.minor, version.c_str());
        // The row's own values go on top of the typical answers, so they have to be set after
        // them.
        fake.extensionString = c.extensions;
        fake.integers[GL_MAX_COLOR_ATTACHMENTS] = c.colourAttachments;
        ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&QuietConsoleGLES);
        int level = c.major == 2 ? 1 : 4;
        caps.gles.level = level;
        DetectCaps(table, caps, level);
        SetConsoleHook(previous);
        table.BuildTranslationTables();
        ProbeRenderTextureFormatsGLES(table, caps);
        EXPECT_EQ(c.prePass, caps.hasPrePassRenderLoop) << version << " " << c.extensions << " " << c.colourAttachments;
        EXPECT_EQ(c.deferred, caps.hasDeferredShading) << version << " " << c.extensions << " " << c.colourAttachments;
    }
}

TEST(GfxDeviceGLES, FormatRowsDescribeTheirChannels)
{
    struct Case
    {
        // The channel count covers colour without alpha: GL_RGBA gives 3 with alpha set, GL_ALPHA
        // gives 0 with alpha set. GL_LUMINANCE is reported as not described, and its outputs are
        // then not looked at.
        GLenum format;
        bool described;
        int channels;
        bool alpha;
    } cases[] = {
        {GL_DEPTH_STENCIL, true, 0, false}, {GL_RGB_INTEGER, true, 3, false}, {GL_RGBA, true, 3, true},
        {GL_RG, true, 2, false},            {GL_RED_INTEGER, true, 1, false}, {GL_ALPHA, true, 0, true},
        {GL_LUMINANCE, false, 0, false},
    };
    for (const Case& c : cases)
    {
        GLFormatRow row{0, c.format, 0, 0, 0, 0};
        // Starts at -1 so that a described row with no colour channels, such as depth-stencil,
        // passes only if the function really writes 0.
        int channels = -1;
        bool alpha = false;
        ASSERT_EQ(c.described, GetFormatChannelBits(row, channels, alpha)) << c.format;
        if (c.described)
        {
            EXPECT_EQ(c.channels, channels) << c.format;
            EXPECT_EQ(c.alpha, alpha) << c.format;
        }
    }
}
