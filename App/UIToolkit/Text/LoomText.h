#pragma once
// The toolkit's text layout: class-wide settings and operations, no
// instances. A caller copies its settings into the class-wide fields, runs
// UpdateMetrics, measures, wraps or prints, then clears the two font
// references. Glyphs come from a bitmap font (which wins) or from an engine
// font rasterised on demand. Texts may carry inline markup codes (colours,
// alpha, styles, sub- and superscript, links).
//
// Nothing is reported: a character no font has takes no room, and a text
// that merely looks like a code stays visible. Class-wide state: one layout
// at a time, main thread only.

#include "App/UIToolkit/Text/UIFont.h"
#include "App/UIToolkit/Widgets/FastList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/CharacterInfo.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"
#include "Scripts/EngineApi/Text/Font.h"

#include <cstdint>
#include <string>

class LoomText : public System::Object
{
    ORVAN_SCRIPTING_CLASS(LoomText)
public:
    enum class Alignment : std::int32_t
    {
        // Resolved by a label before layout.
        Automatic = 0,
        Left = 1,
        Center = 2,
        Right = 3,
        Justified = 4,
    };

    enum class SymbolStyle : std::int32_t
    {
        None = 0,
        // White with the text's alpha.
        Normal = 1,
        // In the text's current colour.
        Colored = 2,
    };

