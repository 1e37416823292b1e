/*
 * Stands in for a Metal device in ordinary memory: buffers and textures are byte vectors, and "GPU
 * work" is a list of closures run on the CPU. Encoders check their arguments, log a line and
 * append a closure to their command buffer; commit gives the buffer a number and queues it on the
 * device. CompleteUpTo then runs queued buffers in commit order on the calling thread and passes
 * them to a completion thread, which runs their handlers. Callers must end an encoder before
 * opening the next or committing. Misuse is recorded as a validation error instead of stopping the
 * program, and m_Mutex guards the queues, the command log and the error list.
 */
#include "Platform/Metal/MetalDevice.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
MTLDevice* s_SystemDevice = nullptr;
// While false, MTLCreateSystemDefaultDevice returns null even if a device already exists; the
// existing device is hidden, not destroyed.
bool s_SystemDeviceAvailable = true;
// True while the GPU runs a command buffer's work: its writes are not the CPU's.
thread_local bool t_OnGpu = false;

// Formats a region for logs and errors, origin first: a 16x8 region at x 4 reads "(4, 0, 0)
// 16x8x1".
std::string Describe(const MTLRegion& region)
{
    // Six numbers of at most ten digits plus nine characters of punctuation make 69, so the text
    // fits.
    char text[96];
    std::snprintf(text, sizeof(text), "(%u, %u, %u) %ux%ux%u", region.origin.x, region.origin.y, region.origin.z,
                  region.size.width, region.size.height, region.size.depth);
    return text;
}

// Rounds up to whole blocks, then applies the format's minimum. 10 pixels in blocks of 4 give (10
// + 3) / 4 = 3 blocks; 4 pixels give 1, raised to 2 when the minimum is 2. blockSize must not be
// zero.
std::uint32_t Blocks(std::uint32_t pixels, std::uint32_t blockSize, std::uint32_t minimum)
{
    return std::max((pixels + blockSize - 1) / blockSize, minimum);
}

// The channels of one pixel as floats, for clears, resolves and mipmaps.
enum class ChannelKind
{
    Unorm8,
    Half,
    Float,
    Other,
};

// The default value is the answer for formats that cannot be handled channel by channel: with zero
// channels, the loops in WritePixel, AddPixel and StoreAverage do nothing.
struct PixelLayout
{
    ChannelKind kind = ChannelKind::Other;
    int channels = 0;
    // Only WritePixel needs this, because it converts from red, green, blue, alpha order.
    // Averaging works on channels in stored order and does not care which is which.
    bool swapRedBlue = false;
};

// Block-compressed, packed (such as B5G6R5 and RGB10A2), 16-bit unorm and integer formats fall
// through to the default. For them generateMipmapsForTexture reports an error and a clear writes
// zero bytes. An sRGB format shares the layout of its linear twin.
PixelLayout LayoutOf(MTLPixelFormat format)
{
    switch (format)
    {
        case MTLPixelFormat::A8Unorm:
        case MTLPixelFormat::R8Unorm:
        case MTLPixelFormat::R8Unorm_sRGB: return {ChannelKind::Unorm8, 1, false};
        case MTLPixelFormat::RG8Unorm: return {ChannelKind::Unorm8, 2, false};
        case MTLPixelFormat::RGBA8Unorm:
        case MTLPixelFormat::RGBA8Unorm_sRGB: return {ChannelKind::Unorm8, 4, false};
        case MTLPixelFormat::BGRA8Unorm:
        case MTLPixelFormat::BGRA8Unorm_sRGB: return {ChannelKind::Unorm8, 4, true};
        case MTLPixelFormat::R16Float: return {ChannelKind::Half, 1, false};
        case MTLPixelFormat::RG16Float: return {ChannelKind::Half, 2, false};
        case MTLPixelFormat::RGBA16Float: return {ChannelKind::Half, 4, false};
        case MTLPixelFormat::R32Float:
        case MTLPixelFormat::Depth32Float: return {ChannelKind::Float, 1, false};
        case MTLPixelFormat::RG32Float: return {ChannelKind::Float, 2, false};
        case MTLPixelFormat::RGBA32Float: return {ChannelKind::Float, 4, false};
        case MTLPixelFormat::Stencil8: return {ChannelKind::Unorm8, 1, false};
        default: return {};
    }
}

// value[4] as red, green, blue, alpha.
void WritePixel(MTLPixelFormat format, const float value[4], std::uint8_t* out)
{
    const PixelLayout layout = LayoutOf(format);
    for (int c = 0; c < layout.channels; ++c)
    {
        int source = c;
        // Stored channel 0 takes value[2] and channel 2 takes value[0]; green and alpha keep their
        // places.
        if (layout.swapRedBlue && (c == 0 || c == 2))
            source = 2 - c;
        // The single channel of an alpha-only format comes from alpha, not from red at index 0.
        if (format == MTLPixelFormat::A8Unorm)
            source = 3;
        const float v = value[source];
        switch (layout.kind)
        {
            case ChannelKind::Unorm8:
                // Stencil values are whole numbers and are stored unscaled. Others are clamped
                // first, since converting an out-of-range float to a byte is undefined, and the
                // added half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
                out[c] = format == MTLPixelFormat::Stencil8
                             ? std::uint8_t(v)
                             : std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
                break;
            case ChannelKind::Half:
            {
                const std::uint16_t half = ConvertFloatToHalf(v);
                // Copied with memcpy because a byte pointer gives no promise of 16-bit alignment.
                std::memcpy(out + c * 2, &half, 2);
                break;
            }
            case ChannelKind::Float: std::memcpy(out + c * 4, &v, 4); break;
            case ChannelKind::Other: break;
        }
    }
}

// Sums channel values of one pixel into sums[channel] in stored order.
void AddPixel(const PixelLayout& layout, const std::uint8_t* pixel, double* sums)
{
    for (int c = 0; c < layout.channels; ++c)
    {
        switch (layout.kind)
        {
            // Bytes are summed on their 0 to 255 scale, not as 0 to 1. StoreAverage writes on that
            // same scale, so the two must change together.
            case ChannelKind::Unorm8: sums[c] += pixel[c]; break;
            case ChannelKind::Half:
            {
                std::uint16_t half;
                std::memcpy(&half, pixel + c * 2, 2);
                sums[c] += ConvertHalfToFloat(half);
                break;
            }
            case ChannelKind::Float:
            {
                float value;
                std::memcpy(&value, pixel + c * 4, 4);
                sums[c] += value;
                break;
            }
            case ChannelKind::Other: break;
        }
    }
}

