/*
 * Checks the software decoders for ETC, PVRTC and ASTC data, the decoding of a region, and the
 * query and warning for unsupported formats. The tests build compressed blocks in memory, decode
 * them to four bytes per pixel, and compare each pixel with a value worked out by hand or with a
 * full decode of the same data. Output buffers are often preset to 0xEE, which shows whether a
 * pixel was written, cleared or left alone. The block helpers fix the layout that the expected
 * values rely on, so a change to one of them affects several tests.
 */
#include "Runtime/Textures/Image/TextureDecompression.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/Tests/ConsoleCapture.h"
#include "Runtime/Textures/Image/Tests/EtcBlockBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Pixels = std::vector<std::uint8_t>;
using Rgba = std::array<int, 4>;

// Rows are packed at width * 4 bytes, so width must be that of the decoded destination, not of the
// compressed image. The channels are returned as int, which lets them be compared with plain
// literals and printed as numbers. Coordinates are not checked.
Rgba PixelAt(const Pixels& pixels, int width, int x, int y)
{
    const std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The same seed gives the same bytes on each run, so a failure can be repeated. ETC2_RGBA8 takes
// two 64-bit words per block, alpha first and then colour, and other formats take one.
std::vector<std::uint8_t> RandomEtcImage(TextureFormat format, int blocks, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::vector<std::uint8_t> data;
    for (int i = 0; i < blocks; ++i)
    {
        if (format == TextureFormat::ETC2_RGBA8)
            EtcTest::AppendBigEndian(data, random());
        EtcTest::AppendBigEndian(data, random());
    }
    return data;
}

TEST(EtcDecodeTest, PartialEdgeBlocksAreClippedToTheDestination)
{
    // 6x6 ETC1: 2x2 blocks; only the 6x6 destination pixels are written.
    const std::vector<std::uint8_t> data = RandomEtcImage(TextureFormat::ETC1_RGB8, 4, 1);
    Pixels full(8 * 8 * 4);
    // The reference decode covers all four blocks. Widths 8 and 6 both round up to two blocks per
    // row, so the same data describes both images and pixel (x, y) must match.
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::ETC1_RGB8, 8, 8, data.data(), data.size(), 8, 8, full.data()));
    // The 16 extra bytes catch a decoder that writes a full 4x4 block at the edge instead of just
    // the 2 columns or rows that fit.
    Pixels clipped(6 * 6 * 4 + 16, 0xEE);
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::ETC1_RGB8, 6, 6, data.data(), data.size(), 6, 6, clipped.data()));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(PixelAt(clipped, 6, x, y), PixelAt(full, 8, x, y)) << x << "," << y;
    for (std::size_t i = 6 * 6 * 4; i < clipped.size(); ++i)
        EXPECT_EQ(clipped[i], 0xEE) << "written past the destination at " << i;
}

TEST(EtcDecodeTest, BlocksMissingFromAShortSourceDecodeToTransparentBlack)
{
    // The size rule gives 18 bytes for 6x6 ETC1, whose four blocks need 32:
    // blocks 0 and 1 are present, 2 and 3 are not.
    const std::vector<std::uint8_t> data = RandomEtcImage(TextureFormat::ETC1_RGB8, 4, 2);
    // 18 bytes hold two whole blocks and 2 bytes of a third. The check fixes that number, because
    // the short decode below passes it as the source size.
    ASSERT_EQ(CalculateImageSize(6, 6, TextureFormat::ETC1_RGB8), 18);
    // The preset matters: the missing blocks must be written as zero, not skipped.
    Pixels full(6 * 6 * 4), shortDecode(6 * 6 * 4, 0xEE);
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::ETC1_RGB8, 6, 6, data.data(), data.size(), 6, 6, full.data()));
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::ETC1_RGB8, 6, 6, data.data(), 18, 6, 6, shortDecode.data()));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            // Blocks 0 and 1 form the upper block row, pixel rows 0 to 3. The third block is only
            // partly there and counts as missing.
            const Rgba expected = y < 4 ? PixelAt(full, 6, x, y) : Rgba{0, 0, 0, 0};
            EXPECT_EQ(PixelAt(shortDecode, 6, x, y), expected) << x << "," << y;
        }
}

