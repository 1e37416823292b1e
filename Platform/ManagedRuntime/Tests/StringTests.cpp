/*
 * Exercises managed strings from both sides: the runtime functions that make a string from UTF-8
 * and turn it back, and the Scripting and System::String wrappers used by script-side code. Text
 * goes in as UTF-8 bytes, is held as UTF-16 units with a length, and comes back as UTF-8, so most
 * tests compare at two of these points. The tests share no state of their own, but they allocate
 * strings and therefore need a running runtime and an attached calling thread.
 */
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace
{
    // Builds the copy from the stored length and not up to a terminator, so units after an
    // embedded NUL take part in the comparison.
    std::u16string Units(ScriptingStringPtr string)
    {
        return std::u16string(string->GetChars(), std::size_t(string->GetLength()));
    }
}

TEST(ManagedStrings, LayoutIsLengthThenUnitsThenZero)
{
    ScriptingStringPtr string = NewScriptingString("abc");
    ASSERT_NE(string, nullptr);
    const char* bytes = reinterpret_cast<const char*>(string);
    std::int32_t length;
    // The length is the 32-bit value at byte 16 and the units follow directly at byte 20. Four
    // units are 8 bytes, so the second copy takes in the terminator after "abc" as well.
    std::memcpy(&length, bytes + 16, sizeof(length));
    EXPECT_EQ(length, 3);
    char16_t units[4];
    std::memcpy(units, bytes + 20, sizeof(units));
    EXPECT_EQ(std::u16string(units, 4), std::u16string(u"abc\0", 4));
    EXPECT_EQ(GetScriptingObjectClass(string), GetScriptingCorlibClasses().m_String);
}

TEST(ManagedStrings, DecodesUtf8AndEncodesBack)
{
    struct Case
    {
        const char* name;
        std::string_view utf8;
        std::u16string_view units;
        // Differs from utf8 only for malformed input, where each U+FFFD comes back as the bytes EF
        // BF BD.
        std::string_view back;
    };
    const Case kCases[] = {
        // Well-formed text round-trips.
        {"empty", "", u"", ""},
        {"ascii", "Hello", u"Hello", "Hello"},
        {"two-byte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
        {"three-byte", "\xE2\x82\xAC", u"\u20AC", "\xE2\x82\xAC"},
        {"four-byte", "\xF0\x9F\x8E\xB5!", u"\U0001F3B5!", "\xF0\x9F\x8E\xB5!"},
        {"embedded NUL", std::string_view("a\0b\0", 4), std::u16string_view(u"a\0b\0", 4), std::string_view("a\0b\0", 4)},
        // Malformed input becomes U+FFFD and decoding goes on.
        {"lone continuation", "a\x80z", u"a\uFFFDz", "a\xEF\xBF\xBDz"},
        {"truncated sequence", "a\xE2\x82", u"a\uFFFD", "a\xEF\xBF\xBD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD", "\xEF\xBF\xBD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD", "\xEF\xBF\xBD"},
    };
    for (const Case& c : kCases)
    {
        // The explicit size is what lets the "embedded NUL" case keep all 4 of its units. In the
        // "four-byte" case U+1F3B5 is stored as the pair D83C DFB5, so with the "!" the length is
        // 3.
        ScriptingStringPtr string = NewScriptingStringWithLength(c.utf8.data(), c.utf8.size());
        ASSERT_NE(string, nullptr) << c.name;
        EXPECT_EQ(Units(string), c.units) << c.name;
        EXPECT_EQ(string->GetChars()[string->GetLength()], u'\0') << c.name;
        EXPECT_EQ(ScriptingStringToUTF8(string), c.back) << c.name;
    }
}

TEST(ManagedStrings, NulTerminatedFormStopsAtFirstNul)
{
    EXPECT_EQ(Units(NewScriptingString("ab\0cd")), u"ab");
}

TEST(ManagedStrings, NullGivesEmptyText)
{
    EXPECT_EQ(ScriptingStringToUTF8(nullptr), "");
    EXPECT_TRUE(IsScriptingStringNull(nullptr));
    // An empty string is a real object with length 0, distinct from a null reference, although
    // both convert to empty text.
    EXPECT_FALSE(IsScriptingStringNull(NewScriptingString("")));
    EXPECT_EQ(NewScriptingString(nullptr), nullptr);
}

TEST(ManagedStrings, WorstCaseUnitsFitFourBytesEach)
{
    // Unpaired surrogates take 3 bytes per unit and pairs 4 bytes per two
    // units; neither may outgrow the 4-bytes-per-unit buffer.
    ScriptingStringPtr string = NewScriptingStringWithLength("xxxxxxxx", 8);
    char16_t* chars = string->GetChars();
    const char16_t kUnits[] = {0xD800, 0xDC00, 0xDFFF, 0xD83C, 0xDFB5, 0xDBFF, 0x0800, 0xD801};
    // Overwrites the eight placeholder units in place, because unpaired surrogates cannot be
    // produced by decoding UTF-8. The expected text takes 4+3+4+3+3+3 = 20 bytes, within 8 * 4 =
    // 32.
    std::memcpy(chars, kUnits, sizeof(kUnits));
    EXPECT_EQ(ScriptingStringToUTF8(string),
              "\xF0\x90\x80\x80"   // D800 DC00: a pair
              "\xEF\xBF\xBD"       // DFFF: lone low
              "\xF0\x9F\x8E\xB5"   // D83C DFB5: a pair
              "\xEF\xBF\xBD"       // DBFF followed by a non-surrogate
              "\xE0\xA0\x80"       // U+0800
              "\xEF\xBF\xBD");     // D801 at the end
}

TEST(ManagedStrings, ScriptSideAccessIsCheckedAndComparisonIsOrdinal)
{
    Scripting::StringRef text = Scripting::NewString("h\xC3\xA9llo");
    EXPECT_EQ(text->GetLength(), 5);
    EXPECT_EQ(text->At(1), u'\u00E9');
    EXPECT_EQ(Scripting::ToUTF8(text), "h\xC3\xA9llo");
    EXPECT_EQ(Scripting::ToUTF8(nullptr), "");
    // Valid indexes are 0 to 4, so these are the nearest values outside on either side.
    for (std::int32_t index : {-1, 5})
        EXPECT_THROW(text->At(index), ThrownScriptingException) << index;
    // A default reference is null, and using it must raise a scripting exception instead of
    // dereferencing null.
    Scripting::StringRef none;
    EXPECT_THROW(none->GetLength(), ThrownScriptingException);

    EXPECT_TRUE(System::String::Equals(text.Get(), Scripting::NewString("h\xC3\xA9llo").Get()));
    EXPECT_FALSE(System::String::Equals(text.Get(), Scripting::NewString("hello").Get()));
    EXPECT_FALSE(System::String::Equals(text.Get(), nullptr));
    EXPECT_TRUE(System::String::Equals(nullptr, nullptr));
    // These texts have the same length and differ, if at all, only after the NUL, so a comparison
    // that stopped there would wrongly call the next pair equal.
    EXPECT_TRUE(System::String::Equals(Scripting::NewString(std::string_view("a\0b", 3)).Get(),
                                       Scripting::NewString(std::string_view("a\0b", 3)).Get()));
    EXPECT_FALSE(System::String::Equals(Scripting::NewString(std::string_view("a\0b", 3)).Get(),
                                        Scripting::NewString(std::string_view("a\0c", 3)).Get()));
}
