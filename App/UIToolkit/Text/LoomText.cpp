/*
 * Measures and wraps text for the current font and reads the bracketed codes embedded in it.
 * Settings, derived sizes and scratch objects are class-wide, so a caller sets the fields, runs
 * UpdateMetrics, and only then measures or wraps. Every width comes from one glyph lookup that
 * prefers a live bitmap font to a dynamic one, with symbols drawn as sprites checked first where
 * enabled. Dynamic glyphs must be requested into the font texture before they are looked up, which
 * the measuring methods do themselves. One parser handles every bracket code, whether the caller
 * wants its effect or just its length.
 */
#include "App/UIToolkit/Text/LoomText.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <algorithm>
#include <string>
#include <string_view>

using OrvanEngine::Color;
using OrvanEngine::Mathf;
using OrvanEngine::Object;
using OrvanEngine::Vector2;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    // Fixed code tables; the lengths and the order within each table carry
    // the meaning.
    constexpr std::u16string_view kOpenStyle[] = {u"[b]", u"[i]", u"[u]", u"[s]", u"[c]"};
    // Entry k closes the style that entry k above opens; Parse uses the same k to pick the flag,
    // so all three orders must match.
    constexpr std::u16string_view kCloseStyle[] = {u"[/b]", u"[/i]", u"[/u]", u"[/s]", u"[/c]"};
    // Position plus one is the value Parse stores in sub: 1 for subscript, 2 for superscript.
    constexpr std::u16string_view kScript[] = {u"[sub]", u"[sup]"};
    // The first two entries reset sub; the link close in third place is consumed without changing
    // anything.
    constexpr std::u16string_view kCloseScript[] = {u"[/sub]", u"[/sup]", u"[/url]"};

    // Rasterised to find the baseline: a closing parenthesis spans the
    // line's usual ink, a capital letter is the fallback.
    constexpr char kBaselineProbe[] = ")";
    constexpr char kBaselineFallbackProbe[] = "A";
    // Wrapped in place of an empty text, so that the result holds a line.
    constexpr char kEmptyPlaceholder[] = " ";
    constexpr char16_t kThinSpace = 8201;
    constexpr char16_t kLineBreak = 10;

    // The view borrows the string's characters, so the string must stay referenced while the view
    // is used. Methods that replace their text therefore do so before taking a view. A null string
    // reads as empty.
    std::u16string_view View(const StringRef& s)
    {
        return s == nullptr ? std::u16string_view() : std::u16string_view(s->GetChars(), std::size_t(s->GetLength()));
    }

    // Reads two hexadecimal digits, high one first, so "7F" gives 127. No bounds are checked: at +
    // 1 must lie inside the text.
    std::int32_t Byte(std::u16string_view text, std::size_t at)
    {
        return (LoomMath::HexDigitToInt(text[at]) << 4) | LoomMath::HexDigitToInt(text[at + 1]);
    }

    // The factor colour texts are read with; a division by 255 can differ
    // from it in the last bit.
    constexpr float kByteToUnit = 0.003921569f;

    // Expects six digits from offset on, or eight when alpha is wanted, with alpha last. Without
    // it the colour is fully opaque.
    Color ColorAt(std::u16string_view text, std::size_t offset, bool withAlpha)
    {
        const float a = withAlpha ? float(Byte(text, offset + 6)) * kByteToUnit : 1.0f;
        return Color(float(Byte(text, offset)) * kByteToUnit, float(Byte(text, offset + 2)) * kByteToUnit,
                     float(Byte(text, offset + 4)) * kByteToUnit, a);
    }

    // True when the digits read back as written, ignoring letter case: all
    // of them are hexadecimal.
    bool RoundTrips(const StringRef& encoded, std::u16string_view digits)
    {
        const std::u16string_view back = View(encoded);
        if (back.size() != digits.size())
            return false;
        for (std::size_t i = 0; i < digits.size(); ++i)
        {
            // The encoded text uses capital letters, so the typed digits are raised to match
            // before comparing. A bracketed word such as "[zzzzzz]" fails here and stays visible
            // as text.
            char16_t c = digits[i];
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
            if (back[i] != c)
                return false;
        }
        return true;
    }

    bool HasBitmapFont() { return Object::IsAlive(LoomText::bitmapFont.Get()); }
    bool HasDynamicFont() { return Object::IsAlive(LoomText::dynamicFont.Get()); }

    // Drawn where no face of a dynamic font has the character.
    constexpr char16_t kReplacementCharacter = 0xFFFD;

    // Characters meant to draw nothing: the soft hyphen, joiners and marks
    // of direction, invisible operators, variation selectors, the byte-order
    // mark, and the second half of a surrogate pair (the engine's glyphs are
    // 16-bit, so the first half stands for the whole character).
    bool IsInvisible(std::int32_t ch)
    {
        return ch == 0x00AD || ch == 0x034F || ch == 0x061C || (ch >= 0x180B && ch <= 0x180F) ||
               (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2060 && ch <= 0x206F) ||
               (ch >= 0xFE00 && ch <= 0xFE0F) || ch == 0xFEFF || (ch >= 0xDC00 && ch <= 0xDFFF);
    }

    // The record a dynamic font keeps for a character none of its faces
    // has: no advance, and a box of its glyph padding alone about the
    // origin.
    bool HasNoGlyph(const OrvanEngine::CharacterInfo& info)
    {
        // All four conditions together describe a square centred on the origin, for example x -1,
        // y 1, width 2 and height -2. A zero advance alone would not be enough, because combining
        // marks have one too and still draw something.
        const OrvanEngine::Rect& v = info.vert;
        return info.width == 0.0f && v.height == -v.width && v.x * 2.0f == -v.width && v.y * 2.0f == v.width;
    }

    // The glyph that stands for ch: a visible replacement where no installed
    // face has it, so that a user's text never loses a character unseen.
    bool DynamicGlyph(std::int32_t ch, OrvanEngine::CharacterInfo& info)
    {
        // False means the character is not in the font texture at this size and style, so callers
        // request it first. A character without a glyph still gives true, with the replacement's
        // record when that one is in the texture.
        const Ref<OrvanEngine::Font>& font = LoomText::dynamicFont;
        if (!font->GetCharacterInfo(char16_t(ch), &info, LoomText::finalSize, LoomText::fontStyle))
            return false;
        // The lookup leaves the record as it was when the replacement is
        // not in the texture.
        if (ch != kReplacementCharacter && HasNoGlyph(info) && !IsInvisible(ch))
            font->GetCharacterInfo(kReplacementCharacter, &info, LoomText::finalSize, LoomText::fontStyle);
        return true;
    }

    // The bitmap glyph that stands for ch: the space's for the thin space.
    Ref<BitmapGlyph> BitmapGlyphOf(std::int32_t ch)
    {
        Ref<BitmapFontData> data = LoomText::bitmapFont->get_fontData();
        if (data == nullptr)
            return nullptr;
        // Bitmap fonts are asked for the ordinary space here; GlyphWidth and LookupGlyph then
        // halve its advance.
        return data->FindGlyph(ch == kThinSpace ? 32 : ch);
    }

    Vector2 Scaled(Vector2 v, float s) { return Vector2(v.x * s, v.y * s); }

    Color Premultiplied(Color c, float alpha) { return Color(c.r * alpha, c.g * alpha, c.b * alpha, c.a * alpha); }

    // Recognises one code starting at index. On success index moves just past the code and its
    // effect is applied; on failure index and all the states stay as they were. The tests run from
    // the shortest code to the longest, each guarded by a length check, so no test reads past the
    // end. A null colour stack is allowed and means colour codes are skipped over without being
    // stored.
    bool Parse(std::u16string_view text, std::int32_t& index, FastList<Color>* colors, bool premultiply,
               std::int32_t& sub, bool& bold, bool& italic, bool& underline, bool& strike, bool& ignoreColor)
    {
        const std::size_t n = text.size();
        if (index < 0)
            return false;
        const std::size_t i = std::size_t(index);
        if (n < i + 3 || text[i] != u'[')
            return false;
        // In the order of the style tables, so that a table position selects its flag.
        bool* const flags[] = {&bold, &italic, &underline, &strike, &ignoreColor};
        if (text[i + 2] == u']')
        {
            if (text[i + 1] == u'-')
            {
                // The bottom colour stays on the stack, so surplus closing codes cannot empty it.
                // The code is consumed either way.
                if (colors != nullptr && colors->size > 1)
                    --colors->size;
                index += 3;
                return true;
            }
            for (std::size_t k = 0; k < 5; ++k)
            {
                if (text.substr(i, 3) == kOpenStyle[k])
                {
                    *flags[k] = true;
                    index += 3;
                    return true;
                }
            }
        }
        if (n < i + 4)
            return false;
        if (text[i + 3] == u']')
        {
            for (std::size_t k = 0; k < 5; ++k)
            {
                if (text.substr(i, 4) == kCloseStyle[k])
                {
                    *flags[k] = false;
                    index += 4;
                    return true;
                }
            }
            if (LoomText::IsHexDigit(text[i + 1]) && LoomText::IsHexDigit(text[i + 2]))
            {
                // Two hexadecimal digits set the class-wide alpha: "[80]" gives 128 / 255, about
                // 0.502. This happens even for callers that pass no colour stack.
                LoomText::codeAlpha = float(Byte(text, i + 1)) / 255.0f;
                index += 4;
                return true;
            }
        }
        if (n < i + 5)
            return false;
        if (text[i + 4] == u']')
        {
            for (std::size_t k = 0; k < 2; ++k)
            {
                if (text.substr(i, 5) == kScript[k])
                {
                    sub = std::int32_t(k) + 1;
                    index += 5;
                    return true;
                }
            }
        }
        if (n < i + 6)
            return false;
        if (text[i + 5] == u']')
        {
            for (std::size_t k = 0; k < 3; ++k)
            {
                if (text.substr(i, 6) == kCloseScript[k])
                {
                    if (k < 2)
                        sub = 0;
                    index += 6;
                    return true;
                }
            }
        }
        // Tested before the eight-character limit below, because a link code with a short address
        // can be shorter than that.
        if (text.substr(i + 1, 4) == u"url=")
        {
            // The address ends at the first closing bracket. Without one, the whole rest of the
            // text counts as part of the code and disappears with it.
            const std::size_t close = text.find(u']', i + 4);
            index = close == std::u16string_view::npos ? std::int32_t(n) : std::int32_t(close + 1);
            return true;
        }
        if (n < i + 8)
            return false;
        if (text[i + 7] == u']')
        {
            Color c = ColorAt(text, i + 1, false);
            // The digits have not been checked yet, so the colour is encoded again and compared;
            // anything that is not a true colour code is left as text.
            if (!RoundTrips(LoomText::EncodeColor24(c), text.substr(i + 1, 6)))
                return false;
            if (colors != nullptr)
            {
                // A six-digit colour has no alpha of its own and takes over that of the colour on
                // top of the stack, or stays opaque when the stack is empty.
                if (colors->size > 0)
                    c.a = colors->Get(colors->size - 1).a;
                if (premultiply && c.a != 1.0f)
                    c = Premultiplied(c, c.a);
                colors->Add(c);
            }
            index += 8;
            return true;
        }
        // The eight-digit form carries its own alpha, so unlike the shorter one it ignores the
        // colour on top of the stack.
        if (n >= i + 10 && text[i + 9] == u']')
        {
            Color c = ColorAt(text, i + 1, true);
            if (!RoundTrips(LoomText::EncodeColor32(c), text.substr(i + 1, 8)))
                return false;
            if (colors != nullptr)
            {
                if (premultiply && c.a != 1.0f)
                    c = Premultiplied(c, c.a);
                colors->Add(c);
            }
            index += 10;
            return true;
        }
        return false;
    }
}

