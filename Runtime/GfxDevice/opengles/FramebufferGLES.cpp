/*
 * Turns render target requests into cached framebuffer objects and delays the GL work until
 * something needs the target. SetRenderTargets and SetBackBufferAsTarget record the request and
 * mark it pending; ApplyPending then binds it, issues viewport and scissor, and carries out load
 * actions. Store actions are consumed from the applied setup before the next request replaces it,
 * while the old framebuffer is still bound. Framebuffers live in a map keyed by attachment names,
 * level, slice and face, so entries must leave the map when a surface they name is destroyed.
 * Requested, applied and issued state are kept apart, and redundant GL calls are skipped by
 * comparing them.
 */
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ScreenBlitterGLES.h"

#include <algorithm>
#include <cstring>

namespace
{
// Key layout: colour count, (texture, renderbuffer) per colour, has-depth,
// [depth renderbuffer, depth texture, stencil renderbuffer], mip, slice, face.
int ColorCountOf(const RenderTargetSetup& setup)
{
    // A lone null or placeholder colour counts as no colour at all, so such a depth-only setup
    // gets the same key and framebuffer as one with colorCount 0.
    if (setup.colorCount == 1 && IsPlaceholder(setup.color[0]))
        return 0;
    return std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
}

bool HasStencil(const GLFormatRow& row)
{
    // Both bits are required: a row flagged with stencil but not depth yields false.
    return (row.flags & kGLFormatDepth) && (row.flags & kGLFormatStencil);
}

bool SameRect(const RectInt& a, const RectInt& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

bool FramebufferKeyGLES::Refers(TextureID texture, GLuint renderbuffer) const
{
    // Zero in a slot means nothing is attached there, so a zero argument is never compared;
    // otherwise asking about texture 0 would match every renderbuffer-only colour.
    const int colors = int(values[0]);
    for (int i = 0; i < colors; ++i)
    {
        if (texture != 0 && values[1 + 2 * i] == texture)
            return true;
        if (renderbuffer != 0 && values[2 + 2 * i] == renderbuffer)
            return true;
    }
    // Index of the has-depth entry. With two colours the pairs fill 1 to 4, so d is 5, the depth
    // renderbuffer is at 6, the depth texture at 7 and the stencil renderbuffer at 8.
    const std::size_t d = 1 + 2 * std::size_t(colors);
    if (values[d] == 0)
        return false;
    return (renderbuffer != 0 && (values[d + 1] == renderbuffer || values[d + 3] == renderbuffer)) ||
           (texture != 0 && values[d + 2] == texture);
}

RenderTargetSetup MakeRenderTargetSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.mipLevel = 0;
    // No face chosen. Attaching a cube map clamps this to 0, which selects the positive X face.
    setup.cubemapFace = -1;
    setup.depthSlice = 0;
    setup.flags = 0;
    return setup;
}

bool GetFormatChannelBits(const GLFormatRow& row, int& colorChannels, bool& alpha)
{
    // Alpha is reported apart from the colour count, so GL_RGBA gives 3 and true while GL_ALPHA
    // gives 0 and true. On false the output arguments are left untouched.
    switch (row.format)
    {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_STENCIL: colorChannels = 0; alpha = false; return true;
    case GL_RGB:
    case GL_RGB_INTEGER: colorChannels = 3; alpha = false; return true;
    case GL_RGBA:
    case GL_RGBA_INTEGER: colorChannels = 3; alpha = true; return true;
    case GL_RG:
    case GL_RG_INTEGER: colorChannels = 2; alpha = false; return true;
    case GL_RED:
    case GL_RED_INTEGER: colorChannels = 1; alpha = false; return true;
    case GL_ALPHA: colorChannels = 0; alpha = true; return true;
    default: return false;
    }
}

// Keeps references to the device and its dispatch table, so both must outlive this object.
FramebufferGLES::FramebufferGLES(GfxDeviceGLES& device) : m_Device(device), m_Api(device.Api())
{
}

// Defined here because the header only forward-declares ScreenBlitterGLES, and unique_ptr needs
// the complete type to destroy it. The framebuffer names in the map are not deleted by this;
// DropAllFramebuffers(true) does that.
FramebufferGLES::~FramebufferGLES() = default;

ScreenBlitterGLES& FramebufferGLES::GetScreenBlitter()
{
    if (!m_Blitter)
        m_Blitter = std::make_unique<ScreenBlitterGLES>(m_Device);
    // Runs on every call, not just after creation, so each caller gets the blitter prepared with
    // the same arguments.
    m_Blitter->Prepare(0, 1);
    return *m_Blitter;
}

void FramebufferGLES::ReleaseScreenBlitter()
{
    m_Blitter.reset();
}

void FramebufferGLES::ApplyDepthStoreDiscard()
{
    RenderSurfaceBase* depth = m_Applied.depth;
    if (depth == nullptr || depth->storeAction != 1)
        return;
    // Reset before invalidating so the discard happens once; InvalidateStoreDontCare would
    // otherwise repeat it at the next target switch.
    depth->storeAction = 0;
    if (m_BoundName != kGLInvalidName)
        Invalidate(m_BoundName, nullptr, 0, AsGLES(depth));
}

FramebufferKeyGLES FramebufferGLES::MakeKey(const RenderTargetSetup& setup) const
{
    FramebufferKeyGLES key;
    const int colors = ColorCountOf(setup);
    // Exact size: one count, two entries per colour, four for depth and three for level, slice and
    // face. A single colour texture 7 without depth gives {1, 7, 0, 0, 0, 0, 0, 0, 0, -1}, which
    // is 10 entries.
    key.values.reserve(8 + 2 * std::size_t(colors));
    key.values.push_back(colors);
    for (int i = 0; i < colors; ++i)
    {
        const RenderSurface* s = AsGLES(setup.color[i]);
        key.values.push_back(s ? s->textureID : 0);
        key.values.push_back(s ? s->renderbuffer : 0);
    }
    // A placeholder depth is keyed like a missing one, matching CreateFramebuffer, which attaches
    // nothing for either.
    const RenderSurface* depth = IsPlaceholder(setup.depth) ? nullptr : AsGLES(setup.depth);
    key.values.push_back(depth ? 1 : 0);
    key.values.push_back(depth ? depth->renderbuffer : 0);
    key.values.push_back(depth ? depth->textureID : 0);
    key.values.push_back(depth ? depth->stencilRenderbuffer : 0);
    key.values.push_back(setup.mipLevel);
    key.values.push_back(setup.depthSlice);
    key.values.push_back(setup.cubemapFace);
    return key;
}

GLuint FramebufferGLES::GetFramebuffer(const RenderTargetSetup& setup)
{
    // The screen's surfaces exist only in the screen's framebuffer, whatever
    // else the setup names with them.
    const RenderSurfaceBase* first = setup.colorCount > 0 ? setup.color[0] : setup.depth;
    if (first != nullptr && first->backBuffer && m_BackFramebuffer != 0)
        return m_BackFramebuffer;
    // Reached for the back buffer too when its framebuffer is 0. The entry made by
    // RegisterFramebufferForSetup then returns 0 instead of a new object being created.
    FramebufferKeyGLES key = MakeKey(setup);
    auto it = m_Framebuffers.find(key);
    if (it != m_Framebuffers.end())
        return it->second;
    const GLuint name = CreateFramebuffer(setup);
    m_Framebuffers.emplace(std::move(key), name);
    return name;
}

GLuint FramebufferGLES::GetColorSurfaceFramebuffer(RenderSurfaceBase* surface)
{
    RenderTargetSetup setup = MakeRenderTargetSetup(surface, nullptr);
    // Set even for a null surface. ColorCountOf brings that case back to 0, so the key is that of
    // an empty setup.
    setup.colorCount = 1;
    return surface != nullptr && surface->backBuffer ? m_BackFramebuffer : GetFramebuffer(setup);
}

GLuint FramebufferGLES::GetDepthSurfaceFramebuffer(RenderSurfaceBase* surface)
{
    return GetFramebuffer(MakeRenderTargetSetup(nullptr, surface));
}

void FramebufferGLES::RegisterFramebufferForSetup(const RenderTargetSetup& setup, GLuint framebuffer)
{
    // Overwrites an existing entry for the same key without deleting the name it held.
    m_Framebuffers[MakeKey(setup)] = framebuffer;
}

void FramebufferGLES::ForgetFramebuffersReferring(TextureID texture, GLuint renderbuffer)
{
    if (texture == 0 && renderbuffer == 0)
        return;
    std::erase_if(m_Framebuffers,
                  [texture, renderbuffer](const auto& entry) { return entry.first.Refers(texture, renderbuffer); });
}

void FramebufferGLES::AttachColor(GLenum target, int index, RenderSurface* s, const RenderTargetSetup& setup)
{
    GLESEntryPoints& gl = m_Api.api;
    const GLenum attachment = GL_COLOR_ATTACHMENT0 + index;
    const TextureGLES* texture = s->textureID != 0 ? m_Device.Textures().Find(s->textureID) : nullptr;
    // Falls back to the renderbuffer when there is no usable texture, and prefers the renderbuffer
    // when the surface has one. If the surface has neither, the name is 0 and the attachment point
    // is emptied.
    if (texture == nullptr || texture->name == 0 || s->formatRow == 0 || s->renderbuffer != 0)
    {
        gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, s->renderbuffer);
        return;
    }
    const GLuint name = texture->name;
    const int mip = setup.mipLevel;
    if (s->dim == 3 || s->dim == 5)
    {
        // Slice -1 asks for all layers at once, which needs glFramebufferTexture. Without that
        // entry point the clamp turns -1 into layer 0, so only the first layer is attached.
        if (setup.depthSlice == -1 && gl.glFramebufferTexture)
            gl.glFramebufferTexture(target, attachment, name, mip);
        else
            gl.glFramebufferTextureLayer(target, attachment, name, mip, std::max(0, setup.depthSlice));
    }
    else if (s->dim == 4)
        gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::clamp(setup.cubemapFace, 0, 5),
                                  name, mip);
    else if (s->samples > 1 && gl.glFramebufferTexture2DMultisample)
        gl.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, name, mip, s->samples);
    else
        gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, name, mip);
}

