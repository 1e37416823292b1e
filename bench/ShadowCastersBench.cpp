// RenderShadowCasters over 5,000 casters with 50 materials on the recording
// device, beside a plain loop doing the same work: it keys every draw by its
// depth, mesh and the material's caster state, sorts them, applies a pass
// when the state changes and hands each run of batchable nodes to their
// batch callback, which sets every item's world matrix and draws it. The
// 50 materials share one caster state, so both make one pass change and one
// batch of 5,000 items; the set-up checks that they draw the same items with
// the same passes before anything is timed. The figures are the time ratio
// and the pass applications, batches and items each makes per map.

#include "RatioReporter.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/WhiteShaderSource.h"
#include "Tools/ShaderBaker/ShaderBaker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace
{
constexpr int kCasterCount = 5000;
constexpr int kMaterialCount = 50;

const std::string kShader = WhiteShaderSource("Bench/Caster", {"\"LightMode\" = \"ShadowCaster\""});

// Counts pass applications where they reach the device, so the engine's path and the plain loop
// are measured at the same point.
class CountingDevice : public RecordingGfxDevice
{
public:
    void SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                              const void* preparedValues) override
    {
        ++passes;
        RecordingGfxDevice::SetShadersThreadable(programs, parameters, preparedValues);
        // The recording is dropped after each pass change so that it does not pile up over
        // thousands of iterations.
        ClearLog();
    }
    long passes = 0;
};

// What the draw callbacks were given: calls, items, and an order-free sum of
// the items' node indices.
struct DrawnItems
{
    long draws = 0;
    long items = 0;
    std::uint64_t nodeSum = 0;
    // SameMap relies on this comparing all three fields: equal items in a different number of
    // batches still count as a difference.
    bool operator==(const DrawnItems&) const = default;
};
DrawnItems s_Drawn;

void DrawItem(RenderNodeQueue& queue, int nodeIndex)
{
    GetGfxDevice()->SetWorldMatrix(queue.GetNode(nodeIndex).rendererData.transformInfo.worldMatrix);
    ++s_Drawn.items;
    // A sum does not depend on the order of its terms, so two sides that order equal keys
    // differently still compare equal. Unsigned arithmetic wraps without harm.
    s_Drawn.nodeSum += std::uint64_t(nodeIndex) * 2654435761u;
}
void DrawOne(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext&, int)
{
    ++s_Drawn.draws;
    DrawItem(queue, nodeIndex);
}
void DrawMany(RenderNodeQueue& queue, const RenderNodeBatchItem* items, int count, bool, ShaderPassContext&)
{
    // A batch counts as one draw whatever its size, while DrawItem counts the items in it.
    ++s_Drawn.draws;
    for (int i = 0; i < count; ++i)
        DrawItem(queue, items[i].nodeIndex);
}

struct CasterScene
{
    // The device lives inside the scene, so the destructor has to take it off the global slot
    // before the members are destroyed.
    CountingDevice device;
    Shader* shader = nullptr;
    std::vector<Material*> materials;
    std::vector<RenderNodeMaterial> slots;
    std::vector<AABB> bounds;
    RenderNodeQueue queue{kMemTempAlloc};
    std::vector<ShadowCasterRecord> casters;
    std::vector<ShadowCasterDraw> draws;

