#pragma once
// The engine's side of the on-screen keyboard. The keyboard itself is not
// built yet, so no keyboard is ever created and hiding has nothing to do.
//
// Main thread only.

// Hides the on-screen keyboard when it was created; does nothing otherwise.
// A single-scene load calls it before the previous scene goes away.
void HideOnScreenKeyboard();
