// One GUI frame of 200 automatically laid-out buttons and labels (the layout
// event, one input event and the repaint, each an OnGUI pass of the script
// side) beside the same 200 native style draws at precomputed rectangles in
// a plain loop, on the null device.

#include "bench/RatioReporter.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Objects/InputEvent.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUILayoutUtility.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"
#include "Tests/Support/UiTestScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace OrvanEngine;
using Scripting::Ref;
constexpr int kControls = 200;
// The same number goes into each pass, so any layout state kept under it carries from the layout
// pass to the one that follows.
constexpr std::int32_t kInstance = 4242;

std::unique_ptr<UiTestScene> g_Scene;
ControlIdList g_Ids;
Ref<OrvanEngine::GUIStyle> g_Style;
Ref<GUIContent> g_Content;

// Runs one event through the 200 controls. The begin calls nest as clip stack, OnGUI, GUI and are
// closed in the reverse order. The control ids live in g_Ids, outside the pass, so they last from
// one event to the next.
void Pass(int kind)
{
    DisplayGUIContext& context = *GetGUIContext(0);
    InputEvent& event = *context.currentEvent;
    event.type = kind;
    event.mousePosition = Vector2f(5.0f, 5.0f);
    context.clipStack.Begin(event);
    BeginOnGUI(context, g_Ids);
    GUIUtility::BeginGUI(0, kInstance, 1);
    for (int i = 0; i < kControls; ++i)
    {
        // The sequence must be the same for each kind of event, because automatic layout matches
        // controls to the measured rectangles by their order.
        if (i % 2 == 0)
            GUILayout::Button(g_Content, g_Style);
        else
            GUILayout::Label(g_Content, g_Style);
    }
    GUIUtility::EndGUI(1);
    EndOnGUI(context);
    context.clipStack.End(event);
}

void BM_LayoutFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A layout pass (8) goes before the input event (0) and again before the repaint (7), so
        // one frame walks the controls four times, 800 control calls in all.
        Pass(8);
        Pass(0);
        Pass(8);
        Pass(7);
    }
}

void BM_NativeDraws(benchmark::State& state)
{
    DisplayGUIContext& context = *GetGUIContext(0);
    // Takes the native style out of the script object, so the draws skip the script layer. The
    // pointer is valid only while g_Style is held.
    const ::GUIStyle& style = *reinterpret_cast<const ::GUIStyle*>(g_Style->m_Ptr.m_Value);
    // Converted once outside the loop, so the timing covers the draws alone.
    const GUIContentData content = ConvertGUIContent(g_Content.Get());
    std::vector<Rectf> rects;
    // Stacks the controls at the fixed 80 by 20 size that main gives the style, so control 10 is
    // at y = 200.
    for (int i = 0; i < kControls; ++i)
        rects.push_back(Rectf(0.0f, float(i) * 20.0f, 80.0f, 20.0f));
    InputEvent& event = *context.currentEvent;
    // The event is set to repaint and the clip stack opened just once, for all iterations.
    event.type = 7;
    context.clipStack.Begin(event);
    for (auto _ : state)
    {
        for (const Rectf& r : rects)
            style.Draw(context, r, content, false, false, false, false);
    }
    context.clipStack.End(event);
}
} // namespace

BENCHMARK(BM_LayoutFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_NativeDraws)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RunInitCallbacks();
    // The script runtime must be up before the scene and before any script object, such as the
    // style and the content below.
    if (!UiTestScene::StartRuntime("bench_imgui_frame"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    UiTestScene::Options options;
    options.createHierarchy = false;
    g_Scene = std::make_unique<UiTestScene>(options);
    CreateIMGUIModule();
    // The passes need a current script event, so one is set up before the benchmarks run.
    Event::Internal_MakeMasterEventCurrent(0);
    g_Style = OrvanEngine::GUIStyle::New();
    g_Style->set_fixedWidth(80.0f);
    g_Style->set_fixedHeight(20.0f);
    g_Content = GUIContent::New(Scripting::NewString("control"));
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_LayoutFrame/real_time", "BM_NativeDraws/real_time", "aim: within 3x");
    // Script references are dropped before the runtime stops, since releasing them at static
    // destruction would come too late.
    g_Style = nullptr;
    g_Content = nullptr;
    DestroyIMGUIModule();
    g_Scene.reset();
    UiTestScene::StopRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
