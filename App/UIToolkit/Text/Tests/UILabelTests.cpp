// Labels in a headless scene: the setting rules, processing under the four
// overflow methods, layout settings, fill with effects and pivot, the
// font-rebuilt refresh, and the character, word, link and caret queries.

#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Tests/Support/FakeDynamicFont.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Scripting::StringRef;
    using Overflow = UILabel::Overflow;
    using Pivot = UIWidget::Pivot;

    StringRef Text(const char* text) { return Scripting::NewString(text); }

    // Turns a null string into the visible text `<null>`, so a failed comparison tells null apart
    // from an empty string. The length is passed explicitly, so the copy does not depend on a
    // terminator.
    std::u16string Chars(const StringRef& text)
    {
        return text == nullptr ? u"<null>" : std::u16string(text->GetChars(), std::size_t(text->GetLength()));
    }

    // The test framework builds a new fixture, and so a new scene, for each test. The static state
    // of FakeDynamicFont and LoomText outlives a fixture, so it has to be reset or released by
    // hand.
    class UILabelTest : public testing::Test
    {
    protected:
        void SetUp() override { FakeDynamicFont::Reset(); }

        // Writes the size straight into the fields, so a test starts from exactly the numbers it
        // passes in, with no setter acting on them first.
        Ref<UILabel> NewLabel(std::int32_t width, std::int32_t height)
        {
            Ref<UILabel> label = LoomTools::AddWidgetChild<UILabel>(scene.panel->get_gameObject());
            label->mWidth = width;
            label->mHeight = height;
            return label;
        }

        // The numbers expected below rest on this font: at the size of 16 that a new label has
        // here, a letter advances 15 pixels and a line is 16 high, so "AB" measures 30 by 16.
        Ref<UILabel> BlockLabel(std::int32_t width, std::int32_t height, const char* text)
        {
            Ref<UILabel> label = NewLabel(width, height);
            label->set_bitmapFont(TestBitmapFont::NewBlockFont("block"));
            label->set_text(Text(text));
            return label;
        }

        // One set of output lists for a fill. The member initialisers make new lists for every
        // Fill, so a vertex count covers a single fill and not the sum of several.
        struct Fill
        {
            Ref<FastList<Vector3>> verts = FastList<Vector3>::New();
            Ref<FastList<Vector2>> uvs = FastList<Vector2>::New();
            Ref<FastList<Color32>> cols = FastList<Color32>::New();
        };

        // Calls OnFill directly instead of waiting for the panel to draw. Each quad is four
        // vertices, so glyph n starts at index 4n, and with effects the shadow quads come before
        // the text.
        Fill FillOf(const Ref<UILabel>& label)
        {
            Fill f;
            label->OnFill(f.verts, f.uvs, f.cols);
            return f;
        }

        UiTestScene scene;
    };

    // The size is held between 0 and 256: 300 is stored as 256 and -5 as 0. At 0 an engine font
    // label processes to an empty text and reports a printed size of 0, even though its text is
    // still "Hello".
    TEST_F(UILabelTest, FontSizeIsClampedAndASizeOfZeroEmptiesAnEngineFontLabel)
    {
        Ref<UILabel> label = NewLabel(200, 40);
        label->set_engineFont(FakeDynamicFont::New());
        label->set_text(Text("Hello"));
        label->set_fontSize(300);
        EXPECT_EQ(label->get_fontSize(), 256);
        label->set_fontSize(-5);
        EXPECT_EQ(label->get_fontSize(), 0);
        EXPECT_EQ(Chars(label->get_processedText()), u"");
        EXPECT_EQ(label->mPrintedFontSize, 0);
    }

    TEST_F(UILabelTest, TextWritesFollowTheChangeRules)
    {
        // Reading the processed text clears the pending flag. Without this read the flag would
        // still be up from the setup, and the check that an equal text does nothing could not tell
        // the two apart.
        Ref<UILabel> label = BlockLabel(200, 40, "Hi");
        (void)label->get_processedText();
        ASSERT_FALSE(label->get_needsProcessing());
        label->set_text(Text("Hi"));
        EXPECT_FALSE(label->get_needsProcessing()) << "the same text does nothing";
        // A null text is stored as an empty string, so readers get no null back. The second write
        // covers null arriving when the text is already empty.
        label->set_text(nullptr);
        EXPECT_EQ(Chars(label->get_text()), u"");
        label->set_text(nullptr);
        EXPECT_EQ(Chars(label->get_text()), u"");
        // Width changes (anchoring) reprocess at the next read.
        label->set_text(Text("AAAA AAAA"));
        EXPECT_EQ(Chars(label->get_processedText()), u"AAAA AAAA");
        // The field is written past its setter, as anchoring does, so nothing flags the label. The
        // read has to notice the new width itself: four letters take 60 of the 70 pixels, and both
        // words together would need more than 120.
        label->mWidth = 70;
        EXPECT_EQ(Chars(label->get_processedText()), u"AAAA\nAAAA");
    }

    // Forty letters can't fit one line of a 20 by 20 box at any size tried, so the loop runs to
    // its end and the last attempt stands: size 2 out of 20, a scale of 0.1.
    TEST_F(UILabelTest, ShrinkingThatNeverFitsTriesEverySecondSizeAndMeasuresTheLastAttempt)
    {
        Ref<UILabel> label = NewLabel(20, 20);
        label->set_engineFont(FakeDynamicFont::New());
        label->set_fontSize(20);
        label->set_maxLineCount(1);
        label->set_overflowMethod(Overflow::ShrinkContent);
        label->set_text(Text("ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ"));
        label->ProcessText();
        EXPECT_FLOAT_EQ(label->mScale, 0.1f);
        // One line at a tenth of 20 pixels, measured from what is drawn.
        EXPECT_FLOAT_EQ(label->get_printedSize().y, 2.0f);
        EXPECT_GT(label->get_printedSize().x, 0.0f);

        // Crisp, each attempt rasterises at its own size.
        label->crispness = UILabel::Crispness::Always;
        // Drops the requests made by the first pass, so the sizes collected below come from the
        // crisp pass alone.
        FakeDynamicFont::Reset();
        label->ProcessText();
        std::vector<std::int32_t> sizes;
        // Requests of ten characters or fewer are skipped, leaving those for the long label text.
        // An attempt may ask for its size several times, so equal neighbours are folded into one
        // entry.
        for (const FakeDynamicFont::Request& r : FakeDynamicFont::Requests())
            if (r.text.size() > 10 && (sizes.empty() || sizes.back() != r.size))
                sizes.push_back(r.size);
        EXPECT_EQ(sizes, (std::vector<std::int32_t>{20, 18, 16, 14, 12, 10, 8, 6, 4, 2}));
        // A crisp label carries the reduction in its printed size, 2, because each attempt asks
        // the font for smaller glyphs rather than scaling the 20-pixel ones.
        EXPECT_EQ(label->mPrintedFontSize, 2);
    }

    TEST_F(UILabelTest, ResizingRaisesOddSizesAndFittingKeepsTheMinimum)
    {
        // One letter is made a pixel wider than the usual 10 so that the total comes out odd: 11 +
        // 9 x 10 = 101.
        FakeDynamicFont::Glyphs()[u'A'].advance = 11;
        Ref<UILabel> label = NewLabel(20, 20);
        label->set_engineFont(FakeDynamicFont::New());
        label->set_fontSize(33);
        label->set_overflowMethod(Overflow::ResizeFreely);
        label->set_text(Text("ABCDEFGHIJ"));
        label->ProcessText();
        // The calculated size keeps the measured 101 by 33. Only the widget's own width and height
        // are raised to the next even number, 102 and 34.
        EXPECT_FLOAT_EQ(label->mCalculatedSize.x, 101.0f);
        EXPECT_FLOAT_EQ(label->mCalculatedSize.y, 33.0f);
        EXPECT_EQ(label->get_width(), 102);
        EXPECT_EQ(label->get_height(), 34);

        // With the width fixed at 50, the first line holds ABCD at 41 pixels, since a fifth letter
        // would make 51. The ten letters take three lines, 99 pixels in all, and the width itself
        // is left alone.
        label->mWidth = 50;
        label->set_overflowMethod(Overflow::ResizeHeight);
        label->ProcessText();
        EXPECT_EQ(label->get_width(), 50);
        EXPECT_EQ(label->get_height(), 100); // three lines of 33, raised to even
    }

    // With automatic alignment the horizontal part of the pivot decides: left pivots align left,
    // right pivots right, and the middle column is centred. Setting an alignment explicitly
    // overrides this whatever the pivot is.
    TEST_F(UILabelTest, AutomaticAlignmentFollowsThePivot)
    {
        Ref<UILabel> label = BlockLabel(100, 40, "A");
        const std::pair<Pivot, LoomText::Alignment> cases[] = {
            {Pivot::TopLeft, LoomText::Alignment::Left},    {Pivot::Left, LoomText::Alignment::Left},
            {Pivot::BottomLeft, LoomText::Alignment::Left}, {Pivot::Top, LoomText::Alignment::Center},
            {Pivot::Bottom, LoomText::Alignment::Center},   {Pivot::Center, LoomText::Alignment::Center},
            {Pivot::Right, LoomText::Alignment::Right},     {Pivot::BottomRight, LoomText::Alignment::Right},
        };
        for (const auto& [pivot, expected] : cases)
        {
            label->mPivot = pivot;
            // ApplyToLayout hands the label's settings to LoomText through static fields, so it
            // must run again after each pivot change before the alignment there is read.
            label->ApplyToLayout();
            EXPECT_EQ(LoomText::alignment, expected) << int(pivot);
        }
        label->set_alignment(LoomText::Alignment::Justified);
        label->ApplyToLayout();
        EXPECT_EQ(LoomText::alignment, LoomText::Alignment::Justified);
        // The static field would otherwise keep a reference to this test's font after the label
        // and the scene are gone.
        LoomText::bitmapFont = nullptr;
    }

    TEST_F(UILabelTest, ABitmapFontScalesByFontSizeOverItsDefaultSizeAndASizeOfZeroByOne)
    {
        Ref<UILabel> label = BlockLabel(400, 100, "A");
        // The block font's default size is 16, so 24 gives 24 / 16 = 1.5.
        label->set_fontSize(24);
        label->ApplyToLayout();
        EXPECT_FLOAT_EQ(LoomText::fontScale, 1.5f);
        // A default size of 0 would be a division by zero. The scale falls back to 1 instead,
        // whatever font size the label asks for.
        label->get_bitmapFont()->mFontData->charSize = 0;
        label->ApplyToLayout();
        EXPECT_FLOAT_EQ(LoomText::fontScale, 1.0f);
        LoomText::bitmapFont = nullptr;
    }

    TEST_F(UILabelTest, ACrispLabelRasterisesAtTheRootsDensityAndScalesItsQuadsBack)
    {
        // These root settings fix the pixel size adjustment at 2. Leaving DPI out keeps the result
        // independent of the machine's display, and the assert checks the value before the rest of
        // the test builds on it.
        scene.root->scalingStyle = UIRoot::Scaling::Flexible;
        scene.root->adjustByDPI = false;
        scene.root->minimumHeight = 1280;
        scene.root->maximumHeight = 4000;
        ASSERT_FLOAT_EQ(scene.root->get_pixelSizeAdjustment(), 2.0f);

        Ref<UILabel> label = NewLabel(400, 100);
        label->crispness = UILabel::Crispness::Always;
        label->set_engineFont(FakeDynamicFont::New());
        label->set_fontSize(20);
        label->set_text(Text("AB"));
        // Clears what the setters may already have asked of the font, so a request at size 10 has
        // to come from the fill that follows.
        FakeDynamicFont::Reset();
        const Fill f = FillOf(label);
        EXPECT_FLOAT_EQ(label->mDensity, 2.0f);
        bool requestedHalf = false;
        // The font size of 20 divided by the density of 2 gives glyphs rasterised at 10. Other
        // sizes may be requested as well, so one match is enough.
        for (const FakeDynamicFont::Request& r : FakeDynamicFont::Requests())
            requestedHalf |= r.size == 10;
        EXPECT_TRUE(requestedHalf);
        // Advance 10 rasterised pixels, two layout pixels each.
        ASSERT_EQ(f.verts->size, 8);
        // Vertices 0 and 4 are the same corner of the first and second glyph, so their distance is
        // the advance: 10 x 2 = 20, the same layout width as at a density of 1.
        EXPECT_FLOAT_EQ(f.verts->Get(4).x - f.verts->Get(0).x, 20.0f);

        // Without a root the density is 1.
        Ref<UILabel> loose = UiTestScene::NewObject("loose")->AddComponent<UILabel>();
        loose->crispness = UILabel::Crispness::Always;
        loose->set_engineFont(FakeDynamicFont::New());
        loose->set_text(Text("AB"));
        loose->ProcessText();
        EXPECT_FLOAT_EQ(loose->mDensity, 1.0f);
    }

    // A label whose four edges are all anchored gets its size from the anchors, so resizing to the
    // text would fight them. With three edges one side is still free and the overflow method stays
    // as set.
    TEST_F(UILabelTest, AnchoringEveryEdgeTurnsResizingIntoShrinking)
    {
        Ref<UILabel> label = BlockLabel(100, 40, "A");
        label->set_overflowMethod(Overflow::ResizeFreely);
        const Ref<Transform> target = scene.panel->get_cachedTransform();
        label->leftAnchor->target = target;
        label->rightAnchor->target = target;
        label->topAnchor->target = target;
        label->OnAnchor();
        EXPECT_EQ(label->get_overflowMethod(), Overflow::ResizeFreely) << "three edges";
        label->bottomAnchor->target = target;
        label->OnAnchor();
        EXPECT_EQ(label->get_overflowMethod(), Overflow::ShrinkContent);
    }

    // Every copy repeats the whole text of two glyphs, eight vertices. Quads are drawn in list
    // order, so the copies come first and the text lands on top. An outline adds four copies and
    // the eight-way outline eight.
    TEST_F(UILabelTest, OutlinesWriteShadowCopiesFirstAndTheTextLast)
    {
        struct Case
        {
            UILabel::Effect effect;
            std::int32_t copies;
        };
        for (const Case c : {Case{UILabel::Effect::None, 1}, Case{UILabel::Effect::Shadow, 2},
                             Case{UILabel::Effect::Outline, 5}, Case{UILabel::Effect::Outline8, 9}})
        {
            SCOPED_TRACE(int(c.effect));
            Ref<UILabel> label = BlockLabel(100, 40, "AB");
            label->mPivot = Pivot::TopLeft;
            label->set_effectStyle(c.effect);
            label->set_effectColor(Color(1.0f, 0.0f, 0.0f, 0.5f));
            // Starts at a value that no fill reports, so the offset check also proves that the
            // callback ran. The closure refers to this local, so the label must not be filled
            // after the loop's pass ends.
            std::int32_t postFillOffset = -1;
            label->onPostFill = Scripting::NewClosureDelegate<UIWidget::OnPostFillCallback>(
                [&postFillOffset](Ref<UIWidget>, std::int32_t offset, UIWidget::List<Vector3>,
                                  UIWidget::List<Vector2>, UIWidget::List<Color32>) { postFillOffset = offset; });
            const Fill f = FillOf(label);
            ASSERT_EQ(f.verts->size, 8 * c.copies);
            // Without an effect the callback gets 8, the end of the list. With copies it gets the
            // index where the text begins: 8 for a shadow, 32 for an outline and 64 for the
            // eight-way outline.
            EXPECT_EQ(postFillOffset, c.copies == 1 ? 8 : 8 * (c.copies - 1));
            // The text on top, in place; a shadow in the effect colour.
            const std::int32_t last = 8 * (c.copies - 1);
            EXPECT_FLOAT_EQ(f.verts->Get(last).x, 1.0f);
            // Green tells the two apart, since the text is white and the effect is pure red. Both
            // have full red, so that channel alone would prove nothing about the text.
            EXPECT_EQ(f.cols->Get(last).g, 255);
            if (c.copies > 1)
            {
                EXPECT_EQ(f.cols->Get(0).r, 255);
                EXPECT_EQ(f.cols->Get(0).g, 0);
                // Half alpha is 127.5 in bytes and is stored as 127. The copy's x of 2 is the
                // text's own 1 moved one pixel to the right.
                EXPECT_EQ(f.cols->Get(0).a, 127);
                EXPECT_FLOAT_EQ(f.verts->Get(0).x, c.effect == UILabel::Effect::Shadow ? 2.0f : -0.0f + 2.0f);
            }
        }
    }

    TEST_F(UILabelTest, AShadowOfATranslucentVertexScalesTheEffectAlpha)
    {
        // The code in brackets sets the alpha of the letter after it in hexadecimal and is not
        // drawn itself, so one visible glyph gives four shadow and four text vertices.
        Ref<UILabel> label = BlockLabel(100, 40, "[80]A");
        label->set_effectStyle(UILabel::Effect::Shadow);
        label->set_effectColor(Color(0.0f, 0.0f, 1.0f, 0.5f));
        const Fill f = FillOf(label);
        ASSERT_EQ(f.cols->size, 8);
        // 0x80 of the text, times half the effect's alpha.
        EXPECT_EQ(f.cols->Get(0).b, 255);
        // The product is about 64 in bytes. The expected value goes through the same colour
        // conversion as the fill, so both round alike.
        EXPECT_EQ(f.cols->Get(0).a, Color32::op_Implicit(Color(0, 0, 1, 128.0f / 255.0f * 0.5f)).a);
    }

    // Sets the packed state directly, with no packed texture needed. The eight-way outline would
    // otherwise write nine copies, 36 vertices, where only the letter's four are expected.
    TEST_F(UILabelTest, APackedFontWritesNoEffectCopies)
    {
        Ref<UILabel> label = BlockLabel(100, 40, "A");
        label->get_bitmapFont()->mPackedState = 1;
        label->set_effectStyle(UILabel::Effect::Outline8);
        EXPECT_EQ(FillOf(label).verts->size, 4);
    }

    TEST_F(UILabelTest, ThePivotPlacesTheBlockOfLines)
    {
        // Height 100, two lines of 16 printed 32 tall.
        Ref<UILabel> label = BlockLabel(100, 100, "A\nA");
        label->mPivot = Pivot::BottomLeft;
        Fill f = FillOf(label);
        ASSERT_EQ(f.verts->size, 8);
        // The text's bottom sits at the pivot, its top 32 above.
        EXPECT_FLOAT_EQ(f.verts->Get(4).y, 0.0f);
        EXPECT_FLOAT_EQ(f.verts->Get(1).y, 32.0f);
        label->mPivot = Pivot::TopLeft;
        f = FillOf(label);
        // With the pivot at the top the block hangs down from 0. Centred, half of its 32 pixels
        // lie above the pivot, which gives the 16 below.
        EXPECT_FLOAT_EQ(f.verts->Get(1).y, 0.0f);
        label->mPivot = Pivot::Center;
        f = FillOf(label);
        EXPECT_FLOAT_EQ(f.verts->Get(1).y, 16.0f);
        // The box runs from -50 to 50 and the 15-pixel line is centred in its 100, which leaves
        // 42.5 on the left. With the glyph offsets the sum is -6.
        EXPECT_FLOAT_EQ(f.verts->Get(0).x, -50.0f + (100.0f - 15.0f) * 0.5f + 1.0f + 0.5f);
    }

    TEST_F(UILabelTest, ARebuiltEngineFontTextureRefillsEveryLabelOfThatFont)
    {
        const Ref<Font> font = FakeDynamicFont::New();
        const Ref<Font> other = FakeDynamicFont::New();
        Ref<UILabel> a = NewLabel(100, 40);
        a->set_engineFont(font);
        a->set_text(Text("first"));
        Ref<UILabel> b = NewLabel(100, 40);
        b->set_engineFont(font);
        b->set_text(Text("second"));
        Ref<UILabel> c = NewLabel(100, 40);
        c->set_engineFont(other);
        c->set_text(Text("third"));
        // The labels must have started and joined their panel before the rebuild is raised,
        // because the refresh is recognised by a change to that membership. The assert below
        // checks this.
        scene.StepFrame();
        scene.StepFrame();
        ASSERT_NE(a->panel, nullptr);
        // Re-joining the panel invalidates the widget.
        for (const Ref<UILabel>& l : {a, b, c})
            l->alphaFrameID = 7;

        // Leaves only the requests caused by the rebuild to be counted.
        FakeDynamicFont::Reset();
        Font::InvokeTextureRebuilt_Internal(font);
        std::vector<std::u16string> asked;
        for (const FakeDynamicFont::Request& r : FakeDynamicFont::Requests())
            asked.push_back(r.text);
        // Each label of the rebuilt font asks for its own characters once, in the order the labels
        // were made. The label on the other font asks for nothing.
        EXPECT_EQ(asked, (std::vector<std::u16string>{u"first", u"second"}));
        // The 7 is a marker: a label that was refreshed no longer has it, and the one on the other
        // font still does. The panel check shows that a refreshed label ends up joined again.
        EXPECT_NE(a->alphaFrameID, 7);
        EXPECT_NE(b->alphaFrameID, 7);
        EXPECT_EQ(c->alphaFrameID, 7);
        EXPECT_NE(a->panel, nullptr);
    }

    // Disabling a label takes it out of the active list, and a changed font reaches its labels
    // through the registered ones. Both labels are fully processed first, so a raised flag can
    // only come from the font's notice.
    TEST_F(UILabelTest, AChangedFontOrDisabledLabelFollowsTheRegistries)
    {
        // Started without a font (this scene draws nothing), then given one.
        Ref<UILabel> label = NewLabel(100, 40);
        Ref<UILabel> other = NewLabel(100, 40);
        scene.StepFrame();
        ASSERT_TRUE(UILabel::activeLabels->Contains(label)) << "joined when it started";
        const Ref<UIFont> font = TestBitmapFont::NewBlockFont("block");
        for (const Ref<UILabel>& l : {label, other})
        {
            l->set_bitmapFont(font);
            l->set_text(Text("A"));
        }
        (void)label->get_processedText();
        (void)other->get_processedText();
        ASSERT_FALSE(label->get_needsProcessing());
        other->set_enabled(false);
        EXPECT_FALSE(UILabel::activeLabels->Contains(other));
        label->get_bitmapFont()->MarkAsChanged();
        EXPECT_TRUE(label->get_needsProcessing()) << "its font changed";
        EXPECT_FALSE(other->get_needsProcessing()) << "disabled labels are left alone";
    }

    // The old names keep no state of their own and act on the current properties. Shrink-to-fit
    // works in one direction: true selects shrinking, while false does not undo it, so a clamping
    // label goes on clamping.
    TEST_F(UILabelTest, OlderPropertyNamesForwardToTheCurrentOnes)
    {
        Ref<UILabel> label = BlockLabel(100, 40, "AB");
        EXPECT_EQ(label->get_font().Get(), label->get_bitmapFont().Get());
        label->set_lineWidth(120);
        label->set_lineHeight(30);
        EXPECT_EQ(label->get_width(), 120);
        EXPECT_EQ(label->get_height(), 30);
        label->set_overflowMethod(Overflow::ClampContent);
        label->set_shrinkToFit(false);
        EXPECT_EQ(label->get_overflowMethod(), Overflow::ClampContent) << "false changes nothing";
        EXPECT_FALSE(label->get_shrinkToFit());
        label->set_shrinkToFit(true);
        EXPECT_EQ(label->get_overflowMethod(), Overflow::ShrinkContent);
        EXPECT_TRUE(label->get_shrinkToFit());
    }

    TEST_F(UILabelTest, OlderLabelsMoveTheirScaleAndLineSettingsForward)
    {
        Ref<UILabel> label = BlockLabel(100, 100, "AB");
        // Old labels kept their font size in the transform's scale, here 16. The upgrade moves it
        // to the font size and returns the scale to 1, since leaving both in place would enlarge
        // the text twice.
        label->get_cachedTransform()->set_localScale(Vector3(16.0f, 16.0f, 1.0f));
        label->UpgradeFromLegacyScale();
        // The scale was the font size; the text's size becomes the widget's.
        EXPECT_EQ(label->get_width(), 30);
        EXPECT_EQ(label->get_height(), 16);
        EXPECT_FLOAT_EQ(label->get_cachedTransform()->get_localScale().x, 1.0f);
        EXPECT_EQ(label->get_overflowMethod(), Overflow::ResizeFreely);
        EXPECT_EQ(label->get_fontSize(), 16);

        Ref<UILabel> wrapped = BlockLabel(100, 100, "AB");
        wrapped->get_cachedTransform()->set_localScale(Vector3(16.0f, 16.0f, 1.0f));
        // A line width limit turns into the widget's width with a height that follows the text,
        // where a label without a limit resizes freely. The old field is zeroed once its value has
        // moved.
        wrapped->mLegacyMaxLineWidth = 200;
        wrapped->mMaxLineCount = 2;
        wrapped->UpgradeFromLegacyScale();
        EXPECT_EQ(wrapped->get_width(), 200);
        EXPECT_EQ(wrapped->get_overflowMethod(), Overflow::ResizeHeight);
        EXPECT_EQ(wrapped->mLegacyMaxLineWidth, 0);

        Ref<UILabel> single = BlockLabel(100, 40, "AB");
        single->mLegacyLineWidth = 120.6f;
        single->mLegacyMultiLine = false;
        // The start step converts older fields still: 120.6 rounds to a limit of 121, and the
        // single-line flag becomes a line count of 1. Both fields then go back to neutral values,
        // so they hold nothing left to convert.
        single->OnStart();
        EXPECT_EQ(single->mLegacyMaxLineWidth, 121);
        EXPECT_FLOAT_EQ(single->mLegacyLineWidth, 0.0f);
        EXPECT_EQ(single->get_maxLineCount(), 1);
        EXPECT_TRUE(single->mLegacyMultiLine);
    }

    TEST_F(UILabelTest, CharacterQueriesMapPointsToTheProcessedText)
    {
        // The line break counts as a character: A is 0, B is 1, the break 2, C is 3, D is 4, and
        // the length is 5. With a top left pivot y runs downwards from 0, so -8 is in the first
        // line and -24 in the second.
        Ref<UILabel> label = BlockLabel(100, 40, "AB\nCD");
        label->mPivot = Pivot::TopLeft;
        // Precise: inside B's box, then between the lines' boxes.
        EXPECT_EQ(label->GetCharacterAtPosition(UIWidget::Vector2(20.0f, -8.0f), true), 1);
        // A precise query that hits no box answers 0, which is also the index of the first
        // character. Callers can't tell the two apart from the result.
        EXPECT_EQ(label->GetCharacterAtPosition(UIWidget::Vector2(50.0f, -8.0f), true), 0);
        // Nearest: the closest stop.
        EXPECT_EQ(label->GetCharacterAtPosition(UIWidget::Vector2(50.0f, -8.0f), false), 2);
        // The stops on the second line are at 0 and 15, and 14 is nearer to the second, so the
        // answer is the index after C.
        EXPECT_EQ(label->GetCharacterAtPosition(UIWidget::Vector2(14.0f, -24.0f), false), 4);

        // Up on the first line goes to 0; End goes to the line's end, then
        // the text's length.
        EXPECT_EQ(label->MoveCaretIndex(1, UILabel::kKeyUp), 0);
        // Moving up keeps the horizontal place: the caret after C goes to the stop after A.
        EXPECT_EQ(label->MoveCaretIndex(4, UILabel::kKeyUp), 1);
        EXPECT_EQ(label->MoveCaretIndex(0, UILabel::kKeyEnd), 2);
        EXPECT_EQ(label->MoveCaretIndex(5, UILabel::kKeyEnd), 5);
        EXPECT_EQ(label->MoveCaretIndex(3, UILabel::kKeyEnd), 5);
        EXPECT_EQ(label->MoveCaretIndex(4, UILabel::kKeyHome), 3);
        // A key that is not a caret movement leaves the index as it was.
        EXPECT_EQ(label->MoveCaretIndex(4, 97), 4);
    }

    TEST_F(UILabelTest, WordAndLinkLookupsOnTheRawText)
    {
        // Indices here count the codes too: the link's opening bracket is 4, "our" starts at 14,
        // the bold code at 18 and "site" at 21.
        Ref<UILabel> label = BlockLabel(400, 40, "see [url=home]our [b]site[/b][/url] now");
        EXPECT_EQ(Chars(label->WordAtCharacter(1)), u"see");
        // Index 19 lies within the bold code, not on a letter. The word is still found, and it
        // comes back without the codes around it.
        EXPECT_EQ(Chars(label->WordAtCharacter(19)), u"site");
        // An index before the text gives null rather than an empty string.
        EXPECT_EQ(label->WordAtCharacter(-1), nullptr);
        EXPECT_EQ(Chars(label->LinkAtCharacter(15)), u"home") << "inside the link";
        EXPECT_EQ(Chars(label->LinkAtCharacter(4)), u"home") << "on its opening code";
        EXPECT_EQ(label->LinkAtCharacter(37), nullptr) << "after its closing code";
        EXPECT_EQ(label->LinkAtCharacter(1), nullptr);
    }

    TEST_F(UILabelTest, CaretAndHighlightFillGeometryWithTheirColours)
    {
        Ref<UILabel> label = BlockLabel(100, 40, "AB");
        label->mPivot = Pivot::TopLeft;
        Ref<UIWidgetGeometry> caret = UIWidgetGeometry::New();
        Ref<UIWidgetGeometry> highlight = UIWidgetGeometry::New();
        // The caret goes to the second index and the highlight covers the range between the two.
        // Each gets its own geometry, so the two can be drawn with different colours.
        label->FillCaretAndHighlight(0, 1, caret, highlight, Color(1, 0, 0, 1), Color(0, 0, 1, 0.5f));
        ASSERT_EQ(caret->verts->size, 4);
        ASSERT_EQ(highlight->verts->size, 4);
        EXPECT_EQ(caret->cols->Get(0).r, 255);
        EXPECT_EQ(highlight->cols->Get(0).a, 127);
        EXPECT_FLOAT_EQ(caret->uvs->Get(0).x, 0.5f);
        // The stop after A is at 15, the letter's advance, and the caret's quad begins one pixel
        // to its left.
        EXPECT_FLOAT_EQ(caret->verts->Get(0).x, 14.0f);
    }

    // The hook lets a label read a value without knowing the control behind it. With no hook
    // installed the text must stay as it is, which is why the first call comes before one is set.
    TEST_F(UILabelTest, ShowingTheCurrentControlValueGoesThroughTheHooks)
    {
        Ref<UILabel> label = BlockLabel(100, 40, "x");
        label->ShowCurrentPercent();
        EXPECT_EQ(Chars(label->get_text()), u"x") << "no control reporting";
        LabelControlHooks::currentProgress = [](float& v) {
            v = 0.125f;
            return true;
        };
        label->ShowCurrentPercent();
        // 0.125 is 12.5 percent, shown as a whole number without the half.
        EXPECT_EQ(Chars(label->get_text()), u"12%");
        label->ShowCurrentProgress();
        EXPECT_EQ(Chars(label->get_text()), u"0.12"); // two places, the tie to even
        // The hook is static, so leaving it in place would make later tests see a control that is
        // still reporting.
        LabelControlHooks::currentProgress = nullptr;
    }
}
