// A runtime shader pass applied on the OpenGL ES device over the real
// driver: its programs bound with the material's colour and its blend state
// set, a quad drawn over a cleared target and read back.

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One text serves both stages, each compiled with its own section switched on. The #version line
// stands outside the sections because GLSL ES requires it to come first. The fragment part spells
// out highp since that language gives floats no default precision there. Positions pass through
// unchanged, so the quad must be given in clip space.
constexpr const char* kTintProgram = "#version 300 es\n"
                                     "#ifdef VERTEX\n"
                                     "in vec4 in_POSITION0;\n"
                                     "void main() { gl_Position = in_POSITION0; }\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "uniform highp vec4 _PassTint;\n"
                                     "out highp vec4 c;\n"
                                     "void main() { c = _PassTint; }\n"
                                     "#endif\n";

using QuillmarkPassOnMesa = ShadersOnMesa;

// The blend factors given for colour and alpha, every channel written, ZTest
// Always, ZWrite Off, Cull Off.
void SetDrawOverEverything(Quillmark::PassState& state, ShaderPassContext& context, float source, float destination)
{
    // Colour and alpha get the same pair, so one formula predicts all four channels.
    state.blend[Quillmark::PassState::kSrcFactor] = source;
    state.blend[Quillmark::PassState::kDstFactor] = destination;
    state.blend[Quillmark::PassState::kSrcFactorAlpha] = source;
    state.blend[Quillmark::PassState::kDstFactorAlpha] = destination;
    state.blend[Quillmark::PassState::kColorMask] = 15.0f;
    // With this comparison and no depth writes, neither the cleared depth nor an earlier quad can
    // reject a later one.
    state.depthFunc = 8.0f;
    state.depthWrite = 0.0f;
    state.cullMode = 0.0f;
    // Comes last because the device states are built from the fields filled in above.
    state.CreateDeviceStates(0, &context.properties, &context.properties);
}
} // namespace

