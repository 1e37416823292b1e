#pragma once
// Stand-in for Foundation's error: a domain, a code and a description. A
// value type; any thread.

#include "Platform/Foundation/NSString.h"

#include <string>

struct NSError
{
    NSString domain;
    long code = 0;
    NSString localizedDescription;

    // The form an error takes in a log line ("%@"):
    // Error Domain=<domain> Code=<code> "<description>".
    std::string description() const;
};

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
