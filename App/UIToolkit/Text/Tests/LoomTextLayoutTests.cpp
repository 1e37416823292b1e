// Text layout in a headless scene: the derived metrics and the baseline
// probe, glyph widths and quads from the block font and the stand-in
// dynamic font, measuring, the tail that fits a line, and wrapping.

#include "App/UIToolkit/Text/LoomText.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"
#include "Tests/Support/FakeDynamicFont.h"
#include "Tests/Support/TestAtlas.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Scripting::StringRef;

    // This overload is for texts with characters outside ASCII, such as the CJK and zero-width
    // cases.
    StringRef Text(const std::u16string& text) { return Scripting::NewString(std::u16string_view(text)); }
    StringRef Text(const char* text) { return Scripting::NewString(text); }

    // Null becomes a visible marker, so that a result that was never set can't pass for an empty
    // string in a comparison.
    std::u16string Chars(const StringRef& text)
    {
        return text == nullptr ? u"<null>" : std::u16string(text->GetChars(), std::size_t(text->GetLength()));
    }

    // Turns each code unit outside ASCII into '?', which keeps failure messages readable.
    // Different texts can become equal this way, so an exact comparison has to go with it.
    std::string Narrow(const std::u16string& text)
    {
        std::string out;
        for (char16_t c : text)
            out += c < 128 ? char(c) : '?';
        return out;
    }

    // LoomText keeps its settings, metrics and scratch glyph in statics. They are reset on both
    // sides of each test, so no font, region or encoding flag passes from one test to the next or
    // on to another suite.
    class LoomTextLayoutTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            LoomText::ResetStatics();
            FakeDynamicFont::Reset();
        }
        void TearDown() override { LoomText::ResetStatics(); }

        // The block font at size 16: 15 pixels a letter, 6 a space, 16 a
        // line.
        void UseBlockFont()
        {
            LoomText::bitmapFont = TestBitmapFont::NewBlockFont("block");
            LoomText::fontSize = TestBitmapFont::kCharSize;
            // The metrics are derived from the font and size, so this comes after both are set. A
            // test that changes the size or spacing later has to call it again.
            LoomText::UpdateMetrics();
        }

        // As a member, the scene is built before SetUp and destroyed after TearDown, so both
        // resets run while it exists.
        UiTestScene scene{{.createHierarchy = false}};
    };

    TEST_F(LoomTextLayoutTest, UpdateMetricsDerivesSizesSpacingAndSymbolUse)
    {
        LoomText::fontSize = 15;
        LoomText::pixelDensity = 2.0f;
        LoomText::spacingX = 3.0f;
        LoomText::spacingY = 1.0f;
        LoomText::fontScale = 0.5f;
        LoomText::UpdateMetrics();
        // 15 / 2 = 7.5 gives 8 and, below, 13 / 2 = 6.5 gives 6. The pair tells rounding to even
        // from rounding halves up, which would give 7 for the second.
        EXPECT_EQ(LoomText::finalSize, 8); // 7.5 rounds to even
        EXPECT_FLOAT_EQ(LoomText::finalSpacingX, 1.5f);
        // The line height comes from the font size before the density division: (15 + 1) * 0.5 =
        // 8.
        EXPECT_FLOAT_EQ(LoomText::finalLineHeight, 8.0f);
        LoomText::fontSize = 13;
        LoomText::UpdateMetrics();
        EXPECT_EQ(LoomText::finalSize, 6); // 6.5 too
        EXPECT_FALSE(LoomText::useSymbols);

        Ref<UIFont> font = TestBitmapFont::NewBlockFont("symbols");
        // useSymbols needs a font with symbols, encoding switched on and a symbol style other than
        // None. The steps below supply or remove one at a time, and each calls UpdateMetrics
        // because the flag is only derived there.
        font->AddSymbol(Text(":)"), Text("smile"));
        LoomText::bitmapFont = font;
        LoomText::encoding = true;
        LoomText::UpdateMetrics();
        EXPECT_FALSE(LoomText::useSymbols) << "symbol style None";
        LoomText::symbolStyle = LoomText::SymbolStyle::Normal;
        LoomText::UpdateMetrics();
        EXPECT_TRUE(LoomText::useSymbols);
        LoomText::encoding = false;
        LoomText::UpdateMetrics();
        EXPECT_FALSE(LoomText::useSymbols);
    }

    TEST_F(LoomTextLayoutTest, TheBaselineCentresTheProbeGlyphInTheLine)
    {
        LoomText::dynamicFont = FakeDynamicFont::New();
        LoomText::fontSize = 8;
        LoomText::fontStyle = FontStyle::Bold;
        // The parenthesis spans -4..14: 14 + (-4 + 8 - 14) / 2.
        LoomText::UpdateMetrics();
        EXPECT_FLOAT_EQ(LoomText::baseline, 9.0f);
        ASSERT_FALSE(FakeDynamicFont::Requests().empty());
        // The probe glyphs have to be requested from the font before they can be read, in the same
        // size and style as the text will use.
        EXPECT_EQ(FakeDynamicFont::Requests()[0].size, 8);
        EXPECT_EQ(FakeDynamicFont::Requests()[0].style, std::int32_t(FontStyle::Bold));

        // A parenthesis without a top falls back to the capital A (-3..12):
        // 8.5 rounds to even.
        FakeDynamicFont::Reset();
        // The glyph still exists but reports a top of 0, which counts as unusable. The capital A
        // then gives 12 + (-3 + 8 - 12) / 2 = 8.5.
        FakeDynamicFont::Glyphs()[u')'].maxY = 0;
        LoomText::UpdateMetrics();
        EXPECT_FLOAT_EQ(LoomText::baseline, 8.0f);

        // Without either glyph the baseline is 0; without asking for glyphs
        // it keeps its value.
        FakeDynamicFont::Glyphs().erase(u'A');
        LoomText::baseline = 5.0f;
        // Passing false skips the glyph request and the probe, and the 5 set by hand survives. The
        // default call after it probes, finds nothing and stores 0.
        LoomText::UpdateMetrics(false);
        EXPECT_FLOAT_EQ(LoomText::baseline, 5.0f);
        LoomText::UpdateMetrics();
        EXPECT_FLOAT_EQ(LoomText::baseline, 0.0f);
    }

    TEST_F(LoomTextLayoutTest, BitmapGlyphWidthsHalveTheThinSpaceAndAddKerningAfterACharacter)
    {
        UseBlockFont();
        // The second argument is the character before, with 0 for none. After 'A' the pair kerning
        // of -3 turns the 15 of 'V' into 12.
        EXPECT_FLOAT_EQ(LoomText::GlyphWidth('V', 0), 15.0f);
        EXPECT_FLOAT_EQ(LoomText::GlyphWidth('V', 'A'), 12.0f);
        EXPECT_FLOAT_EQ(LoomText::GlyphWidth('V', 'B'), 15.0f);
        // 8201 is the thin space, U+2009. It takes half the width of the font's space, 6 / 2 = 3,
        // and a character before it adds no kerning.
        EXPECT_FLOAT_EQ(LoomText::GlyphWidth(8201, 0), 3.0f);
        EXPECT_FLOAT_EQ(LoomText::GlyphWidth(8201, 'A'), 3.0f);
        EXPECT_FLOAT_EQ(LoomText::GlyphWidth(0x0416, 0), 0.0f) << "a character the font lacks";
        LoomText::fontScale = 2.0f;
        // The scale applies to the kerned width, (15 - 3) * 2 = 24. GlyphWidth reads fontScale
        // directly, so no UpdateMetrics is needed.
        EXPECT_FLOAT_EQ(LoomText::GlyphWidth('V', 'A'), 24.0f);

        ASSERT_NE(LoomText::LookupGlyph('V', 'A'), nullptr);
        // LookupGlyph writes its result to the shared glyphScratch, so the values have to be read
        // before the next lookup.
        const LoomText::GlyphQuad& q = *LoomText::glyphScratch;
        // Kern -3 plus offset 1, scaled by 2; the block sits below the line
        // top.
        EXPECT_FLOAT_EQ(q.pos0.x, -4.0f);
        // The block is 13 pixels wide, 26 after scaling, so the right edge is -4 + 26 = 22. The
        // texture coordinates are not scaled and span 96 to 109.
        EXPECT_FLOAT_EQ(q.pos1.x, 22.0f);
        EXPECT_FLOAT_EQ(q.pos0.y, -32.0f);
        EXPECT_FLOAT_EQ(q.pos1.y, 0.0f);
        EXPECT_FLOAT_EQ(q.advance, 24.0f);
        // 'V' is cell 86: column 6, row 5, in texture pixels.
        EXPECT_EQ(q.uv0, Vector2(96.0f, 96.0f));
        EXPECT_EQ(q.uv1, Vector2(96.0f, 80.0f));
        EXPECT_EQ(q.uv2, Vector2(109.0f, 80.0f));
        EXPECT_EQ(q.uv3, Vector2(109.0f, 96.0f));
        LoomText::fontScale = 1.0f;
        // The lookup halves the thin space just as GlyphWidth does. The two have to agree, or
        // drawn text would drift away from its measured width.
        ASSERT_NE(LoomText::LookupGlyph(8201, 'A'), nullptr);
        EXPECT_FLOAT_EQ(LoomText::glyphScratch->advance, 3.0f);
        EXPECT_EQ(LoomText::LookupGlyph(0x0416, 0), nullptr);
    }

    TEST_F(LoomTextLayoutTest, DynamicGlyphsAreReadAtTheFinalSizeAndScaledByTheDensity)
    {
        LoomText::dynamicFont = FakeDynamicFont::New();
        LoomText::fontSize = 16;
        LoomText::pixelDensity = 2.0f;
        LoomText::UpdateMetrics();
        ASSERT_EQ(LoomText::finalSize, 8);
        // An engine font has no glyph data until the characters are requested, and a missing glyph
        // measures 0. RequestGlyphs therefore has to come before measuring.
        EXPECT_FLOAT_EQ(LoomText::GlyphWidth('B', 0), 0.0f) << "not rasterised yet";
        LoomText::RequestGlyphs(Text("B"));
        // The glyph is read at size 8, where it advances 10, and is scaled back by the density of
        // 2 to 20.
        EXPECT_FLOAT_EQ(LoomText::GlyphWidth('B', 'A'), 20.0f) << "no kerning for engine fonts";

        ASSERT_NE(LoomText::LookupGlyph('B', 0), nullptr);
        const LoomText::GlyphQuad& q = *LoomText::glyphScratch;
        // Ink x 1..9, y -3..12 against baseline 9, times 2; top-left first.
        EXPECT_FLOAT_EQ(LoomText::baseline, 9.0f);
        // x is 1 * 2 = 2 and y is (12 - 9) * 2 = 6, the ink top measured from the baseline. The
        // opposite corner is 9 * 2 = 18 and (-3 - 9) * 2 = -24.
        EXPECT_EQ(q.pos0, Vector2(2.0f, 6.0f));
        EXPECT_EQ(q.pos1, Vector2(18.0f, -24.0f));
        EXPECT_FLOAT_EQ(q.advance, 20.0f);
        EXPECT_EQ(q.channel, 0);
        // The expected cell comes from the character code: 'B' is 66, so column 2 and row 4 of a
        // 16 by 16 grid, with u 0.125 and v 0.25.
        const float u = float('B' % 16) / 16.0f;
        const float v = float('B' / 16) / 16.0f;
        EXPECT_EQ(q.uv0, Vector2(u, v + 1.0f / 16.0f)) << "top left";
        EXPECT_EQ(q.uv1, Vector2(u, v)) << "bottom left";
        EXPECT_EQ(q.uv2, Vector2(u + 1.0f / 16.0f, v)) << "bottom right";
        // 'Z' was never requested, so there is no glyph to return.
        EXPECT_EQ(LoomText::LookupGlyph('Z', 0), nullptr);

        // A bitmap font wins over the dynamic one.
        LoomText::bitmapFont = TestBitmapFont::NewBlockFont("block");
        // dynamicFont is still set here. The bitmap font takes over as soon as it is assigned, and
        // the width falls from 20 to 15.
        EXPECT_FLOAT_EQ(LoomText::GlyphWidth('B', 0), 15.0f);
    }

    TEST_F(LoomTextLayoutTest, MeasureTextSkipsCodesAndCountsLineBreaks)
    {
        UseBlockFont();
        EXPECT_EQ(LoomText::MeasureText(nullptr), Vector2(0.0f, 0.0f));
        EXPECT_EQ(LoomText::MeasureText(Text("")), Vector2(0.0f, 0.0f));
        EXPECT_EQ(LoomText::MeasureText(Text("AB")), Vector2(30.0f, 16.0f));
        // A trailing line break opens another line: the height grows to 2 * 16 although nothing
        // stands on it.
        EXPECT_EQ(LoomText::MeasureText(Text("AB\n")), Vector2(30.0f, 32.0f));
        // 15 for 'A' plus 12 for the kerned 'V'.
        EXPECT_EQ(LoomText::MeasureText(Text("AV")), Vector2(27.0f, 16.0f));
        EXPECT_EQ(LoomText::MeasureText(Text("A\nBBB")), Vector2(45.0f, 32.0f));
        // Without encoding, the brackets and digits are letters like the others: 13 characters *
        // 15 = 195.
        EXPECT_EQ(LoomText::MeasureText(Text("[FF0000]AB[-]")).x, 195.0f) << "codes are text without encoding";
        LoomText::encoding = true;
        EXPECT_EQ(LoomText::MeasureText(Text("[FF0000]AB[-]")), Vector2(30.0f, 16.0f));

        // Spacing follows every character but the last of a line; text that
        // was not wrapped wraps per character.
        LoomText::spacingX = 2.0f;
        LoomText::regionWidth = 40;
        // Needed to carry spacingX over into finalSpacingX.
        LoomText::UpdateMetrics();
        // 15 + 2 + 15 = 32, with no spacing after the 'B'.
        EXPECT_EQ(LoomText::MeasureText(Text("AB")), Vector2(32.0f, 16.0f));
        // A third letter would end at 49, past the region width of 40. It moves to a second line,
        // and the first line's 32 stays the widest.
        EXPECT_EQ(LoomText::MeasureText(Text("ABC")), Vector2(32.0f, 32.0f));
    }

    TEST_F(LoomTextLayoutTest, SymbolsTakeTheirSpriteWidthWhenCodesAreOn)
    {
        Ref<UIFont> font = TestBitmapFont::NewBlockFont("block");
        Ref<UIAtlas> atlas = TestAtlas::New("atlas", 64, 64, {{.name = "smile", .x = 40, .width = 8, .height = 8}});
        atlas->set_spriteMaterial(TestBitmapFont::NewMaterial(Texture2D::New(64, 64)));
        font->set_atlas(atlas);
        font->AddSymbol(Text(":)"), Text("smile"));
        LoomText::bitmapFont = font;
        LoomText::fontSize = 16;
        LoomText::UpdateMetrics();
        // The font has the symbol but encoding is off, so ':' and ')' count as two letters: 4 * 15
        // = 60.
        EXPECT_FLOAT_EQ(LoomText::MeasureText(Text("A:)B")).x, 60.0f);
        LoomText::encoding = true;
        LoomText::symbolStyle = LoomText::SymbolStyle::Normal;
        LoomText::UpdateMetrics();
        ASSERT_TRUE(LoomText::useSymbols);
        // The two characters of the symbol are replaced by its sprite: 15 + 8 + 15 = 38.
        EXPECT_FLOAT_EQ(LoomText::MeasureText(Text("A:)B")).x, 38.0f);
        LoomText::regionWidth = 30;
        StringRef wrapped;
        // "A:)" takes 23 and the space brings it to 29. 'B' would end at 44, past 30, so the break
        // replaces the space.
        EXPECT_TRUE(LoomText::WrapToRegion(Text("A:) B"), &wrapped));
        EXPECT_EQ(Chars(wrapped), u"A:)\nB");
        // Symbol (8) then one 0 for its second character, counted from the
        // end: B and the symbol fit in 30, A does not.
        EXPECT_EQ(LoomText::OffsetToFit(Text("A:)B")), 1);
    }

    TEST_F(LoomTextLayoutTest, OffsetToFitDropsTheCharacterThatCrossesTheEdge)
    {
        UseBlockFont();
        LoomText::regionWidth = 100;
        const StringRef ten = Text("ABCDEFGHIJ");
        // Counting from the end, six letters take 90 and a seventh would reach 105. The result is
        // the index of the first character kept, 10 - 6 = 4.
        EXPECT_EQ(LoomText::OffsetToFit(ten), 4);
        EXPECT_EQ(Chars(LoomText::EndThatFits(ten)), u"EFGHIJ");
        EXPECT_EQ(LoomText::OffsetToFit(Text("ABC")), 0) << "all of it fits";
        EXPECT_EQ(LoomText::EndThatFits(nullptr), nullptr);
        LoomText::regionWidth = 90;
        // Only going past the width drops a character; six letters of exactly 90 stay.
        EXPECT_EQ(LoomText::OffsetToFit(ten), 4) << "exactly full";
        LoomText::regionWidth = 0;
        // A region width of 0 gives offset 0, the same answer as for a text that fits completely.
        EXPECT_EQ(LoomText::OffsetToFit(ten), 0);
    }

    TEST_F(LoomTextLayoutTest, WrapToRegionBreaksWordsWithinTheLineAndHeightLimits)
    {
        // Limits of one wrap and what is expected of it. A maxLines of 0 sets no limit on the
        // lines, and name labels a failing case.
        struct Case
        {
            const char* name;
            std::u16string text;
            std::int32_t width;
            std::int32_t height;
            std::int32_t maxLines;
            std::int32_t fontSize;
            bool keepCharCount;
            std::u16string expected;
            bool fits;
        };
        // Far more than any case needs, so that the height limits the lines only in the two cases
        // that set their own.
        const std::int32_t kTall = 1000000;
        // At width 60, "AAA " takes 51 and the next letter ends at 66, so the word moves down.
        // Heights of 500 and 599 with lines of 200 allow two and three lines: a nearly full line
        // counts, where plain truncation of 2.995 would give two. A true result doesn't promise
        // that the text is complete: stopping at a line break because of maxLines still reports
        // true and drops "EF", while stopping because of the height reports false.
        const Case cases[] = {
            {"zero width", u"AB", 0, kTall, 0, 16, false, u"", false},
            {"line height below 1", u"AB", 100, kTall, 0, 0, false, u"", false},
            {"fits as is", u"AB CD", 100, kTall, 0, 16, false, u"AB CD", true},
            {"empty text", u"", 100, kTall, 0, 16, false, u" ", true},
            {"words move to the next line", u"AAA BBB CCC", 60, kTall, 0, 16, false, u"AAA\nBBB\nCCC", true},
            {"two lines, limit met at a line break", u"AB\nCD\nEF", 100, kTall, 2, 16, false, u"AB\nCD", true},
            {"two lines, limit met by wrapping", u"AAA BBB CCC", 60, kTall, 2, 16, false, u"AAA\nBBB ", false},
            {"2.5 line heights hold two lines", u"A\nB\nC", 100, 500, 0, 200, false, u"A\nB", false},
            {"2.995 line heights hold three", u"A\nB\nC\nD", 100, 599, 0, 200, false, u"A\nB\nC", false},
            {"an over-long word breaks between characters", u"AAAAAAA", 50, kTall, 0, 16, false,
             u"AAA\nAAA\nA", false},
            {"with a CJK character it still fits", u"\u4E00AAAAAA", 50, kTall, 0, 16, false,
             u"\u4E00AA\nAAA\nA", true},
            {"keepCharCount turns the space into the break", u"AAA BBB CCC", 60, kTall, 0, 16, true,
             u"AAA\nBBB\nCCC", true},
            {"keepCharCount adds no break inside a word", u"AAAAAAA", 50, kTall, 0, 16, true, u"AAAAAAA", false},
            {"a break at a space drops it from the new line", u"AAA  B", 45, kTall, 0, 16, false, u"AAA\n B",
             true},
            {"codes take no room", u"[FF0000]AAA[-] BBB", 60, kTall, 0, 16, false, u"[FF0000]AAA[-]\nBBB", true},
        };
        // UseBlockFont would fix the size at 16. Here each case sets its own, and UpdateMetrics
        // runs in the loop once the limits and size are in place.
        LoomText::bitmapFont = TestBitmapFont::NewBlockFont("block");
        LoomText::encoding = true;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            LoomText::regionWidth = c.width;
            LoomText::regionHeight = c.height;
            LoomText::maxLines = c.maxLines;
            LoomText::fontSize = c.fontSize;
            LoomText::UpdateMetrics();
            // Starts as null, which Chars shows as "<null>". The cases that expect u"" thus also
            // check that a refused wrap still hands back an empty string.
            StringRef wrapped;
            const bool fits = LoomText::WrapToRegion(Text(c.text), &wrapped, c.keepCharCount);
            // Gives a readable message on failure; the exact comparison follows, since '?' can
            // hide a wrong character.
            EXPECT_EQ(Narrow(Chars(wrapped)), Narrow(c.expected));
            EXPECT_EQ(Chars(wrapped), c.expected);
            EXPECT_EQ(fits, c.fits);
            if (c.keepCharCount)
            {
                // With keepCharCount, a break may replace a space but is never inserted, so an
                // index into the wrapped text still points at the same character of the source.
                EXPECT_EQ(Chars(wrapped).size(), c.text.size());
            }
        }
    }

    // Both helpers edit the text in place and treat the zero-width space U+200B like a space. They
    // differ when there is nothing to replace: EndLine appends a break, ReplaceTrailingSpace
    // leaves the text alone. A lone space has no character before it and is kept by both.
    TEST_F(LoomTextLayoutTest, EndLineReplacesATrailingSpaceOnlyAfterAnotherCharacter)
    {
        struct Case
        {
            std::u16string before;
            std::u16string ended;
            std::u16string replaced;
        };
        const Case cases[] = {
            {u"", u"\n", u""},
            {u" ", u" \n", u" "},
            {u"A ", u"A\n", u"A\n"},
            {u"A\u200B", u"A\n", u"A\n"},
            {u"AB", u"AB\n", u"AB"},
        };
        for (const Case& c : cases)
        {
            std::u16string ended = c.before;
            LoomText::EndLine(ended);
            EXPECT_EQ(ended, c.ended);
            std::u16string replaced = c.before;
            LoomText::ReplaceTrailingSpace(replaced);
            EXPECT_EQ(replaced, c.replaced);
        }
    }

    TEST_F(LoomTextLayoutTest, TheBakedFontMeasuresWithItsOwnAdvancesAndKerning)
    {
        Ref<UIFont> font = TestBitmapFont::NewDejaVuFont("dejavu", 24);
        // The font is baked from a file on the machine, so where that file is missing the test is
        // skipped rather than failed.
        if (font == nullptr)
            GTEST_SKIP() << "no system font at " << TestBitmapFont::kDejaVuPath;
        LoomText::bitmapFont = font;
        LoomText::fontSize = 24;
        LoomText::UpdateMetrics();
        const float a = LoomText::GlyphWidth('A', 0);
        const float v = LoomText::GlyphWidth('V', 0);
        // Subtracting the plain advance leaves just the kerning of the pair, which the sum for
        // "AV" below needs as its own term.
        const float kern = LoomText::GlyphWidth('V', 'A') - v;
        EXPECT_GT(a, 0.0f);
        EXPECT_LT(kern, 0.0f) << "the face kerns A and V";
        EXPECT_FLOAT_EQ(LoomText::MeasureText(Text("AV")).x, a + v + kern);
        EXPECT_LT(LoomText::GlyphWidth('i', 0), LoomText::GlyphWidth('W', 0));
    }

    TEST_F(LoomTextLayoutTest, ScriptsWrapThroughTheRegisteredClassAndTheOldHelpersAreMarked)
    {
        UseBlockFont();
        LoomText::regionWidth = 60;
        // The method is looked up by name and parameter count, so a changed script signature shows
        // here as a null method.
        ScriptingMethodPtr wrap = ScriptingFindMethod(LoomText::s_ScriptingClass, "WrapToRegion", 3);
        ASSERT_NE(wrap, nullptr);
        StringRef text = Text("AAA BBB");
        ScriptingStringPtr finalText = nullptr;
        // A managed bool is one byte, so a byte stands in for it in the argument array.
        std::uint8_t keep = 0;
        // Arguments follow the runtime's invoke convention: the string is passed as the object
        // itself, the out string as the address of a pointer to fill, and the bool as the address
        // of its value.
        void* arguments[] = {text.Get(), &finalText, &keep};
        ScriptingObjectPtr fits = InvokeScriptingMethod(wrap, nullptr, arguments, nullptr);
        ASSERT_NE(fits, nullptr);
        // The bool result comes back boxed and has to be unboxed before it is read.
        EXPECT_EQ(*static_cast<std::uint8_t*>(UnboxScriptingObject(fits)), 1);
        EXPECT_EQ(Chars(StringRef(finalText)), u"AAA\nBBB");

        const char* const forwarders[][2] = {{"EncodeColor", "Use LoomText.EncodeColor instead"},
                                             {"ParseColor", "Use LoomText.ParseColor instead"},
                                             {"StripSymbols", "Use LoomText.StripSymbols instead"}};
        for (const auto& forwarder : forwarders)
        {
            ScriptingMethodPtr method = ScriptingFindMethodAnyParams(LoomTools::s_ScriptingClass, forwarder[0]);
            ASSERT_NE(method, nullptr) << forwarder[0];
            // The lookup asks for ObsoleteAttribute by its class, which is what makes the
            // static_cast valid. The null check has to come before the message is read.
            auto* attribute = static_cast<System::ObsoleteAttribute*>(
                ScriptingMethodGetAttribute(method, System::ObsoleteAttribute::s_ScriptingClass));
            ASSERT_NE(attribute, nullptr) << forwarder[0];
            EXPECT_EQ(Scripting::ToUTF8(attribute->get_Message()), forwarder[1]);
        }
        // The marked helpers still have to give the LoomText results: codes are removed, and the
        // colour text has six digits, without the alpha of 0.2.
        EXPECT_EQ(Chars(LoomTools::StripSymbols(Text("[b]A[-]"))), u"A");
        EXPECT_EQ(Chars(LoomTools::EncodeColor(Color(1.0f, 0.5f, 0.0f, 0.2f))), u"FF8000");
    }
}
