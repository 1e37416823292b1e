/*
 * Fills a dynamic font's glyph texture on demand. RequestCharactersInTexture turns text into a set
 * of distinct keys (character, size, style, scale); a key missing from the cache is rasterised,
 * packed into a square block of the texture, uploaded and recorded with its texture and quad
 * rectangles. When a glyph finds no room, the texture may grow, RebuildTexture drops the glyphs
 * and the whole request is packed again. Glyph pixels pass through buffers that are reused from
 * glyph to glyph, so one glyph has to be uploaded before the next is rasterised.
 */
#include "Runtime/Text/Font.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/FontMemory.h"
#include "Runtime/Text/TextFormatStack.h"
#include "Runtime/Textures/Texture2D.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// The flags also carry FreeType's render mode in bits 16 to 19, where RasterizeGlyph reads it
// back: mode 2 yields mono, the others normal grey rendering.
std::int32_t GetFontRenderingLoadFlags(int mode)
{
    switch (std::uint32_t(mode))
    {
    case 0:
    case 3:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    default:
        ReportLogEntry("Unknown font rendering mode.", 0, __FILE__, __LINE__, kLogModeError, 0);
        return FT_LOAD_NO_HINTING;
    }
}

namespace TextRenderingPrivate
{
namespace
{
FT_Bitmap s_ConvertedBitmap;
bool s_ConvertedBitmapReady = false;
// The face whose character size the rasteriser set last: setting the same
// size again costs a size request per glyph.
FT_Face s_SizedFace = nullptr;
// In 26.6 fixed point: 16 pixels are 1024.
FT_F26Dot6 s_SizedHeight = 0;
// The normalised glyph, reused from glyph to glyph.
std::vector<std::uint8_t> s_PackedGlyph;

int CurrentFrameCount()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// 0 and 1 give 1, 100 gives 128. The result stops at 0x80000000, because one more shift would wrap
// to 0 and the loop would not end.
std::uint32_t NextPowerOfTwo(std::uint32_t value)
{
    std::uint32_t power = 1;
    while (power < value && power < 0x80000000u)
        power <<= 1;
    return power;
}

// The largest glyph texture side the device allows.
std::uint32_t MaxGlyphTextureSize()
{
    const int caps = GetGraphicsCaps().maxTextureSize;
    return std::uint32_t(std::clamp(caps, 1, int(Font::kMaxGlyphTextureSize)));
}

// The rasterisers' time grows with the glyph's box, whatever the outline:
// a glyph of a few points spread wider or taller than the glyph texture
// (which could never hold it anyway) is not rendered at all.
bool OutlineFitsGlyphTexture(const FT_Outline& outline)
{
    FT_BBox box;
    // The control box is taken from the points alone, off-curve ones included, so it is cheap and
    // can be larger than the drawn shape but not smaller.
    FT_Outline_Get_CBox(&outline, &box);
    // Whole pixels, as the rasterisers align the box (floor and ceiling of
    // 26.6 values, negative ones included).
    const auto pixelFloor = [](FT_Pos value) { return std::int64_t(value) & ~std::int64_t(63); };
    const auto pixelCeiling = [](FT_Pos value) { return (std::int64_t(value) + 63) & ~std::int64_t(63); };
    // For example, xMin -10 and xMax 130 align to -64 and 192, which makes 4 pixels.
    const std::int64_t width = (pixelCeiling(box.xMax) - pixelFloor(box.xMin)) / 64;
    const std::int64_t height = (pixelCeiling(box.yMax) - pixelFloor(box.yMin)) / 64;
    const std::int64_t side = MaxGlyphTextureSize();
    return width <= side && height <= side;
}

Font* GetBuiltinFont()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPointer();
    if (resources == nullptr)
        return nullptr;
    Object* object = resources->GetResource(kFontClassID, "Arial.ttf");
    return object != nullptr && object->GetClassID() == Font::kClassID ? static_cast<Font*>(object) : nullptr;
}
} // namespace

