/*
 * Holds the pixels of a 2D texture in a reference-counted record and brings them to the graphics
 * device, converting them first when the device cannot take their size. InitTexture or
 * FinishReading creates the record, and UploadTexture sends what PrepareUploadData made of it and
 * drops the record if the texture is not readable. A texture whose size had to change has two
 * device textures: a resampled one under the main id and a padded one under the secondary id.
 * Streamed textures take another path, where FinishLoadThreaded queues a request and FinishLoad
 * waits for it. Code that writes pixels must call UnshareTextureData first, since records can be
 * shared.
 */
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/SharedTextureData.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
void LogTextureError(const char* message, const Object* object)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, object != nullptr ? object->GetInstanceID() : 0);
}

bool IsPowerOfTwo(int value)
{
    // The sign is tested before the cast, because the most negative int turns into an unsigned
    // value with a single bit set and would pass as a power of two.
    return value > 0 && std::has_single_bit(static_cast<unsigned>(value));
}

int NextPowerOfTwo(int value)
{
    // Values below 1 are raised to 1 first, so 0 gives 1; 100 gives 128 and 128 stays 128.
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(value, 1))));
}

// Whether the device rounds compressed textures up to powers of two.
bool CompressedNeedsPowerOfTwo(TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return IsCompressedTextureFormat(format) && caps.npot <= 1 && caps.compressedTexturesNeedPowerOfTwo;
}

int LevelsHeld(const SharedTextureData& record)
{
    return record.GetLevelsHeld();
}

// Swaps the pixel words of formats stored as 16- or 32-bit words when a file
// of the other byte order is read.
void SwapPixelWords(TextureFormat format, std::uint8_t* data, std::size_t size)
{
    switch (format)
    {
        case TextureFormat::ARGB4444:
        case TextureFormat::RGB565:
        case TextureFormat::RGBA4444:
            // The bound i + 1 < size leaves an odd last byte untouched instead of reading past the
            // end.
            for (std::size_t i = 0; i + 1 < size; i += 2)
                std::swap(data[i], data[i + 1]);
            break;
        case TextureFormat::ARGBFloat:
            // Reverses each 4-byte word: bytes 0 1 2 3 become 3 2 1 0. A tail shorter than four
            // bytes is left as it is.
            for (std::size_t i = 0; i + 3 < size; i += 4)
            {
                std::swap(data[i], data[i + 3]);
                std::swap(data[i + 1], data[i + 2]);
            }
            break;
        default:
            break;
    }
}

// Sent by UploadTexture2DData as a 1x1 texture when no level fits the device's size limit.
const std::uint8_t kPlaceholderPixel[4] = {0xFF, 0x80, 0x80, 0xFF};
} // namespace

int CalculateFullMipCount(int width, int height)
{
    // The bit width of the longer side equals the number of halvings down to 1, plus one: 256x64
    // gives 9 and 100x100 gives 7 (100, 50, 25, 12, 6, 3, 1). The 1 in the list makes an empty
    // texture count as one level.
    return std::bit_width(static_cast<unsigned>(std::max({width, height, 1})));
}

int GetTextureGPUSize(int side, TextureFormat format, bool hasMipMap)
{
    const int block = std::max(1, GetTextureFormatBlockSize(format));
    // Rounds up to whole blocks first: side 10 with blocks of 4 becomes 12. If the device cannot
    // keep that size, the return below raises it further to 16.
    side = (side + block - 1) / block * block;
    if (CompressedNeedsPowerOfTwo(format))
        side = NextPowerOfTwo(side);
    const int npot = GetGraphicsCaps().npot;
    // A mip chain keeps an odd size only at npot 2, while a single level already does at npot 1.
    // At npot 0 the size is raised to a power of two in both cases.
    const bool keep = hasMipMap ? npot == 2 : npot > 0;
    return keep ? side : NextPowerOfTwo(side);
}

