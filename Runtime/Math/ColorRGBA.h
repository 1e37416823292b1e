#pragma once
// Colours. ColorRGBAf: four floats r, g, b, a. ColorRGBA32: four bytes r, g,
// b, a in this order in memory and in files; as one unsigned int ("rgba")
// r is the lowest byte. Both serialize under the type name "ColorRGBA" and
// are shared bit for bit with the script side's Color and Color32.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

struct ColorRGBAf
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int index) { return (&r)[index]; }
    const float& operator[](int index) const { return (&r)[index]; }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, float s) { return ColorRGBAf(x.r * s, x.g * s, x.b * s, x.a * s); }
inline ColorRGBAf operator*(float s, const ColorRGBAf& x) { return x * s; }
inline bool operator==(const ColorRGBAf& x, const ColorRGBAf& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
inline bool operator!=(const ColorRGBAf& x, const ColorRGBAf& y) { return !(x == y); }
inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t) { return from + (to - from) * t; }

struct ColorRGBA32
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr ColorRGBA32() = default;
    constexpr ColorRGBA32(std::uint8_t inR, std::uint8_t inG, std::uint8_t inB, std::uint8_t inA)
        : r(inR), g(inG), b(inB), a(inA)
    {
    }

    // The "rgba" unsigned int: r in bits 0-7, a in bits 24-31.
    static constexpr ColorRGBA32 FromUInt32(std::uint32_t rgba)
    {
        return ColorRGBA32(static_cast<std::uint8_t>(rgba), static_cast<std::uint8_t>(rgba >> 8),
                           static_cast<std::uint8_t>(rgba >> 16), static_cast<std::uint8_t>(rgba >> 24));
    }
    constexpr std::uint32_t GetUInt32() const
    {
        return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
    }

    // Each byte / 255.
    ColorRGBAf ToColorRGBAf() const
    {
        return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    }
};

inline bool operator==(const ColorRGBA32& x, const ColorRGBA32& y) { return x.GetUInt32() == y.GetUInt32(); }
inline bool operator!=(const ColorRGBA32& x, const ColorRGBA32& y) { return !(x == y); }

// Per channel: negative (or NaN) gives 0, above 1 gives 255, otherwise
// value x 255 + 0.5 truncated.
ColorRGBA32 ConvertToColorRGBA32(const ColorRGBAf& color);

// ConvertToColorRGBA32 of (each byte / 255) x tint, channel by channel, to
// the bit; all four channels at once where the processor allows.
ColorRGBA32 TintToColorRGBA32(ColorRGBA32 bytes, const ColorRGBAf& tint);

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" (hexadecimal, any case) or one of
// 22 colour names (ASCII case ignored). out is set to opaque white first and
// stays so when the text is not understood (answer false).
bool ParseColorText(std::string_view text, ColorRGBA32& out);

static_assert(sizeof(ColorRGBAf) == 16 && offsetof(ColorRGBAf, a) == 12);
static_assert(sizeof(ColorRGBA32) == 4 && offsetof(ColorRGBA32, r) == 0 && offsetof(ColorRGBA32, a) == 3);
static_assert(std::is_standard_layout_v<ColorRGBAf> && std::is_trivially_copyable_v<ColorRGBAf>);
static_assert(std::is_standard_layout_v<ColorRGBA32> && std::is_trivially_copyable_v<ColorRGBA32>);
