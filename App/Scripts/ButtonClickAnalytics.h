#pragma once
// The app's one-line binding of a toolkit button to an analytics event:
// every click of the button records the named event through
// Corvalin.EventManager.LogEvent. A null button raises
// System.NullReferenceException. Main thread.

#include "Platform/ManagedRuntime/ManagedString.h"

class UIButton;

namespace AppScripts
{
    void BindButtonClickEvent(Scripting::Ref<UIButton> button, Scripting::StringRef eventName);
}
