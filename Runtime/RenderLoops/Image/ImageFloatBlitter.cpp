// The float and half half of the blitter: conversions among the eight float
// and half formats, to and from ARGB32, and their bilinear scaling.

#include "Runtime/RenderLoops/Image/ImageBlitter.h"
#include "Runtime/RenderLoops/Image/ImageBlitterInternal.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
using F = TextureFormat;

// Indexed by the 16-bit pattern of a half. ReadComponent uses it without a check, so
// InitHalfTables must have run before a row function does.
float s_HalfToFloat[65536];
// Indexed by the sign and exponent of a float, that is its bits >> 23. An entry of 0 means the
// table has no answer and FloatToHalfSlow must decide.
std::uint16_t s_FloatToHalf[512];
std::once_flag s_HalfTablesOnce;

void BuildHalfTables()
{
    for (std::uint32_t h = 0; h < 65536; ++h)
        s_HalfToFloat[h] = ConvertHalfToFloat(static_cast<std::uint16_t>(h));
    for (std::uint32_t i = 0; i < 512; ++i)
    {
        const std::uint32_t exponent = i & 0xFF;
        std::uint16_t entry = 0;
        // These exponents give normal halves with exponent 1 to 29, so no filled entry is 0. For
        // 1.0f the exponent is 127 and the entry 15 << 10 = 0x3C00; for -1.0f index bit 0x100 adds
        // 0x8000, giving 0xBC00.
        if (exponent >= 113 && exponent <= 141)
            entry = static_cast<std::uint16_t>(((exponent - 112) << 10) | ((i & 0x100) != 0 ? 0x8000 : 0));
        s_FloatToHalf[i] = entry;
    }
}

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The eight formats: kind and memory position of R, G, B, A (-1 absent).
template <F Format>
struct FloatPixel;
template <bool Half, int Count, int R, int G, int B, int A>
struct FloatLayout
{
    static constexpr bool kHalf = Half;
    static constexpr int kCount = Count;
    static constexpr int kBytes = Count * (Half ? 2 : 4);
    // Looked up by channel, giving the component's position within the pixel. ARGBFloat holds {1,
    // 2, 3, 0}: red is the second float and alpha the first.
    static constexpr int kIndex[4] = {R, G, B, A};
};
template <> struct FloatPixel<F::RFloat> : FloatLayout<false, 1, 0, -1, -1, -1> {};
template <> struct FloatPixel<F::RGFloat> : FloatLayout<false, 2, 0, 1, -1, -1> {};
template <> struct FloatPixel<F::RGBFloat> : FloatLayout<false, 3, 0, 1, 2, -1> {};
template <> struct FloatPixel<F::RGBAFloat> : FloatLayout<false, 4, 0, 1, 2, 3> {};
template <> struct FloatPixel<F::ARGBFloat> : FloatLayout<false, 4, 1, 2, 3, 0> {};
template <> struct FloatPixel<F::RHalf> : FloatLayout<true, 1, 0, -1, -1, -1> {};
template <> struct FloatPixel<F::RGHalf> : FloatLayout<true, 2, 0, 1, -1, -1> {};
template <> struct FloatPixel<F::RGBAHalf> : FloatLayout<true, 4, 0, 1, 2, 3> {};

// The index is a position in memory, not a channel; callers that think in channels go through
// kIndex first. The memcpy lets the row start at any address.
template <typename P>
float ReadComponent(const std::uint8_t* pixel, int index)
{
    if constexpr (P::kHalf)
    {
        std::uint16_t h;
        std::memcpy(&h, pixel + index * 2, 2);
        return s_HalfToFloat[h];
    }
    else
    {
        float v;
        std::memcpy(&v, pixel + index * 4, 4);
        return v;
    }
}

template <typename P>
void WriteComponent(std::uint8_t* pixel, int index, float value)
{
    if constexpr (P::kHalf)
    {
        // FloatToHalf rounds half up and makes sure of its tables by itself.
        const std::uint16_t h = FloatToHalf(value);
        std::memcpy(pixel + index * 2, &h, 2);
    }
    else
        std::memcpy(pixel + index * 4, &value, 4);
}

