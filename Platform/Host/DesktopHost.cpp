/*
 * Runs an app inside an SDL window on X11, turning mouse, keyboard and text events into touches,
 * key codes and typed text. open connects the GL layer to X, makes the window and hands it to that
 * layer; without it there are no events and a sheet is cancelled at once. run then launches the
 * app and repeats two steps, pumpEvents and a tick of the host. Mouse events become touch rows in
 * a queue that is emptied at the end of each pump. A list sheet is an X child window over the
 * frames; while it is open it sees events first, and finishSheet reports the chosen row or -1.
 */
#include "Platform/Host/DesktopHost.h"

#include "Platform/GLES/EAGLContext.h"
#include "Platform/GLES/ShellGL.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Host/UITextInput.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The player's codes of the keys outside ASCII (SDL's ASCII keys are the
// player's codes already).
struct KeyPair
{
    SDL_Keycode sdl;
    int code;
};
// Searched from the front, one entry per key. Pause and Clear are here because SDL's codes for
// them lie outside the ASCII range, though the player's codes do not.
constexpr KeyPair kKeys[] = {
    {SDLK_KP_0, 256}, {SDLK_KP_1, 257}, {SDLK_KP_2, 258}, {SDLK_KP_3, 259}, {SDLK_KP_4, 260},
    {SDLK_KP_5, 261}, {SDLK_KP_6, 262}, {SDLK_KP_7, 263}, {SDLK_KP_8, 264}, {SDLK_KP_9, 265},
    {SDLK_KP_PERIOD, 266}, {SDLK_KP_DIVIDE, 267}, {SDLK_KP_MULTIPLY, 268}, {SDLK_KP_MINUS, 269},
    {SDLK_KP_PLUS, 270}, {SDLK_KP_ENTER, 271}, {SDLK_KP_EQUALS, 272},
    {SDLK_UP, 273}, {SDLK_DOWN, 274}, {SDLK_RIGHT, 275}, {SDLK_LEFT, 276}, {SDLK_INSERT, 277},
    {SDLK_HOME, 278}, {SDLK_END, 279}, {SDLK_PAGEUP, 280}, {SDLK_PAGEDOWN, 281},
    {SDLK_F1, 282}, {SDLK_F2, 283}, {SDLK_F3, 284}, {SDLK_F4, 285}, {SDLK_F5, 286}, {SDLK_F6, 287},
    {SDLK_F7, 288}, {SDLK_F8, 289}, {SDLK_F9, 290}, {SDLK_F10, 291}, {SDLK_F11, 292}, {SDLK_F12, 293},
    {SDLK_F13, 294}, {SDLK_F14, 295}, {SDLK_F15, 296},
    {SDLK_NUMLOCKCLEAR, 300}, {SDLK_CAPSLOCK, 301}, {SDLK_SCROLLLOCK, 302}, {SDLK_RSHIFT, 303},
    {SDLK_LSHIFT, 304}, {SDLK_RCTRL, 305}, {SDLK_LCTRL, 306}, {SDLK_RALT, 307}, {SDLK_LALT, 308},
    {SDLK_LGUI, 311}, {SDLK_RGUI, 312}, {SDLK_MODE, 313}, {SDLK_HELP, 315}, {SDLK_PRINTSCREEN, 316},
    {SDLK_SYSREQ, 317}, {SDLK_MENU, 319}, {SDLK_POWER, 320}, {SDLK_UNDO, 322},
    {SDLK_PAUSE, 19}, {SDLK_CLEAR, 12},
};

// 0 for a key the player has no code for.
int PlayerKeyCode(SDL_Keycode key)
{
    // Backspace (8) to Delete (127) pass unchanged, so the A key gives 97, its lower-case letter.
    if (key >= 8 && key <= 127)
        return int(key);
    for (const KeyPair& pair : kKeys)
        if (pair.sdl == key)
            return pair.code;
    return 0;
}

