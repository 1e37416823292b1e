/*
 * Checks how the home folder is chosen and how search paths are built under it. The choice rests
 * on process-wide state, namely an override, the recorded command line and two environment
 * variables, so the first two tests set what they need and reset the override and the arguments at
 * the end. Environment changes go through a scoped helper that puts the old values back. The last
 * test checks the folders that the test program's own start-up code has set, so it relies on the
 * earlier tests leaving no override behind.
 */
#include "Platform/Foundation/NSPathUtilities.h"

#include "Runtime/Core/Utilities/CommandLine.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Sets or unsets an environment variable for one scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        // The old value is copied into a string because the pointer from getenv may go stale once
        // the variable is changed.
        if (const char* old = std::getenv(name))
            m_Old = old;
        // A null value means unset, which is a different case from an empty string.
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_Old)
            ::setenv(m_Name, m_Old->c_str(), 1);
        else
            ::unsetenv(m_Name);
    }

private:
    // Held as a bare pointer, so the name must outlive this object; the string literals passed
    // here do.
    const char* m_Name;
    // Empty when the variable did not exist, in which case the destructor unsets it again.
    std::optional<std::string> m_Old;
};

const char* kNoArguments[] = {"FoundationTests"};
const char* kAppHomeArguments[] = {"FoundationTests", "-app-home", "/from/command/line"};
} // namespace

TEST(NSPathUtilitiesTest, HomePrecedence)
{
    struct Case
    {
        const char* name;
        const char* override;
        bool appHomeArgument;
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    // The rows run down the order of precedence: the first has every source set and the override
    // wins, the second empties the override so the command line wins, and so on until no source is
    // left and the result is empty.
    const Case kCases[] = {
        {"override wins", "/fixed", true, "/xdg", "/home/u", "/fixed"},
        {"command line", "", true, "/xdg", "/home/u", "/from/command/line"},
        {"XDG data home", "", false, "/xdg", "/home/u", "/xdg/orvan"},
        {"relative XDG ignored", "", false, "relative", "/home/u", "/home/u/.local/share/orvan"},
        {"empty XDG ignored", "", false, "", "/home/u", "/home/u/.local/share/orvan"},
        {"HOME", "", false, nullptr, "/home/u", "/home/u/.local/share/orvan"},
        {"nothing", "", false, nullptr, nullptr, ""},
    };
    for (const Case& c : kCases)
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnvironment home("HOME", c.home);
        if (c.appHomeArgument)
            SetupArgv(3, kAppHomeArguments);
        else
            SetupArgv(1, kNoArguments);
        FoundationSetHomeDirectory(c.override);

        EXPECT_EQ(NSHomeDirectory(), c.expected) << c.name;
    }
    FoundationSetHomeDirectory("");
    SetupArgv(1, kNoArguments);
}

TEST(NSPathUtilitiesTest, SearchPathsFollowTheDeviceLayoutUnderTheHome)
{
    FoundationSetHomeDirectory("/apps/player");
    struct Case
    {
        NSSearchPathDirectory directory;
        const char* expected;
    };
    const Case kCases[] = {
        {NSDocumentDirectory, "/apps/player/Documents"},
        {NSLibraryDirectory, "/apps/player/Library"},
        {NSCachesDirectory, "/apps/player/Library/Caches"},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(NSSearchPathForDirectoriesInDomains(c.directory, NSUserDomainMask, true),
                  std::vector<std::string>{c.expected})
            << c.expected;
    }
    // The override has to go first, as it would win over the missing variables below.
    FoundationSetHomeDirectory("");

    // No home: no folders.
    ScopedEnvironment xdg("XDG_DATA_HOME", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    SetupArgv(1, kNoArguments);
    EXPECT_TRUE(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true).empty());
}

// The test programs' main keeps what tests write out of the user's home and
// the shared temporary folder: the shell tests' analytics store grew in the
// real home with every run, and mkdtemp folders piled up in /tmp.
TEST(NSPathUtilitiesTest, ATestProcessWritesUnderAFolderOfItsOwn)
{
    // The trailing slash keeps a sibling folder that merely starts with the same name from
    // matching.
    const std::string scratch = TestTempDir() + "/";
    // rfind with position 0 can match only at the start, so a result of 0 means the path begins
    // with the scratch folder.
    EXPECT_EQ(NSHomeDirectory().rfind(scratch, 0), 0u) << NSHomeDirectory();
    EXPECT_EQ(std::filesystem::temp_directory_path().string().rfind(scratch, 0), 0u);
    EXPECT_EQ(testing::TempDir().rfind(scratch, 0), 0u) << testing::TempDir();
}
