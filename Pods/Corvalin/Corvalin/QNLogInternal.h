#pragma once
// The library's two log forms, both to the system console: plain messages
// ("Corvalin: ...") and consistency warnings that name where they were raised.

#include "Platform/Foundation/NSLog.h"

#include <string>

// "Class::method" of a compiler's pretty function name: without the return
// type, the parameters and any template arguments.
std::string QNMethodName(const char* prettyFunction);

// "Corvalin Debug: WARNINGS: '<method>' '<file>':'<line>', <text>"
#define QN_WARNING(format, ...)                                                                                 \
    NSLog("Corvalin Debug: WARNINGS: '%s' '%s':'%d', " format, QNMethodName(__PRETTY_FUNCTION__).c_str(), \
          __FILE_NAME__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
