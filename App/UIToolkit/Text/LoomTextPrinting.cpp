// LoomText's printing half: glyph quads with their markup, line alignment,
// and the invisible geometry text editing and hit tests work on.

#include "App/UIToolkit/Text/LoomText.h"

#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <algorithm>
#include <cmath>
#include <string_view>

using OrvanEngine::Color;
using OrvanEngine::Color32;
using OrvanEngine::Mathf;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    constexpr char16_t kLineBreak = 10;
    constexpr std::int32_t kUnderscore = 95;
    constexpr std::int32_t kHyphen = 45;
    // Same placeholder as wrapping uses, so an empty text still has a line.
    constexpr char kEmptyPlaceholder[] = " ";

    // The view borrows the managed string's own characters, so it must not outlive the reference
    // it came from. A null string gives an empty view, and the length counts UTF-16 units, not
    // whole characters.
    std::u16string_view View(const StringRef& s)
    {
        return s == nullptr ? std::u16string_view() : std::u16string_view(s->GetChars(), std::size_t(s->GetLength()));
    }

    bool HasBitmapFont() { return OrvanEngine::Object::IsAlive(LoomText::bitmapFont.Get()); }

    // Automatic counts as aligning here too, but AlignLine has no case for it and moves nothing,
    // so such text stays at the left.
    bool Aligns() { return LoomText::alignment != LoomText::Alignment::Left; }

    // Copy of the shared glyph record: the dash lookup overwrites it.
    struct Glyph
    {
        Vector2 pos0, pos1, uv0, uv1, uv2, uv3;
        float advance;
        std::int32_t channel;
    };

    // The initialisers go by position, so their order has to follow the order of Glyph's members.
    Glyph Copy(const LoomText::GlyphQuad& q) { return {q.pos0, q.pos1, q.uv0, q.uv1, q.uv2, q.uv3, q.advance, q.channel}; }

    // Corners run bottom-left, top-left, top-right, bottom-right. Texture coordinates and colours
    // are appended in the same order, and AlignLine's justified case relies on it to find a quad's
    // left and right edges.
    void AddQuad(FastList<Vector3>& v, float x0, float y0, float x1, float y1)
    {
        v.Add(Vector3(x0, y0, 0.0f));
        v.Add(Vector3(x0, y1, 0.0f));
        v.Add(Vector3(x1, y1, 0.0f));
        v.Add(Vector3(x1, y0, 0.0f));
    }

    template <class T>
    void AddTimes(FastList<T>& list, T value, std::int32_t count)
    {
        for (std::int32_t k = 0; k < count; ++k)
            list.Add(value);
    }

    // The placeholder gives the loops one character to walk, so an empty or null text still yields
    // a position on the first line.
    StringRef OrPlaceholder(StringRef text)
    {
        return text == nullptr || text->GetLength() == 0 ? Scripting::NewString(kEmptyPlaceholder) : text;
    }
}

