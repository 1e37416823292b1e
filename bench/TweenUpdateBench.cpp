// 1,000 ping-pong scale tweens advanced by the engine's per-frame Update
// messages (one frame of the player loop) beside the same tweens stepped by
// a plain loop over TweenBase::Update; both count managed allocations.

#include "bench/RatioReporter.h"

#include "App/UIToolkit/Interaction/Tweens.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Tests/Support/UiTestScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// Builds one set of tweens in a script scene and lets two benchmarks advance it, first through
// whole scene frames and then by direct calls. Both work on the same live objects through g_Scene
// and g_Tweens, so BuildTweens has to run before them and each benchmark carries on from the state
// the previous one left.
constexpr int kTweens = 1000;

std::unique_ptr<UiTestScene> g_Scene;
// Kept alive by their objects; the vector is only a list to walk.
std::vector<TweenScale*> g_Tweens;

// Needs g_Scene. The closing StepFrame gives the new tweens a first frame outside the timed loops.
void BuildTweens()
{
    for (int i = 0; i < kTweens; ++i)
    {
        Scripting::Ref<TweenScale> tween =
            TweenScale::Begin(UiTestScene::NewObject("Tween"), 1.0f, OrvanEngine::Vector3(2.0f, 2.0f, 2.0f));
        tween->style = TweenBase::Style::PingPong;
        g_Tweens.push_back(tween.Get());
    }
    g_Scene->StepFrame();
}

void BM_TweensThroughUpdateMessages(benchmark::State& state)
{
    // Read after the set-up, so the counter covers the loop alone: 3000 allocations over 100
    // frames would show as 30.
    const std::uint64_t before = GetScriptingAllocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state)
    {
        g_Scene->StepFrame(1.0 / 60.0);
        ++frames;
    }
    state.counters["managed allocations per frame"] = double(GetScriptingAllocationCount() - before) / double(frames);
}

void BM_TweenBaseUpdateLoop(benchmark::State& state)
{
    const std::uint64_t before = GetScriptingAllocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state)
    {
        // Calls the tweens without stepping the scene, so the rest of the frame's work stays out
        // of this figure.
        for (TweenScale* tween : g_Tweens)
            tween->Update();
        ++frames;
    }
    state.counters["managed allocations per frame"] = double(GetScriptingAllocationCount() - before) / double(frames);
}
} // namespace

BENCHMARK(BM_TweensThroughUpdateMessages)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TweenBaseUpdateLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RunInitCallbacks();
    if (!UiTestScene::StartRuntime("bench_tweens"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    UiTestScene::Options options;
    options.createHierarchy = false;
    g_Scene = std::make_unique<UiTestScene>(options);
    BuildTweens();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_TweensThroughUpdateMessages/real_time", "BM_TweenBaseUpdateLoop/real_time", "aim: within 2x");
    // The list holds raw pointers, so it is emptied before the scene that keeps the tweens alive
    // goes. The scene in turn goes before the runtime its objects live in.
    g_Tweens.clear();
    g_Scene.reset();
    UiTestScene::StopRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
