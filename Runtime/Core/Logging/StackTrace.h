#pragma once
// The stack-trace provider: the scripting bridge installs one that asks the
// managed runtime for the script stack. Log entries whose log type has the
// ScriptOnly kind call it; without one they carry no traces.
//
// Installed and cleared (null) from the main thread; called on the logging
// thread, inside the log's re-entry guard, so anything it logs is dropped.
// It reports its own failures with ConsolePrint.

#include <cstdint>
#include <string>

// (message, out stripped trace, out full trace, error number, in/out file,
// in/out line, mode, instance id). Mode bit 0x4000 asks for the trace without
// its "[file line]" suffix.
using StackTraceProvider = void (*)(const std::string& message, std::string& strippedStackTrace,
                                    std::string& stackTrace, int errorNum, std::string& file, int* line,
                                    std::uint32_t mode, int instanceID);

void SetStackTraceProvider(StackTraceProvider provider);
StackTraceProvider GetStackTraceProvider();

// The trace text that kind Full gives on this platform.
extern const char kStackTraceNotSupported[];
