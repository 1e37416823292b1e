/*
 * Answers questions about the command line by scanning the argument array that SetupArgv records.
 * Switch lookups go through FindSwitch, which yields the first match, and a switch's values are
 * the arguments right after it. The batch mode, automation and native test flags are looked up
 * once in SetupArgv and cached. Before SetupArgv runs the count is 0, so every switch is reported
 * absent.
 */
#include "Runtime/Core/Utilities/CommandLine.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstring>

namespace
{
int s_Argc = 0;
const char** s_Argv = nullptr;
bool s_Batchmode = false;
bool s_Automated = false;
bool s_RunNativeTests = false;

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Exactly one leading dash is skipped and ASCII case is ignored: "-BatchMode" matches "batchmode",
// while "--batchmode" fails on its second dash.
bool MatchesSwitch(const char* argument, const char* name)
{
    if (argument == nullptr || argument[0] != '-')
        return false;
    const char* a = argument + 1;
    for (; *a != '\0' && *name != '\0'; ++a, ++name)
    {
        if (FoldAscii(*a) != FoldAscii(*name))
            return false;
    }
    // Both texts must end together, so "-batch" does not match "batchmode".
    return *a == '\0' && *name == '\0';
}

int FindSwitch(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < s_Argc; ++i)
    {
        if (MatchesSwitch(s_Argv[i], name))
            return i;
    }
    return -1;
}

// Stack-trace kinds by name; exact, case-sensitive names.
int StackTraceKindFromName(const std::string& value)
{
    if (value == "None")
        return 0;
    if (value == "ScriptOnly")
        return 1;
    if (value == "Full")
        return 2;
    return -1;
}
}

void SetupArgv(int argc, const char** argv)
{
    // A null array forces the count to 0, which keeps the loops from reading through it.
    s_Argc = argv != nullptr && argc > 0 ? argc : 0;
    // Only the pointer is kept, so the array and its strings must outlive the lookups.
    s_Argv = argv;
    s_Batchmode = HasCommandLineArgument("batchmode");
    s_Automated = HasCommandLineArgument("automated");
    s_RunNativeTests = HasCommandLineArgument("runNativeTests");

    if (HasCommandLineArgument("stackTraceLogType"))
    {
        const int kind = StackTraceKindFromName(GetFirstValueForArgument("stackTraceLogType"));
        // An unknown name gives -1 and leaves the stack trace setting as it was.
        if (kind >= 0)
            SetStackTraceTypeForAll(StackTraceLogType(kind));
    }
}

bool HasCommandLineArgument(const char* name)
{
    return FindSwitch(name) >= 0;
}

std::vector<std::string> GetValuesForArgument(const char* name)
{
    std::vector<std::string> values;
    const int index = FindSwitch(name);
    if (index < 0)
        return values;
    for (int i = index + 1; i < s_Argc; ++i)
    {
        const char* argument = s_Argv[i];
        // The next dash ends the list, so a value such as "-5" counts as a switch.
        if (argument == nullptr || argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

std::string GetFirstValueForArgument(const char* name)
{
    const int index = FindSwitch(name);
    // A switch in last place has no value: with 3 arguments and index 2, index + 1 reaches the
    // count.
    if (index < 0 || index + 1 >= s_Argc)
        return std::string();
    const char* argument = s_Argv[index + 1];
    if (argument == nullptr || argument[0] == '-')
        return std::string();
    return argument;
}

bool IsBatchMode()
{
    return s_Batchmode;
}

bool IsAutomated()
{
    return s_Automated;
}

bool IsInteractivePlayer()
{
    return !s_Batchmode && !s_Automated;
}

bool ShouldRunNativeTests()
{
    return s_RunNativeTests;
}
