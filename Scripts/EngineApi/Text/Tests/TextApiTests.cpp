// The font and text generator script classes over stand-in natives
// registered after the engine's own when the script runtime starts: the
// stand-ins count what reaches native code and record what the script side
// passed, so these tests check the script side's cache, validation and lazy
// lists.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Text/Font.h"
#include "Scripts/EngineApi/Text/TextGenerator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // Native pointers of the stand-in fonts: what get_dynamic answers.
    constexpr std::intptr_t kDynamicFont = 0x1000;
    constexpr std::intptr_t kStaticFont = 0x2000;

    struct Natives
    {
        std::int32_t populates = 0;
        bool populateResult = true;
        // What the last generation received.
        std::int32_t fontSize = -1, fontStyle = -1, bestFit = -1, horizontalOverflow = -1, verticalOverflow = -1;
        std::int32_t updateBounds = -1, outOfBounds = -1;
        Color color{};
        std::int32_t vertexCount = 0;
        std::int32_t vertexFills = 0;
        std::vector<std::string> warnings;
        std::int32_t disposes = 0;
    };
    Natives s_Natives;

    void GeneratorInit(ScriptingObjectPtr self) { SetCachedPtrOnScriptingObject(self, &s_Natives); }
    void GeneratorDispose(ScriptingObjectPtr self)
    {
        if (GetCachedPtrFromScriptingObject(self) == nullptr)
            return;
        ++s_Natives.disposes;
        SetCachedPtrOnScriptingObject(self, nullptr);
    }
    std::int32_t Populate(ScriptingObjectPtr, ScriptingStringPtr, ScriptingObjectPtr, Color* color, std::int32_t fontSize,
                          float, float, std::int32_t fontStyle, std::int32_t, std::int32_t bestFit, std::int32_t,
                          std::int32_t, std::int32_t verticalOverflow, std::int32_t horizontalOverflow,
                          std::int32_t updateBounds, std::int32_t, float, float, float, float, std::int32_t outOfBounds,
                          std::int32_t)
    {
        ++s_Natives.populates;
        s_Natives.color = *color;
        s_Natives.fontSize = fontSize;
        s_Natives.fontStyle = fontStyle;
        s_Natives.bestFit = bestFit;
        s_Natives.verticalOverflow = verticalOverflow;
        s_Natives.horizontalOverflow = horizontalOverflow;
        s_Natives.updateBounds = updateBounds;
        s_Natives.outOfBounds = outOfBounds;
        return s_Natives.populateResult ? 1 : 0;
    }
    std::int32_t VertexCount(ScriptingObjectPtr) { return s_Natives.vertexCount; }
    void RectExtents(ScriptingObjectPtr, Rect* rect)
    {
        // Wider when nothing wraps, so the preferred sizes show which
        // settings reached native code.
        *rect = Rect(0.0f, 0.0f, s_Natives.horizontalOverflow == 1 ? 200.0f : 50.0f, 30.0f);
    }
    void FillVertices(ScriptingObjectPtr, ScriptingObjectPtr list)
    {
        ++s_Natives.vertexFills;
        auto* vertices = static_cast<System::Collections::Generic::List<UIVertex>*>(list);
        vertices->Clear();
        for (std::int32_t i = 0; i < s_Natives.vertexCount; ++i)
            vertices->Add(UIVertex::simpleVert);
    }
    std::int32_t FontDynamic(ScriptingObjectPtr self)
    {
        return static_cast<OrvanEngine::Object*>(self)->m_NativePointer.m_Value == kDynamicFont ? 1 : 0;
    }
    ScriptingStringPtr ObjectName(ScriptingObjectPtr) { return NewScriptingString("Pixel Font"); }
    void LogWithContext(std::int32_t type, ScriptingStringPtr message, ScriptingObjectPtr)
    {
        if (LogType(type) == LogType::Warning)
            s_Natives.warnings.push_back(ScriptingStringToUTF8(message));
    }

    template <class F>
    void Fake(const char* name, F* function)
    {
        RegisterInternalCall(name, reinterpret_cast<InternalCallFunction>(function));
    }

    void RegisterNatives()
    {
        RegisterEngineInternalCalls();
        Fake("OrvanEngine.TextGenerator::Init", &GeneratorInit);
        Fake("OrvanEngine.TextGenerator::Dispose_cpp", &GeneratorDispose);
        Fake("OrvanEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &Populate);
        Fake("OrvanEngine.TextGenerator::get_vertexCount", &VertexCount);
        Fake("OrvanEngine.TextGenerator::INTERNAL_get_rectExtents", &RectExtents);
        Fake("OrvanEngine.TextGenerator::GetVerticesInternal", &FillVertices);
        Fake("OrvanEngine.Font::get_dynamic", &FontDynamic);
        Fake("OrvanEngine.Object::get_name", &ObjectName);
        Fake("OrvanEngine.DebugLogHandler::Internal_Log", &LogWithContext);
    }

    class TextEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            SetScriptingInternalCallRegistration(&RegisterNatives);
            static const char* const kArguments[] = {"EngineApiTextTests"};
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new TextEnvironment);

    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            return ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
        }
        return "<nothing raised>";
    }

    Ref<Font> MakeFont(std::intptr_t nativePointer)
    {
        Ref<Font> font(static_cast<Font*>(NewScriptingObject(Font::s_ScriptingClass)));
        font->m_NativePointer.m_Value = nativePointer;
        return font;
    }

    TextGenerationSettings Settings(Ref<Font> font)
    {
        TextGenerationSettings settings{};
        settings.font = font;
        settings.color = Color(0.5f, 0.5f, 0.5f, 1.0f);
        settings.scaleFactor = 1.0f;
        settings.lineSpacing = 1.0f;
        settings.generationExtents = Vector2(100.0f, 40.0f);
        settings.pivot = Vector2(0.5f, 0.5f);
        return settings;
    }

    class TextApiTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            s_Natives = Natives{};
            Debug::ResetLogger();
        }
        void TearDown() override { Font::ResetStatics(); }
    };
}