// Makes one pass with a pen: x runs right, y counts downward and is subtracted when corners are
// stored. A printed quad appends four entries to verts and, where given, four to uvs and four to
// cols, so the lists stay in step; a new branch that adds geometry must do the same. UpdateMetrics
// has to run first, as finalSize, finalSpacingX, finalLineHeight and useSymbols are read here.
void LoomText::PrintGlyphs(StringRef text, Ref<FastList<Vector3>> verts, Ref<FastList<Vector2>> uvs,
                           Ref<FastList<Color32>> cols)
{
    if (text == nullptr || text->GetLength() == 0)
        return;
    FastList<Vector3>& v = *verts;
    std::int32_t lineStart = v.size;
    // Rasterising the whole text up front means the glyphs are there before the loop looks them up
    // one by one.
    RequestGlyphs(text);
    if (colorStack == nullptr)
        colorStack = FastList<Color>::New();
    // White is the base entry: multiplied by the tint it leaves the tint as it is, and it gives
    // the stack a top to read once a code has been parsed. The stack and codeAlpha are class-wide,
    // so both are set up anew for this text, and the exits below clear the stack again.
    colorStack->Add(Color(1.0f, 1.0f, 1.0f, 1.0f));
    codeAlpha = 1.0f;

    Color gb = Color::op_Multiply(tint, gradientBottom);
    Color gt = Color::op_Multiply(tint, gradientTop);
    Color32 uc = Color32::op_Implicit(tint);

    const bool bitmap = HasBitmapFont();
    OrvanEngine::Rect r{};
    float invX = 0.0f;
    float invY = 0.0f;
    if (bitmap)
    {
        r = bitmapFont->get_uvRect();
        invX = r.width / float(bitmapFont->get_texWidth());
        invY = r.height / float(bitmapFont->get_texHeight());
    }
    const float sizePD = float(finalSize) * pixelDensity;
    // Bitmap glyphs come in texels counted from the top left of the font's image, and this maps
    // them into the font's rectangle in the texture. With xMin 0.25, width 0.5 and a 256 texel
    // wide image, texel 64 becomes 0.25 + 0.5 * 64 / 256 = 0.375. y is taken down from yMax
    // because texture coordinates grow upward. Engine font glyphs keep the coordinates LookupGlyph
    // gave them.
    const auto toUv = [&](Vector2& uv0, Vector2& uv2) {
        if (!bitmap)
            return;
        uv0.x = r.get_xMin() + invX * uv0.x;
        uv2.x = r.get_xMin() + invX * uv2.x;
        uv0.y = r.get_yMax() - invY * uv0.y;
        uv2.y = r.get_yMax() - invY * uv2.y;
    };
    // posY is measured from the top of the glyph's own line, so the gradient starts afresh on a
    // new line. At 0 the result is the top colour and one font size lower the bottom colour; with
    // finalSize 20, density 1 and scale 1, a corner at -5 gives (20 - 5) / 20 = 0.75.
    const auto gradientAt = [&](float posY) {
        return Color::Lerp(gb, gt, (sizePD + posY / fontScale) / sizePD);
    };

    const std::u16string_view chars = View(text);
    const std::int32_t length = std::int32_t(chars.size());
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t previous = 0;
    std::int32_t sub = 0;
    bool bold = false, italic = false, underline = false, strike = false, ignoreColor = false;

    // False when not even an empty line holds the character: printing ends.
    const auto wrap = [&]() {
        if (x == 0.0f)
            return false;
        if (Aligns() && lineStart < v.size)
        {
            // The pen has already stepped past the last glyph's spacing, which is not part of the
            // printed width. Moving lineStart on afterwards keeps the finished line from being
            // shifted again with the next one.
            AlignLine(verts, lineStart, x - finalSpacingX);
            lineStart = v.size;
        }
        return true;
    };

    for (std::int32_t i = 0; i < length; ++i)
    {
        std::int32_t c = chars[std::size_t(i)];
        if (c == kLineBreak)
        {
            if (Aligns())
            {
                AlignLine(verts, lineStart, x - finalSpacingX);
                lineStart = v.size;
            }
            x = 0.0f;
            y += finalLineHeight;
            previous = 0;
            continue;
        }
        if (c < 32)
        {
            previous = c;
            continue;
        }
        if (encoding)
        {
            // ParseCode works on a copy of the index, so text that only looks like a code falls
            // through and is printed from i.
            std::int32_t end = i;
            if (ParseCode(text, end, colorStack, premultiply, sub, bold, italic, underline, strike, ignoreColor))
            {
                const Color top = colorStack->Get(colorStack->size - 1);
                Color fc;
                // With ignoreColor the code's colour replaces the tint's red, green and blue, but
                // the tint's alpha still counts, so a faded label fades its coloured words too.
                // With tint alpha 0.5, code alpha 0.5 and an opaque stack colour, the result is
                // 0.25 in both branches.
                if (ignoreColor)
                {
                    fc = top;
                    fc.a *= codeAlpha * tint.a;
                }
                else
                {
                    fc = Color::op_Multiply(tint, top);
                    fc.a *= codeAlpha;
                }
                uc = Color32::op_Implicit(fc);
                float a = fc.a;
                for (std::int32_t k = colorStack->size - 3; k >= 0; --k)
                    a *= colorStack->Get(k).a;
                if (gradient)
                {
                    gb = Color::op_Multiply(gradientBottom, Color(fc.r, fc.g, fc.b, a));
                    gt = Color::op_Multiply(gradientTop, Color(fc.r, fc.g, fc.b, a));
                }
                // One less than the end of the code, because the loop adds one. The same holds for
                // the step over a symbol's remaining characters.
                i = end - 1;
                continue;
            }
        }

        Ref<BitmapSymbol> symbol = useSymbols ? SymbolAt(text, i, length) : nullptr;
        if (symbol != nullptr)
        {
            const float s = fontScale;
            float x0 = x + float(symbol->get_offsetX()) * s;
            float x1 = x0 + float(symbol->get_width()) * s;
            // The symbol's offset is measured down from the line top. With y 20, offset 3, height
            // 16 and scale 1, the top lies at -23 and the bottom at -39.
            float y1 = -(y + float(symbol->get_offsetY()) * s);
            float y0 = y1 - float(symbol->get_height()) * s;
            if (Mathf::RoundToInt(x + float(symbol->get_advance()) * s) > regionWidth)
            {
                if (!wrap())
                {
                    colorStack->Clear();
                    return;
                }
                // The corners were computed for the old line, so they are moved back by the old
                // pen position and down one line. This has to happen before x is set to 0.
                x0 -= x;
                x1 -= x;
                y0 -= finalLineHeight;
                y1 -= finalLineHeight;
                x = 0.0f;
                y += finalLineHeight;
            }
            AddQuad(v, x0, y0, x1, y1);
            x += finalSpacingX + float(symbol->get_advance()) * s;
            i += symbol->get_length() - 1;
            previous = 0;
            if (uvs != nullptr)
            {
                const OrvanEngine::Rect u = symbol->get_uvRect();
                uvs->Add(Vector2(u.get_xMin(), u.get_yMin()));
                uvs->Add(Vector2(u.get_xMin(), u.get_yMax()));
                uvs->Add(Vector2(u.get_xMax(), u.get_yMax()));
                uvs->Add(Vector2(u.get_xMax(), u.get_yMin()));
            }
            // Unless the style is Colored, the symbol keeps its own colours and takes only the
            // alpha from the text, so it fades together with the words around it.
            if (cols != nullptr)
                AddTimes(*cols, symbolStyle == SymbolStyle::Colored ? uc : Color32(255, 255, 255, uc.a), 4);
            continue;
        }

        Ref<GlyphQuad> found = LookupGlyph(c, previous);
        // A character without a glyph leaves previous alone, so the next one is kerned against the
        // last character that was found.
        if (found == nullptr)
            continue;
        Glyph g = Copy(*found);
        previous = c;

        // Scaling is done about the line top, which by itself raises the glyph. With size 20,
        // scale 1 and a bottom edge at -16, the edge moves to -12; superscript then adds 1 and
        // ends at -11, while subscript takes off 8 and ends at -20.
        if (sub != 0)
        {
            g.pos0 = Vector2(g.pos0.x * 0.75f, g.pos0.y * 0.75f);
            g.pos1 = Vector2(g.pos1.x * 0.75f, g.pos1.y * 0.75f);
            const float shift = sub == 1 ? -fontScale * float(fontSize) * 0.4f : fontScale * float(fontSize) * 0.05f;
            g.pos0.y += shift;
            g.pos1.y += shift;
        }
        float x0 = g.pos0.x + x;
        float y0 = g.pos0.y - y;
        float x1 = g.pos1.x + x;
        float y1 = g.pos1.y - y;

        float w = g.advance;
        // Negative spacing pulls the next glyph in and so helps this one to fit, while positive
        // spacing is left out of the test. At x 90 in a region of 100, an advance of 10 still fits
        // with a spacing of 2, although the pen then moves to 102.
        if (finalSpacingX < 0.0f)
            w += finalSpacingX;
        if (Mathf::RoundToInt(x + w) > regionWidth)
        {
            if (!wrap())
            {
                colorStack->Clear();
                return;
            }
            x0 -= x;
            x1 -= x;
            y0 -= finalLineHeight;
            y1 -= finalLineHeight;
            x = 0.0f;
            y += finalLineHeight;
        }

        // An underlined or struck space has to get past the space test below, which would skip it
        // and leave a gap in the line. Changing c does only that: the quad still comes from g, and
        // previous already holds the space.
        if (IsSpace(c))
        {
            if (underline)
                c = kUnderscore;
            else if (strike)
                c = kHyphen;
        }
        // Taken after a possible wrap, so it lies on the line the glyph really ends up on. The
        // dash runs from here to the new pen position, spacing included, so the dashes of
        // neighbouring glyphs meet without a gap.
        const float startX = x;
        x += sub != 0 ? (finalSpacingX + g.advance) * 0.75f : finalSpacingX + g.advance;
        if (IsSpace(c))
            continue;

        const std::int32_t copies = bold ? 4 : 1;
        if (uvs != nullptr)
        {
            if (bitmap)
            {
                toUv(g.uv0, g.uv2);
                // Only two opposite corners were converted, and the other two are put together
                // from them.
                g.uv1 = Vector2(g.uv0.x, g.uv2.y);
                g.uv3 = Vector2(g.uv2.x, g.uv0.y);
            }
            for (std::int32_t k = 0; k < copies; ++k)
            {
                uvs->Add(g.uv0);
                uvs->Add(g.uv1);
                uvs->Add(g.uv2);
                uvs->Add(g.uv3);
            }
        }
        if (cols != nullptr)
        {
            // Channel values 1, 2, 4 and 8 mean that the glyph sits in a single colour channel of
            // the texture; 0 and 15 take the plain colour.
            if (g.channel == 0 || g.channel == 15)
            {
                if (gradient)
                {
                    const Color32 c0 = Color32::op_Implicit(gradientAt(g.pos0.y));
                    const Color32 c1 = Color32::op_Implicit(gradientAt(g.pos1.y));
                    for (std::int32_t k = 0; k < copies; ++k)
                    {
                        cols->Add(c0);
                        cols->Add(c1);
                        cols->Add(c1);
                        cols->Add(c0);
                    }
                }
                else
                    AddTimes(*cols, uc, 4 * copies);
            }
            else
            {
                // The vertex colour carries both the text colour and the channel choice. Halving
                // to 0.49 keeps the other channels below one half, and adding 0.51 lifts the
                // chosen one above it: a full 1.0 becomes 1.0 in the chosen channel and 0.49 in
                // the others.
                Color k = Color::op_Multiply(Color32::op_Implicit(uc), 0.49f);
                switch (g.channel)
                {
                case 1: k.b += 0.51f; break;
                case 2: k.g += 0.51f; break;
                case 4: k.r += 0.51f; break;
                case 8: k.a += 0.51f; break;
                default: break;
                }
                AddTimes(*cols, Color32::op_Implicit(k), 4 * copies);
            }
        }

        // A tenth of the glyph's height leans its top to the right.
        const float slant = italic ? float(fontSize) * 0.1f * ((y1 - y0) / float(fontSize)) : 0.0f;
        if (!bold)
        {
            v.Add(Vector3(x0 - slant, y0, 0.0f));
            v.Add(Vector3(x0 + slant, y1, 0.0f));
            v.Add(Vector3(x1 + slant, y1, 0.0f));
            v.Add(Vector3(x1 - slant, y0, 0.0f));
        }
        else
        {
            for (std::int32_t k = 0; k < 4; ++k)
            {
                const float a = boldOffsets[2 * k];
                const float b = boldOffsets[2 * k + 1];
                v.Add(Vector3(x0 + a - slant, y0 + b, 0.0f));
                v.Add(Vector3(x0 + a + slant, y1 + b, 0.0f));
                v.Add(Vector3(x1 + a + slant, y1 + b, 0.0f));
                v.Add(Vector3(x1 + a - slant, y0 + b, 0.0f));
            }
        }

        if (!underline && !strike)
            continue;
        Ref<GlyphQuad> foundDash = LookupGlyph(strike ? kHyphen : kUnderscore, previous);
        if (foundDash == nullptr)
            continue;
        Glyph d = Copy(*foundDash);
        if (uvs != nullptr)
        {
            toUv(d.uv0, d.uv2);
            // The middle column of the dash is a solid line of its colour.
            const float cx = (d.uv0.x + d.uv2.x) * 0.5f;
            for (std::int32_t k = 0; k < copies; ++k)
            {
                uvs->Add(Vector2(cx, d.uv0.y));
                uvs->Add(Vector2(cx, d.uv2.y));
                uvs->Add(Vector2(cx, d.uv2.y));
                uvs->Add(Vector2(cx, d.uv0.y));
            }
        }
        const float dy0 = d.pos0.y - y;
        const float dy1 = d.pos1.y - y;
        if (!bold)
            AddQuad(v, startX, dy0, x, dy1);
        else
        {
            for (std::int32_t k = 0; k < 4; ++k)
            {
                const float a = boldOffsets[2 * k];
                const float b = boldOffsets[2 * k + 1];
                AddQuad(v, startX + a, dy0 + b, x + a, dy1 + b);
            }
        }
        if (cols != nullptr)
        {
            if (gradient)
            {
                const Color32 c0 = Color32::op_Implicit(gradientAt(d.pos0.y));
                const Color32 c1 = Color32::op_Implicit(gradientAt(d.pos1.y));
                for (std::int32_t k = 0; k < copies; ++k)
                {
                    cols->Add(c0);
                    cols->Add(c1);
                    cols->Add(c1);
                    cols->Add(c0);
                }
            }
            else
                AddTimes(*cols, uc, 4 * copies);
        }
    }

    // The last line has no break after it to align it, so that is done here.
    if (Aligns() && lineStart < v.size)
        AlignLine(verts, lineStart, x - finalSpacingX);
    colorStack->Clear();
}

