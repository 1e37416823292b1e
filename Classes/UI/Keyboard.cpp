/*
 * Runs the on-screen keyboard and its text editor for the engine, which reaches it through the
 * table of free functions installed at the end. A single KeyboardDelegate owns a multi-line text
 * view and a single-line field in a toolbar; configuring picks one of them, and showing gives it
 * focus. The keyboard's notifications then drive the layout: the editor is added hidden and
 * appears only once a frame for the keyboard is known. Configure must come before show, which does
 * nothing until an editor has been chosen. The engine polls the active, done and canceled states
 * rather than being called back.
 */
#include "Classes/UI/Keyboard.h"

#include "Classes/OrvanAppController.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OrvanView.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/UIViewController.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/OnScreenKeyboard.h"
#include "Runtime/Platform/iOS/TouchInput.h"

#include <algorithm>
#include <iterator>

namespace
{
// Owns the one delegate. Instance creates it on demand, while Existing may return null and never
// creates.
std::unique_ptr<KeyboardDelegate> s_Instance;
// The engine's hide-input request and whether it is still to be applied.
bool s_RequestedHideInput = false;
// Stays set while no keyboard is active, so that the request is picked up the next time the editor
// is positioned.
bool s_HideInputPending = false;

// These two types switch off the capitalization of sentences in setKeyboardParams.
constexpr int kKeyboardTypeURL = 3;
constexpr int kKeyboardTypeEmailAddress = 7;

// Both ends belong to the range, so a single character has first equal to last.
struct CodeRange
{
    char16_t first;
    char16_t last;
};

// Single characters that the keyboard offers among its emoji.
constexpr CodeRange kEmojiCharacters[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122},
    {0x2139, 0x2139}, {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328},
    {0x23CF, 0x23CF}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6},
    {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2611, 0x2611},
    {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620}, {0x2622, 0x2623},
    {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B},
    {0x267F, 0x267F}, {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C},
    {0x26A0, 0x26A1}, {0x26AA, 0x26AB}, {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5},
    {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1}, {0x26D3, 0x26D4}, {0x26E9, 0x26EA},
    {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702}, {0x2705, 0x2705},
    {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744},
    {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757},
    {0x2763, 0x2764}, {0x2795, 0x2797}, {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

// The 1 is added because ranges include their last character: 0x2194 to 0x2199 counts as 6.
constexpr int CountCodePoints()
{
    int count = 0;
    for (const CodeRange& range : kEmojiCharacters)
        count += range.last - range.first + 1;
    return count;
}
// Any edit to the table that changes its total stops the build until this number is changed with
// it.
static_assert(CountCodePoints() == 163, "the emoji table holds 163 code points");

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Needs i below the text's size and reports in units how far to advance. The pair D83D DE00 gives
// 0x10000 + 0xF400 + 0x200 = 0x1F600 and 2 units. A surrogate without its partner comes back
// unchanged as 1 unit, so a scan still moves on.
char32_t CodePointAt(const std::u16string& text, std::size_t i, std::size_t& units)
{
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
    {
        units = 2;
        return 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    units = 1;
    return text[i];
}

// Code points that stay with the character before them.
bool Extends(char32_t c)
{
    // Covers combining marks, variation selectors, skin tones and the zero-width joiner. U+20E3
    // lies in the fourth range, which keeps a keycap mark with its digit.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x200D;
}

bool IsRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// The length in units of the composed character sequence at i.
std::size_t SequenceLength(const std::u16string& text, std::size_t i)
{
    std::size_t units = 0;
    const char32_t base = CodePointAt(text, i, units);
    std::size_t end = i + units;
    // Regional indicators pair up into flags, at most two to a sequence. Three in a row therefore
    // give a sequence of 4 units and then one of 2.
    if (IsRegionalIndicator(base) && end < text.size())
    {
        std::size_t next = 0;
        if (IsRegionalIndicator(CodePointAt(text, end, next)))
            end += next;
    }
    // For D83D DC68 200D D83D DC69 the base takes 2 units, the joiner makes it 3 and the joined
    // character 5, so the whole group is one sequence.
    while (end < text.size())
    {
        std::size_t next = 0;
        const char32_t c = CodePointAt(text, end, next);
        if (!Extends(c))
            break;
        end += next;
        // A joiner takes the character after it along.
        if (c == 0x200D && end < text.size())
        {
            CodePointAt(text, end, next);
            end += next;
        }
    }
    return end - i;
}

// Judges a sequence by its start alone; the length must be at least 1.
bool IsEmojiSequence(const char16_t* units, std::size_t length)
{
    const char16_t c = units[0];
    if (IsHighSurrogate(c))
    {
        // A high surrogate that is a sequence by itself has no second unit to read.
        if (length < 2)
            return false;
        const char32_t point = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(units[1]) - 0xDC00);
        // One broad span stands in for a table here: 0x1F600 lies inside it, while the ideograph
        // 0x20000 does not.
        return point >= 0x1D000 && point <= 0x1F9FF;
    }
    // A digit directly followed by the keycap mark counts as emoji although the digit is not in
    // the table.
    if (length >= 2 && units[1] == 0x20E3)
        return true;
    return std::any_of(std::begin(kEmojiCharacters), std::end(kEmojiCharacters),
                       [c](const CodeRange& range) { return c >= range.first && c <= range.last; });
}

// Null and text that yields no string both become an empty string, so callers need no check of
// their own.
NSString FromUTF8(const char* text)
{
    if (text == nullptr)
        return NSString();
    return NSString::stringWithUTF8String(text).value_or(NSString());
}

UIView* MainView()
{
    return GetOrvanView();
}
} // namespace