// Counterpart of AddPixel: divides the sums by count, which must be above zero, and writes the
// pixel back in stored order. Bytes 10, 11, 11, 11 sum to 43, average 10.75, and 10.75 + 0.5 is
// stored as 11.
void StoreAverage(const PixelLayout& layout, const double* sums, int count, std::uint8_t* pixel)
{
    for (int c = 0; c < layout.channels; ++c)
    {
        const double average = sums[c] / count;
        switch (layout.kind)
        {
            case ChannelKind::Unorm8: pixel[c] = std::uint8_t(std::clamp(average + 0.5, 0.0, 255.0)); break;
            case ChannelKind::Half:
            {
                const std::uint16_t half = ConvertFloatToHalf(float(average));
                std::memcpy(pixel + c * 2, &half, 2);
                break;
            }
            case ChannelKind::Float:
            {
                const float value = float(average);
                std::memcpy(pixel + c * 4, &value, 4);
                break;
            }
            case ChannelKind::Other: break;
        }
    }
}
} // namespace

// Gives bytes per block, block width, block height and the least number of blocks along each axis;
// an uncompressed format is a 1x1 block. All sizes and offsets of texture data derive from this
// table. A 12 pixel wide ASTC 5x5 level needs (12 + 4) / 5 = 3 blocks, so 48 bytes per row.
MTLFormatInfo MTLGetFormatInfo(MTLPixelFormat format)
{
    using F = MTLPixelFormat;
    switch (format)
    {
        case F::A8Unorm:
        case F::R8Unorm:
        case F::R8Unorm_sRGB:
        case F::Stencil8: return {1, 1, 1, 1};
        case F::RG8Unorm:
        case F::R16Unorm:
        case F::R16Float:
        case F::B5G6R5Unorm:
        case F::ABGR4Unorm:
        case F::A1BGR5Unorm: return {2, 1, 1, 1};
        case F::RGBA8Unorm:
        case F::RGBA8Unorm_sRGB:
        case F::BGRA8Unorm:
        case F::BGRA8Unorm_sRGB:
        case F::RG16Float:
        case F::R32Float:
        case F::R32Uint:
        case F::RGB10A2Unorm:
        case F::RG11B10Float:
        case F::Depth32Float: return {4, 1, 1, 1};
        case F::RGBA16Float:
        case F::RG32Float:
        case F::RG32Uint: return {8, 1, 1, 1};
        case F::RGBA32Float:
        case F::RGBA32Uint: return {16, 1, 1, 1};
        case F::PVRTC_RGB_2BPP:
        case F::PVRTC_RGB_2BPP_sRGB:
        case F::PVRTC_RGBA_2BPP:
        case F::PVRTC_RGBA_2BPP_sRGB: return {8, 8, 4, 2};
        case F::PVRTC_RGB_4BPP:
        case F::PVRTC_RGB_4BPP_sRGB:
        case F::PVRTC_RGBA_4BPP:
        // PVRTC data never has fewer than 2x2 blocks, so a 4x4 pixel level takes 32 bytes although
        // one 8-byte block would cover it.
        case F::PVRTC_RGBA_4BPP_sRGB: return {8, 4, 4, 2};
        case F::ETC2_RGB8:
        case F::ETC2_RGB8_sRGB:
        case F::ETC2_RGB8A1:
        case F::ETC2_RGB8A1_sRGB:
        case F::EAC_R11Unorm:
        case F::EAC_R11Snorm: return {8, 4, 4, 1};
        case F::EAC_RGBA8:
        case F::EAC_RGBA8_sRGB:
        case F::EAC_RG11Unorm:
        case F::EAC_RG11Snorm:
        case F::ASTC_4x4_LDR:
        case F::ASTC_4x4_sRGB: return {16, 4, 4, 1};
        case F::ASTC_5x5_LDR:
        case F::ASTC_5x5_sRGB: return {16, 5, 5, 1};
        case F::ASTC_6x6_LDR:
        case F::ASTC_6x6_sRGB: return {16, 6, 6, 1};
        case F::ASTC_8x8_LDR:
        case F::ASTC_8x8_sRGB: return {16, 8, 8, 1};
        case F::ASTC_10x10_LDR:
        case F::ASTC_10x10_sRGB: return {16, 10, 10, 1};
        case F::ASTC_12x12_LDR:
        case F::ASTC_12x12_sRGB: return {16, 12, 12, 1};
        // Ends in the empty result, whose zero blockBytes is what callers test for. Having no
        // default case lets a compiler warn when a new format is missing from the table.
        case F::Invalid: break;
    }
    return {};
}

bool MTLIsRenderableFormat(MTLPixelFormat format)
{
    const MTLFormatInfo info = MTLGetFormatInfo(format);
    // A block width of 1 rules out the compressed formats. Everything else in the table counts as
    // renderable, depth and stencil included, except the alpha-only format.
    return info.blockBytes != 0 && info.blockWidth == 1 && format != MTLPixelFormat::A8Unorm;
}

// Resources.

void MTLResource::NoteUse(std::uint64_t commit)
{
    // Keeps the highest commit number seen. A failed exchange reloads previous, so the loop ends
    // once the value is stored or an equal or newer one is found: 5 arriving after 7 leaves 7.
    std::uint64_t previous = m_LastUse.load();
    while (previous < commit && !m_LastUse.compare_exchange_weak(previous, commit))
    {
    }
}

// Reports a write when the resource's latest commit is newer than the last completed one: last use
// 5 with 4 completed is an error, with 5 completed it is not. Zero means no committed work has
// used it. The t_OnGpu test matters because blit closures write through replaceRegion before their
// own commit counts as completed, and would otherwise report themselves. The write itself is not
// prevented.
void MTLResource::CheckCPUWrite(const char* what) const
{
    const std::uint64_t use = m_LastUse.load();
    if (!t_OnGpu && use != 0 && use > m_Device.CompletedCommitNumber())
        m_Device.ReportValidationError(std::string("CPU write to ") + what +
                                       " that an unfinished command buffer uses");
}

MTLBuffer::MTLBuffer(MTLDevice& device, std::size_t length) : MTLResource(device), m_Bytes(length, 0)
{
}

// Nothing is copied here, since encoded work reads the same bytes that contents() exposes. The
// call is where a CPU write to a buffer becomes visible to the validation checks.
void MTLBuffer::didModifyRange(std::size_t offset, std::size_t length)
{
    if (offset + length > m_Bytes.size())
        device().ReportValidationError("didModifyRange outside the buffer");
    CheckCPUWrite("a buffer");
}

