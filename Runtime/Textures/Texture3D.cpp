/*
 * Builds, checks, uploads and serializes textures whose CPU pixels sit in one buffer, either as
 * stacked 2D slices or as a volume. Pixels arrive through InitTexture or through the reading side
 * of Transfer, and both drop the old device texture so the next upload creates a new one. Apply
 * can rebuild the smaller levels before it calls Upload, which checks the fields again because
 * stored values never passed through InitTexture. A successful upload ends in FinishUpload, which
 * sets m_Uploaded; that flag decides between creating and updating, and whether there is a device
 * texture to delete.
 */
#include "Runtime/Textures/Texture3D.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

namespace
{
constexpr int kMax3DTextureSide = 2048;
// Bounds the sides Upload accepts for stored arrays; InitTexture uses the device's own
// maxTextureSize instead.
constexpr int kMaxArraySide = 16384;
// Sent when an upload is forced or no device texture exists yet; otherwise the upload flags are 0.
constexpr std::uint32_t kUploadVolumeCreate = 2;

void LogTextureError(const std::string& message, const Object* object)
{
    // The file and line recorded are those of this helper for every caller, so the message text
    // and the instance ID are what identify the failed check.
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, object->GetInstanceID());
}

bool IsPowerOfTwo(int value)
{
    // The sign test comes first because the lowest int, cast to unsigned, has exactly one bit set
    // and would otherwise pass.
    return value > 0 && std::has_single_bit(static_cast<unsigned>(value));
}

int CalculateArrayMipCount(int width, int height)
{
    // Depth plays no part because slices do not shrink from level to level. A 256x64 slice gives
    // bit_width(256) = 9 levels, and the 1 in the list keeps zero or negative sides at one level.
    return std::bit_width(static_cast<unsigned>(std::max({width, height, 1})));
}

std::int64_t CalculateVolumeSize(int width, int height, int depth, TextureFormat format, int mipCount)
{
    // The 64-bit first factor makes the whole product below 64-bit. Each side halves per level but
    // stays at least 1: 4x4x2 with 4 bytes per pixel and 3 levels gives 128 + 16 + 4 = 148 bytes.
    // Block-compressed formats have 0 bytes per pixel and would add up to 0, so callers rule them
    // out first.
    const std::int64_t bytesPerPixel = GetBytesFromTextureFormat(format);
    std::int64_t size = 0;
    for (int m = 0; m < mipCount; ++m)
        size += bytesPerPixel * std::max(1, width >> m) * std::max(1, height >> m) * std::max(1, depth >> m);
    return size;
}
} // namespace

int Calculate3DMipCount(int width, int height, int depth)
{
    // The largest side alone decides, since the shorter ones stay at 1 once they get there:
    // 64x16x4 gives 7 levels.
    return std::bit_width(static_cast<unsigned>(std::max({width, height, depth, 1})));
}

// TexturePixelBuffer ---------------------------------------------------------

bool TexturePixelBuffer::Allocate(std::int64_t size, int fill)
{
    if (size < 0)
        return false;
    // A size of 0 still allocates one byte, so GetData() is non-null after every successful call;
    // the rest of the code reads null as "no pixels".
    void* memory = LabelledAlloc(static_cast<std::uint64_t>(std::max<std::int64_t>(size, 1)), 32, kMemTexture,
                                 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    std::memset(memory, fill, static_cast<std::size_t>(size));
    // The old buffer goes only once the new one exists, so both are held for a moment.
    Free();
    m_Data = static_cast<std::uint8_t*>(memory);
    return true;
}

void TexturePixelBuffer::Free()
{
    // Clearing the pointer afterwards makes a second call harmless, such as the destructor running
    // after an explicit Free.
    if (m_Data != nullptr)
        LabelledFree(m_Data, kMemTexture);
    m_Data = nullptr;
}

// TextureWithBuffer ----------------------------------------------------------

bool TextureWithBuffer::IsUploadable() const
{
    // A volume that dropped its buffer after upload passes only if it can be reloaded from disk.
    return m_Pixels.GetData() != nullptr || IsReloadableFromDisk();
}

void TextureWithBuffer::DeleteDeviceTexture()
{
    // The flag is cleared below even when there is no device, so the next Upload takes the create
    // path.
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(m_TextureID);
    m_Uploaded = false;
}

void TextureWithBuffer::UnloadFromGfxDevice(bool force)
{
    // UploadToGfxDevice refuses textures with this flag, so a device copy released here would not
    // come back through it; only force overrides that.
    if (m_PixelsDiscarded && !force)
        return;
    DeleteDeviceTexture();
}

void TextureWithBuffer::UploadToGfxDevice()
{
    if (m_PixelsDiscarded)
        return;
    // The direct upload runs only when the reload reports false. It is forced, so the device
    // texture is created even if m_Uploaded is still set.
    if (!ReloadFromDiskIfNeeded(nullptr, m_IsReadable))
        Upload(true);
}

bool TextureWithBuffer::ExtractImage(ImageReference* destination, int blitMode, bool fitMipToDestination,
                                     int imageIndex) const
{
    (void)fitMipToDestination;
    (void)imageIndex;
    // Compressed formats have no per-pixel byte count, so the row pitch computed below would be 0.
    if (m_Pixels.GetData() == nullptr || IsCompressedTextureFormat(m_Format))
        return false;
    // The view starts at the beginning of the buffer, which is the top level of the first slice,
    // with rows packed without padding.
    const ImageReference source(m_Width, m_Height, m_Width * GetBytesFromTextureFormat(m_Format), m_Format,
                                m_Pixels.GetData());
    destination->BlitImage(source, static_cast<ImageBlitMode>(blitMode));
    return true;
}

void TextureWithBuffer::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // Masking out 4 leaves nothing of modes 0 and 4, so those upload only when pixels are present.
    // Upload itself also returns when the buffer is null.
    if (m_Pixels.GetData() != nullptr || (static_cast<int>(mode) & ~4) != 0)
        Upload(false);
}

