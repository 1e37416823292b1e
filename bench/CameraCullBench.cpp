// Culling one camera over 100,000 renderers (about half in view) through
// Cull, with one and with two workers, beside a plain loop over the same
// flat bounds that runs the six-plane box test and writes visible indices.

#include "RatioReporter.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// Both benchmarks run over one scene that main builds once: StartScene registers the object
// classes, creates the camera and fills the global renderer scene, and StopScene empties it after
// the ratios are printed. The timed loops share that scene and s_Camera and change neither the
// boxes nor the camera settings. The culling benchmark brings up its own job queue for each worker
// count, while the plain loop runs on the calling thread. Each publishes a visible counter, so a
// difference in what the two accept shows beside the timings.
constexpr int kRendererCount = 100000;

class BenchRenderer final : public BaseRenderer
{
public:
    explicit BenchRenderer(const AABB& bounds) : BaseRenderer(kRendererMesh), m_Bounds(bounds) {}
    std::uint32_t GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    std::int32_t GetMaterial(int) const override { return 0; }
    void UpdateTransformInfo() override
    {
        // The stored box is already in world space, so an identity matrix lets the local and the
        // world box be the same value.
        m_Data.transformInfo.worldMatrix.SetIdentity();
        m_Data.transformInfo.worldAABB = m_Bounds;
        m_Data.transformInfo.localAABB = m_Bounds;
    }

private:
    AABB m_Bounds;
};

Camera* s_Camera = nullptr;
// Owns the renderers. The scene is handed raw pointers, so each renderer has to leave the scene
// before this vector is cleared.
std::vector<std::unique_ptr<BenchRenderer>> s_Renderers;

// A camera at the origin looking down its axis; boxes spread all around it,
// so about half lie behind it.
void StartScene()
{
    StartObjectModelClasses();
    FinishObjectModelClasses();
    GameObject& holder = CreateGameObject("Camera", {"Transform", "Camera"});
    s_Camera = holder.QueryComponent<Camera>();
    // Box centres lie at most about 173 units from the origin (100 times the square root of 3), so
    // a far distance of 400 cuts none of them off.
    s_Camera->SetFar(400.0f);
    s_Camera->SetFov(170.0f);
    // The fixed seed gives each run of the program the same boxes.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-100.0f, 100.0f);
    RendererScene& scene = GetRendererScene();
    for (int i = 0; i < kRendererCount; ++i)
    {
        const AABB bounds(Vector3f(position(random), position(random), position(random)), Vector3f(0.5f, 0.5f, 0.5f));
        s_Renderers.push_back(std::make_unique<BenchRenderer>(bounds));
        scene.AddRenderer(s_Renderers.back().get());
    }
}

void StopScene()
{
    RendererScene& scene = GetRendererScene();
    // Counts down from the last index, so the handles still to be visited are lower than the one
    // just removed and do not depend on how the scene closes the gap.
    for (int i = scene.GetRendererCount() - 1; i >= 0; --i)
        scene.RemoveRenderer(SceneHandle(i));
    s_Renderers.clear();
    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
}

void BM_Cull(benchmark::State& state)
{
    // Created before the timed loop, so starting the workers is not part of the measurement.
    CreateJobQueue(unsigned(state.range(0)));
    std::int64_t visible = 0;
    for (auto _ : state)
    {
        // Constructed inside the loop, so building and tearing down the results counts towards
        // each cull. The size is copied out because the results end with the iteration.
        CullResults results;
        Cull(*s_Camera, results, false);
        visible = results.visibleLists[1].size;
        benchmark::DoNotOptimize(results.visibleLists[1].indices);
    }
    state.counters["visible"] = double(visible);
    DestroyJobQueue();
}
BENCHMARK(BM_Cull)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainPlaneLoop(benchmark::State& state)
{
    RendererScene& scene = GetRendererScene();
    const AABB* bounds = scene.GetBounds();
    const int count = scene.GetRendererCount();
    Plane planes[6];
    ExtractProjectionPlanes(s_Camera->GetWorldToClipMatrix(), planes);
    // Sized for the case that every box is visible, so the loop can write without a bounds check.
    std::vector<std::int32_t> visible(static_cast<std::size_t>(count));
    std::int64_t written = 0;
    for (auto _ : state)
    {
        // Restarted in each iteration, so the counter reports one pass and not the sum of all
        // passes.
        written = 0;
        for (int i = 0; i < count; ++i)
        {
            if (IntersectAABBPlanes(bounds[i], planes, 6))
                visible[std::size_t(written++)] = i;
        }
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = double(written);
}
BENCHMARK(BM_PlainPlaneLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    StartScene();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match what the library generates: the argument gives /1 or /2, and
    // UseRealTime appends /real_time.
    reporter.PrintRatio("BM_Cull/1/real_time", "BM_PlainPlaneLoop/real_time", "aim at most 1.5x");
    reporter.PrintRatio("BM_Cull/2/real_time", "BM_PlainPlaneLoop/real_time", "aim below 1x");
    StopScene();
    benchmark::Shutdown();
    EndThreadMemory();
    return 0;
}