void UploadTexture2DData(const UploadTextureDataParams& params)
{
    if (params.device == nullptr || params.data == nullptr)
        return;
    const TextureFormat format = params.format;
    int width = params.width;
    int height = params.height;
    std::int64_t offset = 0;
    auto skipLevel = [&] {
        // The offset moves by the size of the current level, so it must be advanced before the
        // sides are halved. Leaving a 16x16 ARGB32 level adds 1024 bytes, after which the level is
        // 8x8.
        offset += CalculateImageSize(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    };

    // Capped at mipCount - 1, so at least one level is left to upload whatever the limit says.
    int skip = std::min(params.masterTextureLimit, params.mipCount - 1);
    // The limit is eased until both sides of the first level sent are at least 8. For 64x16 and a
    // limit of 2 the level would be 16x4, so skip falls to 1 and 32x8 is sent.
    while (skip > 0 && ((params.width >> skip) < 8 || (params.height >> skip) < 8))
        --skip;
    for (int i = 0; i < skip; ++i)
        skipLevel();
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    // Levels the device cannot hold are dropped as well, beyond the master limit if need be: 8192
    // wide on a device limited to 4096 loses one level. The last level is never dropped.
    while (skip < params.mipCount - 1 && (width > maxSize || height > maxSize))
    {
        skipLevel();
        ++skip;
    }

    GfxTextureUploadDesc desc;
    desc.uploadFlags = params.uploadFlags;
    desc.usageMode = params.usageMode;
    desc.colorSpace = params.colorSpace;
    // Even the smallest level is too large, so the placeholder pixel takes the texture's place and
    // the id still has something to sample.
    if (width > maxSize || height > maxSize)
    {
        desc.width = 1;
        desc.height = 1;
        desc.format = ToInt(TextureFormat::ARGB32);
        desc.mipCount = 1;
        params.device->UploadTexture2D(params.textureID, 2, kPlaceholderPixel, sizeof(kPlaceholderPixel), desc);
        return;
    }
    // The chain the caller names must lie inside its bytes.
    const int mipCount = params.mipCount - skip;
    if (offset + CalculateMipMapSize(width, height, format, mipCount) > params.dataSize)
        return;
    desc.width = width;
    desc.height = height;
    desc.format = ToInt(format);
    desc.mipCount = mipCount;
    // The device gets the data from the first kept level onwards, and the byte count shrinks by
    // the same offset, so it cannot reach past the end of the caller's buffer.
    params.device->UploadTexture2D(params.textureID, 2, params.data + offset,
                                   static_cast<std::uint32_t>(params.dataSize - offset), desc);
}

// Texture2D ------------------------------------------------------------------

Texture2D::Texture2D(MemoryLabel label) : Texture(label)
{
    // The second id is taken at once, although only a texture with a padded copy uses it, so that
    // later upload steps can rely on it, among them the request filled in by FinishLoadThreaded.
    if (GfxDevice* device = GetGfxDevice())
        m_SecondaryTextureID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    // CleanupBeforeDestroy deals with the device side only, so the last reference this texture
    // holds on its pixels is given up here.
    ReleasePixelData();
}

MemoryLabel Texture2D::GetPixelDataLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

void Texture2D::ReleasePixelData()
{
    // Drops this texture's reference only; another holder of the same record keeps its pixels.
    if (m_SharedPixelData != nullptr)
        m_SharedPixelData->Release();
    m_SharedPixelData = nullptr;
}

void Texture2D::CleanupBeforeDestroy()
{
    // The device textures are deleted while both ids are still valid. The secondary id is freed
    // next, and the base class frees the main id last and sets it to 0.
    DeleteDeviceTextures();
    if (m_SecondaryTextureID != 0)
    {
        UnregisterTextureID(m_SecondaryTextureID, this);
        if (GfxDevice* device = GetGfxDevice())
            device->FreeTextureID(m_SecondaryTextureID);
        m_SecondaryTextureID = 0;
    }
    Super::CleanupBeforeDestroy();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

int Texture2D::GetImageCount() const
{
    return m_SharedPixelData != nullptr ? m_SharedPixelData->GetImageCount() : 1;
}

bool Texture2D::CanUseNonPowerOfTwoSize() const
{
    // At npot 0 no odd size is possible, at 1 only a single level may have one, and at 2 a mip
    // chain may too. At 1, compressed formats are also refused if the device wants them in powers
    // of two.
    const int npot = GetGraphicsCaps().npot;
    if (npot == 0)
        return false;
    if (npot == 1 && CompressedNeedsPowerOfTwo(GetEffectiveFormat()))
        return false;
    return HasMipMap() ? npot == 2 : true;
}

void Texture2D::SetGPUSize(bool hasMipMap)
{
    // Width, height and format must already be set. The flag is passed in because m_MipCount is
    // not yet up to date when InitTexture and FinishReading call this.
    m_GPUWidth = GetTextureGPUSize(m_Width, GetEffectiveFormat(), hasMipMap);
    m_GPUHeight = GetTextureGPUSize(m_Height, GetEffectiveFormat(), hasMipMap);
}

void Texture2D::UpdateTexelSizeAndPowerOfTwo()
{
    // Texel size follows the GPU size: an image 100 wide that is held at 128 gets 1/128. The lower
    // bound of 1 avoids dividing by zero for an empty texture.
    m_TexelSizeX = 1.0f / static_cast<float>(std::max(m_GPUWidth, 1));
    m_TexelSizeY = 1.0f / static_cast<float>(std::max(m_GPUHeight, 1));
    m_GPUSizeIsPowerOfTwo = IsPowerOfTwo(m_GPUWidth) && IsPowerOfTwo(m_GPUHeight);
}

// Validates everything before it changes anything, so a refused call returns false with the old
// pixels and device textures intact.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                            void* nativeTexture)
{
    // Zero is accepted as a side; UploadTexture later skips such an empty texture.
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    {
        LogTextureError("Texture has out of range width / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogTextureError("TextureFormat is invalid!", this);
        return false;
    }
    const bool mipChain = (flags & kTextureCreateMipChain) != 0;
    // The level count comes from the GPU size, which can be larger than the data: 100x100 raised
    // to 128x128 has 8 levels instead of 7.
    const int gpuMipCount = CalculateFullMipCount(GetTextureGPUSize(width, format, mipChain),
                                                  GetTextureGPUSize(height, format, mipChain));
    // With the mip flag, space for the full chain of the data size is reserved even if the caller
    // asks for fewer levels.
    const std::int64_t imageSize =
        mipChain ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
    int requestedMipCount = mipCount;
    if (mipCount == -1)
        requestedMipCount = mipChain ? gpuMipCount : 1;

    const std::int64_t extra = IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
    if (imageCount < 1)
        return false;
    // Sizes are kept as signed 32-bit values elsewhere, for example when serialized, so the sum is
    // made in 64 bits. Two images of 1 GiB come to 2147483648, one more than fits. The second test
    // leaves room for one further pixel of an uncompressed format.
    if (imageSize * imageCount > std::numeric_limits<std::int32_t>::max() ||
        imageSize * imageCount + extra > std::numeric_limits<std::int32_t>::max())
    {
        LogTextureError(Format("Texture of %dx%d needs %lld bytes, 2 GiB or more", width, height,
                               static_cast<long long>(imageSize) * imageCount)
                            .c_str(),
                        this);
        return false;
    }

    // The old device objects go first: deleting them unregisters an earlier
    // native texture, which must not take the new registration with it.
    ReleasePixelData();
    if ((flags & kTextureCreateKeepDeviceTexture) == 0)
        DeleteDeviceTextures();
    if (nativeTexture != nullptr)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->RegisterNativeTexture(m_TextureID, nativeTexture, 2);
        // The flag has two effects: no pixel record is made below, and DeleteDeviceTextures later
        // unregisters the native texture.
        flags |= kTextureCreateNative;
    }

    // Stored only after DeleteDeviceTextures has run, since that call reads the old flags to learn
    // whether the previous texture was native.
    m_CreationFlags = flags;
    m_TextureDimension = 2;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    SetGPUSize(mipChain);
    m_MipCount = 1;
    // A count outside the possible range falls back to a single level: asking for 12 levels at
    // 256x256, which has 9, gives 1.
    if (requestedMipCount > 0 && requestedMipCount <= gpuMipCount)
        m_MipCount = requestedMipCount;

    if ((flags & kTextureCreateNative) == 0)
    {
        m_SharedPixelData = NewSharedTextureData(GetPixelDataLabel(), width, height, format, imageSize, imageCount,
                                                 m_MipCount, true, (flags & kTextureCreateNoFill) == 0);
    }
    UpdateTexelSizeAndPowerOfTwo();
    return true;
}

void Texture2D::UnshareTextureData()
{
    // With a single reference nobody else can see the write, so the copy is saved.
    if (m_SharedPixelData == nullptr || m_SharedPixelData->GetRefCount() == 1)
        return;
    SharedTextureData* copy = NewThreadSharedObject<SharedTextureData>(kMemTexture, kMemTexture, *m_SharedPixelData);
    if (copy == nullptr)
        return;
    // The old reference is given up only after the copy is made, because the copy is built from
    // that record.
    m_SharedPixelData->Release();
    m_SharedPixelData = copy;
}

bool Texture2D::GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel)
{
    if (m_SharedPixelData == nullptr)
        return false;
    // The caller will write through the reference, so it must point into a record that belongs to
    // this texture alone. Unsharing may replace the record, which is why the reference is taken
    // afterwards.
    UnshareTextureData();
    return m_SharedPixelData->GetImageReference(image, imageIndex, mipLevel);
}

bool Texture2D::ExtractImage(ImageReference* destination, int blitMode, bool fitMipToDestination,
                             int imageIndex) const
{
    if (m_SharedPixelData == nullptr)
    {
        LogTextureError("Texture is not accessible.", this);
        return false;
    }
    m_SharedPixelData->ExtractImage(destination, blitMode, fitMipToDestination, imageIndex);
    // True means that a record was there to read from; the outcome of the extraction itself is not
    // passed on.
    return true;
}

void Texture2D::RebuildMipMap()
{
    // A texture created with a mip chain is rebuilt even if it is down to one level; only one with
    // neither the flag nor several levels is left alone.
    if ((m_CreationFlags & kTextureCreateMipChain) == 0 && !HasMipMap())
        return;
    const TextureFormat format = GetEffectiveFormat();
    if (IsCompressedTextureFormat(format))
    {
        LogTextureError("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    if (m_SharedPixelData == nullptr || !m_SharedPixelData->HasData())
        return;
    // The rebuild writes the whole chain: a record that holds fewer levels
    // keeps its pixels.
    if (CalculateImageMipMapSize(m_Width, m_Height, format) > m_SharedPixelData->GetImageSize())
        return;
    // Comes after all the checks, so a rebuild that is turned down does not cost a copy of the
    // pixels.
    UnshareTextureData();
    // Each image carries its own chain, so the levels are rebuilt image by image from its first
    // level.
    for (int i = 0; i < m_SharedPixelData->GetImageCount(); ++i)
        CreateMipMap(m_SharedPixelData->GetImageData(i), m_Width, m_Height, 1, format);
}

void Texture2D::ApplyUpdatingMipmaps()
{
    RebuildMipMap();
    // False lets UploadTexture update the existing device texture, and create one only if none has
    // been uploaded yet.
    UploadTexture(false);
}

void Texture2D::ApplyKeepingMipmaps()
{
    UploadTexture(false);
}

void Texture2D::MakeNoLongerReadable()
{
    // Only the flags change here. The pixels stay until the end of the next UploadTexture, which
    // releases the record because the texture is no longer readable.
    m_IsReadable = false;
    m_PixelsDiscarded = true;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Must precede the upload, which reads m_IsReadable to choose its flags and to decide whether
    // to drop the pixels.
    if (makeNoLongerReadable)
        MakeNoLongerReadable();
    if (!IsCompressedTextureFormat(GetEffectiveFormat()) && updateMipmaps)
        ApplyUpdatingMipmaps();
    else
        ApplyKeepingMipmaps();
}

void Texture2D::ApplySettings()
{
    // Done before anything is sent, so that the main and the padded texture both receive the
    // filter as limited for this format.
    m_TextureSettings.LimitFilterForFormat(GetEffectiveFormat());
    ApplySettingsForID(m_TextureID, HasMipMap(), !m_GPUSizeIsPowerOfTwo);
    // The secondary id names a device texture only after a padded upload, so it is left out until
    // then.
    if (m_PaddedUploaded)
        ApplySettingsForID(m_SecondaryTextureID, HasMipMap(), !m_GPUSizeIsPowerOfTwo);
}

// Upload ---------------------------------------------------------------------

SharedTextureData* Texture2D::MakeConvertedRecord(int width, int height, TextureFormat format, int mipCount) const
{
    // The device gets the first image only: a record of thousands would be
    // converted image by image for nothing.
    const std::int64_t imageSize = CalculateMipMapSize(width, height, format, mipCount);
    return NewSharedTextureData(kMemTexture, width, height, format, imageSize, 1, mipCount, true, true);
}

// Hands back two records, each with a reference that the caller must release. They can be the same
// record, and either can be null if it could not be made.
void Texture2D::PrepareUploadData(SharedTextureData*& scaled, SharedTextureData*& padded)
{
    if (m_TextureDimension == 1)
        m_TextureDimension = 2;
    const TextureFormat format = GetEffectiveFormat();
    const int block = std::max(1, GetTextureFormatBlockSize(format));
    SharedTextureData* own = m_SharedPixelData;
    // The pixels go as they are when the device holds them at their own
    // size: whole blocks, and sides that are powers of two or that the
    // device takes as they are.
    const bool dataIsPowerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (m_Width % block == 0 && m_Height % block == 0 && (dataIsPowerOfTwo || CanUseNonPowerOfTwoSize()))
    {
        // Both results are this texture's own record, and UploadTexture releases them one by one,
        // so it needs two references besides the one the texture holds.
        own->AddRef();
        own->AddRef();
        scaled = padded = own;
        m_TexelSizeX = 1.0f / static_cast<float>(std::max(m_Width, 1));
        m_TexelSizeY = 1.0f / static_cast<float>(std::max(m_Height, 1));
        return;
    }

    const bool compressed = IsCompressedTextureFormat(format);
    // The copies have the GPU size, so their chain is counted from it and can be longer than the
    // source's. The missing small level is then filled from an existing one.
    const int mipCount = HasMipMap() ? CalculateFullMipCount(m_GPUWidth, m_GPUHeight) : 1;
    // In this usage mode no resampled copy is made; the padded copy is sent under the main id
    // instead.
    const bool paddedOnly = m_LightmapFormat == kUsageModePaddedNoResample;
    SharedTextureData* scaledRecord =
        paddedOnly ? nullptr : MakeConvertedRecord(m_GPUWidth, m_GPUHeight, compressed ? TextureFormat::RGBA32 : format, mipCount);
    // The padded copy keeps the texture's own format. The scaled copy of a compressed texture is
    // RGBA32, since resampling writes single pixels, not compressed blocks.
    SharedTextureData* paddedRecord = MakeConvertedRecord(m_GPUWidth, m_GPUHeight, format, mipCount);

    // Every level of the copies is filled (from the source level that fits
    // it best), so no level reaches the device unwritten; of the images,
    // only the first, which the device gets.
    const int sourceLevels = LevelsHeld(*own);
    for (int image = 0; image < std::min(own->GetImageCount(), 1); ++image)
    {
        for (int mip = 0; mip < mipCount; ++mip)
        {
            // Each side stops at 1: for 128x32, level 6 is 2x1 because 32 >> 6 would be 0.
            const int width = std::max(1, m_GPUWidth >> mip);
            const int height = std::max(1, m_GPUHeight >> mip);
            ImageReference view;
            if (scaledRecord != nullptr && scaledRecord->GetImageReference(&view, image, mip))
                own->ExtractImage(&view, static_cast<int>(ImageBlitMode::Bilinear), true, image);
            if (compressed)
            {
                // The chosen source level is held down to the last one the record has, so the
                // offset stays within its levels.
                const int sourceMip = std::min(own->GetFittingMip(width, height, true), sourceLevels - 1);
                CopyCompressedImageWithPadding(format, own->GetImageData(image) + own->GetMipOffset(sourceMip),
                                               std::max(1, m_Width >> sourceMip), std::max(1, m_Height >> sourceMip),
                                               paddedRecord->GetImageData(image) + paddedRecord->GetMipOffset(mip),
                                               width, height, true);
            }
            else if (paddedRecord->GetImageReference(&view, image, mip))
            {
                // Copy mode keeps the pixels at their size, where the scaled copy above stretches
                // them with a bilinear filter.
                own->ExtractImage(&view, static_cast<int>(ImageBlitMode::Copy), true, image);
            }
        }
    }

    if (paddedOnly)
    {
        scaled = paddedRecord;
        // The texture's own record stands in as the second result so that the caller can treat
        // both alike; the added reference balances its release.
        own->AddRef();
        padded = own;
    }
    else
    {
        scaled = scaledRecord;
        padded = paddedRecord;
    }
}

// With full set the device texture is created anew; otherwise it is created on the first upload
// and updated after that. The call may end by releasing the pixel record.
void Texture2D::UploadTexture(bool full)
{
    if (m_SharedPixelData == nullptr)
    {
        LogTextureError("No texture data available to upload", this);
        return;
    }
    // An empty texture or a record without storage is a normal state, so it is passed over without
    // the error logged for a missing record.
    if (m_SharedPixelData->GetWidth() == 0 || m_SharedPixelData->GetHeight() == 0 || !m_SharedPixelData->HasData() ||
        m_SharedPixelData->GetLevelsHeld() == 0)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;

    SharedTextureData* scaled = nullptr;
    SharedTextureData* padded = nullptr;
    PrepareUploadData(scaled, padded);
    if (scaled == nullptr || padded == nullptr)
    {
        // One copy may have been made although the other failed, so whichever exists is released
        // before giving up.
        if (scaled != nullptr)
            scaled->Release();
        if (padded != nullptr)
            padded->Release();
        return;
    }
    if (m_LightmapFormat == kUsageModePaddedNoResample)
    {
        // The padded record is what the main id now holds, so the GPU size and texel size are
        // taken from it.
        m_GPUWidth = scaled->GetWidth();
        m_GPUHeight = scaled->GetHeight();
        UpdateTexelSizeAndPowerOfTwo();
    }

    // Never more levels than the records hold.
    int mipCount = HasMipMap() ? CalculateFullMipCount(m_GPUWidth, m_GPUHeight) : 1;
    const int colorSpace = GetActiveTextureColorSpace();
    const std::uint32_t deviceFlag = (m_CreationFlags & kTextureCreateDeviceFlag) != 0 ? kUploadTextureDeviceFlag : 0;

    UploadTextureDataParams params;
    params.textureID = m_TextureID;
    params.data = scaled->GetImageData(0);
    params.dataSize = scaled->GetImageSize();
    params.width = scaled->GetWidth();
    params.height = scaled->GetHeight();
    // The chain wanted for the GPU size is cut to the levels in the record. If 8 are wanted and
    // the record holds 7, then 7 are sent.
    params.mipCount = std::max(1, std::min(mipCount, LevelsHeld(*scaled)));
    params.format = scaled->GetFormat();
    params.uploadFlags = ((full || !m_Uploaded) ? kUploadTextureCreate : kUploadTextureUpdate) | deviceFlag |
                         (m_IsReadable ? kUploadTextureReadable : 0);
    params.usageMode = m_LightmapFormat;
    params.colorSpace = colorSpace;
    params.masterTextureLimit = GetMasterTextureLimit();
    params.device = device;
    UploadTexture2DData(params);

    RegisterTextureID(m_TextureID, this);
    // The settings describe the record just sent, so its sides and level count are used, not those
    // of the source image.
    m_TextureSettings.Apply(*device, m_TextureID, m_TextureDimension, scaled->GetMipCount() > 1, colorSpace,
                            GetShadowSamplingMode(), !IsPowerOfTwo(scaled->GetWidth()) || !IsPowerOfTwo(scaled->GetHeight()));
    m_Uploaded = true;
    // The reference is given up through the device, and scaled must not be used after this. If
    // padded is the same record, it still has its own reference.
    device->ReleaseSharedTextureData(scaled);

    // When the data already has the GPU size, both textures would be alike, so the second is not
    // sent and its reference is simply dropped.
    if (m_LightmapFormat == kUsageModePaddedNoResample || (m_Width == m_GPUWidth && m_Height == m_GPUHeight))
    {
        padded->Release();
    }
    else
    {
        // The second texture has its own uploaded flag, so it can be created while the main one is
        // only updated. The readable flag is left out here.
        params.uploadFlags = ((full || !m_PaddedUploaded) ? kUploadTextureCreate : kUploadTextureUpdate) | deviceFlag;
        m_PaddedUploaded = true;
        params.textureID = m_SecondaryTextureID;
        params.data = padded->GetImageData(0);
        params.dataSize = padded->GetImageSize();
        params.width = padded->GetWidth();
        params.height = padded->GetHeight();
        params.mipCount = std::max(1, std::min(mipCount, LevelsHeld(*padded)));
        params.format = padded->GetFormat();
        UploadTexture2DData(params);
        RegisterTextureID(m_SecondaryTextureID, this);
        m_TextureSettings.Apply(*device, m_SecondaryTextureID, m_TextureDimension, padded->GetMipCount() > 1,
                                colorSpace, GetShadowSamplingMode(),
                                !IsPowerOfTwo(padded->GetWidth()) || !IsPowerOfTwo(padded->GetHeight()));
        device->ReleaseSharedTextureData(padded);
    }

    device->SetTextureName(m_TextureID, GetName());
    // After this a further UploadTexture finds no record and logs an error, so new pixels must
    // first come from InitTexture or from the file.
    if (!m_IsReadable)
        ReleasePixelData();
}

void Texture2D::DeleteDeviceTextures()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // A native texture is unregistered whether or not anything was uploaded, since it is tied to
    // the id by InitTexture and not by an upload.
    if ((m_CreationFlags & kTextureCreateNative) != 0 && m_TextureID != 0)
        device->UnregisterNativeTexture(m_TextureID);
    if (m_Uploaded)
    {
        device->DeleteTexture(m_TextureID);
        // Clearing the flag makes the next upload create the texture instead of updating a deleted
        // one, and lets this method run twice without deleting twice.
        m_Uploaded = false;
    }
    if (m_PaddedUploaded)
    {
        device->DeleteTexture(m_SecondaryTextureID);
        m_PaddedUploaded = false;
    }
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    // Once the pixels are discarded the device holds the last copy and UploadToGfxDevice does
    // nothing, so only a forced unload may delete it.
    if (m_PixelsDiscarded && !force)
        return;
    DeleteDeviceTextures();
}

bool Texture2D::IsUploadable() const
{
    if (m_PixelsDiscarded)
        return false;
    // A readable texture counts as uploadable even without a record. Otherwise the answer depends
    // on whether its file can still supply it.
    if (m_SharedPixelData != nullptr || m_IsReadable)
        return true;
    return IsReloadableFromDisk();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_PixelsDiscarded)
        return;
    // If the pixels were gone and the texture is not readable, bringing it back is left to the
    // reload, and UploadTexture is not called from here. In the other cases the device texture is
    // created in full.
    if (!ReloadFromDiskIfNeeded(m_SharedPixelData, m_IsReadable))
        UploadTexture(true);
}

void Texture2D::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // Mode bit 5: the caller uploads itself (or not at all).
    if ((static_cast<int>(mode) & 32) != 0)
        return;
    // Set by FinishLoadThreaded when it queued a request. The upload must be complete before this
    // returns, so the wait happens here.
    if (m_AsyncRequest != nullptr)
    {
        // Registration was put off until now because the id map belongs to the main thread and
        // FinishLoadThreaded runs on the loading thread.
        RegisterTextureID(m_TextureID, this);
        if (m_PaddedUploaded)
            RegisterTextureID(m_SecondaryTextureID, this);
        if (GfxDevice* device = GetGfxDevice())
            device->WaitForAsyncUpload(m_TextureID, m_AsyncRequest, m_AsyncStatus, GetAsyncUploadBufferSizeSetting());
        // The manager owns the request; it is done with once the upload is.
        m_AsyncRequest = nullptr;
        ReleasePixelData();
        return;
    }
    // Reached when nothing was queued. FinishReading has deleted the old device textures, so after
    // a load this upload creates a new one despite the false.
    if (m_SharedPixelData != nullptr)
        UploadTexture(false);
}

