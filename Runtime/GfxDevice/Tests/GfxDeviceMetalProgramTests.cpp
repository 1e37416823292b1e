/*
 * Exercises two parts of the Metal device on a fake GPU: programs built from source text, and the
 * blit that draws a texture onto a destination surface. The program test feeds one good source and
 * three failing ones to CreateGpuProgram and reads the outcome from IsSupported and the recorded
 * console lines. The blit test counts pipeline states and command log lines, then compares pixels.
 * Programs are destroyed by the test itself, while surfaces go through the fixture's list.
 */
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
    // This source compiles, but its function is not called xlatMtlMain. The device still returns a
    // program object, so a caller must ask IsSupported instead of testing for null.
    const std::string noEntry = "fragment half4 main0() { return half4(1); }\n";
    GpuProgram* missing = m_Device->CreateGpuProgram(kGpuProgramTypeMetalFragment, noEntry.data(),
                                                     std::uint32_t(noEntry.size()), output);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsSupported());
    EXPECT_EQ(console.Count("Metal: Failed to get shader entry point 'xlatMtlMain'"), 1);

    // The #error directive stands on the second line with its word starting at column 2, which
    // gives the 2:2 in the expected message.
    const std::string broken = "fragment half4 xlatMtlMain() {\n#error unknown type 'float5'\n}\n";
    GpuProgram* failed = m_Device->CreateGpuProgram(kGpuProgramTypeMetalFragment, broken.data(),
                                                    std::uint32_t(broken.size()), output);
    EXPECT_FALSE(failed->IsSupported());
    EXPECT_EQ(console.Count("Compilation failed\nprogram_source:2:2: error: unknown type 'float5'\n\n"), 1);
    // The source follows, line by line.
    EXPECT_EQ(console.Count("#error unknown type 'float5'"), 1);

    // A construct outside the language subset fails with its line.
    const std::string loop = "fragment half4 xlatMtlMain() {\n    float x = 0;\n    while (x < 1) x += 1;\n    return half4(x);\n}\n";
    GpuProgram* unsupported = m_Device->CreateGpuProgram(kGpuProgramTypeMetalFragment, loop.data(),
                                                         std::uint32_t(loop.size()), output);
    EXPECT_FALSE(unsupported->IsSupported());
    EXPECT_EQ(console.Count("Compilation failed\nprogram_source:3:5: error: 'while' is not supported by this compiler\n\n"),
              1);
    m_Device->DestroyGpuProgram(unsupported);

    // Destroying a bound program unbinds it from every stage.
    m_Device->SetBoundPrograms(metal, static_cast<GpuProgramMetal*>(missing));
    // Only stage 1 is emptied: the fragment program stays bound, and counts as active even though
    // it is not supported. The pointer metal names the same object as program, so neither may be
    // used after this call.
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
    // A second Prepare for the same format has to find the first pipeline, so the count of states
    // made stays at 1.
    EXPECT_TRUE(blit.Prepare(drawable));
    EXPECT_EQ(blit.GetPipelineState(), first);
    EXPECT_EQ(m_Shell->Device().PipelineStatesMade(), 1);

    RenderSurfaceBase* srgb = m_Device->CreateRenderColorSurface(0, 160, 120, 1, 1, 2, 0, kSurfaceFlagSRGB);
    // Surfaces made directly on the device must be added to this list, or TearDown will not
    // destroy them.
    m_Surfaces.push_back(srgb);
    ASSERT_TRUE(blit.Prepare(srgb));
    EXPECT_EQ(m_Shell->Device().PipelineStatesMade(), 2);
    EXPECT_EQ(blit.GetPipelineState()->descriptor().colorAttachments[0].pixelFormat, MTLPixelFormat::BGRA8Unorm_sRGB);

    // The blit is its own pass over the destination.
    RenderSurfaceBase* source = Color(4, 4);
    // Draw is given no destination, so the drawable must be prepared again after the sRGB surface
    // was.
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

    // The blit of a source of the drawable's size reads back as the source.
    RenderSurfaceBase* picture = Color(160, 120);
    std::vector<std::uint8_t> pixels(160 * 120 * 4);
    // A row is 160 * 4 = 640 bytes, so i / 640 is the row number. Without that term row 2 would
    // equal row 0, as 1280 * 7 is a multiple of 256; with it they start with 26 and 0, and shifted
    // rows show up.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t((i * 7 + i / 640 * 13) & 255);
    TextureOf(picture)->replaceRegion({{0, 0, 0}, {160, 120, 1}}, 0, 0, pixels.data(), 160 * 4, 0);
    blit.Prepare(drawable);
    blit.Draw(*m_Device, picture->textureID);
    Image image(160, 120, TextureFormat::RGBA32);
    EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, 160, 120, 0, 0));
    EXPECT_EQ(TextureOf(drawable)->Storage(0, 0), pixels);
}
