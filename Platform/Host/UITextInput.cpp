/*
 * Passes the host's typing, deleting and return key to the current first responder, and reports
 * the keyboard's state through notifications. For typed and deleted text the editor is found, its
 * delegate is asked through shouldChangeText, and only then does insertText replace the selection.
 * Editors that gain or lose first responder status call the shared keyboard, which flips its shown
 * flag and queues the notifications on the main run loop.
 */
#include "Platform/Host/UITextInput.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/RunLoop.h"

#include <algorithm>
#include <cstdio>

NSString NSStringFromCGRect(const CGRect& rect)
{
    char text[160];
    std::snprintf(text, sizeof text, "{{%g, %g}, {%g, %g}}", rect.origin.x, rect.origin.y, rect.size.width,
                  rect.size.height);
    return *NSString::stringWithUTF8String(text);
}

CGRect CGRectFromString(const NSString& text)
{
    CGRect rect;
    const std::string utf8 = text.UTF8String().value_or("");
    // sscanf may fill some fields before it fails, so anything short of four numbers returns a
    // fresh zero rectangle: "{{1, 2}, {3" reads three and gives zeros.
    if (std::sscanf(utf8.c_str(), "{{%lf, %lf}, {%lf, %lf}}", &rect.origin.x, &rect.origin.y, &rect.size.width,
                    &rect.size.height) != 4)
        return CGRect{};
    return rect;
}

void UITextEditorView::insertText(const NSString& inserted)
{
    std::u16string characters = m_Text.characters();
    // selectedRange is a public field and may lie past the text, so it is clamped: {3, 10} in five
    // characters replaces the last two. Positions count UTF-16 units.
    const std::size_t start = std::min(selectedRange.location, characters.size());
    const std::size_t length = std::min(selectedRange.length, characters.size() - start);
    characters.replace(start, length, inserted.characters());
    m_Text = NSString(std::move(characters));
    selectedRange = NSRange{start + inserted.length(), 0};
}

void UITextEditorView::didBecomeFirstResponder()
{
    HostKeyboard::shared().editorBecameFirstResponder();
}

void UITextEditorView::didResignFirstResponder()
{
    HostKeyboard::shared().editorResigned();
}

bool UITextField::shouldChangeText(NSRange range, const NSString& replacement)
{
    return delegate == nullptr || delegate->textFieldShouldChangeCharactersInRange(*this, range, replacement);
}

void UITextField::didResignFirstResponder()
{
    // The base only queues the keyboard's hide notifications, so observers get the end-of-editing
    // one, posted at once, before them.
    UITextEditorView::didResignFirstResponder();
    NSNotificationCenter::defaultCenter().postNotification(UITextFieldTextDidEndEditingNotification, this);
}

bool UITextView::canBecomeFirstResponder() const
{
    return delegate == nullptr || delegate->textViewShouldBeginEditing(const_cast<UITextView&>(*this));
}

bool UITextView::shouldChangeText(NSRange range, const NSString& replacement)
{
    return delegate == nullptr || delegate->textViewShouldChangeTextInRange(*this, range, replacement);
}

bool UIToolbar::tap(int systemItem)
{
    for (const UIBarButtonItem& item : items)
        if (item.systemItem == systemItem && item.action)
        {
            item.action();
            return true;
        }
    return false;
}

HostKeyboard& HostKeyboard::shared()
{
    static HostKeyboard keyboard;
    return keyboard;
}

void HostKeyboard::queue(const char* name)
{
    NSMutableDictionary info;
    // The frame is written down now, so a later setFrame does not alter a notification already
    // queued. The lambda copies only the name's pointer, so the name must outlive the queue, as
    // the constants do.
    info.setObject(NSStringFromCGRect(m_Frame), *NSString::stringWithUTF8String(UIKeyboardFrameEndUserInfoKey));
    MainRunLoop::main().dispatchAsync(
        [name, info] { NSNotificationCenter::defaultCenter().postNotification(name, nullptr, info); });
}

void HostKeyboard::moveTo(CGRect frame)
{
    m_Frame = frame;
    if (m_Shown)
        queue(UIKeyboardDidChangeFrameNotification);
}

bool HostKeyboard::typeText(const std::string& utf8)
{
    auto* editor = dynamic_cast<UITextEditorView*>(UIView::currentFirstResponder());
    const std::optional<NSString> typed = NSString::stringWithUTF8String(utf8.c_str());
    if (editor == nullptr || !typed)
        return false;
    if (!editor->shouldChangeText(editor->selectedRange, *typed))
        return false;
    editor->insertText(*typed);
    return true;
}

bool HostKeyboard::deleteBackward()
{
    auto* editor = dynamic_cast<UITextEditorView*>(UIView::currentFirstResponder());
    if (editor == nullptr)
        return false;
    const std::u16string& characters = editor->text().characters();
    NSRange range = editor->selectedRange;
    range.location = std::min(range.location, characters.size());
    range.length = std::min(range.length, characters.size() - range.location);
    if (range.length == 0)
    {
        if (range.location == 0)
            return false;
        // A low surrogate after a high one is one character in two units: with the caret at 2
        // after such a pair, the range becomes {0, 2}, not {1, 1}.
        const bool pair = range.location >= 2 && characters[range.location - 1] >= 0xDC00 &&
                          characters[range.location - 1] <= 0xDFFF && characters[range.location - 2] >= 0xD800 &&
                          characters[range.location - 2] <= 0xDBFF;
        range.length = pair ? 2 : 1;
        range.location -= range.length;
    }
    const NSString nothing;
    if (!editor->shouldChangeText(range, nothing))
        return false;
    // insertText works on the selection, so the range the delegate approved becomes the selection
    // before it is replaced with nothing.
    editor->selectedRange = range;
    editor->insertText(nothing);
    return true;
}

bool HostKeyboard::pressReturn()
{
    UIView* responder = UIView::currentFirstResponder();
    if (auto* field = dynamic_cast<UITextField*>(responder))
        return field->delegate == nullptr || field->delegate->textFieldShouldReturn(*field);
    if (dynamic_cast<UITextView*>(responder) != nullptr)
        return typeText("\n");
    return false;
}

void HostKeyboard::reset()
{
    *this = HostKeyboard();
}

void HostKeyboard::editorBecameFirstResponder()
{
    m_Shown = true;
    queue(UIKeyboardDidShowNotification);
}

void HostKeyboard::editorResigned()
{
    // Moving between two editors resigns the first before the second takes over, so the queue gets
    // will hide, did hide and then did show.
    if (!m_Shown)
        return;
    m_Shown = false;
    queue(UIKeyboardWillHideNotification);
    queue(UIKeyboardDidHideNotification);
}
