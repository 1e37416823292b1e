/*
 * Checks the conversion between UTF-8 bytes and the UTF-16 units a string holds, in both
 * directions, including the input each direction must refuse.
 */
#include "Platform/Foundation/NSString.h"

#include <gtest/gtest.h>

#include <string>

TEST(NSStringTest, Utf8InAndOut)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool valid;
        std::u16string characters;
    };
    // Length counts UTF-16 units, not characters or bytes: U+1F3B5 is four bytes in UTF-8 and the
    // pair D83C DFB5 in UTF-16, so its length is 2. The row with the embedded nul passes explicit
    // sizes, since a plain literal would stop at the nul.
    const Case kCases[] = {
        {"empty", "", true, u""},
        {"ascii", "abc", true, u"abc"},
        {"two-byte form", "\xC3\xA9", true, u"\u00E9"},
        {"three-byte form", "\xE2\x82\xAC", true, u"\u20AC"},
        {"outside the basic plane", "\xF0\x9F\x8E\xB5", true, u"\U0001F3B5"},
        {"embedded nul", std::string("a\0b", 3), true, std::u16string(u"a\0b", 3)},
        {"stray continuation byte", "\x80", false, u""},
        {"truncated sequence", "\xE2\x82", false, u""},
        {"overlong form", "\xC0\xAF", false, u""},
        {"encoded surrogate", "\xED\xA0\x80", false, u""},
    };
    for (const Case& c : kCases)
    {
        const std::optional<NSString> string = NSString::stringWithUTF8Bytes(c.bytes);
        ASSERT_EQ(string.has_value(), c.valid) << c.name;
        // A refused string has no value to look into, so the checks below must be skipped.
        if (!c.valid)
            continue;
        EXPECT_EQ(string->characters(), c.characters) << c.name;
        EXPECT_EQ(string->length(), c.characters.size()) << c.name;
        EXPECT_EQ(string->UTF8String(), c.bytes) << c.name << ": back to the same bytes";
    }
    EXPECT_FALSE(NSString::stringWithUTF8String(nullptr).has_value());
    EXPECT_TRUE(NSString::stringWithUTF8String("x")->isEqualToString(NSString(u"x")));
}

TEST(NSStringTest, UnpairedSurrogatesHaveNoUtf8Form)
{
    // A lone surrogate can be held in a string but has no UTF-8 encoding, so the conversion gives
    // an empty optional.
    EXPECT_FALSE(NSString(u"a\xD800").UTF8String().has_value()) << "high surrogate at the end";
    EXPECT_FALSE(NSString(u"\xD800x").UTF8String().has_value()) << "high surrogate without its pair";
    EXPECT_FALSE(NSString(u"\xDC00").UTF8String().has_value()) << "low surrogate alone";
    EXPECT_EQ(NSString(u"\xD83C\xDFB5").UTF8String(), "\xF0\x9F\x8E\xB5") << "a proper pair";
}
