/*
 * Makes GL contexts on one process-wide EGL display and tracks which of them is current on each
 * thread. The display is settled on first use, on X11 if that was requested and works, else
 * surfaceless, so an X display has to be named before anything else here runs. Create picks a
 * config and joins the new context to a sharegroup; SetCurrentContext then binds it together with
 * its window surface, if it has one. AttachWindow swaps that surface, and SwapWindowBuffers shows
 * what was drawn into it.
 */
#include "Platform/GLES/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <mutex>

namespace
{
// Follows EGL's own current context for this thread. Only SetCurrentContext writes it, and only
// after EGL has agreed, so a refused switch leaves the old value standing.
thread_local EAGLContext* tCurrent = nullptr;

// Filled in once by GetDisplay, apart from visualID, which EAGLWindowVisualID looks up later;
// there 0 means not known yet. x11 is true only when ready is true as well.
struct Display
{
    EGLDisplay display = EGL_NO_DISPLAY;
    bool ready = false;
    bool x11 = false;
    EGLint visualID = 0;
};

// The X display asked for before the first context; read once, when the
// process's display is made.
std::atomic<void*> s_RequestedX11Display{nullptr};

bool Initialise(EGLDisplay candidate)
{
    EGLint major = 0, minor = 0;
    return candidate != EGL_NO_DISPLAY && eglInitialize(candidate, &major, &minor) == EGL_TRUE;
}

// One display for the process, initialised once and kept until exit: the
// driver's threads and caches live as long as it does. A desktop run asks
// for its X display first; should EGL refuse it, the run still draws,
// without a window.
Display& GetDisplay()
{
    static Display display;
    static std::once_flag once;
    std::call_once(once, [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // Asked without a display, this lists the client extensions. An EGL that has none answers
        // null, and the display then stays not ready, so Create returns null.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!getPlatformDisplay || !clientExtensions)
            return;
        if (void* x11 = s_RequestedX11Display.load())
        {
            display.display = getPlatformDisplay(EGL_PLATFORM_X11_KHR, x11, nullptr);
            // Both flags take the one result: a refused X display leaves x11 false, and the
            // surfaceless attempt below decides ready alone.
            display.x11 = display.ready = Initialise(display.display);
            if (display.ready)
                return;
        }
        display.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        display.ready = Initialise(display.display);
    });
    return display;
}

// The sizes are minimums and EGL sorts the matches, so the first one is taken. On X11 the config
// has to support windows too, because AttachWindow later makes a surface from the same config.
// Null means nothing matched.
EGLConfig ChooseConfig(const Display& display, EGLint renderableType)
{
    // The platform's first config is 16-bit colour without depth: ask for
    // what the device expects of its screen explicitly.
    const EGLint attributes[] = {
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_RENDERABLE_TYPE, renderableType,
        EGL_SURFACE_TYPE, display.x11 ? EGL_PBUFFER_BIT | EGL_WINDOW_BIT : EGL_PBUFFER_BIT, EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display.display, attributes, &config, 1, &count) != EGL_TRUE || count < 1)
        return nullptr;
    return config;
}
}  // namespace

std::unique_ptr<EAGLContext> EAGLContext::Create(EAGLRenderingAPI api, std::shared_ptr<EAGLSharegroup> sharegroup)
{
    Display& display = GetDisplay();
    if (!display.ready)
        return nullptr;
    const bool desktop = api == kEAGLRenderingAPIDesktopCore;
    // eglCreateContext makes a context for the API bound on this thread, so the choice between
    // desktop GL and ES has to come first.
    if (eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API) != EGL_TRUE)
        return nullptr;
    const EGLint renderable = desktop ? EGL_OPENGL_BIT : (api == kEAGLRenderingAPIOpenGLES2 ? EGL_OPENGL_ES2_BIT
                                                                                             : EGL_OPENGL_ES3_BIT);
    EGLConfig config = ChooseConfig(display, renderable);
    if (!config)
        return nullptr;

    EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, api == kEAGLRenderingAPIOpenGLES2 ? 2 : 3, EGL_NONE};
    EGLint desktopAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    if (!sharegroup)
        sharegroup = std::make_shared<EAGLSharegroup>();
    // Sharing is transitive in EGL, so naming one living member joins the whole group. An empty
    // group starts with an unshared context.
    EGLContext shareWith = sharegroup->m_Contexts.empty() ? EGL_NO_CONTEXT : EGLContext(sharegroup->m_Contexts[0]);
    EGLContext context = eglCreateContext(display.display, config, shareWith,
                                          desktop ? desktopAttributes : esAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;

    std::unique_ptr<EAGLContext> result(new EAGLContext());
    result->m_API = api;
    result->m_Context = context;
    result->m_Config = config;
    // The group lists a context only once it exists, so a failed creation leaves the group as it
    // was.
    sharegroup->m_Contexts.push_back(context);
    result->m_Sharegroup = std::move(sharegroup);
    return result;
}

