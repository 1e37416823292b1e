#pragma once
// What the frame loop asks of the engine's iOS layer: which displays to
// draw and the events recorded between frames for delivery to scripts.
//
// Main thread.

// The displays the player knows; the main display only until display
// connections are tracked.
int GetDisplayCount();
// Whether a lost device may be ignored for the display, which is what
// decides that the display is drawn: only display 0 passes.
bool IsDeviceLostIgnorable(int displayIndex);
// Delivers the display, banner and focus events recorded since the last
// frame. Nothing records them yet, so there is nothing to deliver.
void ProcessDeferredPlayerEvents();
