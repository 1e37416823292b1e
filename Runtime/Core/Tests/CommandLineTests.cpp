#include "Runtime/Core/Utilities/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, SwitchesMatchCaseInsensitively)
{
    const char* argv[] = {"/bin/player", "-BatchMode", "-stackTraceLogType", "Full", "-other"};
    SetupArgv(5, argv);
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_FALSE(HasCommandLineArgument("automated"));
    EXPECT_EQ(GetFirstValueForArgument("stacktracelogtype"), "Full");
    EXPECT_EQ(GetFirstValueForArgument("other"), "");
    SetupArgv(0, nullptr);
}
