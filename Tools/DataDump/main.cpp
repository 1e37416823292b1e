/*
 * Runs one data dump from the command line: it brings the runtime services up, lets RunDataDump
 * fill a report, prints that to stdout and shuts the services down again. An error goes to stderr
 * as one line, and the exit status tells the caller which way it went.
 */
#include "Tools/DataDump/DataDump.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <cstdio>

namespace
{
// The readers' errors reach the user once, inside the refusal line.
bool QuietConsole(int, const char*, va_list)
{
    return false;
}
} // namespace

int main(int argc, const char** argv)
{
    SetupArgv(argc, argv);
    StartMainThreadMemory();
    CreateFileSystem();
    CreateObjectRegistry();
    RegisterClassList();
    InitializeClassRegistry();
    SetConsoleHook(&QuietConsole);

    // Stays 1 when the arguments don't parse, because RunDataDump is then skipped and only the
    // parser's error is printed.
    int status = 1;
    {
        // Scoped: the texts are freed before the memory manager ends.
        DataDumpOptions options;
        std::string report;
        std::string error;
        if (ParseDataDumpArguments(argc, argv, &options, &error))
            status = RunDataDump(options, &report, &error);
        std::fwrite(report.data(), 1, report.size(), stdout);
        if (status != 0)
            std::fprintf(stderr, "orvan-dump: %s\n", error.c_str());
    }

    // Teardown mirrors the setup in reverse, with memory last.
    SetConsoleHook(nullptr);
    DestroyObjectRegistry();
    DestroyFileSystem();
    EndThreadMemory();
    return status;
}