// A new face may be allocated at the address of a closed one; with the old pointer still here it
// would pass for already sized.
void ForgetGlyphSize()
{
    s_SizedFace = nullptr;
    s_SizedHeight = 0;
}

void ReleaseConvertedBitmap()
{
    ForgetGlyphSize();
    // Swapping with an empty vector gives the storage back, while clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(s_PackedGlyph);
    // The bitmap's buffer came from this library, so it has to be released before the library is
    // destroyed.
    if (s_ConvertedBitmapReady && s_FreeTypeLibrary != nullptr)
        FT_Bitmap_Done(s_FreeTypeLibrary, &s_ConvertedBitmap);
    s_ConvertedBitmapReady = false;
}

// False means there are no pixels to store, yet the metrics may be filled in: a space has an empty
// bitmap and still reports its advance. The pixels are not copied; they point into the face's
// glyph slot or the converted bitmap and hold only until the next glyph is rasterised.
bool Font::RasterizeGlyph(std::uint32_t character, int size, int style, float scale, GlyphBitmap& glyph)
{
    glyph = GlyphBitmap();
    if (size == 0)
        size = m_FontSize;
    // A scale of no size (or none at all) has no pixels; an em larger than
    // the texture could never be packed.
    if (!(scale > 0.0f) || s_FreeTypeLibrary == nullptr)
        return false;
    const float pixelsPerEm = std::min(float(size) * scale, float(MaxGlyphTextureSize()));

    FT_Face face = FindFaceForCharacter(m_FaceCache, m_FontNames, m_FallbackFonts, style, character);
    if (face == nullptr)
    {
        // The built-in font is searched with its own cache, names and fallbacks. When this font is
        // the built-in one, the same search has just failed and is not repeated.
        Font* builtin = GetBuiltinFont();
        if (builtin != nullptr && builtin != this)
            face = FindFaceForCharacter(builtin->m_FaceCache, builtin->m_FontNames, builtin->m_FallbackFonts, style,
                                        character);
    }
    if (face == nullptr)
        return false;

    const int faceStyle = GetFaceStyle(face);
    FT_Matrix matrix;
    // Styles the face lacks are imitated by the matrix, in 16.16 fixed point: 81920 is 1.25, a
    // horizontal stretch for bold, and 16384 is 0.25, a slant of a quarter of the height for
    // italic. A face that has the style itself is left alone, so the effect is not applied twice.
    matrix.xx = ((style & kStyleBold) != 0 && (faceStyle & kStyleBold) == 0) ? 81920 : 65536;
    matrix.xy = ((style & kStyleItalic) != 0 && (faceStyle & kStyleItalic) == 0) ? 16384 : 0;
    matrix.yx = 0;
    matrix.yy = 65536;
    // The identity has to be set as well: a transform stays with its face, and the stretch of an
    // earlier bold glyph would carry over to this one.
    FT_Set_Transform(face, &matrix, nullptr);
    const FT_F26Dot6 height = FT_F26Dot6(pixelsPerEm * 64.0f);
    if (face != s_SizedFace || height != s_SizedHeight)
    {
        // At 72 dpi a point is a pixel, so the height is the em in pixels; a width of 0 means the
        // same as the height.
        FT_Set_Char_Size(face, 0, height, 72, 72);
        s_SizedFace = face;
        s_SizedHeight = height;
    }

    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (index == 0)
        return false;
    const FT_Int32 flags = GetFontRenderingLoadFlags(m_FontRenderingMode);
    if (FT_Load_Glyph(face, index, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && !OutlineFitsGlyphTexture(slot->outline))
        return false;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((flags >> 16) & 15)) != 0)
        return false;

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!s_ConvertedBitmapReady)
        {
            FT_Bitmap_New(&s_ConvertedBitmap);
            s_ConvertedBitmapReady = true;
        }
        if (FT_Bitmap_Convert(s_FreeTypeLibrary, bitmap, &s_ConvertedBitmap, 4) != 0)
            return false;
        bitmap = &s_ConvertedBitmap;
        // The conversion keeps the source's number of grey levels, so the values are spread to
        // 0..255 here: a mono bitmap has 2 levels and factor 255, 16 levels have factor 17. The
        // test for more than one level keeps the divisor from being 0.
        if (s_ConvertedBitmap.num_grays != 256 && s_ConvertedBitmap.num_grays > 1)
        {
            const float factor = 255.0f / float(s_ConvertedBitmap.num_grays - 1);
            const std::size_t bytes = std::size_t(s_ConvertedBitmap.rows) * std::size_t(std::abs(s_ConvertedBitmap.pitch));
            for (std::size_t i = 0; i < bytes; ++i)
                s_ConvertedBitmap.buffer[i] = std::uint8_t(int(float(s_ConvertedBitmap.buffer[i]) * factor));
        }
    }

    glyph.width = bitmap->width;
    glyph.rows = bitmap->rows;
    glyph.pitch = std::uint32_t(std::abs(bitmap->pitch));
    glyph.pixels = bitmap->buffer;
    // The quad is in unscaled units with y upwards, so it starts at the top edge and its height is
    // negative: a 20 by 30 bitmap at scale 2 gives width 10 and height -15.
    glyph.vert = Rectf(float(slot->bitmap_left) / scale, float(slot->bitmap_top) / scale, float(glyph.width) / scale,
                       -float(glyph.rows) / scale);
    // A horiAdvance of 1300 at scale 2 is 20.3 pixels or 10.2 units, stored as 10. FreeType's
    // transform does not touch these metrics, so imitated bold keeps the regular advance.
    glyph.advance = std::floor(float(slot->metrics.horiAdvance) / 64.0f / scale + 0.5f);
    return glyph.width * glyph.rows != 0 && glyph.pixels != nullptr;
}