TEST(EtcDecodeTest, PunchThroughBlockWithOpaqueBitClearMakesIndexTwoTransparent)
{
    // Differential block, every pixel index 2 (most significant bit 1, least 0).
    std::uint64_t block = EtcTest::MakeBlock(EtcTest::Mode::Differential, 0x8421'0000'0000'0000ull, false);
    // Each pixel has one index bit in the upper half and one in the lower half. Ones above and
    // zeros below make the index binary 10, which is 2, for all 16 pixels.
    block = EtcTest::SetBits(block, 31, 16, 0xFFFF);
    block = EtcTest::SetBits(block, 15, 0, 0x0000);
    std::vector<std::uint8_t> data;
    EtcTest::AppendBigEndian(data, block);
    Pixels pixels(16 * 4, 0xEE);
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::ETC2_RGB8A1, 4, 4, data.data(), data.size(), 4, 4, pixels.data()));
    // The colour has to be zero as well as the alpha; the base colour of the block must not remain
    // behind a zero alpha.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(PixelAt(pixels, 4, i % 4, i / 4), (Rgba{0, 0, 0, 0})) << i;
}

TEST(EtcDecodeTest, AlphaMultiplierZeroGivesTheBaseAlpha)
{
    std::vector<std::uint8_t> data;
    // The decoded alpha is the base plus modifier times multiplier. With multiplier 0 the modifier
    // drops out, so every pixel gives 0x9D even though all 16 three-bit indices pick an entry. The
    // alpha word has to come before the colour word.
    std::uint64_t alpha = 0x9D00'FFFF'FFFF'FFFFull;  // base 0x9D, multiplier 0, table 0, every index 7
    EtcTest::AppendBigEndian(data, alpha);
    EtcTest::AppendBigEndian(data, EtcTest::MakeBlock(EtcTest::Mode::Differential, 0x1234'5678'9ABC'DEF0ull));
    Pixels pixels(16 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::ETC2_RGBA8, 4, 4, data.data(), data.size(), 4, 4, pixels.data()));
    // Only alpha is compared, since the colour block is arbitrary and merely has to be present.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i * 4 + 3], 0x9D) << i;
}

TEST(DecompressTest, FormatsWithoutADecoderAreRefusedAndWriteNothing)
{
    // 64 bytes are enough for a 4x4 image in each of the block formats and in RGBA32, so the
    // refusal does not come from a short source.
    const std::vector<std::uint8_t> data(64, 0x5A);
    for (TextureFormat format : {TextureFormat::DXT5, TextureFormat::DXT1, TextureFormat::ATC_RGBA, TextureFormat::EAC_R11,
                                 TextureFormat::Crunch28, TextureFormat::RGBA32, TextureFormat::Format60})
    {
        Pixels pixels(16 * 4, 0xEE);
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, data.data(), data.size(), 4, 4, pixels.data())) << ToInt(format);
        // The whole buffer is compared, so a decoder that starts writing before it gives up would
        // fail here.
        EXPECT_EQ(pixels, Pixels(16 * 4, 0xEE)) << ToInt(format);
    }
}

// PVRTC colour words: colour A opaque (31, 0, 15 of 5, 5, 4 bits) and colour B
// opaque (0, 31, 10 of 5 bits): A = (255, 0, 255), B = (0, 255, 82) in 8 bits.
constexpr std::uint32_t kPvrtcColourWord = 0x8000u | (31u << 10) | (0u << 5) | (15u << 1) |
                                           ((0x8000u | (0u << 10) | (31u << 5) | 10u) << 16);
// The full 5-bit and 4-bit values, 31 and 15, both widen to 255.
const Rgba kColourA = {255, 0, 255, 255};
// Blue is the value that shows the widening rule: 10 of 31 becomes (10 << 3) + (10 >> 2) = 82, by
// repeating the top bits at the bottom.
const Rgba kColourB = {0, 255, 82, 255};

// Mixes the two colours in eighths, where weight 0 is all A and 8 is all B. The shift rounds down:
// weight 3 gives red 1275 >> 3 = 159, green 765 >> 3 = 95 and blue (1275 + 246) >> 3 = 190. Both
// alphas are 255, so alpha stays 255.
Rgba Modulate(int weight)
{
    Rgba c;
    for (int i = 0; i < 4; ++i)
        c[i] = (kColourA[i] * (8 - weight) + kColourB[i] * weight) >> 3;
    return c;
}

