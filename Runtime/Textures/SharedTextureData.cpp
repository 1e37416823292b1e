/*
 * Stores the pixels of all images and mips of a texture in one byte array and finds or copies
 * parts of it. The image size and the mip sizes give each position, so every access goes through
 * the same offset arithmetic. GetImageReference hands out writable views of uncompressed data,
 * while ExtractImage picks a mip, decompresses it if needed and blits it into the caller's image.
 * Both first check how many levels the bytes really cover, since the stored mip count may promise
 * more.
 */
#include "Runtime/Textures/SharedTextureData.h"

#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// Rounds up before taking the logarithm: 100 becomes 128 and gives 7. Zero and negative values
// count as 1 and give 0.
int Log2OfNextPowerOfTwo(int value)
{
    return std::bit_width(std::bit_ceil(static_cast<unsigned>(std::max(value, 1)))) - 1;
}
} // namespace

SharedTextureData::SharedTextureData(MemoryLabel label, int width, int height, TextureFormat format,
                                     std::int64_t imageSize, int imageCount, int mipCount, bool allocate,
                                     bool initialize)
    : m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_CompleteImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    if (!allocate)
        return;
    const std::size_t size = static_cast<std::size_t>(imageSize) * static_cast<std::size_t>(imageCount);
    const std::size_t extra = IsCompressedTextureFormat(format) ? 0 : std::size_t(GetBytesFromTextureFormat(format));
    // The spare pixel is capacity only. The array's size stays exactly image size times image
    // count, so GetDataSize does not include it.
    m_Data.reserve(size + extra);
    m_Data.resize_uninitialized(size);
    if (initialize && size != 0)
        std::memset(m_Data.data(), 0xCD, size);
}

// The base class is not copied, so the new record has its own reference count rather than the
// source's.
SharedTextureData::SharedTextureData(MemoryLabel label, const SharedTextureData& other)
    : m_Data(label), m_Width(other.m_Width), m_Height(other.m_Height), m_Format(other.m_Format),
      m_CompleteImageSize(other.m_CompleteImageSize), m_ImageCount(other.m_ImageCount), m_MipCount(other.m_MipCount)
{
    // The source's label replaces the one passed in, and must do so before the reserve for the
    // allocation to fall under it.
    m_Data.set_memory_label(other.m_Data.get_memory_label());
    // Copying the capacity keeps the spare pixel at the end, which assigning the bytes alone would
    // not guarantee.
    m_Data.reserve(other.m_Data.capacity());
    m_Data.assign(other.m_Data.begin(), other.m_Data.end());
}

SharedTextureData* NewSharedTextureData(MemoryLabel dataLabel, int width, int height, TextureFormat format,
                                        std::int64_t imageSize, int imageCount, int mipCount, bool allocate,
                                        bool initialize)
{
    return NewThreadSharedObject<SharedTextureData>(kMemTexture, dataLabel, width, height, format, imageSize,
                                                    imageCount, mipCount, allocate, initialize);
}

std::uint8_t* SharedTextureData::GetImageData(int imageIndex)
{
    return m_Data.empty() ? nullptr : m_Data.data() + m_CompleteImageSize * imageIndex;
}

const std::uint8_t* SharedTextureData::GetImageData(int imageIndex) const
{
    return m_Data.empty() ? nullptr : m_Data.data() + m_CompleteImageSize * imageIndex;
}

// Adds levels while their running total still fits in one image. A 4 x 4 RGBA32 image needs 64, 80
// and 84 bytes for one, two and three levels, so with a mip count of 3 an image size of 64 gives 1
// and 84 gives 3.
int SharedTextureData::GetLevelsHeld() const
{
    int levels = 0;
    while (levels < m_MipCount && levels < 32 &&
           CalculateMipMapSize(m_Width, m_Height, m_Format, levels + 1) <= m_CompleteImageSize)
        ++levels;
    return levels;
}

std::int64_t SharedTextureData::GetMipOffset(int mipLevel) const
{
    // The offset of a mip is the total size of the levels before it: 0 for mip 0, and 64 for mip 1
    // of a 4 x 4 RGBA32 image.
    return CalculateMipMapSize(m_Width, m_Height, m_Format, mipLevel);
}

