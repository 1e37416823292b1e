// A toolkit label of 500 characters wrapped to 300 pixels, processed and
// filled, beside the engine's text generator laying out the same text in
// the same face (DejaVu Sans), size and width. The label draws a bitmap
// font baked from the face; the generator rasterises it dynamically.

#include "bench/RatioReporter.h"

#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Tests/Support/UiTestScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using NativeFont = TextRenderingPrivate::Font;

constexpr int kSize = 16;
constexpr int kWidth = 300;

std::unique_ptr<UiTestScene> g_Scene;
Scripting::Ref<UILabel> g_Label;
NativeFont* g_Font = nullptr;
std::string g_Text;

std::string FiveHundredCharacters()
{
    const std::string sentence = "Bass boost +6 dB, compressor on: the quick brown fox jumps over the lazy dog. ";
    std::string text;
    while (text.size() < 500)
        text += sentence;
    text.resize(500);
    return text;
}

void BM_LabelProcessAndFill(benchmark::State& state)
{
    auto verts = FastList<OrvanEngine::Vector3>::New();
    auto uvs = FastList<OrvanEngine::Vector2>::New();
    auto cols = FastList<OrvanEngine::Color32>::New();
    for (auto _ : state)
    {
        verts->Clear();
        uvs->Clear();
        cols->Clear();
        g_Label->ProcessText();
        g_Label->OnFill(verts, uvs, cols);
        benchmark::DoNotOptimize(verts->size);
    }
    state.counters["quads"] = double(verts->size / 4);
}

void BM_TextGeneratorPopulate(benchmark::State& state)
{
    ::TextGenerationSettings settings;
    settings.text = g_Text;
    settings.font = g_Font;
    settings.color = ConvertToColorRGBA32(1.0f, 1.0f, 1.0f, 1.0f);
    settings.fontSize = kSize;
    settings.richText = true;
    settings.generationExtents = Vector2f(float(kWidth), 100000.0f);
    settings.pivot = Vector2f(0.0f, 1.0f);
    settings.textAnchor = 0;
    NativeTextGenerator generator;
    for (auto _ : state)
    {
        // A changed setting each time, as the label reprocesses every time.
        generator.vertexCount = 0;
        benchmark::DoNotOptimize(TextGenerator::Populate(generator, settings));
    }
    state.counters["quads"] = double(generator.vertexCount / 4);
}
} // namespace

BENCHMARK(BM_LabelProcessAndFill)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TextGeneratorPopulate)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RunInitCallbacks();
    std::ifstream in(TestBitmapFont::kDejaVuPath, std::ios::binary);
    if (!in)
    {
        std::printf("%s is not installed: nothing measured\n", TestBitmapFont::kDejaVuPath);
        return 0;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!UiTestScene::StartRuntime("bench_ui_label"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    g_Scene = std::make_unique<UiTestScene>();
    g_Text = FiveHundredCharacters();

    g_Label = LoomTools::AddWidgetChild<UILabel>(g_Scene->panel->get_gameObject());
    g_Label->set_bitmapFont(TestBitmapFont::NewDejaVuFont("dejavu", kSize));
    g_Label->set_overflowMethod(UILabel::Overflow::ResizeHeight);
    g_Label->mPivot = UIWidget::Pivot::TopLeft;
    g_Label->mWidth = kWidth;
    g_Label->set_text(Scripting::NewString(g_Text.c_str()));
    g_Scene->StepFrame();

    g_Font = static_cast<NativeFont*>(Produce(NativeFont::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    auto* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    g_Font->SetTexture(PPtr<Texture>(texture));
    g_Font->SetConvertCase(NativeFont::kDynamicConvertCase);
    g_Font->SetFontSize(kSize);
    g_Font->GetFontData().assign(bytes.data(), bytes.data() + bytes.size());
    g_Font->GetFontNames().push_back("DejaVu Sans");
    g_Font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_LabelProcessAndFill/real_time", "BM_TextGeneratorPopulate/real_time", "aim: within 2x");

    DestroyObjectHighLevel(g_Font);
    DestroyObjectHighLevel(texture);
    g_Label = nullptr;
    g_Scene.reset();
    UiTestScene::StopRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
