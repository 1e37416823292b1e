// ETC1 and ETC2 (RGB, RGB with punch-through alpha, RGBA with the EAC alpha
// block), decoded block by block straight into the destination. Tables and
// bit layouts are those of the published ETC2 format definition.

#include "Runtime/Textures/Image/TextureDecompressionInternal.h"

#include <algorithm>
#include <cstring>

namespace
{
// The column is the two-bit value from PixelIndex: 0 and 1 add the small and the large step, 2 and
// 3 subtract them.
constexpr int kIntensityModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Colour distances shared by the T and H modes, indexed by three bits.
constexpr int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// The row comes from the alpha block's header and the column from each pixel's three-bit index.
// Columns 0 to 3 darken, while 4 to 7 raise the value or leave it.
constexpr int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// The first byte ends up in bits 63 to 56 whatever the byte order of the host, which is what the
// bit numbers in the decoders below rely on.
std::uint64_t ReadBigEndian64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Both ends are inclusive, so Bits(block, 39, 37) returns three bits. The range must stay below 64
// bits wide, or the mask's shift would be undefined.
std::uint32_t Bits(std::uint64_t block, int high, int low)
{
    return static_cast<std::uint32_t>((block >> low) & ((std::uint64_t(1) << (high - low + 1)) - 1));
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// The Extend functions repeat the top bits in the freed low bits, so that zero stays 0 and the
// largest value becomes 255. Here 10 becomes 160 + 10 = 170, and in Extend5 16 becomes 128 + 4 =
// 132.
int Extend4(std::uint32_t v) { return static_cast<int>((v << 4) | v); }
int Extend5(std::uint32_t v) { return static_cast<int>((v << 3) | (v >> 2)); }
int Extend6(std::uint32_t v) { return static_cast<int>((v << 2) | (v >> 4)); }
int Extend7(std::uint32_t v) { return static_cast<int>((v << 1) | (v >> 6)); }

struct Rgb
{
    int r, g, b;
};

// A decoded 4x4 tile: pixel (i, j) at [j][i], bytes R, G, B, A.
using Tile = std::uint8_t[4][4][4];

// Colours may arrive outside 0..255, as planar mode produces them, and are clamped here. Alpha is
// stored as given.
void SetPixel(Tile& tile, int i, int j, const Rgb& c, int alpha)
{
    tile[j][i][0] = static_cast<std::uint8_t>(Clamp255(c.r));
    tile[j][i][1] = static_cast<std::uint8_t>(Clamp255(c.g));
    tile[j][i][2] = static_cast<std::uint8_t>(Clamp255(c.b));
    tile[j][i][3] = static_cast<std::uint8_t>(alpha);
}

// Pixels are numbered down the columns, with the low index bits in 0..15 and the high ones in
// 16..31. Pixel (1, 2) has k = 6 and reads bits 22 and 6.
int PixelIndex(std::uint64_t block, int i, int j)
{
    const int k = i * 4 + j;
    return static_cast<int>((((block >> (16 + k)) & 1) << 1) | ((block >> k) & 1));
}

// Shared end of the T and H modes: each pixel picks one of four ready colours. With punch-through,
// index 2 means transparent black instead of paint[2].
void DecodePaintColours(std::uint64_t block, const Rgb (&paint)[4], bool punchThrough, Tile& tile)
{
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            const int index = PixelIndex(block, i, j);
            if (punchThrough && index == 2)
                SetPixel(tile, i, j, {0, 0, 0}, 0);
            else
                SetPixel(tile, i, j, paint[index], 255);
        }
}

Rgb Add(const Rgb& c, int d) { return {Clamp255(c.r + d), Clamp255(c.g + d), Clamp255(c.b + d)}; }

// T mode: selected by a red overflow in differential mode.
void DecodeT(std::uint64_t block, bool punchThrough, Tile& tile)
{
    // The red bits are split around bit 58, because bits 63 to 61 and 58 are left for the encoder
    // to force the red overflow that selects this mode.
    const Rgb c1 = {Extend4((Bits(block, 60, 59) << 2) | Bits(block, 57, 56)), Extend4(Bits(block, 55, 52)),
                    Extend4(Bits(block, 51, 48))};
    const Rgb c2 = {Extend4(Bits(block, 47, 44)), Extend4(Bits(block, 43, 40)), Extend4(Bits(block, 39, 36))};
    // Bit 33 is skipped because it holds the differential or opaque flag. Bits 35..34 = 2 with bit
    // 32 = 1 give index 5, distance 32.
    const int d = kDistances[(Bits(block, 35, 34) << 1) | Bits(block, 32, 32)];
    const Rgb paint[4] = {c1, Add(c2, d), c2, Add(c2, -d)};
    DecodePaintColours(block, paint, punchThrough, tile);
}

// H mode: selected by a green overflow.
void DecodeH(std::uint64_t block, bool punchThrough, Tile& tile)
{
    const std::uint32_t r1 = Bits(block, 62, 59);
    const std::uint32_t g1 = (Bits(block, 58, 56) << 1) | Bits(block, 52, 52);
    const std::uint32_t b1 = (Bits(block, 51, 51) << 3) | Bits(block, 49, 47);
    const std::uint32_t r2 = Bits(block, 46, 43);
    const std::uint32_t g2 = Bits(block, 42, 39);
    const std::uint32_t b2 = Bits(block, 38, 35);
    const std::uint32_t first = (r1 << 8) | (g1 << 4) | b1;
    const std::uint32_t second = (r2 << 8) | (g2 << 4) | b2;
    // Only two distance bits are stored; the third comes from the order of the two base colours,
    // compared as 12-bit numbers, with equal colours giving 1. Bit 34 = 1, bit 32 = 0 and first
    // below second give index 4, distance 23.
    const int d = kDistances[(Bits(block, 34, 34) << 2) | (Bits(block, 32, 32) << 1) | (first >= second ? 1 : 0)];
    const Rgb c1 = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const Rgb c2 = {Extend4(r2), Extend4(g2), Extend4(b2)};
    const Rgb paint[4] = {Add(c1, d), Add(c1, -d), Add(c2, d), Add(c2, -d)};
    DecodePaintColours(block, paint, punchThrough, tile);
}

// Planar mode: selected by a blue overflow; never transparent.
void DecodePlanar(std::uint64_t block, Tile& tile)
{
    // Three colours span the plane: the origin at pixel (0, 0), one at i = 4 and one at j = 4, the
    // last two just outside the tile. Green has seven bits, red and blue six.
    const int ro = Extend6(Bits(block, 62, 57));
    const int go = Extend7((Bits(block, 56, 56) << 6) | Bits(block, 54, 49));
    const int bo = Extend6((Bits(block, 48, 48) << 5) | (Bits(block, 44, 43) << 3) | Bits(block, 41, 39));
    const int rh = Extend6((Bits(block, 38, 34) << 1) | Bits(block, 32, 32));
    const int gh = Extend7(Bits(block, 31, 25));
    const int bh = Extend6(Bits(block, 24, 19));
    const int rv = Extend6(Bits(block, 18, 13));
    const int gv = Extend7(Bits(block, 12, 6));
    const int bv = Extend6(Bits(block, 5, 0));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            // The sum is in quarters and the 2 rounds it. With ro = 0, rh = 255 and rv = 0, pixel
            // (3, 0) gets (765 + 2) >> 2 = 191. With rv = 255 as well, pixel (3, 3) reaches 383,
            // which SetPixel clamps.
            const Rgb c = {(i * (rh - ro) + j * (rv - ro) + 4 * ro + 2) >> 2,
                           (i * (gh - go) + j * (gv - go) + 4 * go + 2) >> 2,
                           (i * (bh - bo) + j * (bv - bo) + 4 * bo + 2) >> 2};
            SetPixel(tile, i, j, c, 255);
        }
}

