#pragma once
// The on-screen keyboard's controller: one per process, made by the
// application controller at the end of launching. It shows either a one-line
// text field inside a toolbar above the system keyboard or a multi-line text
// view with the toolbar attached to the keyboard, follows the keyboard's
// show, hide and frame notifications, refuses emoji, and answers the
// engine's questions through the C interface below (installed into the
// engine's keyboard glue at launch). Main thread.

#include "Platform/Host/UITextInput.h"

struct NSNotification;

#include <memory>
#include <string>
#include <vector>

struct KeyboardShowParam
{
    NSString text;
    NSString placeholder;
    long keyboardType = 0;
    int autocorrectionType = UITextAutocorrectionTypeDefault;
    int appearance = UIKeyboardAppearanceDefault;
    bool multiline = false;
    bool secure = false;
};

// Visible states.
enum
{
    kKeyboardOpening = 0,
    kKeyboardShown = 1,
    kKeyboardHiddenByApplication = 2,
    kKeyboardHiddenBySystem = 3,
};

class KeyboardDelegate final : public UITextFieldDelegate, public UITextViewDelegate
{
public:
    // Creates the singleton; a second call fails an assertion and keeps the
    // first.
    static void Initialize();
    // The singleton, created when missing.
    static KeyboardDelegate* Instance();
    // The singleton or null.
    static KeyboardDelegate* Existing();
    static void StartReorientation();
    static void FinishReorientation();
    // Drops the instance (end of a host run, tests).
    static void Release();

    KeyboardDelegate();
    ~KeyboardDelegate() override;
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void setKeyboardParams(const KeyboardShowParam& param);
    void show();
    void hide();
    void showUI();
    void hideUI();
    void systemHideKeyboard();
    void positionInput(CGRect keyboardRect, double x, double y);
    void updateInputHidden();
    void shouldHideInput(bool hide);
    CGRect queryArea() const;
    NSString getText() const;
    void setText(const NSString& text);
    void textInputDone();
    void textInputCancel();

    void keyboardDidShow(const NSNotification& notification);
    void keyboardWillHide(const NSNotification& notification);
    void keyboardDidHide(const NSNotification& notification);
    void keyboardDidChangeFrame(const NSNotification& notification);

    bool textFieldShouldReturn(UITextField& field) override;
    bool textViewShouldBeginEditing(UITextView& view) override;
    bool textFieldShouldChangeCharactersInRange(UITextField& field, NSRange range, const NSString& text) override;
    bool textViewShouldChangeTextInRange(UITextView& view, NSRange range, const NSString& text) override;

    int visibleState() const { return _visibleState; }
    void setVisibleState(int state) { _visibleState = state; }
    bool active() const;
    bool done() const { return _done; }
    bool canceled() const { return _canceled; }
    bool isReorienting() const { return _rotating; }
    bool inputHidden() const { return _inputHidden; }
    bool multiline() const { return _multiline; }

    const std::shared_ptr<UITextView>& textView() const { return m_TextView; }
    const std::shared_ptr<UITextField>& textField() const { return m_TextField; }
    const std::shared_ptr<UIToolbar>& viewToolbar() const { return m_ViewToolbar; }
    const std::shared_ptr<UIToolbar>& fieldToolbar() const { return m_FieldToolbar; }
    UIView* inputView() const { return m_InputView.get(); }
    UIView* editView() const { return m_EditView.get(); }

private:
    std::shared_ptr<UIToolbar> createToolbarWithView(const std::shared_ptr<UIView>& view,
                                                     std::vector<UIBarButtonItem>& items);
    // Keyboard type, autocorrection, secure entry, appearance and
    // auto-capitalisation, in this order.
    static void setTextInputTraits(UITextInputTraits& traits, const KeyboardShowParam& param, int capitalization);
    void setTextWorkaround(UITextEditorView& editor, const NSString& text);
    // The notification's end frame in the main view's points; false without
    // one.
    bool keyboardFrame(const NSNotification& notification, CGRect& out) const;

    std::shared_ptr<UITextView> m_TextView;
    std::shared_ptr<UIToolbar> m_ViewToolbar;
    std::vector<UIBarButtonItem> viewToolbarItems;
    std::shared_ptr<UITextField> m_TextField;
    std::shared_ptr<UIToolbar> m_FieldToolbar;
    std::vector<UIBarButtonItem> fieldToolbarItems;
    std::shared_ptr<UITextEditorView> m_InputView;
    std::shared_ptr<UIView> m_EditView;
    CGRect _area;
    NSString initialText;
    long keyboardType = 0;
    bool _multiline = false;
    bool _inputHidden = false;
    bool _done = false;
    bool _canceled = false;
    bool _rotating = false;
    bool m_HidingUI = false;
    // Nothing was configured yet: not active.
    int _visibleState = kKeyboardHiddenByApplication;
};

// True when the text holds an emoji (walked by composed character
// sequences).
bool StringContainsEmoji(const NSString& text);

// The C interface the engine's keyboard object uses.
void KeyboardConfigure(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                       const char* text, const char* placeholder);
void KeyboardResetVisibleState();
void KeyboardShow();
void KeyboardHide();
void KeyboardSetText(const char* text);
std::string KeyboardGetText();
bool KeyboardIsActive();
bool KeyboardIsDone();
bool KeyboardWasCanceled();
void KeyboardSetInputHidden(bool hidden);
// Installs the interface above into the engine's keyboard glue.
void InstallKeyboardInterface();
