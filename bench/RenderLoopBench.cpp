// A camera's render loop over 2,000 render nodes with 1 and with 50
// materials on the recording device, beside a plain loop that sorts the
// nodes by (material, mesh), applies a material's pass when it changes and
// draws every node by itself. Both end in the same node callbacks, and the
// batch callback sets every item's world matrix and draws it as the single
// one does, so every node costs both sides its draw. The loop still sorts
// and batches otherwise than the plain one (its pass changes and draws are
// reported beside the time), so the figures are for reference, without an
// aim, until the peer reaches the loop's own order.

#include "RatioReporter.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/WhiteShaderSource.h"
#include "Tools/ShaderBaker/ShaderBaker.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace
{
// Feeds the same generated nodes to RenderLoop::Run and to a hand-written sort-and-draw loop, and
// counts passes, draws and items on both sides. A Scene installs the counting device and makes the
// camera, shader and materials; MakeSlots then prepares the material slots once, and Fill rebuilds
// the node queue in each iteration, inside the timed part. The draw callbacks add to global
// counters, which each benchmark clears before timing and Report turns into averages. Only one
// Scene can be in use at a time, because the graphics device is global.
constexpr int kNodeCount = 2000;

const std::string kShader = WhiteShaderSource("Bench/Unlit");

// Counts the passes the device binds.
class CountingDevice : public RecordingGfxDevice
{
public:
    // Clearing the log on each bind keeps the recording from growing with the number of passes in
    // a frame.
    void SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                              const void* preparedValues) override
    {
        ++passes;
        RecordingGfxDevice::SetShadersThreadable(programs, parameters, preparedValues);
        ClearLog();
    }
    long passes = 0;
};

// Globals, because the callbacks are plain functions given as template arguments and carry no
// state of their own. A batch of 20 nodes adds 1 to s_Draws and 20 to s_Items.
long s_Draws = 0;
long s_Items = 0;
void DrawItem(RenderNodeQueue& queue, int nodeIndex)
{
    GetGfxDevice()->SetWorldMatrix(queue.GetNode(nodeIndex).rendererData.transformInfo.worldMatrix);
    ++s_Items;
}
void DrawOne(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext&, int)
{
    ++s_Draws;
    DrawItem(queue, nodeIndex);
}
void DrawMany(RenderNodeQueue& queue, const RenderNodeBatchItem* items, int count, bool, ShaderPassContext&)
{
    ++s_Draws;
    for (int i = 0; i < count; ++i)
        DrawItem(queue, items[i].nodeIndex);
}

// Owns the device it installs, so anything that still draws must be finished before the Scene goes
// out of scope.
struct Scene
{
    CountingDevice device;
    Camera* camera = nullptr;
    std::vector<Material*> materials;
    // Nodes hold pointers into this container, so it must not be cleared while a filled queue is
    // in use.
    std::deque<RenderNodeMaterial> slots;

