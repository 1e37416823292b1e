/*
 * Turns compressed texture blocks into RGBA32 pixels, for a whole image or for just the blocks
 * that cover a rectangle. DecompressNativeTextureFormat picks the decoder from the format.
 * DecompressImageRegion rounds its rectangle out to whole blocks and calls that function once per
 * row of blocks, as if each row were an image of its own. The pixels leave in a
 * DecodedImageRegion, which owns the temporary buffer and frees it.
 */
#include "Runtime/Textures/Image/TextureDecompression.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompressionInternal.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
bool InRange(TextureFormat format, int low, int high) { return ToInt(format) >= low && ToInt(format) <= high; }

// Block edge of the block formats that region reads walk in strips; 0 for
// the others.
int RegionBlockEdge(TextureFormat format)
{
    // ASTC is asked first because its block edge varies with the format. A non-zero edge does not
    // promise a decoder: DecompressNativeTextureFormat may still refuse the format, and the region
    // then comes back empty.
    if (const int astc = GetASTCBlockEdge(format); astc != 0)
        return astc;
    return GetTextureFormatBlockSize(format) == 4 ? 4 : 0;
}
} // namespace

bool IsCompressedFormatUnsupported(TextureFormat format)
{
    if (!IsCompressedTextureFormat(format))
        return false;
    return !GetGraphicsCaps().supportsTextureFormat[ToInt(format)];
}

