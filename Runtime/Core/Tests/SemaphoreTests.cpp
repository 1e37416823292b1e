#include "Runtime/Core/Threads/Semaphore.h"

#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

TEST(Semaphore, SignalsCountAndRecreateDropsThem)
{
    Semaphore semaphore;
    EXPECT_TRUE(semaphore.IsCreated());
    EXPECT_FALSE(semaphore.TryWaitForSignal());

    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal();
    EXPECT_TRUE(semaphore.TryWaitForSignal());
    EXPECT_FALSE(semaphore.TryWaitForSignal());

    // Two pending signals, then Recreate: nothing left to take.
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Recreate();
    EXPECT_FALSE(semaphore.TryWaitForSignal());
    semaphore.Signal();
    EXPECT_TRUE(semaphore.TryWaitForSignal());

    semaphore.Destroy();
    EXPECT_FALSE(semaphore.IsCreated());
    semaphore.Create();
    EXPECT_TRUE(semaphore.IsCreated());
    EXPECT_FALSE(semaphore.TryWaitForSignal());
}

TEST(Semaphore, PingPongAcrossThreads)
{
    // Each side waits for the other before it moves: a lost or extra signal
    // either hangs the test or breaks the strict alternation checked below.
    constexpr int kRounds = 2000;
    struct Shared
    {
        Semaphore ping;
        Semaphore pong;
        int value = 0;
        bool inOrder = true;
    } shared;

    Thread thread;
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void* {
            Shared* s = static_cast<Shared*>(userData);
            for (int i = 0; i < kRounds; ++i)
            {
                s->ping.WaitForSignal();
                if (s->value != 2 * i + 1)
                    s->inOrder = false;
                ++s->value;
                s->pong.Signal();
            }
            return nullptr;
        },
        &shared));

    for (int i = 0; i < kRounds; ++i)
    {
        if (shared.value != 2 * i)
            shared.inOrder = false;
        ++shared.value;
        shared.ping.Signal();
        shared.pong.WaitForSignal();
    }
    thread.WaitForExit();
    EXPECT_TRUE(shared.inOrder);
    EXPECT_EQ(shared.value, 2 * kRounds);
}
