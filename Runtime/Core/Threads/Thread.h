#pragma once
// The engine thread: entry function, user data, priority, the size of its
// temporary allocator block and its name. Every engine thread starts with the
// memory manager's per-thread set-up and ends with its tear-down.
//
// A Thread object is owned and driven by one thread (its creator): Run,
// WaitForExit, SetPriority and the setters are not for concurrent use.
// IsRunning and the quit flag may be read from any thread; the thread's own
// loop polls IsQuitSignaled. A thread whose platform thread cannot be created
// is logged and stays not running.

#include "Runtime/Core/Threads/CurrentThread.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <pthread.h>

class Thread;

// Engine priorities (no value 3 is used).
constexpr int kLowestPriority = 0;
constexpr int kBelowNormalPriority = 1;
constexpr int kNormalPriority = 2;
constexpr int kHighestPriority = 4;

// The scheduling priority an engine priority maps to within a policy's
// bounds: 4 the maximum, 2 the thread's default, 1 halfway from the minimum
// to the default (integer division), 0 and anything else the minimum.
int MapThreadPriority(int enginePriority, int minPriority, int maxPriority, int defaultPriority);

// The name the system gets: at most 15 bytes (the kernel's limit), cut at a
// UTF-8 character boundary. out receives the NUL-terminated result.
void TruncateThreadName(const char* name, char (&out)[16]);

// How Thread::Sleep splits a duration: whole seconds (the floor) and the rest
// as whole microseconds, in nanoseconds. Negative and non-finite durations
// give zero (a yield).
timespec SplitSleepDuration(double seconds);

// The platform half of a Thread: the POSIX handle, the default scheduling
// priority read right after creation, and the processor mask (recorded, not
// applied on this platform).
class PlatformThread
{
public:
    using CreateFunction = int (*)(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*), void* arg);

    // Creates the thread (a stack size of 0 takes the system default) and
    // records its default priority; applies priority when it is not normal.
    // Returns 0 or the error number of the failed creation.
    int Create(void* (*entry)(void*), void* arg, std::uint64_t stackSize, int processorMask, int priority);
    // Reports a join of the calling thread, joins, reports a failed join and
    // clears the handle in every case. name is used in the reports.
    void Join(const char* name);
    void ApplyPriority(int priority);

    bool HasThread() const { return m_HasThread; }
    bool IsCurrentThread() const;
    int GetDefaultPriority() const { return m_DefaultPriority; }
    int GetProcessorMask() const { return m_ProcessorMask; }

    // Tests replace the system call to exercise a refused creation; null
    // restores pthread_create.
    static void SetCreateFunctionForTests(CreateFunction function);

private:
    pthread_t m_Thread{};
    bool m_HasThread = false;
    int m_DefaultPriority = 0;
    int m_ProcessorMask = -1;
};

enum class ThreadQuitMode
{
    SignalQuit,  // raise the quit flag before joining (the normal way to stop a loop)
    JustWait,    // join a thread that ends by itself
};

class Thread
{
public:
    // Takes the user data; the result becomes the thread's exit value.
    using EntryPoint = void* (*)(void* userData);

    static constexpr std::uint64_t kDefaultTempAllocatorSize = 65536;

    Thread() = default;
    // Only for a thread that is not running; one that still runs is asked to
    // quit and joined (a broken contract, asserted in debug builds).
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Clears the quit flag, stores entry and user data, marks the thread
    // running and creates the platform thread. Returns false, logged and not
    // running, when the platform refuses the thread, or when this object still
    // runs a thread. A finished thread that was not joined is joined first.
    bool Run(EntryPoint entry, void* userData, std::uint64_t stackSize = 0, int processorMask = -1);
    // Raises the quit flag first (SignalQuit, only while running), then joins
    // and clears the running flag.
    void WaitForExit(ThreadQuitMode mode = ThreadQuitMode::SignalQuit);
    void SignalQuit();
    bool IsQuitSignaled() const { return m_ShouldQuit.load(); }
    bool IsRunning() const { return m_Running.load(); }
    // True on the thread this object runs.
    bool IsCurrentThread() const { return m_Thread.IsCurrentThread(); }

    // Stored, and applied at once while the thread runs.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    // Block size of the thread's temporary allocator; set before Run.
    void SetTempAllocatorSize(std::uint64_t size) { m_TempAllocatorSize = size; }
    std::uint64_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }
    // Not owned: the text must outlive the thread (engine names are literals).
    // The full name stays here; the system gets at most 15 bytes of it.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    const PlatformThread& GetPlatformThread() const { return m_Thread; }

    // The calling thread sleeps; 0 seconds gives up the time slice only.
    static void Sleep(double seconds);

private:
    static void* ThreadEntry(void* arg);

    PlatformThread m_Thread;
    void* m_UserData = nullptr;
    EntryPoint m_EntryPoint = nullptr;
    // Plain flags published with full barriers (sequentially consistent).
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_ShouldQuit{false};
    // The new thread waits for this before its entry runs, so that the handle
    // the creator stores after creation is complete when the thread asks for
    // it (IsCurrentThread, a join from inside).
    std::atomic<bool> m_HandlePublished{false};
    int m_Priority = kNormalPriority;
    std::uint64_t m_TempAllocatorSize = kDefaultTempAllocatorSize;
    const char* m_Name = nullptr;
};