TEST_F(TextApiTest, SameStringAndSettingsReachNativeCodeOnce)
{
    const Ref<TextGenerator> generator = TextGenerator::New();
    const Scripting::StringRef text = Scripting::NewString("Play");
    TextGenerationSettings settings = Settings(MakeFont(kDynamicFont));

    EXPECT_TRUE(generator->Populate(text, settings));
    // An equal string in another object is the same string.
    EXPECT_TRUE(generator->Populate(Scripting::NewString("Play"), settings));
    EXPECT_EQ(s_Natives.populates, 1);

    // Approximate colours: a tiny step near 0.5 is no change, the same step
    // away from 0 is.
    struct Case
    {
        const char* name;
        std::function<void(TextGenerationSettings&)> change;
        bool regenerates;
    };
    const Case cases[] = {
        {"1e-7 near 0.5", [](TextGenerationSettings& s) { s.color.g = 0.5f + 1e-7f; }, false},
        {"1e-7 near 0", [](TextGenerationSettings& s) { s.color.a = 1e-7f; }, true},
        {"generateOutOfBounds", [](TextGenerationSettings& s) { s.generateOutOfBounds = true; }, true},
        {"font size", [](TextGenerationSettings& s) { s.fontSize = 12; }, true},
        {"anchor", [](TextGenerationSettings& s) { s.textAnchor = TextAnchor::LowerRight; }, true},
        {"pivot within tolerance", [](TextGenerationSettings& s) { s.pivot.x = 0.5f + 1e-8f; }, false},
        {"another font", [](TextGenerationSettings& s) { s.font = MakeFont(kDynamicFont); }, true},
    };
    for (const Case& c : cases)
    {
        const Ref<TextGenerator> fresh = TextGenerator::New();
        TextGenerationSettings changed = settings;
        fresh->Populate(text, settings);
        const std::int32_t before = s_Natives.populates;
        c.change(changed);
        fresh->Populate(text, changed);
        EXPECT_EQ(s_Natives.populates - before, c.regenerates ? 1 : 0) << c.name;
    }

    const std::int32_t beforeInvalidate = s_Natives.populates;
    generator->Invalidate();
    generator->Populate(text, settings);
    EXPECT_EQ(s_Natives.populates - beforeInvalidate, 1);

    // A failed generation is cached like a success.
    s_Natives.populateResult = false;
    const Ref<TextGenerator> failing = TextGenerator::New();
    const std::int32_t before = s_Natives.populates;
    EXPECT_FALSE(failing->Populate(text, settings));
    EXPECT_FALSE(failing->Populate(text, settings));
    EXPECT_EQ(s_Natives.populates - before, 1);
}

