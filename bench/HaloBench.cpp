// Light halos: RenderHalos of 10,000 visible halos on the null device with
// two workers (batching, the geometry jobs into one dynamic-buffer chunk,
// the pass and the draw), beside one plain loop that writes the same 21
// vertices per halo into an array. With no worker (/0) the geometry is
// written on the calling thread: its cost without scheduling, for reference.

#include "RatioReporter.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int kHalos = 10000;

// The null device, answering as an OpenGL ES one whose programs always
// build, so that the halo shader is supported; it still draws nothing.
class BenchDevice final : public GfxDeviceNull
{
public:
    BenchDevice() { SetRenderer(11); }
    // The source is never read, so the one-letter sub-programs in StartScene's shader are
    // accepted. The parameters and channel assignments are still filled in, as a real build would
    // leave them.
    GpuProgram* CreateGpuProgram(int, const void*, std::uint32_t, CreateGpuProgramOutput& output) override
    {
        CreateGpuProgramParameters(output).MakeReady();
        CreateChannelAssignments(output);
        return new GpuProgram();
    }
};

BenchDevice* s_Device = nullptr;
Camera* s_Camera = nullptr;
bool s_Ready = false;

// Halos spread in front of a camera at the origin, all visible.
void StartScene()
{
    // Order matters from here on: classes must be registered before Produce can make objects, and
    // the device must be set before the shader is built, since building it asks the device for
    // programs.
    StartObjectModelClasses();
    FinishObjectModelClasses();
    RunInitCallbacks();
    InstallShaderAssetHooks();
    s_Device = new BenchDevice();
    SetGfxDevice(s_Device);
    StaticObjectRegistry::CreateVertexFormats();

    auto* shader = static_cast<Shader*>(Produce(Shader::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    shader->SetScriptAndRebuild("Shader \"Bench/Halo\" { SubShader { Pass { Cull Off ZWrite Off "
                                "Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } } } }");
    auto* settings =
        static_cast<GraphicsSettings*>(Produce(GraphicsSettings::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    // The halo shader is reached through the graphics settings, by instance id, so the settings
    // object has to be installed as the global manager before anything is rendered.
    settings->m_LightHalo.m_Shader = PPtr<Shader>(shader->GetInstanceID());
    SetGlobalManager(ManagerContext::kGraphicsSettings, settings);

    GameObject& holder = CreateGameObject("Camera", {"Transform", "Camera"});
    s_Camera = holder.QueryComponent<Camera>();
    // RenderHalos is not handed a camera, only a matrix, so the current one is set here.
    GetRenderManager().SetCurrentCamera(s_Camera);

    // A fixed seed gives the same sequence, and so the same halos, on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-50.0f, 50.0f);
    // At the nearest depth of 100 an offset of 50 is about 27 degrees off the axis, and farther
    // halos sit closer to it.
    std::uniform_real_distribution<float> depth(100.0f, 200.0f);
    HaloManager& halos = *GetHaloManager();
    for (int i = 0; i < kHalos; ++i)
    {
        const int handle = halos.AddHalo();
        // Sizes cycle from 1 to 7, so halo 9 has size 3. All are small beside the depth of 100 or
        // more, which keeps them clear of the near fade, as that starts at twice the size.
        halos.UpdateHalo(handle, Vector3f(across(random), across(random), depth(random)),
                         ColorRGBA32(255, 200, 100, 255), 1, nullptr, 1.0f + float(i % 7));
    }
    // Without a supported shader or a vertex format RenderHalos would have nothing to draw with,
    // so the benchmark is skipped instead of timing an empty call.
    s_Ready = shader->IsSupported() && GetHaloVertexFormat().format != nullptr;
}

void StopScene()
{
    // The slot is cleared before the settings object is destroyed below, so it never refers to a
    // dead object.
    SetGlobalManager(ManagerContext::kGraphicsSettings, nullptr);
    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
    CallClassCleanups();
    DestroyMessageHandlerTable();
    // The device goes last, after the objects that may hold resources on it, and is unset before
    // it is deleted.
    SetGfxDevice(nullptr);
    delete s_Device;
}

void BM_RenderHalos(benchmark::State& state)
{
    if (!s_Ready)
    {
        state.SkipWithError("no halo material on the null device");
        return;
    }
    // The argument is the worker count. The queue is made and ended within each run, so the next
    // argument starts with a fresh one.
    CreateJobQueue(unsigned(state.range(0)));
    ShaderPassContext context(kMemTempAlloc);
    const Matrix4x4f worldToCamera = s_Camera->GetWorldToCameraMatrix();
    for (auto _ : state)
    {
        // New results for each frame, so their construction and release are part of the measured
        // time.
        CullResults results;
        GetHaloManager()->RenderHalos(results, context, worldToCamera);
        // Each frame's chunks end with it.
        s_Device->EndDynamicVBOFrame(std::uint16_t(DynamicVBO::NextFrame()));
    }
    DestroyJobQueue();
}
BENCHMARK(BM_RenderHalos)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same disc per halo, written in one loop on this thread: depth and
// fade, the camera-facing basis, the centre and eight rim points, the strip.
void BM_PlainHaloVertices(benchmark::State& state)
{
    // Reads the manager's own list, so both sides work on the same halos.
    const dynamic_array<Halo>& halos = GetHaloManager()->GetHalos();
    const Matrix4x4f worldToCamera = s_Camera->GetWorldToCameraMatrix();
    const Vector3f camera(0.0f, 0.0f, 0.0f);
    // Room for 10,000 * 21 = 210,000 vertices, allocated once outside the timed loop.
    std::vector<HaloVertex> vertices(std::size_t(kHalos) * kHaloVertexCount);
    for (auto _ : state)
    {
        HaloVertex* out = vertices.data();
        for (const Halo& halo : halos)
        {
            const Vector3f& p = halo.position;
            // Only the depth is needed, so just the third row of the column-major matrix is
            // applied. View space looks along negative z: a halo 150 in front has z = -150.
            const float z = worldToCamera[2] * p.x + worldToCamera[6] * p.y + worldToCamera[10] * p.z + worldToCamera[14];
            const float s = halo.size;
            // A halo nearer than its own size, or behind the camera, is dropped and writes no
            // vertices.
            if (z > -s)
                continue;
            ColorRGBA32 color = halo.color;
            if (z > -2.0f * s)
            {
                // Between twice the size and once the size the colour fades out. The factor runs
                // from 1 to 256, so that the shift by 8 can stand for a division. With s = 2 and z
                // = -3 it is 129, and a green of 200 becomes 200 * 129 >> 8 = 100.
                const std::uint32_t f = std::uint32_t(std::floor(255.0f * (-z / s - 1.0f) + 0.5f) + 1.0f);
                color = ColorRGBA32(std::uint8_t((color.r * f) >> 8), std::uint8_t((color.g * f) >> 8),
                                    std::uint8_t((color.b * f) >> 8), std::uint8_t((color.a * f) >> 8));
            }
            // Points from the halo to the camera. The cross product on the next line needs it not
            // to be parallel to the y axis, which holds here because each halo is at least 100
            // deep.
            const Vector3f forward = Normalize(camera - p);
            const Vector3f right = Normalize(Cross(Vector3f(0.0f, 1.0f, 0.0f), forward)) * s;
            // Already has length s: forward is a unit vector at right angles to right, which was
            // scaled above.
            const Vector3f up = Cross(forward, right);
            // The centre is pushed away from the camera by a third of the size, so a halo of size
            // 3 has its middle about 1 unit behind its rim.
            const Vector3f c = p - forward * (0.333f * s);
            // The rim walks round a square, alternating edge midpoints at distance s with corners
            // at about 1.41 * s. The texture coordinates below follow the same order, so -right is
            // (0, 0.5) and -right - up is (0, 0).
            const Vector3f rim[8] = {p - right, p - right - up, p - up, p + right - up,
                                     p + right, p + right + up, p + up, p - right + up};
            const float u[8] = {0, 0, 0.5f, 1, 1, 1, 0.5f, 0};
            const float v[8] = {0.5f, 0, 0, 0, 0.5f, 1, 1, 1};
            auto emit = [&](const Vector3f& position, float tu, float tv) {
                *out++ = HaloVertex{position, color, {tu, tv}};
            };
            // The strip has 1 + 8 * 2 + 4 = 21 vertices. Centre and rim alternate, so every second
            // triangle is a real slice, such as rim 0, centre, rim 1, and those between have the
            // centre twice and no area.
            emit(c, 0.5f, 0.5f);
            for (int i = 0; i < 8; ++i)
            {
                emit(c, 0.5f, 0.5f);
                emit(rim[i], u[i], v[i]);
            }
            // Returns to the first rim point to close the last slice, between rim 7 and rim 0.
            emit(c, 0.5f, 0.5f);
            emit(rim[0], u[0], v[0]);
            // The centre is doubled here as at the start, so the triangles that join this halo to
            // the next in one strip have no area.
            emit(c, 0.5f, 0.5f);
            emit(c, 0.5f, 0.5f);
        }
        // Makes the compiler treat the array as read, or it could drop the writes being timed.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainHaloVertices)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    CreateObjectRegistry();
    CreateEventManager();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The scene is built only once the arguments are accepted, so the early return above has none
    // to take down.
    StartScene();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RenderHalos/2/real_time", "BM_PlainHaloVertices/real_time", "aim at most 0.75x");
    reporter.PrintRatio("BM_RenderHalos/0/real_time", "BM_PlainHaloVertices/real_time", "on the calling thread");
    // Objects must go while the registry and the event manager still exist. The thread's memory is
    // ended last, after everything that was allocated from it.
    StopScene();
    benchmark::Shutdown();
    DestroyEventManager();
    DestroyObjectRegistry();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
