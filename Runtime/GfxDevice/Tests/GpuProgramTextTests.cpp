/*
 * Checks the helpers that cut sections out of shader source, recognise array parameter names and
 * map vertex semantics to channels, and then the binding table in ChannelAssignments. The first
 * three run through tables of inputs with exact expected results; the last drives one object
 * through a sequence of binds, lookups and a clear. The tests share no state.
 */
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GpuProgramText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The result joins the bodies of all matching blocks, and the remainder joins the text outside
// them, with the #ifdef and #endif markers dropped from both.
TEST(GpuProgramText, ExtractSection)
{
    struct Case
    {
        const char* name;
        const char* section;
        const char* source;
        const char* body;
        const char* remainder;
    };
    // White space after the name belongs to the body. In "every block is taken" the two bodies
    // "\na\n" and "\tb\n" join to "\na\n\tb\n", and "\nmid\n" is left over.
    const Case kCases[] = {
        {"stages around common text", "VERTEX",
         "common\n#ifdef VERTEX\nvs\n#endif\n#ifdef FRAGMENT\nfs\n#endif\n", "\nvs\n",
         "common\n\n#ifdef FRAGMENT\nfs\n#endif\n"},
        {"a longer name is skipped", "VERTEX", "#ifdef VERTEXLIGHT\nx\n#endif\n#ifdef VERTEX\ny\n#endif", "\ny\n",
         "#ifdef VERTEXLIGHT\nx\n#endif\n"},
        {"nested blocks stay in the body", "VERTEX",
         "#ifdef VERTEX\na\n#if FOO\nb\n#ifdef BAR\nc\n#endif\n#endif\nd\n#endif\nrest", "\na\n#if FOO\nb\n#ifdef BAR\nc\n#endif\n#endif\nd\n",
         "\nrest"},
        {"every block is taken", "VERTEX", "#ifdef VERTEX\na\n#endif\nmid\n#ifdef VERTEX\tb\n#endif", "\na\n\tb\n",
         "\nmid\n"},
        {"an unclosed block takes the rest", "VERTEX", "head\n#ifdef VERTEX\nabc #if x", "\nabc #if x", "head\n"},
        {"no block", "VERTEX", "plain text", "", "plain text"},
        {"a name without white space after it", "VERTEX", "x #ifdef VERTEX", "", "x #ifdef VERTEX"},
        {"the prefix alone at the end", "VERTEX", "#ifdef ", "", "#ifdef "},
        {"an empty source", "VERTEX", "", "", ""},
        {"a name holding #endif does not close its block", "A\n#endif", "#ifdef A\n#endif\nb\n#endif\nrest", "\nb\n",
         "\nrest"},
        {"a name holding #if opens no nested block", "#ifX", "#ifdef #ifX\nb\n#endif\nrest", "\nb\n", "\nrest"},
    };
    for (const Case& c : kCases)
    {
        std::string remainder;
        EXPECT_EQ(ExtractSection(c.section, c.source, &remainder), c.body) << c.name;
        EXPECT_EQ(remainder, c.remainder) << c.name;
        // The remainder is optional: null is accepted and must not change the body.
        EXPECT_EQ(ExtractSection(c.section, c.source, nullptr), c.body) << c.name;
    }
}

// A name with text before a closing "[0]" is an array whatever its size, so "_Lights[0]" with size
// 0 counts. Any other name needs a size above 1: "_Lights" is an array with 4 but not with 1.
TEST(GpuProgramText, IsArrayParameterName)
{
    struct Case
    {
        const char* name;
        int arraySize;
        bool isArray;
        bool endsWithZeroIndex;
    };
    const Case kCases[] = {
        {"_Lights[0]", 0, true, true},
        {"a[0]", 1, true, true},
        {"[0]", 0, false, false},
        {"_Lights", 4, true, false},
        {"_Lights", 1, false, false},
        {"_Lights[1]", 0, false, false},
        {"", 0, false, false},
    };
    for (const Case& c : kCases)
    {
        // Starts as the opposite of the expected value, so a call that fails to write the flag is
        // caught, even when it returns false.
        bool endsWithZeroIndex = !c.endsWithZeroIndex;
        EXPECT_EQ(IsArrayParameterName(c.name, std::strlen(c.name), c.arraySize, endsWithZeroIndex), c.isArray)
            << c.name;
        EXPECT_EQ(endsWithZeroIndex, c.endsWithZeroIndex) << c.name;
    }
}

// Case does not matter, but the whole name must match, so "TANGENTS" gives -1. A texture
// coordinate without a digit is channel 3, digits 1 to 3 give 4 to 6, and digit 4 has no channel.
TEST(GpuProgramText, VertexSemanticToChannel)
{
    struct Case
    {
        const char* name;
        int channel;
    };
    const Case kCases[] = {
        {"VERTEX", 0},    {"Normal", 1},     {"color", 2},     {"TexCoord", 3},  {"TEXCOORD1", 4},
        {"texcoord2", 5}, {"TexCoord3", 6},  {"tangent", 7},   {"TEXCOORD4", -1}, {"TANGENTS", -1},
        {"", -1},         {"VERTEXVERTEXVERTEX", -1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(VertexSemanticToChannel(c.name), c.channel) << c.name;
    EXPECT_EQ(VertexSemanticToChannel(nullptr), -1);
}

TEST(GpuProgramText, ChannelAssignmentsBind)
{
    ChannelAssignments channels;
    EXPECT_EQ(channels.GetSourceChannel(0), -1);
    EXPECT_TRUE(channels.Bind(3, 5));
    // Target -1 is accepted: it marks source 7 as used but sets no target bit.
    EXPECT_TRUE(channels.Bind(7, -1));
    EXPECT_TRUE(channels.Bind(0, 27));
    // Targets run up to 27. A refused bind changes nothing, which is why bit 1 is missing from the
    // source mask below.
    EXPECT_FALSE(channels.Bind(1, 28));
    EXPECT_FALSE(channels.Bind(1, -2));
    EXPECT_EQ(channels.m_TargetMask, (1u << 5) | (1u << 27));
    EXPECT_EQ(channels.m_SourceMask, (1u << 3) | (1u << 7) | 1u);
    EXPECT_EQ(channels.GetSourceChannel(5), 3);
    EXPECT_EQ(channels.GetSourceChannel(27), 0);
    EXPECT_EQ(channels.GetSourceChannel(6), -1);
    // A target out of range reads as unbound.
    EXPECT_EQ(channels.GetSourceChannel(28), -1);
    channels.Clear();
    EXPECT_EQ(channels.m_TargetMask, 0u);
    EXPECT_EQ(channels.GetSourceChannel(5), -1);
}
} // namespace