// Walks the channels of the target, so source channels it lacks are dropped. Channels the source
// lacks become 1.0, colour as well as alpha: RFloat 0.25 turns into RGBAFloat (0.25, 1, 1, 1).
template <F S, F D>
void ConvertFloatRow(const RowJob& job)
{
    using PS = FloatPixel<S>;
    using PD = FloatPixel<D>;
    const auto* in = static_cast<const std::uint8_t*>(job.input0);
    auto* out = static_cast<std::uint8_t*>(job.output);
    for (std::uint64_t i = 0; i < job.count; ++i)
    {
        const std::uint8_t* s = in + i * PS::kBytes;
        std::uint8_t* d = out + i * PD::kBytes;
        for (int c = 0; c < 4; ++c)
        {
            const int di = PD::kIndex[c];
            if (di < 0)
                continue;
            const int si = PS::kIndex[c];
            if (si < 0)
                WriteComponent<PD>(d, di, 1.0f);
            else if constexpr (PS::kHalf == PD::kHalf)
                // Same kind: bit for bit.
                std::memcpy(d + di * (PD::kHalf ? 2 : 4), s + si * (PS::kHalf ? 2 : 4), PD::kHalf ? 2 : 4);
            else
                WriteComponent<PD>(d, di, ReadComponent<PS>(s, si));
        }
    }
}

// ARGB32 bytes in memory: A, R, G, B.
constexpr int kArgbOffset[4] = {1, 2, 3, 0};  // R, G, B, A

// The factor is 1/255 as a float, and byte 255 comes out as exactly 1.0. Alpha is read from byte 0
// and written wherever kIndex puts it.
template <F D>
void FromArgb32Row(const RowJob& job)
{
    using PD = FloatPixel<D>;
    const auto* in = static_cast<const std::uint8_t*>(job.input0);
    auto* out = static_cast<std::uint8_t*>(job.output);
    for (std::uint64_t i = 0; i < job.count; ++i)
        for (int c = 0; c < 4; ++c)
            if (PD::kIndex[c] >= 0)
                WriteComponent<PD>(out + i * PD::kBytes, PD::kIndex[c], in[i * 4 + kArgbOffset[c]] * 0.003921569f);
}

std::uint8_t FloatToByte(float x)
{
    // Written as a negated comparison because a NaN fails x > 0 as well. Both clamps must precede
    // the cast, which is undefined for values a byte cannot hold.
    if (!(x > 0.0f))
        return 0;  // NaN too
    if (x > 1.0f)
        return 255;
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(x * 255.0f + 0.5f);
}

// A channel absent from the source becomes 255, the byte equivalent of the 1.0 that
// ConvertFloatRow fills in.
template <F S>
void ToArgb32Row(const RowJob& job)
{
    using PS = FloatPixel<S>;
    const auto* in = static_cast<const std::uint8_t*>(job.input0);
    auto* out = static_cast<std::uint8_t*>(job.output);
    for (std::uint64_t i = 0; i < job.count; ++i)
        for (int c = 0; c < 4; ++c)
            out[i * 4 + kArgbOffset[c]] =
                PS::kIndex[c] < 0 ? 255 : FloatToByte(ReadComponent<PS>(in + i * PS::kBytes, PS::kIndex[c]));
}

// Blends two source rows, input0 and input1, into one output row. Positions are 16.16 fixed point:
// the upper bits pick the pixel, the lower 16 are the weight of its right neighbour. Source and
// output share one format, so components are taken in memory order without kIndex.
template <F S>
void BilinearFloatRow(const RowJob& job)
{
    using P = FloatPixel<S>;
    const auto* in0 = static_cast<const std::uint8_t*>(job.input0);
    const auto* in1 = static_cast<const std::uint8_t*>(job.input1);
    auto* out = static_cast<std::uint8_t*>(job.output);
    const float fy = static_cast<float>(job.yFraction & 0xFFFF) / 65536.0f;
    // Needs an inputCount of at least 1, since the unsigned subtraction would wrap at 0.
    const std::uint64_t last = job.inputCount - 1;
    std::uint64_t x = job.xStart;
    for (std::uint64_t i = 0; i < job.count; ++i, x += job.xStep)
    {
        const std::uint64_t k = std::min<std::uint64_t>(x >> 16, last);
        // At the right edge the last pixel is its own neighbour, so nothing past the row is read.
        const std::uint64_t k1 = std::min<std::uint64_t>(k + 1, last);
        const float fx = static_cast<float>(x & 0xFFFF) / 65536.0f;
        for (int c = 0; c < P::kCount; ++c)
        {
            const float a0 = ReadComponent<P>(in0 + k * P::kBytes, c);
            const float a1 = ReadComponent<P>(in0 + k1 * P::kBytes, c);
            const float b0 = ReadComponent<P>(in1 + k * P::kBytes, c);
            const float b1 = ReadComponent<P>(in1 + k1 * P::kBytes, c);
            const float top = (1.0f - fx) * a0 + fx * a1;
            const float bottom = (1.0f - fx) * b0 + fx * b1;
            const float value = (1.0f - fy) * top + fy * bottom;
            if constexpr (P::kHalf)
            {
                // Unlike WriteComponent, scaled halves are narrowed by ConvertFloatToHalf instead
                // of the s_FloatToHalf table.
                const std::uint16_t h = FloatToHalfTruncating(value);
                std::memcpy(out + i * P::kBytes + c * 2, &h, 2);
            }
            else
                std::memcpy(out + i * P::kBytes + c * 4, &value, 4);
        }
    }
}

