/*
 * Sets up the process before the application object exists and keeps the switches the rest of the
 * shell reads. Start-up installs the terminate handler first, then turns the device's version text
 * into flags, then picks where the console's lines go. Flags, assertion handler and previous
 * terminate handler are plain globals without locks.
 */
#include "Classes/ShellFlags.h"

#include "Platform/Device/DeviceFacts.h"
#include "Platform/Foundation/NSLog.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/TouchInput.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace
{
ShellFlags s_Flags = {};
ShellAssertionHandler s_AssertionHandler = nullptr;
std::terminate_handler s_PreviousTerminate = nullptr;

// The next dotted component as a number; 0 past the end.
long NextComponent(const std::string& text, std::size_t& position)
{
    // Reads the digits at the position, then skips to the next digit. From "9.10" the first call
    // gives 9 and the second 10.
    long value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9')
        value = value * 10 + (text[position++] - '0');
    while (position < text.size() && (text[position] < '0' || text[position] > '9'))
        ++position;
    return value;
}

// Logs what ended the process, then hands over to the handler that was there
// before, which decides how the process ends.
[[noreturn]] void UncaughtExceptionHandler()
{
    // Terminate can also run with no exception in flight; then nothing is logged.
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& exception)
        {
            NSLog("Uncaught exception: %s: %s\n%s", typeid(exception).name(), exception.what(), "");
        }
        catch (...)
        {
            NSLog("Uncaught exception: %s: %s\n%s", "unknown", "", "");
        }
    }
    if (s_PreviousTerminate != nullptr)
        s_PreviousTerminate();
    // Reached when no earlier handler was set.
    std::abort();
}
} // namespace

ShellFlags& GetShellFlags()
{
    return s_Flags;
}

void ResetShellFlags()
{
    // Clears the flags alone: the assertion handler and the touch capabilities already handed on
    // stay as they were.
    s_Flags = {};
}

int CompareNumericVersions(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    // Runs until both texts are used up, the shorter one giving zeros, so "8" equals "8.0".
    while (i < a.size() || j < b.size())
    {
        const long left = NextComponent(a, i);
        const long right = NextComponent(b, j);
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}

void SetVersionFlags(const std::string& systemVersion)
{
    auto atLeast = [&](const char* version) { return CompareNumericVersions(systemVersion, version) >= 0; };
    s_Flags.isOS7OrLater = atLeast("7.0");
    s_Flags.isOS8OrLater = atLeast("8.0");
    s_Flags.isOS81OrLater = atLeast("8.1");
    s_Flags.isOS9OrLater = atLeast("9.0");
    s_Flags.isOS91OrLater = atLeast("9.1");
    s_Flags.isOS10OrLater = atLeast("10.0");
    // What the touch input may read from the system's touches.
    SetTouchCapabilities(s_Flags.isOS8OrLater, s_Flags.isOS9OrLater, s_Flags.isOS91OrLater);
}

bool LogToSystemLog(int level, const char* format, va_list args)
{
    (void)level;
    NSLogv(format, args);
    // Handled: the console stream is not written as well.
    return false;
}

void LogShellLine(const char* text)
{
    std::puts(text);
    // Engine lines may go to standard error (the system log): keep the order.
    std::fflush(stdout);
}

void InstallUncaughtExceptionHandler()
{
    // Install once: a second call would store this handler as its own predecessor, and it would
    // call itself without end.
    s_PreviousTerminate = std::set_terminate(UncaughtExceptionHandler);
}

void ImmediateCrash()
{
    __builtin_trap();
}

void InitApplicationShell()
{
    InstallUncaughtExceptionHandler();
    SetVersionFlags(DeviceCurrentFacts().systemVersion);
    std::fputs("\n", stdout);
    // ftell fails on a stream that cannot seek, such as a pipe.
    if (std::ftell(stdout) < 0)
        SetConsoleLogHook(LogToSystemLog);
}

void SetShellAssertionHandler(ShellAssertionHandler handler)
{
    s_AssertionHandler = handler;
}

void ShellAssertionFailure(const char* text)
{
    // Logged first, so the text is out before a handler runs or the process stops.
    ReportLogEntry(text, 0, "", 0, kLogModeError, 0);
    if (s_AssertionHandler != nullptr)
    {
        // An installed handler replaces the abort, so the caller carries on after a failed
        // assertion, as it does in release builds.
        s_AssertionHandler(text);
        return;
    }
#ifndef NDEBUG
    std::abort();
#endif
}
