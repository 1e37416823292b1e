/*
 * Answers questions about texture formats from their numeric value: size per pixel, block size,
 * channel positions and family membership. The functions keep no state and mostly test value
 * ranges, so adding or renumbering a format means checking each range, the size table and the
 * layout switch. Several return a fallback for values they do not know, such as 0 bytes or the
 * RGBA32 layout, so a caller with an unchecked value should ask IsValidTextureFormat first.
 */
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr int kFormatTableSize = 62;

// Entries from 24 on are not listed and are therefore 0. Zero stands for a value with no whole
// number of bytes per pixel, which includes the block-compressed formats.
constexpr int kBytesPerPixel[kFormatTableSize] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,  // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,   // 10-19
    16, 2, 0, 12,                   // 20-23
};

constexpr int Index(TextureFormat format) { return ToInt(format); }

// Both ends are included.
constexpr bool InRange(int value, int low, int high) { return value >= low && value <= high; }

using L = TextureChannelLayout;
constexpr ChannelBits kNone = {0, 0, 0};
// Builds the mask from width and position: Int(5, 11) gives 31 << 11 = 0xF800. The width must stay
// below 32, or the shift is undefined.
constexpr ChannelBits Int(std::uint32_t bits, std::uint32_t shift) { return {bits, shift, ((1u << bits) - 1u) << shift}; }
// For half and float layouts the second value is a component index, not a bit position, and the
// mask has one bit per component: Comp(2) is {1, 2, 4}.
constexpr ChannelBits Comp(std::uint32_t index) { return {1, index, 1u << index}; }

// In each layout the four channels are listed as alpha, red, green, blue, whatever order the
// format's name gives.
constexpr L kAlpha8 = {kChannelKindInteger, 1, {}, Int(8, 0), kNone, kNone, kNone};
constexpr L kARGB4444 = {kChannelKindInteger, 2, {}, Int(4, 12), Int(4, 8), Int(4, 4), Int(4, 0)};
constexpr L kRGB24 = {kChannelKindInteger, 3, {}, kNone, Int(8, 0), Int(8, 8), Int(8, 16)};
constexpr L kRGBA32 = {kChannelKindInteger, 4, {}, Int(8, 24), Int(8, 0), Int(8, 8), Int(8, 16)};
// In formats with 8-bit channels the first letter is the lowest byte, so alpha is at shift 0 here.
// The 16-bit packed formats run the other way, with the first letter in the highest bits, as in
// ARGB4444 with alpha at 12.
constexpr L kARGB32 = {kChannelKindInteger, 4, {}, Int(8, 0), Int(8, 8), Int(8, 16), Int(8, 24)};
constexpr L kARGBFloat = {kChannelKindFloat, 16, {}, Comp(0), Comp(1), Comp(2), Comp(3)};
constexpr L kRGB565 = {kChannelKindInteger, 2, {}, kNone, Int(5, 11), Int(6, 5), Int(5, 0)};
constexpr L kBGR24 = {kChannelKindInteger, 3, {}, kNone, Int(8, 16), Int(8, 8), Int(8, 0)};
constexpr L kRGBA4444 = {kChannelKindInteger, 2, {}, Int(4, 0), Int(4, 12), Int(4, 8), Int(4, 4)};
constexpr L kBGRA32 = {kChannelKindInteger, 4, {}, Int(8, 24), Int(8, 16), Int(8, 8), Int(8, 0)};
constexpr L kRHalf = {kChannelKindHalf, 2, {}, kNone, Comp(0), kNone, kNone};
constexpr L kRGHalf = {kChannelKindHalf, 4, {}, kNone, Comp(0), Comp(1), kNone};
constexpr L kRGBAHalf = {kChannelKindHalf, 8, {}, Comp(3), Comp(0), Comp(1), Comp(2)};
constexpr L kRFloat = {kChannelKindFloat, 4, {}, kNone, Comp(0), kNone, kNone};
constexpr L kRGFloat = {kChannelKindFloat, 8, {}, kNone, Comp(0), Comp(1), kNone};
constexpr L kRGBAFloat = {kChannelKindFloat, 16, {}, Comp(3), Comp(0), Comp(1), Comp(2)};
constexpr L kRGBFloat = {kChannelKindFloat, 12, {}, kNone, Comp(0), Comp(1), Comp(2)};
constexpr L kABGR32 = {kChannelKindInteger, 4, {}, Int(8, 0), Int(8, 24), Int(8, 16), Int(8, 8)};
} // namespace

