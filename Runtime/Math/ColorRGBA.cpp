#include "Runtime/Math/ColorRGBA.h"

#include "Runtime/Core/Utilities/StringUtility.h"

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

bool ParseColorText(std::string_view text, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);

    if (!text.empty() && text[0] == '#')
    {
        const std::string_view digits = text.substr(1);
        if (text.size() > 9)
            return false;
        int values[8];
        for (std::size_t i = 0; i < digits.size(); ++i)
        {
            values[i] = HexDigitValue(digits[i]);
            if (values[i] < 0)
                return false;
        }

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
                for (std::size_t i = 0; i < digits.size() / 2; ++i)
                    bytes[i] = static_cast<std::uint8_t>(values[2 * i] * 16 + values[2 * i + 1]);
                break;
            default:
                return false;
        }
        out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }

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
