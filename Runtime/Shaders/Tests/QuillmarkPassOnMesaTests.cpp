// A runtime shader pass applied on the OpenGL ES device over the real
// driver: its programs bound with the material's colour and its blend state
// set, a quad drawn over a cleared target and read back.

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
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
    state.blend[Quillmark::PassState::kSrcFactor] = source;
    state.blend[Quillmark::PassState::kDstFactor] = destination;
    state.blend[Quillmark::PassState::kSrcFactorAlpha] = source;
    state.blend[Quillmark::PassState::kDstFactorAlpha] = destination;
    state.blend[Quillmark::PassState::kColorMask] = 15.0f;
    state.depthFunc = 8.0f;
    state.depthWrite = 0.0f;
    state.cullMode = 0.0f;
    state.CreateDeviceStates(0, &context.properties, &context.properties);
}
} // namespace

TEST_F(QuillmarkPassOnMesa, AnAlphaBlendedPassDrawsTheMaterialColourOverTheTarget)
{
    const std::int32_t tint = ShaderPropertyID::Lookup("_PassTint");
    Quillmark::Pass* pass = MakeGlslPass(kTintProgram);
    Quillmark::PassState& state = pass->GetState();
    ShaderPassContext context(kMemShader);
    // Blend SrcAlpha OneMinusSrcAlpha.
    SetDrawOverEverything(state, context, 5.0f, 10.0f);

    ShaderPropertySheet material(kMemShader);
    const Vector4f color(1.0f, 0.5f, 0.0f, 0.25f);
    material.SetVector(tint, color, 0);

    const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
    device->SetRenderTargets(
        MakeRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->SetViewport(RectInt{0, 0, width, height});
    const float clear[4] = {0.0f, 0.2f, 1.0f, 1.0f};
    device->Clear(kGfxClearAll, clear, 1.0f, 0);

    Quillmark::SubProgram* bound[Quillmark::kProgramStageCount] = {};
    const ChannelAssignments* channels = ApplyPassPrograms(*pass, 0, &material, context, nullptr, nullptr, bound);
    ASSERT_NE(nullptr, channels);
    ASSERT_NE(nullptr, bound[1]);
    ASSERT_NE(nullptr, bound[1]->GetGpuProgram());
    ASSERT_TRUE(bound[1]->GetGpuProgram()->IsSupported());
    // The program's parameter ids reached the pass's collection.
    ASSERT_EQ(1u, state.GetProgramPropertyIds().size());
    EXPECT_EQ(tint, state.GetProgramPropertyIds()[0]);

    DrawClipSpaceQuad(*device, channels, false);

    device->FinishRendering();
    const FrameImage screen = ReadShellBackBuffer();
    ASSERT_EQ(std::size_t(width) * height * 4, screen.rgba.size());
    const auto& pixels = screen.rgba;
    // The cleared colour as the target stored it, then the blend.
    const float a = color.w;
    const float source[4] = {color.x, color.y, color.z, color.w};
    int expected[4];
    for (int c = 0; c < 4; ++c)
    {
        const float target = std::round(clear[c] * 255.0f) / 255.0f;
        expected[c] = int(std::lround((source[c] * a + target * (1.0f - a)) * 255.0f));
    }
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
    std::vector<Vector4f> values(40, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // The same pass set again and again, a property changed between draws.
    const Vector4f last[] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}};
    const Vector4f first[] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    for (int round = 0; round < 3; ++round)
    {
        values[39] = last[round];
        values[0] = first[round];
        material.SetArray(tints, kShaderPropVector, values.data(), 16, 40);
        const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        const ChannelAssignments* channels = ApplyPassPrograms(*pass, 0, &material, context, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, channels);
        DrawClipSpaceQuad(*device, channels, false);
        device->FinishRendering();
        const FrameImage screen = ReadShellBackBuffer();
        ASSERT_EQ(std::size_t(width) * height * 4, screen.rgba.size());
        const Vector4f sum(last[round].x + first[round].x, last[round].y + first[round].y,
                           last[round].z + first[round].z, last[round].w + first[round].w);
        const int expected[4] = {int(sum.x * 255.0f), int(sum.y * 255.0f), int(sum.z * 255.0f),
                                 int(sum.w * 255.0f)};
        const std::size_t middle = (std::size_t(height / 2) * width + width / 2) * 4;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(expected[c], int(screen.rgba[middle + c])) << "round " << round << " channel " << c;
    }
    pass->Release();
}
