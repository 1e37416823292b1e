/*
 * Converts between colors and the raw bytes of texture pixels, for a single pixel, a wrapped or
 * clamped coordinate, a bilinear sample or a whole rectangle. The single-pixel functions each
 * switch over the layouts; the others check or wrap coordinates, find the address and call them.
 * Block-compressed data can only be read, after DecompressImageRegion has turned it into four
 * bytes per pixel. Nothing is kept between calls, and an unsupported format is logged as an error.
 * The single-pixel functions trust their pointer, so the bounds must be settled before they are
 * called.
 */
#include "Runtime/Textures/Image/ImagePixels.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
using F = TextureFormat;

// The switches below decide what is accepted, not this text, so a new format needs a case in each
// switch that should take it.
const char* const kWriterMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kReaderMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";

void LogError(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

// Low byte first on every machine: the bytes 0x34, 0x12 give 0x1234. Reading single bytes also
// works at odd addresses.
std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// The inverse of Load16; bits above the lowest 16 are dropped.
void Store16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// The index counts floats, not bytes. The copy through memcpy is needed because p may not be
// aligned for a float; the bytes are in machine order.
float LoadFloat(const std::uint8_t* p, int index)
{
    float v;
    std::memcpy(&v, p + index * 4, 4);
    return v;
}
void StoreFloat(std::uint8_t* p, int index, float v) { std::memcpy(p + index * 4, &v, 4); }
// The index counts two-byte halves, which are stored low byte first through Load16.
float LoadHalf(const std::uint8_t* p, int index) { return ConvertHalfToFloat(Load16(p + index * 2)); }
void StoreHalf(std::uint8_t* p, int index, float v) { Store16(p + index * 2, ConvertFloatToHalf(v)); }

// Clamped to 0..1 (NaN to 0), then value x scale + 0.5 truncated.
std::uint32_t Quantize(float value, float scale)
{
    // Written as a negated test so that NaN, for which every comparison is false, ends here and
    // never reaches the cast, where it would be undefined.
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        value = 1.0f;
    // Rounds to nearest: 0.5 at scale 31 is 15.5 + 0.5, so 16. The value 1 at scale 15 gives 15.5,
    // cut to 15, so a result never exceeds its scale and cannot spill into the neighbouring bit
    // field when shifted.
    return static_cast<std::uint32_t>(value * scale + 0.5f);
}

bool IsCompressedForPixels(F format)
{
    // The rectangle writer's list of block formats.
    return IsCompressedTextureFormat(format);
}
} // namespace

// Narrow channels are cut to their top bits here, while SetImagePixel rounds: a channel of 15
// becomes 0 in a 4-bit field here, but 15 / 255 x 15 + 0.5 = 1.38 gives 1 there. The format
// decides how many bytes are written at p.
void SetImagePixel32(std::uint8_t* p, const ColorRGBA32& c, TextureFormat format)
{
    switch (format)
    {
        case F::Alpha8: p[0] = c.a; return;
        // Alpha takes the top four bits. Red 255, green 128, blue 0, alpha 255 pack to 0xFF80,
        // stored as the bytes 0x80, 0xFF.
        case F::ARGB4444: Store16(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4)); return;
        case F::RGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; return;
        case F::RGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; return;
        case F::ARGB32: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; return;
        // Green has six bits, so it loses two where red and blue lose three. Red 255, green 128,
        // blue 0 give 0xF800 + 0x0400 = 0xFC00.
        case F::RGB565: Store16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); return;
        case F::BGR24: p[0] = c.b; p[1] = c.g; p[2] = c.r; return;
        case F::RGBA4444: Store16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4)); return;
        case F::BGRA32: p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a; return;
        case F::ABGR32: p[0] = c.a; p[1] = c.b; p[2] = c.g; p[3] = c.r; return;
        // These formats go to SetImagePixel, which sends the 8-bit formats back here. A format
        // must never be forwarded by both switches, or the two functions would call each other
        // without end.
        case F::RHalf:
        case F::RGHalf:
        case F::RGBAHalf:
        case F::RFloat:
        case F::RGFloat:
        case F::RGBAFloat:
        case F::RGBFloat:
            SetImagePixel(p, ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f), format);
            return;
        default: LogError(kWriterMessage); return;
    }
}

