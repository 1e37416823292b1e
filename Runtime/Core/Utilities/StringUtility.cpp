/*
 * Compares, folds, parses, formats, joins and splits text byte by byte. Case folding goes through
 * the char versions of ToLower and ToUpper, which change ASCII letters only, so the bytes of
 * multi-byte UTF-8 characters pass through unchanged. Hex text follows memory order in both
 * directions, so HexStringToBytes reads back what BytesToHex wrote. Functions given a pointer and
 * a length do not look for a terminator in that text, while those given only a C text depend on
 * one.
 */
#include "Runtime/Core/Utilities/StringUtility.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool StrBeginsWith(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
    {
        // When text is the shorter one, its terminator differs from the prefix character here, so
        // the loop stops before reading past the end.
        if (*text != *prefix)
            return false;
    }
    return true;
}

bool StrEndsWith(const char* text, std::size_t length, const char* suffix, std::size_t suffixLength)
{
    // Without this test the unsigned subtraction below would wrap and point outside the text.
    if (suffixLength > length)
        return false;
    return std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool StrIEndsWith(const char* text, std::size_t length, const char* suffix, std::size_t suffixLength)
{
    if (suffixLength > length)
        return false;
    const char* tail = text + length - suffixLength;
    for (std::size_t i = 0; i < suffixLength; ++i)
    {
        if (ToLower(tail[i]) != ToLower(suffix[i]))
            return false;
    }
    return true;
}

int StrCmp(const char* a, const char* b)
{
    // Plain char may be signed; comparing as unsigned puts bytes from 0x80 up after ASCII instead
    // of before it.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y)
    {
        ++x;
        ++y;
    }
    return int(*x) - int(*y);
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const unsigned char x = static_cast<unsigned char>(ToLower(*a));
        const unsigned char y = static_cast<unsigned char>(ToLower(*b));
        // The test for zero ends the loop when both texts finish together; if only one finishes, x
        // and y already differ.
        if (x != y || x == 0)
            return int(x) - int(y);
    }
}

char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

std::string ToUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = ToUpper(c);
    return result;
}

std::string ToLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = ToLower(c);
    return result;
}

std::int64_t StringToInt(const char* text)
{
    return std::strtoll(text, nullptr, 10);
}

std::uint64_t StringToUInt64(const char* text)
{
    return std::strtoull(text, nullptr, 10);
}

std::string IntToString(int value)
{
    // The longest result, "-2147483648", takes 11 characters and a terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    return buffer;
}

std::string UnsignedToString(unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%u", value);
    return buffer;
}

std::string UInt64ToString(std::uint64_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(value));
    return buffer;
}

float StringToFloat(const char* text, int* charactersUsed)
{
    // Parsed by hand, so '.' is the decimal point whatever the C locale is. For "-12.5x" the first
    // loop gives 12, the second adds 5 * 0.1, p stops at 'x', charactersUsed becomes 5 and the
    // result is -12.5. Digits may be absent on one side of the '.', as in "5." or ".5".
    const char* p = text;
    double sign = 1.0;
    if (*p == '+' || *p == '-')
    {
        sign = (*p == '-') ? -1.0 : 1.0;
        ++p;
    }

    bool sawDigit = false;
    // Summed in double and narrowed once at the end, so that rounding errors of the single steps
    // stay below float precision for ordinary input.
    double value = 0.0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10.0 + (*p - '0');
        sawDigit = true;
    }
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            value += (*p - '0') * weight;
            weight *= 0.1;
            sawDigit = true;
        }
    }

    if (!sawDigit)
    {
        // A lone sign or '.' is no number: report that nothing was used.
        if (charactersUsed != nullptr)
            *charactersUsed = 0;
        return 0.0f;
    }
    if (charactersUsed != nullptr)
        *charactersUsed = static_cast<int>(p - text);
    return static_cast<float>(sign * value);
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool HexStringToBytes(const char* text, std::size_t n, void* out)
{
    unsigned char* bytes = static_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < n; ++i)
    {
        // The high digit is checked before the low one is read, so a C text that is too short
        // stops at its terminator. "3f" gives 3 * 16 + 15 = 63.
        const int high = HexDigitValue(text[2 * i]);
        if (high < 0)
            return false;
        const int low = HexDigitValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

std::string BytesToHex(const void* bytes, std::size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    std::string result(2 * n, '0');
    for (std::size_t i = 0; i < n; ++i)
    {
        result[2 * i] = kDigits[p[i] >> 4];
        result[2 * i + 1] = kDigits[p[i] & 15];
    }
    return result;
}

std::string BytesToHexString(const void* bytes16)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes16);
    // Each snprintf writes two digits and a terminator, which the next call overwrites; the last
    // terminator lands in buffer[32].
    char buffer[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(buffer + 2 * i, 3, "%02hhx", p[i]);
    return std::string(buffer, 32);
}

std::string Hash128ToString(const std::uint32_t words[4])
{
    // Memory order means that on a little-endian machine the word 0x12345678 appears as
    // "78563412".
    return BytesToHexString(words);
}

std::string StringConcat(const char* a, const char* b)
{
    std::string result(a);
    result.append(b);
    return result;
}

std::string StringConcatStd(const std::string& text, const char* b)
{
    std::string result(text);
    result.append(b);
    return result;
}

std::string JoinWithSeparator(std::string_view a, std::string_view separator, std::string_view b)
{
    std::string result(a);
    if (!a.empty() && !b.empty())
        result.append(separator);
    result.append(b);
    return result;
}

std::string TrimChars(std::string_view text, std::string_view set)
{
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos)
        return std::string();
    // Some character outside set exists by now, so last is valid and not below first. "  ab "
    // trimmed of blanks has first 2 and last 3, so two characters are kept.
    const std::size_t last = text.find_last_not_of(set);
    return std::string(text.substr(first, last - first + 1));
}

void SplitString(std::string_view text, char separator, std::vector<std::string>& out, int maximum)
{
    int pieces = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        // Only non-empty pieces count towards maximum. With maximum 2, "a,b,c" gives "a" and then
        // the rest, "b,c". Existing elements of out are kept.
        if (maximum > 0 && pieces == maximum - 1)
        {
            out.emplace_back(text.substr(i));
            return;
        }
        std::size_t end = text.find(separator, i);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > i)
        {
            out.emplace_back(text.substr(i, end - i));
            ++pieces;
        }
        // This may step past the end of the text, which the loop condition accepts; a trailing
        // separator therefore adds no empty piece.
        i = end + 1;
    }
}

std::string FormatBytes(std::int64_t count)
{
    char buffer[64];
    if (count < 0)
        return "Unknown";
    // Each unit takes over at half its size: 512 gives "0.5 KB" and 524288 gives "0.5 MB". For MB
    // and GB the integer division first drops the part below a whole KB or MB.
    if (count < 512)
        std::snprintf(buffer, sizeof(buffer), "%lld B", static_cast<long long>(count));
    else if (count <= 524287)
        std::snprintf(buffer, sizeof(buffer), "%01.1f KB", double(count) / 1024.0);
    else if (count >= 536870912)
        std::snprintf(buffer, sizeof(buffer), "%01.2f GB", double(count / 1048576) / 1024.0);
    else
        std::snprintf(buffer, sizeof(buffer), "%01.1f MB", double(count / 1024) / 1024.0);
    return buffer;
}
