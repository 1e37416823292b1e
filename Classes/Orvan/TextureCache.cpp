/*
 * Wraps the CoreVideo texture caches of Metal and OpenGL ES behind one set of functions that
 * choose by the selected API. Caches, buffers and textures travel as void* and belong to the
 * caller until ReleaseTextureCacheObject. The usual chain is a cache, a pixel buffer, then a
 * texture over that buffer's memory; the surface functions at the end run it for a display
 * surface. An object must be used under the API it was made with, since the casts follow the
 * current selection.
 */
#include "Classes/Orvan/TextureCache.h"

#include "Classes/Orvan/DisplayManager.h"
#include "Classes/OrvanAppController.h"
#include "Classes/ShellFlags.h"
#include "Platform/Metal/CoreVideo.h"
#include "Platform/Metal/MetalDevice.h"

#include <cstdio>

namespace
{
bool IsMetal()
{
    return OrvanSelectedRenderingAPI() == apiMetal;
}

// The objects travel as void* made from their MTLObject base.
void* Opaque(MTLObject* object)
{
    return object;
}

// Only valid for addresses that came from Opaque: both ends of the trip use MTLObject*, so the
// cast down to the real type can adjust the address if the base does not sit at its start.
MTLObject* Object(void* opaque)
{
    return static_cast<MTLObject*>(opaque);
}
} // namespace

void* CreateTextureCache()
{
    CVReturn error = kCVReturnSuccess;
    void* cache = nullptr;
    if (IsMetal())
    {
        CVMetalTextureCache* made = nullptr;
        error = CVMetalTextureCacheCreate(nullptr, nullptr, static_cast<MTLDevice*>(GetMetalDevice()), nullptr, &made);
        cache = Opaque(made);
    }
    else
    {
        CVOpenGLESTextureCache* made = nullptr;
        error = CVOpenGLESTextureCacheCreate(nullptr, nullptr, GetMainDisplayGLESContext(), nullptr, &made);
        cache = Opaque(made);
    }
    if (error != kCVReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", int(error));
        ReleaseTextureCacheObject(cache);
        return nullptr;
    }
    return cache;
}

void FlushTextureCache(void* cache)
{
    if (cache == nullptr)
        return;
    if (IsMetal())
        CVMetalTextureCacheFlush(static_cast<CVMetalTextureCache*>(Object(cache)), 0);
    else
        CVOpenGLESTextureCacheFlush(static_cast<CVOpenGLESTextureCache*>(Object(cache)), 0);
}

void* CreateTextureFromCVTextureCache(void* cache, void* image, unsigned width, unsigned height)
{
    auto* buffer = static_cast<CVPixelBuffer*>(Object(image));
    CVReturn error = kCVReturnSuccess;
    void* texture = nullptr;
    if (IsMetal())
    {
        CVMetalTexture* made = nullptr;
        // The texture shares the buffer's memory instead of copying it. BGRA matches the format
        // CreatePixelBufferForTextureCache asks for; the OpenGL ES branch describes the same bytes
        // as BGRA with unsigned byte channels.
        error = CVMetalTextureCacheCreateTextureFromImage(nullptr, static_cast<CVMetalTextureCache*>(Object(cache)),
                                                          buffer, nullptr, MTLPixelFormat::BGRA8Unorm, width, height,
                                                          0, &made);
        texture = Opaque(made);
    }
    else
    {
        CVOpenGLESTexture* made = nullptr;
        error = CVOpenGLESTextureCacheCreateTextureFromImage(
            nullptr, static_cast<CVOpenGLESTextureCache*>(Object(cache)), buffer, nullptr, kCVGLTexture2D, kCVGLRGBA,
            int(width), int(height), kCVGLBGRA, kCVGLUnsignedByte, 0, &made);
        texture = Opaque(made);
    }
    if (error != kCVReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", int(error));
        ReleaseTextureCacheObject(texture);
        return nullptr;
    }
    return texture;
}

