// The bitmap glyph table: kerning pairs, cutting glyphs to a rectangle and
// the lazily built code index.

#include "App/UIToolkit/Text/BitmapFontData.h"

#include <gtest/gtest.h>

#include <utility>

using Scripting::Ref;

TEST(BitmapGlyphTest, KerningReadsAndWritesTheFirstPair)
{
    Ref<BitmapGlyph> glyph = BitmapGlyph::New();
    EXPECT_EQ(glyph->GetKerning(65), 0);
    glyph->SetKerning(0, 7);
    glyph->SetKerning(65, -2);
    EXPECT_EQ(glyph->kerning->Count(), 4);
    // Code 0 means "no previous character", even with a pair stored for it.
    EXPECT_EQ(glyph->GetKerning(0), 0);
    EXPECT_EQ(glyph->GetKerning(65), -2);
    EXPECT_EQ(glyph->GetKerning(66), 0);

    // A second pair for the same code, as authored data may hold.
    glyph->kerning->Add(65);
    glyph->kerning->Add(9);
    EXPECT_EQ(glyph->GetKerning(65), -2);
    glyph->SetKerning(65, 3);
    EXPECT_EQ((*glyph->kerning)[3], 3);
    EXPECT_EQ((*glyph->kerning)[5], 9);
    EXPECT_EQ(glyph->GetKerning(65), 3);
}

TEST(BitmapGlyphTest, TrimCutsToTheRectangleKeepingPixelsInPlace)
{
    struct Case
    {
        int xMin, yMin, xMax, yMax;
        int x, y, width, height, offsetX, offsetY;
    };
    // The glyph: x 10, y 20, 8 by 12, offsets 1 and 2.
    const Case cases[] = {
        {0, 0, 100, 100, 10, 20, 8, 12, 1, 2},   // inside: unchanged
        {12, 23, 100, 100, 12, 23, 6, 9, 3, 5},  // cut at the left and top
        {0, 0, 15, 30, 10, 20, 5, 10, 1, 2},     // cut at the right and bottom
        {13, 0, 16, 100, 13, 20, 3, 12, 4, 2},   // both sides
        {30, 0, 40, 100, 30, 20, -12, 12, 21, 2}, // entirely to the right: not clamped
    };
    for (const Case& c : cases)
    {
        Ref<BitmapGlyph> glyph = BitmapGlyph::New();
        glyph->x = 10;
        glyph->y = 20;
        glyph->width = 8;
        glyph->height = 12;
        glyph->offsetX = 1;
        glyph->offsetY = 2;
        glyph->Trim(c.xMin, c.yMin, c.xMax, c.yMax);
        SCOPED_TRACE(testing::Message() << c.xMin << "," << c.yMin << "," << c.xMax << "," << c.yMax);
        EXPECT_EQ(glyph->x, c.x);
        EXPECT_EQ(glyph->y, c.y);
        EXPECT_EQ(glyph->width, c.width);
        EXPECT_EQ(glyph->height, c.height);
        EXPECT_EQ(glyph->offsetX, c.offsetX);
        EXPECT_EQ(glyph->offsetY, c.offsetY);
    }
}

TEST(BitmapFontDataTest, FindGlyphBuildsTheIndexOnceAndCreatesOnRequest)
{
    Ref<BitmapFontData> data = BitmapFontData::New();
    EXPECT_EQ(data->charSize, 16);
    EXPECT_FALSE(data->get_isValid());
    EXPECT_EQ(data->get_glyphCount(), 0);
    data->Trim(0, 0, 1, 1);

    for (int code : {90, 65, 77})
    {
        Ref<BitmapGlyph> glyph = BitmapGlyph::New();
        glyph->index = code;
        glyph->advance = code;
        data->glyphs->Add(glyph);
    }
    for (int code : {65, 77, 90})
        EXPECT_EQ(data->FindGlyph(code)->advance, code);
    EXPECT_EQ(data->FindGlyph(66), nullptr);
    EXPECT_EQ(data->get_glyphCount(), 3);

    Ref<BitmapGlyph> created = data->FindGlyph(66, true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->index, 66);
    EXPECT_EQ(created->kerning, nullptr);
    EXPECT_EQ(data->get_glyphCount(), 4);
    EXPECT_EQ(data->FindGlyph(66, true), created);
    EXPECT_EQ(data->FindGlyph(66), created);
    EXPECT_EQ(data->FindGlyph(90)->advance, 90);

    // Appended behind the index's back: found only after a rebuild.
    Ref<BitmapGlyph> late = BitmapGlyph::New();
    late->index = 50;
    data->glyphs->Add(late);
    EXPECT_EQ(data->FindGlyph(50), nullptr);
    data->Clear();
    EXPECT_EQ(data->get_glyphCount(), 0);
    data->glyphs->Add(late);
    EXPECT_EQ(data->FindGlyph(50), late);
}