// Walks whole sequences, so the later parts of a joined group are not judged separately.
// SequenceLength is at least 1, which guarantees the loop ends; empty text gives false.
bool StringContainsEmoji(const NSString& text)
{
    const std::u16string& units = text.characters();
    bool found = false;
    for (std::size_t i = 0; i < units.size();)
    {
        const std::size_t length = SequenceLength(units, i);
        found = IsEmojiSequence(units.data() + i, length) || found;
        i += length;
    }
    return found;
}

// Meant to run before anything has created the delegate. A second call reports the failure and
// keeps the existing object with its state.
void KeyboardDelegate::Initialize()
{
    if (s_Instance != nullptr)
    {
        ShellAssertionFailure("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    s_Instance = std::make_unique<KeyboardDelegate>();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = std::make_unique<KeyboardDelegate>();
    return s_Instance.get();
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return s_Instance.get();
}

// Takes the editor down for a turn of the screen. It calls hideUI rather than hide, so _done is
// untouched and the engine does not take the turn for the end of input.
void KeyboardDelegate::StartReorientation()
{
    KeyboardDelegate* keyboard = s_Instance.get();
    if (keyboard == nullptr || !keyboard->active())
        return;
    CATransaction::begin();
    keyboard->hideUI();
    CATransaction::commit();
    // Set only when a keyboard was really taken down, which is what lets FinishReorientation bring
    // back just that one.
    keyboard->_rotating = true;
}

// Counterpart of StartReorientation; without a keyboard taken down there, it does nothing. The
// editor returns hidden and shows again when the keyboard reports its frame.
void KeyboardDelegate::FinishReorientation()
{
    KeyboardDelegate* keyboard = s_Instance.get();
    if (keyboard == nullptr || !keyboard->_rotating)
        return;
    CATransaction::begin();
    keyboard->showUI();
    CATransaction::commit();
    keyboard->_rotating = false;
}

// Clears the hide request as well, so that a delegate created later does not inherit it.
void KeyboardDelegate::Release()
{
    s_Instance.reset();
    s_RequestedHideInput = false;
    s_HideInputPending = false;
}

KeyboardDelegate::KeyboardDelegate()
{
    // During a regular creation s_Instance is still null, because it is assigned only after the
    // constructor returns. A value here means a second object.
    if (s_Instance != nullptr)
        ShellAssertionFailure("You can have only one instance of KeyboardDelegate");

    m_TextView = std::make_shared<UITextView>(CGRectMake(0, 480, 480, 30));
    m_TextView->delegate = this;
    m_TextView->fontSize = 18.0;
    m_TextView->setHidden(true);

    m_TextField = std::make_shared<UITextField>(CGRectMake(0, 0, 120, 30));
    m_TextField->delegate = this;
    m_TextField->borderStyle = UITextBorderStyleRoundedRect;
    m_TextField->fontSize = 20.0;
    m_TextField->clearButtonMode = UITextFieldViewModeWhileEditing;

    // The text view's toolbar carries only the buttons, as it is attached above the keyboard as an
    // accessory. The other one contains the field itself, so the field must exist by now.
    m_ViewToolbar = createToolbarWithView(nullptr, viewToolbarItems);
    m_FieldToolbar = createToolbarWithView(m_TextField, fieldToolbarItems);

    // The handlers capture this, so the registration must not outlive the object; the destructor
    // removes it.
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    center.addObserver(this, UIKeyboardDidShowNotification, [this](const NSNotification& n) { keyboardDidShow(n); });
    center.addObserver(this, UIKeyboardWillHideNotification, [this](const NSNotification& n) { keyboardWillHide(n); });
    center.addObserver(this, UIKeyboardDidHideNotification, [this](const NSNotification& n) { keyboardDidHide(n); });
    center.addObserver(this, UIKeyboardDidChangeFrameNotification,
                       [this](const NSNotification& n) { keyboardDidChangeFrame(n); });
    center.addObserver(this, UITextFieldTextDidEndEditingNotification, [this](const NSNotification& n) {
        // Our own field ends editing whenever the editor is taken down; only
        // hide decides whether that ends the keyboard (a turn does not).
        if (m_HidingUI && n.object == m_TextField.get())
            return;
        textInputDone();
    });
}

// Undoes what the constructor registered: observers, touch views and delegate pointers. The editor
// is also taken out of its parent, which may hold it longer than this object lives.
KeyboardDelegate::~KeyboardDelegate()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    UnregisterViewForTouches(m_ViewToolbar.get());
    UnregisterViewForTouches(m_FieldToolbar.get());
    if (m_EditView != nullptr)
        m_EditView->removeFromSuperview();
    m_TextView->delegate = nullptr;
    m_TextField->delegate = nullptr;
}

// Fills the caller's item list, discarding what it held, and gives the toolbar the same items. The
// order is the optional view, Done, then Cancel.
std::shared_ptr<UIToolbar> KeyboardDelegate::createToolbarWithView(const std::shared_ptr<UIView>& view,
                                                                   std::vector<UIBarButtonItem>& items)
{
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 160, 320, 40));
    RegisterViewForTouches(toolbar.get(), 0);
    toolbar->setHidden(false);
    items.clear();
    if (view != nullptr)
    {
        items.push_back(UIBarButtonItem{UIBarButtonItem::kNone, view, nullptr});
        toolbar->addSubview(view);
    }
    items.push_back(UIBarButtonItem{UIBarButtonItem::kDone, nullptr, [this] { textInputDone(); }});
    items.push_back(UIBarButtonItem{UIBarButtonItem::kCancel, nullptr, [this] { textInputCancel(); }});
    toolbar->items = items;
    return toolbar;
}

