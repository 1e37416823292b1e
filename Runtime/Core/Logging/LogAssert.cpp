#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdarg>
#include <cstdio>

// NOTE: interim bodies on stderr, replaced by the real log entry.
void ReportLogEntry(const char* message, int, const char*, int, std::uint32_t, int, int, std::uint64_t)
{
    std::fprintf(stderr, "%s\n", message ? message : "");
}

void ConsolePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
