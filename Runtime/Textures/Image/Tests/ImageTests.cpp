/*
 * Checks pixel storage and the arithmetic around it: which formats hold data, how views are
 * clipped, how many bytes images and mip chains take, and how pixels are filtered, padded,
 * converted and unpacked. Many tests walk a table of cases, others lay out small buffers by hand
 * and compare the resulting bytes. The size functions also feed later tests, which allocate what
 * they return, so a changed size rule can show up there as well. Expected filter results repeat
 * the shifts in the order of the rule, because every shift rounds down. Marker bytes such as 0xEE
 * tell untouched memory from written memory.
 */
#include "Runtime/Textures/Image/Image.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Vector4f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using F = TextureFormat;
using Bytes = std::vector<std::uint8_t>;

// One table drives both a view over caller memory and an image that makes its own storage, so the
// two must agree on what counts as valid. The stride of 8 is the same for all rows, even for the
// RGBFloat pixel, which takes 12 bytes: validity follows from the format and the size, not from
// whether the stride fits.
TEST(ImageReferenceTest, OnlyStorableFormatsAndPositiveSizesHoldData)
{
    std::uint8_t pixels[64] = {};
    struct Case
    {
        const char* name;
        int width, height;
        F format;
        bool hasData;
    };
    const Case cases[] = {
        {"RGBA32", 2, 2, F::RGBA32, true},
        {"ABGR32", 2, 2, F::ABGR32, true},
        {"RGBFloat", 1, 1, F::RGBFloat, true},
        {"format 21", 2, 2, F::Format21, true},
        {"R16 is not storable", 2, 2, F::R16, false},
        {"DXT1", 4, 4, F::DXT1, false},
        {"ETC2", 4, 4, F::ETC2_RGBA8, false},
        {"zero width", 0, 2, F::RGBA32, false},
        {"negative height", 2, -1, F::RGBA32, false},
    };
    for (const Case& c : cases)
    {
        const ImageReference view(c.width, c.height, 8, c.format, pixels);
        EXPECT_EQ(view.IsValid(), c.hasData) << c.name;
        const Image image(c.width, c.height, c.format);
        EXPECT_EQ(image.IsValid(), c.hasData) << c.name;
    }
    // Blits from or to an empty view do nothing.
    std::uint8_t destination[16] = {7, 7, 7, 7};
    ImageReference target(2, 2, 8, F::RGBA32, destination);
    // The source pixels are all zero, so a copy that did take place would turn the leading 7 into
    // 0.
    target.BlitImage(ImageReference(2, 2, 8, F::R16, pixels), ImageBlitMode::Copy);
    EXPECT_EQ(destination[0], 7);
}