// Individual and differential modes, and the dispatch to the ETC2 modes.
// punchThroughFormat: ETC2_RGB8A1, where the differential bit is the opaque
// flag and individual mode does not exist.
void DecodeColourBlock(std::uint64_t block, bool punchThroughFormat, Tile& tile)
{
    const bool differentialBit = Bits(block, 33, 33) != 0;
    const bool differential = punchThroughFormat || differentialBit;
    const bool punchThrough = punchThroughFormat && !differentialBit;
    Rgb base[2];
    if (differential)
    {
        const int r = static_cast<int>(Bits(block, 63, 59));
        const int g = static_cast<int>(Bits(block, 55, 51));
        const int b = static_cast<int>(Bits(block, 47, 43));
        // Reads three bits as two's complement: 3 stays 3, 4 becomes -4 and 5 becomes -3.
        auto signed3 = [](std::uint32_t v) { return static_cast<int>(v) - (v >= 4 ? 8 : 0); };
        const int r2 = r + signed3(Bits(block, 58, 56));
        const int g2 = g + signed3(Bits(block, 50, 48));
        const int b2 = b + signed3(Bits(block, 42, 40));
        // The order of these tests is part of the format: a block that overflows in red is T mode
        // whatever its green and blue do. A base of 30 with a delta of 3 gives 33 and so leaves
        // differential mode.
        if (r2 < 0 || r2 > 31)
            return DecodeT(block, punchThrough, tile);
        if (g2 < 0 || g2 > 31)
            return DecodeH(block, punchThrough, tile);
        if (b2 < 0 || b2 > 31)
            return DecodePlanar(block, tile);
        base[0] = {Extend5(r), Extend5(g), Extend5(b)};
        base[1] = {Extend5(r2), Extend5(g2), Extend5(b2)};
    }
    else
    {
        base[0] = {Extend4(Bits(block, 63, 60)), Extend4(Bits(block, 55, 52)), Extend4(Bits(block, 47, 44))};
        base[1] = {Extend4(Bits(block, 59, 56)), Extend4(Bits(block, 51, 48)), Extend4(Bits(block, 43, 40))};
    }
    const int tables[2] = {static_cast<int>(Bits(block, 39, 37)), static_cast<int>(Bits(block, 36, 34))};
    const bool flip = Bits(block, 32, 32) != 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            // With flip the halves lie one above the other, without it side by side. Each half has
            // its own base colour and modifier table.
            const int sub = flip ? (j >= 2 ? 1 : 0) : (i >= 2 ? 1 : 0);
            const int index = PixelIndex(block, i, j);
            if (punchThrough && index == 2)
            {
                SetPixel(tile, i, j, {0, 0, 0}, 0);
                continue;
            }
            // With punch-through, index 0 is the plain base colour, and only indices 1 and 3 keep
            // their large modifiers.
            const int modifier = punchThrough && index == 0 ? 0 : kIntensityModifiers[tables[sub]][index];
            SetPixel(tile, i, j, Add(base[sub], modifier), 255);
        }
}