MTLTexture::MTLTexture(MTLDevice& device, const MTLTextureDescriptor& descriptor)
    : MTLResource(device), m_Descriptor(descriptor)
{
    // Both counts are raised to one before anything is sized: a level count of zero would leave no
    // images, and a sample count of zero would make them empty.
    m_Descriptor.mipmapLevelCount = std::max(m_Descriptor.mipmapLevelCount, 1u);
    m_Descriptor.sampleCount = std::max(m_Descriptor.sampleCount, 1u);
    m_Images.resize(std::size_t(sliceCount()) * m_Descriptor.mipmapLevelCount);
    // Each level of each slice has its own zero-filled vector, holding all depth slices and
    // samples. A 16x16 RGBA8 level with 4 samples takes 64 * 16 * 4 = 4096 bytes.
    for (std::uint32_t slice = 0; slice < sliceCount(); ++slice)
        for (std::uint32_t level = 0; level < m_Descriptor.mipmapLevelCount; ++level)
            Storage(level, slice).assign(std::size_t(BytesPerImage(level)) * LevelDepth(level) * m_Descriptor.sampleCount,
                                         0);
}

// Each cube layer counts as six slices, one per face, so a cube texture with arrayLength 2 has 12.
std::uint32_t MTLTexture::sliceCount() const
{
    const std::uint32_t layers = std::max(m_Descriptor.arrayLength, 1u);
    return m_Descriptor.textureType == MTLTextureType::TypeCube ? layers * 6 : layers;
}

// Halves per level and stops at one: a width of 5 gives 5, 2, 1, 1. Without the floor, the small
// levels of a non-square texture would have no pixels.
std::uint32_t MTLTexture::LevelWidth(std::uint32_t level) const
{
    return std::max(m_Descriptor.width >> level, 1u);
}

std::uint32_t MTLTexture::LevelHeight(std::uint32_t level) const
{
    return std::max(m_Descriptor.height >> level, 1u);
}

// Only 3D textures have depth. For other types this is 1 whatever the descriptor says, so
// CheckRegion refuses a region deeper than one.
std::uint32_t MTLTexture::LevelDepth(std::uint32_t level) const
{
    return m_Descriptor.textureType == MTLTextureType::Type3D ? std::max(m_Descriptor.depth >> level, 1u) : 1u;
}

// Stride of one row of blocks, not of pixels, in the stored image and for a single sample.
std::uint32_t MTLTexture::BytesPerRow(std::uint32_t level) const
{
    const MTLFormatInfo info = MTLGetFormatInfo(m_Descriptor.pixelFormat);
    return Blocks(LevelWidth(level), info.blockWidth, info.minimumBlocks) * info.blockBytes;
}

std::uint32_t MTLTexture::BytesPerImage(std::uint32_t level) const
{
    const MTLFormatInfo info = MTLGetFormatInfo(m_Descriptor.pixelFormat);
    return BytesPerRow(level) * Blocks(LevelHeight(level), info.blockHeight, info.minimumBlocks);
}

// Levels of a slice lie next to each other: with 3 levels, slice 2 level 1 is image 2 * 3 + 1 = 7.
// There is no range check, so callers must pass a valid level and slice.
std::vector<std::uint8_t>& MTLTexture::Storage(std::uint32_t level, std::uint32_t slice)
{
    return m_Images[std::size_t(slice) * m_Descriptor.mipmapLevelCount + level];
}

const std::vector<std::uint8_t>& MTLTexture::Storage(std::uint32_t level, std::uint32_t slice) const
{
    return m_Images[std::size_t(slice) * m_Descriptor.mipmapLevelCount + level];
}

// Gatekeeper for all region copies; on failure it reports the error, and the callers then leave
// the data alone. Only the origin has to be block-aligned: the size need not be, because a small
// level can be narrower than a block, such as a 2x2 level in a 4x4 block format.
bool MTLTexture::CheckRegion(const MTLRegion& region, std::uint32_t level, std::uint32_t slice, const char* what) const
{
    const MTLFormatInfo info = MTLGetFormatInfo(m_Descriptor.pixelFormat);
    const bool blockAligned = region.origin.x % info.blockWidth == 0 && region.origin.y % info.blockHeight == 0;
    // Added in 64 bits, because an origin near the 32-bit limit plus a size could wrap to a small
    // number and pass the test.
    const std::uint64_t right = std::uint64_t(region.origin.x) + region.size.width;
    const std::uint64_t bottom = std::uint64_t(region.origin.y) + region.size.height;
    const std::uint64_t back = std::uint64_t(region.origin.z) + region.size.depth;
    // The level test comes first so that the level sizes, which shift by level, are worked out
    // only for levels that exist. Multisampled textures are refused, as the row offsets of
    // ForEachRegionRow leave no room for samples.
    if (level >= m_Descriptor.mipmapLevelCount || slice >= sliceCount() || !blockAligned ||
        right > LevelWidth(level) || bottom > LevelHeight(level) || back > LevelDepth(level) ||
        m_Descriptor.sampleCount > 1 || info.blockBytes == 0)
    {
        device().ReportValidationError(std::string(what) + ": region " + Describe(region) + " of level " +
                                       std::to_string(level) + " slice " + std::to_string(slice) +
                                       " does not lie in the texture");
        return false;
    }
    return true;
}

// Walks a region one row of blocks at a time and hands copy three numbers: the offset in the
// stored image, the offset in the caller's memory and the byte count. replaceRegion and getBytes
// differ only in the direction they copy. The region must already have passed CheckRegion.
void MTLTexture::ForEachRegionRow(const MTLRegion& region, std::uint32_t level, std::uint32_t bytesPerRow,
                                  std::uint32_t bytesPerImage,
                                  const std::function<void(std::size_t, std::size_t, std::size_t)>& copy) const
{
    const MTLFormatInfo info = MTLGetFormatInfo(m_Descriptor.pixelFormat);
    const std::uint32_t rowBytes = Blocks(region.size.width, info.blockWidth, info.minimumBlocks) * info.blockBytes;
    const std::uint32_t rows = Blocks(region.size.height, info.blockHeight, info.minimumBlocks);
    // Zero strides mean tightly packed (the only strides PVRTC takes).
    if (bytesPerRow == 0)
        bytesPerRow = rowBytes;
    // Must follow the row default, since it multiplies by the filled-in bytesPerRow.
    if (bytesPerImage == 0)
        bytesPerImage = bytesPerRow * rows;
    for (std::uint32_t z = 0; z < region.size.depth; ++z)
        for (std::uint32_t row = 0; row < rows; ++row)
        {
            // Stored offsets use the level's own strides, not the caller's, and the pixel origin
            // is divided into blocks. In a 16 pixel wide RGBA8 level, origin (4, 2, 0) starts at 2
            // * 64 + 4 * 4 = 144.
            const std::size_t stored = std::size_t(region.origin.z + z) * BytesPerImage(level) +
                                       std::size_t(region.origin.y / info.blockHeight + row) * BytesPerRow(level) +
                                       std::size_t(region.origin.x / info.blockWidth) * info.blockBytes;
            copy(stored, std::size_t(z) * bytesPerImage + std::size_t(row) * bytesPerRow, rowBytes);
        }
}