void PrintUnsupportedFormatWarning(TextureFormat format)
{
    const char* family = nullptr;
    // The ranges test the numeric values of TextureFormat, so they must follow any renumbering of
    // that enum. A format that matches no test leaves family null and is printed by number.
    if (InRange(format, 10, 12))
        family = "DXT";
    else if (IsPVRTCTextureFormat(format))
        family = "PVRTC";
    else if (format == TextureFormat::ETC1_RGB8)
        family = "ETC";
    else if (InRange(format, 35, 36))
        family = "ATC";
    else if (InRange(format, 41, 44))
        family = "EAC";
    else if (InRange(format, 45, 47))
        family = "ETC2";
    else if (IsASTCTextureFormat(format))
        family = "ASTC";
    else if (InRange(format, 28, 29))
        family = "Crunch";
    if (family != nullptr)
        ConsolePrint("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        ConsolePrint("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", ToInt(format));
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const std::uint8_t* source,
                                   std::size_t sourceSize, int destinationWidth, int destinationHeight,
                                   std::uint8_t* destination)
{
    // A null source is accepted when its size is 0: there is nothing to read, and every block
    // counts as missing.
    if (width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0 || destination == nullptr ||
        (source == nullptr && sourceSize != 0))
        return false;
    if (IsETCTextureFormat(format))
    {
        // DecompressETC reports nothing back, so valid arguments mean true here even when the
        // source is too short for the image.
        DecompressETC(format, width, height, source, sourceSize, destinationWidth, destinationHeight, destination);
        return true;
    }
    if (IsPVRTCTextureFormat(format))
    {
        const bool twoBpp = format == TextureFormat::PVRTC_RGB_2BPP || format == TextureFormat::PVRTC_RGBA_2BPP;
        return DecompressPVRTC(twoBpp, width, height, source, sourceSize, destinationWidth, destinationHeight, destination);
    }
    if (const int edge = GetASTCBlockEdge(format); edge != 0)
        return DecompressASTC(source, sourceSize, width, height, destinationWidth, destinationHeight, destination, edge, edge);
    return false;
}

DecodedImageRegion::DecodedImageRegion(DecodedImageRegion&& other) noexcept
{
    *this = std::move(other);
}

DecodedImageRegion& DecodedImageRegion::operator=(DecodedImageRegion&& other) noexcept
{
    if (this != &other)
    {
        // The old buffer is freed before the pointer is replaced, or it would leak. The self test
        // above keeps an object from freeing the pixels it is about to keep.
        LabelledFree(m_Pixels, kMemTempAlloc);
        // Nulling the source pointer leaves one owner, so the buffer is not freed twice. The
        // moved-from region keeps its pitch and origin but is no longer valid.
        m_Pixels = std::exchange(other.m_Pixels, nullptr);
        m_Pitch = other.m_Pitch;
        m_BlockEdge = other.m_BlockEdge;
        m_OriginX = other.m_OriginX;
        m_OriginY = other.m_OriginY;
    }
    return *this;
}

DecodedImageRegion::~DecodedImageRegion()
{
    LabelledFree(m_Pixels, kMemTempAlloc);
}

const std::uint8_t* DecodedImageRegion::GetPixel(int x, int y) const
{
    // Takes image coordinates, which must lie inside the decoded blocks. With origin (4, 8) and
    // pitch 8, pixel (6, 9) is at (2 + 1 * 8) * 4 = byte 40.
    return m_Pixels + ((std::int64_t(x) - m_OriginX) + (std::int64_t(y) - m_OriginY) * m_Pitch) * 4;
}

DecodedImageRegion DecompressImageRegion(const std::uint8_t* source, std::size_t sourceSize, int width, int height,
                                         TextureFormat format, int x, int y, int regionWidth, int regionHeight)
{
    DecodedImageRegion region;
    // The sums are made in 64 bits, so a large x plus a large regionWidth cannot wrap round and
    // pass the test.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || regionWidth <= 0 || regionHeight <= 0 ||
        std::int64_t(x) + regionWidth > width || std::int64_t(y) + regionHeight > height)
        return region;

    // PVRTC blocks blend with their neighbours, so a strip cannot be decoded alone. The whole
    // image is decoded instead, and the origin stays (0, 0).
    if (IsPVRTCTextureFormat(format))
    {
        auto* pixels = static_cast<std::uint8_t*>(LabelledAlloc(std::uint64_t(width) * height * 4, 16, kMemTempAlloc,
                                                                kAllocReturnNullOnFailure, __FILE__, __LINE__));
        if (pixels == nullptr)
            return region;
        if (!DecompressNativeTextureFormat(format, width, height, source, sourceSize, width, height, pixels))
        {
            // The region has not taken the buffer yet, so its destructor would not free it.
            LabelledFree(pixels, kMemTempAlloc);
            return region;
        }
        region.m_Pixels = pixels;
        region.m_Pitch = width;
        region.m_BlockEdge = 1;
        return region;
    }

    const int edge = RegionBlockEdge(format);
    if (edge == 0)
        return region;
    // The start is rounded down and the end up to block edges. For x = 5, regionWidth = 6 and edge
    // 4, x0 is 4 and regionW is (5 + 6 - 4 + 3) / 4 * 4 = 8, which covers columns 4 to 11.
    const std::int64_t x0 = x / edge * edge;
    const std::int64_t y0 = y / edge * edge;
    const std::int64_t regionW = (x + std::int64_t(regionWidth) - x0 + edge - 1) / edge * edge;
    const std::int64_t regionH = (y + std::int64_t(regionHeight) - y0 + edge - 1) / edge * edge;
    auto* pixels = static_cast<std::uint8_t*>(LabelledAlloc(static_cast<std::uint64_t>(regionW * regionH * 4), 16, kMemTempAlloc,
                                                            kAllocReturnNullOnFailure, __FILE__, __LINE__));
    if (pixels == nullptr)
        return region;
    // Strip offsets come from whole blocks: the ETC size rule undercounts
    // rows whose width is not a multiple of 4.
    const std::int64_t blocksPerRow = (std::int64_t(width) + edge - 1) / edge;
    const std::int64_t blockBytes = GetCompressedBlockBytes(format);
    for (std::int64_t k = 0; k * edge < regionH; ++k)
    {
        // For a width of 10, edge 4 and 8 bytes per block, a row has 3 blocks. The strip at x0 =
        // 4, y0 = 4 then starts at (1 * 3 + 1) * 8 = byte 32.
        const std::int64_t offset = ((y0 / edge + k) * blocksPerRow + x0 / edge) * blockBytes;
        // The clamp keeps the pointer from passing the end of a short source. Such a strip has 0
        // bytes available and decodes as missing blocks.
        const std::uint8_t* strip = source + std::min<std::int64_t>(offset, static_cast<std::int64_t>(sourceSize));
        const std::size_t available = offset < static_cast<std::int64_t>(sourceSize) ? sourceSize - static_cast<std::size_t>(offset) : 0;
        if (!DecompressNativeTextureFormat(format, static_cast<int>(regionW), edge, strip, available, static_cast<int>(regionW),
                                           edge, pixels + k * edge * regionW * 4))
        {
            LabelledFree(pixels, kMemTempAlloc);
            return region;
        }
    }
    // Ownership passes only after every strip has decoded, so a valid region is never partly
    // filled.
    region.m_Pixels = pixels;
    region.m_Pitch = static_cast<int>(regionW);
    region.m_BlockEdge = edge;
    region.m_OriginX = static_cast<int>(x0);
    region.m_OriginY = static_cast<int>(y0);
    return region;
}
