#pragma once
// PNG and JPEG files made in tests with libpng and libjpeg-turbo directly,
// and libjpeg's own decode of JPEG bytes, to check the engine's loaders
// against. Pixels are RGBA, 4 bytes each, top row first.

#include <cstdint>
#include <vector>

struct PngFixture
{
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    int colorType = 0;  // libpng's PNG_COLOR_TYPE_* value
    bool interlaced = false;
    // The file's samples, top row first, packed as the colour type and depth
    // want (16-bit samples big-endian).
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> palette;       // RGB triples
    std::vector<std::uint8_t> transparency;  // tRNS alphas of the palette entries
};

std::vector<std::uint8_t> WritePngFile(const PngFixture& fixture);

// Four fixtures and the pixels a decoder expanding to 8-bit RGBA gives:
// 4-bit grey, a palette with transparency, 16-bit RGB and Adam7 RGBA.
struct PngCase
{
    const char* name;
    PngFixture fixture;
    std::vector<std::uint8_t> rgba;
};
std::vector<PngCase> MakePngCases();

// A baseline JPEG of RGBA pixels (alpha ignored) at the quality.
std::vector<std::uint8_t> WriteJpegFile(int width, int height, const std::vector<std::uint8_t>& rgba, int quality);
// libjpeg's decode as RGBA (alpha 255); empty when it fails.
std::vector<std::uint8_t> DecodeJpegWithLibrary(const std::vector<std::uint8_t>& bytes, int& width, int& height);
// libpng's decode as RGBA; empty when it fails.
std::vector<std::uint8_t> DecodePngWithLibrary(const std::vector<std::uint8_t>& bytes, int& width, int& height);
