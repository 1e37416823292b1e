// 1,000 one-pixel quads a frame, each with its own colour, drawn through the
// OpenGL ES device (prepared values, program binding, DrawBuffers) beside a
// plain GL loop of glUniform4fv and glDrawElements over the same buffers.
// Both finish every frame; the software rasteriser's threads are pinned.

#include "bench/RatioReporter.h"

#include "Platform/GLES/ShellGL.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Tests/Support/FakePropertySource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

namespace
{
// Four vertices a quad give 4,000 in all, within reach of the 16-bit indices, which could number
// up to 16,384 quads.
constexpr int kQuads = 1000;

// Both stages share one string, split by the VERTEX and FRAGMENT blocks. The position passes
// through untransformed, so the vertex buffer must already hold clip-space coordinates.
constexpr const char* kProgram = "#version 300 es\n"
                                 "#ifdef VERTEX\n"
                                 "in vec4 in_POSITION0;\n"
                                 "void main() { gl_Position = in_POSITION0; }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "uniform vec4 _Tint;\n"
                                 "out vec4 c;\n"
                                 "void main() { c = _Tint; }\n"
                                 "#endif\n";

// Built-in names keep their own ids and _Tint gets 1, the entry of the property source that
// DeviceFrame fills. Any other name gives -1.
std::int32_t ResolveBenchName(const char* name)
{
    std::int32_t id = -1;
    if (FindBuiltinShaderPropertyID(name, id))
        return id;
    return std::strcmp(name, "_Tint") == 0 ? 1 : -1;
}

// Counts the GL calls of the slots it wraps while alive.
int g_Calls = 0;
// Id gives each wrapped slot its own static original. Without it, glUseProgram,
// glEnableVertexAttribArray and glDisableVertexAttribArray, which have the same signature, would
// share one saved pointer and forward to the wrong function.
template <int Id, class Slot>
struct Counted
{
    static inline Slot original = nullptr;
    Slot& slot;
    // A static function carries no object, so it fits a plain GL function pointer. Its argument
    // types are deduced from the slot it is assigned to.
    template <class... Args>
    static auto Forward(Args... args)
    {
        ++g_Calls;
        return original(args...);
    }
    // The real pointer is saved before the slot is overwritten. Two live wrappers of the same Id
    // on one slot would save Forward as the original, which would then call itself without end.
    explicit Counted(Slot& s) : slot(s)
    {
        original = s;
        slot = &Forward;
    }
    ~Counted() { slot = original; }
};

// Owns the device and everything created on it. Both benchmarks use the same instance, so they
// draw the same program, buffers and colours.
struct Scene
{
    std::unique_ptr<GfxDeviceGLES> device;
    CreateGpuProgramOutput output;
    GpuProgram* program = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    std::vector<float> colors;

