/*
 * Drives the command-line parser with made-up argument lists and checks the switches, the values
 * and the mode flags it yields. Each list is installed through a scoped object that resets the
 * parser on destruction, because the parsed state is global and would leak into later tests. The
 * last test also touches the global stack trace settings, which it saves first and puts back at
 * the end.
 */
#include "Runtime/Core/Utilities/CommandLine.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Sets the command line for one test and clears it afterwards, so no other
// test sees it.
class ScopedArgv
{
public:
    explicit ScopedArgv(std::vector<const char*> argv) : m_Argv(std::move(argv))
    {
        // Passes a pointer into the member vector, so the pointer array exists for as long as this
        // command line is installed.
        SetupArgv(int(m_Argv.size()), m_Argv.data());
    }
    ~ScopedArgv() { SetupArgv(0, nullptr); }

private:
    std::vector<const char*> m_Argv;
};
}

TEST(CommandLine, SwitchesNeedOneDashAndMatchCaseInsensitively)
{
    struct Case
    {
        const char* name;
        const char* argument;
        bool batchmode;
    };
    const Case kCases[] = {
        {"exact", "-batchmode", true},
        {"mixed case", "-BatchMode", true},
        {"upper case", "-BATCHMODE", true},
        {"two dashes", "--batchmode", false},
        {"no dash", "batchmode", false},
        {"prefix only", "-batch", false},
        {"longer", "-batchmodes", false},
    };
    for (const Case& c : kCases)
    {
        ScopedArgv argv({"/bin/player", c.argument});
        EXPECT_EQ(HasCommandLineArgument("batchmode"), c.batchmode) << c.name;
        EXPECT_EQ(IsBatchMode(), c.batchmode) << c.name;
        EXPECT_EQ(IsInteractivePlayer(), !c.batchmode) << c.name;
    }
}

TEST(CommandLine, FlagsAreComputedOnce)
{
    {
        // The automated switch alone makes the player non-interactive without turning batch mode
        // on, so the two flags are not simple opposites.
        ScopedArgv argv({"-player", "-AUTOMATED", "-runnativetests"});
        EXPECT_FALSE(IsBatchMode());
        EXPECT_FALSE(IsInteractivePlayer());
        EXPECT_TRUE(ShouldRunNativeTests());
        // The program path is an argument like any other.
        EXPECT_TRUE(HasCommandLineArgument("PLAYER"));
    }
    // The scope has ended and its destructor installed an empty command line, so the flags must
    // have been computed again.
    EXPECT_TRUE(IsInteractivePlayer());
    EXPECT_FALSE(ShouldRunNativeTests());
    EXPECT_FALSE(HasCommandLineArgument("automated"));
}

TEST(CommandLine, ValuesRunUntilTheNextSwitch)
{
    ScopedArgv argv({"/bin/player", "-foo", "a", "b", "-bar", "c", "-Foo", "ignored", "-last"});
    using Values = std::vector<std::string>;
    EXPECT_EQ(GetValuesForArgument("foo"), (Values{"a", "b"}));  // the first match wins
    EXPECT_EQ(GetValuesForArgument("bar"), (Values{"c"}));
    EXPECT_EQ(GetValuesForArgument("last"), Values{});
    EXPECT_EQ(GetValuesForArgument("absent"), Values{});
    EXPECT_EQ(GetFirstValueForArgument("FOO"), "a");
    // A switch without values and an absent switch both give an empty string;
    // HasCommandLineArgument can tell them apart.
    EXPECT_EQ(GetFirstValueForArgument("last"), "");
    EXPECT_EQ(GetFirstValueForArgument("absent"), "");
}

TEST(CommandLine, StackTraceLogTypeSetsEveryKindForTheThreeExactNames)
{
    const LogType kTypes[] = {LogType::Error, LogType::Assert, LogType::Warning, LogType::Log, LogType::Exception};
    // Every slot, the one no type name reaches included: the option sets them all.
    StackTraceLogType saved[kLogTypeSlotCount];
    for (int i = 0; i < kLogTypeSlotCount; ++i)
        saved[i] = GetStackTraceType(LogType(i));

    struct Case
    {
        const char* value;
        int expected;  // -1: the kinds stay as they were
    };
    const Case kCases[] = {
        {"None", 0}, {"ScriptOnly", 1}, {"Full", 2},
        // Case-sensitive, and anything else is ignored.
        {"full", -1}, {"NONE", -1}, {"Bogus", -1}, {"-Full", -1},
    };
    for (const Case& c : kCases)
    {
        // With 3 in place beforehand, an ignored value shows up as 3 and cannot be mistaken for 0,
        // 1 or 2.
        SetStackTraceTypeForAll(StackTraceLogType(3));  // a marker no name sets
        {
            // The option is applied while the command line is set up. The object is gone before
            // the checks, so the setting has to outlast it.
            ScopedArgv argv({"/bin/player", "-stacktracelogtype", c.value});
        }
        const int expected = c.expected >= 0 ? c.expected : 3;
        for (LogType type : kTypes)
            EXPECT_EQ(int(GetStackTraceType(type)), expected) << c.value << " type " << int(type);
    }

    for (int i = 0; i < kLogTypeSlotCount; ++i)
        SetStackTraceType(LogType(i), saved[i]);
}