TEST_F(TextApiTest, NonDynamicFontWarnsOncePerGenerationAndGeneratesWithoutOverrides)
{
    const Ref<TextGenerator> generator = TextGenerator::New();
    const Scripting::StringRef text = Scripting::NewString("Volume");
    TextGenerationSettings settings = Settings(MakeFont(kStaticFont));
    settings.fontSize = 14;
    settings.fontStyle = FontStyle::Bold;
    settings.resizeTextForBestFit = true;

    generator->Populate(text, settings);
    ASSERT_EQ(s_Natives.warnings.size(), 2u);
    EXPECT_NE(s_Natives.warnings[0].find("Pixel Font"), std::string::npos);
    EXPECT_EQ(s_Natives.warnings[0], "Font 'Pixel Font' is not dynamic: its size and style cannot be overridden.");
    EXPECT_EQ(s_Natives.warnings[1], "Font 'Pixel Font' is not dynamic: best fit is not available.");
    EXPECT_EQ((std::vector<std::int32_t>{s_Natives.fontSize, s_Natives.fontStyle, s_Natives.bestFit}),
              (std::vector<std::int32_t>{0, 0, 0}));

    // The cache compares the caller's settings, so the same call is a hit
    // and says nothing.
    generator->Populate(text, settings);
    EXPECT_EQ(s_Natives.populates, 1);
    EXPECT_EQ(s_Natives.warnings.size(), 2u);
    EXPECT_EQ(generator->m_LastSettings.fontSize, 14);

    // A dynamic font keeps everything, and without a font nothing is said.
    TextGenerationSettings dynamic = Settings(MakeFont(kDynamicFont));
    dynamic.fontSize = 14;
    TextGenerator::New()->Populate(text, dynamic);
    EXPECT_EQ(s_Natives.fontSize, 14);
    TextGenerationSettings none = Settings(nullptr);
    none.fontSize = 14;
    TextGenerator::New()->Populate(text, none);
    EXPECT_EQ(s_Natives.fontSize, 0);
    EXPECT_EQ(s_Natives.warnings.size(), 2u);
}

TEST_F(TextApiTest, PreferredSizesChangeTheKeyAndListsFillOncePerGeneration)
{
    const Ref<TextGenerator> generator = TextGenerator::New();
    const Scripting::StringRef text = Scripting::NewString("Bass boost");
    const TextGenerationSettings settings = Settings(MakeFont(kDynamicFont));

    EXPECT_EQ(generator->GetPreferredWidth(text, settings), 200.0f);
    EXPECT_EQ((std::vector<std::int32_t>{s_Natives.horizontalOverflow, s_Natives.verticalOverflow, s_Natives.updateBounds}),
              (std::vector<std::int32_t>{1, 1, 1}));
    generator->Populate(text, settings);
    EXPECT_EQ(generator->GetPreferredHeight(text, settings), 30.0f);
    EXPECT_EQ(s_Natives.horizontalOverflow, 0);
    EXPECT_EQ(s_Natives.populates, 3);

    s_Natives.vertexCount = 8;
    generator->Populate(text, settings);
    EXPECT_EQ(generator->get_verts()->Count(), 8);
    EXPECT_EQ(generator->get_verts()->Count(), 8);
    EXPECT_EQ(s_Natives.vertexFills, 1);
    // A new generation keeps the list object and fills it again on demand.
    const auto verts = generator->get_verts();
    generator->Invalidate();
    generator->Populate(text, settings);
    EXPECT_EQ(generator->get_verts(), verts);
    EXPECT_EQ(s_Natives.vertexFills, 2);
}

