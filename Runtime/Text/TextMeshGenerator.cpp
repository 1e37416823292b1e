/*
 * Turns one string into positioned quads, one vertex group per character. Generate reads the
 * markup into tags, asks the font for the glyphs and sizes the per-character arrays;
 * LayoutCharacters then walks the text once and hands each character to a placing method. Those
 * methods write at m_Cursor on the line still open, whose vertices keep the previous baseline's y
 * until FinishLine knows the largest size and moves the line down. EndLine and WrapLine both close
 * a line by aligning it, finishing it and restarting the line state. GetTextRect reads extremes
 * gathered along the way, so it belongs after the layout.
 */
#include "Runtime/Text/TextMeshGenerator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <string>

using TextRenderingPrivate::Font;

// The negated comparison also catches NaN, which then yields 0. 2147483520 is the largest float
// below 2^31, so a value that reaches the cast fits an int; 3e9 gives the highest int and -3e9 the
// lowest.
int SaturatedInt(float value)
{
    if (!(value > -2147483520.0f))
        return value != value ? 0 : std::numeric_limits<int>::min();
    if (value >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    return int(value);
}

namespace
{
constexpr std::uint16_t kTab = 9;
constexpr std::uint16_t kLineFeed = 10;
constexpr std::uint16_t kSpace = 32;

// A size of 0 in the settings means the font's own size. Halves round up: size 15 at ratio 1.5 is
// 22.5 and becomes 23.
int PixelFontSize(const Font& font, const TextMeshSettings& settings)
{
    const int size = settings.fontSize != 0 ? settings.fontSize : font.GetFontSize();
    return SaturatedInt(std::floor(float(size) * settings.sizeRatio + 0.5f));
}

// Snapping and the half-texel inset divide by the pixel scale: a scale of
// 0 or less would make every position infinite or NaN, so it counts as 1.
float DivisiblePixelScale(float scale)
{
    return scale > 0.0f ? scale : 1.0f;
}
} // namespace

// The text is copied, but the font and the vertex array are held by reference and must outlive the
// generator. m_Formats is built from m_PixelFontSize, so that member must stay declared before it.
// A negative length gives an empty text.
TextMeshGenerator::TextMeshGenerator(const std::uint16_t* text, int length, Font& font,
                                     const TextMeshSettings& settings, dynamic_array<UIVertex>& vertices)
    : m_Font(font), m_Settings(settings), m_Vertices(vertices), m_PixelFontSize(PixelFontSize(font, settings)),
      m_Formats(settings.color, m_PixelFontSize, settings.fontStyle)
{
    m_Text.assign(text, text + std::max(length, 0));
}

// Rounds to the nearest multiple of 1 / pixelScale: at scale 2, 1.3 becomes floor(3.1) / 2 = 1.5.
// Without pixelCorrect the value passes through.
float TextMeshGenerator::Snap(float value) const
{
    if (!m_Settings.pixelCorrect)
        return value;
    const float scale = DivisiblePixelScale(m_Settings.pixelScale);
    return std::floor(value * scale + 0.5f) / scale;
}

// Converts a metric from the font's own size to the given one: an ascent of 14 in a size-16 font
// is 28 at size 32. When either size is 0 there is no ratio, and the metric stays as it is.
float TextMeshGenerator::Scaled(float value, int size) const
{
    const int fontSize = m_Font.GetFontSize();
    if (size == 0 || fontSize == 0)
        return value;
    return float(std::min(size, kMaxTextSize)) * value / float(fontSize);
}

// Must run before LayoutCharacters, which indexes the arrays sized here without checking them.
void TextMeshGenerator::Generate()
{
    if (m_Settings.richText)
        ParseRichTextTags(m_Text.data(), int(m_Text.size()), m_Tags);
    m_MaterialCount = 1;
    for (RichTextTag& tag : m_Tags)
    {
        // Markup sizes are scaled before the font sees the tags: 20 with scale factor 2 and ratio
        // 1 becomes 40. A size of 0 takes the base size, which already contains sizeRatio, so only
        // the scale factor is applied to it.
        if ((tag.flags & 8) != 0)
        {
            tag.size = tag.size != 0 ? SaturatedInt(float(tag.size) * m_Settings.scaleFactor * m_Settings.sizeRatio)
                                     : SaturatedInt(float(m_PixelFontSize) * m_Settings.scaleFactor);
        }
        if ((tag.flags & 0x30) != 0)
        {
            if (tag.material < 0 || tag.material >= kMaxTextMaterials)
            {
                const std::string message =
                    "Only " + std::to_string(kMaxTextMaterials) + " materials are allowed per TextMesh.";
                ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, 0);
                tag.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, tag.material + 1);
        }
    }

    // A glyph request may rebuild the texture; objects it lets go must
    // outlive this layout.
    const bool wasDisallowed = IsDestroyImmediateDisallowed();
    SetDestroyImmediateDisallowed(true);
    const std::uint16_t space = kSpace;
    // Requested on its own because the tab width below needs the space's advance even when the
    // text holds no space.
    m_Font.RequestCharactersInTexture(&space, 1, m_PixelFontSize, m_Settings.fontStyle, nullptr,
                                      m_Settings.pixelScale);
    m_Font.RequestCharactersInTexture(m_Text.data(), int(m_Text.size()), m_PixelFontSize, m_Settings.fontStyle,
                                      &m_Tags, m_Settings.pixelScale);
    SetDestroyImmediateDisallowed(wasDisallowed);

    float spaceAdvance = m_Font.GetCharacterAdvance(kSpace, m_PixelFontSize, m_Settings.fontStyle,
                                                    m_Settings.pixelScale);
    // A space without an advance counts as 4 units, so a tab size of 4 still puts the stops 16
    // apart.
    if (spaceAdvance == 0.0f)
        spaceAdvance = 4.0f;
    // Tab stops divide by the width: below one unit it counts as one.
    m_TabWidth = std::max(SaturatedInt(float(m_Settings.tabSize) * spaceAdvance), 1);

    m_Top = std::numeric_limits<float>::max();
    m_Bottom = 0.0f;
    m_Cursor = Vector3f(0.0f, 0.0f, 0.0f);

    // One vertex group is set aside for the closing line feed: 100 vertices hold (100 - 4) / 4 =
    // 24 characters. An empty array gives -1, which LayoutCharacters takes as nothing to do.
    m_Limit = std::min(int(m_Text.size()), (int(m_Vertices.size()) - 4) / 4);
    // Vertex indices are 16 bits wide: 16382 characters need 65532 vertices, 16383 would need
    // 65536.
    if (std::int64_t(m_Limit) * 4 + 4 > 65535)
    {
        ReportLogEntry("String too long for TextMeshGenerator. Cutting off characters.", 0, __FILE__, __LINE__,
                       kLogModeError, 0);
        m_Limit = kMaxTextCharacters;
    }
    // The extra slot belongs to the closing line feed at index m_Limit.
    const std::size_t perCharacter = std::size_t(std::max(m_Limit + 1, 0));
    m_Positions.resize_initialized(perCharacter, Vector2f(), false);
    m_Advances.resize_initialized(perCharacter, 0.0f, false);
    m_Sizes.resize_initialized(perCharacter, 0.0f, false);
    m_VertexCursor = 0;
    m_Fits = true;
}

