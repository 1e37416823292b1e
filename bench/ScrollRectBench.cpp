// A frame of an engine UI scroll rect of 200 image rows in flight in a
// clipped viewport (its late update moving the content, the canvas pass
// clipping and culling the rows, the canvas batching what is left) beside
// the toolkit's scroll view moving 200 rows in a clipped panel (its late
// update, the panel culling and filling its draw calls). Each side runs
// with the other's objects inactive; both keep their content in flight by
// flinging it back and forth.

#include "bench/RatioReporter.h"

#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasManager.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/Image.h"
#include "Scripts/EngineUI/UI/ScrollRect.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/UiTestScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{
using namespace OrvanEngine;
// The engine API's classes, not the native ones of the same names.
using OrvanEngine::Canvas;
using OrvanEngine::CanvasRenderer;
using OrvanEngine::GameObject;
using OrvanEngine::Material;
using OrvanEngine::RectTransform;
using OrvanEngine::Shader;
using Scripting::Ref;
// With the row height of 20 below, the content is 4000 units tall in a viewport of 200, so about
// ten rows show at a time and the others are there to be culled.
constexpr int kRows = 200;
constexpr float kRowHeight = 20.0f;

// Owns the scene that both sides live in. The references below point to objects in that scene, and
// main clears them before it resets this pointer.
std::unique_ptr<UiTestScene> g_Scene;
Ref<GameObject> g_Canvas;
Ref<OrvanEngine::UI::ScrollRect> g_ScrollRect;
Ref<GameObject> g_Window;
Ref<UIScrollView> g_ScrollView;
Ref<UIPanel> g_Panel;

// The component type is handed over with the name, so the object has its RectTransform from
// creation on. A null parent leaves the object at the root.
Ref<RectTransform> NewRect(const char* name, const Ref<RectTransform>& parent, Vector2 size)
{
    auto types = Scripting::ArrayRef<Ref<System::Type>>::New(1);
    types[0] = TypeOf<RectTransform>();
    const Ref<RectTransform> rect = GameObject::New(Scripting::NewString(name), types)->GetComponent<RectTransform>();
    if (parent != nullptr)
        rect->SetParent(parent, false);
    // This is a size relative to the anchors. With both anchors at one point it is the plain size;
    // with the anchors apart it is added to the span between them.
    rect->set_sizeDelta(size);
    return rect;
}

// Builds a chain of canvas, scroll, viewport, content and rows. The mask sits on the viewport, so
// it clips the content and the rows beneath it, while the scroll rect on the parent moves the
// content.
void BuildScrollRect()
{
    const Ref<RectTransform> root = NewRect("canvas", nullptr, Vector2(400.0f, 400.0f));
    g_Canvas = root->get_gameObject();
    g_Canvas->AddComponent<Canvas>();
    const Ref<RectTransform> own = NewRect("scroll", root, Vector2(200.0f, 200.0f));
    // The zero size works together with the anchors set next: stretched from corner to corner with
    // nothing added, the viewport fills the 200 by 200 parent.
    const Ref<RectTransform> viewport = NewRect("viewport", own, Vector2(0.0f, 0.0f));
    viewport->set_anchorMin(Vector2(0.0f, 0.0f));
    viewport->set_anchorMax(Vector2(1.0f, 1.0f));
    viewport->get_gameObject()->AddComponent<OrvanEngine::UI::RectMask2D>();
    const Ref<RectTransform> content = NewRect("content", viewport, Vector2(200.0f, kRowHeight * kRows));
    // Anchors and pivot all sit at the top left corner, so the content's y is how far its top has
    // moved up past the viewport's top. At 0 the first row is at the top, and larger values show
    // later rows.
    content->set_anchorMin(Vector2(0.0f, 1.0f));
    content->set_anchorMax(Vector2(0.0f, 1.0f));
    content->set_pivot(Vector2(0.0f, 1.0f));
    for (int i = 0; i < kRows; ++i)
    {
        const Ref<RectTransform> row = NewRect("row", content, Vector2(200.0f, kRowHeight));
        row->set_anchorMin(Vector2(0.0f, 1.0f));
        row->set_anchorMax(Vector2(0.0f, 1.0f));
        row->set_pivot(Vector2(0.0f, 1.0f));
        // Rows hang downwards from the content's top: row 3 has its upper edge at -60 and its
        // lower edge at -80.
        row->set_anchoredPosition(Vector2(0.0f, -kRowHeight * float(i)));
        row->get_gameObject()->AddComponent<CanvasRenderer>();
        row->get_gameObject()->AddComponent<OrvanEngine::UI::Image>();
    }
    g_ScrollRect = own->get_gameObject()->AddComponent<OrvanEngine::UI::ScrollRect>();
    g_ScrollRect->set_viewport(viewport);
    g_ScrollRect->set_content(content);
    g_ScrollRect->set_horizontal(false);
    // 20 * 200 / 2 = 2000. The content can travel from 0 to 4000 - 200 = 3800, so it starts near
    // the middle with room for flings both ways.
    content->set_anchoredPosition(Vector2(0.0f, kRowHeight * kRows / 2.0f));
}