int GetBytesFromTextureFormat(TextureFormat format)
{
    const int index = Index(format);
    if (format == TextureFormat::ABGR32)
        return 4;
    // Values outside the table give 0 instead of reading past its end.
    return InRange(index, 0, kFormatTableSize - 1) ? kBytesPerPixel[index] : 0;
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    // Rows carry no padding, and the result is 0 for block-compressed formats.
    return width * GetBytesFromTextureFormat(format);
}

bool IsValidTextureFormat(TextureFormat format)
{
    const int f = Index(format);
    // Values 23 to 29 and 37 to 40 are refused, as are 0 and anything above 61. Value 23 has a
    // size and counts as float, yet only IsStorableImageFormat accepts it.
    return InRange(f, 1, 22) || InRange(f, 30, 36) || InRange(f, 41, 61);
}

int GetTextureFormatBlockSize(TextureFormat format)
{
    const int f = Index(format);
    // The whole chain of tests is the condition of the ?: operator. Values 48 to 59 get 1 here;
    // their block edge comes from GetASTCBlockEdge.
    return InRange(f, 10, 12) || f == 28 || f == 29 || InRange(f, 34, 36) || InRange(f, 41, 47) ? 4 : 1;
}

int GetMinimumCompressedMipSize(TextureFormat format)
{
    const int f = Index(format);
    if (f == 30 || f == 31)
        return 16;
    if (f == 32 || f == 33 || f == 60 || f == 61)
        return 8;
    if (InRange(f, 10, 12) || InRange(f, 34, 36) || InRange(f, 41, 47))
        return 4;
    return 1;
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    switch (Index(format))
    {
        case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
        case 31: case 33: case 36: case 46: case 47: case 61:
            return true;
        default:
            // These are the second six ASTC values; the first six, 48 to 53, report no alpha.
            return InRange(Index(format), 54, 59);
    }
}

bool IsHalfTextureFormat(TextureFormat format) { return InRange(Index(format), 15, 17); }

bool IsFloatTextureFormat(TextureFormat format)
{
    const int f = Index(format);
    return f == 6 || InRange(f, 18, 20) || f == 23;
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    const int f = Index(format);
    // The size table gives 0 for each of these, so code that multiplies by bytes per pixel has to
    // test this first.
    return InRange(f, 10, 12) || InRange(f, 28, 36) || InRange(f, 41, 59);
}

const TextureChannelLayout& GetChannelLayout(TextureFormat format)
{
    switch (format)
    {
        case TextureFormat::Alpha8: return kAlpha8;
        case TextureFormat::ARGB4444: return kARGB4444;
        case TextureFormat::RGB24: return kRGB24;
        case TextureFormat::ARGB32: return kARGB32;
        case TextureFormat::ARGBFloat: return kARGBFloat;
        case TextureFormat::RGB565: return kRGB565;
        case TextureFormat::BGR24: return kBGR24;
        case TextureFormat::RGBA4444: return kRGBA4444;
        case TextureFormat::BGRA32: return kBGRA32;
        case TextureFormat::RHalf: return kRHalf;
        case TextureFormat::RGHalf: return kRGHalf;
        case TextureFormat::RGBAHalf: return kRGBAHalf;
        case TextureFormat::RFloat: return kRFloat;
        case TextureFormat::RGFloat: return kRGFloat;
        case TextureFormat::RGBAFloat: return kRGBAFloat;
        case TextureFormat::RGBFloat: return kRGBFloat;
        case TextureFormat::ABGR32: return kABGR32;
        // Anything not listed is treated as RGBA32, block-compressed formats included, so a caller
        // must exclude those before using the masks.
        default: return kRGBA32;
    }
}

bool IsPVRTCTextureFormat(TextureFormat format) { return InRange(Index(format), 30, 33); }

bool IsETCTextureFormat(TextureFormat format)
{
    return format == TextureFormat::ETC1_RGB8 || InRange(Index(format), 45, 47);
}

bool IsASTCTextureFormat(TextureFormat format) { return InRange(Index(format), 48, 59); }

int GetASTCBlockEdge(TextureFormat format)
{
    static constexpr int kEdges[6] = {4, 5, 6, 8, 10, 12};
    // The two groups of six share the same edges: 50 and 56 both give index 2, an edge of 6. Other
    // formats return 0.
    return IsASTCTextureFormat(format) ? kEdges[(Index(format) - 48) % 6] : 0;
}

bool IsStorableImageFormat(TextureFormat format)
{
    const int f = Index(format);
    // Narrower than IsValidTextureFormat within the low values: 9 to 12 and 22 are valid for
    // textures but refused here.
    return InRange(f, 1, 8) || InRange(f, 13, 21) || f == 23 || f == 1000;
}
