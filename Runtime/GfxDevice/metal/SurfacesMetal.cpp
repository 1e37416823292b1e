// The Metal textures behind render surfaces, their copies and names, and the
// surfaces the shell makes for its drawable.

#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>


namespace
{
// Creates, shares, names and releases the Metal textures behind render surfaces. A texture slot in
// a record owns one reference, so replacing or copying a slot has to pair each retain with a
// release. The platform creation methods make the main texture first and derive the resolve,
// stencil and single-sample textures from its description. Placeholder surfaces pass through the
// same methods without getting textures. For the shell's drawable, SetupSystemSurfaceMetal fills a
// record around a texture that already exists.
void Release(MTLTexture*& texture)
{
    if (texture != nullptr)
        texture->release();
    texture = nullptr;
}

// Retains the new texture before releasing the old one: if both are the same and the slot holds
// the last reference, the other order would destroy it.
void Assign(MTLTexture*& slot, MTLTexture* texture)
{
    if (texture != nullptr)
        texture->retain();
    Release(slot);
    slot = texture;
}

// The new texture comes with a reference that belongs to the caller, so callers store it without
// retaining. Null means no device or a failed creation.
MTLTexture* NewTexture(const MTLTextureDescriptor& descriptor)
{
    MTLDevice* device = GetGfxMetalDevice();
    return device != nullptr ? device->newTextureWithDescriptor(descriptor) : nullptr;
}

// A placeholder has a size and flags but no textures of its own, so creation and naming pass it
// by.
bool IsPlaceholder(const RenderSurfaceBase* surface)
{
    return (surface->flags & kSurfaceFlagPlaceholder) != 0;
}

} // namespace

// The sRGB flag matters for formats 0, 20, 7 and 16 and is ignored by the others. Numbers without
// a case, such as 1 or 3, give Invalid.
MTLPixelFormat RenderTextureFormatToMetal(int format, bool sRGB)
{
    using P = MTLPixelFormat;
    switch (format)
    {
        case 0:
        case 20: return sRGB ? P::BGRA8Unorm_sRGB : P::BGRA8Unorm;
        case 2: return P::RGBA16Float;
        case 4: return P::B5G6R5Unorm;
        case 5: return P::ABGR4Unorm;
        case 6: return P::A1BGR5Unorm;
        case 7: return sRGB ? P::RGBA8Unorm_sRGB : P::RGBA8Unorm;
        case 8: return P::RGB10A2Unorm;
        case 9:
        case 22: return P::RG11B10Float;
        case 11: return P::RGBA32Float;
        case 12: return P::RG32Float;
        case 13: return P::RG16Float;
        case 14: return P::R32Float;
        case 15: return P::R16Float;
        case 16: return sRGB ? P::R8Unorm_sRGB : P::R8Unorm;
        case 17: return P::RGBA32Uint;
        case 18: return P::RG32Uint;
        case 19: return P::R32Uint;
        default: break;
    }
    return P::Invalid;
}

// Release clears the slots, so a second call finds nothing to do. The texture id stays registered;
// giving it up is the caller's part.
void ReleaseSurfaceTextures(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal* metal = AsMetal(surface);
    Release(metal->texture);
    Release(metal->secondTexture);
    // The single-sample slots exist only in depth records; a colour record is 56 bytes and ends
    // before them.
    if (RenderSurfaceMetalDepth* depth = AsMetalDepth(surface))
    {
        Release(depth->singleSampleDepth);
        Release(depth->singleSampleStencil);
    }
}

