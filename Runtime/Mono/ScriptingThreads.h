#pragma once
// Threads other than the main thread that run managed code or create
// managed objects (the loading thread) join the script runtime's domain
// while they run and leave it when they end.

#include "Platform/ManagedRuntime/Forward.h"

// Nothing for a null domain (no runtime was started).
void AttachCurrentThreadToDomain(ScriptingDomainPtr domain);
// Nothing when the calling thread is not attached.
void DetachCurrentThread();

// Makes sure the calling thread is attached to the runtime for a callback
// (audio callbacks on the mixer thread and the stream reader). A thread
// attached this way stays attached until it ends, so the callbacks of a
// mixer thread make no managed thread object per block; the main thread
// and threads attached otherwise are left as they are, and nothing happens
// without a running runtime.
class ScriptingThreadAttach
{
public:
    explicit ScriptingThreadAttach(ScriptingDomainPtr domain);
    ScriptingThreadAttach(const ScriptingThreadAttach&) = delete;
    ScriptingThreadAttach& operator=(const ScriptingThreadAttach&) = delete;
};
