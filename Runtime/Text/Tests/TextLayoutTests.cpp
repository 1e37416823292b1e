/*
 * Text is laid out with a grid font of known metrics, so that exact positions can be worked out by
 * hand. Run gives each character four vertices plus four for a final line feed, then generates the
 * characters, places them in lines and keeps the result for the test. Layout coordinates grow
 * downwards from the first line's top. The later tests go through the higher-level generator,
 * which adds best-fit sizing, shifts the text to an anchor and flips y.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Support/GridFont.h"

#include <cmath>
#include <memory>

namespace
{
using namespace TextRenderingPrivate;

struct Layout
{
    // Declared before the generator that writes into it, so it is destroyed after it.
    dynamic_array<UIVertex> vertices{kMemTempAlloc};
    std::unique_ptr<TextMeshGenerator> generator;
    bool fits = false;

    // Quads lie in character order, four vertices each. Line feeds and markup have quads as well,
    // so the index counts the source text and not the visible glyphs.
    const Vector3f& Corner(int character, int corner) const
    {
        return vertices[std::size_t(character) * 4 + corner].position;
    }
};

class TextLayoutTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_Font = ProduceObject<Font>();
        GridFont::Fill(*m_Font);
    }

    std::unique_ptr<Layout> Run(const char* text, const TextMeshSettings& settings)
    {
        auto layout = std::make_unique<Layout>();
        const std::vector<std::uint16_t> units = Utf16(text);
        // The buffer is sized up front for one quad per unit and one for the final line feed;
        // empty text needs four vertices.
        layout->vertices.resize_initialized(units.size() * 4 + 4, UIVertex());
        layout->generator = std::make_unique<TextMeshGenerator>(units.data(), int(units.size()), *m_Font,
                                                                settings, layout->vertices);
        // Characters have to be generated before they can be placed. Both steps run while the
        // local text buffer is alive.
        layout->generator->Generate();
        layout->fits = layout->generator->LayoutCharacters();
        return layout;
    }

    Font* m_Font = nullptr;
};

TEST_F(TextLayoutTest, EmptyTextIsOneLineWithTheFinalLineFeed)
{
    const auto layout = Run("", TextMeshSettings());
    EXPECT_TRUE(layout->fits);
    EXPECT_EQ(layout->generator->GetVertexCount(), 4);
    ASSERT_EQ(layout->generator->GetLines().size(), 1u);
    EXPECT_EQ(layout->generator->GetLines()[0].startCharIdx, 0);
    EXPECT_EQ(layout->generator->GetLines()[0].topY, 0.0f);
    EXPECT_EQ(layout->Corner(0, 0).x, 0.0f);
    // A line feed's quad has no extent and lies on the baseline, one ascent below the top of the
    // line.
    EXPECT_EQ(layout->Corner(0, 0).y, GridFont::kAscent);
    const Rectf rect = layout->generator->GetTextRect();
    EXPECT_EQ(rect.y, 0.0f);
    EXPECT_EQ(rect.height, GridFont::kAscent - GridFont::kDescent);
}

TEST_F(TextLayoutTest, TrailingLineFeedAddsALine)
{
    const auto layout = Run("ab\n", TextMeshSettings());
    const auto& lines = layout->generator->GetLines();
    ASSERT_EQ(lines.size(), 2u);
    // The second line starts at index 3, the final line feed behind the three characters. Four
    // quads make the 16 vertices.
    EXPECT_EQ(lines[1].startCharIdx, 3);
    // Line spacing 12 from baseline to baseline.
    EXPECT_EQ(lines[1].topY, 12.0f);
    EXPECT_EQ(lines[1].height, 12);
    EXPECT_EQ(layout->generator->GetVertexCount(), 16);
}

TEST_F(TextLayoutTest, WrapBreaksBeforeTheWordAndLeavesTheBlankOnLineOne)
{
    TextMeshSettings settings;
    settings.extents = Vector2f(100.0f, 1000.0f);
    // Letters advance 20 and the blank 4, so "uvw" would run from 64 to 124 and past 100. The line
    // breaks at index 4, and 'w' then starts at 40.
    const auto layout = Run("xyz uvw", settings);
    EXPECT_TRUE(layout->fits);
    const auto& lines = layout->generator->GetLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].startCharIdx, 4);
    const auto& positions = layout->generator->GetPositions();
    EXPECT_EQ(positions[3].x, 60.0f);
    EXPECT_EQ(positions[3].y, 0.0f);
    EXPECT_EQ(positions[4].x, 0.0f);
    EXPECT_EQ(positions[4].y, 12.0f);
    EXPECT_EQ(positions[6].x, 40.0f);
    EXPECT_EQ(layout->Corner(4, 0).x, 0.0f);
    // The blank counts in the widest line.
    EXPECT_EQ(layout->generator->GetTextRect().width, 64.0f);
}

TEST_F(TextLayoutTest, OverlongWordBreaksAtTheOverflowAndDoesNotFit)
{
    TextMeshSettings settings;
    settings.extents = Vector2f(100.0f, 1000.0f);
    const auto layout = Run("abcdefgh", settings);
    EXPECT_FALSE(layout->fits);
    const auto& lines = layout->generator->GetLines();
    ASSERT_EQ(lines.size(), 2u);
    // There is no blank to break at, and a sixth letter would pass 100, so the line is cut before
    // index 5. No character is lost: eight and the line feed give 36 vertices, but the layout
    // reports that it does not fit.
    EXPECT_EQ(lines[1].startCharIdx, 5);
    EXPECT_EQ(layout->generator->GetPositions()[5].x, 0.0f);
    EXPECT_EQ(layout->generator->GetVertexCount(), 36);
}

TEST_F(TextLayoutTest, TabsMoveToTheNextStop)
{
    struct Case
    {
        const char* text;
        int tab;
        float stop;
    };
    // Tab size 4 times the blank's advance 4: stops every 16.
    for (const Case& c : {Case{"\t", 0, 16.0f}, Case{"\t\t", 1, 32.0f}, Case{"\t.\t", 2, 32.0f}})
    {
        const auto layout = Run(c.text, TextMeshSettings());
        EXPECT_EQ(layout->Corner(c.tab, 0).x, c.stop) << c.text;
        EXPECT_EQ(layout->generator->GetPositions()[c.tab + 1].x, c.stop) << c.text;
    }
}

TEST_F(TextLayoutTest, LineMetricsFollowTheLargestSizeOfEachLine)
{
    ScopedLogCapture log;
    TextMeshSettings settings;
    settings.richText = true;
    settings.fontSize = 20;
    const auto layout = Run("a\n<size=40>b</size>", settings);
    const auto& lines = layout->generator->GetLines();
    ASSERT_EQ(lines.size(), 2u);
    // Size 20: ascent 16, descent -4; size 40: ascent 32, descent -8,
    // spacing 48. Advance = 48 - 40 + (32 + 4).
    EXPECT_EQ(lines[0].height, 24);
    EXPECT_EQ(lines[1].height, 48);
    // The first baseline is at 16 and the second 44 lower at 60. Taking off the larger ascent of
    // 32 puts the line's top at 28.
    EXPECT_EQ(lines[1].topY, 16.0f + 44.0f - 32.0f);
}

TEST_F(TextLayoutTest, SizesAbove500CountAs500)
{
    ScopedLogCapture log;
    TextMeshSettings settings;
    settings.richText = true;
    const auto layout = Run("<size=600>a</size>", settings);
    ASSERT_EQ(layout->generator->GetLines().size(), 1u);
    // At size 500 the spacing is 600; without the limit a size of 600 would give 720.
    EXPECT_EQ(layout->generator->GetLines()[0].height, 600);
    // Markup characters are empty quads at the cursor; group k is
    // character k, and 'a' sits on the baseline at ascent 400.
    EXPECT_EQ(layout->Corner(0, 0).x, layout->Corner(0, 2).x);
    EXPECT_EQ(layout->Corner(10, 3).y, 400.0f + 2.0f);
    // The opening tag has 10 characters, 'a' is one and the closing tag has 7; with the line feed
    // that makes 19 quads.
    EXPECT_EQ(layout->generator->GetVertexCount(), 4 * 19);
}

TEST_F(TextLayoutTest, KerningAppliesAcrossABlank)
{
    // The cursor position is taken before the pair moves the glyph.
    const auto layout = Run("c d", TextMeshSettings());
    // The pair "c", "d" is looked up although a blank stands between them, and moves 'd' 3 to the
    // left. The pair "a", "b" below moves by 2.
    EXPECT_EQ(layout->Corner(2, 0).x, 20.0f + 4.0f - 3.0f);
    EXPECT_EQ(layout->generator->GetPositions()[2].x, 24.0f);
    const auto kerned = Run("ab", TextMeshSettings());
    EXPECT_EQ(kerned->Corner(1, 0).x, 18.0f);
}

TEST_F(TextLayoutTest, HeightLimitKeepsTheLinesAbove)
{
    TextMeshSettings settings;
    settings.extents = Vector2f(0.0f, 20.0f);
    const auto layout = Run("a\nb\nc", settings);
    EXPECT_FALSE(layout->fits);
    // The second line would start at 12 and be 12 high, past the limit of 20, so it is dropped.
    EXPECT_EQ(layout->generator->GetLines().size(), 1u);
    EXPECT_EQ(layout->generator->GetVertexCount(), 8);
    EXPECT_EQ(layout->generator->GetPositions().size(), 2u);
    // The remaining vertices are 'a' and its line feed, two quads. An index of 8 or more would
    // point at a character that was cut.
    for (const std::uint16_t index : layout->generator->GetIndexList(0))
        EXPECT_LT(index, 8);

    settings.generateOutOfBounds = true;
    const auto all = Run("a\nb\nc", settings);
    EXPECT_FALSE(all->fits);
    // With out-of-bounds generation the lines are kept, five characters and the final line feed,
    // but the result still says that they do not fit.
    EXPECT_EQ(all->generator->GetLines().size(), 3u);
    EXPECT_EQ(all->generator->GetVertexCount(), 24);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesAroundZero)
{
    TextMeshSettings settings;
    settings.alignment = 2;
    const auto right = Run("cc\nccc", settings);
    // Alignment 2 ends each line at x = 0, so lines of different length share their right edge.
    // Character 1 ends the first line and character 5 the second, whose three letters reach back
    // to -60.
    EXPECT_EQ(right->Corner(1, 1).x, 0.0f);
    EXPECT_EQ(right->Corner(5, 1).x, 0.0f);
    EXPECT_EQ(right->generator->GetTextRect().x, -60.0f);
    settings.alignment = 1;
    const auto centre = Run("cc", settings);
    EXPECT_EQ(centre->Corner(0, 0).x, -20.0f);
    EXPECT_EQ(centre->generator->GetTextRect().x, -20.0f);
}

TEST_F(TextLayoutTest, UnguardedDivisionsStayFinite)
{
    ScopedLogCapture log;
    TextMeshSettings settings;
    // Pixel scale, tab size and quad height are all zero here, and each could end up as a divisor.
    // One infinite or NaN value would spread along the line, so all used vertices are checked.
    settings.pixelCorrect = true;
    settings.pixelScale = 0.0f;
    settings.richText = true;
    settings.tabSize = 0;
    const auto layout = Run("a\t<quad width=1 height=0>b", settings);
    for (int k = 0; k < layout->generator->GetVertexCount(); ++k)
    {
        EXPECT_TRUE(std::isfinite(layout->vertices[k].position.x)) << k;
        EXPECT_TRUE(std::isfinite(layout->vertices[k].position.y)) << k;
    }
}

TEST_F(TextLayoutTest, OverlongStringsAreCut)
{
    ScopedLogCapture log;
    std::string text(kMaxTextCharacters + 10, 'a');
    const auto layout = Run(text.c_str(), TextMeshSettings());
    EXPECT_TRUE(log.Contains("String too long for TextMeshGenerator. Cutting off characters."));
    EXPECT_EQ(layout->generator->GetCharacterLimit(), kMaxTextCharacters);
    // The final line feed is added after the cut, which gives one quad more than the limit.
    EXPECT_EQ(layout->generator->GetVertexCount(), 4 * (kMaxTextCharacters + 1));
}

// ---------------------------------------------------------------------------

TEST_F(TextLayoutTest, BestFitFindsTheLargestSizeThatFits)
{
    TextGenerationSettings settings;
    settings.text = "a";
    settings.font = m_Font;
    settings.fontSize = 14;
    settings.resizeTextForBestFit = true;
    settings.resizeTextMinSize = 10;
    settings.resizeTextMaxSize = 40;
    // A line at size s is s high: sizes up to 22 fit.
    settings.generationExtents = Vector2f(1000.0f, 22.0f);
    ScopedLogCapture log;
    NativeTextGenerator generator;
    ASSERT_TRUE(TextGenerator::Populate(generator, settings));
    EXPECT_EQ(generator.fontSizeUsedForBestFit, 22);

    settings.resizeTextMinSize = 50;
    settings.resizeTextMaxSize = 20;
    ASSERT_TRUE(TextGenerator::Populate(generator, settings));
    // With a minimum above the maximum the minimum is used, although a 50 high line does not fit
    // into 22.
    EXPECT_EQ(generator.fontSizeUsedForBestFit, 50);

    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    ASSERT_TRUE(TextGenerator::Populate(generator, settings));
    // Once both directions may overflow there is nothing to fit into, and the requested size of 14
    // is used.
    EXPECT_EQ(generator.fontSizeUsedForBestFit, 14);
}

TEST_F(TextLayoutTest, AnchorOffsetCentresTheTextOnThePivot)
{
    const Vector3f offset = GetTextAnchorOffset(Vector2f(100.0001f, 50.0001f), Rectf(-10.0f, 0.0f, 20.0f, 20.0f), 4,
                                                Vector2f(0.5f, 0.5f), true);
    EXPECT_EQ(offset.x, 0.0f);
    // The box centre is 25 down and half the text is 10, so the text starts at 15; the pivot is
    // also at 25, which leaves -10. In x the aligned text is already centred on 0.
    EXPECT_EQ(offset.y, -10.0f);
    EXPECT_EQ(offset.z, 0.0f);
    const Vector3f lower =
        GetTextAnchorOffset(Vector2f(100.0f, 50.0f), Rectf(0.0f, 0.0f, 20.0f, 20.0f), 8, Vector2f(0.0f, 1.0f), false);
    // Right-aligned text ends at x = 0, so it moves by the full 100. In y the bottom is 50, less
    // the text's 20. A pivot of (0, 1) is the top left corner and takes nothing off.
    EXPECT_EQ(lower.x, 100.0f);
    EXPECT_EQ(lower.y, 30.0f);
}

TEST_F(TextLayoutTest, PopulateFlipsYAndReportsTheRecords)
{
    TextGenerationSettings settings;
    settings.font = m_Font;
    settings.generationExtents = Vector2f(100.0f, 50.0f);
    settings.pivot = Vector2f(0.0f, 1.0f);
    NativeTextGenerator generator;
    ASSERT_TRUE(TextGenerator::Populate(generator, settings));
    EXPECT_TRUE(generator.valid);
    // The settings leave the text at its default, and the four vertices are those of the final
    // line feed.
    EXPECT_EQ(generator.vertexCount, 4);
    EXPECT_EQ(generator.characters.size(), 1u);
    EXPECT_EQ(generator.lines.size(), 1u);
    // Upper-left with the pivot at the top: the text's top at y' = 0, its
    // baseline at -8.
    EXPECT_EQ(generator.lines[0].topY, 0.0f);
    EXPECT_EQ(generator.vertices[0].position.y, -8.0f);
    EXPECT_EQ(generator.vertices[0].normal.z, -1.0f);
    EXPECT_FLOAT_EQ(generator.rectExtents.x, 100.0001f);

    settings.font = nullptr;
    EXPECT_FALSE(TextGenerator::Populate(generator, settings));
    // The generator was valid after the first call, so a failed call has to clear the flag.
    EXPECT_FALSE(generator.valid);
}
} // namespace
