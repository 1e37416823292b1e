// Dynamic font glyphs: 2,000 new glyphs rasterised and packed into the font
// texture on the null device beside FreeType loading and rendering the same
// glyphs on its own; and the lookup of glyphs already in the texture beside
// a binary search over the same records; the layout of 1,000 wrapped
// characters beside a plain FreeType pen loop over the same text.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontMemory.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "bench/RatioReporter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using TextRenderingPrivate::Font;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The most characters main collects. The item rates multiply by this constant, so they assume the
// face supplies that many.
constexpr int kGlyphCount = 2000;
constexpr int kSize = 16;

Font* s_Font = nullptr;
FT_Face s_Face = nullptr;
// Filled in step with s_GlyphIndices: entry i of both stands for the same glyph, so the font and
// the raw FreeType loop work on equal sets.
std::vector<std::uint16_t> s_Characters;
std::vector<FT_UInt> s_GlyphIndices;

void BM_RequestNewGlyphs(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The texture is rebuilt with the clock stopped, and only the request is timed. Without
        // the rebuild, later passes would find their glyphs already there and measure the lookup
        // instead.
        state.PauseTiming();
        s_Font->SetTexSize(1024, 1024);
        s_Font->RebuildTexture();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            s_Font->RequestCharactersInTexture(s_Characters.data(), int(s_Characters.size()), kSize, 0, nullptr, 1.0f));
    }
    state.SetItemsProcessed(state.iterations() * kGlyphCount);
}
BENCHMARK(BM_RequestNewGlyphs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawLoadAndRender(benchmark::State& state)
{
    // FreeType takes the size in 64ths of a point. At 72 dpi a point is one pixel, so 16 * 64 =
    // 1024 means 16 pixels, and the width of 0 means the same as the height.
    FT_Set_Char_Size(s_Face, 0, kSize * 64, 72, 72);
    for (auto _ : state)
    {
        for (FT_UInt index : s_GlyphIndices)
        {
            // Each load replaces the glyph in the face's single slot, so it must be rendered
            // before the next load.
            FT_Load_Glyph(s_Face, index, FT_LOAD_NO_HINTING);
            FT_Render_Glyph(s_Face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(s_Face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphCount);
}
BENCHMARK(BM_RawLoadAndRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CachedGlyphInfo(benchmark::State& state)
{
    // Fills the texture before the loop, so that the timed calls find every glyph present,
    // whichever benchmarks ran earlier.
    s_Font->SetTexSize(1024, 1024);
    s_Font->RebuildTexture();
    s_Font->RequestCharactersInTexture(s_Characters.data(), int(s_Characters.size()), kSize, 0, nullptr, 1.0f);
    Rectf vert, uv;
    bool flipped = false;
    for (auto _ : state)
    {
        for (std::uint16_t c : s_Characters)
        {
            benchmark::DoNotOptimize(s_Font->GetCharacterInfo(c, kSize, 0, 1.0f, &vert, &uv, &flipped));
            benchmark::DoNotOptimize(uv);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphCount);
}
BENCHMARK(BM_CachedGlyphInfo)->UseRealTime();

void BM_LowerBoundPeer(benchmark::State& state)
{
    // Requests no glyphs itself but copies the records earlier benchmarks left in the font, so its
    // place after BM_CachedGlyphInfo matters. The copy keeps the cache's order, which lower_bound
    // needs to agree with CharacterInfoLess.
    std::vector<CharacterInfo> records(s_Font->GetCharacterCache().begin(), s_Font->GetCharacterCache().end());
    Rectf uv;
    for (auto _ : state)
    {
        for (std::uint16_t c : s_Characters)
        {
            // These fields repeat the arguments the glyphs were requested with: size kSize, style
            // 0, scale 1.
            CharacterInfo key;
            key.index = c;
            key.size = kSize;
            key.style = 0;
            key.scale = 1.0f;
            auto found = std::lower_bound(records.begin(), records.end(), key, CharacterInfoLess);
            // lower_bound yields the first record not less than the key, which may be a larger
            // one. Among characters 65 and 72, a search for 70 lands on 72; the second comparison
            // turns that into a miss, and uv keeps its last value.
            if (found != records.end() && !CharacterInfoLess(key, *found))
                uv = found->uv;
            benchmark::DoNotOptimize(uv);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphCount);
}
BENCHMARK(BM_LowerBoundPeer)->UseRealTime();

// 1,000 characters of words, glyphs already in the texture.
std::vector<std::uint16_t> LayoutText()
{
    const char* words = "the quick brown fox jumps over a lazy dog ";
    std::vector<std::uint16_t> text;
    // The phrase has 42 characters, so 23 whole copies give 966 and the next is cut after 34. The
    // inner size test makes that cut, as the outer one is reached only between copies.
    while (text.size() < 1000)
        for (const char* c = words; *c != '\0' && text.size() < 1000; ++c)
            text.push_back(std::uint8_t(*c));
    return text;
}

void BM_LayoutWrapped(benchmark::State& state)
{
    const std::vector<std::uint16_t> text = LayoutText();
    // Done before the loop, so that the layout is timed without rasterising.
    s_Font->RequestCharactersInTexture(text.data(), int(text.size()), kSize, 0, nullptr, 1.0f);
    dynamic_array<UIVertex> vertices(kMemTempAlloc);
    // Four vertices a character and four spare: 4,004 for 1,000 characters.
    vertices.resize_initialized(text.size() * 4 + 4, UIVertex());
    TextMeshSettings settings;
    settings.fontSize = kSize;
    // The width of 400 forces the lines to wrap, while the height is too large to cut the text
    // off.
    settings.extents = Vector2f(400.0f, 1.0e6f);
    settings.pixelCorrect = true;
    for (auto _ : state)
    {
        TextMeshGenerator generator(text.data(), int(text.size()), *s_Font, settings, vertices);
        generator.Generate();
        benchmark::DoNotOptimize(generator.LayoutCharacters());
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_LayoutWrapped)->UseRealTime();

void BM_RawPenLoop(benchmark::State& state)
{
    const std::vector<std::uint16_t> text = LayoutText();
    // The face is shared with BM_RawLoadAndRender, so each benchmark sets the size it needs.
    FT_Set_Pixel_Sizes(s_Face, 0, kSize);
    std::vector<float> quads(text.size() * 8);
    for (auto _ : state)
    {
        float pen = 0.0f;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const FT_UInt glyph = FT_Get_Char_Index(s_Face, text[i]);
            FT_Fixed advance = 0;
            FT_Get_Advance(s_Face, glyph, FT_LOAD_NO_HINTING, &advance);
            // The advance comes in 16.16 fixed point: 655,360 is 10 pixels.
            const float width = float(advance) / 65536.0f;
            float* q = &quads[i * 8];
            // Eight floats hold the x and y of four corners. For a pen at 10 and a width of 8 they
            // are (10, 0), (18, 0), (18, 16), (10, 16). The pen never returns to 0 within a pass,
            // so this is one long line.
            q[0] = pen, q[1] = 0.0f, q[2] = pen + width, q[3] = 0.0f;
            q[4] = pen + width, q[5] = float(kSize), q[6] = pen, q[7] = float(kSize);
            pen += width;
        }
        benchmark::DoNotOptimize(quads.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_RawPenLoop)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    std::ifstream in(kFontFile, std::ios::binary);
    if (!in)
    {
        // A missing font file counts as nothing to do, hence the exit code 0.
        std::printf("%s is not installed: nothing measured\n", kFontFile);
        return 0;
    }
    // FT_New_Memory_Face doesn't copy its data, so this buffer has to outlive s_Face, up to
    // FT_Done_Face at the end.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The registry, the event manager and the classes come first because Produce below makes the
    // font and texture from them.
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    GetGraphicsCaps().maxTextureSize = 4096;
    GfxDeviceNull device;
    SetGfxDevice(&device);
    TextureIdMap::Initialize();

    s_Font = static_cast<Font*>(Produce(Font::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    auto* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    s_Font->SetTexture(PPtr<Texture>(texture));
    s_Font->SetConvertCase(Font::kDynamicConvertCase);
    s_Font->SetFontSize(kSize);
    s_Font->GetFontData().assign(bytes.data(), bytes.data() + bytes.size());
    s_Font->GetFontNames().push_back("DejaVu Sans");
    // Called last, once the texture, size, font bytes and name are all in place.
    s_Font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    // The peer's own face over the same bytes, on the same library.
    FT_New_Memory_Face(TextRenderingPrivate::s_FreeTypeLibrary, reinterpret_cast<const FT_Byte*>(bytes.data()),
                       FT_Long(bytes.size()), 0, &s_Face);
    // FreeType walks the character map in rising order and sets index to 0 at its end, which stops
    // the loop if the cap hasn't.
    FT_UInt index = 0;
    for (FT_ULong code = FT_Get_First_Char(s_Face, &index); index != 0 && int(s_Characters.size()) < kGlyphCount;
         code = FT_Get_Next_Char(s_Face, code, &index))
    {
        // Starts at 33, '!', to leave out the control codes and the space, which has nothing to
        // draw. The upper bound keeps each code within 16 bits.
        if (code >= 33 && code < 0xFFFF)
        {
            s_Characters.push_back(std::uint16_t(code));
            s_GlyphIndices.push_back(index);
        }
    }

    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_RequestNewGlyphs/real_time", "BM_RawLoadAndRender/real_time", "aim: within 1.5x");
    reporter.PrintRatio("BM_CachedGlyphInfo/real_time", "BM_LowerBoundPeer/real_time", "aim: within 3x");
    reporter.PrintRatio("BM_LayoutWrapped/real_time", "BM_RawPenLoop/real_time", "aim: within 2x");

    // The peer's face goes first, while the FreeType library and the bytes it reads are still
    // there.
    FT_Done_Face(s_Face);
    DestroyObjectHighLevel(s_Font);
    DestroyObjectHighLevel(texture);
    TextureIdMap::Uninitialize();
    // The device is a local of main, so the global pointer is cleared before it goes out of scope.
    SetGfxDevice(nullptr);
    CallClassCleanups();
    return result;
}
