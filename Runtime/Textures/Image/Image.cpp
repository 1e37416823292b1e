/*
 * Holds the pixel containers and the size arithmetic for textures. ImageReference is a view on
 * pixels that it does not free, while Image allocates its own and releases them, and both share
 * the blitting code. Scaled high-quality blits go through a working format that the resampler
 * handles, with temporary images on either side where needed. Mip chains and compressed copies
 * work on raw bytes, and their layout follows the size functions here, so a change in one of these
 * must be matched in the others.
 */
#include "Runtime/Textures/Image/Image.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/RenderLoops/Image/ImageBlitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int kImageTailBytes = 16;

// rowBytes x height + the zeroed tail; null for sizes that do not fit.
std::uint8_t* AllocateImage(std::int64_t rowBytes, std::int64_t height)
{
    // Computed in 64 bits: 160000 bytes a row times 40000 rows is 6.4 billion, more than 32 bits
    // hold.
    const std::int64_t pixels = rowBytes * height;
    auto* data = static_cast<std::uint8_t*>(LabelledAlloc(static_cast<std::uint64_t>(pixels) + kImageTailBytes, 16,
                                                          kMemNewDelete, kAllocReturnNullOnFailure, __FILE__, __LINE__));
    // Only the tail is zeroed. The pixels themselves are uninitialised until something is blitted
    // or cleared into them.
    if (data != nullptr)
        std::memset(data + pixels, 0, kImageTailBytes);
    return data;
}

// Decides whether an Image may own pixels of this size. Row bytes are multiplied out in 64 bits
// before the comparison, so the check itself cannot overflow.
bool HasStorableSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0 || !IsStorableImageFormat(format))
        return false;
    // Row bytes are kept in 32 bits.
    return static_cast<std::int64_t>(width) * GetBytesFromTextureFormat(format) <= std::numeric_limits<int>::max();
}

// Rounds up for a non-negative value and a positive divisor: 5 over 4 gives 2.
std::int64_t CeilDiv(std::int64_t value, std::int64_t divisor) { return (value + divisor - 1) / divisor; }
} // namespace

// Wraps the caller's memory without copying it, so that memory must outlive the view. The data
// pointer is taken only for a positive size and a storable format, though size and format are
// recorded either way.
ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    if (width > 0 && height > 0 && IsStorableImageFormat(format))
        m_Image = static_cast<std::uint8_t*>(data);
}

// Returns a view on the same pixels with the parent's row bytes, cut to the parent's bounds. At
// width 100, x = 90 with width 20 gives 10 columns. A negative x moves to 0 without shortening the
// width.
ImageReference ImageReference::GetSubImage(int x, int y, int width, int height) const
{
    if (m_Image == nullptr)
        return ImageReference(0, 0, m_RowBytes, m_Format, nullptr);
    const std::int64_t x0 = std::clamp<std::int64_t>(x, 0, m_Width);
    const std::int64_t y0 = std::clamp<std::int64_t>(y, 0, m_Height);
    std::int64_t w = std::min<std::int64_t>(width, m_Width - x0);
    std::int64_t h = std::min<std::int64_t>(height, m_Height - y0);
    // If either side is empty both become 0, and the result gets a null pointer.
    if (w < 1 || h < 1)
        w = h = 0;
    // The 64-bit type of y0 carries through the product, so large images do not overflow the
    // offset.
    const std::int64_t offset = y0 * m_RowBytes + x0 * GetBytesFromTextureFormat(m_Format);
    return ImageReference(static_cast<int>(w), static_cast<int>(h), m_RowBytes, m_Format, w > 0 ? m_Image + offset : nullptr);
}

void ImageReference::BlitImage(const ImageReference& source, ImageBlitMode mode)
{
    BlitImage(source, mode, false);
}

