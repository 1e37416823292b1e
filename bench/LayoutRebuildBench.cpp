// A vertical layout group of 1,000 layout-element children rebuilt by the
// layout rebuilder beside a plain loop writing the same 1,000 rectangles
// with precomputed sizes; both count managed allocations.

#include "bench/EngineUIBench.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Scripts/EngineUI/UI/LayoutElements.h"
#include "Scripts/EngineUI/UI/LayoutGroups.h"
#include "Scripts/EngineUI/UI/LayoutRebuilder.h"
#include "Tests/Support/UiTestScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace OrvanEngine;
using Scripting::Ref;
// Compares a forced layout rebuild of one column with writing its rows' edges directly. Build
// creates the column and its rows and keeps a pointer to each row, so the plain loop can reach
// them without walking the hierarchy. Both benchmarks work on these same rows and report managed
// allocations averaged over their iterations. main hands Build and Release to RunEngineUIBench as
// callbacks, with the two result names to compare.
constexpr int kChildren = 1000;

Ref<RectTransform> g_Root;
std::vector<RectTransform*> g_Children;

Ref<RectTransform> NewRect(const char* name)
{
    auto types = Scripting::ArrayRef<Ref<System::Type>>::New(1);
    types[0] = TypeOf<RectTransform>();
    return GameObject::New(Scripting::NewString(name), types)->GetComponent<RectTransform>();
}

void Build()
{
    g_Root = NewRect("column");
    // The 1,000 rows of height 20 need 20,000 units, so the column's 30,000 leaves room and the
    // rows need not shrink below their preferred height.
    g_Root->set_sizeDelta(Vector2(200.0f, 30000.0f));
    g_Root->get_gameObject()->AddComponent<UI::VerticalLayoutGroup>();
    for (int i = 0; i < kChildren; ++i)
    {
        const Ref<RectTransform> child = NewRect("row");
        child->SetParent(g_Root, false);
        const Ref<UI::LayoutElement> element = child->get_gameObject()->AddComponent<UI::LayoutElement>();
        element->set_preferredHeight(20.0f);
        element->set_minWidth(100.0f);
        g_Children.push_back(child.Get());
    }
}

void BM_VerticalGroupRebuild(benchmark::State& state)
{
    // One rebuild runs before the allocation count is read, so first-time setup does not weigh on
    // the average.
    UI::LayoutRebuilder::ForceRebuildLayoutImmediate(g_Root);
    const std::uint64_t before = GetScriptingAllocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state)
    {
        UI::LayoutRebuilder::ForceRebuildLayoutImmediate(g_Root);
        ++runs;
    }
    // The iterations are counted by hand for this average: 50 new allocations over 10 rebuilds
    // would show as 5.
    state.counters["managed allocations per rebuild"] = double(GetScriptingAllocationCount() - before) / double(runs);
}

void BM_PlainRectangleLoop(benchmark::State& state)
{
    const std::uint64_t before = GetScriptingAllocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state)
    {
        float y = 0.0f;
        for (RectTransform* child : g_Children)
        {
            // Each row spans the column's full width of 200. The top inset grows by 20 per row,
            // from 0 for the first to 19,980 for the last.
            child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 0.0f, 200.0f);
            child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, y, 20.0f);
            y += 20.0f;
        }
        ++runs;
    }
    state.counters["managed allocations per rebuild"] = double(GetScriptingAllocationCount() - before) / double(runs);
}
} // namespace

BENCHMARK(BM_VerticalGroupRebuild)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainRectangleLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

namespace
{
void Release()
{
    g_Children.clear();
    g_Root = nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    // The result names end in "/real_time" because both benchmarks are registered with
    // UseRealTime.
    return RunEngineUIBench(argc, argv, {"bench_layout_rebuild", &Build, &Release, "BM_VerticalGroupRebuild/real_time", "BM_PlainRectangleLoop/real_time", "aim: within 5x"});
}
