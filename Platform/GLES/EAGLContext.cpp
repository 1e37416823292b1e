#include "Platform/GLES/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

namespace
{
thread_local EAGLContext* tCurrent = nullptr;

struct Display
{
    EGLDisplay display = EGL_NO_DISPLAY;
    bool ready = false;
};

// One display for the process, initialised once and kept until exit: the
// driver's threads and caches live as long as it does.
Display& GetDisplay()
{
    static Display display;
    static std::once_flag once;
    std::call_once(once, [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!getPlatformDisplay || !clientExtensions)
            return;
        display.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display.display == EGL_NO_DISPLAY)
            return;
        EGLint major = 0, minor = 0;
        display.ready = eglInitialize(display.display, &major, &minor) == EGL_TRUE;
    });
    return display;
}

EGLConfig ChooseConfig(EGLDisplay display, EGLint renderableType)
{
    // The platform's first config is 16-bit colour without depth: ask for
    // what the device expects of its screen explicitly.
    const EGLint attributes[] = {
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_RENDERABLE_TYPE, renderableType,
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &count) != EGL_TRUE || count < 1)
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
    if (eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API) != EGL_TRUE)
        return nullptr;
    const EGLint renderable = desktop ? EGL_OPENGL_BIT : (api == kEAGLRenderingAPIOpenGLES2 ? EGL_OPENGL_ES2_BIT
                                                                                             : EGL_OPENGL_ES3_BIT);
    EGLConfig config = ChooseConfig(display.display, renderable);
    if (!config)
        return nullptr;

    EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, api == kEAGLRenderingAPIOpenGLES2 ? 2 : 3, EGL_NONE};
    EGLint desktopAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    if (!sharegroup)
        sharegroup = std::make_shared<EAGLSharegroup>();
    EGLContext shareWith = sharegroup->m_Contexts.empty() ? EGL_NO_CONTEXT : EGLContext(sharegroup->m_Contexts[0]);
    EGLContext context = eglCreateContext(display.display, config, shareWith,
                                          desktop ? desktopAttributes : esAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;

    std::unique_ptr<EAGLContext> result(new EAGLContext());
    result->m_API = api;
    result->m_Context = context;
    sharegroup->m_Contexts.push_back(context);
    result->m_Sharegroup = std::move(sharegroup);
    return result;
}

EAGLContext::~EAGLContext()
{
    Display& display = GetDisplay();
    if (tCurrent == this)
        SetCurrentContext(nullptr);
    eglDestroyContext(display.display, EGLContext(m_Context));
    // EGL keeps the shared objects alive with the other members; the next
    // context of the group shares with one of them.
    std::erase(m_Sharegroup->m_Contexts, m_Context);
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    Display& display = GetDisplay();
    if (!display.ready)
        return context == nullptr;
    if (context)
        eglBindAPI(context->m_API == kEAGLRenderingAPIDesktopCore ? EGL_OPENGL_API : EGL_OPENGL_ES_API);
    const EGLContext egl = context ? EGLContext(context->m_Context) : EGL_NO_CONTEXT;
    if (eglMakeCurrent(display.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl) != EGL_TRUE)
        return false;
    tCurrent = context;
    return true;
}

EAGLContext* EAGLContext::CurrentContext()
{
    return tCurrent;
}

void* EAGLGetProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