void TextureWithBuffer::Apply(bool updateMipmaps)
{
    // Levels must be rebuilt before the upload, because a volume that is not readable frees its
    // pixels once uploaded.
    if (updateMipmaps)
        RebuildMipMap();
    Upload(false);
}

void TextureWithBuffer::FinishUpload(GfxDevice& device)
{
    RegisterTextureID(m_TextureID, this);
    ApplySettings();
    device.SetTextureName(m_TextureID, GetName());
    // From here on an unforced Upload updates the existing texture, and DeleteDeviceTexture has
    // something to release.
    m_Uploaded = true;
}

template <class TransferFunction>
void TextureWithBuffer::ReadImageData(TransferFunction& transfer, std::uint32_t dataSize, std::int64_t extra)
{
    // Freeing before allocating avoids holding two images at once. It also means a failed
    // allocation leaves the texture empty with m_DataSize 0, and Upload then returns early.
    m_Pixels.Free();
    DeleteDeviceTexture();
    m_DataSize = 0;
    // The sum is 64-bit so a dataSize near 4 GB cannot wrap. The extra bytes stay zero and are not
    // counted in m_DataSize.
    if (!m_Pixels.Allocate(std::int64_t(dataSize) + extra, 0))
    {
        transfer.TransferTypelessData(dataSize, nullptr);
        return;
    }
    transfer.TransferTypelessData(dataSize, m_Pixels.GetData());
    m_DataSize = dataSize;
    // The lower bound of 1 prevents a division by zero when the stored side is 0; a width of 256
    // gives 0.00390625.
    m_TexelSizeX = 1.0f / static_cast<float>(std::max(m_Width, 1));
    m_TexelSizeY = 1.0f / static_cast<float>(std::max(m_Height, 1));
}

// Texture2DArray -------------------------------------------------------------

bool Texture2DArray::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The checks and the allocation all come before the first change to a field, so a false return
    // leaves the earlier texture intact.
    if (!caps.has2DArrayTexture)
    {
        LogTextureError("Texture2DArray is not supported on this platform/GPU", this);
        return false;
    }
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        LogTextureError("Texture2DArray has non-power of two size", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogTextureError(Format("Invalid texture format (%i) for Texture2DArray", ToInt(format)), this);
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        LogTextureError(Format("Texture2DArray has out of range width (got %i max supported %i)", width,
                               caps.maxTextureSize),
                        this);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        LogTextureError(Format("Texture2DArray has out of range height (got %i max supported %i)", height,
                               caps.maxTextureSize),
                        this);
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        LogTextureError(Format("Texture2DArray has out of range depth (got %i max supported %i)", depth,
                               caps.maxTextureArraySlices),
                        this);
        return false;
    }
    const int mipCount = mipmap ? CalculateArrayMipCount(width, height) : 1;
    const std::int64_t sliceSize = CalculateMipMapSize(width, height, format, mipCount);
    // The product is 64-bit, so the limit test sees the true total. Slices of 4,194,304 bytes are
    // accepted up to 511 of them; 512 make 2,147,483,648, one more than the largest 32-bit signed
    // value.
    const std::int64_t total = sliceSize * depth;
    if (total > std::numeric_limits<std::int32_t>::max())
    {
        LogTextureError("Texture2DArray is too large; only support up to 2GB sizes", this);
        return false;
    }
    if (!m_Pixels.Allocate(total, 0xFF))
        return false;
    // The old device texture may have another size or format, so it is dropped rather than
    // updated.
    DeleteDeviceTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_DataSize = static_cast<std::uint32_t>(total);
    // Fits in 32 bits because depth is at least 1 and the total has already passed the limit.
    m_SliceSize = static_cast<std::int32_t>(sliceSize);
    m_TexelSizeX = 1.0f / static_cast<float>(width);
    m_TexelSizeY = 1.0f / static_cast<float>(height);
    return true;
}

