#pragma once
// The shell's process-wide switches, all false at start, and the process
// set-up done before the application object exists. Main thread.

#include <cstdarg>
#include <string>

struct ShellFlags
{
    bool isOS7OrLater;
    bool isOS8OrLater;
    bool isOS81OrLater;
    bool isOS9OrLater;
    bool isOS91OrLater;
    bool isOS10OrLater;
    bool renderingInited;
    bool appReady;
    bool wasPausedExternally;
    bool skipPresent;
    bool didResignActive;
    bool supportsMSAA;
};
ShellFlags& GetShellFlags();
// Every flag back to false (a new run in one process: tests).
void ResetShellFlags();

// Numeric comparison of dotted versions ("10.0" after "9.1"): -1, 0 or 1.
int CompareNumericVersions(const std::string& a, const std::string& b);
// The six version flags from a system version text.
void SetVersionFlags(const std::string& systemVersion);

// Logs an exception nobody caught, then chains to the handler installed
// before it.
void InstallUncaughtExceptionHandler();
// Stops the process at once (the script side's unhandled exception on the
// main thread).
[[noreturn]] void ImmediateCrash();

// The uncaught-exception handler (chaining the one installed before), the
// version flags from the device's system version, and the system-log hook
// when standard output cannot seek (no console).
void InitApplicationShell();

// The console hook used without a console: lines go to the system log.
bool LogToSystemLog(int level, const char* format, va_list args);

// A life-cycle line of the shell (puts), flushed at once.
void LogShellLine(const char* text);

// One shell assertion failure: logged as an error; debug builds stop unless a
// handler was installed (tests).
using ShellAssertionHandler = void (*)(const char* text);
void SetShellAssertionHandler(ShellAssertionHandler handler);
void ShellAssertionFailure(const char* text);
