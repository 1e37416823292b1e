// Frames, command buffers, render passes, clears, viewports and scissors of
// the Metal device.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalShell.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"

#include <algorithm>
#include <atomic>

namespace
{
// Starts at 0 and goes up once in each StartFrame, so it names the frame now being recorded. The
// completed frame starts at -1, below any frame number that can be submitted.
std::atomic<std::int32_t> s_FrameCounter{0};
// Written from the platform's completion thread; readers compare it with
// frame stamps and tolerate a stale value.
std::atomic<std::int32_t> s_LastCompletedFrame{-1};

// Width of one mip level: 1024 at mip 2 gives 1024 >> 2 = 256. A null surface gives 0, so callers
// can pass an empty slot.
int SurfaceWidth(const RenderSurfaceBase* surface, int mip)
{
    return surface != nullptr ? std::max(surface->width >> mip, 0) : 0;
}

int SurfaceHeight(const RenderSurfaceBase* surface, int mip)
{
    return surface != nullptr ? std::max(surface->height >> mip, 0) : 0;
}

// Placeholder surfaces are turned down by flag before their texture is looked at.
bool HasTexture(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceFlagPlaceholder) == 0 && AsMetal(surface)->texture != nullptr;
}
} // namespace

std::int32_t GetMetalFrameCounter()
{
    return s_FrameCounter.load();
}

std::int32_t GetMetalLastCompletedFrame()
{
    return s_LastCompletedFrame.load();
}

// Command context.

void CommandContextMetal::NewCommandBuffer(MTLCommandQueue* queue)
{
    // Overwrites commandBuffer without releasing it, so the caller must hold none;
    // EnsureCommandBuffer checks that first.
    if (queue == nullptr)
        return;
    commandBuffer = queue->commandBuffer();
    if (commandBuffer == nullptr)
        return;
    // The queue hands out a buffer this context does not own, so it is retained here and released
    // in Commit. Enqueueing at once fixes its place in the queue's execution order before anything
    // is recorded.
    commandBuffer->retain();
    commandBuffer->enqueue();
}

// Any open encoder must have ended before this, because Metal does not accept a commit while one
// is still encoding. Waiting happens before the release, while the reference is still held.
void CommandContextMetal::Commit(bool wait)
{
    if (commandBuffer == nullptr)
        return;
    commandBuffer->commit();
    if (wait)
        commandBuffer->waitUntilCompleted();
    commandBuffer->release();
    commandBuffer = nullptr;
}

void CommandContextMetal::BeginEncoder(const MTLRenderPassDescriptor& descriptor, bool parallelEncoder)
{
    delete passDescriptor;
    // The context keeps its own copy, since the caller's descriptor is usually a local that goes
    // away. It is freed by the next BeginEncoder or EndEncoder.
    passDescriptor = new MTLRenderPassDescriptor(descriptor);
    // The platform's parallel encoder is never asked for on this device.
    parallel = parallelEncoder;
    // Without a command buffer the encoder is null, and callers have to test renderEncoder before
    // using it.
    renderEncoder = commandBuffer != nullptr ? commandBuffer->renderCommandEncoderWithDescriptor(descriptor) : nullptr;
    if (renderEncoder != nullptr)
        renderEncoder->retain();
}

void CommandContextMetal::EndEncoder()
{
    // The descriptor is freed before the null check, because BeginEncoder makes one even when it
    // gets no encoder.
    delete passDescriptor;
    passDescriptor = nullptr;
    if (renderEncoder == nullptr)
        return;
    renderEncoder->endEncoding();
    renderEncoder->release();
    renderEncoder = nullptr;
    parallel = false;
}

// Frames.

void GfxDeviceMetal::EnsureCommandBuffer()
{
    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    // When the shell supplies no queue, no buffer is created and commandBuffer can stay null after
    // this call, so users of it still have to check.
    MTLCommandQueue* queue = shell.getMainDisplayCommandQueue != nullptr ? shell.getMainDisplayCommandQueue() : nullptr;
    if (m_Context.commandBuffer == nullptr)
        m_Context.NewCommandBuffer(queue);
}