// PVRTC blends the colours of neighbouring blocks. Making all blocks equal removes that effect and
// also makes their storage order irrelevant, so a test sees the modulation alone. Each block is
// the modulation word followed by the colour word, 8 bytes in all.
std::vector<std::uint8_t> UniformPvrtc(int blocks, std::uint32_t modulation, std::uint32_t colour)
{
    std::vector<std::uint8_t> data(std::size_t(blocks) * 8);
    for (int i = 0; i < blocks; ++i)
    {
        std::memcpy(&data[i * 8], &modulation, 4);
        std::memcpy(&data[i * 8 + 4], &colour, 4);
    }
    return data;
}

TEST(PvrtcDecodeTest, FourBitsPerPixelModulationOfEqualBlocks)
{
    // Pixel (u, v) of every block takes index (u + v) mod 4: weights 0, 3, 5, 8.
    std::uint32_t modulation = 0;
    // Two bits per pixel, row by row from the lowest bit. Pixel (3, 2) has index 5 % 4 = 1 and
    // sits at bit 2 * (2 * 4 + 3) = 22.
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 4; ++u)
            modulation |= std::uint32_t((u + v) % 4) << (2 * (v * 4 + u));
    const int weights[4] = {0, 3, 5, 8};
    struct Case
    {
        const char* name;
        int size;
    };
    // An 8x8 image has a 2x2 grid; so has a 4x4 one, from the same 32 bytes.
    for (const Case& c : {Case{"8x8", 8}, Case{"4x4", 4}})
    {
        const std::vector<std::uint8_t> data = UniformPvrtc(4, modulation, kPvrtcColourWord);
        // Both sizes must come to 32 bytes, the four blocks built above; for 4x4 this rests on the
        // 8x8 minimum of the format.
        ASSERT_EQ(CalculateImageSize(c.size, c.size, TextureFormat::PVRTC_RGB_4BPP), 32) << c.name;
        Pixels pixels(std::size_t(c.size) * c.size * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::PVRTC_RGB_4BPP, c.size, c.size, data.data(), data.size(),
                                                  c.size, c.size, pixels.data()));
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
                EXPECT_EQ(PixelAt(pixels, c.size, x, y), Modulate(weights[(x % 4 + y % 4) % 4])) << c.name << " " << x << "," << y;
    }
}

TEST(PvrtcDecodeTest, PunchThroughBlocksMakeIndexTwoTransparent)
{
    std::uint32_t modulation = 0;
    for (int i = 0; i < 16; ++i)
        modulation |= std::uint32_t(i % 4) << (2 * i);
    // Bit 0 of the colour word is free, because blue of colour A starts at bit 1. Setting it
    // selects the punch-through mode.
    const std::vector<std::uint8_t> data = UniformPvrtc(4, modulation, kPvrtcColourWord | 1u);
    Pixels pixels(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::PVRTC_RGBA_4BPP, 8, 8, data.data(), data.size(), 8, 8, pixels.data()));
    // In this mode indices 1 and 2 both mix the colours half and half; they differ only in alpha.
    const int weights[4] = {0, 4, 4, 8};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The modulation repeats after four pixels, so the index equals the column within the
            // block.
            const int index = (y % 4 * 4 + x % 4) % 4;
            Rgba expected = Modulate(weights[index]);
            // Only alpha is cleared. Unlike in the ETC punch-through case, the mixed colour stays
            // in the transparent pixel.
            if (index == 2)
                expected[3] = 0;
            EXPECT_EQ(PixelAt(pixels, 8, x, y), expected) << x << "," << y;
        }
}

TEST(PvrtcDecodeTest, TwoBitsPerPixel)
{
    struct Case
    {
        const char* name;
        std::uint32_t modulation;
        std::uint32_t modeFlag;
        // A lambda without captures converts to this plain function pointer, so it cannot refer to
        // the modulation field. The direct case repeats its mask inside the lambda, and the two
        // copies must be changed together.
        int (*weight)(int u, int v);
    };
    // In the direct case 0xF0 sets bits 4 to 7 of each row, so columns 0 to 3 show colour A and
    // columns 4 to 7 colour B. In the interpolated case the expected weight does not depend on
    // which neighbours are averaged, because an average of threes is 3.
    const Case cases[] = {
        // One bit per pixel: weight 0 or 8.
        {"direct bits", 0xF0F0F0F0u, 0, [](int u, int v) { return ((0xF0F0F0F0u >> (v * 8 + u)) & 1) != 0 ? 8 : 0; }},
        // Every stored value 1 (weight 3): the averaged pixels end at 3 too.
        {"interpolated", 0x55555555u, 1, [](int, int) { return 3; }},
    };
    for (const Case& c : cases)
    {
        // A block covers 8x4 pixels at two bits, so four blocks fill the 16x8 image.
        const std::vector<std::uint8_t> data = UniformPvrtc(4, c.modulation, kPvrtcColourWord | c.modeFlag);
        Pixels pixels(16 * 8 * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::PVRTC_RGB_2BPP, 16, 8, data.data(), data.size(), 16, 8,
                                                  pixels.data()));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(PixelAt(pixels, 16, x, y), Modulate(c.weight(x % 8, y % 4))) << c.name << " " << x << "," << y;
    }
}

