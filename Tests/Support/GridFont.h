#pragma once
// A grid font for layout tests: a bitmap font built in code (no FreeType),
// size 10, ascent 8, descent -2, line spacing 12, with whole-number
// advances so layouts come out in exact numbers. Letters and digits advance
// 20, '.' advances 1, the blank 4; kerning pairs ('a', 'b') -2 and
// ('c', 'd') -3. Every glyph's quad spans the cell from the ascent down to
// the descent.

#include "Runtime/Text/Font.h"

namespace GridFont
{
constexpr int kSize = 10;
constexpr float kAscent = 8.0f;
constexpr float kDescent = -2.0f;
constexpr float kLineSpacing = 12.0f;
constexpr float kLetterAdvance = 20.0f;
constexpr float kDotAdvance = 1.0f;
constexpr float kSpaceAdvance = 4.0f;

inline float AdvanceOf(std::uint32_t c)
{
    if (c == ' ')
        return kSpaceAdvance;
    if (c == '.')
        return kDotAdvance;
    return kLetterAdvance;
}

// Fills a fresh font object with the grid's glyphs and metrics.
inline void Fill(TextRenderingPrivate::Font& font)
{
    font.SetFontSize(kSize);
    font.SetAscent(kAscent);
    font.SetDescent(kDescent);
    font.SetLineSpacing(kLineSpacing);
    font.SetPixelScale(1.0f);
    font.SetTracking(1.0f);
    auto& rects = font.GetCharacterRects();
    rects.clear();
    for (std::uint32_t c = 0; c < 128; ++c)
    {
        CharacterInfo info;
        info.index = c;
        info.advance = AdvanceOf(c);
        info.vert = Rectf(0.0f, kAscent, info.advance, kDescent - kAscent);
        info.uv = Rectf(float(c % 16) / 16.0f, float(c / 16) / 8.0f, 1.0f / 16.0f, 1.0f / 8.0f);
        info.size = kSize;
        rects.push_back(info);
    }
    font.GetKerningValues()[{std::uint16_t('a'), std::uint16_t('b')}] = -2.0f;
    font.GetKerningValues()[{std::uint16_t('c'), std::uint16_t('d')}] = -3.0f;
    font.RebuildCharacterCache();
}
} // namespace GridFont