    // Builds everything both loops read. If the shader does not bake, it prints the reason and
    // returns with shader still null, which main tests before using the scene.
    CasterScene()
    {
        SetGfxDevice(&device);
        BakedShader baked;
        std::string reason;
        if (!BakeShaderSource(kShader, baked, &reason))
        {
            std::fprintf(stderr, "%s\n", reason.c_str());
            return;
        }
        shader = static_cast<Shader*>(Produce(Shader::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        for (int m = 0; m < kMaterialCount; ++m)
            materials.push_back(Material::CreateMaterial(shader, 0));
        // Nodes and casters keep the addresses of elements in slots and bounds. Reserving the full
        // count first means push_back does not reallocate and leave those pointers dangling.
        slots.reserve(kCasterCount);
        bounds.reserve(kCasterCount);
        // The elements start out uninitialized, which holds only because the loop below assigns a
        // whole node to each index.
        queue.m_Nodes.resize_uninitialized(kCasterCount);
        for (int i = 0; i < kCasterCount; ++i)
        {
            // 31 and 50 share no factor, so the casters cycle through all 50 materials, 100
            // casters each, and neighbours differ: casters 0, 1, 2 and 3 take materials 0, 31, 12
            // and 43.
            const Material* material = materials[std::size_t((i * 31) % kMaterialCount)];
            const SharedMaterialData* data = material->GetSharedMaterialData();
            slots.push_back(RenderNodeMaterial{const_cast<SharedMaterialData*>(data), -1});
            // Lays the casters out in rows of 70 with seven depths. Caster 75 lands at x 5, y 1
            // and z 10, since 75 % 7 is 5.
            bounds.emplace_back(Vector3f(float(i % 70), float(i / 70), 5.0f + float(i % 7)), Vector3f(0.5f, 0.5f, 0.5f));
            RenderNode node{};
            node.rendererData.transformInfo.worldMatrix.SetIdentity();
            node.rendererData.transformInfo.worldAABB = bounds.back();
            node.materialCount = 1;
            node.materials = &slots.back();
            node.meshSortID = (i * 7) % 13;
            // Every node has the same pair of callbacks, so the batch callback of a run's first
            // node can serve the whole run.
            node.draw = &kRenderNodeDraw<&DrawOne, &DrawMany>;
            node.nodeFlags = kRenderNodeBatchable;
            queue.m_Nodes[std::size_t(i)] = node;
            // Records, draws and nodes are filled in step, so index i means the same caster in all
            // three.
            casters.push_back(ShadowCasterRecord{&bounds.back(), 0.0f, i, 1, i, i + 1});
            draws.push_back(ShadowCasterDraw{0, 0, shader, data});
        }
        // The nodes were written straight into the array, so the count has to be set by hand.
        queue.m_NodeCount = kCasterCount;
    }
    ~CasterScene()
    {
        // The nodes hold pointers to slots and material data owned elsewhere, so the queue is
        // emptied before the members go away.
        queue.m_Nodes.clear();
        queue.m_NodeCount = 0;
        SetGfxDevice(nullptr);
    }
};

void Report(benchmark::State& state, long passes, const DrawnItems& drawn)
{
    // The totals cover every iteration of the run, so dividing gives figures per map: 50,000 items
    // over 10 iterations reads as 5,000.
    state.counters["setpass"] = double(passes) / double(state.iterations());
    state.counters["draws"] = double(drawn.draws) / double(state.iterations());
    state.counters["items"] = double(drawn.items) / double(state.iterations());
}

// A benchmark function receives only its state, so main passes the scene through this pointer. It
// is valid only while main's inner scope is open.
CasterScene* s_Scene = nullptr;
ShadowCullingState s_Culling;

void RenderOurs(CasterScene& scene, ShaderPassContext& context)
{
    RenderShadowCasters(0, s_Culling, context, scene.casters.data(), kCasterCount, scene.draws.data(), scene.queue,
                        false);
    // Clears what was recorded after the last pass change, the world matrices among it, so that
    // each map starts with an empty log. RenderPlain ends the same way and pays the same cost.
    scene.device.ClearLog();
}

// The caster state bits of a key, as the engine keys a shadow draw: the
// material's caster hash above the mesh and depth.
constexpr std::uint64_t kStateMask = ~((std::uint64_t(1) << 40) - 1);

// Works in two steps: build and sort one key per caster, then walk the sorted keys, collecting
// nodes into a batch that is flushed whenever the state bits change.
void RenderPlain(CasterScene& scene, ShaderPassContext& context)
{
    struct Entry
    {
        std::uint64_t key;
        int caster;
    };
    std::vector<Entry> entries;
    entries.reserve(scene.casters.size());
    for (int i = 0; i < kCasterCount; ++i)
    {
        const ShadowCasterRecord& caster = scene.casters[std::size_t(i)];
        const Vector3f& center = caster.bounds->m_Center;
        const Vector4f clip = s_Culling.shadowWorldToClip.MultiplyVector4(Vector4f(center.x, center.y, center.z, 1.0f));
        // A zero w would divide by zero, so such a caster gets depth 0.
        const float depth = clip.w != 0.0f ? clip.z / clip.w : 0.0f;
        const ShadowCasterDraw& draw = scene.draws[std::size_t(caster.firstDraw)];
        const RenderNode& node = scene.queue.GetNode(caster.nodeIndex);
        // Depth sits in the lowest bits, the mesh id from bit 23 and the caster hash from bit 40,
        // so sorting groups by state first, then mesh, then depth. A depth of 0.5 becomes 8191
        // after truncation. The masks keep one field from spilling into the next.
        const std::uint64_t key = (std::uint64_t(std::clamp(depth, 0.0f, 1.0f) * 16383.0f) & 0x7FFF) |
                                  (std::uint64_t(std::uint32_t(node.meshSortID)) & 0xFFFF) << 23 |
                                  (std::uint64_t(draw.material->shadowCasterHash) & 0x7FFFFF) << 40;
        entries.push_back(Entry{key, i});
    }
    // std::sort is not stable, so casters with equal keys may come out in any order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

    std::vector<RenderNodeBatchItem> batch;
    // A run of one goes to the single-item callback and a longer one to the batch callback. An
    // empty batch does nothing, which covers the flush before the very first pass.
    auto flush = [&] {
        if (batch.size() == 1)
            DrawOne(scene.queue, batch[0].nodeIndex, context, batch[0].subsetIndex);
        else if (!batch.empty())
            scene.queue.GetNode(batch[0].nodeIndex).draw->batch(scene.queue, batch.data(), int(batch.size()), false,
                                                                 context);
        batch.clear();
    };
    // Zero is a possible state value, so comparing with lastState alone could skip the pass for
    // the first caster.
    bool first = true;
    std::uint64_t lastState = 0;
    for (const Entry& entry : entries)
    {
        const ShadowCasterRecord& caster = scene.casters[std::size_t(entry.caster)];
        const std::uint64_t state = entry.key & kStateMask;
        if (first || state != lastState)
        {
            // The nodes collected so far belong to the previous state, so they must be drawn
            // before the new pass is applied.
            flush();
            // The first caster of a run supplies the material for the pass, and the rest of the
            // run is drawn with it because their state bits are equal.
            const SharedMaterialData* data = scene.draws[std::size_t(caster.firstDraw)].material;
            int passIndex = 0;
            Quillmark::Pass* pass = data->shader->GetShadowCasterPassToUse(0, passIndex);
            SharedMaterialData::SetPass(*data, context, data->shader, *pass, passIndex, nullptr, nullptr);
            lastState = state;
            first = false;
        }
        batch.push_back(RenderNodeBatchItem{caster.nodeIndex, 0});
    }
    // No state change follows the last run, so it is drawn here. With a single state this one
    // flush draws all 5,000 items.
    flush();
    scene.device.ClearLog();
}

void BM_RenderShadowCasters(benchmark::State& state)
{
    CasterScene& scene = *s_Scene;
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    // The counters also hold what SameMap and earlier runs added, since the library may call this
    // function several times while it settles on an iteration count.
    scene.device.passes = 0;
    s_Drawn = {};
    for (auto _ : state)
        RenderOurs(scene, context);
    Report(state, scene.device.passes, s_Drawn);
}

void BM_SortedCasterLoop(benchmark::State& state)
{
    CasterScene& scene = *s_Scene;
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    // Reset for the same reason as in BM_RenderShadowCasters, so each side reports only its own
    // work.
    scene.device.passes = 0;
    s_Drawn = {};
    for (auto _ : state)
        RenderPlain(scene, context);
    Report(state, scene.device.passes, s_Drawn);
}

// One map each way: the same items drawn in as many batches after as many
// pass changes.
bool SameMap(CasterScene& scene)
{
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    DrawnItems drawn[2];
    long passes[2];
    for (int side = 0; side < 2; ++side)
    {
        // Both tallies start from zero on each side, so the two results can be compared directly.
        scene.device.passes = 0;
        s_Drawn = {};
        if (side == 0)
            RenderOurs(scene, context);
        else
            RenderPlain(scene, context);
        drawn[side] = s_Drawn;
        passes[side] = scene.device.passes;
    }
    // The last test catches the case where both sides agree but draw too little, such as nothing
    // at all.
    const bool same = drawn[0] == drawn[1] && passes[0] == passes[1] && drawn[0].items == kCasterCount;
    if (!same)
        std::printf("the plain loop draws otherwise: %ld passes, %ld draws, %ld items beside %ld, %ld, %ld\n",
                    passes[1], drawn[1].draws, drawn[1].items, passes[0], drawn[0].draws, drawn[0].items);
    return same;
}
} // namespace

// Wall-clock time is used because the engine may hand work to the job queue, whose threads do not
// show in this thread's CPU time.
BENCHMARK(BM_RenderShadowCasters)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortedCasterLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    // Stays 1 unless the benchmarks run, so a shader that does not bake or a scene that draws
    // differently ends the program with a failure code.
    int result = 1;
    {
        // The inner scope destroys the scene, and with it takes the device off the global slot,
        // before the systems below are shut down.
        CasterScene scene;
        s_Scene = &scene;
        if (scene.shader != nullptr && !SameMap(scene))
            RecordFailure("BM_RenderShadowCasters/real_time / BM_SortedCasterLoop/real_time",
                          "the peer draws other items", "aim: within 1.5x");
        else if (scene.shader != nullptr)
        {
            RatioReporter reporter;
            result = RunWithRatios(argc, argv, reporter);
            reporter.PrintRatio("BM_RenderShadowCasters/real_time", "BM_SortedCasterLoop/real_time",
                                "aim: within 1.5x");
        }
        s_Scene = nullptr;
    }
    // The shutdown runs roughly opposite to the start-up: job queue first, object registry near
    // the end, and the thread's memory last, because the earlier steps may still free through it.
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