// Modes other than HighQuality go to the blitter as they are. HighQuality with a change of size
// picks a working format, converts the source to it if needed, resamples, and converts the result
// to the destination's format if needed.
void ImageReference::BlitImage(const ImageReference& source, ImageBlitMode mode, bool sRGB)
{
    if (!IsValid() || !source.IsValid())
        return;
    if (mode != ImageBlitMode::HighQuality)
    {
        ::BlitImage(source, *this, static_cast<int>(mode));
        return;
    }
    // Without a change of size there is nothing to resample, so a plain converting blit is enough.
    if (source.m_Width == m_Width && source.m_Height == m_Height)
    {
        ::BlitImage(source, *this, 0);
        return;
    }
    // The working format of the resampler.
    static constexpr TextureFormat kWorking[] = {TextureFormat::Alpha8, TextureFormat::RGB24, TextureFormat::BGR24,
                                                 TextureFormat::RGBA32, TextureFormat::BGRA32, TextureFormat::ARGB32,
                                                 TextureFormat::RGBFloat, TextureFormat::ARGBFloat, TextureFormat::RGBAFloat};
    const TextureFormat sourceFormat = source.m_Format;
    const TextureFormat destinationFormat = m_Format;
    // The destination's format may serve as working format only if it does not drop the source's
    // alpha. From RGBA32 to RGB24 the work is therefore done in RGBA32, and alpha goes in the last
    // conversion.
    const bool destinationCounts = HasAlphaTextureFormat(destinationFormat) || !HasAlphaTextureFormat(sourceFormat);
    TextureFormat working = TextureFormat::None;
    // The first match wins, so the order of the list is a priority: between RGBA32 and ARGB32 the
    // work is done in RGBA32.
    for (TextureFormat candidate : kWorking)
        if (candidate == sourceFormat || (destinationCounts && candidate == destinationFormat))
        {
            working = candidate;
            break;
        }
    auto either = [&](TextureFormat f) { return sourceFormat == f || destinationFormat == f; };
    if (working == TextureFormat::None)
    {
        // Packed 16-bit formats are widened to eight bits a channel, and formats with alpha are
        // tried first. Any other pair leaves the destination unchanged.
        if (either(TextureFormat::ARGB4444))
            working = TextureFormat::ARGB32;
        else if (either(TextureFormat::RGBA4444))
            working = TextureFormat::RGBA32;
        else if (either(TextureFormat::RGB565))
            working = TextureFormat::RGB24;
        else
            return;
    }

    const bool sourceIsWorking = working == sourceFormat;
    const bool destinationIsWorking = working == destinationFormat;
    if (sourceIsWorking && destinationIsWorking)
    {
        source.ResampleImage(*this, sRGB);
    }
    else if (sourceIsWorking)
    {
        Image resampled(m_Width, m_Height, working);
        // If resampling fails the temporary has no valid result, so the destination keeps its old
        // pixels.
        if (source.ResampleImage(resampled, sRGB))
            ::BlitImage(resampled, *this, 0);
    }
    else if (destinationIsWorking)
    {
        // Converts at the source's size first, so the resampler can then write straight into this
        // image.
        Image converted(source.m_Width, source.m_Height, working);
        ::BlitImage(source, converted, 0);
        converted.ResampleImage(*this, sRGB);
    }
    else
    {
        // Neither side is in the working format, as when scaling RGB565 to RGB565 through RGB24,
        // so two temporaries are needed: one at the source's size and one at the destination's.
        Image converted(source.m_Width, source.m_Height, working);
        ::BlitImage(source, converted, 0);
        Image resampled(m_Width, m_Height, working);
        if (converted.ResampleImage(resampled, sRGB))
            ::BlitImage(resampled, *this, 0);
    }
}

void ImageReference::BlitImageAt(int x, int y, const ImageReference& source)
{
    if (!IsValid() || !source.IsValid())
        return;
    ::BlitImageAt(source, *this, x, y);
}

void ImageReference::FlipVertically()
{
    if (IsValid())
        FlipImageVertically(*this);
}

void ImageReference::ClearImage(const ColorRGBA32& color, int channelMask)
{
    if (IsValid())
        ClearImagePixels(*this, color, channelMask);
}

