// RenderShadowCasters over 5,000 casters with 50 materials on the recording
// device, beside a plain loop that sorts the same draws by (material, mesh),
// applies a material's pass when it changes and draws every node by itself.
// Both end in the same node callbacks; the figures are the time ratio and the
// pass applications and draw calls each makes per map.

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
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace
{
constexpr int kCasterCount = 5000;
constexpr int kMaterialCount = 50;

const std::string kShader = WhiteShaderSource("Bench/Caster", {"\"LightMode\" = \"ShadowCaster\""});

class CountingDevice : public RecordingGfxDevice
{
public:
    void SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                              const void* preparedValues) override
    {
        ++passes;
        RecordingGfxDevice::SetShadersThreadable(programs, parameters, preparedValues);
        ClearLog();
    }
    long passes = 0;
};

long s_Draws = 0;
void DrawOne(RenderNodeQueue&, int, ShaderPassContext&, int)
{
    ++s_Draws;
}
void DrawMany(RenderNodeQueue&, const RenderNodeBatchItem*, int, bool, ShaderPassContext&)
{
    ++s_Draws;
}

struct CasterScene
{
    CountingDevice device;
    Shader* shader = nullptr;
    std::vector<Material*> materials;
    std::vector<RenderNodeMaterial> slots;
    std::vector<AABB> bounds;
    RenderNodeQueue queue{kMemTempAlloc};
    std::vector<ShadowCasterRecord> casters;
    std::vector<ShadowCasterDraw> draws;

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
        slots.reserve(kCasterCount);
        bounds.reserve(kCasterCount);
        queue.m_Nodes.resize_uninitialized(kCasterCount);
        for (int i = 0; i < kCasterCount; ++i)
        {
            const Material* material = materials[std::size_t((i * 31) % kMaterialCount)];
            const SharedMaterialData* data = material->GetSharedMaterialData();
            slots.push_back(RenderNodeMaterial{const_cast<SharedMaterialData*>(data), -1});
            bounds.emplace_back(Vector3f(float(i % 70), float(i / 70), 5.0f + float(i % 7)), Vector3f(0.5f, 0.5f, 0.5f));
            RenderNode node{};
            node.rendererData.transformInfo.worldMatrix.SetIdentity();
            node.rendererData.transformInfo.worldAABB = bounds.back();
            node.materialCount = 1;
            node.materials = &slots.back();
            node.meshSortID = (i * 7) % 13;
            node.draw = &kRenderNodeDraw<&DrawOne, &DrawMany>;
            node.nodeFlags = kRenderNodeBatchable;
            queue.m_Nodes[std::size_t(i)] = node;
            casters.push_back(ShadowCasterRecord{&bounds.back(), 0.0f, i, 1, i, i + 1});
            draws.push_back(ShadowCasterDraw{0, 0, shader, data});
        }
        queue.m_NodeCount = kCasterCount;
    }
    ~CasterScene()
    {
        queue.m_Nodes.clear();
        queue.m_NodeCount = 0;
        SetGfxDevice(nullptr);
    }
};

void Report(benchmark::State& state, long passes, long draws)
{
    state.counters["setpass"] = double(passes) / double(state.iterations());
    state.counters["draws"] = double(draws) / double(state.iterations());
}

CasterScene* s_Scene = nullptr;

void BM_RenderShadowCasters(benchmark::State& state)
{
    CasterScene& scene = *s_Scene;
    ShadowCullingState culling;
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    scene.device.passes = 0;
    s_Draws = 0;
    for (auto _ : state)
    {
        RenderShadowCasters(0, culling, context, scene.casters.data(), kCasterCount, scene.draws.data(), scene.queue,
                            false);
        scene.device.ClearLog();
    }
    Report(state, scene.device.passes, s_Draws);
}

void BM_SortedCasterLoop(benchmark::State& state)
{
    CasterScene& scene = *s_Scene;
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    scene.device.passes = 0;
    s_Draws = 0;
    std::vector<int> order(kCasterCount);
    for (auto _ : state)
    {
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const ShadowCasterDraw& da = scene.draws[std::size_t(a)];
            const ShadowCasterDraw& db = scene.draws[std::size_t(b)];
            if (da.material->ownerMaterial != db.material->ownerMaterial)
                return da.material->ownerMaterial < db.material->ownerMaterial;
            return scene.queue.GetNode(a).meshSortID < scene.queue.GetNode(b).meshSortID;
        });
        const SharedMaterialData* current = nullptr;
        for (int index : order)
        {
            RenderNode& node = scene.queue.GetNode(index);
            const SharedMaterialData* data = scene.draws[std::size_t(index)].material;
            if (data != current)
            {
                current = data;
                int passIndex = 0;
                Quillmark::Pass* pass = data->shader->GetShadowCasterPassToUse(0, passIndex);
                SharedMaterialData::SetPass(*data, context, data->shader, *pass, passIndex, nullptr, nullptr);
            }
            scene.device.SetWorldMatrix(node.rendererData.transformInfo.worldMatrix);
            node.draw->single(scene.queue, index, context, 0);
        }
        scene.device.ClearLog();
    }
    Report(state, scene.device.passes, s_Draws);
}
} // namespace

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
    int result = 1;
    {
        CasterScene scene;
        s_Scene = &scene;
        if (scene.shader != nullptr)
        {
            RatioReporter reporter;
            result = RunWithRatios(argc, argv, reporter);
            reporter.PrintRatio("BM_RenderShadowCasters/real_time", "BM_SortedCasterLoop/real_time",
                                "aim: within 1.5x");
        }
        s_Scene = nullptr;
    }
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
