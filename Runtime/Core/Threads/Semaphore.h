#pragma once
// Counting semaphore: created with count 0, WaitForSignal takes one signal
// (waiting without time-out), Signal gives one.
//
// Any thread may wait and signal. Create, Destroy and Recreate belong to the
// owner and must not race with a waiter. Waiting on or signalling a destroyed
// semaphore is a bug: it asserts and returns at once.

#include <semaphore.h>

class Semaphore
{
public:
    // Constructed ready for use (count 0).
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Creates the platform semaphore with count 0. On a semaphore that already
    // exists it acts as Recreate, so no platform semaphore is ever leaked.
    void Create();
    // Releases the platform semaphore; the object stays, without one.
    void Destroy();
    // Releases the platform semaphore and creates a fresh one: pending
    // signals are dropped.
    void Recreate();
    bool IsCreated() const { return m_Created; }

    void WaitForSignal();
    // Takes a pending signal without waiting; false when there was none.
    bool TryWaitForSignal();
    void Signal();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
