#pragma once
// Render targets on OpenGL ES: the device's render-surface record, the key
// that names one combination of attachments, and the per-context framebuffer
// state that turns target switches into cached framebuffer objects lazily.
//
// A requested target is only bound when work needs it (a clear, a draw, a
// copy, a plug-in event), so switching back and forth costs a key
// comparison. Owned by its context; used on the thread owning that context.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ScreenBlitterGLES;

// Further bits of RenderSurfaceBase::flags this device reads.
constexpr std::uint32_t kSurfaceFlagShadowMap = 1u << 3;
constexpr std::uint32_t kSurfaceFlagExternalStorage = 1u << 10;

// Bit 4 of RenderTargetSetup::flags: switch even when the setup is unchanged.
constexpr std::uint32_t kRenderTargetForceSwitch = 1u << 4;

// The device's record of a render surface. Copied bytewise by the base
// device, so it holds no owning members: the shared count is a separately
// allocated counter that aliases share.
struct RenderSurface : RenderSurfaceBase
{
    GLuint renderbuffer;
    std::uint32_t formatRow;
    GLuint stencilRenderbuffer;
    std::uint32_t reserved;
    int* sharedCount;
};
static_assert(sizeof(RenderSurface) == 56);

inline RenderSurface* AsGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurface*>(surface);
}

inline bool IsPlaceholder(const RenderSurfaceBase* surface)
{
    return surface == nullptr || (surface->flags & kSurfaceFlagPlaceholder) != 0;
}

// Identifies one framebuffer object: what is attached, at which level, slice
// and face. Ordered lexicographically in that order.
struct FramebufferKeyGLES
{
    std::vector<std::int64_t> values;
    bool operator<(const FramebufferKeyGLES& other) const { return values < other.values; }
    bool operator==(const FramebufferKeyGLES& other) const { return values == other.values; }
    bool Refers(TextureID texture, GLuint renderbuffer) const;
};

class GfxDeviceGLES;

class FramebufferGLES
{
public:
    explicit FramebufferGLES(GfxDeviceGLES& device);
    ~FramebufferGLES();
    FramebufferGLES(const FramebufferGLES&) = delete;
    FramebufferGLES& operator=(const FramebufferGLES&) = delete;

    FramebufferKeyGLES MakeKey(const RenderTargetSetup& setup) const;
    GLuint GetFramebuffer(const RenderTargetSetup& setup);
    GLuint GetColorSurfaceFramebuffer(RenderSurfaceBase* surface);
    GLuint GetDepthSurfaceFramebuffer(RenderSurfaceBase* surface);
    void RegisterFramebufferForSetup(const RenderTargetSetup& setup, GLuint framebuffer);
    // Drops the entries whose attachments name the texture or renderbuffer,
    // without deleting their framebuffers: someone else (the shell) owns
    // them.
    void ForgetFramebuffersReferring(TextureID texture, GLuint renderbuffer);

    void SetRenderTargets(const RenderTargetSetup& setup);
    void ApplyPending();
    void Clear(std::uint32_t which, const float color[4], float depth, int stencil);
    void DiscardContents(RenderSurfaceBase* surface);
    void InvalidateBackBufferDepth();
    // Applies (and clears) a pending discard of the applied depth surface.
    void ApplyDepthStoreDiscard();
    // The blitter grabs copy texture sources with: keeps the source alpha.
    ScreenBlitterGLES& GetScreenBlitter();
    void ReleaseScreenBlitter();
    void MarkUnknown();
    // Viewport and scissor were issued behind this state's back.
    void ForgetIssuedRects() { m_IssuedViewport = m_IssuedScissor = RectInt{-1, -1, -1, -1}; }

    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);

    // The back-buffer surfaces are the device's records; not owned.
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void SetBackBufferFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, GLuint framebuffer);
    // Requests the back buffer with the given load action on both surfaces.
    void SetBackBufferAsTarget(std::uint8_t loadAction);
    const RenderTargetSetup& BackBufferSetup() const { return m_BackSetup; }
    GLuint BackBufferFramebuffer() const { return m_BackFramebuffer; }

    // A surface destroyed in this context, or (deferred) in another one.
    void DestroySurface(RenderSurfaceBase* surface, bool current);
    void ProcessDeferredDeletions();
    // Empties the framebuffer map; deleteNames only while this context is
    // current (framebuffer names belong to one context).
    // Forgets the back buffer's surfaces: the device calls it when they are
    // destroyed before the framebuffers are dropped, so nothing reads them.
    void ForgetBackBufferSurfaces();
    void DropAllFramebuffers(bool deleteNames);

    const RenderTargetSetup& Requested() const { return m_Requested; }
    const RenderTargetSetup& Applied() const { return m_Applied; }
    GLuint RequestedFramebuffer() const { return m_RequestedName; }
    GLuint BoundFramebuffer() const { return m_BoundName; }
    bool IsPending() const { return m_Pending; }
    std::size_t FramebufferCount() const { return m_Framebuffers.size(); }
    const RectInt& RequestedViewport() const { return m_RequestedViewport; }

private:
    GLuint CreateFramebuffer(const RenderTargetSetup& setup);
    void AttachColor(GLenum target, int index, RenderSurface* surface, const RenderTargetSetup& setup);
    void Invalidate(GLuint framebuffer, const bool* colors, int colorCount, RenderSurface* depth);
    void InvalidateStoreDontCare();
    void DeleteFramebuffersReferring(TextureID texture, GLuint renderbuffer);
    static bool Holds(const RenderTargetSetup& setup, const RenderSurfaceBase* surface);
    static void Remove(RenderTargetSetup& setup, const RenderSurfaceBase* surface);

    GfxDeviceGLES& m_Device;
    DispatchTableGLES& m_Api;
    std::map<FramebufferKeyGLES, GLuint> m_Framebuffers;
    RenderTargetSetup m_BackSetup;
    GLuint m_BackFramebuffer = 0;
    RenderTargetSetup m_Requested;
    RenderTargetSetup m_Applied;
    GLuint m_RequestedName = 0;
    GLuint m_BoundName = kGLInvalidName;
    bool m_Pending = false;
    RectInt m_RequestedViewport, m_RequestedScissor;
    RectInt m_IssuedViewport{-1, -1, -1, -1}, m_IssuedScissor{-1, -1, -1, -1};
    std::vector<TextureID> m_DeferredTextures;
    std::vector<GLuint> m_DeferredRenderbuffers;
    std::unique_ptr<ScreenBlitterGLES> m_Blitter;
};

// One GL context the device has seen: its framebuffer state and, where the
// level needs one, its vertex array object.
struct ContextGLES
{
    explicit ContextGLES(GfxDeviceGLES& device) : framebuffer(device) {}
    FramebufferGLES framebuffer;
    GLuint vertexArray = 0;
};

// A setup of one colour surface (or none) and one depth surface (or none).
RenderTargetSetup MakeRenderTargetSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth);

// Colour channels and alpha of a GL format row; false when the row has none.
bool GetFormatChannelBits(const GLFormatRow& row, int& colorChannels, bool& alpha);