// A sub-image is a view into the parent's memory: it keeps the parent's stride and only moves the
// start pointer. With one byte per pixel and rows of 4, the offset is y * 4 + x, so (1, 2) starts
// at 9 and (3, 3) at 15.
TEST(ImageReferenceTest, SubImagesAreClipped)
{
    Image image(4, 4, F::Alpha8);
    struct Case
    {
        const char* name;
        int x, y, w, h;
        // An offset of -1 marks a case whose result must be empty; no pointer is compared for it.
        int expectedW, expectedH, offset;
    };
    const Case cases[] = {
        {"negative x counts as 0", -5, 0, 10, 10, 4, 4, 0},
        {"inside", 1, 2, 2, 1, 2, 1, 9},
        {"cut at the top right", 3, 3, 5, 5, 1, 1, 15},
        {"beyond the right edge is empty", 4, 0, 1, 1, 0, 0, -1},
        {"zero height is empty", 0, 0, 1, 0, 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        const ImageReference sub = image.GetSubImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(sub.GetWidth(), c.expectedW) << c.name;
        EXPECT_EQ(sub.GetHeight(), c.expectedH) << c.name;
        // This holds for the empty results too: they have zero width and height but still report
        // the stride of 4.
        EXPECT_EQ(sub.GetRowBytes(), 4) << c.name;
        if (c.offset >= 0)
            EXPECT_EQ(sub.GetImageData() - image.GetImageData(), c.offset) << c.name;
        else
            EXPECT_FALSE(sub.IsValid()) << c.name;
    }
    // A parent without pixels gives an empty view, even for a rectangle of positive size.
    EXPECT_FALSE(Image(0, 0, F::RGBA32).GetSubImage(0, 0, 1, 1).IsValid());
}

// Block formats round up to whole blocks: 5x4 DXT5 is 2 x 1 blocks of 16 bytes, 32 in all, and
// 13x13 in 12x12 ASTC blocks is 2 x 2 x 16 = 64. ETC1 is counted by bits instead: 36 pixels x 4
// bits / 8 = 18. PVRTC first raises small sides to its minimum, so 4x4 at 4 bits counts as 8x8 and
// takes 32. Crunch formats and sizes that are not positive give 0.
TEST(ImageSizeTest, CalculateImageSizeRules)
{
    struct Case
    {
        int width, height;
        F format;
        // The size has to be 64 bits wide: the largest case is 2^36 bytes, which would become 0 if
        // cut to 32 bits.
        std::int64_t size;
    };
    const Case cases[] = {
        {3, 3, F::DXT1, 8},
        {5, 4, F::DXT5, 32},
        {8, 8, F::ATC_RGB, 32},
        {4, 4, F::PVRTC_RGB_2BPP, 32},  // 16 x 8 minimum at 2 bits
        {32, 16, F::PVRTC_RGBA_2BPP, 128},
        {4, 4, F::PVRTC_RGBA_4BPP, 32},
        {6, 6, F::ETC1_RGB8, 18},  // no rounding to whole blocks
        {1, 1, F::ETC2_RGB8, 8},
        {4, 4, F::ETC2_RGBA8, 16},
        {4, 4, F::EAC_RG11, 16},
        {4, 4, F::Format60, 8},
        {4, 4, F::Format61, 16},
        {1, 1, F::ASTC_RGBA_12x12, 16},
        {10, 10, F::ASTC_RGB_6x6, 64},
        {13, 13, F::ASTC_RGB_12x12, 64},
        {3, 3, F::Format21, 18},
        {3, 2, F::RGB24, 18},
        {2, 2, F::RGBAFloat, 64},
        {4, 4, F::Crunch28, 0},
        {0, 4, F::RGBA32, 0},
        {4, -1, F::DXT1, 0},
        // 64-bit: no wrap.
        {65536, 65536, F::RGBAFloat, std::int64_t(65536) * 65536 * 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.size) << c.width << "x" << c.height << " format " << ToInt(c.format);
}

TEST(ImageSizeTest, MipCountsAndChains)
{
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(256, 64, 1), 9);
    // The largest side decides the count, and halving rounds down: 17, 8, 4, 2, 1 makes 5 levels.
    EXPECT_EQ(CalculateMipMapCount3D(3, 5, 17), 5);
    // The three levels are 4x2, 2x1 and 1x1, so a side that has reached 1 stays there: 11 pixels
    // of 4 bytes, 44 in all.
    EXPECT_EQ(CalculateMipMapSize(4, 2, F::RGBA32, 3), (8 + 2 + 1) * 4);
    EXPECT_EQ(CalculateMipMapSize(4, 4, F::RGBA32, 0), 0);
    // Without a level count the chain runs down to 1x1. The 4x4, 2x2 and 1x1 levels each still
    // occupy a full 8-byte block.
    EXPECT_EQ(CalculateImageMipMapSize(8, 8, F::DXT1), 32 + 8 + 8 + 8);
}

TEST(CreateMipMapTest, TwoDimensionalLevelsAreBoxAveraged)
{
    // 4x2 Alpha8: level 1 is 2x1, level 2 is 1x1.
    Bytes chain = {10, 20, 30, 40,  //
                   50, 60, 70, 80,  //
                   0, 0, 0};
    // The chain is built in place: level 0 is read from bytes 0 to 7, level 1 goes to bytes 8 and
    // 9, and level 2 to byte 10. The buffer must therefore already have room for all levels.
    CreateMipMap(chain.data(), 4, 2, 1, F::Alpha8);
    // Pairs are averaged along the row first, then between rows: (10 + 20) >> 1 = 15 and (50 + 60)
    // >> 1 = 55 give 35. The other half gives 35 and 75, so 55.
    const int level1a = (((10 + 20) >> 1) + ((50 + 60) >> 1)) >> 1;
    const int level1b = (((30 + 40) >> 1) + ((70 + 80) >> 1)) >> 1;
    EXPECT_EQ(chain[8], level1a);
    EXPECT_EQ(chain[9], level1b);
    // The last level has just one row to read, so it is the average of two pixels: (35 + 55) >> 1
    // = 45.
    EXPECT_EQ(chain[10], (level1a + level1b) >> 1);
}

TEST(CreateMipMapTest, FourByteLevelsMatchTheChannelRule)
{
    // 6x5 RGBA32: level 1 is 3x2; the last source row repeats at the edge of
    // the odd height. Every channel is ((a + b) >> 1 + (c + d) >> 1) >> 1.
    const int w = 6, h = 5;
    // The levels are 6x5, 3x2 and 1x1, which is 37 pixels or 148 bytes.
    Bytes chain(static_cast<std::size_t>(CalculateImageMipMapSize(w, h, F::RGBA32)));
    // The values wrap at 256, which gives neighbouring pixels and channels different bytes, so a
    // mixed-up offset changes the result.
    for (int i = 0; i < w * h * 4; ++i)
        chain[i] = static_cast<std::uint8_t>(i * 53 + 7);
    // The expected values are computed from this copy, so they do not depend on what the call does
    // to the buffer.
    const Bytes level0(chain.begin(), chain.begin() + w * h * 4);
    CreateMipMap(chain.data(), w, h, 1, F::RGBA32);
    const std::uint8_t* level1 = chain.data() + w * h * 4;
    // Shrinking 5 rows to 2 samples rows 0 and 2 (weights 75/256 on the next row).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // Row position in 16.16 fixed point. One output row spans 5 / 2 = 2.5 source rows,
                // or 163840; half a step minus half a row (32768) lines up the pixel centres. For
                // y = 0 this is 49152, giving row 0 and fy 192; for y = 1 it is 212992, giving row
                // 3 and fy 64.
                const std::uint64_t yPos = 163840u / 2 - 32768 + std::uint64_t(y) * 163840u;
                const int row = static_cast<int>(yPos >> 16);
                const int fy = static_cast<int>(yPos >> 8) & 0xFF;
                auto at = [&](int px, int py) { return int(level0[(py * w + px) * 4 + c]); };
                // The width halves exactly from 6 to 3, so horizontally a plain average of two
                // pixels is enough; only the rows need the fractional weight.
                const int top = (at(2 * x, row) + at(2 * x + 1, row)) >> 1;
                const int bottom = (at(2 * x, row + 1) + at(2 * x + 1, row + 1)) >> 1;
                EXPECT_EQ(level1[(y * 3 + x) * 4 + c], (top * (256 - fy) + bottom * fy) >> 8) << x << "," << y << " channel " << c;
            }
}