bool TextMeshGenerator::LayoutCharacters()
{
    int i = 0;
    if (m_Limit < 0)
        return m_Fits;
    // Laying out requests no glyphs, so the texture keeps its size
    // throughout; no texture (or one of no size) means no inset.
    m_TexelsWide = m_TexelsHigh = 0.0f;
    if (const Object* object = DereferenceInstanceID(m_Font.GetTexture()))
    {
        const Texture* texture = static_cast<const Texture*>(object);
        m_TexelsWide = float(texture->GetGPUWidth());
        m_TexelsHigh = float(texture->GetGPUHeight());
    }
    // Runs up to and including i == m_Limit, where a line feed is supplied after the text's end so
    // that the last line is aligned and finished like the others. A false from a placing method
    // means FinishLine ran out of height and has already cut the output.
    for (;;)
    {
        // Tags come first: they may move i past markup and change the format the character is
        // placed with.
        if (!ApplyTags(i))
            return false;
        const std::uint16_t c = i < m_Limit ? m_Text[i] : kLineFeed;
        // The ascent changes only with the size, which markup rarely changes.
        const int size = m_Formats.Top().size;
        if (size != m_AscentSize)
        {
            m_AscentSize = size;
            m_SnappedAscent = Snap(Scaled(m_Font.GetAscent(), size));
        }
        const float ascent = m_SnappedAscent;
        // This is the top of the cell, not the baseline. Later shifts go through OffsetCharacters,
        // which keeps it in step with the vertices.
        m_Positions[i] = Vector2f(m_Cursor.x, m_Cursor.y - ascent);
        switch (c)
        {
        case kTab:
            if (!PlaceTab(i))
                return false;
            break;
        case kSpace:
            PlaceSpace(i);
            break;
        case kLineFeed:
            if (!EndLine(i))
            {
                m_Fits = m_Fits && i == m_Limit;
                if (!m_Settings.generateOutOfBounds)
                    return m_Fits;
            }
            break;
        default:
            if (!PlaceGlyph(i, c))
                return false;
            break;
        }
        if (i >= m_Limit)
            return m_Fits;
        ++i;
    }
}

