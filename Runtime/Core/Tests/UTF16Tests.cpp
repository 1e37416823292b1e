/*
 * Checks two sets of UTF-8 and UTF-16 conversions that follow different rules. The strict decoder,
 * reached through a small wrapper and through UTF16String, refuses a malformed text as a whole and
 * reports no units. The lenient converters take begin and end pointers, move the output pointer as
 * they write and return a result code, so a failed call can still leave usable output. The string
 * test also covers who owns the characters: a buffer of its own, a duplicated one, or a borrowed
 * pointer.
 */
#include "Runtime/Core/Utilities/UTF16String.h"
#include "Runtime/Core/Utilities/UTF8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace
{
// Decodes into a buffer of one unit per input byte, as the contract allows.
bool Decode(std::string_view utf8, std::u16string& out)
{
    // The extra unit gives an empty input a real buffer to point at.
    std::vector<char16_t> buffer(utf8.size() + 1, u'\xFFFF');
    // Starting at -1 exposes a refusal that never writes the length: the check for 0 below would
    // then fail.
    int length = -1;
    const bool ok = ConvertUTF8toUTF16(utf8.data(), static_cast<int>(utf8.size()), buffer.data(), length);
    out.assign(buffer.data(), length < 0 ? 0 : std::size_t(length));
    if (!ok)
    {
        EXPECT_EQ(length, 0) << "a refused text reports no units";
    }
    return ok;
}
} // namespace

