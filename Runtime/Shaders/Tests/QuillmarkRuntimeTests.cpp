// The runtime shader's records: queue strings, pass removal, fallbacks, the
// subshader choice by render path and LOD, and tags.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
// A file-level string, because the hook is a plain function pointer and has no object to write
// into. SetUp empties it, so a test sees only its own messages.
std::string s_Console;
bool CollectConsole(int, const char* format, va_list args)
{
    // vsnprintf cuts a message at 511 characters, so the text a test searches for has to lie
    // within that length.
    char buffer[512];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_Console += buffer;
    return true;
}

class QuillmarkRuntimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunInitCallbacks();
        // The first runtime shader would reset a limit set before it.
        InitGlobalMaximumLOD();
        // This is the name the expected messages quote, as in "Shader 'Test/Shader': ...".
        SetCurrentShaderName("Test/Shader");
        s_Console.clear();
        m_PreviousHook = GetConsoleHook();
        SetConsoleHook(&CollectConsole);
    }
    void TearDown() override
    {
        SetConsoleHook(m_PreviousHook);
        // The fallback test installs hooks that reach a shader on its own stack. Empty hooks keep
        // later tests from calling them after that shader is gone.
        SetShaderAssetHooks(ShaderAssetHooks{});
        SetGlobalMaximumLOD(INT_MAX);
    }

    // The passes are handed over: nothing is released here, and a pass shared by two subshaders is
    // later expected to count exactly 2 references. A pass that is never put in a subshader must
    // be released by its test.
    static Quillmark::SubShader* MakeSubShader(std::initializer_list<Quillmark::Pass*> passes, int lod = 0)
    {
        auto* subShader = Quillmark::NewShaderRecord<Quillmark::SubShader>();
        for (Quillmark::Pass* pass : passes)
            subShader->AddPass(pass);
        subShader->m_LOD = lod;
        return subShader;
    }

    ConsoleHook m_PreviousHook = nullptr;
    ScopedLogCapture m_Log;
};
} // namespace

TEST(ParseShaderQueue, NamesWithOffsets)
{
    // The offset is added to the named queue's base, so "transparent-100" gives 3000 - 100 = 2900.
    // Case is ignored and a space may stand before the number, but a leading space, trailing
    // letters or empty text fail the parse.
    struct Case
    {
        const char* text;
        bool parsed;
        int value;
    } cases[] = {
        {"Geometry", true, 2000},    {"Geometry+1", true, 2001}, {"transparent-100", true, 2900},
        {" Overlay", false, 0},      {"GeometryX", false, 0},    {"Geometry 5", true, 2005},
        {"background", true, 1000},  {"AlphaTest+50", true, 2500}, {"", false, 0},
    };
    for (const Case& c : cases)
    {
        int value = 0;
        EXPECT_EQ(c.parsed, ParseShaderQueue(c.text, value)) << c.text;
        // The value is compared only after a successful parse; what a failed one leaves in it is
        // not part of this test.
        if (c.parsed)
        {
            EXPECT_EQ(c.value, value) << c.text;
        }
    }
}

