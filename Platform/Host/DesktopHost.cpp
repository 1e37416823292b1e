#include "Platform/Host/DesktopHost.h"

#include "Platform/GLES/EAGLContext.h"
#include "Platform/GLES/ShellGL.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Host/UITextInput.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// The player's codes of the keys outside ASCII (SDL's ASCII keys are the
// player's codes already).
struct KeyPair
{
    SDL_Keycode sdl;
    int code;
};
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
    static Display* connection = [] {
        XInitThreads();
        return XOpenDisplay(nullptr);
    }();
    return connection;
}
} // namespace

DesktopHost::DesktopHost(HostClock& clock, int refreshRate) : m_Host(clock, refreshRate), m_Clock(clock)
{
}

DesktopHost::~DesktopHost()
{
    if (m_Window != nullptr)
    {
        SetShellWindow(0);
        SDL_DestroyWindow(m_Window);
    }
    if (m_VideoReady)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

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
    if (visual != "0")
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual.c_str());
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
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (width > usable.w || height > usable.h))
    {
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
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(m_Window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    {
        m_Error = "the window is not an X window";
        return false;
    }
    if (!SetShellWindow(info.info.x11.window))
    {
        m_Error = "the GL layer refuses the window";
        return false;
    }
    SDL_StartTextInput();
    return true;
}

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

void DesktopHost::mouse(int phase, int x, int y, int clicks)
{
    if (phase == UITouchPhaseBegan && m_FingerDown)
        return;
    if (phase != UITouchPhaseBegan && !m_FingerDown)
        return;
    // Window pixels to the screen's points: the window may have been
    // scaled to fit the desktop or resized.
    const CGRect screen = UIScreen::mainScreen().bounds();
    const int width = std::max(1, windowWidth());
    const int height = std::max(1, windowHeight());
    const CGPoint point{(x + 0.5) * screen.size.width / width, (y + 0.5) * screen.size.height / height};
    if (phase == UITouchPhaseBegan)
    {
        UIWindow* window = UIWindow::keyWindow();
        m_FingerView = window != nullptr ? window->hitTest(point) : nullptr;
        if (m_FingerView == nullptr)
            return;
        m_FingerDown = true;
    }
    TouchRow row;
    row.id = 1;
    row.phase = phase;
    row.location = m_FingerView->convertRectFromWindow(CGRect{point, {}}).origin;
    row.previousLocation = phase == UITouchPhaseBegan ? row.location : m_FingerLocation;
    row.timestamp = m_Clock.now();
    row.tapCount = std::max(1, clicks);
    row.view = m_FingerView;
    m_FingerLocation = row.location;
    m_Rows.push_back(row);
    if (phase == UITouchPhaseEnded)
    {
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

void DesktopHost::key(int sdlKey, bool pressed, bool repeat)
{
    HostKeyboard& keyboard = HostKeyboard::shared();
    if (pressed && keyboard.isShown())
    {
        if (sdlKey == SDLK_BACKSPACE)
            keyboard.deleteBackward();
        else if (sdlKey == SDLK_RETURN || sdlKey == SDLK_KP_ENTER)
            keyboard.pressReturn();
    }
    const int code = PlayerKeyCode(sdlKey);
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
        switch (event.type)
        {
            case SDL_QUIT:
                m_CloseRequested = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    mouse(event.type == SDL_MOUSEBUTTONDOWN ? UITouchPhaseBegan : UITouchPhaseEnded, event.button.x,
                          event.button.y, event.button.clicks);
                break;
            case SDL_MOUSEMOTION:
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
    deliverRows();
}

bool DesktopHost::waitForEvents(int timeoutMs)
{
    return m_VideoReady && SDL_WaitEventTimeout(nullptr, timeoutMs) == 1;
}

bool DesktopHost::run(const std::string& delegateClassName, int frameCount)
{
    if (!m_Host.launch(delegateClassName))
        return false;
    m_Host.becomeActive();
    // As the headless run: with a frame count, a link that never fires must
    // not hold the run forever.
    constexpr long kRefreshesPerFrameLimit = 60;
    const long tickLimit = frameCount > 0 ? long(frameCount) * kRefreshesPerFrameLimit + kRefreshesPerFrameLimit : -1;
    m_FramesRun = 0;
    for (long refresh = 0; !m_CloseRequested && !m_Host.stopRequested(); ++refresh)
    {
        if (frameCount > 0 && (m_FramesRun >= frameCount || refresh >= tickLimit))
            break;
        pumpEvents();
        if (m_CloseRequested)
            break;
        m_FramesRun += m_Host.tick();
    }
    if (!m_Host.stopRequested())
        m_Host.resignActive();
    m_Host.terminate();
    return true;
}
