/*
 * Keeps six square faces in one pixel record and turns the 2D texture's creation, upload and mip
 * rebuild into their cube versions. InitTexture enforces the shape and asks the base class for six
 * images; UploadTexture and RebuildMipMap check the record again before they touch its bytes. Both
 * unshare the record before using it. Uploading also forces clamped wrapping and drops the pixels
 * afterwards when the texture is not readable.
 */
#include "Runtime/Textures/Cubemap.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/SharedTextureData.h"

#include <bit>

namespace
{
constexpr int kCubeFaceCount = 6;
constexpr int kWrapClamp = 1;

void LogCubemapError(const char* message, const Object* object)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, object->GetInstanceID());
}

// The sign test comes first because the cast would let the lowest int through: as unsigned it is
// 2147483648, which has a single bit set.
bool IsPowerOfTwo(int value)
{
    return value > 0 && std::has_single_bit(static_cast<unsigned>(value));
}
} // namespace

// Starts with one empty source reference per face.
Cubemap::Cubemap(MemoryLabel label) : Texture2D(label), m_SourceTextures(kCubeFaceCount)
{
}

// The caller's image count is ignored in favour of six. Sizes of 0 or less fail the power-of-two
// test, and a refused size returns before the base class is called.
bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                          void* nativeTexture)
{
    (void)imageCount;
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        LogCubemapError("Texture has non-power of two size", this);
        return false;
    }
    if (width != height)
    {
        LogCubemapError("Cubemap faces must be square", this);
        return false;
    }
    if (!Texture2D::InitTexture(width, width, format, flags, kCubeFaceCount, mipCount, nativeTexture))
        return false;
    // Set after the base call, so this value stands whatever the base stored; it matches
    // GetDimension.
    m_TextureDimension = 4;
    return true;
}

// The faces lie one after another in data, faceSize bytes apart, mip levels included. The total
// size is not used, and the result is true in every case.
bool UploadCubemapData(TextureID texture, const std::uint8_t* data, std::uint32_t totalSize, std::uint32_t faceSize,
                       int faceSide, TextureFormat format, int mipCount, std::uint32_t uploadFlags, int colorSpace,
                       GfxDevice& device)
{
    (void)totalSize;
    GfxTextureUploadDesc desc;
    desc.width = faceSide;
    desc.height = faceSide;
    desc.format = ToInt(format);
    desc.mipCount = mipCount;
    desc.uploadFlags = uploadFlags;
    desc.colorSpace = colorSpace;
    device.UploadTextureCube(texture, data, faceSize, faceSide, desc);
    return true;
}

void Cubemap::UploadTexture(bool full)
{
    GfxDevice* device = GetGfxDevice();
    // Six faces of one square size or nothing: the device reads six faces
    // from the bytes it is given.
    if (GetGPUWidth() != GetGPUHeight() || m_SharedPixelData == nullptr ||
        m_SharedPixelData->GetImageCount() != kCubeFaceCount || !m_SharedPixelData->HasData())
    {
        ReportLogEntry("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", 0, __FILE__, __LINE__,
                       kLogModeAssert, GetInstanceID());
        return;
    }
    if (device == nullptr)
        return;
    // Must precede the read of m_SharedPixelData, so that the record uploaded is the one the
    // texture holds from here on.
    UnshareTextureData();
    SharedTextureData* record = m_SharedPixelData;
    // Keeps the record alive for the upload; the device gives this reference back in
    // ReleaseSharedTextureData, so the two calls must stay paired.
    record->AddRef();
    const std::uint32_t faceSize = static_cast<std::uint32_t>(record->GetImageSize());
    // The mip count is cut to the levels the record holds, with a minimum of 1: 8 levels with 5
    // held uploads 5. The first upload creates the device texture even when full is false; later
    // ones update it.
    UploadCubemapData(m_TextureID, record->GetData(), faceSize * kCubeFaceCount, faceSize, GetGPUWidth(),
                      GetEffectiveFormat(), std::max(1, std::min(m_MipCount, record->GetLevelsHeld())),
                      (full || !m_Uploaded) ? kUploadTextureCreate : kUploadTextureUpdate,
                      GetActiveTextureColorSpace(), *device);
    device->ReleaseSharedTextureData(record);

    RegisterTextureID(m_TextureID, this);
    // Has to be set before ApplySettings, which passes the settings on. Repeating at a face's
    // border would bring in texels from its opposite edge.
    m_TextureSettings.m_WrapMode = kWrapClamp;
    ApplySettings();
    m_Uploaded = true;
    device->SetTextureName(m_TextureID, GetName());
    // Comes last because the upload above reads these pixels.
    if (!m_IsReadable)
        ReleasePixelData();
}

// Describes the six faces as a single block: with 1000 bytes per face the request asks for 6000
// bytes and an image count of 1. Without a record the size is 0.
void Cubemap::PrepareAsyncUploadRequest(AsyncUploadRequest& request)
{
    const SharedTextureData* record = m_SharedPixelData;
    const std::int64_t imageSize = record != nullptr ? record->GetImageSize() : 0;
    const int imageCount = record != nullptr ? record->GetImageCount() : kCubeFaceCount;
    request.imageSize = imageSize * imageCount;
    request.imageCount = 1;
    request.dataWidth = GetGPUWidth();
    request.dataHeight = GetGPUHeight();
    m_TextureSettings.m_WrapMode = kWrapClamp;
    // The wrap mode occupies bits 25 and 26; both are cleared first so that an earlier value
    // cannot mix with the new one.
    request.packed = (request.packed & ~(3u << 25)) | (static_cast<std::uint32_t>(kWrapClamp) << 25);
    request.packed &= ~(AsyncUploadRequest::kConversionBit | AsyncUploadRequest::kPaddedUploadBit);
}

// Changes the pixels in memory without uploading them. Textures without mips return silently,
// while compressed formats and a record without six faces log an error and leave the pixels alone.
void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    const TextureFormat format = GetEffectiveFormat();
    if (IsCompressedTextureFormat(format))
    {
        LogCubemapError("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    if (m_SharedPixelData == nullptr || m_SharedPixelData->GetImageCount() != kCubeFaceCount ||
        !m_SharedPixelData->HasData())
    {
        LogCubemapError("Cubemap must have 6 faces", this);
        return;
    }
    // The rebuild writes the whole chain: a record holding fewer levels
    // keeps its pixels.
    if (CalculateImageMipMapSize(m_Width, m_Width, format) > m_SharedPixelData->GetImageSize())
        return;
    UnshareTextureData();
    // Each face is reduced from its own top level, so no texels are mixed across cube edges.
    for (int face = 0; face < kCubeFaceCount; ++face)
        CreateMipMap(m_SharedPixelData->GetImageData(face), m_Width, m_Width, 1, format);
}

// The base fields go first and the source textures follow; this order and the name are part of the
// serialized layout.
template <class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
}

ORVAN_IMPLEMENT_SERIALIZE(Cubemap)

void RegisterCubemapClass()
{
    RegisterEngineClassCallbacks(Cubemap::kClassID, &ObjectClass<Cubemap>::RegisterRTTI, nullptr, nullptr, nullptr);
}