void MTLTexture::replaceRegion(const MTLRegion& region, std::uint32_t level, std::uint32_t slice, const void* bytes,
                               std::uint32_t bytesPerRow, std::uint32_t bytesPerImage)
{
    if (!CheckRegion(region, level, slice, "replaceRegion"))
        return;
    CheckCPUWrite("a texture");
    std::uint8_t* image = Storage(level, slice).data();
    const auto* source = static_cast<const std::uint8_t*>(bytes);
    ForEachRegionRow(region, level, bytesPerRow, bytesPerImage,
                     [&](std::size_t stored, std::size_t given, std::size_t count) {
                         std::memcpy(image + stored, source + given, count);
                     });
}

// Unlike replaceRegion, this does not look for unfinished work: it returns whatever the work run
// so far has left in the image.
void MTLTexture::getBytes(void* bytes, std::uint32_t bytesPerRow, std::uint32_t bytesPerImage, const MTLRegion& region,
                          std::uint32_t level, std::uint32_t slice) const
{
    if (!CheckRegion(region, level, slice, "getBytes"))
        return;
    const std::uint8_t* image = Storage(level, slice).data();
    auto* destination = static_cast<std::uint8_t*>(bytes);
    ForEachRegionRow(region, level, bytesPerRow, bytesPerImage,
                     [&](std::size_t stored, std::size_t given, std::size_t count) {
                         std::memcpy(destination + given, image + stored, count);
                     });
}

// Encoders.

MTLCommandEncoder::MTLCommandEncoder(MTLCommandBuffer& buffer, const char* kind) : m_Buffer(buffer), m_Kind(kind)
{
}

// The line is logged at once, even if the encoder has ended, so the log shows the order of calls
// and not of execution. The closure waits in the command buffer until RunOnGpu.
void MTLCommandEncoder::Encode(const std::string& line, std::function<void()> work)
{
    m_Buffer.device().LogCommand(std::string(m_Kind) + " " + line);
    if (m_Ended)
    {
        m_Buffer.device().ReportValidationError(std::string("a command on an ended ") + m_Kind + " encoder");
        return;
    }
    m_Buffer.m_Work.push_back(std::move(work));
}

// Adds the resource to the list that Commit stamps with the commit number; a resource left out
// would escape CheckCPUWrite. Adding one twice does no harm, as NoteUse keeps the maximum.
void MTLCommandEncoder::Use(MTLResource* resource)
{
    if (resource != nullptr)
        m_Buffer.m_Used.emplace_back(resource);
}

void MTLCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    // Encoded before m_Ended is set, or Encode would reject the encoder's own last command.
    // EndWork supplies what must run at the end, such as a render pass's store actions.
    Encode("endEncoding", EndWork());
    m_Ended = true;
    m_Buffer.EndEncoder();
}

void MTLBlitCommandEncoder::copyFromTexture(MTLTexture* source, std::uint32_t sourceSlice, std::uint32_t sourceLevel,
                                            MTLOrigin sourceOrigin, MTLSize size, MTLTexture* destination,
                                            std::uint32_t destinationSlice, std::uint32_t destinationLevel,
                                            MTLOrigin destinationOrigin)
{
    const MTLRegion from{sourceOrigin, size};
    const MTLRegion to{destinationOrigin, size};
    // Arguments are checked while encoding, so a bad copy adds no work. A null texture is skipped
    // without an error.
    if (source == nullptr || destination == nullptr || !source->CheckRegion(from, sourceLevel, sourceSlice, "copy") ||
        !destination->CheckRegion(to, destinationLevel, destinationSlice, "copy"))
        return;
    // The formats may differ as long as their blocks have the same byte size: RGBA8Unorm to
    // R32Float copies 4 raw bytes per pixel with no conversion.
    if (MTLGetFormatInfo(source->pixelFormat()).blockBytes != MTLGetFormatInfo(destination->pixelFormat()).blockBytes)
    {
        m_Buffer.device().ReportValidationError("copy between textures of different pixel sizes");
        return;
    }
    Use(source);
    Use(destination);
    // These references keep both textures alive until the command buffer drops its work. The
    // (void) lines in the closure name them so that [=] captures them; without a mention it would
    // hold only the raw pointers.
    MTLRef<MTLTexture> keepSource(source), keepDestination(destination);
    Encode("copyTexture " + Describe(from) + " -> " + Describe(to), [=] {
        // The whole region is read before any of it is written, so source and destination may
        // overlap in one texture. The staging memory uses the source level's strides for both
        // steps.
        const std::size_t bytes = std::size_t(source->BytesPerImage(sourceLevel)) * size.depth;
        std::vector<std::uint8_t> staging(bytes);
        const std::uint32_t rowBytes = source->BytesPerRow(sourceLevel);
        source->getBytes(staging.data(), rowBytes, source->BytesPerImage(sourceLevel), from, sourceLevel, sourceSlice);
        destination->replaceRegion(to, destinationLevel, destinationSlice, staging.data(), rowBytes,
                                   source->BytesPerImage(sourceLevel));
        (void)keepSource;
        (void)keepDestination;
    });
}

void MTLBlitCommandEncoder::copyFromBuffer(MTLBuffer* source, std::size_t offset, std::uint32_t bytesPerRow,
                                           std::uint32_t bytesPerImage, MTLSize size, MTLTexture* destination,
                                           std::uint32_t slice, std::uint32_t level, MTLOrigin origin)
{
    const MTLRegion to{origin, size};
    if (source == nullptr || destination == nullptr || !destination->CheckRegion(to, level, slice, "copyFromBuffer"))
        return;
    // The full image stride is counted for each depth slice: offset 256 with 1024 bytes per image
    // and depth 2 needs a buffer of at least 2304 bytes.
    if (offset + std::size_t(bytesPerImage) * size.depth > source->length())
    {
        m_Buffer.device().ReportValidationError("copyFromBuffer reads past the buffer");
        return;
    }
    Use(source);
    Use(destination);
    MTLRef<MTLBuffer> keepSource(source);
    MTLRef<MTLTexture> keepDestination(destination);
    Encode("copyBufferToTexture " + Describe(to), [=] {
        // contents() is read when the work runs, not when it is encoded, so bytes written to the
        // buffer in between are the ones copied.
        destination->replaceRegion(to, level, slice, static_cast<std::uint8_t*>(keepSource->contents()) + offset,
                                   bytesPerRow, bytesPerImage);
        (void)keepDestination;
    });
}

