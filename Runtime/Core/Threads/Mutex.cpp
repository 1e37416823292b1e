/*
 * Forwards to a recursive pthread mutex, so TryLock also succeeds for the thread already holding
 * it.
 */
#include "Runtime/Core/Threads/Mutex.h"

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

void Mutex::Lock()
{
    pthread_mutex_lock(&m_Mutex);
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_Mutex);
}

bool Mutex::TryLock()
{
    return pthread_mutex_trylock(&m_Mutex) == 0;
}
