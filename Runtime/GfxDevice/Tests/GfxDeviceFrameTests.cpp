// A scripted frame through every operation group, on the recording device
// (the null device underneath); run under AddressSanitizer by `make asan`.

#include "Tests/Support/RecordingGfxDevice.h"

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace
{
// Empty on purpose: the log writes a callback as fn, so the checks see the call and its arguments
// and nothing from the callback itself.
void PluginEvent(int)
{
}

void AsyncCommand(GfxDeviceAsyncCommand*, const void*)
{
}

// Runs on one device from start to end and is repeated on a second one, so every value it passes
// must be the same in each run. The log numbers objects by creation order: four state objects are
// created before the vertex buffer, which the test expects as #5. A new creation call further up
// would shift the numbers in the expected text.
void RunScriptedFrame(GfxDevice& device)
{
    // Object lifetime and state.
    device.InvalidateState();
    device.SetActiveTier(2);
    device.SetDeviceStateWord(5);
    device.BeginFrame();
    device.BeginFrameStats();
    const float clearColor[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    device.Clear(kGfxClearAll, clearColor, 1.0f, 0);

    // Render states.
    GfxBlendState blend;
    GfxDepthState depth;
    GfxStencilState stencil;
    GfxRasterState raster;
    device.SetBlendState(device.CreateBlendState(blend));
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetStencilState(device.CreateStencilState(stencil), 1);
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetStencilRefBits(0x10);
    device.SetSRGBWrite(true);
    device.SetWireframe(false);
    device.SetForceCullMode(-1);

    // Matrices.
    Matrix4x4f matrix;
    matrix.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    device.SetProjectionMatrix(matrix);
    matrix.SetTranslate(Vector3f(0.0f, 1.0f, -10.0f));
    device.SetViewMatrix(matrix);
    device.SetWorldMatrixAndType(matrix, 4);
    device.GetWorldViewMatrix();
    device.SetInvertProjectionMatrix(true);

    // Viewport, scissor, textures.
    device.SetViewport(RectInt{0, 0, 64, 64});
    device.SetScissorRect(RectInt{1, 2, 3, 4});
    device.DisableScissor();
    const TextureID texture = device.CreateTextureID();
    GfxTextureUploadDesc desc;
    desc.width = 2;
    desc.height = 2;
    const std::uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Two by two texels of four bytes each are the 16 bytes passed here, which the log line must
    // show as the size.
    device.UploadTexture2D(texture, 2, pixels, sizeof(pixels), desc);
    device.UploadTextureSubData2D(texture, pixels, 0, RectInt{0, 0, 1, 1}, 4, 0);
    const GfxTextureBinding binding{0, -1, texture};
    device.SetTextures(1, 1, &binding);
    device.SetTextureParams(texture, GfxTextureParams{});
    int native = 0;
    device.RegisterNativeTexture(texture, &native, 2);

    // Buffers and drawing.
    GfxBuffer* vertices = device.CreateVertexBuffer();
    GfxBuffer* indices = device.CreateIndexBuffer();
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    device.UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
    // Six bytes hold three 16-bit indices. The ASSERT below leaves only this function, not the
    // test that called it, so after a failure the caller still goes on to compare counters and
    // logs.
    auto* written = static_cast<std::uint16_t*>(device.BeginBufferWrite(indices, 0, 6));
    ASSERT_NE(written, nullptr);
    written[0] = 0;
    written[1] = 1;
    written[2] = 2;
    device.EndBufferWrite(indices, 6);
    // The stride of 12 is three floats per position; the log shows the pair of buffer and stride
    // as #5/12.
    const GfxVertexStream stream{vertices, 12};
    DrawBuffersRange range;
    range.indexCount = 3;
    range.vertexCount = 3;
    device.BeforeDrawCall();
    device.DrawBuffers(indices, &stream, 1, &range, 1, nullptr, nullptr);
    device.GetDefaultVertexStream(0, 3);
    device.CountSetPassCall();

    // Render targets and surfaces.
    RenderSurfaceHandle color{device.CreateRenderColorSurface(device.CreateTextureID(), 32, 32, 1, 1, 2, 0, 0)};
    RenderSurfaceHandle depthSurface{device.CreateRenderDepthSurface(0, 32, 32, 1, 2, 2, 0)};
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.depth = depthSurface.object;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    device.GetCurrentTargetWidth();
    device.DiscardContents(color);
    RenderTargetSetup backBuffer;
    backBuffer.color[0] = device.GetBackBufferColorSurface();
    backBuffer.depth = device.GetBackBufferDepthSurface();
    backBuffer.colorCount = 1;
    // Going back to the back buffer first means that neither surface is the current target when it
    // is destroyed. This is also the second of the two target changes the test counts.
    device.SetRenderTargets(backBuffer);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depthSurface);

    // Immediate mode, plug-ins, asynchronous work, compute.
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    device.IssuePluginEvent(PluginEvent, 7);
    GfxDeviceAsyncCommand command;
    GfxDeviceAsyncCommand* records[1] = {&command};
    device.ExecuteAsync(1, AsyncCommand, records, nullptr, JobFence());
    const ComputeBufferID computeBuffer = device.CreateComputeBufferID();
    device.CreateComputeBuffer(computeBuffer, 4, 16, 0);
    device.SetComputeBufferData(computeBuffer, pixels, sizeof(pixels));
    device.DestroyComputeBuffer(computeBuffer);

    // End of frame.
    device.UnregisterNativeTexture(texture);
    device.DeleteTexture(texture);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
    device.EndFrameStats();
    device.EndFrame();
    device.PresentFrame();
    device.EndDynamicVBOFrame(1);
    // The test reads the counters after the frame, and the reset comes before that. Saving first
    // and restoring last brings back the one draw call and the two target changes; without the
    // pair the test would read cleared counters.
    device.SaveStats();
    device.ResetFrameStats();
    device.RestoreStats();
}

TEST(GfxDeviceFrame, ScriptedFrameThroughEveryGroupIsCanonical)
{
    TextureIdMap::Initialize();
    RecordingGfxDevice first;
    RunScriptedFrame(first);
    EXPECT_EQ(first.GetFrameStats().counters.drawCalls, 1u);
    EXPECT_EQ(first.GetFrameStats().counters.renderTargetChanges, 2u);

    // A second device on another thread, with other texture ids and other
    // addresses, logs the same frame apart from the thread.
    std::string secondLog;
    std::thread other([&secondLog] {
        RecordingGfxDevice second;
        // The qualified name bypasses the recording override. The raw texture ids of the two
        // devices therefore differ, while the log must still call the first scripted texture tex1.
        second.GfxDeviceNull::CreateTextureID();  // other ids, not logged
        RunScriptedFrame(second);
        secondLog = second.GetLogText();
    });
    // The thread writes secondLog through a reference, so the join has to come before the
    // comparison reads it.
    other.join();
    const std::string firstLog = first.GetLogText();
    // The expected lines begin with t0, and the second frame ran on another thread. Equal texts
    // therefore need a thread number counted within each log, not one taken from the real thread.
    EXPECT_EQ(firstLog, secondLog);
    TextureIdMap::Uninitialize();

    // Objects by creation order, data by hash, nested base calls indented.
    EXPECT_NE(firstLog.find("t0 CreateVertexBuffer() -> #5\n"), std::string::npos) << firstLog;
    // The search text stops after h: so that the test depends on a hash being logged but not on
    // its value.
    EXPECT_NE(firstLog.find("t0 UploadTexture2D(tex1, 2, ptr, 16, h:"), std::string::npos) << firstLog;
    // Each nested call is indented by two more spaces: the plug-in event calls BeforePluginRender,
    // which in turn calls InvalidateState. Dropping either call, or making it from the outer
    // level, breaks this match.
    EXPECT_NE(firstLog.find("t0 IssuePluginEvent(fn, 7)\nt0   BeforePluginRender()\nt0     InvalidateState()\n"),
              std::string::npos)
        << firstLog;
    EXPECT_NE(firstLog.find("t0 DrawBuffers(#6, ptr, 1, ptr, 1, null, null) streams(#5/12 ) ranges=h:"),
              std::string::npos)
        << firstLog;
    EXPECT_NE(firstLog.find("t0 DeleteBuffer(#5)\n"), std::string::npos) << firstLog;
    // The order matters here: pending jobs are waited for before the platform part of the surface
    // is destroyed, so no job can still be using it.
    EXPECT_NE(firstLog.find("t0 DestroyRenderSurface(handle #9)\nt0   WaitForPendingJobs()\nt0   DestroyRenderSurfacePlatform(#9)\n"),
              std::string::npos)
        << firstLog;
}
} // namespace