// The descriptor is filled in even when the surface already has a texture, because callers change
// it to make the companion textures.
MTLTextureDescriptor MakeSurfaceTexturesMetal(RenderSurfaceMetal* surface, MTLPixelFormat pixelFormat)
{
    MTLTextureDescriptor descriptor;
    descriptor.arrayLength = 1;
    descriptor.depth = 1;
    // The flag overrides the record's count. Otherwise the count is held to 1 through 4, so 8
    // becomes 4.
    const int samples =
        (surface->surfaceFlags & kSurfaceMetalSingleSample) != 0 ? 1 : std::clamp(surface->samples, 1, 4);
    int largest = std::max(surface->width, surface->height);
    switch (surface->dim)
    {
        case 3:
            descriptor.textureType = MTLTextureType::Type3D;
            descriptor.depth = std::uint32_t(std::max(surface->volumeDepth, 1));
            // A volume's depth shrinks with its mip levels and so counts towards their number; the
            // layers of an array below do not.
            largest = std::max(largest, surface->volumeDepth);
            break;
        case 4: descriptor.textureType = MTLTextureType::TypeCube; break;
        case 5:
            descriptor.textureType = MTLTextureType::Type2DArray;
            descriptor.arrayLength = std::uint32_t(std::max(surface->volumeDepth, 1));
            break;
        default:
            descriptor.textureType = samples >= 2 ? MTLTextureType::Type2DMultisample : MTLTextureType::Type2D;
            break;
    }
    // An empty size is raised to 1, since Metal accepts no texture with a zero side.
    descriptor.width = std::uint32_t(std::max(surface->width, 1));
    descriptor.height = std::uint32_t(std::max(surface->height, 1));
    descriptor.pixelFormat = pixelFormat;
    descriptor.mipmapLevelCount = (surface->flags & kSurfaceFlagMipMaps) != 0 ? std::uint32_t(CalculateMipMapCount3D(largest, 1, 1)) : 1;
    descriptor.sampleCount = std::uint32_t(samples);
    // A texture that is already there, such as a drawable's, is kept and not registered again.
    if (surface->texture == nullptr)
    {
        surface->texture = NewTexture(descriptor);
        if (surface->texture != nullptr && surface->textureID != 0)
            RegisterTextureMetal(surface->textureID, surface->texture);
    }
    return descriptor;
}

void MakeSingleSampleDepthTexturesMetal(RenderSurfaceMetalDepth* surface, int depthFormat)
{
    // The format is stored before the early return, so placeholders and multisampled surfaces
    // record it too.
    surface->depthFormat = depthFormat;
    if (IsPlaceholder(surface) || (surface->surfaceFlags & kSurfaceMetalSingleSample) == 0 || surface->texture == nullptr)
        return;
    // The main texture serves as the template, so the size and pixel format match it; it must
    // therefore exist before this call.
    MTLTextureDescriptor descriptor = surface->texture->descriptor();
    descriptor.sampleCount = 1;
    // Metal ties the multisample type to counts above 1, so the type has to change along with the
    // count.
    if (descriptor.textureType == MTLTextureType::Type2DMultisample)
        descriptor.textureType = MTLTextureType::Type2D;
    Release(surface->singleSampleDepth);
    surface->singleSampleDepth = NewTexture(descriptor);
    if (surface->singleSampleDepth != nullptr)
        surface->singleSampleDepth->setLabel(surface->texture->label());
    if (depthFormat == 2)
    {
        // Only the pixel format changes, which keeps the stencil at the same size as the depth.
        descriptor.pixelFormat = MTLPixelFormat::Stencil8;
        Release(surface->singleSampleStencil);
        surface->singleSampleStencil = NewTexture(descriptor);
        if (surface->singleSampleStencil != nullptr && surface->secondTexture != nullptr)
            surface->singleSampleStencil->setLabel(surface->secondTexture->label());
    }
}

// The two kinds of record differ in size (56 and 80 bytes), so a record cannot change its kind
// after allocation.
std::size_t GfxDeviceMetal::RenderSurfaceStructMemorySize(bool colorSurface) const
{
    return colorSurface ? sizeof(RenderSurfaceMetal) : sizeof(RenderSurfaceMetalDepth);
}

bool GfxDeviceMetal::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    RenderSurfaceMetal* metal = AsMetal(surface);
    const MTLPixelFormat pixelFormat = RenderTextureFormatToMetal(format, (surface->flags & kSurfaceFlagSRGB) != 0);
    if (IsPlaceholder(surface))
        return true;
    // Makes the main texture and keeps its descriptor, from which the resolve texture is derived
    // below.
    MTLTextureDescriptor descriptor = MakeSurfaceTexturesMetal(metal, pixelFormat);
    Release(metal->secondTexture);
    // Several samples need a single-sample texture to resolve into. With 4 samples, the second
    // texture has the same size and format but one sample and the plain 2D type.
    if (surface->samples > 1)
    {
        descriptor.sampleCount = 1;
        descriptor.textureType = MTLTextureType::Type2D;
        metal->secondTexture = NewTexture(descriptor);
    }
    return true;
}

