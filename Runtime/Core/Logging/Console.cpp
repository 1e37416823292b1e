/*
 * Sends formatted text to an optional hook and then to a C stream. The variadic printers differ
 * just in the level they pass to ConsolePrintLevel, which asks the hook first and writes to the
 * stream if there is no hook or the hook returns true. The hook and the stream are process-wide
 * atomics, and no lock is held across a print.
 */
#include "Runtime/Core/Logging/LogAssert.h"

#include <atomic>
#include <string>

namespace
{
    constexpr int kConsolePrintLevel = 5;
    constexpr int kDefaultLongTextPieceLimit = 1023;

    std::atomic<ConsoleHook> s_ConsoleHook{nullptr};
    // Standard output until a stream is set; a null stream set on purpose
    // means "no console".
    std::atomic<bool> s_ConsoleStreamSet{false};
    std::atomic<std::FILE*> s_ConsoleStream{nullptr};

    bool IsLineBreak(char c)
    {
        return c == '\r' || c == '\n';
    }
}

void SetConsoleHook(ConsoleHook hook)
{
    s_ConsoleHook.store(hook);
}

ConsoleHook GetConsoleHook()
{
    return s_ConsoleHook.load();
}

void SetConsoleStream(std::FILE* stream)
{
    // The stream is stored before the flag, so a thread that sees the flag set also finds the new
    // stream. The other way round it could read the initial null and skip its print.
    s_ConsoleStream.store(stream);
    s_ConsoleStreamSet.store(true);
}

std::FILE* GetConsoleStream()
{
    return s_ConsoleStreamSet.load() ? s_ConsoleStream.load() : stdout;
}

void ConsolePrintLevel(int level, const char* format, va_list args)
{
    ConsoleHook hook = s_ConsoleHook.load();
    if (hook != nullptr)
    {
        va_list hookArgs;
        // The hook gets its own copy because reading a va_list uses it up, and vfprintf below may
        // still need args.
        va_copy(hookArgs, args);
        bool alsoToStream = hook(level, format, hookArgs);
        va_end(hookArgs);
        if (!alsoToStream)
            return;
    }
    std::FILE* stream = GetConsoleStream();
    if (stream == nullptr)
        return;
    std::vfprintf(stream, format, args);
    std::fflush(stream);
}

#define ORVAN_CONSOLE_PRINT_AT_LEVEL(level) \
    va_list args;                           \
    va_start(args, format);                 \
    ConsolePrintLevel(level, format, args); \
    va_end(args)

void ConsolePrint(const char* format, ...)
{
    ORVAN_CONSOLE_PRINT_AT_LEVEL(kConsolePrintLevel);
}

void ConsolePrintError(const char* format, ...)
{
    ORVAN_CONSOLE_PRINT_AT_LEVEL(0);
}

void ConsolePrintAssert(const char* format, ...)
{
    ORVAN_CONSOLE_PRINT_AT_LEVEL(1);
}

void ConsolePrintWarning(const char* format, ...)
{
    ORVAN_CONSOLE_PRINT_AT_LEVEL(2);
}

void ConsolePrintLog(const char* format, ...)
{
    ORVAN_CONSOLE_PRINT_AT_LEVEL(3);
}

#undef ORVAN_CONSOLE_PRINT_AT_LEVEL

void ConsolePrintLongText(const char* text, int pieceLimit)
{
    if (text == nullptr)
        return;
    // A limit of 0 would never advance.
    const std::size_t limit = pieceLimit > 0 ? std::size_t(pieceLimit) : kDefaultLongTextPieceLimit;
    std::string piece;
    const char* cursor = text;
    while (IsLineBreak(*cursor))
        ++cursor;
    while (*cursor != '\0')
    {
        const char* end = cursor;
        // With a limit of 4, "abcdefghij" prints as "abcd", "efgh" and "ij". Runs of line breaks
        // are skipped as one, so blank lines vanish.
        while (*end != '\0' && !IsLineBreak(*end) && std::size_t(end - cursor) < limit)
            ++end;
        piece.assign(cursor, end);
        ConsolePrint("%s\n", piece.c_str());
        cursor = end;
        while (IsLineBreak(*cursor))
            ++cursor;
    }
}
