/*
 * Builds, presents and tears down the OpenGL ES objects behind a display surface. The engine draws
 * into a multisampled framebuffer if there is one, else into a target texture, else straight into
 * the system framebuffer whose storage comes from the layer. PreparePresentGLES moves the picture
 * along that chain to the system renderbuffer, and PresentGLES then shows it. The create functions
 * depend on order: system surface, rendering surface, depth buffer, engine buffers. Functions that
 * touch GL objects make the surface's own context current for their duration through
 * ContextSwitcher, and the table near the top exposes them to the display code.
 */
#include "Classes/Orvan/DisplaySurfaceGLES.h"

#include "Classes/Orvan/TextureCache.h"
#include "Classes/OrvanAppController.h"
#include "Classes/ShellFlags.h"
#include "Platform/GLES/CAEAGLLayer.h"
#include "Platform/GLES/EAGLContext.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"

#include <GLES3/gl3.h>

#include <cstdio>

namespace
{
constexpr GLenum kRGBA8 = 0x8058;             // GL_RGBA8_OES
constexpr GLenum kDepth24Stencil8 = 0x88F0;   // GL_DEPTH24_STENCIL8_OES
constexpr GLenum kDepthComponent24 = 0x81A6;  // GL_DEPTH_COMPONENT24_OES
// Selectors for BindFramebufferGLES, not GL enums; the gl calls themselves need
// GL_DRAW_FRAMEBUFFER or GL_READ_FRAMEBUFFER.
constexpr int kDrawFramebuffer = 0;
constexpr int kReadFramebuffer = 1;

// The OpenGL ES 2 extension entry points, looked up only once their
// extension is known to be there.
using DiscardFramebufferFunction = void (*)(GLenum target, GLsizei count, const GLenum* attachments);
using StorageMultisampleFunction = void (*)(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                            GLsizei height);
using ResolveMultisampleFunction = void (*)(void);

// The lookup runs once and its result is kept, even a null one, so the first call must come when
// the entry point can already be found.
DiscardFramebufferFunction DiscardFramebufferEXT()
{
    static auto function = reinterpret_cast<DiscardFramebufferFunction>(EAGLGetProcAddress("glDiscardFramebufferEXT"));
    return function;
}

StorageMultisampleFunction RenderbufferStorageMultisampleAPPLE()
{
    static auto function =
        reinterpret_cast<StorageMultisampleFunction>(EAGLGetProcAddress("glRenderbufferStorageMultisampleAPPLE"));
    return function;
}

ResolveMultisampleFunction ResolveMultisampleFramebufferAPPLE()
{
    static auto function =
        reinterpret_cast<ResolveMultisampleFunction>(EAGLGetProcAddress("glResolveMultisampleFramebufferAPPLE"));
    return function;
}

// A macro rather than a function, so that the file and line printed are those of the place that
// checks.
#define ORVAN_CHECK_GLES() CheckGLESError(__FILE__, __LINE__)

// Valid because initRendering allocates the larger OpenGL ES record for any API other than Metal.
OrvanDisplaySurfaceGLES* GLES(OrvanDisplaySurfaceBase* surface)
{
    return static_cast<OrvanDisplaySurfaceGLES*>(surface);
}

// The context's version wins over the record's, because a context shared with the engine's takes
// the engine's version whatever the record asked for.
int ContextAPI(const OrvanDisplaySurfaceGLES* surface)
{
    return surface->context != nullptr ? int(surface->context->API()) : surface->api;
}

// Counts of 0 and 1 both mean a plain surface; 2 or more needs device support as well.
bool UsesMSAA(const OrvanDisplaySurfaceGLES* surface)
{
    return GetShellFlags().supportsMSAA && surface->msaaSampleCount > 1;
}

// Multisampled storage for the bound renderbuffer. Above OpenGL ES 2 the
// core call; on 2 the multisample extension's, which the caller's MSAA
// condition already proved present (guarding it by the discard extension
// instead would leave the buffers without storage where only that one is
// missing).
void MultisampleStorage(const OrvanDisplaySurfaceGLES* surface, GLenum format)
{
    // Both calls act on the bound renderbuffer, so the caller binds its own first. Colour and
    // depth take the same sample count and target size, as a complete framebuffer requires.
    if (ContextAPI(surface) > 2)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->msaaSampleCount, format, GLsizei(surface->targetWidth),
                                         GLsizei(surface->targetHeight));
    else if (StorageMultisampleFunction storage = RenderbufferStorageMultisampleAPPLE())
        storage(GL_RENDERBUFFER, surface->msaaSampleCount, format, GLsizei(surface->targetWidth),
                GLsizei(surface->targetHeight));
    ORVAN_CHECK_GLES();
}

