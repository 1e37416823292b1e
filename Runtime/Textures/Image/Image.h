#pragma once
// Views of pixels (ImageReference) and images that own their pixels (Image),
// with the size rules of every texture format and the mip chain helpers.
//
// Row 0 is the bottom row of the picture. A view holds data only for a
// positive size in a storable format (IsStorableImageFormat); any other view
// is empty and every operation on it does nothing. Block-compressed pixels
// never live in a view: they stay in raw buffers sized by CalculateImageSize.
// Not locked: a view or image is written by one thread at a time.

#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

struct ColorRGBA32;
struct Vector4f;

// High-quality resample of mode 3 (stb's Mitchell / cubic B-spline filters).
enum class ImageBlitMode : int
{
    Copy = 0,
    Nearest = 1,
    Bilinear = 2,
    HighQuality = 3,
};

class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    std::uint8_t* GetImageData() const { return m_Image; }
    std::uint8_t* GetRowPtr(int row) const { return m_Image + static_cast<std::int64_t>(row) * m_RowBytes; }
    bool IsValid() const { return m_Image != nullptr; }

    // A clipped view of a rectangle sharing this image's rows; empty when the
    // rectangle holds no pixel.
    ImageReference GetSubImage(int x, int y, int width, int height) const;

    // this is the destination of the blits.
    void BlitImage(const ImageReference& source, ImageBlitMode mode);
    void BlitImage(const ImageReference& source, ImageBlitMode mode, bool sRGB);
    void BlitImageAt(int x, int y, const ImageReference& source);
    void FlipVertically();
    // channelMask bit 0: colour channels, bit 1: alpha. Half and float
    // formats are refused with a logged error.
    void ClearImage(const ColorRGBA32& color, int channelMask);
    // stb_image_resize into destination; false (nothing written) for formats
    // it has no channel layout for.
    bool ResampleImage(ImageReference& destination, bool sRGB) const;
    // RGBA32 normal maps stored with x in alpha and y in green.
    void UnpackNormalMap();

protected:
    TextureFormat m_Format = TextureFormat::None;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    std::uint8_t* m_Image = nullptr;
};

class Image : public ImageReference
{
public:
    Image() = default;
    // Allocates rowBytes x height + 16 bytes (the tail zeroed) under the
    // new/delete label; a non-storable format or non-positive size gets none.
    Image(int width, int height, TextureFormat format);
    Image(const Image& other);
    Image& operator=(const Image& other);
    ~Image();

    void SetDimensions(int width, int height, TextureFormat format, bool exactSize);
    void SetImage(const ImageReference& other);
    void ReformatImage(int width, int height, TextureFormat format, ImageBlitMode mode);

private:
    void Free();
};

// Sizes. All arithmetic is 64-bit: sizes from files or scripts cannot wrap.
int CalculateMipMapCount3D(int width, int height, int depth);
std::int64_t CalculateImageSize(int width, int height, TextureFormat format);
std::int64_t CalculateMipMapSize(int width, int height, TextureFormat format, int mipCount);
std::int64_t CalculateImageMipMapSize(int width, int height, TextureFormat format);

// Rebuilds levels 1.. of the contiguous chain that starts with level 0 at
// data, in place (3D chains use one temporary slice).
void CreateMipMap(std::uint8_t* data, int width, int height, int depth, TextureFormat format);

// Bytes of one block of a block-compressed format: 8 for DXT1, ETC1_RGB8,
// ATC_RGB, the one-channel EAC formats, the ETC2 RGB formats and PVRTC (4x4
// pixels a block at 4 bits a pixel, 8x4 at 2), else 16.
int GetCompressedBlockBytes(TextureFormat format);
// Copies a block-compressed image into a larger one, row of blocks by row
// of blocks, reading and writing no more than CalculateImageSize counts for
// each; with zeroFill the rest of the destination is cleared.
void CopyCompressedImageWithPadding(TextureFormat format, const std::uint8_t* source, int sourceWidth,
                                    int sourceHeight, std::uint8_t* destination, int destinationWidth,
                                    int destinationHeight, bool zeroFill);
// Repeats the last valid column and row into the rest of the image.
void PadImageEdges(ImageReference& image, int usedWidth, int usedHeight);

// Shader decode vectors of a texture's lightmap format; colorSpace is the
// texture's colour space in a linear project, else 0.
Vector4f GetTextureDecodeValues(int lightmapFormat, int colorSpace);
Vector4f GetTextureDecodeValuesWithMultiplier(int lightmapFormat, int colorSpace, float multiplier);