// Rebuilds a normal from x in alpha and y in green, taking z from the unit length. Red receives x,
// blue z, and alpha becomes opaque. Other formats than RGBA32 are left alone.
void ImageReference::UnpackNormalMap()
{
    if (!IsValid() || m_Format != TextureFormat::RGBA32)
        return;
    for (int y = 0; y < m_Height; ++y)
    {
        std::uint8_t* p = GetRowPtr(y);
        for (int x = 0; x < m_Width; ++x, p += 4)
        {
            const float nx = p[3] / 255.0f * 2.0f - 1.0f;
            const float ny = p[1] / 255.0f * 2.0f - 1.0f;
            // Can be negative when x and y alone are longer than 1: both bytes at 255 give -1, and
            // z then becomes 0 instead of the root of a negative number.
            const float rest = 1.0f - nx * nx - ny * ny;
            // Z is never negative and is scaled straight to 0..255, without the halving and offset
            // that x and y have. Bytes of 128 in alpha and green give about 254.99, stored as 254.
            const float z = rest > 0.0f ? std::sqrt(rest) * 255.0f : 0.0f;
            // X must be copied out of alpha before alpha is overwritten below.
            p[0] = p[3];
            p[2] = static_cast<std::uint8_t>(std::min(z, 255.0f));
            p[3] = 255;
        }
    }
}

// A size or format that cannot be stored, or a failed allocation, still records the dimensions but
// gets no pixels from here.
Image::Image(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = GetRowBytesFromWidthAndFormat(std::max(width, 0), format);
    if (HasStorableSize(width, height, format))
        m_Image = AllocateImage(m_RowBytes, height);
}

// The base starts empty on purpose: copying it would share the other image's pointer, and both
// destructors would then free the same pixels. SetImage allocates a separate copy instead.
Image::Image(const Image& other) : ImageReference()
{
    SetImage(other);
}

Image& Image::operator=(const Image& other)
{
    SetImage(other);
    return *this;
}

Image::~Image()
{
    Free();
}

// The label has to match the one in AllocateImage. Clearing the pointer keeps a later Free or the
// destructor from releasing the block twice.
void Image::Free()
{
    if (m_Image != nullptr)
        LabelledFree(m_Image, kMemNewDelete);
    m_Image = nullptr;
}

// Gives the image a new shape and keeps its block where the size allows. Pixels are not converted:
// a kept block still has the old bytes, and a new one is uninitialised.
void Image::SetDimensions(int width, int height, TextureFormat format, bool exactSize)
{
    // Has to be computed before the members change. The -1 for an image without pixels is smaller
    // than any new size, so such an image always allocates.
    const std::int64_t oldBytes =
        m_Image != nullptr ? std::int64_t(m_RowBytes) * m_Height + GetBytesFromTextureFormat(m_Format) : -1;
    const bool storable = HasStorableSize(width, height, format);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    // An image that cannot be stored ends with row bytes 0 and no pixels, though it keeps the
    // requested width, height and format.
    m_RowBytes = storable ? GetRowBytesFromWidthAndFormat(width, format) : 0;
    if (!storable)
    {
        Free();
        return;
    }
    const std::int64_t newBytes = std::int64_t(m_RowBytes) * height + GetBytesFromTextureFormat(format);
    // With exactSize the block is kept only at equal size, otherwise whenever it is large enough.
    // Going from 64x64 to 32x32 in RGBA32 compares 16388 with 4100 bytes, so the block stays only
    // without exactSize. The old size comes from the current dimensions, so growing again after
    // such a shrink allocates anew.
    if (exactSize ? oldBytes == newBytes : oldBytes >= newBytes)
        return;
    Free();
    m_Image = AllocateImage(m_RowBytes, height);
}

void Image::SetImage(const ImageReference& other)
{
    // A source that starts at this image's own pixels must not go on, because SetDimensions could
    // free them before the copy. Two images without pixels also stop here and keep their
    // dimensions.
    if (&other == this || other.GetImageData() == m_Image)
        return;
    SetDimensions(other.GetWidth(), other.GetHeight(), other.GetFormat(), true);
    ImageReference::BlitImage(other, ImageBlitMode::Copy);
}

