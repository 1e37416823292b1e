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
// A sheet (presentSheet) stands for a system screen over the app, as the
// device's media picker is: while it shows, the mouse and the keys act on it
// and not on the app, and the refreshes go on. Its pictures are an X window
// of their own laid over the frames' window, so the server keeps them drawn
// whatever the app presents, from whichever thread.
// Frames reach the window through the GL layer: open() moves its contexts onto
// the window's X display and makes the window the main context's drawable.
// Main thread only.

#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/ListSheet.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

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

    // Shows the list over the window until the person picks a row or
    // cancels; then the sheet goes and chosen gets the row's index, or -1
    // for a cancel ("Cancel", Escape). Called from pumpEvents, between
    // refreshes. A sheet shown over another cancels that one first. A finger
    // down on the app when it comes is cancelled. Ignored before open().
    using SheetChoice = std::function<void(int row)>;
    void presentSheet(ListSheetContent content, SheetChoice chosen);
    // The sheet showing, or null.
    const ListSheet* sheet() const { return m_Sheet.get(); }
    // Pictures of sheets put in the window so far: one for each change of
    // what a sheet shows, taken at most once a refresh.
    int sheetPicturesShown() const { return m_SheetPictures; }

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
    bool sheetEvent(const SDL_Event& event);
    void finishSheet(int row);
    void showSheetPicture();
    void key(int sdlKey, bool pressed, bool repeat);
    void deliverRows();

    HeadlessHost m_Host;
    HostClock& m_Clock;
    SDL_Window* m_Window = nullptr;
    // The window's X display (SDL's connection) and id, for the sheet's
    // window laid over it.
    void* m_XDisplay = nullptr;
    unsigned long m_XWindow = 0;
    unsigned long m_SheetWindow = 0;
    std::unique_ptr<ListSheet> m_Sheet;
    SheetChoice m_SheetChoice;
    int m_SheetPictures = 0;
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