// Starts an empty block. The cursor points into the candidates, so it has to be set again whenever
// they are reset.
void Font::ResetPacker()
{
    m_PackedRects.clear();
    m_PackedLeft.clear();
    m_PackedTop.clear();
    m_PackedRight.clear();
    m_PackedBottom.clear();
    m_PackCandidates.ResetToOrigin();
    m_PackCursor = m_PackCandidates.begin();
}

// Coordinates are relative to the current block. Edges are half-open: a rectangle ending at x 20
// and one starting at x 20 do not overlap.
bool Font::PackRectFits(const PackedRect& rect) const
{
    const std::int64_t side = m_PackBlockSize;
    // The sums are 64-bit so that a huge rectangle cannot wrap round and pass; after this test the
    // 32-bit edges below are known to lie within the block.
    if (rect.x < 0 || rect.y < 0 || std::int64_t(rect.x) + rect.width > side ||
        std::int64_t(rect.y) + rect.height > side)
        return false;
    const std::int32_t left = rect.x, top = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
    const std::int32_t* otherLeft = m_PackedLeft.data();
    const std::int32_t* otherTop = m_PackedTop.data();
    const std::int32_t* otherRight = m_PackedRight.data();
    const std::int32_t* otherBottom = m_PackedBottom.data();
    const std::size_t count = m_PackedLeft.size();
    // Runs of 64 without a branch inside, so the compiler can test several
    // rectangles at once; most candidates fit, and those are scanned whole.
    for (std::size_t first = 0; first < count; first += 64)
    {
        const std::size_t last = std::min(count, first + 64);
        int overlaps = 0;
        for (std::size_t k = first; k < last; ++k)
            overlaps |= int(left < otherRight[k]) & int(otherLeft[k] < right) & int(top < otherBottom[k]) &
                        int(otherTop[k] < bottom);
        if (overlaps != 0)
            return false;
    }
    return true;
}

