#pragma once
// The engine's side of the on-screen keyboard: the script keyboard object
// reaches the shell's single keyboard controller through these functions.
// The shell installs its keyboard's C interface at launch; before that (and
// in a process without the shell) the queries answer false and the commands
// do nothing. A new keyboard is not shown when it is configured: it is
// marked for showing at the next repaint of the game view.
//
// Main thread only.

#include <string>

// The shell keyboard's C interface.
struct KeyboardInterface
{
    // type 0-7, the four flags, text (UTF-8 or null), placeholder (UTF-8).
    void (*configure)(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                      const char* placeholder);
    void (*resetVisibleState)();
    void (*show)();
    void (*hide)();
    void (*setText)(const char* text);
    std::string (*getText)();
    bool (*isActive)();
    bool (*isDone)();
    bool (*wasCanceled)();
    void (*setInputHidden)(bool hidden);
};
// Null removes it.
void SetKeyboardInterface(const KeyboardInterface* keyboard);

// One per script keyboard object.
struct TouchScreenKeyboard
{
    int keyboardType = 0;
    std::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

void TouchScreenKeyboardCreate(TouchScreenKeyboard& keyboard, const char* text, int type, bool autocorrection,
                               bool multiline, bool secure, bool alert, const char* placeholder);
void TouchScreenKeyboardDestroy(TouchScreenKeyboard& keyboard);
bool TouchScreenKeyboardIsActive();
bool TouchScreenKeyboardIsDone();
bool TouchScreenKeyboardWasCanceled();
void TouchScreenKeyboardSetInputHidden(bool hidden);
std::string TouchScreenKeyboardGetText();
void TouchScreenKeyboardSetText(const std::string& text);
// True shows at once; false hides.
void TouchScreenKeyboardSetActive(bool active);
// The keyboard's show command (the repaint's pending show).
void ShowTouchScreenKeyboard();
// Hides the keyboard; the asynchronous load operations call it before the
// previous scene goes away.
void HideTouchScreenKeyboard();
