// Native styles drawing and measuring on the recording device with the grid
// font: which state's background is drawn, colours, the drawn rectangles,
// the placement of image and text, sizes, and the GUI's clip texture.

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/GUIDrawFixture.h"

#include <gtest/gtest.h>

namespace
{
    using GUIStyleTest = GUIDraw::Fixture;

    GUIContentData Text(const char16_t* text)
    {
        GUIContentData content;
        content.text = text;
        return content;
    }
}

// The state is read from the texture id of the single recorded quad. No focused background is set
// in any case, so the keyboard focus case exercises the fallback to hover.
TEST_F(GUIStyleTest, TheDrawnBackgroundIsTheStateTheFlagsChooseWhenItHasOne)
{
    Texture2D* normal = MakeTexture(8, 8);
    Texture2D* hover = MakeTexture(8, 8);
    Texture2D* active = MakeTexture(8, 8);
    Texture2D* onNormal = MakeTexture(8, 8);
    struct Case
    {
        const char* name;
        // The first five are draw inputs; withActive and withOnNormal say whether the style gets
        // those two backgrounds at all.
        bool hover, active, on, focus, enabled, withActive, withOnNormal;
        Texture2D* expected;
    };
    // Disabled outranks the hover and active flags: with both true the normal texture is still
    // expected. A missing background falls back to another state's texture instead of drawing
    // nothing.
    const Case cases[] = {
        {"normal", false, false, false, false, true, true, true, normal},
        {"hover", true, false, false, false, true, true, true, hover},
        {"hover and active", true, true, false, false, true, true, true, active},
        {"active without a background shows hover", true, true, false, false, true, false, true, hover},
        {"keyboard focus without a focused background shows hover", false, false, false, true, true, true, true, hover},
        {"disabled shows normal", true, true, false, false, false, true, true, normal},
        {"on", false, false, true, false, true, true, true, onNormal},
        {"on without an on background shows normal", false, false, true, false, true, true, false, normal},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIStyle style;
        style.m_Normal.m_Background = PPtr<Object>(normal);
        style.m_Hover.m_Background = PPtr<Object>(hover);
        if (c.withActive)
            style.m_Active.m_Background = PPtr<Object>(active);
        if (c.withOnNormal)
            style.m_OnNormal.m_Background = PPtr<Object>(onNormal);
        BeginEvent(GUIEventKind::kRepaint);
        m_Context->enabled = c.enabled ? 1 : 0;
        style.Draw(*m_Context, Rectf(0, 0, 50, 20), GUIContentData(), c.hover, c.active, c.on, c.focus);
        ASSERT_EQ(Quads().size(), 1u);
        EXPECT_EQ(Quads()[0].texture, c.expected->GetTextureID());
    }
    // Hover needs the shared hover permission.
    GUIStyle style;
    style.m_Normal.m_Background = PPtr<Object>(normal);
    style.m_Hover.m_Background = PPtr<Object>(hover);
    BeginEvent(GUIEventKind::kRepaint);
    m_Context->enabled = 1;
    m_Context->shared->hoverEnabled = false;
    style.Draw(*m_Context, Rectf(0, 0, 50, 20), GUIContentData(), true, false, false, false);
    // Restored before the assertions, since a failing ASSERT returns from the test at once and
    // would leave the shared flag off.
    m_Context->shared->hoverEnabled = true;
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].texture, normal->GetTextureID());
}

TEST_F(GUIStyleTest, ADisabledContextHalvesTheAlphaOfBackgroundAndText)
{
    GUIStyle style;
    style.m_Normal.m_Background = PPtr<Object>(MakeTexture(8, 8));
    style.m_Normal.m_TextColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    for (bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        BeginEvent(GUIEventKind::kRepaint);
        m_Context->enabled = enabled ? 1 : 0;
        // Only the background quad takes this alpha: 0.8 x 255 = 204 when enabled and half of
        // that, 102, when disabled. The text starts from its own alpha of 1, so it goes to 0.5 and
        // not 0.4.
        m_Context->backgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.8f);
        style.Draw(*m_Context, Rectf(5, 5, 200, 20), Text(u"ab"), false, false, false, false);
        ASSERT_EQ(Quads().size(), 1u);
        EXPECT_EQ(Quads()[0].color.a, enabled ? 204 : 102);
        ASSERT_EQ(m_Device.texts.size(), 1u);
        EXPECT_EQ(m_Device.texts[0].color.r, 1.0f);
        EXPECT_EQ(m_Device.texts[0].color.a, enabled ? 1.0f : 0.5f);
    }
}

