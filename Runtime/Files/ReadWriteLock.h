#pragma once
// Writer-preferring reader-writer lock on one 64-bit atomic word and two
// counting semaphores. Bits 0-20 of the word count active readers, bits
// 21-41 waiting readers, bits 42-63 writers (the holder plus those waiting).
// A writer counted in the word makes new readers wait, so writers are never
// starved. Not recursive: a thread that holds the lock must not take it again.
// Any thread.

#include "Runtime/Core/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>

class ReadWriteLock
{
public:
    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // Snapshots of the counts, for tests and diagnostics.
    std::uint32_t GetActiveReaders() const;
    std::uint32_t GetWaitingReaders() const;
    std::uint32_t GetWriters() const;

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    std::atomic<std::uint64_t> m_State{0};
    Semaphore m_ReaderSemaphore;
    Semaphore m_WriterSemaphore;
};
