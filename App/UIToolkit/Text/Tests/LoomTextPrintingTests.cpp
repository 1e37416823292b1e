// Printing with the block font in a headless scene: glyph quads with bold,
// italic, underline, scripts and packed channels, alignment of a line, and
// the stop, box, caret and selection geometry of editing.

#include "App/UIToolkit/Text/LoomText.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Tests/Support/TestAtlas.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Scripting::StringRef;

    StringRef Text(const char* text) { return Scripting::NewString(text); }

    // LoomText keeps its settings in statics, so one test's region width, tint or alignment would
    // reach the next. The statics are therefore reset both before and after each test, and gtest
    // builds a new fixture, with empty buffers, for each one.
    class LoomTextPrintingTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The reset has to come before the assignments, and UpdateMetrics after them, because
            // the metrics depend on the font and size chosen here. A test that changes the font
            // later calls UpdateMetrics again.
            LoomText::ResetStatics();
            font = TestBitmapFont::NewBlockFont("block");
            LoomText::bitmapFont = font;
            LoomText::fontSize = TestBitmapFont::kCharSize;
            LoomText::encoding = true;
            LoomText::UpdateMetrics();
        }
        void TearDown() override { LoomText::ResetStatics(); }

        // Appends to the three buffers and clears nothing. A test that prints twice must clear
        // each buffer it goes on to index, or it reads the quads of the first print.
        void Print(const char* text)
        {
            LoomText::PrintGlyphs(Text(text), verts, uvs, cols);
        }

        // Declared before the references below, so it is destroyed after them: members go in
        // reverse order, and the font and buffers are let go while the scene still exists.
        UiTestScene scene{{.createHierarchy = false}};
        Ref<UIFont> font;
        // Vertices, uvs and colours run in parallel: entry i of each describes the same corner,
        // and four entries make one quad.
        Ref<FastList<Vector3>> verts = FastList<Vector3>::New();
        Ref<FastList<Vector2>> uvs = FastList<Vector2>::New();
        Ref<FastList<Color32>> cols = FastList<Color32>::New();
        // Filled only by the stop and box printing, with the text index that belongs to each stop
        // or box.
        Ref<FastList<std::int32_t>> indices = FastList<std::int32_t>::New();
    };

    // Corners are expected in the order bottom left, top left, top right, bottom right. The first
    // line's top is y 0 and y falls going down, so a full glyph on that line spans -16 to 0.
    void ExpectQuad(const Ref<FastList<Vector3>>& v, std::int32_t at, float x0, float y0, float x1, float y1)
    {
        SCOPED_TRACE(at);
        // A failed ASSERT returns from this helper only, which keeps the reads below inside the
        // list. The calling test carries on with its next check.
        ASSERT_GE(v->size, at + 4);
        EXPECT_FLOAT_EQ(v->Get(at).x, x0);
        EXPECT_FLOAT_EQ(v->Get(at).y, y0);
        EXPECT_FLOAT_EQ(v->Get(at + 1).x, x0);
        EXPECT_FLOAT_EQ(v->Get(at + 1).y, y1);
        EXPECT_FLOAT_EQ(v->Get(at + 2).x, x1);
        EXPECT_FLOAT_EQ(v->Get(at + 2).y, y1);
        EXPECT_FLOAT_EQ(v->Get(at + 3).x, x1);
        EXPECT_FLOAT_EQ(v->Get(at + 3).y, y0);
    }

    TEST_F(LoomTextPrintingTest, GlyphQuadsFollowThePenKerningLinesAndTheFontTexture)
    {
        // Three glyphs of four vertices each make 12; the line break adds none.
        Print("AV\nB");
        ASSERT_EQ(verts->size, 12);
        EXPECT_EQ(uvs->size, 12);
        EXPECT_EQ(cols->size, 12);
        // The block sits one pixel right of the pen; V kerns 3 closer to A.
        ExpectQuad(verts, 0, 1.0f, -16.0f, 14.0f, 0.0f);
        // A advances the pen to 15, the kerning takes it back to 12, and the one-pixel offset puts
        // the left edge at 13. The block is 13 wide, so it ends at 26.
        ExpectQuad(verts, 4, 13.0f, -16.0f, 26.0f, 0.0f);
        // The break returns the pen to 0 and lowers the line by 16; no kerning carries over from
        // V.
        ExpectQuad(verts, 8, 1.0f, -32.0f, 14.0f, -16.0f);

        // 'A' is cell 65 of a 256-pixel texture: texture y grows downward.
        const float u0 = float((65 % 16) * 16) / 256.0f;
        // Cell 65 is column 1, row 4. Its left edge is pixel 16, so u0 is 0.0625; its lower edge
        // is pixel 80 from the top, so v0 is 1 - 80/256 = 0.6875.
        const float v0 = 1.0f - float((65 / 16) * 16 + 16) / 256.0f;
        EXPECT_FLOAT_EQ(uvs->Get(0).x, u0);
        EXPECT_FLOAT_EQ(uvs->Get(0).y, v0);
        // Entry 2 is the top right corner, so its distance from entry 0 is the glyph's whole size
        // in the texture, 13 by 16 pixels.
        EXPECT_FLOAT_EQ(uvs->Get(2).x, u0 + 13.0f / 256.0f);
        EXPECT_FLOAT_EQ(uvs->Get(2).y, v0 + 16.0f / 256.0f);
        EXPECT_EQ(cols->Get(0).a, 255);
        // Printing must leave the colour stack empty, since it is static and leftovers would be
        // there for the next print.
        EXPECT_EQ(LoomText::colorStack->size, 0);
    }

    TEST_F(LoomTextPrintingTest, ColourAndAlphaCodesTintTheFollowingGlyphs)
    {
        // Half alpha in the tint shows that codes combine with it: A keeps the tint's alpha, 0.5 x
        // 255 = 127.5, stored as 127.
        LoomText::tint = Color(1.0f, 1.0f, 1.0f, 0.5f);
        Print("[ff0000]A[-]B[40]C");
        ASSERT_EQ(cols->size, 12);
        EXPECT_EQ(cols->Get(0).r, 255);
        EXPECT_EQ(cols->Get(0).g, 0);
        EXPECT_EQ(cols->Get(0).a, 127);
        // Green is back at 255 for B, so [-] has returned to the tint after the red of A.
        EXPECT_EQ(cols->Get(4).g, 255);
        EXPECT_EQ(cols->Get(8).a, 32); // 0x40 / 255 x 0.5 x 255
        // The alpha set by a code is static too and still holds its last value once printing is
        // done.
        EXPECT_FLOAT_EQ(LoomText::codeAlpha, 64.0f / 255.0f);
    }

    TEST_F(LoomTextPrintingTest, BoldWritesFourCopiesAndItalicLeansTheTop)
    {
        Print("[b]A");
        ASSERT_EQ(verts->size, 16);
        EXPECT_EQ(uvs->size, 16);
        EXPECT_EQ(cols->size, 16);
        // Offsets are stored as x, y pairs: copy k takes x from entry 2k and y from 2k + 1. Both
        // edges of an axis move by the same amount, so each copy keeps the size of the plain
        // glyph.
        for (std::int32_t k = 0; k < 4; ++k)
            ExpectQuad(verts, 4 * k, 1.0f + LoomText::boldOffsets[2 * k], -16.0f + LoomText::boldOffsets[2 * k + 1],
                       14.0f + LoomText::boldOffsets[2 * k], LoomText::boldOffsets[2 * k + 1]);

        verts->Clear();
        // Only the vertices were cleared, so the uvs and colours still begin with the bold copies;
        // the checks below read vertices alone.
        Print("[i]A");
        ASSERT_EQ(verts->size, 4);
        // A tenth of the 16-pixel height.
        EXPECT_FLOAT_EQ(verts->Get(0).x, 1.0f - 1.6f);
        // The top corners move right by 1.6 and the bottom ones left by 1.6, so the glyph leans
        // about its middle and stays 13 wide at both edges.
        EXPECT_FLOAT_EQ(verts->Get(1).x, 1.0f + 1.6f);
        EXPECT_FLOAT_EQ(verts->Get(2).x, 14.0f + 1.6f);
        EXPECT_FLOAT_EQ(verts->Get(3).x, 14.0f - 1.6f);
    }

    TEST_F(LoomTextPrintingTest, ABoldSymbolIsDrawnOnce)
    {
        Ref<UIAtlas> atlas = TestAtlas::New("atlas", 64, 64, {{.name = "smile", .x = 40, .width = 8, .height = 8}});
        atlas->set_spriteMaterial(TestBitmapFont::NewMaterial(Texture2D::New(64, 64)));
        font->set_atlas(atlas);
        font->AddSymbol(Text(":)"), Text("smile"));
        LoomText::symbolStyle = LoomText::SymbolStyle::Normal;
        // SetUp computed the metrics while the font had no symbols. They are computed again now
        // that the atlas, the symbol and the style are in place.
        LoomText::UpdateMetrics();
        ASSERT_TRUE(LoomText::useSymbols);
        Print("[b]:)");
        // A bold letter would give 16 vertices here, four for each copy.
        EXPECT_EQ(verts->size, 4);
        EXPECT_EQ(uvs->size, 4);
        EXPECT_EQ(cols->size, 4);
    }

    TEST_F(LoomTextPrintingTest, UnderlineDrawsSpacesAndASegmentFromTheDashMiddle)
    {
        Print("A B");
        EXPECT_EQ(verts->size, 8) << "a plain space draws nothing";

        verts->Clear();
        // The uvs are cleared along with the vertices because index 4 is read from both below and
        // must mean the same quad.
        uvs->Clear();
        Print("[u] [/u]");
        // The space's own empty quad, then the segment over its advance.
        ASSERT_EQ(verts->size, 8);
        // The segment covers the space's whole advance, from pen 0 to 6.
        ExpectQuad(verts, 4, 0.0f, -16.0f, 6.0f, 0.0f);
        // The underscore, character 95, sits in column 15, which starts at pixel 240. Half of its
        // 13 pixels gives 246.5. Both ends of the segment use this one u, so its length does not
        // stretch the glyph's edges into view.
        const float middle = (float((95 % 16) * 16) + 6.5f) / 256.0f;
        EXPECT_FLOAT_EQ(uvs->Get(4).x, middle);
        EXPECT_FLOAT_EQ(uvs->Get(6).x, middle);

        verts->Clear();
        Print("[s]A[/s]");
        ASSERT_EQ(verts->size, 8);
        // The strike runs over the full advance of 15, one pixel past the block on either side, so
        // that neighbouring segments meet.
        ExpectQuad(verts, 4, 0.0f, -16.0f, 15.0f, 0.0f);
    }

    TEST_F(LoomTextPrintingTest, SubscriptShrinksDropsAndAdvancesByThreeQuarters)
    {
        // The subscript A advances 15 x 0.75 = 11.25. B takes a full 15 from there, which puts the
        // pen at 26.25 for the superscript C.
        Print("[sub]A[/sub]B[sup]C");
        ASSERT_EQ(verts->size, 12);
        // 0.75 of the block, 0.4 x 16 lower.
        ExpectQuad(verts, 0, 0.75f, -12.0f - 6.4f, 10.5f, -6.4f);
        // After [/sub] the size and height are back to normal; only the shorter advance of A still
        // shows.
        ExpectQuad(verts, 4, 11.25f + 1.0f, -16.0f, 11.25f + 14.0f, 0.0f);
        // Superscript rises by 0.05 x 16.
        ExpectQuad(verts, 8, 26.25f + 0.75f, -12.0f + 0.8f, 26.25f + 10.5f, 0.8f);
    }

    TEST_F(LoomTextPrintingTest, PackedChannelsWeighTheTintIntoOneChannel)
    {
        struct Case
        {
            std::int32_t channel;
            std::int32_t boosted; // 0 r, 1 g, 2 b, 3 a, -1 none
        };
        // The glyph's channel is a set of bits: 4 raises red, 2 green, 1 blue and 8 alpha. A value
        // that is none of these four, such as 3, raises nothing.
        const Case cases[] = {{4, 0}, {2, 1}, {1, 2}, {8, 3}, {3, -1}};
        // The four components all differ, so a mix-up of two channels would show.
        LoomText::tint = Color(0.2f, 0.4f, 0.6f, 1.0f);
        // The expectation starts from the tint already cut to bytes, so that both sides lose the
        // same precision.
        const Color32 uc = Color32::op_Implicit(LoomText::tint);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.channel);
            // This writes into the font's own glyph. The font is made anew in SetUp, so the
            // channel does not reach other tests.
            font->mFontData->FindGlyph('A')->channel = c.channel;
            cols->Clear();
            Print("A");
            ASSERT_EQ(cols->size, 4);
            // All four components, alpha included, drop to 0.49 of the tint, and the chosen one
            // then gains 0.51. For channel 4, red goes from 0.2 to 0.098 and then 0.608. Alpha
            // under channel 8 gets 0.49 + 0.51, full strength again.
            Color k = Color::op_Multiply(Color32::op_Implicit(uc), 0.49f);
            float* channels[] = {&k.r, &k.g, &k.b, &k.a};
            if (c.boosted >= 0)
                *channels[c.boosted] += 0.51f;
            const Color32 expected = Color32::op_Implicit(k);
            EXPECT_EQ(cols->Get(3).r, expected.r);
            EXPECT_EQ(cols->Get(3).g, expected.g);
            EXPECT_EQ(cols->Get(3).b, expected.b);
            EXPECT_EQ(cols->Get(3).a, expected.a);
        }
    }

    TEST_F(LoomTextPrintingTest, GradientRunsFromBottomToTopOfTheLine)
    {
        LoomText::gradient = true;
        LoomText::gradientBottom = Color(0.0f, 0.0f, 0.0f, 1.0f);
        LoomText::gradientTop = Color(1.0f, 1.0f, 1.0f, 1.0f);
        Print("A");
        ASSERT_EQ(cols->size, 4);
        // Vertices 0 and 3 are the bottom corners, 1 and 2 the top ones. The block fills the
        // line's height, so its corners take the two end colours unmixed.
        EXPECT_EQ(cols->Get(0).r, 0);
        EXPECT_EQ(cols->Get(1).r, 255);
        EXPECT_EQ(cols->Get(2).r, 255);
        EXPECT_EQ(cols->Get(3).r, 0);
    }

    TEST_F(LoomTextPrintingTest, LinesWrapInsidePrintingAndNothingPrintsWhenNoGlyphFits)
    {
        // One advance of 15 fits in 20 but two, 30, do not, so B starts a second line.
        LoomText::regionWidth = 20;
        Print("AB");
        ASSERT_EQ(verts->size, 8);
        ExpectQuad(verts, 4, 1.0f, -32.0f, 14.0f, -16.0f);

        verts->Clear();
        // 10 is narrower than a single advance. Printing must then give up with no quads, and the
        // colour stack has to be empty on this path as well.
        LoomText::regionWidth = 10;
        Print("AB");
        EXPECT_EQ(verts->size, 0);
        EXPECT_EQ(LoomText::colorStack->size, 0);
    }

    TEST_F(LoomTextPrintingTest, AlignLineShiftsOrSpreadsByAlignment)
    {
        struct Case
        {
            LoomText::Alignment alignment;
            std::int32_t rectWidth;
            float printedWidth;
            float fontScale;
            float firstX; // x of the first vertex (at 0 before)
        };
        // Centring moves the line by half the spare width, and by half a pixel times the font
        // scale more when just one of spare width and rectangle width is odd. Right alignment
        // moves it by the whole spare width. A line wider than its rectangle stays at 0 in either
        // mode.
        const Case cases[] = {
            {LoomText::Alignment::Center, 200, 101.0f, 1.0f, 49.5f + 0.5f}, // 99 odd, 200 even
            {LoomText::Alignment::Center, 200, 101.0f, 2.0f, 49.5f + 1.0f},
            {LoomText::Alignment::Center, 200, 100.0f, 1.0f, 50.0f},
            {LoomText::Alignment::Center, 201, 100.0f, 1.0f, 50.5f}, // both odd
            {LoomText::Alignment::Center, 100, 120.0f, 1.0f, 0.0f},
            {LoomText::Alignment::Right, 200, 101.0f, 1.0f, 99.0f},
            {LoomText::Alignment::Right, 100, 120.0f, 1.0f, 0.0f},
            {LoomText::Alignment::Left, 200, 101.0f, 1.0f, 0.0f},
            {LoomText::Alignment::Automatic, 200, 101.0f, 1.0f, 0.0f},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << int(c.alignment) << " " << c.rectWidth << " " << c.printedWidth);
            LoomText::alignment = c.alignment;
            LoomText::rectWidth = c.rectWidth;
            LoomText::fontScale = c.fontScale;
            verts->Clear();
            verts->Add(Vector3(7.0f, 0.0f, 0.0f)); // before start: untouched
            verts->Add(Vector3(0.0f, 0.0f, 0.0f));
            // The second argument is the first vertex of the line to align. Earlier lines share
            // the buffer and must not be moved again.
            LoomText::AlignLine(verts, 1, c.printedWidth);
            EXPECT_FLOAT_EQ(verts->Get(0).x, 7.0f);
            EXPECT_FLOAT_EQ(verts->Get(1).x, c.firstX);
        }
    }

    TEST_F(LoomTextPrintingTest, JustifiedSpreadsLongLinesOnlyAndKeepsGlyphWidths)
    {
        LoomText::alignment = LoomText::Alignment::Justified;
        LoomText::rectWidth = 200;
        // AlignLine rewrites vertices in place, so each check starts from a newly printed line.
        const auto line = [&] {
            verts->Clear();
            Print("A A A");
        };
        // 60 % of the width stays as it is.
        line();
        std::vector<float> before;
        for (std::int32_t i = 0; i < verts->size; ++i)
            before.push_back(verts->Get(i).x);
        // The width passed in, not the extent of the quads, decides whether the line is long
        // enough: 120 of 200 here, though the text itself ends near 57.
        LoomText::AlignLine(verts, 0, 120.0f);
        for (std::int32_t i = 0; i < verts->size; ++i)
            EXPECT_FLOAT_EQ(verts->Get(i).x, before[std::size_t(i)]);

        // 90 %: the first quad stays, the last ends at the full width.
        line();
        LoomText::AlignLine(verts, 0, 180.0f);
        ASSERT_EQ(verts->size, 12);
        ExpectQuad(verts, 0, 1.0f, -16.0f, 14.0f, 0.0f);
        // The space goes into the gaps: a glyph's two edges move together, so the last block is
        // still 13 wide.
        EXPECT_FLOAT_EQ(verts->Get(10).x - verts->Get(8).x, 13.0f);
        // The last right edge is 42 + 14 = 56 before. Scaled by 200/180 it becomes 62.2, which is
        // rounded to the whole pixel 62.
        EXPECT_FLOAT_EQ(verts->Get(10).x, std::nearbyint(56.0f * 200.0f / 180.0f));

        // One quad is never moved.
        verts->Clear();
        Print("A");
        LoomText::AlignLine(verts, 0, 180.0f);
        EXPECT_FLOAT_EQ(verts->Get(0).x, 1.0f);
    }

    TEST_F(LoomTextPrintingTest, StopsAndBoxesAnswerTheTwoIndexLookups)
    {
        LoomText::PrintCharacterStops(Text("AB\nC"), verts, indices);
        ASSERT_EQ(verts->size, indices->size);
        // A stop before and after each glyph, one at the line break.
        ASSERT_EQ(verts->size, 7);
        // A stop lies at the middle of its line's height: -8 on the first line, -24 on the second.
        EXPECT_FLOAT_EQ(verts->Get(6).y, -24.0f);
        // The stops near x 20 are at 15 and 30. The first is closer, and it stands for the
        // position after A, index 1.
        EXPECT_EQ(LoomText::NearestCharacterIndex(verts, indices, Vector2(20.0f, -8.0f)), 1);
        // The stop at 30 wins here, index 2. In the check after this one y -20 is 4 from the
        // second line's stops and 12 from the first's, so the search stays on the second line and
        // takes the stop after C, index 4.
        EXPECT_EQ(LoomText::NearestCharacterIndex(verts, indices, Vector2(29.0f, -8.0f)), 2);
        // The nearer line wins over a stop right beside the point.
        EXPECT_EQ(LoomText::NearestCharacterIndex(verts, indices, Vector2(29.0f, -20.0f)), 4);

        // Both lists go together, since the lookups pair them by position.
        verts->Clear();
        indices->Clear();
        // A box takes two vertices, its opposite corners, and one index. The line break gets no
        // box but still counts as a character, so C answers with index 3.
        LoomText::PrintCharacterBoxes(Text("AB\nC"), verts, indices);
        ASSERT_EQ(indices->size, 3);
        ASSERT_EQ(verts->size, 6);
        EXPECT_EQ(LoomText::ExactCharacterIndex(verts, indices, Vector2(20.0f, -8.0f)), 1);
        EXPECT_EQ(LoomText::ExactCharacterIndex(verts, indices, Vector2(5.0f, -20.0f)), 3);
        // Outside every box, as in the first one: 0.
        EXPECT_EQ(LoomText::ExactCharacterIndex(verts, indices, Vector2(40.0f, -8.0f)), 0);
        // 0 is thus both a hit on the first character and a miss; the result alone does not tell
        // them apart.
        EXPECT_EQ(LoomText::ExactCharacterIndex(verts, indices, Vector2(5.0f, -8.0f)), 0);
    }

    TEST_F(LoomTextPrintingTest, BoxesCarryAWrappedCharacterToTheNextLine)
    {
        LoomText::regionWidth = 20;
        LoomText::PrintCharacterBoxes(Text("AB"), verts, indices);
        ASSERT_EQ(indices->size, 2);
        // Vertex 2 is the first corner of B's box: the left end of the second line, at its lower
        // edge.
        EXPECT_FLOAT_EQ(verts->Get(2).x, 0.0f);
        EXPECT_FLOAT_EQ(verts->Get(2).y, -32.0f);
        verts->Clear();
        indices->Clear();
        // As with glyphs, a region too narrow for one character yields no boxes at all.
        LoomText::regionWidth = 10;
        LoomText::PrintCharacterBoxes(Text("AB"), verts, indices);
        EXPECT_EQ(indices->size, 0);
    }

    TEST_F(LoomTextPrintingTest, CaretAndSelectionQuads)
    {
        // The caret stands at the second of the two positions passed in, and the highlight spans
        // the range between them whichever is larger.
        Ref<FastList<Vector3>> caret = FastList<Vector3>::New();
        Ref<FastList<Vector3>> highlight = FastList<Vector3>::New();

        // The caret after the text sits at the end of the last line.
        LoomText::PrintCaretAndHighlight(Text("AB\nC"), 4, 4, caret, highlight);
        // The caret is two pixels wide around its stop: C ends at 15, so it runs from 14 to 16.
        ExpectQuad(caret, 0, 14.0f, -32.0f, 16.0f, -16.0f);
        EXPECT_EQ(highlight->size, 0);

        // Selecting "B": from the box of B to its end; the caret before B.
        caret->Clear();
        LoomText::PrintCaretAndHighlight(Text("AB\nC"), 2, 1, caret, highlight);
        ExpectQuad(caret, 0, 14.0f, -16.0f, 16.0f, 0.0f);
        ASSERT_EQ(highlight->size, 4);
        ExpectQuad(highlight, 0, 15.0f, -16.0f, 30.0f, 0.0f);

        // Selecting the final line break: a narrow quad where each line
        // ends inside the selection.
        caret->Clear();
        highlight->Clear();
        LoomText::PrintCaretAndHighlight(Text("AB\n"), 2, 3, caret, highlight);
        ASSERT_EQ(highlight->size, 8);
        ExpectQuad(highlight, 0, 30.0f, -16.0f, 32.0f, 0.0f);
        ExpectQuad(highlight, 4, 0.0f, -32.0f, 2.0f, -16.0f);

        // Centred, the caret moves with its line.
        caret->Clear();
        LoomText::alignment = LoomText::Alignment::Center;
        LoomText::rectWidth = 100;
        // The highlight list may be null when only the caret is wanted. The text is 30 wide in
        // 100, so the line, and the caret with it, moves right by 35.
        LoomText::PrintCaretAndHighlight(Text("AB"), 0, 0, caret, nullptr);
        ExpectQuad(caret, 0, -1.0f + 35.0f, -16.0f, 1.0f + 35.0f, 0.0f);
    }
}
