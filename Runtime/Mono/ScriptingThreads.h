#pragma once
// Threads other than the main thread that run managed code or create
// managed objects (the loading thread) join the script runtime's domain
// while they run and leave it when they end.

#include "Platform/ManagedRuntime/Forward.h"

// Nothing for a null domain (no runtime was started).
void AttachCurrentThreadToDomain(ScriptingDomainPtr domain);
// Nothing when the calling thread is not attached.
void DetachCurrentThread();