void Texture2DArray::Upload(bool force)
{
    GfxDevice* device = GetGfxDevice();
    // A slice size of 0 is what an empty or failed read leaves behind, so such an array is skipped
    // without a log entry.
    if (device == nullptr || !GetGraphicsCaps().has2DArrayTexture || m_Pixels.GetData() == nullptr ||
        m_SliceSize <= 0 || m_Depth <= 0 || !IsValidTextureFormat(m_Format) || m_MipCount < 1)
        return;
    // A stored slice shorter than the chain of its size would make the
    // device read past the buffer.
    if (m_Width < 1 || m_Height < 1 || m_Width > kMaxArraySide || m_Height > kMaxArraySide ||
        m_MipCount > CalculateArrayMipCount(m_Width, m_Height) ||
        m_SliceSize < CalculateMipMapSize(m_Width, m_Height, m_Format, m_MipCount))
        return;
    GfxTextureUploadDesc desc;
    desc.width = m_Width;
    desc.height = m_Height;
    desc.depth = m_Depth;
    desc.format = ToInt(m_Format);
    desc.mipCount = m_MipCount;
    desc.uploadFlags = (force || !m_Uploaded) ? kUploadVolumeCreate : 0;
    desc.colorSpace = GetActiveTextureColorSpace();
    // The stored slice size is passed as the distance between slices, so slices longer than their
    // mip chain still start at the right place.
    device->UploadTexture2DArray(m_TextureID, m_Pixels.GetData(), static_cast<std::uint32_t>(m_SliceSize), desc);
    FinishUpload(*device);
}

void Texture2DArray::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Pixels.GetData() == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogTextureError("Rebuilding mipmaps of compressed 2DArray textures is not supported", this);
        return;
    }
    // CreateMipMap is not told how many levels exist, so the slice must have room for the full
    // chain and not just for m_MipCount levels.
    if (m_SliceSize < CalculateMipMapSize(m_Width, m_Height, m_Format, CalculateArrayMipCount(m_Width, m_Height)))
        return;
    // Slices are reduced one by one with depth 1, so neighbouring slices never blend. The offset
    // is computed in 64 bits.
    for (int slice = 0; slice < m_Depth; ++slice)
        CreateMipMap(m_Pixels.GetData() + std::int64_t(slice) * m_SliceSize, m_Width, m_Height, 1, m_Format);
}

template <class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The enum travels as a plain 32-bit integer and is cast back only when reading.
    std::int32_t format = ToInt(m_Format);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_DataSize, "m_DataSize");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    // Written as 0 when there is no buffer, so the size always matches the bytes that follow.
    std::uint32_t dataSize = m_Pixels.GetData() != nullptr ? m_DataSize : 0;
    transfer.TransferTypeless(&dataSize, "image data");
    if constexpr (TransferFunction::kIsReading)
    {
        m_Format = static_cast<TextureFormat>(format);
        ReadImageData(transfer, dataSize, 0);
        // The slice size is not stored but derived: 1360 bytes over 4 slices give 340. The depth
        // test prevents division by zero, and Upload later compares the result with the mip chain.
        m_SliceSize = (m_DataSize == 0 || m_Depth <= 0) ? 0 : static_cast<std::int32_t>(m_DataSize / m_Depth);
    }
    else
    {
        transfer.TransferTypelessData(dataSize, m_Pixels.GetData());
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Texture2DArray)

