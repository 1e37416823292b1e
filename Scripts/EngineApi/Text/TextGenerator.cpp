/*
 * Turns a string and a settings value into laid-out text by calling native code, and keeps the
 * last request so that an equal one is answered without a new layout. Populate is the centre: it
 * compares the request with the stored one, and on a difference stores it, marks the three result
 * lists stale and sends a corrected copy of the settings to native code. The list getters then
 * refill their lists on first read, while counts and extents are asked of native code each time.
 * The preferred-size calls go through Populate too, so measuring replaces the current layout. The
 * last function describes the types to the script runtime.
 */
#include "Scripts/EngineApi/Text/TextGenerator.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Text/Font.h"

// Fixes the class part of the native call's name, so call sites give just the method. The method
// strings are lookup names and have to stay exactly as they are, suffixes included.
#define GENERATOR_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.TextGenerator", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::Raw;

    namespace
    {
        // Native booleans cross as 32-bit words.
        std::int32_t Flag(bool value) { return value ? 1 : 0; }

        // Alpha counts like the other channels, so a fade that changes nothing else still makes
        // two settings differ.
        bool ColorsApproximately(const Color& a, const Color& b)
        {
            return Mathf::Approximately(a.r, b.r) && Mathf::Approximately(a.g, b.g) && Mathf::Approximately(a.b, b.b) &&
                   Mathf::Approximately(a.a, b.a);
        }

        bool VectorsApproximately(const Vector2& a, const Vector2& b)
        {
            return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y);
        }

        // Needs a live font, because it reads the name; ValidatedSettings checks that before
        // calling. The one-element array supplies {0} in the format, and the font itself goes
        // along as the first argument of the log call.
        void WarnAboutFont(const Ref<Font>& font, const char* format)
        {
            auto arguments = Scripting::ArrayRef<Ref<System::Object>>::New(1);
            arguments[0] = font->get_name();
            Debug::LogWarningFormat(font, Scripting::NewString(format), arguments);
        }
    }

    bool TextGenerationSettings::Equals(const TextGenerationSettings& other) const
    {
        // Fields count even when another switch makes them idle: a new resizeTextMinSize makes the
        // settings differ with best fit off. Flags are converted to bool first, so their truth
        // values are compared. A field added to the settings and sent to native code must be added
        // here as well, or Populate would answer a changed request from its cache.
        return ColorsApproximately(color, other.color) && fontSize == other.fontSize &&
               Mathf::Approximately(scaleFactor, other.scaleFactor) && resizeTextMinSize == other.resizeTextMinSize &&
               resizeTextMaxSize == other.resizeTextMaxSize && Mathf::Approximately(lineSpacing, other.lineSpacing) &&
               fontStyle == other.fontStyle && textAnchor == other.textAnchor && bool(richText) == bool(other.richText) &&
               bool(alignByGeometry) == bool(other.alignByGeometry) &&
               bool(resizeTextForBestFit) == bool(other.resizeTextForBestFit) &&
               bool(updateBounds) == bool(other.updateBounds) && horizontalOverflow == other.horizontalOverflow &&
               verticalOverflow == other.verticalOverflow && VectorsApproximately(generationExtents, other.generationExtents) &&
               VectorsApproximately(pivot, other.pivot) && bool(generateOutOfBounds) == bool(other.generateOutOfBounds) &&
               OrvanEngine::Object::op_Equality(font, other.font);
    }

    // Allocates the object, then runs the same Construct that scripts reach as ".ctor", so both
    // ways of creating a generator give the same starting state.
    Ref<TextGenerator> TextGenerator::New(std::int32_t initialCapacity)
    {
        Ref<TextGenerator> generator(static_cast<TextGenerator*>(NewScriptingObject(s_ScriptingClass)));
        generator->Construct(initialCapacity);
        return generator;
    }

    void TextGenerator::Construct(std::int32_t initialCapacity)
    {
        // Four vertices a character, and room for the end of the text.
        m_Verts = Scripting::NewList<UIVertex>((initialCapacity + 1) * 4);
        // With the default capacity of 50 this gives 51 character records beside (50 + 1) * 4 =
        // 204 vertices. The line list starts at 20 whatever the capacity.
        m_Characters = Scripting::NewList<UICharInfo>(initialCapacity + 1);
        m_Lines = Scripting::NewList<UILineInfo>(20);
        GENERATOR_ICALL("Init").Call<void>(Raw(this));
    }

    void TextGenerator::Dispose() { GENERATOR_ICALL("Dispose_cpp").Call<void>(Raw(this)); }

    void TextGenerator::Finalize()
    {
        // Uses the same release path as an explicit Dispose. A generator disposed by hand and
        // finalized later therefore releases twice, which relies on the second call doing nothing.
        WrapperCalls::FinalizeAfter([this] { Dispose(); });
    }

    // Works on its own copy, so the caller's settings keep the values that were asked for. A
    // missing or destroyed font is handled like one that is not dynamic, but silently, since there
    // is no name to report.
    TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
    {
        const bool hasFont = OrvanEngine::Object::IsAlive(settings.font.Get());
        // The liveness test must come first: get_dynamic is called on the font itself.
        if (hasFont && settings.font->get_dynamic())
            return settings;
        // Size and style share one warning. For a live font that is not dynamic, size 20, bold and
        // best fit on log two warnings and leave size 0, Normal and best fit off; size 0 with
        // Normal and no best fit passes without a message.
        if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
        {
            if (hasFont)
                WarnAboutFont(settings.font, kTextSizeStyleOverrideWarning);
            settings.fontSize = 0;
            settings.fontStyle = FontStyle::Normal;
        }
        if (settings.resizeTextForBestFit)
        {
            if (hasFont)
                WarnAboutFont(settings.font, kTextBestFitWarning);
            settings.resizeTextForBestFit = false;
        }
        return settings;
    }

    bool TextGenerator::Populate(StringRef str, TextGenerationSettings settings)
    {
        // The flag is tested first because a new generator holds a null string and zeroed
        // settings, which a real request could equal before anything was generated. Strings match
        // by content, so a newly built but equal string is a hit. A hit leaves m_LastSettings
        // alone: small drifts are measured against the settings last generated, and many tiny
        // steps add up to a regeneration.
        if (m_HasGenerated && System::String::Equals(str.Get(), m_LastString.Get()) && settings.Equals(m_LastSettings))
            return m_LastValid;
        m_LastString = str;
        m_HasGenerated = true;
        // Marks the lists stale without clearing them. Their old contents stay until the matching
        // getter is next called.
        m_CachedVerts = false;
        m_CachedCharacters = false;
        m_CachedLines = false;
        // Stores the settings as requested, not as corrected. If the corrected copy were stored, a
        // request for size 20 on a font that is not dynamic would be compared with size 0, miss
        // every time, and repeat both the layout and the warning.
        m_LastSettings = settings;
        m_LastValid = Populate_Internal(str, ValidatedSettings(settings));
        return m_LastValid;
    }

    bool TextGenerator::Populate_Internal(StringRef str, const TextGenerationSettings& s)
    {
        // Colour crosses by address, so native code gets a local copy instead of a pointer into
        // the const settings.
        Color color = s.color;
        // The arguments are positional and many share a type, so swapping two of them would still
        // compile. Vertical overflow goes before horizontal, and extents and pivot are split into
        // single floats. The result comes back as a 32-bit word, where nonzero means success.
        return GENERATOR_ICALL("INTERNAL_CALL_Populate_Internal_cpp")
                   .Call<std::int32_t>(Raw(this), str.Get(), Raw(s.font.Get()), &color, s.fontSize, s.scaleFactor,
                                       s.lineSpacing, std::int32_t(s.fontStyle), Flag(s.richText),
                                       Flag(s.resizeTextForBestFit), s.resizeTextMinSize, s.resizeTextMaxSize,
                                       std::int32_t(s.verticalOverflow), std::int32_t(s.horizontalOverflow),
                                       Flag(s.updateBounds), std::int32_t(s.textAnchor), s.generationExtents.x,
                                       s.generationExtents.y, s.pivot.x, s.pivot.y, Flag(s.generateOutOfBounds),
                                       Flag(s.alignByGeometry)) != 0;
    }

    float TextGenerator::GetPreferredWidth(StringRef str, TextGenerationSettings settings)
    {
        // Without wrapping, the extents' width cannot shorten the lines being measured. The
        // settings are a by-value copy, but the generator keeps this layout: a following Populate
        // with Wrap misses the cache and lays the text out again.
        settings.horizontalOverflow = HorizontalWrapMode::Overflow;
        settings.verticalOverflow = VerticalWrapMode::Overflow;
        settings.updateBounds = true;
        Populate(str, settings);
        return get_rectExtents().width;
    }

    float TextGenerator::GetPreferredHeight(StringRef str, TextGenerationSettings settings)
    {
        // Horizontal overflow keeps the caller's value, unlike in GetPreferredWidth, because
        // wrapping decides how many lines there are and so the height. Vertical overflow keeps
        // truncation from cutting the result.
        settings.verticalOverflow = VerticalWrapMode::Overflow;
        settings.updateBounds = true;
        Populate(str, settings);
        return get_rectExtents().height;
    }

    Rect TextGenerator::get_rectExtents()
    {
        // Native code writes the rectangle through this address, so the call itself returns
        // nothing. The value is fetched anew on each call and describes the latest layout,
        // including one made just for measuring.
        Rect extents{};
        GENERATOR_ICALL("INTERNAL_get_rectExtents").Call<void>(Raw(this), &extents);
        return extents;
    }

    std::int32_t TextGenerator::get_vertexCount() { return GENERATOR_ICALL("get_vertexCount").Call<std::int32_t>(Raw(this)); }

    std::int32_t TextGenerator::get_characterCount()
    {
        return GENERATOR_ICALL("get_characterCount").Call<std::int32_t>(Raw(this));
    }

    std::int32_t TextGenerator::get_lineCount() { return GENERATOR_ICALL("get_lineCount").Call<std::int32_t>(Raw(this)); }

    // Goes to native code on each call and neither reads nor sets the cached flags. get_verts uses
    // it to fill the generator's own list.
    void TextGenerator::GetVertices(ListRef<UIVertex> vertices)
    {
        GENERATOR_ICALL("GetVerticesInternal").Call<void>(Raw(this), Raw(vertices.Get()));
    }

    void TextGenerator::GetCharacters(ListRef<UICharInfo> characters)
    {
        GENERATOR_ICALL("GetCharactersInternal").Call<void>(Raw(this), Raw(characters.Get()));
    }

    void TextGenerator::GetLines(ListRef<UILineInfo> lines)
    {
        GENERATOR_ICALL("GetLinesInternal").Call<void>(Raw(this), Raw(lines.Get()));
    }

    TextGenerator::ListRef<UIVertex> TextGenerator::get_verts()
    {
        // Populate clears this flag when it generates; Invalidate does not, so after Invalidate
        // the old list is still returned until the next Populate. The same list object is refilled
        // each time, so a caller that kept it sees its contents change, and edits made to it last
        // until the next refill.
        if (!m_CachedVerts)
        {
            GetVertices(m_Verts);
            m_CachedVerts = true;
        }
        return m_Verts;
    }

    TextGenerator::ListRef<UICharInfo> TextGenerator::get_characters()
    {
        if (!m_CachedCharacters)
        {
            GetCharacters(m_Characters);
            m_CachedCharacters = true;
        }
        return m_Characters;
    }

    TextGenerator::ListRef<UILineInfo> TextGenerator::get_lines()
    {
        if (!m_CachedLines)
        {
            GetLines(m_Lines);
            m_CachedLines = true;
        }
        return m_Lines;
    }

    std::int32_t TextGenerator::get_characterCountVisible()
    {
        // The string is null before the first Populate and after a Populate with null; either way
        // the answer is 0 without a native call.
        if (m_LastString == nullptr || m_LastString->GetLength() == 0)
            return 0;
        // The division truncates toward zero, so fewer than eight vertices
        // show nothing.
        const std::int32_t quads = (get_vertexCount() - 4) / 4;
        // Four vertices are taken off for the end of the text. For an 11-character string, 28
        // vertices give (28 - 4) / 4 = 6 visible characters, and 0 vertices give -1, raised to 0.
        // The string's length caps the result when there are more quads than characters.
        return Mathf::Min(m_LastString->GetLength(), Mathf::Max(0, quads));
    }

    // Names given here are what scripts see, so they must agree with the script-side declarations.
    // Types are registered ahead of those that use them: enums, then the settings that hold them,
    // then the records, then the generator.
    void RegisterTextGeneratorClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        using Scripting::ClassBuilder;
        using Scripting::ClassKind;
        Scripting::RegisterEnum<TextAnchor>(image, kNamespace, "TextAnchor");
        Scripting::RegisterEnum<HorizontalWrapMode>(image, kNamespace, "HorizontalWrapMode");
        Scripting::RegisterEnum<VerticalWrapMode>(image, kNamespace, "VerticalWrapMode");
        {
            using S = TextGenerationSettings;
            // Unlike the three records below, this type makes no HasReferences(false) call,
            // because its font field is a managed reference.
            ClassBuilder<S> builder(image, kNamespace, "TextGenerationSettings", nullptr, ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, font);
            ORVAN_SCRIPTING_FIELD(builder, color);
            ORVAN_SCRIPTING_FIELD(builder, fontSize);
            ORVAN_SCRIPTING_FIELD(builder, lineSpacing);
            ORVAN_SCRIPTING_FIELD(builder, richText);
            ORVAN_SCRIPTING_FIELD(builder, scaleFactor);
            ORVAN_SCRIPTING_FIELD(builder, fontStyle);
            ORVAN_SCRIPTING_FIELD(builder, textAnchor);
            ORVAN_SCRIPTING_FIELD(builder, alignByGeometry);
            ORVAN_SCRIPTING_FIELD(builder, resizeTextForBestFit);
            ORVAN_SCRIPTING_FIELD(builder, resizeTextMinSize);
            ORVAN_SCRIPTING_FIELD(builder, resizeTextMaxSize);
            ORVAN_SCRIPTING_FIELD(builder, updateBounds);
            ORVAN_SCRIPTING_FIELD(builder, verticalOverflow);
            ORVAN_SCRIPTING_FIELD(builder, horizontalOverflow);
            ORVAN_SCRIPTING_FIELD(builder, generationExtents);
            ORVAN_SCRIPTING_FIELD(builder, pivot);
            ORVAN_SCRIPTING_FIELD(builder, generateOutOfBounds);
            builder.Method<&S::Equals>("Equals");
            builder.Register();
        }
        {
            ClassBuilder<UIVertex> builder(image, kNamespace, "UIVertex", nullptr, ClassKind::ValueType);
            // True as long as the record holds plain numbers. Adding a managed reference to it
            // would make this statement false, and the fixed record size asserted for the native
            // copy would have to be reconsidered too.
            builder.HasReferences(false);
            ORVAN_SCRIPTING_FIELD(builder, position);
            ORVAN_SCRIPTING_FIELD(builder, normal);
            ORVAN_SCRIPTING_FIELD(builder, color);
            ORVAN_SCRIPTING_FIELD(builder, uv0);
            ORVAN_SCRIPTING_FIELD(builder, uv1);
            ORVAN_SCRIPTING_FIELD(builder, tangent);
            builder.StaticField("s_DefaultColor", &UIVertex::s_DefaultColor, kFieldAttributePrivate);
            builder.StaticField("s_DefaultTangent", &UIVertex::s_DefaultTangent, kFieldAttributePrivate);
            builder.StaticField("simpleVert", &UIVertex::simpleVert);
            builder.Register();
        }
        {
            ClassBuilder<UICharInfo> builder(image, kNamespace, "UICharInfo", nullptr, ClassKind::ValueType);
            builder.HasReferences(false);
            ORVAN_SCRIPTING_FIELD(builder, cursorPos);
            ORVAN_SCRIPTING_FIELD(builder, charWidth);
            builder.Register();
        }
        {
            ClassBuilder<UILineInfo> builder(image, kNamespace, "UILineInfo", nullptr, ClassKind::ValueType);
            builder.HasReferences(false);
            ORVAN_SCRIPTING_FIELD(builder, startCharIdx);
            ORVAN_SCRIPTING_FIELD(builder, height);
            ORVAN_SCRIPTING_FIELD(builder, topY);
            builder.Register();
        }
        {
            using G = TextGenerator;
            ClassBuilder<G> builder(image, kNamespace, "TextGenerator", GetScriptingCorlibClasses().m_Object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            // The members are public in C++, so the private attribute is given by hand to keep
            // them hidden from scripts.
            builder.Field("m_Ptr", &G::m_Ptr, kFieldAttributePrivate);
            builder.Field("m_LastString", &G::m_LastString, kFieldAttributePrivate);
            builder.Field("m_LastSettings", &G::m_LastSettings, kFieldAttributePrivate);
            builder.Field("m_HasGenerated", &G::m_HasGenerated, kFieldAttributePrivate);
            builder.Field("m_LastValid", &G::m_LastValid, kFieldAttributePrivate);
            builder.Field("m_Verts", &G::m_Verts, kFieldAttributePrivate);
            builder.Field("m_Characters", &G::m_Characters, kFieldAttributePrivate);
            builder.Field("m_Lines", &G::m_Lines, kFieldAttributePrivate);
            builder.Field("m_CachedVerts", &G::m_CachedVerts, kFieldAttributePrivate);
            builder.Field("m_CachedCharacters", &G::m_CachedCharacters, kFieldAttributePrivate);
            builder.Field("m_CachedLines", &G::m_CachedLines, kFieldAttributePrivate);
            constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
            // Construct is overloaded, so the casts pick which one is meant. Both are registered
            // as ".ctor", and the parameterless one forwards the default capacity to the other.
            builder.Method<static_cast<void (G::*)()>(&G::Construct)>(".ctor", kConstructor);
            builder.Method<static_cast<void (G::*)(std::int32_t)>(&G::Construct)>(".ctor", kConstructor);
            ORVAN_SCRIPTING_METHOD(builder, Dispose);
            ORVAN_SCRIPTING_METHOD(builder, Invalidate);
            ORVAN_SCRIPTING_METHOD(builder, Populate);
            ORVAN_SCRIPTING_METHOD(builder, GetPreferredWidth);
            ORVAN_SCRIPTING_METHOD(builder, GetPreferredHeight);
            ORVAN_SCRIPTING_METHOD(builder, get_rectExtents);
            ORVAN_SCRIPTING_METHOD(builder, get_vertexCount);
            ORVAN_SCRIPTING_METHOD(builder, get_characterCount);
            ORVAN_SCRIPTING_METHOD(builder, get_lineCount);
            ORVAN_SCRIPTING_METHOD(builder, GetVertices);
            ORVAN_SCRIPTING_METHOD(builder, GetCharacters);
            ORVAN_SCRIPTING_METHOD(builder, GetLines);
            ORVAN_SCRIPTING_METHOD(builder, get_verts);
            ORVAN_SCRIPTING_METHOD(builder, get_characters);
            ORVAN_SCRIPTING_METHOD(builder, get_lines);
            ORVAN_SCRIPTING_METHOD(builder, get_characterCountVisible);
            // Each property refers to its getter by name, so the string has to match a method
            // registered above. No setters are given, which makes all of them read-only to
            // scripts.
            builder.Property("rectExtents", "get_rectExtents")
                .Property("vertexCount", "get_vertexCount")
                .Property("characterCount", "get_characterCount")
                .Property("lineCount", "get_lineCount")
                .Property("verts", "get_verts")
                .Property("characters", "get_characters")
                .Property("lines", "get_lines")
                .Property("characterCountVisible", "get_characterCountVisible");
            builder.Register();
        }
    }
}
