/*
 * Formats a failed check into a stack buffer, cut at 1023 characters, and passes it to
 * ReportLogEntry as an assert entry.
 */
#include "Runtime/Core/Logging/Assert.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdio>

void ReportAssertionFailure(const char* expression, const char* message, const char* file, int line)
{
    char text[1024];
    std::snprintf(text, sizeof(text), "Assertion failed: %s (%s)", message != nullptr ? message : "",
                  expression != nullptr ? expression : "");
    ReportLogEntry(text, 0, file, line, kLogModeAssert, 0);
}
