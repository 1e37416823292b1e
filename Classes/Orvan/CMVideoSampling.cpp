/*
 * Turns a video sample buffer into a texture the renderer can draw, through a texture cache held
 * in a CMVideoSampling. VideoSamplingInit must run first to create the cache.
 * VideoSamplingSampleBuffer then swaps in the new frame's image and texture, and
 * VideoSamplingLastTexture reads that texture back without touching the frame.
 * VideoSamplingRelease drops all three handles.
 */
#include "Classes/Orvan/CMVideoSampling.h"

#include "Classes/Orvan/DisplaySurfaceGLES.h"
#include "Classes/Orvan/TextureCache.h"
#include "Classes/OrvanAppController.h"
#include "Platform/MediaLibrary/AVAssetReaderWriter.h"

#include <GLES3/gl3.h>

#define ORVAN_CHECK_GLES() CheckGLESError(__FILE__, __LINE__)

namespace
{
// The helpers take the stand-in's objects as opaque pointers made from
// their reference-counted base.
void* Opaque(MTLObject* object)
{
    return object;
}

// Takes the handle by reference so the caller's field becomes null, which the later null tests
// rely on.
void ReleaseAndClear(void*& object)
{
    ReleaseTextureCacheObject(object);
    object = nullptr;
}

bool IsGLES()
{
    const int api = OrvanSelectedRenderingAPI();
    return api == apiOpenGLES2 || api == apiOpenGLES3;
}
} // namespace

// Overwrites the handles without releasing them, so a struct already in use goes through
// VideoSamplingRelease first.
void VideoSamplingInit(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling{};
    sampling->cvTextureCache = CreateTextureCache();
}

void VideoSamplingRelease(CMVideoSampling* sampling)
{
    ReleaseAndClear(sampling->cvImageBuffer);
    ReleaseAndClear(sampling->cvTextureCacheTexture);
    ReleaseAndClear(sampling->cvTextureCache);
}

// Returns 0 when there is no image, cache or texture. Without an image the sizes become 0 but the
// previous texture stays, so VideoSamplingLastTexture still returns it.
std::intptr_t VideoSamplingSampleBuffer(CMVideoSampling* sampling, const CMSampleBuffer* buffer, std::size_t* width,
                                        std::size_t* height)
{
    ReleaseAndClear(sampling->cvImageBuffer);
    CVPixelBuffer* image = buffer != nullptr ? CMSampleBufferGetImageBuffer(*buffer) : nullptr;
    const std::size_t w = image != nullptr ? CVPixelBufferGetWidth(image) : 0;
    const std::size_t h = image != nullptr ? CVPixelBufferGetHeight(image) : 0;
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    if (image == nullptr)
        return 0;
    // This reference keeps the pixels alive after the caller lets go of the sample buffer, until
    // the next call or VideoSamplingRelease.
    sampling->cvImageBuffer = Opaque(CFRetain(image));

    // The old texture is released before the flush, because a flush only frees entries nobody
    // still holds.
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseAndClear(sampling->cvTextureCacheTexture);
        FlushTextureCache(sampling->cvTextureCache);
    }
    if (sampling->cvTextureCache == nullptr)
        return 0;
    sampling->cvTextureCacheTexture =
        CreateTextureFromCVTextureCache(sampling->cvTextureCache, sampling->cvImageBuffer, unsigned(w), unsigned(h));
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;
    const std::intptr_t texture = std::intptr_t(GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture));
    if (IsGLES())
    {
        // A frame is drawn scaled and never tiled; the caller's binding is
        // left as it was.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        ORVAN_CHECK_GLES();
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        ORVAN_CHECK_GLES();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        ORVAN_CHECK_GLES();
        // The GL default minifying filter expects mipmaps, and a texture with a single level would
        // be incomplete under it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        ORVAN_CHECK_GLES();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        ORVAN_CHECK_GLES();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        ORVAN_CHECK_GLES();
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        ORVAN_CHECK_GLES();
    }
    return texture;
}

std::intptr_t VideoSamplingLastTexture(CMVideoSampling* sampling)
{
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;
    return std::intptr_t(GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture));
}