void MTLBlitCommandEncoder::copyFromTexture(MTLTexture* source, std::uint32_t slice, std::uint32_t level,
                                            MTLOrigin origin, MTLSize size, MTLBuffer* destination, std::size_t offset,
                                            std::uint32_t bytesPerRow, std::uint32_t bytesPerImage)
{
    const MTLRegion from{origin, size};
    if (source == nullptr || destination == nullptr || !source->CheckRegion(from, level, slice, "copyToBuffer"))
        return;
    if (offset + std::size_t(bytesPerImage) * size.depth > destination->length())
    {
        m_Buffer.device().ReportValidationError("copyToBuffer writes past the buffer");
        return;
    }
    Use(source);
    Use(destination);
    MTLRef<MTLTexture> keepSource(source);
    MTLRef<MTLBuffer> keepDestination(destination);
    Encode("copyTextureToBuffer " + Describe(from), [=] {
        // The buffer receives its bytes only when this closure runs, so a reader must wait until
        // the command buffer has completed.
        keepSource->getBytes(static_cast<std::uint8_t*>(keepDestination->contents()) + offset, bytesPerRow,
                             bytesPerImage, from, level, slice);
    });
}

void MTLBlitCommandEncoder::generateMipmapsForTexture(MTLTexture* texture)
{
    if (texture == nullptr)
        return;
    const PixelLayout layout = LayoutOf(texture->pixelFormat());
    // Averaging needs separate channels, which LayoutOf cannot give for compressed or packed
    // formats.
    if (layout.kind == ChannelKind::Other || texture->sampleCount() > 1)
    {
        m_Buffer.device().ReportValidationError("generateMipmaps on a texture whose format cannot be filtered");
        return;
    }
    Use(texture);
    MTLRef<MTLTexture> keep(texture);
    Encode("generateMipmaps", [keep, layout] {
        MTLTexture& t = *keep.get();
        const std::uint32_t pixelBytes = MTLGetFormatInfo(t.pixelFormat()).blockBytes;
        // Levels are built in rising order because each is made from the level just above it,
        // which must be finished first.
        for (std::uint32_t slice = 0; slice < t.sliceCount(); ++slice)
            for (std::uint32_t level = 1; level < t.mipmapLevelCount(); ++level)
            {
                const std::vector<std::uint8_t>& above = t.Storage(level - 1, slice);
                std::vector<std::uint8_t>& below = t.Storage(level, slice);
                const std::uint32_t aboveWidth = t.LevelWidth(level - 1), aboveHeight = t.LevelHeight(level - 1);
                for (std::uint32_t y = 0; y < t.LevelHeight(level); ++y)
                    for (std::uint32_t x = 0; x < t.LevelWidth(level); ++x)
                    {
                        // Four sums cover the largest channel count LayoutOf gives.
                        double sums[4] = {};
                        int count = 0;
                        for (std::uint32_t dy = 0; dy < 2; ++dy)
                            for (std::uint32_t dx = 0; dx < 2; ++dx)
                            {
                                // Clamping handles a level above that is one pixel wide or high:
                                // with width 1, dx 0 and 1 both read column 0. The repeated pixel
                                // is counted again, so the average stays right.
                                const std::uint32_t sx = std::min(x * 2 + dx, aboveWidth - 1);
                                const std::uint32_t sy = std::min(y * 2 + dy, aboveHeight - 1);
                                AddPixel(layout, above.data() + (std::size_t(sy) * aboveWidth + sx) * pixelBytes, sums);
                                ++count;
                            }
                        StoreAverage(layout, sums, count,
                                     below.data() + (std::size_t(y) * t.LevelWidth(level) + x) * pixelBytes);
                    }
            }
    });
}

namespace
{
// Encodes one pixel and repeats it over the image, so every sample and depth slice gets the same
// value. pixelBytes must not be zero or the loop would not advance; newTextureWithDescriptor
// refuses formats for which it would be.
void FillImage(std::vector<std::uint8_t>& image, MTLPixelFormat format, const float value[4], std::uint32_t pixelBytes)
{
    std::vector<std::uint8_t> pixel(pixelBytes, 0);
    WritePixel(format, value, pixel.data());
    for (std::size_t at = 0; at + pixelBytes <= image.size(); at += pixelBytes)
        std::memcpy(image.data() + at, pixel.data(), pixelBytes);
}

// Load actions as the pass begins.
void LoadAttachment(const MTLRenderPassAttachment& attachment, const float clear[4])
{
    MTLTexture* texture = attachment.texture.get();
    if (texture == nullptr)
        return;
    std::vector<std::uint8_t>& image = texture->Storage(attachment.level, attachment.slice);
    const std::uint32_t pixelBytes = MTLGetFormatInfo(texture->pixelFormat()).blockBytes;
    switch (attachment.loadAction)
    {
        case MTLLoadAction::Load: break;
        case MTLLoadAction::Clear: FillImage(image, texture->pixelFormat(), clear, pixelBytes); break;
        // The old contents are overwritten on purpose: a pass that relies on them after asking for
        // DontCare gets a fixed pattern instead of data that happens to be right.
        case MTLLoadAction::DontCare: std::fill(image.begin(), image.end(), kMTLPoisonByte); break;
    }
}

// Store actions as the pass ends: the resolve averages every pixel's samples.
void StoreAttachment(const MTLRenderPassAttachment& attachment)
{
    MTLTexture* texture = attachment.texture.get();
    if (texture == nullptr)
        return;
    std::vector<std::uint8_t>& image = texture->Storage(attachment.level, attachment.slice);
    const bool resolve = attachment.storeAction == MTLStoreAction::MultisampleResolve ||
                         attachment.storeAction == MTLStoreAction::StoreAndMultisampleResolve;
    MTLTexture* target = attachment.resolveTexture.get();
    if (resolve && target != nullptr)
    {
        // The target is written with the source's layout and pixel size, so both textures are
        // taken to have the same format.
        const PixelLayout layout = LayoutOf(texture->pixelFormat());
        const std::uint32_t pixelBytes = MTLGetFormatInfo(texture->pixelFormat()).blockBytes;
        const std::uint32_t samples = texture->sampleCount();
        std::vector<std::uint8_t>& out = target->Storage(attachment.resolveLevel, attachment.resolveSlice);
        // Limits the loop to pixels both images hold. A 4-sample 16x16 RGBA8 image has 4096 / (4 *
        // 4) = 256 pixels, the same as a 1024-byte target.
        const std::size_t pixels = std::min(image.size() / (std::size_t(pixelBytes) * samples), out.size() / pixelBytes);
        for (std::size_t p = 0; p < pixels; ++p)
        {
            double sums[4] = {};
            // The samples of one pixel lie side by side, so pixel 3 of a 4-sample image starts at
            // sample 12.
            for (std::uint32_t s = 0; s < samples; ++s)
                AddPixel(layout, image.data() + (p * samples + s) * pixelBytes, sums);
            StoreAverage(layout, sums, int(samples), out.data() + p * pixelBytes);
        }
    }
    // Has to come after the resolve, which reads the samples this overwrites. MultisampleResolve
    // keeps only the resolved image; StoreAndMultisampleResolve keeps both.
    if (attachment.storeAction == MTLStoreAction::DontCare || attachment.storeAction == MTLStoreAction::MultisampleResolve)
        std::fill(image.begin(), image.end(), kMTLPoisonByte);
}

// These words end up in the command log, so changing one changes what CommandLog returns.
const char* LoadName(MTLLoadAction action)
{
    switch (action)
    {
        case MTLLoadAction::Load: return "load";
        case MTLLoadAction::Clear: return "clear";
        case MTLLoadAction::DontCare: break;
    }
    return "dontcare";
}

const char* StoreName(MTLStoreAction action)
{
    switch (action)
    {
        case MTLStoreAction::Store: return "store";
        case MTLStoreAction::MultisampleResolve: return "resolve";
        case MTLStoreAction::StoreAndMultisampleResolve: return "storeandresolve";
        case MTLStoreAction::DontCare: break;
    }
    return "dontcare";
}
} // namespace

