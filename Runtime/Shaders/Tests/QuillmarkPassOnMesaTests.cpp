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
} // namespace

TEST_F(QuillmarkPassOnMesa, AnAlphaBlendedPassDrawsTheMaterialColourOverTheTarget)
{
    const std::int32_t tint = ShaderPropertyID::Lookup("_PassTint");
    Quillmark::Pass* pass = MakeGlslPass(kTintProgram);
    Quillmark::PassState& state = pass->GetState();
    // Blend SrcAlpha OneMinusSrcAlpha, ZTest Always, ZWrite Off, Cull Off.
    state.blend[Quillmark::PassState::kSrcFactor] = 5.0f;
    state.blend[Quillmark::PassState::kDstFactor] = 10.0f;
    state.blend[Quillmark::PassState::kSrcFactorAlpha] = 5.0f;
    state.blend[Quillmark::PassState::kDstFactorAlpha] = 10.0f;
    state.blend[Quillmark::PassState::kColorMask] = 15.0f;
    state.depthFunc = 8.0f;
    state.depthWrite = 0.0f;
    state.cullMode = 0.0f;
    ShaderPassContext context(kMemShader);
    state.CreateDeviceStates(0, &context.properties, &context.properties);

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
