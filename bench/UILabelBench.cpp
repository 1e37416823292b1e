// A toolkit label of 500 characters wrapped to 300 pixels in a bitmap font
// baked from DejaVu Sans, processed and filled, beside a plain loop doing the
// same work on a plain copy of the font's glyph table: it wraps the text at
// word ends where the next word would overflow, then writes a quad (four
// positions, texture coordinates and colours) for every glyph but the
// spaces. The set-up checks that both write the same quads before anything
// is timed. The engine's text generator on the dynamic face is measured
// beside them for reference: it also writes a quad for every space.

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
#include "App/UIToolkit/Text/BitmapFontData.h"
#include "App/UIToolkit/Text/LoomText.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using NativeFont = TextRenderingPrivate::Font;

// Lays out one text in three ways and times each. PlainLabel is the hand-written peer:
// ReadPlainLabel copies the glyphs and layout values out of the real label, Wrap breaks the text
// into lines, and Print turns the wrapped text into vertices. SameQuads has to succeed before main
// runs the benchmarks, so the ratio compares equal output. The label, both fonts, the text and the
// plain copy are globals that main fills in before the run.
constexpr int kSize = 16;
constexpr int kWidth = 300;

std::unique_ptr<UiTestScene> g_Scene;
Scripting::Ref<UILabel> g_Label;
Scripting::Ref<UIFont> g_BitmapFont;
NativeFont* g_Font = nullptr;
std::string g_Text;

// The sentence has 78 characters, so seven copies make 546, and the cut to 500 ends the text at
// "on:". The text therefore has no closing space and no line break of its own.
std::string FiveHundredCharacters()
{
    const std::string sentence = "Bass boost +6 dB, compressor on: the quick brown fox jumps over the lazy dog. ";
    std::string text;
    while (text.size() < 500)
        text += sentence;
    text.resize(500);
    return text;
}

// The label's font and layout as plain values, read once.
struct PlainGlyph
{
    bool present = false;
    int x = 0, y = 0, width = 0, height = 0, offsetX = 0, offsetY = 0, advance = 0;
    // Kept flat: with {65, -1, 86, -2}, Kerning(86) finds its code at index 2 and returns -2. The
    // first matching pair wins, and an odd element at the end is never read.
    std::vector<int> kerning; // (previous code, adjustment) pairs

    int Kerning(int previous) const
    {
        // Code 0 stands for "no previous character", as at the start of a line.
        if (previous == 0)
            return 0;
        for (std::size_t i = 0; i + 1 < kerning.size(); i += 2)
            if (kerning[i] == previous)
                return kerning[i + 1];
        return 0;
    }
};

// Wrap fills wrapped and Print reads it, so they run in that order. Both clear their output first,
// and the vectors keep their capacity, so repeated rounds need not grow them again.
struct PlainLabel
{
    PlainGlyph glyphs[128];
    int regionWidth = 0;
    float lineHeight = 0.0f;
    float spacingX = 0.0f;
    float fontScale = 1.0f;
    float uvXMin = 0.0f, uvYMax = 0.0f, invX = 0.0f, invY = 0.0f;
    OrvanEngine::Color32 color{255, 255, 255, 255};

    std::string wrapped;
    std::vector<Vector3f> verts;
    std::vector<Vector2f> uvs;
    std::vector<OrvanEngine::Color32> cols;

    const PlainGlyph* Glyph(char c) const
    {
        // Going through unsigned char keeps codes above 127 from becoming negative indices; they
        // fail the range test and count as missing.
        const unsigned code = static_cast<unsigned char>(c);
        return code < 128 && glyphs[code].present ? &glyphs[code] : nullptr;
    }
    // A missing glyph measures 0, which Wrap takes as the sign to pass over the character.
    float Width(char c, int previous) const
    {
        const PlainGlyph* glyph = Glyph(c);
        return glyph != nullptr ? float(glyph->advance + glyph->Kerning(previous)) * fontScale : 0.0f;
    }

