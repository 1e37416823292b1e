#pragma once
// Recursive mutex with a scoped lock. Any thread; the same thread may lock it
// again, and each lock needs its unlock. Unlocking a mutex the calling thread
// does not hold is a bug (the system call refuses it).
//
// The mutex is constant-initialised, so a static Mutex is usable from the
// first static initialiser on, whatever the order of initialisation.

#include "Runtime/Core/Threads/ThreadSafety.h"

#include <pthread.h>

class CAPABILITY("mutex") Mutex
{
public:
    constexpr Mutex() : m_Mutex PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP {}
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() ACQUIRE();
    void Unlock() RELEASE();
    // True when it got the lock; never waits.
    bool TryLock() TRY_ACQUIRE(true);

    class SCOPED_CAPABILITY AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) ACQUIRE(mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() RELEASE() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};