TEST(PvrtcDecodeTest, ColoursBlendBetweenBlockCentresInMortonOrder)
{
    // 8x8 at 4 bpp, modulation 0 everywhere (colour A only). Colour A of block
    // (0, 0) is opaque red 31; block (1, 0), stored third (Morton index 2), is
    // translucent with red 0 and alpha 3 (6 after replication, 102 in 8 bits); the other two
    // blocks are opaque black.
    auto opaqueA = [](std::uint32_t r) { return 0x8000u | (r << 10); };
    // Bit 15 is clear, which selects the translucent layout with three alpha bits starting at bit
    // 12.
    const std::uint32_t translucentA = (3u << 12);
    // The column supplies the higher bit of the index: entry 1 is block (0, 1) and entry 2 is
    // block (1, 0). Row-major storage would put the translucent block below the red one, and pixel
    // (6, 2) would then come out opaque.
    const std::uint32_t colours[4] = {opaqueA(31), opaqueA(0), translucentA, opaqueA(0)};
    // The zero fill provides modulation 0 for all blocks, so colour B, also zero, never
    // contributes.
    std::vector<std::uint8_t> data(32, 0);
    for (int i = 0; i < 4; ++i)
        std::memcpy(&data[i * 8 + 4], &colours[i], 4);
    Pixels pixels(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::PVRTC_RGBA_4BPP, 8, 8, data.data(), data.size(), 8, 8, pixels.data()));
    // Block centres sit at (2, 2) and (6, 2); (4, 2) is halfway: 31 x 8 / 16
    // of red, 5.4 fixed point 248, widened to (248 >> 1) + (248 >> 6).
    EXPECT_EQ(PixelAt(pixels, 8, 2, 2), (Rgba{255, 0, 0, 255}));
    // On a block centre only that block counts. Its alpha 6 is 96 in steps of a sixteenth and
    // widens to 96 + (96 >> 4) = 102.
    EXPECT_EQ(PixelAt(pixels, 8, 6, 2), (Rgba{0, 0, 0, 102}));
    // Alpha halfway between 15 and 6 (x 16): 168, widened to 168 + (168 >> 4).
    EXPECT_EQ(PixelAt(pixels, 8, 4, 2), (Rgba{127, 0, 0, 178}));
}