// Fills a group that has no height and gets no indices, so it is not drawn but keeps later groups
// matched to their characters. The width matters to geometry alignment, which reads a line's right
// edge from corner 1.
void TextMeshGenerator::WriteQuadAtCursor(float width)
{
    UIVertex* v = m_Vertices.data() + m_VertexCursor;
    v[0].position = m_Cursor;
    v[1].position = Vector3f(m_Cursor.x + width, m_Cursor.y, m_Cursor.z);
    v[2].position = v[1].position;
    v[3].position = m_Cursor;
    m_VertexCursor += 4;
}

// Two triangles over the group of character i: for i = 3 they are 13, 14, 12 and 14, 15, 12.
// Characters arrive in rising order, which lets FinishLine cut a list from its end.
void TextMeshGenerator::AppendIndices(int i)
{
    const int material = std::clamp(m_Formats.Top().material, 0, kMaxTextMaterials - 1);
    dynamic_array<std::uint16_t>& list = m_Indices[material];
    const int base = i * 4;
    const std::size_t at = list.size();
    list.resize_uninitialized(at + 6);
    std::uint16_t* out = list.data() + at;
    out[0] = std::uint16_t(base + 1);
    out[1] = std::uint16_t(base + 2);
    out[2] = std::uint16_t(base);
    out[3] = std::uint16_t(base + 2);
    out[4] = std::uint16_t(base + 3);
    out[5] = std::uint16_t(base);
}