// Works on everything from start to the end of the list, so it must run when a line is complete
// and before the next one adds to the list. A line wider than the rectangle is left where it is.
void LoomText::AlignLine(Ref<FastList<Vector3>> verts, std::int32_t start, float printedWidth)
{
    FastList<Vector3>& v = *verts;
    const auto shiftAll = [&](float shift) {
        for (std::int32_t i = start; i < v.size; ++i)
            v.buffer[i].x += shift;
    };
    switch (alignment)
    {
    case Alignment::Right:
    {
        const float shift = float(rectWidth) - printedWidth;
        if (shift >= 0.0f)
            shiftAll(shift);
        break;
    }
    case Alignment::Center:
    {
        float shift = (float(rectWidth) - printedWidth) * 0.5f;
        if (shift < 0.0f)
            break;
        // Half a pixel keeps the glyphs on whole pixels when the free
        // space and the rectangle differ in parity.
        const bool freeOdd = (Mathf::RoundToInt(float(rectWidth) - printedWidth) & 1) != 0;
        // With a rectangle of 100 and a line of 61, the free space is 39 and the shift 19.5
        // becomes 20 at scale 1. With 101 and 60 both are odd, and the shift stays 20.5.
        const bool rectOdd = (rectWidth & 1) != 0;
        if (freeOdd != rectOdd)
            shift += 0.5f * fontScale;
        shiftAll(shift);
        break;
    }
    case Alignment::Justified:
    {
        // Short lines, such as the end of a paragraph, would be torn apart, so below 65 percent
        // they stay at the left; for a rectangle of 200 that is below 130. The next test leaves
        // lines with less than two pixels to spare. A line of width 0 is caught by one of the two,
        // which protects the division below.
        if (printedWidth < float(rectWidth) * 0.65f)
            break;
        if ((float(rectWidth) - printedWidth) * 0.5f < 1.0f)
            break;
        const std::int32_t count = v.size - start;
        if (count < 4)
            break;
        const std::int32_t quads = count / 4;
        const float scale = float(rectWidth) / printedWidth;
        // With a single quad this divides by zero, but the loop then has no turn and step goes
        // unread.
        const float step = 1.0f / float(quads - 1);
        // Quads are spread out without being widened, and the first stays put. Going along the
        // line, the position slides from the scaled left edge to the scaled right edge. With
        // rectangle 200, width 160 and a last quad at 150 to 160, scale is 1.25, p is 1, and the
        // quad lands at 190 to 200, flush with the right side.
        for (std::int32_t k = 1; k < quads; ++k)
        {
            const std::int32_t i = start + k * 4;
            const float x0 = v.buffer[i].x;
            const float x1 = v.buffer[i + 2].x;
            const float w = x1 - x0;
            const float x0a = x0 * scale;
            const float x1a = x0a + w;
            const float x1b = x1 * scale;
            const float x0b = x1b - w;
            const float p = float(k) * step;
            const float left = Mathf::Round(Mathf::Lerp(x0a, x0b, p));
            const float right = Mathf::Round(Mathf::Lerp(x1a, x1b, p));
            v.buffer[i].x = left;
            v.buffer[i + 1].x = left;
            v.buffer[i + 2].x = right;
            v.buffer[i + 3].x = right;
        }
        break;
    }
    default:
        break;
    }
}

