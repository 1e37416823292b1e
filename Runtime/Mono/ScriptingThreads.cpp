#include "Runtime/Mono/ScriptingThreads.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"

void AttachCurrentThreadToDomain(ScriptingDomainPtr domain)
{
    if (domain != nullptr)
        AttachScriptingThread(domain);
}

void DetachCurrentThread()
{
    if (ScriptingThreadPtr thread = GetCurrentScriptingThread())
        DetachScriptingThread(thread);
}
