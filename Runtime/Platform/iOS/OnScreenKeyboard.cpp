/*
 * Passes queries and commands on to the installed interface, keeping no copy of the visible state
 * or the text on this side. Creation also stores the settings in the script's keyboard object,
 * then configures the shell's keyboard from them and leaves the showing to a pending request. All
 * objects share one interface, so creating a second one reconfigures the same keyboard.
 */
#include "Runtime/Platform/iOS/OnScreenKeyboard.h"

#include "Runtime/Platform/iOS/ApplicationGlue.h"

namespace
{
// Held by address, not copied, so the structure must outlive its installation.
const KeyboardInterface* s_Keyboard = nullptr;
} // namespace

void SetKeyboardInterface(const KeyboardInterface* keyboard)
{
    s_Keyboard = keyboard;
}

void TouchScreenKeyboardCreate(TouchScreenKeyboard& keyboard, const char* text, int type, bool autocorrection,
                               bool multiline, bool secure, bool alert, const char* placeholder)
{
    keyboard.keyboardType = type;
    keyboard.placeholder = placeholder != nullptr ? placeholder : "";
    keyboard.autocorrection = autocorrection;
    keyboard.multiline = multiline;
    keyboard.secure = secure;
    keyboard.alert = alert;
    if (s_Keyboard != nullptr)
    {
        // The placeholder comes from the object's own string, which is never null, while text is
        // passed on as given, null included.
        s_Keyboard->configure(type, autocorrection, multiline, secure, alert, text, keyboard.placeholder.c_str());
        s_Keyboard->resetVisibleState();
    }
    // Requested even when no interface is installed.
    SetKeyboardShowPending();
}

void TouchScreenKeyboardDestroy(TouchScreenKeyboard& keyboard)
{
    keyboard.placeholder = std::string();
}

bool TouchScreenKeyboardIsActive()
{
    return s_Keyboard != nullptr && s_Keyboard->isActive();
}

bool TouchScreenKeyboardIsDone()
{
    return s_Keyboard != nullptr && s_Keyboard->isDone();
}

bool TouchScreenKeyboardWasCanceled()
{
    return s_Keyboard != nullptr && s_Keyboard->wasCanceled();
}

void TouchScreenKeyboardSetInputHidden(bool hidden)
{
    if (s_Keyboard != nullptr)
        s_Keyboard->setInputHidden(hidden);
}

std::string TouchScreenKeyboardGetText()
{
    return s_Keyboard != nullptr ? s_Keyboard->getText() : std::string();
}

void TouchScreenKeyboardSetText(const std::string& text)
{
    if (s_Keyboard != nullptr)
        s_Keyboard->setText(text.c_str());
}

void TouchScreenKeyboardSetActive(bool active)
{
    if (active)
        ShowTouchScreenKeyboard();
    else
        HideTouchScreenKeyboard();
}

void ShowTouchScreenKeyboard()
{
    if (s_Keyboard != nullptr)
        s_Keyboard->show();
}

void HideTouchScreenKeyboard()
{
    if (s_Keyboard != nullptr)
        s_Keyboard->hide();
}