// A stop lies at half the font size below its line's top, so stops on one line share the same y,
// which NearestCharacterIndex depends on. A printed character adds a stop before and after itself,
// so neighbours repeat a position with the same index.
void LoomText::PrintCharacterStops(StringRef text, Ref<FastList<Vector3>> verts, Ref<FastList<std::int32_t>> indices)
{
    text = OrPlaceholder(text);
    RequestGlyphs(text);
    FastList<Vector3>& v = *verts;
    const float half = float(fontSize) * fontScale * 0.5f;
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t previous = 0;
    std::int32_t lineStart = v.size;
    const auto align = [&] {
        if (Aligns() && lineStart < v.size)
        {
            AlignLine(verts, lineStart, x - finalSpacingX);
            lineStart = v.size;
        }
    };
    const std::u16string_view chars = View(text);
    const std::int32_t length = std::int32_t(chars.size());
    for (std::int32_t i = 0; i < length; ++i)
    {
        // Added before the character is looked at, so line breaks, control characters and the
        // start of a code get a stop as well.
        v.Add(Vector3(x, -y - half, 0.0f));
        indices->Add(i);
        const std::int32_t c = chars[std::size_t(i)];
        if (c == kLineBreak)
        {
            align();
            x = 0.0f;
            y += finalLineHeight;
            previous = 0;
            continue;
        }
        if (c < 32)
        {
            previous = 0;
            continue;
        }
        if (encoding)
        {
            std::int32_t end = i;
            if (ParseCode(text, end))
            {
                i = end - 1;
                continue;
            }
        }
        Ref<BitmapSymbol> symbol = useSymbols ? SymbolAt(text, i, length) : nullptr;
        float w;
        if (symbol != nullptr)
            w = float(symbol->get_advance()) * fontScale + finalSpacingX;
        else
        {
            w = GlyphWidth(c, previous);
            if (w == 0.0f)
                continue;
            w += finalSpacingX;
        }
        if (Mathf::RoundToInt(x + w) > regionWidth)
        {
            if (x == 0.0f)
                return;
            // The stop before this character belongs to the old line and is aligned with it; the
            // one after it goes on the new line.
            align();
            x = w;
            y += finalLineHeight;
        }
        else
            x += w;
        v.Add(Vector3(x, -y - half, 0.0f));
        indices->Add(i + 1);
        if (symbol != nullptr)
        {
            i += symbol->get_length() - 1;
            previous = 0;
        }
        else
            previous = c;
    }
    align();
}

