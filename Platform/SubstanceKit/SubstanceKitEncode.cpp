/*
 * Copies an RGBA image of 8 bits per channel unchanged or packs it into DXT1, DXT5, ETC1 or PVRTC
 * blocks of 4x4 pixels. EncodeImage picks the path by format, and EncodedSize gives the byte
 * count. For DXT and ETC1, LoadBlock gathers one block at a time and an encoder works from those
 * 16 pixels alone. PVRTC needs the whole image, because a pixel blends the colours of four blocks:
 * EncodePvrtc4 settles the colours of all blocks first, then the weights, then the order of
 * output. Each search tries the available codes and keeps the one with the least error.
 */
#include "Platform/SubstanceKit/SubstanceKitEncode.h"

#include "Platform/SubstanceKit/SubstanceKitLinker.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace SubstanceKit
{
namespace
{
// The column is the pixel index: its high bit is the sign and its low bit picks the larger step.
// In the first table index 3, binary 11, is -8.
constexpr int kEtcModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Rounds up, so a partly filled block counts: a side of 4 gives 1 and a side of 5 gives 2.
std::size_t Blocks(int side)
{
    return std::size_t((side + 3) / 4);
}

// The 4x4 block at (bx, by), edge pixels repeated: block[y][x][c].
void LoadBlock(const std::uint8_t* rgba, int width, int height, int bx, int by, std::uint8_t block[4][4][4])
{
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // With a width of 5, block 1 would read columns 4 to 7; the limit makes it read column
            // 4 four times.
            const int sx = std::min(bx * 4 + x, width - 1);
            const int sy = std::min(by * 4 + y, height - 1);
            std::memcpy(block[y][x], rgba + (std::size_t(sy) * width + sx) * 4, 4);
        }
    }
}

// Adding 127 before the division rounds to the nearest level: red 128 gives (3968 + 127) / 255 =
// 16.
std::uint16_t To565(const int c[3])
{
    return std::uint16_t(((c[0] * 31 + 127) / 255) << 11 | ((c[1] * 63 + 127) / 255) << 5 |
                         ((c[2] * 31 + 127) / 255));
}

// Fills the low bits with a copy of the high ones, so full scale stays full scale: 31 becomes 248
// | 7 = 255, and 16 becomes 128 | 4 = 132.
void From565(std::uint16_t v, int c[3])
{
    const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    c[0] = (r << 3) | (r >> 2);
    c[1] = (g << 2) | (g >> 4);
    c[2] = (b << 3) | (b >> 2);
}

void PutLE16(std::uint8_t* out, std::uint16_t v)
{
    out[0] = std::uint8_t(v);
    out[1] = std::uint8_t(v >> 8);
}

// The colour half of a DXT block, always in four-colour mode (equal
// endpoints take index 0 throughout).
void EncodeColorBlock(const std::uint8_t block[4][4][4], std::uint8_t* out)
{
    // The endpoints are the corners of the block's colour box, taken channel by channel, so
    // neither has to be a colour that occurs in the block.
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
            {
                lo[c] = std::min<int>(lo[c], block[y][x][c]);
                hi[c] = std::max<int>(hi[c], block[y][x][c]);
            }
    std::uint16_t c0 = To565(hi), c1 = To565(lo);
    // A DXT1 decoder reads c0 > c1 as four-colour mode, so the larger value has to come first.
    if (c0 < c1)
        std::swap(c0, c1);
    int palette[4][3];
    // The palette is built from the packed endpoints, not from lo and hi, so errors are measured
    // against what a decoder will show.
    From565(c0, palette[0]);
    From565(c1, palette[1]);
    for (int c = 0; c < 3; ++c)
    {
        // The two middle colours lie at thirds: endpoints 255 and 0 give 170 and 85.
        palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
        palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
    }
    std::uint32_t indices = 0;
    // With equal endpoints a DXT1 decoder uses its other mode, where index 3 is transparent black.
    // Leaving the indices at 0 keeps to the endpoint colour.
    if (c0 != c1)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                int best = 0, bestError = INT_MAX;
                for (int i = 0; i < 4; ++i)
                {
                    int error = 0;
                    for (int c = 0; c < 3; ++c)
                    {
                        const int d = int(block[y][x][c]) - palette[i][c];
                        error += d * d;
                    }
                    // The strict comparison gives a tie to the lower index.
                    if (error < bestError)
                    {
                        bestError = error;
                        best = i;
                    }
                }
                // Pixels go row by row from the lowest bits, two bits each: pixel (1, 2) is number
                // 9 and takes bits 18 and 19.
                indices |= std::uint32_t(best) << (2 * (y * 4 + x));
            }
    }
    PutLE16(out, c0);
    PutLE16(out + 2, c1);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = std::uint8_t(indices >> (8 * i));
}

