// Renderer culling of 100,000 nodes through the culling jobs beside a plain
// scalar loop doing the same tests and writing the visible indices; per-node
// light lists of 2,000 nodes and 32 lights beside a plain double loop over
// nodes and lights.

#include "RatioReporter.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SceneCullingParameters.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Culling/PerObjectLightLists.h"
#include "Runtime/RenderLoops/Culling/RendererCulling.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Times two culling jobs, each against a single-threaded loop that produces comparable output.
// CullScene supplies boxes, planes and an index list for the renderer test, and LightScene
// supplies nodes and lights for the per-node light lists. Each benchmark builds its own scene from
// a fixed seed before timing starts, so a job and its peer see the same input. The job versions
// create a queue first and sync their fence in every iteration, before the results are read or
// reused.
constexpr int kCullNodeCount = 100000;
constexpr int kLightNodeCount = 2000;
constexpr int kLightCount = 32;

// A renderer without layer or material data of its own. One instance serves all entries of
// CullScene, since layers and bounds are kept in separate arrays there.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererMesh) {}
    std::uint32_t GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    std::int32_t GetMaterial(int) const override { return 0; }
    void UpdateTransformInfo() override {}
};

// A point p is on the inner side when Dot(normal, p) + distance is at least 0. The normal (1, 0,
// 0) with distance 100 therefore keeps x >= -100.
Plane MakePlane(const Vector3f& normal, float distance)
{
    Plane plane;
    plane.normal = normal;
    plane.distance = distance;
    return plane;
}

// The parameters and the index list point into this object's own vectors, so a copy would still
// refer to the original's storage. The benchmarks build it in place and do not move it.
struct CullScene
{
    CullScene()
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f);
        std::uniform_real_distribution<float> extent(0.1f, 3.0f);
        for (int i = 0; i < kCullNodeCount; ++i)
        {
            RendererSceneEntry entry{};
            // Every entry refers to the same renderer, so this array tells the nodes apart only by
            // layer.
            entry.renderer = &renderer;
            // Spreads the nodes evenly over layers 0 to 7, which gives the mask test different
            // bits to check.
            entry.layer = std::uint32_t(i % 8);
            entry.occlusionIndex = -1;
            entries.push_back(entry);
            bounds.emplace_back(Vector3f(position(random), position(random), position(random)),
                                Vector3f(extent(random), extent(random), extent(random)));
        }
        // A box frustum holding about half of the scene.
        const Plane planes[6] = {MakePlane(Vector3f(1, 0, 0), 100.0f), MakePlane(Vector3f(-1, 0, 0), 100.0f),
                                 MakePlane(Vector3f(0, 1, 0), 100.0f), MakePlane(Vector3f(0, -1, 0), 100.0f),
                                 MakePlane(Vector3f(0, 0, 1), 0.0f),    MakePlane(Vector3f(0, 0, -1), 100.0f)};
        // The planes enclose x and y from -100 to 100 and z from 0 to 100. Centres are spread over
        // z from -100 to 100, so about half pass, along with boxes that reach across z = 0.
        parameters.SetCullingPlanes(planes, 6);
        // The pointers are taken after both vectors are full, because growing them could move
        // their elements. Slot 1 here matches slot 1 of the index lists.
        parameters.renderers[1] = {entries.data(), bounds.data(), kCullNodeCount};
        storage.resize(kCullNodeCount);
        // Starts empty, with room for every node, so the list can hold the result even if nothing
        // is culled.
        lists[1] = {storage.data(), 0, kCullNodeCount};
    }

    BenchRenderer renderer;
    std::vector<RendererSceneEntry> entries;
    std::vector<AABB> bounds;
    SceneCullingParameters parameters;
    std::vector<std::int32_t> storage;
    CullingIndexList lists[kRendererListCount];
};

void BM_RendererCullingJobs(benchmark::State& state)
{
    CreateJobQueue(unsigned(state.range(0)));
    CullScene scene;
    for (auto _ : state)
    {
        CombinedJobFence fence;
        // The default-constructed fence stands for no earlier work to wait for.
        ScheduleRendererCullingJobs(fence, JobFence(), scene.lists, scene.parameters, SceneCullingState());
        // Without this wait the loop would time the scheduling alone, and the next iteration would
        // write to lists still in use.
        SyncFence(fence);
        benchmark::DoNotOptimize(scene.lists[1].size);
    }
    DestroyJobQueue();
}
BENCHMARK(BM_RendererCullingJobs)->Arg(2)->UseRealTime();

void BM_PlainScalarCulling(benchmark::State& state)
{
    CullScene scene;
    const SceneCullingParameters& p = scene.parameters;
    for (auto _ : state)
    {
        std::int32_t count = 0;
        for (int i = 0; i < kCullNodeCount; ++i)
        {
            const RendererSceneEntry& e = scene.entries[std::size_t(i)];
            // The layer selects one bit of the mask: layer 3 tests the value 8.
            if ((p.cullingMask & (1u << e.layer)) == 0 || e.renderer == nullptr || e.removalPending != 0)
                continue;
            const AABB& b = scene.bounds[std::size_t(i)];
            bool inside = true;
            // Stops at the first plane that rejects the box, so culled boxes often cost fewer than
            // six tests.
            for (int k = 0; k < p.cullingPlaneCount && inside; ++k)
            {
                const Plane& q = p.cullingPlanes[k];
                // Adds the box's reach along the normal to the distance of its centre, so a box is
                // dropped only when it lies wholly outside. For the plane z >= 0, a centre at z =
                // -2 with extent 2.5 gives 0.5 and stays.
                inside = q.distance + Dot(q.normal, b.m_Center) + std::fabs(q.normal.x) * b.m_Extent.x +
                             std::fabs(q.normal.y) * b.m_Extent.y + std::fabs(q.normal.z) * b.m_Extent.z >=
                         0.0f;
            }
            if (inside)
                scene.storage[std::size_t(count++)] = i;
        }
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(scene.storage.data());
    }
}
BENCHMARK(BM_PlainScalarCulling)->UseRealTime();