unsigned GetGLTextureFromCVTextureCache(void* texture)
{
    if (IsMetal())
    {
        ShellAssertionFailure("OrvanSelectedRenderingAPI() != apiMetal");
        return 0;
    }
    return CVOpenGLESTextureGetName(static_cast<CVOpenGLESTexture*>(Object(texture)));
}

MTLTexture* GetMetalTextureFromCVTextureCache(void* texture)
{
    if (!IsMetal())
    {
        ShellAssertionFailure("OrvanSelectedRenderingAPI() == apiMetal");
        return nullptr;
    }
    return CVMetalTextureGetTexture(static_cast<CVMetalTexture*>(Object(texture)));
}

std::uintptr_t GetTextureFromCVTextureCache(void* texture)
{
    // Choosing here keeps the assertions in both getters from being reached. The result is an
    // object address under Metal and a texture name under OpenGL ES, so the caller must know which
    // API is in use.
    if (IsMetal())
        return reinterpret_cast<std::uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return GetGLTextureFromCVTextureCache(texture);
}

void* CreatePixelBufferForTextureCache(unsigned width, unsigned height)
{
    CVAttributes attributes;
    attributes.setNumber(kCVPixelBufferPixelFormatTypeKey, kCVPixelFormatType_32BGRA);
    attributes.setNumber(kCVPixelBufferWidthKey, width);
    attributes.setNumber(kCVPixelBufferHeightKey, height);
    attributes.setBoolean(IsMetal() ? kCVPixelBufferMetalCompatibilityKey : kCVPixelBufferOpenGLESCompatibilityKey,
                          true);
    // The empty dictionary matters: the presence of this key asks for a buffer backed by an
    // IOSurface, which the texture caches need.
    attributes.setDictionary(kCVPixelBufferIOSurfacePropertiesKey, CVAttributes());
    CVPixelBuffer* buffer = nullptr;
    CVPixelBufferCreate(nullptr, width, height, kCVPixelFormatType_32BGRA, &attributes, &buffer);
    return Opaque(buffer);
}

// Gives the caller both objects or neither: the buffer is handed out only once the texture exists,
// and is released here if the texture fails. On success each of the two has to be released.
void* CreateReadableRTFromCVTextureCache(void* cache, unsigned width, unsigned height, void** pixelBufferOut)
{
    *pixelBufferOut = nullptr;
    void* buffer = CreatePixelBufferForTextureCache(width, height);
    if (buffer == nullptr)
        return nullptr;
    void* texture = CreateTextureFromCVTextureCache(cache, buffer, width, height);
    if (texture == nullptr)
    {
        ReleaseTextureCacheObject(buffer);
        return nullptr;
    }
    *pixelBufferOut = buffer;
    return texture;
}

void ReleaseTextureCacheObject(void* object)
{
    CFRelease(Object(object));
}

// Overwrites the surface's fields without releasing what they held, so ReleaseSurfaceCacheObjects
// must come first when a surface is set up again. Without a cache the texture field is returned as
// it stands. If the buffer or texture fails, the cache stays in the surface until the next
// release.
void* CreateSurfaceCacheTexture(OrvanDisplaySurfaceBase* surface)
{
    if (surface->useTextureCache)
        surface->textureCache = CreateTextureCache();
    if (surface->textureCache != nullptr)
        surface->cacheTexture = CreateReadableRTFromCVTextureCache(surface->textureCache, surface->targetWidth,
                                                                   surface->targetHeight, &surface->pixelBuffer);
    return surface->cacheTexture;
}

void ReleaseSurfaceCacheObjects(OrvanDisplaySurfaceBase* surface)
{
    // The texture goes first, then the buffer it was made over, then the cache that made it.
    for (void** object : {&surface->cacheTexture, &surface->pixelBuffer, &surface->textureCache})
    {
        ReleaseTextureCacheObject(*object);
        *object = nullptr;
    }
}