// Packed layouts and Alpha8 clamp to 0..1 through Quantize; half and float layouts store the value
// without that clamp, so numbers outside 0..1 can be kept. Channels the layout lacks are dropped.
void SetImagePixel(std::uint8_t* p, const ColorRGBAf& c, TextureFormat format)
{
    switch (format)
    {
        case F::Alpha8: p[0] = static_cast<std::uint8_t>(Quantize(c.a, 255.0f)); return;
        case F::ARGB4444:
            Store16(p, (Quantize(c.a, 15.0f) << 12) | (Quantize(c.r, 15.0f) << 8) | (Quantize(c.g, 15.0f) << 4) | Quantize(c.b, 15.0f));
            return;
        case F::RGBA4444:
            Store16(p, (Quantize(c.r, 15.0f) << 12) | (Quantize(c.g, 15.0f) << 8) | (Quantize(c.b, 15.0f) << 4) | Quantize(c.a, 15.0f));
            return;
        case F::RGB565: Store16(p, (Quantize(c.r, 31.0f) << 11) | (Quantize(c.g, 63.0f) << 5) | Quantize(c.b, 31.0f)); return;
        case F::RGB24:
        case F::RGBA32:
        case F::ARGB32:
        case F::BGR24:
        case F::BGRA32:
        case F::ABGR32:
            // Byte order is left to SetImagePixel32, so these layouts are spelled out for writing
            // in one place.
            SetImagePixel32(p, ConvertToColorRGBA32(c), format);
            return;
        case F::ARGBFloat: StoreFloat(p, 0, c.a); StoreFloat(p, 1, c.r); StoreFloat(p, 2, c.g); StoreFloat(p, 3, c.b); return;
        case F::RHalf: StoreHalf(p, 0, c.r); return;
        case F::RGHalf: StoreHalf(p, 0, c.r); StoreHalf(p, 1, c.g); return;
        case F::RGBAHalf: StoreHalf(p, 0, c.r); StoreHalf(p, 1, c.g); StoreHalf(p, 2, c.b); StoreHalf(p, 3, c.a); return;
        case F::RFloat: StoreFloat(p, 0, c.r); return;
        case F::RGFloat: StoreFloat(p, 0, c.r); StoreFloat(p, 1, c.g); return;
        case F::RGBAFloat: StoreFloat(p, 0, c.r); StoreFloat(p, 1, c.g); StoreFloat(p, 2, c.b); StoreFloat(p, 3, c.a); return;
        case F::RGBFloat: StoreFloat(p, 0, c.r); StoreFloat(p, 1, c.g); StoreFloat(p, 2, c.b); return;
        default: LogError(kWriterMessage); return;
    }
}

// Channels the layout lacks read as 1, so RHalf gives (r, 1, 1, 1) and RGB24 is opaque. For an
// unsupported format c stays untouched, which lets a caller preset the fallback color.
bool GetImagePixel(const std::uint8_t* p, TextureFormat format, ColorRGBAf& c)
{
    constexpr float k255 = 255.0f;
    switch (format)
    {
        case F::Alpha8: c = ColorRGBAf(1, 1, 1, p[0] / k255); return true;
        case F::ARGB4444:
        {
            const std::uint32_t v = Load16(p);
            // Dividing by 15 maps the largest nibble to exactly 1: 0x8F00 gives red 15 / 15 = 1
            // and alpha 8 / 15, about 0.53. The top nibble needs no mask because Load16 yields 16
            // bits.
            c = ColorRGBAf(((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f, (v >> 12) / 15.0f);
            return true;
        }
        case F::RGBA4444:
        {
            const std::uint32_t v = Load16(p);
            c = ColorRGBAf((v >> 12) / 15.0f, ((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f);
            return true;
        }
        case F::RGB565:
        {
            const std::uint32_t v = Load16(p);
            // Each field is divided by its own maximum, 31 or 63, so that a full field reads as
            // exactly 1.
            c = ColorRGBAf((v >> 11) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
            return true;
        }
        case F::RGB24: c = ColorRGBAf(p[0] / k255, p[1] / k255, p[2] / k255, 1.0f); return true;
        case F::BGR24: c = ColorRGBAf(p[2] / k255, p[1] / k255, p[0] / k255, 1.0f); return true;
        case F::RGBA32: c = ColorRGBAf(p[0] / k255, p[1] / k255, p[2] / k255, p[3] / k255); return true;
        case F::ARGB32: c = ColorRGBAf(p[1] / k255, p[2] / k255, p[3] / k255, p[0] / k255); return true;
        case F::BGRA32: c = ColorRGBAf(p[2] / k255, p[1] / k255, p[0] / k255, p[3] / k255); return true;
        case F::ARGBFloat: c = ColorRGBAf(LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0)); return true;
        case F::RHalf: c = ColorRGBAf(LoadHalf(p, 0), 1, 1, 1); return true;
        case F::RGHalf: c = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), 1, 1); return true;
        case F::RGBAHalf: c = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3)); return true;
        case F::RFloat: c = ColorRGBAf(LoadFloat(p, 0), 1, 1, 1); return true;
        case F::RGFloat: c = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), 1, 1); return true;
        case F::RGBAFloat: c = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3)); return true;
        case F::RGBFloat: c = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f); return true;
        default: LogError(kReaderMessage); return false;
    }
}