// The order here is the index into the converter, ARGB32 and bilinear tables below. A new format
// needs an entry at the same position in all of them.
constexpr F kFloatFormats[8] = {F::RFloat, F::RGFloat, F::RGBFloat, F::RGBAFloat,
                                F::ARGBFloat, F::RHalf, F::RGHalf, F::RGBAHalf};

// Returns -1 for a format outside the list, which callers also use as the test for float or half.
int FloatPosition(F format)
{
    for (int i = 0; i < 8; ++i)
        if (kFloatFormats[i] == format)
            return i;
    return -1;
}

template <F S>
constexpr RowFunction kConvertersFrom[8] = {
    &ConvertFloatRow<S, F::RFloat>, &ConvertFloatRow<S, F::RGFloat>, &ConvertFloatRow<S, F::RGBFloat>,
    &ConvertFloatRow<S, F::RGBAFloat>, &ConvertFloatRow<S, F::ARGBFloat>, &ConvertFloatRow<S, F::RHalf>,
    &ConvertFloatRow<S, F::RGHalf>, &ConvertFloatRow<S, F::RGBAHalf>};

// First index source, second index target, both from FloatPosition.
const RowFunction* const kFloatConverters[8] = {
    kConvertersFrom<F::RFloat>, kConvertersFrom<F::RGFloat>, kConvertersFrom<F::RGBFloat>, kConvertersFrom<F::RGBAFloat>,
    kConvertersFrom<F::ARGBFloat>, kConvertersFrom<F::RHalf>, kConvertersFrom<F::RGHalf>, kConvertersFrom<F::RGBAHalf>};

const RowFunction kFromArgb32[8] = {&FromArgb32Row<F::RFloat>, &FromArgb32Row<F::RGFloat>, &FromArgb32Row<F::RGBFloat>,
                                    &FromArgb32Row<F::RGBAFloat>, &FromArgb32Row<F::ARGBFloat>, &FromArgb32Row<F::RHalf>,
                                    &FromArgb32Row<F::RGHalf>, &FromArgb32Row<F::RGBAHalf>};
const RowFunction kToArgb32[8] = {&ToArgb32Row<F::RFloat>, &ToArgb32Row<F::RGFloat>, &ToArgb32Row<F::RGBFloat>,
                                  &ToArgb32Row<F::RGBAFloat>, &ToArgb32Row<F::ARGBFloat>, &ToArgb32Row<F::RHalf>,
                                  &ToArgb32Row<F::RGHalf>, &ToArgb32Row<F::RGBAHalf>};
const RowFunction kBilinearFloat[8] = {&BilinearFloatRow<F::RFloat>, &BilinearFloatRow<F::RGFloat>,
                                       &BilinearFloatRow<F::RGBFloat>, &BilinearFloatRow<F::RGBAFloat>,
                                       &BilinearFloatRow<F::ARGBFloat>, &BilinearFloatRow<F::RHalf>,
                                       &BilinearFloatRow<F::RGHalf>, &BilinearFloatRow<F::RGBAHalf>};

bool IsFloatOrHalf(F format) { return FloatPosition(format) >= 0; }