// The four edge arrays run parallel to m_PackedRects and have to grow and empty together with it;
// the fit test and the slides read only the arrays.
void Font::AddPackedRect(const PackedRect& rect)
{
    m_PackedRects.push_back(rect);
    m_PackedLeft.push_back(rect.x);
    m_PackedTop.push_back(rect.y);
    m_PackedRight.push_back(rect.x + rect.width);
    m_PackedBottom.push_back(rect.y + rect.height);
}

// Expects tightly packed rows of width bytes, with x and y in texture pixels.
void Font::UploadGlyph(const std::uint8_t* pixels, int x, int y, int width, int rows)
{
    Texture2D* texture = GetGlyphTexture();
    GfxDevice* device = GetGfxDevice();
    if (texture == nullptr || device == nullptr || width <= 0 || rows <= 0)
        return;
    // Only what lies on the texture is sent: after a failed rebuild the
    // recorded size may exceed the texture's.
    const int right = std::min(x + width, texture->GetDataWidth());
    const int bottom = std::min(y + rows, texture->GetDataHeight());
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    if (right <= left || bottom <= top)
        return;
    const int clippedWidth = right - left;
    const int clippedRows = bottom - top;
    std::vector<std::uint8_t> clipped;
    const std::uint8_t* source = pixels;
    if (clippedWidth != width || clippedRows != rows)
    {
        clipped.resize(std::size_t(clippedWidth) * std::size_t(clippedRows));
        // The offset row + top - y leads back to the source row: with y at -2, top is 0 and the
        // first row copied is source row 2.
        for (int row = 0; row < clippedRows; ++row)
            std::memcpy(&clipped[std::size_t(row) * clippedWidth],
                        pixels + std::size_t(row + top - y) * width + (left - x), std::size_t(clippedWidth));
        source = clipped.data();
    }
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? texture->GetStoredColorSpace() : 0;
    device->UploadTextureSubData2D(texture->GetTextureID(), source, 0, RectInt{left, top, clippedWidth, clippedRows},
                                   int(TextureFormat::Alpha8), colorSpace);
}

