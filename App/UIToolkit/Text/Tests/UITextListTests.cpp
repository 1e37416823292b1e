// The text list in a headless scene over the block font: the visible window
// of wrapped lines, scrolling by value, wheel, drag and scroll bar, the
// history that reuses its oldest paragraph, chat style, and a list whose
// lines have no height.

#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Text/UITextList.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;

    // Builds the expected text for a window of lines: Lines(4, 5) is L4 to L8, joined by line
    // breaks with none at the end. A count of 0 gives an empty string.
    std::string Lines(int first, int count)
    {
        std::string text;
        for (int i = first; i < first + count; ++i)
            text += (text.empty() ? "L" : "\nL") + std::to_string(i);
        return text;
    }

    class TextListTest : public testing::Test
    {
    protected:
        // A label 100 high with a 20-pixel font: five lines fit.
        Ref<UITextList> NewList(UITextList::Style style = UITextList::Style::Text)
        {
            label = LoomTools::AddWidgetChild<UILabel>(scene.panel->get_gameObject());
            label->set_bitmapFont(font);
            label->set_fontSize(20);
            label->SetDimensions(400, 100);
            Ref<UITextList> list = label->get_gameObject()->AddComponent<UITextList>();
            list->style = style;
            scene.StepFrame();
            return list;
        }

        // Numbering starts at L0 on every call, so a line's number is its place in the list only
        // when the list was empty before.
        static void AddLines(const Ref<UITextList>& list, int count)
        {
            for (int i = 0; i < count; ++i)
                list->Add(Scripting::NewString(("L" + std::to_string(i)).c_str()));
        }

        std::string Shown() const { return Scripting::ToUTF8(label->get_text()); }

        UiTestScene scene;
        Ref<UIFont> font = TestBitmapFont::NewBlockFont("block");
        Ref<UILabel> label;
    };

    TEST_F(TextListTest, ShowsTheWindowOfLinesAtTheScrollPosition)
    {
        const Ref<UITextList> list = NewList();
        EXPECT_EQ(list->textLabel.Get(), label.Get()) << "found on its own object";
        EXPECT_EQ(label->get_overflowMethod(), UILabel::Overflow::ClampContent);
        EXPECT_EQ(label->get_pivot(), UIWidget::Pivot::TopLeft);
        AddLines(list, 12);
        EXPECT_FLOAT_EQ(list->get_lineHeight(), 20.0f);
        // The scroll height counts lines that do not fit, not pixels: 12 lines less the 5 that are
        // visible.
        EXPECT_EQ(list->get_scrollHeight(), 7);
        EXPECT_EQ(Shown(), Lines(0, 5));

        // round(0.5 x 7) = round(3.5) = 4 lines skipped.
        list->set_scrollValue(0.5f);
        EXPECT_EQ(Shown(), Lines(4, 5));
        // Values outside 0 to 1 are clamped. At 1 all 7 hidden lines are skipped, which leaves L7
        // to L11.
        list->set_scrollValue(3.0f);
        EXPECT_FLOAT_EQ(list->get_scrollValue(), 1.0f);
        EXPECT_EQ(Shown(), Lines(7, 5));
        list->set_scrollValue(-1.0f);
        EXPECT_FLOAT_EQ(list->get_scrollValue(), 0.0f);

        // Writing the current value changes nothing.
        label->set_text(Scripting::NewString("untouched"));
        list->set_scrollValue(0.0f);
        EXPECT_EQ(Shown(), "untouched");

        // The wheel moves by lines, a drag by its height in lines.
        // 3.5 of the 7 lines that do not fit.
        list->OnScroll(-0.175f);
        // A negative wheel step moves towards later lines, and 3.5 / 7 = 0.5. The inputs are not
        // exact in binary, so the comparison allows a small error.
        EXPECT_NEAR(list->get_scrollValue(), 0.5f, 1e-6f);
        list->OnDrag(Vector2(0.0f, 35.0f));
        // A drag of 35 pixels is 35 / 20 = 1.75 lines, and 1.75 / 7 adds 0.25.
        EXPECT_NEAR(list->get_scrollValue(), 0.75f, 1e-6f);

        list->Clear();
        EXPECT_EQ(Shown(), "");
    }

    TEST_F(TextListTest, AFullHistoryReusesItsOldestParagraph)
    {
        const Ref<UITextList> list = NewList();
        AddLines(list, 50);
        // Holds on to the first paragraph so that its identity can be checked once it has moved.
        // The history is full at 50, so the next line takes over this object and puts it at the
        // end instead of creating another.
        const Ref<UITextList::Paragraph> oldest = list->mParagraphs->buffer[0];
        list->Add(Scripting::NewString("L50"));
        ASSERT_EQ(list->mParagraphs->size, 50);
        EXPECT_EQ(list->mParagraphs->buffer[49].Get(), oldest.Get());
        EXPECT_EQ(Scripting::ToUTF8(oldest->text), "L50");
        // The rest move up by one place, so the second oldest line is now the first.
        EXPECT_EQ(Scripting::ToUTF8(list->mParagraphs->buffer[0]->text), "L1");

    }

    // Even with a history of 0 one paragraph stays, because the newest line is stored and shown
    // before any limit could remove it entirely. The second line therefore replaces L0.
    TEST_F(TextListTest, AHistoryOfNoneKeepsTheNewestParagraph)
    {
        const Ref<UITextList> list = NewList();
        list->paragraphHistory = 0;
        AddLines(list, 2);
        ASSERT_EQ(list->mParagraphs->size, 1);
        EXPECT_EQ(Shown(), "L1");
    }

    // Chat starts scrolled to the end and stays there as lines arrive, so the window shows the
    // last five of twelve. The bottom pivot keeps the newest line at the lower edge.
    TEST_F(TextListTest, ChatStyleShowsTheLastLines)
    {
        const Ref<UITextList> list = NewList(UITextList::Style::Chat);
        EXPECT_EQ(label->get_pivot(), UIWidget::Pivot::BottomLeft);
        EXPECT_FLOAT_EQ(list->get_scrollValue(), 1.0f);
        AddLines(list, 12);
        EXPECT_EQ(Shown(), Lines(7, 5));
    }

    TEST_F(TextListTest, AScrollBarDrivesAndSizesTheList)
    {
        const Ref<UIScrollBar> bar = UiTestScene::NewObject("bar")->AddComponent<UIScrollBar>();
        // The list is put together by hand here because the scroll bar has to be assigned before
        // the frame step in which the list starts.
        label = LoomTools::AddWidgetChild<UILabel>(scene.panel->get_gameObject());
        label->set_bitmapFont(font);
        label->set_fontSize(20);
        label->SetDimensions(400, 100);
        const Ref<UITextList> list = label->get_gameObject()->AddComponent<UITextList>();
        list->scrollBar = bar;
        scene.StepFrame();
        AddLines(list, 12);
        // The bar's size is the share of lines that are visible: 1 - 7 / 12, the same as 5 of 12.
        EXPECT_FLOAT_EQ(bar->get_barSize(), 1.0f - 7.0f / 12.0f);
        bar->set_value(0.5f);
        EXPECT_FLOAT_EQ(list->get_scrollValue(), 0.5f);
        EXPECT_EQ(Shown(), Lines(4, 5));
        // Through the bar, which reports back.
        list->set_scrollValue(1.0f);
        EXPECT_FLOAT_EQ(bar->get_value(), 1.0f);
        EXPECT_EQ(Shown(), Lines(7, 5));
    }

    TEST_F(TextListTest, LinesWithoutHeightShowNothingAndDoNotScroll)
    {
        const Ref<UITextList> list = NewList();
        // A spacing of -20 cancels the font's 20 pixels, so a line has no height. Working out how
        // many lines fit, or how many a drag covers, would then divide by zero, so the list treats
        // itself as having nothing to scroll.
        label->set_spacingY(-20);
        AddLines(list, 12);
        EXPECT_FLOAT_EQ(list->get_lineHeight(), 0.0f);
        EXPECT_EQ(list->get_scrollHeight(), 0);
        EXPECT_EQ(Shown(), "");
        list->OnScroll(-1.0f);
        list->OnDrag(Vector2(0.0f, 50.0f));
        EXPECT_FLOAT_EQ(list->get_scrollValue(), 0.0f);
    }

    // Lines can't be wrapped without a font, so the paragraphs are stored but the line total stays
    // 0. A scroll value written in this state is ignored rather than kept for later.
    TEST_F(TextListTest, WithoutAFontTheListOnlyKeepsItsParagraphs)
    {
        label = LoomTools::AddWidgetChild<UILabel>(scene.panel->get_gameObject());
        const Ref<UITextList> list = label->get_gameObject()->AddComponent<UITextList>();
        scene.StepFrame();
        EXPECT_FALSE(list->get_isValid());
        AddLines(list, 3);
        EXPECT_EQ(list->mParagraphs->size, 3);
        EXPECT_EQ(list->mTotalLines, 0);
        list->set_scrollValue(1.0f);
        EXPECT_FLOAT_EQ(list->get_scrollValue(), 0.0f);
        EXPECT_EQ(list->get_scrollHeight(), 0);
    }
}
