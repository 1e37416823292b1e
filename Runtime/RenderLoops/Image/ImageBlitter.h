#pragma once
// The image blitter: copies one image view into another, converting the
// pixel format and scaling with nearest or bilinear sampling, row by row
// through small row functions chosen by format; also the float and half
// conversions, the channel clear and the vertical flip.
//
// Empty views (no data, zero width or height) make every operation do
// nothing. Stateless apart from process-wide tables built on first use; any
// thread may blit its own images.

#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

class ImageReference;
struct ColorRGBA32;

// Sampling positions are 16.16 fixed point. They are kept in 64 bits so that
// rows wider than 65535 pixels cannot wrap.
struct RowJob
{
    void* output;
    const void* input0;
    const void* input1;      // the second row of the bilinear scalers
    std::uint64_t count;     // output pixels
    std::uint64_t xStart;
    std::uint64_t xStep;
    std::uint32_t yFraction; // low 16 bits used
    std::uint64_t inputCount; // pixels of an input row; the scalers' last column
};

using RowFunction = void (*)(const RowJob& job);

enum class RowConverterKind : int
{
    Convert = 0,
    Nearest = 1,
    Bilinear = 2,
};

// Kind Convert: the direct conversion from a to b, or null. Nearest: the
// scaler for a's bytes per pixel (1 to 4). Bilinear: the scaler of a.
RowFunction GetRowConverter(TextureFormat a, TextureFormat b, RowConverterKind kind);

// A conversion from one format to another: direct, or two steps through
// ARGB32 with a temporary row. Owns that row.
class RowConversion
{
public:
    RowConversion() = default;
    RowConversion(const RowConversion&) = delete;
    RowConversion& operator=(const RowConversion&) = delete;
    ~RowConversion();

    bool IsValid() const { return m_First != nullptr; }
    // Makes the temporary row hold pixelCount + 1 pixels (it only grows).
    void Reserve(std::uint64_t pixelCount);

private:
    friend bool MakeRowConversion(RowConversion& conversion, TextureFormat source, TextureFormat target);
    friend void RunRowConversion(RowConversion& conversion, const RowJob& job);
    bool Make(TextureFormat source, TextureFormat target);
    void Run(const RowJob& job);

    bool m_TwoStep = false;
    RowFunction m_First = nullptr;
    RowFunction m_Second = nullptr;
    std::uint8_t* m_Temp = nullptr;
    std::uint64_t m_TempCapacity = 0;
    int m_TempBytesPerPixel = 4;
};

// False when neither a direct function nor the ARGB32 route exists.
bool MakeRowConversion(RowConversion& conversion, TextureFormat source, TextureFormat target);
// Converts job.count pixels from job.input0 to job.output.
void RunRowConversion(RowConversion& conversion, const RowJob& job);

// Bytes per pixel as the blitter sees them (format 1001 included).
int GetBlitterBytesPerPixel(TextureFormat format);

struct IntRect
{
    int x;
    int y;
    int width;
    int height;
};
IntRect IntersectRect(const IntRect& rect, const IntRect& other);

// filter: 0 converts without scaling, 1 nearest, 2 bilinear; other values 0.
void BlitImage(const ImageReference& source, ImageReference& destination, int filter);
// Places source at (x, y) of destination, clipped to both, filter 0.
void BlitImageAt(const ImageReference& source, ImageReference& destination, int x, int y);

// The float and half path of BlitImage (either format is float or half).
void BlitFloatImage(const ImageReference& source, ImageReference& destination, int filter);
// Both formats must be equal; otherwise a logged error and nothing copied.
void BilinearBlitFloatImage(const ImageReference& source, ImageReference& destination);
void ConvertImageRows(ImageReference& destination, const ImageReference& source, RowConversion& conversion);
RowFunction GetFloatRowConverter(TextureFormat source, TextureFormat target);
// Integer source, float or half destination, and the reverse: through ARGB32.
void ConvertIntegerToFloatImage(const ImageReference& source, ImageReference& destination);
void ConvertFloatToIntegerImage(const ImageReference& source, ImageReference& destination);

// Rounding conversion (half up, carries into the exponent) used by the
// converters; the exact widening of a half.
std::uint16_t FloatToHalf(float value);
std::uint16_t FloatToHalfSlow(std::uint32_t bits);
float HalfToFloat(std::uint16_t half);
// The shared table-driven conversion without rounding (the bilinear half rows).
std::uint16_t FloatToHalfTruncating(float value);
void InitHalfTables();

// colour: bytes r, g, b, a; flags bit 0 colour channels, bit 1 alpha.
void ClearImagePixels(ImageReference& image, const ColorRGBA32& color, int channelFlags);
void FlipImageVertically(ImageReference& image);