void Texture2D::FinishLoadThreaded()
{
    Super::FinishLoadThreaded();
    // Without a stream path the pixels are in the record, and m_AsyncRequest stays unset, so
    // FinishLoad uploads them the ordinary way.
    if (m_StreamData.path.empty())
        return;
    AsyncUploadManager& manager = GetAsyncUploadManager();
    AsyncUploadRequest* request = manager.AcquireRequest();
    // If no request is available, FinishLoad again falls back to the record.
    if (request == nullptr)
        return;
    const SharedTextureData* record = m_SharedPixelData;
    request->dataWidth = m_Width;
    request->dataHeight = m_Height;
    request->imageSize = record != nullptr ? record->GetImageSize() : 0;
    request->imageCount = record != nullptr ? record->GetImageCount() : 1;
    request->path = m_StreamData.path.c_str();
    request->name = GetName();
    request->offset = m_StreamData.offset;
    request->size = m_StreamData.size;
    request->textureID = m_TextureID;
    request->format = ToInt(GetEffectiveFormat());
    request->uploadFlags = kUploadTextureCreate | (m_IsReadable ? kUploadTextureReadable : 0);
    if (GetClassID() == kClassID && (m_CreationFlags & kTextureCreateDeviceFlag) != 0)
        request->uploadFlags |= kUploadTextureDeviceFlag;
    request->mipBias = m_TextureSettings.m_MipBias;
    request->owner = this;
    // The loading thread reads the colour space the main thread cached.
    const std::uint32_t colorSpace =
        GetCachedActiveColorSpace() == kLinearColorSpace ? static_cast<std::uint32_t>(m_ColorSpace) : 0u;
    // Packs the settings into one word: mip count in bits 0-7, aniso 8-13, dimension 14-17, usage
    // mode 18-21, filter 22-24, wrap 25-26 and colour space 27-28. The masks keep an oversized or
    // negative value out of its neighbours. With 9 levels, aniso 1, dimension 2 and the rest 0 the
    // word is 9 + 256 + 32768 = 33033.
    request->packed = (static_cast<std::uint32_t>(m_MipCount) & 0xFFu) |
                      ((static_cast<std::uint32_t>(m_TextureSettings.m_Aniso) & 0x3Fu) << 8) |
                      ((static_cast<std::uint32_t>(m_TextureDimension) & 0xFu) << 14) |
                      ((static_cast<std::uint32_t>(m_LightmapFormat) & 0xFu) << 18) |
                      ((static_cast<std::uint32_t>(m_TextureSettings.m_FilterMode) & 0x7u) << 22) |
                      ((static_cast<std::uint32_t>(m_TextureSettings.m_WrapMode) & 0x3u) << 25) |
                      ((colorSpace & 0x3u) << 27) |
                      (record != nullptr && record->GetMipCount() > 1 ? AsyncUploadRequest::kSourceMipsBit : 0);
    // Runs after the word is filled, because it adds bits to it and replaces the mip count.
    PrepareAsyncUploadRequest(*request);
    // Set as soon as the upload is on its way, so that DeleteDeviceTextures will also delete a
    // texture made by the request.
    m_Uploaded = true;
    const AsyncUploadTicket ticket = manager.QueueRequest(request);
    m_AsyncRequest = request;
    m_AsyncStatus = static_cast<std::uint32_t>(ticket.handle1);
}

