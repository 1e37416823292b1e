/*
 * Checks the blitter on tiny images whose expected bytes are worked out by hand, covering copying,
 * scaling, format conversion, clipping, clearing and flipping. Most tests walk a table of cases:
 * bytes are wrapped in a view, one operation runs, and the same vector is compared afterwards. The
 * half conversions are checked more widely, against the processor's own instruction in one
 * direction and against a double-precision model in the other. Some destinations start as 0xEE, so
 * that pixels left unwritten show up.
 */
#include "Runtime/RenderLoops/Image/ImageBlitter.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Textures/Image/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cpuid.h>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Rows are packed without padding. The view points into the vector, which must outlive it and must
// not be resized while the view is in use.
ImageReference View(Bytes& bytes, int width, int height, TextureFormat format)
{
    return ImageReference(width, height, width * GetBytesFromTextureFormat(format), format, bytes.data());
}

// Lays the values out in the machine's byte order, so a half 0x3C00 becomes the bytes 0x00, 0x3C
// on a little-endian processor.
template <typename T>
std::vector<std::uint8_t> AsBytes(std::initializer_list<T> values)
{
    std::vector<std::uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

float FloatAt(const Bytes& bytes, int index)
{
    // The index counts floats, not bytes. The copy avoids reading the byte buffer through a float
    // pointer.
    float v;
    std::memcpy(&v, &bytes[index * 4], 4);
    return v;
}

TEST(ImageBlitTest, CopiesAndBilinearRowsOfOneFormat)
{
    struct Case
    {
        const char* name;
        int filter;
        Bytes source;
        int sourceWidth;
        int destinationWidth;
        Bytes expected;
    };
    // The blend weights are the top 8 bits of the position's fraction. For 2 to 4 the positions
    // 21845, 43690 and 65535 give 85, 170 and 255, so the last pixel is 51265 >> 8 = 200 and not
    // quite 201. Nearest shrinking from 4 to 2 takes pixels 1 and 3.
    const Case cases[] = {
        // Filter 0 with different sizes copies the overlapping left part.
        {"filter 0 narrower", 0, {1, 2, 3, 4}, 4, 2, {1, 2}},
        {"filter 2 same size", 2, {9, 8, 7}, 3, 3, {9, 8, 7}},
        // Enlarging 2 to 3 steps by 32768: the middle pixel is the 128/256 blend.
        {"bilinear 2 to 3", 2, {10, 201}, 2, 3, {10, (10 * 128 + 201 * 128) >> 8, 201}},
        // Enlarging 2 to 4 steps by 21845: the last pixel is (p0 + 255 p1) / 256.
        {"bilinear 2 to 4", 2, {10, 201}, 2, 4, {10, (10 * 171 + 201 * 85) >> 8, (10 * 86 + 201 * 170) >> 8, (10 + 255 * 201) >> 8}},
        // Shrinking 4 to 2 samples at 0.5 and 2.5.
        {"bilinear 4 to 2", 2, {0, 100, 200, 40}, 4, 2, {50, 120}},
        {"nearest 4 to 2", 1, {0, 100, 200, 40}, 4, 2, {100, 40}},
        {"nearest 2 to 4", 1, {7, 9}, 2, 4, {7, 7, 9, 9}},
    };
    for (const Case& c : cases)
    {
        Bytes source = c.source;
        Bytes destination(c.destinationWidth, 0xEE);
        ImageReference destinationView = View(destination, c.destinationWidth, 1, TextureFormat::Alpha8);
        BlitImage(View(source, c.sourceWidth, 1, TextureFormat::Alpha8), destinationView, c.filter);
        if (c.filter == 0 && c.destinationWidth < c.sourceWidth)
            destination.resize(c.expected.size());
        EXPECT_EQ(destination, c.expected) << c.name;
    }
}

TEST(ImageBlitTest, ConvertsThroughTheArgbRule)
{
    struct Case
    {
        const char* name;
        TextureFormat from;
        Bytes source;
        TextureFormat to;
        Bytes expected;
    };
    // Multi-byte pixels are little-endian: RGBA4444 {0x4F, 0x2A} is 0x2A4F, whose digits 2, A, 4
    // widen to 0x22, 0xAA, 0x44 by repetition. In the other direction 0x12, 0x34, 0x56 keep 1, 3,
    // 5, and the missing alpha becomes F, giving 0xF135.
    const Case cases[] = {
        {"ARGB32 to RGB24", TextureFormat::ARGB32, {0xFF, 0x10, 0x20, 0x30}, TextureFormat::RGB24, {0x10, 0x20, 0x30}},
        // Grey = 4 + 18 + 5 from the truncated luminance table.
        {"ARGB32 to grey", TextureFormat::ARGB32, {0xFF, 0x10, 0x20, 0x30}, TextureFormat::Grey8, {27}},
        {"RGB565 white", TextureFormat::RGB565, {0xFF, 0xFF}, TextureFormat::ARGB32, {255, 255, 255, 255}},
        {"Alpha8 to RGB24 is black", TextureFormat::Alpha8, {0x80}, TextureFormat::RGB24, {0, 0, 0}},
        {"RGBA4444 to BGR24 via ARGB32", TextureFormat::RGBA4444, {0x4F, 0x2A}, TextureFormat::BGR24, {0x44, 0xAA, 0x22}},
        {"RGB24 to ARGB4444 keeps the top bits", TextureFormat::RGB24, {0x12, 0x34, 0x56}, TextureFormat::ARGB4444, {0x35, 0xF1}},
        {"BGRA32 to ABGR32", TextureFormat::BGRA32, {1, 2, 3, 4}, TextureFormat::ABGR32, {4, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        Bytes source = c.source;
        Bytes destination(c.expected.size(), 0xEE);
        ImageReference view(1, 1, static_cast<int>(destination.size()), c.to, destination.data());
        // The grey format is only a blitter format: views hold it through a
        // storable stand-in of one byte.
        ImageReference destinationView = c.to == TextureFormat::Grey8 ? ImageReference(1, 1, 1, TextureFormat::Alpha8, destination.data()) : view;
        if (c.to == TextureFormat::Grey8)
        {
            RowConversion conversion;
            ASSERT_TRUE(MakeRowConversion(conversion, c.from, c.to)) << c.name;
            // One output pixel from one input pixel: no second row, and zero start, step and
            // fraction, because a plain conversion does not scale.
            const RowJob job = {destination.data(), source.data(), nullptr, 1, 0, 0, 0, 1};
            RunRowConversion(conversion, job);
        }
        else
            BlitImage(ImageReference(1, 1, static_cast<int>(source.size()), c.from, source.data()), destinationView, 0);
        EXPECT_EQ(destination, c.expected) << c.name;
    }
}

TEST(ImageBlitTest, ScalingWithConversionEqualsConvertingFirst)
{
    // RGB565 source, ARGB32 destination: source rows are converted into the
    // working format once each, whatever order the scaler asks them in.
    Bytes source(5 * 7 * 2);
    // The factor 37 is odd, so the 70 bytes are all different and a wrong row or column changes
    // the result.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const ImageReference sourceView = View(source, 5, 7, TextureFormat::RGB565);
    for (int filter : {1, 2})
        for (int size : {3, 11})
        {
            Bytes direct(size * size * 4), viaConverted(size * size * 4), converted(5 * 7 * 4);
            ImageReference directView = View(direct, size, size, TextureFormat::ARGB32);
            BlitImage(sourceView, directView, filter);
            ImageReference convertedView = View(converted, 5, 7, TextureFormat::ARGB32);
            // Filter 0 at equal size converts without scaling; the next blit then scales within
            // ARGB32 alone.
            BlitImage(sourceView, convertedView, 0);
            ImageReference expectedView = View(viaConverted, size, size, TextureFormat::ARGB32);
            BlitImage(convertedView, expectedView, filter);
            if (filter == 1 && size < 5)
                continue;  // nearest shrinking works in the source format
            EXPECT_EQ(direct, viaConverted) << "filter " << filter << " size " << size;
        }
}

TEST(ImageBlitTest, BlitAtClipsTheSourceAtTheEdges)
{
    Bytes source = {1, 2, 3, 4, 5};
    Bytes destination(4, 0);
    ImageReference destinationView = View(destination, 4, 1, TextureFormat::Alpha8);
    // With x = -2 the source pixels 1 and 2 fall off the left edge, and 3, 4, 5 land at the start.
    // The fourth destination pixel keeps its 0.
    BlitImageAt(View(source, 5, 1, TextureFormat::Alpha8), destinationView, -2, 0);
    EXPECT_EQ(destination, (Bytes{3, 4, 5, 0}));
    // The destination carries over from the call before. At x = 3 only the first source pixel
    // fits, so just the last byte changes.
    BlitImageAt(View(source, 5, 1, TextureFormat::Alpha8), destinationView, 3, 0);
    EXPECT_EQ(destination, (Bytes{3, 4, 5, 1}));
    // Row 1 lies outside a destination of one row, so nothing may be written.
    BlitImageAt(View(source, 5, 1, TextureFormat::Alpha8), destinationView, 0, 1);
    EXPECT_EQ(destination, (Bytes{3, 4, 5, 1}));
}

TEST(FloatBlitTest, ConversionsBetweenFloatFormats)
{
    struct Case
    {
        const char* name;
        TextureFormat from;
        Bytes source;
        TextureFormat to;
        std::vector<float> expected;
    };
    // ARGBFloat starts with alpha, so the 9 is skipped and red is 0.5. The half 0x3E00 has
    // exponent 15 and mantissa 0x200 of 0x400, which is 1.5.
    const Case cases[] = {
        {"RFloat to RGBAFloat", TextureFormat::RFloat, AsBytes<float>({0.25f}), TextureFormat::RGBAFloat, {0.25f, 1, 1, 1}},
        {"ARGBFloat to RGFloat", TextureFormat::ARGBFloat, AsBytes<float>({9, 0.5f, 0.75f, 2}), TextureFormat::RGFloat, {0.5f, 0.75f}},
        {"ARGB32 to RGBAFloat", TextureFormat::ARGB32, {0x80, 0xFF, 0x00, 0x40}, TextureFormat::RGBAFloat,
         {1.0f, 0.0f, 64 * 0.003921569f, 128 * 0.003921569f}},
        {"RHalf to RGBAFloat", TextureFormat::RHalf, AsBytes<std::uint16_t>({0x3E00}), TextureFormat::RGBAFloat, {1.5f, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        Bytes source = c.source;
        Bytes destination(c.expected.size() * 4);
        ImageReference destinationView(1, 1, static_cast<int>(destination.size()), c.to, destination.data());
        BlitImage(ImageReference(1, 1, static_cast<int>(source.size()), c.from, source.data()), destinationView, 0);
        // Exact comparison works because the expected values are either representable or the same
        // product the converter computes.
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(FloatAt(destination, static_cast<int>(i)), c.expected[i]) << c.name << " component " << i;
    }
    // Justifies the literal 1.0f expected for byte 255 in the ARGB32 case.
    EXPECT_EQ(FloatAt(AsBytes<float>({1.0f}), 0), 255 * 0.003921569f) << "255 x (1/255) rounds to exactly 1";
}

TEST(FloatBlitTest, FloatToArgb32)
{
    struct Case
    {
        const char* name;
        TextureFormat from;
        Bytes source;
        Bytes expected;  // A, R, G, B
    };
    // For (0.5, -3, 7, 0) red is 127.5 + 0.5 = 128, green is clamped to 0, blue to 255, and alpha
    // 0 comes first in memory.
    const Case cases[] = {
        {"half one", TextureFormat::RGBAHalf, AsBytes<std::uint16_t>({0x3C00, 0x3C00, 0x3C00, 0x3C00}), {255, 255, 255, 255}},
        {"float half, negative, above one", TextureFormat::RGBAFloat, AsBytes<float>({0.5f, -3.0f, 7.0f, 0.0f}), {0, 128, 0, 255}},
        {"missing channels are 255", TextureFormat::RFloat, AsBytes<float>({0.0f}), {255, 0, 255, 255}},
        {"NaN is 0", TextureFormat::RFloat, AsBytes<float>({std::numeric_limits<float>::quiet_NaN()}), {255, 0, 255, 255}},
    };
    for (const Case& c : cases)
    {
        Bytes source = c.source;
        Bytes destination(4);
        ImageReference destinationView(1, 1, 4, TextureFormat::ARGB32, destination.data());
        BlitImage(ImageReference(1, 1, static_cast<int>(source.size()), c.from, source.data()), destinationView, 0);
        EXPECT_EQ(destination, c.expected) << c.name;
    }
}

TEST(FloatBlitTest, FloatToHalfRoundsAndCarries)
{
    struct Case
    {
        const char* name;
        std::uint32_t bits;
        std::uint16_t expected;
    };
    // 65504 is the largest finite half, and 65520 lies midway to 65536, so half up makes it
    // infinity. 2^-25 is half of the smallest half and rounds up to it, while 2^-26 vanishes
    // together with its sign.
    const Case cases[] = {
        {"1.5", 0x3FC00000, 0x3E00},
        {"65504", 0x477FE000, 0x7BFF},
        {"65520 rounds to infinity", 0x477FF000, 0x7C00},
        {"minus zero", 0x80000000, 0x0000},
        {"2^-24", 0x33800000, 0x0001},
        {"2^-25 rounds up", 0x33000000, 0x0001},
        {"2^-26", 0x32800000, 0x0000},
        {"minus 2^-26", 0xB2800000, 0x0000},
        {"1 + half an ulp rounds up", 0x3F801000, 0x3C01},
        {"infinity", 0x7F800000, 0x7C00},
        {"NaN with low mantissa bits only stays NaN", 0x7F800001, 0x7E00},
        {"negative NaN with low mantissa bits only", 0xFF800001, 0xFE00},
        {"NaN", 0x7FC00000, 0x7E00},
    };
    for (const Case& c : cases)
    {
        float value;
        // Built from bits because the NaN payloads and the exact ties matter, which decimal
        // literals would not make visible.
        std::memcpy(&value, &c.bits, 4);
        EXPECT_EQ(FloatToHalf(value), c.expected) << c.name;
    }
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(HalfToFloat(0xFC00)));
}

// The attribute enables the F16C instruction for this function alone, so the rest of the tests
// need no special compiler flag. Call it only after the processor check below.
__attribute__((target("f16c"))) float HardwareHalfToFloat(std::uint16_t half) { return _cvtsh_ss(half); }

TEST(FloatBlitTest, HalfToFloatMatchesTheHardwareConversion)
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // CPUID leaf 1 reports F16C in ecx. Without this check an older processor would stop on an
    // illegal instruction.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_F16C) == 0)
        GTEST_SKIP() << "no half conversion instructions";
    for (std::uint32_t h = 0; h < 65536; ++h)
    {
        // The hardware quiets signalling NaNs; the table keeps their payload.
        const bool signallingNaN = (h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0 && (h & 0x200) == 0;
        if (signallingNaN)
            continue;
        const float expected = HardwareHalfToFloat(static_cast<std::uint16_t>(h));
        const float actual = HalfToFloat(static_cast<std::uint16_t>(h));
        // Bits are compared because a NaN never equals itself, and because +0 and -0 would compare
        // equal as floats.
        std::uint32_t a, b;
        std::memcpy(&a, &expected, 4);
        std::memcpy(&b, &actual, 4);
        ASSERT_EQ(a, b) << std::hex << h;
    }
}

// Exact rounding half up on the magnitude, in double precision.
std::uint16_t RoundHalfUpModel(std::uint32_t bits)
{
    // Takes finite floats only. It shares no step with FloatToHalf: the rounding is a floor(x +
    // 0.5) on exact doubles instead of bit arithmetic.
    float value;
    std::memcpy(&value, &bits, 4);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
    const double a = std::fabs(static_cast<double>(value));
    std::uint32_t magnitude;
    // From the midpoint between 65504 and 65536 upwards the result is infinity.
    if (a >= 65520.0)
        magnitude = 0x7C00;
    else if (a < std::ldexp(1.0, -14))
        magnitude = static_cast<std::uint32_t>(std::floor(std::ldexp(a, 24) + 0.5));
    else
    {
        int exponent;
        std::frexp(a, &exponent); // a = f 2^exponent, f in [0.5, 1)
        // frexp yields a fraction in [0.5, 1), while the half format counts from [1, 2), so the
        // exponent is one lower.
        --exponent;
        // The 11-bit significand, leading 1 included. For 1.5 the exponent is 0 and q = 1536, so
        // the result is (15 << 10) | 512 = 0x3E00.
        std::uint32_t q = static_cast<std::uint32_t>(std::floor(std::ldexp(a, 10 - exponent) + 0.5));
        // Rounding up from just below a power of two gives 2048, which is 1024 at the next
        // exponent.
        if (q == 2048)
        {
            q = 1024;
            ++exponent;
        }
        magnitude = exponent + 15 >= 31 ? 0x7C00 : ((exponent + 15) << 10) | (q - 1024);
    }
    // A result of zero loses its sign, as it does in FloatToHalf.
    return magnitude == 0 ? 0 : static_cast<std::uint16_t>(sign | magnitude);
}

TEST(FloatBlitTest, FloatToHalfRoundsHalfUpAtEveryExponent)
{
    // Chosen around the places where rounding changes: 0x1000 is the tie, 0x7FEFFF the last
    // mantissa that does not carry into the exponent, and 0x7FF000 the first that does.
    const std::uint32_t mantissas[] = {0, 1, 0xFFF, 0x1000, 0x1001, 0x1FFF, 0x2000, 0x3000,
                                       0x7FEFFF, 0x7FF000, 0x7FFFFF};
    // Stops at 254, since 255 holds infinity and NaN, which the model does not handle. The named
    // cases above cover those.
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent)
        for (std::uint32_t mantissa : mantissas)
            for (std::uint32_t sign : {0u, 0x80000000u})
            {
                const std::uint32_t bits = sign | (exponent << 23) | mantissa;
                float value;
                std::memcpy(&value, &bits, 4);
                ASSERT_EQ(FloatToHalf(value), RoundHalfUpModel(bits)) << std::hex << bits;
            }
}

TEST(FloatBlitTest, ScalingHalfImages)
{
    // Different float formats cannot be scaled into each other.
    Bytes half = AsBytes<std::uint16_t>({0x3C00, 0x3800, 0x0000, 0x3C00, 0x0000, 0x0000, 0x0000, 0x3C00});
    Bytes floats(4 * 4 * 4, 0xEE);
    {
        ScopedLogCapture log;
        // The height differs from the source on purpose: with equal sizes the blit would just
        // convert and log nothing.
        ImageReference floatView = View(floats, 2, 2, TextureFormat::RGBAFloat);
        BlitImage(View(half, 2, 1, TextureFormat::RGBAHalf), floatView, 2);
        EXPECT_TRUE(log.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
    }
    EXPECT_EQ(floats, Bytes(4 * 4 * 4, 0xEE));

    // Into ARGB32 through a temporary half image: (1, 0.5, 0, 1) and
    // (0, 0, 0, 1) at the ends, their blend between.
    Bytes argb(3 * 4);
    ImageReference argbView = View(argb, 3, 1, TextureFormat::ARGB32);
    // Filter 1 blends here too, unlike on integer formats, where it takes the nearest pixel. The
    // middle sample lies at 0.5, so red is 0.5 and green 0.25: 127.5 + 0.5 gives 128, and 63.75 +
    // 0.5 is cut to 64.
    BlitImage(View(half, 2, 1, TextureFormat::RGBAHalf), argbView, 1);
    EXPECT_EQ(argb, (Bytes{255, 255, 128, 0, 255, 128, 64, 0, 255, 0, 0, 0}));
}

TEST(ImageClearTest, WritesTheMaskedChannels)
{
    struct Case
    {
        const char* name;
        TextureFormat format;
        ColorRGBA32 color;
        int flags;
        Bytes before;
        Bytes expected;
    };
    // RGB565 has no alpha bits, so flag 2 alone changes nothing. In ARGB4444 the colour 0x12,
    // 0x34, 0x56 with alpha 0x78 keeps its top digits and forms 0x7135, stored low byte first.
    const Case cases[] = {
        {"RGB565 colour", TextureFormat::RGB565, {255, 0, 0, 9}, 1, {0x34, 0x12}, {0x00, 0xF8}},
        {"RGB565 alpha only", TextureFormat::RGB565, {255, 0, 0, 9}, 2, {0x34, 0x12}, {0x34, 0x12}},
        {"ARGB32 alpha only", TextureFormat::ARGB32, {1, 2, 3, 4}, 2, {9, 8, 7, 6}, {4, 8, 7, 6}},
        {"ARGB4444 both", TextureFormat::ARGB4444, {0x12, 0x34, 0x56, 0x78}, 3, {0, 0}, {0x35, 0x71}},
        {"RGB24 neither", TextureFormat::RGB24, {1, 2, 3, 4}, 0, {7, 7, 7}, {7, 7, 7}},
    };
    for (const Case& c : cases)
    {
        Bytes pixels = c.before;
        ImageReference view(1, 1, static_cast<int>(pixels.size()), c.format, pixels.data());
        ClearImagePixels(view, c.color, c.flags);
        EXPECT_EQ(pixels, c.expected) << c.name;
    }
    Bytes floats(16, 0);
    ImageReference floatView(1, 1, 16, TextureFormat::RGBAFloat, floats.data());
    ScopedLogCapture log;
    // Both flags are set, so the unchanged bytes show that the format check stopped the clear, not
    // an empty mask.
    ClearImagePixels(floatView, ColorRGBA32(1, 2, 3, 4), 3);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
    EXPECT_EQ(floats, Bytes(16, 0));
}

TEST(ImageFlipTest, ReversesRows)
{
    Bytes one = {1, 2};
    ImageReference oneView = View(one, 2, 1, TextureFormat::Alpha8);
    FlipImageVertically(oneView);
    EXPECT_EQ(one, (Bytes{1, 2}));

    // With an odd number of rows the middle one must stay in place.
    Bytes three = {1, 1, 2, 2, 3, 3};
    ImageReference threeView = View(three, 1, 3, TextureFormat::RGB565);
    FlipImageVertically(threeView);
    EXPECT_EQ(three, (Bytes{3, 3, 2, 2, 1, 1}));

    // RGBFloat: 12-byte pixels swapped as 4-byte units.
    Bytes floats = AsBytes<float>({1, 2, 3, 4, 5, 6});
    ImageReference floatView = View(floats, 1, 2, TextureFormat::RGBFloat);
    FlipImageVertically(floatView);
    EXPECT_EQ(floats, AsBytes<float>({4, 5, 6, 1, 2, 3}));
}
} // namespace