// Steps through the source in 16.16 fixed point on both axes and hands the row function two
// neighbouring source rows for each destination row. Sizes must be at least 1.
void ScaleRows(const ImageReference& source, ImageReference& destination, RowFunction row)
{
    const std::uint64_t sw = static_cast<std::uint64_t>(source.GetWidth());
    const std::uint64_t sh = static_cast<std::uint64_t>(source.GetHeight());
    const std::uint64_t dw = static_cast<std::uint64_t>(destination.GetWidth());
    const std::uint64_t dh = static_cast<std::uint64_t>(destination.GetHeight());
    auto sampling = [](std::uint64_t s, std::uint64_t d, std::uint64_t& start, std::uint64_t& step) {
        if (d < s)
        {
            step = s * 65536 / d;
            // Shrinking samples at the centre of the span a target pixel covers. 4 to 2 gives step
            // 131072 and start 65536 - 32768 = 32768, so the samples lie at 0.5 and 2.5. The step
            // is at least 65536 here, so the unsigned start cannot wrap.
            start = step / 2 - 32768;
        }
        else
        {
            // Enlarging pins the first and last samples to the ends of the source. 2 to 3 gives
            // 65536 / 2 = 32768, hence samples at 0, 0.5 and 1. The guard on d avoids a division
            // by zero for 1 to 1.
            step = (s * 65536 - 65536) / (d > 1 ? d - 1 : 1);
            start = 0;
        }
    };
    std::uint64_t xStart, xStep, yStart, yStep;
    sampling(sw, dw, xStart, xStep);
    sampling(sh, dh, yStart, yStep);
    std::uint64_t y = yStart;
    for (std::uint64_t j = 0; j < dh; ++j, y += yStep)
    {
        const std::uint64_t row0 = std::min<std::uint64_t>(y >> 16, sh - 1);
        // The last row is paired with itself, so the vertical blend never reads below the image.
        const std::uint64_t row1 = row0 + 1 < sh ? row0 + 1 : row0;
        const RowJob job = {destination.GetRowPtr(static_cast<int>(j)), source.GetRowPtr(static_cast<int>(row0)),
                            source.GetRowPtr(static_cast<int>(row1)), dw, xStart, xStep,
                            static_cast<std::uint32_t>(y & 0xFFFF), sw};
        row(job);
    }
}

void ConvertRows(const ImageReference& source, ImageReference& destination)
{
    // Equal formats must be copied here, because GetFloatRowConverter gives null for them.
    if (source.GetFormat() == destination.GetFormat())
    {
        CopyImageRows(source, destination);
        return;
    }
    RowConversion conversion;
    // If no conversion exists for the pair, the destination is left untouched and nothing is
    // reported.
    if (MakeRowConversion(conversion, source.GetFormat(), destination.GetFormat()))
        ConvertImageRows(destination, source, conversion);
}
} // namespace

// Float and half pairs, and every format to and from ARGB32, for the row
// conversions of the integer blitter.
RowFunction GetFloatRowConverter(TextureFormat source, TextureFormat target)
{
    const int s = FloatPosition(source);
    const int t = FloatPosition(target);
    if (s < 0 || t < 0 || s == t)
        return nullptr;
    // The returned function reads the tables without checking, so they are built before it is
    // handed out.
    InitHalfTables();
    return kFloatConverters[s][t];
}

RowFunction GetFloatToArgb32Converter(TextureFormat source)
{
    const int s = FloatPosition(source);
    if (s < 0)
        return nullptr;
    InitHalfTables();
    return kToArgb32[s];
}

RowFunction GetArgb32ToFloatConverter(TextureFormat target)
{
    const int t = FloatPosition(target);
    if (t < 0)
        return nullptr;
    InitHalfTables();
    return kFromArgb32[t];
}

std::uint16_t FloatToHalfTruncating(float value)
{
    return ConvertFloatToHalf(value);
}

void ConvertIntegerToFloatImage(const ImageReference& source, ImageReference& destination)
{
    // The direction follows from the formats of the two views alone, which is why the opposite
    // conversion below has the same body.
    ConvertRows(source, destination);
}

void ConvertFloatToIntegerImage(const ImageReference& source, ImageReference& destination)
{
    ConvertRows(source, destination);
}

void InitHalfTables()
{
    // Threads arriving during the first call wait until both tables are complete; later calls
    // return at once. BuildHalfTables must not call back into this function, since a nested
    // call_once on one flag can deadlock.
    std::call_once(s_HalfTablesOnce, BuildHalfTables);
}

float HalfToFloat(std::uint16_t half)
{
    InitHalfTables();
    return s_HalfToFloat[half];
}

