#pragma once
// The one entry of every message, warning, error and exception, and the
// console beneath it.
//
// ReportLogEntry turns a call into one LogEntryInfo, derives its LogType from
// the mode flags, attaches stack traces as configured per log type, hands the
// entry to the log callbacks (GlobalCallbacks::logMessageHooks) and prints it
// on the console. Any thread may log; the only lock in the path is the shared
// one that keeps hook registration from overlapping a dispatch. An
// entry raised on a thread that is already dispatching one (from a callback,
// the console hook or the stack-trace provider) is dropped silently. A null
// message is logged as the empty text.
//
// Hooks, trace kinds and the console stream are installed from the main
// thread (start-up, shutdown, tests).

#include <cstdarg>
#include <cstdint>
#include <cstdio>

enum class LogType : int
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// The stack-trace kind table has one slot per log type and a sixth that is
// set with the others but never consulted.
constexpr int kLogTypeSlotCount = 6;

enum class StackTraceLogType : int
{
    None = 0,
    ScriptOnly = 1,
    Full = 2,
};

// Mode flags of the callers. The log type comes from the first rule that
// matches: exception bit, then any error bit (0x102951), then any assert bit
// (0x200002), then any warning bit (0x1280), else Log.
constexpr std::uint32_t kLogModeError = 0x1;
constexpr std::uint32_t kLogModeAssert = 0x2;
constexpr std::uint32_t kLogModeLog = 0x4;
constexpr std::uint32_t kLogModeCoreError = 0x11;
constexpr std::uint32_t kLogModeWarning = 0x200;
// Passed to the stack-trace provider: leave the "[file line]" suffix off.
constexpr std::uint32_t kLogModeNoFileLineInTrace = 0x4000;
constexpr std::uint32_t kLogModeException = 0x20000;
constexpr std::uint32_t kLogModeDontExtractStackTrace = 0x40000;
constexpr std::uint32_t kLogModeErrorNoStackTrace = kLogModeError | kLogModeDontExtractStackTrace;
// How the scripting bridge reports a managed exception with its own traces.
constexpr std::uint32_t kLogModeManagedException = 0x20104;

// One log entry, built on the caller's stack and never kept after the call.
struct LogEntryInfo
{
    const char* message = "";
    const char* strippedStackTrace = "";  // given to the log callbacks
    const char* stackTrace = "";          // printed on the console; null for none
    int errorNum = 0;
    const char* file = "";
    int line = 0;
    std::uint32_t mode = 0;
    int instanceID = 0;
    int identifier = 0;
    std::uint64_t extra = 0;
};

LogType LogTypeFromMode(std::uint32_t mode);
// 3 if any bit of 0x404, else 2 if any of 0x280, else 1 if any of 0x200002, else 0.
int ConsoleLevelFromMode(std::uint32_t mode);

void ReportLogEntry(const char* message, int errorNum, const char* file, int line, std::uint32_t mode,
                    int instanceID, int identifier = 0, std::uint64_t extra = 0);
// The second half of ReportLogEntry on its own, for callers that fill a
// complete entry themselves (traces included).
void DispatchLogEntry(const LogEntryInfo& entry);
// Inside a log callback: the entry being dispatched on this thread (its
// instance id, mode, traces); null elsewhere.
const LogEntryInfo* GetDispatchingLogEntry();

// Logs only the first report of each (message, mode, instanceID) while the
// log-once set exists; before its init entry ran and after its cleanup every
// call logs. Any thread.
void ReportLogEntryOnce(const char* message, std::uint32_t mode, int instanceID);
// Lets every message be reported once more.
void ClearLogOnceMessages();

// Stack-trace kind per log type. A type outside 0..5 is ignored (Set) or
// answers None (Get).
void SetStackTraceType(LogType type, StackTraceLogType kind);
void SetStackTraceTypeForAll(StackTraceLogType kind);
StackTraceLogType GetStackTraceType(LogType type);

// Console. Returning true asks for the console stream as well.
using ConsoleHook = bool (*)(int level, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);
ConsoleHook GetConsoleHook();

// The C stream the console writes to: standard output until changed; null
// skips the writes. Flushed after every print.
void SetConsoleStream(std::FILE* stream);
std::FILE* GetConsoleStream();

// Console level 5, no log entry, no callbacks.
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintLevel(int level, const char* format, va_list args);
void ConsolePrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintAssert(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a long text (shader sources, dumps) one line at a time, each piece
// cut at pieceLimit characters (1023 for -1 or any other value below 1).
void ConsolePrintLongText(const char* text, int pieceLimit = -1);