// The process's own connection for the GL layer's display: the GL driver
// keeps using it until exit, after the window's connection has closed.
Display* GLDisplayConnection()
{
    // Opened once, on first use. A failed open is remembered as null and not tried again in this
    // process.
    static Display* connection = [] {
        // Has to precede the other Xlib calls, so open asks for this connection before it starts
        // SDL's video.
        XInitThreads();
        return XOpenDisplay(nullptr);
    }();
    return connection;
}

// The sheet's keys; false for the others.
bool SheetKey(SDL_Keycode key, ListSheet::Key& out)
{
    // Both Enter keys count as Return. For a key the sheet does not use, out is left unset and
    // must not be read.
    switch (key)
    {
        case SDLK_ESCAPE: out = ListSheet::Key::Escape; return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: out = ListSheet::Key::Return; return true;
        case SDLK_UP: out = ListSheet::Key::Up; return true;
        case SDLK_DOWN: out = ListSheet::Key::Down; return true;
        case SDLK_PAGEUP: out = ListSheet::Key::PageUp; return true;
        case SDLK_PAGEDOWN: out = ListSheet::Key::PageDown; return true;
        case SDLK_HOME: out = ListSheet::Key::Home; return true;
        case SDLK_END: out = ListSheet::Key::End; return true;
        default: return false;
    }
}

// A colour channel (0..255) placed in a visual's mask.
unsigned long ChannelBits(std::uint8_t value, unsigned long mask)
{
    // A mask without bits would give a shift as wide as the type, which is undefined.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long most = mask >> shift;
    // Scales to the width of the mask, rounding to nearest. For 128 in the mask 0xF800 the shift
    // is 11 and most is 31: (128 * 31 + 127) / 255 = 16, placed as 0x8000.
    return ((value * most + 127) / 255) << shift;
}

// Top-down RGBA rows as an image of the visual and depth; the bits of the
// pixel that no colour uses (a 32-bit visual's alpha) are set, so a
// compositing desktop shows the sheet opaque. The image's data is pixels.
XImage* MakeXImage(Display* display, const XWindowAttributes& attributes, const FrameImage& picture,
                   std::vector<char>& pixels)
{
    // Made without data and with a line length of 0, so Xlib works out bytes_per_line, which then
    // sizes the buffer.
    XImage* image = XCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, 0, nullptr,
                                 unsigned(picture.width), unsigned(picture.height), 32, 0);
    if (image == nullptr)
        return nullptr;
    // The image only borrows these bytes: pixels must outlive its use, and image->data must be
    // cleared before XDestroyImage, which would free it.
    pixels.assign(std::size_t(image->bytes_per_line) * std::size_t(picture.height), 0);
    image->data = pixels.data();
    const unsigned long colours = image->red_mask | image->green_mask | image->blue_mask;
    // Depth 32 has its own case because shifting a 32-bit long by 32 is undefined. With 8-bit
    // colours, depth 24 leaves no unused bits and depth 32 leaves 0xFF000000.
    const unsigned long depthMask = attributes.depth >= 32 ? 0xFFFFFFFFul : ((1ul << attributes.depth) - 1);
    const unsigned long unused = depthMask & ~colours;
    // Such pixels are stored as whole words; any other format goes through the slower XPutPixel,
    // which packs each pixel for the image.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const std::uint8_t* rgba = &picture.rgba[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 4];
            const unsigned long pixel = ChannelBits(rgba[0], image->red_mask) | ChannelBits(rgba[1], image->green_mask) |
                                        ChannelBits(rgba[2], image->blue_mask) | unused;
            if (direct)
            {
                const std::uint32_t value = std::uint32_t(pixel);
                std::memcpy(image->data + std::ptrdiff_t(y) * image->bytes_per_line + std::ptrdiff_t(x) * 4, &value, 4);
            }
            else
                XPutPixel(image, x, y, pixel);
        }
    return image;
}
} // namespace

// Touch rows are stamped from the same clock the host is given.
DesktopHost::DesktopHost(HostClock& clock, int refreshRate) : m_Host(clock, refreshRate), m_Clock(clock)
{
}