// Texture3D ------------------------------------------------------------------

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmap)
{
    // Device support for volumes is not asked for here; Upload checks it, so the pixels can be
    // built on a device without it.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        LogTextureError(Format("Texture3D has non-power of two size (%dx%dx%d)", width, height, depth), this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogTextureError(Format("Invalid texture format (%d) for Texture3D", ToInt(format)), this);
        return false;
    }
    // Must come before the size calculation, which would give 0 bytes for these formats.
    if (IsCompressedTextureFormat(format))
    {
        LogTextureError(Format("Texture3D does not support compressed formats (format %d)", ToInt(format)), this);
        return false;
    }
    if (width > kMax3DTextureSide || height > kMax3DTextureSide || depth > kMax3DTextureSide)
    {
        LogTextureError(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width,
                               height, depth, kMax3DTextureSide),
                        this);
        return false;
    }
    const int mipCount = mipmap ? Calculate3DMipCount(width, height, depth) : 1;
    // 1024x1024x512 at 4 bytes per pixel reaches 2^31 with its top level alone and is refused,
    // while 1024x512x512 fits even with its full chain.
    const std::int64_t size = CalculateVolumeSize(width, height, depth, format, mipCount);
    if (size >= std::int64_t(1) << 31)
    {
        LogTextureError(Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height,
                               depth),
                        this);
        return false;
    }
    // One pixel more than the volume needs is allocated at the end and left out of m_DataSize; the
    // reading side of Transfer adds the same.
    if (!m_Pixels.Allocate(size + GetBytesFromTextureFormat(format), 0xCD))
        return false;
    DeleteDeviceTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_DataSize = static_cast<std::uint32_t>(size);
    m_TexelSizeX = 1.0f / static_cast<float>(width);
    m_TexelSizeY = 1.0f / static_cast<float>(height);
    return true;
}

void Texture3D::Upload(bool force)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().has3DTexture || m_Pixels.GetData() == nullptr)
        return;
    // A stored volume shorter than the chain of its size would make the
    // device read past the buffer.
    if (!IsValidTextureFormat(m_Format) || IsCompressedTextureFormat(m_Format) || m_Width < 1 || m_Height < 1 ||
        m_Depth < 1 || m_Width > kMax3DTextureSide || m_Height > kMax3DTextureSide || m_Depth > kMax3DTextureSide ||
        m_MipCount < 1 || m_MipCount > Calculate3DMipCount(m_Width, m_Height, m_Depth) ||
        m_DataSize < CalculateVolumeSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount))
        return;
    GfxTextureUploadDesc desc;
    desc.width = m_Width;
    desc.height = m_Height;
    desc.depth = m_Depth;
    desc.format = ToInt(m_Format);
    desc.mipCount = m_MipCount;
    desc.uploadFlags = (force || !m_Uploaded) ? kUploadVolumeCreate : 0;
    device->UploadTexture3D(m_TextureID, m_Pixels.GetData(), m_DataSize, desc);
    FinishUpload(*device);
    // With the pixels gone, the memory footprint reads 0, Transfer writes no image bytes and a
    // later Upload returns early. Making the texture readable afterwards does not bring them back.
    if (!m_IsReadable)
    {
        m_Pixels.Free();
        m_DataSize = 0;
    }
}

void Texture3D::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Pixels.GetData() == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogTextureError("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    // Room for the full chain is required, whatever m_MipCount says. A 4x4x4 volume at 4 bytes per
    // pixel needs 256 + 32 + 4 = 292 bytes, so one stored with two levels (288) is left as it is.
    if (m_DataSize < CalculateVolumeSize(m_Width, m_Height, m_Depth, m_Format,
                                         Calculate3DMipCount(m_Width, m_Height, m_Depth)))
        return;
    CreateMipMap(m_Pixels.GetData(), m_Width, m_Height, m_Depth, m_Format);
}

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    std::int32_t format = ToInt(m_Format);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(format, "m_Format");
    // Version 1 stored only whether a chain exists, so the count is worked out from the sides,
    // which must already have been read: 32x32x8 gives 6.
    if (transfer.IsVersionOrOlder(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        m_MipCount = mipMap ? Calculate3DMipCount(m_Width, m_Height, m_Depth) : 1;
    }
    else
    {
        transfer.Transfer(m_MipCount, "m_MipCount");
    }
    transfer.Align();
    transfer.Transfer(m_DataSize, "m_DataSize");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    std::uint32_t dataSize = m_Pixels.GetData() != nullptr ? m_DataSize : 0;
    transfer.TransferTypeless(&dataSize, "image data");
    if constexpr (TransferFunction::kIsReading)
    {
        m_Format = static_cast<TextureFormat>(format);
        // An unknown stored format adds no spare pixel; its bytes are still read, but Upload
        // rejects the texture.
        const int extra = IsValidTextureFormat(m_Format) ? GetBytesFromTextureFormat(m_Format) : 0;
        ReadImageData(transfer, dataSize, std::max(extra, 0));
    }
    else
    {
        transfer.TransferTypelessData(dataSize, m_Pixels.GetData());
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Texture3D)

void RegisterTexture2DArrayClass()
{
    RegisterEngineClassCallbacks(Texture2DArray::kClassID, &ObjectClass<Texture2DArray>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
}

void RegisterTexture3DClass()
{
    RegisterEngineClassCallbacks(Texture3D::kClassID, &ObjectClass<Texture3D>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}
