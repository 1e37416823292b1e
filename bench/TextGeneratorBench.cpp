// The script text generator's cache: Populate with the string and settings
// of the last generation, beside generating that same label natively with
// a dynamic DejaVu font on the null device (what a cache miss costs). The
// script side's generation call is bound here to the native generator, as
// the engine's binding does. This is a check of the cache, not a race with a
// peer: the two do different work, so the figure is what a hit saves and has
// no aim; the hit must hold the label a generation makes.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Scripts/EngineApi/Text/Font.h"
#include "Scripts/EngineApi/Text/TextGenerator.h"
#include "bench/RatioReporter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using NativeFont = TextRenderingPrivate::Font;

// main reads this file itself and measures nothing if it is absent.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kLabel = "Bass boost +6 dB, compressor on: the quick brown fox jumps over the lazy dog";
constexpr int kSize = 16;

// Set in main before the benchmarks run. Both of them use this one font, so they share its glyphs.
NativeFont* s_Font = nullptr;
// Stands behind the script-side generator, so that the benchmark can look at the vertices a script
// call produced.
NativeTextGenerator s_ScriptSideNative;

::TextGenerationSettings NativeSettings(NativeFont* font)
{
    ::TextGenerationSettings settings;
    // These values must agree with the settings built in BM_ScriptCacheHit, since the two labels
    // are compared vertex by vertex.
    settings.text = kLabel;
    settings.font = font;
    settings.color = ConvertToColorRGBA32(0.2f, 0.8f, 0.4f, 1.0f);
    settings.fontSize = kSize;
    settings.richText = true;
    settings.generationExtents = Vector2f(300.0f, 80.0f);
    settings.pivot = Vector2f(0.5f, 0.5f);
    // The counterpart of TextAnchor::MiddleCenter on the script side.
    settings.textAnchor = 4;
    return settings;
}

// The script side's natives, bound to the native generator.
void GeneratorInit(ScriptingObjectPtr self) { SetCachedPtrOnScriptingObject(self, &s_ScriptSideNative); }
// Only the link is cut. The generator is a static object, so there is nothing to free.
void GeneratorDispose(ScriptingObjectPtr self) { SetCachedPtrOnScriptingObject(self, nullptr); }
std::int32_t FontDynamic(ScriptingObjectPtr) { return 1; }
// Receives the script settings as separate arguments and rebuilds a native settings object from
// them. Bind casts the function type away, so the compiler cannot check that the order and types
// here match the script side's call.
std::int32_t Populate(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, OrvanEngine::Color* color,
                      std::int32_t fontSize, float scaleFactor, float lineSpacing, std::int32_t fontStyle,
                      std::int32_t richText, std::int32_t bestFit, std::int32_t bestFitMin, std::int32_t bestFitMax,
                      std::int32_t verticalOverflow, std::int32_t horizontalOverflow, std::int32_t updateBounds,
                      std::int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                      std::int32_t outOfBounds, std::int32_t alignByGeometry)
{
    ::TextGenerationSettings settings;
    settings.text = ScriptingStringToUTF8(text);
    // The script font carries the native font's address as an integer, put there by
    // BM_ScriptCacheHit, and this turns it back into a pointer.
    settings.font = reinterpret_cast<NativeFont*>(static_cast<OrvanEngine::Object*>(font)->m_NativePointer.m_Value);
    settings.color = ConvertToColorRGBA32(color->r, color->g, color->b, color->a);
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = fontStyle;
    // Flags cross the boundary as integers, and any nonzero value counts as true.
    settings.richText = richText != 0;
    settings.resizeTextForBestFit = bestFit != 0;
    settings.resizeTextMinSize = bestFitMin;
    settings.resizeTextMaxSize = bestFitMax;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds != 0;
    settings.textAnchor = anchor;
    settings.generationExtents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.generateOutOfBounds = outOfBounds != 0;
    settings.alignByGeometry = alignByGeometry != 0;
    // Finds the generator that GeneratorInit attached, so Init must have run on this object first.
    auto* native = static_cast<NativeTextGenerator*>(GetCachedPtrFromScriptingObject(self));
    return TextGenerator::Populate(*native, settings) ? 1 : 0;
}

template <class F>
void Bind(const char* name, F* function)
{
    // The cast erases the signature so that functions of different types fit one table. The name
    // must match the script method exactly for the call to reach its function.
    RegisterInternalCall(name, reinterpret_cast<InternalCallFunction>(function));
}

