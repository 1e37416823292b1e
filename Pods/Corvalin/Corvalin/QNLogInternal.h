#pragma once
// The library's two log forms, both to the system console: plain messages
// ("Corvalin: ...") and consistency warnings that name where they were raised.

#include "Platform/Foundation/NSLog.h"

// "Corvalin Debug: WARNINGS: '<file>' '<function>':'<line>', <text>"
#define QN_WARNING(format, ...)                                                                               \
    NSLog("Corvalin Debug: WARNINGS: '%s' '%s':'%d', " format, __FILE_NAME__, __func__, __LINE__ __VA_OPT__(, ) \
              __VA_ARGS__)