TEST(PvrtcDecodeTest, SidesThatAreNotPowersOfTwoAreRefused)
{
    const std::vector<std::uint8_t> data(256, 0);
    // Both calls need 384 bytes, 12 x 8 x 4 and 16 x 6 x 4, so one buffer serves for the two. The
    // first fails on its width and the second on its height.
    Pixels pixels(12 * 8 * 4, 0xEE);
    EXPECT_FALSE(DecompressNativeTextureFormat(TextureFormat::PVRTC_RGB_4BPP, 12, 8, data.data(), data.size(), 12, 8, pixels.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(TextureFormat::PVRTC_RGB_2BPP, 16, 6, data.data(), data.size(), 16, 6, pixels.data()));
    EXPECT_EQ(pixels, Pixels(12 * 8 * 4, 0xEE));
}

// A void-extent block (one constant colour) with 16-bit components c x 257.
void AppendVoidExtent(std::vector<std::uint8_t>& data, const Rgba& colour)
{
    const std::uint8_t header[8] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    data.insert(data.end(), header, header + 8);
    for (int c : colour)
    {
        // Multiplying by 257 repeats the byte: 128 becomes 0x8080. The top 8 bits are then exactly
        // c, so the decoded channel can be compared without rounding.
        const int v = c * 257;
        data.push_back(static_cast<std::uint8_t>(v));
        data.push_back(static_cast<std::uint8_t>(v >> 8));
    }
}

TEST(AstcDecodeTest, VoidExtentBlocksDecodeToTheirColoursClipped)
{
    // 10x10 of 6x6 blocks: 2x2 blocks, the right and top ones clipped to 4.
    const Rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}, {10, 20, 30, 40}};
    std::vector<std::uint8_t> data;
    for (const Rgba& c : colours)
        AppendVoidExtent(data, c);
    // Four blocks of 16 bytes, 64 in all: header and colour of each appended block take 8 bytes
    // apiece.
    ASSERT_EQ(CalculateImageSize(10, 10, TextureFormat::ASTC_RGBA_6x6), std::int64_t(data.size()));
    struct Case
    {
        const char* name;
        int destinationWidth;
        int destinationHeight;
    };
    // Exact rows decode in place; other destinations go through a copy.
    for (const Case& c : {Case{"exact", 10, 10}, Case{"narrower", 7, 9}, Case{"wider", 12, 12}})
    {
        // The preset shows through wherever the destination is larger than the image, as in the
        // 12x12 case.
        Pixels pixels(std::size_t(c.destinationWidth) * c.destinationHeight * 4, 0xEE);
        ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::ASTC_RGBA_6x6, 10, 10, data.data(), data.size(),
                                                  c.destinationWidth, c.destinationHeight, pixels.data())) << c.name;
        for (int y = 0; y < c.destinationHeight; ++y)
            for (int x = 0; x < c.destinationWidth; ++x)
            {
                // Inside the image the block index is (y / 6) * 2 + x / 6, so pixel (7, 3) belongs
                // to block 1, green with alpha 128. Columns and rows from 10 on lie outside the
                // image and must keep their old bytes.
                const Rgba expected = x < 10 && y < 10 ? colours[(y / 6) * 2 + x / 6] : Rgba{0xEE, 0xEE, 0xEE, 0xEE};
                EXPECT_EQ(PixelAt(pixels, c.destinationWidth, x, y), expected) << c.name << " " << x << "," << y;
            }
    }
}

TEST(AstcDecodeTest, BlocksMissingFromAShortSourceDecodeToTransparentBlack)
{
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 4; ++i)
        AppendVoidExtent(data, {200, 100, 50, 255});
    Pixels pixels(8 * 8 * 4);
    // 40 bytes are two whole blocks and half of the third. The vector really holds 64, so the
    // decoder has to go by the size it is given.
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::ASTC_RGB_4x4, 8, 8, data.data(), 40, 8, 8, pixels.data()));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Pixel (5, 1) lies in block 1 and is present; pixel (1, 5) lies in block 2, which is
            // cut off and must be cleared.
            const bool present = (y / 4) * 2 + x / 4 < 2;
            const Rgba expected = present ? Rgba{200, 100, 50, 255} : Rgba{0, 0, 0, 0};
            EXPECT_EQ(PixelAt(pixels, 8, x, y), expected) << x << "," << y;
        }
}

TEST(DecompressImageRegionTest, DecodesTheBlockStripsAroundTheRectangle)
{
    struct Case
    {
        const char* name;
        TextureFormat format;
        int width, height;
        int x, y, w, h;
        // The origin is the requested corner rounded down to a block, and the pitch is counted in
        // pixels. For (5, 6) that is block (1, 1), so origin (4, 4) and pitch 4. With width 6 the
        // last block also has pitch 4, although only 2 of its columns belong to the image. PVRTC
        // pixels depend on neighbouring blocks, so there the whole image is decoded and the edge
        // is 1.
        int originX, originY, pitch, edge;
    };
    const Case cases[] = {
        {"ETC 1x1 at (5, 6)", TextureFormat::ETC1_RGB8, 8, 8, 5, 6, 1, 1, 4, 4, 4, 4},
        {"ETC2 RGBA rectangle over blocks", TextureFormat::ETC2_RGBA8, 12, 12, 3, 2, 6, 7, 0, 0, 12, 4},
        // A width that is not a multiple of 4: strips start at whole blocks.
        {"ETC width 6", TextureFormat::ETC2_RGB8, 6, 10, 4, 5, 2, 5, 4, 4, 4, 4},
        {"PVRTC whole image", TextureFormat::PVRTC_RGB_4BPP, 8, 8, 2, 3, 1, 1, 0, 0, 8, 1},
    };
    for (const Case& c : cases)
    {
        const int blocks = ((c.width + 3) / 4) * ((c.height + 3) / 4);
        // The PVRTC case uses this too: its blocks at 4 bits per pixel are also 4x4 pixels in 8
        // bytes, and the content need not mean anything because it is compared with a decode of
        // the same data.
        const std::vector<std::uint8_t> data = RandomEtcImage(c.format, blocks, 3);
        Pixels full(std::size_t(c.width) * c.height * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, data.data(), data.size(), c.width, c.height,
                                                  full.data())) << c.name;
        const DecodedImageRegion region =
            DecompressImageRegion(data.data(), data.size(), c.width, c.height, c.format, c.x, c.y, c.w, c.h);
        ASSERT_TRUE(region.IsValid()) << c.name;
        EXPECT_EQ(region.GetOriginX(), c.originX) << c.name;
        EXPECT_EQ(region.GetOriginY(), c.originY) << c.name;
        EXPECT_EQ(region.GetPitch(), c.pitch) << c.name;
        EXPECT_EQ(region.GetBlockEdge(), c.edge) << c.name;
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x)
            {
                // GetPixel takes coordinates in the whole image, not relative to the origin of the
                // region.
                const std::uint8_t* p = region.GetPixel(x, y);
                EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), PixelAt(full, c.width, x, y)) << c.name << " " << x << "," << y;
            }
    }
}