    Scene()
    {
        // Mesa's llvmpipe reads this variable as it starts, so it must be set before the device
        // creates its context.
        setenv("LP_NUM_THREADS", "2", 1);
        InitBuiltinParamNames();
        // The resolver has to be in place before the program is created, so that a lookup of _Tint
        // from then on gives 1.
        SetShaderPropertyNameResolver(&ResolveBenchName);
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        // With no device the other members stay null. The benchmarks test for that and skip, and
        // the destructor returns early.
        if (!device)
            return;
        SetRealGfxDevice(device.get());
        program = device->CreateGpuProgram(kGpuProgramTypeGLES3, kProgram, std::uint32_t(std::strlen(kProgram)), output);
        const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
        std::vector<float> positions;
        std::vector<std::uint16_t> quadIndices;
        for (int q = 0; q < kQuads; ++q)
        {
            // Quads fill the screen's pixels row by row, and rows wrap at the bottom. On a screen
            // 640 wide, quad 700 lands at x = 60, y = 1.
            const int x = q % width, y = (q / width) % height;
            // Three floats make a vertex, so this is the number of vertices so far, 4 * q. The
            // last quad starts at 3,996.
            const std::uint16_t base = std::uint16_t(positions.size() / 3);
            for (int corner = 0; corner < 4; ++corner)
            {
                // Bit 0 of the corner picks left or right and bit 1 picks the row edge, so the
                // corners run (0,0), (1,0), (0,1), (1,1). Pixel edges are then mapped to -1..1: at
                // width 640, edge 0 gives -1, 320 gives 0 and 640 gives 1.
                positions.push_back(float(x + (corner & 1)) * 2.0f / float(width) - 1.0f);
                positions.push_back(float(y + (corner >> 1)) * 2.0f / float(height) - 1.0f);
                positions.push_back(0.0f);
            }
            // Two triangles that share the edge between corners 1 and 2, both wound the same way.
            for (int i : {0, 1, 2, 2, 1, 3})
                quadIndices.push_back(std::uint16_t(base + i));
            // Each component is a multiple of 1/16 from 0 to 1. Quad 5 gets 15/16, 3/16, 8/16 and
            // 13/16. The pattern repeats only after 17 quads, so neighbouring draws never have the
            // same tint and each needs its own upload.
            for (int c = 0; c < 4; ++c)
                colors.push_back(float((q * (c + 3)) % 17) / 16.0f);
        }
        vertices = device->CreateVertexBuffer();
        indices = device->CreateIndexBuffer();
        // Sizes are in bytes: 12,000 floats make 48,000 bytes here, and 6,000 16-bit indices make
        // 12,000 below.
        device->UpdateBuffer(vertices, 0, 0, std::uint32_t(positions.size() * 4), positions.data(), 0);
        device->UpdateBuffer(indices, 0, 0, std::uint32_t(quadIndices.size() * 2), quadIndices.data(), 0);
        VertexChannelLayout layout;
        // One channel of three floats, which is the whole 12-byte vertex and must agree with the
        // stride in DeviceFrame.
        layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
        declaration = device->GetVertexDeclaration(layout);
    }
    ~Scene()
    {
        // Nothing was created on a missing device, so there is nothing to give back.
        if (!device)
            return;
        device->DeleteBuffer(vertices);
        device->DeleteBuffer(indices);
        device->DestroyGpuProgram(program);
        DestroyGpuProgramOutput(output);
        // The buffers and the program are given back through the device while it is alive, and the
        // global pointer is cleared before the device goes, so it never points at a destroyed one.
        SetRealGfxDevice(nullptr);
        device.reset();
        SetShaderPropertyNameResolver(nullptr);
    }

    // The caller keeps the property source and the value buffer from frame to frame, so their
    // storage can be reused instead of being allocated again inside the timed loop.
    void DeviceFrame(FakePropertySource& properties, dynamic_array<std::uint8_t>& values)
    {
        GfxVertexStream stream{vertices, 12};
        for (int q = 0; q < kQuads; ++q)
        {
            properties.vectors[1].values.assign(colors.begin() + q * 4, colors.begin() + q * 4 + 4);
            // This has to precede the draw, which takes the program and its values as they are
            // bound at that moment.
            BindPreparedProgram(*device, program, *output.parameters, properties, values);
            DrawBuffersRange range;
            // Six 16-bit indices take 12 bytes, so quad 3 starts at byte 36. The indices already
            // hold absolute vertex numbers, so the vertex stream is the same for each draw.
            range.firstIndexByte = std::uint32_t(q * 12);
            range.indexCount = 6;
            range.vertexCount = 4;
            device->DrawBuffers(indices, &stream, 1, &range, 1, declaration, output.channels);
        }
        // Waits until the rasteriser is done, so that the frame's time includes the drawing and
        // not just the queueing of commands.
        device->Api().api.glFinish();
    }
};

// Made on first use, ended before the program's statics.
std::unique_ptr<Scene> g_Scene;
// Building the scene lazily puts the device's creation after main has started the memory manager
// and set the malloc thresholds, which a static object's constructor would precede.
Scene& TheScene()
{
    if (!g_Scene)
        g_Scene = std::make_unique<Scene>();
    return *g_Scene;
}

void BM_DeviceDraws(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.device || scene.program == nullptr || !scene.program->IsSupported())
    {
        state.SkipWithError("no OpenGL ES context here");
        return;
    }
    FakePropertySource properties;
    dynamic_array<std::uint8_t> values;
    // The software rasteriser compiles its shader variants at the first
    // draws that use them: both sides draw a frame before they are timed.
    scene.DeviceFrame(properties, values);
    for (auto _ : state)
        scene.DeviceFrame(properties, values);