    // Words move to the next line whole; the space before the break becomes
    // the line break.
    void Wrap(const std::string& text)
    {
        // Text is copied in ranges: start marks the first character not yet copied, and remaining
        // is the width left on the current line. lineIsEmpty tells whether a whole word already
        // stands on the line, which decides between moving a word and cutting it.
        wrapped.clear();
        float remaining = float(regionWidth);
        std::size_t start = 0;
        int previous = 0;
        bool lineIsEmpty = true;
        // Changes something only when the copied text ends in a space. After a word that was cut
        // in the middle no line break is written, and Print starts the new line itself when the
        // next glyph no longer fits.
        const auto breakLine = [&] {
            if (wrapped.size() >= 2 && wrapped.back() == ' ')
                wrapped.back() = '\n';
        };
        std::size_t offset = 0;
        for (; offset < text.size(); ++offset)
        {
            const char c = text[offset];
            if (c == '\n')
            {
                wrapped.append(text, start, offset - start + 1);
                remaining = float(regionWidth);
                lineIsEmpty = true;
                start = offset + 1;
                previous = 0;
                continue;
            }
            float w = Width(c, previous);
            // Such a character uses no width and leaves previous alone, but it is still copied,
            // since it lies inside the range from start to offset.
            if (w == 0.0f)
                continue;
            w += spacingX;
            remaining -= w;
            // A space completes a word, which is copied together with that space. This comes
            // before the overflow test, so a space that itself overflows is already in place for
            // breakLine to turn into the line break.
            if (c == ' ' && start < offset)
            {
                wrapped.append(text, start, offset - start + 1);
                lineIsEmpty = false;
                start = offset + 1;
            }
            bool lineEnded = false;
            // Rounding allows a small overrun: -0.4 left becomes 0 and still fits, -0.6 becomes -1
            // and breaks the line.
            if (OrvanEngine::Mathf::RoundToInt(remaining) < 0)
            {
                if (!lineIsEmpty)
                {
                    breakLine();
                    lineIsEmpty = true;
                    remaining = float(regionWidth);
                    previous = 0;
                    // Goes back to measure the word again on the new line. If it begins at 10 and
                    // overflows at 13, offset becomes 9 and the loop's increment makes it 10.
                    // start is at least 1 here, because a word has been copied, and lineIsEmpty is
                    // now true, so a second overflow cuts the word instead of coming back here for
                    // ever.
                    offset = start - 1;
                    continue;
                }
                // The word alone is wider than the line, so it is cut before c. That character
                // opens the next line and its width is charged there at once; a space is dropped
                // instead, and the new line keeps its full width.
                wrapped.append(text, start, offset - start);
                breakLine();
                lineIsEmpty = true;
                previous = 0;
                lineEnded = true;
                start = c == ' ' ? offset + 1 : offset;
                remaining = c == ' ' ? float(regionWidth) : float(regionWidth) - w;
            }
            // After a cut previous stays 0, so the next character is measured without kerning.
            if (!lineEnded)
                previous = c;
        }
        // Words are copied when a space follows them, so the last one is still waiting here.
        if (start < offset)
            wrapped.append(text, start, std::min(offset, text.size()) - start);
    }

    // The pen runs right in x and down in y, while vertex y values are negative below the top
    // edge. With scale 1, offsetY 3, height 10 and a line height of 20, a glyph on the second line
    // spans from -33 to -23.
    void Print()
    {
        verts.clear();
        uvs.clear();
        cols.clear();
        float x = 0.0f;
        float y = 0.0f;
        int previous = 0;
        for (const char c : wrapped)
        {
            if (c == '\n')
            {
                x = 0.0f;
                y += lineHeight;
                previous = 0;
                continue;
            }
            if (static_cast<unsigned char>(c) < 32)
            {
                previous = c;
                continue;
            }
            const PlainGlyph* glyph = Glyph(c);
            if (glyph == nullptr)
                continue;
            const int kern = glyph->Kerning(previous);
            previous = c;
            float x0 = float(kern + glyph->offsetX) * fontScale + x;
            float x1 = float(kern + glyph->offsetX + glyph->width) * fontScale + x;
            float y0 = float(-glyph->offsetY - glyph->height) * fontScale - y;
            float y1 = float(-glyph->offsetY) * fontScale - y;
            const float advance = float(kern + glyph->advance) * fontScale;
            // Negative spacing narrows the glyph for the fit test, while positive spacing is left
            // out: at x = 290 with an advance of 10 and spacing 2, the glyph still fits a width of
            // 300.
            const float w = spacingX < 0.0f ? advance + spacingX : advance;
            if (OrvanEngine::Mathf::RoundToInt(x + w) > regionWidth)
            {
                // A glyph that does not fit even at the start of a line ends the printing; the
                // quads written so far stay.
                if (x == 0.0f)
                    return;
                // The corners were computed with the old pen, so they are moved to the start of
                // the next line before the pen is.
                x0 -= x;
                x1 -= x;
                y0 -= lineHeight;
                y1 -= lineHeight;
                x = 0.0f;
                y += lineHeight;
            }
            // The pen moves before spaces are skipped; otherwise the words would run together.
            x += spacingX + advance;
            if (c == ' ')
                continue;
            const float u0 = uvXMin + invX * float(glyph->x);
            const float u1 = uvXMin + invX * float(glyph->x + glyph->width);
            // Glyph rows count down from the top of the atlas while v counts up. With uvYMax 1 and
            // invY 1/256, a glyph at y 64 of height 16 gets v0 = 0.6875 and v1 = 0.75.
            const float v0 = uvYMax - invY * float(glyph->y + glyph->height);
            const float v1 = uvYMax - invY * float(glyph->y);
            uvs.insert(uvs.end(), {Vector2f(u0, v0), Vector2f(u0, v1), Vector2f(u1, v1), Vector2f(u1, v0)});
            cols.insert(cols.end(), 4, color);
            // Same corner order as the texture coordinates above. SameQuads compares by index, so
            // another order would count as a difference.
            verts.insert(verts.end(), {Vector3f(x0, y0, 0.0f), Vector3f(x0, y1, 0.0f), Vector3f(x1, y1, 0.0f),
                                       Vector3f(x1, y0, 0.0f)});
        }
    }
};

