#pragma once
// Stand-in for Foundation's error: a domain, a code, a description and an
// optional failure reason. A value type; any thread.

#include "Platform/Foundation/NSString.h"

#include <string>

struct NSError
{
    NSString domain;
    long code = 0;
    NSString localizedDescription;
    // Empty when the error gives none.
    NSString localizedFailureReason{};

    // The form an error takes in a log line ("%@"):
    // Error Domain=<domain> Code=<code> "<description>".
    std::string description() const;
};

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
