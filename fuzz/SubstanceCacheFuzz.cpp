// Procedural output cache files from outside (a cache folder is user
// storage): the header checks, the stated mip chain and the bounded LZ4
// block. A file that reads must give exactly the chain it states; any other
// leaves no image. Nothing may read or write outside its buffers or size
// memory from an unchecked field.
//
// Layout of an input: the file's bytes. The seed corpus holds files of raw
// and compressed outputs.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceOutputCache.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool s_Started = [] {
        StartMainThreadMemory();
        return true;
    }();
    (void)s_Started;
    SubstanceOutputImage image;
    if (!DecodeCacheFile(data, size, image))
    {
        if (image.pixels != nullptr)
            std::abort();
        return 0;
    }
    const int format = SubstanceKitFormatToTextureFormat(image.format);
    const int mips = image.mipCount == 0 ? CalculateFullMipCount(image.width, image.height) : image.mipCount;
    const std::int64_t chain = CalculateMipMapSize(image.width, image.height, TextureFormat(format), mips);
    // Every byte of the stated chain is there to read.
    volatile std::uint8_t sum = 0;
    for (std::int64_t i = 0; i < chain; ++i)
        sum = std::uint8_t(sum + image.pixels[i]);
    SubstanceSystem::FreeImage(image);
    return 0;
}