// Converts and scales the content to a new shape, unlike SetDimensions. A call that changes
// nothing returns before allocating.
void Image::ReformatImage(int width, int height, TextureFormat format, ImageBlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // The blit needs the old pixels intact as its source, so the result is built in a second image
    // and then swapped in.
    Image replacement(width, height, format);
    replacement.ImageReference::BlitImage(*this, mode);
    // All five members must be exchanged together. The replacement leaves with the old pixels, and
    // its destructor frees them.
    std::swap(m_Image, replacement.m_Image);
    std::swap(m_Format, replacement.m_Format);
    std::swap(m_Width, replacement.m_Width);
    std::swap(m_Height, replacement.m_Height);
    std::swap(m_RowBytes, replacement.m_RowBytes);
}

// Counts the halvings until the largest side reaches 1, including the full size: 256 gives 9
// levels, and 5 gives 3, with sides 5, 2 and 1.
int CalculateMipMapCount3D(int width, int height, int depth)
{
    // The 1 in the list keeps the argument above zero, for which __builtin_clz is undefined.
    const std::uint32_t largest = static_cast<std::uint32_t>(std::max({width, height, depth, 1}));
    return 32 - __builtin_clz(largest);
}

// Bytes of one image, computed in 64 bits, and 0 for an empty side. Block formats round up or
// apply a smallest size, and uncompressed formats multiply out their pixels.
std::int64_t CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const std::int64_t w = width;
    const std::int64_t h = height;
    const std::int64_t bw = CeilDiv(w, 4);
    const std::int64_t bh = CeilDiv(h, 4);
    switch (format)
    {
        case TextureFormat::DXT1:
        case TextureFormat::ATC_RGB:
            // A 5x5 image takes 2 x 2 blocks, so 32 bytes here and 64 for the 16-byte formats
            // below.
            return bw * bh * 8;
        case TextureFormat::DXT3:
        case TextureFormat::DXT5:
        case TextureFormat::ATC_RGBA:
            return bw * bh * 16;
        case TextureFormat::PVRTC_RGB_2BPP:
        case TextureFormat::PVRTC_RGBA_2BPP:
            // Two bits a pixel, with sides of at least 16 by 8, so a 4x4 image still takes 32
            // bytes.
            return (std::max<std::int64_t>(h, 8) * std::max<std::int64_t>(w, 16) * 2 + 7) / 8;
        case TextureFormat::PVRTC_RGB_4BPP:
        case TextureFormat::PVRTC_RGBA_4BPP:
            // Four bits a pixel with a smallest size of 8 by 8, which is again 32 bytes.
            return (std::max<std::int64_t>(h, 8) * std::max<std::int64_t>(w, 8) * 4 + 7) / 8;
        case TextureFormat::ETC1_RGB8:
        case TextureFormat::EAC_R11:
        case TextureFormat::EAC_R11_Signed:
        case TextureFormat::ETC2_RGB8:
        case TextureFormat::ETC2_RGB8A1:
        case TextureFormat::Format60:
            // Counted from the pixels at four bits each, with sides of at least 4, so the smallest
            // image is one 8-byte block.
            return (std::max<std::int64_t>(h, 4) * std::max<std::int64_t>(w, 4) * 4 + 7) / 8;
        case TextureFormat::EAC_RG11:
        case TextureFormat::EAC_RG11_Signed:
        case TextureFormat::ETC2_RGBA8:
        case TextureFormat::Format61:
            return (std::max<std::int64_t>(h, 4) * std::max<std::int64_t>(w, 4) * 8 + 7) / 8;
        case TextureFormat::Format21:
            return w * h * 2;
        default:
            break;
    }
    // An edge of 0 means the format is not ASTC. A 100x100 image with 6-pixel blocks has 17 x 17
    // blocks, 4624 bytes.
    if (const int edge = GetASTCBlockEdge(format); edge != 0)
        return CeilDiv(w, edge) * CeilDiv(h, edge) * 16;
    return h * w * GetBytesFromTextureFormat(format);
}

