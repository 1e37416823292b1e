// A toolkit panel of 1,000 solid widgets in 10 materials rebuilding all its
// draw calls (each widget's buffers written into its batch, each batch's
// mesh uploaded to the engine), beside a plain loop that fills the same
// 4,000 vertices, uvs and colours and uploads them as one mesh.

#include "bench/RatioReporter.h"

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/UiTestScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidgets = 1000;
constexpr int kMaterials = 10;

std::unique_ptr<UiTestScene> g_Scene;

// One shader for every material, found by its name as a player's shaders
// are: a draw call looks its variant up by the base shader's name.
::Shader* BenchShader()
{
    static ::Shader* shader = nullptr;
    if (shader != nullptr)
        return shader;
    shader = static_cast<::Shader*>(Produce(::Shader::kClassID, 0, kMemShader, ObjectCreationMode::Default));
    shader->SetScriptAndRebuild(
        "Shader \"Bench/Solid\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { Pass { "
        "Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } } } }");
    GetScriptMapper()->AddShader(shader, shader->GetParsedName());
    return shader;
}

Scripting::Ref<OrvanEngine::Material> NewMaterial()
{
    ::Shader* shader = BenchShader();
    Scripting::Ref<OrvanEngine::Shader> wrapper(static_cast<OrvanEngine::Shader*>(
        static_cast<System::Object*>(InstanceIDToScriptingObject(shader->GetInstanceID()))));
    return OrvanEngine::Material::New(wrapper);
}

// Materials in runs of 100 depths: ten draw calls.
void BuildPanel()
{
    std::vector<Scripting::Ref<OrvanEngine::Material>> materials;
    for (int m = 0; m < kMaterials; ++m)
        materials.push_back(NewMaterial());
    const Scripting::Ref<OrvanEngine::GameObject> host = g_Scene->panel->get_gameObject();
    for (int i = 0; i < kWidgets; ++i)
    {
        Scripting::Ref<SolidQuadWidget> w = LoomTools::AddChild(host, false)->AddComponent<SolidQuadWidget>();
        w->set_depth(i);
        w->mMaterial = materials[std::size_t(i / (kWidgets / kMaterials))];
        w->SetDimensions(8 + i % 32, 8 + i % 16);
    }
    g_Scene->StepFrame();
    g_Scene->StepFrame();
}

void BM_PanelRebuildDrawCalls(benchmark::State& state)
{
    for (auto _ : state)
    {
        g_Scene->panel->FillAllDrawCalls();
        // The destroys a rebuild queues (the old draw calls' material copies)
        // run in the frame after it; without this step each rebuild would keep
        // its garbage and the loop would time a heap growing without end.
        GetDelayedCallManager()->Update(kRunDynamicFrameRate);
    }
    state.counters["drawCalls"] = double(g_Scene->panel->drawCalls->size);
}

void BM_PlainFillAndUpload(benchmark::State& state)
{
    auto* mesh = static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    mesh->Reset();
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    std::vector<Vector3f> vertices;
    std::vector<float> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<std::uint16_t> indices;
    for (auto _ : state)
    {
        vertices.clear();
        uvs.clear();
        colors.clear();
        indices.clear();
        for (int i = 0; i < kWidgets; ++i)
        {
            const float x = float(i % 40) * 8.0f, y = float(i / 40) * 8.0f;
            const float w = float(8 + i % 32), h = float(8 + i % 16);
            vertices.insert(vertices.end(), {{x, y, 0}, {x, y + h, 0}, {x + w, y + h, 0}, {x + w, y, 0}});
            uvs.insert(uvs.end(), {0, 0, 0, 1, 1, 1, 1, 0});
            const ColorRGBA32 c{255, 255, 255, std::uint8_t(i)};
            colors.insert(colors.end(), {c, c, c, c});
            const auto v = std::uint16_t(i * 4);
            indices.insert(indices.end(), {v, std::uint16_t(v + 1), std::uint16_t(v + 2), std::uint16_t(v + 2),
                                           std::uint16_t(v + 3), v});
        }
        mesh->SetVertices(vertices.data(), std::uint32_t(vertices.size()));
        mesh->SetColors32(colors.data(), std::uint32_t(colors.size()));
        mesh->SetUv(0, uvs.data(), 2, std::uint32_t(vertices.size()));
        mesh->SetIndices(indices.data(), std::uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        benchmark::DoNotOptimize(mesh);
    }
    DestroyObjectHighLevel(mesh);
}
} // namespace

BENCHMARK(BM_PanelRebuildDrawCalls)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainFillAndUpload)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RunInitCallbacks();
    if (!UiTestScene::StartRuntime("bench_ui_panel"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    SolidQuadWidget::Register(CreateScriptingImage("BenchWidgets.dll"));
    g_Scene = std::make_unique<UiTestScene>();
    BuildPanel();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_PanelRebuildDrawCalls/real_time", "BM_PlainFillAndUpload/real_time", "aim: within 3x");
    g_Scene.reset();
    UiTestScene::StopRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
