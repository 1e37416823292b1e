#pragma once
// AsyncReadManager: one background thread, "AsyncReadManager", that reads
// byte ranges of files for other threads and keeps the last five files it
// read open, so that a stream of reads from the same few files does not
// reopen them.
//
// A caller fills an AsyncReadCommand, hands it over with Request and later
// waits with WaitDone or polls GetStatus. The command belongs to the caller
// and must stay alive until it completed. Reads go through the AsyncReadSeam.
//
// Failures: a file that cannot be opened logs "Could not open file %s for
// read" and completes with kAsyncReadFailed; a short read completes with
// kAsyncReadFailed without a message. The manager never retries.
//
// Thread contract: any thread may request and wait; only the manager's
// thread touches the file cache and reads. Construction and destruction
// belong to the owner. Commands still queued when the manager is destroyed
// are not served: they complete with kAsyncReadFailed, so no waiter hangs.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstdint>

struct AsyncReadSeam;

enum AsyncReadStatus : std::int32_t
{
    kAsyncReadCompleted = 0,
    kAsyncReadInProgress = 1,
    kAsyncReadFailed = 2,
    kAsyncReadNotStarted = 3,
};

enum AsyncReadKind : std::int32_t
{
    kAsyncReadKindRead = 0,
    kAsyncReadKindCloseFile = 1,  // close the cached file of the path
    kAsyncReadKindCloseAll = 2,   // close every cached file
};

struct AsyncReadCommand
{
    AsyncReadCommand() = default;
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    AsyncReadStatus GetStatus() const { return static_cast<AsyncReadStatus>(status.load()); }

    LabelledString path{kMemFile};  // file to read or close
    void* buffer = nullptr;         // destination, not owned
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    // Changed under the manager's mutex; readable without it.
    std::atomic<std::int32_t> status{kAsyncReadNotStarted};
    std::int32_t kind = kAsyncReadKindRead;
    // Set (under the mutex) while a caller sleeps in WaitDone.
    bool waiting = false;
    Semaphore semaphore;
};

// The last five files read, each open through the seam. Manager thread only.
class CachedFileSlots
{
public:
    static constexpr int kSlotCount = 5;

    explicit CachedFileSlots(const AsyncReadSeam* seam) : m_Seam(seam) {}
    ~CachedFileSlots() { CloseAll(); }
    CachedFileSlots(const CachedFileSlots&) = delete;
    CachedFileSlots& operator=(const CachedFileSlots&) = delete;

    // The open file of the path: a cached one, or opened into the least
    // recently used slot (the lowest index wins a tie). Null, logged, when the
    // file cannot be opened.
    void* Open(const char* path);
    void Close(const char* path);
    void CloseAll();

    const AsyncReadSeam& GetSeam() const;

private:
    void CloseSlot(int slot);

    const AsyncReadSeam* m_Seam;  // null: the global table
    void* m_Files[kSlotCount] = {};
    LabelledString m_Paths[kSlotCount] = {LabelledString(kMemFile), LabelledString(kMemFile),
                                          LabelledString(kMemFile), LabelledString(kMemFile),
                                          LabelledString(kMemFile)};
    std::uint32_t m_Stamps[kSlotCount] = {};
    std::uint32_t m_UseCounter = 0;
};

class AsyncReadManager
{
public:
    // Starts the thread. A null seam means the global table (GetAsyncReadSeam).
    explicit AsyncReadManager(const AsyncReadSeam* seam = nullptr);
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Marks the command in progress and queues it; never blocks for long.
    void Request(AsyncReadCommand& command);
    // Returns at once unless the command is in progress; afterwards its status
    // is kAsyncReadCompleted or kAsyncReadFailed.
    void WaitDone(AsyncReadCommand& command);
    // Closes the cached file of the path (if any) and waits for it.
    void CloseCachedFile(const char* path);

private:
    static void* ThreadEntry(void* manager);
    void ThreadLoop();
    void Serve(AsyncReadCommand& command);
    void Complete(AsyncReadCommand& command, AsyncReadStatus status);

    Mutex m_Mutex;
    dynamic_array<AsyncReadCommand*> m_Requests GUARDED_BY(m_Mutex);
    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    CachedFileSlots m_Cache;
};

// The global instance: created during engine start-up before the first file
// is read, destroyed at shutdown.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
// Null outside that span.
AsyncReadManager* GetAsyncReadManager();

// The three calls on the global instance.
void AsyncReadRequest(AsyncReadCommand& command);
void AsyncReadWaitDone(AsyncReadCommand& command);
void AsyncReadCloseCachedFile(const char* path);