void Texture2D::PrepareAsyncUploadRequest(AsyncUploadRequest& request)
{
    // Makes the same decisions as PrepareUploadData, but touches no pixels: it only records the
    // sizes and formats that the conversion needs.
    if (m_TextureDimension == 1)
        m_TextureDimension = 2;
    const TextureFormat format = GetEffectiveFormat();
    const int block = std::max(1, GetTextureFormatBlockSize(format));
    const bool dataIsPowerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    const int mipCount = HasMipMap() ? CalculateFullMipCount(m_GPUWidth, m_GPUHeight) : 1;
    if (m_Width % block == 0 && m_Height % block == 0 && (dataIsPowerOfTwo || CanUseNonPowerOfTwoSize()))
    {
        m_TexelSizeX = 1.0f / static_cast<float>(std::max(m_Width, 1));
        m_TexelSizeY = 1.0f / static_cast<float>(std::max(m_Height, 1));
    }
    else
    {
        request.packed |= AsyncUploadRequest::kConversionBit;
        const TextureFormat scaledFormat = IsCompressedTextureFormat(format) ? TextureFormat::RGBA32 : format;
        // Both copies have the GPU size. They differ in content and, for compressed textures, in
        // format.
        request.scaledWidth = request.paddedWidth = m_GPUWidth;
        request.scaledHeight = request.paddedHeight = m_GPUHeight;
        request.scaledFormat = ToInt(scaledFormat);
        request.paddedFormat = ToInt(format);
        request.scaledImageSize = CalculateMipMapSize(m_GPUWidth, m_GPUHeight, scaledFormat, mipCount);
        request.paddedImageSize = CalculateMipMapSize(m_GPUWidth, m_GPUHeight, format, mipCount);
    }
    // Replaces the count stored by FinishLoadThreaded with the full chain of the GPU size; the
    // bits above the low byte stay as they are.
    request.packed = (request.packed & ~0xFFu) | (static_cast<std::uint32_t>(mipCount) & 0xFFu);
    // The same rule as in UploadTexture: a second texture is needed only if the GPU size differs
    // from the data size and the usage mode does not rule it out.
    if ((m_Width != m_GPUWidth || m_Height != m_GPUHeight) && m_LightmapFormat != kUsageModePaddedNoResample)
    {
        request.packed |= AsyncUploadRequest::kPaddedUploadBit;
        m_PaddedUploaded = true;
        request.secondaryTextureID = m_SecondaryTextureID;
        // Overrides the texel size set above from the data size, since the textures sent will have
        // the GPU size.
        m_TexelSizeX = 1.0f / static_cast<float>(std::max(m_GPUWidth, 1));
        m_TexelSizeY = 1.0f / static_cast<float>(std::max(m_GPUHeight, 1));
    }
}