void GfxDeviceMetal::BeginFrame()
{
    // The shell's surfaces are fetched once per frame number. A second BeginFrame in the same
    // frame skips this block and only marks the device as inside a frame.
    if (m_BackBufferFrame != GetMetalFrameCounter())
    {
        const MetalShellCallbacks& shell = GetMetalShellCallbacks();
        if (shell.startFrameRendering != nullptr)
            shell.startFrameRendering();
        RenderSurfaceBase* color = shell.getMainDisplayColorSurface != nullptr ? shell.getMainDisplayColorSurface() : nullptr;
        RenderSurfaceBase* depth = shell.getMainDisplayDepthSurface != nullptr ? shell.getMainDisplayDepthSurface() : nullptr;
        // The description is copied into the device's own back-buffer record, so that record stays
        // in place when the shell returns a different surface. A null surface leaves the previous
        // description standing.
        if (color != nullptr)
            CopyRenderSurfaceDesc(m_State->backBufferColor, color);
        if (depth != nullptr)
            CopyRenderSurfaceDesc(m_State->backBufferDepth, depth);
        m_BackBufferFrame = GetMetalFrameCounter();
    }
    m_State->insideFrame = true;
    EnsureCommandBuffer();
}

void GfxDeviceMetal::EndFrame()
{
    m_State->insideFrame = false;
}

// Ends the pass, lets the shell finish the frame, submits it and opens the next one. The order
// matters: the shell receives the command buffer with the device's own pass ended and before the
// commit, and SubmitFrame leaves commandBuffer null, which makes StartFrame create a new one.
void GfxDeviceMetal::PresentFrame()
{
    EndRenderPass();
    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    if (shell.sendPresentCallback != nullptr)
    {
        // The callback gets the address of this local copy, which is valid only during the call.
        const GfxDeviceStats::Counters counters = GetFrameStats().counters;
        shell.sendPresentCallback(&counters);
    }
    InvalidateState();
    if (shell.endFrameRendering != nullptr)
        shell.endFrameRendering(m_Context.commandBuffer);
    SubmitFrame();
    StartFrame(shell.getMainDisplayColorSurface != nullptr ? shell.getMainDisplayColorSurface() : nullptr,
               shell.getMainDisplayDepthSurface != nullptr ? shell.getMainDisplayDepthSurface() : nullptr);
}

void GfxDeviceMetal::SubmitFrame()
{
    // Runs even when there is no command buffer, so that it pairs with the StartFrame of the ring,
    // which is also unconditional.
    m_Ring.EndFrame();
    if (m_Context.commandBuffer == nullptr)
        return;
    const std::int32_t frame = GetMetalFrameCounter();
    // The number is captured by value because the handler runs later, when the counter has moved
    // on: frame 7 is committed, StartFrame makes the counter 8, and the handler still stores 7.
    // Metal wants completion handlers added before the commit.
    m_Context.commandBuffer->addCompletedHandler([frame](MTLCommandBuffer*) { s_LastCompletedFrame.store(frame); });
    m_Context.Commit(false);
}

void GfxDeviceMetal::StartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Advancing the number also makes the next BeginFrame fetch the shell's surfaces again, as
    // m_BackBufferFrame no longer matches.
    s_FrameCounter.fetch_add(1);
    EnsureCommandBuffer();
    SetBackBufferColorDepthSurface(ResolveRenderSurface(color), ResolveRenderSurface(depth));
    // The first pass of the frame on the back buffer clears it.
    for (RenderSurfaceBase* surface : {m_State->backBufferColor, m_State->backBufferDepth})
        if (surface != nullptr)
            surface->loadAction = 1;
    // The pass of the last frame has ended: its setup must not make this one
    // look like a repeat, or the clear actions of the new frame would be
    // dropped whenever the last frame ended on the back buffer.
    m_Setup.colorCount = -1;
    RenderSurfaceBase* backColor = m_State->backBufferColor;
    ::SetRenderTargets(*this, 1, &backColor, m_State->backBufferDepth, 0, -1, 0, 0);
    m_Ring.StartFrame();
}

// Calls ApplyRenderTargets directly, so the test for a repeated setup is bypassed and the targets
// are bound even if they are the current ones. The change counter and InvalidateState are bypassed
// as well. Does nothing unless the real device is the Metal one, which the cast below depends on.
void BindMainDisplayBackBuffer()
{
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr || device->GetRenderer() != kGfxRendererMetal)
        return;
    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    RenderTargetSetup setup;
    RenderSurfaceBase* color = shell.getMainDisplayColorSurface != nullptr ? shell.getMainDisplayColorSurface() : nullptr;
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = shell.getMainDisplayDepthSurface != nullptr ? shell.getMainDisplayDepthSurface() : nullptr;
    static_cast<GfxDeviceMetal*>(device)->ApplyRenderTargets(setup);
}

// Targets and passes.