// Replaces just the alpha bytes, so it must run after DecodeColourBlock, which writes 255 there.
void DecodeAlphaBlock(std::uint64_t block, Tile& tile)
{
    const int base = static_cast<int>(Bits(block, 63, 56));
    const int multiplier = static_cast<int>(Bits(block, 55, 52));
    const int* modifiers = kAlphaModifiers[Bits(block, 51, 48)];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            // The first pixel's index is in bits 47 to 45 and the last one's in bits 2 to 0, again
            // counted down the columns.
            const int index = static_cast<int>((block >> (45 - 3 * (i * 4 + j))) & 7);
            // With base 128, multiplier 2 and modifier -15 the alpha is 98. A multiplier of 0
            // gives the whole tile the base value.
            tile[j][i][3] = static_cast<std::uint8_t>(Clamp255(base + modifiers[index] * multiplier));
        }
}
} // namespace

void DecompressETC(TextureFormat format, int width, int height, const std::uint8_t* source, std::size_t sourceSize,
                   int destinationWidth, int destinationHeight, std::uint8_t* destination)
{
    const bool withAlphaBlock = format == TextureFormat::ETC2_RGBA8;
    const bool punchThrough = format == TextureFormat::ETC2_RGB8A1;
    const std::size_t blockBytes = withAlphaBlock ? 16 : 8;
    const std::int64_t blocksWide = (std::int64_t(width) + 3) / 4;
    const std::int64_t blocksHigh = (std::int64_t(height) + 3) / 4;
    const std::int64_t pitch = std::int64_t(destinationWidth) * 4;
    for (std::int64_t by = 0; by < blocksHigh; ++by)
    {
        // Tiles are cut at the destination's edge, not the image's: a destination 6 high takes two
        // rows of the second block row. Where the destination is larger, the pixels of an edge
        // tile beyond the image are written too.
        const std::int64_t rows = std::min<std::int64_t>(4, destinationHeight - 4 * by);
        if (rows <= 0)
            break;
        for (std::int64_t bx = 0; bx < blocksWide; ++bx)
        {
            const std::int64_t columns = std::min<std::int64_t>(4, destinationWidth - 4 * bx);
            if (columns <= 0)
                break;
            Tile tile;
            // Counts blocks across the whole source image, so the offset stays right when a narrow
            // destination ends the column loop early.
            const std::uint64_t offset = static_cast<std::uint64_t>(by * blocksWide + bx) * blockBytes;
            // A block that does not fit whole in the source becomes transparent black, and the
            // loop goes on so that the rest of the destination is still written.
            if (offset + blockBytes > sourceSize)
                std::memset(tile, 0, sizeof(tile));
            else
            {
                const std::uint8_t* block = source + offset;
                // In the 16-byte layout the alpha block comes first and the colour block follows
                // at byte 8.
                DecodeColourBlock(ReadBigEndian64(withAlphaBlock ? block + 8 : block), punchThrough, tile);
                if (withAlphaBlock)
                    DecodeAlphaBlock(ReadBigEndian64(block), tile);
            }
            for (std::int64_t j = 0; j < rows; ++j)
                std::memcpy(destination + (4 * by + j) * pitch + 4 * bx * 4, tile[j], static_cast<std::size_t>(columns) * 4);
        }
    }
}