// Opening the encoder already records the load actions, which makes them the first work of the
// pass. The log line names just the attachments in use, for example "render beginPass
// color0=clear/store depth=clear/dontcare".
MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer& buffer, const MTLRenderPassDescriptor& pass)
    : MTLCommandEncoder(buffer, "render"), m_Pass(pass)
{
    std::string line = "beginPass";
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        const MTLRenderPassAttachment& color = m_Pass.colorAttachments[i];
        // Color slots may have gaps; the log keeps the slot's own index.
        if (!color.texture)
            continue;
        line += " color" + std::to_string(i) + "=" + LoadName(color.loadAction) + "/" + StoreName(color.storeAction);
        Use(color.texture.get());
        Use(color.resolveTexture.get());
    }
    if (m_Pass.depthAttachment.texture)
    {
        line += std::string(" depth=") + LoadName(m_Pass.depthAttachment.loadAction) + "/" +
                StoreName(m_Pass.depthAttachment.storeAction);
        Use(m_Pass.depthAttachment.texture.get());
    }
    if (m_Pass.stencilAttachment.texture)
    {
        line += std::string(" stencil=") + LoadName(m_Pass.stencilAttachment.loadAction) + "/" +
                StoreName(m_Pass.stencilAttachment.storeAction);
        Use(m_Pass.stencilAttachment.texture.get());
    }
    // The closure takes its own copy of the pass because it runs after encoding, when the encoder
    // may be gone.
    const MTLRenderPassDescriptor copy = m_Pass;
    Encode(line, [copy] {
        for (int i = 0; i < kMTLMaxColorAttachments; ++i)
            LoadAttachment(copy.colorAttachments[i], copy.clearColors[i]);
        // Depth and stencil formats have a single channel, and WritePixel takes it from index 0.
        const float depth[4] = {float(copy.clearDepth), 0, 0, 0};
        LoadAttachment(copy.depthAttachment, depth);
        const float stencil[4] = {float(copy.clearStencil), 0, 0, 0};
        LoadAttachment(copy.stencilAttachment, stencil);
    });
}

// endEncoding appends this closure last, so attachments are resolved or discarded only after all
// other work of the pass.
std::function<void()> MTLRenderCommandEncoder::EndWork()
{
    const MTLRenderPassDescriptor copy = m_Pass;
    return [copy] {
        for (const MTLRenderPassAttachment& color : copy.colorAttachments)
            StoreAttachment(color);
        StoreAttachment(copy.depthAttachment);
        StoreAttachment(copy.stencilAttachment);
    };
}

void MTLRenderCommandEncoder::setViewport(double x, double y, double width, double height, double znear, double zfar)
{
    // %g prints at most 13 characters here, so the name and six spaced values need at most 11 + 6
    // * 14 = 95.
    char text[128];
    std::snprintf(text, sizeof(text), "setViewport %g %g %g %g %g %g", x, y, width, height, znear, zfar);
    m_HasViewport = true;
    const double viewport[6] = {x, y, width, height, znear, zfar};
    std::copy(viewport, viewport + 6, m_Viewport);
    // The closure is empty: the viewport is kept in the encoder and logged, but running the
    // command buffer does nothing for it. setScissorRect works the same way.
    Encode(text, [] {});
}

void MTLRenderCommandEncoder::setScissorRect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                             std::uint32_t height)
{
    char text[96];
    std::snprintf(text, sizeof(text), "setScissorRect %u %u %u %u", x, y, width, height);
    m_HasScissor = true;
    const std::uint32_t scissor[4] = {x, y, width, height};
    std::copy(scissor, scissor + 4, m_Scissor);
    Encode(text, [] {});
}

// Command buffers.

MTLCommandBuffer::MTLCommandBuffer(MTLCommandQueue& queue) : m_Queue(queue)
{
}

MTLCommandBuffer::~MTLCommandBuffer() = default;

MTLDevice& MTLCommandBuffer::device() const
{
    return m_Queue.device();
}

// Lets one encoder at a time append to the buffer, so the work of two passes cannot interleave.
// The comparison relies on the status values rising from NotEnqueued through Enqueued and
// Committed to Completed.
bool MTLCommandBuffer::BeginEncoder(const char* kind)
{
    if (m_Status.load() >= MTLCommandBufferStatus::Committed)
    {
        device().ReportValidationError(std::string("a ") + kind + " encoder on a committed command buffer");
        return false;
    }
    if (m_EncoderOpen)
    {
        device().ReportValidationError(std::string("a ") + kind +
                                       " encoder while another encoder of the command buffer is open");
        return false;
    }
    m_EncoderOpen = true;
    return true;
}

void MTLCommandBuffer::EndEncoder()
{
    m_EncoderOpen = false;
}

