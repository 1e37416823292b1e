#pragma once
// The host with a window, for a person at a desktop. The application runs as
// under HeadlessHost, which this host drives refresh by refresh; before each
// refresh it takes the window's events:
//   - the left mouse button is one finger: press, drag and release become
//     touch rows for the view under the pointer, in window points (the
//     window may be scaled against the screen); a release that comes in the
//     same refresh as its press is held for the next one, so the frame sees
//     the finger down as it would a real tap;
//   - keys go to the key handler in the player's key codes (ASCII for the
//     printable keys, 273 up to 276 for the arrows, 282 on for F1..F15, ...);
//   - typed text goes to the system keyboard's field while the keyboard
//     shows, with backspace and return acting on it;
//   - closing the window (or the process's interrupt and terminate signals)
//     ends the run as a frame limit would.
// Frames reach the window through the GL layer: open() moves its contexts onto
// the window's X display and makes the window the main context's drawable.
// Main thread only.

#include "Platform/Host/HeadlessHost.h"

#include <deque>
#include <string>

struct SDL_Window;

class DesktopHost
{
public:
    // The player's key code and whether the key went down.
    using KeyHandler = void (*)(int keyCode, bool pressed);

    explicit DesktopHost(HostClock& clock, int refreshRate = 60);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Opens the window with a size in pixels (smaller, keeping the shape,
    // when the desktop is smaller). Call before any GL context is made.
    // False when there is no display to open it on; lastError() says why.
    bool open(const std::string& title, int width, int height);
    const std::string& lastError() const { return m_Error; }
    // The window's size in pixels; 0 x 0 before open().
    int windowWidth() const;
    int windowHeight() const;

    void setKeyHandler(KeyHandler handler) { m_KeyHandler = handler; }

    // Takes the window's pending events (see above) without waiting.
    void pumpEvents();
    // Waits at most timeoutMs for an event of the window to be pending;
    // false when none came.
    bool waitForEvents(int timeoutMs);
    bool closeRequested() const { return m_CloseRequested; }

    // Launch, activation, refreshes until the window is closed, stop() was
    // called or (frameCount > 0) the display links ran that many frames,
    // then will-resign-active and will-terminate. False when the launch
    // failed.
    bool run(const std::string& delegateClassName, int frameCount);
    void stop() { m_Host.stop(); }
    int framesRun() const { return m_FramesRun; }
    HeadlessHost& host() { return m_Host; }

private:
    void mouse(int phase, int x, int y, int clicks);
    void key(int sdlKey, bool pressed, bool repeat);
    void deliverRows();

    HeadlessHost m_Host;
    HostClock& m_Clock;
    SDL_Window* m_Window = nullptr;
    bool m_VideoReady = false;
    bool m_CloseRequested = false;
    bool m_FingerDown = false;
    int m_FramesRun = 0;
    // The refresh whose rows hold a begin: later rows wait for the next.
    int m_BeganAtTick = -1;
    UIView* m_FingerView = nullptr;
    CGPoint m_FingerLocation;  // in the finger's view's points
    std::deque<TouchRow> m_Rows;
    KeyHandler m_KeyHandler = nullptr;
    std::string m_Error;
};
