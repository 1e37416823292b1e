/*
 * Wraps an unnamed POSIX semaphore and tracks in m_Created whether it exists, so that waiting,
 * signalling and destroying reach the system calls only while it does.
 */
#include "Runtime/Core/Threads/Semaphore.h"

#include "Runtime/Core/Logging/Assert.h"

#include <cerrno>

Semaphore::Semaphore()
{
    Create();
}

Semaphore::~Semaphore()
{
    Destroy();
}

void Semaphore::Create()
{
    if (m_Created)
        sem_destroy(&m_Semaphore);
    // An unshared semaphore with value 0 cannot fail to initialise.
    sem_init(&m_Semaphore, 0, 0);
    m_Created = true;
}

void Semaphore::Destroy()
{
    // The destructor also comes through here, so an explicit Destroy before it must not lead to a
    // second sem_destroy.
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void Semaphore::Recreate()
{
    Destroy();
    Create();
}

void Semaphore::WaitForSignal()
{
    ASSERT(m_Created, "Semaphore waited on after Destroy");
    if (!m_Created)
        return;
    // A signal handler interrupts the wait without taking a signal: wait again.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool Semaphore::TryWaitForSignal()
{
    ASSERT(m_Created, "Semaphore waited on after Destroy");
    if (!m_Created)
        return false;
    int result;
    // Only an interrupted call is repeated: with a count of 0 errno is EAGAIN, which ends the loop
    // and gives false.
    while ((result = sem_trywait(&m_Semaphore)) != 0 && errno == EINTR)
    {
    }
    return result == 0;
}

void Semaphore::Signal()
{
    ASSERT(m_Created, "Semaphore signalled after Destroy");
    if (!m_Created)
        return;
    sem_post(&m_Semaphore);
}