// Consumes the tags that start at or before i and moves i past their characters. It loops because
// the next tag may start right where this one ends. i does not pass m_Limit, so the write to
// m_Sizes[i] at the end stays inside the extra slot.
bool TextMeshGenerator::ApplyTags(int& i)
{
    while (m_NextTag < m_Tags.size() && m_Tags[m_NextTag].start <= i)
    {
        const RichTextTag& tag = m_Tags[m_NextTag++];
        m_Formats.Apply(tag);
        const TextFormat& format = m_Formats.Top();
        // With 0x20 set and 0x8000 clear the tag draws a quad, which takes the vertex group of the
        // tag's first character; the loop further down blanks the rest.
        if ((tag.flags & 0x8020) == 0x20 && i < m_Limit)
        {
            // The quad stands on the baseline, as tall as the current text size, and its width
            // follows the tag's aspect: a height of 20 with a tag of width 2 and height 1 gives
            // 40.
            float h = Snap(float(format.size));
            if (h == 0.0f)
                h = Snap(m_Font.GetFontSize() != 0 ? float(m_Font.GetFontSize()) : m_Font.GetAscent());
            // A quad of no height has no shape to keep: it gets no width.
            const float w = tag.height != 0.0f ? Snap(h * (tag.width / tag.height)) : 0.0f;
            UIVertex* v = m_Vertices.data() + m_VertexCursor;
            const float x = m_Cursor.x, y = m_Cursor.y, z = m_Cursor.z;
            v[0].position = Vector3f(x, y - h, z);
            v[0].uv0 = Vector2f(tag.x, tag.y + tag.height);
            v[1].position = Vector3f(x + w, y - h, z);
            v[1].uv0 = Vector2f(tag.x + tag.width, tag.y + tag.height);
            v[2].position = Vector3f(x + w, y, z);
            v[2].uv0 = Vector2f(tag.x + tag.width, tag.y);
            v[3].position = Vector3f(x, y, z);
            v[3].uv0 = Vector2f(tag.x, tag.y);
            for (int k = 0; k < 4; ++k)
                v[k].color = format.color;
            m_VertexCursor += 4;
            AppendIndices(i);
            m_Positions[i] = Vector2f(x, y);
            m_Advances[i] = w;
            m_Sizes[i] = h;
            // The first visible item after blanks opens a new word, and this is where a later
            // WrapLine may break the line.
            if (m_Blanks != 0)
            {
                m_Blanks = 0;
                m_WordStart = i;
                m_WordStartX = m_Cursor.x;
            }
            if (m_Settings.extents.x > 0.0f && m_Settings.extents.x < w + m_Cursor.x)
            {
                if (!WrapLine(i))
                    return false;
            }
            m_WordWidth += w;
            m_Cursor.x += w;
            m_LineWidth += w;
            // Keeps the next glyph from kerning against the one before the quad.
            m_PreviousChar = 0;
            ++i;
        }
        for (; i < tag.start + tag.length && i < m_Limit; ++i)
        {
            WriteQuadAtCursor(0.0f);
            m_Positions[i] = Vector2f(m_Cursor.x, m_Cursor.y);
            m_Advances[i] = 0.0f;
            m_Sizes[i] = 0.0f;
        }
    }
    // FinishLine takes the line's height from the largest of these, so the size must be stored
    // before the character is placed.
    m_Sizes[i] = float(m_Formats.Top().size);
    return true;
}

