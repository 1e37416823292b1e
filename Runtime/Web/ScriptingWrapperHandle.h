#pragma once
// The script wrapper of a web handler, kept alive by a strong handle from
// the script's create call until its destroy call (or the handler's end).
// Main thread, like the script calls that bind and unbind it.

#include "Platform/ManagedRuntime/Forward.h"

class ScriptingWrapperHandle
{
public:
    ScriptingWrapperHandle() = default;
    ~ScriptingWrapperHandle() { Free(); }
    ScriptingWrapperHandle(const ScriptingWrapperHandle&) = delete;
    ScriptingWrapperHandle& operator=(const ScriptingWrapperHandle&) = delete;

    void Assign(ScriptingObjectPtr wrapper);
    void Free();
    // Null when none is bound.
    ScriptingObjectPtr Get() const;

private:
    ScriptingGCHandle m_Handle = 0;
};