TEST_F(GUIStyleTest, TheDrawnRectangleTakesTheFixedSizeAndSnapsItsEdges)
{
    struct Case
    {
        const char* name;
        Rectf rect;
        float fixedWidth;
        Rectf drawn;
    };
    // Edges are rounded, not the size: the top 10.4 goes to 10 and the bottom 10.4 + 20.2 = 30.6
    // goes to 31, giving height 21, where rounding 20.2 alone would give 20. A fixed width of 0
    // leaves the width of 50 as it is.
    const Case cases[] = {
        {"fixed width 100", Rectf(0, 0, 30, 20), 100.0f, Rectf(0, 0, 100, 20)},
        {"y 10.4 height 20.2 snaps to 10 and 31", Rectf(0, 10.4f, 50, 20.2f), 0.0f, Rectf(0, 10, 50, 21)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIStyle style;
        style.m_Normal.m_Background = PPtr<Object>(MakeTexture(8, 8));
        style.m_FixedWidth = c.fixedWidth;
        BeginEvent(GUIEventKind::kRepaint);
        style.Draw(*m_Context, c.rect, GUIContentData(), false, false, false, false);
        ASSERT_EQ(Quads().size(), 1u);
        EXPECT_EQ(Quads()[0].bounds, c.drawn);
    }
}

TEST_F(GUIStyleTest, AnImageBesideTextShrinksToThePaddedHeightAndTextIsPlacedByItsAnchor)
{
    GUIStyle style;
    style.m_Padding = RectOffset{5, 5, 10, 10};
    // Anchor 4 centres in both directions; the generator's alignment of 1 checked at the end is
    // its column, 4 % 3.
    style.m_Alignment = 4;
    GUIContentData content = Text(u"xy");
    content.image = MakeTexture(64, 64)->GetInstanceID();
    BeginEvent(GUIEventKind::kRepaint);
    style.Draw(*m_Context, Rectf(0, 0, 300, 60), content, false, false, false, false);

    // The padded rect is 290 x 40: the image becomes 40 x 40, then 1
    // pixel, then the text, all centred.
    CachedTextMesh* generator = style.GetTextGenerator(*m_Context, Rectf(0, 0, 300, 60), content, 0xFFFFFFFFu);
    ASSERT_NE(generator, nullptr);
    const Vector2f t(generator->rect.width, generator->rect.height);
    EXPECT_EQ(t.x, 2.0f * GridFont::kLetterAdvance);
    // With letters 20 wide the text is 40, so x = floor(5 + 0.5 x (290 - 80) + 0.5) = 110. The 1
    // pixel gap is left out of the centred width and only pushes the text, which starts at 110 +
    // 41 = 151.
    const float x = std::floor(5.0f + 0.5f * (290.0f - (40.0f + t.x)) + 0.5f);
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].bounds, Rectf(x, 10, 40, 40));
    ASSERT_EQ(m_Device.texts.size(), 1u);
    const Rectf textRect(x + 41.0f, 10.0f + (40.0f - t.y) * 0.5f, t.x, t.y);
    // The recorded position is an anchor point, not the left edge: horizontally the middle of the
    // text, 151 + 20 = 171, vertically its top, both rounded to whole pixels.
    EXPECT_EQ(m_Device.texts[0].position.x, std::floor(textRect.x + t.x * 0.5f + 0.5f));
    EXPECT_EQ(m_Device.texts[0].position.y, std::floor(textRect.y + 0.5f));

    // The generator gets alignment from the anchor, pixel-correct, tab 16
    // and line spacing 1.
    EXPECT_EQ(generator->alignment, 1);
    EXPECT_TRUE(generator->pixelCorrect);
    EXPECT_EQ(generator->tabSize, 16.0f);
    EXPECT_EQ(generator->lineSpacing, 1.0f);
}

TEST_F(GUIStyleTest, SizesOfContent)
{
    GUIStyle style;
    // Adds 3 + 4 = 7 to the widths and 1 + 2 = 3 to the heights expected below.
    style.m_Padding = RectOffset{3, 4, 1, 2};
    // Ten letters of 20: 200 wide.
    const GUIContentData wide = Text(u"xxxxxxxxxx");
    float minimum = 0.0f, maximum = 0.0f;
    style.m_WordWrap = true;
    style.CalcMinMaxWidth(*m_Context, wide, minimum, maximum);
    EXPECT_EQ(minimum, 32.0f + 7.0f);
    EXPECT_EQ(maximum, 200.0f + 7.0f);
    style.m_WordWrap = false;
    style.CalcMinMaxWidth(*m_Context, wide, minimum, maximum);
    // Without wrapping the text cannot get narrower, so the minimum equals the maximum, 200 + 7.
    EXPECT_EQ(minimum, 207.0f);

    // Empty content is one line high.
    const Vector2f empty = style.CalcSize(*m_Context, GUIContentData());
    EXPECT_EQ(empty.x, 7.0f);
    EXPECT_EQ(empty.y, GridFont::kLineSpacing + 3.0f);
    EXPECT_EQ(style.CalcSize(*m_Context, Text(u"xy")).x, 47.0f);
    // Measured for a width too, wrapped or not.
    for (const bool wrap : {false, true})
    {
        style.m_WordWrap = wrap;
        EXPECT_EQ(style.CalcHeight(*m_Context, GUIContentData(), 50.0f), GridFont::kLineSpacing + 3.0f) << wrap;
        EXPECT_EQ(style.CalcHeight(*m_Context, Text(u""), 50.0f), GridFont::kLineSpacing + 3.0f) << wrap;
    }

    // Fixed sizes replace the measured ones outright, padding included: the width is 100, not 107.
    style.m_FixedWidth = 100.0f;
    style.m_FixedHeight = 30.0f;
    const Vector2f fixed = style.CalcSize(*m_Context, wide);
    EXPECT_EQ(fixed.x, 100.0f);
    EXPECT_EQ(fixed.y, 30.0f);
    EXPECT_EQ(style.CalcHeight(*m_Context, wide, 50.0f), 30.0f);

    style.m_FontSize = 20;
    // Only the font size scales the line height; the padding and the fixed height still set on
    // this style play no part.
    EXPECT_EQ(style.GetLineHeight(), 20.0f * GridFont::kLineSpacing / float(GridFont::kSize));
}

