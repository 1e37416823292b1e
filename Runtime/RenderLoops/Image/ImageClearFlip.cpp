// In-place pixel operations of the blitter: the masked channel clear and the
// vertical flip.

#include "Runtime/RenderLoops/Image/ImageBlitter.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Places the 8-bit component so that its bit 7 lands on the mask's highest bit.
std::uint32_t PlaceComponent(std::uint8_t component, std::uint32_t mask)
{
    // A zero mask means the layout has no such channel, and __builtin_clz is undefined for 0, so
    // this test has to come first.
    if (mask == 0)
        return 0;
    const int high = 31 - __builtin_clz(mask);
    const std::uint32_t c = component;
    // Narrow channels keep the top bits of the component. A mask of 0x001F has high = 4, so 0xFF
    // >> 3 gives 0x1F; 0xF800 has high = 15, so 0xFF << 8, masked, gives 0xF800.
    return (high >= 7 ? c << (high - 7) : c >> (7 - high)) & mask;
}

template <int Bytes>
void ClearRow(std::uint8_t* row, int count, std::uint32_t value, std::uint32_t keepMask)
{
    for (int i = 0; i < count; ++i)
    {
        std::uint8_t* p = row + i * Bytes;
        std::uint32_t pixel = 0;
        // Copying exactly Bytes bytes keeps a 3-byte pixel from touching its neighbour. The unused
        // upper bytes stay 0 here and are not written back.
        std::memcpy(&pixel, p, Bytes);  // little-endian
        // The OR needs value to be clear wherever keepMask is set; the caller ensures that by
        // masking value with the complement.
        pixel = value | (keepMask & pixel);
        std::memcpy(p, &pixel, Bytes);
    }
}

template <int Unit>
void SwapUnits(std::uint8_t* a, std::uint8_t* b, std::size_t count)
{
    std::uint8_t temp[Unit];
    for (std::size_t i = 0; i < count; ++i)
    {
        std::memcpy(temp, a + i * Unit, Unit);
        std::memcpy(a + i * Unit, b + i * Unit, Unit);
        std::memcpy(b + i * Unit, temp, Unit);
    }
}
} // namespace

void ClearImagePixels(ImageReference& image, const ColorRGBA32& color, int channelFlags)
{
    const TextureFormat format = image.GetFormat();
    // Tested before IsValid, so a float view is reported even when it is invalid.
    if (IsFloatTextureFormat(format) || IsHalfTextureFormat(format))
    {
        ReportLogEntry("Clearing float images not supported in player", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    if (!image.IsValid())
        return;
    const TextureChannelLayout& layout = GetChannelLayout(format);
    const int bytes = GetBlitterBytesPerPixel(format);
    // ClearRow holds a pixel in one 32-bit word.
    if (bytes < 1 || bytes > 4)
        return;
    // Bit 0 of channelFlags selects red, green and blue, bit 1 alpha. With neither, the mask is 0
    // and the pixels are rewritten with their own values.
    const std::uint32_t writeMask = ((channelFlags & 1) != 0 ? layout.red.mask | layout.green.mask | layout.blue.mask : 0) |
                                    ((channelFlags & 2) != 0 ? layout.alpha.mask : 0);
    const std::uint32_t value = PlaceComponent(color.r, layout.red.mask) | PlaceComponent(color.g, layout.green.mask) |
                                PlaceComponent(color.b, layout.blue.mask) | PlaceComponent(color.a, layout.alpha.mask);
    const std::uint32_t fill = writeMask & value;
    const std::uint32_t keep = ~writeMask;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        std::uint8_t* row = image.GetRowPtr(y);
        switch (bytes)
        {
            case 1: ClearRow<1>(row, image.GetWidth(), fill, keep); break;
            case 2: ClearRow<2>(row, image.GetWidth(), fill, keep); break;
            case 3: ClearRow<3>(row, image.GetWidth(), fill, keep); break;
            default: ClearRow<4>(row, image.GetWidth(), fill, keep); break;
        }
    }
}

void FlipImageVertically(ImageReference& image)
{
    if (!image.IsValid() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return;
    const TextureFormat format = image.GetFormat();
    // Only the pixels count here, so padding at the end of a row stays where it is.
    const std::size_t rowPixelBytes = static_cast<std::size_t>(image.GetWidth()) * GetBytesFromTextureFormat(format);
    int unit;
    if (IsHalfTextureFormat(format))
        unit = 2;
    else if (IsFloatTextureFormat(format))
        unit = 4;
    else
        unit = GetBytesFromTextureFormat(format);
    // Float and half pixels are swapped by component, since a whole pixel may exceed the 4 bytes
    // SwapUnits is instantiated for. The unit divides the pixel size, so the count below leaves no
    // remainder.
    if (unit < 1 || unit > 4)
        return;
    const std::size_t count = rowPixelBytes / unit;
    const std::int64_t rowBytes = image.GetRowBytes();
    if (static_cast<std::int64_t>(image.GetHeight() - 1) * rowBytes == 0)
        return;
    std::uint8_t* top = image.GetRowPtr(0);
    std::uint8_t* bottom = image.GetRowPtr(image.GetHeight() - 1);
    // The pointers close in from both ends. With three rows, rows 0 and 2 are swapped, then both
    // pointers reach row 1, which stays. Equal pointers must end the loop, because SwapUnits uses
    // memcpy on two separate rows.
    while (top < bottom)
    {
        switch (unit)
        {
            case 1: SwapUnits<1>(top, bottom, count); break;
            case 2: SwapUnits<2>(top, bottom, count); break;
            case 3: SwapUnits<3>(top, bottom, count); break;
            default: SwapUnits<4>(top, bottom, count); break;
        }
        top += rowBytes;
        bottom -= rowBytes;
    }
}
