#include "Runtime/Core/Threads/CurrentThread.h"

#include <atomic>

namespace
{
    // Written before main() and by start-up code only; relaxed is enough
    // because every reader runs after the thread that wrote it was started.
    std::atomic<ThreadID> s_MainThreadID{};

    // Runs ahead of the ordinary C++ static initialisers (which have the
    // default priority), so an initialiser that asks for the main thread
    // already gets the answer.
    __attribute__((constructor(101))) void RecordMainThreadAtLoad()
    {
        SetMainThreadID();
    }
}

ThreadID GetCurrentThreadID()
{
    return pthread_self();
}

void SetMainThreadID()
{
    s_MainThreadID.store(pthread_self(), std::memory_order_relaxed);
}

ThreadID GetMainThreadID()
{
    return s_MainThreadID.load(std::memory_order_relaxed);
}

bool CurrentThread::IsMainThread()
{
    return pthread_equal(pthread_self(), GetMainThreadID()) != 0;
}
