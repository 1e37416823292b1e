#pragma once
// Stand-in for the device's text input: one-line text fields, multi-line
// text views, toolbars with bar button items, the input traits, and the
// system keyboard that appears while a text input is the first responder.
// The keyboard tells about itself through the default notification centre:
// did show, will hide, did hide and did change frame, each with its end
// frame (window points) in the user info; these are queued on the main run
// loop, as the device sends them after the call that caused them. A text
// field that resigns posts its end-of-editing notification at once. The host
// types text into the first responder (the delegate may refuse it), presses
// return and moves the keyboard. Main thread.

#include "Platform/Foundation/NSString.h"
#include "Platform/Host/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

// "{{x, y}, {w, h}}" and back; a text that does not parse gives zeros.
NSString NSStringFromCGRect(const CGRect& rect);
CGRect CGRectFromString(const NSString& text);

enum
{
    UITextAutocorrectionTypeDefault = 0,
    UITextAutocorrectionTypeNo = 1,
    UIKeyboardAppearanceDefault = 0,
    UIKeyboardAppearanceAlert = 1,
    UITextAutocapitalizationTypeNone = 0,
    UITextAutocapitalizationTypeSentences = 2,
    UIReturnKeyDefault = 0,
    UIReturnKeyDone = 9,
    UITextBorderStyleRoundedRect = 3,
    UITextFieldViewModeWhileEditing = 1,
};

struct UITextInputTraits
{
    long keyboardType = 0;
    int autocorrectionType = UITextAutocorrectionTypeDefault;
    bool secureTextEntry = false;
    int keyboardAppearance = UIKeyboardAppearanceDefault;
    int autocapitalizationType = UITextAutocapitalizationTypeSentences;
    int returnKeyType = UIReturnKeyDefault;
};

struct NSRange
{
    std::size_t location = 0;
    std::size_t length = 0;
};

class UITextField;
class UITextView;

class UITextFieldDelegate
{
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
    virtual bool textFieldShouldChangeCharactersInRange(UITextField&, NSRange, const NSString&) { return true; }
};

class UITextViewDelegate
{
public:
    virtual ~UITextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual bool textViewShouldChangeTextInRange(UITextView&, NSRange, const NSString&) { return true; }
};

// What both editors share: text, traits, the selection that insertText
// replaces.
class UITextEditorView : public UIView, public UITextInputTraits
{
public:
    using UIView::UIView;
    const NSString& text() const { return m_Text; }
    // The caret goes to the end.
    void setText(const NSString& text)
    {
        m_Text = text;
        selectedRange = NSRange{text.length(), 0};
    }
    double fontSize = 17.0;
    NSRange selectedRange;
    // The whole document selected (beginning to end).
    void selectAll() { selectedRange = NSRange{0, m_Text.length()}; }
    // Replaces the selection; the caret goes after the insertion.
    void insertText(const NSString& inserted);
    bool canBecomeFirstResponder() const override { return true; }
    // The delegate's answer on a change of the text.
    virtual bool shouldChangeText(NSRange range, const NSString& replacement) = 0;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    NSString m_Text;
};

class UITextField final : public UITextEditorView
{
public:
    using UITextEditorView::UITextEditorView;
    NSString placeholder;
    int borderStyle = 0;
    int clearButtonMode = 0;
    UITextFieldDelegate* delegate = nullptr;
    bool shouldChangeText(NSRange range, const NSString& replacement) override;

protected:
    void didResignFirstResponder() override;
};

class UITextView final : public UITextEditorView
{
public:
    using UITextEditorView::UITextEditorView;
    UITextViewDelegate* delegate = nullptr;
    std::shared_ptr<UIView> inputAccessoryView;
    // The delegate may refuse to begin editing.
    bool canBecomeFirstResponder() const override;
    bool shouldChangeText(NSRange range, const NSString& replacement) override;
};

struct UIBarButtonItem
{
    enum SystemItem
    {
        kNone = -1,
        kDone = 0,
        kCancel = 1,
    };
    int systemItem = kNone;
    std::shared_ptr<UIView> customView;
    std::function<void()> action;
};

class UIToolbar final : public UIView
{
public:
    using UIView::UIView;
    std::vector<UIBarButtonItem> items;
    // The host taps a system item: its action runs; false when none.
    bool tap(int systemItem);
};

// The system keyboard. Host control.
class HostKeyboard
{
public:
    static HostKeyboard& shared();
    bool isShown() const { return m_Shown; }
    // The frame it appears with (window points).
    CGRect frame() const { return m_Frame; }
    void setFrame(CGRect frame) { m_Frame = frame; }
    // Moves the shown keyboard: a did-change-frame notification is queued.
    void moveTo(CGRect frame);
    // Text typed into the first responder; false when there is none or its
    // delegate refused the change.
    bool typeText(const std::string& utf8);
    // The delete key: the selection, or else the character before the caret
    // (a surrogate pair as one), goes; false when there is no editor, nothing
    // before the caret, or its delegate refused.
    bool deleteBackward();
    // The return key: a text field asks its delegate; a text view takes a
    // line break.
    bool pressReturn();
    void reset();

    // Called by the editors.
    void editorBecameFirstResponder();
    void editorResigned();

private:
    void queue(const char* name);
    CGRect m_Frame = CGRectMake(0, 451, 375, 216);
    bool m_Shown = false;
};
