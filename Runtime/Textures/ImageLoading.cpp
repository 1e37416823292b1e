/*
 * Decodes JPEG or PNG bytes into a texture's CPU pixels, compresses them to DXT5 when asked, and
 * falls back to a built-in error image. LoadImageInto is the core behind the public loaders: it
 * picks a decoder by the first byte, and TryDecode checks the header, prepares the texture and
 * writes the pixels. DXT5 output takes a detour through a temporary RGBA32 buffer that
 * CompressToDXT5 reads. Uploading is a separate step, so decoding can run on another thread and
 * leave the rest to FinishTextureFromImageData on the main thread.
 */
#include "Runtime/Textures/ImageLoading.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoder.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

// The block compressor's one definition.
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace
{
bool IsDXTFormat(TextureFormat format)
{
    return format == TextureFormat::DXT1 || format == TextureFormat::DXT3 || format == TextureFormat::DXT5;
}

// ErrorImage and Failed both reach the callers of LoadImageData as false, but they differ inside:
// an error image is still uploaded or returned as a texture, while Failed leaves nothing worth
// uploading.
enum class LoadResult
{
    Decoded,
    ErrorImage,
    Failed,
};

// The most pixels a file of n bytes can honestly hold, at twice the densest
// coding: a JPEG spends at least one bit on every 8x8 block, and a PNG row
// of one-bit pixels deflates at most about 1032 to 1. A header claiming more
// is forged or cut, and would only allocate a texture of filling.
constexpr std::int64_t kJpegPixelsPerByte = 1024;
// A byte of deflated data can give 1032 * 8 = 8256 one-bit pixels; twice that is about 16384. For
// JPEG, 64 pixels per bit make 512 per byte, and twice that is 1024.
constexpr std::int64_t kPngPixelsPerByte = 16384;
// Below this, any size is cheap enough to try.
constexpr std::int64_t kFreePixels = 65536;

// Every type other than JpegDecoder is named PNG, so a third decoder needs its own case here and
// in the perByte choice of TryDecode.
template <class Decoder>
constexpr const char* DecoderName()
{
    return std::is_same_v<Decoder, JpegDecoder> ? "JPEG" : "PNG";
}

// Decodes level 0 into the texture's pixels, or for DXT into temporary as
// RGBA32 with room for the whole chain when the texture has mip maps. A
// failure leaves its reason in failure.
template <class Decoder>
bool TryDecode(Texture2D& texture, const std::uint8_t* bytes, std::uint32_t length, TextureFormat target,
               bool wantDXT, dynamic_array<std::uint8_t>& temporary, std::string& failure)
{
    Decoder decoder;
    decoder.InitFromMemory(bytes, length);
    // The size is used only after this test, since an unreadable header gives no width or height
    // to rely on.
    if (decoder.HasError())
    {
        failure = Format("%s header unreadable (%s)", DecoderName<Decoder>(), decoder.GetLibraryMessage());
        return false;
    }
    const std::int64_t pixels = std::int64_t(decoder.width) * decoder.height;
    const std::int64_t perByte = std::is_same_v<Decoder, JpegDecoder> ? kJpegPixelsPerByte : kPngPixelsPerByte;
    // Runs before the texture is touched, so a false header allocates nothing. A 1000-byte JPEG
    // claiming 2000x2000 is refused, as 4000000 exceeds 1024000; one claiming 256x256 is tried, as
    // 65536 is not above kFreePixels.
    if (pixels > kFreePixels && pixels > std::int64_t(length) * perByte)
    {
        failure = Format("%s of %dx%d cannot come from %u bytes", DecoderName<Decoder>(), decoder.width,
                         decoder.height, length);
        return false;
    }
    // From here on the texture may already have a new size and format, so a later failure cannot
    // bring the old image back; LoadImageInto replaces it with the error image. For DXT the
    // texture is made DXT5 now, although the decoded pixels go elsewhere first.
    if (!PrepareTextureForImage(texture, decoder.width, decoder.height, wantDXT ? TextureFormat::DXT5 : target))
    {
        failure = Format("%s of %dx%d refused by the texture", DecoderName<Decoder>(), decoder.width, decoder.height);
        return false;
    }

    std::uint8_t* destination = nullptr;
    int rowBytes = 0;
    TextureFormat format = target;
    if (wantDXT)
    {
        // HasMipMap is read after PrepareTextureForImage, and CompressToDXT5 repeats the same test
        // before it builds the chain in this buffer. The two must agree, or the chain would
        // outgrow the buffer.
        const std::int64_t size = texture.HasMipMap()
                                      ? CalculateImageMipMapSize(decoder.width, decoder.height, TextureFormat::RGBA32)
                                      : CalculateImageSize(decoder.width, decoder.height, TextureFormat::RGBA32);
        if (size > std::numeric_limits<std::uint32_t>::max())
            return false;
        temporary.resize_uninitialized(static_cast<std::size_t>(size), false);
        destination = temporary.data();
        rowBytes = decoder.width * 4;
        format = TextureFormat::RGBA32;
    }
    else
    {
        ImageReference level;
        if (!texture.GetWriteImageReference(&level, 0, 0))
            return false;
        destination = level.GetImageData();
        rowBytes = level.GetRowBytes();
    }
    decoder.DecodeImage(destination, rowBytes, true, format);
    // Asked a second time because damaged data shows up only while the pixels are decoded, after a
    // good header.
    if (decoder.HasError())
    {
        failure = Format("%s data damaged (%s)", DecoderName<Decoder>(), decoder.GetLibraryMessage());
        // Clearing and then shrinking gives the large buffer back at once, instead of holding it
        // while the error image is made.
        temporary.clear();
        temporary.shrink_to_fit();
        return false;
    }
    // A message without an error is only a warning: the decoded image is kept.
    if (decoder.GetLibraryMessage()[0] != '\0')
        ReportLogEntry(Format("Image: %s decoded with a warning (%s)", DecoderName<Decoder>(),
                              decoder.GetLibraryMessage())
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeWarning, texture.GetInstanceID());
    return true;
}

// Compresses the RGBA32 chain in source into the DXT5 texture's levels,
// block by block; edge blocks repeat the last row and column.
void CompressToDXT5(Texture2D& texture, dynamic_array<std::uint8_t>& source)
{
    SharedTextureData* record = const_cast<SharedTextureData*>(texture.GetPixelData());
    if (record == nullptr || !record->HasData())
        return;
    const int width = record->GetWidth(), height = record->GetHeight();
    int levels = 1;
    if (texture.HasMipMap())
    {
        CreateMipMap(source.data(), width, height, 1, TextureFormat::RGBA32);
        // The source holds no more than the full chain for this size, and the texture may have
        // fewer levels, so the smaller count bounds both.
        levels = std::min(texture.GetMipmapCount(), CalculateFullMipCount(width, height));
    }
    std::uint8_t* image = record->GetImageData(0);
    const std::uint8_t* sourceLevel = source.data();
    for (int mip = 0; mip < levels; ++mip)
    {
        // Halving stops at 1: a 20x6 image has 5x1 at mip 2 and 2x1 at mip 3, where 6 >> 3 would
        // give 0.
        const int w = std::max(1, width >> mip), h = std::max(1, height >> mip);
        std::uint8_t* out = image + record->GetMipOffset(mip);
        // Checked before the level is written, so a record too small for the chain keeps the
        // levels that fit and nothing is written past its end.
        if (record->GetMipOffset(mip) + CalculateImageSize(w, h, TextureFormat::DXT5) > record->GetImageSize())
            return;
        // A DXT5 block takes 16 bytes, and partial blocks count in full: a level 5 pixels wide
        // writes two blocks, or 32 bytes, per block row.
        for (int by = 0; by < h; by += 4)
            for (int bx = 0; bx < w; bx += 4, out += 16)
            {
                std::uint8_t block[16 * 4];
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                    {
                        // For w = 5 the second block starts at column 4, and all four of its
                        // columns read column 4.
                        const int sx = std::min(bx + x, w - 1), sy = std::min(by + y, h - 1);
                        std::memcpy(block + (y * 4 + x) * 4, sourceLevel + (std::size_t(sy) * w + sx) * 4, 4);
                    }
                stb_compress_dxt_block(out, block, 1, STB_DXT_NORMAL);
            }
        // Levels follow each other without gaps in the RGBA32 buffer, so the size of this level
        // leads to the next.
        sourceLevel += CalculateImageSize(w, h, TextureFormat::RGBA32);
    }
}

LoadResult LoadImageInto(Texture2D& texture, const void* bytes, std::uint32_t length, int compress,
                         bool markNonReadable)
{
    dynamic_array<std::uint8_t> temporary(kMemTempAlloc);
    // Comes before any decoding, because the decoders write straight into the texture's pixel
    // record.
    texture.UnshareTextureData();
    const bool wantDXT = compress != 0 && GetGraphicsCaps().supportsTextureFormat[ToInt(TextureFormat::DXT5)];

    const auto* data = static_cast<const std::uint8_t*>(bytes);
    bool decoded = false;
    std::string failure;
    if (data != nullptr && length > 0)
    {
        if (data[0] == 0xFF)
            decoded = TryDecode<JpegDecoder>(texture, data, length, TextureFormat::RGB24, wantDXT, temporary, failure);
        if (!decoded && data[0] == 0x89)
            decoded = TryDecode<PngDecoder>(texture, data, length, TextureFormat::ARGB32, wantDXT, temporary, failure);
    }
    if (!decoded)
    {
        // Empty input and an unknown first byte record no reason, so they give the error image
        // without a log entry.
        if (!failure.empty())
            ReportLogEntry(Format("Image: %u bytes not loaded: %s; the error image is shown", length, failure.c_str())
                               .c_str(),
                           0, __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
        if (!texture.InitTexture(kErrorImageSide, kErrorImageSide, TextureFormat::RGB24, 0, 1, -1, nullptr))
            return LoadResult::Failed;
        SharedTextureData* record = const_cast<SharedTextureData*>(texture.GetPixelData());
        if (record == nullptr || !record->HasData())
            return LoadResult::Failed;
        // An 8x8 RGB24 level takes 8 * 8 * 3 = 192 bytes. The side, the format and the table have
        // to change together.
        std::memcpy(record->GetImageData(0), kErrorImageRGB24, sizeof(kErrorImageRGB24));
        return LoadResult::ErrorImage;
    }
    // No DXT compressor on the device side: the engine compresses itself.
    if (IsDXTFormat(texture.GetTextureFormat()))
        CompressToDXT5(texture, temporary);
    // Follows the compression, which still needs the CPU pixels. The error image has returned
    // earlier and stays readable.
    if (markNonReadable)
        texture.MakeNoLongerReadable();
    return LoadResult::Decoded;
}

// DXT levels were compressed one by one from the RGBA32 chain, so the upload keeps them; other
// formats have only level 0 filled and get their mips rebuilt.
void UploadLoadedImage(Texture2D& texture)
{
    if (IsDXTFormat(texture.GetTextureFormat()))
        texture.ApplyKeepingMipmaps();
    else
        texture.ApplyUpdatingMipmaps();
}

int CompressFor(const Texture2D& texture)
{
    return IsDXTFormat(texture.GetTextureFormat()) ? kLoadImageCompress : 0;
}

// The job carries a bare pointer, so the texture must stay alive until the job has run.
void FinishTextureJob(void* userData)
{
    FinishTextureFromImageData(*static_cast<Texture2D*>(userData));
}
} // namespace

void FinishTextureFromImageData(Texture2D& texture)
{
    // The texture arrives without an id, so it gets one before the upload and the end of the load.
    AllocateAndAssignInstanceID(&texture);
    UploadLoadedImage(texture);
    texture.FinishLoad(static_cast<AwakeFromLoadMode>(2));
}

bool PrepareTextureForImage(Texture2D& texture, int width, int height, TextureFormat format)
{
    // Read before InitTexture replaces the settings, so a texture that had or asked for mip maps
    // keeps them at its new size.
    const bool mipMaps = (texture.GetCreationFlags() & kTextureCreateMipChain) != 0 || texture.HasMipMap();
    const SharedTextureData* pixels = texture.GetPixelData();
    if (pixels != nullptr && pixels->HasData() && texture.GetDataWidth() == width &&
        texture.GetDataHeight() == height && texture.GetTextureFormat() == format)
        return true;
    // No fill is requested because the image will overwrite the pixels; a caller must write them
    // before they are used.
    return texture.InitTexture(width, height, format, (mipMaps ? kTextureCreateMipChain : 0) | kTextureCreateNoFill, 1,
                               -1, nullptr);
}

bool LoadImageData(Texture2D& texture, const void* bytes, std::uint32_t length, int compress, bool markNonReadable)
{
    return LoadImageInto(texture, bytes, length, compress, markNonReadable) == LoadResult::Decoded;
}

bool LoadImageIntoTexture(Texture2D& texture, const void* bytes, std::uint32_t length, int compress,
                          bool markNonReadable)
{
    const LoadResult result = LoadImageInto(texture, bytes, length, compress, markNonReadable);
    if (result == LoadResult::Failed)
        return false;
    UploadLoadedImage(texture);
    return result == LoadResult::Decoded;
}

Texture2D* CreateTextureFromImageData(const void* bytes, std::uint32_t length, bool markNonReadable)
{
    // Not registered yet: the texture gets its instance id on the main thread.
    auto* texture = static_cast<Texture2D*>(ObjectClass<Texture2D>::Produce(kMemBaseObject, ObjectCreationMode::Default));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    if (LoadImageInto(*texture, bytes, length, CompressFor(*texture), markNonReadable) == LoadResult::Failed)
    {
        texture->CleanupBeforeDestroy();
        // The texture never got an instance id, so it is deleted through the path for unregistered
        // objects.
        DeleteUnregisteredObject(texture);
        return nullptr;
    }
    return texture;
}

JobFence ScheduleTextureFromImageData(const void* bytes, std::uint32_t length, bool markNonReadable,
                                      Texture2D*& texture)
{
    // Decoding happens here, on the calling thread, so the bytes are no longer needed after the
    // return. Only the finishing step waits for the main thread; until the fence completes the
    // texture has no id and is not uploaded.
    texture = CreateTextureFromImageData(bytes, length, markNonReadable);
    if (texture == nullptr)
        return JobFence();
    return ScheduleJobFlags(&FinishTextureJob, texture, JobFence());
}

Texture2D* CreateTexture2DObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    auto* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, label, ObjectCreationMode::Default));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->FinishLoad(mode);
    return texture;
}
