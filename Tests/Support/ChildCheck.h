#pragma once
// Checks inside a death test's child, where a gtest assertion cannot report:
// a failed check prints the condition and its line, then ends the child with
// status 3, which the parent's exit-code expectation reports.

#include <cstdio>
#include <cstdlib>

#define CHILD_CHECK(condition)                                                             \
    do                                                                                     \
    {                                                                                      \
        if (!(condition))                                                                  \
        {                                                                                  \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition); \
            std::_Exit(3);                                                                 \
        }                                                                                  \
    } while (0)