// A context current on this thread is released first; EGL would otherwise put off destroying it
// and its surface, and tCurrent would be left pointing at a dead object.
EAGLContext::~EAGLContext()
{
    Display& display = GetDisplay();
    if (tCurrent == this)
        SetCurrentContext(nullptr);
    if (m_Surface)
        eglDestroySurface(display.display, EGLSurface(m_Surface));
    eglDestroyContext(display.display, EGLContext(m_Context));
    // EGL keeps the shared objects alive with the other members; the next
    // context of the group shares with one of them.
    std::erase(m_Sharegroup->m_Contexts, m_Context);
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    Display& display = GetDisplay();
    // Without a display no context can exist, so releasing counts as done and anything else fails.
    if (!display.ready)
        return context == nullptr;
    if (context)
        eglBindAPI(context->m_API == kEAGLRenderingAPIDesktopCore ? EGL_OPENGL_API : EGL_OPENGL_ES_API);
    const EGLContext egl = context ? EGLContext(context->m_Context) : EGL_NO_CONTEXT;
    // The surface is looked up at each call, so a window attached while the context was not
    // current takes effect the next time it is made current.
    const EGLSurface surface = context && context->m_Surface ? EGLSurface(context->m_Surface) : EGL_NO_SURFACE;
    if (eglMakeCurrent(display.display, surface, surface, egl) != EGL_TRUE)
        return false;
    tCurrent = context;
    return true;
}

EAGLContext* EAGLContext::CurrentContext()
{
    return tCurrent;
}

// The new surface is made before the old one is touched, so a window EGL refuses leaves the
// previous one attached. Without an X display only detaching, which has nothing to do, succeeds.
bool EAGLContext::AttachWindow(unsigned long x11Window)
{
    Display& display = GetDisplay();
    if (!display.ready || !display.x11)
        return x11Window == 0;
    const bool current = tCurrent == this;
    EGLSurface created = EGL_NO_SURFACE;
    if (x11Window != 0)
    {
        created = eglCreateWindowSurface(display.display, EGLConfig(m_Config), EGLNativeWindowType(x11Window), nullptr);
        if (created == EGL_NO_SURFACE)
            return false;
    }
    // The old surface is unbound before it goes, so the context never
    // holds a destroyed drawable.
    if (current)
        eglMakeCurrent(display.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGLContext(m_Context));
    if (m_Surface)
        eglDestroySurface(display.display, EGLSurface(m_Surface));
    m_Surface = created == EGL_NO_SURFACE ? nullptr : created;
    // A context that was current is bound again, now with the new surface or none; any other
    // context waits for its next SetCurrentContext.
    return !current || SetCurrentContext(this);
}

bool EAGLContext::WindowSize(int& width, int& height) const
{
    if (!m_Surface)
        return false;
    Display& display = GetDisplay();
    EGLint w = 0, h = 0;
    if (eglQuerySurface(display.display, EGLSurface(m_Surface), EGL_WIDTH, &w) != EGL_TRUE ||
        eglQuerySurface(display.display, EGLSurface(m_Surface), EGL_HEIGHT, &h) != EGL_TRUE)
        return false;
    // Written only after both queries succeed, so a failure leaves the caller's values alone.
    width = w;
    height = h;
    return true;
}

bool EAGLContext::SwapWindowBuffers()
{
    return m_Surface && tCurrent == this &&
           eglSwapBuffers(GetDisplay().display, EGLSurface(m_Surface)) == EGL_TRUE;
}

bool EAGLUseX11Display(void* x11Display)
{
    if (x11Display == nullptr)
        return false;
    void* expected = nullptr;
    // The first display asked for wins. Naming the same one again still succeeds, while a second,
    // different one leaves the request alone and gets false from the comparison below.
    s_RequestedX11Display.compare_exchange_strong(expected, x11Display);
    // Settles the display now, so the answer tells whether X11 is really in use.
    Display& display = GetDisplay();
    return display.ready && display.x11 && s_RequestedX11Display.load() == x11Display;
}

unsigned long EAGLWindowVisualID()
{
    Display& display = GetDisplay();
    if (!display.ready || !display.x11)
        return 0;
    if (display.visualID == 0)
    {
        // The config every ES 3 context of the process is made with.
        EGLConfig config = ChooseConfig(display, EGL_OPENGL_ES3_BIT);
        if (config)
            eglGetConfigAttrib(display.display, config, EGL_NATIVE_VISUAL_ID, &display.visualID);
    }
    return (unsigned long)display.visualID;
}

void* EAGLGetProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