// False means that no place was found and nothing was recorded. A character without pixels still
// takes a rectangle of padding and spacing and gets an entry, so later requests find it in the
// cache.
bool Font::AddCharacterToTexture(std::uint32_t character, int size, int style, float scale)
{
    if (size == 0)
        size = m_FontSize;
    GlyphBitmap glyph;
    // The default style affects only the drawing; the entry is recorded under the requested style,
    // since that is the key the request looks for.
    const bool hasBitmap = RasterizeGlyph(character, size, style | int(m_DefaultStyle), scale, glyph);

    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    bool flipped = false;
    std::vector<std::uint8_t>& packed = s_PackedGlyph;
    if (hasBitmap)
    {
        width = glyph.width;
        rows = glyph.rows;
        packed.resize(std::size_t(width) * rows);
        // In a glyph 3 wide and 2 high the top left pixel goes to index 2 * 2 + 1 = 5 and the
        // bottom right one to index 0, so the stored image is 2 wide and 3 high.
        if (width > rows)
        {
            // Wide glyphs are stored turned across the anti-diagonal.
            for (std::uint32_t j = 0; j < rows; ++j)
                for (std::uint32_t i = 0; i < width; ++i)
                    packed[std::size_t(width - 1 - i) * rows + (rows - 1 - j)] = glyph.pixels[std::size_t(j) * glyph.pitch + i];
            // The loops above need the upright sizes, so the swap comes after them. From here on
            // width and rows describe the stored image, while vert keeps the upright quad.
            std::swap(width, rows);
            flipped = true;
        }
        else
        {
            for (std::uint32_t j = 0; j < rows; ++j)
                std::memcpy(&packed[std::size_t(j) * width], glyph.pixels + std::size_t(j) * glyph.pitch, width);
        }
    }

    const int padding = m_CharacterPadding;
    Rectf vert = glyph.vert;
    // The height is negative, so padding lowers it further: y 12 and height -15 with padding 1
    // become 13 and -17.
    vert.x -= float(padding);
    vert.y += float(padding);
    vert.width += float(2 * padding);
    vert.height -= float(2 * padding);

    PackedRect rect;
    // A 10 by 14 glyph with padding 1 and spacing 1 takes 13 by 17. The spacing lies to the right
    // and below and is left out of the texture rectangle.
    rect.width = int(width) + m_CharacterSpacing + 2 * padding;
    rect.height = int(rows) + m_CharacterSpacing + 2 * padding;
    const std::int32_t side = std::int32_t(m_PackBlockSize);
    // Every block has the same side: a glyph larger than one fits in none,
    // and trying them one by one would cost a packer reset per block.
    if (rect.width > side || rect.height > side)
        return false;
    bool placed = false;
    // The search resumes at the candidate after the one used last. If it reaches the end, it runs
    // once more from the first candidate, and only a full pass without a fit gives up the block.
    // Blocks given up are not tried again until a rebuild.
    while (!placed)
    {
        const bool fromFirst = m_PackCursor == m_PackCandidates.begin();
        for (auto it = m_PackCursor; it != m_PackCandidates.end(); ++it)
        {
            rect.x = it->x;
            rect.y = it->y;
            if (!PackRectFits(rect))
                continue;
            // Slide left, then up, as far as it still fits: the first
            // placed rectangle on the way (or the block's edge) stops it.
            const std::int32_t* otherLeft = m_PackedLeft.data();
            const std::int32_t* otherTop = m_PackedTop.data();
            const std::int32_t* otherRight = m_PackedRight.data();
            const std::int32_t* otherBottom = m_PackedBottom.data();
            const std::size_t count = m_PackedLeft.size();
            // Branch-free scans: edges are never negative, so a rectangle
            // that does not block counts as an edge at 0.
            std::int32_t left = 0;
            const std::int32_t rowTop = rect.y, rowBottom = rect.y + rect.height;
            for (std::size_t k = 0; k < count; ++k)
            {
                // Negating blocks gives 0 or all ones, a mask that keeps the edge or makes it 0.
                // With rect.x at 20 and right edges 12 and 30 in the same rows, only 12 blocks,
                // and left becomes 12.
                const std::int32_t blocks =
                    std::int32_t(otherTop[k] < rowBottom) & std::int32_t(rowTop < otherBottom[k]) &
                    std::int32_t(otherRight[k] <= rect.x);
                left = std::max(left, otherRight[k] & -blocks);
            }
            rect.x = left;
            std::int32_t top = 0;
            // Uses the x after the slide, because the rectangles above the new column are the ones
            // that can stop the upward move.
            const std::int32_t columnLeft = rect.x, columnRight = rect.x + rect.width;
            for (std::size_t k = 0; k < count; ++k)
            {
                const std::int32_t blocks =
                    std::int32_t(otherLeft[k] < columnRight) & std::int32_t(columnLeft < otherRight[k]) &
                    std::int32_t(otherBottom[k] <= rect.y);
                top = std::max(top, otherBottom[k] & -blocks);
            }
            rect.y = top;
            AddPackedRect(rect);
            // The used corner is replaced by the top right and bottom left corners of the placed
            // rectangle, as far as they lie inside the block: 13 by 17 at the origin of a 256
            // block adds (13, 0) and (0, 17).
            m_PackCursor = m_PackCandidates.erase(it);
            if (rect.x + rect.width < side)
                m_PackCandidates.Insert(PackingCorner{rect.x + rect.width, rect.y});
            if (rect.y + rect.height < side)
                m_PackCandidates.Insert(PackingCorner{rect.x, rect.y + rect.height});
            placed = true;
            break;
        }
        if (placed)
            break;
        if (fromFirst)
        {
            // A 512 by 256 texture with blocks of 256 has two, so index 1 is the last; a failure
            // there tells the caller that the texture is full.
            const std::uint64_t blocks =
                std::uint64_t(m_TexHeight / m_PackBlockSize) * std::uint64_t(m_TexWidth / m_PackBlockSize);
            if (std::uint64_t(m_PackBlockIndex) + 1 >= blocks)
                return false;
            ++m_PackBlockIndex;
            ResetPacker();
        }
        else
        {
            m_PackCursor = m_PackCandidates.begin();
        }
    }

    // Blocks are numbered row by row. Index 3 with blocks of 256 in a texture 512 wide starts at
    // 768, which gives x 768 % 512 = 256 and y 256 * (768 / 512) = 256.
    const std::uint64_t blockStart = std::uint64_t(m_PackBlockIndex) * m_PackBlockSize;
    const int textureX = rect.x + int(blockStart % m_TexWidth);
    const int textureY = rect.y + int(m_PackBlockSize * (blockStart / m_TexWidth));
    if (width * rows != 0)
        UploadGlyph(packed.data(), textureX + padding, textureY + padding, int(width), int(rows));

    const float texWidth = float(m_TexWidth);
    const float texHeight = float(m_TexHeight);
    // Covers the padding but not the spacing, and runs from the last row back to the first: 14
    // rows at y 20 with padding 1 in a height of 256 give y 36/256 and height -16/256.
    const Rectf uv(float(textureX) / texWidth, float(textureY + int(rows) + 2 * padding) / texHeight,
                   float(int(width) + 2 * padding) / texWidth, -float(int(rows) + 2 * padding) / texHeight);
    AddCharacterInfo(uv, vert, character, flipped, size, style, glyph.advance, scale);
    return true;
}

