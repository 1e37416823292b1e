// The pieces the desktop host stands on that need no window: finding the
// view under a point, and the keyboard's delete key.

#include "Platform/Host/RunLoop.h"
#include "Platform/Host/UITextInput.h"
#include "Platform/Host/UIView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The window spans 0 to 100. In its coordinates back covers 10 to 60 and front 30 to 80, so (55,
// 55) lies in both and the view added later has to win.
TEST(HostViewTest, HitTestFindsTheTopmostVisibleViewUnderThePoint)
{
    UIWindow window(CGRectMake(0, 0, 100, 100));
    auto back = std::make_shared<UIView>(CGRectMake(10, 10, 50, 50));
    auto front = std::make_shared<UIView>(CGRectMake(30, 30, 50, 50));
    // This frame is in front's coordinates: front starts at 30, so inner covers 35 to 45 in the
    // window. (36, 36) therefore hits it, while (45, 45) already falls through to front because
    // the far edge is excluded.
    auto inner = std::make_shared<UIView>(CGRectMake(5, 5, 10, 10));
    auto hidden = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    window.setHidden(false);
    window.addSubview(back);
    window.addSubview(front);
    front->addSubview(inner);
    // Added last and as large as the window, this view would win at every point inside it if
    // hidden views were not skipped.
    window.addSubview(hidden);
    hidden->setHidden(true);

    struct Case
    {
        const char* name;
        CGPoint point;
        const UIView* expected;
    };
    const Case cases[] = {
        {"only the back view", {15, 15}, back.get()},
        {"both: the front one", {55, 55}, front.get()},
        {"a subview, in its parent's frame", {36, 36}, inner.get()},
        {"just past the subview", {45, 45}, front.get()},
        {"the window itself", {95, 5}, &window},
        {"outside", {100, 50}, nullptr},
        {"negative", {-1, 50}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window.hitTest(c.point), c.expected) << c.name;
}

namespace
{
// Vetoes every edit, so a delete has to report false and leave the text as it was.
class RefusingDelegate : public UITextFieldDelegate
{
public:
    bool textFieldShouldChangeCharactersInRange(UITextField&, NSRange, const NSString&) override { return false; }
};
} // namespace

TEST(HostKeyboardTest, DeleteBackwardTakesTheSelectionOrTheCharacterBeforeTheCaret)
{
    struct Case
    {
        const char* name;
        const char* text;
        // Location and length count UTF-16 units; a length of 0 is a plain caret.
        NSRange selection;
        bool deleted;
        const char* expected;
        std::size_t caret;
    };
    // The four-byte character becomes two UTF-16 units, so that text has length 3 and the delete
    // takes units 1 and 2, leaving the caret at 1. A caret at 9 in "ab" counts as being at the
    // end, 2, so "b" goes.
    const Case cases[] = {
        {"the last character", "abc", {3, 0}, true, "ab", 2},
        {"one in the middle", "abc", {2, 0}, true, "ac", 1},
        {"a selection", "abcd", {1, 2}, true, "ad", 1},
        {"a surrogate pair as one", "a\xF0\x9F\x8E\xB5", {3, 0}, true, "a", 1},
        {"nothing before the caret", "abc", {0, 0}, false, "abc", 0},
        {"a caret past the end", "ab", {9, 0}, true, "a", 1},
    };
    for (const Case& c : cases)
    {
        UITextField field;
        field.setText(*NSString::stringWithUTF8String(c.text));
        field.selectedRange = c.selection;
        ASSERT_TRUE(field.becomeFirstResponder()) << c.name;
        EXPECT_EQ(HostKeyboard::shared().deleteBackward(), c.deleted) << c.name;
        EXPECT_EQ(field.text().UTF8String().value_or("?"), c.expected) << c.name;
        EXPECT_EQ(field.selectedRange.location, c.caret) << c.name;
        // The keyboard is shared between cases, so each field gives up focus before it is
        // destroyed at the end of the loop body.
        field.resignFirstResponder();
    }

    UITextField refused;
    RefusingDelegate delegate;
    refused.delegate = &delegate;
    refused.setText(*NSString::stringWithUTF8String("ab"));
    ASSERT_TRUE(refused.becomeFirstResponder());
    EXPECT_FALSE(HostKeyboard::shared().deleteBackward());
    EXPECT_EQ(refused.text().UTF8String().value_or("?"), "ab");
    refused.resignFirstResponder();
    // With no field holding focus there is nothing to delete from.
    EXPECT_FALSE(HostKeyboard::shared().deleteBackward());
    HostKeyboard::shared().reset();
    MainRunLoop::main().reset();
}
