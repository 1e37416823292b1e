/*
 * Checks which threads may use the scripting runtime and when the runtime may start. Worker
 * threads run small tasks one at a time on behalf of the test, so attaching, allocating and
 * detaching happen in a fixed order on chosen threads. Two ways of attaching are covered: the
 * plain one, which a single detach ends, and the counted one, which has four slots and needs as
 * many detaches as attaches. The last test shuts the runtime down and starts it again, leaving it
 * running when it ends.
 */
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace RuntimeTests;

namespace
{
    // A thread that runs one task at a time, when told, so a test can
    // interleave several threads step by step without sleeping.
    class Worker
    {
    public:
        // The thread starts in the initializer list and enters Loop at once, so m_Thread has to
        // stay the last member: the mutex, condition and flags that Loop uses are then already
        // constructed.
        Worker() : m_Thread([this] { Loop(); }) {}
        ~Worker()
        {
            // Quitting is itself a task, so m_Quit is written on the worker under the mutex. Loop
            // sees it right after that task and returns, which lets join finish.
            Run([this] { m_Quit = true; });
            m_Thread.join();
        }

        // Runs the function on the worker and returns its result once it is done. Post blocks
        // until then, so the function may capture the caller's locals by reference. A result type
        // must be default constructible and assignable.
        template <class Function>
        auto Run(Function function) -> decltype(function())
        {
            using Result = decltype(function());
            if constexpr (std::is_void_v<Result>)
            {
                Post(function);
            }
            else
            {
                Result result{};
                Post([&] { result = function(); });
                return result;
            }
        }

    private:
        void Post(std::function<void()> task)
        {
            // The same condition variable signals both directions, "task ready" and "task done",
            // hence notify_all and a predicate on either wait. The wait releases the mutex, which
            // is what allows Loop to pick the task up.
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Task = std::move(task);
            m_HasTask = true;
            m_Changed.notify_all();
            m_Changed.wait(lock, [this] { return !m_HasTask; });
        }

        void Loop()
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            while (!m_Quit)
            {
                m_Changed.wait(lock, [this] { return m_HasTask; });
                // The task runs with the mutex held, so it must not call Run on its own worker.
                // Clearing m_HasTask only afterwards is what keeps Post waiting until the task has
                // finished.
                m_Task();
                m_HasTask = false;
                m_Changed.notify_all();
            }
        }

        std::mutex m_Mutex;
        std::condition_variable m_Changed;
        std::function<void()> m_Task;
        bool m_HasTask = false;
        bool m_Quit = false;
        std::thread m_Thread;
    };

    // Takes one attachment in the counted table for the calling thread; it must be matched by one
    // DetachCurrentThreadFromScripting.
    ScriptingThreadPtr CountedAttach()
    {
        return AttachCurrentThreadToScripting(GetScriptingDomain());
    }

    bool CanAllocate()
    {
        return NewScriptingObject(Node::s_ScriptingClass) != nullptr;
    }

    // Written by CountRegistration and reset by the test that installs it, so a repeated run
    // starts from zero.
    int s_RegistrationCalls = 0;
    bool s_RegistrationSawRunningRuntime = false;
    void CountRegistration()
    {
        ++s_RegistrationCalls;
        // Recorded during the callback, because by the time initialization returns the answer
        // would be true either way.
        s_RegistrationSawRunningRuntime = IsScriptingRuntimeInitialized();
    }
}

TEST(ManagedThreads, UnattachedThreadIsRefusedManagedAllocation)
{
    // Captures the refusal messages that the next calls write to the console, so that their text
    // can be checked.
    ConsoleCapture console;
    Worker worker;
    EXPECT_EQ(worker.Run([] { return GetCurrentScriptingThread(); }), nullptr);
    EXPECT_EQ(worker.Run([] { return NewScriptingObject(Node::s_ScriptingClass); }), nullptr);
    EXPECT_EQ(worker.Run([] { return NewScriptingString("text"); }), nullptr);
    EXPECT_EQ(worker.Run([] { return NewScriptingArray(GetScriptingCorlibClasses().m_Int32, 4, 8); }), nullptr);
    std::string text = console.Text();
    // The message must name the full object size, which is sizeof(Node) for the second call.
    EXPECT_NE(text.find("managed allocation of " + std::to_string(sizeof(Node)) + " bytes refused"), std::string::npos)
        << text;
    EXPECT_NE(text.find("is not attached to the scripting runtime"), std::string::npos) << text;

    // Once attached, the same thread allocates.
    ScriptingThreadPtr thread = worker.Run([] { return AttachScriptingThread(GetScriptingDomain()); });
    EXPECT_TRUE(worker.Run(CanAllocate));
    worker.Run([thread] { DetachScriptingThread(thread); });
    EXPECT_FALSE(worker.Run(CanAllocate));
}

