#pragma once
// Stand-in for Foundation's log: the device's system log. On the headless
// host that is standard error, which stays visible when standard output is
// a terminal or a pipe. A newline is added when the text has none. Any
// thread; each call is written at once.

#include <cstdarg>

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NSLogv(const char* format, va_list args);
