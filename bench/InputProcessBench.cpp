// The standalone input module's Process with one touch moving over 500
// image graphics (the graphic ray caster finding all of them) beside the
// toolkit's event camera processing the same touch over 500 widgets with
// colliders.

#include "bench/RatioReporter.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/EventSystems/GraphicRaycaster.h"
#include "Scripts/EngineUI/EventSystems/InputModules.h"
#include "Scripts/EngineUI/UI/Image.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/UiTestScene.h"
#include "Tests/Support/UiTouchScript.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{
using namespace OrvanEngine;
using Scripting::Ref;
// Times one Process call of the input module against one ProcessTouches call of the event camera,
// both fed by the same scripted finger in one shared scene. main brings up memory, the init
// callbacks and the script runtime, creates the scene, and lets Build fill it with both sets of
// targets, so each measurement runs with the other's objects present. Both loops move the finger
// with the clock paused, so only event processing is counted. The globals are let go in reverse
// order of dependence before the runtime stops.
constexpr int kTargets = 500;

std::unique_ptr<UiTestScene> g_Scene;
std::unique_ptr<UiTouchScript> g_Fingers;
Ref<EventSystems::StandaloneInputModule> g_Module;

// The RectTransform type goes in with the constructor call, so the object carries that component
// from the start and GetComponent only has to fetch it.
Ref<OrvanEngine::RectTransform> NewRect(const char* name)
{
    auto types = Scripting::ArrayRef<Ref<System::Type>>::New(1);
    types[0] = TypeOf<OrvanEngine::RectTransform>();
    return OrvanEngine::GameObject::New(Scripting::NewString(name), types)->GetComponent<RectTransform>();
}

// Needs g_Scene to exist. It leaves finger 1 pressed at (560, 320), which MoveFinger depends on
// because it only moves that finger and never presses it.
void Build()
{
    g_Scene->StepFrame(1.0);
    const Ref<OrvanEngine::GameObject> host = g_Scene->panel->get_gameObject();
    for (int i = 0; i < kTargets; ++i)
    {
        Ref<SolidQuadWidget> w = LoomTools::AddWidgetChild<SolidQuadWidget>(host, i);
        w->SetDimensions(400, 400);
        // The collider repeats the widget's 400 by 400 size, so a ray that meets the quad also
        // meets its collider.
        w->get_gameObject()->AddComponent<OrvanEngine::BoxCollider>()->set_size(Vector3(400.0f, 400.0f, 1.0f));
    }
    const Ref<OrvanEngine::GameObject> system = OrvanEngine::GameObject::New(Scripting::NewString("event system"));
    system->AddComponent<EventSystems::EventSystem>();
    g_Module = system->AddComponent<EventSystems::StandaloneInputModule>();
    g_Module->set_forceModuleActive(true);
    // A camera canvas of its own: only drawn graphics take hits, and they
    // get their depths when the engine's device draws them.
    const Ref<OrvanEngine::Camera> camera = OrvanEngine::GameObject::New(Scripting::NewString("canvas camera"))->AddComponent<OrvanEngine::Camera>();
    camera->set_orthographic(true);
    camera->set_orthographicSize(320.0f);
    const Ref<OrvanEngine::RectTransform> root = NewRect("canvas");
    auto* canvas = reinterpret_cast<::UI::Canvas*>(root->get_gameObject()->AddComponent<OrvanEngine::Canvas>()->GetNativePointer());
    canvas->SetRenderMode(::UI::Canvas::kScreenSpaceCamera);
    canvas->SetCamera(reinterpret_cast<::Camera*>(camera->GetNativePointer()));
    root->get_gameObject()->AddComponent<OrvanEngine::UI::GraphicRaycaster>();
    for (int i = 0; i < kTargets; ++i)
    {
        // No position is set on the images, so all 500 lie on top of each other and a single touch
        // point can fall on the whole stack.
        const Ref<OrvanEngine::RectTransform> rect = NewRect("image");
        rect->SetParent(root, false);
        rect->set_sizeDelta(Vector2(400.0f, 400.0f));
        rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        rect->get_gameObject()->AddComponent<OrvanEngine::UI::Image>();
    }
    g_Fingers = std::make_unique<UiTouchScript>(*g_Scene);
    g_Fingers->Down(1, 560.0f, 320.0f);
    // These frames run before any measurement, so the press is already handled and the canvas has
    // had a chance to draw; undrawn images would take no hits.
    g_Fingers->Frame();
    g_Fingers->Frame();
}

// Each step moves the finger a pixel and back and hands the host's touch
// to the engine's snapshot without a frame.
void MoveFinger(int step)
{
    // Odd steps go to x = 561 and even steps to x = 560, so consecutive calls differ by one pixel.
    g_Fingers->Move(1, 560.0f + float(step & 1), 320.0f);
    g_Fingers->SkipSnapshot();
}

void BM_StandaloneInputModuleProcess(benchmark::State& state)
{
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The step is raised first, so the opening move of the first run goes to 561, away from
        // the 560 where Build pressed.
        MoveFinger(++step);
        state.ResumeTiming();
        g_Module->Process();
    }
    // After the timed loop, a separate probe at the press position asks the event system for its
    // hits. A "hits" figure below 500 shows that the module was measured over fewer targets than
    // intended.
    const Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
    const Ref<EventSystems::PointerEventData> probe = EventSystems::PointerEventData::New(system);
    probe->position = Vector2(560.0f, 320.0f);
    const Ref<EventSystems::RaycastResultList> hits = Scripting::NewList<EventSystems::RaycastResult>();
    system->RaycastAll(probe, hits);
    state.counters["hits"] = double(hits->Count());
}

void BM_UICameraProcessTouches(benchmark::State& state)
{
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        MoveFinger(++step);
        state.ResumeTiming();
        g_Scene->eventCamera->ProcessTouches();
    }
    // Reads the target left in the camera's static state by the last touch, as evidence of what
    // the rays ended on.
    state.counters["depth"] = double(LoomTools::GetRaycastDepth(UICamera::rayTarget));
}
} // namespace

// UseRealTime adds "/real_time" to the reported name, and main's PrintRatio call has to spell the
// names with that suffix.
BENCHMARK(BM_StandaloneInputModuleProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UICameraProcessTouches)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RunInitCallbacks();
    if (!UiTestScene::StartRuntime("bench_input_process") || LoadScriptingAssembly("OrvanEngine.UI.dll") == nullptr)
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    // The widget class has to be registered before Build adds the first SolidQuadWidget.
    SolidQuadWidget::Register(CreateScriptingImage("BenchWidgets.dll"));
    UiTestScene::Options options;
    // Physics serves the widgets' box colliders, and the engine device draws the canvas so that
    // its images get depths.
    options.physics = true;
    options.engineDevice = true;
    g_Scene = std::make_unique<UiTestScene>(options);
    Build();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_StandaloneInputModuleProcess/real_time", "BM_UICameraProcessTouches/real_time",
                        "aim: within 2x");
    // The module reference and the touch script, which was built on the scene, go before the scene
    // itself, and all of them before the runtime stops.
    g_Module = nullptr;
    g_Fingers.reset();
    g_Scene.reset();
    UiTestScene::StopRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
