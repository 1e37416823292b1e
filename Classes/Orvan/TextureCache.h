#pragma once
// The shell's CoreVideo texture-cache helpers, one set for both rendering
// APIs (chosen by OrvanSelectedRenderingAPI): a cache over the Metal device
// or over the main display's OpenGL ES context, textures made from pixel
// buffers through it, and pixel buffers made for it. The display surfaces
// back a rendering target with them; the video player turns its frames into
// textures with them.
//
// The objects are the stand-in's (Platform/Metal/CoreVideo.h), passed as
// opaque pointers; each "Create" hands the caller one reference, given back
// with ReleaseTextureCacheObject. Errors are printed and answer null.
//
// Main thread (the OpenGL ES cache works in the main display's context).

#include <cstdint>

class MTLTexture;
struct OrvanDisplaySurfaceBase;

// "Error at CVOpenGLESTextureCacheCreate: %d" (for both APIs) and null when
// the platform refuses.
void* CreateTextureCache();
void FlushTextureCache(void* cache);
// Metal: BGRA8Unorm, plane 0. OpenGL ES: GL_TEXTURE_2D, GL_RGBA, GL_BGRA_EXT,
// GL_UNSIGNED_BYTE, plane 0. "Error at
// CVOpenGLESTextureCacheCreateTextureFromImage: %d" and null on refusal.
void* CreateTextureFromCVTextureCache(void* cache, void* image, unsigned width, unsigned height);
// Under Metal the assertion failure "OrvanSelectedRenderingAPI() != apiMetal"
// (and 0).
unsigned GetGLTextureFromCVTextureCache(void* texture);
// Under OpenGL ES the assertion failure "OrvanSelectedRenderingAPI() ==
// apiMetal" (and null).
MTLTexture* GetMetalTextureFromCVTextureCache(void* texture);
// The GL texture name or the MTLTexture pointer, by API.
std::uintptr_t GetTextureFromCVTextureCache(void* texture);
// A BGRA pixel buffer compatible with the selected API; null when refused.
void* CreatePixelBufferForTextureCache(unsigned width, unsigned height);
// A pixel buffer (into pixelBufferOut) and a cache texture over it; null
// (and no buffer) when either is refused.
void* CreateReadableRTFromCVTextureCache(void* cache, unsigned width, unsigned height, void** pixelBufferOut);
// Drops one reference of a cache, cache texture or pixel buffer; null is
// ignored.
void ReleaseTextureCacheObject(void* object);

// A display surface's cache-backed target: with useTextureCache, the cache,
// then a pixel buffer and cache texture at the target size, kept in the
// record's textureCache, pixelBuffer and cacheTexture; answers the cache
// texture, null when there is none (the target then needs one of its own).
void* CreateSurfaceCacheTexture(OrvanDisplaySurfaceBase* surface);
// Releases the record's cache texture, pixel buffer and cache, each once,
// and clears them.
void ReleaseSurfaceCacheObjects(OrvanDisplaySurfaceBase* surface);