// Writes the quad first and tests the width afterwards: a glyph that does not fit is moved to the
// next line by WrapLine, together with the rest of its word.
bool TextMeshGenerator::PlaceGlyph(int i, std::uint16_t c)
{
    const TextFormat& format = m_Formats.Top();
    Rectf vert, uv;
    bool flipped = false;
    float fontAdvance = 0.0f;
    if (m_Font.IsDynamic())
    {
        // One search for both: a dynamic font's lookup has no warning to
        // give twice.
        if (const CharacterInfo* info = m_Font.FindCharacter(c, format.size, format.style, m_Settings.pixelScale))
        {
            vert = info->vert;
            uv = info->uv;
            flipped = info->flipped;
            fontAdvance = info->advance * m_Font.GetTracking();
        }
    }
    else
    {
        m_Font.GetCharacterInfo(c, format.size, format.style, m_Settings.pixelScale, &vert, &uv, &flipped);
        fontAdvance = m_Font.GetCharacterAdvance(c, format.size, format.style, m_Settings.pixelScale);
    }
    const float advance = Snap(fontAdvance);
    m_Advances[i] = advance;
    // A glyph without a width takes its advance instead, so its right edge still counts when
    // alignment measures geometry.
    if (vert.width == 0.0f)
        vert.width = advance;
    float left = Snap(vert.x);
    float right = Snap(vert.x + vert.width);
    // Font rectangles are y-up and the layout is y-down: y 12 with height -10 gives top -12 and
    // bottom -2.
    float top = Snap(-vert.y);
    float bottom = Snap(-(vert.y + vert.height));

    auto& kerning = m_Font.GetKerningValues();
    // Kerning moves the cursor before the quad is written. Values are relative to the font's own
    // size: -1 in a size-16 font becomes -2 at size 32. A previous character of -1 means no glyph
    // has been placed yet.
    if (!kerning.empty() && m_PreviousChar != -1)
    {
        const auto found = kerning.find({std::uint16_t(m_PreviousChar), c});
        if (found != kerning.end())
        {
            float k = found->second;
            const int fontSize = m_Font.GetFontSize();
            if (m_PixelFontSize != 0 && format.size != 0 && fontSize != 0)
                k *= float(format.size) / float(fontSize);
            k = Snap(k);
            m_Cursor.x += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    }

    // Without padding the quad grows by half a pixel and its uv rectangle by half a texel on each
    // side. In a texture 256 wide, uv.x moves by 1/512 and uv.width gains 1/256; the signs make a
    // rectangle of negative width or height grow outwards too.
    if (m_Font.GetCharacterPadding() == 0 && m_TexelsWide > 0.0f && m_TexelsHigh > 0.0f)
    {
        const float inset = 0.5f / DivisiblePixelScale(m_Settings.pixelScale);
        left -= inset;
        right += inset;
        top -= inset;
        bottom += inset;
        const float sx = uv.width < 0.0f ? -1.0f : 1.0f;
        const float sy = uv.height < 0.0f ? -1.0f : 1.0f;
        uv.width += sx / m_TexelsWide;
        uv.x -= sx / (2.0f * m_TexelsWide);
        uv.height += sy / m_TexelsHigh;
        uv.y -= sy / (2.0f * m_TexelsHigh);
    }

    UIVertex* v = m_Vertices.data() + m_VertexCursor;
    const float x = m_Cursor.x, y = m_Cursor.y, z = m_Cursor.z;
    v[0].position = Vector3f(x + left, y + top, z);
    v[1].position = Vector3f(x + right, y + top, z);
    v[2].position = Vector3f(x + right, y + bottom, z);
    v[3].position = Vector3f(x + left, y + bottom, z);
    v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
    v[3].uv0 = Vector2f(uv.x, uv.y);
    // For a flipped glyph corners 0 and 2 trade their uv while 1 and 3 keep theirs, which mirrors
    // the image across the diagonal from 1 to 3.
    if (!flipped)
    {
        v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
        v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
    }
    else
    {
        v[0].uv0 = Vector2f(uv.x + uv.width, uv.y);
        v[2].uv0 = Vector2f(uv.x, uv.y + uv.height);
    }
    for (int k = 0; k < 4; ++k)
        v[k].color = format.color;
    m_VertexCursor += 4;
    AppendIndices(i);

    if (m_Blanks != 0)
    {
        m_Blanks = 0;
        m_WordStart = i;
        m_WordStartX = m_Cursor.x;
    }
    // With a limit of 100, a glyph of advance 8 at x = 95 wraps. A limit of 0 or less turns
    // wrapping off.
    if (m_Settings.extents.x > 0.0f && advance + m_Cursor.x > m_Settings.extents.x)
    {
        if (!WrapLine(i))
            return false;
    }
    // WrapLine rebases the cursor and the widths without this glyph, so its advance is added here
    // whether or not the line broke.
    m_WordWidth += advance;
    m_Cursor.x += advance;
    m_LineWidth += advance;
    m_PreviousChar = c;
    return true;
}

// The first blank of a run closes the word, so further blanks leave m_WordEnd alone. There is no
// width test: spaces may hang over the limit, and the next glyph wraps.
void TextMeshGenerator::PlaceSpace(int i)
{
    const TextFormat& format = m_Formats.Top();
    const float advance =
        Snap(m_Font.GetCharacterAdvance(kSpace, format.size, format.style, m_Settings.pixelScale));
    WriteQuadAtCursor(advance);
    m_Advances[i] = advance;
    if (m_Blanks == 0)
        m_WordEnd = i - 1;
    ++m_Blanks;
    m_LineWidth += advance;
    m_WordWidth = 0.0f;
    m_Cursor.x += advance;
}

bool TextMeshGenerator::PlaceTab(int i)
{
    if (m_Blanks == 0)
        m_WordEnd = i;
    ++m_Blanks;
    // Goes to the next stop strictly after the cursor: with stops 16 apart, x = 20 moves to 32 and
    // x = 32 moves to 48.
    const float n = std::floor(m_Cursor.x / float(m_TabWidth)) + 1.0f;
    const float stop = Snap(n * float(m_TabWidth));
    m_Advances[i] = stop - m_Cursor.x;
    m_Cursor.x = stop;
    m_LineWidth = stop;
    WriteQuadAtCursor(0.0f);
    m_WordWidth = 0.0f;
    if (m_Settings.extents.x > 0.0f && n * float(m_TabWidth) > m_Settings.extents.x)
        return WrapLine(i);
    return true;
}

// The line feed is moved with its line but not measured, and its size counts towards the height,
// so an empty line still has one.
bool TextMeshGenerator::EndLine(int i)
{
    WriteQuadAtCursor(0.0f);
    m_Advances[i] = 0.0f;
    AlignLine(m_LineStart, i - 1, i);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    float advance = 0.0f;
    if (!FinishLine(m_LineStart, i + 1, advance))
        return false;
    m_Cursor.x = 0.0f;
    m_LineWidth = 0.0f;
    m_Blanks = 0;
    // m_WordStartX and m_WordWidth may stay stale here: WrapLine sets both while the line holds a
    // single word, and a blank followed by a new word renews them otherwise.
    m_WordEnd = m_WordStart = m_LineStart = i + 1;
    return true;
}

// Closes the line before the current word and carries that word, up to and including character i,
// to the next one. If the word starts at x = 60 and the cursor is at 95, the cursor continues at
// 35.
bool TextMeshGenerator::WrapLine(int i)
{
    // The line holds no earlier break, so the word itself is split before character i, and the
    // text no longer counts as fitting.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = i;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Cursor.x;
        m_WordEnd = i - 1;
        m_Fits = false;
    }
    // Blanks between m_WordEnd and the new word move with the line but do not affect its
    // alignment.
    AlignLine(m_LineStart, m_WordEnd, m_WordStart - 1);
    m_WidestLine = std::max(m_WidestLine, m_WordStartX);
    float advance = 0.0f;
    if (!FinishLine(m_LineStart, m_WordStart, advance))
        return false;
    OffsetCharacters(m_WordStart, i + 1, -m_WordStartX, advance);
    m_Cursor.x -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_WordStart;
    m_WordStartX = 0.0f;
    m_WordEnd = m_WordStart;
    return true;
}

