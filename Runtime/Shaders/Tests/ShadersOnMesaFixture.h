#pragma once
// The OpenGL ES 3 device over the real driver, current for the test and
// checked for GL errors at its end; skipped without a driver. Beside it, a
// pass running one GLSL ES program and a quad drawn in clip space.

#include "Platform/GLES/Tests/GLESOnMesaFixture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"

#include <cstring>
#include <memory>

// A normal pass whose vertex and fragment stages run one GLSL ES 3.00
// program (both stages in one text, as the device links them).
inline Quillmark::Pass* MakeGlslPass(const char* program)
{
    auto* pass = Quillmark::NewShaderRecord<Quillmark::Pass>(int(Quillmark::Pass::kNormal));
    for (int stage : {1, 2})
    {
        auto* stageProgram = NewThreadSharedObject<Quillmark::Program>(kMemShader, 1, stage);
        stageProgram->SetGpuProgramID(0);
        stageProgram->AddSubProgram(Quillmark::NewShaderRecord<Quillmark::SubProgram>(
            kGpuProgramTypeGLES3, program, std::strlen(program), &pass->GetState().GetProgramPropertyIds(),
            ShaderKeywordSet{}));
        pass->GetState().AddProgram(stage, stageProgram);
        stageProgram->Release(kMemShader);
    }
    return pass;
}

// The quad (-1, -1)..(1, 1) in clip space. With both windings it is covered
// whichever face the pass culls.
inline void DrawClipSpaceQuad(GfxDevice& device, const ChannelAssignments* channels, bool bothWindings)
{
    const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    const std::uint16_t indices[] = {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1};
    GfxBuffer* vertices = device.CreateVertexBuffer();
    GfxBuffer* indexBuffer = device.CreateIndexBuffer();
    device.UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
    device.UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);
    VertexChannelLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    GfxVertexStream stream{vertices, 12};
    DrawBuffersRange range;
    range.indexCount = bothWindings ? 12 : 6;
    range.vertexCount = 4;
    device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), channels);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indexBuffer);
}

class ShadersOnMesa : public GLESOnMesa
{
protected:
    void SetUp() override
    {
        RunInitCallbacks();
        GLESOnMesa::SetUp();
        if (IsSkipped())
            return;
        ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&Collect);
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        SetConsoleHook(previous);
        ASSERT_NE(nullptr, device);
        SetRealGfxDevice(device.get());
        SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        if (device)
        {
            EXPECT_EQ(GLenum(GL_NO_ERROR), device->Api().api.glGetError());
        }
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
    }

    std::unique_ptr<GfxDeviceGLES> device;
};
