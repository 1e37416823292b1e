/*
 * The tests build small TrueType fonts in memory, load them as dynamic fonts and check what ends
 * up in the glyph texture. A request rasterizes the characters that are not there yet, packs their
 * padded boxes and uploads the pixels; when the boxes overflow, the texture grows and a rebuild
 * callback fires. The fixture replaces the system font lookup and counts the callbacks, so both
 * must be installed before a test makes its font. Expected pixels come from FreeType run directly
 * on the same font bytes, and packing is checked on the rectangles that the font itself reports.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Platform/iOS/SystemFonts.h"
#include "Runtime/Text/FontMemory.h"
#include "Runtime/Text/Tests/FontTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace
{
using namespace TextRenderingPrivate;

// Gives a default record for every query, so a character the test face lacks, such as 0xE000,
// finds no glyph in another font either.
SystemFontRecord NoSystemFonts(const char*, bool, std::uint32_t)
{
    return SystemFontRecord();
}

int s_Rebuilt = 0;
void CountRebuilt(Font&)
{
    ++s_Rebuilt;
}

class FontTextureTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // Only the fixture's own faces: nothing of this machine leaks in.
        SetSystemFontLookup(&NoSystemFonts);
        // The counter is a global shared by the tests of this process. It is cleared before the
        // test body makes a font, so that the first load brings it to exactly 1.
        s_Rebuilt = 0;
        SetFontTextureRebuiltFunction(&CountRebuilt);
    }

    // Adds a dash whose box is 900 units wide and 100 high. A glyph wider than it is tall is the
    // case that gets stored turned in the texture.
    static TtfFace FaceWithWideGlyph()
    {
        TtfFace face = MakeRectangleFace();
        TtfGlyph dash;
        dash.code = 0x2014;
        dash.xMin = 0;
        dash.yMin = 200;
        dash.xMax = 900;
        dash.yMax = 300;
        dash.advance = 1000;
        face.glyphs.push_back(dash);
        return face;
    }

    // Requests plain text in style 0 without markup tags. The result is false when the characters
    // cannot all be placed in one texture.
    bool Request(Font& font, const char* text, int size, float scale = 1.0f)
    {
        const std::vector<std::uint16_t> chars = Utf16(text);
        return font.RequestCharactersInTexture(chars.data(), int(chars.size()), size, 0, nullptr, scale);
    }
};

TEST_F(FontTextureTest, FirstRebuildAndGrowth)
{
    Font* font = MakeDynamicFont(BuildTrueTypeFont(MakeRectangleFace()), 16);
    EXPECT_EQ(font->GetTexWidth(), 256u);
    EXPECT_EQ(font->GetTexHeight(), 256u);
    EXPECT_EQ(font->GetPackBlockSize(), 128u);
    EXPECT_EQ(s_Rebuilt, 1);  // loading announces its first texture
    // Growth doubles one side at a time: 256 x 256 becomes 256 x 512, then 512 x 512. The pack
    // block goes from 128 to 256 in the first of these steps.
    font->GrowTexture(40);
    EXPECT_EQ(font->GetTexWidth(), 256u);
    EXPECT_EQ(font->GetTexHeight(), 512u);
    EXPECT_EQ(font->GetPackBlockSize(), 256u);
    font->GrowTexture(1);
    EXPECT_EQ(font->GetTexWidth(), 512u);
    EXPECT_EQ(font->GetTexHeight(), 512u);
}

TEST_F(FontTextureTest, GlyphsAreUploadedWhereTheirRecordsSay)
{
    const std::vector<std::uint8_t> bytes = BuildTrueTypeFont(FaceWithWideGlyph());
    Font* font = MakeDynamicFont(bytes, 16);
    font->SetCharacterPadding(2);
    // Dropping earlier uploads lets upload i below be matched with text[i].
    m_Device.uploads.clear();
    const std::vector<std::uint16_t> text = {'H', 'i', 0x2014, ' ', '\n'};
    ASSERT_TRUE(font->RequestCharactersInTexture(text.data(), int(text.size()), 0, 0, nullptr, 1.0f));
    ASSERT_EQ(m_Device.uploads.size(), 3u);  // the space and the line feed upload nothing

    // FreeType's own bitmaps of the same glyphs, for comparison.
    FT_Library library = nullptr;
    ASSERT_EQ(::FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel, so this asks for 16
    // pixels like the font under test. A width of 0 means the same as the height.
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);

    const float texWidth = float(font->GetTexWidth());
    const float texHeight = float(font->GetTexHeight());
    for (std::size_t i = 0; i < 3; ++i)
    {
        Rectf vert, uv;
        bool flipped = false;
        ASSERT_TRUE(font->GetCharacterInfo(text[i], 0, 0, 1.0f, &vert, &uv, &flipped));
        const SubUpload& upload = m_Device.uploads[i];
        // The uv rectangle covers the padded box while the upload covers the bare bitmap, so they
        // differ by 2 on each side and by 4 in width. In y, uv starts from the far edge of the
        // box: upload y plus height plus 2.
        EXPECT_EQ(upload.rect.x, int(std::lround(uv.x * texWidth)) + 2);
        EXPECT_EQ(upload.rect.y + upload.rect.height + 2, int(std::lround(uv.y * texHeight)));
        EXPECT_EQ(upload.rect.width + 4, int(std::lround(uv.width * texWidth)));

        ASSERT_EQ(FT_Load_Char(face, text[i], FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        EXPECT_EQ(flipped, bitmap.width > bitmap.rows);
        const int width = int(bitmap.width);
        const int rows = int(bitmap.rows);
        // Comparing areas holds for turned glyphs too, where width and height have changed places.
        ASSERT_EQ(upload.rect.width * upload.rect.height, width * rows);
        EXPECT_FLOAT_EQ(vert.x, float(face->glyph->bitmap_left - 2));
        EXPECT_FLOAT_EQ(vert.height, -float(rows + 4));
        for (int row = 0; row < rows; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                const std::uint8_t expected = bitmap.buffer[row * bitmap.pitch + column];
                // A turned glyph is stored with rows of length 'rows', both axes reversed. For a
                // bitmap 3 wide and 2 high, column 0 of row 0 lands at 2 * 2 + 1 = 5, the last
                // byte, and column 2 of row 1 lands at 0.
                const std::size_t at = flipped ? std::size_t(width - 1 - column) * rows + (rows - 1 - row)
                                               : std::size_t(row) * width + column;
                ASSERT_EQ(upload.pixels[at], expected) << "glyph " << i << " at " << column << "," << row;
            }
        }
    }
    // The face goes before the library that owns it. The font bytes must outlive the face as well,
    // because FreeType reads a memory font in place.
    FT_Done_Face(face);
    ::FT_Done_FreeType(library);

    // Asked again: nothing new.
    ASSERT_TRUE(font->RequestCharactersInTexture(text.data(), int(text.size()), 0, 0, nullptr, 1.0f));
    EXPECT_EQ(m_Device.uploads.size(), 3u);
    // Five characters leave four records and three uploads, and none of this fires another
    // rebuild, since everything fits the first texture.
    EXPECT_EQ(font->GetCharacterRects().size(), 4u);
    EXPECT_EQ(s_Rebuilt, 1);
}

TEST_F(FontTextureTest, EqualSquaresStackDownFirst)
{
    Font* font = MakeDynamicFont(BuildTrueTypeFont(MakeRectangleFace()), 16);
    font->SetCharacterPadding(5);
    // Characters no face has: records of the padding alone, 10 x 10.
    ASSERT_TRUE(font->AddCharacterToTexture(0xE000, 0, 0, 1.0f));
    ASSERT_TRUE(font->AddCharacterToTexture(0xE001, 0, 0, 1.0f));
    ASSERT_EQ(font->GetPackedRects().size(), 2u);
    EXPECT_EQ(font->GetPackedRects()[0].x, 0);
    EXPECT_EQ(font->GetPackedRects()[0].y, 0);
    // After the first square the free corners (10, 0) and (0, 10) are equally near the origin. The
    // smaller x wins, so the second square goes below the first and not beside it.
    EXPECT_EQ(font->GetPackedRects()[1].x, 0);
    EXPECT_EQ(font->GetPackedRects()[1].y, 10);
    Rectf vert, uv;
    bool flipped = false;
    ASSERT_TRUE(font->GetCharacterInfo(0xE000, 0, 0, 1.0f, &vert, &uv, &flipped));
    // With no bitmap the quad is the padding around the pen position: from -5 to 5 in x and from 5
    // down to -5 in y.
    EXPECT_FLOAT_EQ(vert.x, -5.0f);
    EXPECT_FLOAT_EQ(vert.y, 5.0f);
    EXPECT_FLOAT_EQ(vert.width, 10.0f);
    EXPECT_FLOAT_EQ(vert.height, -10.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterAdvance(0xE000, 0, 0, 1.0f), 0.0f);
}

TEST_F(FontTextureTest, MixedSizesPackWithoutOverlapAndSlideUpToANeighbour)
{
    Font* font = MakeDynamicFont(BuildTrueTypeFont(MakeRectangleFace()), 16);
    // Records of the padding alone, squares of 2 to 12 in a varied order.
    for (int k = 0; k < 150; ++k)
    {
        // (k * 7) % 6 equals k % 6, so the padding runs from 1 to 6 and starts over. That makes 25
        // squares of each size with a total area of 9,100, which is less than a 128 x 128 block
        // holds.
        font->SetCharacterPadding(1 + (k * 7) % 6);
        ASSERT_TRUE(font->AddCharacterToTexture(0xE000u + std::uint32_t(k), 0, 0, 1.0f));
    }
    const auto& rects = font->GetPackedRects();
    // An empty list would let the loops below pass without checking anything.
    ASSERT_FALSE(rects.empty());
    const int side = int(font->GetPackBlockSize());
    for (std::size_t a = 0; a < rects.size(); ++a)
    {
        const PackedRect& r = rects[a];
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= side && r.y + r.height <= side) << a;
        // A rectangle may rest against the top edge of the block or against the lower edge of one
        // placed earlier, which means a smaller index in the list.
        bool topStop = r.y == 0;
        for (std::size_t b = 0; b < rects.size(); ++b)
        {
            if (a == b)
                continue;
            const PackedRect& o = rects[b];
            // The comparisons are strict, so rectangles that share an edge do not count as
            // overlapping.
            EXPECT_FALSE(r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height && o.y < r.y + r.height)
                << a << " overlaps " << b;
            // The last slide goes up until a rectangle placed before it.
            if (b < a && o.y + o.height == r.y && o.x < r.x + r.width && r.x < o.x + o.width)
                topStop = true;
        }
        EXPECT_TRUE(topStop) << a;
    }
}

TEST_F(FontTextureTest, OverflowGrowsAndAnnouncesOnce)
{
    Font* font = MakeDynamicFont(BuildTrueTypeFont(MakeRectangleFace()), 16);
    ASSERT_EQ(s_Rebuilt, 1);
    std::string all;
    // Codes 33 to 126 make 94 characters. The end value 127 still fits a signed char, so the loop
    // terminates.
    for (char c = 33; c < 127; ++c)
        all.push_back(c);
    ASSERT_TRUE(Request(*font, all.c_str(), 60));
    EXPECT_EQ(font->GetTexWidth(), 256u);
    EXPECT_EQ(font->GetTexHeight(), 512u);
    EXPECT_EQ(font->GetPackBlockSize(), 256u);
    // One callback came from loading and one from this request. Every character is looked up again
    // afterwards, since those packed before the overflow must be present in the grown texture too.
    EXPECT_EQ(s_Rebuilt, 2);
    for (char c = 33; c < 127; ++c)
        EXPECT_TRUE(font->HasCharacterInTexture(std::uint8_t(c), 60, 0, 1.0f)) << c;
}

TEST_F(FontTextureTest, TooMuchForTheLargestTextureFails)
{
    Font* font = MakeDynamicFont(BuildTrueTypeFont(MakeRectangleFace()), 16);
    // A padded glyph taller than the largest texture: every overflow grows
    // the texture until it would pass 4096.
    font->SetCharacterPadding(2100);
    ScopedLogCapture log;
    // Padding of 2100 on both sides gives at least 4200 pixels, more than 4096, so growing cannot
    // help. The request fails, yet the texture stays at the size it reached.
    EXPECT_FALSE(Request(*font, "M", 100));
    EXPECT_TRUE(log.Contains("all the needed characters do not fit onto a single texture (max size 4096)"));
    EXPECT_EQ(font->GetTexWidth(), 4096u);
    EXPECT_EQ(font->GetTexHeight(), 4096u);
    // What fits still comes, from a texture of the largest size.
    font->SetCharacterPadding(1);
    EXPECT_TRUE(Request(*font, "AB", 16));
    EXPECT_EQ(font->GetTexWidth(), 4096u);
    EXPECT_EQ(font->GetTexHeight(), 4096u);
    EXPECT_TRUE(font->HasCharacterInTexture('A', 16, 0, 1.0f));
}

TEST_F(FontTextureTest, ScalesWithoutSizeGiveEmptyGlyphs)
{
    Font* font = MakeDynamicFont(BuildTrueTypeFont(MakeRectangleFace()), 16);
    GlyphBitmap glyph;
    EXPECT_FALSE(font->RasterizeGlyph('A', 16, 0, 0.0f, glyph));
    EXPECT_FALSE(font->RasterizeGlyph('A', 16, 0, -1.0f, glyph));
    // NaN compares false with every number, so a plain test for values of zero or less would not
    // catch it.
    EXPECT_FALSE(font->RasterizeGlyph('A', 16, 0, std::nanf(""), glyph));
    EXPECT_TRUE(font->RasterizeGlyph('A', 16, 0, 1.0f, glyph));
    EXPECT_GT(glyph.advance, 0.0f);
}

TEST_F(FontTextureTest, GlyphsLargerThanTheTextureAreNotRendered)
{
    // An 'H' of four points 32,400 units wide at 50 units per em: at 50
    // pixels the mono rasteriser spent half an hour on it.
    TtfFace face = MakeRectangleFace();
    // With 50 units per em a pixel size s scales by s / 50. 'H' is then 12,960 pixels wide at size
    // 20 and 32,400 at size 50, and 'T' is 12,800 high at size 20.
    face.unitsPerEm = 50;
    for (TtfGlyph& glyph : face.glyphs)
    {
        if (glyph.code == 'H')
            glyph.xMin = -32000, glyph.yMin = 0, glyph.xMax = 400, glyph.yMax = 640;
        else if (glyph.code == 'T')
            glyph.xMin = 0, glyph.yMin = -16000, glyph.xMax = 40, glyph.yMax = 16000;
        else if (glyph.code == 'i')
            glyph.xMin = 0, glyph.yMin = 0, glyph.xMax = 40, glyph.yMax = 100;
    }
    Font* font = MakeDynamicFont(BuildTrueTypeFont(face), 20);
    font->SetFontRenderingMode(2);
    GlyphBitmap glyph;
    for (int size : {20, 50})
        EXPECT_FALSE(font->RasterizeGlyph('H', size, 0, 1.0f, glyph)) << size;
    EXPECT_FALSE(font->RasterizeGlyph('T', 20, 0, 1.0f, glyph));
    // Size 10 halves the scale again, but 'H' is still 6,480 pixels wide before emboldening.
    EXPECT_FALSE(font->RasterizeGlyph('H', 10, kStyleBold, 1.0f, glyph));
    // The largest glyph the texture holds is still drawn.
    ASSERT_TRUE(font->RasterizeGlyph('i', 2048, 0, 1.0f, glyph));
    // 'i' is 100 units high, so 2048 / 50 * 100 gives 4096 rows, exactly the largest texture side.
    EXPECT_EQ(glyph.rows, 4096u);
    // A request for the text still succeeds, the huge glyphs left empty.
    EXPECT_TRUE(Request(*font, "HiT", 50));
    EXPECT_TRUE(font->HasCharacterInTexture('i', 50, 0, 1.0f));
}

TEST_F(FontTextureTest, SyntheticStylesAndRenderingModes)
{
    Font* font = MakeDynamicFont(BuildTrueTypeFont(MakeRectangleFace()), 32);
    GlyphBitmap plain, bold, italic;
    ASSERT_TRUE(font->RasterizeGlyph('H', 32, 0, 1.0f, plain));
    const std::uint32_t plainWidth = plain.width;
    ASSERT_TRUE(font->RasterizeGlyph('H', 32, kStyleBold, 1.0f, bold));
    // The test face has a single style, so the bold and italic forms are made from the plain
    // outline, and both widen 'H'.
    EXPECT_GT(bold.width, plainWidth);
    ASSERT_TRUE(font->RasterizeGlyph('H', 32, kStyleItalic, 1.0f, italic));
    EXPECT_GT(italic.width, plainWidth);

    font->SetFontRenderingMode(2);
    GlyphBitmap mono;
    ASSERT_TRUE(font->RasterizeGlyph('H', 32, 0, 1.0f, mono));
    for (std::uint32_t row = 0; row < mono.rows; ++row)
        for (std::uint32_t column = 0; column < mono.width; ++column)
        {
            // Mode 2 renders in monochrome, but the result still has one byte per pixel, either 0
            // or 255. Rows are stepped by pitch, which need not equal the width.
            const std::uint8_t value = mono.pixels[row * mono.pitch + column];
            ASSERT_TRUE(value == 0 || value == 255) << int(value);
        }

    ScopedLogCapture log;
    // An unknown mode logs a message and falls back to loading without hinting.
    EXPECT_EQ(GetFontRenderingLoadFlags(7), FT_LOAD_NO_HINTING);
    EXPECT_TRUE(log.Contains("Unknown font rendering mode."));
    EXPECT_EQ(GetFontRenderingLoadFlags(2), FT_LOAD_TARGET_MONO);
}

TEST_F(FontTextureTest, MarkupChoosesSizesAndStyles)
{
    Font* font = MakeDynamicFont(BuildTrueTypeFont(MakeRectangleFace()), 16);
    const std::vector<std::uint16_t> text = Utf16("a<size=30>b<b>c</b></size>");
    RichTextTagList tags;
    ASSERT_TRUE(ParseRichTextTags(text.data(), int(text.size()), tags));
    // Size 0 stands for the font's own size, which is why 'a' is found under 16. 'b' takes 30 from
    // its tag, and 'c' keeps that 30 and adds bold.
    ASSERT_TRUE(font->RequestCharactersInTexture(text.data(), int(text.size()), 0, 0, &tags, 1.0f));
    EXPECT_TRUE(font->HasCharacterInTexture('a', 16, 0, 1.0f));
    EXPECT_TRUE(font->HasCharacterInTexture('b', 30, 0, 1.0f));
    EXPECT_TRUE(font->HasCharacterInTexture('c', 30, kStyleBold, 1.0f));
    EXPECT_FALSE(font->HasCharacterInTexture('<', 16, 0, 1.0f));
    // The tags' own characters get no records, which leaves 'a', 'b' and 'c'.
    EXPECT_EQ(font->GetCharacterRects().size(), 3u);
}
} // namespace
