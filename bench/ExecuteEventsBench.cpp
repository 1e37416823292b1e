// A click sent up the hierarchy from 10 levels below 5 receivers
// (ExecuteHierarchy) beside a hand loop over the same components calling
// their handler directly; both count managed allocations.

#include "bench/EngineUIBench.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"
#include "Tests/Support/UiTestScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace OrvanEngine::EventSystems;
using Scripting::Ref;

// The receiver both benchmarks click. Its handler only bumps a counter, so the time measured is
// nearly all spent on reaching it.
class ClickCounter : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(ClickCounter)
public:
    void OnPointerClick(Ref<PointerEventData>) { ++clicks; }
    std::int32_t clicks;
};

Ref<OrvanEngine::GameObject> g_Leaf;
Ref<PointerEventData> g_Data;
// Raw pointers that hold no reference, good only while the scene's components live. Release
// therefore clears them before the scene goes.
std::vector<ClickCounter*> g_Receivers;

void Build()
{
    // The class has to be registered before the first AddComponent<ClickCounter> below. Declaring
    // the interface and the virtual method is what lets a dispatch by IPointerClickHandler find
    // the handler.
    const ScriptingImagePtr image = CreateScriptingImage("ExecuteEventsBench.dll");
    Scripting::ClassBuilder<ClickCounter> builder(image, "Bench", "ClickCounter", OrvanEngine::MonoBehaviour::s_ScriptingClass);
    builder.Interface(IPointerClickHandler::s_ScriptingClass);
    ORVAN_SCRIPTING_FIELD(builder, clicks);
    builder.Method<&ClickCounter::OnPointerClick>("OnPointerClick", kMethodAttributePublic | kMethodAttributeVirtual);
    builder.Register();

    const Ref<OrvanEngine::GameObject> root = UiTestScene::NewObject("root");
    for (int i = 0; i < 5; ++i)
        g_Receivers.push_back(root->AddComponent<ClickCounter>().Get());
    Ref<OrvanEngine::GameObject> parent = root;
    // Each new object hangs under the one before, so the last is ten levels below root. A click
    // sent from it passes ten objects without a receiver before it meets the five on root.
    for (int level = 0; level < 10; ++level)
    {
        const Ref<OrvanEngine::GameObject> child = UiTestScene::NewObject("level");
        child->get_transform()->SetParent(parent->get_transform());
        parent = child;
    }
    g_Leaf = parent;
    g_Data = PointerEventData::New(UiTestScene::NewObject("system")->AddComponent<EventSystem>());
}

void BM_ExecuteHierarchyClick(benchmark::State& state)
{
    // One dispatch ahead of the count, so that anything allocated only on first use stays out of
    // the figure per dispatch.
    ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(g_Leaf, g_Data, ExecuteEvents::get_pointerClickHandler());
    const std::uint64_t before = GetScriptingAllocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(
            g_Leaf, g_Data, ExecuteEvents::get_pointerClickHandler()));
        ++runs;
    }
    // The growth of the count is shared out over the runs: 3,000 allocations in 1,000 runs give 3.
    // Both are made double first, so a fraction isn't lost.
    state.counters["managed allocations per dispatch"] = double(GetScriptingAllocationCount() - before) / double(runs);
}

void BM_HandLoopClick(benchmark::State& state)
{
    const std::uint64_t before = GetScriptingAllocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state)
    {
        for (ClickCounter* receiver : g_Receivers)
        {
            // The active check is part of the peer's cost, which makes it more than five bare
            // calls.
            if (receiver->get_isActiveAndEnabled())
                receiver->OnPointerClick(g_Data);
        }
        ++runs;
    }
    state.counters["managed allocations per dispatch"] = double(GetScriptingAllocationCount() - before) / double(runs);
}
} // namespace

// UseRealTime appends "/real_time" to the reported name, so the names main passes for the ratio
// carry that suffix.
BENCHMARK(BM_ExecuteHierarchyClick)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HandLoopClick)->Unit(benchmark::kMicrosecond)->UseRealTime();

namespace
{
// RunEngineUIBench calls this after the ratio is printed and before it resets the scene and stops
// the runtime, so no global reference outlives either.
void Release()
{
    g_Receivers.clear();
    g_Leaf = nullptr;
    g_Data = nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    return RunEngineUIBench(argc, argv, {"bench_execute_events", &Build, &Release, "BM_ExecuteHierarchyClick/real_time", "BM_HandLoopClick/real_time", "aim: within 2x"});
}
