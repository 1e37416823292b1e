/*
 * Converts, copies and scales images one row at a time through function pointers picked by pixel
 * format. BlitImage is the dispatcher: it sends a blit to a plain copy, the float path, a
 * conversion without scaling, or ScaleImage. The row functions share one RowJob layout, so
 * ScaleImage can chain a conversion into a working format, a scaler and a conversion back without
 * knowing the formats. A RowConversion must be set up by MakeRowConversion before it is run, and
 * it keeps its temporary row between rows. The luminance table is the only data here shared
 * between calls.
 */
#include "Runtime/RenderLoops/Image/ImageBlitter.h"
#include "Runtime/RenderLoops/Image/ImageBlitterInternal.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <cstring>

namespace
{
// Every integer conversion is defined as decoding to 8-bit A, R, G, B and
// encoding that into the target.
struct Argb
{
    std::uint8_t a, r, g, b;
};

using F = TextureFormat;

// Reads the low byte first whatever the host's byte order, and works at any alignment. Store16 is
// the inverse and drops everything above bit 15.
std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Store16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Repeats the top bits in the gap so that the full range is reached: 31 becomes 248 | 7 = 255, and
// 16 becomes 128 | 4 = 132. The input must already be masked to 5 bits. Widen6 does the same for 6
// bits (63 gives 255), and Widen4 multiplies by 17 (15 gives 255).
std::uint8_t Widen5(std::uint32_t x) { return static_cast<std::uint8_t>((x << 3) | (x >> 2)); }
std::uint8_t Widen6(std::uint32_t x) { return static_cast<std::uint8_t>((x << 2) | (x >> 4)); }
std::uint8_t Widen4(std::uint32_t x) { return static_cast<std::uint8_t>(x * 17); }

// The share that a channel value adds to the grey level, depending on which channel it came from.
struct LuminanceEntry
{
    std::uint8_t r, g, b, unused;
};

struct LuminanceTable
{
    LuminanceEntry entries[256];
    LuminanceTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            const float v = static_cast<float>(i);
            // Each product is truncated on its own, so the three shares of 255 are 76, 149 and 29.
            // The sum in GreyLevel therefore stays within a byte: white gives 254.
            entries[i] = {static_cast<std::uint8_t>(v * 0.299f), static_cast<std::uint8_t>(v * 0.587f),
                          static_cast<std::uint8_t>(v * 0.114f), 0};
        }
    }
};

const LuminanceTable& GetLuminanceTable()
{
    // A local static is built once, on the first call, and the language makes that initialisation
    // thread-safe.
    static const LuminanceTable s_Table;
    return s_Table;
}

// Three lookups and two additions per pixel, with no floating point. Alpha plays no part in the
// result.
std::uint8_t GreyLevel(const Argb& c)
{
    const LuminanceEntry* e = GetLuminanceTable().entries;
    return static_cast<std::uint8_t>(e[c.r].r + e[c.g].g + e[c.b].b);
}

// Declared without a body on purpose of use: a ConvertRow for a format that has no specialisation
// does not compile.
template <F Format>
struct Pixel;

template <>
struct Pixel<F::Grey8>
{
    static constexpr int kBytes = 1;
    // Grey has no alpha, so it decodes as opaque with three equal channels.
    static Argb Decode(const std::uint8_t* p) { return {255, p[0], p[0], p[0]}; }
    static void Encode(std::uint8_t* p, const Argb& c) { p[0] = GreyLevel(c); }
};
template <>
struct Pixel<F::Alpha8>
{
    static constexpr int kBytes = 1;
    // Only alpha is stored, so the colour decodes as black; Encode in turn discards the colour.
    static Argb Decode(const std::uint8_t* p) { return {p[0], 0, 0, 0}; }
    static void Encode(std::uint8_t* p, const Argb& c) { p[0] = c.a; }
};
template <>
struct Pixel<F::RGB565>
{
    static constexpr int kBytes = 2;
    static Argb Decode(const std::uint8_t* p)
    {
        const std::uint32_t v = Load16(p);
        return {255, Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31)};
    }
    // Keeps the top 5, 6 and 5 bits without rounding. For r 255, g 128, b 0 this is 31 << 11 | 32
    // << 5 = 0xFC00. Because widening only fills the low bits, decoding a stored pixel and
    // encoding it again returns the same value.
    static void Encode(std::uint8_t* p, const Argb& c) { Store16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); }
};
template <>
struct Pixel<F::ARGB4444>
{
    static constexpr int kBytes = 2;
    static Argb Decode(const std::uint8_t* p)
    {
        const std::uint32_t v = Load16(p);
        return {Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15)};
    }
    static void Encode(std::uint8_t* p, const Argb& c)
    {
        Store16(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
    }
};
template <>
struct Pixel<F::RGBA4444>
{
    static constexpr int kBytes = 2;
    static Argb Decode(const std::uint8_t* p)
    {
        const std::uint32_t v = Load16(p);
        // Alpha sits in the lowest four bits here, not the highest: 0x123F decodes to r 17, g 34,
        // b 51, a 255.
        return {Widen4(v & 15), Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15)};
    }
    static void Encode(std::uint8_t* p, const Argb& c)
    {
        Store16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
    }
};

