#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/Tests/StateFixtureGLES.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<std::vector<double>> ArgsOf(const FakeGLES& fake, const char* name)
{
    std::vector<std::vector<double>> result;
    for (const FakeGLES::Call& call : fake.CallsTo(name))
        result.push_back(call.args);
    return result;
}

GfxBlendState Blend(int src, int dst, int op)
{
    GfxBlendState d;
    d.srcBlend = d.srcBlendAlpha = std::uint8_t(src);
    d.dstBlend = d.dstBlendAlpha = std::uint8_t(dst);
    d.blendOp = d.blendOpAlpha = std::uint8_t(op);
    return d;
}
}  // namespace

TEST(DeviceStateGLES, EqualDescriptorsGiveOneObject)
{
    StateFixture f;
    const std::size_t before = f.state->BlendStateCount();
    const BlendStateGLES* a = f.state->CreateBlendState(Blend(5, 10, 0));
    EXPECT_EQ(a, f.state->CreateBlendState(Blend(5, 10, 0)));
    EXPECT_NE(a, f.state->CreateBlendState(Blend(1, 1, 0)));
    EXPECT_EQ(before + 2, f.state->BlendStateCount());
    GfxDepthState depth;
    EXPECT_EQ(f.state->CreateDepthState(depth), f.state->CreateDepthState(depth));
}

TEST(DeviceStateGLES, BlendOffExactlyAtOneZeroWhateverTheOperation)
{
    StateFixture f;
    f.state->SetBlendState(f.state->CreateBlendState(Blend(5, 10, 0)));
    EXPECT_EQ(1, f.fake.Count("glBlendFuncSeparate"));
    EXPECT_EQ(1, f.fake.Count("glBlendEquationSeparate"));
    f.fake.ClearCalls();
    f.state->SetBlendState(f.state->CreateBlendState(Blend(1, 0, 4)));  // Max over One, Zero
    EXPECT_EQ(0, f.fake.Count("glBlendEquationSeparate"));
    EXPECT_EQ(0, f.fake.Count("glBlendEquation"));
    ASSERT_EQ(1, f.fake.Count("glDisable"));
    EXPECT_EQ(GL_BLEND, f.fake.CallsTo("glDisable")[0].args[0]);
}

TEST(DeviceStateGLES, EquationsTheDeviceLacksLeaveThePreviousOneInPlace)
{
    StateFixture f;
    f.caps.hasBlendAdvanced = false;
    f.caps.hasBlendMinMax = false;
    f.state->SetBlendState(f.state->CreateBlendState(Blend(5, 10, 21)));  // Multiply
    f.state->SetBlendState(f.state->CreateBlendState(Blend(1, 1, 4)));    // Max
    EXPECT_EQ(0, f.fake.Count("glBlendEquation"));
    EXPECT_EQ(0, f.fake.Count("glBlendEquationSeparate"));
    f.caps.hasBlendAdvanced = true;
    f.state->SetBlendState(f.state->CreateBlendState(Blend(5, 10, 22)));  // Screen
    ASSERT_EQ(1, f.fake.Count("glBlendEquation"));
    EXPECT_EQ(GLTables::BlendEquation(22), f.fake.CallsTo("glBlendEquation")[0].args[0]);
}

TEST(DeviceStateGLES, WriteMaskZeroAndPlaceholdersSubstituteTheirObjects)
{
    StateFixture f;
    GfxBlendState noWrites = Blend(5, 10, 0);
    noWrites.renderTargetWriteMask = 0;
    f.state->SetBlendState(f.state->CreateBlendState(noWrites));
    EXPECT_EQ(0, f.fake.Count("glBlendFuncSeparate"));  // the masked default has no blending
    EXPECT_EQ(0, f.state->CurrentBlend()->writeMask);

    GfxDepthState writes;
    writes.depthWrite = 1;
    writes.depthFunc = 4;
    f.state->SetDepthState(f.state->CreateDepthState(writes), true);
    EXPECT_EQ(0, f.fake.Count("glDepthMask"));  // the record already holds the default
    EXPECT_EQ(0, f.state->CurrentDepth()->function);
    f.state->SetDepthState(f.state->CreateDepthState(writes));
    EXPECT_EQ(1, f.fake.Count("glDepthFunc"));
    ASSERT_EQ(1, f.fake.Count("glDepthMask"));
    f.state->SetDepthState(f.state->CreateDepthState(writes), true);
    EXPECT_EQ(0.0, f.fake.CallsTo("glDepthMask").back().args[0]);
    EXPECT_EQ(GL_DEPTH_TEST, f.fake.CallsTo("glDisable").back().args[0]);
}

