#pragma once
// Texture2DArray (class id 187: equally sized 2D slices, each with its own
// mip chain) and Texture3D (class id 117: a volume whose levels follow each
// other). Both keep their pixels in one plain 32-byte aligned buffer owned
// by the texture (no shared record), check their sizes against fixed and
// device limits and upload through the device's array and volume uploads.
// An array keeps its buffer after upload; a volume that is not readable
// drops it.
//
// Main thread, like every texture.

#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

// The aligned pixel buffer of arrays and volumes.
class TexturePixelBuffer
{
public:
    TexturePixelBuffer() = default;
    TexturePixelBuffer(const TexturePixelBuffer&) = delete;
    TexturePixelBuffer& operator=(const TexturePixelBuffer&) = delete;
    ~TexturePixelBuffer() { Free(); }

    // A new buffer of size bytes filled with fill; false (the old one kept)
    // when the allocation failed.
    bool Allocate(std::int64_t size, int fill);
    void Free();
    std::uint8_t* GetData() const { return m_Data; }

private:
    std::uint8_t* m_Data = nullptr;
};

// What arrays and volumes share beyond Texture; not a class of its own in
// the registry (both register with Texture as their base).
class TextureWithBuffer : public Texture
{
public:
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    std::size_t GetMemoryFootprint() const override { return m_DataSize; }
    bool IsUploadable() const override;
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* destination, int blitMode, bool fitMipToDestination,
                      int imageIndex) const override;
    void FinishLoad(AwakeFromLoadMode mode) override;

    virtual void Upload(bool force) = 0;
    virtual void RebuildMipMap() = 0;
    void Apply(bool updateMipmaps);

    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    std::uint8_t* GetData() const { return m_Pixels.GetData(); }
    std::uint32_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

protected:
    explicit TextureWithBuffer(MemoryLabel label) : Texture(label) {}
    ~TextureWithBuffer() override = default;

    void DeleteDeviceTexture();
    // Registers the uploaded id, applies the settings, names it.
    void FinishUpload(GfxDevice& device);
    // The read side of the serialized form: the image bytes into a new
    // buffer of dataSize (plus extra) bytes.
    template <class TransferFunction>
    void ReadImageData(TransferFunction& transfer, std::uint32_t dataSize, std::int64_t extra);

    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    std::int32_t m_Depth = 0;
    TextureFormat m_Format = TextureFormat::ARGB32;
    TexturePixelBuffer m_Pixels;
    std::uint32_t m_DataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_PixelsDiscarded = false;
};

class Texture2DArray : public TextureWithBuffer
{
    ORVAN_OBJECT_CLASS(Texture2DArray, Texture, 187, "Texture2DArray", false)
    ORVAN_DECLARE_SERIALIZE(Texture2DArray)

public:
    int GetDimension() const override { return 5; }
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmap);
    void Upload(bool force) override;
    void RebuildMipMap() override;
    std::int32_t GetSliceSize() const { return m_SliceSize; }

protected:
    explicit Texture2DArray(MemoryLabel label) : TextureWithBuffer(label) {}
    ~Texture2DArray() override = default;

private:
    friend struct ObjectClass<Texture2DArray>;
    std::int32_t m_SliceSize = 0;
};

class Texture3D : public TextureWithBuffer
{
    ORVAN_OBJECT_CLASS(Texture3D, Texture, 117, "Texture3D", false)
    ORVAN_DECLARE_SERIALIZE(Texture3D)

public:
    int GetDimension() const override { return 3; }
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmap);
    void Upload(bool force) override;
    void RebuildMipMap() override;

protected:
    explicit Texture3D(MemoryLabel label) : TextureWithBuffer(label) {}
    ~Texture3D() override = default;

private:
    friend struct ObjectClass<Texture3D>;
};

// Levels of a full volume chain: the highest set bit of the largest side
// plus one.
int Calculate3DMipCount(int width, int height, int depth);

void RegisterTexture2DArrayClass();
void RegisterTexture3DClass();