// Releases whatever open got as far as making, so it also cleans up after a failed open. A sheet
// still showing is dropped without calling its choice.
DesktopHost::~DesktopHost()
{
    // Goes first: it is a child of SDL's window and lives on SDL's connection, which ends with the
    // video subsystem.
    if (m_SheetWindow != 0)
        XDestroyWindow(static_cast<Display*>(m_XDisplay), m_SheetWindow);
    if (m_Window != nullptr)
    {
        // The GL layer lets go of the window before the window is destroyed.
        SetShellWindow(0);
        SDL_DestroyWindow(m_Window);
    }
    if (m_VideoReady)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Each failure leaves its reason in m_Error and returns false; what was already made stays for the
// destructor.
bool DesktopHost::open(const std::string& title, int width, int height)
{
    Display* connection = GLDisplayConnection();
    if (connection == nullptr)
    {
        const char* name = std::getenv("DISPLAY");
        m_Error = std::string("cannot open the X display '") + (name ? name : "") + "'";
        return false;
    }
    // The window takes the visual of the contexts' config, so EGL accepts it
    // as their drawable.
    if (!EAGLUseX11Display(connection))
    {
        m_Error = "the GL layer cannot draw on the X display";
        return false;
    }
    const std::string visual = std::to_string(EAGLWindowVisualID());
    // With 0 there is no visual to ask for, and SDL picks one. The hint has to be set before the
    // window is created.
    if (visual != "0")
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual.c_str());
    // Set before the video starts, because SDL might otherwise choose another driver and there
    // would be no X window for the GL layer or the sheet.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // A click that gives the window the focus is a tap too: a phone has no
    // focus to give, and a click just after the window appeared would be
    // lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        m_Error = std::string("no video: ") + SDL_GetError();
        return false;
    }
    m_VideoReady = true;

    SDL_Rect usable{};
    // Shrinks only a window that is too large; if the desktop's bounds are unknown, the asked size
    // stays.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (width > usable.w || height > usable.h))
    {
        // The smaller ratio keeps the shape: 1000 x 2000 on a usable 1920 x 1000 gives a fit of
        // 0.5 and a window of 500 x 1000.
        const double fit = std::min(double(usable.w) / width, double(usable.h) / height);
        width = std::max(1, int(width * fit));
        height = std::max(1, int(height * fit));
    }
    m_Window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE);
    if (m_Window == nullptr)
    {
        m_Error = std::string("no window: ") + SDL_GetError();
        return false;
    }
    SDL_SysWMinfo info;
    // SDL reads this version to know the layout of the struct, so it must be filled in before the
    // call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(m_Window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    {
        m_Error = "the window is not an X window";
        return false;
    }
    // This is SDL's own connection, not the GL layer's; the sheet's windows are made and drawn on
    // it.
    m_XDisplay = info.info.x11.display;
    m_XWindow = info.info.x11.window;
    if (!SetShellWindow(info.info.x11.window))
    {
        m_Error = "the GL layer refuses the window";
        return false;
    }
    // Text events arrive only while text input is on. It stays on, and pumpEvents drops the text
    // when no keyboard is shown.
    SDL_StartTextInput();
    return true;
}

// Asked from SDL each time, so a resize counts at once. It is 0 without a window, so callers that
// divide by it raise it to 1.
int DesktopHost::windowWidth() const
{
    int width = 0, height = 0;
    if (m_Window != nullptr)
        SDL_GetWindowSize(m_Window, &width, &height);
    return width;
}

int DesktopHost::windowHeight() const
{
    int width = 0, height = 0;
    if (m_Window != nullptr)
        SDL_GetWindowSize(m_Window, &width, &height);
    return height;
}