TEST(DeviceStateGLES, ANewStencilReferenceReissuesTheFunctions)
{
    StateFixture f;
    GfxStencilState desc;
    desc.stencilEnable = 1;
    desc.stencilFuncFront = 3;
    const StencilStateGLES* s = f.state->CreateStencilState(desc);
    f.state->SetStencilState(s, 1);
    f.state->SetStencilState(s, 1);
    EXPECT_EQ(2, f.fake.Count("glStencilFuncSeparate"));
    f.state->SetStencilState(s, 7);
    const auto calls = ArgsOf(f.fake, "glStencilFuncSeparate");
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ((std::vector<double>{GL_FRONT, GL_EQUAL, 7, 255}), calls[2]);
    EXPECT_EQ((std::vector<double>{GL_BACK, GL_ALWAYS, 7, 255}), calls[3]);
}

TEST(DeviceStateGLES, GlobalBiasAndForcedCullAreFoldedIntoInternedStates)
{
    StateFixture f;
    f.state->SetGlobalDepthBias(1.0f, 1.0f);
    GfxRasterState desc;
    desc.depthBias = 2.0f;
    f.state->SetRasterState(f.state->CreateRasterState(desc));
    ASSERT_EQ(1, f.fake.Count("glPolygonOffset"));
    EXPECT_EQ((std::vector<double>{1, 3}), ArgsOf(f.fake, "glPolygonOffset")[0]);
    EXPECT_EQ(GL_POLYGON_OFFSET_FILL, f.fake.CallsTo("glEnable").back().args[0]);

    f.state->SetForceCullMode(0);
    EXPECT_EQ(0, f.state->CurrentRaster()->sourceState.cullMode);
    EXPECT_EQ(GL_CULL_FACE, f.fake.CallsTo("glDisable").back().args[0]);
}

TEST(DeviceStateGLES, FrontFaceIsClockwiseWhenBothFlipsAgree)
{
    StateFixture f;
    f.state->SetFrontFaceFlip(true);
    f.state->SetUserFrontFaceFlip(true);
    f.state->SetUserFrontFaceFlip(true);
    EXPECT_EQ((std::vector<std::vector<double>>{{GL_CCW}, {GL_CW}}), ArgsOf(f.fake, "glFrontFace"));
}

TEST(DeviceStateGLES, TextureUnitsBindOnceAndBuiltinSamplersOnlyWithCompute)
{
    StateFixture f;
    f.caps.hasComputeShaders = false;
    f.state->BindTexture(2, 11, 1, 1);
    f.state->BindTexture(2, 11, 1, 1);
    EXPECT_EQ(0, f.fake.Count("glBindSampler"));
    EXPECT_EQ(1, f.fake.Count("glBindTexture"));
    EXPECT_EQ(3, f.state->UsedUnits());

    f.caps.hasComputeShaders = true;
    f.state->BindTexture(2, 11, 1, 3);
    f.state->BindTexture(1, 11, 1, 3);
    EXPECT_EQ(1, f.fake.Count("glGenSamplers"));
    EXPECT_EQ(2, f.fake.Count("glBindSampler"));
    f.state->ForgetTexture(11);
    EXPECT_EQ(kGLInvalidName, f.state->UnitTexture(1));
    EXPECT_EQ(kGLInvalidName, f.state->UnitTexture(2));
}

TEST(DeviceStateGLES, ClearSelectsWritingVariantsThatStayAfterwards)
{
    StateFixture f;
    GfxBlendState noRed = Blend(5, 10, 0);
    noRed.renderTargetWriteMask = 7;
    f.state->SetBlendState(f.state->CreateBlendState(noRed));
    const float color[4] = {0, 0, 0, 1};
    f.state->Clear(kGfxClearAll, color, 1.0f, 0);
    EXPECT_EQ(15u, f.state->CurrentBlend()->writeMask);
    EXPECT_TRUE(f.state->CurrentDepth()->write);
    EXPECT_EQ(255, f.state->CurrentStencil()->sourceState.writeMask);
    ASSERT_EQ(1, f.fake.Count("glClear"));
    EXPECT_EQ(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
              f.fake.CallsTo("glClear")[0].args[0]);
}

TEST(DeviceStateGLES, BlendBarrierOnlyWithoutCoherentAdvancedBlending)
{
    StateFixture f;
    f.caps.hasBlendAdvanced = true;
    f.caps.hasBlendAdvancedCoherent = true;
    f.state->BlendBarrier();
    f.caps.hasBlendAdvancedCoherent = false;
    f.state->BlendBarrier();
    EXPECT_EQ(1, f.fake.Count("glBlendBarrier"));
}

// A deleted program's name may come back for the next program: binding it
// must reach GL although the state record saw that name last.
TEST(DeviceStateGLES, AProgramDeletedWhileBoundIsBoundAgainUnderItsReusedName)
{
    StateFixture f;
    f.state->BindProgram(7, false, 0);
    GLuint name = 7;
    f.table.DeleteProgram(name);
    f.fake.ClearCalls();
    f.state->BindProgram(7, false, 0);
    ASSERT_EQ(1u, f.fake.CallsTo("glUseProgram").size());
    EXPECT_EQ(7.0, f.fake.CallsTo("glUseProgram")[0].args[0]);
}