std::int64_t CalculateMipMapSize(int width, int height, TextureFormat format, int mipCount)
{
    if (width <= 0 || height <= 0 || mipCount <= 0)
        return 0;
    std::int64_t total = 0;
    // Sides stop at 1 instead of reaching 0. The limit of 32 keeps the shift below the width of an
    // int, where it would be undefined. A 4x4 DXT1 image with three levels needs 8 bytes for each,
    // 24 in all.
    for (int i = 0; i < mipCount && i < 32; ++i)
        total += CalculateImageSize(std::max(1, width >> i), std::max(1, height >> i), format);
    return total;
}

std::int64_t CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

namespace
{
// Averages the second slice into the first, channel by channel. The format decides only how wide a
// channel is, so the order of channels does not matter.
void AverageSlices(std::uint8_t* destination, const std::uint8_t* other, std::int64_t bytes, TextureFormat format)
{
    if (IsHalfTextureFormat(format))
    {
        for (std::int64_t i = 0; i + 1 < bytes; i += 2)
        {
            // The bytes are copied through memcpy because the buffers are byte arrays and need not
            // be aligned or typed for the channel.
            std::uint16_t a, b;
            std::memcpy(&a, destination + i, 2);
            std::memcpy(&b, other + i, 2);
            const std::uint16_t mean = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(destination + i, &mean, 2);
        }
    }
    else if (IsFloatTextureFormat(format))
    {
        for (std::int64_t i = 0; i + 3 < bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, destination + i, 4);
            std::memcpy(&b, other + i, 4);
            const float mean = (a + b) * 0.5f;
            std::memcpy(destination + i, &mean, 4);
        }
    }
    else
    {
        // The sum is formed as an int, so it cannot wrap, and the half is rounded down: 255 and
        // 254 give 254.
        for (std::int64_t i = 0; i < bytes; ++i)
            destination[i] = static_cast<std::uint8_t>((destination[i] + other[i]) >> 1);
    }
}
} // namespace