// Returns null after a validation error, so callers must test the result. The encoder is
// autoreleased: a caller who wants to keep it has to retain it.
MTLBlitCommandEncoder* MTLCommandBuffer::blitCommandEncoder()
{
    if (!BeginEncoder("blit"))
        return nullptr;
    auto* encoder = new MTLBlitCommandEncoder(*this);
    encoder->autorelease();
    return encoder;
}

MTLRenderCommandEncoder* MTLCommandBuffer::renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor& pass)
{
    if (!BeginEncoder("render"))
        return nullptr;
    auto* encoder = new MTLRenderCommandEncoder(*this, pass);
    encoder->autorelease();
    return encoder;
}

void MTLCommandBuffer::enqueue()
{
    // The exchange succeeds only from NotEnqueued, so a late call cannot pull a committed or
    // completed buffer back. The place on the timeline is given by Commit, not here.
    MTLCommandBufferStatus expected = MTLCommandBufferStatus::NotEnqueued;
    m_Status.compare_exchange_strong(expected, MTLCommandBufferStatus::Enqueued);
}

void MTLCommandBuffer::addCompletedHandler(std::function<void(MTLCommandBuffer*)> handler)
{
    // After commit the completion thread may already be walking m_Handlers without a lock, so the
    // list must not grow any more.
    if (m_Status.load() >= MTLCommandBufferStatus::Committed)
    {
        device().ReportValidationError("a completion handler added after commit");
        return;
    }
    m_Handlers.push_back(std::move(handler));
}

// Presentation is an ordinary completion handler: present runs on the completion thread once the
// buffer's work is done, in the order the handlers were added.
void MTLCommandBuffer::presentDrawable(std::function<void()> present)
{
    device().LogCommand("presentDrawable");
    addCompletedHandler([present](MTLCommandBuffer*) { present(); });
}

void MTLCommandBuffer::commit()
{
    if (m_Status.load() >= MTLCommandBufferStatus::Committed)
    {
        device().ReportValidationError("a command buffer committed twice");
        return;
    }
    // An open encoder is only reported; the buffer is still committed with the work recorded so
    // far.
    if (m_EncoderOpen)
        device().ReportValidationError("a command buffer committed with an encoder still open");
    device().Commit(*this);
}

// Does not just wait: it runs pending work up to this buffer's number on the calling thread,
// earlier commits included. Handlers may still be running on return; WaitForCompletionHandlers
// waits for those.
void MTLCommandBuffer::waitUntilCompleted()
{
    if (m_Status.load() < MTLCommandBufferStatus::Committed)
    {
        device().ReportValidationError("waitUntilCompleted on a command buffer that was not committed");
        return;
    }
    device().CompleteUpTo(m_CommitNumber);
}

void MTLCommandBuffer::RunOnGpu()
{
    // The flag is per thread because work runs on whichever thread drives the timeline; CPU writes
    // made meanwhile on other threads are still checked.
    t_OnGpu = true;
    for (std::function<void()>& work : m_Work)
        work();
    t_OnGpu = false;
    // Drops the references held by the closures and the use list, so a resource nobody else holds
    // can go away here, before the completion handlers run.
    m_Work.clear();
    m_Used.clear();
}

MTLCommandBuffer* MTLCommandQueue::commandBuffer()
{
    auto* buffer = new MTLCommandBuffer(*this);
    buffer->autorelease();
    return buffer;
}

// The device and its timeline.

MTLDevice::MTLDevice(std::string name) : m_Name(std::move(name))
{
    m_CompletionThread.SetName("OrvanMetalCompletion");
    // Started in the constructor body, when all members exist, since the thread goes straight to
    // waiting on the device's mutex and condition variable.
    m_CompletionThread.Run(&MTLDevice::CompletionEntry, this);
}

// The order matters: pending work runs first so that its handlers are queued, then the handlers
// finish, and only then is the thread told to quit. It must have exited before the members it uses
// are destroyed.
MTLDevice::~MTLDevice()
{
    CompleteUpTo(~0ull);
    WaitForCompletionHandlers();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Set under the lock so that the completion thread cannot test m_Quit, miss the change and
        // then sleep through the notification.
        m_Quit = true;
    }
    m_HandlersChanged.notify_all();
    m_CompletionThread.WaitForExit(ThreadQuitMode::JustWait);
}

// Unlike encoders and command buffers, what the "new" functions return is not autoreleased; the
// caller owns it and must release it.
MTLCommandQueue* MTLDevice::newCommandQueue()
{
    return new MTLCommandQueue(*this);
}

MTLBuffer* MTLDevice::newBufferWithLength(std::size_t length)
{
    return new MTLBuffer(*this, length);
}

MTLBuffer* MTLDevice::newBufferWithBytes(const void* bytes, std::size_t length)
{
    auto* buffer = new MTLBuffer(*this, length);
    // With no bytes given, the buffer keeps its zeros. The test is needed because memcpy must not
    // be given a null pointer, even for zero bytes.
    if (bytes != nullptr && length != 0)
        std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

MTLTexture* MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor& descriptor)
{
    // Later code divides by the block size in bytes, so a format without one is refused here. Zero
    // depth, array, level and sample counts are accepted and treated as one.
    if (descriptor.width == 0 || descriptor.height == 0 || MTLGetFormatInfo(descriptor.pixelFormat).blockBytes == 0)
    {
        ReportValidationError("newTexture with an empty size or an invalid pixel format");
        return nullptr;
    }
    return new MTLTexture(*this, descriptor);
}

bool MTLDevice::supportsTextureSampleCount(std::uint32_t count) const
{
    if (count == 1)
        return true;
    // Bit n answers for n samples, so a count of 4 tests bit value 16. The range test comes first
    // because shifting a 32-bit value by 32 or more is undefined.
    return count < 32 && (m_SampleCountAnswers & (1u << count)) != 0;
}

bool MTLDevice::supportsFeatureSet(std::uint32_t featureSet) const
{
    return featureSet < 64 && (m_FeatureSets & (1ull << featureSet)) != 0;
}

void MTLDevice::SetSampleCountAnswer(std::uint32_t count, bool supported)
{
    if (count >= 32)
        return;
    m_RespondsToSampleCount = true;
    // The asked mask tells "set to unsupported" from "never set": setting 4 to false sets bit 4
    // here and clears it in the answers. Counts of 32 and above are ignored.
    m_SampleCountAsked |= 1u << count;
    if (supported)
        m_SampleCountAnswers |= 1u << count;
    else
        m_SampleCountAnswers &= ~(1u << count);
}

void MTLDevice::SetFeatureSetAnswer(std::uint32_t featureSet, bool supported)
{
    if (featureSet >= 64)
        return;
    if (supported)
        m_FeatureSets |= 1ull << featureSet;
    else
        m_FeatureSets &= ~(1ull << featureSet);
}