// DXT5's alpha half in its eight-value mode.
void EncodeAlphaBlock(const std::uint8_t block[4][4][4], std::uint8_t* out)
{
    int lo = 255, hi = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            lo = std::min<int>(lo, block[y][x][3]);
            hi = std::max<int>(hi, block[y][x][3]);
        }
    int ramp[8];
    ramp[0] = hi;
    ramp[1] = lo;
    // Codes 2 to 7 step from hi down towards lo: with hi 70 and lo 0 they are 60, 50, 40, 30, 20
    // and 10.
    for (int i = 1; i < 7; ++i)
        ramp[i + 1] = ((7 - i) * hi + i * lo) / 7;
    std::uint64_t bits = 0;
    // With equal ends a decoder takes its six-value mode, but code 0 still means the first end, so
    // zero bits are right there too.
    if (hi != lo)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                int best = 0, bestError = INT_MAX;
                for (int i = 0; i < 8; ++i)
                {
                    const int error = std::abs(int(block[y][x][3]) - ramp[i]);
                    if (error < bestError)
                    {
                        bestError = error;
                        best = i;
                    }
                }
                // Three bits each for 16 pixels make 48 bits, the six bytes written below; the
                // last pixel starts at bit 45.
                bits |= std::uint64_t(best) << (3 * (y * 4 + x));
            }
    }
    out[0] = std::uint8_t(hi);
    out[1] = std::uint8_t(lo);
    for (int i = 0; i < 6; ++i)
        out[2 + i] = std::uint8_t(bits >> (8 * i));
}