bool GfxDeviceMetal::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    // Null for a colour record, which has no room for the depth fields, so nothing is done for it.
    RenderSurfaceMetalDepth* depth = AsMetalDepth(surface);
    if (depth == nullptr)
        return true;
    if (!IsPlaceholder(surface))
    {
        const MTLPixelFormat pixelFormat = depthFormat != 0 ? MTLPixelFormat::Depth32Float : MTLPixelFormat::Invalid;
        MTLTextureDescriptor descriptor = MakeSurfaceTexturesMetal(depth, pixelFormat);
        Release(depth->secondTexture);
        Release(depth->singleSampleDepth);
        Release(depth->singleSampleStencil);
        // The stencil lives in a texture of its own beside the depth, with the same size and
        // sample count.
        if (depthFormat == 2)
        {
            descriptor.pixelFormat = MTLPixelFormat::Stencil8;
            depth->secondTexture = NewTexture(descriptor);
        }
    }
    // Called for placeholders too, since it stores the depth format. It has to come after the
    // textures above, whose descriptor and labels it copies.
    MakeSingleSampleDepthTexturesMetal(depth, depthFormat);
    return true;
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // Must come first: it ends a pass that may still draw into these textures and takes the record
    // out of the target setup.
    ForgetTarget(surface);
    if (surface->textureID != 0)
        DeleteTexture(surface->textureID);
    ReleaseSurfaceTextures(surface);
}

// A surface destroyed while it is a target: the pass ends and the setup
// falls back to the back buffer, so that nothing later reads the record.
void GfxDeviceMetal::ForgetTarget(const RenderSurfaceBase* surface)
{
    // Looks through all colour slots and not just the ones in use, so no old pointer to the record
    // is left behind.
    bool used = m_Setup.depth == surface;
    for (const RenderSurfaceBase* color : m_Setup.color)
        used = used || color == surface;
    if (!used)
        return;
    // The pass is ended while the setup still names the targets it was drawing to.
    EndRenderPass();
    // Slot 0 falls back to the back buffer's colour surface and the others become empty. The
    // colour count stays, so readers of the setup must accept null slots.
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        if (m_Setup.color[i] == surface)
            m_Setup.color[i] = i == 0 ? m_State->backBufferColor : nullptr;
    if (m_Setup.depth == surface)
        m_Setup.depth = m_State->backBufferDepth;
}

void GfxDeviceMetal::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // Copying a record onto itself would gain nothing, so it stops here along with null records.
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    RenderSurfaceMetal* to = AsMetal(destination);
    const RenderSurfaceMetal* from = AsMetal(source);
    // Compared before the common fields are copied; afterwards the sizes would match in all cases.
    const bool sameSize = destination->width == source->width && destination->height == source->height &&
                          destination->volumeDepth == source->volumeDepth;
    // Remembered now, because the copy below overwrites the destination's own colorSurface.
    const bool depthDestination = destination->colorSurface == 0;
    // Textures are taken (retained) before the common fields overwrite anything.
    MTLTexture* texture = from->texture;
    MTLTexture* second = from->secondTexture;
    // Both records may share a texture, so the new references are taken before the old ones are
    // released.
    if (texture != nullptr)
        texture->retain();
    if (second != nullptr)
        second->retain();
    Release(to->texture);
    Release(to->secondTexture);
    // Copies the common part alone; the Metal slots are set by hand to keep their references
    // counted.
    static_cast<RenderSurfaceBase&>(*to) = static_cast<const RenderSurfaceBase&>(*from);
    to->texture = texture;
    to->secondTexture = second;
    // With an unchanged size the destination keeps its own flags, and likewise its single-sample
    // textures below.
    if (!sameSize)
        to->surfaceFlags = from->surfaceFlags;
    // The extra fields exist only when both records are depth records; Assign gives the
    // destination its own references.
    if (depthDestination && source->colorSurface == 0 && !sameSize)
    {
        auto* toDepth = static_cast<RenderSurfaceMetalDepth*>(to);
        const auto* fromDepth = static_cast<const RenderSurfaceMetalDepth*>(from);
        toDepth->depthFormat = fromDepth->depthFormat;
        Assign(toDepth->singleSampleDepth, fromDepth->singleSampleDepth);
        Assign(toDepth->singleSampleStencil, fromDepth->singleSampleStencil);
    }
    // A depth record stays one: its size was fixed at allocation.
    if (depthDestination)
        to->colorSurface = 0;
}