// The entry goes into both the list and the cache, which RebuildTexture empties together. The
// index is stored less m_AsciiStartOffset, and RequestCharactersInTexture adds it back before
// rasterising.
void Font::AddCharacterInfo(const Rectf& uv, const Rectf& vert, std::uint32_t character, bool flipped, int size,
                            int style, float advance, float scale)
{
    CharacterInfo info;
    info.index = std::uint32_t(int(character) - m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.advance = advance;
    info.size = size == 0 ? m_FontSize : size;
    info.style = std::uint32_t(style);
    info.scale = scale;
    info.lastUsedFrame = CurrentFrameCount();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    m_CharacterCache.Insert(info);
}

// Changes only the recorded sizes, so RebuildTexture has to follow before a glyph is placed. The
// shorter side doubles, the height when both are equal: 256 by 256 becomes 256 by 512, then 512 by
// 512.
void Font::GrowTexture(int largestGlyphSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // A block spans at least four of the largest glyphs where the texture is wide enough: 50
    // pixels ask for 200, rounded up to 256.
    const std::uint32_t wanted = NextPowerOfTwo(std::uint32_t(std::max(largestGlyphSize, 0)) * 4u);
    m_PackBlockSize = std::min(m_TexWidth, std::max(m_PackBlockSize, wanted));
}

Texture2D* Font::GetGlyphTexture() const
{
    Object* object = DereferenceInstanceID(m_Texture.GetInstanceID());
    return object != nullptr && object->GetClassID() == Texture2D::kClassID ? static_cast<Texture2D*>(object)
                                                                             : nullptr;
}

// Success leaves an empty texture of the recorded size with the packer at block 0; the caller has
// to add its glyphs again.
bool Font::RebuildTexture()
{
    if (!IsDynamic())
        return true;
    const std::uint32_t maxSize = MaxGlyphTextureSize();
    if (m_TexWidth > maxSize || m_TexHeight > maxSize)
    {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single "
                      "texture (max size %i). Try using less text or a smaller font size.",
                      GetName(), int(maxSize));
        ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
        m_TexWidth = maxSize;
        m_TexHeight = maxSize;
        // The texture and its glyphs stay; the packer takes nothing more
        // until a rebuild at the new size succeeds, so no glyph is placed by
        // a size the texture does not have.
        m_PackBlockSize = std::min(m_PackBlockSize, maxSize);
        // This is the last block, and it has no candidates, so AddCharacterToTexture finds no
        // place and no further block. A size of 4096 with blocks of 1024 gives 4 * 4 - 1 = 15.
        m_PackBlockIndex = (maxSize / m_PackBlockSize) * (maxSize / m_PackBlockSize) - 1;
        m_PackCandidates.clear();
        m_PackCursor = m_PackCandidates.begin();
        return false;
    }
    m_CharacterRects.clear();
    m_CharacterCache.clear();
    Texture2D* texture = GetGlyphTexture();
    if (texture == nullptr)
        return false;
    texture->SetIsReadable(false);
    if (!texture->InitTexture(int(m_TexWidth), int(m_TexHeight), TextureFormat::Alpha8, 0, 1, 1, nullptr))
        return false;
    texture->Apply(false, false);
    if (GfxDevice* device = GetGfxDevice())
    {
        // Glyph uploads write only the glyph's own pixels, so the padding and spacing around them
        // keep the zeros of this fill.
        std::vector<std::uint8_t> zeros(std::size_t(m_TexWidth) * m_TexHeight, 0);
        device->UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), 0,
                                       RectInt{0, 0, int(m_TexWidth), int(m_TexHeight)}, int(TextureFormat::Alpha8), 0);
    }
    ResetPacker();
    m_PackBlockIndex = 0;
    const std::uint32_t wanted = NextPowerOfTwo(std::uint32_t(std::max(m_FontSize, 0)) * 8u);
    m_PackBlockSize = std::min(m_TexWidth, std::max(m_PackBlockSize, wanted));
    return true;
}

