#pragma once
// Finding and driving a window on a test's X server (see XvfbServer.h):
// the pointer and buttons go through the server's test extension, as a
// mouse's would. Include after the test framework: Xlib's macros (None,
// Bool, Status) would rename its types.

#include <X11/Xlib.h>

// The top-level window with the title, or 0.
Window FindTopLevelWindow(Display* display, const char* title);
// The pointer to a point of the window (its pixels).
void MovePointerTo(Display* display, Window window, int x, int y);
// A left click at a point of the window.
void ClickAt(Display* display, Window window, int x, int y);