// A box takes in the spacing after its character and the full font size in height, so neighbours
// on a line touch and a point between two letters still hits one. Box k is the vertex pair 2k and
// 2k + 1.
void LoomText::PrintCharacterBoxes(StringRef text, Ref<FastList<Vector3>> verts, Ref<FastList<std::int32_t>> indices)
{
    text = OrPlaceholder(text);
    RequestGlyphs(text);
    FastList<Vector3>& v = *verts;
    const float full = float(fontSize) * fontScale;
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t previous = 0;
    std::int32_t lineStart = v.size;
    const auto align = [&] {
        if (Aligns() && lineStart < v.size)
        {
            AlignLine(verts, lineStart, x - finalSpacingX);
            lineStart = v.size;
        }
    };
    const std::u16string_view chars = View(text);
    const std::int32_t length = std::int32_t(chars.size());
    for (std::int32_t i = 0; i < length; ++i)
    {
        const std::int32_t c = chars[std::size_t(i)];
        if (c == kLineBreak)
        {
            align();
            x = 0.0f;
            y += finalLineHeight;
            previous = 0;
            continue;
        }
        if (c < 32)
        {
            previous = 0;
            continue;
        }
        if (encoding)
        {
            std::int32_t end = i;
            if (ParseCode(text, end))
            {
                i = end - 1;
                continue;
            }
        }
        Ref<BitmapSymbol> symbol = useSymbols ? SymbolAt(text, i, length) : nullptr;
        float w;
        if (symbol != nullptr)
            w = float(symbol->get_advance()) * fontScale;
        else
        {
            w = GlyphWidth(c, previous);
            if (w == 0.0f)
                continue;
        }
        const float x1 = x + w + finalSpacingX;
        if (Mathf::RoundToInt(x1) > regionWidth)
        {
            // This also ends the retry below: a character too wide for an empty line would
            // otherwise be tried again without end.
            if (x == 0.0f)
                return;
            align();
            x = 0.0f;
            y += finalLineHeight;
            previous = 0;
            // The same character again, at the start of the new line.
            --i;
            continue;
        }
        indices->Add(i);
        v.Add(Vector3(x, -y - full, 0.0f));
        v.Add(Vector3(x1, -y, 0.0f));
        x = x1;
        if (symbol != nullptr)
        {
            i += symbol->get_length() - 1;
            previous = 0;
        }
        else
            previous = c;
    }
    align();
}

