/*
 * Finds a window by exact title among the root window's direct children, and sends it pointer
 * input given in its own coordinates.
 */
#include "Tests/Support/XWindows.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <string>

Window FindTopLevelWindow(Display* display, const char* title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr)
        {
            found = std::string(name) == title ? children[i] : 0;
            // Xlib allocated the name, so it is freed whether or not it matched.
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The fake motion takes root coordinates, hence the translation. It is only queued in Xlib's
// buffer here; ClickAt flushes it together with the press and release.
void MovePointerTo(Display* display, Window window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
}

void ClickAt(Display* display, Window window, int x, int y)
{
    MovePointerTo(display, window, x, y);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}
