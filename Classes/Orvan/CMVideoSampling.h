#pragma once
// The video player's texture-cache state: the cache, the cache texture of
// the last frame and that frame's image buffer, over the shell's CoreVideo
// texture-cache helpers (TextureCache.h). A texture handle is a GL texture
// name under OpenGL ES and an MTLTexture pointer under Metal, by the
// selected rendering API; 0 is none. Main thread (the GL cache works in the
// main display's context).

#include <cstddef>
#include <cstdint>

struct CMSampleBuffer;

struct CMVideoSampling
{
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvImageBuffer = nullptr;
};

// Zeroes the record and makes a cache for the selected rendering API (none
// when the platform refuses; frames then give no texture).
void VideoSamplingInit(CMVideoSampling* sampling);
// Releases the image buffer, the cache texture and the cache, in that order,
// each once: a second call releases nothing.
void VideoSamplingRelease(CMVideoSampling* sampling);
// The frame of the buffer as a cache texture, its size into width and
// height; 0 when the buffer holds no frame or the cache makes no texture.
std::intptr_t VideoSamplingSampleBuffer(CMVideoSampling* sampling, const CMSampleBuffer* buffer, std::size_t* width,
                                        std::size_t* height);
// The texture of the last frame sampled; 0 when there is none.
std::intptr_t VideoSamplingLastTexture(CMVideoSampling* sampling);
