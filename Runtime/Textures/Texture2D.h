#pragma once
// Texture2D: the texture with CPU pixels (class id 28; Cubemap builds on
// it): one or more images of one size, format and mip chain kept in a
// copy-on-write SharedTextureData, the size the device sees (rounded to
// blocks and, where the device needs it, to powers of two), creation and
// validation, the serialized form, mip rebuilding, and upload to the device
// under one id, or two when a power-of-two copy must stand in for the
// pixels (the main id then holds the resampled copy and the second id the
// copy padded at the origin).
//
// Main thread; the pixel record may be read meanwhile by a pending upload.

#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

class GfxDevice;
struct ColorRGBAf;
struct ColorRGBA32;
struct AsyncUploadRequest;

// Creation flags of InitTexture.
constexpr int kTextureCreateMipChain = 1;
constexpr int kTextureCreateDeviceFlag = 2;  // passed to the device as upload flag 4
constexpr int kTextureCreateNoFill = 4;
constexpr int kTextureCreateKeepDeviceTexture = 8;
constexpr int kTextureCreateNative = 16;

// Upload flags of GfxDevice::UploadTexture2D.
constexpr std::uint32_t kUploadTextureCreate = 3;
constexpr std::uint32_t kUploadTextureUpdate = 1;
constexpr std::uint32_t kUploadTextureDeviceFlag = 4;
constexpr std::uint32_t kUploadTextureReadable = 16;

// The usage mode whose main id holds the padded copy, never resampled.
constexpr int kUsageModePaddedNoResample = 6;

constexpr int kMaxTextureSide = 16384;

// One 2D mip chain to upload.
struct UploadTextureDataParams
{
    TextureID textureID = 0;
    const std::uint8_t* data = nullptr;
    std::int64_t dataSize = 0;
    int width = 0;
    int height = 0;
    int mipCount = 1;
    TextureFormat format = TextureFormat::ARGB32;
    std::uint32_t uploadFlags = 0;
    int usageMode = 0;
    int colorSpace = 0;
    int masterTextureLimit = 0;
    GfxDevice* device = nullptr;
};

// Uploads the chain, skipping top levels for the master limit (never below
// 8 pixels on a side) and for the device's maximum size; a chain whose
// smallest level is still too large becomes the placeholder pixel.
void UploadTexture2DData(const UploadTextureDataParams& params);

// The side the device holds for a data side (block rounding, then powers of
// two where the device needs them).
int GetTextureGPUSize(int side, TextureFormat format, bool hasMipMap);
// Levels of a full chain for that size: the highest set bit of the larger
// side plus one.
int CalculateFullMipCount(int width, int height);

class Texture2D : public Texture
{
    ORVAN_OBJECT_CLASS(Texture2D, Texture, 28, "Texture2D", false)
    ORVAN_DECLARE_SERIALIZE(Texture2D)

public:
    void CleanupBeforeDestroy() override;
    void Reset() override;
    // Uploads the pixels, or for a streamed texture waits for its queued
    // upload and drops the record.
    void FinishLoad(AwakeFromLoadMode mode) override;
    // Loading thread: a texture whose pixels lie in a stream file queues its
    // upload with the asynchronous upload manager.
    void FinishLoadThreaded() override;
    std::size_t GetMemoryFootprint() const override { return 192; }

    void ApplySettings() override;
    TextureID GetTextureID() const override { return m_PaddedUploaded ? m_SecondaryTextureID : m_TextureID; }
    int GetGPUWidth() const override { return m_GPUWidth; }
    int GetGPUHeight() const override { return m_GPUHeight; }
    bool HasSecondaryTextureID() const override { return m_PaddedUploaded; }
    bool CanUseNonPowerOfTwoSize() const override;
    bool IsUploadable() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override;
    int GetDimension() const override { return m_TextureDimension; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* destination, int blitMode, bool fitMipToDestination,
                      int imageIndex) const override;