TEST(DecompressImageRegionTest, RectanglesOutsideTheImageAreEmpty)
{
    const std::vector<std::uint8_t> data(64, 0);
    // The rectangle ends at column 9 of 8. It is refused as a whole and not cut to the part that
    // lies inside.
    EXPECT_FALSE(DecompressImageRegion(data.data(), data.size(), 8, 8, TextureFormat::ETC1_RGB8, 7, 0, 2, 1).IsValid());
    EXPECT_FALSE(DecompressImageRegion(data.data(), data.size(), 8, 8, TextureFormat::ETC1_RGB8, -1, 0, 1, 1).IsValid());
    // Here the rectangle fits, and the empty result comes from the format, which has no decoder.
    EXPECT_FALSE(DecompressImageRegion(data.data(), data.size(), 8, 8, TextureFormat::DXT1, 0, 0, 1, 1).IsValid());
}

TEST(UnsupportedFormatTest, AnswersFromTheDeviceFormatTable)
{
    // This must be a reference so that the edits below reach the table that the query reads.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are shared with other tests, so they are put back at the end. The checks are EXPECT
    // and not ASSERT for that reason: an ASSERT that failed would return early and leave the
    // changed table behind.
    const GraphicsCaps saved = caps;
    caps.supportsTextureFormat[ToInt(TextureFormat::ETC2_RGB8)] = false;
    caps.supportsTextureFormat[ToInt(TextureFormat::ASTC_RGB_4x4)] = true;
    caps.supportsTextureFormat[ToInt(TextureFormat::Format60)] = false;
    caps.supportsTextureFormat[ToInt(TextureFormat::RGBA32)] = false;
    EXPECT_TRUE(IsCompressedFormatUnsupported(TextureFormat::ETC2_RGB8));
    EXPECT_FALSE(IsCompressedFormatUnsupported(TextureFormat::ASTC_RGB_4x4));
    // Only compressed formats are ever unsupported.
    EXPECT_FALSE(IsCompressedFormatUnsupported(TextureFormat::Format60));
    EXPECT_FALSE(IsCompressedFormatUnsupported(TextureFormat::RGBA32));
    EXPECT_FALSE(IsCompressedFormatUnsupported(TextureFormat::None));
    caps = saved;
}

// The text is compared in full, so a second line or a lost line break fails. ETC1 is reported as
// plain ETC, while ETC2 and EAC have names of their own. A format without a family name, such as
// Format61, is reported by its number.
TEST(UnsupportedFormatWarningTest, OneLinePerFamily)
{
    struct Case
    {
        TextureFormat format;
        const char* text;
    };
    const Case cases[] = {
        {TextureFormat::DXT3, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {TextureFormat::PVRTC_RGBA_2BPP, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {TextureFormat::ETC1_RGB8, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {TextureFormat::ATC_RGB, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {TextureFormat::EAC_RG11_Signed, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {TextureFormat::ETC2_RGB8A1, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {TextureFormat::ASTC_RGBA_12x12, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {TextureFormat::Crunch29, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {TextureFormat::Format61, "WARNING: Compressed texture format (61) is not supported, decompressing texture\n"},
    };
    for (const Case& c : cases)
    {
        // Created anew for each case, before the call, so it holds the output of one warning only.
        ScopedConsoleCapture console;
        PrintUnsupportedFormatWarning(c.format);
        EXPECT_EQ(console.GetText(), c.text);
    }
}
} // namespace