void RegisterNatives()
{
    // The engine's own calls are registered first, then the four that this program answers itself.
    RegisterEngineInternalCalls();
    Bind("OrvanEngine.TextGenerator::Init", &GeneratorInit);
    Bind("OrvanEngine.TextGenerator::Dispose_cpp", &GeneratorDispose);
    Bind("OrvanEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &Populate);
    Bind("OrvanEngine.Font::get_dynamic", &FontDynamic);
}

bool SameVertices(const NativeTextGenerator& a, const NativeTextGenerator& b)
{
    // Equal counts are checked first, which also keeps the loop within both vertex arrays.
    if (a.vertexCount != b.vertexCount)
        return false;
    // Positions and texture coordinates must match exactly, with no tolerance, because both labels
    // come from the same generator and settings. Colours are not compared.
    for (int i = 0; i < a.vertexCount; ++i)
        if (a.vertices[i].position != b.vertices[i].position || a.vertices[i].uv0 != b.vertices[i].uv0)
            return false;
    return true;
}

void BM_ScriptCacheHit(benchmark::State& state)
{
    using namespace OrvanEngine;
    // The Ref holds the script object for the whole benchmark. Its native pointer is filled in by
    // hand on the next line, linking it to the font loaded in main.
    Scripting::Ref<Font> font(static_cast<Font*>(NewScriptingObject(Font::s_ScriptingClass)));
    font->m_NativePointer.m_Value = reinterpret_cast<std::intptr_t>(s_Font);
    // The braces zero every field, so scale and line spacing have to be set to 1 explicitly below.
    OrvanEngine::TextGenerationSettings settings{};
    settings.font = font;
    settings.color = Color(0.2f, 0.8f, 0.4f, 1.0f);
    settings.fontSize = kSize;
    settings.richText = true;
    settings.scaleFactor = 1.0f;
    settings.lineSpacing = 1.0f;
    settings.textAnchor = TextAnchor::MiddleCenter;
    settings.generationExtents = Vector2(300.0f, 80.0f);
    settings.pivot = Vector2(0.5f, 0.5f);
    const Scripting::Ref<OrvanEngine::TextGenerator> generator = OrvanEngine::TextGenerator::New();
    // Created once outside the loop, so that the timed calls do not include making a string.
    const Scripting::StringRef label = Scripting::NewString(kLabel);
    // This first call does the real generation and fills the cache. A label with no vertices
    // counts as a failure, since comparing two empty labels would prove nothing.
    if (!generator->Populate(label, settings) || s_ScriptSideNative.vertexCount == 0)
    {
        state.SkipWithError("the first generation failed");
        return;
    }
    // Generates the label a second time without the script side, as the reference for the checks
    // before and after the timed loop.
    NativeTextGenerator fresh;
    if (!TextGenerator::Populate(fresh, NativeSettings(s_Font)) || !SameVertices(fresh, s_ScriptSideNative))
    {
        state.SkipWithError("the script side holds another label than a generation makes");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(generator->Populate(label, settings));
    // The comparison is repeated after the loop, because the timed calls could have altered the
    // stored label.
    if (!SameVertices(fresh, s_ScriptSideNative))
        state.SkipWithError("a cache hit changed the label");
}
BENCHMARK(BM_ScriptCacheHit)->UseRealTime();

// Calls the native generator directly, so the script side's cache plays no part. The generator
// object is reused, so storage it already holds may be reused too.
void BM_GenerateNatively(benchmark::State& state)
{
    NativeTextGenerator generator;
    // Built outside the loop, so that only the generation is timed.
    const ::TextGenerationSettings settings = NativeSettings(s_Font);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextGenerator::Populate(generator, settings));
}
BENCHMARK(BM_GenerateNatively)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    std::ifstream in(kFontFile, std::ios::binary);
    if (!in)
    {
        // A missing font is not treated as an error: the program says so and returns 0, before any
        // engine system is started.
        std::printf("%s is not installed: nothing measured\n", kFontFile);
        return 0;
    }
    // The extra parentheses around the first iterator matter: without them C++ would read this
    // line as a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    GetGraphicsCaps().maxTextureSize = 4096;
    // Local to main, so it has to be taken off the global slot before main returns.
    GfxDeviceNull device;
    SetGfxDevice(&device);
    TextureIdMap::Initialize();

    s_Font = static_cast<NativeFont*>(Produce(NativeFont::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    auto* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    // Texture, size, data and names are all set before FinishLoad, so the font is complete when
    // loading finishes.
    s_Font->SetTexture(PPtr<Texture>(texture));
    s_Font->SetConvertCase(NativeFont::kDynamicConvertCase);
    s_Font->SetFontSize(kSize);
    s_Font->GetFontData().assign(bytes.data(), bytes.data() + bytes.size());
    s_Font->GetFontNames().push_back("DejaVu Sans");
    s_Font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    // Must come before the runtime starts, so that the script side's natives are known by the time
    // scripts call them.
    SetScriptingInternalCallRegistration(&RegisterNatives);
    static const char* const kArguments[] = {"bench_text_generator"};
    // The assembly is loaded only if the runtime started. Either failure returns 1, unlike the
    // missing font.
    if (!InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments) ||
        LoadScriptingAssembly("OrvanEngine.dll") == nullptr)
    {
        std::printf("the script runtime did not start: nothing measured\n");
        return 1;
    }

    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // A hit costs a small fraction of a generation, so the ratio is printed with four decimals.
    reporter.PrintRatio("BM_ScriptCacheHit/real_time", "BM_GenerateNatively/real_time",
                        "a cache check: a hit beside a generation, no aim", "%.4fx");

    // Script objects hold the native font's address, so the runtime is shut down before the font
    // is destroyed. The font in turn goes before the texture it uses.
    CleanupScriptingRuntime();
    DestroyObjectHighLevel(s_Font);
    DestroyObjectHighLevel(texture);
    TextureIdMap::Uninitialize();
    SetGfxDevice(nullptr);
    CallClassCleanups();
    return result;
}