// Serialized form ------------------------------------------------------------

template <class TransferFunction>
void Texture2D::FinishReading(TransferFunction& transfer, std::int32_t imageSize, std::int32_t imageCount,
                              std::int32_t mipCount, std::uint32_t& imageDataSize)
{
    const TextureFormat format = GetEffectiveFormat();
    const std::int64_t needed = std::int64_t(imageSize) * std::int64_t(imageCount);
    // A refusal is noted instead of returned at once, because the image bytes must still be read
    // past for the fields after them to line up.
    const char* refusal = nullptr;
    if (m_Width < 0 || m_Height < 0 || m_Width > kMaxTextureSide || m_Height > kMaxTextureSide)
        refusal = "Texture has out of range width / height";
    else if (!IsValidTextureFormat(format))
        refusal = "TextureFormat is invalid!";
    else if (imageSize < 0 || imageCount < 0 || mipCount < 1 || mipCount > CalculateFullMipCount(m_Width, m_Height) ||
             needed > std::numeric_limits<std::int32_t>::max() || imageSize < CalculateImageSize(m_Width, m_Height, format))
        refusal = "Texture has an invalid mip count or image size";
    else if (imageDataSize != 0 && std::int64_t(imageDataSize) < needed)
        refusal = "Texture image data is shorter than its images";

    // The old pixels and device textures go even when the new data is refused, so nothing is left
    // that contradicts the fields just read.
    ReleasePixelData();
    DeleteDeviceTextures();
    if (refusal != nullptr)
    {
        LogTextureError(refusal, this);
        transfer.TransferTypelessData(imageDataSize, nullptr);
        return;
    }

    SetGPUSize(mipCount > 1);
    m_MipCount = mipCount;
    // With no stored bytes and no need to read pixels, the record gets its sizes but no storage.
    // FinishLoadThreaded takes image size and count from such a record for streamed textures.
    const bool allocate = imageDataSize != 0 || m_IsReadable;
    m_SharedPixelData = NewSharedTextureData(GetPixelDataLabel(), m_Width, m_Height, format, imageSize, imageCount,
                                             mipCount, allocate, allocate);
    UpdateTexelSizeAndPowerOfTwo();
    if (m_SharedPixelData == nullptr || !m_SharedPixelData->HasData())
    {
        // Reads past the bytes without a destination, which keeps the transfer in step when the
        // record has no storage.
        transfer.TransferTypelessData(imageDataSize, nullptr);
        return;
    }
    // Bytes beyond the images are read and dropped.
    const std::uint32_t kept = static_cast<std::uint32_t>(std::min<std::int64_t>(imageDataSize, needed));
    if (kept == imageDataSize)
    {
        transfer.TransferTypelessData(kept, m_SharedPixelData->GetData());
    }
    else
    {
        // The transfer must consume the whole block, but the record has room for the images only.
        // If 100 bytes are stored and 80 are needed, all 100 are read here and 80 copied.
        dynamic_array<std::uint8_t> stored(kMemTempAlloc);
        stored.resize_uninitialized(imageDataSize);
        transfer.TransferTypelessData(imageDataSize, stored.data());
        std::memcpy(m_SharedPixelData->GetData(), stored.data(), kept);
    }
    // The transfer delivers pixels as plain bytes, so only this routine, knowing the format, can
    // put multi-byte pixels in the right order.
    if (transfer.IsSwapped())
        SwapPixelWords(format, m_SharedPixelData->GetData(), kept);
}

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    // The remapping pass stops here without visiting a field, so it neither copies a shared record
    // nor touches the pixels.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        (void)transfer;
        return;
    }
    else
    {
        UnshareTextureData();
        Super::Transfer(transfer);
        transfer.SetVersion(2);

        SharedTextureData* record = m_SharedPixelData;
        if (record != nullptr)
        {
            // The record's sizes win over the members, so that a write describes the pixels that
            // follow.
            m_Width = record->GetWidth();
            m_Height = record->GetHeight();
        }
        std::int32_t imageSize = record != nullptr ? static_cast<std::int32_t>(record->GetImageSize()) : 0;
        std::int32_t format = ToInt(m_TextureFormat);
        std::int32_t mipCount = m_MipCount;
        std::int32_t imageCount = record != nullptr ? record->GetImageCount() : 1;

        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(imageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        if (transfer.IsVersionOrOlder(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            // Version 1 stored only whether there were mipmaps, so the count is worked out again.
            // The format has to be set first because the GPU size depends on it.
            m_TextureFormat = static_cast<TextureFormat>(format);
            mipCount = mipMap ? CalculateFullMipCount(GetTextureGPUSize(m_Width, GetEffectiveFormat(), true),
                                                      GetTextureGPUSize(m_Height, GetEffectiveFormat(), true))
                              : 1;
        }
        else
        {
            transfer.Transfer(mipCount, "m_MipCount");
        }
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Transfer(m_ReadAllowed, "m_ReadAllowed");
        // The flags before this are single bytes, so the position is brought back to alignment
        // before the next integer.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(m_TextureDimension, "m_TextureDimension");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");

        // A record without storage is written with a size of 0, which FinishReading takes to mean
        // that no pixels are stored.
        std::uint32_t imageDataSize =
            record != nullptr && record->HasData() ? static_cast<std::uint32_t>(record->GetDataSize()) : 0;
        transfer.TransferTypeless(&imageDataSize, "image data");
        if constexpr (TransferFunction::kIsReading)
        {
            m_TextureFormat = static_cast<TextureFormat>(format);
            FinishReading(transfer, imageSize, imageCount, mipCount, imageDataSize);
        }
        else
        {
            transfer.TransferTypelessData(imageDataSize, imageDataSize != 0 ? record->GetData() : nullptr);
        }
        // Comes after the image bytes in the stream, which is why FinishReading consumes all of
        // them on every path.
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Texture2D)

// Cube maps run this routine first.
template void Texture2D::Transfer(StreamWriteTransfer&);
template void Texture2D::Transfer(StreamReadTransfer&);
template void Texture2D::Transfer(ReferenceRemapTransfer&);
template void Texture2D::Transfer(TypeTreeBuildTransfer&);
template void Texture2D::Transfer(StreamReadSwapTransfer&);
template void Texture2D::Transfer(TypeTreeReadTransfer&);

Texture2D* Texture2D::CreateFromScript(ScriptingObjectPtr wrapper, int width, int height, TextureFormat format,
                                       bool mipmap, bool linear, void* nativeTexture)
{
    Texture2D* texture = static_cast<Texture2D*>(Produce(kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    // One image is requested, and -1 stands for as many levels as the mip flag allows.
    if (!texture->InitTexture(width, height, format, mipmap ? kTextureCreateMipChain : 0, 1, -1, nativeTexture))
    {
        // The half-made object is destroyed before the exception is raised, so a refused call does
        // not leave a texture behind.
        DestroyObjectHighLevel(texture);
        RaiseOrvanException("Failed to create texture because of invalid parameters.");
    }
    // Stored without applying, since FinishLoad below uploads the record and sends the settings
    // along with it.
    texture->SetStoredColorSpaceNoApply(linear ? 0 : 1);
    ConnectScriptingWrapperToObject(wrapper, texture);
    texture->FinishLoad(AwakeFromLoadMode::Created);
    return texture;
}

void RegisterTexture2DClass()
{
    RegisterEngineClassCallbacks(Texture2D::kClassID, &ObjectClass<Texture2D>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}
