/*
 * Serves file reads on one background thread. Request puts a pointer to the caller's command in a
 * queue guarded by m_Mutex and signals the thread. ThreadLoop takes the whole queue at once, Serve
 * reads or closes through a small cache of open files, and Complete publishes the status and wakes
 * a waiter. The free functions at the end forward to one global instance, which must exist before
 * they are called.
 */
#include "Runtime/Core/Files/AsyncReadManager.h"

#include "Runtime/Core/Files/AsyncReadSeam.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"

#include <cstring>
#include <new>

namespace
{
// Starting capacity, not a limit: a seventeenth queued command doubles the queue to 32.
constexpr std::size_t kReservedRequests = 16;

AsyncReadManager* s_AsyncReadManager = nullptr;
}

// --- CachedFileSlots -------------------------------------------------------

const AsyncReadSeam& CachedFileSlots::GetSeam() const
{
    // With a null m_Seam the global table is looked up at each call, so a cached handle stays
    // usable only while that table is unchanged.
    return m_Seam != nullptr ? *m_Seam : GetAsyncReadSeam();
}

void* CachedFileSlots::Open(const char* path)
{
    ++m_UseCounter;
    const std::size_t length = std::strlen(path);
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Files[i] != nullptr && m_Paths[i].size() == length && std::memcmp(m_Paths[i].c_str(), path, length) == 0)
        {
            m_Stamps[i] = m_UseCounter;
            return m_Files[i];
        }
    }

    // Stamps of used slots count up from 1 and an empty slot has 0, so empty slots go first. With
    // stamps 7, 3, 0, 0, 0 the search moves from slot 0 to 1 to 2 and stays there, since 0 < 0 is
    // false.
    int slot = 0;
    for (int i = 1; i < kSlotCount; ++i)
    {
        if (m_Stamps[i] < m_Stamps[slot])
            slot = i;
    }
    // Closing before opening keeps at most five files open; a failed open has therefore still
    // evicted the old file.
    CloseSlot(slot);
    void* file = GetSeam().open(path);
    if (file == nullptr)
    {
        ReportLogEntry(Format("Could not open file %s for read", path).c_str(), 0, "", 0, 1, 0);
        m_Stamps[slot] = 0;
        m_Paths[slot].clear();
        return nullptr;
    }
    m_Files[slot] = file;
    m_Paths[slot].assign(path, length);
    m_Stamps[slot] = m_UseCounter;
    return file;
}

void CachedFileSlots::CloseSlot(int slot)
{
    if (m_Files[slot] != nullptr)
    {
        if (!GetSeam().close(m_Files[slot]))
            ReportLogEntry(Format("Closing file %s", m_Paths[slot].c_str()).c_str(), 0, "", 0, 1, 0);
        m_Files[slot] = nullptr;
    }
    m_Paths[slot].clear();
    m_Stamps[slot] = 0;
}

void CachedFileSlots::Close(const char* path)
{
    const std::size_t length = std::strlen(path);
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Files[i] != nullptr && m_Paths[i].size() == length && std::memcmp(m_Paths[i].c_str(), path, length) == 0)
            CloseSlot(i);
    }
}

void CachedFileSlots::CloseAll()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Files[i] != nullptr)
            CloseSlot(i);
    }
}

// --- AsyncReadManager ------------------------------------------------------

AsyncReadManager::AsyncReadManager(const AsyncReadSeam* seam)
    : m_Requests(kMemDynamicArray)
    , m_Cache(seam)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Requests.reserve(kReservedRequests);
    }
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&AsyncReadManager::ThreadEntry, this);
}

AsyncReadManager::~AsyncReadManager()
{
    // The quit flag must be set before the signal, or the woken thread could find it clear and
    // sleep again. The cache has no lock, so it is closed here only after the thread has exited.
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    m_Thread.WaitForExit(ThreadQuitMode::SignalQuit);
    m_Cache.CloseAll();

    // Not served, but not left hanging either: whoever waits learns the read
    // did not happen.
    dynamic_array<AsyncReadCommand*> unserved(kMemFile);
    {
        // Complete locks m_Mutex itself, so the pointers are copied out and completed after the
        // lock is released.
        Mutex::AutoLock lock(m_Mutex);
        unserved.assign(m_Requests.begin(), m_Requests.end());
        m_Requests.clear();
    }
    for (AsyncReadCommand* command : unserved)
        Complete(*command, kAsyncReadFailed);
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        // Set before the command is queued, so that it cannot overwrite the status the thread
        // stores on completion.
        command.status.store(kAsyncReadInProgress);
        m_Requests.push_back(&command);
    }
    m_WorkSemaphore.Signal();
}

