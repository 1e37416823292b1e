/*
 * Runs the GLES dispatch table and its capability detection against a fake GL that records calls,
 * then checks which calls got through, their arguments and the state left behind. A test first
 * gives the fake its answers (strings, integers, extensions, errors), then runs detection, because
 * the table takes its decisions from the detected caps. Tests of caching and drawing start from a
 * fixture that has also reset the caches and cleared the recorded calls, so their counts begin at
 * zero. Console text is gathered in one global string through a hook, and the command line is
 * global as well, so both are set and put back by scoped objects.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Tests/Support/FakeGLES.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Sets the process-wide command line for one scope. The destructor goes back to an empty one, so
// switches such as -no-extensions cannot leak into the next case.
class ScopedArgv
{
public:
    explicit ScopedArgv(std::vector<const char*> argv) : m_Argv(std::move(argv))
    {
        // Reads the member, not the parameter, which has been moved from by now. An empty list
        // gives a count of 0.
        SetupArgv(int(m_Argv.size()), m_Argv.data());
    }
    ~ScopedArgv() { SetupArgv(0, nullptr); }

private:
    // Owns the pointer array for as long as the command line is set, so the address handed to
    // SetupArgv stays valid until the destructor replaces it.
    std::vector<const char*> m_Argv;
};

// Shared by all collectors and by the hook, which is a plain function and has no object to write
// into.
std::string gConsoleText;
bool CollectConsole(int, const char* format, va_list args)
{
    // vsnprintf cuts a message at 4095 characters plus the terminator. A longer one loses its tail
    // but does not overrun the buffer.
    char buffer[4096];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    gConsoleText += buffer;
    return false;
}

// Redirects console output into gConsoleText and restores the earlier hook on destruction, so
// collectors may be nested. They share the text, though: constructing an inner one wipes what the
// outer one has gathered.
class ScopedConsoleCollector
{
public:
    ScopedConsoleCollector() : m_Previous(GetConsoleHook())
    {
        gConsoleText.clear();
        SetConsoleHook(&CollectConsole);
    }
    ~ScopedConsoleCollector() { SetConsoleHook(m_Previous); }
    const std::string& Text() const { return gConsoleText; }

private:
    ConsoleHook m_Previous;
};

// A table over the fake, detected as the given context.
struct GLESFixture
{
    // Declaration order matters here: the table is built on caps and the fake on the table, so
    // caps must come first and fake last. The table keeps looking at this same caps object, which
    // is why tests can change a flag after detection and see the next call behave differently.
    GraphicsCaps caps;
    DispatchTableGLES table{caps};
    FakeGLES fake{table};

    // Runs detection for the requested level and returns the level it settled on. DetectCaps
    // changes its level argument: 13 asked on a 4.1 context comes back as 9. The fake's answers
    // must be in place before this call.
    int Detect(int requestedLevel)
    {
        ScopedConsoleCollector quiet;
        caps.gles.level = requestedLevel;
        int level = requestedLevel;
        DetectCaps(table, caps, level);
        // Has to follow detection, since the translation depends on what the caps report, for
        // example which label interface is in use.
        table.BuildTranslationTables();
        return level;
    }
};

// Arguments of the calls to one function, as integers.
std::vector<std::vector<long long>> ArgsOf(const FakeGLES& fake, const char* name)
{
    std::vector<std::vector<long long>> result;
    for (const FakeGLES::Call& call : fake.CallsTo(name))
    {
        std::vector<long long> args;
        // The fake stores arguments as doubles. The cast drops any fraction, so a float argument
        // of 0.5 would read as 0 here; enums, names and sizes come through exactly.
        for (double a : call.args)
            args.push_back((long long)a);
        result.push_back(args);
    }
    return result;
}

// One driver as detection sees it, plus the checks on the result. The requested level and the
// context's version are separate, so a case can ask for more than the context offers.
struct DetectionCase
{
    const char* what;
    int requestedLevel;
    int major, minor;
    const char* version;
    const char* renderer;
    std::vector<std::string> extensions;
    std::vector<const char*> argv;
    // Replaces single answers of the typical set, such as a GL_MAX_SAMPLES of 0.
    std::vector<std::pair<GLenum, GLint>> integers;
    // Gets the level after detection, which may be lower than requestedLevel.
    std::function<void(const GraphicsCaps&, int level)> check;
};
}  // namespace

TEST(CapabilityDetectionGLES, CasesOfTheDriverTable)
{
    // Levels as these cases use them: 1 is ES 2.0, 2 is ES 3.0, 4 is ES 3.2, 9 is desktop 4.1 and
    // 13 is desktop 4.5.
    const std::vector<DetectionCase> cases = {
        {"ES 3.0 asked on a 2.0 context runs at level 1", 2, 2, 0, "OpenGL ES 2.0 Test", "Test", {}, {}, {},
         [](const GraphicsCaps& caps, int level) {
             EXPECT_EQ(1, level);
             // The lowered level must be written back to the caps too, not just returned, because
             // the table decides by caps.gles.level from then on.
             EXPECT_EQ(1, caps.gles.level);
             EXPECT_STREQ("gles ", caps.gles.shaderPlatformTags[0]);
         }},
        {"desktop 4.5 asked on a 4.1 context runs at level 9", 13, 4, 1, "4.1 Core", "Test", {}, {}, {},
         [](const GraphicsCaps& caps, int level) {
             EXPECT_EQ(9, level);
             EXPECT_EQ("OpenGL 4.1 Core", caps.fixedVersionString);
             EXPECT_STREQ("glcore ", caps.gles.shaderPlatformTags[0]);
             // The context's version as two digits, 4.1 giving 41, and not the 4.5 that was asked
             // for.
             EXPECT_EQ(41, caps.shaderLevel);
         }},
        {"force-clamped keeps extension formats off but still asks the always-asked ones", 2, 3, 0,
         "OpenGL ES 3.0 Mesa", "Test",
         {"GL_EXT_texture_compression_s3tc", "GL_AMD_compressed_ATC_texture", "GL_IMG_texture_compression_pvrtc",
          "GL_EXT_texture_filter_anisotropic", "GL_ARB_sparse_texture", "GL_EXT_shadow_samplers",
          "GL_EXT_debug_label", "GL_NV_sRGB_formats"},
         {"player", "-force-clamped"},
         {{GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16}},
         [](const GraphicsCaps& caps, int) {
             EXPECT_TRUE(caps.gles.isForceClamped);
             // The extension is in the list, so only the -force-clamped switch can turn this off.
             // The same holds for the formats below.
             EXPECT_FALSE(caps.hasS3TCCompression);
             EXPECT_FALSE(caps.supportsTextureFormat[35]);  // ATC
             EXPECT_FALSE(caps.supportsTextureFormat[30]);  // PVRTC
             // Stays off although the driver lists the extension and also reports a maximum of 16.
             EXPECT_FALSE(caps.hasAnisoFilter);
             EXPECT_EQ(0, caps.hasSparseTextures);
             EXPECT_TRUE(caps.hasShadowSamplers);
             EXPECT_TRUE(caps.hasNativeShadowMap);
             // These two extensions are still looked up under -force-clamped. With -no-extensions
             // the same label extension is reported as absent.
             EXPECT_TRUE(caps.gles.hasDebugLabel);
             EXPECT_TRUE(caps.gles.hasSRGBCompressedS3TC);
             // Found in the version string, the one answer of this case that contains the name.
             EXPECT_EQ("Mesa", caps.driverLibraryString);
         }},
        {"Adreno (TM) 205 at level 1 is a legacy ES 2.0 GPU, and PowerVR whatever the string", 1, 0, 0,
         "OpenGL ES 2.0", "Adreno (TM) 205", {}, {}, {},
         [](const GraphicsCaps& caps, int) {
             EXPECT_TRUE(caps.gles.isAdrenoGpu);
             EXPECT_TRUE(caps.gles.isES2Gpu);
             // No shadow sampler extension: shadow maps are plain depth.
             EXPECT_FALSE(caps.hasShadowSamplers);
             EXPECT_FALSE(caps.hasNativeShadowMap);
             EXPECT_TRUE(caps.gles.isPvrGpu);
             EXPECT_TRUE(caps.gles.isPvrOrMaliGpu);
         }},
        {"0 samples turns multisampled targets off", 2, 3, 0, "OpenGL ES 3.0", "Test", {}, {},
         {{GL_MAX_SAMPLES, 0}},
         [](const GraphicsCaps& caps, int) {
             EXPECT_FALSE(caps.hasMultiSampleRT);
             // The count is held at 1 at least, so a driver answer of 0 does not reach code that
             // works with maxSamples.
             EXPECT_EQ(1, caps.gles.maxSamples);
         }},
        {"16 attachments and 16 attributes are clamped", 4, 3, 2, "OpenGL ES 3.2", "Test", {}, {},
         {{GL_MAX_COLOR_ATTACHMENTS, 16}, {GL_MAX_VERTEX_ATTRIBS, 16}},
         [](const GraphicsCaps& caps, int) {
             // The driver's 16 is cut to 8 colour targets, and its 16 attributes to 11 on the next
             // line.
             EXPECT_EQ(8, caps.maxMRTs);
             EXPECT_EQ(11, caps.gles.maxAttributes);
             EXPECT_EQ(4, caps.gles.maxSamples);
         }},
        {"level 1 without an NPOT extension is restricted", 1, 0, 0, "OpenGL ES 2.0", "Test", {}, {}, {},
         [](const GraphicsCaps& caps, int) {
             // In these caps 1 stands for restricted support of non-power-of-two sizes and 2 for
             // full support, as the next case shows.
             EXPECT_EQ(1, caps.npot);
             EXPECT_EQ(1, caps.npotRT);
         }},
        {"level 1 with the NPOT extension is full", 1, 0, 0, "OpenGL ES 2.0", "Test", {"GL_OES_texture_npot"}, {},
         {}, [](const GraphicsCaps& caps, int) { EXPECT_EQ(2, caps.npot); }},
        {"ES 3.0 renders into the mips of 2D, cube and 3D textures", 2, 3, 0, "OpenGL ES 3.0", "Test", {}, {}, {},
         [](const GraphicsCaps& caps, int) {
             EXPECT_TRUE(caps.hasMipMappedRenderTexture);
             EXPECT_TRUE(caps.hasCubeRenderTextureMips);
             EXPECT_TRUE(caps.has3DRenderTextureMips);
         }},
        {"level 1 renders into mips only with the extension", 1, 0, 0, "OpenGL ES 2.0", "Test", {}, {}, {},
         [](const GraphicsCaps& caps, int) {
             EXPECT_FALSE(caps.hasMipMappedRenderTexture);
             EXPECT_FALSE(caps.hasCubeRenderTextureMips);
             EXPECT_FALSE(caps.has3DRenderTextureMips);
         }},
        {"level 1 with the mip extension, without 3D textures", 1, 0, 0, "OpenGL ES 2.0", "Test",
         {"GL_OES_fbo_render_mipmap"}, {}, {},
         [](const GraphicsCaps& caps, int) {
             EXPECT_TRUE(caps.hasMipMappedRenderTexture);
             EXPECT_TRUE(caps.hasCubeRenderTextureMips);
             // The mip extension opens 2D and cube targets only; 3D needs 3D textures, which this
             // level 1 context lacks.
             EXPECT_FALSE(caps.has3DRenderTextureMips);
         }},
        {"no-extensions answers false for every name", 2, 3, 0, "OpenGL ES 3.0", "Test",
         {"GL_EXT_debug_label", "GL_EXT_texture_filter_anisotropic", "GL_EXT_shadow_samplers"},
         {"player", "-no-extensions"},
         {{GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16}},
         [](const GraphicsCaps& caps, int) {
             EXPECT_FALSE(caps.gles.hasDebugLabel);
             EXPECT_FALSE(caps.hasAnisoFilter);
             // Core at ES 3.0 whatever the list says.
             EXPECT_TRUE(caps.hasShadowSamplers);
         }},
    };

    for (const DetectionCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Must exist before Detect runs, since detection reads the switches, and must outlive it.
        ScopedArgv argv(c.argv);
        GLESFixture f;
        // The typical answers go in first and the case's own on top. The other way round they
        // could overwrite the renderer, extensions and integers of the case.
        SetTypicalAnswersGLES(f.fake, c.major, c.minor, c.version);
        f.fake.strings[GL_RENDERER] = c.renderer;
        f.fake.extensions = c.extensions;
        for (const auto& [pname, value] : c.integers)
            f.fake.integers[pname] = value;
        const int level = f.Detect(c.requestedLevel);
        c.check(f.caps, level);
    }
}

TEST(CapabilityDetectionGLES, LogsTheStringsAndReportsAnEmptyExtensionList)
{
    GLESFixture f;
    SetTypicalAnswersGLES(f.fake, 3, 2, "OpenGL ES 3.2 Mesa 22.3.6");
    f.fake.strings[GL_RENDERER] = "Soft";
    ScopedConsoleCollector console;
    int level = 4;
    // Called directly and not through Detect, which would put a collector of its own in place of
    // this one.
    DetectCaps(f.table, f.caps, level);
    // The text is searched as one piece, so the order of the lines, their padding and the failure
    // message right after the GLES line are all fixed by this check. The failure comes from the
    // fake having no extensions to list.
    EXPECT_NE(std::string::npos, console.Text().find("Renderer: Soft\nVendor:   Test Vendor\n"
                                                     "Version:  OpenGL ES 3.2 Mesa 22.3.6\nGLES:     3\n"
                                                     "glGetString(GL_EXTENSIONS) - failure"));
}

TEST(HasExtensionGLES, MatchesWholeNamesInTheSingleStringOfES2)
{
    GLESFixture f;
    // Level 1 makes the lookup read the single space-separated string instead of the indexed list,
    // so no detection is needed here.
    f.caps.gles.level = 1;
    // The longer name stands first on purpose for the search: "GL_EXT_sRGB" is a prefix of
    // "GL_EXT_sRGB_write_control", so a lookup that gave up at this first partial hit would miss
    // the real entry at the end.
    f.fake.extensionString = "GL_EXT_sRGB_write_control GL_OES_depth24 GL_EXT_sRGB";
    EXPECT_TRUE(f.table.HasExtension("GL_EXT_sRGB"));
    EXPECT_TRUE(f.table.HasExtension("GL_OES_depth24"));
    // A prefix of a listed name must not match, and neither must a tail such as "sRGB".
    EXPECT_FALSE(f.table.HasExtension("GL_OES_depth"));
    EXPECT_FALSE(f.table.HasExtension("sRGB"));
}

namespace
{
// An ES 3.2 context with its caches reset.
struct ResetFixture : GLESFixture
{
    ResetFixture()
    {
        SetTypicalAnswersGLES(fake, 3, 2, "OpenGL ES 3.2");
        Detect(4);
        // Puts the caches into a known state with nothing owned by a host. The calls made by
        // detection and by the reset are then dropped, so that a Count of 1 means one call from
        // the test itself.
        table.ResetState(GLContextOwnerGLES{});
        fake.ClearCalls();
    }
};
}  // namespace

TEST(DispatchTableGLES, RepeatedBindsReachGLOnceAndAgainAfterAReset)
{
    ResetFixture f;
    f.table.BindBuffer(7, kGLBufferArray);
    f.table.BindBuffer(7, kGLBufferArray);
    EXPECT_EQ(1, f.fake.Count("glBindBuffer"));
    // Without the Mali flag every bind goes to the copy-write target.
    EXPECT_EQ((std::vector<long long>{GL_COPY_WRITE_BUFFER, 7}), ArgsOf(f.fake, "glBindBuffer")[0]);

    f.table.ResetState(GLContextOwnerGLES{});
    // Drops the binds the reset made itself. If the cache still held buffer 7 after the reset, the
    // bind below would be skipped and the count would be 0.
    f.fake.ClearCalls();
    f.table.BindBuffer(7, kGLBufferArray);
    EXPECT_EQ(1, f.fake.Count("glBindBuffer"));
}

// The shell's framebuffer stays bound whether or not draw and read have
// targets of their own.
TEST(DispatchTableGLES, AResetKeepsTheOwnersFramebufferBound)
{
    for (const auto& [major, shared] : {std::pair{2, true}, {3, false}})
    {
        GLESFixture f;
        SetTypicalAnswersGLES(f.fake, major, 0, major == 2 ? "OpenGL ES 2.0" : "OpenGL ES 3.0");
        // Level 1 has one framebuffer binding for both draw and read, while level 2 has two
        // separate ones.
        f.Detect(major == 2 ? 1 : 2);
        GLContextOwnerGLES owner;
        owner.defaultFramebuffer = 9;
        f.fake.ClearCalls();
        f.table.ResetState(owner);
        EXPECT_EQ(9u, f.table.GetBoundFramebuffer(0)) << major;
        const auto binds = ArgsOf(f.fake, "glBindFramebuffer");
        ASSERT_FALSE(binds.empty()) << major;
        // With a shared target there is one bind, of the owner's 9. With separate targets there
        // are two, and the last one binds 0, so draw keeps 9 without read taking it over.
        EXPECT_EQ(shared ? 9 : 0, binds.back()[1]) << major;
        EXPECT_EQ(shared ? 1u : 2u, binds.size()) << major;
    }
}

// Indirect draws of both ES 3.1 levels refuse vertex array object 0.
TEST(DispatchTableGLES, AResetBindsTheOwnersVertexArrayOnES31AndDesktopLevels)
{
    for (const auto& [level, binds] : {std::pair{2, false}, {3, true}, {4, true}, {6, true}})
    {
        ResetFixture f;
        // Overrides the detected level. ResetState looks at the caps when it is called, so no new
        // detection is needed to try another level.
        f.caps.gles.level = level;
        GLContextOwnerGLES owner;
        owner.defaultVertexArray = 5;
        f.table.ResetState(owner);
        EXPECT_EQ(binds ? std::vector<std::vector<long long>>{{5}} : std::vector<std::vector<long long>>{},
                  ArgsOf(f.fake, "glBindVertexArray"))
            << level;
    }
}

TEST(DispatchTableGLES, DeletingABufferUnbindsEveryCachedBindingFirst)
{
    ResetFixture f;
    // The table reports changed bindings by setting bits in this mask, which the caller owns and
    // must keep alive while the table uses it.
    std::uint32_t dirty = 0;
    f.table.SetDeviceDirtyMask(&dirty);
    f.table.BindUniformBufferBase(5, 9);
    f.table.BindElementArrayBuffer(9);
    f.fake.ClearCalls();
    // Clears the bits set by the binds above, so the 7 expected below (the three lowest bits)
    // comes from the delete alone.
    dirty = 0;

    GLuint name = 9;
    f.table.DeleteBufferObject(name);
    // The caller's variable is overwritten as well, so the dead name cannot be used again by
    // accident.
    EXPECT_EQ(kGLInvalidName, name);
    EXPECT_EQ(7u, dirty);
    std::vector<std::string> order;
    for (const FakeGLES::Call& call : f.fake.Calls())
        order.push_back(call.name);
    // The unbinds must come before the delete. If a cache kept name 9, a later buffer that GL
    // gives the same name would look bound already, and its bind would be skipped.
    EXPECT_EQ((std::vector<std::string>{"glBindBuffer", "glBindBufferBase", "glDeleteBuffers"}), order);
    EXPECT_EQ((std::vector<long long>{GL_ELEMENT_ARRAY_BUFFER, 0}), ArgsOf(f.fake, "glBindBuffer")[0]);
    EXPECT_EQ((std::vector<long long>{GL_UNIFORM_BUFFER, 5, 0}), ArgsOf(f.fake, "glBindBufferBase")[0]);

    // The name may come back from GL: binding it again reaches GL.
    f.fake.ClearCalls();
    f.table.BindElementArrayBuffer(9);
    f.table.BindUniformBufferBase(5, 9);
    EXPECT_EQ(1, f.fake.Count("glBindBuffer"));
    EXPECT_EQ(1, f.fake.Count("glBindBufferBase"));
}

TEST(DispatchTableGLES, MultisampledDownscaleWithoutScaledBlitsResolvesThroughTheIntermediate)
{
    ResetFixture f;
    ASSERT_FALSE(f.caps.gles.hasMultisampleBlitScaled);
    // Makes the source look multisampled. GL does not allow a plain blit to scale while it
    // resolves, so the work has to be split in two.
    f.fake.integers[GL_SAMPLES] = 4;
    f.table.BlitFramebuffer(3, 0, 4, 5, GLRectGLES{0, 0, 512, 512}, GLRectGLES{0, 0, 256, 256}, 0);
    const auto blits = ArgsOf(f.fake, "glBlitFramebuffer");
    ASSERT_EQ(2u, blits.size());
    // First the samples are resolved at full size, 512 to 512, with nearest filtering. Then the
    // single-sampled copy is scaled from 512 to 256 with linear filtering.
    EXPECT_EQ((std::vector<long long>{0, 0, 512, 512, 0, 0, 512, 512, GL_COLOR_BUFFER_BIT, GL_NEAREST}), blits[0]);
    EXPECT_EQ((std::vector<long long>{0, 0, 512, 512, 0, 0, 256, 256, GL_COLOR_BUFFER_BIT, GL_LINEAR}), blits[1]);
    // The previous bindings are back.
    EXPECT_EQ(0u, f.table.GetBoundFramebuffer(0));
    EXPECT_EQ(0u, f.table.GetBoundFramebuffer(1));

    f.fake.ClearCalls();
    // A source without samples can be scaled directly, so a single blit is enough and the
    // intermediate is left out.
    f.fake.integers[GL_SAMPLES] = 0;
    f.table.BlitFramebuffer(3, 0, 4, 5, GLRectGLES{0, 0, 512, 512}, GLRectGLES{0, 0, 256, 256}, 0);
    ASSERT_EQ(1, f.fake.Count("glBlitFramebuffer"));
    // Argument 9 is the filter, after eight rectangle coordinates and the buffer mask.
    EXPECT_EQ(GL_LINEAR, ArgsOf(f.fake, "glBlitFramebuffer")[0][9]);
}

TEST(DispatchTableGLES, CreateTextureKeepsLevelsAboveTheFormatsMinimumSize)
{
    ResetFixture f;
    // Returns the number of levels kept out of the 9 requested. With a 4x4 minimum the sizes 256,
    // 128, 64, 32, 16, 8 and 4 remain, which is 7. Format 3 has no such limit and keeps all 9,
    // while a 16x16 minimum stops at 5.
    EXPECT_EQ(7, f.table.CreateTexture(1, 2, 34, 9, 256, 256, 1));  // block-compressed: smallest 4x4
    EXPECT_EQ(9, f.table.CreateTexture(2, 2, 3, 9, 256, 256, 1));
    EXPECT_EQ(5, f.table.CreateTexture(3, 2, 40, 9, 256, 256, 1));  // two-bit PVRTC: smallest 16x16
    // A texture that is already at the minimum size still keeps its one level.
    EXPECT_EQ(1, f.table.CreateTexture(4, 2, 34, 1, 4, 4, 1));
}

TEST(ShaderChecksGLES, AFailedFragmentShaderPrintsItsSourceAndStage)
{
    ResetFixture f;
    // A non-zero log length is what leads to the source and the log being printed; the next test
    // covers a failure without one.
    f.fake.shaderParameters = {{GL_COMPILE_STATUS, 0},
                               {GL_INFO_LOG_LENGTH, 32},
                               {GL_SHADER_SOURCE_LENGTH, 64},
                               {GL_SHADER_TYPE, GL_FRAGMENT_SHADER}};
    f.fake.shaderInfoLog = "0:2(1): error: syntax error";
    // The leading newline must not show up as a blank line: the expected text has "void main()"
    // directly under the header.
    f.fake.shaderSource = "\nvoid main()\n{\n  oops\n}";
    ScopedConsoleCollector console;
    GLuint shader = 12;
    EXPECT_FALSE(f.table.CheckShader(shader));
    EXPECT_EQ(kGLInvalidName, shader);
    EXPECT_EQ(1, f.fake.Count("glDeleteShader"));
    EXPECT_NE(std::string::npos, console.Text().find("-------- Shader compilation failed\nvoid main()\n{\n  oops\n}\n"
                                                     "-------- failed compiling:\nfragment evaluation shader\n"
                                                     "0:2(1): error: syntax error\n"));
}

TEST(ShaderChecksGLES, AFailureWithoutInfoLogOnlyLogsAndDeletes)
{
    ResetFixture f;
    ScopedLogCapture capture;
    // No shader parameters are set, so the fake's answers amount to a failed compile without a
    // log.
    GLuint shader = 12;
    EXPECT_FALSE(f.table.CheckShader(shader));
    EXPECT_EQ((std::vector<std::string>{"GLSL compilation failed, no infolog provided"}), capture.GetMessages());
    EXPECT_EQ(1, f.fake.Count("glDeleteShader"));
}

TEST(ShaderChecksGLES, AFailedLinkOfTheProgramInUseLeavesProgramZero)
{
    ResetFixture f;
    // Makes program 5 current and cached. GL keeps a deleted program alive while it is in use, so
    // a failed check has to switch to program 0, in GL and in the cache.
    f.table.UseProgram(5, false);
    f.fake.programParameters = {{GL_LINK_STATUS, 0}, {GL_INFO_LOG_LENGTH, 8}};
    f.fake.programInfoLog = "bad";
    ScopedLogCapture capture;
    GLuint program = 5;
    EXPECT_FALSE(f.table.CheckProgram(program));
    EXPECT_EQ(kGLInvalidName, program);
    EXPECT_EQ(0u, f.table.CurrentProgram());
    // The first recorded call is the UseProgram(5) above, so the last one is looked at.
    EXPECT_EQ((std::vector<long long>{0}), ArgsOf(f.fake, "glUseProgram").back());
    EXPECT_TRUE(capture.Contains("-------- GLSL link error: bad"));
}

TEST(ShaderChecksGLES, AnIncompleteFramebufferKeepsThePreviousDrawBinding)
{
    ResetFixture f;
    // GL reports the status of a bound framebuffer, so checking 8 disturbs the draw binding. The
    // cached binding must be 3 again afterwards, also when the check fails.
    f.table.BindFramebuffer(0, 3);
    f.fake.framebufferStatus = GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
    EXPECT_FALSE(f.table.CheckFramebuffer(8));
    EXPECT_EQ(3u, f.table.GetBoundFramebuffer(0));
}

TEST(ErrorsGLES, EachErrorIsOneEntryAndTheTwelfthStaysQueued)
{
    ResetFixture f;
    {
        ScopedLogCapture capture;
        f.fake.errors = {GL_INVALID_ENUM, GL_INVALID_VALUE};
        CheckErrorsGLES(f.table, "OPENGL NATIVE PLUG-IN ERROR", "file.cpp", 3);
        EXPECT_EQ((std::vector<std::string>{
                      "OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range",
                      "OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_VALUE: Numeric argument out of range"}),
                  capture.GetMessages());
    }
    ScopedLogCapture capture;
    ScopedConsoleCollector console;
    f.fake.errors.assign(12, GL_OUT_OF_MEMORY);
    // Marks the last error, so the test can tell that this very one is left in the queue.
    f.fake.errors.back() = 0x9999;
    CheckErrorsGLES(f.table, nullptr, "file.cpp", 3);
    const auto entries = capture.GetEntries();
    // Of 12 queued errors 11 are read and logged; passing 10 then prints the stop message and ends
    // the loop. The limit matters because a context that keeps returning errors would otherwise
    // hold the loop forever.
    ASSERT_EQ(11u, entries.size());
    // With a null prefix the message starts at the error name, without a leading ": ".
    EXPECT_EQ("GL_OUT_OF_MEMORY: Not enough memory left to execute command", entries[0].message);
    EXPECT_EQ(LogType::Assert, entries[0].type);
    EXPECT_NE(std::string::npos, console.Text().find("GLES: error count exceeds 10, stop reporting errors\n"));
    ASSERT_EQ(1u, f.fake.errors.size());
    EXPECT_EQ(0x9999u, f.fake.errors.front());
}

TEST(ObjectLabelsGLES, UseTheCoreDebugInterfaceElseTheLabelExtension)
{
    ResetFixture f;
    f.table.ObjectLabel(8, 21, "Albedo");
    ASSERT_EQ(1, f.fake.Count("glObjectLabel"));
    std::vector<long long> args = ArgsOf(f.fake, "glObjectLabel")[0];
    args.resize(3);  // the text's address last
    // A negative length: the text is zero-terminated (0 would be empty).
    EXPECT_EQ((std::vector<long long>{GL_TEXTURE, 21, -1}), args);

    // Takes the core entry point away so that the extension is the only way left.
    f.table.api.glObjectLabel = nullptr;
    f.caps.gles.hasDebugLabel = true;
    // Needed after the change: the extension has its own enums for object types, so a buffer must
    // now translate to GL_BUFFER_OBJECT_EXT.
    f.table.BuildTranslationTables();
    f.table.ObjectLabel(0, 4, "Vertices");
    ASSERT_EQ(1, f.fake.Count("glLabelObjectEXT"));
    EXPECT_EQ(GL_BUFFER_OBJECT_EXT, ArgsOf(f.fake, "glLabelObjectEXT")[0][0]);

    // The flag is read on each label call, so this takes effect without rebuilding the tables.
    // With neither interface the call does nothing and the count stays at 1.
    f.caps.gles.hasDebugLabel = false;
    f.table.ObjectLabel(0, 4, "Vertices");
    EXPECT_EQ(1, f.fake.Count("glLabelObjectEXT"));
}

TEST(DispatchTableGLES, AnIdenticalAttributeSetupIsSkippedAndTessellationDrawsPatches)
{
    ResetFixture f;
    f.table.EnableVertexAttrib(0, 4, 1, 4, 2, 16, 8);
    f.table.EnableVertexAttrib(0, 4, 1, 4, 2, 16, 8);
    EXPECT_EQ(1, f.fake.Count("glEnableVertexAttribArray"));
    ASSERT_EQ(1, f.fake.Count("glVertexAttribPointer"));
    EXPECT_EQ((std::vector<long long>{0, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, 8}),
              ArgsOf(f.fake, "glVertexAttribPointer")[0]);
    // Same location, buffer, stride and offset as before, but an integer format, so the setup must
    // go out again and through the integer variant of the pointer call.
    f.table.EnableVertexAttrib(0, 4, 2, 4, 4, 16, 8);
    EXPECT_EQ(1, f.fake.Count("glVertexAttribIPointer"));

    // The second argument says that the program tessellates. The draw then replaces its own
    // topology with patches, until a program without the flag is used.
    f.table.UseProgram(3, true);
    f.table.DrawArrays(0, 0, 3, 1);
    f.table.UseProgram(4, false);
    f.table.DrawArrays(0, 0, 3, 1);
    const auto draws = ArgsOf(f.fake, "glDrawArrays");
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(GL_PATCHES, draws[0][0]);
    EXPECT_EQ(GL_TRIANGLES, draws[1][0]);
}

// The attribute generation lets a draw skip its setup while it holds: every
// change GL sees moves it on, and a buffer an attribute read is let go on
// delete, so a new buffer of that name is pointed at again.
TEST(DispatchTableGLES, TheAttributeGenerationMovesWithEveryAttributeChangeGLSees)
{
    ResetFixture f;
    std::uint64_t generation = f.table.AttributeGeneration();
    // Compares with the generation seen last and makes the current one the new baseline, so each
    // check covers just the calls since the one before it.
    auto moved = [&] {
        const std::uint64_t now = f.table.AttributeGeneration();
        const bool changed = now != generation;
        generation = now;
        return changed;
    };
    f.table.EnableVertexAttrib(0, 4, 0, 3, 0, 20, 0);
    EXPECT_TRUE(moved()) << "first setup";
    f.table.EnableVertexAttrib(0, 4, 0, 3, 0, 20, 0);
    // Bit 0 keeps location 0. No other location is enabled yet, so there is nothing to disable and
    // the generation must stay.
    f.table.DisableVertexAttribsExcept(1u, 8);
    EXPECT_FALSE(moved()) << "nothing reached GL";
    f.table.EnableVertexAttrib(0, 4, 0, 3, 0, 20, 12);
    EXPECT_TRUE(moved()) << "new offset";
    f.table.EnableVertexAttrib(1, 4, 1, 4, 2, 20, 12);
    EXPECT_TRUE(moved()) << "another location enabled";
    f.table.DisableVertexAttribsExcept(1u, 8);
    EXPECT_TRUE(moved()) << "a location disabled";
    f.table.BindVertexArray(7);
    EXPECT_TRUE(moved()) << "another vertex array";

    GLuint other = 5;
    // Both enabled setups above read buffer 4, so deleting 5 must not force the attributes to be
    // set up again.
    f.table.DeleteBufferObject(other);
    EXPECT_FALSE(moved()) << "no attribute read buffer 5";
    f.fake.ClearCalls();
    GLuint name = 4;
    f.table.DeleteBufferObject(name);
    EXPECT_TRUE(moved()) << "the attribute's buffer deleted";
    // Identical to the last setup of location 0. It must still reach GL, because the delete
    // dropped buffer 4 from the cached attribute.
    f.table.EnableVertexAttrib(0, 4, 0, 3, 0, 20, 12);
    EXPECT_EQ(1, f.fake.Count("glVertexAttribPointer")) << "the reused name is pointed at again";
    EXPECT_TRUE(moved());

    f.table.ResetState(GLContextOwnerGLES{});
    EXPECT_TRUE(moved()) << "reset";
}

TEST(DispatchTableGLES, ShadowComparisonIsSetOnES3WithoutTheExtensionString)
{
    ResetFixture f;
    ASSERT_TRUE(f.caps.hasShadowSamplers);
    f.table.SetSamplerState(2, 1, 1, 0, true, 0, 0.0f, 0);
    std::vector<std::vector<long long>> compare;
    // Keeps just the filter and comparison parameters, where args[1] is the parameter name. Other
    // sampler parameters may change freely, but the relative order of these three is part of the
    // check.
    for (const auto& args : ArgsOf(f.fake, "glTexParameteri"))
        if (args[1] == GL_TEXTURE_COMPARE_MODE || args[1] == GL_TEXTURE_COMPARE_FUNC ||
            args[1] == GL_TEXTURE_MIN_FILTER)
            compare.push_back(args);
    EXPECT_EQ((std::vector<std::vector<long long>>{{GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST},
                                                   {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE},
                                                   {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL}}),
              compare);
}

TEST(DispatchTableGLES, IndexedDrawsPickTheVariantTheCapsAllow)
{
    struct Case
    {
        int baseVertex, instances;
        bool baseVertexDraws, instancing;
        const char* function;
    };
    // Three instances without instancing support end up as one plain draw.
    const Case cases[] = {
        {0, 1, true, true, "glDrawElements"},
        {5, 1, true, true, "glDrawElementsBaseVertex"},
        {5, 3, true, true, "glDrawElementsInstancedBaseVertex"},
        {0, 3, true, true, "glDrawElementsInstanced"},
        // Without base-vertex draws the caller has offset the attributes.
        {5, 1, false, true, "glDrawElements"},
        {5, 3, false, true, "glDrawElementsInstanced"},
        {0, 3, true, false, "glDrawElements"},
    };
    for (const Case& c : cases)
    {
        ResetFixture f;
        f.caps.gles.hasDrawBaseVertex = c.baseVertexDraws;
        f.caps.hasInstancing = c.instancing;
        f.table.DrawElements(0, 24, 6, c.baseVertex, c.instances);
        // Each fixture starts with no recorded calls, so this also rules out any extra state call
        // around the draw.
        ASSERT_EQ(1u, f.fake.Calls().size()) << c.function;
        const FakeGLES::Call& call = f.fake.Calls()[0];
        EXPECT_EQ(c.function, call.name);
        // Mode, count, type and index offset lead the arguments in all four variants. Instance
        // count and base vertex come after them and are not compared here.
        EXPECT_EQ((std::vector<double>{GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 24}),
                  std::vector<double>(call.args.begin(), call.args.begin() + 4))
            << c.function;
    }
    ResetFixture f;
    f.table.UseProgram(3, true);
    f.table.DrawElements(0, 0, 3, 0, 1);
    EXPECT_EQ(GL_PATCHES, ArgsOf(f.fake, "glDrawElements")[0][0]);
}

TEST(DispatchTableGLES, FeedbackDrawsAreBracketedAndIndirectDrawsTakeTheOffset)
{
    ResetFixture f;
    f.table.DrawTransformFeedback(5, 9);
    f.table.DrawArraysIndirect(0, 32);
    std::vector<std::string> names;
    for (const FakeGLES::Call& call : f.fake.Calls())
        names.push_back(call.name);
    // The draw must lie between begin and end, or nothing is captured. The indirect draw
    // afterwards is not bracketed.
    EXPECT_EQ((std::vector<std::string>{"glBeginTransformFeedback", "glDrawArrays", "glEndTransformFeedback",
                                        "glDrawArraysIndirect"}),
              names);
    EXPECT_EQ((std::vector<long long>{GL_POINTS}), ArgsOf(f.fake, "glBeginTransformFeedback")[0]);
    EXPECT_EQ((std::vector<long long>{GL_POINTS, 0, 9}), ArgsOf(f.fake, "glDrawArrays")[0]);
    EXPECT_EQ((std::vector<long long>{GL_TRIANGLES, 32}), ArgsOf(f.fake, "glDrawArraysIndirect")[0]);
}

TEST(DispatchTableGLES, AStencilStateReachesGLOncePerRecordAndReferenceAndAgainAfterAReset)
{
    ResetFixture f;
    StencilStateGLES state;
    state.sourceState.stencilEnable = 1;
    state.sourceState.readMask = 0x0F;
    state.sourceState.writeMask = 0xF0;
    state.sourceState.stencilFuncFront = 3;  // equal
    state.sourceState.stencilPassOpFront = 2;  // replace
    state.sourceState.stencilFailOpFront = 0;  // keep
    state.sourceState.stencilZFailOpFront = 1;  // zero
    state.sourceState.stencilFuncBack = 0;  // off: always
    // Fills in the GL enums from sourceState. It has to run after the fields are set and before
    // the state is applied.
    DispatchTableGLES::TranslateDepthStencilState(state);

    f.table.ApplyStencilState(&state, 7);
    f.table.ApplyStencilState(&state, 7);
    EXPECT_EQ(1, f.fake.Count("glStencilMask"));
    // The read mask and the reference go to both faces, each with its own function.
    EXPECT_EQ((std::vector<std::vector<long long>>{{GL_FRONT, GL_EQUAL, 7, 0x0F}, {GL_BACK, GL_ALWAYS, 7, 0x0F}}),
              ArgsOf(f.fake, "glStencilFuncSeparate"));
    // GL takes the operations as stencil fail, depth fail, pass, which differs from the order in
    // which the fields are set above.
    EXPECT_EQ((std::vector<long long>{GL_FRONT, GL_KEEP, GL_ZERO, GL_REPLACE}),
              ArgsOf(f.fake, "glStencilOpSeparate")[0]);
    EXPECT_EQ((std::vector<long long>{0xF0}), ArgsOf(f.fake, "glStencilMask")[0]);
    EXPECT_EQ((std::vector<long long>{GL_STENCIL_TEST}), ArgsOf(f.fake, "glEnable")[0]);

    // The same record with another reference counts as a new state, so the write mask is sent a
    // second time too.
    f.table.ApplyStencilState(&state, 8);
    EXPECT_EQ(2, f.fake.Count("glStencilMask"));
    f.table.ResetState(GLContextOwnerGLES{});
    f.fake.ClearCalls();
    f.table.ApplyStencilState(&state, 8);
    EXPECT_EQ(1, f.fake.Count("glStencilMask"));
}

TEST(DispatchTableGLES, BlendRecordsKnowWhetherTheirOperationsNeedMinMaxOrAdvancedBlending)
{
    struct Case
    {
        // kinds is a set of bits: 1 for min or max, 2 for an advanced mode, taken from the colour
        // and the alpha operation together. Colour 22 with alpha 3 gives 2 | 1 = 3.
        int op, opAlpha, kinds;
    };
    // 0 add, 3 min, 4 max, 21 to 35 the advanced modes.
    const Case cases[] = {{0, 0, 0}, {3, 0, 1}, {0, 4, 1}, {21, 0, 2}, {0, 35, 2}, {22, 3, 3}};
    for (const Case& c : cases)
    {
        BlendStateGLES state;
        state.sourceState.blendOp = std::uint8_t(c.op);
        state.sourceState.blendOpAlpha = std::uint8_t(c.opAlpha);
        state.sourceState.srcBlend = 5;
        state.sourceState.dstBlend = 10;
        DispatchTableGLES::TranslateBlendState(state);
        EXPECT_EQ(c.kinds, state.operationKinds) << c.op << " " << c.opAlpha;
        EXPECT_EQ(GLTables::BlendFactor(5), state.srcFactor);
        EXPECT_EQ(GLTables::BlendFactor(10), state.dstFactor);
    }
}

TEST(DispatchTableGLES, ObjectHelpersIgnoreEmptyNamesAndLinkComputePrograms)
{
    ResetFixture f;
    // Both 0 and kGLInvalidName count as no object, so of the three deletes below one reaches GL.
    GLuint none = 0, sentinel = kGLInvalidName, renderbuffer = 12;
    f.table.DeleteRenderbuffer(none);
    f.table.DeleteRenderbuffer(sentinel);
    f.table.DeleteRenderbuffer(renderbuffer);
    EXPECT_EQ(1, f.fake.Count("glDeleteRenderbuffers"));
    // A deleted renderbuffer's name becomes 0, whereas a deleted buffer's becomes kGLInvalidName.
    EXPECT_EQ(0u, renderbuffer);

    f.fake.ClearCalls();
    const GLuint program = f.table.CompileComputeProgramGL(40);
    std::vector<std::string> names;
    for (const FakeGLES::Call& call : f.fake.Calls())
        names.push_back(call.name);
    EXPECT_EQ((std::vector<std::string>{"glCreateProgram", "glAttachShader", "glLinkProgram"}), names);
    EXPECT_EQ((std::vector<long long>{program, 40}), ArgsOf(f.fake, "glAttachShader")[0]);

    f.fake.integers[GL_RED_BITS] = 5;
    f.fake.integers[GL_SAMPLES] = 4;
    // GL still answers 4 samples, but without multisampled targets the result must be 0. The flag
    // is read on each call, so setting it again below brings the 4 back.
    f.caps.hasMultiSampleRT = false;
    DispatchTableGLES::FramebufferBits bits = f.table.GetFramebufferBits();
    EXPECT_EQ(5, bits.red);
    EXPECT_EQ(0, bits.samples);
    f.caps.hasMultiSampleRT = true;
    EXPECT_EQ(4, f.table.GetFramebufferBits().samples);
}