// Plays the left button as a single finger. Rows are only queued here; deliverRows decides when
// the app gets them.
void DesktopHost::mouse(int phase, int x, int y, int clicks)
{
    // A second press without a release is ignored, and so are moves and releases whose press hit
    // no view or was taken over by a sheet.
    if (phase == UITouchPhaseBegan && m_FingerDown)
        return;
    if (phase != UITouchPhaseBegan && !m_FingerDown)
        return;
    // Window pixels to the screen's points: the window may have been
    // scaled to fit the desktop or resized.
    const CGRect screen = UIScreen::mainScreen().bounds();
    const int width = std::max(1, windowWidth());
    const int height = std::max(1, windowHeight());
    // The half aims at the pixel's centre. In a window 500 pixels wide showing 1000 points, x 0
    // maps to 1 and x 499 to 999.
    const CGPoint point{(x + 0.5) * screen.size.width / width, (y + 0.5) * screen.size.height / height};
    if (phase == UITouchPhaseBegan)
    {
        UIWindow* window = UIWindow::keyWindow();
        // The view under the press keeps the finger until it lifts, even when the pointer leaves
        // it.
        m_FingerView = window != nullptr ? window->hitTest(point) : nullptr;
        if (m_FingerView == nullptr)
            return;
        // Set only once a view was hit; from here on m_FingerView is valid for the moves and the
        // release.
        m_FingerDown = true;
    }
    TouchRow row;
    row.id = 1;
    row.phase = phase;
    row.location = m_FingerView->convertRectFromWindow(CGRect{point, {}}).origin;
    // Both locations are in the view's own coordinates. A new finger has no earlier place, so it
    // starts with the two equal.
    row.previousLocation = phase == UITouchPhaseBegan ? row.location : m_FingerLocation;
    row.timestamp = m_Clock.now();
    row.tapCount = std::max(1, clicks);
    row.view = m_FingerView;
    m_FingerLocation = row.location;
    m_Rows.push_back(row);
    if (phase == UITouchPhaseEnded)
    {
        // Cleared after the row has taken its copy of the view.
        m_FingerDown = false;
        m_FingerView = nullptr;
    }
}

void DesktopHost::deliverRows()
{
    // One notification per row, as the system sends them; once a finger
    // began in this refresh, the rest waits for the next one.
    while (!m_Rows.empty() && m_BeganAtTick != m_Host.ticks())
    {
        const TouchRow row = m_Rows.front();
        m_Rows.pop_front();
        if (row.phase == UITouchPhaseBegan)
            m_BeganAtTick = m_Host.ticks();
        m_Host.queueTouches({row});
    }
}

// The on-screen keyboard and the player's key handler are served independently, so Backspace can
// both edit the text and reach the handler.
void DesktopHost::key(int sdlKey, bool pressed, bool repeat)
{
    HostKeyboard& keyboard = HostKeyboard::shared();
    if (pressed && keyboard.isShown())
    {
        // These keys bring no text event, so they are passed on here. Repeats count too: a held
        // Backspace keeps deleting.
        if (sdlKey == SDLK_BACKSPACE)
            keyboard.deleteBackward();
        else if (sdlKey == SDLK_RETURN || sdlKey == SDLK_KP_ENTER)
            keyboard.pressReturn();
    }
    const int code = PlayerKeyCode(sdlKey);
    // The handler gets one press and one release per key; automatic repeats are left out.
    if (code != 0 && !repeat && m_KeyHandler != nullptr)
        m_KeyHandler(code, pressed);
}

void DesktopHost::pumpEvents()
{
    if (!m_VideoReady)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1)
    {
        // The sheet sees each event first; those it returns false for are still handled below. The
        // test is repeated for each event, since one of them may close the sheet.
        if (m_Sheet != nullptr && sheetEvent(event))
            continue;
        switch (event.type)
        {
            case SDL_QUIT:
                m_CloseRequested = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Mouse events that SDL makes up from a touch screen carry this id and are
                // skipped.
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    mouse(event.type == SDL_MOUSEBUTTONDOWN ? UITouchPhaseBegan : UITouchPhaseEnded, event.button.x,
                          event.button.y, event.button.clicks);
                break;
            case SDL_MOUSEMOTION:
                // Only motion with the left button held is a finger moving; a phone has no hover.
                if ((event.motion.state & SDL_BUTTON_LMASK) != 0 && event.motion.which != SDL_TOUCH_MOUSEID)
                    mouse(UITouchPhaseMoved, event.motion.x, event.motion.y, 1);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key(event.key.keysym.sym, event.type == SDL_KEYDOWN, event.key.repeat != 0);
                break;
            case SDL_TEXTINPUT:
                if (HostKeyboard::shared().isShown())
                    HostKeyboard::shared().typeText(event.text.text);
                break;
            default:
                break;
        }
    }
    // At most one picture a refresh, however many events moved the sheet.
    if (m_Sheet != nullptr && m_Sheet->NeedsPaint())
        showSheetPicture();
    // Comes after the whole queue is read, so a cancel queued by a new sheet goes out in the same
    // pump.
    deliverRows();
}

