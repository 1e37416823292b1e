#pragma once
// The one entry of every message, warning, error and exception.
//
// NOTE: interim contract. The logging work replaces the body of this header
// (keeping these declarations).

#include <cstdint>

void ReportLogEntry(const char* message, int errorNum, const char* file, int line, std::uint32_t mode,
                    int instanceID, int identifier = 0, std::uint64_t extra = 0);
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
