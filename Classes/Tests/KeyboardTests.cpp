/*
 * Tests the on-screen keyboard controller through the free functions the engine calls, with a
 * simulated system keyboard in place of the real one. A call such as KeyboardShow makes the editor
 * first responder, and the system keyboard's notifications then wait on the main run loop; the
 * toolbar's placing is checked after the loop has run them. Typing, return and toolbar taps come
 * in from the other side and change the text and the done and canceled flags. The last test goes
 * through the script-facing layer, which puts off the first show to a later step.
 */
#include "Classes/Tests/ShellTestFixture.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvanView.h"
#include "Runtime/Platform/iOS/OnScreenKeyboard.h"
#include "Runtime/Platform/iOS/TouchInput.h"

namespace
{
// The launched shell with its keyboard controller; the system keyboard
// rises to the bottom 216 points of the main view.
class KeyboardTest : public AppControllerTest
{
protected:
    // The order matters: the simulated keyboard is reset before the shell starts, and its frame
    // can be set only afterwards, because it is worked out from the bounds of the running main
    // view.
    void SetUp() override
    {
        AppControllerTest::SetUp();
        HostKeyboard::shared().reset();
        StartApp();
        const CGRect bounds = Controller().orvanView()->bounds();
        m_Height = bounds.size.height;
        m_Width = bounds.size.width;
        HostKeyboard::shared().setFrame(CGRectMake(0, m_Height - 216, m_Width, 216));
    }
    void TearDown() override
    {
        // Hidden input is a setting that stays on between openings, so it is switched off here for
        // the tests that follow. Blocks still queued run before the base fixture takes the shell
        // down.
        KeyboardSetInputHidden(false);
        MainRunLoop::main().runPendingBlocks();
        AppControllerTest::TearDown();
        HostKeyboard::shared().reset();
    }
    // Needs a living controller: Existing() is null after Release, and this dereferences it
    // unchecked.
    KeyboardDelegate& Keyboard() { return *KeyboardDelegate::Existing(); }
    // Does what the engine does to open a keyboard: configure, forget the last visible state,
    // show. Autocorrection is on, secure entry and the alert look are off, and the placeholder is
    // "name". On return the notifications have been delivered, so frames and the visible state can
    // be checked directly.
    void Open(int type, const char* text, bool multiline = false)
    {
        KeyboardConfigure(type, true, multiline, false, false, text, "name");
        KeyboardResetVisibleState();
        KeyboardShow();
        // The system keyboard's notifications.
        MainRunLoop::main().runPendingBlocks();
    }

    double m_Width = 0.0;
    double m_Height = 0.0;
};

NSString Text(const char* utf8)
{
    return *NSString::stringWithUTF8String(utf8);
}
} // namespace

TEST_F(KeyboardTest, ShowingPlacesTheFieldToolbarAboveTheKeyboard)
{
    Open(0, "hello");
    KeyboardDelegate& keyboard = Keyboard();
    EXPECT_EQ(keyboard.visibleState(), kKeyboardShown);
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_TRUE(keyboard.textField()->isFirstResponder());
    EXPECT_EQ(keyboard.editView(), keyboard.fieldToolbar().get());
    EXPECT_EQ(keyboard.fieldToolbar()->superview(), Controller().orvanView().get());
    const CGRect toolbar = keyboard.fieldToolbar()->frame();
    // The toolbar is 40 points high and sits on the keyboard's top edge: in a view 480 high its y
    // would be 480 - 216 - 40 = 224. The area below then measures 216 + 40 = 256.
    EXPECT_EQ(toolbar.origin.y, m_Height - 216 - 40);
    EXPECT_EQ(toolbar.size.width, m_Width);
    EXPECT_EQ(keyboard.textField()->frame().size.width, m_Width - 154);
    EXPECT_EQ(keyboard.textField()->autocapitalizationType, UITextAutocapitalizationTypeSentences);
    EXPECT_EQ(keyboard.textField()->placeholder.characters(), u"name");
    // The area takes in the toolbar above the keyboard.
    const CGRect area = keyboard.queryArea();
    EXPECT_EQ(area.origin.y, m_Height - 256);
    EXPECT_EQ(area.size.height, 256);
    EXPECT_EQ(KeyboardGetText(), "hello");
}

TEST_F(KeyboardTest, ConfiguringWhileShownHidesFirstThenClearsDoneAndCanceled)
{
    Open(0, "one");
    // Cancel sets both flags, done and canceled; opening again has to clear them or the new
    // keyboard would look finished.
    Keyboard().fieldToolbar()->tap(UIBarButtonItem::kCancel);
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_TRUE(KeyboardWasCanceled());
    Open(0, "two");
    ASSERT_TRUE(KeyboardIsActive());

    // No blocks are run after this call, so the editor must have left the view by the time it
    // returns. The flags are cleared after the hiding, since ending the editing would otherwise
    // leave done set for the new text.
    KeyboardConfigure(3, false, false, true, true, "three", "");
    EXPECT_FALSE(Keyboard().textField()->isFirstResponder());
    EXPECT_EQ(Keyboard().fieldToolbar()->superview(), nullptr);
    EXPECT_FALSE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
    const UITextField& field = *Keyboard().textField();
    EXPECT_EQ(field.keyboardType, 3);
    EXPECT_EQ(field.autocorrectionType, UITextAutocorrectionTypeNo);
    EXPECT_TRUE(field.secureTextEntry);
    EXPECT_EQ(field.keyboardAppearance, UIKeyboardAppearanceAlert);
    EXPECT_EQ(field.autocapitalizationType, UITextAutocapitalizationTypeNone);
}

