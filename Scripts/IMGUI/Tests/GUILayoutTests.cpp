// The layout tree's arithmetic: constraints on items, rows and columns with
// margins, padding and stretch, the scroll container and wrapped text.

#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Scripts/EngineApi/Text/Font.h"
#include "Tests/Support/GridFont.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/IMGUI/GUILayoutItems.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/Tests/IMGUIScriptTest.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <tuple>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;
    using Kind = Script::GUILayoutConstraint::Kind;
    using GUILayoutTest = IMGUIScriptTest;

    // Keeps the entries in the order written, which matters because each constraint works on the
    // result of those before it.
    Script::GUILayoutConstraintList List(std::initializer_list<std::pair<Kind, float>> entries)
    {
        auto list = Script::GUILayoutConstraintList::New(std::int32_t(entries.size()));
        std::int32_t i = 0;
        for (const auto& [kind, value] : entries)
            list[i++] = Script::GUILayoutConstraint::New(kind, value);
        return list;
    }

    Ref<Script::GUIStyle> StyleWithMargins(std::int32_t left, std::int32_t right)
    {
        const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
        style->get_margin()->set_left(left);
        style->get_margin()->set_right(right);
        // Stops the style from asking for stretch, so only the margins affect the placement.
        style->set_stretchWidth(false);
        return style;
    }

    Ref<Script::GUILayoutItem> Item(float minWidth, float maxWidth, std::int32_t stretch,
                                    Ref<Script::GUIStyle> style = nullptr)
    {
        const Ref<Script::GUILayoutItem> item = Script::GUILayoutItem::New(minWidth, maxWidth, 10, 10, style);
        // Written after construction, so the given value replaces whatever the item worked out
        // from its style.
        item->stretchWidth = stretch;
        return item;
    }

    Ref<Script::GUILayoutContainer> Row(std::initializer_list<Ref<Script::GUILayoutItem>> children)
    {
        const Ref<Script::GUILayoutContainer> row = Script::GUILayoutContainer::New();
        // Cleared before anything is measured, as a container otherwise stacks its children as a
        // column.
        row->vertical = false;
        for (const auto& child : children)
            row->Add(child);
        return row;
    }
}