void KeyboardDelegate::setTextInputTraits(UITextInputTraits& traits, const KeyboardShowParam& param, int capitalization)
{
    traits.keyboardType = param.keyboardType;
    traits.autocorrectionType = param.autocorrectionType;
    traits.secureTextEntry = param.secure;
    traits.keyboardAppearance = param.appearance;
    traits.autocapitalizationType = capitalization;
}

// Prepares the editor for a new input without showing it. A keyboard still active is closed first,
// while m_InputView and m_EditView still refer to the old editor.
void KeyboardDelegate::setKeyboardParams(const KeyboardShowParam& param)
{
    if (active())
        hide();

    // Kept apart from the editor's text because getText returns it after a cancel.
    initialText = param.text;
    keyboardType = param.keyboardType;
    _multiline = param.multiline;

    const int capitalization = param.keyboardType == kKeyboardTypeURL || param.keyboardType == kKeyboardTypeEmailAddress
                                   ? UITextAutocapitalizationTypeNone
                                   : UITextAutocapitalizationTypeSentences;
    if (_multiline)
    {
        m_TextView->setText(param.text);
        setTextInputTraits(*m_TextView, param, capitalization);
        // m_InputView receives the focus and m_EditView is what gets placed on the screen. For
        // multi-line input they are the same view; for a single line the second is the toolbar
        // around the field.
        m_InputView = m_TextView;
        m_EditView = m_TextView;
    }
    else
    {
        m_TextField->setText(param.text);
        setTextInputTraits(*m_TextField, param, capitalization);
        m_TextField->placeholder = param.placeholder;
        m_InputView = m_TextField;
        m_EditView = m_FieldToolbar;
    }
    // Comes after keyboardType is stored, because the answer depends on the new type.
    shouldHideInput(s_RequestedHideInput);
    // Must follow the hide above, which sets _done; otherwise the new input would look finished
    // from the start.
    _done = false;
    _canceled = false;
}

