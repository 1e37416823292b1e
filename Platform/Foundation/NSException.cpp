/*
 * Turns printf-style arguments into the reason text of an exception, which exceptionWithName
 * returns and raise throws.
 */
#include "Platform/Foundation/NSException.h"

#include <cstdarg>
#include <cstdio>

namespace
{
std::string FormatReason(const char* format, va_list args)
{
    // Measuring uses up the list it reads, so it works on a copy and args stays fresh for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return std::string();
    // vsnprintf also writes a terminator: the text "abc" needs 4 characters, and the resize goes
    // back to 3.
    std::string text(std::size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(std::size_t(length));
    return text;
}
}  // namespace

NSException NSException::exceptionWithName(const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string reason = FormatReason(format, args);
    va_end(args);
    return NSException(name, std::move(reason));
}

void NSException::raise(const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string reason = FormatReason(format, args);
    va_end(args);
    throw NSException(name, std::move(reason));
}