void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Only the targets and the mip, face and slice are compared; load and store actions are left
    // out. All color slots are checked, including those past colorCount.
    bool same = setup.depth == m_Setup.depth && setup.colorCount == m_Setup.colorCount &&
                setup.mipLevel == m_Setup.mipLevel && setup.cubemapFace == m_Setup.cubemapFace &&
                setup.depthSlice == m_Setup.depthSlice;
    for (int i = 0; same && i < kMaxColorRenderTargets; ++i)
        same = setup.color[i] == m_Setup.color[i];
    // A repeated setup keeps the pass; its actions and flags are ignored.
    if (same)
        return;
    ++GetFrameStats().counters.renderTargetChanges;
    InvalidateState();
    ApplyRenderTargets(setup);
}

void GfxDeviceMetal::ApplyRenderTargets(const RenderTargetSetup& setup)
{
    // A multisampled surface that leaves its slot loses its single-sample mark, so the next pass
    // on it renders to the multisampled texture again. One that stays in the same slot keeps the
    // mark.
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        if (RenderSurfaceBase* old = m_Setup.color[i]; old != nullptr && old->samples > 1 && setup.color[i] != old)
            AsMetal(old)->surfaceFlags &= ~kSurfaceMetalSingleSample;
    if (RenderSurfaceBase* old = m_Setup.depth; old != nullptr && old->samples > 1 && setup.depth != old)
        AsMetal(old)->surfaceFlags &= ~kSurfaceMetalSingleSample;
    // Must come before the new setup is stored: EndRenderPass reads the old color target to build
    // its mips and then writes the back buffer into m_Setup, which would overwrite the new
    // targets.
    EndRenderPass();
    m_Setup = setup;
    m_PassOpen = false;
    const RenderSurfaceBase* color = m_Setup.color[0];
    // The viewport starts as the full mip level of the first color target, such as 256x256 for mip
    // 2 of a 1024x1024 surface. With no color target it is empty. A full-size rectangle is the
    // same after flipping, so it is applied as it is.
    m_Viewport = RectInt{0, 0, SurfaceWidth(color, m_Setup.mipLevel), SurfaceHeight(color, m_Setup.mipLevel)};
    m_AppliedViewport = m_AppliedScissor = m_Viewport;
}

// Closes the open pass, if there is one, and points the first color slot and depth back at the
// back buffer. Calling it again without a new pass does nothing.
void GfxDeviceMetal::EndRenderPass()
{
    if (!m_PassOpen)
        return;
    m_Context.EndEncoder();
    RenderSurfaceMetal* color = AsMetal(m_Setup.color[0]);
    const std::uint32_t mips = kSurfaceFlagMipMaps | kSurfaceFlagAutoMipMaps;
    // Mips are built only when both flags are set. The blit encoder can be opened only after the
    // render encoder has ended, as a command buffer takes one encoder at a time.
    if (HasTexture(color) && (color->flags & mips) == mips && m_Context.commandBuffer != nullptr)
        if (MTLBlitCommandEncoder* blit = m_Context.commandBuffer->blitCommandEncoder())
        {
            blit->generateMipmapsForTexture(color->texture);
            blit->endEncoding();
        }
    m_Setup.color[0] = m_State->backBufferColor;
    m_Setup.depth = m_State->backBufferDepth;
    m_Setup.mipLevel = 0;
    const RenderSurfaceBase* back = m_State->backBufferColor;
    m_AppliedViewport = m_AppliedScissor = RectInt{0, 0, SurfaceWidth(back, 0), SurfaceHeight(back, 0)};
    m_PassOpen = false;
}

