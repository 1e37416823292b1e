#pragma once
// SharedTextureData: the CPU pixels of a 2D texture or cube map, shared by
// reference count between the texture (main thread) and pending uploads on
// the device or jobs (readers only). A holder that wants to write makes its
// own copy first when the count is above 1 (Texture2D::UnshareTextureData).
//
// Layout: image i starts at i x image size; within an image the mips follow
// each other from the largest, mip m being max(1, width >> m) by
// max(1, height >> m), each sized by CalculateImageSize.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

class ImageReference;

class SharedTextureData : public ThreadSharedObject
{
public:
    // allocate: reserve image size x image count bytes (plus one pixel for
    // uncompressed formats, for readers that fetch a whole pixel word at
    // the end); initialize: fill them with 0xCD.
    SharedTextureData(MemoryLabel label, int width, int height, TextureFormat format, std::int64_t imageSize,
                      int imageCount, int mipCount, bool allocate, bool initialize);
    // A copy of every field and byte, for copy-on-write.
    SharedTextureData(MemoryLabel label, const SharedTextureData& other);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    std::int64_t GetImageSize() const { return m_CompleteImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    bool HasData() const { return !m_Data.empty(); }
    std::int64_t GetDataSize() const { return static_cast<std::int64_t>(m_Data.size()); }
    std::uint8_t* GetData() { return m_Data.data(); }
    const std::uint8_t* GetData() const { return m_Data.data(); }
    // Bytes of image index; null without data.
    std::uint8_t* GetImageData(int imageIndex);
    const std::uint8_t* GetImageData(int imageIndex) const;
    // Levels of the chain that one image's bytes really hold: a record made
    // with an explicit mip count but without the chain flag holds one.
    int GetLevelsHeld() const;
    // Byte offset of the mip inside an image.
    std::int64_t GetMipOffset(int mipLevel) const;

    // A view of (image, mip); false without data or for compressed formats.
    bool GetImageReference(ImageReference* image, int imageIndex, int mipLevel);
    // Copies pixels of an image into destination (see the blit modes of
    // ImageBlitMode; mode 0 copies at the origin and repeats the edges).
    // fitMip picks the source mip whose size best fits the destination.
    bool ExtractImage(ImageReference* destination, int blitMode, bool fitMip, int imageIndex) const;
    // The source mip ExtractImage reads for a destination of that size.
    int GetFittingMip(int destinationWidth, int destinationHeight, bool fitMip) const;

    // Releases one reference under the record's own label.
    void Release() const { ThreadSharedObject::Release(kMemTexture); }

private:
    ~SharedTextureData() override = default;

    dynamic_array<std::uint8_t> m_Data;
    std::int32_t m_Width;
    std::int32_t m_Height;
    TextureFormat m_Format;
    std::int64_t m_CompleteImageSize;
    std::int32_t m_ImageCount;
    std::int32_t m_MipCount;
};

// A new record under the texture label, or null when the allocation failed.
SharedTextureData* NewSharedTextureData(MemoryLabel dataLabel, int width, int height, TextureFormat format,
                                        std::int64_t imageSize, int imageCount, int mipCount, bool allocate,
                                        bool initialize);

// A view of mip level over a buffer that holds one image's whole chain (the
// streamed upload's staging memory).
bool GetImageReferenceFromBuffer(ImageReference* image, std::uint8_t* buffer, std::int64_t imageSize, int width,
                                 int height, TextureFormat format, int mipLevel);
