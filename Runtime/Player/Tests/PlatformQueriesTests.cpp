/*
 * Checks the language table at its ends and beyond them, and the fixed answers that this player
 * gives to platform queries.
 */
#include "Runtime/Player/PlatformQueries.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlatformQueries, SystemLanguageCodes)
{
    struct Case
    {
        const char* name;
        std::int32_t language;
        const char* expected;
    };
    const Case kCases[] = {
        // Both ends of the table and entries easily swapped with a neighbour.
        {"first", 0, "af"},
        {"english", 10, "en"},
        {"norwegian", 26, "no"},
        {"croatian", 31, "hr"},
        {"spanish", 34, "es"},
        {"last", 39, "vi"},
        // Outside the table.
        {"one past the end", 40, ""},
        {"negative", -1, ""},
        {"far negative", INT32_MIN, ""},
    };
    // Wrapping the result in a string compares characters rather than addresses. It also requires
    // a code outside the table to give an empty string, not null.
    for (const Case& c : kCases)
        EXPECT_EQ(std::string(SystemLanguageToISOCode(c.language)), c.expected) << c.name;
}

TEST(PlatformQueries, FixedAnswersOfThisPlayer)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_TRUE(InputCapabilityA());
    EXPECT_TRUE(InputCapabilityB());
    const FrameTimingRecord* record = GetFrameTimingRecord();
    ASSERT_NE(record, nullptr);
    // A second call returns the same record, not a new one.
    EXPECT_EQ(record, GetFrameTimingRecord());
    for (std::uint64_t counter : record->counters)
        EXPECT_EQ(counter, 0u);
    EXPECT_EQ(ShaderPropertyIDFromScriptingString(nullptr), -1);
}