// One ETC1 block in individual mode, halves side by side (flip 0): base
// colours in bits 63 to 40, tables in 39 to 34, then the pixel indices,
// most significant bits from bit 16, pixel (x, y) at bit x * 4 + y.
void EncodeEtcBlock(const std::uint8_t block[4][4][4], std::uint8_t* out)
{
    std::uint64_t word = 0;
    for (int half = 0; half < 2; ++half)
    {
        int sum[3] = {};
        for (int y = 0; y < 4; ++y)
            for (int x = half * 2; x < half * 2 + 2; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += block[y][x][c];
        int base[3], base4[3];
        for (int c = 0; c < 3; ++c)
        {
            // The mean of the half's eight pixels is rounded, then cut to 4 bits. A sum of 1024
            // gives 128, then (1920 + 127) / 255 = 8, and 8 * 17 = 136 is the colour a decoder
            // rebuilds.
            base4[c] = ((sum[c] + 4) / 8 * 15 + 127) / 255;
            base[c] = base4[c] * 17;
        }
        int bestTable = 0;
        long bestError = LONG_MAX;
        std::uint32_t bestIndices[8] = {};
        // The base colour stays fixed while the eight tables are tried in full, each pixel taking
        // its best modifier; the table with the lowest total wins.
        for (int table = 0; table < 8; ++table)
        {
            long error = 0;
            std::uint32_t indices[8];
            int n = 0;
            // Pixels are visited column by column, and the loop that writes the indices has to go
            // in the same order, since n alone ties an index to its pixel.
            for (int x = half * 2; x < half * 2 + 2; ++x)
                for (int y = 0; y < 4; ++y)
                {
                    int best = 0, bestPixel = INT_MAX;
                    for (int m = 0; m < 4; ++m)
                    {
                        int pixelError = 0;
                        for (int c = 0; c < 3; ++c)
                        {
                            // A decoder limits the sum to 0 to 255 as well, so the error is taken
                            // after the limit.
                            const int v = std::clamp(base[c] + kEtcModifiers[table][m], 0, 255);
                            const int d = int(block[y][x][c]) - v;
                            pixelError += d * d;
                        }
                        if (pixelError < bestPixel)
                        {
                            bestPixel = pixelError;
                            best = m;
                        }
                    }
                    error += bestPixel;
                    indices[n++] = std::uint32_t(best);
                }
            if (error < bestError)
            {
                bestError = error;
                bestTable = table;
                std::copy(indices, indices + 8, bestIndices);
            }
        }
        // Each channel's byte has the first half's colour in its upper four bits: red lies at 60
        // and 56, blue at 44 and 40.
        for (int c = 0; c < 3; ++c)
            word |= std::uint64_t(base4[c]) << (60 - 8 * c - 4 * half);
        // The first table takes bits 37 to 39 and the second 34 to 36. Bits 33 and 32 stay 0,
        // which selects individual mode and side-by-side halves.
        word |= std::uint64_t(bestTable) << (37 - 3 * half);
        int n = 0;
        for (int x = half * 2; x < half * 2 + 2; ++x)
            for (int y = 0; y < 4; ++y)
            {
                const int k = x * 4 + y;
                const std::uint32_t index = bestIndices[n++];
                // An index is split over two planes: index 3 at pixel (2, 1) has k = 9 and sets
                // bits 25 and 9.
                word |= std::uint64_t(index >> 1) << (16 + k);
                word |= std::uint64_t(index & 1) << k;
            }
    }
    // The most significant byte goes first, unlike the DXT blocks.
    for (int i = 0; i < 8; ++i)
        out[i] = std::uint8_t(word >> (56 - 8 * i));
}
// PVRTC at 4 bits per pixel: each 4x4 block holds two colours (the
// block's darkest and brightest, opaque 5:5:4 / 5:5:5 or translucent
// 3:4:4:3 / 3:4:4:4) and 2-bit weights of 0, 3, 5 and 8 eighths. Colours are
// upscaled bilinearly across the four blocks around a pixel, so the weights
// are chosen against those upscaled colours. Blocks lie in Morton order on
// a grid of at least 2 x 2 with power-of-two sides.
struct PvrtcColour
{
    int r, g, b, a; // 5-bit colour, 4-bit alpha
};

// Widens a value by repeating its top bits below it: 9 from 4 to 5 bits is 18 | 1 = 19, and 5 from
// 3 to 5 bits is 20 | 2 = 22. toBits may be at most twice bits, or the right shift turns negative.
int Replicate(int value, int bits, int toBits)
{
    return (value << (toBits - bits)) | (value >> (2 * bits - toBits));
}

// Rounds to the nearest level: 128 at 5 bits is (3968 + 127) / 255 = 16.
std::uint32_t Quantize(int value, int bits)
{
    return std::uint32_t((value * ((1 << bits) - 1) + 127) / 255);
}

// Bit 15 tells the opaque layout from the translucent one, and both are widened to the same 5-bit
// colour and 4-bit alpha so that blocks can be blended. Bit 0 is not part of the colour.
PvrtcColour UnpackA(std::uint32_t word)
{
    if ((word & 0x8000) != 0)
        return {int((word >> 10) & 31), int((word >> 5) & 31), Replicate(int((word >> 1) & 15), 4, 5), 15};
    return {Replicate(int((word >> 8) & 15), 4, 5), Replicate(int((word >> 4) & 15), 4, 5),
            Replicate(int((word >> 1) & 7), 3, 5), Replicate(int((word >> 12) & 7), 3, 4)};
}

PvrtcColour UnpackB(std::uint32_t word)
{
    if ((word & 0x80000000u) != 0)
        return {int((word >> 26) & 31), int((word >> 21) & 31), int((word >> 16) & 31), 15};
    return {Replicate(int((word >> 24) & 15), 4, 5), Replicate(int((word >> 20) & 15), 4, 5),
            Replicate(int((word >> 16) & 15), 4, 5), Replicate(int((word >> 28) & 7), 3, 4)};
}

// Interleaves the bits of y (even places) and x (odd places) as far as the shorter side reaches,
// then puts the longer side's remaining bits on top. On an 8 x 2 grid, x = 5 and y = 1 give 3 from
// the lowest bits plus (5 >> 1) << 2 = 8, so 11.
std::uint32_t Twiddle(std::uint32_t xSize, std::uint32_t ySize, std::uint32_t x, std::uint32_t y)
{
    std::uint32_t minSide = xSize;
    std::uint32_t rest = y;
    if (ySize < xSize)
    {
        minSide = ySize;
        rest = x;
    }
    std::uint32_t twiddled = 0;
    int shift = 0;
    for (std::uint32_t bit = 1; bit < minSide; bit <<= 1, ++shift)
    {
        if ((y & bit) != 0)
            twiddled |= 1u << (2 * shift);
        if ((x & bit) != 0)
            twiddled |= 1u << (2 * shift + 1);
    }
    return twiddled | ((rest >> shift) << (2 * shift));
}

// Rounds towards minus infinity where plain division rounds towards zero: -2 over 4 gives -1, not
// 0.
int FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

bool EncodePvrtc4(const std::uint8_t* rgba, int width, int height, std::uint8_t* out)
{
    auto powerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    // The sides must be powers of two for the Morton order and for the wrapping by bit mask below.
    if (!powerOfTwo(width) || !powerOfTwo(height))
        return false;
    // A side of 4 still gets two blocks; sample repeats the edge pixels to fill the second.
    const int blocksX = std::max(width / 4, 2);
    const int blocksY = std::max(height / 4, 2);
    auto sample = [&](int x, int y) {
        return rgba + (std::size_t(std::min(y, height - 1)) * width + std::min(x, width - 1)) * 4;
    };
    // The mode is chosen for the image as a whole: one pixel with alpha below 255 puts all blocks
    // in the translucent layout.
    bool opaque = true;
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
        opaque = opaque && rgba[i * 4 + 3] == 255;

    std::vector<std::uint32_t> colours(std::size_t(blocksX) * blocksY);
    std::vector<std::uint32_t> modulation(colours.size(), 0);
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const std::uint8_t* p = sample(bx * 4 + x, by * 4 + y);
                    for (int c = 0; c < 4; ++c)
                    {
                        lo[c] = std::min<int>(lo[c], p[c]);
                        hi[c] = std::max<int>(hi[c], p[c]);
                    }
                }
            std::uint32_t word = 0;
            if (opaque)
            {
                // The darker colour's blue has one bit less because the word's bit 0 is kept at 0,
                // which selects the plain weights of 0, 3, 5 and 8 eighths.
                word |= 0x8000u | Quantize(lo[0], 5) << 10 | Quantize(lo[1], 5) << 5 | Quantize(lo[2], 4) << 1;
                word |= 0x80000000u | Quantize(hi[0], 5) << 26 | Quantize(hi[1], 5) << 21 | Quantize(hi[2], 5) << 16;
            }
            else
            {
                word |= Quantize(lo[3], 3) << 12 | Quantize(lo[0], 4) << 8 | Quantize(lo[1], 4) << 4 |
                        Quantize(lo[2], 3) << 1;
                word |= Quantize(hi[3], 3) << 28 | Quantize(hi[0], 4) << 24 | Quantize(hi[1], 4) << 20 |
                        Quantize(hi[2], 4) << 16;
            }
            colours[std::size_t(by) * blocksX + bx] = word;
        }

    static constexpr int kWeights[4] = {0, 3, 5, 8};
    for (int y = 0; y < blocksY * 4; ++y)
    {
        // A block's colour sits at its pixel (2, 2), so positions are shifted by 2. Pixel 0
        // becomes -2, halfway between block -1 and block 0; pixel 5 becomes 3, three quarters of
        // the way from block 0 to block 1.
        const int py = y - 2;
        const int by = FloorDiv(py, 4);
        const int v = py - by * 4;
        for (int x = 0; x < blocksX * 4; ++x)
        {
            const int px = x - 2;
            const int bx = FloorDiv(px, 4);
            const int u = px - bx * 4;
            // The mask wraps around the edges, as PVRTC blends across them: with 4 blocks, -1
            // becomes 3 and 4 becomes 0.
            const int x0 = bx & (blocksX - 1), x1 = (bx + 1) & (blocksX - 1);
            const int y0 = by & (blocksY - 1), y1 = (by + 1) & (blocksY - 1);
            const std::uint32_t words[4] = {colours[std::size_t(y0) * blocksX + x0], colours[std::size_t(y0) * blocksX + x1],
                                            colours[std::size_t(y1) * blocksX + x0], colours[std::size_t(y1) * blocksX + x1]};
            // The four weights add up to 16, so the sums below are 16 times the 5-bit or 4-bit
            // value.
            const int w[4] = {(4 - u) * (4 - v), u * (4 - v), (4 - u) * v, u * v};
            int a8[4], b8[4];
            int PvrtcColour::*const channels[4] = {&PvrtcColour::r, &PvrtcColour::g, &PvrtcColour::b, &PvrtcColour::a};
            for (int c = 0; c < 4; ++c)
            {
                int a = 0, b = 0;
                for (int i = 0; i < 4; ++i)
                {
                    a += UnpackA(words[i]).*channels[c] * w[i];
                    b += UnpackB(words[i]).*channels[c] * w[i];
                }
                // Scales the sums to 0 to 255: a full colour of 31 * 16 = 496 gives 248 + 7, and a
                // full alpha of 15 * 16 = 240 gives 240 + 15.
                a8[c] = c < 3 ? (a >> 1) + (a >> 6) : a + (a >> 4);
                b8[c] = c < 3 ? (b >> 1) + (b >> 6) : b + (b >> 4);
            }
            const std::uint8_t* target = sample(x, y);
            int best = 0, bestError = INT_MAX;
            for (int index = 0; index < 4; ++index)
            {
                int error = 0;
                for (int c = 0; c < 4; ++c)
                {
                    const int d = ((a8[c] * (8 - kWeights[index]) + b8[c] * kWeights[index]) >> 3) - target[c];
                    error += d * d;
                }
                if (error < bestError)
                {
                    bestError = error;
                    best = index;
                }
            }
            modulation[std::size_t(y / 4) * blocksX + x / 4] |= std::uint32_t(best) << (2 * ((y % 4) * 4 + x % 4));
        }
    }
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            // The work above keeps blocks in row order; only here do they move to their Morton
            // place. A block is its weights, then its colours, each with the low byte first.
            std::uint8_t* block = out + std::size_t(Twiddle(std::uint32_t(blocksX), std::uint32_t(blocksY),
                                                            std::uint32_t(bx), std::uint32_t(by))) * 8;
            const std::uint32_t m = modulation[std::size_t(by) * blocksX + bx];
            const std::uint32_t c = colours[std::size_t(by) * blocksX + bx];
            for (int i = 0; i < 4; ++i)
            {
                block[i] = std::uint8_t(m >> (8 * i));
                block[4 + i] = std::uint8_t(c >> (8 * i));
            }
        }
    return true;
}
} // namespace

