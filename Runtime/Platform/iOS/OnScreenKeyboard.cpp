#include "Runtime/Platform/iOS/OnScreenKeyboard.h"

void HideOnScreenKeyboard()
{
    // FIXME: hide the keyboard once the platform keyboard exists; until then
    // none can have been created.
}
