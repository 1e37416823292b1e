/*
 * Keeps the shell's main GL context and its screen, and delivers finished frames to the frame sink
 * and an attached window. The context is either created here, with an offscreen back buffer that
 * stands in for the screen, or borrowed through a bridge, whose owner names the framebuffer to
 * use. All functions share one Shell record. Size, sink, window and bridge may be set before the
 * context exists; CreateMasterGraphicsContext picks them up. Presenting then reads the frame back
 * for the sink before it is blitted into the window, and ReleaseShellGLResources returns to the
 * state without a context.
 */
#include "Platform/GLES/ShellGL.h"

#include "Runtime/GfxDevice/opengles/ProcAddressGLES.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <mutex>

namespace
{
struct Shell
{
    // The main context: owned, or the shell's own when a bridge gave it.
    std::unique_ptr<EAGLContext> owned;
    // The main context in either case, null while there is none. It equals owned.get() when the
    // context was created here; when bridged is true, owned stays empty and the context must not
    // be destroyed here.
    EAGLContext* context = nullptr;
    ShellContextBridge bridge = nullptr;
    bool bridged = false;
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthStencilBuffer = 0;
    int width = 640;
    int height = 480;
    FrameSink* sink = nullptr;
    unsigned long window = 0;
};

Shell& GetShell()
{
    static Shell shell;
    return shell;
}

// Needs the main context current. The new framebuffer is left bound, so drawing lands in it
// straight away.
void CreateBackBuffer(Shell& shell)
{
    glGenFramebuffers(1, &shell.framebuffer);
    glGenRenderbuffers(1, &shell.colorBuffer);
    glGenRenderbuffers(1, &shell.depthStencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, shell.colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, shell.width, shell.height);
    glBindRenderbuffer(GL_RENDERBUFFER, shell.depthStencilBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, shell.width, shell.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, shell.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, shell.colorBuffer);
    // One packed renderbuffer serves both depth and stencil, so it is attached at both points.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, shell.depthStencilBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, shell.depthStencilBuffer);
    // A context's first viewport comes from its EGL drawable, not from this framebuffer, so it is
    // set by hand.
    glViewport(0, 0, shell.width, shell.height);
}

// The back buffer into the window's framebuffer 0, then shown. The device
// keeps its own record of bindings and the scissor test, so each is put back
// as it was.
void ShowInWindow(Shell& shell, GLuint source, int sourceWidth, int sourceHeight)
{
    int width = 0, height = 0;
    if (!shell.context->WindowSize(width, height) || width <= 0 || height <= 0)
        return;
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor test also clips blits, so a rectangle left over from drawing would cut the
    // picture shown.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Equal sizes copy pixel for pixel; otherwise the picture is stretched over the whole window
    // with smoothing, as when 640 x 480 goes into 1280 x 960.
    const bool sameSize = width == sourceWidth && height == sourceHeight;
    glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    shell.context->SwapWindowBuffers();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

// Rows of the framebuffer bound for reading, top row first.
FrameImage ReadBoundFramebuffer(int width, int height)
{
    FrameImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    // Rows must be packed without padding, since the copy below steps by exactly width * 4 bytes.
    // An alignment of 8 would pad the 12-byte rows of a 3-pixel-wide frame to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> bottomUp(image.rgba.size());
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const std::size_t row = std::size_t(width) * 4;
    // GL hands out the bottom row first: at height 480, output row 0 is copied from row 479.
    for (int y = 0; y < height; ++y)
        std::memcpy(&image.rgba[std::size_t(y) * row], &bottomUp[std::size_t(height - 1 - y) * row], row);
    return image;
}

// Needs the context that made the objects to be current. GL ignores the name 0 when deleting, so
// renderbuffers that were never made do no harm.
void DestroyBackBuffer(Shell& shell)
{
    if (shell.framebuffer)
        glDeleteFramebuffers(1, &shell.framebuffer);
    GLuint buffers[2] = {shell.colorBuffer, shell.depthStencilBuffer};
    glDeleteRenderbuffers(2, buffers);
    shell.framebuffer = shell.colorBuffer = shell.depthStencilBuffer = 0;
}
}  // namespace

// CreateBackBuffer reads this size when it allocates, so a call before the context exists decides
// the storage. Sizes below 1 become 1.
void SetShellScreenSize(int width, int height)
{
    GetShell().width = width > 0 ? width : 1;
    GetShell().height = height > 0 ? height : 1;
}

void SetShellFrameSink(FrameSink* sink)
{
    GetShell().sink = sink;
}

// Without a context the window is only noted, and true is returned; CreateMasterGraphicsContext
// attaches it later. 0 detaches.
bool SetShellWindow(unsigned long x11Window)
{
    Shell& shell = GetShell();
    shell.window = x11Window;
    return shell.context == nullptr || shell.context->AttachWindow(x11Window);
}

// Creates or borrows the context on the first call; later calls only make it current again. A
// bridge takes precedence, and api is then not looked at. Windows are attached before the context
// is made current, so that binding it already includes the window's surface.
bool CreateMasterGraphicsContext(int api)
{
    Shell& shell = GetShell();
    if (shell.context == nullptr && shell.bridge != nullptr)
    {
        // The shell's displays own the screen: no back buffer of our own.
        shell.context = shell.bridge();
        if (shell.context == nullptr)
            return false;
        shell.bridged = true;
        SetGLExtensionProcLookup(&EAGLGetProcAddress);
        if (shell.window != 0)
            shell.context->AttachWindow(shell.window);
    }
    if (shell.context == nullptr)
    {
        // 2 gives ES 2 and 45 desktop core; any other number, such as 0 or 3, gives ES 3.
        const EAGLRenderingAPI which = api == 2 ? kEAGLRenderingAPIOpenGLES2
                                                : (api == kEAGLRenderingAPIDesktopCore ? kEAGLRenderingAPIDesktopCore
                                                                                       : kEAGLRenderingAPIOpenGLES3);
        shell.owned = EAGLContext::Create(which);
        if (!shell.owned)
            return false;
        shell.context = shell.owned.get();
        SetGLExtensionProcLookup(&EAGLGetProcAddress);
        // A window the context refuses leaves a run that still draws.
        if (shell.window != 0)
            shell.context->AttachWindow(shell.window);
        if (!EAGLContext::SetCurrentContext(shell.context))
        {
            // Both are cleared so that the next call starts afresh instead of finding a context
            // that has no back buffer.
            shell.owned.reset();
            shell.context = nullptr;
            return false;
        }
        CreateBackBuffer(shell);
    }
    return EAGLContext::SetCurrentContext(shell.context);
}

bool MakeMasterContextCurrent()
{
    Shell& shell = GetShell();
    // The first use creates the context, as ES 3 unless a bridge supplies one.
    if (shell.context == nullptr)
        return CreateMasterGraphicsContext(3);
    EAGLContext::SetCurrentContext(shell.context);
    return true;
}

// Works through the current context, so the main one has to be current. The read binding is put
// back afterwards, which lets this be called between draws.
FrameImage ReadShellBackBuffer()
{
    Shell& shell = GetShell();
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, shell.framebuffer);
    FrameImage image = ReadBoundFramebuffer(shell.width, shell.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    return image;
}

void PresentFrameToScreen()
{
    Shell& shell = GetShell();
    // Bridged, the displays' layers present what they show.
    if (shell.context == nullptr || shell.bridged)
        return;
    // The sink first: once the window shows a frame, the sink has it too.
    if (shell.sink)
        shell.sink->OnFrame(ReadShellBackBuffer());
    if (shell.context->HasWindow())
        ShowInWindow(shell, shell.framebuffer, shell.width, shell.height);
}

void PresentRenderbufferToScreen(unsigned renderbuffer, int width, int height)
{
    Shell& shell = GetShell();
    // Only the main context has the screen; other displays have none here.
    if (shell.context == nullptr || EAGLContext::CurrentContext() != shell.context || width <= 0 || height <= 0)
        return;
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    // A renderbuffer can be read or blitted only as part of a framebuffer, so a temporary one
    // wraps it for this call.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    if (shell.sink)
        shell.sink->OnFrame(ReadBoundFramebuffer(width, height));
    if (shell.context->HasWindow())
        ShowInWindow(shell, framebuffer, width, height);
    // The earlier binding returns before the delete, because deleting a bound framebuffer would
    // reset the binding to 0.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
}

// Takes pixels already in memory, so it needs no GL context and never reaches the window. The lock
// lets several threads call it, one image at a time.
void PresentImageToScreen(const FrameImage& image)
{
    // Allocated and never freed, so a thread still presenting while the process exits finds the
    // lock intact.
    static std::mutex* s_SinkLock = new std::mutex;
    const std::lock_guard<std::mutex> lock(*s_SinkLock);
    if (FrameSink* sink = GetShell().sink)
        sink->OnFrame(image);
}

bool CheckContextState(bool& recreated)
{
    recreated = false;
    return true;
}

void ReleaseShellGLResources()
{
    Shell& shell = GetShell();
    if (shell.context == nullptr)
        return;
    if (shell.bridged)
    {
        // The context belongs to the shell's display.
        EAGLContext::SetCurrentContext(nullptr);
        // Only the references are dropped: the framebuffer was named by the bridge's side and is
        // not deleted here. The bridge itself stays set, so the next CreateMasterGraphicsContext
        // asks it again.
        shell.context = nullptr;
        shell.bridged = false;
        shell.framebuffer = 0;
        return;
    }
    // GL objects can be deleted only through a current context, so it is bound for the clean-up
    // and released before it is destroyed.
    EAGLContext::SetCurrentContext(shell.context);
    DestroyBackBuffer(shell);
    EAGLContext::SetCurrentContext(nullptr);
    shell.context = nullptr;
    shell.owned.reset();
}

void SetShellContextBridge(ShellContextBridge bridge)
{
    GetShell().bridge = bridge;
}

void SetShellBackBufferFramebuffer(unsigned framebuffer, int width, int height)
{
    Shell& shell = GetShell();
    // Ignored for a context created here, whose own framebuffer name would otherwise be
    // overwritten and never deleted.
    if (!shell.bridged)
        return;
    shell.framebuffer = framebuffer;
    SetShellScreenSize(width, height);
}

EAGLContext* GetCurrentNativeContext()
{
    return EAGLContext::CurrentContext();
}

// 0 until a back buffer is made or, when bridged, until SetShellBackBufferFramebuffer names one.
unsigned GetShellBackBufferFramebuffer()
{
    return GetShell().framebuffer;
}

int GetShellScreenWidth()
{
    return GetShell().width;
}

int GetShellScreenHeight()
{
    return GetShell().height;
}
