/*
 * Raises managed exceptions from native code, and turns caught exceptions and log stack traces
 * into text for the log. The raisers build a message, look up the class and end in a throw, so
 * control doesn't come back to their caller. Reporting runs the other way: LogScriptingException
 * has the text extracted by managed helper methods, has the trace postprocessed and dispatches one
 * log entry. The log's stack trace hook shares that postprocessing step. Helper calls made on
 * these paths hand their own exceptions back to the native caller, which decides how to report
 * them.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/StackTrace.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
    constexpr int kRaiseBufferSize = 5120;
    constexpr const char kExceptionFile[] = "currently not available on brimel";
    constexpr const char kProjectFolder[] = "BRIMELTOBEIMPLEMENTED";

    // Shared by all threads and not reset here: the project folder is handed over at most once per
    // process.
    std::atomic<bool> s_ProjectFolderSet{false};

    // Allocates the exception, runs its constructor and sets the message;
    // then unwinds. A class that cannot be made still unwinds, as
    // System.Exception, so the failure is never taken for success.
    [[noreturn]] void RaiseOfClass(ScriptingClassPtr klass, const char* message)
    {
        // Covers a failed class lookup in a raiser, which passes its null on to here.
        if (klass == nullptr)
            klass = GetScriptingCorlibClasses().m_Exception;
        auto* exception = static_cast<ScriptingExceptionPtr>(NewScriptingObject(klass));
        if (exception != nullptr)
        {
            // The constructor runs before the message is set, because it may store a default text
            // of its own that would replace ours. A null message keeps whatever the constructor
            // left.
            RunScriptingDefaultConstructor(exception);
            if (message != nullptr)
                exception->m_Message = NewScriptingString(message);
        }
        ThrowScriptingException(exception);
    }

    // The message buffer of a raiser; longer messages are cut.
    struct RaiseMessage
    {
        // Being an array and not a pointer, it makes sizeof in the formatting macro yield 5120, so
        // vsnprintf writes at most 5119 characters and the terminator.
        char text[kRaiseBufferSize];
    };

    // Looks the class up by name at each raise; nothing is cached.
    ScriptingClassPtr CorlibClass(const char* nameSpace, const char* className)
    {
        return ScriptingClassFromName(GetCorlibImage(), nameSpace, className);
    }

// Formats the variadic arguments of the enclosing raiser into message.
#define ORVAN_FORMAT_RAISE_MESSAGE(message, format)                           \
    do                                                                        \
    {                                                                         \
        va_list args;                                                         \
        va_start(args, format);                                               \
        std::vsnprintf((message).text, sizeof((message).text), format, args); \
        va_end(args);                                                         \
    } while (false)

// Generates a complete raiser. Formatting is expanded in place because va_start works only inside
// the variadic function whose last named parameter it is given.
#define ORVAN_DEFINE_CORLIB_RAISER(Function, NameSpace, ClassName) \
    void Function(const char* format, ...)                         \
    {                                                              \
        RaiseMessage message;                                      \
        ORVAN_FORMAT_RAISE_MESSAGE(message, format);               \
        RaiseOfClass(CorlibClass(NameSpace, ClassName), message.text); \
    }

    // An invocation of a support method while an exception is reported:
    // its own failure must not be logged as a script exception.
    ScriptingObjectPtr InvokeQuietly(ScriptingInvocation& invocation, ScriptingExceptionPtr& exception)
    {
        // With logging off, the exception comes back only through the out parameter, so callers
        // have to check it.
        invocation.m_LogException = false;
        return invocation.Invoke(&exception);
    }

    // A support method that gives a text; when it throws, failureText goes
    // to the console and false is returned.
    bool InvokeForText(ScriptingInvocation& invocation, const char* failureText, std::string& text)
    {
        // Must start as null: the test after the call takes any other value for a thrown
        // exception.
        ScriptingExceptionPtr thrown = nullptr;
        ScriptingObjectPtr result = InvokeQuietly(invocation, thrown);
        if (thrown != nullptr)
        {
            // Passed as an argument and not as the format, so a percent sign in the text can't be
            // read as a conversion.
            ConsolePrint("%s", failureText);
            // The output text is untouched on this path, so callers keep the value they had.
            return false;
        }
        text = ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(result));
        return true;
    }

    void CoreStackTraceProvider(const std::string&, std::string& strippedStackTrace, std::string& stackTrace, int,
                                std::string& file, int* line, std::uint32_t mode, int)
    {
        ScriptingLogStackTraceHook(strippedStackTrace, stackTrace, file.c_str(), line != nullptr ? *line : 0, mode);
    }
}

ORVAN_DEFINE_CORLIB_RAISER(RaiseNullReferenceException, "System", "NullReferenceException")
ORVAN_DEFINE_CORLIB_RAISER(RaiseArgumentException, "System", "ArgumentException")
ORVAN_DEFINE_CORLIB_RAISER(RaiseInvalidOperationException, "System", "InvalidOperationException")
ORVAN_DEFINE_CORLIB_RAISER(RaiseInvalidCastException, "System", "InvalidCastException")
ORVAN_DEFINE_CORLIB_RAISER(RaiseSecurityException, "System.Security", "SecurityException")
#undef ORVAN_DEFINE_CORLIB_RAISER

void RaiseOrvanException(const char* format, ...)
{
    // Stays null without a manager; RaiseOfClass then raises System.Exception with the same text.
    ScriptingClassPtr klass = nullptr;
    if (MonoManager* manager = GetMonoManagerPtr())
        klass = ScriptingClassFromName(manager->GetScriptingImage(0), "OrvanEngine", "OrvanException");
    RaiseMessage message;
    ORVAN_FORMAT_RAISE_MESSAGE(message, format);
    RaiseOfClass(klass, message.text);
}

void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    ScriptingClassPtr klass = CorlibClass(nameSpace, className);
    // Null means "no message" and has to be caught before vsnprintf, for which a null format is
    // undefined. RaiseOfClass does not return, so the code below runs only with a real format.
    if (format == nullptr)
        RaiseOfClass(klass, nullptr);
    RaiseMessage message;
    ORVAN_FORMAT_RAISE_MESSAGE(message, format);
    RaiseOfClass(klass, message.text);
}
#undef ORVAN_FORMAT_RAISE_MESSAGE

void RaiseArgumentNullException(const char* parameterName)
{
    ScriptingClassPtr klass = CorlibClass("System", "ArgumentNullException");
    // Built here and not in RaiseOfClass because the parameter name goes into a field of this
    // class, while the message stays as the constructor left it.
    auto* exception = static_cast<System::ArgumentNullException*>(NewScriptingObject(klass));
    if (exception != nullptr)
    {
        RunScriptingDefaultConstructor(exception);
        exception->m_ParamName = NewScriptingString(parameterName);
    }
    ThrowScriptingException(exception);
}

void RaiseNullReferenceExceptionForObject()
{
    RaiseOfClass(CorlibClass("System", "NullReferenceException"), "");
}

// ---- Reporting ----

void ExtractScriptingExceptionText(ScriptingExceptionPtr exception, ScriptingExceptionRecord& record)
{
    std::string stackTrace;
    // When the helper method is absent, the message keeps its earlier value and an empty trace
    // goes on to postprocessing.
    if (ScriptingMethodPtr extract = GetCoreScriptingClasses().m_StackTraceUtilityExtractStringFromExceptionInternal)
    {
        ScriptingStringPtr message = nullptr;
        ScriptingStringPtr trace = nullptr;
        ScriptingInvocation invocation(extract);
        invocation.m_Arguments.AddObject(exception);
        // The managed method writes its two strings through these addresses; one it doesn't set
        // stays null and is skipped below.
        invocation.m_Arguments.AddPointer(&message);
        invocation.m_Arguments.AddPointer(&trace);
        ScriptingExceptionPtr thrown = nullptr;
        InvokeQuietly(invocation, thrown);
        if (thrown != nullptr)
        {
            std::string text = "Couldn't extract exception string from exception (another exception of class '";
            text += ScriptingClassGetName(GetScriptingObjectClass(thrown));
            text += "' was thrown while processing the stack trace)";
            // Reported as a plain error: LogScriptingException would call this function again and
            // could fail the same way without end.
            ReportLogEntry(text.c_str(), 0, "", 0, kLogModeError, 0);
            return;
        }
        if (message != nullptr)
            record.message = ScriptingStringToUTF8(message);
        if (trace != nullptr)
            stackTrace = ScriptingStringToUTF8(trace);
    }
    // Writes the stripped trace only on success, while the full trace is stored unprocessed in
    // either case.
    PostprocessScriptingStackTrace(stackTrace, record.strippedStackTrace);
    record.stackTrace = stackTrace;
    record.errorNumber = 0;
    record.file = kExceptionFile;
    record.line = -1;
}

void LogScriptingException(ScriptingExceptionPtr exception, int instanceID)
{
    ScriptingExceptionRecord record;
    ExtractScriptingExceptionText(exception, record);
    // The entry holds bare pointers into the record's strings, so the record must stay alive and
    // unchanged until DispatchLogEntry returns.
    LogEntryInfo entry;
    entry.message = record.message.c_str();
    entry.strippedStackTrace = record.strippedStackTrace.c_str();
    entry.stackTrace = record.stackTrace.c_str();
    entry.errorNum = record.errorNumber;
    entry.file = record.file.c_str();
    entry.line = record.line;
    entry.mode = kLogModeManagedException;
    entry.instanceID = instanceID;
    DispatchLogEntry(entry);
}

void PostprocessScriptingStackTrace(const std::string& text, std::string& result)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The exchange sets the flag before the managed call. If that call throws,
    // LogScriptingException leads back into this function, and the flag already being true keeps
    // it from trying again and recursing. Of several threads arriving at once, one sets the folder
    // and the others go on without waiting.
    if (!s_ProjectFolderSet.exchange(true))
    {
        if (core.m_StackTraceUtilitySetProjectFolder != nullptr)
        {
            ScriptingInvocation invocation(core.m_StackTraceUtilitySetProjectFolder);
            invocation.m_Arguments.AddString(kProjectFolder);
            ScriptingExceptionPtr thrown = nullptr;
            InvokeQuietly(invocation, thrown);
            if (thrown != nullptr)
                LogScriptingException(thrown, 0);
        }
    }
    // Without the method the result keeps the value the caller gave it.
    if (core.m_StackTraceUtilityPostprocessStacktrace == nullptr)
        return;
    ScriptingInvocation invocation(core.m_StackTraceUtilityPostprocessStacktrace);
    invocation.m_Arguments.AddObject(NewScriptingStringWithLength(text.data(), text.size()));
    invocation.m_Arguments.AddBoolean(true);
    std::string processed;
    if (InvokeForText(invocation, "Failed to postprocess stacktrace\n", processed))
        result = processed;
}

void ScriptingLogStackTraceHook(std::string& strippedStackTrace, std::string& stackTrace, const char* file, int line,
                                std::uint32_t mode)
{
    if ((mode & kLogModeDontExtractStackTrace) != 0)
        return;
    // A thread unknown to the scripting runtime can't run the managed extraction, so its log
    // entries keep the trace they came with.
    if (GetCurrentScriptingThread() == nullptr)
        return;
    ScriptingClassPtr utility = FindScriptingClassByName("OrvanEngine.dll", "OrvanEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = ScriptingFindMethod(utility, "ExtractStackTrace", 0);
    if (utility == nullptr || extract == nullptr)
        return;
    ScriptingInvocation invocation(extract);
    if (!InvokeForText(invocation, "Failed to extract brimel stacktrace from Log message\n", stackTrace))
        return;
    // With no trace there is nothing to strip, and no location is added either.
    if (stackTrace.empty())
        return;
    if ((mode & kLogModeNoFileLineInTrace) == 0)
        stackTrace = Format("%s\n[%s line %d]", stackTrace.c_str(), file != nullptr ? file : "", line);
    PostprocessScriptingStackTrace(stackTrace, strippedStackTrace);
}

void InstallScriptingLogStackTraceHook()
{
    SetStackTraceProvider(&CoreStackTraceProvider);
}

void UninstallScriptingLogStackTraceHook()
{
    // Removes only our own provider; one installed later by other code stays.
    if (GetStackTraceProvider() == &CoreStackTraceProvider)
        SetStackTraceProvider(nullptr);
}

void RegisterUECatcher()
{
    ScriptingInvocation invocation("OrvanEngine.dll", "OrvanEngine", "UnhandledExceptionHandler", "RegisterUECatcher");
    // The constructor looks the method up by name, and an empty result skips the call, so an
    // engine library without it is tolerated.
    if (!invocation.m_Method.IsEmpty())
        invocation.InvokeDefault();
}

void ConstructScriptingObjectOrLog(ScriptingObjectPtr object)
{
    // Lets a caller pass the result of a failed allocation straight in.
    if (object == nullptr)
        return;
    ScriptingExceptionPtr thrown = nullptr;
    // A throwing constructor doesn't unwind into the caller: the exception is logged with instance
    // id 0 and the caller keeps the object, whose constructor didn't finish.
    RunScriptingDefaultConstructorCatching(object, &thrown);
    if (thrown != nullptr)
        LogScriptingException(thrown, 0);
}
