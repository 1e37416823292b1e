#pragma once
// ASSERT(cond, "message"): checks an invariant of the engine's own code in
// debug builds (never bad input: that is validated and reported). A failed
// check is logged as an assert with the expression, the message, file and
// line, and execution goes on, so a test can observe the report.
//
// Enabled when NDEBUG is not defined, or when ORVAN_ENABLE_ASSERTS is; in
// other builds the condition is not evaluated.

void ReportAssertionFailure(const char* expression, const char* message, const char* file, int line);

#if !defined(NDEBUG) || defined(ORVAN_ENABLE_ASSERTS)
#define ORVAN_ASSERTS_ENABLED 1
#define ASSERT(cond, message)                                              \
    do                                                                     \
    {                                                                      \
        if (!(cond))                                                       \
            ReportAssertionFailure(#cond, message, __FILE__, __LINE__);    \
    } while (false)
#else
#define ORVAN_ASSERTS_ENABLED 0
#define ASSERT(cond, message)          \
    do                                 \
    {                                  \
        (void)sizeof(!(cond));         \
        (void)sizeof(message);         \
    } while (false)
#endif