GLuint FramebufferGLES::CreateFramebuffer(const RenderTargetSetup& setup)
{
    GLESEntryPoints& gl = m_Api.api;
    const GraphicsCaps& caps = m_Api.Caps();
    // Creation has to bind the new object to attach to it, so the binding is saved here and
    // restored at the end. That lets GetFramebuffer run while another target is in use without
    // disturbing it.
    const GLuint previous = m_Api.GetBoundFramebuffer(0);
    const GLuint name = m_Api.GenFramebuffer();
    m_Api.BindFramebuffer(0, name);
    const GLenum target = m_Api.Tables().FramebufferTarget(0);

    const int colors = ColorCountOf(setup);
    for (int i = 0; i < colors; ++i)
        if (!IsPlaceholder(setup.color[i]))
            AttachColor(target, i, AsGLES(setup.color[i]), setup);

    if (RenderSurface* depth = IsPlaceholder(setup.depth) ? nullptr : AsGLES(setup.depth))
    {
        // Stencil is attached only if the device supports it and the format row carries both depth
        // and stencil.
        const bool stencil = caps.hasRenderSurfaceStencil && HasStencil(m_Api.Tables().FormatRow(depth->formatRow));
        const TextureGLES* texture = depth->textureID != 0 ? m_Device.Textures().Find(depth->textureID) : nullptr;
        if (texture != nullptr && texture->name != 0 && depth->renderbuffer == 0)
        {
            const GLenum textureTarget = depth->dim == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::clamp(setup.cubemapFace, 0, 5)
                                                         : GL_TEXTURE_2D;
            gl.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, textureTarget, texture->name, 0);
            if (stencil && caps.hasStencilInDepthTexture)
            {
                // A separate stencil renderbuffer wins; otherwise depth and stencil share one
                // packed texture, which is attached at both points.
                if (depth->stencilRenderbuffer != 0)
                    gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->stencilRenderbuffer);
                else
                    gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, textureTarget, texture->name, 0);
            }
            else
                gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        else
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // Same choice for renderbuffers: a separate stencil buffer if present, else the packed
            // depth buffer again. Name 0 leaves the stencil point empty when the format has no
            // stencil.
            const GLuint stencilName = !stencil ? 0 : (depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer
                                                                                        : depth->renderbuffer);
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilName);
        }
    }

    // Draw buffers are state of the framebuffer object, so setting them once here, while it is
    // bound, is enough. With colours but a single supported target nothing is set, as a new
    // framebuffer already draws to colour attachment 0.
    if (caps.gles.hasDrawBuffers && gl.glDrawBuffers)
    {
        GLenum buffers[kMaxColorRenderTargets];
        if (colors > 0 && caps.maxMRTs > 1)
        {
            // Entry i may only be attachment i or GL_NONE, so gaps are kept instead of closed up.
            // Three colours with a placeholder in the middle give attachment 0, GL_NONE,
            // attachment 2.
            for (int i = 0; i < colors; ++i)
                buffers[i] = IsPlaceholder(setup.color[i]) ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
            m_Api.SetDrawBuffers(colors, buffers);
        }
        else if (colors == 0)
        {
            buffers[0] = GL_NONE;
            m_Api.SetDrawBuffers(1, buffers);
        }
    }

    if (m_Api.HasObjectLabels())
    {
        // The framebuffer takes its attachments' label when they all agree.
        std::string common;
        // The first visited attachment supplies the label and later ones must equal it. An
        // unlabelled attachment counts as an empty string, so "Main" next to an unlabelled depth
        // leaves the framebuffer without a label.
        bool first = true, agree = true;
        auto visit = [&](const RenderSurface* s) {
            const TextureGLES* texture = s->textureID != 0 ? m_Device.Textures().Find(s->textureID) : nullptr;
            std::string label;
            if (texture != nullptr && texture->name != 0)
                label = m_Api.GetObjectLabel(8, texture->name);  // debug kind: texture
            else if (s->renderbuffer != 0)
                label = m_Api.GetObjectLabel(9, s->renderbuffer);  // debug kind: renderbuffer
            if (first)
                common = label;
            else if (label != common)
                agree = false;
            first = false;
        };
        for (int i = 0; i < colors; ++i)
            if (!IsPlaceholder(setup.color[i]))
                visit(AsGLES(setup.color[i]));
        if (!IsPlaceholder(setup.depth))
            visit(AsGLES(setup.depth));
        if (!first && agree && !common.empty())
            m_Api.ObjectLabel(10, name, common.c_str());  // debug kind: framebuffer
    }

    // An unknown previous binding cannot be restored, so 0 is bound instead.
    m_Api.BindFramebuffer(0, previous == kGLInvalidName ? 0 : previous);
    return name;
}