TEST_F(GUIStyleTest, TheCursorAtTheRightEdgeIsDrawnInsideAndASelectionCoversItsCharacters)
{
    // A default style has no background, so the one quad counted in each case is the cursor or the
    // selection.
    GUIStyle style;
    const GUIContentData content = Text(u"xy");
    // Exactly as wide as the two letters of 20, so the text ends on the right edge, x = 50, and a
    // 1 pixel cursor there has to move back to 49 to stay inside.
    const Rectf rect(10, 10, 40, 20);
    const ColorRGBAf white(1, 1, 1, 1);
    const float line = style.GetLineHeight();
    struct Case
    {
        const char* name;
        int first, last;
        Rectf expected;
    };
    // Equal first and last mean a cursor. The selection case passes them in reverse, 1 then 0, and
    // covers 10 to 31: the letter's 20 pixels and one more.
    const Case cases[] = {
        {"cursor at the end of text touching the right edge", 2, 2, Rectf(49, 10, 1, line)},
        {"cursor at the start", 0, 0, Rectf(10, 10, 1, line)},
        {"selection of the first letter", 1, 0, Rectf(10, 10, 21, line)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeginEvent(GUIEventKind::kRepaint);
        style.DrawWithTextSelection(*m_Context, rect, content, false, false, false, true, false, c.first, c.last, white,
                                    white);
        ASSERT_EQ(Quads().size(), 1u);
        EXPECT_EQ(Quads()[0].bounds, c.expected);
    }
    // Without keyboard focus, or disabled, no cursor.
    BeginEvent(GUIEventKind::kRepaint);
    style.DrawWithTextSelection(*m_Context, rect, content, false, false, false, false, false, 0, 0, white, white);
    m_Context->enabled = 0;
    style.DrawWithTextSelection(*m_Context, rect, content, false, false, false, true, false, 0, 0, white, white);
    EXPECT_TRUE(Quads().empty());
}

TEST_F(GUIStyleTest, TextIsPlacedByTheGeneratorsAnchor)
{
    struct Case
    {
        int anchor;
        Vector2f expected;
    };
    // The expected point pairs the anchor's column across the rectangle with the top edge of the
    // text: for 4, x = 10 + 50 = 60 and y = 10 + (50 - 20) / 2 = 25; for 8, x = 110 and y = 60 -
    // 20 = 40. The generator's width of 30 does not enter. 9 lies past the last anchor and gives
    // the origin.
    const Case cases[] = {{4, Vector2f(60, 25)}, {0, Vector2f(10, 10)}, {8, Vector2f(110, 40)}, {9, Vector2f(0, 0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        CachedTextMesh generator;
        generator.rect = Rectf(0, 0, 30, 20);
        generator.anchor = c.anchor;
        generator.pixelCorrect = true;
        const Vector2f at = GetTextAnchorPosition(generator, Rectf(10, 10, 100, 50));
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
    }
}

TEST_F(GUIStyleTest, TheClipTextureIsTransparentOnItsBorderOnly)
{
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetName(), std::string("OrvanGUIClip"));
    EXPECT_EQ(GetGUIClipTexture(), clip);
    struct Texel
    {
        int x, y;
        float alpha;
    };
    // Texels 0 and 15 are on the border, 1 and 14 the first ones inside it, so the transparent rim
    // is one texel wide.
    for (const Texel& t : {Texel{0, 5, 0.0f}, Texel{15, 15, 0.0f}, Texel{1, 1, 1.0f}, Texel{14, 14, 1.0f}})
    {
        SCOPED_TRACE(testing::Message() << t.x << ", " << t.y);
        ColorRGBAf color;
        ASSERT_TRUE(clip->GetPixels(t.x, t.y, 1, 1, 0, &color, 0));
        EXPECT_EQ(color.a, t.alpha);
    }
    ASSERT_NE(GetGUIClipMaterial(), nullptr);
    EXPECT_EQ(GetGUIClipMaterial()->GetHideFlags(), 61);
    ASSERT_NE(GetGUIClipTextMaterial(), nullptr);
}