// Invalidate above OpenGL ES 2, the discard extension on 2.
void DiscardAttachments(const OrvanDisplaySurfaceGLES* surface, GLenum target, const GLenum* attachments, int count)
{
    // Either way GL may drop the contents instead of writing them to memory. If neither is
    // available nothing happens, and the frame is still correct.
    if (ContextAPI(surface) > 2)
        glInvalidateFramebuffer(target, count, attachments);
    else if (HasDiscardFramebuffer())
        if (DiscardFramebufferFunction discard = DiscardFramebufferEXT())
            discard(target, count, attachments);
    ORVAN_CHECK_GLES();
}

void SurfaceInitRendering(OrvanDisplaySurfaceBase* base)
{
    OrvanDisplaySurfaceGLES* surface = GLES(base);
    // A context that is already there is kept. A new one is released from its unique_ptr, so the
    // record owns it until SurfaceReleaseRendering deletes it.
    if (surface->context == nullptr)
        surface->context = CreateSharedContext(GetEngineGLESContext(), surface->api).release();
    surface->colorFormat = kRGBA8;
}

void SurfaceReleaseRendering(OrvanDisplaySurfaceBase* base)
{
    OrvanDisplaySurfaceGLES* surface = GLES(base);
    // To be called after the destroy functions, which need this context to delete their names. A
    // repeated call deletes null, which does nothing.
    delete surface->context;
    surface->context = nullptr;
}

// The system renderbuffer's name stands for the whole system part, since it is zeroed when that
// part is destroyed.
bool SurfaceHasSystemSurface(const OrvanDisplaySurfaceBase* base)
{
    return static_cast<const OrvanDisplaySurfaceGLES*>(base)->systemColorRB != 0;
}

// OpenGL ES needs nothing at the frame boundaries, but the table's slots must still be callable.
void NoFrameWork(OrvanDisplaySurfaceBase*) {}

// Positional, in the field order of DisplaySurfaceBackend. The lambdas capture nothing, so they
// convert to plain function pointers, and they only cast the record to its OpenGL ES type.
const DisplaySurfaceBackend kGLESBackend = {
    SurfaceInitRendering,
    SurfaceHasSystemSurface,
    [](OrvanDisplaySurfaceBase* s) { CreateSystemRenderingSurfaceGLES(GLES(s)); },
    [](OrvanDisplaySurfaceBase* s) { DestroySystemRenderingSurfaceGLES(GLES(s)); },
    [](OrvanDisplaySurfaceBase* s) { CreateRenderingSurfaceGLES(GLES(s)); },
    [](OrvanDisplaySurfaceBase* s) { DestroyRenderingSurfaceGLES(GLES(s)); },
    [](OrvanDisplaySurfaceBase* s) { CreateSharedDepthbufferGLES(GLES(s)); },
    [](OrvanDisplaySurfaceBase* s) { DestroySharedDepthbufferGLES(GLES(s)); },
    [](OrvanDisplaySurfaceBase* s) { CreateEngineRenderBuffersGLES(GLES(s)); },
    [](OrvanDisplaySurfaceBase* s) { DestroyEngineRenderBuffersGLES(GLES(s)); },
    [](OrvanDisplaySurfaceBase* s) { PreparePresentGLES(GLES(s)); },
    [](OrvanDisplaySurfaceBase* s) { PresentGLES(GLES(s)); },
    NoFrameWork,
    NoFrameWork,
    SurfaceReleaseRendering,
};