void FramebufferGLES::Invalidate(GLuint framebuffer, const bool* colors, int colorCount, RenderSurface* depth)
{
    GLESEntryPoints& gl = m_Api.api;
    // Invalidation is only a hint, so without the entry point nothing is done and the contents
    // simply stay.
    if (!m_Api.Caps().gles.hasInvalidateFramebuffer || !gl.glInvalidateFramebuffer)
        return;
    // Room for every colour plus depth and stencil.
    GLenum attachments[kMaxColorRenderTargets + 2];
    int count = 0;
    // The framebuffer argument only selects the enum names: GL requires GL_COLOR, GL_DEPTH and
    // GL_STENCIL for framebuffer 0 and attachment points for others. The call itself acts on
    // whatever is bound, so callers must pass the bound name.
    const bool system = framebuffer == 0;
    for (int i = 0; i < colorCount; ++i)
        if (colors[i])
            attachments[count++] = system ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i;
    if (depth != nullptr)
    {
        if (!system)
        {
            attachments[count++] = GL_DEPTH_ATTACHMENT;
            attachments[count++] = GL_STENCIL_ATTACHMENT;
        }
        else if (m_Api.Tables().FormatRow(depth->formatRow).flags & kGLFormatDepth)
        {
            attachments[count++] = GL_DEPTH;
            attachments[count++] = GL_STENCIL;
        }
    }
    if (count > 0)
        gl.glInvalidateFramebuffer(m_Api.Tables().FramebufferTarget(0), count, attachments);
}