PlainLabel g_Plain;

// The glyph table and the layout the label processes with; the label's
// top-left pivot moves nothing.
void ReadPlainLabel()
{
    Scripting::Ref<BitmapFontData> data = g_BitmapFont->get_fontData();
    for (int code = 0; code < 128; ++code)
    {
        Scripting::Ref<BitmapGlyph> glyph = data->FindGlyph(code);
        if (glyph == nullptr)
            continue;
        PlainGlyph& plain = g_Plain.glyphs[code];
        plain.present = true;
        plain.x = glyph->x;
        plain.y = glyph->y;
        plain.width = glyph->width;
        plain.height = glyph->height;
        plain.offsetX = glyph->offsetX;
        plain.offsetY = glyph->offsetY;
        plain.advance = glyph->advance;
        if (glyph->kerning != nullptr)
            for (int i = 0; i < glyph->kerning->Count(); ++i)
                plain.kerning.push_back((*glyph->kerning)[i]);
    }
    // The layout values below are statics of LoomText, so the label is processed right before they
    // are read.
    g_Label->ProcessText();
    g_Plain.regionWidth = LoomText::regionWidth;
    g_Plain.lineHeight = LoomText::finalLineHeight;
    g_Plain.spacingX = LoomText::finalSpacingX;
    g_Plain.fontScale = LoomText::fontScale;
    const OrvanEngine::Rect r = g_BitmapFont->get_uvRect();
    g_Plain.uvXMin = r.get_xMin();
    g_Plain.uvYMax = r.get_yMax();
    // Texture coordinate per atlas pixel: a rectangle of width 1 over 256 pixels gives 1/256.
    g_Plain.invX = r.width / float(g_BitmapFont->get_texWidth());
    g_Plain.invY = r.height / float(g_BitmapFont->get_texHeight());
}

// One label each way: the same quads.
bool SameQuads()
{
    auto verts = FastList<OrvanEngine::Vector3>::New();
    auto uvs = FastList<OrvanEngine::Vector2>::New();
    auto cols = FastList<OrvanEngine::Color32>::New();
    g_Label->ProcessText();
    g_Label->OnFill(verts, uvs, cols);
    g_Plain.Wrap(g_Text);
    g_Plain.Print();
    // Equal lengths are settled first, because the loop below indexes all the lists by the plain
    // loop's count.
    if (std::size_t(verts->size) != g_Plain.verts.size() || std::size_t(uvs->size) != g_Plain.uvs.size() ||
        std::size_t(cols->size) != g_Plain.cols.size())
    {
        std::printf("the plain loop writes %zu quads, the label %d\n", g_Plain.verts.size() / 4, verts->size / 4);
        return false;
    }
    for (std::size_t i = 0; i < g_Plain.verts.size(); ++i)
    {
        const OrvanEngine::Vector3 v = verts->buffer[i];
        const OrvanEngine::Vector2 uv = uvs->buffer[i];
        const OrvanEngine::Color32 c = cols->buffer[i];
        const OrvanEngine::Color32 k = g_Plain.cols[i];
        // Positions may differ by 0.001 and texture coordinates by 0.000001, which leaves room for
        // float rounding; colours must match exactly.
        if (std::fabs(v.x - g_Plain.verts[i].x) > 1e-3f || std::fabs(v.y - g_Plain.verts[i].y) > 1e-3f ||
            std::fabs(uv.x - g_Plain.uvs[i].x) > 1e-6f || std::fabs(uv.y - g_Plain.uvs[i].y) > 1e-6f ||
            c.r != k.r || c.g != k.g || c.b != k.b || c.a != k.a)
        {
            std::printf("vertex %zu differs: the label (%g, %g) uv (%g, %g), the plain loop (%g, %g) uv (%g, %g)\n", i,
                        v.x, v.y, uv.x, uv.y, g_Plain.verts[i].x, g_Plain.verts[i].y, g_Plain.uvs[i].x,
                        g_Plain.uvs[i].y);
            return false;
        }
    }
    return true;
}

