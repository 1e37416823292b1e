#pragma once
// Software decoding of compressed texture formats to RGBA32 (bytes R, G, B,
// A), for devices that cannot sample them and for pixel reads: ETC1, the
// three ETC2 formats and PVRTC by our own decoders, ASTC (LDR) through the
// ASTC codec. DXT, ATC, EAC and the crunched formats have no decoder.
//
// Every decoder is bounded by the source length it is given: a block that is
// not wholly present decodes to (0, 0, 0, 0). Any thread; the ASTC codec's
// contexts are made once and used one call at a time.

#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>
#include <cstdint>

// Whether the device cannot sample this compressed format (false for every
// format that is not compressed).
bool IsCompressedFormatUnsupported(TextureFormat format);
// The one console line of the format's family.
void PrintUnsupportedFormatWarning(TextureFormat format);

// Decodes a width x height image into destination (destinationWidth x 4 bytes
// per row, destinationWidth x destinationHeight pixels), clipping partial edge
// blocks to it. False, with nothing written, for formats without a decoder
// and for PVRTC sides that are not powers of two.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const std::uint8_t* source,
                                   std::size_t sourceSize, int destinationWidth, int destinationHeight,
                                   std::uint8_t* destination);

// The ASTC glue: decodes with the codec into destination as above.
bool DecompressASTC(const std::uint8_t* source, std::size_t sourceSize, int width, int height, int destinationWidth,
                    int destinationHeight, std::uint8_t* destination, int blockWidth, int blockHeight);

// RGBA32 pixels of the blocks that cover a rectangle, in a buffer of the
// temporary label owned by this object (free it on the thread that made it).
// Pixel (x, y) of the image is at ((x - originX) + (y - originY) x pitch) x 4.
class DecodedImageRegion
{
public:
    DecodedImageRegion() = default;
    DecodedImageRegion(const DecodedImageRegion&) = delete;
    DecodedImageRegion& operator=(const DecodedImageRegion&) = delete;
    DecodedImageRegion(DecodedImageRegion&& other) noexcept;
    DecodedImageRegion& operator=(DecodedImageRegion&& other) noexcept;
    ~DecodedImageRegion();

    bool IsValid() const { return m_Pixels != nullptr; }
    const std::uint8_t* GetPixels() const { return m_Pixels; }
    int GetPitch() const { return m_Pitch; }
    int GetBlockEdge() const { return m_BlockEdge; }
    int GetOriginX() const { return m_OriginX; }
    int GetOriginY() const { return m_OriginY; }
    const std::uint8_t* GetPixel(int x, int y) const;

private:
    friend DecodedImageRegion DecompressImageRegion(const std::uint8_t*, std::size_t, int, int, TextureFormat, int, int,
                                                    int, int);
    std::uint8_t* m_Pixels = nullptr;
    int m_Pitch = 0;
    int m_BlockEdge = 0;
    int m_OriginX = 0;
    int m_OriginY = 0;
};

// Decodes the blocks covering the rectangle (the whole image for PVRTC).
// Empty for a rectangle outside the image or a format without a decoder.
DecodedImageRegion DecompressImageRegion(const std::uint8_t* source, std::size_t sourceSize, int width, int height,
                                         TextureFormat format, int x, int y, int regionWidth, int regionHeight);
