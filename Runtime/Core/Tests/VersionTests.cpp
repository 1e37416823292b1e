/*
 * Checks how version texts become five-field values, which errors get logged, and how the values
 * are ordered. Parsing is tested first with explicit fields; the ordering and engine version tests
 * then use the parser to build their operands, so a parser fault can show up in all three.
 */
#include "Runtime/Core/Utilities/Version.h"

#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Release types are numbers in rising order: a is 0, b is 1, f is 2, p is 3 and x is 4.
VersionInfo Make(int major, int minor, int revision, int releaseType, int patch)
{
    VersionInfo v;
    v.m_Major = major;
    v.m_Minor = minor;
    v.m_Revision = revision;
    v.m_ReleaseType = releaseType;
    v.m_Patch = patch;
    return v;
}

// Turns all five fields into one text, so a failed comparison prints both versions in full.
std::string Describe(const VersionInfo& v)
{
    return std::to_string(v.m_Major) + "," + std::to_string(v.m_Minor) + "," + std::to_string(v.m_Revision) + "," +
           std::to_string(v.m_ReleaseType) + "," + std::to_string(v.m_Patch);
}
} // namespace

TEST(VersionTest, ParseVersionCases)
{
    struct Case
    {
        const char* text;
        VersionInfo expected;
        const char* error;  // null: nothing is logged
    };
    // Text that ends early without an error counts as a final release, type 2. After an error the
    // fields read so far are kept but the type stays 0 unless it was already read: "2." gives
    // 2,0,0,2,0 while "2,1" gives 2,0,0,0,0.
    const Case kCases[] = {
        {"2.1.3b7", Make(2, 1, 3, 1, 7), nullptr},
        {"2.1", Make(2, 1, 0, 2, 0), nullptr},
        {"2.1.3x", Make(2, 1, 3, 4, 0), nullptr},
        {"2.1.3x9", Make(2, 1, 3, 4, 0), nullptr},  // 'x' ends parsing: no patch
        {"5.4.0f1", Make(5, 4, 0, 2, 1), nullptr},
        {"1.0.0A2", Make(1, 0, 0, 0, 2), nullptr},  // release letter folded to lower case
        {"3.2.1p4 extra", Make(3, 2, 1, 3, 4), nullptr},
        {"", Make(0, 0, 0, 2, 0), nullptr},
        {"7", Make(7, 0, 0, 2, 0), nullptr},
        {"2.", Make(2, 0, 0, 2, 0), nullptr},
        {"2,1", Make(2, 0, 0, 0, 0), "Invalid version provided - separator (.) or end of string expected, got ,"},
        {"v2", Make(0, 0, 0, 0, 0), "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
        {"2.x", Make(2, 0, 0, 0, 0), "Invalid version provided - number digit(0 - 9) or end of string expected, got x"},
        {"2.1.3q1", Make(2, 1, 3, 0, 0),
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {"2.1.3b.", Make(2, 1, 3, 1, 0),
         "Invalid version provided - number digit(0 - 9) or end of string expected, got ."},
    };
    for (const Case& c : kCases)
    {
        // A new capture for each case keeps one case's messages out of the next.
        ScopedLogCapture log;
        const VersionInfo parsed = ParseVersion(c.text);
        const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
        EXPECT_EQ(Describe(parsed), Describe(c.expected)) << '"' << c.text << '"';
        if (c.error == nullptr)
        {
            EXPECT_TRUE(entries.empty()) << '"' << c.text << '"';
        }
        else
        {
            // Has to be an assertion, since the lines after it read the first entry.
            ASSERT_EQ(entries.size(), 1u) << '"' << c.text << '"';
            EXPECT_EQ(entries[0].message, c.error);
            EXPECT_EQ(entries[0].type, LogType::Error);
        }
    }
}

TEST(VersionTest, OrderComparesFieldsInTurn)
{
    // Neighbours differ in one deciding field. The last pair shows that numbers are compared, not
    // text, where "10" would sort before "2".
    const char* kAscending[] = {"1.9.9f9", "2.0.0a1", "2.0.0a2", "2.0.0b1", "2.0.0f1", "2.0.0p1", "2.0.0x", "2.0.1a0",
                                "2.1.0a0", "10.0.0a0"};
    for (std::size_t i = 0; i + 1 < std::size(kAscending); ++i)
    {
        const VersionInfo lower = ParseVersion(kAscending[i]);
        const VersionInfo higher = ParseVersion(kAscending[i + 1]);
        EXPECT_TRUE(lower < higher) << kAscending[i] << " < " << kAscending[i + 1];
        EXPECT_FALSE(higher < lower) << kAscending[i + 1] << " < " << kAscending[i];
    }
    // "2.1" fills in as 2,1,0,2,0, the same as "2.1.0f0", and equal versions are not less than
    // each other.
    EXPECT_FALSE(ParseVersion("2.1") < ParseVersion("2.1.0f0"));
}

TEST(VersionTest, EngineVersionIsParsedFromItsText)
{
    EXPECT_EQ(Describe(GetEngineVersion()), Describe(ParseVersion(kOrvanVersionString)));
    // Equal addresses show that repeated calls return a reference to one shared object.
    EXPECT_EQ(&GetEngineVersion(), &GetEngineVersion());
    // A well-formed final release.
    EXPECT_EQ(GetEngineVersion().m_ReleaseType, 2);
}
