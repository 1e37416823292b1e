#include "Runtime/Core/Utilities/CommandLine.h"

#include <strings.h>

// NOTE: interim bodies, replaced by the start-up registries work.
namespace
{
int s_Argc = 0;
const char** s_Argv = nullptr;

int FindSwitch(const char* name)
{
    for (int i = 0; i < s_Argc; ++i)
    {
        const char* a = s_Argv[i];
        if (a && a[0] == '-' && strcasecmp(a + 1, name) == 0)
            return i;
    }
    return -1;
}
}

void SetupArgv(int argc, const char** argv)
{
    s_Argc = argc;
    s_Argv = argv;
}

bool HasCommandLineArgument(const char* name)
{
    return FindSwitch(name) >= 0;
}

std::string GetFirstValueForArgument(const char* name)
{
    int i = FindSwitch(name);
    if (i < 0 || i + 1 >= s_Argc || s_Argv[i + 1][0] == '-')
        return std::string();
    return s_Argv[i + 1];
}