// The third dimension halves like the other two, and the new level lies directly behind both
// source slices, at byte 32 here.
TEST(CreateMipMapTest, ThreeDimensionalSlicesAreAveraged)
{
    // 2x2x2 RGBA32 to 1x1x1: each slice is box-filtered, then the two
    // slices are averaged byte by byte.
    Bytes chain(2 * 2 * 2 * 4 + 4, 0);
    for (int i = 0; i < 4; ++i)
    {
        chain[i * 4] = 100;       // slice 0
        chain[16 + i * 4] = 201;  // slice 1
        chain[i * 4 + 3] = chain[16 + i * 4 + 3] = 255;
    }
    CreateMipMap(chain.data(), 2, 2, 2, F::RGBA32);
    // Red is 301 >> 1 = 150, rounded down. Alpha is 255 in both slices and has to stay 255.
    EXPECT_EQ((Bytes(chain.end() - 4, chain.end())), (Bytes{(100 + 201) >> 1, 0, 0, 255}));

    // Half slices average through float.
    std::vector<std::uint16_t> halves(2 * 2 * 2 + 1, 0);
    for (int i = 0; i < 4; ++i)
    {
        halves[i] = ConvertFloatToHalf(1.0f);
        halves[4 + i] = ConvertFloatToHalf(2.0f);
    }
    CreateMipMap(reinterpret_cast<std::uint8_t*>(halves.data()), 2, 2, 2, F::RHalf);
    // Eight level 0 values come first, so index 8 is the only pixel of level 1.
    EXPECT_EQ(ConvertHalfToFloat(halves[8]), 1.5f);
}

