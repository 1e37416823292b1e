#pragma once
// printf-style formatting into a new string, through a 10240-byte stack
// buffer: output longer than 10239 characters is cut there. Reentrant; any
// thread. A null format gives the empty text.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdarg>
#include <string>

class LabelledString;

constexpr int kFormatBufferSize = 10240;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// The same into a LabelledString under the given label.
LabelledString FormatToLabelledString(MemoryLabel label, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
LabelledString VFormatToLabelledString(MemoryLabel label, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