void BM_PlainLabelLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        g_Plain.Wrap(g_Text);
        g_Plain.Print();
        benchmark::DoNotOptimize(g_Plain.verts.data());
    }
    state.counters["quads"] = double(g_Plain.verts.size() / 4);
}

void BM_LabelProcessAndFill(benchmark::State& state)
{
    auto verts = FastList<OrvanEngine::Vector3>::New();
    auto uvs = FastList<OrvanEngine::Vector2>::New();
    auto cols = FastList<OrvanEngine::Color32>::New();
    for (auto _ : state)
    {
        // The lists are made once and emptied in each round, so the quad counter shows one label
        // and not the sum of the rounds.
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
    // The same width as the label, with a height far beyond what 500 characters need, so the
    // vertical extent does not limit the text.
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
BENCHMARK(BM_PlainLabelLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TextGeneratorPopulate)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RunInitCallbacks();
    std::ifstream in(TestBitmapFont::kDejaVuPath, std::ios::binary);
    if (!in)
    {
        // Leaves before the runtime is started, so a missing font file counts as a normal end with
        // nothing to tear down.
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
    g_BitmapFont = TestBitmapFont::NewDejaVuFont("dejavu", kSize);
    g_Label->set_bitmapFont(g_BitmapFont);
    g_Label->set_overflowMethod(UILabel::Overflow::ResizeHeight);
    g_Label->mPivot = UIWidget::Pivot::TopLeft;
    g_Label->mWidth = kWidth;
    // Must be the same text that Wrap is given, or SameQuads reports a difference.
    g_Label->set_text(Scripting::NewString(g_Text.c_str()));
    g_Scene->StepFrame();

    g_Font = static_cast<NativeFont*>(Produce(NativeFont::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    auto* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    g_Font->SetTexture(PPtr<Texture>(texture));
    g_Font->SetConvertCase(NativeFont::kDynamicConvertCase);
    g_Font->SetFontSize(kSize);
    g_Font->GetFontData().assign(bytes.data(), bytes.data() + bytes.size());
    g_Font->GetFontNames().push_back("DejaVu Sans");
    // Comes last, once the texture, size, font bytes and name are set, so that loading finishes
    // with all of them in place.
    g_Font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    ReadPlainLabel();
    const bool sameQuads = SameQuads();
    // Stays 1 when the quads differ: the failure is recorded, no benchmark runs, and the clean-up
    // below still happens.
    int result = 1;
    if (!sameQuads)
        RecordFailure("BM_LabelProcessAndFill/real_time / BM_PlainLabelLoop/real_time", "the peer writes other quads",
                      "aim: within 2x");
    else
    {
        RatioReporter reporter;
        result = RunWithRatios(argc, argv, reporter);
        reporter.PrintRatio("BM_LabelProcessAndFill/real_time", "BM_PlainLabelLoop/real_time", "aim: within 2x");
        reporter.PrintRatio("BM_LabelProcessAndFill/real_time", "BM_TextGeneratorPopulate/real_time",
                            "for reference: other work");
    }

    DestroyObjectHighLevel(g_Font);
    DestroyObjectHighLevel(texture);
    // These globals refer to script objects, so they are cleared before the scene and the runtime
    // go; otherwise they would hold on until the program's static destruction.
    g_Label = nullptr;
    g_BitmapFont = nullptr;
    g_Scene.reset();
    UiTestScene::StopRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