// Byte-ordered formats: the memory position of A, R, G, B (-1 absent).
template <int Bytes, int A, int R, int G, int B>
struct BytePixel
{
    static constexpr int kBytes = Bytes;
    static Argb Decode(const std::uint8_t* p)
    {
        // The inner condition keeps the index valid for formats without alpha, where A is -1 and
        // the pixel decodes as opaque.
        return {A < 0 ? std::uint8_t(255) : p[A < 0 ? 0 : A], p[R], p[G], p[B]};
    }
    static void Encode(std::uint8_t* p, const Argb& c)
    {
        // Discarded at compile time when A is -1; otherwise the write would land one byte before
        // the pixel.
        if constexpr (A >= 0)
            p[A] = c.a;
        p[R] = c.r;
        p[G] = c.g;
        p[B] = c.b;
    }
};
// The arguments after the size are the positions of A, R, G, B, not the order in memory. BGRA32
// stores B, G, R, A, hence 3, 2, 1, 0.
template <> struct Pixel<F::RGB24> : BytePixel<3, -1, 0, 1, 2> {};
template <> struct Pixel<F::BGR24> : BytePixel<3, -1, 2, 1, 0> {};
template <> struct Pixel<F::ARGB32> : BytePixel<4, 0, 1, 2, 3> {};
template <> struct Pixel<F::RGBA32> : BytePixel<4, 3, 0, 1, 2> {};
template <> struct Pixel<F::BGRA32> : BytePixel<4, 3, 2, 1, 0> {};
template <> struct Pixel<F::ABGR32> : BytePixel<4, 0, 3, 2, 1> {};

// Decodes and encodes pixel by pixel, with source and target each advancing by its own pixel size.
// The scaling fields of the job are not used.
template <F S, F D>
void ConvertRow(const RowJob& job)
{
    const auto* in = static_cast<const std::uint8_t*>(job.input0);
    auto* out = static_cast<std::uint8_t*>(job.output);
    for (std::uint64_t i = 0; i < job.count; ++i)
        Pixel<D>::Encode(out + i * Pixel<D>::kBytes, Pixel<S>::Decode(in + i * Pixel<S>::kBytes));
}

struct DirectConverter
{
    F source;
    F target;
    RowFunction function;
};

// Instantiates the row function together with its key, so the two cannot disagree. ToArgb32 and
// FromArgb32 rely on the table holding a pair to and from ARGB32 for each other integer format; a
// new format needs both entries to be reachable from the rest.
#define ORVAN_CONVERT(S, D) {F::S, F::D, &ConvertRow<F::S, F::D>}
// The pairs with a direct row function; every other pair goes through ARGB32.
const DirectConverter kDirectConverters[] = {
    ORVAN_CONVERT(Grey8, RGB565), ORVAN_CONVERT(Grey8, RGB24), ORVAN_CONVERT(Grey8, ARGB4444), ORVAN_CONVERT(Grey8, ARGB32),
    ORVAN_CONVERT(Alpha8, ARGB32),
    ORVAN_CONVERT(RGB565, Grey8), ORVAN_CONVERT(RGB565, RGB24), ORVAN_CONVERT(RGB565, ARGB4444), ORVAN_CONVERT(RGB565, ARGB32), ORVAN_CONVERT(RGB565, BGR24),
    ORVAN_CONVERT(RGB24, Grey8), ORVAN_CONVERT(RGB24, RGB565), ORVAN_CONVERT(RGB24, ARGB4444), ORVAN_CONVERT(RGB24, ARGB32),
    ORVAN_CONVERT(ARGB4444, Grey8), ORVAN_CONVERT(ARGB4444, RGB565), ORVAN_CONVERT(ARGB4444, RGB24), ORVAN_CONVERT(ARGB4444, ARGB32), ORVAN_CONVERT(ARGB4444, ABGR32),
    ORVAN_CONVERT(ARGB32, Grey8), ORVAN_CONVERT(ARGB32, Alpha8), ORVAN_CONVERT(ARGB32, RGB565), ORVAN_CONVERT(ARGB32, RGB24), ORVAN_CONVERT(ARGB32, ARGB4444),
    ORVAN_CONVERT(ARGB32, BGR24), ORVAN_CONVERT(ARGB32, ABGR32), ORVAN_CONVERT(ARGB32, RGBA4444), ORVAN_CONVERT(ARGB32, BGRA32), ORVAN_CONVERT(ARGB32, RGBA32),
    ORVAN_CONVERT(BGR24, ARGB32), ORVAN_CONVERT(ABGR32, ARGB32), ORVAN_CONVERT(RGBA4444, ARGB32), ORVAN_CONVERT(BGRA32, ARGB32), ORVAN_CONVERT(RGBA32, ARGB32),
    ORVAN_CONVERT(RGBA4444, ABGR32), ORVAN_CONVERT(BGRA32, ABGR32), ORVAN_CONVERT(RGBA32, ABGR32),
};
#undef ORVAN_CONVERT