// Follows one material colour through the whole path: property sheet, program parameter, blend
// state and finally the bytes in the back buffer. Every pixel is checked, so a quad that misses
// part of the target fails as well.
TEST_F(QuillmarkPassOnMesa, AnAlphaBlendedPassDrawsTheMaterialColourOverTheTarget)
{
    const std::int32_t tint = ShaderPropertyID::Lookup("_PassTint");
    Quillmark::Pass* pass = MakeGlslPass(kTintProgram);
    Quillmark::PassState& state = pass->GetState();
    ShaderPassContext context(kMemShader);
    // Blend SrcAlpha OneMinusSrcAlpha.
    SetDrawOverEverything(state, context, 5.0f, 10.0f);

    ShaderPropertySheet material(kMemShader);
    // An alpha of 0.25 keeps both the source and the target visible in the result, so swapped or
    // ignored blend factors change the numbers.
    const Vector4f color(1.0f, 0.5f, 0.0f, 0.25f);
    material.SetVector(tint, color, 0);

    const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
    device->SetRenderTargets(
        MakeRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->SetViewport(RectInt{0, 0, width, height});
    const float clear[4] = {0.0f, 0.2f, 1.0f, 1.0f};
    device->Clear(kGfxClearAll, clear, 1.0f, 0);

    Quillmark::SubProgram* bound[Quillmark::kProgramStageCount] = {};
    // Returns the vertex channels the draw needs, or null when the pass could not be applied, and
    // fills bound with the subprogram chosen for each stage.
    const ChannelAssignments* channels = ApplyPassPrograms(*pass, 0, &material, context, nullptr, nullptr, bound);
    ASSERT_NE(nullptr, channels);
    // These are fatal checks because the next ones dereference the same pointers.
    ASSERT_NE(nullptr, bound[1]);
    ASSERT_NE(nullptr, bound[1]->GetGpuProgram());
    ASSERT_TRUE(bound[1]->GetGpuProgram()->IsSupported());
    // The program's parameter ids reached the pass's collection.
    ASSERT_EQ(1u, state.GetProgramPropertyIds().size());
    EXPECT_EQ(tint, state.GetProgramPropertyIds()[0]);

    DrawClipSpaceQuad(*device, channels, false);

    // The draw has to be finished before the back buffer is read.
    device->FinishRendering();
    const FrameImage screen = ReadShellBackBuffer();
    // Guards the reads below: the loop takes bytes in groups of four and the failure message uses
    // the first four.
    ASSERT_EQ(std::size_t(width) * height * 4, screen.rgba.size());
    const auto& pixels = screen.rgba;
    // The cleared colour as the target stored it, then the blend.
    const float a = color.w;
    const float source[4] = {color.x, color.y, color.z, color.w};
    int expected[4];
    for (int c = 0; c < 4; ++c)
    {
        const float target = std::round(clear[c] * 255.0f) / 255.0f;
        // Worked through: red is 1 * 0.25 = 0.25, stored as 64; green is 0.5 * 0.25 + 0.2 * 0.75 =
        // 0.275, stored as 70; blue is 0.75, stored as 191; alpha is 0.25 * 0.25 + 0.75 = 0.8125,
        // stored as 207.
        expected[c] = int(std::lround((source[c] * a + target * (1.0f - a)) * 255.0f));
    }
    // Bytes off by more than one level are counted, and a single check reports them, instead of
    // one failure per byte. The one level allows for rounding in the driver's blend.
    int wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (std::abs(int(pixels[i]) - expected[i % 4]) > 1)
            ++wrong;
    EXPECT_EQ(0, wrong) << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " "
                        << int(pixels[3]) << ", expected " << expected[0] << " " << expected[1] << " "
                        << expected[2] << " " << expected[3];

    pass->Release();
}

namespace
{
// Forty vectors: more values than a pass prepares on the stack.
constexpr const char* kArrayTintProgram = "#version 300 es\n"
                                          "#ifdef VERTEX\n"
                                          "in vec4 in_POSITION0;\n"
                                          "void main() { gl_Position = in_POSITION0; }\n"
                                          "#endif\n"
                                          "#ifdef FRAGMENT\n"
                                          "uniform highp vec4 _PassTints[40];\n"
                                          "out highp vec4 c;\n"
                                          "void main() { c = _PassTints[39] + _PassTints[0]; }\n"
                                          "#endif\n";
} // namespace

// The shader adds the first and the last of forty vectors, so an upload that is cut short or
// starts at the wrong place changes the colour. The same pass and sheet serve all rounds; only the
// array's contents differ.
TEST_F(QuillmarkPassOnMesa, ThePassSetAgainDrawsTheMaterialsNewValuesEvenWhenTheyOutgrowTheStack)
{
    const std::int32_t tints = ShaderPropertyID::Lookup("_PassTints");
    Quillmark::Pass* pass = MakeGlslPass(kArrayTintProgram);
    ShaderPassContext context(kMemShader);
    // Blend One Zero.
    SetDrawOverEverything(pass->GetState(), context, 1.0f, 0.0f);

    const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
    device->SetRenderTargets(
        MakeRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->SetViewport(RectInt{0, 0, width, height});
    ShaderPropertySheet material(kMemShader);
    // The 38 entries in between stay zero and are not read by the shader.
    std::vector<Vector4f> values(40, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // The same pass set again and again, a property changed between draws.
    const Vector4f last[] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}};
    // Round 2 changes entry 0 alone while entry 39 stays green, so a change at the front of the
    // array must be noticed too. The rounds give red, green and then green plus blue.
    const Vector4f first[] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    for (int round = 0; round < 3; ++round)
    {
        values[39] = last[round];
        values[0] = first[round];
        // The sheet is given the array again in each round, before the pass is applied; editing
        // the local vector is not relied on to reach it.
        material.SetArray(tints, kShaderPropVector, values.data(), 16, 40);
        const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Clearing in each round keeps the previous round's colour from passing for a new draw.
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        const ChannelAssignments* channels = ApplyPassPrograms(*pass, 0, &material, context, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, channels);
        DrawClipSpaceQuad(*device, channels, false);
        device->FinishRendering();
        const FrameImage screen = ReadShellBackBuffer();
        ASSERT_EQ(std::size_t(width) * height * 4, screen.rgba.size());
        const Vector4f sum(last[round].x + first[round].x, last[round].y + first[round].y,
                           last[round].z + first[round].z, last[round].w + first[round].w);
        // The sums are exactly 0 or 1, so the products are 0 or 255 and the cast cuts nothing off.
        // That is why the comparison below needs no tolerance.
        const int expected[4] = {int(sum.x * 255.0f), int(sum.y * 255.0f), int(sum.z * 255.0f),
                                 int(sum.w * 255.0f)};
        // Byte offset of the centre pixel at four bytes each: for a 4 by 4 image, (2 * 4 + 2) * 4
        // = 40.
        const std::size_t middle = (std::size_t(height / 2) * width + width / 2) * 4;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(expected[c], int(screen.rgba[middle + c])) << "round " << round << " channel " << c;
    }
    pass->Release();
}

namespace
{
// A fragment program's text around one expression, for both stages.
std::string AddingProgram(const std::string& declarations, const std::string& colour)
{
    // The declarations go into the fragment section only and must bring their own semicolons. The
    // colour must be a vec4 expression. With empty declarations it can be a constant, which gives
    // a program without uniforms.
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "in vec4 in_POSITION0;\n"
           "void main() { gl_Position = in_POSITION0; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n" +
           declarations +
           "out highp vec4 c;\n"
           "void main() { c = " +
           colour +
           "; }\n"
           "#endif\n";
}

// A pass set again and again adds what each draw writes to the target (Blend
// One One), so a draw made with a stale set-up shows in the sum. Between the
// second and the third set one thing the set-up depends on changes, and the
// third draw must take it in.
struct RepeatedPassScene
{
    // Borrowed from the fixture. It has to be set before Upload is called and must outlive the
    // scene, whose destructor deletes textures through it.
    GfxDeviceGLES* device = nullptr;
    ShaderPassContext context{kMemShader};
    ShaderPropertySheet material{kMemShader};
    Quillmark::Pass* pass = nullptr;
    // Made beforehand: making a pass or a texture moves counts of its own.
    Quillmark::Pass* other = nullptr;
    // The texture that the step between the draws swaps in or remakes; 0 means none, which matches
    // Upload's use of 0.
    TextureID spare = 0;
    // Everything Give and Upload create is listed here and below, so the destructor can let go of
    // each item once.
    std::vector<Quillmark::Program*> programs;
    std::vector<TextureID> textures;

    // Programs of one variant per (keywords, text) for both stages.
    void Give(Quillmark::Pass& to, const std::vector<std::pair<ShaderKeywordSet, std::string>>& variants)
    {
        // Both stages get the same variants, since each text holds a vertex and a fragment
        // section.
        for (int stage : {1, 2})
        {
            // The program is made with the parameter id list of the very pass it is added to; that
            // is how the pass learns which properties its programs read.
            Quillmark::Program* program =
                MakeProgram(stage, variants, &to.GetState().GetProgramPropertyIds(), kGpuProgramTypeGLES3);
            to.GetState().AddProgram(stage, program);
            programs.push_back(program);
        }
    }
    Quillmark::Pass* MakePass(const std::vector<std::pair<ShaderKeywordSet, std::string>>& variants, float source,
                              float destination)
    {
        // Programs are added before the render state is built, and the caller owns the result;
        // cases store it in pass or other, which the destructor releases.
        auto* made = Quillmark::NewShaderRecord<Quillmark::Pass>(int(Quillmark::Pass::kNormal));
        Give(*made, variants);
        SetDrawOverEverything(made->GetState(), context, source, destination);
        return made;
    }
    // A 1x1 RGBA texture of the given bytes under id (a new id for 0).
    TextureID Upload(const std::uint8_t (&rgba)[4], TextureID id = 0)
    {
        // Only a newly created id is recorded. A caller's id is either listed already or not the
        // scene's to delete, so recording it again would delete it twice.
        if (id == 0)
        {
            id = device->CreateTextureID();
            textures.push_back(id);
        }
        // With a single texel, sampling at the centre returns exactly the uploaded colour.
        GfxTextureUploadDesc desc;
        desc.width = desc.height = 1;
        desc.format = 4;  // RGBA32
        device->UploadTexture2D(id, 2, rgba, 4, desc);
        GfxTextureParams params;
        params.filterMode = 0;
        device->SetTextureParams(id, params);
        return id;
    }
    void Draw(Quillmark::Pass& which)
    {
        const ChannelAssignments* channels = ApplyPassPrograms(which, 0, &material, context, nullptr, nullptr, nullptr);
        // A fatal check leaves only this function, not the test that called it; the draw is
        // skipped and the missing light shows up in the final sum as well.
        ASSERT_NE(nullptr, channels);
        DrawClipSpaceQuad(*device, channels, false);
    }
    // Runs at the end of each case, also when an ASSERT leaves the loop early, so no case hands
    // its objects on to the next.
    ~RepeatedPassScene()
    {
        for (Quillmark::Program* program : programs)
            program->Release(kMemShader);
        for (TextureID id : textures)
            device->DeleteTexture(id);
        // Either pointer may be null: most cases make no second pass, and a prepare step can stop
        // before it makes the first.
        for (Quillmark::Pass* made : {pass, other})
            if (made != nullptr)
                made->Release();
    }
};

constexpr const char* kTintDeclaration = "uniform highp vec4 _PassTint;\n";
// A quarter is stored as 64 (0.25 * 255 = 63.75), and three draws reach at most 192. No channel
// saturates at 255, so the sum still tells how many draws added which colour.
const Vector4f kQuarterRed(0.25f, 0.0f, 0.0f, 0.25f);
const Vector4f kQuarterGreen(0.0f, 0.25f, 0.0f, 0.25f);
// The same quarter steps as bytes, so texture cases share the expected sums of the uniform cases.
constexpr std::uint8_t kRedTexel[4] = {64, 0, 0, 64};
constexpr std::uint8_t kGreenTexel[4] = {0, 64, 0, 64};
constexpr std::uint8_t kClearTexel[4] = {0, 0, 0, 0};
// Used both for the variant's keyword set and for the context, which must agree for the variant to
// be picked.
constexpr int kKeyword = 7;

struct RepeatedPassCase
{
    // Names the case in failure messages.
    const char* change;
    // Makes scene.pass and the values its first two draws add.
    std::function<void(RepeatedPassScene&)> prepare;
    // Runs after the second draw and should alter one thing only; otherwise a correct third draw
    // would not show which change was picked up.
    std::function<void(RepeatedPassScene&)> between;
    // The target after three draws: two of the old set-up, one of the new.
    int expected[4];
};
} // namespace

// Two red draws and a green one give 64 + 64 = 128 red, 64 green and 3 * 64 = 192 alpha. A third
// draw with the old set-up would give {192, 0, 0, 192}. Where that is the expected result, the
// step in between disturbs the device instead, and the third draw has to put the pass's own set-up
// back.
TEST_F(QuillmarkPassOnMesa, ThePassSetAgainTakesInEveryChangeItsSetUpDependsOn)
{
    const std::int32_t tint = ShaderPropertyID::Lookup("_PassTint");
    const std::int32_t tex = ShaderPropertyID::Lookup("_PassTex");
    // Shared first step of several cases: a red tint blended One One. It captures the ids by
    // reference, so it is usable only within this test.
    const auto tinted = [&](RepeatedPassScene& scene) {
        scene.pass = scene.MakePass({{ShaderKeywordSet{}, AddingProgram(kTintDeclaration, "_PassTint")}}, 1, 1);
        scene.material.SetVector(tint, kQuarterRed, 0);
    };
    // The device and its built-in values are shared by all cases, so a case that reads a built-in
    // sets it in its own prepare step.
    const RepeatedPassCase cases[] = {
        {"a material value", tinted, [&](RepeatedPassScene& scene) { scene.material.SetVector(tint, kQuarterGreen, 0); },
         {128, 64, 0, 192}},
        {"a built-in matrix",
         [&](RepeatedPassScene& scene) {
             // Index 3 of a GLSL matrix is its last column, the translation. A shift by (1, 0, 0)
             // makes it (1, 0, 0, 1), and times 0.25 that is the quarter red.
             scene.pass = scene.MakePass(
                 {{ShaderKeywordSet{}, AddingProgram("uniform highp mat4 orvan_MatrixV;\n", "orvan_MatrixV[3] * 0.25")}},
                 1, 1);
             Matrix4x4f view;
             view.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
             scene.device->SetViewMatrix(view);
         },
         [&](RepeatedPassScene& scene) {
             // Moving the shift from x to y turns the same column into the quarter green.
             Matrix4x4f view;
             view.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));
             scene.device->SetViewMatrix(view);
         },
         {128, 64, 0, 192}},
        {"a built-in vector written in place",
         [&](RepeatedPassScene& scene) {
             scene.pass = scene.MakePass(
                 {{ShaderKeywordSet{}, AddingProgram("uniform highp vec4 _ProjectionParams;\n", "_ProjectionParams")}},
                 1, 1);
             // Copies four floats straight into the device's state, with no setter called that
             // could announce the change.
             std::memcpy(scene.device->GetState().builtins.vectors[kBuiltinVectorProjectionParams], &kQuarterRed, 16);
         },
         [&](RepeatedPassScene& scene) {
             std::memcpy(scene.device->GetState().builtins.vectors[kBuiltinVectorProjectionParams], &kQuarterGreen,
                         16);
         },
         {128, 64, 0, 192}},
        {"another pass set in between",
         [&](RepeatedPassScene& scene) {
             tinted(scene);
             // Opaque green with Blend One Zero. If anything of this pass stayed in force, the
             // third draw would leave green in the target instead of a third red.
             scene.other = scene.MakePass({{ShaderKeywordSet{}, AddingProgram("", "vec4(0.0, 1.0, 0.0, 1.0)")}}, 1, 0);
         },
         [&](RepeatedPassScene& scene) {
             // The other pass is only applied, not drawn, so it adds nothing itself. Its program
             // has no uniforms, hence no material.
             ApplyPassPrograms(*scene.other, 0, nullptr, scene.context, nullptr, nullptr, nullptr);
         },
         {192, 0, 0, 192}},
        {"a blend state set in between", tinted,
         [&](RepeatedPassScene& scene) {
             // Sets One Zero on the device behind the pass's back. If the third draw kept it, the
             // sum would be replaced by a single red, {64, 0, 0, 64}.
             GfxBlendState replace;
             replace.srcBlend = replace.srcBlendAlpha = 1;
             replace.dstBlend = replace.dstBlendAlpha = 0;
             scene.device->SetBlendState(scene.device->CreateBlendState(replace));
         },
         {192, 0, 0, 192}},
        {"a built-in vector a render state reads",
         [&](RepeatedPassScene& scene) {
             // Blend One [_ProjectionParams.x], built at every set: no state
             // entry is made for the pass.
             std::int32_t builtin = -1;
             // On failure this leaves just the lambda, with scene.pass still null; the check after
             // prepare then ends the test.
             ASSERT_TRUE(FindBuiltinShaderPropertyID("_ProjectionParams", builtin));
             // Built by hand because MakePass takes fixed factors and also creates the device
             // states.
             scene.pass = Quillmark::NewShaderRecord<Quillmark::Pass>(int(Quillmark::Pass::kNormal));
             scene.Give(*scene.pass, {{ShaderKeywordSet{}, AddingProgram(kTintDeclaration, "_PassTint")}});
             Quillmark::PassState& state = scene.pass->GetState();
             for (int factor : {Quillmark::PassState::kSrcFactor, Quillmark::PassState::kSrcFactorAlpha})
                 state.blend[factor] = 1.0f;
             // The factor holds a property id instead of a number; its value is the first
             // component of that vector, looked up when the pass is applied.
             for (int factor : {Quillmark::PassState::kDstFactor, Quillmark::PassState::kDstFactorAlpha})
                 state.blend[factor].name = builtin;
             state.blend[Quillmark::PassState::kColorMask] = 15.0f;
             state.depthFunc = 8.0f;
             state.depthWrite = 0.0f;
             state.cullMode = 0.0f;
             scene.material.SetVector(tint, kQuarterRed, 0);
             // A destination factor of 1 makes the first two draws add up.
             scene.device->GetState().builtins.vectors[kBuiltinVectorProjectionParams][0] = 1.0f;
         },
         [&](RepeatedPassScene& scene) {
             // With 0 the blend becomes One Zero, and the third draw replaces the sum with one
             // red, 64. A stale blend state would show 192.
             scene.device->GetState().builtins.vectors[kBuiltinVectorProjectionParams][0] = 0.0f;
         },
         {64, 0, 0, 64}},
        {"the device's state invalidated", tinted, [&](RepeatedPassScene& scene) { scene.device->InvalidateState(); },
         {192, 0, 0, 192}},
        {"a keyword",
         [&](RepeatedPassScene& scene) {
             // Both variants are constant colours without uniforms, so nothing but the choice of
             // variant can change the result.
             scene.pass = scene.MakePass({{ShaderKeywordSet{}, AddingProgram("", "vec4(0.25, 0.0, 0.0, 0.25)")},
                                          {Keys({kKeyword}), AddingProgram("", "vec4(0.0, 0.25, 0.0, 0.25)")}},
                                         1, 1);
         },
         [&](RepeatedPassScene& scene) { scene.context.keywords.Enable(kKeyword); }, {128, 64, 0, 192}},
        {"a program handed to the pass", tinted,
         [&](RepeatedPassScene& scene) {
             // Both stages receive another program while the pass already has one; the third draw
             // has to use the new one.
             scene.Give(*scene.pass, {{ShaderKeywordSet{}, AddingProgram("", "vec4(0.0, 0.25, 0.0, 0.25)")}});
         },
         {128, 64, 0, 192}},
        {"a texture replaced in the material",
         [&](RepeatedPassScene& scene) {
             scene.pass = scene.MakePass(
                 {{ShaderKeywordSet{}, AddingProgram("uniform highp sampler2D _PassTex;\n",
                                                     "texture(_PassTex, vec2(0.5))")}},
                 1, 1);
             scene.material.SetTextureIDAndDimension(tex, scene.Upload(kRedTexel), 2);
             // Uploaded already here, so that the step in between does nothing but point the
             // material at another id.
             scene.spare = scene.Upload(kGreenTexel);
         },
         [&](RepeatedPassScene& scene) { scene.material.SetTextureIDAndDimension(tex, scene.spare, 2); },
         {128, 64, 0, 192}},
        {"a texture destroyed and made again under its id",
         [&](RepeatedPassScene& scene) {
             // Two textures, so that the one remade sits on a unit of its own
             // rather than the one uploads go through.
             scene.pass = scene.MakePass(
                 {{ShaderKeywordSet{},
                   AddingProgram("uniform highp sampler2D _PassTex;\nuniform highp sampler2D _PassTexB;\n",
                                 "texture(_PassTex, vec2(0.5)) + texture(_PassTexB, vec2(0.5))")}},
                 1, 1);
             // A first apply, without a draw, shows which unit each sampler was given; the
             // material has no textures yet at this point.
             Quillmark::SubProgram* bound[Quillmark::kProgramStageCount] = {};
             ApplyPassPrograms(*scene.pass, 0, &scene.material, scene.context, nullptr, nullptr, bound);
             ASSERT_NE(nullptr, bound[1]);
             for (const auto& param : bound[1]->GetParameters().GetTextureParams())
             {
                 // The sampler on unit 1 gets red and the other one a texel of zeros, so the sum
                 // of the two samples is the colour of unit 1 alone.
                 const TextureID id = scene.Upload(param.m_Location == 1 ? kRedTexel : kClearTexel);
                 scene.material.SetTextureIDAndDimension(param.m_Name, id, 2);
                 if (param.m_Location == 1)
                     scene.spare = id;
             }
             // Makes sure a sampler did land on unit 1; without it there would be no texture to
             // remake.
             ASSERT_NE(0u, scene.spare);
         },
         [&](RepeatedPassScene& scene) {
             // The material keeps the same id throughout, so comparing ids shows no change; the
             // third draw must still bind the new green texture. The id is already in the scene's
             // list and is deleted once at the end.
             scene.device->DeleteTexture(scene.spare);
             scene.Upload(kGreenTexel, scene.spare);
         },
         {128, 64, 0, 192}},
    };

    const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
    for (const RepeatedPassCase& c : cases)
    {
        SCOPED_TRACE(c.change);
        // A fresh scene per case, with its own material, context and keywords, destroyed before
        // the next case starts.
        RepeatedPassScene scene;
        scene.device = device.get();
        device->SetRenderTargets(
            MakeRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
        device->SetViewport(RectInt{0, 0, width, height});
        const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The draws add to the target, so it has to start at zero in all channels.
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        c.prepare(scene);
        ASSERT_NE(nullptr, scene.pass);
        scene.Draw(*scene.pass);
        // The second draw repeats the first with nothing changed, so any set-up kept for reuse is
        // in place before the change comes.
        scene.Draw(*scene.pass);
        c.between(scene);
        scene.Draw(*scene.pass);
        device->FinishRendering();
        const FrameImage screen = ReadShellBackBuffer();
        ASSERT_EQ(std::size_t(width) * height * 4, screen.rgba.size());
        const std::size_t middle = (std::size_t(height / 2) * width + width / 2) * 4;
        // The tolerance covers rounding: three exact quarters make 191.25, while three draws
        // stored as 64 each make 192.
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(c.expected[channel], int(screen.rgba[middle + channel]), 2) << "channel " << channel;
    }
}