// Borders belong to the box, so a point on a shared edge goes to the earlier character. A miss
// returns the same 0 as a hit on the first character, and a caller cannot tell the two apart.
std::int32_t LoomText::ExactCharacterIndex(Ref<FastList<Vector3>> verts, Ref<FastList<std::int32_t>> indices,
                                           Vector2 point)
{
    const std::int32_t boxes = std::min(indices->size, verts->size / 2);
    for (std::int32_t k = 0; k < boxes; ++k)
    {
        const Vector3 a = verts->Get(2 * k);
        const Vector3 b = verts->Get(2 * k + 1);
        if (point.x >= a.x && point.x <= b.x && point.y >= a.y && point.y <= b.y)
            return indices->Get(k);
    }
    return 0;
}

std::int32_t LoomText::NearestCharacterIndex(Ref<FastList<Vector3>> verts, Ref<FastList<std::int32_t>> indices,
                                             Vector2 point)
{
    float bestY = 3.40282347e38f;
    float bestX = 3.40282347e38f;
    std::int32_t best = 0;
    for (std::int32_t k = 0; k < verts->size; ++k)
    {
        const Vector3 p = verts->Get(k);
        const float dy = std::fabs(point.y - p.y);
        if (dy > bestY)
            continue;
        const float dx = std::fabs(point.x - p.x);
        // A nearer line wins whatever its distance across. For the point (50, -30), a stop at (50,
        // -8) gives way to one at (0, -24), since 6 is less than 22. On equal distances the
        // earlier stop stays, so at a code the index before the code is returned.
        if (dy < bestY || dx < bestX)
        {
            bestY = dy;
            bestX = dx;
            best = k;
        }
    }
    return indices->Get(best);
}

