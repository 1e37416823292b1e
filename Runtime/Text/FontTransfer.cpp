/*
 * Moves a Font's fields between memory and serialized data with one templated body that every kind
 * of transfer runs, and upgrades old data as it reads. Reading, writing and layout building share
 * one sequence of calls, so a field moved or added here changes for all of them together.
 * Remapping of references takes a short branch of its own. Version checks run just for
 * TypeTreeReadTransfer; the other readers take the data as having the current layout. Some upgrade
 * steps use fields read earlier, so their place in the sequence matters.
 */
#include "Runtime/Text/Font.h"

#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace TextRenderingPrivate
{
namespace
{
// Grid fonts of old data: more cells than this are not made.
constexpr std::int64_t kMaxGridCells = 65536;

// Guards the version-dependent steps at compile time, so that the version queries are compiled for
// this one transfer type alone.
template <class TransferFunction>
constexpr bool kIsTypeTreeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;

int TruncateFontSize(float size)
{
    // NaN and infinities have no int value to convert to, so they become 0.
    if (!std::isfinite(size))
        return 0;
    const float limit = float(std::numeric_limits<std::int32_t>::max());
    return int(std::fmax(std::fmin(size, limit), -limit));
}

// A grid of cx x cy cells over the texture becomes a character table.
void ConvertGridFont(dynamic_array<CharacterInfo>& rects, int cx, int cy, int asciiStartOffset,
                     const std::vector<std::pair<std::int32_t, float>>& perCharacterKerning)
{
    // Rejects zero counts before they are used as divisors below. The product is formed in 64 bits
    // because 65536 x 65536 would wrap in 32 and slip under the limit.
    if (cx <= 0 || cy <= 0 || std::int64_t(cx) * cy > kMaxGridCells)
        return;
    const int cells = cx * cy;
    for (int i = 0; i < cells; ++i)
    {
        // Cells run left to right, then down. With cx 16 and cy 8, cell 17 is column 1, row 1:
        // uv.x is 0.0625, uv.y is 1 - 0.125 - 0.125 = 0.75, the width 0.0625 and the height 0.125.
        const std::uint16_t column = std::uint16_t(i % cx);
        const std::uint16_t row = std::uint16_t(i / cx);
        CharacterInfo info;
        // The index is the bare cell number; asciiStartOffset is not added to it.
        info.index = std::uint32_t(i);
        info.uv.x = float(column) / float(cx);
        info.uv.y = 1.0f - float(row) / float(cy) - 1.0f / float(cy);
        info.uv.width = (1.0f / float(cx) + info.uv.x) - info.uv.x;
        info.uv.height = (1.0f - float(row) / float(cy)) - info.uv.y;
        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        info.advance = 1.0f;
        // Keys are character codes, so the offset is taken off first: with offset 32, key 65 sets
        // the advance of cell 33. Keys outside the grid match nothing, and the last of duplicate
        // keys wins.
        for (const auto& kerning : perCharacterKerning)
        {
            if (kerning.first - asciiStartOffset == i)
                info.advance = kerning.second;
        }
        info.size = 0;
        info.style = 0;
        info.scale = 1.0f;
        info.lastUsedFrame = 0;
        info.flipped = false;
        // Appends, so entries already in rects stay ahead of the cells.
        rects.push_back(info);
    }
}
} // namespace

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    // Remapping needs just the members that refer to other objects, so it returns before any plain
    // value.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_Texture, "m_Texture", kHiddenMetaFlag);
        transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kHiddenMetaFlag);
        return;
    }
    else
    {
        transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(m_Tracking, "m_Tracking");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
        transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
        transfer.Transfer(m_ConvertCase, "m_ConvertCase");
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");

        // Generated glyphs of dynamic fonts are never stored, and stored ones
        // never loaded.
        if constexpr (TransferFunction::kIsWriting)
        {
            if (IsDynamic())
            {
                // An empty table keeps the field in its place in the data while the font's own
                // table stays untouched.
                dynamic_array<CharacterInfo> none(kMemTempAlloc);
                transfer.Transfer(none, "m_CharacterRects");
            }
            else
            {
                transfer.Transfer(m_CharacterRects, "m_CharacterRects");
            }
        }
        else if constexpr (TransferFunction::kIsReading)
        {
            // Read into a local even for dynamic fonts: the stored entries must be consumed for
            // the next field to start at the right place.
            dynamic_array<CharacterInfo> stored(kMemFont);
            // If the transfer leaves stored as it is, the swap below then puts the present table
            // back instead of an empty one.
            if constexpr (kIsTypeTreeRead<TransferFunction>)
                stored = m_CharacterRects;
            transfer.Transfer(stored, "m_CharacterRects");
            if (IsDynamic())
                m_CharacterRects.clear();
            else
                m_CharacterRects.swap(stored);
        }
        else
        {
            transfer.Transfer(m_CharacterRects, "m_CharacterRects");
        }

        transfer.Transfer(m_Texture, "m_Texture", kHiddenMetaFlag);
        transfer.Transfer(m_KerningValues, "m_KerningValues", kHiddenMetaFlag);
        if constexpr (kIsTypeTreeRead<TransferFunction>)
        {
            // Version 1 stored the spacing one lower: 0.25 becomes 1.25. This must come before the
            // descent is derived from m_LineSpacing further down.
            if (transfer.IsVersion(1))
                m_LineSpacing += 1.0f;
        }
        transfer.Transfer(m_PixelScale, "m_PixelScale", kHiddenMetaFlag);
        transfer.Align();
        if constexpr (kIsTypeTreeRead<TransferFunction>)
        {
            if (transfer.IsVersionOrOlder(3))
            {
                bool gridFont = false;
                transfer.Transfer(gridFont, "m_GridFont");
                if (gridFont)
                {
                    std::int32_t countX = 0;
                    std::int32_t countY = 0;
                    std::vector<std::pair<std::int32_t, float>> perCharacterKerning;
                    transfer.Transfer(countX, "m_FontCountX");
                    transfer.Transfer(countY, "m_FontCountY");
                    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
                    // Replaces the scale read just above; 16 columns give -16.
                    m_PixelScale = -float(countX);
                    ConvertGridFont(m_CharacterRects, countX, countY, m_AsciiStartOffset, perCharacterKerning);
                }
            }
        }
        transfer.Transfer(m_FontData, "m_FontData", kHiddenMetaFlag);
        transfer.Align();

        // The size is an int in memory but a float in the data. A read truncates toward zero, so
        // 12.7 becomes 12.
        float fontSize = float(m_FontSize);
        transfer.Transfer(fontSize, "m_FontSize", kHiddenMetaFlag);
        if constexpr (TransferFunction::kIsReading)
            m_FontSize = TruncateFontSize(fontSize);
        transfer.Transfer(m_Ascent, "m_Ascent", kHiddenMetaFlag);
        bool readDescent = true;
        // Up to version 4 the descent is computed from ascent and line spacing: 12 and 15 give -3.
        if constexpr (kIsTypeTreeRead<TransferFunction>)
            readDescent = !transfer.IsVersionOrOlder(4);
        if (readDescent)
            transfer.Transfer(m_Descent, "m_Descent", kHiddenMetaFlag);
        else
            m_Descent = m_Ascent - m_LineSpacing;
        transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kHiddenMetaFlag);
        transfer.Transfer(m_FontNames, "m_FontNames", kHiddenMetaFlag);
        transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kHiddenMetaFlag);
        transfer.Align();
        transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    }
}

// The template body is visible in this .cpp alone, so each transfer type used elsewhere needs its
// instantiation here.
ORVAN_IMPLEMENT_SERIALIZE(Font)
template void Font::Transfer(StreamWriteTransfer&);
template void Font::Transfer(StreamReadTransfer&);
template void Font::Transfer(ReferenceRemapTransfer&);
template void Font::Transfer(TypeTreeBuildTransfer&);
template void Font::Transfer(StreamReadSwapTransfer&);
template void Font::Transfer(TypeTreeReadTransfer&);
} // namespace TextRenderingPrivate
