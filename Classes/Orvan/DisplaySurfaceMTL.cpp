/*
 * Builds a display's Metal textures in layers and moves each frame through them to the screen. The
 * backend table routes calls to functions that share state only through the surface record, whose
 * textures, device, queue and drawable are held by retained references. System, target and depth
 * textures have to exist before the engine's render surfaces are built over them. In a frame, the
 * start takes a drawable and puts its texture behind those surfaces, the prepare step copies an
 * off-screen target into it, the present step schedules it, and the end drops the references.
 */
#include "Classes/Orvan/DisplaySurfaceMTL.h"

#include "Classes/Orvan/TextureCache.h"
#include "Classes/OrvanAppController.h"
#include "Classes/ShellEngine.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"

namespace
{
OrvanDisplaySurfaceMTL* MTL(OrvanDisplaySurfaceBase* surface)
{
    // The cast is unchecked, so only records that really are Metal ones may come through this
    // table.
    return static_cast<OrvanDisplaySurfaceMTL*>(surface);
}

RenderSurfaceBase* Surface(void* engineBuffer)
{
    return static_cast<RenderSurfaceBase*>(engineBuffer);
}

template <typename T>
void Release(T*& object)
{
    // Nulling the field makes a second call do nothing, which lets the create functions run their
    // destroy counterparts first, even on a new record.
    if (object != nullptr)
        object->release();
    object = nullptr;
}

MTLPixelFormat ColorPixelFormat(const OrvanDisplaySurfaceMTL* surface)
{
    return surface->srgb ? MTLPixelFormat::BGRA8Unorm_sRGB : MTLPixelFormat::BGRA8Unorm;
}

DisplaySurfaceDescMTL TargetDesc(const OrvanDisplaySurfaceMTL* surface)
{
    // Counts of 0 and 1 both come out as 1, so a record without multisampling still describes a
    // valid texture.
    return DisplaySurfaceDescMTL{int(surface->targetWidth), int(surface->targetHeight),
                                 surface->msaaSampleCount > 1 ? surface->msaaSampleCount : 1};
}

DisplaySurfaceDescMTL SystemDesc(const OrvanDisplaySurfaceMTL* surface)
{
    return DisplaySurfaceDescMTL{int(surface->systemWidth), int(surface->systemHeight), 1};
}

// A new texture of the record's device; descriptors are made through their
// class, found by name as the platform's are.
MTLTexture* NewTexture(const OrvanDisplaySurfaceMTL* surface, const MTLTextureDescriptor& descriptor)
{
    // A null result leaves the caller's field null, and later steps branch on that: without
    // targetAAColorRT, for example, the engine draws straight into targetColorRT or the drawable.
    if (surface->device == nullptr || MTLClassNamed("MTLTextureDescriptor") == nullptr)
        return nullptr;
    return surface->device->newTextureWithDescriptor(descriptor);
}

// texture2DDescriptorWithPixelFormat:width:height:mipmapped: at the target
// size, not mipmapped, multisampled with more than one sample.
MTLTextureDescriptor TargetDescriptor(const OrvanDisplaySurfaceMTL* surface, MTLPixelFormat format)
{
    MTLTextureDescriptor descriptor;
    descriptor.textureType = MTLTextureType::Type2D;
    descriptor.pixelFormat = format;
    descriptor.width = surface->targetWidth;
    descriptor.height = surface->targetHeight;
    descriptor.depth = 1;
    descriptor.arrayLength = 1;
    descriptor.mipmapLevelCount = 1;
    if (surface->msaaSampleCount > 1)
    {
        descriptor.textureType = MTLTextureType::Type2DMultisample;
        descriptor.sampleCount = std::uint32_t(surface->msaaSampleCount);
    }
    return descriptor;
}

void SurfaceInitRendering(OrvanDisplaySurfaceBase* base)
{
    OrvanDisplaySurfaceMTL* surface = MTL(base);
    // A record that has its device keeps it, so repeated calls neither retain twice nor make a
    // second queue. If no device was available, the next call tries again.
    if (surface->device != nullptr)
        return;
    surface->device = static_cast<MTLDevice*>(GetMetalDevice());
    if (surface->device == nullptr)
        return;
    // The device is borrowed from the getter and needs its own retain, while newCommandQueue
    // already returns an owned reference. Both are given back in SurfaceReleaseRendering.
    surface->device->retain();
    surface->commandQueue = surface->device->newCommandQueue();
}

void SurfaceReleaseRendering(OrvanDisplaySurfaceBase* base)
{
    OrvanDisplaySurfaceMTL* surface = MTL(base);
    Release(surface->drawable);
    Release(surface->commandQueue);
    Release(surface->device);
}

// The layer has been set up once its device is the record's.
bool SurfaceHasSystemSurface(const OrvanDisplaySurfaceBase* base)
{
    const auto* surface = static_cast<const OrvanDisplaySurfaceMTL*>(base);
    // The null test matters because, before SurfaceInitRendering, a layer and a record that both
    // lack a device would compare equal and pass for set up.
    return surface->layer != nullptr && surface->layer->device() != nullptr &&
           surface->layer->device() == surface->device;
}

// Entries are matched to the table's members by position, and most share one signature, so a
// swapped pair would still compile.
const DisplaySurfaceBackend kMTLBackend = {
    SurfaceInitRendering,
    SurfaceHasSystemSurface,
    [](OrvanDisplaySurfaceBase* s) { CreateSystemRenderingSurfaceMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { DestroySystemRenderingSurfaceMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { CreateRenderingSurfaceMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { DestroyRenderingSurfaceMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { CreateSharedDepthbufferMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { DestroySharedDepthbufferMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { CreateEngineRenderBuffersMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { DestroyEngineRenderBuffersMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { PreparePresentMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { PresentMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { StartFrameRenderingMTL(MTL(s)); },
    [](OrvanDisplaySurfaceBase* s) { EndFrameRenderingMTL(MTL(s)); },
    SurfaceReleaseRendering,
};
} // namespace

const DisplaySurfaceBackend& GetDisplaySurfaceBackendMTL()
{
    return kMTLBackend;
}

void CreateSystemRenderingSurfaceMTL(OrvanDisplaySurfaceMTL* surface)
{
    Release(surface->systemColorRB);
    const std::uint32_t format = surface->srgb ? kColorFormatBGRA8UnormSRGB : kColorFormatBGRA8Unorm;
    if (CAMetalLayer* layer = surface->layer)
    {
        layer->setPresentsWithTransaction(false);
        layer->setDrawsAsynchronously(true);
        layer->setBackgroundColor(0.0f, 0.0f, 0.0f, 1.0f);
        // From here on SurfaceHasSystemSurface reports true, provided the record has a device.
        layer->setDevice(surface->device);
        layer->setPixelFormat(ColorPixelFormat(surface));
        // The drawable's texture is also a copy destination in PreparePresentMTL, so it can't be
        // limited to use as a render attachment.
        layer->setFramebufferOnly(false);
        // The stand-in's layer does not follow its view's bounds: its
        // drawables take the system size the display measured.
        layer->setDrawableSize(surface->systemWidth, surface->systemHeight);
    }
    surface->colorFormat = format;
}

void DestroySystemRenderingSurfaceMTL(OrvanDisplaySurfaceMTL* surface)
{
    Release(surface->systemColorRB);
}

void CreateRenderingSurfaceMTL(OrvanDisplaySurfaceMTL* surface)
{
    DestroyRenderingSurfaceMTL(surface);
    const MTLPixelFormat format = ColorPixelFormat(surface);
    // With a 2048x1536 system size and a 1024x768 target, the engine needs a texture of its own
    // that is copied over later. With equal sizes and no texture cache targetColorRT stays null,
    // and the frame goes into the drawable directly.
    const bool otherSize =
        surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight;
    if (otherSize || surface->useTextureCache)
    {
        // The extra retain gives the record its own reference to the cache's texture, balancing
        // the Release in DestroyRenderingSurfaceMTL, which drops the cache objects separately.
        if (void* cacheTexture = CreateSurfaceCacheTexture(surface))
            if (MTLTexture* texture = GetMetalTextureFromCVTextureCache(cacheTexture))
                surface->targetColorRT = static_cast<MTLTexture*>(texture->retain());
        // Without a cache (or when it refused) the target is a texture of its
        // own.
        if (surface->targetColorRT == nullptr)
        {
            MTLTextureDescriptor descriptor = TargetDescriptor(surface, format);
            // TargetDescriptor asks for a multisampled texture when msaaSampleCount is, say, 4.
            // This one receives the resolved image, so it is put back to a single sample.
            descriptor.textureType = MTLTextureType::Type2D;
            descriptor.sampleCount = 1;
            surface->targetColorRT = NewTexture(surface, descriptor);
        }
        if (surface->targetColorRT != nullptr)
            surface->targetColorRT->setLabel("targetColorRT");
    }
    if (surface->msaaSampleCount > 1)
    {
        surface->targetAAColorRT = NewTexture(surface, TargetDescriptor(surface, format));
        if (surface->targetAAColorRT != nullptr)
            surface->targetAAColorRT->setLabel("targetAAColorRT");
    }
}

void DestroyRenderingSurfaceMTL(OrvanDisplaySurfaceMTL* surface)
{
    Release(surface->targetColorRT);
    Release(surface->targetAAColorRT);
    ReleaseSurfaceCacheObjects(surface);
}

void CreateSharedDepthbufferMTL(OrvanDisplaySurfaceMTL* surface)
{
    DestroySharedDepthbufferMTL(surface);
    // Unlike the OpenGL ES surfaces, both are made whatever
    // disableDepthAndStencil says.
    surface->depthRB = NewTexture(surface, TargetDescriptor(surface, MTLPixelFormat::Depth32Float));
    // Depth and stencil use the same descriptor as the multisampled colour texture, because Metal
    // requires the attachments of one pass to agree in sample count.
    surface->stencilRB = NewTexture(surface, TargetDescriptor(surface, MTLPixelFormat::Stencil8));
}

void DestroySharedDepthbufferMTL(OrvanDisplaySurfaceMTL* surface)
{
    Release(surface->depthRB);
    Release(surface->stencilRB);
}

void CreateEngineRenderBuffersMTL(OrvanDisplaySurfaceMTL* surface)
{
    const DisplaySurfaceDescMTL target = TargetDesc(surface);
    const DisplaySurfaceDescMTL system = SystemDesc(surface);
    // The existing surface, or null the first time, is handed in and the returned pointer stored
    // back, so a rebuild starts from what the record already holds.
    RenderSurfaceBase* color = Surface(surface->engineColorBuffer);
    if (surface->targetAAColorRT != nullptr)
        color = CreateColorSurfaceMTL(color, surface->targetAAColorRT, surface->targetColorRT, target);
    else if (surface->targetColorRT != nullptr)
        color = CreateColorSurfaceMTL(color, surface->targetColorRT, nullptr, target);
    else
        // The drawable's texture is put behind it at each frame start.
        color = CreateColorSurfaceMTL(color, nullptr, nullptr, system);
    surface->engineColorBuffer = color;
    surface->engineDepthBuffer =
        CreateDepthSurfaceMTL(Surface(surface->engineDepthBuffer), surface->depthRB, surface->stencilRB, target);
    // No texture exists for it yet; StartFrameRenderingMTL supplies the drawable's.
    surface->systemColorBuffer = CreateColorSurfaceMTL(Surface(surface->systemColorBuffer), nullptr, nullptr, system);
    surface->systemDepthBuffer = ResetDepthSurface(Surface(surface->systemDepthBuffer), system.width, system.height, 1);
}

void DestroyEngineRenderBuffersMTL(OrvanDisplaySurfaceMTL* surface)
{
    // The loop goes over the addresses of the fields, so that the record's own pointers are
    // cleared and not copies.
    for (void** buffer : {&surface->engineColorBuffer, &surface->engineDepthBuffer, &surface->systemColorBuffer,
                          &surface->systemDepthBuffer})
    {
        DestroyRenderSurface(Surface(*buffer));
        *buffer = nullptr;
    }
}

void StartFrameRenderingMTL(OrvanDisplaySurfaceMTL* surface)
{
    // A layer has only a few drawables, and one still held from an earlier frame could make
    // nextDrawable wait.
    Release(surface->drawable);
    if (surface->layer == nullptr)
        return;
    surface->drawable = surface->layer->nextDrawable();
    // When the layer has none to give, the drawable stays null and PresentMTL returns early for
    // this frame.
    if (surface->drawable == nullptr)
        return;
    surface->drawable->retain();
    Release(surface->systemColorRB);
    MTLTexture* texture = surface->drawable->texture();
    if (texture == nullptr)
    {
        GetShellEngine().onDisplayDisconnected(surface->engineColorBuffer, surface->engineDepthBuffer);
        return;
    }
    surface->systemColorRB = static_cast<MTLTexture*>(texture->retain());
    surface->systemColorBuffer =
        CreateColorSurfaceMTL(Surface(surface->systemColorBuffer), texture, nullptr, SystemDesc(surface));
    // With an off-screen target the engine's surface stays as built. Otherwise it must follow the
    // drawable, whose texture can change from frame to frame: as the resolve destination with
    // multisampling, as the render target without.
    if (surface->targetColorRT == nullptr)
    {
        RenderSurfaceBase* color = Surface(surface->engineColorBuffer);
        surface->engineColorBuffer =
            surface->targetAAColorRT != nullptr
                ? CreateColorSurfaceMTL(color, surface->targetAAColorRT, texture, TargetDesc(surface))
                : CreateColorSurfaceMTL(color, texture, nullptr, TargetDesc(surface));
    }
}

void EndFrameRenderingMTL(OrvanDisplaySurfaceMTL* surface)
{
    // Has to come after PresentMTL, which finds nothing to present once the drawable is null.
    Release(surface->systemColorRB);
    Release(surface->drawable);
}

void PreparePresentMTL(OrvanDisplaySurfaceMTL* surface)
{
    // Without an off-screen target the engine has already drawn or resolved into the drawable's
    // texture, so there is nothing to copy. The delegate below is told in both cases, after any
    // copy.
    if (surface->targetColorRT != nullptr)
        BlitToSystemSurface(Surface(surface->engineColorBuffer), Surface(surface->systemColorBuffer),
                            Surface(surface->systemDepthBuffer));
    if (OrvanAppController* controller = GetAppController(); controller != nullptr && controller->renderDelegate())
        controller->renderDelegate()->frameResolved();
}

void PresentMTL(OrvanDisplaySurfaceMTL* surface)
{
    if (surface->drawable == nullptr)
        return;
    MTLCommandBuffer* commandBuffer = GetCurrentCommandBufferForPresent();
    if (commandBuffer == nullptr)
        return;
    // The callback captures this reference by value and not the surface, since
    // EndFrameRenderingMTL may clear surface->drawable before the callback runs.
    const MTLRef<CAMetalDrawable> drawable(surface->drawable);
    commandBuffer->presentDrawable([drawable] { drawable->present(); });
}

void SetMainDisplayAsBackBuffer()
{
    // Without a main display, or with one that has no surface, the back buffer is left as it was.
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    const OrvanDisplaySurfaceBase* surface = main != nullptr ? main->surface() : nullptr;
    if (surface != nullptr)
        SetBackBuffer(Surface(surface->engineColorBuffer), Surface(surface->engineDepthBuffer));
}
