// A frame of 500 draws (render states, a program with 256 bytes of values,
// DrawBuffers) on the OpenGL ES device, drawn directly and through the
// threaded client with the device behind the render worker. Both are timed
// whole: the direct frame until it finishes on the device, the threaded one
// until the worker has finished it; the main thread's part of the threaded
// frame (writing the commands) is reported beside it as a counter. The
// software rasteriser's threads are pinned.

#include "bench/RatioReporter.h"

#include "Platform/GLES/ShellGL.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Tests/Support/FakePropertySource.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

namespace
{
// Times one frame of draws along two routes. Frame holds the program, buffers and states and works
// through the GfxDevice interface, so Make, Draw and Release run unchanged on the device itself
// and on the client; the way the values are bound differs and comes in as a callable. Both
// benchmarks draw and finish one untimed frame first. In the threaded case the device reaches the
// worker through a static pointer and a factory function. main calls Prepare before the run,
// because program creation needs the name resolver and the devices need the context.
constexpr int kDraws = 500;

// Sixteen vectors: 256 bytes of values per draw.
constexpr const char* kProgram = "#version 300 es\n"
                                 "#ifdef VERTEX\n"
                                 "in vec4 in_POSITION0;\n"
                                 "void main() { gl_Position = in_POSITION0; }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "uniform vec4 _Values[16];\n"
                                 "out vec4 c;\n"
                                 "void main() { c = _Values[0] + _Values[15]; }\n"
                                 "#endif\n";

// Built-in names take precedence. Otherwise the first seven characters decide, so "_Values" and
// "_Values[0]" both give 1, the index of the vector array Frame fills in its properties; other
// names give -1.
std::int32_t ResolveBenchName(const char* name)
{
    std::int32_t id = -1;
    if (FindBuiltinShaderPropertyID(name, id))
        return id;
    return std::strncmp(name, "_Values", 7) == 0 ? 1 : -1;
}

GfxDevice* s_HandedOver = nullptr;
// The factory is a bare function pointer with no room for context, so the device travels through
// the static. Taking it clears it: a second call without a new hand-over returns null.
GfxDevice* TakeHandedOverDevice(int)
{
    GfxDevice* device = s_HandedOver;
    s_HandedOver = nullptr;
    return device;
}

// What one frame draws, on whichever device it is given.
struct Frame
{
    GpuProgram* program = nullptr;
    // Filled by CreateGpuProgram. The binding uses its parameters and DrawBuffers its channels, so
    // it has to last until the final draw.
    CreateGpuProgramOutput output;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    const DeviceBlendState* blend[2] = {};
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    FakePropertySource properties;
    dynamic_array<std::uint8_t> values;

    // Run this before Draw, on the same device that will draw and release: the pointers kept here
    // come from that device.
    void Make(GfxDevice& device)
    {
        program = device.CreateGpuProgram(kGpuProgramTypeGLES3, kProgram, std::uint32_t(std::strlen(kProgram)), output);
        const float positions[] = {-0.1f, -0.1f, 0, 0.1f, -0.1f, 0, -0.1f, 0.1f, 0, 0.1f, 0.1f, 0};
        // Two triangles sharing the edge 1-2: six indices over four vertices, the counts Draw puts
        // into its range.
        const std::uint16_t quad[] = {0, 1, 2, 2, 1, 3};
        vertices = device.CreateVertexBuffer();
        indices = device.CreateIndexBuffer();
        device.UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
        device.UpdateBuffer(indices, 0, 0, sizeof(quad), quad, 0);
        VertexChannelLayout layout;
        layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
        declaration = device.GetVertexDeclaration(layout);
        GfxBlendState opaque, added;
        added.dstBlend = 1;
        blend[0] = device.CreateBlendState(opaque);
        blend[1] = device.CreateBlendState(added);
        depth = device.CreateDepthState(GfxDepthState{});
        raster = device.CreateRasterState(GfxRasterState{});
        // 64 floats fill the sixteen vec4 of _Values. The index 1 has to agree with the id
        // ResolveBenchName returns.
        properties.vectors[1].values.assign(64, 0.25f);
    }

    void Release(GfxDevice& device)
    {
        device.DeleteBuffer(vertices);
        device.DeleteBuffer(indices);
        device.DestroyGpuProgram(program);
        DestroyGpuProgramOutput(output);
    }

