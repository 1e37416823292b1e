// One canvas update rebuilding 500 dirty quad graphics beside a plain loop
// writing the same quads into each canvas renderer's mesh; a clean frame's
// managed allocations are counted.

#include "bench/EngineUIBench.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Scripts/EngineUI/UI/CanvasUpdateRegistry.h"
#include "Scripts/EngineUI/UI/Masking.h"
#include "Tests/Support/UiTestScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace OrvanEngine;
using Scripting::Ref;
constexpr int kGraphics = 500;

// Adds no drawing of its own, so a rebuild runs the base class's mesh generation, the work that
// BM_PlainQuadLoop writes out by hand.
class BenchQuad : public UI::MaskableGraphic
{
    ORVAN_SCRIPTING_CLASS(BenchQuad)
public:
    void Construct()
    {
        MaskableGraphic::Construct();
        // Set after the base constructor has run, so that the base cannot overwrite it.
        useLegacyMeshGeneration = false;
    }
};

// Plain pointers that own nothing: the components belong to the game objects made in Build.
std::vector<BenchQuad*> g_Quads;
Ref<UI::VertexHelper> g_Helper;
Ref<Mesh> g_Mesh;

// The transform type is passed at creation, so the object starts with a RectTransform and the
// lookup on the same line finds it.
Ref<RectTransform> NewRect(const char* name)
{
    auto types = Scripting::ArrayRef<Ref<System::Type>>::New(1);
    types[0] = TypeOf<RectTransform>();
    return GameObject::New(Scripting::NewString(name), types)->GetComponent<RectTransform>();
}

void Build()
{
    const ScriptingImagePtr image = CreateScriptingImage("GraphicRebuildBench.dll");
    // The class must be registered with the runtime before the AddComponent<BenchQuad> calls below
    // can create instances of it.
    Scripting::ClassBuilder<BenchQuad> builder(image, "Bench", "BenchQuad", UI::MaskableGraphic::s_ScriptingClass);
    builder.Method<&BenchQuad::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
    builder.Register();
    const Ref<RectTransform> root = NewRect("canvas");
    root->get_gameObject()->AddComponent<Canvas>();
    for (int i = 0; i < kGraphics; ++i)
    {
        const Ref<RectTransform> rect = NewRect("quad");
        // The rect is placed under the canvas and given its size and renderer before the graphic
        // is added, so the graphic starts with all of them present.
        rect->SetParent(root, false);
        rect->set_sizeDelta(Vector2(10.0f, 10.0f));
        rect->get_gameObject()->AddComponent<CanvasRenderer>();
        g_Quads.push_back(rect->get_gameObject()->AddComponent<BenchQuad>().Get());
    }
    g_Helper = UI::VertexHelper::New();
    g_Mesh = Mesh::New();
    // Works off the rebuilds queued by the set-up, so the first timed update does not pay for
    // them.
    UI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
}

void BM_PerformUpdateOfDirtyQuads(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // An update leaves the graphics clean, so they must be marked again each time or later
        // iterations would measure an empty frame. Marking is not timed, and only the vertices are
        // marked, not layout or material.
        for (BenchQuad* quad : g_Quads)
            quad->SetVerticesDirty();
        state.ResumeTiming();
        UI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    }
}

// Does the same mesh writing with no dirty queue, reusing one helper and one mesh for all quads.
void BM_PlainQuadLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (BenchQuad* quad : g_Quads)
        {
            const Rect r = quad->get_rectTransform()->get_rect();
            const Color32 white(255, 255, 255, 255);
            // The helper still holds the previous quad. Without this the vertices would pile up,
            // and indices 0 to 3 would name the first quad again.
            g_Helper->Clear();
            // Corners run bottom left, top left, top right, bottom right. A rect at (-5, -5) of
            // size 10 gives (-5,-5), (-5,5), (5,5), (5,-5).
            g_Helper->AddVert(Vector3(r.x, r.y, 0.0f), white, Vector2(0.0f, 0.0f));
            g_Helper->AddVert(Vector3(r.x, r.y + r.height, 0.0f), white, Vector2(0.0f, 1.0f));
            g_Helper->AddVert(Vector3(r.x + r.width, r.y + r.height, 0.0f), white, Vector2(1.0f, 1.0f));
            g_Helper->AddVert(Vector3(r.x + r.width, r.y, 0.0f), white, Vector2(1.0f, 0.0f));
            g_Helper->AddTriangle(0, 1, 2);
            g_Helper->AddTriangle(2, 3, 0);
            g_Helper->FillMesh(g_Mesh);
            quad->get_canvasRenderer()->SetMesh(g_Mesh);
        }
    }
}

void BM_CleanFrame(benchmark::State& state)
{
    // Clears whatever the benchmark before this one left dirty, so the count starts from a clean
    // frame.
    UI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    const std::uint64_t before = GetScriptingAllocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state)
    {
        UI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
        ++runs;
    }
    // The counter covers the whole loop and is divided by the frames run, so a single allocation
    // in one of 1,000 frames would show as 0.001.
    state.counters["managed allocations per frame"] = double(GetScriptingAllocationCount() - before) / double(runs);
}
} // namespace

BENCHMARK(BM_PerformUpdateOfDirtyQuads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainQuadLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CleanFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

namespace
{
void Release()
{
    // The references are globals and would otherwise hold their script objects until static
    // destruction, after main has returned.
    g_Quads.clear();
    g_Helper = nullptr;
    g_Mesh = nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    // The names must match the registered ones with the suffix that UseRealTime adds, or the two
    // results cannot be paired.
    return RunEngineUIBench(argc, argv, {"bench_graphic_rebuild", &Build, &Release, "BM_PerformUpdateOfDirtyQuads/real_time", "BM_PlainQuadLoop/real_time", "aim: within 2x"});
}