bool LoomText::ParseCode(StringRef text, std::int32_t& index)
{
    // Throwaway states: this overload serves callers that just need to step over a code. An alpha
    // code still changes codeAlpha.
    std::int32_t sub = 0;
    bool bold = false, italic = false, underline = false, strike = false, ignoreColor = false;
    return Parse(View(text), index, nullptr, false, sub, bold, italic, underline, strike, ignoreColor);
}

bool LoomText::ParseCode(StringRef text, std::int32_t& index, Ref<FastList<Color>> colors, bool premultiply,
                         std::int32_t& sub, bool& bold, bool& italic, bool& underline, bool& strike,
                         bool& ignoreColor)
{
    return Parse(View(text), index, colors.Get(), premultiply, sub, bold, italic, underline, strike, ignoreColor);
}

// Removes every recognised code, so "[b]Hi[/b]" becomes "Hi". Brackets that form no code are kept.
// Text without codes comes back as the same string, which spares an allocation for plain labels.
StringRef LoomText::StripSymbols(StringRef text)
{
    if (text == nullptr)
        return nullptr;
    std::u16string out(View(text));
    bool changed = false;
    std::int32_t sub = 0;
    bool bold = false, italic = false, underline = false, strike = false, ignoreColor = false;
    for (std::size_t i = 0; i < out.size();)
    {
        // Parse moves this past the code, so end - i is the number of characters to erase.
        std::int32_t end = std::int32_t(i);
        if (out[i] == u'[' && Parse(out, end, nullptr, false, sub, bold, italic, underline, strike, ignoreColor))
        {
            // Stay at i: a code that now starts here goes too.
            out.erase(i, std::size_t(end) - i);
            changed = true;
            continue;
        }
        ++i;
    }
    return changed ? Scripting::NewString(std::u16string_view(out)) : text;
}

