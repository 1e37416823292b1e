// Regex.Replace over its one-atom patterns: sets, escapes and runs, texts
// a backtracking matcher would choke on, and the patterns it refuses.

#include "Platform/ManagedRuntime/ManagedRegex.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using System::Text::RegularExpressions::Regex;
    using RuntimeTests::RaisedException;

    // Text goes in and comes back as UTF-8, so the expected strings and sizes in these tests are
    // counted in bytes.
    std::string Replace(const std::string& input, const std::string& pattern, const std::string& with)
    {
        return Scripting::ToUTF8(
            Regex::Replace(Scripting::NewString(input), Scripting::NewString(pattern), Scripting::NewString(with)));
    }
}

TEST(RegexTest, ReplacesEveryMatchOfASetEscapeOrCharacter)
{
    struct Case
    {
        const char* name;
        const char* input;
        const char* pattern;
        const char* with;
        const char* expected;
    };
    // In the first case the final dash is literal, so the slash, colon, brackets and exclamation
    // mark go while the dash stays. A hex escape takes in every hex digit that follows it, so a
    // letter from a to f must not come directly after one.
    constexpr Case kCases[] = {
        // Sets.
        {"negated set", "AC/DC: Back (Live) - 1980!", "[^\\w\\s-]", "", "ACDC Back Live - 1980"},
        {"range", "abc-xyz", "[a-c]", "#", "###-xyz"},
        {"literal dash last", "a-b_c", "[_-]", ".", "a.b.c"},
        {"escaped bracket", "[x]", "[\\[\\]]", "", "x"},
        {"non-ASCII letters are word characters", "Art\xc3\xa9st \xe2\x99\xab!", "[^\\w\\s]", "",
         "Art\xc3\xa9st \xe2\x99\xab"},
        // Runs.
        {"run", "a \t\n b  c", "\\s+", " ", "a b c"},
        {"no plus: one by one", "a  b", "\\s", "_", "a__b"},
        {"non-breaking space is white space", "a\xc2\xa0 b", "\\s+", " ", "a b"},
        {"digits", "track 01 of 12", "\\d+", "N", "track N of N"},
        {"negated escape", "a1b2", "\\D", "", "12"},
        {"literal", "a.b.c", "\\.", "/", "a/b/c"},
        {"nothing to replace", "plain", "\\d+", "x", "plain"},
        {"empty input", "", "\\s+", " ", ""},
        {"replacement taken literally", "a b", "\\s", "$0", "a$0b"},
    };
    // The case name goes into the failure message, since all cases share this one line.
    for (const Case& c : kCases)
        EXPECT_EQ(Replace(c.input, c.pattern, c.with), c.expected) << c.name;

    // Linear: a long run and a long text without matches take one pass.
    const std::string spaces(200000, ' ');
    // The 200000 spaces form a single match and shrink to one space.
    EXPECT_EQ(Replace("a" + spaces + "b", "\\s+", " "), "a b");
    // Of 200001 characters only the exclamation mark matches, which leaves 200000.
    EXPECT_EQ(Replace(std::string(200000, 'a') + "!", "[^\\w\\s-]", "").size(), 200000u);
}

TEST(RegexTest, PatternsOutsideTheSubsetAndNullsRaise)
{
    // Among the refused patterns are a reversed range, an unclosed set, an unknown escape and two
    // atoms in a row. A plus is accepted at the end of a pattern, but not with more behind it as
    // in a+b.
    for (const char* pattern : {"", "a+b", "(a)", "a*", ".", "[abc", "[z-a]", "\\q", "[]", "ab"})
    {
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test: 0 on success, npos otherwise. The rest of the message is left open.
        EXPECT_EQ(RaisedException([pattern] { Replace("text", pattern, ""); }).rfind("ArgumentException: parsing", 0),
                  0u)
            << pattern;
    }
    // The null goes straight to Regex::Replace because the helper above takes std::string and
    // cannot pass one.
    EXPECT_EQ(RaisedException([] { Regex::Replace(nullptr, Scripting::NewString("a"), Scripting::NewString("")); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: input");
    EXPECT_EQ(RaisedException([] { Regex::Replace(Scripting::NewString("a"), Scripting::NewString("a"), nullptr); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: replacement");
}