TEST(ImagePaddingTest, PadImageEdgesRepeatsTheLastColumnAndRow)
{
    Image image(3, 3, F::Alpha8);
    const std::uint8_t values[9] = {1, 2, 0, 3, 4, 0, 0, 0, 0};
    std::memcpy(image.GetImageData(), values, 9);
    // The 2x2 corner at the start is the valid part. The column is repeated first in effect: rows
    // become 1 2 2 and 3 4 4, and the new last row copies 3 4 4, so the far corner takes the value
    // at (1, 1).
    PadImageEdges(image, 2, 2);
    EXPECT_EQ((Bytes(image.GetImageData(), image.GetImageData() + 9)), (Bytes{1, 2, 2, 3, 4, 4, 3, 4, 4}));
}

TEST(ImagePaddingTest, CopyCompressedImageWithPaddingPlacesBlockRows)
{
    // 8x4 DXT1 (two 8-byte blocks) into 12x8 (three blocks by two rows).
    Bytes source(16);
    for (int i = 0; i < 16; ++i)
        source[i] = static_cast<std::uint8_t>(i + 1);
    Bytes destination(48, 0xEE);
    // One source row is 16 bytes and one destination row 24. The source lands at the start of the
    // first row; the third block and the whole second row must come out as zero instead of the
    // 0xEE they held.
    CopyCompressedImageWithPadding(F::DXT1, source.data(), 8, 4, destination.data(), 12, 8, true);
    Bytes expected(48, 0);
    std::memcpy(expected.data(), source.data(), 16);
    EXPECT_EQ(destination, expected);
}