TEST(UTF16Test, ValidUTF8Decodes)
{
    struct Case
    {
        const char* name;
        std::string_view utf8;
        std::u16string expected;
    };
    // The cases sit on the edges of each sequence length. For the pair, U+1F3B5 less 0x10000 is
    // 0xF3B5; its top ten bits give 0xD83C and its low ten bits 0xDFB5. The text with a zero byte
    // needs its explicit length of 3, because construction from a plain literal would stop at that
    // byte.
    const Case kCases[] = {
        {"empty", "", u""},
        {"ascii", "abc", u"abc"},
        {"nul inside", std::string_view("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two bytes", "caf\xC3\xA9", u"caf\u00E9"},
        {"lowest two-byte", "\xC2\x80", u"\u0080"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
        {"first after surrogates", "\xEE\x80\x80", u"\uE000"},
        {"BMP max", "\xEF\xBF\xBF", u"\uFFFF"},
        {"four bytes to a pair", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : kCases)
    {
        std::u16string out;
        EXPECT_TRUE(Decode(c.utf8, out)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(UTF16Test, InvalidUTF8IsRefused)
{
    struct Case
    {
        const char* name;
        std::string_view utf8;
    };
    // Overlong forms spell a value in more bytes than it needs: C0 AF carries 0x2F, the slash, and
    // F0 8F BF BF carries 0xFFFF, which fits in three bytes. ED A0 80 would be the surrogate
    // 0xD800, and F4 90 80 80 would be 0x110000, one past the last code point.
    const Case kCases[] = {
        {"stray continuation", "a\x80"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong C1", "\xC1\xBF"},
        {"overlong three-byte", "\xE0\x80\xAF"},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF"},
        {"surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"F5 lead", "\xF5\x80\x80\x80"},
        {"FF byte", "\xFF"},
        {"truncated two-byte", "ab\xC3"},
        {"truncated four-byte", "\xF0\x9F\x8E"},
        {"missing continuation", "\xE2\x82x"},
    };
    for (const Case& c : kCases)
    {
        std::u16string out;
        EXPECT_FALSE(Decode(c.utf8, out)) << c.name;
    }
}

TEST(UTF16Test, UTF16StringOwnershipAndCopies)
{
    const UTF16String empty("");
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetText(), nullptr);

    // Zero length comes with a null pointer for empty text but with a live buffer for refused
    // text, so a null check can't replace a length check.
    const UTF16String invalid("ok\xFF");
    EXPECT_EQ(invalid.GetLength(), 0);
    EXPECT_NE(invalid.GetText(), nullptr);  // the buffer stays allocated
    EXPECT_TRUE(invalid.OwnsBuffer());

    UTF16String text("h\xC3\xA9llo \xF0\x9F\x8E\xB5");
    EXPECT_EQ(text.View(), u"h\u00E9llo \U0001F3B5");
    // Six units for the letters and the space, plus two for the surrogate pair.
    EXPECT_EQ(text.GetLength(), 8);

    // Copies duplicate the buffer.
    UTF16String copy(text);
    EXPECT_NE(copy.GetText(), text.GetText());
    EXPECT_EQ(copy.View(), text.View());
    UTF16String assigned("x");
    assigned = text;
    EXPECT_NE(assigned.GetText(), text.GetText());
    EXPECT_EQ(assigned.View(), text.View());

    // Borrowed characters are neither copied nor freed.
    const char16_t managed[] = u"managed";
    UTF16String borrowed("was owned");
    // The count leaves out the terminator. The object keeps this very pointer, so the array has to
    // outlive it.
    borrowed.AssignManaged(managed, 7);
    EXPECT_EQ(borrowed.GetText(), managed);
    EXPECT_FALSE(borrowed.OwnsBuffer());
    UTF16String ownedCopy(borrowed);
    EXPECT_TRUE(ownedCopy.OwnsBuffer());
    EXPECT_NE(ownedCopy.GetText(), managed);
    EXPECT_EQ(ownedCopy.View(), u"managed");
}

namespace
{
struct LenientDecode
{
    int result;
    std::u16string units;
};

LenientDecode DecodeLenient(std::string_view utf8, bool strict = false)
{
    std::vector<char16_t> buffer(utf8.size() + 1);
    const auto* source = reinterpret_cast<const unsigned char*>(utf8.data());
    char16_t* out = buffer.data();
    const int result = Utf8ToUtf16(source, source + utf8.size(), out, strict);
    // The converter has moved out past the last unit it wrote, so the range from the buffer start
    // holds exactly the output, even after an error.
    return {result, std::u16string(buffer.data(), out)};
}

std::string EncodeLenient(std::u16string_view units)
{
    // Four bytes per unit is ample: a single unit needs at most three, and a surrogate pair needs
    // four for its two units.
    std::vector<char> buffer(units.size() * 4 + 1);
    const int length = ConvertUtf16ToUtf8(units.data(), int(units.size()), buffer.data());
    return std::string(buffer.data(), std::size_t(length));
}
} // namespace

TEST(UTF16Test, LenientConvertersOfManagedStrings)
{
    EXPECT_EQ(EncodeLenient(u"abc"), "abc");
    EXPECT_EQ(EncodeLenient(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // A lone high surrogate stands for itself.
    EXPECT_EQ(EncodeLenient(std::u16string(1, char16_t(0xD800))), "\xED\xA0\x80");
    EXPECT_EQ(EncodeLenient(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");

    const std::u16string lone(1, char16_t(0xDC00));
    const char16_t* source = lone.data();
    char buffer[8];
    char* out = buffer;
    // With the last argument true a lone low surrogate is refused, and the output pointer stays
    // where it was.
    EXPECT_EQ(Utf16ToUtf8(source, source + 1, out, buffer + 8, true), kUtf8SourceIllegal);
    EXPECT_EQ(out, buffer);
    const std::u16string euro = u"\u20AC";
    source = euro.data();
    // The euro sign needs three bytes and only two are offered. The source pointer stays on the
    // unconverted unit, so a caller could resume there with more room.
    EXPECT_EQ(Utf16ToUtf8(source, source + 1, out, buffer + 2, false), kUtf8TargetExhausted);
    EXPECT_EQ(source, euro.data());

    EXPECT_EQ(DecodeLenient("a\xC3\xA9").units, u"a\u00E9");
    const LenientDecode astral = DecodeLenient("\xF0\x9F\x98\x80");
    EXPECT_EQ(astral.result, kUtf8ConversionOK);
    // Unlike the strict decoder, this one turns a four-byte sequence into a single U+FFFD and
    // still reports success.
    EXPECT_EQ(astral.units, std::u16string(1, char16_t(0xFFFD)));
    EXPECT_EQ(DecodeLenient("\xC0\x80").result, kUtf8SourceIllegal);
    const LenientDecode cut = DecodeLenient("ab\xE2\x82");
    EXPECT_EQ(cut.result, kUtf8SourceExhausted);
    // Characters completed before the cut remain in the output.
    EXPECT_EQ(cut.units, u"ab");
    EXPECT_EQ(DecodeLenient("\x80").result, kUtf8SourceIllegal);

    const unsigned char legal[] = {0xF4, 0x8F, 0xBF, 0xBF};
    const unsigned char beyond[] = {0xF4, 0x90, 0x80, 0x80};
    EXPECT_TRUE(IsLegalUtf8(legal, 4));
    EXPECT_FALSE(IsLegalUtf8(beyond, 4));
    EXPECT_FALSE(IsLegalUtf8(legal, 5));
}