TEST_F(TextApiTest, VisibleCharactersCountWholeQuadsBeyondTheFirst)
{
    const Ref<TextGenerator> generator = TextGenerator::New();
    const TextGenerationSettings settings = Settings(MakeFont(kDynamicFont));
    struct Case
    {
        const char* text;
        std::int32_t vertices, visible;
    };
    const Case cases[] = {
        {"", 40, 0},
        {"abc", 2, 0},
        {"abc", 4, 0},
        {"abc", 12, 2},
        {"abc", 40, 3},
    };
    for (const Case& c : cases)
    {
        s_Natives.vertexCount = c.vertices;
        generator->Invalidate();
        generator->Populate(Scripting::NewString(c.text), settings);
        EXPECT_EQ(generator->get_characterCountVisible(), c.visible) << c.text << " " << c.vertices;
    }
    generator->Invalidate();
    generator->Populate(nullptr, settings);
    EXPECT_EQ(generator->get_characterCountVisible(), 0);
}

TEST_F(TextApiTest, RecordsAndDefaultsHaveTheNativeLayout)
{
    EXPECT_EQ(offsetof(UIVertex, color), 24u);
    EXPECT_EQ(offsetof(UIVertex, uv0), 28u);
    EXPECT_EQ(offsetof(UIVertex, tangent), 44u);
    const UIVertex& simple = UIVertex::simpleVert;
    EXPECT_EQ(simple.normal.z, -1.0f);
    EXPECT_EQ((std::vector<int>{simple.color.r, simple.color.g, simple.color.b, simple.color.a}),
              (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ((std::vector<float>{simple.tangent.x, simple.tangent.w}), (std::vector<float>{1.0f, -1.0f}));

    // Dispose frees the native generator once.
    const Ref<TextGenerator> generator = TextGenerator::New(3);
    EXPECT_EQ(generator->m_Verts->m_Items.Length(), 16);
    EXPECT_EQ(generator->m_Characters->m_Items.Length(), 4);
    generator->Dispose();
    generator->Dispose();
    EXPECT_EQ(s_Natives.disposes, 1);
}

namespace
{
    std::vector<std::string> s_Rebuilt;
    void StaticHandler(Ref<Font> font) { s_Rebuilt.push_back(font == nullptr ? "static null" : "static"); }
    void OwnCallback() { s_Rebuilt.push_back("own"); }
}

TEST_F(TextApiTest, TextureRebuiltReachesClassHandlersThenTheFontsOwnCallback)
{
    s_Rebuilt.clear();
    const Ref<Font> font = MakeFont(kDynamicFont);
    font->m_FontTextureRebuildCallback =
        Scripting::NewStaticDelegate<Font::FontTextureRebuildCallback, &OwnCallback>();

    // Native code finds the method by name.
    const ScriptingMethodPtr notify =
        ScriptingFindMethod(Font::s_ScriptingClass, "InvokeTextureRebuilt_Internal", 1);
    ASSERT_NE(notify, nullptr);
    void* arguments[] = {font.Get()};
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(notify, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(s_Rebuilt, (std::vector<std::string>{"own"}));

    const auto handler = Scripting::NewStaticDelegate<Font::RebuiltHandler, &StaticHandler>();
    Font::add_textureRebuilt(handler);
    Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(s_Rebuilt, (std::vector<std::string>{"own", "static", "own"}));

    // A null font reaches the handlers, then fails at its own callback.
    EXPECT_EQ(Raised([] { Font::InvokeTextureRebuilt_Internal(nullptr); }), "NullReferenceException");
    EXPECT_EQ(s_Rebuilt.back(), "static null");
    Font::remove_textureRebuilt(handler);
    EXPECT_EQ(Font::textureRebuilt, nullptr);
}