// Converts the bits of a float with any exponent, rounding half up on the magnitude. FloatToHalf
// comes here for exponents outside 113 to 141: tiny values, the top finite range, infinity and
// NaN.
std::uint16_t FloatToHalfSlow(std::uint32_t bits)
{
    const std::uint32_t sign = (bits >> 16) & 0x8000;
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    std::uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent <= 112)
    {
        // Below 2^-25 even rounding cannot reach the smallest half, 2^-24. The sign is dropped, so
        // -2^-26 gives plain 0. This also limits the shift below to 11.
        if (exponent < 102)
            return 0;
        // Makes the implicit leading 1 explicit and shifts it to subnormal scale. For 2^-25 the
        // exponent is 102: 0x800000 >> 11 = 0x1000, the rounding bit is set, and 0x3000 >> 13 = 1.
        std::uint32_t shifted = (mantissa | 0x800000) >> (113 - exponent);
        if ((shifted & 0x1000) != 0)
            shifted += 0x2000;
        return static_cast<std::uint16_t>(sign | (shifted >> 13));
    }
    if (exponent == 255)
    {
        // A NaN whose payload lies below the half's mantissa stays a NaN
        // (quiet) instead of turning into infinity.
        if (mantissa != 0 && (mantissa >> 13) == 0)
            return static_cast<std::uint16_t>(sign | 0x7E00);
        return static_cast<std::uint16_t>(sign | 0x7C00 | (mantissa >> 13));
    }
    std::uint32_t halfExponent = exponent - 112;
    if ((mantissa & 0x1000) != 0)
    {
        mantissa += 0x2000;
        // Rounding carried out of the 23 mantissa bits, so the value is the next power of two.
        // 65520 has mantissa 0x7FF000; adding 0x2000 overflows, the half exponent goes from 30 to
        // 31 and the result is infinity.
        if ((mantissa & 0x800000) != 0)
        {
            mantissa = 0;
            halfExponent = exponent - 111;
        }
    }
    if (halfExponent >= 31)
        return static_cast<std::uint16_t>(sign | 0x7C00);
    return static_cast<std::uint16_t>(sign | (halfExponent << 10) | (mantissa >> 13));
}

std::uint16_t FloatToHalf(float value)
{
    const std::uint32_t bits = Bits(value);
    // Both zeros return 0, so minus zero loses its sign.
    if ((bits & 0x7FFFFFFF) == 0)
        return 0;
    InitHalfTables();
    const std::uint16_t entry = s_FloatToHalf[bits >> 23];
    // Adding 0x1000 before the shift rounds half up. The sum must be added, not ORed, as a carry
    // out of the mantissa has to raise the exponent. 0x3F801000 gives 0x3C00 + 1 = 0x3C01. The
    // largest exponent in the table is 29, so a carry still yields a finite half.
    if (entry != 0)
        return static_cast<std::uint16_t>(entry + (((bits & 0x7FFFFF) + 0x1000) >> 13));
    return FloatToHalfSlow(bits);
}

void BilinearBlitFloatImage(const ImageReference& source, ImageReference& destination)
{
    // Scaling works within a single format. A mismatch is logged, even for invalid views, and the
    // destination keeps its content.
    if (source.GetFormat() != destination.GetFormat())
    {
        ReportLogEntry("Bilinear floating-point blitter is not supported for different pixel formats", 0, __FILE__,
                       __LINE__, kLogModeError, 0);
        return;
    }
    const int position = FloatPosition(source.GetFormat());
    if (position < 0 || !source.IsValid() || !destination.IsValid())
        return;
    InitHalfTables();
    ScaleRows(source, destination, kBilinearFloat[position]);
}

void BlitFloatImage(const ImageReference& source, ImageReference& destination, int filter)
{
    if (!source.IsValid() || !destination.IsValid())
        return;
    InitHalfTables();
    // Filters 1 and 2 are treated alike: both scale bilinearly. With equal sizes or another filter
    // value the pixels are only converted, over the area ConvertRows covers.
    const bool scale = (filter == 1 || filter == 2) &&
                       (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight());
    const bool sourceFloat = IsFloatOrHalf(source.GetFormat());
    const bool destinationFloat = IsFloatOrHalf(destination.GetFormat());
    if (!scale)
    {
        ConvertRows(source, destination);
        return;
    }
    if (sourceFloat && destinationFloat)
    {
        // Two different float formats end in the error logged by BilinearBlitFloatImage, although
        // the same pair can be converted when no scaling is asked for.
        BilinearBlitFloatImage(source, destination);
        return;
    }
    if (sourceFloat)
    {
        // Blends at float precision first, in a temporary of the destination's size, and reduces
        // to the integer format last.
        Image scaled(destination.GetWidth(), destination.GetHeight(), source.GetFormat());
        BilinearBlitFloatImage(source, scaled);
        ConvertFloatToIntegerImage(scaled, destination);
        return;
    }
    if (destinationFloat)
    {
        // The reverse order: the temporary has the source's size, so the blend again runs on float
        // or half pixels.
        Image converted(source.GetWidth(), source.GetHeight(), destination.GetFormat());
        ConvertIntegerToFloatImage(source, converted);
        BilinearBlitFloatImage(converted, destination);
    }
}