// The record keeps engine surfaces as void pointers to stay independent of the engine's types;
// this is the way back.
RenderSurfaceBase* Surface(void* engineBuffer)
{
    return static_cast<RenderSurfaceBase*>(engineBuffer);
}
} // namespace

const DisplaySurfaceBackend& GetDisplaySurfaceBackendGLES()
{
    return kGLESBackend;
}

// Makes a context current for one scope. Null means leave things as they are, and then the
// destructor does nothing either.
ContextSwitcher::ContextSwitcher(EAGLContext* context)
    : m_Previous(EAGLContext::CurrentContext()), m_Switched(context)
{
    // Nested use on the same surface, as when a create function calls its destroy function, costs
    // no second switch.
    if (m_Switched != nullptr && m_Switched != m_Previous)
        EAGLContext::SetCurrentContext(m_Switched);
}

// A null or Metal surface has no GL context, so it becomes the null case above.
ContextSwitcher::ContextSwitcher(const OrvanDisplaySurfaceBase* surface)
    : ContextSwitcher(surface != nullptr && surface->api != apiMetal
                          ? static_cast<const OrvanDisplaySurfaceGLES*>(surface)->context
                          : nullptr)
{
}

ContextSwitcher::~ContextSwitcher()
{
    // The same condition as in the constructor, so a restore happens only after a switch. Nested
    // switchers unwind in reverse order, each bringing back what it found.
    if (m_Switched != nullptr && m_Switched != m_Previous)
        EAGLContext::SetCurrentContext(m_Previous);
}

std::unique_ptr<EAGLContext> CreateSharedContext(EAGLContext* context, int api)
{
    // The shared group makes textures and renderbuffers of one context usable in the other, which
    // needs the same API version. Framebuffer objects are not shared that way in OpenGL ES, so
    // they belong to the context that made them.
    if (context != nullptr)
        return EAGLContext::Create(context->API(), context->Sharegroup());
    // With nothing to share with, version 2 is used only when asked for by number; any other value
    // gives version 3.
    return EAGLContext::Create(api == apiOpenGLES2 ? kEAGLRenderingAPIOpenGLES2 : kEAGLRenderingAPIOpenGLES3);
}

void SetCurrentContext(EAGLContext* context)
{
    EAGLContext::SetCurrentContext(context);
}

EAGLContext* GetCurrentContext()
{
    return EAGLContext::CurrentContext();
}

void CheckGLESError(const char* file, int line)
{
    // Reading the error also clears it, so a message may concern any GL call since the previous
    // check, not just the one before this.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::printf("OpenGLES error 0x%04X in %s:%i\n", unsigned(error), file, line);
}

void CreateSystemRenderingSurfaceGLES(OrvanDisplaySurfaceGLES* surface)
{
    const ContextSwitcher context(surface->context);
    // Lets this be called again on a size change without leaking the old names.
    DestroySystemRenderingSurfaceGLES(surface);
    if (surface->layer != nullptr)
    {
        // Has to be set before the storage is requested below, since the layer's drawable is
        // allocated with these properties.
        surface->layer->setOpaque(true);
        surface->layer->setDrawableProperties(false, kEAGLColorFormatRGBA8);
    }
    surface->colorFormat = kRGBA8;

    glGenRenderbuffers(1, &surface->systemColorRB);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRB);
    // The storage comes from the layer instead of glRenderbufferStorage, which is what allows this
    // renderbuffer to be presented. It goes to the renderbuffer bound just above.
    if (surface->context != nullptr)
        surface->context->renderbufferStorage(GL_RENDERBUFFER, surface->layer);
    ORVAN_CHECK_GLES();

    glGenFramebuffers(1, &surface->systemFB);
    BindFramebufferGLES(kDrawFramebuffer, surface->systemFB);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRB);
    ORVAN_CHECK_GLES();
}