// Turns m_Setup into a Metal pass descriptor and opens the encoder. Clears are expressed as load
// actions, so the values passed in matter only for attachments that end up with Clear.
void GfxDeviceMetal::BeginRenderPass(std::uint32_t clearFlags, const float color[4], int stencil, float depth)
{
    EnsureCommandBuffer();
    MTLRenderPassDescriptor pass;
    const RenderSurfaceBase* first = m_Setup.color[0];
    // Surfaces with dim 3 or 5 take the slice from depthSlice, with negatives raised to 0. The
    // others use cubemapFace clamped to 0..5, so a face of -1 selects slice 0.
    const bool layered = first != nullptr && (first->dim == 3 || first->dim == 5);
    const std::uint32_t slice = layered ? std::uint32_t(std::max(m_Setup.depthSlice, 0))
                                        : std::uint32_t(std::clamp(m_Setup.cubemapFace, 0, 5));
    for (int i = 0; i < m_Setup.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        RenderSurfaceMetal* surface = AsMetal(m_Setup.color[i]);
        if (!HasTexture(surface))
            continue;
        MTLRenderPassAttachment& attachment = pass.colorAttachments[i];
        attachment.texture = surface->texture;
        // For a color surface secondTexture is the resolve target. With the single-sample mark the
        // pass draws straight into it; otherwise it draws into the multisampled texture and
        // resolves when the pass ends.
        const bool resolves = surface->samples > 1 && surface->secondTexture != nullptr;
        if (resolves && (surface->surfaceFlags & kSurfaceMetalSingleSample) != 0)
            attachment.texture = surface->secondTexture;
        else if (resolves)
        {
            attachment.resolveTexture = surface->secondTexture;
            attachment.resolveLevel = std::uint32_t(m_Setup.mipLevel);
            attachment.resolveSlice = slice;
        }
        attachment.slice = slice;
        attachment.level = std::uint32_t(m_Setup.mipLevel);
        std::copy(color, color + 4, pass.clearColors[i]);
        const std::uint8_t load = m_Setup.colorLoadAction[i];
        // A requested clear wins over the stored action. With no clear flag, load 1 still clears,
        // 2 discards and any other value loads: flags 0 with load 1 gives Clear.
        attachment.loadAction = (clearFlags & kGfxClearColor) != 0 || load == 1 ? MTLLoadAction::Clear
                                : load == 2                                       ? MTLLoadAction::DontCare
                                                                                  : MTLLoadAction::Load;
        // A resolving attachment ignores the stored action, since its result would otherwise never
        // reach the resolve texture.
        attachment.storeAction = attachment.resolveTexture        ? MTLStoreAction::MultisampleResolve
                                 : m_Setup.colorStoreAction[i] == 1 ? MTLStoreAction::DontCare
                                                                    : MTLStoreAction::Store;
    }
    RenderSurfaceMetalDepth* depthSurface = AsMetalDepth(m_Setup.depth);
    if (depthSurface != nullptr && (depthSurface->flags & kSurfaceFlagPlaceholder) == 0)
    {
        const bool singleSample = (depthSurface->surfaceFlags & kSurfaceMetalSingleSample) != 0;
        if (depthSurface->samples > 1)
        {
            // The single-sample depth textures are made on first use, before the attachments below
            // choose between them and the multisampled ones.
            if (singleSample && depthSurface->singleSampleDepth == nullptr)
                MakeSingleSampleDepthTexturesMetal(depthSurface,
                                                   depthSurface->depthFormat != 0 ? depthSurface->depthFormat : 2);
            // Multisampled depth is never kept past its pass.
            m_Setup.depthStoreAction = 1;
        }
        const std::uint8_t load = m_Setup.depthLoadAction;
        // Read after the multisample branch above, which may just have set depthStoreAction to 1.
        const MTLStoreAction store = m_Setup.depthStoreAction == 1 ? MTLStoreAction::DontCare : MTLStoreAction::Store;
        auto loadFor = [load, clearFlags](std::uint32_t bit) {
            return (clearFlags & bit) != 0 || load == 1 ? MTLLoadAction::Clear
                   : load == 2                          ? MTLLoadAction::DontCare
                                                        : MTLLoadAction::Load;
        };
        if (depthSurface->texture != nullptr)
        {
            pass.depthAttachment.texture =
                singleSample && depthSurface->singleSampleDepth != nullptr ? depthSurface->singleSampleDepth
                                                                           : depthSurface->texture;
            pass.depthAttachment.slice = slice;
            pass.depthAttachment.loadAction = loadFor(kGfxClearDepth);
            pass.depthAttachment.storeAction = store;
            pass.clearDepth = depth;
        }
        // For a depth surface secondTexture holds the stencil, unlike the resolve texture of a
        // color surface. Depth and stencil each look at their own clear bit but share the load and
        // store actions.
        if (depthSurface->secondTexture != nullptr)
        {
            pass.stencilAttachment.texture =
                singleSample && depthSurface->singleSampleStencil != nullptr ? depthSurface->singleSampleStencil
                                                                             : depthSurface->secondTexture;
            pass.stencilAttachment.slice = slice;
            pass.stencilAttachment.loadAction = loadFor(kGfxClearStencil);
            pass.stencilAttachment.storeAction = store;
            pass.clearStencil = std::uint32_t(stencil);
        }
    }
    m_Context.BeginEncoder(pass, false);
    m_PassOpen = true;
    // A new encoder holds none of the state the last one was given, whether
    // or not the targets changed (a plug-in may have ended the pass).
    m_RasterDirty = m_DepthStencilDirty = m_TexturesDirty = true;
    m_CurrentPipeline = nullptr;
    for (int i = 0; i < 4; ++i)
    {
        // Null buffers and offsets of -1 match no real binding, so the remembered bindings cannot
        // be mistaken for ones the new encoder already has.
        m_VertexBuffers[i] = nullptr;
        m_VertexBufferOffsets[i] = -1;
    }
    // These two only act while m_PassOpen is true, so they have to follow the line that sets it.
    ApplyViewport();
    ApplyScissor();
}

