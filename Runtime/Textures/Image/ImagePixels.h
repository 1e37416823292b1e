#pragma once
// Reading and writing single pixels and rectangles of raw image buffers
// (rowBytes = width x bytes per pixel, row 0 at the bottom), and bilinear
// sampling. Compressed ETC, ETC2, PVRTC and ASTC data is read through the
// software decoders; dataSize bounds those reads.
//
// Refusals log their fixed message as an error and leave the pixels or the
// caller's output untouched. Not locked: the caller owns the buffer.

#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>
#include <cstdint>

struct ColorRGBAf;
struct ColorRGBA32;
class ImageReference;

// One pixel at the given address.
void SetImagePixel(std::uint8_t* pixel, const ColorRGBAf& color, TextureFormat format);
bool GetImagePixel(const std::uint8_t* pixel, TextureFormat format, ColorRGBAf& color);
void SetImagePixel32(std::uint8_t* pixel, const ColorRGBA32& color, TextureFormat format);
bool GetImagePixel32(const std::uint8_t* pixel, TextureFormat format, ColorRGBA32& color);

// Coordinates outside the image are clamped to the edge with clamp, else
// wrapped (repeat).
int RepeatCoordinate(int coordinate, int size);
int ClampCoordinate(int coordinate, int size);

void SetImagePixelAt(ImageReference& image, int x, int y, bool clamp, const ColorRGBAf& color);
ColorRGBAf GetImagePixelAt(const std::uint8_t* data, std::size_t dataSize, int width, int height, TextureFormat format,
                           bool clamp, int x, int y);
ColorRGBAf GetImagePixelBilinear(const std::uint8_t* data, std::size_t dataSize, int width, int height,
                                 TextureFormat format, bool clamp, float u, float v);

// colors: colorCount float colours, blockWidth per row from the rectangle's
// bottom row up.
bool SetImagePixels(std::uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, std::int64_t colorCount, const ColorRGBAf* colors);
bool GetImagePixels(const std::uint8_t* data, std::size_t dataSize, int width, int height, TextureFormat format, int x,
                    int y, int blockWidth, int blockHeight, ColorRGBAf* colors);
bool GetImagePixels32(const std::uint8_t* data, std::size_t dataSize, int width, int height, TextureFormat format,
                      int x, int y, int blockWidth, int blockHeight, ColorRGBA32* colors);