// The choice is told the chosen row, or -1 for none. It may be empty, so it is tested before each
// call.
void DesktopHost::presentSheet(ListSheetContent content, SheetChoice chosen)
{
    if (m_Window == nullptr || m_XDisplay == nullptr)
    {
        // No window to show it in: nobody can choose.
        if (chosen)
            chosen(-1);
        return;
    }
    // A sheet still open is cancelled first, so its caller gets an answer before its choice is
    // replaced.
    if (m_Sheet != nullptr)
        finishSheet(-1);
    // The finger the app saw go down never comes up on it: the sheet took it.
    if (m_FingerDown)
    {
        // Queued behind the finger's earlier rows, so the app gets the cancel after the press it
        // belongs to. Clearing m_FingerDown then makes mouse ignore further moves until a new
        // press.
        TouchRow row;
        row.id = 1;
        row.phase = UITouchPhaseCancelled;
        row.location = row.previousLocation = m_FingerLocation;
        row.timestamp = m_Clock.now();
        row.tapCount = 1;
        row.view = m_FingerView;
        m_Rows.push_back(row);
        m_FingerDown = false;
        m_FingerView = nullptr;
    }
    m_Sheet = std::make_unique<ListSheet>(std::move(content), std::max(1, windowWidth()), std::max(1, windowHeight()));
    m_SheetChoice = std::move(chosen);
    Display* display = static_cast<Display*>(m_XDisplay);
    const PixelRect rect = m_Sheet->SheetRect();
    // No input selected: the pointer's events go on to the frames' window,
    // where SDL takes them, in its coordinates.
    m_SheetWindow = XCreateSimpleWindow(display, m_XWindow, rect.x, rect.y, unsigned(std::max(1, rect.width)),
                                        unsigned(std::max(1, rect.height)), 0, 0, 0);
    XMapRaised(display, m_SheetWindow);
    showSheetPicture();
}

