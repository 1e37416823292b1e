/*
 * Finds the glyph for a character code, adjusts glyph metrics, and resolves text symbols to atlas
 * sprites. The persisted glyph list is the source: the first lookup derives a code-sorted index
 * from it, and a direct table for small codes is filled from that index. Lookups go through the
 * table first, then the index, and may append a new glyph to both list and index. A symbol caches
 * its sprite's rectangle and metrics once validation succeeds, so Validate has to come before its
 * getters are read. The registration at the end describes the three classes to the scripting
 * runtime.
 */
#include "App/UIToolkit/Text/BitmapFontData.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <algorithm>
#include <iterator>

using Scripting::Ref;

Ref<BitmapGlyph> BitmapGlyph::New()
{
    Ref<BitmapGlyph> glyph(static_cast<BitmapGlyph*>(NewScriptingObject(s_ScriptingClass)));
    glyph->Construct();
    return glyph;
}

std::int32_t BitmapGlyph::GetKerning(std::int32_t previous)
{
    if (previous == 0 || kerning == nullptr)
        return 0;
    // A trailing unpaired value is never read as a pair.
    for (std::int32_t i = 0; i + 1 < kerning->Count(); i += 2)
    {
        if ((*kerning)[i] == previous)
            return (*kerning)[i + 1];
    }
    return 0;
}

void BitmapGlyph::SetKerning(std::int32_t previous, std::int32_t amount)
{
    // A glyph without kerning carries no list at all, so the first pair has to create it.
    if (kerning == nullptr)
        kerning = Scripting::NewList<std::int32_t>();
    // Steps by pairs exactly as GetKerning does, so the pair changed here is the one that lookup
    // will return.
    for (std::int32_t i = 0; i + 1 < kerning->Count(); i += 2)
    {
        if ((*kerning)[i] == previous)
        {
            (*kerning)[i + 1] = amount;
            return;
        }
    }
    // The code must go in before its amount: readers take even positions as codes and odd ones as
    // adjustments.
    kerning->Add(previous);
    kerning->Add(amount);
}

void BitmapGlyph::Trim(std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    // The far edges are taken before the near cuts move x and y. A near cut shifts the start and
    // shrinks the size by the same amount, so these edges stay correct for the far cuts below.
    // With x 10, width 20 and limits 14 to 25, the left cut gives x 14 and width 16, then the
    // right cut removes 30 - 25 = 5, leaving width 11. The advance is untouched, so text spacing
    // does not change.
    const std::int32_t x1 = x + width;
    const std::int32_t y1 = y + height;
    if (x < xMin)
    {
        const std::int32_t d = xMin - x;
        x += d;
        width -= d;
        // The offset grows by what was cut, which keeps the remaining pixels at their old place on
        // the line.
        offsetX += d;
    }
    if (y < yMin)
    {
        const std::int32_t d = yMin - y;
        y += d;
        height -= d;
        offsetY += d;
    }
    if (x1 > xMax)
        width -= x1 - xMax;
    if (y1 > yMax)
        height -= y1 - yMax;
}

void BitmapFontData::Construct()
{
    charSize = 16;
    // Both lists must exist from the start, since validity checks and lookups read their counts
    // without testing for null.
    glyphs = Scripting::NewList<Ref<BitmapGlyph>>();
    glyphIndex = Scripting::NewList<Ref<BitmapGlyph>>();
}

Ref<BitmapFontData> BitmapFontData::New()
{
    Ref<BitmapFontData> data(static_cast<BitmapFontData*>(NewScriptingObject(s_ScriptingClass)));
    data->Construct();
    return data;
}

