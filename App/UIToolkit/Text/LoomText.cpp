#include "App/UIToolkit/Text/LoomText.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <string>
#include <string_view>

using OrvanEngine::Color;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    // Fixed code tables; the lengths and the order within each table carry
    // the meaning.
    constexpr std::u16string_view kOpenStyle[] = {u"[b]", u"[i]", u"[u]", u"[s]", u"[c]"};
    constexpr std::u16string_view kCloseStyle[] = {u"[/b]", u"[/i]", u"[/u]", u"[/s]", u"[/c]"};
    constexpr std::u16string_view kScript[] = {u"[sub]", u"[sup]"};
    constexpr std::u16string_view kCloseScript[] = {u"[/sub]", u"[/sup]", u"[/url]"};

    std::u16string_view View(const StringRef& s)
    {
        return s == nullptr ? std::u16string_view() : std::u16string_view(s->GetChars(), std::size_t(s->GetLength()));
    }

    std::int32_t Byte(std::u16string_view text, std::size_t at)
    {
        return (LoomMath::HexDigitToInt(text[at]) << 4) | LoomMath::HexDigitToInt(text[at + 1]);
    }

    Color ColorAt(std::u16string_view text, std::size_t offset, bool withAlpha)
    {
        const float a = withAlpha ? float(Byte(text, offset + 6)) / 255.0f : 1.0f;
        return Color(float(Byte(text, offset)) / 255.0f, float(Byte(text, offset + 2)) / 255.0f,
                     float(Byte(text, offset + 4)) / 255.0f, a);
    }

    // True when the digits read back as written, ignoring letter case: all
    // of them are hexadecimal.
    bool RoundTrips(const StringRef& encoded, std::u16string_view digits)
    {
        const std::u16string_view back = View(encoded);
        if (back.size() != digits.size())
            return false;
        for (std::size_t i = 0; i < digits.size(); ++i)
        {
            char16_t c = digits[i];
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
            if (back[i] != c)
                return false;
        }
        return true;
    }

    Color Premultiplied(Color c, float alpha) { return Color(c.r * alpha, c.g * alpha, c.b * alpha, c.a * alpha); }

    bool Parse(std::u16string_view text, std::int32_t& index, FastList<Color>* colors, bool premultiply,
               std::int32_t& sub, bool& bold, bool& italic, bool& underline, bool& strike, bool& ignoreColor)
    {
        const std::size_t n = text.size();
        if (index < 0)
            return false;
        const std::size_t i = std::size_t(index);
        if (n < i + 3 || text[i] != u'[')
            return false;
        bool* const flags[] = {&bold, &italic, &underline, &strike, &ignoreColor};
        if (text[i + 2] == u']')
        {
            if (text[i + 1] == u'-')
            {
                if (colors != nullptr && colors->size > 1)
                    --colors->size;
                index += 3;
                return true;
            }
            for (std::size_t k = 0; k < 5; ++k)
            {
                if (text.substr(i, 3) == kOpenStyle[k])
                {
                    *flags[k] = true;
                    index += 3;
                    return true;
                }
            }
        }
        if (n < i + 4)
            return false;
        if (text[i + 3] == u']')
        {
            for (std::size_t k = 0; k < 5; ++k)
            {
                if (text.substr(i, 4) == kCloseStyle[k])
                {
                    *flags[k] = false;
                    index += 4;
                    return true;
                }
            }
            if (LoomText::IsHexDigit(text[i + 1]) && LoomText::IsHexDigit(text[i + 2]))
            {
                LoomText::codeAlpha = float(Byte(text, i + 1)) / 255.0f;
                index += 4;
                return true;
            }
        }
        if (n < i + 5)
            return false;
        if (text[i + 4] == u']')
        {
            for (std::size_t k = 0; k < 2; ++k)
            {
                if (text.substr(i, 5) == kScript[k])
                {
                    sub = std::int32_t(k) + 1;
                    index += 5;
                    return true;
                }
            }
        }
        if (n < i + 6)
            return false;
        if (text[i + 5] == u']')
        {
            for (std::size_t k = 0; k < 3; ++k)
            {
                if (text.substr(i, 6) == kCloseScript[k])
                {
                    if (k < 2)
                        sub = 0;
                    index += 6;
                    return true;
                }
            }
        }
        if (text.substr(i + 1, 4) == u"url=")
        {
            const std::size_t close = text.find(u']', i + 4);
            index = close == std::u16string_view::npos ? std::int32_t(n) : std::int32_t(close + 1);
            return true;
        }
        if (n < i + 8)
            return false;
        if (text[i + 7] == u']')
        {
            Color c = ColorAt(text, i + 1, false);
            if (!RoundTrips(LoomText::EncodeColor24(c), text.substr(i + 1, 6)))
                return false;
            if (colors != nullptr)
            {
                if (colors->size > 0)
                    c.a = colors->Get(colors->size - 1).a;
                if (premultiply && c.a != 1.0f)
                    c = Premultiplied(c, c.a);
                colors->Add(c);
            }
            index += 8;
            return true;
        }
        if (n >= i + 10 && text[i + 9] == u']')
        {
            Color c = ColorAt(text, i + 1, true);
            if (!RoundTrips(LoomText::EncodeColor32(c), text.substr(i + 1, 8)))
                return false;
            if (colors != nullptr)
            {
                if (premultiply && c.a != 1.0f)
                    c = Premultiplied(c, c.a);
                colors->Add(c);
            }
            index += 10;
            return true;
        }
        return false;
    }
}