// Decides only the flag; updateInputHidden applies it to the views. A request to hide with type 5
// leaves _inputHidden false, with type 0 it becomes true.
void KeyboardDelegate::shouldHideInput(bool hide)
{
    if (!hide)
    {
        _inputHidden = false;
        return;
    }
    // The number, phone and name-phone pads have no return key: their editor
    // and its Done button stay.
    switch (keyboardType)
    {
        case 4:
        case 5:
        case 6:
            _inputHidden = false;
            break;
        default:
            _inputHidden = true;
            break;
    }
}

void KeyboardDelegate::show()
{
    showUI();
}

void KeyboardDelegate::showUI()
{
    if (m_EditView == nullptr || m_InputView == nullptr)
        return;
    // Hidden until positionInput knows where the keyboard is, so the editor is not seen at an old
    // position.
    m_EditView->setHidden(true);
    if (UIView* main = MainView())
        main->addSubview(m_EditView);
    m_InputView->becomeFirstResponder();
}

// Ends the input for good. _done is what separates this from the hideUI of a turn.
void KeyboardDelegate::hide()
{
    hideUI();
    _done = true;
}

void KeyboardDelegate::hideUI()
{
    _visibleState = kKeyboardHiddenByApplication;
    // Giving up the focus can post the field's end-of-editing notification. The flag makes the
    // observer ignore it, since textInputDone would otherwise call hide and mark a turn as done.
    m_HidingUI = true;
    if (m_InputView != nullptr)
        m_InputView->resignFirstResponder();
    m_HidingUI = false;
    if (m_EditView != nullptr)
    {
        m_EditView->removeFromSuperview();
        m_EditView->setHidden(true);
    }
}

// Only hides the editor and empties the area. The editor keeps its place in the view tree and
// _done is unchanged, so a later frame can show it again.
void KeyboardDelegate::systemHideKeyboard()
{
    if (m_EditView != nullptr)
        m_EditView->setHidden(true);
    _area = CGRect{};
}

// Writes out only when it returns true. The frame is converted from window to main view
// coordinates, in which the editor is placed; without a main view it stays as received.
bool KeyboardDelegate::keyboardFrame(const NSNotification& notification, CGRect& out) const
{
    const NSString* frame =
        notification.userInfo.objectForKey(*NSString::stringWithUTF8String(UIKeyboardFrameEndUserInfoKey));
    if (frame == nullptr)
        return false;
    out = CGRectFromString(*frame);
    if (const UIView* main = MainView())
        out = main->convertRectFromWindow(out);
    return true;
}

void KeyboardDelegate::keyboardDidShow(const NSNotification& notification)
{
    CGRect rect;
    if (notification.userInfo.count() == 0 || m_InputView == nullptr || !keyboardFrame(notification, rect))
        return;
    positionInput(rect, rect.origin.x, rect.origin.y);
    _visibleState = kKeyboardShown;
}