// The toolkit's rows draw with a material of their own.
Ref<Material> NewMaterial()
{
    auto* shader = static_cast<::Shader*>(Produce(::Shader::kClassID, 0, kMemShader, ObjectCreationMode::Default));
    shader->SetScriptAndRebuild(
        "Shader \"Bench/Solid\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { Pass { "
        "Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } } } }");
    // The shader was produced on the native side, and its script wrapper is found through the
    // instance ID. Material::New takes that wrapper, not the native pointer.
    Ref<Shader> wrapper(static_cast<Shader*>(static_cast<System::Object*>(InstanceIDToScriptingObject(shader->GetInstanceID()))));
    return Material::New(wrapper);
}

// The counterpart of BuildScrollRect with the same number of rows, the same row size and a clip
// region of 200 by 200. These have to stay equal for the ratio to mean anything.
void BuildScrollView()
{
    const Ref<Material> material = NewMaterial();
    g_Window = LoomTools::AddChild(g_Scene->panel->get_gameObject(), false);
    g_Panel = g_Window->AddComponent<UIPanel>();
    g_Panel->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
    g_Panel->set_baseClipRegion(Vector4(0.0f, 0.0f, 200.0f, 200.0f));
    g_Panel->set_clipSoftness(Vector2(0.0f, 0.0f));
    g_ScrollView = g_Window->AddComponent<UIScrollView>();
    g_ScrollView->movement = UIScrollView::Movement::Vertical;
    g_ScrollView->dragEffect = UIScrollView::DragEffect::Momentum;
    for (int i = 0; i < kRows; ++i)
    {
        const Ref<SolidQuadWidget> row = LoomTools::AddWidgetChild<SolidQuadWidget>(g_Window, i);
        // All rows share one material, so a difference in material never splits them into separate
        // draw calls.
        row->mMaterial = material;
        row->SetDimensions(200, std::int32_t(kRowHeight));
        // The rows are centred on the origin: row 0 is at y = 2000, row 100 at 0 and row 199 at
        // -1980. The view therefore starts halfway down, as on the other side.
        row->get_transform()->set_localPosition(Vector3(0.0f, -kRowHeight * float(i - kRows / 2), 0.0f));
    }
}

void Build()
{
    BuildScrollRect();
    BuildScrollView();
    // Two frames run while both sides are still active, so the work of their first frames is done
    // before anything is timed.
    g_Scene->StepFrame();
    g_Scene->StepFrame();
}

// The flings alternate, so the content stays near the middle of its range.
float Fling(std::int64_t frame) { return (frame / 30) % 2 == 0 ? 600.0f : -600.0f; }

void BM_ScrollRectFrameInFlight(benchmark::State& state)
{
    // Set at the start of each benchmark and not once in main, because the library may run a
    // function several times and in a chosen subset; neither may depend on what ran before.
    g_Window->SetActive(false);
    g_Canvas->SetActive(true);
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        // A new fling every 30 frames: +600 at frame 0, -600 at frame 30, +600 again at frame 60.
        // In between, the scroll rect moves and slows the content by itself.
        if (frame % 30 == 0)
            g_ScrollRect->set_velocity(Vector2(0.0f, Fling(frame)));
        ++frame;
        g_Scene->StepFrame();
        // This scene's loop leaves the canvas stages out; they run here.
        GetCanvasManager()->WillRenderCanvases();
    }
    // The speed left after the last frame, reported so that a run in which the content had come to
    // rest can be told apart.
    state.counters["speed"] = double(g_ScrollRect->get_velocity().y);
}

void BM_ToolkitScrollViewFrameInFlight(benchmark::State& state)
{
    g_Canvas->SetActive(false);
    g_Window->SetActive(true);
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        // The same alternating fling divided by 60, so the momentum set is +10 or -10.
        if (frame % 30 == 0)
            g_ScrollView->set_currentMomentum(Vector3(0.0f, Fling(frame) / 60.0f, 0.0f));
        ++frame;
        g_Scene->StepFrame();
    }
    // Reported beside the time to show how many draw calls the panel held at the end.
    state.counters["drawCalls"] = double(g_Panel->drawCalls->size);
}
} // namespace

// UseRealTime adds "/real_time" to the reported name, and main looks the results up with that
// suffix. Both have to change together.
BENCHMARK(BM_ScrollRectFrameInFlight)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ToolkitScrollViewFrameInFlight)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RunInitCallbacks();
    // The UI assembly is loaded only if the runtime has started, as the second half of the
    // condition is skipped otherwise.
    if (!UiTestScene::StartRuntime("bench_scroll_rect") || LoadScriptingAssembly("OrvanEngine.UI.dll") == nullptr)
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    // The widget class has to be registered before Build, which adds a SolidQuadWidget for each
    // toolkit row.
    SolidQuadWidget::Register(CreateScriptingImage("BenchWidgets.dll"));
    g_Scene = std::make_unique<UiTestScene>();
    Build();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_ScrollRectFrameInFlight/real_time", "BM_ToolkitScrollViewFrameInFlight/real_time",
                        "aim: within 2x");
    // These globals would otherwise outlive the runtime. They are cleared first, then the scene
    // goes, and only then does the runtime stop.
    g_ScrollRect = nullptr;
    g_ScrollView = nullptr;
    g_Panel = nullptr;
    g_Canvas = nullptr;
    g_Window = nullptr;
    g_Scene.reset();
    UiTestScene::StopRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
