#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
struct ObservedThread
{
    char systemName[16] = {};
    bool isMainThread = true;
    bool isCurrentThread = false;
    Thread* thread = nullptr;
};

void* Observe(void* userData)
{
    ObservedThread* observed = static_cast<ObservedThread*>(userData);
    pthread_getname_np(pthread_self(), observed->systemName, sizeof(observed->systemName));
    observed->isMainThread = CurrentThread::IsMainThread();
    observed->isCurrentThread = observed->thread->IsCurrentThread();
    return nullptr;
}
} // namespace

TEST(Thread, RunsNamesAndJoins)
{
    EXPECT_TRUE(CurrentThread::IsMainThread());
    EXPECT_TRUE(pthread_equal(GetMainThreadID(), GetCurrentThreadID()));

    Thread thread;
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    EXPECT_EQ(thread.GetTempAllocatorSize(), 65536u);
    // Longer than the system's 15 bytes: the record keeps it whole.
    thread.SetName("OrvanPreloadManagerThread");
    ObservedThread observed;
    observed.thread = &thread;

    ASSERT_TRUE(thread.Run(&Observe, &observed));
    EXPECT_FALSE(thread.IsCurrentThread());
    thread.WaitForExit();

    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.GetPlatformThread().HasThread());
    EXPECT_STREQ(observed.systemName, "OrvanPreloadMan");
    EXPECT_STREQ(thread.GetName(), "OrvanPreloadManagerThread");
    EXPECT_FALSE(observed.isMainThread);
    EXPECT_TRUE(observed.isCurrentThread);

    // The same object runs again after the join.
    observed = ObservedThread{};
    observed.thread = &thread;
    thread.SetName("Short");
    ASSERT_TRUE(thread.Run(&Observe, &observed));
    thread.WaitForExit();
    EXPECT_STREQ(observed.systemName, "Short");
}

TEST(Thread, UnnamedThreadKeepsTheSystemDefault)
{
    char creatorName[16] = {};
    pthread_getname_np(pthread_self(), creatorName, sizeof(creatorName));

    Thread thread;
    ObservedThread observed;
    observed.thread = &thread;
    ASSERT_TRUE(thread.Run(&Observe, &observed));
    thread.WaitForExit();
    // A new thread inherits its creator's name.
    EXPECT_STREQ(observed.systemName, creatorName);
}

TEST(Thread, QuitSignalEndsAPollingLoopAndEntryResultIsReturned)
{
    struct Loop
    {
        Thread thread;
        Semaphore started;
        int rounds = 0;
    } loop;

    ASSERT_TRUE(loop.thread.Run(
        [](void* userData) -> void* {
            Loop* self = static_cast<Loop*>(userData);
            self->started.Signal();
            while (!self->thread.IsQuitSignaled())
            {
                ++self->rounds;
                Thread::Sleep(0);
            }
            return nullptr;
        },
        &loop));
    loop.started.WaitForSignal();
    EXPECT_TRUE(loop.thread.IsRunning());
    loop.thread.WaitForExit(ThreadQuitMode::SignalQuit);
    EXPECT_FALSE(loop.thread.IsRunning());
    EXPECT_TRUE(loop.thread.IsQuitSignaled());

    // Run clears the quit flag again.
    ASSERT_TRUE(loop.thread.Run([](void*) -> void* { return nullptr; }, nullptr));
    loop.thread.WaitForExit(ThreadQuitMode::JustWait);
    EXPECT_FALSE(loop.thread.IsQuitSignaled());
}

namespace
{
int RefuseCreation(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EAGAIN;
}
} // namespace

TEST(Thread, RefusedCreationIsLoggedAndNotRunning)
{
    ScopedLogCapture capture;
    Thread thread;
    thread.SetName("AsyncReadManager");

    PlatformThread::SetCreateFunctionForTests(&RefuseCreation);
    bool started = thread.Run([](void*) -> void* { return nullptr; }, nullptr);
    PlatformThread::SetCreateFunctionForTests(nullptr);

    EXPECT_FALSE(started);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.GetPlatformThread().HasThread());
    std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, std::string("Error creating thread 'AsyncReadManager': ") + std::strerror(EAGAIN) +
                                      " (" + std::to_string(EAGAIN) + ")");
    EXPECT_EQ(entries[0].type, LogType::Error);

    // Waiting on a thread that never started neither hangs nor reports.
    thread.WaitForExit();
    EXPECT_EQ(capture.GetEntries().size(), 1u);

    // The object is still usable once the platform cooperates.
    ASSERT_TRUE(thread.Run([](void*) -> void* { return nullptr; }, nullptr));
    thread.WaitForExit();
}