void DestroySystemRenderingSurfaceGLES(OrvanDisplaySurfaceGLES* surface)
{
    const ContextSwitcher context(surface->context);
    // The old objects are unbound before they are deleted.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    BindFramebufferGLES(kDrawFramebuffer, 0);
    if (surface->systemColorRB != 0)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRB);
        // Giving the renderbuffer a null drawable detaches it from the layer before its name is
        // deleted.
        if (surface->context != nullptr)
            surface->context->renderbufferStorage(GL_RENDERBUFFER, nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &surface->systemColorRB);
        surface->systemColorRB = 0;
    }
    // Without a target or multisampled buffer, the depth buffer is the
    // system framebuffer's own.
    if (surface->targetFB == 0 && surface->msaaFB == 0 && surface->depthRB != 0)
    {
        glDeleteRenderbuffers(1, &surface->depthRB);
        // Zeroed so that DestroySharedDepthbufferGLES does not delete the same name again.
        surface->depthRB = 0;
    }
    if (surface->systemFB != 0)
    {
        glDeleteFramebuffers(1, &surface->systemFB);
        surface->systemFB = 0;
    }
    ORVAN_CHECK_GLES();
}

void CreateRenderingSurfaceGLES(OrvanDisplaySurfaceGLES* surface)
{
    const ContextSwitcher context(surface->context);
    DestroyRenderingSurfaceGLES(surface);
    // A 1280 by 720 target on a 1920 by 1080 system needs a texture of its own, to be scaled at
    // present. At equal sizes, without a cache or multisampling, nothing is made here and the
    // engine draws into the system framebuffer.
    const bool otherSize =
        surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight;
    if (otherSize || surface->useTextureCache)
    {
        // The destroy call above has left targetColorRT at 0, so it is nonzero afterwards only if
        // the cache supplied a texture.
        if (void* cacheTexture = CreateSurfaceCacheTexture(surface))
            surface->targetColorRT = GetGLTextureFromCVTextureCache(cacheTexture);
        // Without a cache (or when it refused) the target is a texture of
        // its own; a cache texture already has the buffer's storage.
        const bool ownTexture = surface->targetColorRT == 0;
        if (ownTexture)
            glGenTextures(1, &surface->targetColorRT);
        // The binding is put back at the end of the block, so code that counts on its bound
        // texture notices nothing.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, surface->targetColorRT);
        // The default minifying filter wants mipmaps, and this texture has a single level, so it
        // would be incomplete when sampled. Clamping is also what OpenGL ES 2 requires for sizes
        // that are not powers of two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (ownTexture)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(surface->targetWidth), GLsizei(surface->targetHeight), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        ORVAN_CHECK_GLES();
        glGenFramebuffers(1, &surface->targetFB);
        BindFramebufferGLES(kDrawFramebuffer, surface->targetFB);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorRT, 0);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        ORVAN_CHECK_GLES();
    }
    // Independent of the block above: a multisampled surface may resolve into the target texture
    // or, at native size, directly into the system framebuffer.
    if (UsesMSAA(surface))
    {
        glGenRenderbuffers(1, &surface->msaaColorRB);
        // Bound before MultisampleStorage, which sizes whatever renderbuffer is bound.
        glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRB);
        glGenFramebuffers(1, &surface->msaaFB);
        BindFramebufferGLES(kDrawFramebuffer, surface->msaaFB);
        MultisampleStorage(surface, surface->colorFormat);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->msaaColorRB);
        ORVAN_CHECK_GLES();
    }
}