// The integer formats the row tables know, in the order the working format
// of a bilinear blit is chosen.
constexpr F kBilinearPreference[] = {F::ARGB32, F::ABGR32, F::BGRA32, F::RGBA32, F::RGB24, F::BGR24,
                                     F::RGB565, F::ARGB4444, F::RGBA4444, F::Alpha8, F::Grey8};

// Copies whole pixels without looking at the channels, so one instance serves every format of the
// same size.
template <int Bytes>
void NearestRow(const RowJob& job)
{
    const auto* in = static_cast<const std::uint8_t*>(job.input0);
    auto* out = static_cast<std::uint8_t*>(job.output);
    std::uint64_t x = job.xStart;
    // Needs at least one input pixel, since the unsigned subtraction would wrap at zero. BlitImage
    // turns empty images away before a scaler runs.
    const std::uint64_t last = job.inputCount - 1;
    for (std::uint64_t i = 0; i < job.count; ++i, x += job.xStep)
    {
        // The integer part of the 16.16 position is the column, clamped so that a position past
        // the end repeats the last pixel.
        const std::uint64_t k = std::min<std::uint64_t>(x >> 16, last);
        std::memcpy(out + i * Bytes, in + k * Bytes, Bytes);
    }
}

// Per-channel blend with a fraction of FracBits bits: (a (2^n - f) + b f) >> n.
template <int FracBits>
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t f)
{
    // The weights add up to 2^n, so two equal inputs come back unchanged. The fraction stays below
    // 2^n, so b is approached but not always reached: with 8 bits, a 0, b 255 and f 255 give 65025
    // >> 8 = 254.
    return (a * ((1u << FracBits) - f) + b * f) >> FracBits;
}

// Bytes per pixel, each an 8-bit channel with 8-bit fractions.
template <int Bytes>
void BilinearBytesRow(const RowJob& job)
{
    const auto* in0 = static_cast<const std::uint8_t*>(job.input0);
    const auto* in1 = static_cast<const std::uint8_t*>(job.input1);
    auto* out = static_cast<std::uint8_t*>(job.output);
    // Only the top 8 of the 16 fraction bits count: 0x8000 becomes 128, an even mix of the two
    // rows.
    const std::uint32_t fy = (job.yFraction >> 8) & 0xFF;
    const std::uint64_t last = job.inputCount - 1;
    std::uint64_t x = job.xStart;
    for (std::uint64_t i = 0; i < job.count; ++i, x += job.xStep)
    {
        const std::uint64_t k = std::min<std::uint64_t>(x >> 16, last);
        // In the last column the right neighbour is the column itself, so nothing is read past the
        // row.
        const std::uint64_t k1 = std::min<std::uint64_t>(k + 1, last);
        const std::uint32_t fx = static_cast<std::uint32_t>(x >> 8) & 0xFF;
        for (int c = 0; c < Bytes; ++c)
        {
            // Blends along x in both rows, then along y, truncating after each stage. The other
            // bilinear rows keep this order; changing it in one place could change the last bit of
            // results.
            const std::uint32_t top = Blend<8>(in0[k * Bytes + c], in0[k1 * Bytes + c], fx);
            const std::uint32_t bottom = Blend<8>(in1[k * Bytes + c], in1[k1 * Bytes + c], fx);
            out[i * Bytes + c] = static_cast<std::uint8_t>(Blend<8>(top, bottom, fy));
        }
    }
}