void KeyboardDelegate::keyboardDidChangeFrame(const NSNotification& notification)
{
    CGRect rect;
    if (!keyboardFrame(notification, rect))
        return;
    const UIView* main = MainView();
    const double height = main != nullptr ? main->bounds().size.height : 0.0;
    // A keyboard whose top edge is at or below the view's bottom is off the screen. With a height
    // of 320, y = 320 hides the editor and y = 158 positions it.
    if (rect.origin.y >= height)
        systemHideKeyboard();
    else
        positionInput(rect, rect.origin.x, rect.origin.y);
}

void KeyboardDelegate::keyboardWillHide(const NSNotification&)
{
    systemHideKeyboard();
}

void KeyboardDelegate::keyboardDidHide(const NSNotification&)
{
    // The opening state is kept, so a late notification about an earlier keyboard does not make a
    // newly requested one look closed.
    if (_visibleState != kKeyboardOpening)
        _visibleState = kKeyboardHiddenBySystem;
}

// Puts the editor directly above the keyboard, whose top edge is y. With y = 264 and a width of
// 320, the toolbar goes to 224 and the field becomes 320 - 154 = 166 wide.
void KeyboardDelegate::positionInput(CGRect keyboardRect, double, double y)
{
    if (_multiline)
    {
        // The text view is 75 high above 300 DPI, else 100, so with y = 300 its top is at 225 or
        // 200.
        const double height = GetScreenDPI() > 300.0f ? 75.0 : 100.0;
        m_TextView->setFrame(CGRectMake(0, y - height, keyboardRect.size.width, height));
    }
    else
    {
        m_FieldToolbar->setFrame(CGRectMake(0, y - 40, keyboardRect.size.width, 40));
        // Room for the Done and Cancel buttons.
        const CGRect field = m_TextField->frame();
        m_TextField->setFrame(
            CGRectMake(field.origin.x, field.origin.y, keyboardRect.size.width - 154.0, field.size.height));
    }
    _area = keyboardRect;
    updateInputHidden();
}

void KeyboardDelegate::updateInputHidden()
{
    // A waiting request is settled first, because the lines below all depend on _inputHidden.
    if (s_HideInputPending)
    {
        shouldHideInput(s_RequestedHideInput);
        s_HideInputPending = false;
    }
    // With the editor hidden its Done button is out of reach, so the return key takes that role;
    // textFieldShouldReturn closes the input.
    m_TextField->returnKeyType = _inputHidden ? UIReturnKeyDone : UIReturnKeyDefault;
    if (m_EditView != nullptr)
        m_EditView->setHidden(_inputHidden);
    if (m_InputView != nullptr)
        m_InputView->setHidden(_inputHidden);
}

// Gives the smallest rectangle around keyboard and visible editor. A keyboard from 264 to 480 with
// a toolbar from 224 to 264 gives a top of 224 and a height of 256. A hidden editor adds nothing.
CGRect KeyboardDelegate::queryArea() const
{
    if (m_EditView == nullptr || m_EditView->isHidden())
        return _area;
    const CGRect edit = m_EditView->frame();
    const double left = std::min(_area.origin.x, edit.origin.x);
    const double top = std::min(_area.origin.y, edit.origin.y);
    const double right = std::max(_area.origin.x + _area.size.width, edit.origin.x + edit.size.width);
    const double bottom = std::max(_area.origin.y + _area.size.height, edit.origin.y + edit.size.height);
    return CGRectMake(left, top, right - left, bottom - top);
}

// Opening counts as active, so the engine sees a keyboard between its request and the first
// notification. In other states the focus of m_EditView decides.
bool KeyboardDelegate::active() const
{
    if (_visibleState == kKeyboardOpening || _visibleState == kKeyboardShown)
        return true;
    return m_EditView != nullptr && m_EditView->isFirstResponder();
}

NSString KeyboardDelegate::getText() const
{
    if (_canceled)
        return initialText;
    return _multiline ? m_TextView->text() : m_TextField->text();
}

// Selecting everything first makes the insertion replace the old text instead of adding to it.
void KeyboardDelegate::setTextWorkaround(UITextEditorView& editor, const NSString& text)
{
    editor.selectAll();
    editor.insertText(text);
}