void FramebufferGLES::InvalidateStoreDontCare()
{
    bool colors[kMaxColorRenderTargets] = {};
    bool any = false;
    // Works on the applied setup, not the requested one, because only the applied surfaces were
    // rendered to. A request replaced before it was applied has nothing to discard.
    const int count = std::clamp(m_Applied.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < count; ++i)
        if (RenderSurfaceBase* s = m_Applied.color[i]; s != nullptr && s->storeAction == 1)
        {
            // The action is consumed even if nothing can be invalidated below, so it does not
            // carry over to a later use of the surface.
            s->storeAction = 0;
            colors[i] = any = true;
        }
    RenderSurface* depth = nullptr;
    if (m_Applied.depth != nullptr && m_Applied.depth->storeAction == 1)
    {
        m_Applied.depth->storeAction = 0;
        depth = AsGLES(m_Applied.depth);
        any = true;
    }
    if (any && m_BoundName != kGLInvalidName)
        Invalidate(m_BoundName, colors, count, depth);
}

void FramebufferGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    const bool force = (setup.flags & kRenderTargetForceSwitch) != 0;
    // Setups with equal keys count as the same target, so an unforced repeat returns before its
    // load and store actions are copied. MakeKey reads through the stored surface pointers, which
    // is why DestroySurface must strip a dying surface from m_Requested.
    if (!force && MakeKey(setup) == MakeKey(m_Requested))
        return;
    ++m_Device.GetFrameStats().counters.renderTargetChanges;
    // Must come before the new store actions are written below. A surface in both the old and the
    // new setup would otherwise have its new discard carried out at once, before anything is drawn
    // to it.
    InvalidateStoreDontCare();

    m_Requested = setup;
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < count; ++i)
        if (RenderSurfaceBase* s = setup.color[i])
        {
            // Action 0 in the setup means unspecified and leaves the surface's own action in
            // place, such as the one DiscardContents stored.
            if (setup.colorLoadAction[i] != 0)
                s->loadAction = setup.colorLoadAction[i];
            if (setup.colorStoreAction[i] != 0)
                s->storeAction = setup.colorStoreAction[i];
        }
    if (setup.depth != nullptr)
    {
        if (setup.depthLoadAction != 0)
            setup.depth->loadAction = setup.depthLoadAction;
        if (setup.depthStoreAction != 0)
            setup.depth->storeAction = setup.depthStoreAction;
    }
    m_Pending = true;
    const RenderSurfaceBase* first = count > 0 && setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    // Size of the chosen level, never below 1: a width of 256 at level 3 gives 32, and a width of
    // 4 at level 3 gives 1 instead of 0. Both rectangles are reset here, so a custom viewport must
    // be set after the switch.
    const int width = first ? std::max(1, first->width >> setup.mipLevel) : 0;
    const int height = first ? std::max(1, first->height >> setup.mipLevel) : 0;
    m_RequestedViewport = m_RequestedScissor = RectInt{0, 0, width, height};
    m_RequestedName = GetFramebuffer(setup);
    if (force)
        ApplyPending();
}