void MTLDevice::SetManualTimeline(bool manual)
{
    bool complete = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Manual = manual;
        complete = !manual;
    }
    // Called after the lock is released, since CompleteUpTo takes the same mutex and would
    // deadlock. Leaving manual mode runs all that is pending, so no buffer is left waiting for an
    // AdvanceGpu call.
    if (complete)
        CompleteUpTo(~0ull);
}

void MTLDevice::Commit(MTLCommandBuffer& buffer)
{
    bool automatic;
    {
        // Numbering and queueing share one lock, which keeps m_Pending in rising commit order.
        // CompleteUpTo and AdvanceGpu rely on that order.
        std::lock_guard<std::mutex> lock(m_Mutex);
        buffer.m_CommitNumber = ++m_CommitCounter;
        // Stamped before the buffer can run, so a CPU write after commit is caught while the work
        // is still pending.
        for (MTLRef<MTLResource>& used : buffer.m_Used)
            used->NoteUse(buffer.m_CommitNumber);
        buffer.m_Status.store(MTLCommandBufferStatus::Committed);
        // The queue holds its own reference because the caller's may be only an autoreleased one.
        // CompletionLoop releases it after the handlers have run.
        buffer.retain();
        m_Pending.push_back(&buffer);
        automatic = !m_Manual;
    }
    // Outside manual mode the work has its turn here, inside the caller's commit; just the
    // handlers run later on the other thread.
    if (automatic)
        CompleteUpTo(buffer.m_CommitNumber);
}

// Runs pending buffers one by one, oldest first, up to and including the given number: with 3, 4
// and 5 pending, 4 runs the first two. All bits set means everything.
void MTLDevice::CompleteUpTo(std::uint64_t commit)
{
    for (;;)
    {
        MTLCommandBuffer* buffer = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Pending.empty() || m_Pending.front()->m_CommitNumber > commit)
                return;
            buffer = m_Pending.front();
            m_Pending.pop_front();
        }
        // Run without the lock, because the closures can report validation errors, which locks
        // m_Mutex.
        buffer->RunOnGpu();
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Status and completed number change only after the work has run and before the buffer
            // is queued for notification, so a handler always sees its buffer as Completed.
            buffer->m_Status.store(MTLCommandBufferStatus::Completed);
            m_Completed.store(buffer->m_CommitNumber);
            m_ToNotify.push_back(buffer);
        }
        m_HandlersChanged.notify_all();
    }
}

// Runs the next count buffers. With commits 7, 8 and 9 pending, a count of 2 picks index 1 and
// runs up to 8. A negative count runs everything, zero runs nothing, and a count above the number
// pending runs everything but returns false.
bool MTLDevice::AdvanceGpu(int count)
{
    std::uint64_t target = 0;
    bool enough = true;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (count < 0)
            target = ~0ull;
        else if (count == 0)
            return true;
        else if (std::size_t(count) <= m_Pending.size())
            target = m_Pending[std::size_t(count) - 1]->m_CommitNumber;
        else
        {
            enough = false;
            target = ~0ull;
        }
    }
    CompleteUpTo(target);
    return enough;
}

int MTLDevice::PendingCommandBuffers() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A buffer that is running now is not counted, as CompleteUpTo takes it off the queue first.
    return static_cast<int>(m_Pending.size());
}

void* MTLDevice::CompletionEntry(void* device)
{
    static_cast<MTLDevice*>(device)->CompletionLoop();
    return nullptr;
}

void MTLDevice::CompletionLoop()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_HandlersChanged.wait(lock, [this] { return m_Quit || !m_ToNotify.empty(); });
        // Quitting takes effect only once the queue is empty, so every queued handler runs before
        // the thread ends.
        if (m_ToNotify.empty())
            return;
        MTLCommandBuffer* buffer = m_ToNotify.front();
        m_ToNotify.pop_front();
        // Set under the same lock as the pop; otherwise WaitForCompletionHandlers could see an
        // empty queue while the last handler is still running.
        m_NotifyBusy = true;
        // Handlers run unlocked so that they can call device methods that take m_Mutex, such as
        // those behind commit.
        lock.unlock();
        for (std::function<void(MTLCommandBuffer*)>& handler : buffer->m_Handlers)
            handler(buffer);
        // Cleared before the release because a handler may hold a reference to its own buffer, and
        // that cycle would keep the buffer alive.
        buffer->m_Handlers.clear();
        buffer->release();
        lock.lock();
        m_NotifyBusy = false;
        // Wakes WaitForCompletionHandlers, which sleeps on the same condition variable as this
        // loop.
        m_HandlersChanged.notify_all();
    }
}

// Must not be called from a completion handler: m_NotifyBusy stays set until that handler returns,
// so the wait would never end.
void MTLDevice::WaitForCompletionHandlers()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_HandlersChanged.wait(lock, [this] { return m_ToNotify.empty() && !m_NotifyBusy; });
}

// Returns a copy made under the lock, so the caller can read it while other threads go on logging.
std::vector<std::string> MTLDevice::CommandLog() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_CommandLog;
}

void MTLDevice::ClearCommandLog()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_CommandLog.clear();
}

std::vector<std::string> MTLDevice::ValidationErrors() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ValidationErrors;
}

void MTLDevice::ClearValidationErrors()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ValidationErrors.clear();
}

// Records the error and returns, leaving it to the caller to stop or carry on. It locks m_Mutex,
// so it must not be called with that lock held.
void MTLDevice::ReportValidationError(const std::string& message)
{
    ConsolePrintError("Metal validation: %s\n", message.c_str());
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ValidationErrors.push_back(message);
}

void MTLDevice::LogCommand(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_CommandLog.push_back(line);
}

MTLDevice* MTLCreateSystemDefaultDevice()
{
    // Made at the first call and kept for the process, as the platform's is.
    if (!s_SystemDeviceAvailable)
        return nullptr;
    if (s_SystemDevice == nullptr)
        s_SystemDevice = new MTLDevice();
    return s_SystemDevice;
}

// Never creates a device: the result is null until one has been created or set, and availability
// is not consulted.
MTLDevice* MTLExistingSystemDefaultDevice()
{
    return s_SystemDevice;
}

void MTLSetSystemDefaultDeviceAvailable(bool available)
{
    s_SystemDeviceAvailable = available;
}

// Replaces the pointer without deleting the earlier device. Passing null makes the next
// MTLCreateSystemDefaultDevice call build a new one, if devices are available.
void MTLSetSystemDefaultDevice(MTLDevice* device)
{
    s_SystemDevice = device;
}