TEST(ManagedThreads, AttachGivesOneThreadObjectUntilDetached)
{
    Worker worker;
    ScriptingThreadPtr first = worker.Run([] { return AttachScriptingThread(GetScriptingDomain()); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(first), GetScriptingCorlibClasses().m_Thread);
    // Plain attaching does not count: a second attach returns the same object, and the single
    // detach below still ends it.
    EXPECT_EQ(worker.Run([] { return AttachScriptingThread(GetScriptingDomain()); }), first);
    EXPECT_EQ(worker.Run([] { return GetCurrentScriptingThread(); }), first);
    EXPECT_NE(GetCurrentScriptingThread(), first);

    // Only the thread itself can detach its thread object.
    ConsoleCapture console;
    // Called here on the test's thread for the worker's object. It must report the misuse and
    // leave the worker attached, as the next check shows.
    DetachScriptingThread(first);
    EXPECT_NE(console.Text().find("must be called on the thread it detaches"), std::string::npos);
    EXPECT_EQ(worker.Run([] { return GetCurrentScriptingThread(); }), first);

    worker.Run([first] { DetachScriptingThread(first); });
    EXPECT_EQ(worker.Run([] { return GetCurrentScriptingThread(); }), nullptr);
}

TEST(ManagedThreads, CountedTableHoldsFourThreads)
{
    // One worker more than the table has slots, so the last one meets a full table.
    Worker workers[5];
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(workers[i].Run(CountedAttach), nullptr) << i;
    EXPECT_EQ(workers[4].Run(CountedAttach), nullptr);
    {
        // Keeps the expected refusal message inside this capture.
        ConsoleCapture console;
        EXPECT_FALSE(workers[4].Run(CanAllocate));
    }

    // A holder that attaches twice frees its slot only on the second detach.
    EXPECT_NE(workers[1].Run(CountedAttach), nullptr);
    // Worker 1 now holds two attachments. The first detach leaves one, so its slot stays taken and
    // worker 4 is refused again; the second frees the slot for it.
    EXPECT_TRUE(workers[1].Run(DetachCurrentThreadFromScripting));
    EXPECT_EQ(workers[4].Run(CountedAttach), nullptr);
    EXPECT_TRUE(workers[1].Run(DetachCurrentThreadFromScripting));
    EXPECT_EQ(workers[1].Run([] { return GetCurrentScriptingThread(); }), nullptr);

    ScriptingThreadPtr fifth = workers[4].Run(CountedAttach);
    EXPECT_NE(fifth, nullptr);
    EXPECT_EQ(workers[4].Run([] { return GetCurrentScriptingThread(); }), fifth);
    EXPECT_TRUE(workers[4].Run(CanAllocate));

    // Worker 1 is left out because it has already given up both attachments. The loop after this
    // proves that no worker still holds a slot, which would otherwise reduce the room for later
    // tests.
    for (int i : {0, 2, 3, 4})
        EXPECT_TRUE(workers[i].Run(DetachCurrentThreadFromScripting)) << i;
    for (Worker& worker : workers)
        EXPECT_FALSE(worker.Run(DetachCurrentThreadFromScripting));
}

TEST(ManagedThreads, SameThreadAttachingTwiceStaysAttachedUntilSecondDetach)
{
    Worker worker;
    ScriptingThreadPtr first = worker.Run(CountedAttach);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(worker.Run(CountedAttach), first);
    EXPECT_TRUE(worker.Run(DetachCurrentThreadFromScripting));
    // With two attaches and one detach, one attachment remains, so the thread keeps the same
    // thread object and can still allocate.
    EXPECT_EQ(worker.Run([] { return GetCurrentScriptingThread(); }), first);
    EXPECT_TRUE(worker.Run(CanAllocate));
    EXPECT_TRUE(worker.Run(DetachCurrentThreadFromScripting));
    EXPECT_EQ(worker.Run([] { return GetCurrentScriptingThread(); }), nullptr);
    // A thread without a slot changes nothing.
    EXPECT_FALSE(worker.Run(DetachCurrentThreadFromScripting));
}

TEST(ManagedThreads, RepeatedAttachUsesTheCallersSlotEvenWhenAnEarlierSlotIsFree)
{
    // Guards the lookup order in the table. If an attach took the first free slot before looking
    // for the caller's own, b would end up with two slots of one attachment each instead of one
    // slot counted twice.
    Worker a, b;
    ASSERT_NE(a.Run(CountedAttach), nullptr);
    ScriptingThreadPtr thread = b.Run(CountedAttach);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(a.Run(DetachCurrentThreadFromScripting));
    // b attaches again while the first slot is free, then detaches once: it
    // still holds one attachment.
    EXPECT_EQ(b.Run(CountedAttach), thread);
    EXPECT_TRUE(b.Run(DetachCurrentThreadFromScripting));
    EXPECT_EQ(b.Run([] { return GetCurrentScriptingThread(); }), thread);
    EXPECT_TRUE(b.Run(DetachCurrentThreadFromScripting));
    EXPECT_EQ(b.Run([] { return GetCurrentScriptingThread(); }), nullptr);
}

TEST(ManagedThreads, StartsOnlyOnTheMainThreadAfterRegisteringInternalCalls)
{
    // Shuts down the runtime that the other tests use, so this test has to start it again before
    // it ends.
    CleanupScriptingRuntime();
    EXPECT_FALSE(IsScriptingRuntimeInitialized());
    EXPECT_EQ(GetCurrentScriptingThread(), nullptr);

    ConsoleCapture console;
    Worker worker;
    // The arguments do not matter here, since the call is refused for its thread.
    EXPECT_FALSE(worker.Run([] { return InitializeScriptingRuntime("a", "b", 0, nullptr); }));
    EXPECT_NE(console.Text().find("must be initialized on the main thread"), std::string::npos);

    s_RegistrationCalls = 0;
    s_RegistrationSawRunningRuntime = false;
    SetScriptingInternalCallRegistration(&CountRegistration);
    static const char* const kArgs[] = {"ManagedRuntimeTests"};
    EXPECT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
    // Removes the callback so that a later start does not change the counters.
    SetScriptingInternalCallRegistration(nullptr);
    EXPECT_EQ(s_RegistrationCalls, 1);
    EXPECT_FALSE(s_RegistrationSawRunningRuntime);
    EXPECT_NE(GetCurrentScriptingThread(), nullptr);
    EXPECT_TRUE(CanAllocate());
    // A second start changes nothing.
    EXPECT_TRUE(InitializeScriptingRuntime("x", "y", 0, nullptr));
    EXPECT_STREQ(GetScriptingDataFolder(), "Data/Managed");
}