    // If the shader does not bake, the constructor returns early with materials empty. Callers
    // must test for that before MakeSlots, which divides by the number of materials.
    explicit Scene(int materialCount)
    {
        SetGfxDevice(&device);
        GameObject& holder = CreateGameObject("Camera", {"Transform", "Camera"});
        camera = holder.QueryComponent<Camera>();
        BakedShader baked;
        std::string reason;
        if (!BakeShaderSource(kShader, baked, &reason))
        {
            std::fprintf(stderr, "%s\n", reason.c_str());
            return;
        }
        auto* shader = static_cast<Shader*>(Produce(Shader::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        for (int m = 0; m < materialCount; ++m)
            materials.push_back(Material::CreateMaterial(shader, 0));
    }
    ~Scene() { SetGfxDevice(nullptr); }

    // The nodes: materials and meshes spread over them, in front of the
    // camera at increasing depth.
    void Fill(RenderNodeQueue& queue)
    {
        // The new elements hold no valid values yet; the loop assigns a complete, zero-initialized
        // node to each of them before m_NodeCount is set.
        queue.m_Nodes.resize_uninitialized(kNodeCount);
        for (int i = 0; i < kNodeCount; ++i)
        {
            RenderNode node{};
            node.rendererData.transformInfo.worldMatrix.SetIdentity();
            // A grid 40 wide and 50 high whose depth cycles through 5 to 11. Node 83 lands at (3,
            // 2, 11).
            node.rendererData.transformInfo.worldAABB =
                AABB(Vector3f(float(i % 40), float(i / 40), 5.0f + float(i % 7)), Vector3f(0.5f, 0.5f, 0.5f));
            node.rendererData.lightmapIndex = 0xFFFF;
            node.rendererData.lightmapIndexDynamic = 0xFFFF;
            node.materialCount = 1;
            // Needs MakeSlots to have run, as it takes the address of slot i.
            node.materials = &slots[std::size_t(i)];
            // 7 and 13 share no factor, so the IDs run through all 13 values (0, 7, 1, 8, ...) and
            // neighbouring nodes differ in mesh.
            node.meshSortID = (i * 7) % 13;
            node.draw = &kRenderNodeDraw<&DrawOne, &DrawMany>;
            node.nodeFlags = kRenderNodeBatchable;
            queue.m_Nodes[std::size_t(i)] = node;
        }
        queue.m_NodeCount = kNodeCount;
    }

    void MakeSlots()
    {
        slots.clear();
        for (int i = 0; i < kNodeCount; ++i)
        {
            // 31 and 50 share no factor either: with 50 materials the picks go 0, 31, 12, ... and
            // each material gets 40 nodes. Neighbouring nodes thus differ in material, and the
            // sorting has real work to do.
            Material* material = materials[std::size_t((i * 31) % int(materials.size()))];
            slots.push_back(RenderNodeMaterial{const_cast<SharedMaterialData*>(material->GetSharedMaterialData()), -1});
        }
    }
};

// Dividing by the iterations gives figures per frame. The item count is read from the global, so
// it must have been reset by the same benchmark.
void Report(benchmark::State& state, long passes, long draws)
{
    state.counters["setpass"] = double(passes) / double(state.iterations());
    state.counters["draws"] = double(draws) / double(state.iterations());
    state.counters["items"] = double(s_Items) / double(state.iterations());
}

void BM_RenderLoop(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    if (scene.materials.empty())
    {
        state.SkipWithError("the shader did not bake");
        return;
    }
    scene.MakeSlots();
    RenderLoop* loop = RenderLoop::Create();
    CullResults cullResults;
    cullResults.parameters.renderingPath = 1;
    // Set by hand, since no culling runs here and Fill supplies the nodes directly.
    cullResults.culled = true;
    scene.device.passes = 0;
    // These outlive the Scene and would otherwise still hold the counts of the previous benchmark
    // call.
    s_Draws = 0;
    s_Items = 0;
    for (auto _ : state)
    {
        // Made anew for each frame and given back below with the same memory label.
        SharedRendererScene* shared = NewThreadSharedObject<SharedRendererScene>(kMemTempJobAlloc);
        scene.Fill(shared->renderNodes);
        CreateRenderLoopContext(*scene.camera, *shared, *loop);
        RenderLoop::Run(*loop, 1, cullResults, scene.camera->GetShadowMapCache());
        RenderLoop::Cleanup(*loop);
        // The nodes are dropped after Cleanup, when the loop has finished with the shared scene.
        shared->renderNodes.m_Nodes.clear();
        shared->renderNodes.m_NodeCount = 0;
        shared->Release(kMemTempJobAlloc);
        // Draws are recorded too, so without this the log would grow from frame to frame.
        scene.device.ClearLog();
    }
    Report(state, scene.device.passes, s_Draws);
    RenderLoop::Destroy(loop);
}

void BM_SortedLoop(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    if (scene.materials.empty())
    {
        state.SkipWithError("the shader did not bake");
        return;
    }
    scene.MakeSlots();
    RenderNodeQueue queue(kMemTempAlloc);
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    scene.device.passes = 0;
    s_Draws = 0;
    s_Items = 0;
    std::vector<int> order(kNodeCount);
    for (auto _ : state)
    {
        scene.Fill(queue);
        // Restores the unsorted order; otherwise later iterations would sort a list that is
        // already in order.
        std::iota(order.begin(), order.end(), 0);
        // Sorts indices, not nodes. Comparing material addresses gives an arbitrary order between
        // materials, but it brings the nodes of one material together, which is what saves pass
        // changes.
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const RenderNode& na = queue.GetNode(a);
            const RenderNode& nb = queue.GetNode(b);
            const SharedMaterialData* ma = na.materials[0].sharedMaterialData;
            const SharedMaterialData* mb = nb.materials[0].sharedMaterialData;
            if (ma->ownerMaterial != mb->ownerMaterial)
                return ma->ownerMaterial < mb->ownerMaterial;
            return na.meshSortID < nb.meshSortID;
        });
        // Starts at null in each frame, so the first node always applies its pass.
        const SharedMaterialData* current = nullptr;
        for (int index : order)
        {
            RenderNode& node = queue.GetNode(index);
            const SharedMaterialData* data = node.materials[0].sharedMaterialData;
            if (data != current)
            {
                current = data;
                SharedMaterialData::SetPass(*data, context, data->shader,
                                            *data->shader->GetRuntimeShader()->GetActiveSubShader().GetPass(0), 0,
                                            nullptr, nullptr);
            }
            // One call per node, so draws and items both come to 2,000 per frame on this side.
            node.draw->single(queue, index, context, 0);
        }
        queue.m_Nodes.clear();
        queue.m_NodeCount = 0;
        scene.device.ClearLog();
    }
    Report(state, scene.device.passes, s_Draws);
}
} // namespace

BENCHMARK(BM_RenderLoop)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortedLoop)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Global services go up before any benchmark builds a Scene, and come down after the ratios,
// because PrintRatio runs the benchmarks again. With unrecognized arguments there are no runs, so
// the ratios are skipped, but the teardown still happens and 1 is returned.
int main(int argc, char** argv)
{
    StartMainThreadMemory();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    RunInitCallbacks();
    TextureIdMap::Initialize();
    InstallShaderAssetHooks();
    CreateGlobalShaderPassContext();
    CreateJobQueue(1);
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // These strings must follow the Arg values registered above; a name without a run in the first
    // pass is passed over without a message. The aim text holds no bound, so the verdict is "-".
    for (const char* materials : {"1", "50"})
        reporter.PrintRatio(std::string("BM_RenderLoop/") + materials + "/real_time",
                            std::string("BM_SortedLoop/") + materials + "/real_time",
                            "for reference: the plain loop sorts and batches otherwise");
    DestroyJobQueue();
    DestroyGlobalShaderPassContext();
    TextureIdMap::Uninitialize();
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