bool Font::RequestCharactersInTexture(const std::uint16_t* characters, int count, int size, int style,
                                      const RichTextTagList* tags, float scale)
{
    if (!IsDynamic())
        return true;
    if (m_Texture.IsNull() || GetGlyphTexture() == nullptr)
    {
        if (!RebuildTexture())
            return false;
    }

    CharacterInfoTable request(kMemTempAlloc);
    request.reserve(std::size_t(std::max(count, 0)));
    int largest = 0;
    double area = 0.0;
    // The squared size stands for a glyph's share of the texture in the growth estimate. Only a
    // key new to the request counts, so repeated letters do not inflate it.
    auto addKey = [&](const CharacterInfo& key) {
        if (request.Insert(key).second)
        {
            largest = std::max(largest, key.size);
            area += double(key.size) * double(key.size);
        }
    };
    TextFormatStack formats(0xFFFFFFFFu, size, style);
    std::size_t nextTag = 0;
    // Keys already in the request, by the low bits of their index: text
    // repeats its letters, and a repeat needs no search of the request.
    struct RecentKey
    {
        std::uint32_t index = 0xFFFFFFFFu;
        std::int32_t size = 0;
        std::uint32_t style = 0;
        float scale = 0.0f;
        bool used = false;
    };
    RecentKey recent[64];
    for (int i = 0; i < count; ++i)
    {
        // Relies on the tags being ordered by start. Moving i past a tag keeps its markup out of
        // the request, and adjoining tags are taken in one go: a tag of length 3 at 5 moves i to
        // 8, where a tag starting at 8 applies too.
        while (tags != nullptr && nextTag < tags->size() && (*tags)[nextTag].start <= i)
        {
            const RichTextTag& tag = (*tags)[nextTag++];
            formats.Apply(tag);
            i = std::max(i, tag.start + tag.length);
        }
        if (i >= count)
            break;
        CharacterInfo key;
        key.index = std::uint32_t(CharToIndex(characters[i]));
        // Size 0 is resolved here, so text asking for 0 and text naming the font's own size share
        // one key.
        const int keySize = formats.Top().size != 0 ? formats.Top().size : m_FontSize;
        key.size = std::min(keySize, int(kMaxFontSize));
        key.style = std::uint32_t(formats.Top().style);
        key.scale = scale;
        // Indices 1 and 65 share slot 1. The later one overwrites the earlier, which costs a
        // search of the request but loses no key.
        RecentKey& slot = recent[key.index & 63u];
        if (slot.used && slot.index == key.index && slot.size == key.size && slot.style == key.style &&
            slot.scale == key.scale)
            continue;
        addKey(key);
        slot = RecentKey{key.index, key.size, key.style, key.scale, true};
    }

    bool rebuilt = false;
    bool overflowed = false;
    // A rebuild discards glyphs packed earlier in the pass, so each pass goes through the whole
    // request. The loop ends when all keys are served or when RebuildTexture fails, at the latest
    // once growth has passed the device's limit.
    for (;;)
    {
        bool fits = true;
        bool added = false;
        const int frame = CurrentFrameCount();
        for (const CharacterInfo& key : request)
        {
            const std::uint32_t character = (key.index + std::uint32_t(m_AsciiStartOffset)) & 0xFFFFu;
            // Control characters such as tab and line feed get neither a glyph nor an entry.
            if (character < 32)
                continue;
            const auto present = m_CharacterCache.Find(key);
            if (present != m_CharacterCache.end())
            {
                // The stamp marks the glyph as needed in this frame, which carries it through a
                // rebuild below.
                present->lastUsedFrame = frame;
                continue;
            }
            if (!AddCharacterToTexture(character, key.size, int(key.style), key.scale))
            {
                fits = false;
                break;
            }
            added = true;
        }
        (void)added;
        if (fits)
            break;

        const std::uint32_t maxSize = MaxGlyphTextureSize();
        const int grownGlyph = int(std::floor(float(largest) * scale + 0.5f));
        // The first overflow shows how much glyph area this texture really holds, and the size is
        // estimated from that. With 32768 used of 65536 the density is 0.5; a request of 100000
        // then needs 220000, so 256 by 256 grows to 512 by 512. If the estimate is within the
        // current size, the rebuild only drops glyphs not needed now.
        if (!overflowed)
        {
            overflowed = true;
            double used = 0.0;
            dynamic_array<CharacterInfo> usedNow(kMemTempAlloc);
            for (const CharacterInfo& cached : m_CharacterCache)
            {
                used += double(cached.size) * double(cached.size);
                if (cached.lastUsedFrame == frame)
                    usedNow.push_back(cached);
            }
            // Other text of this frame may still use these glyphs, so they join the request before
            // the rebuild empties the cache, and before area enters the estimate.
            for (const CharacterInfo& cached : usedNow)
                addKey(cached);
            const double density = used >= 1.0 ? used / (double(m_TexWidth) * double(m_TexHeight)) : 2.0;
            const double needed = std::floor(area / density * 1.1 + 0.5);
            // Growing stops past the largest size: the rebuild then fails.
            while (needed > double(m_TexWidth) * double(m_TexHeight) && m_TexWidth <= maxSize && m_TexHeight <= maxSize)
                GrowTexture(grownGlyph);
        }
        else
        {
            // The estimate was too low, so the texture now doubles once per failed pass.
            GrowTexture(grownGlyph);
        }
        if (!RebuildTexture())
            return false;
        rebuilt = true;
    }

    if (rebuilt)
    {
        // The rebuild moved the glyphs, so texture rectangles taken earlier no longer hold. A
        // rebuild nested in this refresh still sees a depth above 0 after its own decrement, which
        // leaves the callback to the outermost call.
        ++s_TextureRebuildDepth;
        RefreshTextAfterFontChange();
        --s_TextureRebuildDepth;
        if (s_TextureRebuildDepth == 0)
            InvokeTextureRebuiltCallback();
    }
    return true;
}
} // namespace TextRenderingPrivate