void DestroyRenderingSurfaceGLES(OrvanDisplaySurfaceGLES* surface)
{
    const ContextSwitcher context(surface->context);
    // A cache texture's name is the cache's, deleted when the cache lets it go.
    if (surface->targetColorRT != 0 && surface->cacheTexture == nullptr)
        glDeleteTextures(1, &surface->targetColorRT);
    // Zeroed whoever owned the name, because CreateRenderingSurfaceGLES reads 0 as the sign that
    // it must generate a texture itself.
    surface->targetColorRT = 0;
    BindFramebufferGLES(kDrawFramebuffer, 0);
    BindFramebufferGLES(kReadFramebuffer, 0);
    // Comes after the ownership test above, which needs cacheTexture to tell whose name the target
    // was.
    ReleaseSurfaceCacheObjects(surface);
    for (GLuint* framebuffer : {&surface->targetFB, &surface->msaaFB})
        if (*framebuffer != 0)
        {
            glDeleteFramebuffers(1, framebuffer);
            *framebuffer = 0;
        }
    if (surface->msaaColorRB != 0)
    {
        glDeleteRenderbuffers(1, &surface->msaaColorRB);
        surface->msaaColorRB = 0;
    }
    ORVAN_CHECK_GLES();
}

void CreateSharedDepthbufferGLES(OrvanDisplaySurfaceGLES* surface)
{
    const ContextSwitcher context(surface->context);
    DestroySharedDepthbufferGLES(surface);
    // Returns with depthRB at 0, the value later code takes as no depth buffer.
    if (surface->disableDepthAndStencil)
        return;
    // The packed format holds depth and stencil in one renderbuffer. Without it there is depth
    // only and no stencil attachment is made.
    const bool packed = HasPackedDepthStencil();
    surface->depthFormat = packed ? kDepth24Stencil8 : kDepthComponent24;
    glGenRenderbuffers(1, &surface->depthRB);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRB);
    // Must agree with the colour buffer's sample count, or the framebuffer would be incomplete.
    if (UsesMSAA(surface))
        MultisampleStorage(surface, surface->depthFormat);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, GLsizei(surface->targetWidth),
                              GLsizei(surface->targetHeight));
    ORVAN_CHECK_GLES();
    // Picks the framebuffer the engine draws into, in the same order of preference as
    // CreateEngineRenderBuffersGLES. The framebuffers must therefore exist already, which is why
    // this step follows their creation.
    const GLuint framebuffer = surface->msaaFB != 0 ? surface->msaaFB
                               : surface->targetFB != 0 ? surface->targetFB
                                                        : surface->systemFB;
    BindFramebufferGLES(kDrawFramebuffer, framebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRB);
    // The same name is attached a second time, for the stencil half of the packed buffer.
    if (packed)
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRB);
    ORVAN_CHECK_GLES();
}

void DestroySharedDepthbufferGLES(OrvanDisplaySurfaceGLES* surface)
{
    const ContextSwitcher context(surface->context);
    // The zero test and the reset make a second call harmless, also after
    // DestroySystemRenderingSurfaceGLES has taken the buffer.
    if (surface->depthRB != 0)
    {
        glDeleteRenderbuffers(1, &surface->depthRB);
        surface->depthRB = 0;
    }
    ORVAN_CHECK_GLES();
}