// Fills in all levels after the first, each made from the one before. The levels lie directly
// behind one another, so data must have room for the whole chain, with every slice of a level
// before the next level.
void CreateMipMap(std::uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    const int levels = CalculateMipMapCount3D(width, height, depth);
    if (levels < 2 || data == nullptr || width <= 0 || height <= 0 || depth <= 0)
        return;
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    std::uint8_t* level = data;
    int w = width, h = height, d = depth;
    std::uint8_t* temporary = nullptr;
    for (int k = 0; k + 1 < levels; ++k)
    {
        const std::int64_t sliceBytes = std::int64_t(w) * bytesPerPixel * h;
        std::uint8_t* next = level + sliceBytes * d;
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        const std::int64_t nextSliceBytes = std::int64_t(nw) * bytesPerPixel * nh;
        // Tests the original depth, not the current one, so a volume keeps using the slice path
        // after its depth has shrunk to 1.
        if (depth == 1)
        {
            const ImageReference source(w, h, w * bytesPerPixel, format, level);
            ImageReference destination(nw, nh, nw * bytesPerPixel, format, next);
            destination.BlitImage(source, ImageBlitMode::Bilinear);
        }
        else
        {
            if (temporary == nullptr)
            {
                // One slice of level 1 is the largest slice any later level needs.
                temporary = static_cast<std::uint8_t*>(LabelledAlloc(static_cast<std::uint64_t>(nextSliceBytes) + bytesPerPixel,
                                                                     16, kMemTempAlloc, 0, __FILE__, __LINE__));
                if (temporary == nullptr)
                    return;
            }
            for (int z = 0; z < nd; ++z)
            {
                const int z0 = std::min(2 * z, d - 1);
                // At depth 1 both indices are 0 and the slice is averaged with itself. At depth 5
                // the two new slices use slices 0 to 3, and the last one is not read.
                const int z1 = std::min(2 * z + 1, d - 1);
                const ImageReference slice0(w, h, w * bytesPerPixel, format, level + sliceBytes * z0);
                const ImageReference slice1(w, h, w * bytesPerPixel, format, level + sliceBytes * z1);
                ImageReference out(nw, nh, nw * bytesPerPixel, format, next + nextSliceBytes * z);
                ImageReference scratch(nw, nh, nw * bytesPerPixel, format, temporary);
                // The first slice is shrunk straight into the output and the second into the
                // scratch slice, which AverageSlices then mixes in.
                out.BlitImage(slice0, ImageBlitMode::Bilinear);
                scratch.BlitImage(slice1, ImageBlitMode::Bilinear);
                AverageSlices(next + nextSliceBytes * z, temporary, nextSliceBytes, format);
            }
        }
        // The level just written becomes the source of the next one, so its pixels must be
        // complete by now.
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (temporary != nullptr)
        LabelledFree(temporary, kMemTempAlloc);
}

// Every format not listed gets 16, including uncompressed ones, so the answer is meaningful only
// for block formats.
int GetCompressedBlockBytes(TextureFormat format)
{
    switch (format)
    {
        case TextureFormat::DXT1:
        case TextureFormat::ETC1_RGB8:
        case TextureFormat::ATC_RGB:
        case TextureFormat::EAC_R11:
        case TextureFormat::EAC_R11_Signed:
        case TextureFormat::ETC2_RGB8:
        case TextureFormat::ETC2_RGB8A1:
        case TextureFormat::PVRTC_RGB_2BPP:
        case TextureFormat::PVRTC_RGBA_2BPP:
        case TextureFormat::PVRTC_RGB_4BPP:
        case TextureFormat::PVRTC_RGBA_4BPP:
            return 8;
        default:
            return 16;
    }
}

// Copies whole block rows into the top left of the destination without decoding them. Blocks
// beyond the source are zero with zeroFill and otherwise keep what the destination held.
void CopyCompressedImageWithPadding(TextureFormat format, const std::uint8_t* source, int sourceWidth, int sourceHeight,
                                    std::uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    const int astcEdge = GetASTCBlockEdge(format);
    const bool pvrtc2 = format == TextureFormat::PVRTC_RGB_2BPP || format == TextureFormat::PVRTC_RGBA_2BPP;
    // PVRTC at two bits has blocks 8 wide and 4 high, ASTC uses its square edge, and the others
    // are 4x4.
    const std::int64_t blockWidth = astcEdge != 0 ? astcEdge : (pvrtc2 ? 8 : 4);
    const std::int64_t blockHeight = astcEdge != 0 ? astcEdge : 4;
    const std::int64_t blockBytes = GetCompressedBlockBytes(format);
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    // Rows of blocks stop where the images do, as their sizes count them: a
    // side of no whole blocks, or PVRTC's smallest image, must not take a row
    // past the source's bytes or the destination's.
    const std::int64_t sourceSize = CalculateImageSize(sourceWidth, sourceHeight, format);
    const std::int64_t destinationSize = CalculateImageSize(destinationWidth, destinationHeight, format);
    if (zeroFill)
        std::memset(destination, 0, static_cast<std::size_t>(destinationSize));
    // The two pitches differ when the widths do: in DXT1 a source 12 wide has 24 bytes a row and a
    // destination 16 wide has 32, so 24 are copied and one block is left as padding.
    const std::int64_t sourcePitch = CeilDiv(sourceWidth, blockWidth) * blockBytes;
    const std::int64_t destinationPitch = CeilDiv(destinationWidth, blockWidth) * blockBytes;
    const std::int64_t rows = std::min(CeilDiv(sourceHeight, blockHeight), CeilDiv(destinationHeight, blockHeight));
    const std::int64_t rowBytes = std::min(sourcePitch, destinationPitch);
    for (std::int64_t row = 0; row < rows; ++row)
    {
        const std::int64_t from = row * sourcePitch;
        const std::int64_t to = row * destinationPitch;
        // For a 6x6 ETC2_RGB8 image the pitch is 16 and the size 18 bytes, so the second row
        // copies only 2.
        const std::int64_t bytes = std::min({rowBytes, sourceSize - from, destinationSize - to});
        if (bytes <= 0)
            break;
        std::memcpy(destination + to, source + from, static_cast<std::size_t>(bytes));
    }
}

// Fills the area outside the used rectangle by repeating its last column and last row, so
// filtering at the border meets matching colours. An empty used area has no edge to repeat and
// changes nothing.
void PadImageEdges(ImageReference& image, int usedWidth, int usedHeight)
{
    if (!image.IsValid() || usedWidth <= 0 || usedHeight <= 0)
        return;
    usedWidth = std::min(usedWidth, image.GetWidth());
    usedHeight = std::min(usedHeight, image.GetHeight());
    const int bytesPerPixel = GetBytesFromTextureFormat(image.GetFormat());
    for (int y = 0; y < usedHeight; ++y)
    {
        std::uint8_t* row = image.GetRowPtr(y);
        const std::uint8_t* last = row + std::int64_t(usedWidth - 1) * bytesPerPixel;
        for (int x = usedWidth; x < image.GetWidth(); ++x)
            std::memcpy(row + std::int64_t(x) * bytesPerPixel, last, bytesPerPixel);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.GetWidth()) * bytesPerPixel;
    // Runs after the columns are filled, because it copies the last used row at full width. The
    // corner thereby gets the used area's corner pixel.
    for (int y = usedHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), image.GetRowPtr(usedHeight - 1), rowBytes);
}

