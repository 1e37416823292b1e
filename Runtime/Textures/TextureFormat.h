#pragma once
// Texture pixel formats and the pure, table-driven queries on them. Every
// query is a function of the format number alone and safe on any thread;
// an unknown number reads 0 from the tables, false from the predicates and
// the RGBA32 channel layout.

#include <cstdint>

enum class TextureFormat : std::int32_t
{
    None = -1,  // a stored -1 stands for ARGB32 wherever a format is needed
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    ARGBFloat = 6,
    RGB565 = 7,
    BGR24 = 8,
    R16 = 9,
    DXT1 = 10,
    DXT3 = 11,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    RHalf = 15,
    RGHalf = 16,
    RGBAHalf = 17,
    RFloat = 18,
    RGFloat = 19,
    RGBAFloat = 20,
    // A packed 16-bit format that is only sized and validated.
    Format21 = 21,
    // Accepted by the validity test; no size and no layout.
    Format22 = 22,
    RGBFloat = 23,
    Crunch28 = 28,
    Crunch29 = 29,
    PVRTC_RGB_2BPP = 30,
    PVRTC_RGBA_2BPP = 31,
    PVRTC_RGB_4BPP = 32,
    PVRTC_RGBA_4BPP = 33,
    ETC1_RGB8 = 34,
    ATC_RGB = 35,
    ATC_RGBA = 36,
    EAC_R11 = 41,
    EAC_R11_Signed = 42,
    EAC_RG11 = 43,
    EAC_RG11_Signed = 44,
    ETC2_RGB8 = 45,
    ETC2_RGB8A1 = 46,
    ETC2_RGBA8 = 47,
    ASTC_RGB_4x4 = 48,
    ASTC_RGB_5x5 = 49,
    ASTC_RGB_6x6 = 50,
    ASTC_RGB_8x8 = 51,
    ASTC_RGB_10x10 = 52,
    ASTC_RGB_12x12 = 53,
    ASTC_RGBA_4x4 = 54,
    ASTC_RGBA_5x5 = 55,
    ASTC_RGBA_6x6 = 56,
    ASTC_RGBA_8x8 = 57,
    ASTC_RGBA_10x10 = 58,
    ASTC_RGBA_12x12 = 59,
    // Compressed formats without a family name, sized as 4 and 8 bits per pixel.
    Format60 = 60,
    Format61 = 61,
    // Image-only 32-bit layout stored A, B, G, R; never a texture's format.
    ABGR32 = 1000,
    // One grey byte: only the image blitter converts into and out of it.
    Grey8 = 1001,
};

constexpr std::int32_t ToInt(TextureFormat format) { return static_cast<std::int32_t>(format); }

// A stored -1 behaves as ARGB32.
constexpr TextureFormat ResolveTextureFormat(TextureFormat format)
{
    return format == TextureFormat::None ? TextureFormat::ARGB32 : format;
}

// Channel kinds of a channel layout record.
constexpr std::uint32_t kChannelKindInteger = 1;
constexpr std::uint32_t kChannelKindHalf = 65536;
constexpr std::uint32_t kChannelKindFloat = 256;

// One channel: for integer kinds (bit count, shift, mask) within the
// little-endian pixel word; for float kinds (1, component index,
// 1 << component index). All zero when the channel is absent.
struct ChannelBits
{
    std::uint32_t bits;
    std::uint32_t shift;
    std::uint32_t mask;
};

// The 17-word channel layout record; the triples are in the order A, R, G, B.
struct TextureChannelLayout
{
    std::uint32_t kind;
    std::uint32_t bytesPerPixel;
    std::uint32_t reserved[3];
    ChannelBits alpha;
    ChannelBits red;
    ChannelBits green;
    ChannelBits blue;
};
static_assert(sizeof(TextureChannelLayout) == 17 * 4);

int GetBytesFromTextureFormat(TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
constexpr int GetMaxBytesPerPixel() { return 16; }
bool IsValidTextureFormat(TextureFormat format);
int GetTextureFormatBlockSize(TextureFormat format);
int GetMinimumCompressedMipSize(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
// Never null: formats without a record of their own answer the RGBA32 one.
const TextureChannelLayout& GetChannelLayout(TextureFormat format);

// Family groups beyond the predicates above, used by the decoders and the
// pixel readers.
bool IsPVRTCTextureFormat(TextureFormat format);
bool IsETCTextureFormat(TextureFormat format);  // ETC1 and the three ETC2 formats
bool IsASTCTextureFormat(TextureFormat format);
// Block edge in pixels of an ASTC format (4, 5, 6, 8, 10, 12); 0 otherwise.
int GetASTCBlockEdge(TextureFormat format);
// Whether an image view may hold pixels of this format (1-8, 13-21, 23, 1000).
bool IsStorableImageFormat(TextureFormat format);
