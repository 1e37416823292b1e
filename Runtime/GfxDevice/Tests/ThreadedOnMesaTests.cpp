// The OpenGL ES device over the real driver behind the render worker: a
// frame drawn through the threaded client on the worker's thread reads back
// the same pixels as the frame drawn on the device directly.

#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"

#include <memory>
#include <vector>

namespace
{
constexpr const char* kTintProgram = "#version 300 es\n"
                                     "#ifdef VERTEX\n"
                                     "in vec4 in_POSITION0;\n"
                                     "void main() { gl_Position = vec4(in_POSITION0.xy * 0.5, 0.0, 1.0); }\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "uniform highp vec4 _WorkerTint;\n"
                                     "out highp vec4 c;\n"
                                     "void main() { c = _WorkerTint; }\n"
                                     "#endif\n";

GfxDevice* s_HandedOver = nullptr;
GfxDevice* TakeHandedOverDevice(int)
{
    GfxDevice* device = s_HandedOver;
    s_HandedOver = nullptr;
    return device;
}

// A cleared target and a tinted quad over its middle, read back.
std::vector<std::uint8_t> DrawFrame(GfxDevice& device)
{
    const std::int32_t tint = ShaderPropertyID::Lookup("_WorkerTint");
    Quillmark::Pass* pass = MakeGlslPass(kTintProgram);
    Quillmark::PassState& state = pass->GetState();
    // Blend One Zero, all channels, ZTest Always, ZWrite Off, Cull Off.
    state.blend[Quillmark::PassState::kSrcFactor] = 1.0f;
    state.blend[Quillmark::PassState::kDstFactor] = 0.0f;
    state.blend[Quillmark::PassState::kSrcFactorAlpha] = 1.0f;
    state.blend[Quillmark::PassState::kDstFactorAlpha] = 0.0f;
    state.blend[Quillmark::PassState::kColorMask] = 15.0f;
    state.depthFunc = 8.0f;
    state.depthWrite = 0.0f;
    state.cullMode = 0.0f;
    ShaderPassContext context(kMemShader);
    state.CreateDeviceStates(0, &context.properties, &context.properties);
    ShaderPropertySheet material(kMemShader);
    material.SetVector(tint, Vector4f(1.0f, 0.5f, 0.25f, 1.0f), 0);

    const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
    device.SetRenderTargets(MakeRenderTargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
    device.SetViewport(RectInt{0, 0, width, height});
    const float clear[4] = {0.0f, 0.2f, 1.0f, 1.0f};
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    Quillmark::SubProgram* bound[Quillmark::kProgramStageCount] = {};
    const ChannelAssignments* channels = ApplyPassPrograms(*pass, 0, &material, context, nullptr, nullptr, bound);
    EXPECT_NE(nullptr, channels);
    if (channels != nullptr)
        DrawClipSpaceQuad(device, channels, true);
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 0);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, width, height, pixels.data()));
    pass->Release();
    return pixels;
}

using ThreadedOnMesa = ShadersOnMesa;
} // namespace

TEST_F(ThreadedOnMesa, AFrameThroughTheWorkerReadsBackLikeTheDirectOne)
{
    const std::vector<std::uint8_t> direct = DrawFrame(*device);

    // The same device behind the worker, driven from its thread.
    s_HandedOver = device.release();
    GfxDeviceWorker::SetRealDeviceFactory(&TakeHandedOverDevice);
    auto client = std::make_unique<GfxDeviceClient>(kGfxCreateThreaded);
    ASSERT_TRUE(client->Initialize(kGfxRendererOpenGLES3x));
    GfxDeviceWorker::SetRealDeviceFactory(nullptr);
    ASSERT_TRUE(client->GetWorker()->IsRunningThread());
    SetGfxDevice(client.get());
    const std::vector<std::uint8_t> threaded = DrawFrame(*client);
    SetGfxDevice(nullptr);
    client.reset();

    ASSERT_EQ(direct.size(), threaded.size());
    // The middle is the tint, a corner the clear colour: the frame was drawn.
    const std::size_t middle = (std::size_t(GetShellScreenHeight() / 2) * GetShellScreenWidth() +
                                GetShellScreenWidth() / 2) * 4;
    EXPECT_EQ(direct[middle], 255);
    EXPECT_EQ(direct[2], 255);
    EXPECT_TRUE(direct == threaded) << "first difference at byte "
                                    << (std::mismatch(direct.begin(), direct.end(), threaded.begin()).first -
                                        direct.begin());
}