void CreateEngineRenderBuffersGLES(OrvanDisplaySurfaceGLES* surface)
{
    const ContextSwitcher context(surface->context);
    const int targetWidth = int(surface->targetWidth), targetHeight = int(surface->targetHeight);
    const int systemWidth = int(surface->systemWidth), systemHeight = int(surface->systemHeight);
    // Counts of 0 and 1 both become 1, while 4 stays 4.
    const int samples = surface->msaaSampleCount > 1 ? surface->msaaSampleCount : 1;
    const bool packed = surface->depthFormat == kDepth24Stencil8;

    // Starts from the simplest case, where the engine draws straight into the system framebuffer.
    GLuint framebuffer = surface->systemFB;
    GLuint renderbuffer = surface->systemColorRB, texture = 0;
    int colorSamples = 1;
    // Multisampling wins over the target texture. With 4 samples and a 1280 by 720 target on a
    // 1920 by 1080 system, the engine gets the 4-sample renderbuffer, the system pair is 1920 by
    // 1080, and the resolved surface is the 1280 by 720 texture.
    if (surface->msaaFB != 0)
    {
        framebuffer = surface->msaaFB;
        renderbuffer = surface->msaaColorRB;
        colorSamples = samples;
    }
    else if (surface->targetFB != 0)
    {
        framebuffer = surface->targetFB;
        // A colour surface is described by a renderbuffer or by a texture, with 0 for the other
        // one.
        renderbuffer = 0;
        texture = surface->targetColorRT;
    }
    surface->engineColorBuffer = CreateColorSurfaceGLES(Surface(surface->engineColorBuffer), renderbuffer, texture,
                                                        targetWidth, targetHeight, colorSamples);
    surface->engineDepthBuffer = CreateDepthSurfaceGLES(Surface(surface->engineDepthBuffer), surface->depthRB, packed,
                                                        targetWidth, targetHeight, colorSamples);
    // Ties the colour and depth pair to the framebuffer that was already built for them, instead
    // of leaving the engine with two loose surfaces.
    RegisterFramebufferGLES(Surface(surface->engineColorBuffer), Surface(surface->engineDepthBuffer), framebuffer);

    DestroyRenderSurface(Surface(surface->systemColorBuffer));
    DestroyRenderSurface(Surface(surface->systemDepthBuffer));
    surface->systemColorBuffer = surface->systemDepthBuffer = nullptr;
    DestroyRenderSurface(Surface(surface->resolvedColorBuffer));
    surface->resolvedColorBuffer = nullptr;
    // The engine's surfaces already are the system's, so there is no separate pair to describe and
    // no copy at present.
    if (surface->msaaFB == 0 && surface->targetFB == 0)
        return;
    surface->systemColorBuffer =
        CreateColorSurfaceGLES(nullptr, surface->systemColorRB, 0, systemWidth, systemHeight, 1);
    // No renderbuffer is given for this depth surface. It is made because PreparePresentGLES
    // requires both system surfaces before it copies the picture.
    surface->systemDepthBuffer = ResetDepthSurface(nullptr, systemWidth, systemHeight, 1);
    RegisterFramebufferGLES(Surface(surface->systemColorBuffer), Surface(surface->systemDepthBuffer),
                            surface->systemFB);
    // Needed only when a frame passes through all three stages: the texture receives the resolve
    // and is then the source of the copy to the system surface.
    if (surface->msaaFB != 0 && surface->targetFB != 0)
        surface->resolvedColorBuffer =
            CreateColorSurfaceGLES(nullptr, 0, surface->targetColorRT, targetWidth, targetHeight, 1);
}

void DestroyEngineRenderBuffersGLES(OrvanDisplaySurfaceGLES* surface)
{
    const ContextSwitcher context(surface->context);
    // Each pointer is cleared after its surface goes, so CreateEngineRenderBuffersGLES later
    // starts from none.
    for (void** buffer : {&surface->engineColorBuffer, &surface->systemColorBuffer, &surface->engineDepthBuffer,
                          &surface->systemDepthBuffer, &surface->resolvedColorBuffer})
    {
        DestroyRenderSurface(Surface(*buffer));
        *buffer = nullptr;
    }
}

