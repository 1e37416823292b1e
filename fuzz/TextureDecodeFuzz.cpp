// Arbitrary format, sizes and block bytes through the software decoders of
// compressed textures and the region reads built on them. The header bytes
// choose the format and sizes (bounded, so that one input decodes quickly);
// the rest is the compressed data, in an exact-size copy so that any
// overread leaves the buffer. Nothing may read past the data or write past
// the destination.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    return 0;
}

namespace
{
constexpr std::size_t kHeaderBytes = 9;

// Sides of 0 to 127 with a few negative ones among them.
int Side(std::uint8_t byte) { return static_cast<int>(byte & 0x7F) - ((byte & 0x80) != 0 && (byte & 0x0F) == 0 ? 1 : 0); }

TextureFormat Format(std::uint8_t byte) { return byte == 0xFF ? TextureFormat::ABGR32 : static_cast<TextureFormat>(byte % 64); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const TextureFormat format = Format(bytes[0]);
    const int width = Side(bytes[1]);
    const int height = Side(bytes[2]);
    const int destinationWidth = Side(bytes[3]);
    const int destinationHeight = Side(bytes[4]);
    const int x = Side(bytes[5]);
    const int y = Side(bytes[6]);
    const int regionWidth = Side(bytes[7]);
    const int regionHeight = Side(bytes[8]);
    const std::vector<std::uint8_t> source(bytes + kHeaderBytes, bytes + size);

    if (destinationWidth > 0 && destinationHeight > 0)
    {
        std::vector<std::uint8_t> destination(std::size_t(destinationWidth) * destinationHeight * 4);
        (void)DecompressNativeTextureFormat(format, width, height, source.data(), source.size(), destinationWidth,
                                            destinationHeight, destination.data());
    }
    const DecodedImageRegion region =
        DecompressImageRegion(source.data(), source.size(), width, height, format, x, y, regionWidth, regionHeight);
    if (region.IsValid())
    {
        // Every pixel of the rectangle lies inside the decoded buffer.
        volatile std::uint8_t sink = 0;
        for (int py = y; py < y + regionHeight; ++py)
            for (int px = x; px < x + regionWidth; ++px)
                sink = sink + region.GetPixel(px, py)[3];
    }
    return 0;
}
