/*
 * Carries an entry through two stages: ExtractLogStackTrace fills in the traces, then
 * DispatchInsideLog calls the message hooks and prints to the console. ReportLogEntry runs both,
 * DispatchLogEntry just the second. The kind configured for the entry's type decides whether the
 * provider is asked and also helps decide how much the console shows. Kinds and provider are
 * process-wide atomics, while the re-entry flag and the dispatching pointer are per thread, so one
 * thread's logging does not make another's entries drop.
 */
#include "Runtime/Core/Logging/LogAssert.h"

#include "Runtime/Core/Logging/StackTrace.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"

#include <atomic>
#include <cstring>
#include <string>

// StackTrace.h, included above, declares this extern. Without that declaration a const array would
// be local to this file and other users would fail to link.
const char kStackTraceNotSupported[] = "Stacktrace is not supported on this platform.";

namespace
{
    // Indexed by LogType; the sixth slot is set with the others but never read.
    std::atomic<int> s_StackTraceKinds[kLogTypeSlotCount] = {
        {int(StackTraceLogType::ScriptOnly)},  // Error
        {int(StackTraceLogType::ScriptOnly)},  // Assert
        {int(StackTraceLogType::ScriptOnly)},  // Warning
        {int(StackTraceLogType::None)},        // Log
        {int(StackTraceLogType::ScriptOnly)},  // Exception
        {int(StackTraceLogType::ScriptOnly)},
    };

    std::atomic<StackTraceProvider> s_StackTraceProvider{nullptr};

    // Set while this thread is inside the log: from stack-trace extraction to
    // the end of the console print. A log entry raised meanwhile (by a
    // callback, the console hook or the provider) is dropped.
    thread_local bool t_InsideLog = false;
    // The entry this thread is dispatching, for log callbacks that want
    // more of it than their arguments carry.
    thread_local const LogEntryInfo* t_DispatchingEntry = nullptr;

    // The destructor clears the flag instead of restoring its former value, so scopes must not
    // nest: an inner one would lift the guard while the outer entry is still in progress. Callers
    // therefore test t_InsideLog first.
    class InsideLogScope
    {
    public:
        InsideLogScope() { t_InsideLog = true; }
        ~InsideLogScope() { t_InsideLog = false; }
        InsideLogScope(const InsideLogScope&) = delete;
        InsideLogScope& operator=(const InsideLogScope&) = delete;
    };

    int RawStackTraceKind(LogType type)
    {
        int index = int(type);
        if (index < 0 || index >= kLogTypeSlotCount)
            return int(StackTraceLogType::None);
        return s_StackTraceKinds[index].load(std::memory_order_relaxed);
    }