// Walks the text as the other methods do. A highlight quad is built in two halves: its left edge
// when the selection starts on a line, its right edge when the selection or the line ends.
void LoomText::PrintCaretAndHighlight(StringRef text, std::int32_t start, std::int32_t end,
                                      Ref<FastList<Vector3>> caret, Ref<FastList<Vector3>> highlight)
{
    text = OrPlaceholder(text);
    RequestGlyphs(text);
    const std::int32_t selStart = std::min(start, end);
    const std::int32_t selEnd = std::max(start, end);
    const float fs = float(fontSize) * fontScale;
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t previous = 0;
    const std::int32_t caretStart = caret != nullptr ? caret->size : 0;
    std::int32_t highlightStart = highlight != nullptr ? highlight->size : 0;
    bool highlighting = false;
    bool caretDone = false;
    Vector2 last0(0.0f, 0.0f);
    Vector2 last1(0.0f, 0.0f);

    const auto addCaret = [&] {
        caret->Add(Vector3(x - 1.0f, -y - fs, 0.0f));
        caret->Add(Vector3(x - 1.0f, -y, 0.0f));
        caret->Add(Vector3(x + 1.0f, -y, 0.0f));
        caret->Add(Vector3(x + 1.0f, -y - fs, 0.0f));
    };
    const auto addNarrow = [&] { AddQuad(*highlight, x, -y - fs, x + 2.0f, -y); };
    // Adds top-right, then bottom-right, which completes the corner order begun by the left edge.
    // last0 and last1 hold the right side of the last character placed.
    const auto closeHighlight = [&] {
        highlighting = false;
        highlight->Add(Vector3(last1.x, last1.y, 0.0f));
        highlight->Add(Vector3(last0.x, last0.y, 0.0f));
    };
    // Must run before x and y move on, since it aligns by the old pen position. An open quad is
    // closed before aligning, or its right edge would miss the shift; the next selected character
    // then opens a new quad on its own line.
    const auto endLine = [&](std::int32_t index) {
        if (caret != nullptr && caretDone)
        {
            if (Aligns())
                AlignLine(caret, caretStart, x - finalSpacingX);
            // The caret's line is final.
            caret = nullptr;
        }
        if (highlight != nullptr)
        {
            // With no quad open, a selected line break leaves a mark two pixels wide, so an empty
            // line inside a selection can still be seen.
            if (highlighting)
                closeHighlight();
            else if (index >= selStart && index < selEnd)
                addNarrow();
            if (Aligns())
            {
                AlignLine(highlight, highlightStart, x - finalSpacingX);
                highlightStart = highlight->size;
            }
        }
    };

    const std::u16string_view chars = View(text);
    const std::int32_t length = std::int32_t(chars.size());
    for (std::int32_t i = 0; i < length; ++i)
    {
        // Tested with <= because codes and symbols make i jump, and an end index inside one would
        // be missed by an equality test. The caret is placed before the wrap test, so at a wrapped
        // character it stands at the end of the old line.
        if (caret != nullptr && !caretDone && end <= i)
        {
            caretDone = true;
            addCaret();
        }
        const std::int32_t c = chars[std::size_t(i)];
        if (c == kLineBreak)
        {
            endLine(i);
            x = 0.0f;
            y += finalLineHeight;
            previous = 0;
            continue;
        }
        if (c < 32)
        {
            previous = 0;
            continue;
        }
        if (encoding)
        {
            std::int32_t codeEnd = i;
            if (ParseCode(text, codeEnd))
            {
                i = codeEnd - 1;
                continue;
            }
        }
        Ref<BitmapSymbol> symbol = useSymbols ? SymbolAt(text, i, length) : nullptr;
        const float w = symbol != nullptr ? float(symbol->get_advance()) * fontScale : GlyphWidth(c, previous);
        if (w == 0.0f)
            continue;

        float x0 = x;
        float x1 = x + w;
        float y0 = -y - fs;
        float y1 = -y;
        if (Mathf::RoundToInt(x1 + finalSpacingX) > regionWidth)
        {
            if (x == 0.0f)
                return;
            endLine(i);
            x0 -= x;
            x1 -= x;
            y0 -= finalLineHeight;
            y1 -= finalLineHeight;
            x = 0.0f;
            y += finalLineHeight;
        }
        x += w + finalSpacingX;

        if (highlight != nullptr)
        {
            const bool inside = i >= selStart && i < selEnd;
            if (!inside && highlighting)
                closeHighlight();
            else if (inside && !highlighting)
            {
                highlighting = true;
                highlight->Add(Vector3(x0, y0, 0.0f));
                highlight->Add(Vector3(x0, y1, 0.0f));
            }
        }
        // Updated only after the highlight test, so that the first character outside the selection
        // closes the quad at the right edge of the one before it.
        last0 = Vector2(x1, y0);
        last1 = Vector2(x1, y1);
        previous = c;
        if (symbol != nullptr)
        {
            i += symbol->get_length() - 1;
            previous = 0;
        }
    }

    if (caret != nullptr)
    {
        // Reached when end lies at or beyond the end of the text: the caret goes after the last
        // character.
        if (!caretDone)
            addCaret();
        if (Aligns())
            AlignLine(caret, caretStart, x - finalSpacingX);
    }
    if (highlight != nullptr)
    {
        if (highlighting)
            closeHighlight();
        else if (selStart < length && selEnd == length)
            addNarrow();
        if (Aligns() && highlight->size > highlightStart)
            AlignLine(highlight, highlightStart, x - finalSpacingX);
    }
}
