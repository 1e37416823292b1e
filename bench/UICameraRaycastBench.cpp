// The event camera's hit test over 50 stacked buttons (every collider hit,
// each filtered, given its raycast depth, sorted and clip-tested) beside the
// bare physics query that finds the same 50 colliders.

#include "bench/RatioReporter.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/UiTestScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{
// Stacks widgets with box colliders on one panel and fires at a single screen point, g_Point, by
// two routes. BuildButtons computes that point once and both benchmarks reuse it, so they ask
// about the same place. main has to start the runtime, register the widget class and create a
// scene with physics before the buttons can be built.
constexpr int kButtons = 50;

std::unique_ptr<UiTestScene> g_Scene;
OrvanEngine::Vector3 g_Point;

// The buttons share one parent and are not moved apart, so a ray through the panel's position
// meets them all. Each box has the size of its widget, 200 by 80, and the loop index goes to
// AddWidgetChild to tell the widgets apart.
void BuildButtons()
{
    g_Scene->StepFrame(1.0);
    const Scripting::Ref<OrvanEngine::GameObject> host = g_Scene->panel->get_gameObject();
    for (int i = 0; i < kButtons; ++i)
    {
        Scripting::Ref<SolidQuadWidget> w = LoomTools::AddWidgetChild<SolidQuadWidget>(host, i);
        w->SetDimensions(200, 80);
        Scripting::Ref<OrvanEngine::BoxCollider> box =
            w->get_gameObject()->AddComponent<OrvanEngine::BoxCollider>();
        box->set_size(OrvanEngine::Vector3(200.0f, 80.0f, 1.0f));
    }
    g_Scene->StepFrame();
    g_Scene->StepFrame();
    g_Point = g_Scene->camera->WorldToScreenPoint(host->get_transform()->get_position());
}

void BM_UICameraRaycast(benchmark::State& state)
{
    for (auto _ : state)
    {
        const bool hit = UICamera::Raycast(g_Point);
        benchmark::DoNotOptimize(hit);
    }
    // Reads the target the last Raycast left in the static rayTarget, which shows which button
    // won.
    state.counters["depth"] = double(LoomTools::GetRaycastDepth(UICamera::rayTarget));
}

void BM_PhysicsRaycastAll(benchmark::State& state)
{
    const Scripting::Ref<OrvanEngine::Camera> cam = g_Scene->camera;
    // The distance between the clip planes, so the query reaches as far as the camera sees: planes
    // at 1 and 101 would give 100.
    const float length = cam->get_farClipPlane() - cam->get_nearClipPlane();
    const std::int32_t mask = cam->get_cullingMask();
    std::int32_t found = 0;
    for (auto _ : state)
    {
        // The ray is rebuilt in each round, so the conversion from the screen point counts towards
        // the baseline too.
        const OrvanEngine::Ray ray = cam->ScreenPointToRay(g_Point);
        OrvanEngine::Physics::HitArray hits = OrvanEngine::Physics::RaycastAll(ray, length, mask);
        found = hits.Length();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(found);
}
} // namespace

BENCHMARK(BM_UICameraRaycast)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PhysicsRaycastAll)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RunInitCallbacks();
    if (!UiTestScene::StartRuntime("bench_ui_camera"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    // Comes after the runtime start, which the scripting image needs, and before BuildButtons,
    // which adds widgets of this class.
    SolidQuadWidget::Register(CreateScriptingImage("BenchWidgets.dll"));
    UiTestScene::Options options;
    options.physics = true;
    g_Scene = std::make_unique<UiTestScene>(options);
    BuildButtons();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_UICameraRaycast/real_time", "BM_PhysicsRaycastAll/real_time", "aim: within 3x");
    g_Scene.reset();
    UiTestScene::StopRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