// True means the event stops here. The sheet may already be gone on return, or replaced by one its
// choice opened, so callers must look at m_Sheet afresh.
bool DesktopHost::sheetEvent(const SDL_Event& event)
{
    ListSheet::Outcome outcome = ListSheet::Outcome::StillOpen;
    switch (event.type)
    {
        // A press alone decides nothing; the outcome comes with the release. Other buttons are
        // swallowed, so they do not reach the app behind the sheet.
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                m_Sheet->Press(event.button.x, event.button.y);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                outcome = m_Sheet->Release(event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION:
            if ((event.motion.state & SDL_BUTTON_LMASK) != 0 && event.motion.which != SDL_TOUCH_MOUSEID)
                m_Sheet->Drag(event.motion.x, event.motion.y);
            return true;
        case SDL_MOUSEWHEEL:
            // A flipped wheel reports its steps with the opposite sign; turning them back gives
            // the sheet one direction for both settings.
            m_Sheet->Wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            return true;
        // Every key press is held back from the app, including keys the sheet has no use for.
        case SDL_KEYDOWN:
        {
            ListSheet::Key key;
            if (SheetKey(event.key.keysym.sym, key))
                outcome = m_Sheet->KeyDown(key);
            break;
        }
        case SDL_TEXTINPUT:
            return true;
        // The sheet follows the new window size, and the event still goes on to the app's
        // handling.
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                m_Sheet->Resize(event.window.data1, event.window.data2);
            return false;
        default:
            // Key releases go on to the app: a key held when the sheet came
            // must not stay down there.
            return false;
    }
    if (outcome == ListSheet::Outcome::Chosen)
        finishSheet(m_Sheet->ChosenRow());
    else if (outcome == ListSheet::Outcome::Cancelled)
        finishSheet(-1);
    return true;
}

// Removes the sheet completely before telling the choice, so a sheet presented from inside it
// starts from an empty state.
void DesktopHost::finishSheet(int row)
{
    if (m_SheetWindow != 0)
    {
        Display* display = static_cast<Display*>(m_XDisplay);
        XDestroyWindow(display, m_SheetWindow);
        // Sends the request now; otherwise it could sit in Xlib's buffer and leave the old sheet
        // on screen.
        XFlush(display);
        m_SheetWindow = 0;
    }
    m_Sheet.reset();
    // Taken first: the choice may show the next sheet.
    SheetChoice chosen = std::move(m_SheetChoice);
    // A move alone need not leave the old one empty.
    m_SheetChoice = nullptr;
    if (chosen)
        chosen(row);
}

void DesktopHost::showSheetPicture()
{
    Display* display = static_cast<Display*>(m_XDisplay);
    const FrameImage picture = m_Sheet->Paint();
    const PixelRect rect = m_Sheet->SheetRect();
    // The sheet's window was created with its parent's visual and depth, so the frames' window
    // tells the right pixel format.
    XWindowAttributes attributes;
    if (picture.width <= 0 || picture.height <= 0 || XGetWindowAttributes(display, m_XWindow, &attributes) == 0)
        return;
    // The window gets exactly the picture's size, since a background larger or smaller than its
    // window would be tiled or cut.
    XMoveResizeWindow(display, m_SheetWindow, rect.x, rect.y, unsigned(picture.width), unsigned(picture.height));
    std::vector<char> pixels;
    XImage* image = MakeXImage(display, attributes, picture, pixels);
    if (image == nullptr)
        return;
    // The picture is the window's background: the server itself draws it
    // again whenever the window is uncovered.
    const Pixmap pixmap = XCreatePixmap(display, m_SheetWindow, unsigned(picture.width), unsigned(picture.height),
                                        unsigned(attributes.depth));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, unsigned(picture.width), unsigned(picture.height));
    XFreeGC(display, gc);
    // The bytes belong to the vector; XDestroyImage would otherwise free them as well.
    image->data = nullptr;
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(display, m_SheetWindow, pixmap);
    // The server keeps the background for as long as the window uses it, so our handle can go at
    // once.
    XFreePixmap(display, pixmap);
    // A new background is not shown by itself; clearing the window paints it.
    XClearWindow(display, m_SheetWindow);
    XFlush(display);
    ++m_SheetPictures;
}

// With no event to fill in, SDL leaves the event in the queue for pumpEvents. False means a
// timeout, an error or no video yet.
bool DesktopHost::waitForEvents(int timeoutMs)
{
    return m_VideoReady && SDL_WaitEventTimeout(nullptr, timeoutMs) == 1;
}

// False only if the launch fails. A frame count of 0 or less runs until the window is closed or
// the host asks to stop.
bool DesktopHost::run(const std::string& delegateClassName, int frameCount)
{
    if (!m_Host.launch(delegateClassName))
        return false;
    m_Host.becomeActive();
    // As the headless run: with a frame count, a link that never fires must
    // not hold the run forever.
    constexpr long kRefreshesPerFrameLimit = 60;
    // For 10 frames this allows 10 * 60 + 60 = 660 refreshes; the extra 60 leave time for starting
    // up.
    const long tickLimit = frameCount > 0 ? long(frameCount) * kRefreshesPerFrameLimit + kRefreshesPerFrameLimit : -1;
    m_FramesRun = 0;
    for (long refresh = 0; !m_CloseRequested && !m_Host.stopRequested(); ++refresh)
    {
        if (frameCount > 0 && (m_FramesRun >= frameCount || refresh >= tickLimit))
            break;
        pumpEvents();
        // A close request found in this pump ends the run without another tick.
        if (m_CloseRequested)
            break;
        // A tick may add no frame, so frames and refreshes are counted apart.
        m_FramesRun += m_Host.tick();
    }
    // A host that asked to stop is not told to resign; both ways end in terminate.
    if (!m_Host.stopRequested())
        m_Host.resignActive();
    m_Host.terminate();
    return true;
}
