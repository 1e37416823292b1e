#pragma once
// The invariant collation the toolkit orders names by: letters compare
// without regard to case first, and only a full tie looks at case (lower
// before upper) and code units; a null name sorts first. Any thread.

namespace System
{
    class String;
}

bool InvariantCollatesBefore(const System::String* a, const System::String* b);
