/*
 * Checks the pixel functions from single pixels up to rectangles, compressed reads and bilinear
 * samples. Most tests run a table of cases through one call and compare the result with values
 * worked out by hand; the compressed test takes its expected pixels from the whole-image decoder
 * instead. Refusals are checked on two sides: the logged text, caught by a ScopedLogCapture that
 * must exist before the call, and, for writes and rectangle reads, a buffer that keeps its old
 * contents.
 */
#include "Runtime/Textures/Image/ImagePixels.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Image/Tests/EtcBlockBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
using F = TextureFormat;

// The tests match these texts literally, so a change of wording in the pixel functions has to be
// made here as well.
const char* const kWriterMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kReaderMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";

// Compares with a tolerance of a few float steps, since values such as 191/255 have no exact float
// form.
void ExpectColor(const ColorRGBAf& actual, const ColorRGBAf& expected, const std::string& label)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << label << " component " << i;
}

TEST(ImagePixelTest, FloatRoundTripsPerFormat)
{
    const ColorRGBAf in(0.5f, 0.25f, 1.0f, 0.75f);
    struct Case
    {
        F format;
        ColorRGBAf expected;
    };
    // Channels that a format does not store read back as 1. Stored ones round to the nearest step:
    // 0.75 x 255 + 0.5 = 191.75 truncates to 191, and in RGB565 0.25 x 63 + 0.5 = 16.25 gives 16
    // of 63 for green.
    const Case cases[] = {
        {F::Alpha8, {1, 1, 1, 191 / 255.0f}},
        {F::ARGB4444, {8 / 15.0f, 4 / 15.0f, 1, 11 / 15.0f}},  // 0.5 x 15 + 0.5 truncated = 8
        {F::RGBA4444, {8 / 15.0f, 4 / 15.0f, 1, 11 / 15.0f}},
        {F::RGB24, {128 / 255.0f, 64 / 255.0f, 1, 1}},
        {F::RGBA32, {128 / 255.0f, 64 / 255.0f, 1, 191 / 255.0f}},
        {F::ARGB32, {128 / 255.0f, 64 / 255.0f, 1, 191 / 255.0f}},
        {F::BGR24, {128 / 255.0f, 64 / 255.0f, 1, 1}},
        {F::BGRA32, {128 / 255.0f, 64 / 255.0f, 1, 191 / 255.0f}},
        {F::RGB565, {16 / 31.0f, 16 / 63.0f, 1, 1}},
        {F::ARGBFloat, in},
        {F::RGBAFloat, in},
        {F::RGBFloat, {0.5f, 0.25f, 1, 1}},
        {F::RGFloat, {0.5f, 0.25f, 1, 1}},
        {F::RFloat, {0.5f, 1, 1, 1}},
        {F::RGBAHalf, in},
        {F::RGHalf, {0.5f, 0.25f, 1, 1}},
        {F::RHalf, {0.5f, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        // 16 bytes hold the widest format here, four 32-bit floats.
        std::uint8_t pixel[16] = {};
        SetImagePixel(pixel, in, c.format);
        ColorRGBAf out;
        ASSERT_TRUE(GetImagePixel(pixel, c.format, out)) << ToInt(c.format);
        ExpectColor(out, c.expected, "format " + std::to_string(ToInt(c.format)));
    }
}

TEST(ImagePixelTest, EightBitReadsAndWrites)
{
    struct Case
    {
        const char* name;
        F format;
        ColorRGBA32 written;
        ColorRGBA32 read;
    };
    // ARGB4444 keeps the high nibble and repeats it, so 0x12 becomes 0x11. In RGB565 green 0x80
    // keeps six bits, 32, and reads as (32 << 2) | (32 >> 4) = 0x82.
    const Case cases[] = {
        {"Alpha8", F::Alpha8, {1, 2, 3, 200}, {255, 255, 255, 200}},
        {"ARGB4444 nibbles", F::ARGB4444, {0x12, 0x34, 0x56, 0x78}, {0x11, 0x33, 0x55, 0x77}},
        {"RGB565 replicates", F::RGB565, {0xFF, 0x80, 0x08, 0}, {0xFF, 0x82, 0x08, 255}},
        {"ABGR32", F::ABGR32, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {"RGBAHalf", F::RGBAHalf, {0, 51, 255, 128}, {0, 51, 255, 128}},
        {"RGBAFloat", F::RGBAFloat, {7, 8, 9, 10}, {7, 8, 9, 10}},
    };
    for (const Case& c : cases)
    {
        std::uint8_t pixel[16] = {};
        SetImagePixel32(pixel, c.written, c.format);
        ColorRGBA32 out;
        // ABGR32 can be written but not read, so the stored bytes are checked directly and the
        // read must be refused; the zeros in its read column are never compared.
        if (c.format == F::ABGR32)
        {
            EXPECT_EQ((std::vector<std::uint8_t>(pixel, pixel + 4)), (std::vector<std::uint8_t>{4, 3, 2, 1}));
            ScopedLogCapture log;
            EXPECT_FALSE(GetImagePixel32(pixel, c.format, out));
            EXPECT_TRUE(log.Contains(kReaderMessage));
            continue;
        }
        ASSERT_TRUE(GetImagePixel32(pixel, c.format, out)) << c.name;
        EXPECT_EQ(out, c.read) << c.name;
    }
    ScopedLogCapture log;
    std::uint8_t pixel[16] = {1, 2, 3};
    // ARGBFloat works with the float writer but not with this 8-bit one. The first byte must
    // survive the refusal.
    SetImagePixel32(pixel, ColorRGBA32(9, 9, 9, 9), F::ARGBFloat);
    EXPECT_TRUE(log.Contains(kWriterMessage));
    EXPECT_EQ(pixel[0], 1);
}

TEST(ImagePixelTest, WrapAndClamp)
{
    struct Case
    {
        int coordinate, size, repeat, clamp;
    };
    // The remainder operator alone would give -1 for -9 of 4; repeating has to give 3. A size of 0
    // must yield 0 in both modes instead of dividing by zero.
    const Case cases[] = {{5, 4, 1, 3}, {-1, 4, 3, 0}, {-9, 4, 3, 0}, {2, 4, 2, 2}, {3, 0, 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(RepeatCoordinate(c.coordinate, c.size), c.repeat) << c.coordinate << " of " << c.size;
        EXPECT_EQ(ClampCoordinate(c.coordinate, c.size), c.clamp) << c.coordinate << " of " << c.size;
    }
    Image image(2, 2, F::RGBA32);
    std::memset(image.GetImageData(), 0, 16);
    SetImagePixelAt(image, -1, 2, false, ColorRGBAf(1, 0, 0, 1));  // repeats to (1, 0)
    // Writing in one mode and reading in the other meets at the same texel only if both map their
    // coordinates correctly.
    const ColorRGBAf read = GetImagePixelAt(image.GetImageData(), 16, 2, 2, F::RGBA32, true, 7, -3);  // clamps to (1, 0)
    ExpectColor(read, ColorRGBAf(1, 0, 0, 1), "wrapped write, clamped read");
}

TEST(ImagePixelsTest, RectangleWriteRefusals)
{
    std::vector<std::uint8_t> data(4 * 4 * 4, 0);
    // 16 colours cover the largest rectangle in the table, so even a wrongly accepted case would
    // not read past the array.
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(1, 1, 1, 1));
    struct Case
    {
        const char* name;
        F format;
        int x, y, w, h;
        std::int64_t count;
        const char* message;
    };
    // In the 32-bit case x + width overflows to a negative number, which would pass a plain
    // comparison with the image width. BGRA32 is refused here although SetImagePixel accepts it:
    // rectangle writes support fewer formats.
    const Case cases[] = {
        {"compressed", F::ETC2_RGB8, 0, 0, 1, 1, 1, kWriterMessage},
        {"zero width", F::RGBA32, 0, 0, 0, 1, 1, "Width and height must be positive"},
        {"array one short", F::RGBA32, 0, 0, 2, 2, 3, "Array size must be at least width*height"},
        {"out of bounds", F::RGBA32, 3, 0, 2, 1, 2, "Texture rectangle is out of bounds"},
        {"far edge wraps in 32 bits", F::RGBA32, 0x7FFFFFFF, 0, 2, 1, 2, "Texture rectangle is out of bounds"},
        {"format without a writer", F::BGRA32, 0, 0, 1, 1, 1, kWriterMessage},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, c.count, colors.data())) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
    }
    // Checked once after the loop, so it covers all the refused writes together.
    EXPECT_EQ(data, std::vector<std::uint8_t>(64, 0));
}

TEST(ImagePixelsTest, RectangleWritesAndReadsFromTheBottomRow)
{
    // 3x2 rectangle at (1, 1) of a 4x4 RGBAFloat image.
    std::vector<std::uint8_t> data(4 * 4 * 16, 0);
    std::vector<ColorRGBAf> colors;
    for (int i = 0; i < 6; ++i)
        colors.emplace_back(i * 0.1f, 0, 0, 1);
    ASSERT_TRUE(SetImagePixels(data.data(), 4, 4, F::RGBAFloat, 1, 1, 3, 2, 6, colors.data()));
    ColorRGBAf pixel;
    // Colour 5 is column 2, row 1 of the rectangle, so it belongs at (1 + 2, 1 + 1) = (3, 2) of
    // the image, and its red is 5 x 0.1 = 0.5.
    ASSERT_TRUE(GetImagePixel(&data[(2 * 4 + 3) * 16], F::RGBAFloat, pixel));
    EXPECT_FLOAT_EQ(pixel.r, 0.5f);
    std::vector<ColorRGBAf> back(6);
    ASSERT_TRUE(GetImagePixels(data.data(), data.size(), 4, 4, F::RGBAFloat, 1, 1, 3, 2, back.data()));
    // Exact equality is right here because RGBAFloat stores the floats without conversion.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back[i], colors[i]) << i;
    std::vector<ColorRGBA32> back32(6);
    ASSERT_TRUE(GetImagePixels32(data.data(), data.size(), 4, 4, F::RGBAFloat, 1, 1, 3, 2, back32.data()));
    // 0.5 x 255 = 127.5 rounds up to 128.
    EXPECT_EQ(back32[5], ColorRGBA32(128, 0, 0, 255));
}

TEST(ImagePixelsTest, RectangleReadMessages)
{
    std::vector<std::uint8_t> data(4 * 4 * 4, 0);
    struct Case
    {
        const char* name;
        F format;
        int x, y, w, h;
        const char* message;
    };
    // The bounds messages carry the numbers of the failing check, so each row also pins which
    // check reported. RGBA4444 has a single-pixel reader but no rectangle reader, and PVRTC is
    // refused for a 2x2 part of the 4x4 image.
    const Case cases[] = {
        // The last failing check is the one reported.
        {"y check wins over x", F::RGBA32, -1, 5, 1, 1, "Texture rectangle is out of bounds (5 + 1 > 4)"},
        {"x alone", F::RGBA32, -2, 0, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {"right edge", F::RGBA32, 3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {"negative y", F::RGBA32, 0, -3, 1, 1, "Texture rectangle is out of bounds (-3 < 0)"},
        {"zero height", F::RGBA32, 0, 0, 1, 0, "Width and height must be positive"},
        {"format without a reader", F::RGBA4444, 0, 0, 1, 1, kReaderMessage},
        {"ASTC", F::ASTC_RGBA_4x4, 0, 0, 1, 1, kReaderMessage},
        {"PVRTC part", F::PVRTC_RGBA_4BPP, 0, 0, 2, 2, kReaderMessage},
    };
    for (const Case& c : cases)
    {
        // The value 9 lies outside the normal colour range, so any write to the output would be
        // noticed.
        std::vector<ColorRGBAf> colors(4, ColorRGBAf(9, 9, 9, 9));
        ScopedLogCapture log;
        EXPECT_FALSE(GetImagePixels(data.data(), data.size(), 4, 4, c.format, c.x, c.y, c.w, c.h, colors.data())) << c.name;
        // Exactly one message is allowed, even for the first case, where both x and y are out of
        // bounds.
        ASSERT_EQ(log.GetMessages().size(), 1u) << c.name;
        EXPECT_EQ(log.GetMessages()[0], c.message) << c.name;
        EXPECT_EQ(colors[0], ColorRGBAf(9, 9, 9, 9)) << c.name;
    }
}

TEST(ImagePixelsTest, CompressedReadsDecodeTheirBlocks)
{
    std::mt19937_64 random(5);
    std::vector<std::uint8_t> data;
    // An 8x8 ETC2 RGB image is four blocks of 8 bytes.
    for (int i = 0; i < 4; ++i)
        EtcTest::AppendBigEndian(data, random());
    std::vector<std::uint8_t> decoded(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(F::ETC2_RGB8, 8, 8, data.data(), data.size(), 8, 8, decoded.data()));
    auto expectedAt = [&](int x, int y) {
        const std::uint8_t* p = &decoded[(y * 8 + x) * 4];
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    };
    // The rectangle covers x 3 to 5 and y 2 to 3, so it crosses the block border at x = 4 and
    // needs pixels from two blocks.
    std::vector<ColorRGBA32> rect(6);
    ASSERT_TRUE(GetImagePixels32(data.data(), data.size(), 8, 8, F::ETC2_RGB8, 3, 2, 3, 2, rect.data()));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rect[i], expectedAt(3 + i % 3, 2 + i / 3)) << i;
    const ColorRGBAf single = GetImagePixelAt(data.data(), data.size(), 8, 8, F::ETC2_RGB8, false, 13, 6);  // repeats to (5, 6)
    // The float result is turned back into bytes, since the decoder's output is 8-bit.
    EXPECT_EQ(ConvertToColorRGBA32(single), expectedAt(5, 6));

    ScopedLogCapture log;
    // The single-pixel read has no success flag; an unsupported format gives opaque white and the
    // logged message.
    const ColorRGBAf white = GetImagePixelAt(data.data(), data.size(), 8, 8, F::DXT1, false, 0, 0);
    EXPECT_EQ(white, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(log.Contains(kReaderMessage));
}

// Texel x sits at u = x / width, with no half-texel shift: u = 0 is pure red, and u = 0.25 of
// width 2 is x = 0.5, an equal mix of red and blue.
TEST(ImagePixelBilinearTest, SamplesAndEdges)
{
    // 2x1 RGBA32: red then blue.
    const std::uint8_t data[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    ExpectColor(GetImagePixelBilinear(data, 8, 2, 1, F::RGBA32, true, 0, 0), ColorRGBAf(1, 0, 0, 1), "texel (0, 0)");
    ExpectColor(GetImagePixelBilinear(data, 8, 2, 1, F::RGBA32, true, 0.25f, 0), ColorRGBAf(0.5f, 0, 0.5f, 1), "halfway");
    // Slightly negative u: repeat brings in the last column, clamp the first twice.
    const ColorRGBAf repeat = GetImagePixelBilinear(data, 8, 2, 1, F::RGBA32, false, -0.125f, 0);
    // Columns -1 and 0 both clamp to column 0, so the blend weights do not matter and the result
    // is pure red.
    const ColorRGBAf clamp = GetImagePixelBilinear(data, 8, 2, 1, F::RGBA32, true, -0.125f, 0);
    EXPECT_FLOAT_EQ(repeat.b, 0.25f);  // x = -0.25: a quarter of column -1, which is column 1
    ExpectColor(clamp, ColorRGBAf(1, 0, 0, 1), "clamped");

    ScopedLogCapture log;
    // The format has no reader, so the sample is white whatever the data holds.
    ExpectColor(GetImagePixelBilinear(data, 8, 4, 4, F::ATC_RGB, true, 0.5f, 0.5f), ColorRGBAf(1, 1, 1, 1), "no decoder");
    EXPECT_TRUE(log.Contains(kReaderMessage));
}
} // namespace