bool LoomText::ParseCode(StringRef text, std::int32_t& index)
{
    std::int32_t sub = 0;
    bool bold = false, italic = false, underline = false, strike = false, ignoreColor = false;
    return Parse(View(text), index, nullptr, false, sub, bold, italic, underline, strike, ignoreColor);
}

bool LoomText::ParseCode(StringRef text, std::int32_t& index, Ref<FastList<Color>> colors, bool premultiply,
                         std::int32_t& sub, bool& bold, bool& italic, bool& underline, bool& strike,
                         bool& ignoreColor)
{
    return Parse(View(text), index, colors.Get(), premultiply, sub, bold, italic, underline, strike, ignoreColor);
}

StringRef LoomText::StripSymbols(StringRef text)
{
    if (text == nullptr)
        return nullptr;
    std::u16string out(View(text));
    bool changed = false;
    std::int32_t sub = 0;
    bool bold = false, italic = false, underline = false, strike = false, ignoreColor = false;
    for (std::size_t i = 0; i < out.size();)
    {
        std::int32_t end = std::int32_t(i);
        if (out[i] == u'[' && Parse(out, end, nullptr, false, sub, bold, italic, underline, strike, ignoreColor))
        {
            // Stay at i: a code that now starts here goes too.
            out.erase(i, std::size_t(end) - i);
            changed = true;
            continue;
        }
        ++i;
    }
    return changed ? Scripting::NewString(std::u16string_view(out)) : text;
}

bool LoomText::IsHexDigit(char16_t ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

float LoomText::ParseAlpha(StringRef text, std::int32_t index)
{
    const std::u16string_view v = View(text);
    const std::int32_t value = (LoomMath::HexDigitToInt(v[std::size_t(index) + 1]) << 4) +
                               LoomMath::HexDigitToInt(v[std::size_t(index) + 2]);
    return OrvanEngine::Mathf::Clamp01(float(value) / 255.0f);
}

Color LoomText::ParseColor24(StringRef text, std::int32_t offset) { return ColorAt(View(text), std::size_t(offset), false); }

Color LoomText::ParseColor32(StringRef text, std::int32_t offset) { return ColorAt(View(text), std::size_t(offset), true); }

StringRef LoomText::EncodeColor24(Color c) { return LoomMath::ToHex24(LoomMath::ColorToInt(c) >> 8); }

StringRef LoomText::EncodeColor32(Color c) { return LoomMath::ToHex32(LoomMath::ColorToInt(c)); }

StringRef LoomText::EncodeAlpha(float a)
{
    const std::int32_t value = OrvanEngine::Mathf::Clamp(OrvanEngine::Mathf::RoundToInt(a * 255.0f), 0, 255);
    return LoomMath::ToHex8(value);
}