void FramebufferGLES::ApplyPending()
{
    if (!m_Pending)
        return;
    m_Api.BindFramebuffer(0, m_RequestedName);
    // From here the applied setup and m_BoundName describe the same framebuffer, which the
    // invalidation helpers rely on.
    m_BoundName = m_RequestedName;
    m_Applied = m_Requested;
    GLESEntryPoints& gl = m_Api.api;
    if (!SameRect(m_RequestedViewport, m_IssuedViewport))
    {
        gl.glViewport(m_RequestedViewport.x, m_RequestedViewport.y, m_RequestedViewport.width,
                      m_RequestedViewport.height);
        m_IssuedViewport = m_RequestedViewport;
    }
    if (!SameRect(m_RequestedScissor, m_IssuedScissor))
    {
        gl.glScissor(m_RequestedScissor.x, m_RequestedScissor.y, m_RequestedScissor.width, m_RequestedScissor.height);
        m_IssuedScissor = m_RequestedScissor;
    }
    // Runs after the new target is bound and before its own surfaces are queued below. Those get
    // their mipmaps at a later apply, after they have been drawn to.
    m_Device.GenerateQueuedMipMaps();

    bool discard[kMaxColorRenderTargets] = {};
    const int count = std::clamp(m_Applied.colorCount, 0, kMaxColorRenderTargets);
    bool any = false;
    for (int i = 0; i < count; ++i)
        if (RenderSurfaceBase* s = m_Applied.color[i])
        {
            // Load action 2 means the old contents are not needed. It is reset to 0 right after
            // being read, so applying the same target again later keeps what was drawn.
            discard[i] = s->loadAction == 2;
            any = any || discard[i];
            s->loadAction = 0;
            if ((s->flags & kSurfaceFlagMipMaps) && (s->flags & kSurfaceFlagAutoMipMaps))
                m_Device.QueueMipGeneration(AsGLES(s));
        }
    RenderSurface* depth = nullptr;
    if (m_Applied.depth != nullptr)
    {
        if (m_Applied.depth->loadAction == 2)
            depth = AsGLES(m_Applied.depth);
        m_Applied.depth->loadAction = 0;
    }
    const GraphicsCapsGLES& gles = m_Api.Caps().gles;
    if (any || depth != nullptr)
        Invalidate(m_BoundName, discard, count, depth);
    // Where the caps ask for it, an unneeded load also becomes a real clear. For colour this
    // depends on the first target's load action alone.
    if (gles.clearOnDontCareLoad && (discard[0] || depth != nullptr))
    {
        static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::uint32_t flags = discard[0] ? kGfxClearColor : 0;
        if (depth != nullptr)
            flags |= kGfxClearDepth | kGfxClearStencil;
        m_Device.State().Clear(flags, kBlack, 1.0f, 0);
    }
    m_Pending = false;
}

