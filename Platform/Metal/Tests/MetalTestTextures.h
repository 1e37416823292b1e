#pragma once
// The descriptor of a plain or multisampled 2D texture, as the Metal tests
// make their targets and sources.

#include "Platform/Metal/MetalDevice.h"

#include <cstdint>

inline MTLTextureDescriptor Texture2D(MTLPixelFormat format, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t levels = 1, std::uint32_t samples = 1)
{
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = format;
    descriptor.width = width;
    descriptor.height = height;
    descriptor.mipmapLevelCount = levels;
    descriptor.sampleCount = samples;
    descriptor.textureType = samples > 1 ? MTLTextureType::Type2DMultisample : MTLTextureType::Type2D;
    return descriptor;
}
