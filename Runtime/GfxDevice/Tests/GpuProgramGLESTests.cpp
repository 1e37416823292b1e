// GLSL program texts cut into stages and patched for the driver, and the
// attribute bindings a vertex text asks for (on the GL stand-in).

#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Runtime/GfxDevice/Tests/StateFixtureGLES.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Every stage found in the text gets the common part followed by its own section, never the
// section of another stage. Leading blanks of the text are dropped.
TEST(GpuProgramGLES, StagesAreCutFromOneTextWithTheCommonPartInFront)
{
    const GlslStagesGLES stages = SplitGlslStages("  uniform vec4 c;\n"
                                                  "#ifdef VERTEX\nvoid v() {}\n#endif\n"
                                                  "#ifdef FRAGMENT\nvoid f() {}\n#endif\n"
                                                  "#ifdef GEOMETRY\n\n#endif\n");
    // The newline after each "#endif" stays in the common part.
    EXPECT_EQ("uniform vec4 c;\n\n\n\n\nvoid v() {}", stages.vertex);
    EXPECT_EQ("uniform vec4 c;\n\n\n\n\nvoid f() {}", stages.fragment);
    // A section of one newline is absent.
    EXPECT_EQ("", stages.geometry);
    // Stages the text never mentions come back empty, without even the common part, so an empty
    // string means there is no such stage.
    EXPECT_EQ("", stages.hull);
    EXPECT_EQ("", stages.domain);

    const GlslStagesGLES hull = SplitGlslStages("common\n#ifdef HULL\nvoid h() {}\n#endif\n");
    // Three newlines: one ends the common line, one follows "#endif", and one comes from the end
    // of the "#ifdef HULL" line, which belongs to the section.
    EXPECT_EQ("common\n\n\nvoid h() {}", hull.hull);
}

TEST(GpuProgramGLES, PrecisionAndTheAdrenoDefineGoAfterTheVersionAndExtensionLines)
{
    // GLSL wants "#version" first and "#extension" before other code, so inserted lines must go
    // below both.
    const std::string text = "#version 300 es\n#extension GL_EXT_x : enable\nout vec4 c;\nvoid main() {}\n";
    GraphicsCaps caps;
    caps.gles.level = 2;
    caps.gles.hasHighpFloatInFragment = true;
    EXPECT_EQ("#version 300 es\n#extension GL_EXT_x : enable\nprecision highp float;\nout vec4 c;\nvoid main() {}\n",
              PatchFragmentText(text, caps));
    caps.gles.hasHighpFloatInFragment = false;
    caps.gles.isAdrenoGpu = true;
    EXPECT_EQ("#version 300 es\n#extension GL_EXT_x : enable\n#define ORVAN_ADRENO_ES3 1\n"
              "precision mediump float;\nout vec4 c;\nvoid main() {}\n",
              PatchFragmentText(text, caps));
    // The vertex text gets the define but no precision line: GLSL ES has a default float precision
    // for vertex shaders and none for fragment shaders.
    EXPECT_EQ("#version 300 es\n#extension GL_EXT_x : enable\n#define ORVAN_ADRENO_ES3 1\nout vec4 c;\nvoid main() {}\n",
              PatchVertexText(text, caps));

    // A text with its own precision, and desktop levels, get none.
    caps.gles.isAdrenoGpu = false;
    const std::string own = "precision mediump float;\nvoid main() {}";
    EXPECT_EQ(own, PatchFragmentText(own, caps));
    caps.gles.level = 6;
    EXPECT_EQ(text, PatchFragmentText(text, caps));
}

namespace
{
// (location, name) of every glBindAttribLocation the fake saw.
std::vector<std::pair<int, std::string>> BoundAttributes(const FakeGLES& fake)
{
    std::vector<std::pair<int, std::string>> bound;
    // Argument 0 is the program, 1 the location and 2 the name. The fake keeps the name as a plain
    // number, so the pointer must still be valid when it is turned back into a string here.
    for (const FakeGLES::Call& call : fake.CallsTo("glBindAttribLocation"))
        bound.emplace_back(int(call.args[1]),
                           reinterpret_cast<const char*>(static_cast<std::uintptr_t>(call.args[2])));
    return bound;
}
}  // namespace

TEST(GpuProgramGLES, AttributesBindByTheirNamesAndATangentNeedsTwoMentions)
{
    StateFixture f;
    f.caps.gles.maxAttributes = 11;
    ChannelAssignments channels;
    // The single mention of TANGENT, in the comment, is not enough, so source channel 7 stays out
    // of the mask.
    EXPECT_TRUE(BindAttributeLocations(f.table, "in vec4 in_POSITION0; in vec2 in_TEXCOORD0; // TANGENT", channels, 7));
    using Bound = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ((Bound{{0, "in_POSITION0"}, {3, "in_TEXCOORD0"}}), BoundAttributes(f.fake));
    EXPECT_EQ(0, channels.GetSourceChannel(0));
    EXPECT_EQ(3, channels.GetSourceChannel(4));
    EXPECT_EQ(0u, channels.m_SourceMask & (1u << 7));

    f.fake.ClearCalls();
    ChannelAssignments tangent;
    // The attribute's own name and the comment make two mentions. Location and channel differ
    // here: the tangent binds at 5 but reads source channel 7.
    EXPECT_TRUE(BindAttributeLocations(f.table, "in vec4 _glesTANGENT; // TANGENT", tangent, 7));
    EXPECT_EQ((Bound{{5, "_glesTANGENT"}}), BoundAttributes(f.fake));
    EXPECT_EQ(7, tangent.GetSourceChannel(6));

    // A row beyond the driver's attributes stops the binding.
    f.fake.ClearCalls();
    // With four attributes the valid locations are 0 to 3, and TEXCOORD0 alone already took 3
    // above.
    f.caps.gles.maxAttributes = 4;
    ChannelAssignments few;
    EXPECT_FALSE(BindAttributeLocations(f.table, "in vec4 in_TEXCOORD1;", few, 7));
    EXPECT_TRUE(BoundAttributes(f.fake).empty());
}
