// Resolves, readback, screenshots and grabs of the Metal device.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>

namespace
{
// The image format pixels of a texture are read back in; None for formats
// nothing here can convert.
TextureFormat ReadbackFormat(MTLPixelFormat format)
{
    // Linear and sRGB variants share an image format because the bytes are copied without
    // conversion.
    switch (format)
    {
        case MTLPixelFormat::RGBA8Unorm:
        case MTLPixelFormat::RGBA8Unorm_sRGB: return TextureFormat::RGBA32;
        case MTLPixelFormat::RGBA16Float: return TextureFormat::RGBAHalf;
        case MTLPixelFormat::RGBA32Float: return TextureFormat::RGBAFloat;
        case MTLPixelFormat::BGRA8Unorm:
        case MTLPixelFormat::BGRA8Unorm_sRGB: return TextureFormat::BGRA32;
        case MTLPixelFormat::RG16Float: return TextureFormat::RGHalf;
        case MTLPixelFormat::R16Float: return TextureFormat::RHalf;
        case MTLPixelFormat::R32Float: return TextureFormat::RFloat;
        case MTLPixelFormat::RG32Float: return TextureFormat::RGFloat;
        case MTLPixelFormat::B5G6R5Unorm: return TextureFormat::RGB565;
        case MTLPixelFormat::R8Unorm: return TextureFormat::Alpha8;
        default: break;
    }
    return TextureFormat::None;
}

MTLTexture* ReadSource(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    const RenderSurfaceMetal* metal = AsMetal(surface);
    // A colour surface with a second texture is read from there, since that holds the resolved
    // pixels. For a depth surface the second texture is stencil, so the main one is used.
    if (surface->colorSurface != 0 && metal->secondTexture != nullptr)
        return metal->secondTexture;
    return metal->texture;
}

// The part of a rectangle (bottom-up rows) inside a target.
bool Clip(int width, int height, int& x, int& y, int& w, int& h)
{
    // The far edges are taken before x and y are clamped. With width 100, x -10 and w 50, right is
    // 40 and w becomes 40; clamping x first would wrongly give 50.
    const int right = std::min(x + w, width), top = std::min(y + h, height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = right - x;
    h = top - y;
    return w > 0 && h > 0;
}
} // namespace

void GfxDeviceMetal::KeepTargetContents()
{
    // The load action is held both in the surfaces and in the setup, and both are set to 0, which
    // loads. Otherwise a pass reopened in mid-frame could clear or discard what was already drawn.
    if (m_Setup.depth != nullptr)
        m_Setup.depth->loadAction = 0;
    if (m_Setup.color[0] != nullptr)
        m_Setup.color[0]->loadAction = 0;
    m_Setup.depthLoadAction = 0;
    m_Setup.colorLoadAction[0] = 0;
}

bool GfxDeviceMetal::ReadbackTargetMetal(const RenderSurfaceBase* surface, int x, int y, int width, int height,
                                         Image& image)
{
    KeepTargetContents();
    if (m_PassOpen)
    {
        // Metal does not allow a command buffer to be committed while an encoder on it is still
        // open.
        m_Context.EndEncoder();
        m_PassOpen = false;
    }
    MTLTexture* source = ReadSource(surface);
    EnsureCommandBuffer();
    m_Ring.EndFrame();
    // Waits for the GPU, because getBytes copies on the CPU and does not wait for pending
    // rendering. The commit comes before the checks below, so the command buffer is gone even when
    // they return false, and callers must make a new one either way.
    m_Context.Commit(true);
    if (source == nullptr || !Clip(int(source->width()), int(source->height()), x, y, width, height))
        return false;
    const TextureFormat format = ReadbackFormat(source->pixelFormat());
    if (format == TextureFormat::None)
        return false;
    // The image gets the clipped size, which can be smaller than the caller asked for; callers
    // take the size from the image afterwards.
    image.SetDimensions(width, height, format, true);
    // With a target 100 high, y 10 and height 20, the region starts at row 70 and covers rows 70
    // to 89, so the image holds its top row first. Clip has ensured that y + height is at most the
    // target height, so the unsigned subtraction cannot wrap.
    const std::uint32_t rowBytes = std::uint32_t(image.GetRowBytes());
    // Metal rows run top down: the region's top row is the target's row H - y - h.
    source->getBytes(image.GetImageData(), rowBytes, rowBytes * std::uint32_t(height),
                     MTLRegion{{std::uint32_t(x), source->height() - std::uint32_t(y + height), 0},
                               {std::uint32_t(width), std::uint32_t(height), 1}},
                     0, 0);
    return true;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                   int destY)
{
    Image read;
    // The rectangle is clipped to the image as well as to the target.
    width = std::min(width, image.GetWidth() - destX);
    // An image 64 high with destY 60 takes at most 4 rows; a destY at or past the edge gives zero
    // or less and nothing is read.
    height = std::min(height, image.GetHeight() - destY);
    // The size tests stand first so that an empty or misplaced rectangle does not cost a commit
    // and a wait for the GPU.
    const bool done = width > 0 && height > 0 && destX >= 0 && destY >= 0 &&
                      ReadbackTargetMetal(m_Setup.color[0], left, bottom, width, height, read);
    if (done)
    {
        // The readback delivers the top row first, while the destination is addressed bottom-up.
        read.FlipVertically();
        ImageReference target = image.GetSubImage(destX, destY, read.GetWidth(), read.GetHeight());
        target.BlitImage(read, ImageBlitMode::Copy);
    }
    EnsureCommandBuffer();
    m_PassOpen = false;
    // A new Metal encoder inherits no state from the one before it, so the cached bindings no
    // longer describe anything and must be sent again.
    InvalidateState();
    return done;
}

bool GfxDeviceMetal::CaptureScreenshot(int x, int y, int width, int height, std::uint8_t* rgba32)
{
    BindMainDisplayBackBuffer();
    Image read;
    const bool done = rgba32 != nullptr && width > 0 && height > 0 &&
                      ReadbackTargetMetal(m_State->backBufferColor, x, y, width, height, read);
    if (done)
    {
        read.FlipVertically();
        // Wraps the caller's memory, which must hold width * height * 4 bytes in tightly packed
        // rows. If clipping leaves 80 of 100 columns, the last 20 of each row keep their old
        // contents. The blit converts, for example from BGRA32.
        ImageReference target(width, height, width * 4, TextureFormat::RGBA32, rgba32);
        target.GetSubImage(0, 0, read.GetWidth(), read.GetHeight()).BlitImage(read, ImageBlitMode::Copy);
    }
    EnsureCommandBuffer();
    return done;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle& destination, RenderSurfaceHandle&, int x, int y,
                                           int width, int height)
{
    MTLTexture* source = ReadSource(m_Setup.color[0]);
    MTLTexture* target = destination.object != nullptr ? AsMetal(destination.object)->texture : nullptr;
    KeepTargetContents();
    if (source == nullptr || target == nullptr || width <= 0 || height <= 0)
        return;
    // A blit copies raw texels without converting them, so it serves only equal formats; others go
    // through the CPU below.
    if (source->pixelFormat() == target->pixelFormat())
    {
        // A command buffer can have only one encoder open at a time, so the render encoder must
        // end before the blit encoder is made.
        if (m_PassOpen)
            m_Context.EndEncoder();
        EnsureCommandBuffer();
        if (MTLBlitCommandEncoder* blit = m_Context.commandBuffer->blitCommandEncoder())
        {
            blit->copyFromTexture(source, 0, 0, MTLOrigin{std::uint32_t(std::max(x, 0)), std::uint32_t(std::max(y, 0)), 0},
                                  MTLSize{std::uint32_t(width), std::uint32_t(height), 1}, target, 0, 0, MTLOrigin{});
            blit->endEncoding();
        }
    }
    else
    {
        // Converted into the destination's own format: half floats written
        // into any other format would read back as noise.
        Image read;
        // The destination's format is looked up first, so one that cannot be converted is logged
        // without a readback.
        const TextureFormat format = ReadbackFormat(target->pixelFormat());
        if (format == TextureFormat::None)
            ConsolePrintError("Metal: cannot grab into a render texture of pixel format %u\n",
                              unsigned(target->pixelFormat()));
        else if (ReadbackTargetMetal(m_Setup.color[0], x, y, width, height, read))
        {
            // No flip here, unlike in ReadbackImage: the rows came from a texture top first and go
            // back into one in the same order.
            Image converted(read.GetWidth(), read.GetHeight(), format);
            converted.BlitImage(read, ImageBlitMode::Copy);
            const std::uint32_t rowBytes = std::uint32_t(converted.GetRowBytes());
            // replaceRegion must stay inside the texture, so the region is cut to the target. The
            // stride stays that of the full converted row, so a narrower region skips each row's
            // tail.
            const std::uint32_t w = std::min<std::uint32_t>(std::uint32_t(converted.GetWidth()), target->width());
            const std::uint32_t h = std::min<std::uint32_t>(std::uint32_t(converted.GetHeight()), target->height());
            target->replaceRegion(MTLRegion{{0, 0, 0}, {w, h, 1}}, 0, 0, converted.GetImageData(), rowBytes,
                                  rowBytes * h);
        }
        EnsureCommandBuffer();
    }
    m_PassOpen = false;
    InvalidateState();
}

// Copies no pixels: the destination gives up its own texture and shares the source's resolve
// texture, holding its own reference. Later resolves into that texture therefore show in the
// destination too.
void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    MTLTexture* resolved = AsMetal(source)->secondTexture;
    RenderSurfaceMetal* to = AsMetal(destination);
    // Retained before the old texture is released, because on a repeated resolve both are the same
    // object and releasing first could destroy it.
    if (resolved != nullptr)
        resolved->retain();
    if (to->texture != nullptr)
        to->texture->release();
    to->texture = resolved;
    // The texture ID must follow the swap, or sampling by ID would still find the old texture.
    if (destination->textureID != 0)
        RegisterTextureMetal(destination->textureID, resolved);
}

// Takes the depth surface of the current targets; the source argument is not used. The open pass
// is ended even when nothing can be copied, and the next clear or draw opens a new one.
void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* destination)
{
    const RenderSurfaceMetal* depth = AsMetal(m_Setup.depth);
    if (m_PassOpen)
        m_Context.EndEncoder();
    m_PassOpen = false;
    if (depth == nullptr || depth->texture == nullptr || destination == nullptr || AsMetal(destination)->texture == nullptr)
        return;
    EnsureCommandBuffer();
    if (MTLBlitCommandEncoder* blit = m_Context.commandBuffer->blitCommandEncoder())
    {
        // The size comes from the depth surface, so the destination must be at least that large
        // and of a matching format.
        blit->copyFromTexture(depth->texture, 0, 0, MTLOrigin{},
                              MTLSize{std::uint32_t(depth->width), std::uint32_t(depth->height), 1},
                              AsMetal(destination)->texture, 0, 0, MTLOrigin{});
        blit->endEncoding();
    }
}
