/*
 * Converts text between UTF-8 and UTF-16 in two independent ways. ConvertUTF8toUTF16 checks and
 * decodes in one loop and gives up the whole text at the first bad byte. Utf8ToUtf16 and
 * Utf16ToUtf8 instead advance the caller's pointers and return a status, so a stopped conversion
 * shows how far it came. Utf8ToUtf16 takes the sequence length from the lead byte, lets
 * IsLegalUtf8 judge the bytes and only then decodes them.
 */
#include "Runtime/Core/Utilities/UTF8.h"

#include <cstdint>

// On failure only outLength is reset; units decoded before the bad byte remain in destination.
bool ConvertUTF8toUTF16(const char* source, int length, char16_t* destination, int& outLength)
{
    outLength = 0;
    if (length <= 0)
        return length == 0;

    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests below.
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
        // 0xC0 and 0xC1 are left out because they could only start overlong forms: C1 BF would
        // decode to 0x7F, which fits one byte.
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

        // p is already past the lead byte, so this compares continuation bytes only; it must come
        // before the loop, which reads p[i] unchecked.
        if (end - p < extra)
        {
            outLength = 0;
            return false;
        }
        for (int i = 0; i < extra; ++i)
        {
            const unsigned char c = p[i];
            // The narrowed bounds hold for the second byte alone. ED A0 would begin U+D800 and is
            // refused here, while ED 9F is accepted.
            const unsigned char lo = i == 0 ? low : 0x80;
            const unsigned char hi = i == 0 ? high : 0xBF;
            if (c < lo || c > hi)
            {
                outLength = 0;
                return false;
            }
            // Each continuation byte adds six bits. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            codePoint = (codePoint << 6) | (c & 0x3F);
        }
        p += extra;

        if (codePoint >= 0x10000)
        {
            // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200
            // give DE00.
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

namespace
{
constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

// Judges by the lead byte alone, also for leads that can't start a legal sequence; IsLegalUtf8
// refuses those afterwards.
int Utf8TrailingBytes(unsigned char lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead <= 0xDF)
        return 1;
    if (lead <= 0xEF)
        return 2;
    if (lead <= 0xF7)
        return 3;
    if (lead <= 0xFB)
        return 4;
    return 5;
}

int Utf8Length(std::uint32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}
} // namespace

// The lead is not compared with length, so the caller must derive length from the lead, as
// Utf8ToUtf16 does.
bool IsLegalUtf8(const unsigned char* bytes, int length)
{
    if (length < 1 || length > 4)
        return false;
    for (int i = 1; i < length; ++i)
    {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    }
    const unsigned char lead = bytes[0];
    if (length > 1)
    {
        const unsigned char second = bytes[1];
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second >= 0x90))
            return false;
    }
    return lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
}

int Utf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd, char*& destination, char* destinationEnd,
                bool strict)
{
    while (source < sourceEnd)
    {
        const char16_t* start = source;
        std::uint32_t codePoint = *source++;
        // The end test comes before *source is read, so a high surrogate in last place counts as
        // lone.
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && source < sourceEnd && *source >= 0xDC00 && *source <= 0xDFFF)
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (std::uint32_t(*source++) - 0xDC00);
        else if (strict && codePoint >= 0xD800 && codePoint <= 0xDFFF)
        {
            source = start;
            return kUtf8SourceIllegal;
        }
        const int bytes = Utf8Length(codePoint);
        // Room for the whole code point is checked before any byte is written, so the output never
        // ends in half a sequence.
        if (destinationEnd - destination < bytes)
        {
            source = start;
            return kUtf8TargetExhausted;
        }
        static constexpr unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
        // Fills from the last byte back, six low bits at a time: U+20AC writes AC, then 82, and
        // the remaining 2 joins the mark 0xE0 as E2.
        for (int i = bytes - 1; i > 0; --i)
        {
            destination[i] = char(0x80 | (codePoint & 0x3F));
            codePoint >>= 6;
        }
        destination[0] = char(codePoint | kFirstByteMark[bytes]);
        destination += bytes;
    }
    return kUtf8ConversionOK;
}

int Utf8ToUtf16(const unsigned char*& source, const unsigned char* sourceEnd, char16_t*& destination, bool strict)
{
    // The sum that the lead and continuation marks leave in codePoint, indexed by the number of
    // trailing bytes. C3 A9 adds up to 0x3169, and less 0x3080 that is U+00E9.
    static constexpr std::uint32_t kOffsets[6] = {0x00000000, 0x00003080, 0x000E2080,
                                                  0x03C82080, 0xFA082080, 0x82082080};
    while (source < sourceEnd)
    {
        const int extra = Utf8TrailingBytes(*source);
        // Must precede IsLegalUtf8, which reads all extra + 1 bytes. E2 with one byte after it has
        // 2 <= 2 and stops here.
        if (sourceEnd - source <= extra)
            return kUtf8SourceExhausted;
        if (!IsLegalUtf8(source, extra + 1))
            return kUtf8SourceIllegal;
        std::uint32_t codePoint = 0;
        for (int i = 0; i <= extra; ++i)
            codePoint = (codePoint << 6) + *source++;
        codePoint -= kOffsets[extra];
        if (codePoint > 0xFFFF && codePoint < 0x110000)
            codePoint = kReplacementCharacter;
        else if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint >= 0x110000)
        {
            if (strict)
            {
                source -= extra + 1;
                return kUtf8SourceIllegal;
            }
            codePoint = kReplacementCharacter;
        }
        *destination++ = char16_t(codePoint);
    }
    return kUtf8ConversionOK;
}

int ConvertUtf16ToUtf8(const char16_t* source, int length, char* destination)
{
    if (length <= 0)
        return 0;
    char* out = destination;
    // The status can be ignored: a single unit needs at most 3 bytes and a pair 4, so 4 bytes per
    // unit can't run out. Widening length first keeps the product from overflowing int.
    Utf16ToUtf8(source, source + length, out, destination + std::ptrdiff_t(length) * 4, false);
    return int(out - destination);
}
