#pragma once
// Compares a class's registered fields with its C++ layout: a data member
// left out of a registration leaves a gap (or shifts a later offset) that
// the compiler's layout does not have. Test code of every folder whose
// script classes register fields.

#include "Platform/ManagedRuntime/ScriptingClass.h"

#include <string>

namespace RuntimeTests
{
    // False for classes the check does not apply to (no native size, fields
    // not listed, arrays, an empty value type); otherwise appends what does
    // not match to problems and answers true.
    bool CheckRegisteredLayout(ScriptingClassPtr klass, std::string& problems);
    // The check over every registered class that accept takes (all when
    // null); answers how many were checked.
    int CheckRegisteredLayouts(bool (*accept)(ScriptingClassPtr), std::string& problems);
}