struct LightScene
{
    LightScene() : queue(kMemTempJobAlloc)
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> position(-40.0f, 40.0f);
        for (int i = 0; i < kLightNodeCount; ++i)
        {
            RenderNode node{};
            const Vector3f center(position(random), position(random), position(random));
            TransformInfo& info = node.rendererData.transformInfo;
            info.worldMatrix.SetTranslate(center);
            info.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
            info.worldAABB = AABB(center, Vector3f(1, 1, 1));
            node.rendererData.lightmapIndex = 0xFFFF;
            node.rendererData.lightmapIndexDynamic = 0xFFFF;
            queue.m_Nodes.push_back(node);
        }
        // The nodes were pushed straight into the array, so the count has to be set by hand.
        queue.m_NodeCount = kLightNodeCount;
        // 2 directional, then 30 point lights.
        for (int l = 0; l < kLightCount; ++l)
        {
            // Each active light keeps a pointer to its data. A deque leaves existing elements in
            // place when it grows at the end, where a vector might move them.
            data.emplace_back();
            SharedLightData& light = data.back();
            light.m_Type = l < 2 ? kLightDirectional : kLightPoint;
            light.m_Range = 15.0f;
            light.m_WorldPosition = Vector3f(position(random), position(random), position(random));
            ActiveLight active;
            active.light = &light;
            active.type = light.m_Type;
            active.position = light.m_WorldPosition;
            active.range = light.m_Range;
            // Brightness cycles through 1 to 5, so the importance order is not the order of the
            // lights.
            active.luminance = 1.0f + float(l % 5);
            activeLights.lights.push_back(active);
        }
        // The counts have to agree with the order in the list, directional lights first and point
        // lights after them.
        activeLights.counts[kActiveDirectionalLights] = 2;
        activeLights.counts[kActivePointLights] = kLightCount - 2;
    }

    RenderNodeQueue queue;
    std::deque<SharedLightData> data;
    ActiveLights activeLights;
};

void BM_ForwardLightCulling(benchmark::State& state)
{
    CreateJobQueue(unsigned(state.range(0)));
    LightScene scene;
    for (auto _ : state)
    {
        // New lists in each iteration make their allocation part of the time; the peer loop
        // creates its vectors anew as well.
        PerObjectLightLists lists;
        ScheduleForwardLightCulling(1, scene.queue, scene.activeLights, lists);
        SyncFence(lists.fence);
        benchmark::DoNotOptimize(lists.lights.data());
    }
    DestroyJobQueue();
}
BENCHMARK(BM_ForwardLightCulling)->Arg(1)->UseRealTime();

void BM_PlainLightDoubleLoop(benchmark::State& state)
{
    LightScene scene;
    for (auto _ : state)
    {
        std::vector<ForwardLightEntry> entries;
        // One more offset than nodes: the lights of node i occupy the entries from offsets[i] up
        // to, but not including, offsets[i + 1].
        std::vector<std::uint32_t> offsets(kLightNodeCount + 1);
        entries.reserve(kLightNodeCount * 5);
        for (int i = 0; i < kLightNodeCount; ++i)
        {
            const RenderNode& node = scene.queue.GetNode(i);
            const AABB& box = node.rendererData.transformInfo.worldAABB;
            const std::size_t start = entries.size();
            offsets[std::size_t(i)] = std::uint32_t(start);
            for (int l = 0; l < kLightCount; ++l)
            {
                const ActiveLight& light = scene.activeLights.lights[std::size_t(l)];
                float importance = light.luminance;
                // Directional lights reach every node, so they skip the sphere test and keep their
                // full luminance.
                if (light.type != kLightDirectional)
                {
                    const Sphere sphere{light.position, light.range};
                    if (!IntersectAABBSphere(box, sphere))
                        continue;
                    // Importance falls with the squared distance relative to the range. With range
                    // 15, a light 3 units away counts half, and one 15 units away counts 1/26.
                    importance /= 1.0f + 25.0f * SqrMagnitude(box.m_Center - light.position) / (light.range * light.range);
                }
                entries.push_back(ForwardLightEntry{l, importance});
            }
            // Sorts just this node's slice, most important first, and leaves the slices of earlier
            // nodes untouched.
            std::sort(entries.begin() + std::ptrdiff_t(start), entries.end(),
                      [](const ForwardLightEntry& a, const ForwardLightEntry& b) { return a.importance > b.importance; });
        }
        // The closing offset gives the last node an end like the others.
        offsets[kLightNodeCount] = std::uint32_t(entries.size());
        benchmark::DoNotOptimize(entries.data());
        benchmark::DoNotOptimize(offsets.data());
    }
}
BENCHMARK(BM_PlainLightDoubleLoop)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RatioReporter reporter;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RendererCullingJobs/2/real_time", "BM_PlainScalarCulling/real_time",
                        "aim at most 0.67x: at least 1.5x faster on 2 workers");
    reporter.PrintRatio("BM_ForwardLightCulling/1/real_time", "BM_PlainLightDoubleLoop/real_time",
                        "aim at most 1.2x on 1 worker");
    benchmark::Shutdown();
    EndThreadMemory();
    return 0;
}
