// A 1024x1024 RGBA32 texture uploaded through the engine's texture class
// onto the OpenGL ES device, beside a plain glTexImage2D of the same bytes
// on the same context, and beside a plain glTexSubImage2D into storage made
// once (a repeated upload of an unchanged size and format replaces the
// level's texels the same way). Without a context on this machine it prints
// why and runs nothing.

#include "Platform/GLES/ShellGL.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int kSide = 1024;
GfxDeviceGLES* s_Device = nullptr;
Texture2D* s_Texture = nullptr;

void BM_UploadTexture(benchmark::State& state)
{
    GLESEntryPoints& gl = s_Device->Api().api;
    for (auto _ : state)
    {
        s_Texture->UploadTexture(true);
        gl.glFinish();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSide) * kSide * 4);
}
BENCHMARK(BM_UploadTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawTexImage2D(benchmark::State& state)
{
    GLESEntryPoints& gl = s_Device->Api().api;
    const std::uint8_t* bytes = s_Texture->GetPixelData()->GetData();
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    for (auto _ : state)
    {
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        gl.glFinish();
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDeleteTextures(1, &name);
    // The device's cached bindings no longer hold: the rounds run our upload
    // after this one.
    s_Device->InvalidateState();
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSide) * kSide * 4);
}
BENCHMARK(BM_RawTexImage2D)->Unit(benchmark::kMillisecond)->UseRealTime();

// Storage made once, then the level replaced: what a repeated upload of a
// texture that keeps its size and format amounts to.
void BM_RawTexSubImage2D(benchmark::State& state)
{
    GLESEntryPoints& gl = s_Device->Api().api;
    const std::uint8_t* bytes = s_Texture->GetPixelData()->GetData();
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    for (auto _ : state)
    {
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        gl.glFinish();
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDeleteTextures(1, &name);
    // The device's cached bindings no longer hold: the rounds run our upload
    // after this one.
    s_Device->InvalidateState();
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSide) * kSide * 4);
}
BENCHMARK(BM_RawTexSubImage2D)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    setenv("LP_NUM_THREADS", "2", 1);
    SetShellScreenSize(64, 48);
    if (!CreateMasterGraphicsContext(3))
    {
        std::printf("no EGL context on the surfaceless platform here: nothing measured\n");
        return 0;
    }
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    std::unique_ptr<GfxDeviceGLES> device(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
    s_Device = device.get();
    SetGfxDevice(s_Device);
    TextureIdMap::Initialize();

    s_Texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    s_Texture->InitTexture(kSide, kSide, TextureFormat::RGBA32, 0, 1, -1, nullptr);
    SharedTextureData* record = const_cast<SharedTextureData*>(s_Texture->GetPixelData());
    for (std::int64_t i = 0; i < record->GetDataSize(); ++i)
        record->GetData()[i] = std::uint8_t(i * 7 + 3);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_UploadTexture/real_time", "BM_RawTexImage2D/real_time", "aim: at most 1.11x, 90% of its rate");
    reporter.PrintRatio("BM_UploadTexture/real_time", "BM_RawTexSubImage2D/real_time", "the like-for-like peer");
    benchmark::Shutdown();

    DestroyObjectHighLevel(s_Texture);
    TextureIdMap::Uninitialize();
    SetGfxDevice(nullptr);
    device.reset();
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
    ReleaseShellGLResources();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
