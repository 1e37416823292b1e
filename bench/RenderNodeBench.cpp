// Extracting render nodes for 10,000 visible renderers through the job pass,
// beside a plain loop that copies a node-sized record per renderer and takes
// and drops the same references. With no worker (/0) the pass runs on the
// calling thread: its cost without scheduling, for reference.

#include "RatioReporter.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Each timed iteration fills one node for every renderer of a Scene and then drops what the nodes
// hold, once through the extraction jobs and once in a plain loop. JobExtractor is registered for
// the mesh type before the job benchmark's loop and taken out after it. All renderers share one
// property sheet, so both ways work on the same reference count. main relates the runs with one,
// two and no workers to the plain loop.
constexpr int kRendererCount = 10000;

class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererMesh) {}
    std::uint32_t GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    std::int32_t GetMaterial(int) const override { return 0; }
    void UpdateTransformInfo() override { m_Data.transformInfo.worldMatrix.SetIdentity(); }
};

// Handles a run of consecutive mesh renderers and stops at the end, at a null renderer or at one
// of another type. The cursor then still points at the entry that was not handled.
void JobExtractor(RenderNodeExtractionCursor& cursor)
{
    while (cursor.position < cursor.end && cursor.CurrentRenderer() != nullptr &&
           cursor.CurrentRenderer()->GetRendererType() == kRendererMesh)
    {
        BaseRenderer* renderer = cursor.CurrentRenderer();
        // Nodes have an index of their own in the cursor, apart from the position in the visible
        // list, and both must advance for each renderer taken.
        RenderNode& node = cursor.nodes[cursor.nextNode++];
        renderer->FillRenderNodeBase(node, 0.0f);
        renderer->TryFillNodeMaterials(*cursor.allocator, node);
        node.cleanup = nullptr;
        ++cursor.position;
    }
}

struct Scene
{
    Scene()
    {
        sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
        for (int i = 0; i < kRendererCount; ++i)
        {
            renderers.push_back(std::make_unique<BenchRenderer>());
            renderers.back()->SetPropertySheet(sheet);
            AABB bounds;
            renderers.back()->GetTransformInfo(bounds);
            // The entry keeps a raw pointer to the renderer itself, which stays put when the
            // vector of unique_ptr grows.
            entries.push_back(RendererSceneEntry{renderers.back().get(), 0, -1, 0, 0, 0, 0, 0, 0});
            visible.push_back(i);
        }
        // The lists point into the vectors, so they are set only after the last push_back; an
        // earlier pointer could dangle after a reallocation.
        lists[1] = {entries.data(), nullptr, kRendererCount};
        visibleLists[1] = {visible.data(), kRendererCount};
    }
    ~Scene()
    {
        // The renderers go first, while the scene's own reference still keeps their sheet alive.
        renderers.clear();
        sheet->Release(kMemShader);
    }

    ShaderPropertySheet* sheet;
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    std::vector<RendererSceneEntry> entries;
    std::vector<std::int32_t> visible;
    RendererCullingList lists[kRendererListCount];
    VisibleIndexList visibleLists[kRendererListCount];
};

void BM_ExtractRenderNodes(benchmark::State& state)
{
    RegisterRenderNodeExtractors(kRendererMesh, &JobExtractor, &JobExtractor, nullptr, nullptr);
    JobQueue jobs(unsigned(state.range(0)), 256 * 1024, -1, "Bench Jobs", "Bench Worker");
    Scene scene;
    // Declared after the scene and therefore destroyed before it, so the renderers and the sheet
    // outlive the queue.
    RenderNodeQueue queue(kMemRenderer);
    for (auto _ : state)
    {
        FinishRenderNodeExtraction(
            ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, 0, &jobs));
        benchmark::DoNotOptimize(queue.GetNodes());
        // Emptying the queue is part of the timed work, like the release loop in BM_PlainNodeCopy,
        // and lets the next iteration start from no nodes.
        queue.Clear();
    }
    RegisterRenderNodeExtractors(kRendererMesh, nullptr, nullptr, nullptr, nullptr);
}
BENCHMARK(BM_ExtractRenderNodes)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

void BM_PlainNodeCopy(benchmark::State& state)
{
    Scene scene;
    std::vector<RenderNode> nodes(kRendererCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kRendererCount; ++i)
        {
            const BaseRendererData& data = scene.entries[std::size_t(i)].renderer->GetData();
            RenderNode& node = nodes[std::size_t(i)];
            node.rendererData = data;
            // Balances the Release below. Without it the releases would use up the references that
            // the scene and its renderers rely on. There is no null check because Scene gives each
            // renderer a sheet.
            data.customProperties->AddRef();
        }
        benchmark::DoNotOptimize(nodes.data());
        for (RenderNode& node : nodes)
            node.rendererData.customProperties->Release(kMemShader);
    }
}
BENCHMARK(BM_PlainNodeCopy)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The number in the name is the worker count passed through Arg; the name must match the
    // reported one exactly.
    reporter.PrintRatio("BM_ExtractRenderNodes/1/real_time", "BM_PlainNodeCopy/real_time", "aim at most 1.5x");
    reporter.PrintRatio("BM_ExtractRenderNodes/2/real_time", "BM_PlainNodeCopy/real_time", "aim below 1x");
    reporter.PrintRatio("BM_ExtractRenderNodes/0/real_time", "BM_PlainNodeCopy/real_time", "on the calling thread");
    benchmark::Shutdown();
    EndThreadMemory();
    return 0;
}