TEST(ShaderErrors, IdenticalRecordsAreKeptOnceAndOnlyKeptOnesSurvive)
{
    ShaderErrors errors;
    errors.AddError("a", 3, true, false);
    errors.AddError("a", 3, true, false);
    // This record differs in its last two arguments: false makes it count as an error, and true
    // lets it outlive RemoveNonKept.
    errors.AddError("b", 4, false, true);
    EXPECT_EQ(2u, errors.GetRecords().size());
    EXPECT_TRUE(errors.HasErrors());
    errors.RemoveNonKept();
    ASSERT_EQ(1u, errors.GetRecords().size());
    EXPECT_EQ("b", errors.GetRecords().begin()->message);
    errors.Clear();
    // With true as the third argument the record does not count as an error, so HasErrors must be
    // false again once Clear has dropped "b".
    errors.AddError("w", 1, true, false);
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(QuillmarkRuntimeTest, AnUnsupportedForwardAddPassTakesItsRenderPathButNotTheShadowCaster)
{
    // The shadow caster comes last, so its index changes when passes go.
    Quillmark::SubShader* reordered = MakeSubShader({
        MakePass({{"LightMode", "ForwardBase"}}),
        MakePass({{"LightMode", "ForwardAdd"}}, false, "ADD"),
        MakePass({{"LightMode", "ShadowCaster"}}),
    });
    // Set by hand to the shadow caster's place in the list, the third pass. Once the two forward
    // passes are gone it must read 0, or it would point past the single pass left.
    reordered->m_ShadowCasterPass = 2;
    // The result is true because the subshader stays usable. The add pass was built without
    // programs, and its removal takes the working ForwardBase pass with it, so three passes become
    // one.
    ASSERT_TRUE(reordered->RemoveUnsupportedPasses());
    ASSERT_EQ(1, reordered->GetPassCount());
    EXPECT_EQ(Quillmark::kLightModeShadowCaster, reordered->GetPass(0)->GetLightMode());
    EXPECT_EQ(0, reordered->m_ShadowCasterPass);
    EXPECT_NE(std::string::npos,
              s_Console.find("Unsupported: 'Test/Shader' - Pass 'ADD' has no vertex shader")) << s_Console;
    // No RuntimeShader took this subshader over, so the test deletes it itself.
    Quillmark::DeleteShaderRecord(reordered);
}

TEST_F(QuillmarkRuntimeTest, AnUnsupportedPassWithoutLightModeDropsItsSubShaderAndTheFallbackServes)
{
    Quillmark::RuntimeShader fallback;
    fallback.AddSubShader(MakeSubShader({MakePass({{"LightMode", "Vertex"}}, true, "FALLBACK")}));
    // The hooks are lambdas without captures, so they cannot hold the local fallback; a static
    // pointer can be named inside them.
    static Quillmark::RuntimeShader* s_Fallback;
    s_Fallback = &fallback;
    ShaderAssetHooks hooks;
    // The cast only carries the pointer through the Shader* type. The getRuntimeShader hook casts
    // it back before it is used as a runtime shader.
    hooks.findShaderRecordingDependency = [](const char* name, dynamic_array<std::int32_t>*, bool) -> Shader* {
        return std::string(name) == "Fallback" ? reinterpret_cast<Shader*>(s_Fallback) : nullptr;
    };
    hooks.getRuntimeShader = [](Shader* shader) { return reinterpret_cast<Quillmark::RuntimeShader*>(shader); };
    SetShaderAssetHooks(hooks);

    Quillmark::RuntimeShader shader;
    // The first pass has neither programs nor a LightMode, so the whole subshader goes, including
    // its second, working pass.
    shader.AddSubShader(MakeSubShader({MakePass({}, false, "BROKEN"), MakePass({})}));
    shader.m_FallbackName = "Fallback";
    shader.m_Dependencies.emplace_back("BaseShader", "Missing");
    // The fallback's subshader is appended behind the shader's own one, which is still present:
    // two in total, with the copy at index 1.
    shader.ApplyFallback(nullptr, nullptr, false);
    ASSERT_EQ(2, shader.GetSubShaderCount());
    // The copy shares the fallback's pass.
    EXPECT_EQ(&fallback.GetSubShader(0).GetPass(0)->GetState(), &shader.GetSubShader(1).GetPass(0)->GetState());
    EXPECT_EQ(2, fallback.GetSubShader(0).GetPass(0)->GetRefCount());

    ShaderErrors errors;
    shader.ResolveDependencies(nullptr, nullptr, false, errors);
    // Choosing drops the unusable subshader at index 0, so the fallback's copy is the only one
    // left and becomes active.
    shader.ChooseSubShader();
    ASSERT_EQ(1, shader.GetSubShaderCount());
    EXPECT_EQ("FALLBACK", shader.GetActiveSubShader().GetPass(0)->m_Name);
    EXPECT_NE(std::string::npos, s_Console.find("Shader 'Test/Shader': dependency 'BaseShader' shader 'Missing' not found"))
        << s_Console;

    Quillmark::RuntimeShader lost;
    lost.m_FallbackName = "Nowhere";
    lost.ApplyFallback(nullptr, nullptr, false);
    EXPECT_NE(std::string::npos, s_Console.find("Shader 'Test/Shader': fallback shader 'Nowhere' not found"));
}

TEST_F(QuillmarkRuntimeTest, RenderPathsAndLODChooseTheSubShaders)
{
    struct Case
    {
        const char* name;
        const char* firstLightMode;
        int firstLOD;
        std::vector<const char*> secondLightModes;
        int secondLOD;
        int maximumLOD;
        // Expected subshader indices: the active one, then those for render path 0 (vertex-lit)
        // and path 2 (forward).
        int active, path0, path2;
    } cases[] = {
        // A forward at LOD 300, B vertex-lit and forward at LOD 200, limit 250.
        {"lod", "ForwardBase", 300, {"Vertex", "ForwardBase"}, 200, 250, 1, 1, 1},
        // A forward only, B vertex-lit only: path 2 stays A.
        {"paths", "ForwardBase", 0, {"Vertex"}, 0, INT_MAX, 0, 1, 0},
        // A with only an Always pass serves vertex-lit and forward.
        {"always", "Always", 0, {"Vertex"}, 0, INT_MAX, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The limit is set before the subshaders are chosen. In the "lod" case 250 shuts out A at
        // 300, so B at 200 serves as the active subshader and for both paths.
        SetGlobalMaximumLOD(c.maximumLOD);
        Quillmark::RuntimeShader shader;
        shader.AddSubShader(MakeSubShader({MakePass({{"LightMode", c.firstLightMode}})}, c.firstLOD));
        Quillmark::SubShader* second = MakeSubShader({}, c.secondLOD);
        for (const char* lightMode : c.secondLightModes)
            second->AddPass(MakePass({{"LightMode", lightMode}}));
        shader.AddSubShader(second);
        ShaderErrors errors;
        shader.ResolveDependencies(nullptr, nullptr, false, errors);
        shader.ChooseSubShader();
        EXPECT_EQ(c.active, shader.GetActiveSubShaderIndex()) << c.name;
        EXPECT_EQ(c.path0, shader.GetSubShaderIndexForPath(0)) << c.name;
        EXPECT_EQ(c.path2, shader.GetSubShaderIndexForPath(2)) << c.name;
    }
    Quillmark::RuntimeShader always;
    always.AddSubShader(MakeSubShader({MakePass({})}));
    ShaderErrors errors;
    always.ResolveDependencies(nullptr, nullptr, false, errors);
    always.ChooseSubShader();
    // 5 is binary 101: bit 0 for path 0 and bit 2 for path 2. A pass without a LightMode thus
    // serves both, yet does not count as lit.
    EXPECT_EQ(5u, always.GetSubShader(0).m_RenderPathMask);
    EXPECT_FALSE(always.HasLitPass());
}

TEST_F(QuillmarkRuntimeTest, QueueTagsBatchingAndActiveOnlyTags)
{
    Quillmark::RuntimeShader shader;
    Quillmark::SubShader* first = MakeSubShader({MakePass({{"LightMode", "ForwardBase"}})});
    // Tag names and tag values are both stored as tag IDs, so the queue text has to be turned into
    // an ID as well.
    first->m_Tags[GetShaderTagID("Queue")] = GetShaderTagID("Transparent+1");
    first->m_Tags[GetShaderTagID("DisableBatching")] = GetShaderTagID("LodFading");
    first->m_Tags[GetShaderTagID("IgnoreProjector")] = GetShaderTagID("True");
    Quillmark::SubShader* second = MakeSubShader({MakePass({})});
    second->m_Tags[GetShaderTagID("Queue")] = GetShaderTagID("Nowhere");
    second->m_Tags[GetShaderTagID("OnlySecond")] = GetShaderTagID("yes");
    shader.AddSubShader(first);
    shader.AddSubShader(second);
    shader.ChooseSubShader();
    EXPECT_EQ(3001, shader.GetQueue());
    EXPECT_EQ(2, shader.GetDisableBatching());
    EXPECT_TRUE(shader.IgnoresProjector());
    // Without an index the active subshader answers, here the first, so both calls give 3000 + 1.
    EXPECT_EQ(3001, shader.GetQueue(0));
    // An undefined queue is reported and the subshader keeps none.
    EXPECT_EQ(3001, shader.GetQueue(1));
    EXPECT_TRUE(m_Log.Contains("Undefined Queue: 'Nowhere'"));
    // With true only the active subshader is searched, and -1 means not found. With false the
    // search goes on to the second subshader, which has the tag.
    EXPECT_EQ(-1, shader.GetTag(GetShaderTagID("OnlySecond"), true));
    EXPECT_EQ(GetShaderTagID("yes"), shader.GetTag(GetShaderTagID("OnlySecond"), false));
}

TEST_F(QuillmarkRuntimeTest, LightModesAndPassFlagsReadFromTags)
{
    // The lower-case value must still match ForwardBase. RequireOptions and PassFlags are separate
    // tags whose results are combined in one flag word.
    Quillmark::Pass* pass = MakePass({{"LightMode", "forwardbase"},
                                      {"RequireOptions", "SoftVegetation"},
                                      {"PassFlags", "OnlyDirectional"}});
    pass->ReadLightMode();
    EXPECT_EQ(Quillmark::kLightModeForwardBase, pass->GetLightMode());
    EXPECT_EQ(Quillmark::kPassFlagSoftVegetation | Quillmark::kPassFlagOnlyDirectional, pass->GetPassFlags());
    pass->Release();

    Quillmark::Pass* invalid = MakePass({{"LightMode", "Sideways"}});
    invalid->ReadLightMode();
    // An unknown light mode is logged and the pass falls back to Always.
    EXPECT_EQ(Quillmark::kLightModeAlways, invalid->GetLightMode());
    EXPECT_TRUE(m_Log.Contains("Invalid lightMode: Sideways"));
    invalid->Release();
}
