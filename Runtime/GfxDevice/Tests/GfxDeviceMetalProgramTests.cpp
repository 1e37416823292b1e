#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/metal/FinalBlitMetal.h"

#include <cstring>

TEST_F(MetalDeviceTest, ProgramsCompileTheirEntryOrReportThemselvesNotSupported)
{
    const std::string good = "vertex float4 xlatMtlMain() { return float4(0); }\n";
    CreateGpuProgramOutput output;
    GpuProgram* program = m_Device->CreateGpuProgram(kGpuProgramTypeMetalVertex, good.data(),
                                                     std::uint32_t(good.size()), output);
    ASSERT_NE(program, nullptr);
    auto* metal = static_cast<GpuProgramMetal*>(program);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(metal->GetStage(), 1);
    EXPECT_EQ(program->GetProgramType(), 1);
    EXPECT_EQ(program->GetKind(), 2);
    m_Device->SetGpuProgramName(program, "Lit");
    EXPECT_EQ(metal->GetLabel(), "Lit");

    ConsoleRecorder console;
    const std::string noEntry = "fragment half4 main0() { return half4(1); }\n";
    GpuProgram* missing = m_Device->CreateGpuProgram(kGpuProgramTypeMetalFragment, noEntry.data(),
                                                     std::uint32_t(noEntry.size()), output);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsSupported());
    EXPECT_EQ(console.Count("Metal: Failed to get shader entry point 'xlatMtlMain'"), 1);

    const std::string broken = "fragment half4 xlatMtlMain() {\n#error unknown type 'float5'\n}\n";
    GpuProgram* failed = m_Device->CreateGpuProgram(kGpuProgramTypeMetalFragment, broken.data(),
                                                    std::uint32_t(broken.size()), output);
    EXPECT_FALSE(failed->IsSupported());
    EXPECT_EQ(console.Count("Compilation failed\nprogram_source:2:2: error: unknown type 'float5'\n\n"), 1);
    // The source follows, line by line.
    EXPECT_EQ(console.Count("#error unknown type 'float5'"), 1);

    // Destroying a bound program unbinds it from every stage.
    m_Device->SetBoundPrograms(metal, static_cast<GpuProgramMetal*>(missing));
    m_Device->DestroyGpuProgram(program);
    EXPECT_FALSE(m_Device->IsShaderStageActive(1));
    EXPECT_TRUE(m_Device->IsShaderStageActive(2));
    m_Device->DestroyGpuProgram(missing);
    m_Device->DestroyGpuProgram(failed);
    DestroyGpuProgramOutput(output);
}

TEST_F(MetalDeviceTest, TheFinalBlitKeepsOnePipelinePerDestinationFormat)
{
    StartFirstFrame();
    FinalBlitMetal blit;
    RenderSurfaceBase* drawable = m_Shell->ColorSurface();
    ASSERT_TRUE(blit.Prepare(drawable));
    MTLRenderPipelineState* first = blit.GetPipelineState();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->label(), "Final Blit");
    EXPECT_TRUE(blit.Prepare(drawable));
    EXPECT_EQ(blit.GetPipelineState(), first);
    EXPECT_EQ(m_Shell->Device().PipelineStatesMade(), 1);

    RenderSurfaceBase* srgb = m_Device->CreateRenderColorSurface(0, 160, 120, 1, 1, 2, 0, kSurfaceFlagSRGB);
    m_Surfaces.push_back(srgb);
    ASSERT_TRUE(blit.Prepare(srgb));
    EXPECT_EQ(m_Shell->Device().PipelineStatesMade(), 2);
    EXPECT_EQ(blit.GetPipelineState()->descriptor().colorAttachments[0].pixelFormat, MTLPixelFormat::BGRA8Unorm_sRGB);

    // The blit is its own pass over the destination.
    RenderSurfaceBase* source = Color(4, 4);
    blit.Prepare(drawable);
    m_Shell->Device().ClearCommandLog();
    blit.Draw(*m_Device, source->textureID);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(CountLines(log, "render beginPass color0=dontcare/store"), 1);
    EXPECT_EQ(CountLines(log, "render setFragmentTexture 0"), 1);
    EXPECT_EQ(CountLines(log, "render drawIndexedPrimitives triangle 6 u16"), 1);
    EXPECT_EQ(CountLines(log, "refused"), 0);
    EXPECT_EQ(m_Device->GetRenderEncoder(), nullptr);
    EXPECT_TRUE(m_Shell->Device().ValidationErrors().empty());
}