void PreparePresentGLES(OrvanDisplaySurfaceGLES* surface)
{
    const ContextSwitcher context(surface->context);
    // Where the single-sample picture ends up: the target texture's framebuffer if there is one,
    // else the system framebuffer.
    const GLuint resolved = surface->targetFB != 0 ? surface->targetFB : surface->systemFB;
    if (UsesMSAA(surface) && surface->msaaFB != 0)
    {
        BindFramebufferGLES(kReadFramebuffer, surface->msaaFB);
        BindFramebufferGLES(kDrawFramebuffer, resolved);
        const GLenum depthStencil[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        // Only colour is resolved, so depth and stencil can be dropped first. The multisampled
        // framebuffer must already be bound for reading, as it is the one this acts on.
        DiscardAttachments(surface, GL_READ_FRAMEBUFFER, depthStencil, 2);
        if (ContextAPI(surface) > 2)
        {
            // Source and destination use the same rectangle, since a multisampled blit cannot
            // scale. Scaling to the system size is left to the later copy.
            const GLint width = GLint(surface->targetWidth), height = GLint(surface->targetHeight);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        else if (ResolveMultisampleFunction resolve = ResolveMultisampleFramebufferAPPLE())
        {
            // Takes no arguments: it resolves from the framebuffer bound for reading to the one
            // bound for drawing, both set above.
            resolve();
        }
        ORVAN_CHECK_GLES();
    }

    // Sits after the resolve, so there is a readable picture, and before the discards at the end,
    // which make the buffers' contents undefined.
    if (surface->allowScreenshot && IsScreenshotPending())
    {
        // The engine reads what it renders to: the resolved frame, since a
        // multisampled one cannot be read.
        void* resolvedColor = surface->engineColorBuffer;
        void* resolvedDepth = surface->engineDepthBuffer;
        // With multisampling the readable colour is the resolved texture if there is a target,
        // else the system surface the resolve went to. Without it the engine's own surfaces serve.
        if (surface->msaaFB != 0)
        {
            resolvedColor = surface->targetFB != 0 ? surface->resolvedColorBuffer : surface->systemColorBuffer;
            resolvedDepth = surface->systemDepthBuffer;
        }
        SetDisplayRenderTargets(Surface(resolvedColor), Surface(resolvedDepth));
        // Reading is pointed at the framebuffer that holds the single-sample picture.
        BindFramebufferGLES(kReadFramebuffer, resolved);
        CaptureScreenshot();
    }

    // At this point the frame is resolved but a separate target has not yet been copied to the
    // system surface.
    if (OrvanAppController* controller = GetAppController(); controller != nullptr && controller->renderDelegate())
        controller->renderDelegate()->frameResolved();

    // A target texture means the picture is not on the system surface yet. Without one the engine
    // or the resolve has already written there.
    if (surface->targetColorRT != 0)
    {
        if (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr)
        {
            ShellAssertionFailure("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        }
        else
        {
            // The copy runs with the main display's context current. This object ends with the
            // block, so the surface's own context is back before the discards.
            const ContextSwitcher mainContext(GetMainDisplayGLESContext());
            // The resolved surface exists only with both multisampling and a target. Otherwise the
            // engine's colour surface is the target texture itself.
            void* source = surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer
                                                                   : surface->engineColorBuffer;
            BlitToSystemSurface(Surface(source), Surface(surface->systemColorBuffer),
                                Surface(surface->systemDepthBuffer));
        }
    }

    // Only after the last reader of these buffers, since their contents are undefined from here
    // until they are drawn again.
    if (HasDiscardFramebuffer())
    {
        const GLenum all[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        const GLenum depthStencil[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface->msaaFB != 0)
        {
            BindFramebufferGLES(kReadFramebuffer, surface->msaaFB);
            DiscardAttachments(surface, GL_READ_FRAMEBUFFER, all, 3);
        }
        if (surface->targetFB != 0)
        {
            BindFramebufferGLES(kDrawFramebuffer, surface->targetFB);
            DiscardAttachments(surface, GL_DRAW_FRAMEBUFFER, all, 3);
        }
        // The system framebuffer loses only depth and stencil: its colour is what PresentGLES is
        // about to show.
        BindFramebufferGLES(kDrawFramebuffer, surface->systemFB);
        DiscardAttachments(surface, GL_DRAW_FRAMEBUFFER, depthStencil, 2);
    }
}

void PresentGLES(OrvanDisplaySurfaceGLES* surface)
{
    // Nothing to show before initRendering has made a context or once the system surface has been
    // destroyed.
    if (surface->context == nullptr || surface->systemColorRB == 0)
        return;
    const ContextSwitcher context(surface->context);
    // Presenting shows the renderbuffer that is bound at the time, and other code may have bound
    // another one since the surface was made.
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRB);
    surface->context->presentRenderbuffer(GL_RENDERBUFFER);
    ORVAN_CHECK_GLES();
}
