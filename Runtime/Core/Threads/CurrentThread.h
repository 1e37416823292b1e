#pragma once
// Identity of the calling thread and of the main thread.
//
// The main thread is the thread that loads the program: a static initialiser
// records it before any other static initialiser of the engine runs. Any
// thread may ask; only start-up code changes the record.

#include <pthread.h>

using ThreadID = pthread_t;

// The POSIX identifier of the calling thread.
ThreadID GetCurrentThreadID();

// Records the calling thread as the main thread. The static initialiser does
// this; hosts that run the engine on another thread call it again from there.
void SetMainThreadID();
ThreadID GetMainThreadID();

namespace CurrentThread
{
    inline ThreadID GetID() { return GetCurrentThreadID(); }
    bool IsMainThread();
}
