/*
 * Formats a message in memory and writes it to standard error in one call; NSLog only wraps its
 * arguments for NSLogv.
 */
#include "Platform/Foundation/NSLog.h"

#include <cstdio>
#include <string>

void NSLogv(const char* format, va_list args)
{
    if (format == nullptr)
        return;
    va_list copy;
    // The measuring pass consumes its list, so the writing pass needs args untouched.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        return;
    std::string text(std::size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    // Drops the terminator, so the newline check sees the last real character.
    text.resize(std::size_t(length));
    if (text.empty() || text.back() != '\n')
        text.push_back('\n');
    // One write per line, so lines from several threads do not interleave.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}
