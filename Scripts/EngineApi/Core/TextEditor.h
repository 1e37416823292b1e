#pragma once
// The clipboard as a single-line text editor reaches it, through the
// immediate-mode GUI's system copy buffer. Only the two round trips the UI
// toolkit makes exist here: a fresh editor pasting the buffer and a fresh
// editor copying its whole content. The editor class with its state and
// selection operations takes this place when it lands; until then these
// stay the one way to the buffer. Main thread only.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

namespace OrvanEngine::TextEditorClipboard
{
    // The text a fresh single-line editor holds after pasting the buffer:
    // each CR LF pair, then each remaining line feed and carriage return
    // becomes one space; empty when the buffer is empty.
    Scripting::Ref<System::String> PasteSingleLine();
    // A fresh single-line editor given text selects all of it and copies the
    // selection; an empty (or null) text selects nothing, so the buffer keeps
    // what it held.
    void CopyAll(Scripting::Ref<System::String> text);
}
