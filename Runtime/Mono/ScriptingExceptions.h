#pragma once
// Managed exceptions met by native code, in both directions.
//
// Raisers: native code that scripts call raises a managed exception with a
// printf-style message (formatted into a 5120-byte buffer, so at most 5119
// characters survive); it unwinds to the nearest invocation boundary and
// never returns. Formats are always the engine's own: text that comes from
// scripts goes in as an argument of "%s". Raisers run on the thread that
// runs the script.
//
// Reporting: an exception thrown by a script that the engine called becomes
// one log entry (mode 0x20104) with its message, a stripped and a full stack
// trace and the instance id of the object whose script failed. The texts
// come from the managed support methods of OrvanEngine.StackTraceUtility in
// the core managed class table; a missing support method makes its step do
// nothing, and one that throws while an exception is being reported is
// reported by a fixed text, never recursively.
//
// The log stack-trace hook gives ordinary log entries a managed stack trace;
// it runs on the logging thread and does nothing on a thread that is not
// attached to the runtime.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>
#include <string>

// What one exception says; filled by ExtractScriptingExceptionText.
struct ScriptingExceptionRecord
{
    std::string message;
    std::string strippedStackTrace;
    std::string stackTrace;
    std::int32_t errorNumber = 0;
    std::string file;
    std::int32_t line = 0;
};

// OrvanEngine.OrvanException from the engine's managed assembly (the first
// image of the scripting manager's list); System.Exception when that class
// is not there, so the failure still reaches the script.
[[noreturn]] void RaiseOrvanException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// No message; the exception's parameter name is parameterName.
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
// A System.NullReferenceException whose message is the empty string.
[[noreturn]] void RaiseNullReferenceExceptionForObject();
// The common step of the base-library raisers: the class by namespace and
// name in the base class library; a null format raises without a message.
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Raises System.NullReferenceException "(null)" for a null value; returns
// any other value unchanged.
template <class T>
T CheckScriptingArgumentNotNull(T value)
{
    if (value == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    return value;
}

void ExtractScriptingExceptionText(ScriptingExceptionPtr exception, ScriptingExceptionRecord& record);
// instanceID names the object whose script threw (0 for none).
void LogScriptingException(ScriptingExceptionPtr exception, int instanceID);
// result receives the processed trace; it stays unchanged when the support
// method is missing or throws.
void PostprocessScriptingStackTrace(const std::string& text, std::string& result);

// The hook the log system calls for entries whose log type asks for a
// script stack trace. Mode bit 0x4000 leaves the "[file line n]" suffix off;
// bit 0x40000 asks for no trace at all.
void ScriptingLogStackTraceHook(std::string& strippedStackTrace, std::string& stackTrace, const char* file, int line,
                                std::uint32_t mode);
// Main thread: installed when the scripting manager finishes loading,
// removed by its destructor and by the runtime's clean-up.
void InstallScriptingLogStackTraceHook();
void UninstallScriptingLogStackTraceHook();

// Subscribes the managed unhandled-exception handler
// (OrvanEngine.UnhandledExceptionHandler.RegisterUECatcher); nothing when the
// engine assembly lacks it. An exception it throws is logged.
void RegisterUECatcher();

// Runs the object's parameterless constructor; an exception it throws is
// logged with instance id 0. Nothing for null.
void ConstructScriptingObjectOrLog(ScriptingObjectPtr object);