// Lookups of small codes go through a table kept beside the index: it must
// follow every change of the index, and codes outside it must still be found.
TEST(BitmapFontDataTest, FindGlyphFollowsTheIndexThroughEveryChange)
{
    Ref<BitmapFontData> data = BitmapFontData::New();
    const auto add = [&](int code, int advance) {
        Ref<BitmapGlyph> glyph = BitmapGlyph::New();
        glyph->index = code;
        glyph->advance = advance;
        data->glyphs->Add(glyph);
        return glyph;
    };
    add(65, 1);
    add(255, 2);
    add(256, 3);
    add(0x4E2D, 4);
    for (auto [code, advance] : {std::pair{65, 1}, {255, 2}, {256, 3}, {0x4E2D, 4}})
        EXPECT_EQ(data->FindGlyph(code)->advance, advance) << code;
    EXPECT_EQ(data->FindGlyph(-1), nullptr);
    EXPECT_EQ(data->FindGlyph(66), nullptr);

    // Created after the table was filled.
    Ref<BitmapGlyph> created = data->FindGlyph(66, true);
    EXPECT_EQ(data->FindGlyph(66), created);

    // Rebuilt with other glyphs: nothing of the old set answers any more.
    data->Clear();
    Ref<BitmapGlyph> other = add(65, 7);
    EXPECT_EQ(data->FindGlyph(65), other);
    EXPECT_EQ(data->FindGlyph(66), nullptr);
    EXPECT_EQ(data->FindGlyph(255), nullptr);

    // The index emptied directly is rebuilt from the list on the next lookup.
    Ref<BitmapGlyph> late = add(67, 8);
    EXPECT_EQ(data->FindGlyph(67), nullptr);
    data->glyphIndex->Clear();
    EXPECT_EQ(data->FindGlyph(67), late);
    EXPECT_EQ(data->FindGlyph(65), other);
}

TEST(BitmapFontDataTest, TrimAppliesToEveryGlyph)
{
    Ref<BitmapFontData> data = BitmapFontData::New();
    for (int code : {65, 66})
    {
        Ref<BitmapGlyph> glyph = data->FindGlyph(code, true);
        glyph->x = code == 65 ? 0 : 40;
        glyph->width = 10;
        glyph->height = 10;
    }
    data->Trim(5, 0, 45, 100);
    EXPECT_EQ(data->FindGlyph(65)->x, 5);
    EXPECT_EQ(data->FindGlyph(65)->width, 5);
    EXPECT_EQ(data->FindGlyph(66)->x, 40);
    EXPECT_EQ(data->FindGlyph(66)->width, 5);
}

TEST(BitmapSymbolTest, LengthIsCountedOnceUnlessEmpty)
{
    Ref<BitmapSymbol> symbol = BitmapSymbol::New();
    EXPECT_EQ(symbol->get_length(), 0);
    symbol->sequence = Scripting::NewString(":-)");
    EXPECT_EQ(symbol->get_length(), 3);
    symbol->sequence = Scripting::NewString(":)");
    EXPECT_EQ(symbol->get_length(), 3);
}

TEST(BitmapSymbolTest, ValidateNeedsAnAtlasAndASpriteName)
{
    Ref<BitmapSymbol> symbol = BitmapSymbol::New();
    EXPECT_FALSE(symbol->Validate(nullptr));
    symbol->spriteName = Scripting::NewString("smile");
    EXPECT_FALSE(symbol->Validate(nullptr));
    EXPECT_FALSE(symbol->mIsValid);
}