    // One glyph's quad: corners in layout pixels relative to the pen and the
    // line top (y upward), texture coordinates of the corners (pos0.x,
    // pos0.y), (pos0.x, pos1.y), (pos1.x, pos1.y), (pos1.x, pos0.y).
    class GlyphQuad : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GlyphQuad)
    public:
        void Construct() {}
        static Scripting::Ref<GlyphQuad> New();

        OrvanEngine::Vector2 pos0;
        OrvanEngine::Vector2 pos1;
        OrvanEngine::Vector2 uv0;
        OrvanEngine::Vector2 uv1;
        OrvanEngine::Vector2 uv2;
        OrvanEngine::Vector2 uv3;
        float advance;
        std::int32_t channel;
    };

    // Settings, written by the caller before a layout.
    inline static Scripting::Ref<UIFont> bitmapFont;
    inline static Scripting::Ref<OrvanEngine::Font> dynamicFont;
    // What LookupGlyph fills and returns; made on first use.
    inline static Scripting::Ref<GlyphQuad> glyphScratch;
    inline static std::int32_t fontSize = 16;
    inline static float fontScale = 1.0f;
    // Layout pixels covered by one rasterised pixel of a dynamic glyph.
    inline static float pixelDensity = 1.0f;
    inline static OrvanEngine::FontStyle fontStyle = OrvanEngine::FontStyle::Normal;
    inline static Alignment alignment = Alignment::Left;
    inline static OrvanEngine::Color tint = OrvanEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    inline static std::int32_t rectWidth = 1000000;
    inline static std::int32_t rectHeight = 1000000;
    inline static std::int32_t regionWidth = 1000000;
    inline static std::int32_t regionHeight = 1000000;
    // 0: no limit.
    inline static std::int32_t maxLines = 0;
    inline static bool gradient = false;
    inline static OrvanEngine::Color gradientBottom = OrvanEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    inline static OrvanEngine::Color gradientTop = OrvanEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    inline static bool encoding = false;
    inline static float spacingX = 0.0f;
    inline static float spacingY = 0.0f;
    inline static bool premultiply = false;
    inline static SymbolStyle symbolStyle = SymbolStyle::None;

    // Derived by UpdateMetrics.
    inline static std::int32_t finalSize = 0;
    inline static float finalSpacingX = 0.0f;
    inline static float finalLineHeight = 0.0f;
    // From the line top to the baseline of dynamic glyphs.
    inline static float baseline = 0.0f;
    inline static bool useSymbols = false;

    // The alpha set by the last alpha code.
    inline static float codeAlpha = 1.0f;
    // The colours of a text being printed.
    inline static Scripting::Ref<FastList<OrvanEngine::Color>> colorStack;
    // Four (x, y) displacements of the copies that draw a bold glyph.
    static constexpr float boldOffsets[8] = {-0.25f, 0.0f, 0.25f, 0.0f, 0.0f, -0.25f, 0.0f, 0.25f};

    static void UpdateMetrics() { UpdateMetrics(true); }
    // requestGlyphs false keeps the baseline as it was.
    static void UpdateMetrics(bool requestGlyphs);
    // Rasterises the text's characters in the dynamic font, if any.
    static void RequestGlyphs(Scripting::StringRef text);
    static Scripting::Ref<BitmapSymbol> SymbolAt(Scripting::StringRef text, std::int32_t index,
                                                 std::int32_t textLength);
    // Advance in layout pixels, kerning after previous included; 0 when no
    // font has the character.
    static float GlyphWidth(std::int32_t ch, std::int32_t previous);
    // glyphScratch filled for the character, or null.
    static Scripting::Ref<GlyphQuad> LookupGlyph(std::int32_t ch, std::int32_t previous);

    // Printed width and height; codes take no room.
    static OrvanEngine::Vector2 MeasureText(Scripting::StringRef text);
    // The first measured character from which the rest fits in
    // regionWidth. Codes are measured as text.
    static std::int32_t OffsetToFit(Scripting::StringRef text);
    static Scripting::StringRef EndThatFits(Scripting::StringRef text);
    // The text with line breaks inserted where it leaves the region (or,
    // with keepCharCount, spaces turned into them); true when all of it
    // fits.
    static bool WrapToRegion(Scripting::StringRef text, Scripting::StringRef* finalText)
    {
        return WrapToRegion(text, finalText, false);
    }
    static bool WrapToRegion(Scripting::StringRef text, Scripting::StringRef* finalText, bool keepCharCount);
    // A trailing space (not the only character) becomes the line break;
    // otherwise one is appended.
    static void EndLine(std::u16string& builder);
    // As EndLine, but appends nothing.
    static void ReplaceTrailingSpace(std::u16string& builder);
    static bool IsSpace(std::int32_t ch) { return ch == 32 || ch == 8201 || ch == 8202 || ch == 8203; }

    // Printing, in layout pixels: x right from the line start, y up from the
    // top of the first line. The lists are only appended to; uvs and cols
    // may be null.
    static void PrintGlyphs(Scripting::StringRef text, Scripting::Ref<FastList<OrvanEngine::Vector3>> verts,
                            Scripting::Ref<FastList<OrvanEngine::Vector2>> uvs,
                            Scripting::Ref<FastList<OrvanEngine::Color32>> cols);
    // Moves the x of verts from start on for alignment.
    static void AlignLine(Scripting::Ref<FastList<OrvanEngine::Vector3>> verts, std::int32_t start,
                          float printedWidth);
    // One position per pen stop, with the index of the character after it.
    static void PrintCharacterStops(Scripting::StringRef text, Scripting::Ref<FastList<OrvanEngine::Vector3>> verts,
                                    Scripting::Ref<FastList<std::int32_t>> indices);
    // Bottom-left and top-right of every visible character, one index each.
    static void PrintCharacterBoxes(Scripting::StringRef text, Scripting::Ref<FastList<OrvanEngine::Vector3>> verts,
                                    Scripting::Ref<FastList<std::int32_t>> indices);
    // The first box holding the point, else 0.
    static std::int32_t ExactCharacterIndex(Scripting::Ref<FastList<OrvanEngine::Vector3>> verts,
                                            Scripting::Ref<FastList<std::int32_t>> indices, OrvanEngine::Vector2 point);
    // The stop on the nearest line, then nearest across; verts must not be
    // empty.
    static std::int32_t NearestCharacterIndex(Scripting::Ref<FastList<OrvanEngine::Vector3>> verts,
                                              Scripting::Ref<FastList<std::int32_t>> indices,
                                              OrvanEngine::Vector2 point);
    // Caret quad before character end, selection quads over min..max of
    // start and end; either list may be null.
    static void PrintCaretAndHighlight(Scripting::StringRef text, std::int32_t start, std::int32_t end,
                                       Scripting::Ref<FastList<OrvanEngine::Vector3>> caret,
                                       Scripting::Ref<FastList<OrvanEngine::Vector3>> highlight);

    // Recognises one code starting at index; on success applies it, moves
    // index past it and returns true; otherwise index is left alone. sub is
    // 0 for normal text, 1 for subscript, 2 for superscript.
    static bool ParseCode(Scripting::StringRef text, std::int32_t& index);
    static bool ParseCode(Scripting::StringRef text, std::int32_t& index,
                          Scripting::Ref<FastList<OrvanEngine::Color>> colors, bool premultiply, std::int32_t& sub,
                          bool& bold, bool& italic, bool& underline, bool& strike, bool& ignoreColor);
    // Null stays null.
    static Scripting::StringRef StripSymbols(Scripting::StringRef text);

    static bool IsHexDigit(char16_t ch);
    // Two digits after index, as 0..1.
    static float ParseAlpha(Scripting::StringRef text, std::int32_t index);
    static OrvanEngine::Color ParseColor(Scripting::StringRef text, std::int32_t offset)
    {
        return ParseColor24(text, offset);
    }
    static OrvanEngine::Color ParseColor24(Scripting::StringRef text, std::int32_t offset);
    static OrvanEngine::Color ParseColor32(Scripting::StringRef text, std::int32_t offset);
    static Scripting::StringRef EncodeColor(OrvanEngine::Color c) { return EncodeColor24(c); }
    static Scripting::StringRef EncodeColor24(OrvanEngine::Color c);
    static Scripting::StringRef EncodeColor32(OrvanEngine::Color c);
    static Scripting::StringRef EncodeAlpha(float a);

    // The settings and scratch state as at start-up.
    static void ResetStatics();

    // Scratch state of OffsetToFit and the dynamic glyph lookups.
    inline static Scripting::Ref<FastList<float>> widthList;
    // The engine's answer of the last dynamic lookup.
    inline static OrvanEngine::CharacterInfo tempChar{};
};

void RegisterLoomTextClasses(ScriptingImagePtr image);
