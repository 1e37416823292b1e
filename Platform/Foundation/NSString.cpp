#include "Platform/Foundation/NSString.h"

#include "Runtime/Core/Utilities/UTF8.h"

#include <climits>

std::optional<NSString> NSString::stringWithUTF8Bytes(std::string_view bytes)
{
    if (bytes.size() > std::size_t(INT_MAX))
        return std::nullopt;
    std::u16string characters(bytes.size(), u'\0');
    int length = 0;
    if (!ConvertUTF8toUTF16(bytes.data(), int(bytes.size()), characters.data(), length))
        return std::nullopt;
    characters.resize(std::size_t(length));
    return NSString(std::move(characters));
}

std::optional<NSString> NSString::stringWithUTF8String(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    return stringWithUTF8Bytes(text);
}

std::optional<std::string> NSString::UTF8String() const
{
    std::string out;
    out.reserve(m_Characters.size());
    const std::size_t count = m_Characters.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        char32_t codePoint = m_Characters[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF)
        {
            if (i + 1 >= count || m_Characters[i + 1] < 0xDC00 || m_Characters[i + 1] > 0xDFFF)
                return std::nullopt;
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (m_Characters[i + 1] - 0xDC00);
            ++i;
        }
        else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
        {
            return std::nullopt;
        }

        if (codePoint < 0x80)
        {
            out += char(codePoint);
        }
        else if (codePoint < 0x800)
        {
            out += char(0xC0 | (codePoint >> 6));
            out += char(0x80 | (codePoint & 0x3F));
        }
        else if (codePoint < 0x10000)
        {
            out += char(0xE0 | (codePoint >> 12));
            out += char(0x80 | ((codePoint >> 6) & 0x3F));
            out += char(0x80 | (codePoint & 0x3F));
        }
        else
        {
            out += char(0xF0 | (codePoint >> 18));
            out += char(0x80 | ((codePoint >> 12) & 0x3F));
            out += char(0x80 | ((codePoint >> 6) & 0x3F));
            out += char(0x80 | (codePoint & 0x3F));
        }
    }
    return out;
}