    // A reference to the device's own function table, so replacing a slot here redirects the
    // device's calls too.
    auto& gl = scene.device->Api().api;
    g_Calls = 0;
    {
        // The wrappers live only in this block, for one extra frame after the timed loop. The
        // measured frames therefore pay nothing for the counting, and each slot is restored at the
        // closing brace.
        Counted<0, PFNGLUNIFORM4FVPROC> a(gl.glUniform4fv);
        Counted<1, PFNGLDRAWELEMENTSPROC> b(gl.glDrawElements);
        Counted<2, PFNGLBINDBUFFERPROC> c(gl.glBindBuffer);
        Counted<3, PFNGLVERTEXATTRIBPOINTERPROC> d(gl.glVertexAttribPointer);
        Counted<4, PFNGLENABLEVERTEXATTRIBARRAYPROC> e(gl.glEnableVertexAttribArray);
        Counted<5, PFNGLDISABLEVERTEXATTRIBARRAYPROC> f(gl.glDisableVertexAttribArray);
        Counted<6, PFNGLUSEPROGRAMPROC> g(gl.glUseProgram);
        Counted<7, PFNGLBINDBUFFERBASEPROC> h(gl.glBindBufferBase);
        Counted<8, PFNGLUNIFORMMATRIX4FVPROC> i(gl.glUniformMatrix4fv);
        scene.DeviceFrame(properties, values);
    }
    state.counters["gl_calls_per_draw"] = double(g_Calls - 1) / kQuads;  // less the frame's finish
}

void BM_RawGLDraws(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.device || scene.program == nullptr || !scene.program->IsSupported())
    {
        state.SkipWithError("no OpenGL ES context here");
        return;
    }
    auto& gl = scene.device->Api().api;
    const GLuint program = static_cast<GlslGpuProgramGLES*>(scene.program)->GetGLProgram();
    const GLint tint = gl.glGetUniformLocation(program, "_Tint");
    // The raw loop draws from the GL buffers behind the device's own objects, so both sides read
    // identical data.
    const GLuint vertexName = static_cast<VertexBufferGLES*>(scene.vertices)->GetDataBuffer()->GetName();
    const GLuint indexName = static_cast<IndexBufferGLES*>(scene.indices)->GetDataBuffer()->GetName();
    // Program, buffers and vertex layout are set once a frame, and only the tint and the draw are
    // repeated per quad. This is the least GL work that gives the same picture.
    const auto frame = [&] {
        gl.glUseProgram(program);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexName);
        gl.glEnableVertexAttribArray(0);
        // GL records the buffer bound to GL_ARRAY_BUFFER at this call, so the bind must come
        // first. The null pointer then means byte offset 0 in it.
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexName);
        for (int q = 0; q < kQuads; ++q)
        {
            gl.glUniform4fv(tint, 1, scene.colors.data() + q * 4);
            // With an index buffer bound, the pointer argument is a byte offset into it.
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(std::uintptr_t(q * 12)));
        }
        gl.glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
    // The two calls inside the loop. The five set-up calls and the finish are left out, as they
    // are spread over 1,000 draws.
    state.counters["gl_calls_per_draw"] = 2.0;
    // The device's caches no longer know what is bound.
    scene.device->InvalidateState();
}
}  // namespace

// Wall time is used because the calling thread's CPU time would miss the rasteriser's threads. It
// also adds /real_time to the names that main looks up.
BENCHMARK(BM_DeviceDraws)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGLDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The software rasteriser allocates and frees large blocks every frame.
    // With the allocator's adaptive thresholds, whether those are mapped
    // fresh (and page-faulted in again) each frame depends on the history,
    // and lands on either side of the comparison at random: fixed
    // thresholds keep both sides on the same reused memory. They are set
    // after the memory start, which sets the heap's own.
    StartMainThreadMemory();
    // Blocks below 32 MiB now come from the heap instead of a mapping of their own. Setting the
    // value also turns off glibc's adaptive threshold.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Free memory at the top of the heap goes back to the system only beyond 256 MiB, so a frame's
    // freed blocks stay mapped for the next one.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_DeviceDraws/real_time", "BM_RawGLDraws/real_time", "aim: within 1.2x per draw");
    std::printf("GL calls per draw: device %.2f, raw loop %.2f\n",
                reporter.Counter("BM_DeviceDraws/real_time", "gl_calls_per_draw"),
                reporter.Counter("BM_RawGLDraws/real_time", "gl_calls_per_draw"));
    // Ends the device while the rest of the program is still up, after the counters have been
    // read.
    g_Scene.reset();
    return result;
}