// The buffers are as large as CalculateImageSize counts, as a texture's
// levels are: the bytes past them (marked) are neither read nor written.
TEST(ImagePaddingTest, CopyCompressedImageWithPaddingStaysInsideBothImages)
{
    struct Case
    {
        TextureFormat format;
        int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    };
    const Case cases[] = {
        {F::PVRTC_RGB_4BPP, 140, 128, 256, 128}, {F::PVRTC_RGBA_4BPP, 4, 4, 8, 8},
        {F::PVRTC_RGBA_2BPP, 20, 8, 32, 16},     {F::DXT5, 6, 6, 8, 8},
        {F::ETC1_RGB8, 6, 4, 8, 4},              {F::ASTC_RGB_5x5, 7, 7, 16, 16},
    };
    // A guard of 65536 bytes on each buffer also catches strays that land well past the end, such
    // as a whole extra block row.
    const std::size_t kGuard = std::size_t(1) << 16;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.format));
        const auto sourceSize = static_cast<std::size_t>(CalculateImageSize(c.sourceWidth, c.sourceHeight, c.format));
        const auto destinationSize =
            static_cast<std::size_t>(CalculateImageSize(c.destinationWidth, c.destinationHeight, c.format));
        // The guard holds 0xEE while the real source bytes run from 1 to 200. An 0xEE found in the
        // destination can therefore only have come from reading past the source.
        Bytes source(sourceSize + kGuard, 0xEE);
        for (std::size_t i = 0; i < sourceSize; ++i)
            source[i] = static_cast<std::uint8_t>(i % 200 + 1);
        Bytes destination(destinationSize + kGuard, 0xDD);
        CopyCompressedImageWithPadding(c.format, source.data(), c.sourceWidth, c.sourceHeight, destination.data(),
                                       c.destinationWidth, c.destinationHeight, true);
        EXPECT_EQ(std::count(destination.begin(), destination.begin() + destinationSize, 0xEE), 0);
        // Neither the source bytes nor the source guard contain 0xDD, so a write of copied data
        // behind the destination lowers this count.
        EXPECT_EQ(std::size_t(std::count(destination.begin() + destinationSize, destination.end(), 0xDD)), kGuard);
        // Shows that the copy took place at all; a call that did nothing would leave 0xDD here and
        // still pass the two checks above.
        EXPECT_EQ(destination[0], 1);
    }
}

TEST(ImageTest, SetDimensionsAndReformat)
{
    Image image(2, 1, F::RGBA32);
    const std::uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(image.GetImageData(), pixels, 8);
    // Going from four to three channels drops the alpha bytes 4 and 8 and packs the rest, so a row
    // shrinks from 8 to 6 bytes.
    image.ReformatImage(2, 1, F::RGB24, ImageBlitMode::Copy);
    ASSERT_EQ(image.GetFormat(), F::RGB24);
    EXPECT_EQ(image.GetRowBytes(), 6);
    EXPECT_EQ((Bytes(image.GetImageData(), image.GetImageData() + 6)), (Bytes{1, 2, 3, 5, 6, 7}));

    // A size that needs no more bytes than the current one keeps the buffer.
    std::uint8_t* buffer = image.GetImageData();
    // RGB24 at 2x1 holds 6 bytes; this needs 3 and the Alpha8 size below needs 1, so the pointer
    // must not change in either case.
    image.SetDimensions(1, 1, F::RGB24, false);
    EXPECT_EQ(image.GetImageData(), buffer);
    image.SetDimensions(1, 1, F::Alpha8, false);
    EXPECT_EQ(image.GetImageData(), buffer);
    // 16 bytes exceed what the image held, so the pointer is not compared here: the buffer may be
    // a different one.
    image.SetDimensions(2, 2, F::RGBA32, true);
    EXPECT_TRUE(image.IsValid());
    // Changing to a format that cannot be stored leaves the image without data, even though it was
    // valid before.
    image.SetDimensions(1, 1, F::R16, false);
    EXPECT_FALSE(image.IsValid());

    Image copy(image);
    EXPECT_FALSE(copy.IsValid());
}

TEST(ImageResampleTest, HighQualityModeWorkingFormats)
{
    // RGB565 into a larger RGB565 goes through RGB24: a uniform colour stays.
    Image small(2, 2, F::RGB565);
    for (int i = 0; i < 4; ++i)
        std::memcpy(small.GetImageData() + i * 2, "\x1F\xF8", 2);  // 0xF81F, magenta
    Image large(5, 5, F::RGB565);
    // 50 bytes are 25 pixels of 2 bytes. Clearing them ensures that the magenta found later was
    // written by the blit.
    std::memset(large.GetImageData(), 0, 50);
    large.BlitImage(small, ImageBlitMode::HighQuality);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(large.GetImageData()[i * 2] | (large.GetImageData()[i * 2 + 1] << 8), 0xF81F) << i;

    // RGBAHalf has no working format: nothing is written.
    Image halfSmall(2, 2, F::RGBAHalf);
    std::memset(halfSmall.GetImageData(), 0x3C, 32);
    Image halfLarge(4, 4, F::RGBAHalf);
    std::memset(halfLarge.GetImageData(), 0xEE, 128);
    halfLarge.BlitImage(halfSmall, ImageBlitMode::HighQuality);
    EXPECT_EQ((Bytes(halfLarge.GetImageData(), halfLarge.GetImageData() + 128)), Bytes(128, 0xEE));

    // The resampler refuses formats it has no layout for.
    Image rgb565(4, 4, F::RGB565);
    // The refusal is reported through the return value.
    EXPECT_FALSE(small.ResampleImage(rgb565, false));
}

