#pragma once
// The shape of the device's GL context objects, standing on EGL's surfaceless
// platform: a context for OpenGL ES 2 or 3 (or a desktop core 4.5 context for
// the desktop-level paths), sharegroups whose contexts share GL objects, and
// one current context per thread.
//
// There is no window: framebuffer 0 is undefined, so whoever draws to the
// screen renders into a framebuffer it owns (see ShellGL.h). Contexts are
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
    const std::shared_ptr<EAGLSharegroup>& Sharegroup() const { return m_Sharegroup; }

    // Makes the context current on the calling thread (null releases the
    // thread's context). False when EGL refuses.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* CurrentContext();

private:
    EAGLContext() = default;

    EAGLRenderingAPI m_API = kEAGLRenderingAPIOpenGLES3;
    std::shared_ptr<EAGLSharegroup> m_Sharegroup;
    void* m_Context = nullptr;  // EGLContext
};

// The context platform's own lookup of GL functions by name. It answers a stub
// for any name at all, so callers ask only for names they know exist.
void* EAGLGetProcAddress(const char* name);
