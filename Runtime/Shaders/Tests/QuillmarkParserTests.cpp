// The Quillmark scanner as source to token dump, and the parser as source to
// a dump of the parsed records and the reported errors.

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/Tests/ParserShaderDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Fixture for tests that feed source text to the scanner or parser and compare dumped text. The
// graphics caps are global, so a copy is kept for the length of each test and written back
// afterwards; a test may therefore edit them freely without changing what the next one sees.
class QuillmarkParserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The callbacks run before the copy is taken, so the saved caps include whatever they may
        // have set up.
        RunInitCallbacks();
        m_SavedCaps = GetGraphicsCaps();
    }
    // gtest calls this even when an ASSERT has left the test body early, so edited caps are
    // restored on that path too.
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }

    // Scans the whole source and returns one dump line per token. The string behind errors is
    // replaced, not appended to, so one variable can serve several calls in a row; with null the
    // reports are dropped.
    static std::string Tokens(const std::string& source, std::string* errors = nullptr)
    {
        ShaderErrors sink;
        const std::string dump = DumpQuillmarkTokens(source.data(), source.size(), sink);
        if (errors != nullptr)
            *errors = DumpErrors(sink);
        return dump;
    }

    // The records' dump, or "failed"; errors receives the reports.
    static std::string Parse(const std::string& source, std::string* errors = nullptr, int renderer = 4)
    {
        ShaderErrors sink;
        // A null result means the source gave no shader and becomes the text "failed", so success
        // and failure can both be checked by comparing strings.
        std::unique_ptr<ParserShader> shader = ParseShader(source.data(), source.size(), renderer, sink);
        if (errors != nullptr)
            *errors = DumpErrors(sink);
        return shader ? DumpParserShader(*shader) : "failed";
    }

    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_F(QuillmarkParserTest, TheScannerTurnsSourcesIntoTokens)
{
    // Words match keywords in any case but only as a whole, so SubShader2 stays an identifier.
    // Numbers have no exponent form: "1e5" gives the number 1 and then the identifier e5. In
    // brackets, spaces, parentheses, commas and dots stay within one token, while a minus splits
    // the text into single tokens.
    struct Case
    {
        const char* name;
        const char* source;
        // What a word means depends on what came before it. After ZTest, Off leaves the comparison
        // words in force, so the first Less is a comparison; that uses them up, and the second
        // Less is an identifier. Likewise "one" is TSONE inside the braces after 2D and a blend
        // factor once they close. Colour masks add up as bits: RGB is 14 and A is 1, together the
        // 15 of a full mask.
        const char* tokens;
    } cases[] = {
        {"keyword case", "SubShader SUBSHADER subshader SubShader2",
         "1 SUBSHADER\n1 SUBSHADER\n1 SUBSHADER\n1 IDENTIFIER \"SubShader2\"\n"},
        {"numbers", "-.5 1. 1e5 12.25",
         "1 NUMBER -0.5\n1 NUMBER 1\n1 NUMBER 1\n1 IDENTIFIER \"e5\"\n1 NUMBER 12.25\n"},
        {"nested comments and CR LF", "/* a /* b */ c\r\n d */ x\r\ny", "2 IDENTIFIER \"x\"\n3 IDENTIFIER \"y\"\n"},
        {"line comment", "a // b c\nd", "1 IDENTIFIER \"a\"\n2 IDENTIFIER \"d\"\n"},
        {"string over lines", "\"one\ntwo\" x", "2 STRING \"one\ntwo\"\n2 IDENTIFIER \"x\"\n"},
        {"ZTest Off stays in the comparison set", "ZTest Off Less Less",
         "1 ZTEST\n1 OFF\n1 COMPARISON=2\n1 IDENTIFIER \"Less\"\n"},
        {"colour masks", "ColorMask RGB ColorMask a ColorMask 0",
         "1 COLORMASK\n1 COLORMASKWORD=14\n1 COLORMASK\n1 COLORMASKWORD=1\n1 COLORMASK\n1 COLORMASKWORD=0\n"},
        {"channels", "Bind \"v\", texcoord Bind \"w\", TEXCOORD0 Bind \"x\", Attr15",
         "1 BIND\n1 STRING \"v\"\n1 ','\n1 CHANNEL=3\n1 BIND\n1 STRING \"w\"\n1 ','\n1 CHANNEL=4\n"
         "1 BIND\n1 STRING \"x\"\n1 ','\n1 CHANNEL=27\n"},
        {"bracketed with spaces", "[_Tex (Scale), x.y]", "1 BRACKETED \"_Tex (Scale), x.y\"\n"},
        {"bracketed with a minus", "[_A-B]", "1 '['\n1 IDENTIFIER \"_A\"\n1 '-'\n1 IDENTIFIER \"B\"\n1 ']'\n"},
        {"constant factors", "Blend One OneMinusConstantColor", "1 BLEND\n1 BLENDFACTOR=1\n1 BLENDFACTOR=0\n"},
        {"texture stage words end at the brace", "2D { one } one",
         "1 TEXDIM=2\n1 '{'\n1 TSONE\n1 '}'\n1 BLENDFACTOR=1\n"},
        {"line directive", "#LINE 40\nx", "40 IDENTIFIER \"x\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tokens, Tokens(c.source)) << c.name;
}

// Tokens scanned before an error are kept. An unclosed comment is reported on the line where the
// input ends, here 2, not where it opened. A #warning without text stops the scan, so y is
// missing, whereas an #error with text is reported in its own words and scanning goes on to y.
TEST_F(QuillmarkParserTest, CommentAndDirectiveErrorsEndTheTokens)
{
    std::string errors;
    EXPECT_EQ("1 IDENTIFIER \"x\"\n", Tokens("x /* never\n closed", &errors));
    EXPECT_EQ("error 2 Parse error: Block comment not closed (EOF in comment)\n", errors);
    EXPECT_EQ("1 IDENTIFIER \"x\"\n", Tokens("x #warning   \ny", &errors));
    EXPECT_EQ("error 1 Parse error: #warning not terminated\n", errors);
    EXPECT_EQ("1 IDENTIFIER \"x\"\n1 IDENTIFIER \"y\"\n", Tokens("x #error something bad\ny", &errors));
    EXPECT_EQ("error 1 something bad\n", errors);
    // The input ending inside a line directive ends the tokens there.
    EXPECT_EQ("1 IDENTIFIER \"x\"\n", Tokens("x #LINE 7 "));
    EXPECT_EQ("", Tokens("// c\n#LINE "));
}

TEST_F(QuillmarkParserTest, ALineDirectivePlacesTheNextError)
{
    std::string errors;
    EXPECT_EQ("failed", Parse("Shader \"a\" {\n#LINE 40\n}}", &errors));
    EXPECT_EQ("error 40 Parse error: syntax error\n", errors);
    EXPECT_EQ("failed", Parse("Shader \"a\" {\n#LINE 40\n\n}}", &errors));
    EXPECT_EQ("error 41 Parse error: syntax error\n", errors);
}

// Expected dumps also pin the defaults of a pass that sets nothing: cull=2, ztest=4, zwrite=1,
// blend=1,0,1,0, mask=15. State set in a subshader is the starting point of its passes: after
// "Cull Off" the first pass overrides it with Front (cull=1) and the second, silent about it,
// keeps cull=0. A two-factor Blend also fills the alpha pair (5,10,5,10), while "One One, Zero
// One" sets it apart (1,1,0,1).
TEST_F(QuillmarkParserTest, SourcesParseIntoRecords)
{
    struct Case
    {
        const char* name;
        // In the byte-order mark row the hex escape ends at the S of Shader because S is no hex
        // digit. A word starting with A to F in that place would be read as part of the escape.
        std::string source;
        // For a repeated tag within one block the last value wins (RenderType B), but an enclosing
        // category beats the subshader (Queue stays Geometry). Pass and grab pass names are
        // upper-cased, the UsePass path is not. A three-part colour gets alpha 1, and a range
        // stores its value and then its limits: Range(0, 10) = 3 becomes (3,0,10,0).
        const char* dump;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBFShader \"Bom\" { SubShader { Pass { } } }",
         "shader \"Bom\"\nsubshader lod=0 tags={}\n pass \"\" tags={} cull=2 ztest=4 zwrite=1 alphatest=0/0 "
         "blend=1,0,1,0 mask=15\n"},
        {"category tags win over the subshader's",
         "Shader \"T\" { Category { Tags { \"Queue\" = \"Geometry\" } SubShader { Tags { \"Queue\" = \"Overlay\" "
         "\"RenderType\" = \"A\" \"RenderType\" = \"B\" } LOD 200 Pass { Name \"base\" } } } Fallback \"Diffuse\" }",
         "shader \"T\" fallback \"Diffuse\"\nsubshader lod=200 tags={QUEUE:Geometry,RenderType:B}\n pass \"BASE\" "
         "tags={QUEUE:Geometry,RenderType:B} cull=2 ztest=4 zwrite=1 alphatest=0/0 blend=1,0,1,0 mask=15\n"},
        {"state commands",
         "Shader \"S\" { SubShader { Cull Off ZTest Off Pass { Cull Front ZTest LEqual ZWrite [_ZWrite] "
         "AlphaTest On 0.5 Blend SrcAlpha OneMinusSrcAlpha ColorMask RGB } Pass { ZTest On AlphaTest Greater "
         "[_Cutoff] Blend One One, Zero One } UsePass \"Other/BASE\" GrabPass { Name \"g\" \"_Grabbed\" } } }",
         "shader \"S\"\nsubshader lod=0 tags={}\n pass \"\" tags={} cull=1 ztest=4 zwrite=[_ZWrite] "
         "alphatest=4/0.5 blend=5,10,5,10 mask=14\n pass \"\" tags={} cull=0 ztest=4 zwrite=1 "
         "alphatest=5/[_Cutoff] blend=1,1,0,1 mask=15\n usepass \"Other/BASE\"\n grabpass \"G\" texture "
         "\"_Grabbed\" tags={}\n"},
        {"properties",
         "Shader \"P\" { Properties { [HDR] [sRGB] [MyDrawer(1)] _Color (\"Color\", Color) = (1, 0.5, 0) "
         "_V (\"V\", Float) = (1, 2, 3, 4) _F (\"F\", Float) = 2 _R (\"R\", Range(0, 10)) = 3 "
         "[NoScaleOffset] _Tex (\"Tex\", 2D) = \"white\" { TexGen SphereMap } } Fallback Off }",
         "shader \"P\" fallback off\nproperty _Color \"Color\" type=0 flags=48 default=(1,0.5,0,1) [MyDrawer(1)]\n"
         "property _V \"V\" type=1 flags=0 default=(1,2,3,4)\nproperty _F \"F\" type=2 flags=0 default=(2,0,0,0)\n"
         "property _R \"R\" type=3 flags=0 default=(3,0,10,0)\nproperty _Tex \"Tex\" type=4 flags=4 "
         "default=(0,0,0,0) texture \"white\" dim=2\n"},
    };
    for (const Case& c : cases)
    {
        // The reports are not compared here; they are printed on a mismatch, so that a dump of
        // "failed" comes with its reason.
        std::string errors;
        EXPECT_EQ(c.dump, Parse(c.source, &errors)) << c.name << "\n" << errors;
    }
}

TEST_F(QuillmarkParserTest, ReportsOfTheParse)
{
    struct Case
    {
        const char* name;
        std::string source;
        const char* errors;
    } cases[] = {
        {"a subshader without a pass", "Shader \"E\" { SubShader { } }", "error 1 Parse error: syntax error\n"},
        {"vp twice",
         "Shader \"E\" { SubShader { Pass { Program \"vp\" { SubProgram { \"a\" } } Program \"vp\" { SubProgram { "
         "\"b\" } } } } }",
         "error 1 Shader program of type 'vp' already exists\n"},
        {"unknown program type", "Shader \"E\" { SubShader { Pass { Program \"xp\" { SubProgram { \"a\" } } } } }",
         "error 1 Shader program had errors\n"},
        {"binding vertex to normal",
         "Shader \"E\" { SubShader { Pass { BindChannels { Bind \"vertex\", normal Bind \"normal\", normal } } } }",
         "error 0 Invalid channel binding (0 to 2)\n"},
        {"texture matrix", "Shader \"E\" { SubShader { Pass { SetTexture [_A] { Matrix [_M] combine texture +- "
                           "previous } } } }",
         "warning 1 Fixed function texture matrix '_M' used; they don't do anything now\n"
         "warning 1 Support for SetTexture combiner +- has been removed\n"},
    };
    for (const Case& c : cases)
    {
        std::string errors;
        // The returned dump is ignored on purpose: these rows are about the reports, whether or
        // not a shader came out.
        Parse(c.source, &errors);
        EXPECT_EQ(c.errors, errors) << c.name;
    }
}

// A subprogram is kept only when its name suits the renderer, the platform tags and the hardware
// tier. Of the three vertex subprograms, "d3d11 " has the wrong platform and "hw_tier02" the wrong
// tier, which leaves the one in the middle.
TEST_F(QuillmarkParserTest, SubProgramsAreFilteredForTheDevice)
{
    // The trailing space is part of the tag: the filter table below expects "gles3 " to match and
    // "gles3" not to.
    GetGraphicsCaps().gles.shaderPlatformTags[0] = "gles3 ";
    GetGraphicsCaps().gles.shaderPlatformTagCount = 1;
    // Tiers count from 0 here and from 1 in the names, so tier 0 goes with hw_tier01.
    GetGraphicsCaps().activeTier = 0;
    const std::string source =
        "Shader \"F\" { SubShader { Pass { Program \"vp\" { SubProgram \"d3d11 \" { \"x\" } SubProgram \"gles3 \" { "
        "Keywords { \"FOG_ON\" } Bind \"vertex\" Vertex ConstBuffer \"Globals\" 32 Vector 0 [_Color] "
        "Matrix 16 [_M] SetTexture 0 [_MainTex] 2D 1 \"code\" } SubProgram \"gles3 hw_tier02 \" { \"y\" } } "
        "Program \"fp\" { SubProgram \"gles3 \" { \"f\" } } } } }";
    ShaderErrors errors;
    std::unique_ptr<ParserShader> shader = ParseShader(source.data(), source.size(), 11, errors);
    ASSERT_NE(nullptr, shader) << DumpErrors(errors);
    EXPECT_EQ("", DumpErrors(errors));
    // The cast is unchecked; it holds because the only entry in this source is a plain Pass block,
    // not a UsePass or GrabPass.
    const auto& pass = static_cast<const Quillmark::ParserPass&>(*shader->subShaders[0]->passes[0]);
    // Programs are indexed by stage, 1 for "vp" and 2 for "fp". The sizes are asserted before an
    // element is read.
    ASSERT_EQ(1u, pass.programs[1].size());
    ASSERT_EQ(1u, pass.programs[2].size());
    const ParserSubProgram& vertex = *pass.programs[1][0];
    EXPECT_EQ("code", std::string(vertex.m_Code.begin(), vertex.m_Code.end()));
    EXPECT_EQ(0, vertex.m_Channels.m_SourceMap[0]);
    ASSERT_EQ(1u, vertex.m_ConstantBuffers.size());
    // The vector and matrix listed after ConstBuffer "Globals" 32 belong to that buffer, hence one
    // of each in it.
    EXPECT_EQ(32, vertex.m_ConstantBuffers[0].m_Size);
    EXPECT_EQ(1u, vertex.m_ConstantBuffers[0].m_VectorParams.size());
    EXPECT_EQ(1u, vertex.m_ConstantBuffers[0].m_MatrixParams.size());
    ASSERT_EQ(1u, vertex.m_TextureParams.size());
    // In "SetTexture 0 [_MainTex] 2D 1" the last number is the sampler index, and 2D gives
    // dimension 2.
    EXPECT_EQ(1, vertex.m_TextureParams[0].m_SamplerIndex);
    EXPECT_EQ(2, vertex.m_TextureParams[0].m_Dimension);
    EXPECT_FALSE(vertex.m_KeywordSet.IsEmpty());

    // Calls the filter directly, with the caps set at the top of the test still in force. Renderer
    // 16 accepts a name that contains no known tag at all.
    struct Filter
    {
        int renderer;
        const char* name;
        bool kept;
    } filters[] = {
        {2, "d3d11 ", true}, {2, "gles3 ", false}, {11, "gles3 ", true}, {11, "gles3", false},
        {11, "metal ", false}, {16, "anything", true}, {11, "gles3 hw_tier01 ", true},
        {11, "gles3 hw_tier03 ", false},
    };
    for (const Filter& f : filters)
        EXPECT_EQ(f.kept, SubProgramMatchesDevice(f.renderer, f.name)) << f.renderer << " " << f.name;
}