TEST(ImageTest, UnpackNormalMap)
{
    Image image(1, 1, F::RGBA32);
    const std::uint8_t pixel[4] = {0, 128, 0, 255};  // y = 0.0039, x = 1
    std::memcpy(image.GetImageData(), pixel, 4);
    // x is taken from alpha and y from green, so alpha 255 ends up in red and green stays 128. x *
    // x + y * y comes to just over 1 here, the edge case for deriving z, and blue is expected to
    // be 0.
    image.UnpackNormalMap();
    EXPECT_EQ((Bytes(image.GetImageData(), image.GetImageData() + 4)), (Bytes{255, 128, 0, 255}));
}

TEST(ImageTest, ClearingFloatImagesIsRefused)
{
    Image image(1, 1, F::RGBAHalf);
    std::memset(image.GetImageData(), 0, 8);
    // The capture has to exist before the call, or the message would be missed.
    ScopedLogCapture log;
    image.ClearImage(ColorRGBA32(255, 255, 255, 255), 3);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
}

TEST(TextureDecodeValuesTest, Table)
{
    struct Case
    {
        const char* name;
        // Holds the result itself: the functions run while the table is being built, before the
        // first comparison.
        Vector4f value;
        Vector4f expected;
    };
    // The linear factors are the gamma ones raised to 2.2: 5^2.2 = 34.493244 for RGBM and 2^2.2 =
    // 4.594794 for double range. A multiplier scales the first component, as in 0.75 x 2 = 1.5 and
    // 2 x 5 = 10.
    const Case cases[] = {
        {"RGBM linear", GetTextureDecodeValues(2, 1), {34.493244f, 2.2f, 0, 0}},
        {"normal map", GetTextureDecodeValues(4, 0), {2, 0.01f, -1, 0}},
        {"double range gamma", GetTextureDecodeValues(1, 0), {2, 0.01f, 0, 0}},
        {"double range linear", GetTextureDecodeValues(7, 3), {4.594794f, 0.01f, 0, 0}},
        {"other", GetTextureDecodeValues(3, 1), {1, 0.01f, 0, 0}},
        {"multiplier plain", GetTextureDecodeValuesWithMultiplier(0, 0, 0.5f), {0.5f, 0.01f, 0, 0}},
        {"multiplier linear 1", GetTextureDecodeValuesWithMultiplier(0, 1, 1.0f), {1, 0.01f, 0, 0}},
        {"multiplier double range", GetTextureDecodeValuesWithMultiplier(1, 0, 0.75f), {1.5f, 0.01f, 0, 0}},
        {"multiplier RGBM gamma", GetTextureDecodeValuesWithMultiplier(5, 0, 2.0f), {10, 1, 0, 0}},
        {"multiplier RGBM linear", GetTextureDecodeValuesWithMultiplier(2, 1, 1.0f), {34.493244f, 2.2f, 0, 0}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.value[i], c.expected[i]) << c.name << " component " << i;
    // With the linear setting a plain multiplier goes through the sRGB curve, not a power of 2.2:
    // 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.21404.
    EXPECT_NEAR(GetTextureDecodeValuesWithMultiplier(0, 1, 0.5f).x, 0.21404114f, 1e-6f);
}
} // namespace
