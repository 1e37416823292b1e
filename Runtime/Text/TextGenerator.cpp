/*
 * Lays text out inside an extents rectangle and places the result by anchor and pivot. Populate
 * converts the settings to pixel sizes, decodes the UTF-8 text, then repeats whole layouts: with
 * best fit on, each pass narrows a range of sizes, and the pass made once the range has closed
 * supplies the output. GetTextAnchorOffset gives the shift that Populate adds to the layout's
 * y-down positions before negating y, so the output is y up with the pivot at the origin.
 */
#include "Runtime/Text/TextGenerator.h"

#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/Text/Font.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Takes the column of a 3 by 3 anchor grid, so anchor 5 gives 2; anything outside 0 to 8 falls
// back to 0.
int AlignmentOfAnchor(int anchor)
{
    if (anchor < 0 || anchor > 8)
        return 0;
    return anchor % 3;
}

int PixelSize(int value, float scaleFactor)
{
    return std::min(SaturatedInt(std::floor(float(value) * scaleFactor)), kMaxTextSize);
}

std::uint8_t ColorByte(float channel)
{
    return std::uint8_t(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

std::uint32_t ConvertToColorRGBA32(float r, float g, float b, float a)
{
    return std::uint32_t(ColorByte(r)) | std::uint32_t(ColorByte(g)) << 8 | std::uint32_t(ColorByte(b)) << 16 |
           std::uint32_t(ColorByte(a)) << 24;
}

Vector3f GetTextAnchorOffset(const Vector2f& extents, const Rectf& textRect, int anchor, const Vector2f& pivot,
                             bool round)
{
    const float W = extents.x, H = extents.y;
    float x = 0.0f;
    float y = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        const int column = anchor % 3;
        x = column == 0 ? 0.0f : column == 1 ? W / 2.0f : W;
        switch (anchor / 3)
        {
        case 0: y = -textRect.y; break;
        case 1: y = (H - textRect.height) / 2.0f - textRect.y; break;
        default: y = H - (textRect.y + textRect.height); break;
        }
    }
    x -= pivot.x * W;
    // Pivot y counts upward while this frame runs down, hence 1 - pivot.y. With H 100, a rectangle
    // at y 0 of height 40, a middle anchor and pivot 0.5, y is 30 - 50 = -20, and Populate then
    // puts the text's top at 20 and its bottom at -20.
    y -= (1.0f - pivot.y) * H;
    if (round)
    {
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector3f(x, y, 0.0f);
}

namespace TextGenerator
{
bool Populate(NativeTextGenerator& out, const TextGenerationSettings& settings)
{
    // Stays false until the last step, so a null font leaves earlier results in place but marked
    // invalid.
    out.valid = false;
    if (settings.font == nullptr)
        return false;
    TextRenderingPrivate::Font& font = *settings.font;
    const int alignment = AlignmentOfAnchor(settings.textAnchor);
    const float w = settings.generationExtents.x * settings.scaleFactor + 0.0001f;
    const float h = settings.generationExtents.y * settings.scaleFactor + 0.0001f;
    const float largest = std::numeric_limits<float>::max();
    const Vector2f layoutExtents(settings.horizontalOverflow == 1 ? largest : w,
                                 settings.verticalOverflow == 1 ? largest : h);

    int fontSize = settings.fontSize;
    if (fontSize == 0 && font.IsDynamic())
        fontSize = font.GetFontSize();
    // With both axes overflowing nothing bounds the text, so there is no size to search for.
    const bool bestFit = settings.resizeTextForBestFit &&
                         !(settings.horizontalOverflow == 1 && settings.verticalOverflow == 1);
    const int fs = PixelSize(fontSize, settings.scaleFactor);
    int lo = PixelSize(settings.resizeTextMinSize, settings.scaleFactor);
    // A maximum below the minimum is raised to it, which closes the range and skips the search.
    int hi = PixelSize(std::max(settings.resizeTextMinSize, settings.resizeTextMaxSize), settings.scaleFactor);
    int base = fs;
    if (bestFit)
        base = fs < lo ? lo : fs > hi ? hi : fs;
    int current = base;

    // The lenient decoder keeps the units before a malformed sequence.
    dynamic_array<std::uint16_t> text(kMemTempAlloc);
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so the byte count is enough
    // room.
    text.resize_uninitialized(settings.text.size());
    const unsigned char* source = reinterpret_cast<const unsigned char*>(settings.text.data());
    char16_t* destination = reinterpret_cast<char16_t*>(text.data());
    Utf8ToUtf16(source, source + settings.text.size(), destination, false);
    const int length = int(destination - reinterpret_cast<char16_t*>(text.data()));

    TextMeshSettings layout;
    layout.color = settings.color;
    layout.fontSize = base;
    layout.extents = layoutExtents;
    layout.richText = settings.richText;
    layout.fontStyle = settings.fontStyle;
    layout.scaleFactor = settings.scaleFactor;
    layout.lineSpacing = settings.lineSpacing;
    layout.pixelScale = 1.0f;
    layout.alignment = alignment;
    layout.tabSize = 4;
    layout.pixelCorrect = true;
    layout.generateOutOfBounds = settings.generateOutOfBounds;
    layout.alignByGeometry = settings.alignByGeometry;

    for (;;)
    {
        out.vertices.resize_initialized(settings.text.size() * 4 + 4, UIVertex());
        // The layout's fontSize stays at base throughout the search; the size being tried reaches
        // the generator only through this ratio.
        layout.sizeRatio = base != 0 ? float(current) / float(base) : 1.0f;
        TextMeshGenerator generator(text.data(), length, font, layout, out.vertices);
        generator.Generate();
        const bool fits = generator.LayoutCharacters();
        if (bestFit && lo < hi)
        {
            if (fits)
                lo = current;
            else
                hi = current - 1;
            // Rounding up keeps the next size above lo while the range is open, so the search
            // ends. From lo 10, hi 40 and a start of 14 that fits, lo becomes 14 and 27 is next;
            // if that fails, hi is 26 and 20 is next.
            current = (lo + hi + 1) / 2;
            continue;
        }

        out.fontSizeUsedForBestFit = current;
        const Rectf rect = generator.GetTextRect();
        // An axis reports its measured size only when it overflows and updateBounds is set;
        // otherwise it reports the scaled extents.
        out.rectExtents.x = settings.updateBounds && settings.horizontalOverflow == 1 ? rect.width : w;
        out.rectExtents.y = settings.updateBounds && settings.verticalOverflow == 1 ? rect.height : h;
        const Vector3f offset = GetTextAnchorOffset(out.rectExtents, rect, settings.textAnchor, settings.pivot, true);
        const int vertexCount = generator.GetVertexCount();
        for (int k = 0; k < vertexCount; ++k)
        {
            Vector3f& p = out.vertices[k].position;
            p = Vector3f(p.x + offset.x, -(offset.y + p.y), p.z + offset.z);
        }
        const dynamic_array<Vector2f>& positions = generator.GetPositions();
        const dynamic_array<float>& advances = generator.GetAdvances();
        out.characters.resize_uninitialized(positions.size());
        for (std::size_t k = 0; k < positions.size(); ++k)
        {
            out.characters[k].cursorPos = Vector2f(positions[k].x + offset.x, -(offset.y + positions[k].y));
            out.characters[k].charWidth = advances[k];
        }
        const dynamic_array<UILineInfo>& lines = generator.GetLines();
        out.lines.resize_uninitialized(lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k)
        {
            out.lines[k] = lines[k];
            out.lines[k].topY = -(lines[k].topY + offset.y);
        }
        out.vertexCount = vertexCount;
        out.vertices.resize_uninitialized(std::size_t(vertexCount));
        out.valid = true;
        return true;
    }
}
} // namespace TextGenerator
