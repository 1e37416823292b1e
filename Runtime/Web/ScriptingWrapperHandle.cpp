/*
 * Owns at most one GC handle, where zero means none; Assign frees the old handle first, and Free
 * may be called repeatedly.
 */
#include "Runtime/Web/ScriptingWrapperHandle.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"

void ScriptingWrapperHandle::Assign(ScriptingObjectPtr wrapper)
{
    Free();
    m_Handle = NewGCHandle(wrapper);
}

void ScriptingWrapperHandle::Free()
{
    if (m_Handle == 0)
        return;
    FreeGCHandle(m_Handle);
    m_Handle = 0;
}

ScriptingObjectPtr ScriptingWrapperHandle::Get() const
{
    return m_Handle != 0 ? GetGCHandleTarget(m_Handle) : nullptr;
}