bool LoomText::IsHexDigit(char16_t ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

// Here index points at the opening bracket, and the digits are read from the two positions after
// it. ParseColor24 and ParseColor32 differ: their offset is that of the first digit. The digits
// must be present, since nothing checks the length.
float LoomText::ParseAlpha(StringRef text, std::int32_t index)
{
    const std::u16string_view v = View(text);
    const std::int32_t value = (LoomMath::HexDigitToInt(v[std::size_t(index) + 1]) << 4) +
                               LoomMath::HexDigitToInt(v[std::size_t(index) + 2]);
    return OrvanEngine::Mathf::Clamp01(float(value) / 255.0f);
}

Color LoomText::ParseColor24(StringRef text, std::int32_t offset) { return ColorAt(View(text), std::size_t(offset), false); }

Color LoomText::ParseColor32(StringRef text, std::int32_t offset) { return ColorAt(View(text), std::size_t(offset), true); }

// The packed colour holds alpha in its lowest byte, so shifting right by eight leaves the three
// colour bytes.
StringRef LoomText::EncodeColor24(Color c) { return LoomMath::ToHex24(LoomMath::ColorToInt(c) >> 8); }

StringRef LoomText::EncodeColor32(Color c) { return LoomMath::ToHex32(LoomMath::ColorToInt(c)); }

StringRef LoomText::EncodeAlpha(float a)
{
    // Clamped after rounding, so values outside 0 to 1 still fit one byte: 0.5 becomes 128, and
    // 1.2 becomes 306 and then 255.
    const std::int32_t value = OrvanEngine::Mathf::Clamp(OrvanEngine::Mathf::RoundToInt(a * 255.0f), 0, 255);
    return LoomMath::ToHex8(value);
}

Ref<LoomText::GlyphQuad> LoomText::GlyphQuad::New()
{
    Ref<GlyphQuad> quad(static_cast<GlyphQuad*>(NewScriptingObject(s_ScriptingClass)));
    quad->Construct();
    return quad;
}

// Derives the sizes the other methods work with, so it must run again after any change to the
// font, size, scale, density, spacing or symbol settings. With requestGlyphs false the baseline
// keeps its previous value, as it does without a dynamic font.
void LoomText::UpdateMetrics(bool requestGlyphs)
{
    // The size in pixels at which dynamic glyphs are rasterised. A font size of 20 at density 0.5
    // gives 40; glyph measures are multiplied by the density later, which brings them back to
    // layout units.
    finalSize = Mathf::RoundToInt(float(fontSize) / pixelDensity);
    finalSpacingX = spacingX * fontScale;
    finalLineHeight = (float(fontSize) + spacingY) * fontScale;
    useSymbols = HasBitmapFont() && bitmapFont->get_hasSymbols() && encoding && symbolStyle != SymbolStyle::None;

    if (!HasDynamicFont() || !requestGlyphs)
        return;
    // Uses finalSize, which is why the sizes above are computed first. A probe whose top lies at 0
    // counts as unusable and leads to the fallback letter.
    dynamicFont->RequestCharactersInTexture(Scripting::NewString(kBaselineProbe), finalSize, fontStyle);
    if (!DynamicGlyph(')', tempChar) || tempChar.get_maxY() == 0)
    {
        dynamicFont->RequestCharactersInTexture(Scripting::NewString(kBaselineFallbackProbe), finalSize, fontStyle);
        if (!DynamicGlyph('A', tempChar))
        {
            baseline = 0.0f;
            return;
        }
    }
    // With a top of 15, a bottom of -5 and a finalSize of 24, the baseline is 15 + (-5 + 24 - 15)
    // * 0.5 = 17. The probe, 20 pixels tall, then has 2 free pixels above and 2 below.
    const float maxY = float(tempChar.get_maxY());
    const float minY = float(tempChar.get_minY());
    // Centres the probe in a line of finalSize pixels.
    baseline = Mathf::Round(maxY + (minY + float(finalSize) - maxY) * 0.5f);
}

// Has to run before any dynamic glyph of the text is looked up, and after UpdateMetrics, whose
// finalSize it requests. Bitmap fonts need no preparation, so without a dynamic font it does
// nothing.
void LoomText::RequestGlyphs(StringRef text)
{
    if (!HasDynamicFont() || text == nullptr)
        return;
    dynamicFont->RequestCharactersInTexture(text, finalSize, fontStyle);
    // The replacement glyph at hand, at this size and style, for characters
    // no face has.
    OrvanEngine::CharacterInfo replacement{};
    if (!dynamicFont->GetCharacterInfo(kReplacementCharacter, &replacement, finalSize, fontStyle))
        dynamicFont->RequestCharactersInTexture(Scripting::NewString(std::u16string_view(&kReplacementCharacter, 1)),
                                                finalSize, fontStyle);
}

Ref<BitmapSymbol> LoomText::SymbolAt(StringRef text, std::int32_t index, std::int32_t textLength)
{
    return HasBitmapFont() ? bitmapFont->MatchSymbol(text, index, textLength) : nullptr;
}

// The horizontal advance of one character in layout units, kerned against the previous code for
// bitmap fonts. Letter spacing is left out and added by the callers. A result of 0 also stands for
// a missing glyph, and the callers skip such characters without adding spacing. For dynamic fonts
// the lookup overwrites the shared tempChar.
float LoomText::GlyphWidth(std::int32_t ch, std::int32_t previous)
{
    if (HasBitmapFont())
    {
        Ref<BitmapGlyph> glyph = BitmapGlyphOf(ch);
        if (glyph == nullptr)
            return 0.0f;
        std::int32_t advance = glyph->advance;
        // Whole pixels are halved, rounding down: a space of 7 gives a thin space of 3. The
        // kerning is added afterwards and is not halved.
        if (ch == kThinSpace)
            advance >>= 1;
        if (previous != 0)
            advance += glyph->GetKerning(previous);
        return float(advance) * fontScale;
    }
    // Dynamic glyphs were rasterised at finalSize, hence the extra factor of pixelDensity that the
    // bitmap branch does not have.
    if (HasDynamicFont() && DynamicGlyph(ch, tempChar))
        return float(tempChar.get_advance()) * fontScale * pixelDensity;
    return 0.0f;
}

// Fills and returns one shared quad, so its contents hold until the next call; a caller that needs
// them longer must copy them. Null means that the font has no glyph to draw. The corners pair up
// as uv0 with (pos0.x, pos0.y), uv1 with (pos0.x, pos1.y), uv2 with (pos1.x, pos1.y) and uv3 with
// (pos1.x, pos0.y).
Ref<LoomText::GlyphQuad> LoomText::LookupGlyph(std::int32_t ch, std::int32_t previous)
{
    if (glyphScratch == nullptr)
        glyphScratch = GlyphQuad::New();
    GlyphQuad& q = *glyphScratch;
    if (HasBitmapFont())
    {
        Ref<BitmapGlyph> glyph = BitmapGlyphOf(ch);
        if (glyph == nullptr)
            return nullptr;
        const std::int32_t kern = previous != 0 ? glyph->GetKerning(previous) : 0;
        // Kerning moves the quad itself and is counted again in the advance, so the following
        // characters move along with it.
        q.pos0.x = float(kern + glyph->offsetX);
        q.pos1.x = q.pos0.x + float(glyph->width);
        q.pos1.y = float(-glyph->offsetY);
        // Here pos0.y is the lower edge: an offsetY of 3 and a height of 10 give pos1.y -3 and
        // pos0.y -13. The dynamic branch puts the upper edge in pos0.y, and its texture corners
        // are ordered to match.
        q.pos0.y = float(-glyph->offsetY - glyph->height);
        // Bitmap texture corners are left in font image pixels, not in the 0 to 1 range that the
        // dynamic branch gets from the engine.
        q.uv0 = Vector2(float(glyph->x), float(glyph->y + glyph->height));
        q.uv1 = Vector2(float(glyph->x), float(glyph->y));
        q.uv2 = Vector2(float(glyph->x + glyph->width), float(glyph->y));
        q.uv3 = Vector2(float(glyph->x + glyph->width), float(glyph->y + glyph->height));
        q.advance = float(kern + (ch == kThinSpace ? glyph->advance >> 1 : glyph->advance));
        q.channel = glyph->channel;
        if (fontScale != 1.0f)
        {
            q.pos0 = Scaled(q.pos0, fontScale);
            q.pos1 = Scaled(q.pos1, fontScale);
            q.advance *= fontScale;
        }
        return glyphScratch;
    }
    if (!HasDynamicFont() || !DynamicGlyph(ch, tempChar))
        return nullptr;
    // Engine glyphs have no kerning here.
    q.pos0 = Vector2(Mathf::Round(float(tempChar.get_minX())), Mathf::Round(float(tempChar.get_maxY()) - baseline));
    q.pos1 = Vector2(Mathf::Round(float(tempChar.get_maxX())), Mathf::Round(float(tempChar.get_minY()) - baseline));
    q.uv0 = tempChar.get_uvTopLeft();
    q.uv1 = tempChar.get_uvBottomLeft();
    q.uv2 = tempChar.get_uvBottomRight();
    q.uv3 = tempChar.get_uvTopRight();
    q.advance = float(tempChar.get_advance());
    q.channel = 0;
    // Only positions and advance are scaled; the texture corners address the same image at any
    // size.
    const float s = fontScale * pixelDensity;
    if (s != 1.0f)
    {
        q.pos0 = Scaled(q.pos0, s);
        q.pos1 = Scaled(q.pos1, s);
        q.advance *= s;
    }
    return glyphScratch;
}

// The size of the text when broken at regionWidth, character by character and without regard to
// words. The height counts whole lines, so a line break at the very end adds one more. Codes are
// stripped first when encoding is on, and text is replaced before the view is taken, so symbol
// lookups and character positions refer to the same string.
Vector2 LoomText::MeasureText(StringRef text)
{
    if (text == nullptr || text->GetLength() == 0)
        return Vector2(0.0f, 0.0f);
    if (encoding)
        text = StripSymbols(text);
    RequestGlyphs(text);

    const std::u16string_view chars = View(text);
    const std::int32_t length = std::int32_t(chars.size());
    float x = 0.0f;
    float y = 0.0f;
    float maxX = 0.0f;
    std::int32_t previous = 0;
    for (std::int32_t i = 0; i < length; ++i)
    {
        const std::int32_t c = chars[std::size_t(i)];
        if (c == kLineBreak)
        {
            maxX = std::max(maxX, x);
            x = 0.0f;
            y += finalLineHeight;
            continue;
        }
        // Control characters take no room and do not count as the previous character for kerning.
        if (c < 32)
            continue;
        Ref<BitmapSymbol> symbol = useSymbols ? SymbolAt(text, i, length) : nullptr;
        float w;
        if (symbol != nullptr)
        {
            w = finalSpacingX + float(symbol->get_advance()) * fontScale;
            // The loop adds the last step itself. A sprite breaks the kerning chain, so the next
            // character starts without a previous one.
            i += symbol->get_length() - 1;
            previous = 0;
        }
        else
        {
            w = GlyphWidth(c, previous);
            if (w == 0.0f)
                continue;
            w += finalSpacingX;
            previous = c;
        }
        // Text that was not wrapped before wraps here per character.
        if (Mathf::RoundToInt(x + w) > regionWidth)
        {
            // The widest line is remembered without the spacing that follows its last character.
            // With a region of 100, x at 95 and a character of 10, the line closes and the
            // character opens the next one at x 10.
            if (x > maxX)
                maxX = x - finalSpacingX;
            x = w;
            y += finalLineHeight;
        }
        else
            x += w;
    }
    const float width = x > maxX ? x - finalSpacingX : maxX;
    return Vector2(width, y + finalLineHeight);
}

// Tells how many leading entries to drop so that the end of the text fits on one line of
// regionWidth. The widths are gathered from front to back, because kerning depends on the previous
// character, and then used up from the back.
std::int32_t LoomText::OffsetToFit(StringRef text)
{
    if (text == nullptr || text->GetLength() == 0 || regionWidth < 1)
        return 0;
    RequestGlyphs(text);
    if (widthList == nullptr)
        widthList = FastList<float>::New();

    const std::u16string_view chars = View(text);
    const std::int32_t length = std::int32_t(chars.size());
    std::int32_t previous = 0;
    for (std::int32_t i = 0; i < length; ++i)
    {
        Ref<BitmapSymbol> symbol = useSymbols ? SymbolAt(text, i, length) : nullptr;
        if (symbol != nullptr)
        {
            widthList->Add(finalSpacingX + float(symbol->get_advance()) * fontScale);
            // One entry per character of the sequence.
            for (std::int32_t extra = 1; extra < symbol->get_length(); ++extra)
                widthList->Add(0.0f);
            i += symbol->get_length() - 1;
            previous = 0;
            continue;
        }
        const std::int32_t c = chars[std::size_t(i)];
        const float w = GlyphWidth(c, previous);
        if (w != 0.0f)
            widthList->Add(finalSpacingX + w);
        previous = c;
    }

    // Five characters of 10 in a region of 35 leave 25, 15, 5 and then -5 with k at 1. The fourth
    // from the end crossed the edge, so k becomes 2 and the last three stay. A remainder of
    // exactly 0 drops nothing more.
    float remaining = float(regionWidth);
    std::int32_t k = widthList->size;
    while (k > 0 && remaining > 0.0f)
        remaining -= widthList->Get(--k);
    // The list is kept between calls for reuse, so it has to be emptied here or the next text
    // would start with old widths.
    widthList->Clear();
    // The character that crossed the edge is dropped.
    if (remaining < 0.0f)
        ++k;
    return k;
}

StringRef LoomText::EndThatFits(StringRef text)
{
    const std::int32_t offset = OffsetToFit(text);
    if (offset == 0)
        return text;
    // Limited to the text length, since taking a substring from beyond the end would throw.
    return Scripting::NewString(View(text).substr(std::size_t(std::min(offset, text->GetLength()))));
}

// Turns the space that ended the last word into the line break, so no invisible space hangs at the
// line's end; otherwise a break is added. A builder holding just one character always gets an
// added break.
void LoomText::EndLine(std::u16string& builder)
{
    if (builder.size() >= 2 && IsSpace(builder.back()))
        builder.back() = kLineBreak;
    else
        builder.push_back(kLineBreak);
}

// Used when the character count matters: it swaps a space for a break but inserts nothing, so a
// line that ends without a space gets no break.
void LoomText::ReplaceTrailingSpace(std::u16string& builder)
{
    if (builder.size() >= 2 && IsSpace(builder.back()))
        builder.back() = kLineBreak;
}

// Copies text into finalText with line breaks placed so that lines stay within regionWidth. Whole
// words move to the next line where possible, and codes are copied but take no width. The result
// is false when text had to be left out or a word was split, though stopping at a line break on
// the last line allowed by maxLines still counts as fitting. Metrics must be up to date: a line
// height below 1 gives an empty text and false.
bool LoomText::WrapToRegion(StringRef text, StringRef* finalText, bool keepCharCount)
{
    if (regionWidth < 1 || regionHeight < 1 || finalLineHeight < 1.0f)
    {
        *finalText = Scripting::NewString("");
        return false;
    }
    const float height =
        maxLines > 0 ? std::min(float(regionHeight), finalLineHeight * float(maxLines)) : float(regionHeight);
    std::int32_t maxLineCount = maxLines > 0 ? maxLines : 1000000;
    // The smaller of the line limit and what the height allows: a height of 50 with lines of 20
    // gives 2.5, so 2 lines, even if maxLines is 5. The added 0.01 keeps a quotient such as 2.999
    // from losing a line to rounding.
    maxLineCount = Mathf::FloorToInt(std::min(float(maxLineCount), height / finalLineHeight) + 0.01f);
    if (maxLineCount == 0)
    {
        *finalText = Scripting::NewString("");
        return false;
    }
    if (text == nullptr || text->GetLength() == 0)
        text = Scripting::NewString(kEmptyPlaceholder);
    RequestGlyphs(text);

    const std::u16string_view chars = View(text);
    const std::int32_t length = std::int32_t(chars.size());
    std::u16string builder;
    float remaining = float(regionWidth);
    // Everything before start is already in the builder; start to offset is the word still being
    // measured. The flag lineIsEmpty says whether a finished word has been copied to the current
    // line.
    std::int32_t start = 0;
    std::int32_t offset = 0;
    std::int32_t lineCount = 1;
    std::int32_t previous = 0;
    bool lineIsEmpty = true;
    bool fits = true;
    // From the first character at U+3000 on, where the CJK blocks begin,
    // lines break between any two characters.
    bool eastern = false;
    const auto append = [&](std::int32_t from, std::int32_t count) {
        if (count > 0)
            builder.append(chars.substr(std::size_t(from), std::size_t(count)));
    };
    const auto endLine = [&] {
        if (keepCharCount)
            ReplaceTrailingSpace(builder);
        else
            EndLine(builder);
    };

    for (; offset < length; ++offset)
    {
        const std::int32_t c = chars[std::size_t(offset)];
        if (c >= 12288)
            eastern = true;

        if (c == kLineBreak)
        {
            // No room for another line: the text up to here is copied after the loop, and the rest
            // is left out.
            if (lineCount == maxLineCount)
                break;
            remaining = float(regionWidth);
            // The count includes the break itself, so the author's own line breaks are kept as
            // they are.
            if (start < offset)
                append(start, offset - start + 1);
            else
                builder.push_back(kLineBreak);
            lineIsEmpty = true;
            ++lineCount;
            start = offset + 1;
            previous = 0;
            continue;
        }

        if (encoding)
        {
            // Works on a copy, so offset moves only when a code was found. start stays put, and
            // the code is therefore copied together with the word around it.
            std::int32_t end = offset;
            if (ParseCode(text, end))
            {
                // The code stays in the text but takes no room.
                offset = end - 1;
                continue;
            }
        }

        Ref<BitmapSymbol> symbol = useSymbols ? SymbolAt(text, offset, length) : nullptr;
        float w;
        if (symbol != nullptr)
            w = finalSpacingX + float(symbol->get_advance()) * fontScale;
        else
        {
            w = GlyphWidth(c, previous);
            if (w == 0.0f)
                continue;
            w += finalSpacingX;
        }
        remaining -= w;

        // The end of a word.
        if (IsSpace(c) && !eastern && start < offset)
        {
            // The word is copied with its space. On the last line the space is left off when no
            // room remains, as it could only stick out.
            std::int32_t count = offset - start + 1;
            if (lineCount == maxLineCount && remaining <= 0.0f)
                --count;
            append(start, count);
            lineIsEmpty = false;
            start = offset + 1;
        }

        bool lineEnded = false;
        // Rounding tolerates an overrun of less than half a pixel, so accumulated fractions do not
        // force a break.
        if (Mathf::RoundToInt(remaining) < 0)
        {
            // With a region of 50 and characters of 10, "abc def" overflows at the e. The space
            // after "abc" becomes the break and measuring resumes at the d. Since lineIsEmpty is
            // now set, the same word cannot be sent back twice, which keeps the loop finite.
            if (!lineIsEmpty && lineCount != maxLineCount)
            {
                // The word moves to a new line and is measured again there.
                endLine();
                ++lineCount;
                lineIsEmpty = true;
                remaining = float(regionWidth);
                previous = 0;
                // One before the word, because the loop's own increment follows.
                offset = start - 1;
                continue;
            }
            // The word alone is wider than the line, or this is the last
            // line: it breaks here.
            append(start, offset - start);
            // Splitting a word makes the result false; a break at a space or in eastern text is
            // ordinary.
            if (!IsSpace(c) && !eastern)
                fits = false;
            // The count goes up even on the last line, which puts it past the limit and makes the
            // final test report that text was left out. Setting start to offset leaves nothing to
            // copy after the loop.
            if (lineCount++ == maxLineCount)
            {
                start = offset;
                break;
            }
            endLine();
            lineIsEmpty = true;
            previous = 0;
            lineEnded = true;
            if (IsSpace(c))
            {
                // The space that crossed the edge is swallowed by the break. Any other character
                // opens the new line, so its width is already taken off below.
                start = offset + 1;
                remaining = float(regionWidth);
            }
            else
            {
                start = offset;
                remaining = float(regionWidth) - w;
            }
        }

        if (symbol != nullptr)
        {
            // Jumps over the rest of the symbol's sequence, which is copied with its word as plain
            // characters.
            offset += symbol->get_length() - 1;
            previous = 0;
        }
        else if (!lineEnded)
            previous = c;
    }

    // Copies the unfinished last word, with the end limited to the text length.
    if (start < offset)
        append(start, std::min(offset, length) - start);
    *finalText = Scripting::NewString(std::u16string_view(builder));
    // When the loop stopped early, lineCount must still be within both limits. With maxLines at 0
    // that cannot hold, so any text left out makes the result false.
    return fits && (offset == length || lineCount <= std::min(maxLines, maxLineCount));
}

// Puts the class-wide state back to its defaults and lets go of the fonts and scratch objects. The
// derived sizes become 0, so UpdateMetrics has to run before text is measured or wrapped again.
void LoomText::ResetStatics()
{
    bitmapFont = nullptr;
    dynamicFont = nullptr;
    glyphScratch = nullptr;
    fontSize = 16;
    fontScale = 1.0f;
    pixelDensity = 1.0f;
    fontStyle = OrvanEngine::FontStyle::Normal;
    alignment = Alignment::Left;
    tint = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Large enough to act as no limit until a caller sets a real region.
    rectWidth = rectHeight = regionWidth = regionHeight = 1000000;
    maxLines = 0;
    gradient = false;
    gradientBottom = gradientTop = Color(1.0f, 1.0f, 1.0f, 1.0f);
    encoding = false;
    spacingX = spacingY = 0.0f;
    premultiply = false;
    symbolStyle = SymbolStyle::None;
    finalSize = 0;
    finalSpacingX = finalLineHeight = baseline = 0.0f;
    useSymbols = false;
    codeAlpha = 1.0f;
    colorStack = nullptr;
    widthList = nullptr;
    tempChar = OrvanEngine::CharacterInfo{};
}

void RegisterLoomTextClasses(ScriptingImagePtr image)
{
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
    constexpr std::uint32_t kPrivate = kFieldAttributePrivate;
    using T = LoomText;
    Scripting::ClassBuilder<T> builder(image, "", "LoomText", GetScriptingCorlibClasses().m_Object);
    // Abstract and sealed together are how the runtime's metadata describes a static class.
    builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, bitmapFont);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, dynamicFont);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, glyphScratch);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, fontSize);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, fontScale);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, pixelDensity);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, fontStyle);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, alignment);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, tint);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, rectWidth);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, rectHeight);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, regionWidth);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, regionHeight);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, maxLines);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, gradient);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, gradientBottom);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, gradientTop);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, encoding);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, spacingX);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, spacingY);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, premultiply);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, symbolStyle);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, finalSize);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, finalSpacingX);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, finalLineHeight);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, baseline);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, useSymbols);
    builder.StaticField("codeAlpha", &T::codeAlpha, kPrivate);
    builder.StaticField("colorStack", &T::colorStack, kPrivate);
    builder.StaticField("widthList", &T::widthList, kPrivate);
    builder.StaticField("tempChar", &T::tempChar, kPrivate);
    // Overloaded methods are registered by hand, with a cast choosing the signature.
    builder.Method<static_cast<void (*)()>(&T::UpdateMetrics)>("UpdateMetrics", kStatic);
    builder.Method<static_cast<void (*)(bool)>(&T::UpdateMetrics)>("UpdateMetrics", kStatic);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, RequestGlyphs);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, SymbolAt);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, GlyphWidth);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, LookupGlyph);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, MeasureText);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, OffsetToFit);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, EndThatFits);
    builder.Method<static_cast<bool (*)(StringRef, StringRef*)>(&T::WrapToRegion)>("WrapToRegion", kStatic);
    builder.Method<static_cast<bool (*)(StringRef, StringRef*, bool)>(&T::WrapToRegion)>("WrapToRegion", kStatic);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, PrintGlyphs);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, AlignLine);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, PrintCharacterStops);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, PrintCharacterBoxes);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, ExactCharacterIndex);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, NearestCharacterIndex);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, PrintCaretAndHighlight);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, StripSymbols);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, IsSpace);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, IsHexDigit);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, ParseAlpha);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, ParseColor);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, ParseColor24);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, ParseColor32);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, EncodeColor);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, EncodeColor24);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, EncodeColor32);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, EncodeAlpha);
    // Registered before the enums and the quad class, because they are nested in it and need its
    // class pointer.
    const ScriptingClassPtr loomText = builder.Register();
    Scripting::RegisterEnum<T::Alignment>(image, "", "Alignment", loomText);
    Scripting::RegisterEnum<T::SymbolStyle>(image, "", "SymbolStyle", loomText);

    using Q = T::GlyphQuad;
    Scripting::ClassBuilder<Q> quad(image, "", "GlyphQuad", GetScriptingCorlibClasses().m_Object);
    quad.DeclaringType(loomText);
    quad.Method<&Q::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
    ORVAN_SCRIPTING_FIELD(quad, pos0);
    ORVAN_SCRIPTING_FIELD(quad, pos1);
    ORVAN_SCRIPTING_FIELD(quad, uv0);
    ORVAN_SCRIPTING_FIELD(quad, uv1);
    ORVAN_SCRIPTING_FIELD(quad, uv2);
    ORVAN_SCRIPTING_FIELD(quad, uv3);
    ORVAN_SCRIPTING_FIELD(quad, advance);
    ORVAN_SCRIPTING_FIELD(quad, channel);
    quad.Register();
}