// Shifts a line so that its left edge, middle or right edge lies at x = 0: for a line from 0 to 80
// dx is 0, -40 or -80. A line with nothing to measure, or an unknown alignment, stays put.
void TextMeshGenerator::AlignLine(int first, int lastMeasured, int lastMoved)
{
    if (first > lastMeasured)
        return;
    float right = m_Positions[lastMeasured].x + m_Advances[lastMeasured];
    float left = m_Positions[first].x;
    if (m_Settings.alignByGeometry)
    {
        right = m_Vertices[std::size_t(lastMeasured) * 4 + 1].position.x;
        left = m_Vertices[std::size_t(first) * 4].position.x;
    }
    float dx;
    switch (m_Settings.alignment)
    {
    case 0: dx = -Snap(left); break;
    case 1: dx = -Snap((left + right) / 2.0f); break;
    case 2: dx = -Snap(right); break;
    default: return;
    }
    OffsetCharacters(first, lastMoved + 1, dx, 0.0f);
}

// Moves characters first to end - 1 from the previous baseline to their own. Returns false when
// the line passes the height limit and must be dropped.
bool TextMeshGenerator::FinishLine(int first, int end, float& advance)
{
    float largest = 0.0f;
    for (int k = first; k < end; ++k)
        largest = std::max(largest, m_Sizes[k]);
    const int m = SaturatedInt(largest);
    const float A = Snap(Scaled(m_Font.GetAscent(), m));
    const float D = Snap(Scaled(m_Font.GetDescent(), m));
    const float L = Snap(Scaled(m_Font.GetLineSpacing(), m));
    // Descents are negative. The first line drops by its ascent; later ones add the spacing's
    // surplus over the line's own height to the distance from the previous descent. With A = 28, D
    // = -8, L = 40, a previous descent of -4 and spacing 1 the advance is 40 - 36 + 32 = 36.
    advance = m_Lines.empty() ? A : Snap(m_Settings.lineSpacing * (L - (A - D) + (A - m_PreviousDescent)));
    OffsetCharacters(first, end, 0.0f, advance);
    m_Cursor.y += advance;
    if (m_Cursor.y - D > m_Settings.extents.y)
    {
        m_Fits = false;
        if (!m_Settings.generateOutOfBounds)
        {
            // Cuts the output back to the end of the previous line, so a first line that is too
            // tall leaves no vertices.
            m_VertexCursor = first * 4;
            m_Positions.resize_uninitialized(std::size_t(first));
            m_Advances.resize_uninitialized(std::size_t(first));
            m_Sizes.resize_uninitialized(std::size_t(first));
            // Indices of dropped characters would point past the vertices
            // that remain.
            const int firstDropped = first * 4;
            for (dynamic_array<std::uint16_t>& list : m_Indices)
            {
                std::size_t kept = list.size();
                while (kept > 0 && list[kept - 1] >= firstDropped)
                    --kept;
                list.resize_uninitialized(kept);
            }
            return false;
        }
    }
    if (!m_Settings.alignByGeometry)
    {
        m_Top = std::min(m_Top, m_Cursor.y - A);
        m_Bottom = std::max(m_Bottom, m_Cursor.y - D);
    }
    else
    {
        // Reads final y values, which is why the shift by advance has to come first.
        for (int k = first * 4; k < end * 4; ++k)
        {
            m_Top = std::min(m_Top, m_Vertices[k].position.y);
            m_Bottom = std::max(m_Bottom, m_Vertices[k].position.y);
        }
    }
    m_PreviousDescent = D;
    // m_LineStart still names this line because the callers move it on after this returns. The
    // entry also makes m_Lines non-empty, which ends the first-line case above.
    m_Lines.push_back(UILineInfo{m_LineStart, SaturatedInt(Scaled(m_Font.GetLineSpacing(), m)), m_Cursor.y - A});
    return true;
}

void TextMeshGenerator::OffsetCharacters(int first, int end, float dx, float dy)
{
    for (int k = first; k < end; ++k)
    {
        UIVertex* v = m_Vertices.data() + std::size_t(k) * 4;
        for (int corner = 0; corner < 4; ++corner)
        {
            v[corner].position.x += dx;
            v[corner].position.y += dy;
        }
        m_Positions[k].x += dx;
        m_Positions[k].y += dy;
    }
}

// Places the rectangle to match AlignLine: a widest line of 80 starts at x = 0, -40 or -80 for
// alignment 0, 1 or 2. It is still y-down, with y as the top.
Rectf TextMeshGenerator::GetTextRect() const
{
    const float y = Snap(m_Top);
    const float height = Snap(m_Bottom) - y;
    const float w = Snap(m_WidestLine);
    switch (m_Settings.alignment)
    {
    case 2: return Rectf(-w, y, std::fabs(w), height);
    case 1: return Rectf(-Snap(m_WidestLine / 2.0f), y, w, height);
    case 0: return Rectf(0.0f, y, w, height);
    default: return Rectf(0.0f, y, 0.0f, height);
    }
}
