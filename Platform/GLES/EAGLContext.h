#pragma once
// The shape of the device's GL context objects, standing on EGL's surfaceless
// platform: a context for OpenGL ES 2 or 3 (or a desktop core 4.5 context for
// the desktop-level paths), sharegroups whose contexts share GL objects, and
// one current context per thread.
//
// Without a window framebuffer 0 is undefined, so whoever draws to the
// screen renders into a framebuffer it owns (see ShellGL.h). A desktop run
// moves every context onto an X display instead (EAGLUseX11Display), and the
// context that presents gets that display's window as its drawable. Contexts are
// created and destroyed on any thread; a context is current on at most one
// thread at a time (the caller's duty, as with the device's own contexts).

#include <memory>
#include <vector>

enum EAGLRenderingAPI
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
    // Not a device API: a desktop core 4.5 context.
    kEAGLRenderingAPIDesktopCore = 45,
};

class CAEAGLLayer;

// Contexts created with one sharegroup share their GL objects.
class EAGLSharegroup
{
public:
    EAGLSharegroup() = default;
    EAGLSharegroup(const EAGLSharegroup&) = delete;
    EAGLSharegroup& operator=(const EAGLSharegroup&) = delete;

private:
    friend class EAGLContext;
    std::vector<void*> m_Contexts;  // EGL contexts of the group; a new one shares with the first
};

class EAGLContext
{
public:
    // Null when EGL, the surfaceless platform or the API is not available.
    static std::unique_ptr<EAGLContext> Create(EAGLRenderingAPI api,
                                               std::shared_ptr<EAGLSharegroup> sharegroup = nullptr);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    EAGLRenderingAPI API() const { return m_API; }

    // renderbufferStorage:fromDrawable: the renderbuffer bound to target
    // (GL_RENDERBUFFER) gets RGBA8 storage of the layer's pixel size; nil
    // releases it. presentRenderbuffer: shows the bound renderbuffer. Both
    // on this context while it is current; false otherwise or when GL
    // refuses.
    bool renderbufferStorage(unsigned target, const CAEAGLLayer* drawable);
    bool presentRenderbuffer(unsigned target);
    const std::shared_ptr<EAGLSharegroup>& Sharegroup() const { return m_Sharegroup; }

    // Makes the context current on the calling thread (null releases the
    // thread's context). False when EGL refuses.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* CurrentContext();

    // Not a device call: the X window (of the display given to
    // EAGLUseX11Display) becomes this context's drawable, bound whenever the
    // context is made current; 0 detaches it. False when there is no X
    // display or EGL refuses the window. Call while no other thread has the
    // context current.
    bool AttachWindow(unsigned long x11Window);
    bool HasWindow() const { return m_Surface != nullptr; }
    // The window's size in pixels; false without a window.
    bool WindowSize(int& width, int& height) const;
    // Shows what was drawn into the window's framebuffer 0; the context must
    // be current on the calling thread.
    bool SwapWindowBuffers();

private:
    EAGLContext() = default;

    EAGLRenderingAPI m_API = kEAGLRenderingAPIOpenGLES3;
    std::shared_ptr<EAGLSharegroup> m_Sharegroup;
    void* m_Context = nullptr;  // EGLContext
    void* m_Config = nullptr;   // EGLConfig, for the window's surface
    void* m_Surface = nullptr;  // EGLSurface of the attached window, or null
};

// Not a device call: contexts are made on this X display (an Xlib Display*
// that the caller keeps open until exit) instead of the surfaceless
// platform, so that a window can show them. Only before the first context
// is made; false when that has happened or EGL cannot use the display, and
// the surfaceless platform stays.
bool EAGLUseX11Display(void* x11Display);
// The X visual a window needs for the contexts' config; 0 before
// EAGLUseX11Display succeeded.
unsigned long EAGLWindowVisualID();

// The context platform's own lookup of GL functions by name. It answers a stub
// for any name at all, so callers ask only for names they know exist.
void* EAGLGetProcAddress(const char* name);
