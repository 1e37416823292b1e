#pragma once
// The Metal device's record of a render surface: the common fields, then the
// Metal textures it owns. The base allocates records zero-filled and copies
// them through CopyRenderSurfaceDesc, which keeps the texture references
// counted; nothing else copies them. The system flag of the platform is the
// common record's backBuffer byte: the drawable surfaces the shell makes and
// the device's back-buffer records, whose viewports are flipped.
//
// Thread contract: the thread that drives the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class MTLTexture;
enum class MTLPixelFormat : std::uint32_t;

// Surface flags (RenderSurfaceMetal::surfaceFlags): render without
// multisampling into the single-sample textures.
constexpr std::int32_t kSurfaceMetalSingleSample = 1 << 2;

struct RenderSurfaceMetal : RenderSurfaceBase
{
    MTLTexture* texture;  // owned reference
    std::int32_t surfaceFlags;
    // Colour: the single-sample resolve texture; depth: the stencil texture.
    MTLTexture* secondTexture;
};

struct RenderSurfaceMetalDepth : RenderSurfaceMetal
{
    std::int32_t depthFormat;  // 0 none, 2 with stencil
    MTLTexture* singleSampleDepth;
    MTLTexture* singleSampleStencil;
};

static_assert(sizeof(RenderSurfaceMetal) == 56, "colour records are 56 bytes");
static_assert(sizeof(RenderSurfaceMetalDepth) == 80, "depth records are 80 bytes");

inline RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}
inline const RenderSurfaceMetal* AsMetal(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceMetal*>(surface);
}
// Null for colour surfaces.
inline RenderSurfaceMetalDepth* AsMetalDepth(RenderSurfaceBase* surface)
{
    return surface != nullptr && surface->colorSurface == 0 ? static_cast<RenderSurfaceMetalDepth*>(surface) : nullptr;
}

// The pixel format of a render texture format (sRGB: creation flag bit 2).
MTLPixelFormat RenderTextureFormatToMetal(int format, bool sRGB);

struct MTLTextureDescriptor;

// Makes the surface's main texture for a pixel format (when it has none) and
// registers it under the surface's texture id; answers the descriptor used.
MTLTextureDescriptor MakeSurfaceTexturesMetal(RenderSurfaceMetal* surface, MTLPixelFormat pixelFormat);
// Stores the depth format; with the single-sample flag, makes the
// single-sample depth (and, for format 2, stencil) textures.
void MakeSingleSampleDepthTexturesMetal(RenderSurfaceMetalDepth* surface, int depthFormat);

// A surface's size as the shell describes a drawable.
struct SystemSurfaceDescMetal
{
    int width = 0;
    int height = 0;
    int samples = 1;
    bool systemSurface = true;
    // The drawable's texture, which becomes the surface's main texture
    // (retained); null keeps what the surface has.
    MTLTexture* texture = nullptr;
};

// For the shell: registers a texture under an id (a new one when 0) and
// answers the id; fills a surface of its drawable (a new one when null).
// Drops every texture reference the record holds (the record stays).
void ReleaseSurfaceTextures(RenderSurfaceBase* surface);

TextureID RegisterSurfaceTextureMetal(TextureID texture, MTLTexture* nativeTexture);
RenderSurfaceBase* SetupSystemSurfaceMetal(RenderSurfaceBase* surface, bool colorSurface, int dimension,
                                           TextureID texture, std::uint32_t creationFlags,
                                           const SystemSurfaceDescMetal& desc);
RenderSurfaceBase* CreateTexturelessSurfaceMetal(bool colorSurface, const SystemSurfaceDescMetal& desc);