bool GetImageReferenceFromBuffer(ImageReference* image, std::uint8_t* buffer, std::int64_t imageSize, int width,
                                 int height, TextureFormat format, int mipLevel)
{
    (void)imageSize;
    // A view addresses pixels by row, which block-compressed data does not allow.
    if (buffer == nullptr || IsCompressedTextureFormat(format))
        return false;
    // Each side stops at 1 by itself: 8 x 2 at mip 2 is 2 x 1.
    const int mipWidth = std::max(1, width >> mipLevel);
    const int mipHeight = std::max(1, height >> mipLevel);
    *image = ImageReference(mipWidth, mipHeight, GetRowBytesFromWidthAndFormat(mipWidth, format), format,
                            buffer + CalculateMipMapSize(width, height, format, mipLevel));
    return true;
}

bool SharedTextureData::GetImageReference(ImageReference* image, int imageIndex, int mipLevel)
{
    // A view never reaches past the image's bytes.
    if (m_Data.empty() || imageIndex < 0 || imageIndex >= m_ImageCount || mipLevel < 0 || mipLevel >= GetLevelsHeld())
        return false;
    return GetImageReferenceFromBuffer(image, GetImageData(imageIndex), m_CompleteImageSize, m_Width, m_Height,
                                       m_Format, mipLevel);
}

int SharedTextureData::GetFittingMip(int destinationWidth, int destinationHeight, bool fitMip) const
{
    int mip = 0;
    if (fitMip)
    {
        const int byWidth = Log2OfNextPowerOfTwo(m_Width) - Log2OfNextPowerOfTwo(destinationWidth);
        const int byHeight = Log2OfNextPowerOfTwo(m_Height) - Log2OfNextPowerOfTwo(destinationHeight);
        // The axis that shrinks more decides. From 256 x 256 to 60 x 60 both differences are 8 - 6
        // = 2, giving the 64 x 64 mip; to 64 x 16 they are 2 and 4, giving the 16 x 16 mip, which
        // the blit may then have to enlarge in width.
        mip = std::max(0, std::max(byWidth, byHeight));
    }
    return std::clamp(mip, 0, std::max(0, GetLevelsHeld() - 1));
}

bool SharedTextureData::ExtractImage(ImageReference* destination, int blitMode, bool fitMip, int imageIndex) const
{
    if (m_Data.empty() || imageIndex < 0 || imageIndex >= m_ImageCount || GetLevelsHeld() == 0)
        return false;
    const int mip = GetFittingMip(destination->GetWidth(), destination->GetHeight(), fitMip);
    const int mipWidth = std::max(1, m_Width >> mip);
    const int mipHeight = std::max(1, m_Height >> mip);
    const std::uint8_t* mipData = GetImageData(imageIndex) + GetMipOffset(mip);

    // Declared outside the branch because source may point into its pixels until the blit is done.
    Image decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(m_Format))
    {
        // Rounds up to whole 4 x 4 blocks, so a 2 x 2 mip decodes into 4 x 4 and a width of 5 into
        // 8. The sub-image below cuts the padding off again.
        const int paddedWidth = (mipWidth + 3) & ~3;
        const int paddedHeight = (mipHeight + 3) & ~3;
        decoded = Image(paddedWidth, paddedHeight, TextureFormat::RGBA32);
        // Counts the bytes from this mip to the end of the image, which bounds what the decoder
        // may read.
        const std::int64_t available = m_CompleteImageSize - GetMipOffset(mip);
        if (!DecompressNativeTextureFormat(m_Format, mipWidth, mipHeight, mipData, static_cast<std::size_t>(available),
                                           paddedWidth, paddedHeight, decoded.GetImageData()))
            return false;
        source = decoded.GetSubImage(0, 0, mipWidth, mipHeight);
    }
    else
    {
        source = ImageReference(mipWidth, mipHeight, GetRowBytesFromWidthAndFormat(mipWidth, m_Format), m_Format,
                                const_cast<std::uint8_t*>(mipData));
    }

    if (blitMode != 0)
    {
        destination->BlitImage(source, static_cast<ImageBlitMode>(blitMode));
    }
    else
    {
        destination->BlitImage(source, ImageBlitMode::Copy);
        PadImageEdges(*destination, mipWidth, mipHeight);
    }
    return true;
}
