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
    std::vector<char16_t> buffer(utf8.size() + 1, u'\xFFFF');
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

    const UTF16String invalid("ok\xFF");
    EXPECT_EQ(invalid.GetLength(), 0);
    EXPECT_NE(invalid.GetText(), nullptr);  // the buffer stays allocated
    EXPECT_TRUE(invalid.OwnsBuffer());

    UTF16String text("h\xC3\xA9llo \xF0\x9F\x8E\xB5");
    EXPECT_EQ(text.View(), u"h\u00E9llo \U0001F3B5");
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
    borrowed.AssignManaged(managed, 7);
    EXPECT_EQ(borrowed.GetText(), managed);
    EXPECT_FALSE(borrowed.OwnsBuffer());
    UTF16String ownedCopy(borrowed);
    EXPECT_TRUE(ownedCopy.OwnsBuffer());
    EXPECT_NE(ownedCopy.GetText(), managed);
    EXPECT_EQ(ownedCopy.View(), u"managed");
}