TEST_F(KeyboardTest, CancelReturnsTheInitialTextAndDoneTheTypedOne)
{
    Open(0, "start");
    // Typed text goes after the initial text, giving "startabc"; cancel drops the typed part,
    // while return, further down, keeps it.
    ASSERT_TRUE(HostKeyboard::shared().typeText("abc"));
    EXPECT_EQ(KeyboardGetText(), "startabc");
    Keyboard().fieldToolbar()->tap(UIBarButtonItem::kCancel);
    EXPECT_EQ(KeyboardGetText(), "start");
    EXPECT_FALSE(KeyboardIsActive());

    Open(0, "start");
    HostKeyboard::shared().typeText("x");
    EXPECT_TRUE(HostKeyboard::shared().pressReturn());
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
    EXPECT_EQ(KeyboardGetText(), "startx");
}

TEST_F(KeyboardTest, HiddenInputKeepsTheEditorOfPadsWithoutReturnKey)
{
    KeyboardSetInputHidden(true);
    // Type 4 keeps its editor although hidden input was asked for: with no return key, the toolbar
    // is the way to finish. The request itself is remembered, and the opening with type 0 below
    // obeys it without being asked again.
    Open(4, "");
    EXPECT_FALSE(Keyboard().inputHidden());
    EXPECT_FALSE(Keyboard().fieldToolbar()->isHidden());
    EXPECT_EQ(Keyboard().textField()->returnKeyType, UIReturnKeyDefault);

    Open(0, "");
    EXPECT_TRUE(Keyboard().inputHidden());
    EXPECT_TRUE(Keyboard().fieldToolbar()->isHidden());
    EXPECT_EQ(Keyboard().textField()->returnKeyType, UIReturnKeyDone);
    // Only the keyboard itself then.
    EXPECT_EQ(Keyboard().queryArea().size.height, 216);

    // Asked while active: at once.
    KeyboardSetInputHidden(false);
    EXPECT_FALSE(Keyboard().fieldToolbar()->isHidden());
}

TEST_F(KeyboardTest, TheKeyboardLeavingTheViewHidesTheEditorWithoutEndingEditing)
{
    Open(0, "text");
    // A top edge at m_Height puts the keyboard just below the view. The editor hides and the area
    // becomes empty, but the editing goes on, so done stays false.
    HostKeyboard::shared().moveTo(CGRectMake(0, m_Height, m_Width, 216));
    MainRunLoop::main().runPendingBlocks();
    EXPECT_TRUE(Keyboard().fieldToolbar()->isHidden());
    const CGRect area = Keyboard().queryArea();
    EXPECT_EQ(area.size.width, 0);
    EXPECT_EQ(area.size.height, 0);
    EXPECT_FALSE(KeyboardIsDone());

    // A move inside the view places the editor again.
    HostKeyboard::shared().moveTo(CGRectMake(0, m_Height - 300, m_Width, 300));
    MainRunLoop::main().runPendingBlocks();
    EXPECT_EQ(Keyboard().fieldToolbar()->frame().origin.y, m_Height - 340);
}

TEST_F(KeyboardTest, EmojiAreRefusedAndTextIsAccepted)
{
    // The last string has its symbol after plain letters, so the whole text has to be searched and
    // not only its start.
    for (const char* refused : {"1\u20E3", "\U0001F1EB\U0001F1F7", "\U0001F600", "\u2764", "ok \u00A9"})
        EXPECT_TRUE(StringContainsEmoji(Text(refused))) << refused;
    for (const char* accepted : {"hello", "caf\u00E9 na\u00EFve", "\u6F22\u5B57\u304B\u306A", "e\u0301", ""})
        EXPECT_FALSE(StringContainsEmoji(Text(accepted))) << accepted;
    // Half of a surrogate pair: U+1F600 is 0xD83D followed by 0xDE00, and here the text ends after
    // the first unit. It is no emoji, and the search must not rely on a second unit being there.
    EXPECT_FALSE(StringContainsEmoji(NSString(std::u16string{char16_t(0xD83D)})));

    Open(0, "", true);
    // Multiline input uses the text view, which carries its toolbar as an accessory of the
    // keyboard instead of sitting inside one.
    EXPECT_EQ(Keyboard().editView(), Keyboard().textView().get());
    EXPECT_EQ(Keyboard().textView()->inputAccessoryView, Keyboard().viewToolbar());
    // An insertion with an emoji is refused as a whole. Were the "hi " in front of it kept, the
    // text after the next line would be "hi hi".
    EXPECT_FALSE(HostKeyboard::shared().typeText("hi \U0001F600"));
    EXPECT_TRUE(HostKeyboard::shared().typeText("hi"));
    EXPECT_EQ(KeyboardGetText(), "hi");
}

