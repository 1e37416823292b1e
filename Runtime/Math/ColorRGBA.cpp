/*
 * Turns float colours into bytes, multiplies byte colours by a float tint, and reads colours from
 * text. ChannelToByte sets the rounding and clamping rule for both conversions: the scalar tint
 * path reaches it through ConvertToColorRGBA32, and the SSE2 path repeats it with masks. A change
 * to that rule must therefore be made in both places, or results will differ between builds. The
 * text parser works on bytes only and does not use the conversions.
 */
#include "Runtime/Math/ColorRGBA.h"

#include "Runtime/Core/Utilities/StringUtility.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
std::uint8_t ChannelToByte(float value)
{
    // !(value >= 0) also sends NaN to 0, where a plain conversion would be
    // undefined.
    if (!(value >= 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    // Adding 0.5 before truncating rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The checks
    // above keep the sum at 255.5 or less, so the cast cannot overflow.
    return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    return true;
}

struct NamedColor
{
    const char* name;
    std::uint8_t r, g, b;
};

constexpr NamedColor kNamedColors[] = {
    {"red", 255, 0, 0},         {"cyan", 0, 255, 255},       {"blue", 0, 0, 255},
    {"darkblue", 0, 0, 160},    {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128},
    {"yellow", 255, 255, 0},    {"lime", 0, 255, 0},          {"fuchsia", 255, 0, 255},
    {"white", 255, 255, 255},   {"silver", 192, 192, 192},    {"grey", 128, 128, 128},
    {"black", 0, 0, 0},         {"orange", 255, 165, 0},      {"brown", 165, 42, 42},
    {"maroon", 128, 0, 0},      {"green", 0, 128, 0},         {"olive", 128, 128, 0},
    {"navy", 0, 0, 128},        {"teal", 0, 128, 128},        {"aqua", 0, 255, 255},
    {"magenta", 255, 0, 255},
};
} // namespace

ColorRGBA32 ConvertToColorRGBA32(const ColorRGBAf& color)
{
    return ColorRGBA32(ChannelToByte(color.r), ChannelToByte(color.g), ChannelToByte(color.b), ChannelToByte(color.a));
}

ColorRGBA32 TintToColorRGBA32(ColorRGBA32 bytes, const ColorRGBAf& tint)
{
#if defined(__SSE2__)
    // The lanes take the scalar steps in the same order (one rounding each:
    // the division, the product, the product by 255, the sum), so the bits
    // match; the selects give ChannelToByte's 0 and 255.
    const __m128i wide = _mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes.GetUInt32())), _mm_setzero_si128()), _mm_setzero_si128());
    const __m128 unit = _mm_div_ps(_mm_cvtepi32_ps(wide), _mm_set1_ps(255.0f));
    // Loads r, g, b and a in one go, which relies on the four floats lying next to each other in
    // ColorRGBAf; the load needs no alignment.
    const __m128 value = _mm_mul_ps(unit, _mm_loadu_ps(&tint.r));
    const __m128 scaled = _mm_add_ps(_mm_mul_ps(value, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    const __m128i truncated = _mm_cvttps_epi32(scaled);
    // A NaN compares false, so its mask is zero and the channel ends as 0.
    const __m128i nonNegative = _mm_castps_si128(_mm_cmpge_ps(value, _mm_setzero_ps()));
    const __m128i aboveOne = _mm_castps_si128(_mm_cmpgt_ps(value, _mm_set1_ps(1.0f)));
    // Picks 255 wherever the value is above 1, which also discards the truncated lane when the
    // product was too large for an int.
    const __m128i inRange = _mm_or_si128(_mm_and_si128(aboveOne, _mm_set1_epi32(255)),
                                         _mm_andnot_si128(aboveOne, truncated));
    const __m128i channels = _mm_and_si128(nonNegative, inRange);
    // Every lane is already in 0..255, so the saturating packs only narrow and change no value.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(channels, channels), _mm_setzero_si128());
    return ColorRGBA32::FromUInt32(std::uint32_t(_mm_cvtsi128_si32(packed)));
#else
    return ConvertToColorRGBA32(ColorRGBAf(bytes.r / 255.0f * tint.r, bytes.g / 255.0f * tint.g,
                                           bytes.b / 255.0f * tint.b, bytes.a / 255.0f * tint.a));
#endif
}

bool ParseColorText(std::string_view text, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);

    if (!text.empty() && text[0] == '#')
    {
        const std::string_view digits = text.substr(1);
        // Must come before the loop: '#' plus at most eight digits is what keeps the writes to
        // values in bounds.
        if (text.size() > 9)
            return false;
        int values[8];
        for (std::size_t i = 0; i < digits.size(); ++i)
        {
            values[i] = HexDigitValue(digits[i]);
            if (values[i] < 0)
                return false;
        }

        // Alpha starts opaque, so the forms with three or six digits need not set it.
        std::uint8_t bytes[4] = {255, 255, 255, 255};
        switch (digits.size())
        {
            case 3:
            case 4:
                // Short form: every digit doubled (#f00 is #ff0000).
                for (std::size_t i = 0; i < digits.size(); ++i)
                    bytes[i] = static_cast<std::uint8_t>(values[i] * 17);
                break;
            case 6:
            case 8:
                // Two digits make one byte, high digit first: "80" is 8 x 16 + 0 = 128.
                for (std::size_t i = 0; i < digits.size() / 2; ++i)
                    bytes[i] = static_cast<std::uint8_t>(values[2 * i] * 16 + values[2 * i + 1]);
                break;
            default:
                return false;
        }
        out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }

    // The whole name has to match, so surrounding spaces or an empty text find nothing.
    for (const NamedColor& named : kNamedColors)
    {
        if (EqualsIgnoringAsciiCase(text, named.name))
        {
            out = ColorRGBA32(named.r, named.g, named.b, 255);
            return true;
        }
    }
    return false;
}
