/*
 * Attaches threads to the script runtime and detaches them, either by explicit calls or, for
 * callbacks, through a thread-local flag that is acted on when the thread ends.
 */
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

namespace
{
// Detaches, when the thread ends, a thread that a callback attached. Holds
// no managed reference.
struct CallbackAttachment
{
    bool m_Attached = false;
    ~CallbackAttachment()
    {
        if (m_Attached)
            DetachCurrentThreadFromScripting();
    }
};
// One per thread, so the destructor runs on the very thread that was attached.
thread_local CallbackAttachment t_CallbackAttachment;
} // namespace

ScriptingThreadAttach::ScriptingThreadAttach(ScriptingDomainPtr domain)
{
    // An already attached thread leaves here with its flag untouched; only an attachment made
    // below sets it.
    if (!IsScriptingRuntimeInitialized() || GetCurrentScriptingThread() != nullptr)
        return;
    if (AttachCurrentThreadToScripting(domain) != nullptr)
        t_CallbackAttachment.m_Attached = true;
}