TEST_F(KeyboardTest, WithoutTheControllerQueriesAnswerFalseAndCommandsDoNothing)
{
    KeyboardDelegate::Release();
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
    // Neither call may create a controller as a side effect; only configuring does, and there a
    // null text counts as empty.
    KeyboardShow();
    KeyboardHide();
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);
    // Configuring makes one.
    KeyboardConfigure(0, true, false, false, false, nullptr, "");
    ASSERT_NE(KeyboardDelegate::Existing(), nullptr);
    EXPECT_EQ(KeyboardGetText(), "");
}

TEST_F(KeyboardTest, OneControllerPerProcess)
{
    KeyboardDelegate* first = KeyboardDelegate::Existing();
    // A second Initialize keeps the first controller and reports an assertion. Constructing
    // another object directly reports a different one, and the list below checks both messages in
    // order.
    KeyboardDelegate::Initialize();
    EXPECT_EQ(KeyboardDelegate::Existing(), first);
    {
        KeyboardDelegate second;
    }
    EXPECT_EQ(s_Assertions, (std::vector<std::string>{"[KeyboardDelegate Initialize] called after creating keyboard",
                                                      "You can have only one instance of KeyboardDelegate"}));
}

TEST_F(KeyboardTest, ToolbarTouchesNeverReachTheEngine)
{
    ResetTouchState();
    UITouch touch;
    // The controller has its toolbar before any keyboard was opened, so a touch on it can be made
    // without Open.
    touch.view = Keyboard().fieldToolbar().get();
    ProcessTouches({&touch}, {&touch});
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), 0u);
    ResetTouchState();
}

TEST_F(KeyboardTest, EndingEditingElsewhereMarksTheKeyboardDone)
{
    Open(0, "text");
    // Another field takes over first responder and gives it up, so the editing ends without the
    // toolbar or the return key. The controller still has to notice, or the engine would wait for
    // a keyboard that is gone.
    auto other = std::make_shared<UITextField>(CGRectMake(0, 0, 10, 10));
    other->becomeFirstResponder();
    other->resignFirstResponder();
    EXPECT_TRUE(KeyboardIsDone());
}

TEST_F(KeyboardTest, ATypeOutsideTheTableIsTheDefaultKeyboard)
{
    // One value past the table and one below it: both ends are checked before the type is used as
    // an index.
    KeyboardConfigure(42, true, false, false, false, "", "");
    EXPECT_EQ(Keyboard().textField()->keyboardType, 0);
    KeyboardConfigure(-1, true, false, false, false, "", "");
    EXPECT_EQ(Keyboard().textField()->keyboardType, 0);
}

TEST_F(KeyboardTest, SetTextReplacesTheEditorsTextOnEverySystem)
{
    for (const char* version : {"8.0", "10.3"})
    {
        SetVersionFlags(version);
        // Each version starts again from "old", so the second pass cannot succeed on the "new"
        // left by the first.
        Open(0, "old");
        KeyboardSetText("new");
        EXPECT_EQ(KeyboardGetText(), "new") << version;
    }
}

TEST_F(KeyboardTest, TheScriptKeyboardShowsAtTheNextRepaintOrAtOnceWhenReactivated)
{
    TouchScreenKeyboard record;
    // Creating only records that a show is pending; ProcessPendingKeyboardShow does the showing.
    // Scripts that ask in between are told the keyboard is active, so they don't take it for
    // closed before it appeared.
    TouchScreenKeyboardCreate(record, "abc", 0, true, false, false, false, "hint");
    EXPECT_EQ(record.placeholder, "hint");
    EXPECT_TRUE(IsKeyboardShowPending());
    EXPECT_FALSE(Keyboard().textField()->isFirstResponder());
    // Opening counts as active before the keyboard shows.
    EXPECT_TRUE(TouchScreenKeyboardIsActive());
    ProcessPendingKeyboardShow();
    EXPECT_FALSE(IsKeyboardShowPending());
    EXPECT_TRUE(Keyboard().textField()->isFirstResponder());
    MainRunLoop::main().runPendingBlocks();

    TouchScreenKeyboardSetActive(false);
    EXPECT_FALSE(TouchScreenKeyboardIsActive());
    EXPECT_TRUE(TouchScreenKeyboardIsDone());
    // Reactivating skips the pending step: the field is first responder as soon as the call
    // returns.
    TouchScreenKeyboardSetActive(true);
    EXPECT_TRUE(Keyboard().textField()->isFirstResponder());
    MainRunLoop::main().runPendingBlocks();
    EXPECT_TRUE(TouchScreenKeyboardIsActive());

    TouchScreenKeyboardSetText("xyz");
    EXPECT_EQ(TouchScreenKeyboardGetText(), "xyz");
    HideTouchScreenKeyboard();
    EXPECT_FALSE(TouchScreenKeyboardWasCanceled());
    TouchScreenKeyboardDestroy(record);
    EXPECT_TRUE(record.placeholder.empty());
}