// Every case starts from an item with minimum 10 and maximum 20 and applies its list from left to
// right.
TEST_F(GUILayoutTest, ConstraintsApplyInOrder)
{
    struct Case
    {
        const char* name;
        Script::GUILayoutConstraintList list;
        float min, max;
        std::int32_t stretch;
    };
    // When a constraint crosses the other bound, the later one wins and pulls it along. Maximum 50
    // then minimum 80 gives 10 to 50, then 80 to 80; the reverse order ends at 50 to 50. A maximum
    // or a fixed width also turns stretching off, while a minimum leaves it on.
    const Case cases[] = {
        {"max 50 then min 80", List({{Kind::MaxWidth, 50}, {Kind::MinWidth, 80}}), 80, 80, 0},
        {"min 80 then max 50", List({{Kind::MinWidth, 80}, {Kind::MaxWidth, 50}}), 50, 50, 0},
        {"fixed", List({{Kind::FixedWidth, 30}}), 30, 30, 0},
        {"min above the maximum keeps stretching", List({{Kind::MinWidth, 40}}), 40, 40, 1},
        {"stretch off", List({{Kind::StretchWidth, 0}}), 10, 20, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ref<Script::GUILayoutItem> item = Script::GUILayoutItem::New(10, 20, 0, 0, Script::GUIStyle::New(), c.list);
        EXPECT_EQ(item->minWidth, c.min);
        EXPECT_EQ(item->maxWidth, c.max);
        EXPECT_EQ(item->stretchWidth, c.stretch);
    }
    // A fixed-width style never stretches, whatever its flag.
    const Ref<Script::GUIStyle> fixed = Script::GUIStyle::New();
    fixed->set_fixedWidth(5);
    EXPECT_EQ(Script::GUILayoutItem::New(0, 0, 0, 0, fixed)->stretchWidth, 0);
}

TEST_F(GUILayoutTest, AnEmptyContainerMeasuresToItsPadding)
{
    const Ref<Script::GUILayoutContainer> empty = Script::GUILayoutContainer::New();
    const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
    style->get_padding()->set_left(3);
    style->get_padding()->set_right(4);
    style->set_fixedWidth(50);
    empty->set_style(style);
    // Neither this minimum of 100 nor the style's fixed 50 may count, since the container has no
    // children.
    empty->ApplyConstraints(List({{Kind::MinWidth, 100}}));
    empty->MeasureWidth();
    // Left and right padding only: 3 + 4.
    EXPECT_EQ(empty->minWidth, 7.0f);
    EXPECT_EQ(empty->maxWidth, 7.0f);
}

TEST_F(GUILayoutTest, RowsShareSpaceByFractionThenByStretchWithMarginsCollapsing)
{
    struct Case
    {
        const char* name;
        float width;
        Rectf a, b;
    };
    // Both items range from 50 to 100, so the row ranges from 100 to 200. At 150 it is halfway,
    // and each item gets 50 + 0.5 * 50 = 75. At 300 both reach 100, and the spare 100 goes to b,
    // the only one that stretches.
    for (const Case& c : {Case{"300 wide", 300, Rectf(0, 0, 100, 0), Rectf(100, 0, 200, 0)},
                          Case{"150 wide", 150, Rectf(0, 0, 75, 0), Rectf(75, 0, 75, 0)}})
    {
        SCOPED_TRACE(c.name);
        const Ref<Script::GUILayoutItem> a = Item(50, 100, 0);
        const Ref<Script::GUILayoutItem> b = Item(50, 100, 1);
        const Ref<Script::GUILayoutContainer> row = Row({a, b});
        // Measuring comes first, because arranging shares out the width by the minimum and maximum
        // found here.
        row->MeasureWidth();
        row->ArrangeHorizontally(0, c.width);
        EXPECT_EQ(a->rect.x, c.a.x);
        EXPECT_EQ(a->rect.width, c.a.width);
        EXPECT_EQ(b->rect.x, c.b.x);
        EXPECT_EQ(b->rect.width, c.b.width);
    }
    // Positions advance by the unrounded widths.
    const Ref<Script::GUILayoutItem> items[] = {Item(33.4f, 33.4f, 0), Item(33.4f, 33.4f, 0), Item(33.4f, 33.4f, 0)};
    // The exact positions are 0, 33.4 and 66.8, which round to 0, 33 and 67. Adding up rounded
    // widths would put the third item at 66.
    const Ref<Script::GUILayoutContainer> thirds = Row({items[0], items[1], items[2]});
    thirds->MeasureWidth();
    thirds->ArrangeHorizontally(0, thirds->maxWidth);
    EXPECT_EQ(items[0]->rect.x, 0.0f);
    EXPECT_EQ(items[1]->rect.x, 33.0f);
    EXPECT_EQ(items[2]->rect.x, 67.0f);
    EXPECT_EQ(items[2]->rect.width, 33.0f);
    // Adjacent margins 4 and 6 collapse to 6.
    const Ref<Script::GUILayoutItem> left = Item(20, 20, 0, StyleWithMargins(0, 4));
    const Ref<Script::GUILayoutItem> right = Item(20, 20, 0, StyleWithMargins(6, 0));
    const Ref<Script::GUILayoutContainer> pair = Row({left, right});
    pair->MeasureWidth();
    pair->ArrangeHorizontally(0, pair->maxWidth);
    // The gap is the larger of the two margins, not their sum of 10.
    EXPECT_EQ(right->rect.x - (left->rect.x + left->rect.width), 6.0f);
}

TEST_F(GUILayoutTest, AColumnsOuterMarginMovesOutWithoutAStyleAndMeetsItsPaddingWithOne)
{
    // Without a style the column takes the smaller child margin, 4, as its own and places the
    // children at 4 - 4 = 0 and 10 - 4 = 6. With padding 6 it keeps no margin, and each child
    // starts at the larger of its margin and the padding: 6 and 10.
    for (const auto& [padding, firstX, secondX, ownLeft] :
         {std::tuple{0, 0.0f, 6.0f, 4}, std::tuple{6, 6.0f, 10.0f, 0}})
    {
        SCOPED_TRACE(padding);
        const Ref<Script::GUILayoutItem> first = Item(20, 20, 0, StyleWithMargins(4, 0));
        const Ref<Script::GUILayoutItem> second = Item(20, 20, 0, StyleWithMargins(10, 0));
        const Ref<Script::GUILayoutContainer> column = Script::GUILayoutContainer::New();
        // In the case without padding the column gets no style at all, which is what lets the
        // margin move out.
        if (padding != 0)
        {
            const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
            style->get_padding()->set_left(padding);
            column->set_style(style);
        }
        column->Add(first);
        column->Add(second);
        column->MeasureWidth();
        column->ArrangeHorizontally(0, 100);
        EXPECT_EQ(first->rect.x, firstX);
        EXPECT_EQ(second->rect.x, secondX);
        EXPECT_EQ(column->get_margin()->get_left(), ownLeft);
    }
}

// Checks three contents: one wider than the view, one that fits beside a vertical bar, and one
// narrower than the container's usual minimum.
TEST_F(GUILayoutTest, AScrollContainerMayBeSmallerThanItsContent)
{
    const Ref<Script::GUIStyle> bar = Script::GUIStyle::New();
    bar->set_fixedWidth(15);
    bar->set_fixedHeight(15);
    bar->get_margin()->set_left(2);
    auto make = [&](float contentMin) {
        const Ref<Script::GUILayoutScrollContainer> scroll = Script::GUILayoutScrollContainer::New();
        scroll->horizontalBarStyle = bar;
        scroll->verticalBarStyle = bar;
        scroll->resetsOrigin = true;
        scroll->Add(Item(contentMin, contentMin, 0));
        return scroll;
    };
    const Ref<Script::GUILayoutScrollContainer> wide = make(200);
    wide->MeasureWidth();
    // The content needs 200, yet the minimum stays at 32; only the maximum follows the content.
    EXPECT_EQ(wide->minWidth, 32.0f);
    EXPECT_EQ(wide->maxWidth, 200.0f);
    // At 150 the 200 wide content does not fit, so the horizontal bar appears and the content
    // keeps its full width while the container itself is 150.
    wide->ArrangeHorizontally(0, 150);
    EXPECT_TRUE(wide->horizontalBarShown);
    EXPECT_EQ(wide->viewWidth, 200.0f);
    EXPECT_EQ(wide->rect.width, 150.0f);

    const Ref<Script::GUILayoutScrollContainer> forced = make(100);
    // Set by hand before measuring, to have the bar's width taken off the view.
    forced->verticalBarShown = true;
    forced->MeasureWidth();
    forced->ArrangeHorizontally(0, 300);
    EXPECT_FALSE(forced->horizontalBarShown);
    // The bar takes its width and its left margin from the view: 300 - 15 - 2 = 283.
    EXPECT_EQ(forced->viewWidth, 283.0f);

    // Narrow content keeps its own smaller minimum.
    const Ref<Script::GUILayoutScrollContainer> narrow = make(20);
    narrow->MeasureWidth();
    EXPECT_EQ(narrow->minWidth, 20.0f);
}

TEST_F(GUILayoutTest, AWrappedItemFixedAt120TakesTheStylesHeightAt120)
{
    // The text module has to be up before the font is produced, and it is shut down only after the
    // last use of the style and content.
    InitializeTextRenderingModule();
    const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
    using TextRenderingPrivate::Font;
    auto* font = static_cast<Font*>(Produce(Font::kClassID, 0, kMemFont, ObjectCreationMode::Default));
    GridFont::Fill(*font);
    // The style takes a script font, so the native one is looked up through its instance id and
    // cast to the script class.
    style->set_font(Scripting::As<Script::Font>(Ref<System::Object>(InstanceIDToScriptingObject(font->GetInstanceID()))));
    style->set_wordWrap(true);
    const Ref<Script::GUIContent> content = Script::GUIContent::New(Scripting::NewString("some words that wrap at a width"));
    const Ref<Script::GUILayoutWrappedItem> item =
        Script::GUILayoutWrappedItem::New(style, content, List({{Kind::FixedWidth, 120}}));
    item->MeasureWidth();
    EXPECT_EQ(item->minWidth, 120.0f);
    // The height of wrapped text depends on the width it was given, so MeasureHeight may run only
    // after the widths are arranged.
    item->ArrangeHorizontally(0, 120);
    item->MeasureHeight();
    // Asks the style directly at the same width, so the test does not depend on how many lines the
    // text breaks into.
    const float expected = style->CalcHeight(content, 120);
    // Wrapped at 120 the text takes more than one line of the grid font.
    EXPECT_GT(expected, GridFont::kLineSpacing);
    // Minimum and maximum are equal: once the width is known, the height has no freedom left.
    EXPECT_EQ(item->minHeight, expected);
    EXPECT_EQ(item->maxHeight, expected);
    // The item keeps its own copy of the content.
    content->set_text(Scripting::NewString("changed"));
    EXPECT_EQ(ScriptingStringToUTF8(item->content->get_text().Get()), "some words that wrap at a width");
    CleanupTextRenderingModule();
}