void AsyncReadManager::WaitDone(AsyncReadCommand& command)
{
    if (command.status.load() != kAsyncReadInProgress)
        return;
    {
        // The command may have completed since the unlocked test. Complete takes the same mutex,
        // so either the new status is seen here or Complete sees the waiting flag and signals; no
        // wake-up is lost.
        Mutex::AutoLock lock(m_Mutex);
        if (command.status.load() != kAsyncReadInProgress)
            return;
        command.waiting = true;
    }
    command.semaphore.WaitForSignal();
    command.waiting = false;
}

void AsyncReadManager::CloseCachedFile(const char* path)
{
    // The command can live on the stack because WaitDone returns only after completion. Reads
    // queued earlier are served before the close.
    AsyncReadCommand command;
    command.path.assign(path);
    command.kind = kAsyncReadKindCloseFile;
    Request(command);
    WaitDone(command);
}

void AsyncReadManager::Complete(AsyncReadCommand& command, AsyncReadStatus status)
{
    Mutex::AutoLock lock(m_Mutex);
    // Read the flag before publishing the status: a caller that polls may
    // free the command as soon as it sees the status; one that waits cannot
    // until it is signalled.
    const bool waiting = command.waiting;
    command.status.store(status);
    if (waiting)
        command.semaphore.Signal();
}

void* AsyncReadManager::ThreadEntry(void* manager)
{
    static_cast<AsyncReadManager*>(manager)->ThreadLoop();
    return nullptr;
}

void AsyncReadManager::ThreadLoop()
{
    dynamic_array<AsyncReadCommand*> batch(kMemFile);
    batch.reserve(kReservedRequests);
    while (!m_Thread.IsQuitSignaled())
    {
        m_WorkSemaphore.WaitForSignal();
        if (m_Thread.IsQuitSignaled())
            break;
        {
            // Held only while pointers are copied, so Request is not blocked during file reads. A
            // later wake-up may find the queue empty, which is harmless.
            Mutex::AutoLock lock(m_Mutex);
            batch.assign(m_Requests.begin(), m_Requests.end());
            m_Requests.clear();
        }
        for (AsyncReadCommand* command : batch)
            Serve(*command);
        batch.clear();
    }
}

void AsyncReadManager::Serve(AsyncReadCommand& command)
{
    switch (command.kind)
    {
        case kAsyncReadKindCloseAll:
            m_Cache.CloseAll();
            Complete(command, kAsyncReadCompleted);
            return;
        case kAsyncReadKindCloseFile:
            m_Cache.Close(command.path.c_str());
            Complete(command, kAsyncReadCompleted);
            return;
        default:
            break;
    }
    void* file = m_Cache.Open(command.path.c_str());
    if (file == nullptr)
    {
        Complete(command, kAsyncReadFailed);
        return;
    }
    const std::uint64_t read = m_Cache.GetSeam().read(file, command.offset, command.buffer, command.size);
    // If 60 of 100 bytes arrive, the command fails although the buffer has been partly written.
    Complete(command, read == command.size ? kAsyncReadCompleted : kAsyncReadFailed);
}

// --- The global instance ---------------------------------------------------

void CreateAsyncReadManager()
{
    if (s_AsyncReadManager != nullptr)
        return;
    void* memory =
        LabelledAlloc(sizeof(AsyncReadManager), alignof(AsyncReadManager), kMemFile, kAllocateOptionNone, "", 0);
    if (memory != nullptr)
        s_AsyncReadManager = new (memory) AsyncReadManager();
}

void DestroyAsyncReadManager()
{
    AsyncReadManager* manager = s_AsyncReadManager;
    if (manager == nullptr)
        return;
    // Cleared first, so GetAsyncReadManager already returns null while the destructor runs.
    s_AsyncReadManager = nullptr;
    manager->~AsyncReadManager();
    LabelledFree(manager, kMemFile);
}

AsyncReadManager* GetAsyncReadManager()
{
    return s_AsyncReadManager;
}

void AsyncReadRequest(AsyncReadCommand& command)
{
    s_AsyncReadManager->Request(command);
}

void AsyncReadWaitDone(AsyncReadCommand& command)
{
    s_AsyncReadManager->WaitDone(command);
}

void AsyncReadCloseCachedFile(const char* path)
{
    s_AsyncReadManager->CloseCachedFile(path);
}
