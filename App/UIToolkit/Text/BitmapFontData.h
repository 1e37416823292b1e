#pragma once
// What a bitmap font knows about its glyphs: the glyph table with its sizes
// and sprite name, and each glyph's image rectangle, metrics, packed channel
// and kerning pairs. Both are plain persisted objects owned by the font
// asset; the table is filled when the font is authored and only read at run
// time.
//
// Lookups give null or 0; nothing is reported. Main thread only.

#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"

#include <cstdint>

class BitmapGlyph : public System::Object
{
    ORVAN_SCRIPTING_CLASS(BitmapGlyph)
public:
    void Construct() {}
    static Scripting::Ref<BitmapGlyph> New();

    // The adjustment of the first pair stored for previous; 0 for the
    // previous code 0, without pairs or without a match.
    std::int32_t GetKerning(std::int32_t previous);
    // Replaces the first pair's adjustment or appends a pair.
    void SetKerning(std::int32_t previous, std::int32_t amount);
    // Cuts the image to the pixel rectangle; the drawn pixels stay where
    // they were. Nothing clamps a glyph cut to a width of zero or less.
    void Trim(std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);

    std::int32_t index;
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    std::int32_t offsetX;
    std::int32_t offsetY;
    std::int32_t advance;
    std::int32_t channel;
    // Pairs (previous code, adjustment); null until the first SetKerning.
    Scripting::Ref<System::Collections::Generic::List<std::int32_t>> kerning;
};

class BitmapFontData : public System::Object
{
    ORVAN_SCRIPTING_CLASS(BitmapFontData)
public:
    using GlyphList = System::Collections::Generic::List<Scripting::Ref<BitmapGlyph>>;

    void Construct();
    static Scripting::Ref<BitmapFontData> New();

    bool get_isValid() { return glyphs->Count() > 0; }
    std::int32_t get_glyphCount() { return get_isValid() ? glyphs->Count() : 0; }

    Scripting::Ref<BitmapGlyph> FindGlyph(std::int32_t code) { return FindGlyph(code, false); }
    // The index is built from the list on the first lookup and holds only
    // what was there then plus what this call created, so a glyph appended
    // to the list directly is found only after Clear and a rebuild.
    Scripting::Ref<BitmapGlyph> FindGlyph(std::int32_t code, bool create);
    void Clear();
    void Trim(std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);

    std::int32_t charSize;
    std::int32_t baseOffset;
    std::int32_t texWidth;
    std::int32_t texHeight;
    Scripting::StringRef spriteName;
    Scripting::Ref<GlyphList> glyphs;
    // Not persisted: the glyphs ordered by code, searched by halving.
    Scripting::Ref<GlyphList> glyphIndex;

private:
    // The position of code in the index, or where it would go.
    std::int32_t IndexPosition(std::int32_t code);
    // Fills the direct table from the index as it is now.
    void RebuildDirectGlyphs();

    // Layout asks for every character several times a frame, so codes below
    // kDirectGlyphCodes are also kept in a table by code, beside the index
    // they mirror. Native only (not registered, zero in a new object): the
    // glyphs it points at are held by the index, and the object is scanned
    // whole. It stands for the index object, size and version it was filled
    // from, and is refilled when any of those differs.
    static constexpr std::int32_t kDirectGlyphCodes = 256;
    BitmapGlyph* mDirectGlyphs[kDirectGlyphCodes];
    const GlyphList* mDirectSource;
    std::int32_t mDirectSize;
    std::int32_t mDirectVersion;
};

// A character sequence that text layout draws as an atlas sprite. The
// derived values hold after a successful Validate until MarkAsChanged; a
// failed Validate leaves them stale and is retried on every call.
class BitmapSymbol : public System::Object
{
    ORVAN_SCRIPTING_CLASS(BitmapSymbol)
public:
    void Construct() {}
    static Scripting::Ref<BitmapSymbol> New();

    // Counted on first use; an empty sequence is counted every time.
    std::int32_t get_length();
    std::int32_t get_offsetX() { return mOffsetX; }
    std::int32_t get_offsetY() { return mOffsetY; }
    std::int32_t get_width() { return mWidth; }
    std::int32_t get_height() { return mHeight; }
    std::int32_t get_advance() { return mAdvance; }
    OrvanEngine::Rect get_uvRect() { return mUV; }
    void MarkAsChanged() { mIsValid = false; }
    bool Validate(Scripting::Ref<UIAtlas> atlas);

    Scripting::StringRef sequence;
    Scripting::StringRef spriteName;
    Scripting::Ref<UISpriteRecord> mSprite;
    bool mIsValid;
    std::int32_t mLength;
    std::int32_t mOffsetX;
    std::int32_t mOffsetY;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mAdvance;
    OrvanEngine::Rect mUV;
};

void RegisterBitmapFontClasses(ScriptingImagePtr image);