void KeyboardDelegate::setText(const NSString& text)
{
    UITextEditorView& editor = _multiline ? static_cast<UITextEditorView&>(*m_TextView) : *m_TextField;
    const ShellFlags& flags = GetShellFlags();
    // The two flags together single out systems from 8.0 up to but not including 8.1. The plain
    // setText below runs on those as well.
    if (flags.isOS8OrLater && !flags.isOS81OrLater)
        setTextWorkaround(editor, text);
    editor.setText(text);
}

void KeyboardDelegate::textInputDone()
{
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    // Set before hide, so that getText already returns the initial text once _done is true.
    _canceled = true;
    hide();
}

bool KeyboardDelegate::textFieldShouldReturn(UITextField&)
{
    hide();
    return true;
}

bool KeyboardDelegate::textViewShouldBeginEditing(UITextView& view)
{
    // Attached here, as editing is about to begin, so the buttons come up together with the
    // keyboard.
    view.inputAccessoryView = m_ViewToolbar;
    return true;
}

// Refuses the whole change if it contains any emoji, so a paste of mixed text is dropped entirely.
// Deletions pass, since their replacement text is empty.
bool KeyboardDelegate::textFieldShouldChangeCharactersInRange(UITextField&, NSRange, const NSString& text)
{
    return !StringContainsEmoji(text);
}

bool KeyboardDelegate::textViewShouldChangeTextInRange(UITextView&, NSRange, const NSString& text)
{
    return !StringContainsEmoji(text);
}

// Turns the engine's plain arguments into a KeyboardShowParam, creating the delegate if needed. A
// type of 7 is kept, while 8 or -1 becomes 0; null strings become empty.
void KeyboardConfigure(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                       const char* text, const char* placeholder)
{
    KeyboardShowParam param;
    // Scripts pass the type unchecked; the table has eight entries.
    param.keyboardType = keyboardType >= 0 && keyboardType <= 7 ? keyboardType : 0;
    param.autocorrectionType = autocorrection ? UITextAutocorrectionTypeDefault : UITextAutocorrectionTypeNo;
    param.appearance = alert ? UIKeyboardAppearanceAlert : UIKeyboardAppearanceDefault;
    param.multiline = multiline;
    param.secure = secure;
    param.text = FromUTF8(text);
    param.placeholder = FromUTF8(placeholder);
    KeyboardDelegate::Instance()->setKeyboardParams(param);
}

// Marks the keyboard as opening, which makes KeyboardIsActive true before the system has shown
// anything.
void KeyboardResetVisibleState()
{
    KeyboardDelegate::Instance()->setVisibleState(kKeyboardOpening);
}

// Uses Existing, since without a delegate nothing has been configured that could be shown.
void KeyboardShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->show();
}

void KeyboardHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->hide();
}

void KeyboardSetText(const char* text)
{
    KeyboardDelegate::Instance()->setText(FromUTF8(text));
}

// Text that cannot be converted to UTF-8 gives an empty string.
std::string KeyboardGetText()
{
    return KeyboardDelegate::Instance()->getText().UTF8String().value_or(std::string());
}

bool KeyboardIsActive()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->active();
}

// False without a delegate, so this alone does not tell a finished input from one that never
// began.
bool KeyboardIsDone()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->done();
}

bool KeyboardWasCanceled()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->canceled();
}

// Takes effect at once on an active keyboard. Otherwise both flags wait for updateInputHidden, or
// setKeyboardParams reads the requested value first.
void KeyboardSetInputHidden(bool hidden)
{
    s_RequestedHideInput = hidden;
    s_HideInputPending = true;
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard != nullptr && keyboard->active())
        keyboard->updateInputHidden();
}

void InstallKeyboardInterface()
{
    // Static because its address is handed to the runtime and must stay valid after this function
    // returns. Entries are matched by position, so their order must follow the fields of
    // KeyboardInterface.
    static const KeyboardInterface kInterface = {
        KeyboardConfigure, KeyboardResetVisibleState, KeyboardShow,        KeyboardHide,        KeyboardSetText,
        KeyboardGetText,   KeyboardIsActive,          KeyboardIsDone,      KeyboardWasCanceled, KeyboardSetInputHidden,
    };
    SetKeyboardInterface(&kInterface);
}