// Finds the first entry whose code is not below the one asked for. With codes 32, 65 and 97,
// asking for 65 gives 1 and asking for 70 gives 2; asking for 100 gives 3, the count, so callers
// must check the bound before reading. It relies on the index being sorted and free of null
// entries.
std::int32_t BitmapFontData::IndexPosition(std::int32_t code)
{
    std::int32_t low = 0;
    std::int32_t high = glyphIndex->Count();
    while (low < high)
    {
        const std::int32_t middle = low + (high - low) / 2;
        if ((*glyphIndex)[middle]->index < code)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void BitmapFontData::RebuildDirectGlyphs()
{
    std::fill(std::begin(mDirectGlyphs), std::end(mDirectGlyphs), nullptr);
    for (std::int32_t i = 0; i < glyphIndex->Count(); ++i)
    {
        BitmapGlyph* glyph = (*glyphIndex)[i].Get();
        // The unsigned comparison rejects negative codes as well as those from 256 up, so one test
        // guards the array access.
        if (glyph != nullptr && std::uint32_t(glyph->index) < std::uint32_t(kDirectGlyphCodes))
            mDirectGlyphs[glyph->index] = glyph;
    }
    // Recorded after the fill, these three values are what FindGlyph compares to decide whether
    // the table still mirrors the index.
    mDirectSource = glyphIndex.Get();
    mDirectSize = glyphIndex->Count();
    mDirectVersion = glyphIndex->m_Version;
}

Ref<BitmapGlyph> BitmapFontData::FindGlyph(std::int32_t code, bool create)
{
    // The table answers only what the index would: a hit whose code still
    // matches; anything else asks the index itself.
    const GlyphList* index = glyphIndex.Get();
    // An empty index bypasses the table, so after Clear its old pointers are not consulted and the
    // build below gets its turn.
    if (std::uint32_t(code) < std::uint32_t(kDirectGlyphCodes) && index != nullptr && index->Count() != 0)
    {
        if (mDirectSource != index || mDirectSize != index->Count() || mDirectVersion != index->m_Version)
            RebuildDirectGlyphs();
        BitmapGlyph* glyph = mDirectGlyphs[code];
        // A glyph's code is a public field and may have changed since the fill; a mismatch falls
        // through to the search.
        if (glyph != nullptr && glyph->index == code)
            return glyph;
    }
    if (glyphIndex->Count() == 0)
    {
        // An empty index means it has not been built yet or was cleared. Null list entries are
        // skipped, which keeps the index free of them for IndexPosition.
        for (std::int32_t i = 0; i < glyphs->Count(); ++i)
        {
            Ref<BitmapGlyph> glyph = (*glyphs)[i];
            if (glyph == nullptr)
                continue;
            // A later duplicate code replaces the earlier one, as a keyed
            // store would.
            const std::int32_t at = IndexPosition(glyph->index);
            if (at < glyphIndex->Count() && (*glyphIndex)[at]->index == glyph->index)
            {
                (*glyphIndex)[at] = glyph;
                continue;
            }
            // Adding at the end only makes room for one more entry; the loop then moves everything
            // from the insertion point up by one, from the back so nothing is overwritten before
            // it is copied.
            glyphIndex->Add(glyph);
            for (std::int32_t k = glyphIndex->Count() - 1; k > at; --k)
                (*glyphIndex)[k] = (*glyphIndex)[k - 1];
            (*glyphIndex)[at] = glyph;
        }
    }
    const std::int32_t at = IndexPosition(code);
    if (at < glyphIndex->Count() && (*glyphIndex)[at]->index == code)
        return (*glyphIndex)[at];
    if (!create)
        return nullptr;
    Ref<BitmapGlyph> glyph = BitmapGlyph::New();
    glyph->index = code;
    // The new glyph joins the persisted list as well as the index, otherwise it would be lost at
    // the next rebuild.
    glyphs->Add(glyph);
    glyphIndex->Add(glyph);
    for (std::int32_t k = glyphIndex->Count() - 1; k > at; --k)
        (*glyphIndex)[k] = (*glyphIndex)[k - 1];
    (*glyphIndex)[at] = glyph;
    return glyph;
}

void BitmapFontData::Clear()
{
    glyphIndex->Clear();
    glyphs->Clear();
}

void BitmapFontData::Trim(std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    if (!get_isValid())
        return;
    // The index shares these glyph objects and their codes do not change, so neither it nor the
    // direct table needs refilling.
    for (std::int32_t i = 0; i < glyphs->Count(); ++i)
    {
        if ((*glyphs)[i] != nullptr)
            (*glyphs)[i]->Trim(xMin, yMin, xMax, yMax);
    }
}

Ref<BitmapSymbol> BitmapSymbol::New()
{
    Ref<BitmapSymbol> symbol(static_cast<BitmapSymbol*>(NewScriptingObject(s_ScriptingClass)));
    symbol->Construct();
    return symbol;
}

std::int32_t BitmapSymbol::get_length()
{
    if (mLength == 0)
        mLength = sequence == nullptr ? 0 : sequence->GetLength();
    return mLength;
}

bool BitmapSymbol::Validate(Ref<UIAtlas> atlas)
{
    // Tested before the cached answer, so a symbol that validated earlier still fails once the
    // atlas passed in is gone.
    if (!OrvanEngine::Object::IsAlive(atlas.Get()))
        return false;
    // While the flag is set, the name is not looked up again, even if a different live atlas is
    // passed; MarkAsChanged forces a fresh lookup.
    if (mIsValid)
        return mSprite != nullptr;
    if (spriteName == nullptr || spriteName->GetLength() == 0)
        return false;
    mSprite = atlas->GetSprite(spriteName);
    if (mSprite == nullptr)
        return false;
    Ref<OrvanEngine::Texture> tex = atlas->get_texture();
    if (!OrvanEngine::Object::IsAlive(tex.Get()))
    {
        // Drops the sprite just found, so a half-finished validation leaves no sprite behind.
        mSprite = nullptr;
        return false;
    }
    mUV = LoomMath::PixelsToTexCoords(
        OrvanEngine::Rect(float(mSprite->x), float(mSprite->y), float(mSprite->width), float(mSprite->height)),
        tex->get_width(), tex->get_height());
    mOffsetX = mSprite->paddingLeft;
    mOffsetY = mSprite->paddingTop;
    mWidth = mSprite->width;
    mHeight = mSprite->height;
    // The advance covers the transparent padding on both sides: paddings of 2 and 3 around a width
    // of 10 give 15.
    mAdvance = mSprite->paddingLeft + mSprite->width + mSprite->paddingRight;
    // Set last, after every derived value is in place, because later calls return early on this
    // flag.
    mIsValid = true;
    return true;
}

void RegisterBitmapFontClasses(ScriptingImagePtr image)
{
    // The derived index and the symbol's cached values are registered as private and not
    // serialized, so they are worked out again from the persisted fields.
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    constexpr std::uint32_t kRuntimeOnly = kFieldAttributePrivate | kFieldAttributeNotSerialized;

    Scripting::ClassBuilder<BitmapGlyph> glyph(image, "", "BitmapGlyph", GetScriptingCorlibClasses().m_Object);
    glyph.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
    glyph.Method<&BitmapGlyph::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(glyph, index);
    ORVAN_SCRIPTING_FIELD(glyph, x);
    ORVAN_SCRIPTING_FIELD(glyph, y);
    ORVAN_SCRIPTING_FIELD(glyph, width);
    ORVAN_SCRIPTING_FIELD(glyph, height);
    ORVAN_SCRIPTING_FIELD(glyph, offsetX);
    ORVAN_SCRIPTING_FIELD(glyph, offsetY);
    ORVAN_SCRIPTING_FIELD(glyph, advance);
    ORVAN_SCRIPTING_FIELD(glyph, channel);
    ORVAN_SCRIPTING_FIELD(glyph, kerning);
    ORVAN_SCRIPTING_METHOD(glyph, GetKerning);
    ORVAN_SCRIPTING_METHOD(glyph, SetKerning);
    ORVAN_SCRIPTING_METHOD(glyph, Trim);
    glyph.Register();

    using D = BitmapFontData;
    Scripting::ClassBuilder<D> data(image, "", "BitmapFontData", GetScriptingCorlibClasses().m_Object);
    data.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
    data.Method<&D::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(data, charSize);
    ORVAN_SCRIPTING_FIELD(data, baseOffset);
    ORVAN_SCRIPTING_FIELD(data, texWidth);
    ORVAN_SCRIPTING_FIELD(data, texHeight);
    ORVAN_SCRIPTING_FIELD(data, spriteName);
    data.Field("glyphs", &D::glyphs, kFieldAttributePublic);
    data.Field("glyphIndex", &D::glyphIndex, kRuntimeOnly);
    ORVAN_SCRIPTING_METHOD(data, get_isValid);
    ORVAN_SCRIPTING_METHOD(data, get_glyphCount);
    // FindGlyph is overloaded, so the cast picks which of the two member functions each
    // registration takes.
    data.Method<static_cast<Ref<BitmapGlyph> (D::*)(std::int32_t)>(&D::FindGlyph)>("FindGlyph");
    data.Method<static_cast<Ref<BitmapGlyph> (D::*)(std::int32_t, bool)>(&D::FindGlyph)>("FindGlyph");
    ORVAN_SCRIPTING_METHOD(data, Clear);
    ORVAN_SCRIPTING_METHOD(data, Trim);
    data.Property("isValid", "get_isValid").Property("glyphCount", "get_glyphCount");
    data.Register();

    using S = BitmapSymbol;
    Scripting::ClassBuilder<S> symbol(image, "", "BitmapSymbol", GetScriptingCorlibClasses().m_Object);
    symbol.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
    symbol.Method<&S::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(symbol, sequence);
    ORVAN_SCRIPTING_FIELD(symbol, spriteName);
    symbol.Field("mSprite", &S::mSprite, kRuntimeOnly);
    symbol.Field("mIsValid", &S::mIsValid, kRuntimeOnly);
    symbol.Field("mLength", &S::mLength, kRuntimeOnly);
    symbol.Field("mOffsetX", &S::mOffsetX, kRuntimeOnly);
    symbol.Field("mOffsetY", &S::mOffsetY, kRuntimeOnly);
    symbol.Field("mWidth", &S::mWidth, kRuntimeOnly);
    symbol.Field("mHeight", &S::mHeight, kRuntimeOnly);
    symbol.Field("mAdvance", &S::mAdvance, kRuntimeOnly);
    symbol.Field("mUV", &S::mUV, kRuntimeOnly);
    ORVAN_SCRIPTING_METHOD(symbol, get_length);
    ORVAN_SCRIPTING_METHOD(symbol, get_offsetX);
    ORVAN_SCRIPTING_METHOD(symbol, get_offsetY);
    ORVAN_SCRIPTING_METHOD(symbol, get_width);
    ORVAN_SCRIPTING_METHOD(symbol, get_height);
    ORVAN_SCRIPTING_METHOD(symbol, get_advance);
    ORVAN_SCRIPTING_METHOD(symbol, get_uvRect);
    ORVAN_SCRIPTING_METHOD(symbol, MarkAsChanged);
    ORVAN_SCRIPTING_METHOD(symbol, Validate);
    symbol.Property("length", "get_length")
        .Property("offsetX", "get_offsetX")
        .Property("offsetY", "get_offsetY")
        .Property("width", "get_width")
        .Property("height", "get_height")
        .Property("advance", "get_advance")
        .Property("uvRect", "get_uvRect");
    symbol.Register();
}