void FramebufferGLES::Clear(std::uint32_t which, const float color[4], float depth, int stencil)
{
    const GraphicsCapsGLES& gles = m_Api.Caps().gles;
    if (gles.clearOnDontCareLoad && m_Pending && m_Requested.color[0] != nullptr)
    {
        const RectInt& v = m_RequestedViewport;
        // A clear over the whole first colour surface makes the clear inside ApplyPending
        // redundant, so the load actions are dropped first. The comparison uses the full surface
        // size: a 256 wide surface bound at level 1 has a 128 wide viewport and keeps its load
        // action.
        if (v.x == 0 && v.y == 0 && v.width == m_Requested.color[0]->width && v.height == m_Requested.color[0]->height)
        {
            m_Requested.color[0]->loadAction = 0;
            if (m_Requested.depth != nullptr)
                m_Requested.depth->loadAction = 0;
        }
    }
    // The target must be bound before clearing, and the tests below read m_Applied, which this
    // call updates.
    ApplyPending();
    std::uint32_t flags = 0;
    if ((which & kGfxClearColor) && !IsPlaceholder(m_Applied.color[0]) && m_Applied.colorCount > 0)
        flags |= kGfxClearColor;
    const RenderSurface* d = IsPlaceholder(m_Applied.depth) ? nullptr : AsGLES(m_Applied.depth);
    if ((which & kGfxClearDepth) && d != nullptr)
        flags |= kGfxClearDepth;
    // Back buffer depth is taken to have stencil without looking at its format row; other surfaces
    // need both format bits.
    if ((which & kGfxClearStencil) && d != nullptr &&
        (d->backBuffer || HasStencil(m_Api.Tables().FormatRow(d->formatRow))))
        flags |= kGfxClearStencil;
    m_Device.State().Clear(flags, color, depth, stencil);
}

bool FramebufferGLES::Holds(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return false;
    if (setup.depth == surface)
        return true;
    for (int i = 0; i < std::clamp(setup.colorCount, 0, kMaxColorRenderTargets); ++i)
        if (setup.color[i] == surface)
            return true;
    return false;
}

void FramebufferGLES::Remove(RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    if (setup.depth == surface)
        setup.depth = nullptr;
    // Closes the gap left by the surface: removing B from A, B, C leaves A, C and a count of 2,
    // with the remaining slots null.
    int kept = 0;
    for (int i = 0; i < std::clamp(setup.colorCount, 0, kMaxColorRenderTargets); ++i)
        if (setup.color[i] != surface)
            setup.color[kept++] = setup.color[i];
    for (int i = kept; i < kMaxColorRenderTargets; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = kept;
}

void FramebufferGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // A colour surface must be among the applied colours and a depth surface must be the applied
    // depth. Only then can a store discard take effect, since InvalidateStoreDontCare looks at
    // nothing but the applied setup.
    bool applied = surface->colorSurface ? Holds(m_Applied, surface) && m_Applied.depth != surface
                                         : m_Applied.depth == surface;
    if (applied && m_Api.Caps().gles.hasInvalidateFramebuffer)
        surface->storeAction = 1;
    // Set whether applied or not, so the next time the surface is bound its old contents are not
    // loaded.
    surface->loadAction = 2;
}

void FramebufferGLES::InvalidateBackBufferDepth()
{
    // Invalidation hits the bound framebuffer, so if another one is bound its depth would be lost
    // instead.
    if (m_BackSetup.depth == nullptr || m_BoundName != m_BackFramebuffer)
        return;
    Invalidate(m_BackFramebuffer, nullptr, 0, AsGLES(m_BackSetup.depth));
}