namespace
{
constexpr float kDoubleRangeLinear = 4.594794f;  // 2 to the power 2.2
constexpr float kRGBMLinear = 34.493244f;        // 5 to the power 2.2

} // namespace

// In a linear project the scale is the gamma one raised to 2.2, so 2 becomes about 4.59 and 5
// about 34.49. Unlisted formats get a scale of 1.
Vector4f GetTextureDecodeValues(int lightmapFormat, int colorSpace)
{
    switch (lightmapFormat)
    {
        case 1:
        case 7:
            return colorSpace != 0 ? Vector4f(kDoubleRangeLinear, 0.01f, 0, 0) : Vector4f(2, 0.01f, 0, 0);
        case 2:
        case 5:
            return colorSpace != 0 ? Vector4f(kRGBMLinear, 2.2f, 0, 0) : Vector4f(5, 1, 0, 0);
        case 4:
            return Vector4f(2, 0.01f, -1, 0);
        default:
            return Vector4f(1, 0.01f, 0, 0);
    }
}

// The same table with an extra brightness factor, except that format 0 takes the multiplier too.
// Format 4 and unlisted formats ignore it.
Vector4f GetTextureDecodeValuesWithMultiplier(int lightmapFormat, int colorSpace, float multiplier)
{
    const bool linear = colorSpace != 0;
    switch (lightmapFormat)
    {
        case 0:
            return Vector4f(linear ? GammaToLinearSpace(multiplier) : multiplier, 0.01f, 0, 0);
        case 1:
        case 7:
            // Here the 2 is converted together with the multiplier, since it is still a gamma
            // value.
            return Vector4f(linear ? GammaToLinearSpace(2 * multiplier) : 2 * multiplier, 0.01f, 0, 0);
        case 2:
        case 5:
            // Only the multiplier is converted, because kRGBMLinear already holds the converted 5.
            // In gamma space a multiplier of 3 gives a scale of 15.
            return linear ? Vector4f(GammaToLinearSpace(multiplier) * kRGBMLinear, 2.2f, 0, 0) : Vector4f(5 * multiplier, 1, 0, 0);
        case 4:
            return Vector4f(2, 0.01f, -1, 0);
        default:
            return Vector4f(1, 0.01f, 0, 0);
    }
}