TEST(Thread, JoiningItselfReportsAndDoesNotHang)
{
#if defined(ORVAN_TSAN)
    GTEST_SKIP() << "the thread sanitizer's runtime stops at a thread detaching itself after a failed self-join";
#endif
    // Static: the thread outlives the join it attempts on itself.
    static Thread s_Thread;
    static Semaphore s_Joined;
    ScopedLogCapture capture;
    s_Thread.SetName("SelfJoiner");
    ASSERT_TRUE(s_Thread.Run(
        [](void*) -> void* {
            s_Thread.WaitForExit(ThreadQuitMode::JustWait);
            s_Joined.Signal();
            return nullptr;
        },
        nullptr));
    s_Joined.WaitForSignal();

    std::vector<std::string> messages = capture.GetMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "***Thread 'SelfJoiner' tried to join itself!***");
    EXPECT_EQ(messages[1], "Error joining threads: " + std::to_string(EDEADLK));
    EXPECT_FALSE(s_Thread.GetPlatformThread().HasThread());
    while (s_Thread.IsRunning())
        CpuYield();
}

TEST(Thread, PriorityMapping)
{
    struct Case
    {
        const char* name;
        int priority, minimum, maximum, defaultPriority;
        int expected;
    };
    const Case kCases[] = {
        // A policy with a range of 15..47 and a default of 31.
        {"highest", kHighestPriority, 15, 47, 31, 47},
        {"normal", kNormalPriority, 15, 47, 31, 31},
        {"below normal: halfway to the default", kBelowNormalPriority, 15, 47, 31, 23},
        {"below normal rounds down", kBelowNormalPriority, 15, 47, 30, 22},
        {"lowest", kLowestPriority, 15, 47, 31, 15},
        {"unused value 3 is the minimum", 3, 15, 47, 31, 15},
        {"out of range is the minimum", 9, 15, 47, 31, 15},
        // A policy with one priority (the default time-sharing one).
        {"single priority, highest", kHighestPriority, 0, 0, 0, 0},
        {"single priority, below normal", kBelowNormalPriority, 0, 0, 0, 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(MapThreadPriority(c.priority, c.minimum, c.maximum, c.defaultPriority), c.expected) << c.name;
}

TEST(Thread, SystemNameIsCutToFifteenBytesOnACharacterBoundary)
{
    struct Case
    {
        const char* name;
        const char* in;
        const char* expected;
    };
    const Case kCases[] = {
        {"short", "Worker Thread", "Worker Thread"},
        {"exactly fifteen", "AsyncReadManage", "AsyncReadManage"},
        {"sixteen", "AsyncReadManager", "AsyncReadManage"},
        // 14 ASCII bytes, then a two-byte character across the limit.
        {"multi-byte character at the cut", "ABCDEFGHIJKLMN\xC3\xA9xyz", "ABCDEFGHIJKLMN"},
        {"multi-byte character before the cut", "ABCDEFGHIJKLM\xC3\xA9xyz", "ABCDEFGHIJKLM\xC3\xA9"},
        {"empty", "", ""},
        {"null", nullptr, ""},
    };
    for (const Case& c : kCases)
    {
        char out[16];
        std::memset(out, 'Z', sizeof(out));
        TruncateThreadName(c.in, out);
        EXPECT_STREQ(out, c.expected) << c.name;
    }
}

TEST(Thread, SleepDurationSplitsIntoSecondsAndWholeMicroseconds)
{
    struct Case
    {
        const char* name;
        double seconds;
        long expectedSeconds;
        long expectedNanoseconds;
    };
    const Case kCases[] = {
        {"one and a half", 1.5, 1, 500000000},
        {"a quarter", 0.25, 0, 250000000},
        {"zero only yields", 0.0, 0, 0},
        {"below a microsecond only yields", 4e-7, 0, 0},
        {"whole seconds", 3.0, 3, 0},
        {"negative only yields", -2.0, 0, 0},
        {"not a number only yields", std::nan(""), 0, 0},
        {"infinity only yields", HUGE_VAL, 0, 0},
    };
    for (const Case& c : kCases)
    {
        timespec split = SplitSleepDuration(c.seconds);
        EXPECT_EQ(long(split.tv_sec), c.expectedSeconds) << c.name;
        EXPECT_EQ(split.tv_nsec, c.expectedNanoseconds) << c.name;
    }
}
