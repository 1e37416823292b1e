#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"

int main(int argc, const char** argv)
{
    // The command line is stored before anything else reads it.
    SetupArgv(argc, argv);
    ReportLogEntry("Orvan player starting", 0, "", 0, 4, 0);
    ReportLogEntry("Orvan player stopped", 0, "", 0, 4, 0);
    return 0;
}
