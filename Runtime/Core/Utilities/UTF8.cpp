#include "Runtime/Core/Utilities/UTF8.h"

#include <cstdint>

bool ConvertUTF8toUTF16(const char* source, int length, char16_t* destination, int& outLength)
{
    outLength = 0;
    if (length <= 0)
        return length == 0;

    const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
    const unsigned char* end = p + length;
    char16_t* out = destination;

    while (p < end)
    {
        const unsigned char lead = *p++;
        if (lead < 0x80)
        {
            *out++ = lead;
            continue;
        }

        int extra;
        std::uint32_t codePoint;
        // Second-byte bounds exclude overlong forms, surrogates and values
        // above U+10FFFF in one check.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            extra = 1;
            codePoint = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            codePoint = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            codePoint = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        else
        {
            outLength = 0;
            return false;
        }

        if (end - p < extra)
        {
            outLength = 0;
            return false;
        }
        for (int i = 0; i < extra; ++i)
        {
            const unsigned char c = p[i];
            const unsigned char lo = i == 0 ? low : 0x80;
            const unsigned char hi = i == 0 ? high : 0xBF;
            if (c < lo || c > hi)
            {
                outLength = 0;
                return false;
            }
            codePoint = (codePoint << 6) | (c & 0x3F);
        }
        p += extra;

        if (codePoint >= 0x10000)
        {
            codePoint -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        }
        else
        {
            *out++ = static_cast<char16_t>(codePoint);
        }
    }

    outLength = static_cast<int>(out - destination);
    return true;
}