// Alpha8 and the 16-bit layouts are widened with integers alone; the other formats take the way
// through GetImagePixel and floats.
bool GetImagePixel32(const std::uint8_t* p, TextureFormat format, ColorRGBA32& c)
{
    switch (format)
    {
        case F::Alpha8: c = ColorRGBA32(255, 255, 255, p[0]); return true;
        case F::ARGB4444:
        {
            const std::uint32_t v = Load16(p);
            // Multiplying by 17 repeats the nibble in both halves of the byte: 8 becomes 136
            // (0x88) and 15 becomes 255, so the full range is reached.
            c = ColorRGBA32(((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17, (v >> 12) * 17);
            return true;
        }
        case F::RGBA4444:
        {
            const std::uint32_t v = Load16(p);
            c = ColorRGBA32((v >> 12) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
            return true;
        }
        case F::RGB565:
        {
            const std::uint32_t v = Load16(p);
            const std::uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
            // The top bits are repeated in the freed low bits, so a full field gives 255 and not
            // 248: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
            c = ColorRGBA32(static_cast<std::uint8_t>((r << 3) | (r >> 2)), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
                            static_cast<std::uint8_t>((b << 3) | (b >> 2)), 255);
            return true;
        }
        default:
        {
            ColorRGBAf f;
            // On failure c keeps its old value, as in GetImagePixel.
            if (!GetImagePixel(p, format, f))
                return false;
            c = ConvertToColorRGBA32(f);
            return true;
        }
    }
}

int RepeatCoordinate(int coordinate, int size)
{
    // Avoids a remainder by zero. The 0 returned is no valid index of an empty image, so callers
    // reject empty images first.
    if (size <= 0)
        return 0;
    const int m = coordinate % size;
    // The C++ remainder takes the sign of the coordinate: with size 4, -1 gives -1 and becomes 3,
    // while 5 gives 1.
    return m < 0 ? m + size : m;
}

// With size 4, -3 gives 0 and 9 gives 3; an empty size gives 0.
int ClampCoordinate(int coordinate, int size)
{
    if (size < 1 || coordinate < 0)
        return 0;
    return coordinate >= size ? size - 1 : coordinate;
}

namespace
{
int WrapCoordinate(int coordinate, int size, bool clamp)
{
    return clamp ? ClampCoordinate(coordinate, size) : RepeatCoordinate(coordinate, size);
}

// Takes rows as tightly packed, with no padding, and fits only formats with a fixed byte count per
// pixel, not block formats. The product is formed in 64 bits: 20000 x 20000 pixels of 16 bytes
// pass the int range.
const std::uint8_t* PixelAddress(const std::uint8_t* data, int width, TextureFormat format, int x, int y)
{
    const std::int64_t bytes = GetBytesFromTextureFormat(format);
    return data + (std::int64_t(y) * width + x) * bytes;
}

bool IsDecodableForPixelAt(F format) { return IsETCTextureFormat(format) || IsASTCTextureFormat(format); }

// Decoded regions hold red, green, blue, alpha, one byte each.
ColorRGBAf DecodedColor(const std::uint8_t* p)
{
    return ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}
} // namespace

void SetImagePixelAt(ImageReference& image, int x, int y, bool clamp, const ColorRGBAf& color)
{
    // An invalid image is skipped without a log entry.
    if (!image.IsValid())
        return;
    x = WrapCoordinate(x, image.GetWidth(), clamp);
    y = WrapCoordinate(y, image.GetHeight(), clamp);
    // The row comes from the image itself, so this does not assume tightly packed rows as
    // PixelAddress does.
    SetImagePixel(image.GetRowPtr(y) + std::int64_t(x) * GetBytesFromTextureFormat(image.GetFormat()), color, image.GetFormat());
}

// Any x and y are accepted, since they are wrapped or clamped first. The data size matters only to
// the decoder; uncompressed data must hold all width x height pixels.
ColorRGBAf GetImagePixelAt(const std::uint8_t* data, std::size_t dataSize, int width, int height, TextureFormat format,
                           bool clamp, int x, int y)
{
    ColorRGBAf result;
    if (data == nullptr || width <= 0 || height <= 0)
        return result;
    x = WrapCoordinate(x, width, clamp);
    y = WrapCoordinate(y, height, clamp);
    if (IsDecodableForPixelAt(format))
    {
        // Asks for a 1x1 region. GetPixel takes coordinates of the whole image, not of the region,
        // hence x and y again. A failed decode leaves the default color.
        const DecodedImageRegion region = DecompressImageRegion(data, dataSize, width, height, format, x, y, 1, 1);
        if (region.IsValid())
            result = DecodedColor(region.GetPixel(x, y));
        return result;
    }
    // Must stay before PixelAddress, because the remaining block formats have no address for a
    // single pixel.
    if (IsCompressedTextureFormat(format))
    {
        LogError(kReaderMessage);
        return ColorRGBAf(1, 1, 1, 1);
    }
    // The return value can be ignored: on failure the error is logged and result keeps its
    // default.
    GetImagePixel(PixelAddress(data, width, format, x, y), format, result);
    return result;
}

namespace
{
// The floor of a sampling position, kept in the int range (NaN gives 0).
int FloorToInt(float value)
{
    // Only NaN differs from itself; casting it to int would be undefined.
    if (!(value == value))
        return 0;
    // This is 2 to the power 30, exact as a float, so both the cast and a later + 1 stay inside
    // int.
    constexpr float kLimit = 1073741824.0f;
    if (value > kLimit)
        value = kLimit;
    if (value < -kLimit)
        value = -kLimit;
    // The cast cuts toward zero, so negative values are first moved down by almost 1: -0.25
    // becomes about -1.25 and then -1.
    return value >= 0.0f ? static_cast<int>(value) : static_cast<int>(value - 0.99999994f);
}
} // namespace

// Texel n sits at position n, with no half-texel shift. With width 4, u = 0.375 gives x = 1.5, an
// even mix of texels 1 and 2; u = 1 gives x = 4, which is texel 0 when repeating and texel 3 when
// clamping.
ColorRGBAf GetImagePixelBilinear(const std::uint8_t* data, std::size_t dataSize, int width, int height,
                                 TextureFormat format, bool clamp, float u, float v)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return ColorRGBAf();
    const float x = width * u;
    const float y = height * v;
    const int ix = FloorToInt(x);
    const int iy = FloorToInt(y);
    ColorRGBAf texels[4];  // c00, c10, c01, c11
    if (IsDecodableForPixelAt(format))
    {
        // Four neighbours form one rectangle only when they lie wholly inside the image; at an
        // edge some wrap or clamp to other places, so each is fetched alone.
        if (ix >= 0 && std::int64_t(ix) + 1 < width && iy >= 0 && std::int64_t(iy) + 1 < height)
            GetImagePixels(data, dataSize, width, height, format, ix, iy, 2, 2, texels);
        else
            for (int i = 0; i < 4; ++i)
                texels[i] = GetImagePixelAt(data, dataSize, width, height, format, clamp, ix + (i & 1), iy + (i >> 1));
    }
    else if (IsCompressedTextureFormat(format))
    {
        LogError(kReaderMessage);
        return ColorRGBAf(1, 1, 1, 1);
    }
    else
    {
        // Bit 0 of i steps in x and bit 1 in y, which yields the order c00, c10, c01, c11 that the
        // blend below expects.
        for (int i = 0; i < 4; ++i)
        {
            // FloorToInt keeps ix and iy far from the int limits.
            const int tx = WrapCoordinate(ix + (i & 1), width, clamp);
            const int ty = WrapCoordinate(iy + (i >> 1), height, clamp);
            if (!GetImagePixel(PixelAddress(data, width, format, tx, ty), format, texels[i]))
                return ColorRGBAf();
        }
    }
    // Measured from the lower texel for negative positions too: x = -0.25 has ix = -1 and so fx =
    // 0.75.
    const float fx = x - ix;
    const float fy = y - iy;
    ColorRGBAf result;
    // Mixes along x in both rows, then along y. With fx = 0.25 and fy = 0.5 the weights are 0.375,
    // 0.125, 0.375 and 0.125, which add up to 1.
    for (int c = 0; c < 4; ++c)
        result[c] = ((1 - fx) * texels[0][c] + fx * texels[1][c]) * (1 - fy) + ((1 - fx) * texels[2][c] + fx * texels[3][c]) * fy;
    return result;
}

// Every check comes before the first write, so false means that no pixel was changed. The colors
// are read row by row, blockWidth to a row, and their first row lands in row y of the image.
bool SetImagePixels(std::uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, std::int64_t colorCount, const ColorRGBAf* colors)
{
    if (IsCompressedForPixels(format))
    {
        LogError(kWriterMessage);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        LogError("Width and height must be positive");
        return false;
    }
    // Surplus colors are allowed and ignored. The product is formed in 64 bits so that a huge
    // block cannot wrap around and pass.
    if (colorCount < std::int64_t(blockWidth) * blockHeight)
    {
        LogError("Array size must be at least width*height");
        return false;
    }
    // 64-bit sums, since x near the int limit plus blockWidth would overflow an int and defeat the
    // test below.
    const std::int64_t right = std::int64_t(x) + blockWidth;
    const std::int64_t top = std::int64_t(y) + blockHeight;
    if (x < 0 || y < 0 || right < 0 || top < 0 || right > width || top > height)
    {
        LogError("Texture rectangle is out of bounds");
        return false;
    }
    // Zero means that each pixel is converted by SetImagePixel; otherwise it is the number of
    // floats copied straight from each color.
    int floatComponents = 0;
    // A shorter list than the one in SetImagePixel: BGRA32 and ARGB4444, for example, are refused
    // here.
    switch (format)
    {
        case F::Alpha8:
        case F::RGB24:
        case F::RGBA32:
        case F::ARGB32:
        case F::RGB565:
        case F::RHalf:
        case F::RGHalf:
        case F::RGBAHalf:
            break;
        case F::RFloat: floatComponents = 1; break;
        case F::RGFloat: floatComponents = 2; break;
        case F::RGBAFloat: floatComponents = 4; break;
        default:
            LogError(kWriterMessage);
            return false;
    }
    const std::int64_t bytesPerPixel = GetBytesFromTextureFormat(format);
    for (int row = 0; row < blockHeight; ++row)
    {
        std::uint8_t* out = data + ((std::int64_t(y) + row) * width + x) * bytesPerPixel;
        const ColorRGBAf* in = colors + std::int64_t(row) * blockWidth;
        // The copy relies on ColorRGBAf holding its floats in the order red, green, blue, alpha:
        // RGFloat takes the first 8 bytes of each color. Reordering its members would break this
        // path.
        if (floatComponents != 0)
            for (int i = 0; i < blockWidth; ++i)
                std::memcpy(out + i * bytesPerPixel, &in[i], floatComponents * sizeof(float));
        else
            for (int i = 0; i < blockWidth; ++i)
                SetImagePixel(out + i * bytesPerPixel, in[i], format);
    }
    return true;
}

namespace
{
bool CheckReadRectangle(int width, int height, int x, int y, int blockWidth, int blockHeight)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        LogError("Width and height must be positive");
        return false;
    }
    // Each later failing check overwrites the text: the last one is reported.
    // A negative far edge implies a negative origin, reported as such.
    char message[255];
    // An empty text after the four tests means that the rectangle fits.
    message[0] = '\0';
    const std::int64_t right = std::int64_t(x) + blockWidth;
    const std::int64_t top = std::int64_t(y) + blockHeight;
    if (x < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    // With width 4, x = -1 and blockWidth 6, both x tests fail and the text kept is (-1 + 6 > 4).
    if (right > width)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if (top > height)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
    if (message[0] != '\0')
    {
        LogError(message);
        return false;
    }
    return true;
}

// Shared by both color types: store.Decoded receives four decoded bytes, store.Direct the raw
// pixel and its format. The caller must provide blockWidth x blockHeight colors, as no count is
// passed. All failures return before the first store, so colors is then unchanged.
template <typename Color, typename Store>
bool ReadRectangle(const std::uint8_t* data, std::size_t dataSize, int width, int height, TextureFormat format, int x,
                   int y, int blockWidth, int blockHeight, Color* colors, Store store)
{
    if (!CheckReadRectangle(width, height, x, y, blockWidth, blockHeight))
        return false;
    // PVRTC is decoded only when the whole image is asked for; a part of it falls through to the
    // switch and is refused.
    const bool wholePVRTC = IsPVRTCTextureFormat(format) && x == 0 && y == 0 && blockWidth == width && blockHeight == height;
    if (IsETCTextureFormat(format) || wholePVRTC)
    {
        const DecodedImageRegion region = DecompressImageRegion(data, dataSize, width, height, format, x, y, blockWidth, blockHeight);
        if (!region.IsValid())
            return false;
        // GetPixel wants image coordinates, so x and y are added, while colors is indexed from the
        // rectangle's own corner.
        for (int row = 0; row < blockHeight; ++row)
            for (int i = 0; i < blockWidth; ++i)
                store.Decoded(region.GetPixel(x + i, y + row), colors[std::int64_t(row) * blockWidth + i]);
        return true;
    }
    // Each format listed here must also have a case in GetImagePixel, because the store functions
    // ignore its result and a pixel that fails would go unnoticed by the caller.
    switch (format)
    {
        case F::Alpha8:
        case F::RGB24:
        case F::RGBA32:
        case F::ARGB32:
        case F::RGB565:
        case F::BGRA32:
        case F::RGBAHalf:
        case F::RGBAFloat:
            break;
        default:
            LogError(kReaderMessage);
            return false;
    }
    const std::int64_t bytesPerPixel = GetBytesFromTextureFormat(format);
    for (int row = 0; row < blockHeight; ++row)
    {
        // Rows of the image are width pixels apart even when the rectangle is narrower; rows of
        // colors are blockWidth apart.
        const std::uint8_t* in = data + ((std::int64_t(y) + row) * width + x) * bytesPerPixel;
        for (int i = 0; i < blockWidth; ++i)
            store.Direct(in + i * bytesPerPixel, format, colors[std::int64_t(row) * blockWidth + i]);
    }
    return true;
}

struct StoreFloatColor
{
    void Decoded(const std::uint8_t* p, ColorRGBAf& out) const { out = DecodedColor(p); }
    void Direct(const std::uint8_t* p, TextureFormat format, ColorRGBAf& out) const { GetImagePixel(p, format, out); }
};

// Decoded bytes are taken over as they are, without the detour through floats.
struct StoreColor32
{
    void Decoded(const std::uint8_t* p, ColorRGBA32& out) const { out = ColorRGBA32(p[0], p[1], p[2], p[3]); }
    void Direct(const std::uint8_t* p, TextureFormat format, ColorRGBA32& out) const { GetImagePixel32(p, format, out); }
};
} // namespace

// The rectangle must lie inside the image; nothing is wrapped or clamped here, unlike in
// GetImagePixelAt.
bool GetImagePixels(const std::uint8_t* data, std::size_t dataSize, int width, int height, TextureFormat format, int x,
                    int y, int blockWidth, int blockHeight, ColorRGBAf* colors)
{
    return ReadRectangle(data, dataSize, width, height, format, x, y, blockWidth, blockHeight, colors, StoreFloatColor());
}

// Accepts the same formats and rectangles as GetImagePixels, since both run through ReadRectangle.
bool GetImagePixels32(const std::uint8_t* data, std::size_t dataSize, int width, int height, TextureFormat format,
                      int x, int y, int blockWidth, int blockHeight, ColorRGBA32* colors)
{
    return ReadRectangle(data, dataSize, width, height, format, x, y, blockWidth, blockHeight, colors, StoreColor32());
}