std::size_t EncodedSize(int kitFormat, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    switch (kitFormat)
    {
    case kKitFormatRaw: return std::size_t(width) * height * 4;
    case kKitFormatDXT1: return Blocks(width) * Blocks(height) * 8;
    case kKitFormatDXT5: return Blocks(width) * Blocks(height) * 16;
    case kKitFormatETC1: return (std::size_t(std::max(height, 4)) * std::max(width, 4) * 4 + 7) / 8;
    // The minimum of 8 matches the grid of at least 2 x 2 blocks: a 4 x 4 image takes 32 bytes,
    // four blocks of 8.
    case kKitFormatPVRTC4: return (std::size_t(std::max(height, 8)) * std::max(width, 8) * 4 + 7) / 8;
    default: return 0;
    }
}

bool EncodeImage(int kitFormat, const std::uint8_t* rgba, int width, int height, std::uint8_t* out)
{
    const std::size_t size = EncodedSize(kitFormat, width, height);
    if (kitFormat == kKitFormatRaw)
    {
        std::memcpy(out, rgba, size);
        return true;
    }
    if (kitFormat == kKitFormatPVRTC4)
    {
        // Clearing first means an image refused for its sides leaves zeros in the output.
        std::memset(out, 0, size);
        return EncodePvrtc4(rgba, width, height, out);
    }
    if (kitFormat != kKitFormatDXT1 && kitFormat != kKitFormatDXT5 && kitFormat != kKitFormatETC1)
    {
        std::memset(out, 0, size);
        return false;
    }
    std::uint8_t block[4][4][4];
    const std::size_t blockBytes = kitFormat == kKitFormatDXT5 ? 16 : 8;
    for (std::size_t by = 0; by < Blocks(height); ++by)
    {
        for (std::size_t bx = 0; bx < Blocks(width); ++bx)
        {
            LoadBlock(rgba, width, height, int(bx), int(by), block);
            std::uint8_t* at = out + (by * Blocks(width) + bx) * blockBytes;
            if (kitFormat == kKitFormatDXT1)
            {
                EncodeColorBlock(block, at);
            }
            else if (kitFormat == kKitFormatDXT5)
            {
                // A DXT5 block has its alpha half in the first 8 bytes and its colour half after
                // it.
                EncodeAlphaBlock(block, at);
                EncodeColorBlock(block, at + 8);
            }
            else
            {
                EncodeEtcBlock(block, at);
            }
        }
    }
    return true;
}
} // namespace SubstanceKit