// Keeps the bits in the mask, then adds the new ones. A flag value of 4 with a mask of ~4 and no
// new bits becomes 0, which turns single-sample rendering off; a full mask with bits 4 turns it
// on.
void GfxDeviceMetal::SetSurfaceFlags(RenderSurfaceBase* surface, std::uint32_t bits, std::uint32_t keepMask)
{
    if (surface != nullptr)
        AsMetal(surface)->surfaceFlags = std::int32_t((std::uint32_t(AsMetal(surface)->surfaceFlags) & keepMask) | bits);
}

// Only notes load action 2 in the record; no texture or encoder is touched here.
void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& handle)
{
    if (handle.object != nullptr)
        handle.object->loadAction = 2;
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || name == nullptr || IsPlaceholder(surface))
        return;
    RenderSurfaceMetal* metal = AsMetal(surface);
    // A surface's textures share one name, and empty slots are skipped.
    for (MTLTexture* texture : {metal->texture, metal->secondTexture})
        if (texture != nullptr)
            texture->setLabel(name);
    if (RenderSurfaceMetalDepth* depth = AsMetalDepth(surface))
        for (MTLTexture* texture : {depth->singleSampleDepth, depth->singleSampleStencil})
            if (texture != nullptr)
                texture->setLabel(name);
}

// Id 0 with a texture gets a new id. Id 0 without one registers nothing and answers 0, while a
// given id is registered again even with a null texture.
TextureID RegisterSurfaceTextureMetal(TextureID texture, MTLTexture* nativeTexture)
{
    if (texture == 0 && nativeTexture != nullptr && GetGfxDevice() != nullptr)
        texture = GetGfxDevice()->CreateTextureID();
    if (texture != 0)
        RegisterTextureMetal(texture, nativeTexture);
    return texture;
}

RenderSurfaceBase* CreateTexturelessSurfaceMetal(bool colorSurface, const SystemSurfaceDescMetal& desc)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    // Ownership of the device is held just for the allocation; the fields are filled in after it
    // is given back.
    device->AcquireThreadOwnership();
    RenderSurfaceBase* surface = device->AllocRenderSurface(colorSurface);
    device->ReleaseThreadOwnership();
    if (surface == nullptr)
        return nullptr;
    surface->textureID = 0;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->samples = 1;
    // Replaces the flags altogether. The placeholder bit is what later keeps the creation methods
    // from making textures.
    surface->flags = kSurfaceFlagPlaceholder;
    surface->dim = 2;
    surface->colorSurface = colorSurface ? 1 : 0;
    surface->backBuffer = desc.systemSurface ? 1 : 0;
    return surface;
}

RenderSurfaceBase* SetupSystemSurfaceMetal(RenderSurfaceBase* surface, bool colorSurface, int dimension,
                                           TextureID texture, std::uint32_t creationFlags,
                                           const SystemSurfaceDescMetal& desc)
{
    // A placeholder ignores the texture, id and dimension passed in: the record ends up with id 0,
    // one sample and dimension 2.
    if ((creationFlags & kSurfaceFlagPlaceholder) != 0)
    {
        if (surface == nullptr)
            return CreateTexturelessSurfaceMetal(colorSurface, desc);
        // An existing record may still hold textures from earlier use; they are dropped before it
        // becomes a placeholder. Its backBuffer and colorSurface stay as they were.
        ReleaseSurfaceTextures(surface);
        surface->textureID = 0;
        surface->width = desc.width;
        surface->height = desc.height;
        surface->samples = 1;
        surface->flags = kSurfaceFlagPlaceholder;
        surface->dim = 2;
        return surface;
    }
    // The colour or depth choice matters only here, at allocation; a record passed in keeps its
    // kind.
    if (surface == nullptr)
    {
        GfxDevice* device = GetGfxDevice();
        if (device == nullptr)
            return nullptr;
        device->AcquireThreadOwnership();
        surface = device->AllocRenderSurface(colorSurface);
        device->ReleaseThreadOwnership();
        if (surface == nullptr)
            return nullptr;
    }
    // The id is stored but not registered here; RegisterSurfaceTextureMetal does that separately.
    surface->textureID = texture;
    surface->flags = creationFlags;
    surface->dim = dimension;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->samples = std::clamp(desc.samples, 1, 4);
    surface->backBuffer = desc.systemSurface ? 1 : 0;
    // The record takes a reference of its own, so it and the shell can let go of the drawable's
    // texture independently.
    if (desc.texture != nullptr)
        Assign(AsMetal(surface)->texture, desc.texture);
    return surface;
}