    // Declared apart from its definition because GCC does not accept the attribute in this
    // position on a definition.
    void ConsolePrintLevelVariadic(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ConsolePrintLevelVariadic(int level, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        ConsolePrintLevel(level, format, args);
        va_end(args);
    }

    void DispatchInsideLog(const LogEntryInfo& entry)
    {
        const char* message = entry.message != nullptr ? entry.message : "";
        const char* strippedStackTrace = entry.strippedStackTrace != nullptr ? entry.strippedStackTrace : "";
        LogType type = LogTypeFromMode(entry.mode);

        // Points at an entry owned by the caller, so it is reset as soon as the hooks return. The
        // console hook runs later and gets null from GetDispatchingLogEntry, though the thread is
        // still inside the log.
        t_DispatchingEntry = &entry;
        InvokeLogMessageHooks(message, strippedStackTrace, type, CurrentThread::IsMainThread());
        t_DispatchingEntry = nullptr;

        std::string consoleText = message;
        // Tests for null, not for empty: an empty trace still adds the line break, which makes the
        // text count as multi-line below. ExtractLogStackTrace always passes a non-null trace.
        if (entry.stackTrace != nullptr)
        {
            consoleText += '\n';
            consoleText += entry.stackTrace;
        }
        int level = ConsoleLevelFromMode(entry.mode);

        // The location is printed when the type has a trace kind or the mode has bit 0x100 or
        // 0x200. A kLogModeWarning entry (0x200) thus shows file and line even with kind None,
        // while a kLogModeLog entry (0x4) with kind None prints its bare message, without any
        // trace it carries.
        if (RawStackTraceKind(type) != int(StackTraceLogType::None) || (entry.mode & 0x300) != 0)
        {
            bool multiLine = consoleText.find('\n') != std::string::npos;
            char errorPrefix[32] = "";
            if (entry.errorNum != 0)
                std::snprintf(errorPrefix, sizeof(errorPrefix), "Error: %i ", entry.errorNum);
            ConsolePrintLevelVariadic(level, "%s %s(%sFilename: %s Line: %i)%s", consoleText.c_str(),
                                      multiLine ? "\n" : "", errorPrefix, entry.file != nullptr ? entry.file : "",
                                      entry.line, multiLine ? "\n\n" : "\n");
        }
        else
        {
            ConsolePrintLevelVariadic(level, "%s\n", message);
        }
    }

    // Fills the traces the entry's log type asks for and dispatches; the
    // strings the entry points at live until the dispatch returns.
    void ExtractLogStackTrace(LogEntryInfo& entry)
    {
        std::string strippedStackTrace;
        std::string stackTrace;
        std::string file;

        LogType type = LogTypeFromMode(entry.mode);
        int kind = RawStackTraceKind(type);
        if ((entry.mode & kLogModeDontExtractStackTrace) == 0)
        {
            if (kind == int(StackTraceLogType::ScriptOnly))
            {
                StackTraceProvider provider = s_StackTraceProvider.load();
                if (provider != nullptr)
                {
                    // Needs a non-null message, which ReportLogEntry ensures by replacing null
                    // with the empty text.
                    std::string message = entry.message;
                    file = entry.file != nullptr ? entry.file : "";
                    provider(message, strippedStackTrace, stackTrace, entry.errorNum, file, &entry.line, entry.mode,
                             entry.instanceID);
                    // Taken after the call, since the provider may assign a new file name and so
                    // move the string's buffer.
                    entry.file = file.c_str();
                }
            }
            else if (kind == int(StackTraceLogType::Full))
            {
                strippedStackTrace = kStackTraceNotSupported;
                stackTrace = kStackTraceNotSupported;
            }
        }
        entry.strippedStackTrace = strippedStackTrace.c_str();
        entry.stackTrace = stackTrace.c_str();
        DispatchInsideLog(entry);
    }
}

// The order of the tests matters because a mode can match several masks. kLogModeManagedException
// (0x20104) also has the error bit 0x100, yet gives Exception because that bit is tested first.
LogType LogTypeFromMode(std::uint32_t mode)
{
    if (mode & 0x20000)
        return LogType::Exception;
    if (mode & 0x102951)
        return LogType::Error;
    if (mode & 0x200002)
        return LogType::Assert;
    if (mode & 0x1280)
        return LogType::Warning;
    return LogType::Log;
}

// Works from the mode alone, so the level need not agree with the log type: 0x20104 is an
// Exception but contains 0x4 and gives level 3, while kLogModeException (0x20000) matches no mask
// and gives 0.
int ConsoleLevelFromMode(std::uint32_t mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x200002)
        return 1;
    return 0;
}

void ReportLogEntry(const char* message, int errorNum, const char* file, int line, std::uint32_t mode,
                    int instanceID, int identifier, std::uint64_t extra)
{
    if (t_InsideLog)
        return;
    InsideLogScope scope;

    LogEntryInfo entry;
    entry.message = message != nullptr ? message : "";
    entry.errorNum = errorNum;
    entry.file = file != nullptr ? file : "";
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.identifier = identifier;
    entry.extra = extra;
    ExtractLogStackTrace(entry);
}

// Asks no provider and uses the entry's traces as they are. Null strings are allowed, as
// DispatchInsideLog replaces or skips them.
void DispatchLogEntry(const LogEntryInfo& entry)
{
    if (t_InsideLog)
        return;
    InsideLogScope scope;
    DispatchInsideLog(entry);
}

const LogEntryInfo* GetDispatchingLogEntry()
{
    return t_DispatchingEntry;
}

void SetStackTraceType(LogType type, StackTraceLogType kind)
{
    int index = int(type);
    if (index < 0 || index >= kLogTypeSlotCount)
        return;
    s_StackTraceKinds[index].store(int(kind), std::memory_order_relaxed);
}

void SetStackTraceTypeForAll(StackTraceLogType kind)
{
    for (std::atomic<int>& slot : s_StackTraceKinds)
        slot.store(int(kind), std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceType(LogType type)
{
    return StackTraceLogType(RawStackTraceKind(type));
}

void SetStackTraceProvider(StackTraceProvider provider)
{
    s_StackTraceProvider.store(provider);
}

StackTraceProvider GetStackTraceProvider()
{
    return s_StackTraceProvider.load();
}
