#include "Runtime/Core/Utilities/Format.h"

#include "Runtime/Core/Containers/LabelledString.h"

#include <cstdio>

namespace
{
// Formats into buffer and returns the number of characters kept.
int FormatIntoBuffer(char (&buffer)[kFormatBufferSize], const char* format, va_list args)
{
    if (format == nullptr)
    {
        buffer[0] = '\0';
        return 0;
    }
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
    {
        buffer[0] = '\0';
        return 0;
    }
    return written < kFormatBufferSize ? written : kFormatBufferSize - 1;
}
}

std::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    const int length = FormatIntoBuffer(buffer, format, args);
    return std::string(buffer, std::size_t(length));
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

LabelledString VFormatToLabelledString(MemoryLabel label, const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    const int length = FormatIntoBuffer(buffer, format, args);
    return LabelledString(buffer, std::size_t(length), label);
}

LabelledString FormatToLabelledString(MemoryLabel label, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LabelledString result = VFormatToLabelledString(label, format, args);
    va_end(args);
    return result;
}