void FramebufferGLES::MarkUnknown()
{
    // Impossible rectangles and an invalid name make each later comparison fail, so the next
    // ApplyPending binds the target and issues viewport and scissor again.
    ForgetIssuedRects();
    m_BoundName = kGLInvalidName;
    m_Pending = true;
}

void FramebufferGLES::SetViewport(const RectInt& rect)
{
    // While a switch is pending the rectangle is only recorded and ApplyPending issues it after
    // the bind. SetScissor follows the same rule.
    m_RequestedViewport = rect;
    if (!m_Pending && !SameRect(rect, m_IssuedViewport))
    {
        m_Api.api.glViewport(rect.x, rect.y, rect.width, rect.height);
        m_IssuedViewport = rect;
    }
}

void FramebufferGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_Pending && !SameRect(rect, m_IssuedScissor))
    {
        m_Api.api.glScissor(rect.x, rect.y, rect.width, rect.height);
        m_IssuedScissor = rect;
    }
}

void FramebufferGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    m_BackSetup = MakeRenderTargetSetup(color, depth);
    // Cleared first because GetFramebuffer returns a non-zero m_BackFramebuffer for any back
    // buffer surface, which would hand back the old name.
    m_BackFramebuffer = 0;
    m_BackFramebuffer = GetFramebuffer(m_BackSetup);
}

void FramebufferGLES::SetBackBufferFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, GLuint framebuffer)
{
    m_BackSetup = MakeRenderTargetSetup(color, depth);
    m_BackFramebuffer = framebuffer;
    RegisterFramebufferForSetup(m_BackSetup, framebuffer);
}

void FramebufferGLES::SetBackBufferAsTarget(std::uint8_t loadAction)
{
    m_BackSetup.colorLoadAction[0] = loadAction;
    m_BackSetup.depthLoadAction = loadAction;
    // Unlike in SetRenderTargets, 0 is written as well, so an earlier load action on these
    // surfaces is overridden.
    for (RenderSurfaceBase* s : {m_BackSetup.color[0], m_BackSetup.depth})
        if (s != nullptr)
            s->loadAction = loadAction;
    // Discards for the outgoing target, done while its framebuffer is still bound.
    InvalidateStoreDontCare();
    m_Requested = m_BackSetup;
    m_RequestedName = m_BackFramebuffer;
    const RenderSurfaceBase* first = m_BackSetup.color[0];
    m_RequestedViewport = m_RequestedScissor = RectInt{0, 0, first ? first->width : 0, first ? first->height : 0};
    m_Pending = true;
}

void FramebufferGLES::DeleteFramebuffersReferring(TextureID texture, GLuint renderbuffer)
{
    if (texture == 0 && renderbuffer == 0)
        return;
    GLESEntryPoints& gl = m_Api.api;
    const GLenum target = m_Api.Tables().FramebufferTarget(0);
    const GLuint previous = m_Api.GetBoundFramebuffer(0);
    bool previousDeleted = false;
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        // The back buffer's framebuffer stays in the map even if it names the surface, because it
        // serves as the fallback for every name deleted below.
        if (!it->first.Refers(texture, renderbuffer) || it->second == m_BackFramebuffer)
        {
            ++it;
            continue;
        }
        GLuint name = it->second;
        m_Api.BindFramebuffer(0, name);
        const int colors = int(it->first.values[0]);
        // Attaching renderbuffer 0 empties a point whatever it held, texture or renderbuffer. The
        // key tells how many points to empty.
        for (int i = 0; i < colors; ++i)
            gl.glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, 0);
        if (it->first.values[1 + 2 * std::size_t(colors)] != 0)
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        previousDeleted = previousDeleted || name == previous;
        // GL may reuse a deleted name, so no member may go on holding it: the bound name becomes
        // unknown and the requested one falls back to the back buffer.
        if (m_BoundName == name)
            m_BoundName = kGLInvalidName;
        if (m_RequestedName == name)
            m_RequestedName = m_BackFramebuffer;
        GLuint replacement = m_BackFramebuffer;
        m_Api.DeleteFramebuffer(name, replacement);
        it = m_Framebuffers.erase(it);
    }
    // Restores the caller's binding unless it was deleted or unknown, in which case the back
    // buffer is bound.
    m_Api.BindFramebuffer(0, previousDeleted || previous == kGLInvalidName ? m_BackFramebuffer : previous);
}