// Opens a pass for drawing when none is open. No clear is asked for, but an attachment whose load
// action is 1 still clears, to zero color, depth 1 and stencil 0.
void GfxDeviceMetal::EnsureRenderPass()
{
    if (m_PassOpen)
        return;
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    BeginRenderPass(0, black, 0, 1.0f);
}

void GfxDeviceMetal::Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    // With no pass open the clear becomes the load action of a new one. Inside an open pass the
    // load has already happened, so a quad is drawn instead. Note that BeginRenderPass takes
    // stencil before depth, the reverse of this method.
    if (!m_PassOpen)
    {
        BeginRenderPass(clearFlags, color, stencil, depth);
        return;
    }
    DrawClearQuad(clearFlags, color, depth, stencil);
}

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxColorRenderTargets ? m_Setup.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderDepthSurface() const
{
    return m_Setup.depth;
}

int GfxDeviceMetal::GetActiveRenderTargetCount() const
{
    return m_Setup.colorCount;
}

// Viewport and scissor: the drawable's rows run top down.

RectInt GfxDeviceMetal::FlipForSystemSurface(const RectInt& rect) const
{
    const RenderSurfaceBase* color = m_Setup.color[0];
    if (color == nullptr || color->backBuffer == 0)
        return rect;
    // Callers count y from the bottom, the drawable from the top. With height 100, y 10 and height
    // 30, the top is 100 - 10 - 30 = 60 and the height stays 90 - 60 = 30. Only back-buffer
    // targets are flipped.
    const int height = color->height;
    RectInt flipped = rect;
    flipped.y = std::max(0, height - rect.y - rect.height);
    // Measures from the clamped top, so a part beyond the edge is cut off: with height 100, y 80
    // and height 40, the top becomes 0 instead of -20 and the height 20.
    flipped.height = std::max(0, std::max(height - rect.y - rect.height, height - rect.y) - flipped.y);
    return flipped;
}

void GfxDeviceMetal::ApplyViewport()
{
    if (m_PassOpen && m_Context.renderEncoder != nullptr)
        m_Context.renderEncoder->setViewport(m_AppliedViewport.x, m_AppliedViewport.y, m_AppliedViewport.width,
                                             m_AppliedViewport.height, 0.0, 1.0);
}

void GfxDeviceMetal::ApplyScissor()
{
    // The encoder takes unsigned values, so negatives are raised to 0 before the cast; a -1 would
    // otherwise turn into a huge number.
    if (m_PassOpen && m_Context.renderEncoder != nullptr)
        m_Context.renderEncoder->setScissorRect(
            std::uint32_t(std::max(m_AppliedScissor.x, 0)), std::uint32_t(std::max(m_AppliedScissor.y, 0)),
            std::uint32_t(std::max(m_AppliedScissor.width, 0)), std::uint32_t(std::max(m_AppliedScissor.height, 0)));
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    // The caller's rectangle is kept unflipped for GetViewport, and the flipped one is kept apart
    // so that BeginRenderPass can apply it again to a new encoder.
    m_Viewport = rect;
    m_AppliedViewport = FlipForSystemSurface(rect);
    ApplyViewport();
}

RectInt GfxDeviceMetal::GetViewport() const
{
    return m_Viewport;
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_AppliedScissor = FlipForSystemSurface(rect);
    ApplyScissor();
}

void GfxDeviceMetal::DisableScissor()
{
    const RenderSurfaceBase* color = m_Setup.color[0];
    m_AppliedScissor = RectInt{0, 0, SurfaceWidth(color, 0), SurfaceHeight(color, 0)};
    ApplyScissor();
}

bool GfxDeviceMetal::IsScissorEnabled() const
{
    return false;
}

RectInt GfxDeviceMetal::GetScissorRect() const
{
    // Returns the rectangle last passed to SetScissorRect, not the flipped one in use;
    // DisableScissor does not change it.
    return m_Scissor;
}
