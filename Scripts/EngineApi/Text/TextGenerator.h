#pragma once
// OrvanEngine.TextGenerator and its records ("OrvanEngine.dll"): a string
// and a TextGenerationSettings value become glyph quads, character
// positions and line records through the native text layout. The engine UI
// asks again and again with the same text, so the script side is mostly a
// cache: native code runs only when the string or the settings differ from
// the last generation (or after Invalidate), and the three result lists are
// filled from native code at most once per generation, on first read.
//
// A failed generation is cached like a success. Main thread only; the cache
// takes no lock.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/CharacterInfo.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class Font;

    enum class TextAnchor : std::int32_t
    {
        UpperLeft = 0,
        UpperCenter = 1,
        UpperRight = 2,
        MiddleLeft = 3,
        MiddleCenter = 4,
        MiddleRight = 5,
        LowerLeft = 6,
        LowerCenter = 7,
        LowerRight = 8,
    };

    enum class HorizontalWrapMode : std::int32_t
    {
        Wrap = 0,
        Overflow = 1,
    };

    enum class VerticalWrapMode : std::int32_t
    {
        Truncate = 0,
        Overflow = 1,
    };

    // Passed by value between scripts; its fields reach native code one by
    // one through the generation call.
    struct TextGenerationSettings
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        // Colours, scale, spacing, extents and pivot compare approximately,
        // everything else exactly, the font by engine-object equality. Every
        // field that reaches the layout takes part, generateOutOfBounds
        // included, so no change can return a stale layout.
        bool Equals(const TextGenerationSettings& other) const;

        Scripting::Ref<Font> font;
        Color color;
        std::int32_t fontSize;
        float lineSpacing;
        Scripting::Bool richText;
        float scaleFactor;
        FontStyle fontStyle;
        TextAnchor textAnchor;
        Scripting::Bool alignByGeometry;
        Scripting::Bool resizeTextForBestFit;
        std::int32_t resizeTextMinSize;
        std::int32_t resizeTextMaxSize;
        Scripting::Bool updateBounds;
        VerticalWrapMode verticalOverflow;
        HorizontalWrapMode horizontalOverflow;
        Vector2 generationExtents;
        Vector2 pivot;
        Scripting::Bool generateOutOfBounds;
    };

    // One vertex of a glyph quad, copied byte for byte by native code.
    struct UIVertex
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Vector3 position;
        Vector3 normal;
        Color32 color;
        Vector2 uv0;
        Vector2 uv1;
        Vector4 tangent;

        inline static Color32 s_DefaultColor{255, 255, 255, 255};
        inline static Vector4 s_DefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
        // Origin, facing -z, white, zero UVs, the default tangent.
        static UIVertex simpleVert;
    };
    static_assert(sizeof(UIVertex) == 60, "the native copy's vertex record");

    inline UIVertex UIVertex::simpleVert{Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, -1.0f}, Color32{255, 255, 255, 255},
                                         Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f}, Vector4{1.0f, 0.0f, 0.0f, -1.0f}};

    struct UICharInfo
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Vector2 cursorPos;
        float charWidth;
    };
    static_assert(sizeof(UICharInfo) == 12, "the native copy's character record");

    struct UILineInfo
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t startCharIdx;
        std::int32_t height;
        float topY;
    };
    static_assert(sizeof(UILineInfo) == 12, "the native copy's line record");

    class TextGenerator : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(TextGenerator)
    public:
        template <class T>
        using ListRef = Scripting::Ref<System::Collections::Generic::List<T>>;

        static constexpr std::int32_t kDefaultCapacity = 50;

        static Scripting::Ref<TextGenerator> New() { return New(kDefaultCapacity); }
        static Scripting::Ref<TextGenerator> New(std::int32_t initialCapacity);
        void Construct() { Construct(kDefaultCapacity); }
        // Lists sized for initialCapacity characters, then the native
        // generator.
        void Construct(std::int32_t initialCapacity);
        // Frees the native generator; a second dispose does nothing.
        void Dispose();
        void Finalize();

        // The next Populate generates whatever it is given.
        void Invalidate() { m_HasGenerated = false; }
        bool Populate(Scripting::StringRef str, TextGenerationSettings settings);
        // Both change settings that take part in the cache key.
        float GetPreferredWidth(Scripting::StringRef str, TextGenerationSettings settings);
        float GetPreferredHeight(Scripting::StringRef str, TextGenerationSettings settings);

        Rect get_rectExtents();
        std::int32_t get_vertexCount();
        std::int32_t get_characterCount();
        std::int32_t get_lineCount();
        // Fill the caller's list (a null list raises natively).
        void GetVertices(ListRef<UIVertex> vertices);
        void GetCharacters(ListRef<UICharInfo> characters);
        void GetLines(ListRef<UILineInfo> lines);
        // The generator's own lists, filled once per generation.
        ListRef<UIVertex> get_verts();
        ListRef<UICharInfo> get_characters();
        ListRef<UILineInfo> get_lines();
        // Characters that drew a quad: at most the string's length.
        std::int32_t get_characterCountVisible();

        // The settings actually generated with: a font that is not dynamic
        // loses size, style and best fit, with one warning each.
        static TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);

        Scripting::NativeInt m_Ptr;
        Scripting::StringRef m_LastString;
        TextGenerationSettings m_LastSettings;
        Scripting::Bool m_HasGenerated;
        Scripting::Bool m_LastValid;
        ListRef<UIVertex> m_Verts;
        ListRef<UICharInfo> m_Characters;
        ListRef<UILineInfo> m_Lines;
        Scripting::Bool m_CachedVerts;
        Scripting::Bool m_CachedCharacters;
        Scripting::Bool m_CachedLines;

    private:
        bool Populate_Internal(Scripting::StringRef str, const TextGenerationSettings& settings);
    };

    // The warning formats for a font that is not dynamic; {0} is its name.
    inline constexpr const char* kTextSizeStyleOverrideWarning =
        "Font '{0}' is not dynamic: its size and style cannot be overridden.";
    inline constexpr const char* kTextBestFitWarning = "Font '{0}' is not dynamic: best fit is not available.";

    void RegisterTextGeneratorClasses(ScriptingImagePtr image);
}