    // The operations this class adds, in their order.
    virtual void UploadTexture(bool full);
    // The decision of PrepareUploadData for the streamed path, without copies.
    virtual void PrepareAsyncUploadRequest(AsyncUploadRequest& request);
    virtual AsyncUploadRequest* GetAsyncUploadRequest() const { return m_AsyncRequest; }
    virtual TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                             void* nativeTexture);
    virtual void ApplyUpdatingMipmaps();
    virtual void ApplyKeepingMipmaps();
    virtual void RebuildMipMap();

    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // The pixels stop being readable and are dropped after the next upload.
    void MakeNoLongerReadable();
    // Replaces a pixel record that others still hold by a private copy.
    void UnshareTextureData();
    bool GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel);
    // Makes the two records to upload (each holding one reference for the
    // caller): the scaled one for the main id and the padded one for the
    // second; both are the texture's own record when no copy is needed.
    void PrepareUploadData(SharedTextureData*& scaled, SharedTextureData*& padded);
    void DeleteDeviceTextures();

    const SharedTextureData* GetPixelData() const { return m_SharedPixelData; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTextureID; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsPaddedCopyUploaded() const { return m_PaddedUploaded; }
    bool ArePixelsDiscarded() const { return m_PixelsDiscarded; }
    int GetCreationFlags() const { return m_CreationFlags; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }

    // Pixel access on the CPU pixels; the device sees changes after Apply.
    // The image index is the face of a cube map (0 for a 2D texture).
    bool CheckPixelAccess() const;
    void SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int blockWidth, int blockHeight, std::int64_t colorCount, const ColorRGBAf* colors,
                   int mipLevel, int imageIndex);
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBAf* colors,
                   int imageIndex) const;
    ColorRGBAf GetPixelBilinear(int imageIndex, float u, float v) const;
    bool SetPixelsFromColor32(int mipLevel, const ColorRGBA32* colors, std::int64_t colorCount);
    // flags byte 0: flip the written rectangle; byte 1: rebuild the mips.
    void ReadPixels(int imageIndex, int sourceX, int sourceY, int width, int height, int destinationX,
                    int destinationY, std::uint32_t flags);
    // The script entry points' test: raises the managed exception for a
    // texture that is not readable.
    void CheckReadableForScripts() const;

    // The native side of creating a texture from a script, bound to the
    // script's wrapper; raises the managed exception when the parameters
    // are refused.
    static Texture2D* CreateFromScript(ScriptingObjectPtr wrapper, int width, int height, TextureFormat format,
                                       bool mipmap, bool linear, void* nativeTexture);

protected:
    explicit Texture2D(MemoryLabel label);
    ~Texture2D() override;

protected:
    friend struct ObjectClass<Texture2D>;

    // Texture format for every computation: a stored -1 reads as ARGB32.
    TextureFormat GetEffectiveFormat() const { return ResolveTextureFormat(m_TextureFormat); }
    MemoryLabel GetPixelDataLabel() const;
    void ReleasePixelData();
    void SetGPUSize(bool hasMipMap);
    void UpdateTexelSizeAndPowerOfTwo();
    template <class TransferFunction>
    void FinishReading(TransferFunction& transfer, std::int32_t imageSize, std::int32_t imageCount,
                       std::int32_t mipCount, std::uint32_t& imageDataSize);
    SharedTextureData* MakeConvertedRecord(int width, int height, TextureFormat format, int mipCount) const;

    std::int32_t m_TextureDimension = 0;
    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    TextureFormat m_TextureFormat = TextureFormat::None;
    std::int32_t m_GPUWidth = 0;
    std::int32_t m_GPUHeight = 0;
    std::int32_t m_CreationFlags = 0;
    bool m_GPUSizeIsPowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_PaddedUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_PixelsDiscarded = false;
    TextureID m_SecondaryTextureID = 0;
    StreamingInfo m_StreamData;
    AsyncUploadRequest* m_AsyncRequest = nullptr;
    std::uint32_t m_AsyncStatus = 0;
};

void RegisterTexture2DClass();