    // The draws; the caller binds the program's values through bind.
    template <typename Bind>
    void Draw(GfxDevice& device, Bind bind)
    {
        GfxVertexStream stream{vertices, 12};
        for (int draw = 0; draw < kDraws; ++draw)
        {
            // Even draws take blend[0] and odd ones blend[1], so the blend state changes from one
            // draw to the next while depth and raster state repeat.
            device.SetBlendState(blend[draw & 1]);
            device.SetDepthState(depth);
            device.SetRasterState(raster);
            // Runs through 0, 1/7 up to 6/7 and is back at 0 for draw 7, so successive draws carry
            // different values. It must be written before bind, which passes the properties on.
            properties.vectors[1].values[0] = float(draw % 7) / 7.0f;
            bind();
            DrawBuffersRange range;
            range.indexCount = 6;
            range.vertexCount = 4;
            device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, output.channels);
        }
    }
};

bool Prepare()
{
    // Set before the context exists, since the software rasteriser takes its thread count from the
    // environment when it starts.
    setenv("LP_NUM_THREADS", "2", 1);
    InitBuiltinParamNames();
    SetShaderPropertyNameResolver(&ResolveBenchName);
    return CreateMasterGraphicsContext(3);
}

// The caller takes the device over. When creation fails the result is null and the registered real
// device stays as it was.
GfxDeviceGLES* MakeDevice()
{
    auto* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    if (device != nullptr)
        SetRealGfxDevice(device);
    return device;
}

void BM_DirectFrame(benchmark::State& state)
{
    std::unique_ptr<GfxDeviceGLES> device(MakeDevice());
    if (!device)
    {
        state.SkipWithError("no OpenGL ES context here");
        return;
    }
    Frame frame;
    frame.Make(*device);
    GpuProgramParameters& parameters = *frame.output.parameters;
    const auto bind = [&] { BindPreparedProgram(*device, frame.program, parameters, frame.properties, frame.values); };
    // The software rasteriser compiles its variants at the first draws.
    frame.Draw(*device, bind);
    // Waits for the warm-up frame, so that none of its work spills into the first timed round.
    device->FinishRendering();
    for (auto _ : state)
    {
        frame.Draw(*device, bind);
        device->FinishRendering();
    }
    // The frame's objects are released while the device still exists; the unique_ptr destroys it
    // at the end of the function, after it has been unregistered.
    frame.Release(*device);
    SetRealGfxDevice(nullptr);
}

// Real time: the whole frame, until the worker has drawn it. The main
// thread's part is a counter.
void BM_ThreadedFrame(benchmark::State& state)
{
    s_HandedOver = MakeDevice();
    if (s_HandedOver == nullptr)
    {
        state.SkipWithError("no OpenGL ES context here");
        return;
    }
    // Installed just for Initialize, and cleared afterwards whether or not the worker started.
    GfxDeviceWorker::SetRealDeviceFactory(&TakeHandedOverDevice);
    auto client = std::make_unique<GfxDeviceClient>(kGfxCreateThreaded);
    const bool started = client->Initialize(kGfxRendererOpenGLES3x);
    GfxDeviceWorker::SetRealDeviceFactory(nullptr);
    if (!started)
    {
        state.SkipWithError("the worker did not start");
        return;
    }
    Frame frame;
    frame.Make(*client);
    GpuProgramSet programs;
    programs.programs[1] = frame.program;
    GpuProgramParameterRecords records;
    records.parameters[1] = frame.output.parameters;
    const auto bind = [&] { client->SetShadersMainThreadFrom(programs, &records, frame.properties); };
    frame.Draw(*client, bind);
    client->FinishRendering();
    double mainThread = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        frame.Draw(*client, bind);
        client->WakeRenderThread();
        // Taken after the wake-up and before the wait, so the sum covers writing and waking, while
        // the benchmark's own clock also includes FinishRendering.
        const auto written = std::chrono::steady_clock::now();
        client->FinishRendering();
        mainThread += std::chrono::duration<double>(written - start).count();
    }
    // Summed seconds become milliseconds per frame: 0.2 s over 100 rounds gives 2 ms. With no
    // rounds the counter is 0 instead of a division by zero.
    state.counters["main_thread_ms"] =
        state.iterations() != 0 ? mainThread * 1000.0 / double(state.iterations()) : 0.0;
    frame.Release(*client);
    client.reset();
}
}  // namespace

// Real time, because work done on other threads would be missing from the main thread's CPU time.
// It also adds the "/real_time" suffix main looks the results up by.
BENCHMARK(BM_DirectFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThreadedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // As the draw bench: fixed thresholds keep both sides on reused memory.
    StartMainThreadMemory();
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    if (!Prepare())
        std::printf("no OpenGL ES context: the frames are skipped\n");
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    std::printf("the main thread's part of the threaded frame: %.3f ms\n",
                reporter.Counter("BM_ThreadedFrame/real_time", "main_thread_ms"));
    reporter.PrintRatio("BM_ThreadedFrame/real_time", "BM_DirectFrame/real_time",
                        "aim: the whole frame within 1.2x the direct one");
    SetShaderPropertyNameResolver(nullptr);
    ReleaseShellGLResources();
    return result;
}
