#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <sched.h>

namespace
{
    std::atomic<PlatformThread::CreateFunction> s_CreateFunction{nullptr};

    // Looked up by name at run time, as the system may not offer it; nothing
    // happens without it.
    void SetCurrentThreadName(const char* name)
    {
        using SetNameFunction = int (*)(pthread_t, const char*);
        static SetNameFunction s_SetName =
            reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
        if (s_SetName == nullptr)
            return;
        char systemName[16];
        TruncateThreadName(name, systemName);
        s_SetName(pthread_self(), systemName);
    }

    const char* NameForReport(const char* name)
    {
        return name != nullptr ? name : "";
    }
}

int MapThreadPriority(int enginePriority, int minPriority, int maxPriority, int defaultPriority)
{
    switch (enginePriority)
    {
        case kHighestPriority:
            return maxPriority;
        case kNormalPriority:
            return defaultPriority;
        case kBelowNormalPriority:
            return minPriority + (defaultPriority - minPriority) / 2;
        default:
            return minPriority;
    }
}

void TruncateThreadName(const char* name, char (&out)[16])
{
    constexpr std::size_t kMaxLength = sizeof(out) - 1;
    std::size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length > kMaxLength)
    {
        length = kMaxLength;
        // Step back over continuation bytes so no character is cut in half.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    if (length > 0)
        std::memcpy(out, name, length);
    out[length] = '\0';
}

timespec SplitSleepDuration(double seconds)
{
    timespec duration{0, 0};
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return duration;
    double whole = std::floor(seconds);
    if (whole >= double(LONG_MAX))
    {
        duration.tv_sec = LONG_MAX;
        return duration;
    }
    long microseconds = long((seconds - whole) * 1e6);
    duration.tv_sec = time_t(whole);
    duration.tv_nsec = microseconds * 1000;
    return duration;
}

// PlatformThread

int PlatformThread::Create(void* (*entry)(void*), void* arg, std::uint64_t stackSize, int processorMask, int priority)
{
    m_ProcessorMask = processorMask;

    pthread_attr_t attributes;
    pthread_attr_t* attributesToUse = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        const std::uint64_t minimum = std::uint64_t(PTHREAD_STACK_MIN);
        std::uint64_t size = stackSize < minimum ? minimum : stackSize;
        pthread_attr_setstacksize(&attributes, size);
        attributesToUse = &attributes;
    }

    CreateFunction create = s_CreateFunction.load();
    if (create == nullptr)
        create = &pthread_create;
    int result = create(&m_Thread, attributesToUse, entry, arg);
    if (attributesToUse != nullptr)
        pthread_attr_destroy(attributesToUse);
    if (result != 0)
        return result;

    m_HasThread = true;
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0)
        m_DefaultPriority = parameters.sched_priority;
    if (priority != kNormalPriority)
        ApplyPriority(priority);
    return 0;
}

void PlatformThread::Join(const char* name)
{
    bool joinsItself = IsCurrentThread();
    if (joinsItself)
    {
        char message[256];
        std::snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", NameForReport(name));
        ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
    }
    if (m_HasThread)
    {
        int result = pthread_join(m_Thread, nullptr);
        if (result != 0)
        {
            char message[64];
            std::snprintf(message, sizeof(message), "Error joining threads: %d", result);
            ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
        }
        // Nobody can join this thread once the handle is gone: let the system
        // reclaim it when it ends instead of leaking it.
        if (joinsItself)
            pthread_detach(m_Thread);
    }
    m_Thread = pthread_t{};
    m_HasThread = false;
}

void PlatformThread::ApplyPriority(int priority)
{
    if (!m_HasThread)
        return;
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0)
        return;
    int target = MapThreadPriority(priority, sched_get_priority_min(policy), sched_get_priority_max(policy),
                                   m_DefaultPriority);
    if (target == parameters.sched_priority)
        return;
    parameters.sched_priority = target;
    pthread_setschedparam(m_Thread, policy, &parameters);
}

bool PlatformThread::IsCurrentThread() const
{
    return m_HasThread && pthread_equal(m_Thread, pthread_self()) != 0;
}

void PlatformThread::SetCreateFunctionForTests(CreateFunction function)
{
    s_CreateFunction.store(function);
}

// Thread

Thread::~Thread()
{
    ASSERT(!IsRunning(), "Thread destroyed while its thread still runs");
    if (m_Thread.HasThread())
        WaitForExit(ThreadQuitMode::SignalQuit);
}

bool Thread::Run(EntryPoint entry, void* userData, std::uint64_t stackSize, int processorMask)
{
    if (IsRunning())
    {
        char message[256];
        std::snprintf(message, sizeof(message), "Thread '%s' is already running", NameForReport(m_Name));
        ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
        return false;
    }
    // The entry function returned but nobody joined: release the old handle.
    if (m_Thread.HasThread())
        m_Thread.Join(m_Name);

    m_ShouldQuit.store(false);
    m_EntryPoint = entry;
    m_UserData = userData;
    // Set before creation: the new thread clears it when its entry returns.
    m_Running.store(true);
    m_HandlePublished.store(false);
    int result = m_Thread.Create(&Thread::ThreadEntry, this, stackSize, processorMask, m_Priority);
    m_HandlePublished.store(true);
    m_HandlePublished.notify_all();
    if (result != 0)
    {
        m_Running.store(false);
        char message[256];
        std::snprintf(message, sizeof(message), "Error creating thread '%s': %s (%d)", NameForReport(m_Name),
                      std::strerror(result), result);
        ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
        return false;
    }
    return true;
}

void Thread::WaitForExit(ThreadQuitMode mode)
{
    if (IsRunning() && mode == ThreadQuitMode::SignalQuit)
        SignalQuit();
    // A thread that tries to join itself is still running when the join
    // fails; only its own exit may say otherwise.
    bool joinsItself = m_Thread.IsCurrentThread();
    m_Thread.Join(m_Name);
    if (!joinsItself)
        m_Running.store(false);
}

void Thread::SignalQuit()
{
    m_ShouldQuit.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void Thread::SetPriority(int priority)
{
    m_Priority = priority;
    if (IsRunning())
        m_Thread.ApplyPriority(priority);
}

void Thread::Sleep(double seconds)
{
    timespec duration = SplitSleepDuration(seconds);
    if (duration.tv_sec == 0 && duration.tv_nsec == 0)
    {
        sched_yield();
        return;
    }
    // A signal cuts the sleep short: sleep the rest.
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR)
    {
    }
}

void* Thread::ThreadEntry(void* arg)
{
    Thread* thread = static_cast<Thread*>(arg);
    thread->m_HandlePublished.wait(false);
    GetMemoryManager()->StartThread(thread->m_TempAllocatorSize);
    if (thread->m_Name != nullptr)
        SetCurrentThreadName(thread->m_Name);

    void* result = thread->m_EntryPoint(thread->m_UserData);

    // The thread's allocators go before it reports its end, so an owner that
    // only watches the flag (a detached thread) never exits under them.
    GetMemoryManager()->EndThread();
    // The owner may destroy the Thread as soon as it sees this: no access to
    // thread after the store.
    thread->m_Running.store(false);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return result;
}