// Two 8-bit channels per 16-bit field of one word: the same per-channel
// arithmetic as BilinearBytesRow<4>, two channels at a time.
std::uint32_t Blend8Packed(std::uint32_t a, std::uint32_t b, std::uint32_t f)
{
    const std::uint32_t g = 256 - f;
    // A product sum is at most 255 * 256 = 65280, which fits its 16-bit field, so no carry reaches
    // the neighbouring channel. The final mask removes the fraction bits that the shift moves down
    // from the upper field.
    const std::uint32_t lo = (((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    const std::uint32_t hi = ((((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    return lo | (hi << 8);
}

// Blend8Packed with the fraction 128: the mean of each channel pair, rounded down.
std::uint32_t Average8Packed(std::uint32_t a, std::uint32_t b)
{
    // The sum of two channels needs 9 bits and has 16. After the shift, the mask clears the odd
    // bit that falls from the upper field into the lower one.
    const std::uint32_t lo = (((a & 0x00FF00FF) + (b & 0x00FF00FF)) >> 1) & 0x00FF00FF;
    const std::uint32_t hi = ((((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF)) >> 1) & 0x00FF00FF;
    return lo | (hi << 8);
}

// Treats a pixel as four equal bytes, so neither the channel order nor the host's byte order
// matters.
void Bilinear32Row(const RowJob& job)
{
    const auto* in0 = static_cast<const std::uint8_t*>(job.input0);
    const auto* in1 = static_cast<const std::uint8_t*>(job.input1);
    auto* out = static_cast<std::uint8_t*>(job.output);
    const std::uint32_t fy = (job.yFraction >> 8) & 0xFF;
    const std::uint64_t last = job.inputCount - 1;
    std::uint64_t x = job.xStart;
    // memcpy allows rows of any alignment and avoids reading bytes through a pointer of another
    // type.
    auto load = [](const std::uint8_t* p, std::uint64_t index) {
        std::uint32_t v;
        std::memcpy(&v, p + index * 4, 4);
        return v;
    };
    // Declared outside both loops: the general loop carries on at the i and x where the halving
    // loop stops.
    std::uint64_t i = 0;
    // Exact halving (every mip level): each output pixel is the mean of two
    // whole columns; the same arithmetic as the general loop below.
    if (job.xStep == 2 * 65536 && (job.xStart & 0xFFFF) == 0x8000)
    {
        // Stops as soon as the right column would lie outside the row; the general loop then
        // clamps. With this start and step, x visits 0.5, 2.5, 4.5, so the columns pair up as 0
        // and 1, 2 and 3, and the fraction is 128 throughout.
        for (; i < job.count && (x >> 16) + 1 <= last; ++i, x += job.xStep)
        {
            const std::uint64_t k = x >> 16;
            const std::uint32_t top = Average8Packed(load(in0, k), load(in0, k + 1));
            const std::uint32_t bottom = Average8Packed(load(in1, k), load(in1, k + 1));
            // The row fraction is 128 when the height is halved too. If only the width is halved,
            // it can be anything, so the full blend is needed.
            const std::uint32_t v = fy == 128 ? Average8Packed(top, bottom) : Blend8Packed(top, bottom, fy);
            std::memcpy(out + i * 4, &v, 4);
        }
    }
    for (; i < job.count; ++i, x += job.xStep)
    {
        const std::uint64_t k = std::min<std::uint64_t>(x >> 16, last);
        const std::uint64_t k1 = std::min<std::uint64_t>(k + 1, last);
        const std::uint32_t fx = static_cast<std::uint32_t>(x >> 8) & 0xFF;
        const std::uint32_t top = Blend8Packed(load(in0, k), load(in0, k1), fx);
        const std::uint32_t bottom = Blend8Packed(load(in1, k), load(in1, k1), fx);
        const std::uint32_t v = Blend8Packed(top, bottom, fy);
        std::memcpy(out + i * 4, &v, 4);
    }
}

// 16-bit packed formats: channels of the given widths at the given shifts,
// blended with FracBits-bit fractions.
template <int FracBits, int Shift0, int Bits0, int Shift1, int Bits1, int Shift2, int Bits2, int Shift3, int Bits3>
void BilinearPacked16Row(const RowJob& job)
{
    const auto* in0 = static_cast<const std::uint8_t*>(job.input0);
    const auto* in1 = static_cast<const std::uint8_t*>(job.input1);
    auto* out = static_cast<std::uint8_t*>(job.output);
    // Keeps the top FracBits bits of the fraction: with 5 bits, 0x8000 becomes 16 of 32.
    const std::uint32_t fy = (job.yFraction >> (16 - FracBits)) & ((1u << FracBits) - 1);
    const std::uint64_t last = job.inputCount - 1;
    constexpr int kShifts[4] = {Shift0, Shift1, Shift2, Shift3};
    constexpr int kBits[4] = {Bits0, Bits1, Bits2, Bits3};
    std::uint64_t x = job.xStart;
    for (std::uint64_t i = 0; i < job.count; ++i, x += job.xStep)
    {
        const std::uint64_t k = std::min<std::uint64_t>(x >> 16, last);
        const std::uint64_t k1 = std::min<std::uint64_t>(k + 1, last);
        const std::uint32_t fx = static_cast<std::uint32_t>(x >> (16 - FracBits)) & ((1u << FracBits) - 1);
        const std::uint32_t p00 = Load16(in0 + k * 2), p01 = Load16(in0 + k1 * 2);
        const std::uint32_t p10 = Load16(in1 + k * 2), p11 = Load16(in1 + k1 * 2);
        std::uint32_t result = 0;
        for (int c = 0; c < 4; ++c)
        {
            // A width of zero marks an unused channel, such as the fourth one of RGB565.
            if (kBits[c] == 0)
                continue;
            const std::uint32_t mask = (1u << kBits[c]) - 1;
            // Channels are blended at their stored width, without widening to 8 bits first.
            auto channel = [&](std::uint32_t p) { return (p >> kShifts[c]) & mask; };
            const std::uint32_t top = Blend<FracBits>(channel(p00), channel(p01), fx);
            const std::uint32_t bottom = Blend<FracBits>(channel(p10), channel(p11), fx);
            result |= (Blend<FracBits>(top, bottom, fy) & mask) << kShifts[c];
        }
        Store16(out + i * 2, result);
    }
}

// 1.0 in 16.16 fixed point.
constexpr std::uint64_t kOne = 65536;

// Position of the first output pixel and the distance between output pixels, in 16.16 input
// pixels. It is used for columns and rows alike.
struct Sampling
{
    std::uint64_t start;
    std::uint64_t step;
};

Sampling BilinearSampling(std::uint64_t s, std::uint64_t d)
{
    // Shrinking samples at the centre of each output pixel's span: 8 to 4 gives step 131072 and
    // start 32768, so the first output mixes pixels 0 and 1 evenly. The step is at least 65536
    // here, so the subtraction cannot go below zero.
    if (d < s)
    {
        const std::uint64_t step = s * kOne / d;
        return {step / 2 - 32768, step};
    }
    // Otherwise the first pixels coincide and the last ones nearly do: 2 to 4 gives step 65536 / 3
    // = 21845 and a last position of 65535, just short of pixel 1. Equal sizes give a step of
    // exactly one pixel. The inner condition avoids dividing by zero for a single output pixel.
    return {0, (s * kOne - kOne) / (d > 1 ? d - 1 : 1)};
}

Sampling NearestSampling(std::uint64_t s, std::uint64_t d)
{
    // Starting half a step in picks the middle of each span: 4 to 2 takes pixels 1 and 3, and 2 to
    // 4 takes 0, 0, 1, 1.
    const std::uint64_t step = s * kOne / d;
    return {step / 2, step};
}

std::uint8_t* AllocateRows(std::uint64_t bytes)
{
    // Asks for null on failure, which ScaleImage checks, giving up before it writes anything.
    return static_cast<std::uint8_t*>(LabelledAlloc(bytes, 16, kMemTempAlloc, kAllocReturnNullOnFailure, __FILE__, __LINE__));
}

// Scaling happens in one working format. Source rows are converted to it first if they differ, and
// scaled rows are converted from it afterwards if the destination differs.
void ScaleImage(const ImageReference& source, ImageReference& destination, int filter)
{
    const F sourceFormat = source.GetFormat();
    const F destinationFormat = destination.GetFormat();
    F working;
    // Nearest works in the format of the wider side, so the conversion runs on the narrower rows.
    // Bilinear takes whichever of the two formats comes first in kBilinearPreference: RGB565 to
    // RGB24 is blended as RGB24.
    if (sourceFormat == destinationFormat)
        working = sourceFormat;
    else if (filter == 1)
        working = destination.GetWidth() < source.GetWidth() ? sourceFormat : destinationFormat;
    else
    {
        working = F::ARGB32;
        for (F candidate : kBilinearPreference)
            if (candidate == sourceFormat || candidate == destinationFormat)
            {
                working = candidate;
                break;
            }
    }
    const RowConverterKind kind = filter == 1 ? RowConverterKind::Nearest : RowConverterKind::Bilinear;
    RowFunction scaler = GetRowConverter(working, working, kind);
    if (scaler == nullptr)
    {
        working = F::ARGB32;
        scaler = GetRowConverter(working, working, kind);
    }

    RowConversion toWorking;
    RowConversion fromWorking;
    const bool convertSource = sourceFormat != working;
    const bool convertDestination = destinationFormat != working;
    // Both conversions are set up before the buffer is allocated, so this return has nothing to
    // free.
    if ((convertSource && !MakeRowConversion(toWorking, sourceFormat, working)) ||
        (convertDestination && !MakeRowConversion(fromWorking, working, destinationFormat)))
        return;

    const std::uint64_t sw = static_cast<std::uint64_t>(source.GetWidth());
    const std::uint64_t sh = static_cast<std::uint64_t>(source.GetHeight());
    const std::uint64_t dw = static_cast<std::uint64_t>(destination.GetWidth());
    const std::uint64_t dh = static_cast<std::uint64_t>(destination.GetHeight());
    // One block holds source and destination rows, so each row is sized for the wider of the two,
    // plus one pixel.
    const std::uint64_t rowBytes = (std::max(sw, dw) + 1) * GetBlitterBytesPerPixel(working);
    // Bilinear needs two converted source rows at once, nearest only one, and none are needed when
    // the source is already in the working format.
    const int sourceRows = convertSource ? (filter == 1 ? 1 : 2) : 0;
    const int rowCount = sourceRows + (convertDestination ? 1 : 0);
    std::uint8_t* block = nullptr;
    if (rowCount > 0)
    {
        block = AllocateRows(rowBytes * rowCount);
        if (block == nullptr)
            return;
    }
    std::uint8_t* sourceBuffers[2] = {block, block + rowBytes};
    // Which source row each buffer holds; -1 matches no row, so the first request converts.
    std::int64_t heldRows[2] = {-1, -1};
    std::uint8_t* destinationBuffer = convertDestination ? block + rowBytes * sourceRows : nullptr;

    // Converts a source row only when the slot does not hold it yet. When enlarging, several
    // output rows in succession use the same source rows.
    auto convertedRow = [&](std::int64_t row, int slot) -> const std::uint8_t* {
        if (heldRows[slot] != row)
        {
            RowJob job = {sourceBuffers[slot], source.GetRowPtr(static_cast<int>(row)), nullptr, sw, 0, 0, 0, sw};
            RunRowConversion(toWorking, job);
            heldRows[slot] = row;
        }
        return sourceBuffers[slot];
    };

    const Sampling xs = filter == 1 ? NearestSampling(sw, dw) : BilinearSampling(sw, dw);
    const Sampling ys = filter == 1 ? NearestSampling(sh, dh) : BilinearSampling(sh, dh);
    std::uint64_t y = ys.start;
    for (std::uint64_t j = 0; j < dh; ++j, y += ys.step)
    {
        const std::int64_t row0 = static_cast<std::int64_t>(std::min<std::uint64_t>(y >> 16, sh - 1));
        // Below the last row there is nothing to blend with, so that row is used twice.
        const std::int64_t row1 = row0 + 1 < static_cast<std::int64_t>(sh) ? row0 + 1 : row0;
        const void* in0;
        const void* in1;
        if (!convertSource)
        {
            in0 = source.GetRowPtr(static_cast<int>(row0));
            in1 = source.GetRowPtr(static_cast<int>(row1));
        }
        else if (filter == 1)
        {
            in0 = in1 = convertedRow(row0, 0);
        }
        else
        {
            // The buffers swap roles when the second one already holds the
            // row needed first, so no row is converted twice.
            if (heldRows[1] == row0)
            {
                // Pointers and row numbers must be swapped together. Moving from rows 0 and 1 to
                // rows 1 and 2, row 1 becomes slot 0 and only row 2 is converted.
                std::swap(sourceBuffers[0], sourceBuffers[1]);
                std::swap(heldRows[0], heldRows[1]);
            }
            in0 = convertedRow(row0, 0);
            in1 = row1 == row0 ? in0 : convertedRow(row1, 1);
        }
        // Without a final conversion the scaler writes straight into the destination row.
        void* out = convertDestination ? static_cast<void*>(destinationBuffer) : destination.GetRowPtr(static_cast<int>(j));
        const RowJob job = {out, in0, in1, dw, xs.start, xs.step, static_cast<std::uint32_t>(y & 0xFFFF), sw};
        scaler(job);
        if (convertDestination)
        {
            const RowJob back = {destination.GetRowPtr(static_cast<int>(j)), destinationBuffer, nullptr, dw, 0, 0, 0, dw};
            RunRowConversion(fromWorking, back);
        }
    }
    LabelledFree(block, kMemTempAlloc);
}
} // namespace

// Both images must have the same format, as the byte count comes from the source alone. If the
// sizes differ, only the common rows and columns are copied and the rest of the destination keeps
// its content.
void CopyImageRows(const ImageReference& source, ImageReference& destination)
{
    const int rows = std::min(source.GetHeight(), destination.GetHeight());
    const std::size_t bytes = static_cast<std::size_t>(std::min(source.GetWidth(), destination.GetWidth())) *
                              GetBlitterBytesPerPixel(source.GetFormat());
    for (int y = 0; y < rows; ++y)
        std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
}

int GetBlitterBytesPerPixel(TextureFormat format)
{
    // Grey8 is answered here and not passed on to GetBytesFromTextureFormat.
    return format == F::Grey8 ? 1 : GetBytesFromTextureFormat(format);
}

// Only Convert looks at b; the two scalers stay within one format and depend on a alone. Callers
// must expect null and try another route.
RowFunction GetRowConverter(TextureFormat a, TextureFormat b, RowConverterKind kind)
{
    switch (kind)
    {
        case RowConverterKind::Convert:
            for (const DirectConverter& c : kDirectConverters)
                if (c.source == a && c.target == b)
                    return c.function;
            return nullptr;
        case RowConverterKind::Nearest:
            switch (GetBlitterBytesPerPixel(a))
            {
                case 1: return &NearestRow<1>;
                case 2: return &NearestRow<2>;
                case 3: return &NearestRow<3>;
                case 4: return &NearestRow<4>;
                default: return nullptr;
            }
        case RowConverterKind::Bilinear:
            switch (a)
            {
                case F::Alpha8:
                case F::Grey8: return &BilinearBytesRow<1>;
                case F::RGB24:
                case F::BGR24: return &BilinearBytesRow<3>;
                // Formats that differ only in channel order share a function, because blending
                // treats the channels alike.
                case F::ARGB32:
                case F::ABGR32:
                case F::BGRA32:
                case F::RGBA32: return &Bilinear32Row;
                // Fractions of 5 bits, then shift and width of each channel: 5 bits at 11, 6 at 5,
                // 5 at 0, and an unused fourth.
                case F::RGB565: return &BilinearPacked16Row<5, 11, 5, 5, 6, 0, 5, 0, 0>;
                case F::ARGB4444:
                case F::RGBA4444: return &BilinearPacked16Row<4, 12, 4, 8, 4, 4, 4, 0, 4>;
                default: return nullptr;
            }
    }
    return nullptr;
}

RowConversion::~RowConversion()
{
    if (m_Temp != nullptr)
        LabelledFree(m_Temp, kMemDefault);
}

namespace
{
// Tries the integer table first, then the float converters; null when neither knows the format.
// FromArgb32 mirrors this.
RowFunction ToArgb32(TextureFormat format)
{
    RowFunction f = GetRowConverter(format, F::ARGB32, RowConverterKind::Convert);
    return f != nullptr ? f : GetFloatToArgb32Converter(format);
}

RowFunction FromArgb32(TextureFormat format)
{
    RowFunction f = GetRowConverter(F::ARGB32, format, RowConverterKind::Convert);
    return f != nullptr ? f : GetArgb32ToFloatConverter(format);
}
} // namespace

// Direct when a row function exists for the pair (integer pairs, or pairs of
// float and half formats); otherwise through ARGB32, which every integer
// format of the tables and every float and half format reaches.
bool MakeRowConversion(RowConversion& conversion, TextureFormat source, TextureFormat target)
{
    return conversion.Make(source, target);
}

// Tries the routes from cheapest to dearest: a direct integer pair, a direct float pair, a single
// step when one end is ARGB32 already, and last two steps through a temporary row.
bool RowConversion::Make(TextureFormat source, TextureFormat target)
{
    m_First = GetRowConverter(source, target, RowConverterKind::Convert);
    if (m_First == nullptr)
        m_First = GetFloatRowConverter(source, target);
    if (m_First == nullptr && source == F::ARGB32)
        m_First = FromArgb32(target);
    if (m_First == nullptr && target == F::ARGB32)
        m_First = ToArgb32(source);
    // Clears what an earlier Make may have left, so the object can be set up again. The temporary
    // row is kept; its pixel size is the same for each two-step conversion.
    m_Second = nullptr;
    m_TwoStep = false;
    if (m_First != nullptr)
        return true;
    RowFunction first = ToArgb32(source);
    RowFunction second = FromArgb32(target);
    if (first == nullptr || second == nullptr)
        return false;
    // Stored only once both halves are found, so after a failure m_First is null and IsValid
    // returns false.
    m_First = first;
    m_Second = second;
    m_TwoStep = true;
    m_TempBytesPerPixel = 4;
    return true;
}

// The capacity counts pixels, including the extra one: after Reserve(100) it is 101, and a second
// Reserve(100) returns at once. The old content is dropped, not copied, since the row is refilled
// on each run.
void RowConversion::Reserve(std::uint64_t pixelCount)
{
    if (pixelCount + 1 <= m_TempCapacity)
        return;
    if (m_Temp != nullptr)
        LabelledFree(m_Temp, kMemDefault);
    m_TempCapacity = pixelCount + 1;
    m_Temp = static_cast<std::uint8_t*>(LabelledAlloc(m_TempCapacity * m_TempBytesPerPixel, 16, kMemDefault, 0, __FILE__, __LINE__));
    // Keeps the capacity in step with the missing row, so the next call tries to allocate again.
    if (m_Temp == nullptr)
        m_TempCapacity = 0;
}

void RunRowConversion(RowConversion& conversion, const RowJob& job)
{
    conversion.Run(job);
}

// In the two-step case both halves go through m_Temp, so one object must not run on two threads at
// once.
void RowConversion::Run(const RowJob& job)
{
    if (!m_TwoStep)
    {
        m_First(job);
        return;
    }
    Reserve(job.count);
    // Without a temporary row the output is left as it was, and the caller is not told.
    if (m_Temp == nullptr)
        return;
    RowJob first = job;
    first.output = m_Temp;
    m_First(first);
    // Copied from the job again, so it keeps the caller's output; only the input is redirected.
    RowJob second = job;
    second.input0 = m_Temp;
    m_Second(second);
}

IntRect IntersectRect(const IntRect& rect, const IntRect& other)
{
    const std::int64_t x0 = std::max(rect.x, other.x);
    const std::int64_t y0 = std::max(rect.y, other.y);
    // The far edges are added in 64 bits, since x + width may exceed the int range.
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(rect.x) + rect.width, std::int64_t(other.x) + other.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(rect.y) + rect.height, std::int64_t(other.y) + other.height);
    // {0, 0, 10, 10} and {-3, 4, 8, 20} give {0, 4, 5, 6}. Without an overlap the width or height
    // is 0 while x and y still hold a corner, so callers must test the size.
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::max<std::int64_t>(0, x1 - x0)),
            static_cast<int>(std::max<std::int64_t>(0, y1 - y0))};
}

void BlitImage(const ImageReference& source, ImageReference& destination, int filter)
{
    // Has the table ready before any row is converted.
    GetLuminanceTable();
    if (!source.IsValid() || !destination.IsValid() || source.GetWidth() <= 0 || source.GetHeight() <= 0 ||
        destination.GetWidth() <= 0 || destination.GetHeight() <= 0)
        return;
    if (filter != 1 && filter != 2)
        filter = 0;
    // Between images of equal size the filter makes no difference, so they take the cheaper copy
    // or conversion.
    const bool scale = filter != 0 && (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight());
    const F sourceFormat = source.GetFormat();
    const F destinationFormat = destination.GetFormat();
    const bool convert = sourceFormat != destinationFormat;
    if (!scale && !convert)
    {
        CopyImageRows(source, destination);
        return;
    }
    // Must come before the test for scaling, because the float path takes over both conversion and
    // filter. Past this point both formats are neither float nor half.
    if (IsFloatTextureFormat(sourceFormat) || IsHalfTextureFormat(sourceFormat) ||
        IsFloatTextureFormat(destinationFormat) || IsHalfTextureFormat(destinationFormat))
    {
        BlitFloatImage(source, destination, filter);
        return;
    }
    if (!scale)
    {
        RowConversion conversion;
        if (MakeRowConversion(conversion, sourceFormat, destinationFormat))
            ConvertImageRows(destination, source, conversion);
        return;
    }
    ScaleImage(source, destination, filter);
}

// One conversion serves all rows, so a two-step conversion allocates its temporary row for the
// first row and reuses it afterwards. Only the area common to both images is written.
void ConvertImageRows(ImageReference& destination, const ImageReference& source, RowConversion& conversion)
{
    if (!conversion.IsValid())
        return;
    const int rows = std::min(source.GetHeight(), destination.GetHeight());
    const std::uint64_t count = static_cast<std::uint64_t>(std::min(source.GetWidth(), destination.GetWidth()));
    for (int y = 0; y < rows; ++y)
    {
        const RowJob job = {destination.GetRowPtr(y), source.GetRowPtr(y), nullptr, count, 0, 0, 0, count};
        RunRowConversion(conversion, job);
    }
}

void BlitImageAt(const ImageReference& source, ImageReference& destination, int x, int y)
{
    if (!source.IsValid() || !destination.IsValid())
        return;
    const IntRect overlap = IntersectRect({0, 0, destination.GetWidth(), destination.GetHeight()},
                                          {x, y, source.GetWidth(), source.GetHeight()});
    // Covers a source placed entirely outside the destination as well as empty images.
    if (overlap.width <= 0 || overlap.height <= 0)
        return;
    ImageReference destinationView = destination.GetSubImage(overlap.x, overlap.y, overlap.width, overlap.height);
    // Turns the overlap's corner into source coordinates. A source 8 wide placed at x = -3
    // overlaps from destination column 0 with width 5, so reading starts at source column 0 - (-3)
    // = 3.
    const ImageReference sourceView = source.GetSubImage(static_cast<int>(std::int64_t(overlap.x) - x),
                                                         static_cast<int>(std::int64_t(overlap.y) - y), overlap.width, overlap.height);
    BlitImage(sourceView, destinationView, 0);
}