void FramebufferGLES::DestroySurface(RenderSurfaceBase* surface, bool current)
{
    RenderSurface* s = AsGLES(surface);
    if (!current)
    {
        // No GL call here: this context is not current. A target left empty
        // becomes the back buffer, bound when the context returns.
        const bool requested = Holds(m_Requested, surface);
        Remove(m_Requested, surface);
        Remove(m_Applied, surface);
        if (requested && m_Requested.colorCount == 0 && m_Requested.depth == nullptr)
        {
            m_Requested = m_BackSetup;
            m_RequestedName = m_BackFramebuffer;
            const RenderSurfaceBase* back = m_BackSetup.color[0];
            m_RequestedViewport = m_RequestedScissor = RectInt{0, 0, back ? back->width : 0, back ? back->height : 0};
            m_Pending = true;
        }
        // The framebuffers using these names are deleted later by ProcessDeferredDeletions. Just
        // the names are kept, because the surface record may be gone by then.
        if (s->textureID != 0)
            m_DeferredTextures.push_back(s->textureID);
        for (GLuint rb : {s->renderbuffer, s->stencilRenderbuffer})
            if (rb != 0)
                m_DeferredRenderbuffers.push_back(rb);
        return;
    }
    DeleteFramebuffersReferring(s->textureID, s->renderbuffer);
    // The stencil renderbuffer has its own key entry and needs its own pass; the call returns at
    // once when it is 0.
    DeleteFramebuffersReferring(0, s->stencilRenderbuffer);

    const bool requestedHolds = Holds(m_Requested, surface);
    const bool appliedHolds = Holds(m_Applied, surface);
    if (requestedHolds)
        ReportLogEntry("RenderTexture warning: Destroying active render texture. Switching to main context.", 0,
                       __FILE__, __LINE__, kLogModeError, 0);
    if (appliedHolds)
    {
        // Taken out of the applied setup before SetBackBufferAsTarget runs, since that walks the
        // applied surfaces to consume store actions and must not reach the destroyed one.
        Remove(m_Applied, surface);
        m_Pending = true;
        if (requestedHolds)
            m_Applied = m_BackSetup;
    }
    if (requestedHolds)
        SetBackBufferAsTarget(0);
    // The pending request does not use the surface, but the deletion above may have replaced its
    // name with the back buffer's. Looking the setup up again finds or recreates its own
    // framebuffer.
    if (appliedHolds && !requestedHolds)
        m_RequestedName = GetFramebuffer(m_Requested);
}

void FramebufferGLES::ProcessDeferredDeletions()
{
    // Issues GL calls, so this context must be current. It removes the framebuffers that refer to
    // the queued names, not the textures or renderbuffers themselves.
    for (TextureID texture : m_DeferredTextures)
        DeleteFramebuffersReferring(texture, 0);
    for (GLuint renderbuffer : m_DeferredRenderbuffers)
        DeleteFramebuffersReferring(0, renderbuffer);
    m_DeferredTextures.clear();
    m_DeferredRenderbuffers.clear();
}

void FramebufferGLES::ForgetBackBufferSurfaces()
{
    // The back framebuffer's name is kept. With both surfaces null, DropAllFramebuffers skips the
    // registration that would read them.
    m_BackSetup = MakeRenderTargetSetup(nullptr, nullptr);
}

void FramebufferGLES::DropAllFramebuffers(bool deleteNames)
{
    // Has to precede the release, which destroys the blitter.
    if (m_Blitter && !deleteNames)
        m_Blitter->Forget();
    ReleaseScreenBlitter();
    // Framebuffer 0 is the system's and the back buffer's name is still in use, so neither is
    // deleted.
    for (auto& entry : m_Framebuffers)
        if (deleteNames && entry.second != m_BackFramebuffer && entry.second != 0)
        {
            GLuint name = entry.second;
            GLuint replacement = m_BackFramebuffer;
            m_Api.DeleteFramebuffer(name, replacement);
        }
    m_Framebuffers.clear();
    // Clearing the map also dropped the back buffer's entry; it is put back so that GetFramebuffer
    // does not create a second object for those surfaces.
    if (m_BackSetup.color[0] != nullptr || m_BackSetup.depth != nullptr)
        RegisterFramebufferForSetup(m_BackSetup, m_BackFramebuffer);
    m_BoundName = kGLInvalidName;
    m_Pending = true;
}
