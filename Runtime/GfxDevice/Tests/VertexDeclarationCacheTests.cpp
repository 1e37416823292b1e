/*
 * Exercises the two-level lookup of VertexDeclarationCache: a new layout first lands in a pending
 * map guarded by the mutex, and a merge moves it to a map that is read without locking. A counting
 * subclass records each creation and destruction, so the tests can prove that a layout yields one
 * declaration even when threads race for it. They also check the byte order of the layout keys,
 * the lookup while another thread holds the mutex, and that clearing destroys pending and merged
 * declarations exactly once.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
class CountingCache : public VertexDeclarationCache
{
public:
    // Clearing has to happen in this destructor: once the base destructor runs, the override of
    // DestroyVertexDeclaration and the counters are gone.
    ~CountingCache() override { ClearDeclarations(); }

    std::atomic<int> created{0};
    std::map<VertexDeclaration*, int> destroyed;

    Mutex& GetMutex() { return m_Mutex; }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout&) override
    {
        ++created;
        return new VertexDeclaration();
    }

    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        // The pointer serves only as a key after the delete. A later allocation may reuse the
        // address, so counts are compared before new declarations are made.
        ++destroyed[declaration];
        delete declaration;
    }
};

// Different seeds below 256 give different layouts, because the offset byte alone differs: seed 5
// gives stream 1 and offset 17. From seed 244 the offset wraps to 0.
VertexChannelLayout MakeLayout(int seed)
{
    VertexChannelLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[3] = ChannelInfo{std::uint8_t(seed % 4), std::uint8_t(12 + seed), kVertexFormatFloat16, 2};
    return layout;
}

TEST(VertexDeclarationCache, OneDeclarationPerLayout)
{
    CountingCache cache;
    const VertexChannelLayout a = MakeLayout(1);
    VertexChannelLayout b = a;
    b.channels[7].dimension = 1;  // one byte of one channel

    VertexDeclaration* first = cache.GetVertexDeclaration(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.GetVertexDeclaration(a), first);
    VertexDeclaration* second = cache.GetVertexDeclaration(b);
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.created.load(), 2);

    // Layouts order as unsigned bytes.
    VertexChannelLayout low;
    VertexChannelLayout high;
    // 0x7F and 0x80 straddle the sign bit. A comparison through signed chars would see 127 and
    // -128 and reverse the order.
    low.channels[0].offset = 0x7F;
    high.channels[0].offset = 0x80;
    EXPECT_TRUE(VertexChannelLayoutLess()(low, high));
    EXPECT_FALSE(VertexChannelLayoutLess()(high, low));
}

TEST(VertexDeclarationCache, MergedLayoutsAreFoundWithoutTheMutex)
{
    CountingCache cache;
    const VertexChannelLayout layout = MakeLayout(2);
    VertexDeclaration* declaration = cache.GetVertexDeclaration(layout);
    // Pending until the merge, and still found.
    EXPECT_EQ(cache.GetVertexDeclaration(layout), declaration);
    cache.MergePendingDeclarations();

    // Another thread holds the mutex: a lookup that needed it would wait.
    std::mutex handOver;
    std::condition_variable changed;
    bool locked = false;
    bool release = false;
    std::thread holder([&] {
        cache.GetMutex().Lock();
        std::unique_lock<std::mutex> lock(handOver);
        locked = true;
        changed.notify_all();
        // Waiting gives up handOver but keeps the cache mutex locked, which is the state the
        // lookup below needs. The predicate covers a release that is set before the wait begins.
        changed.wait(lock, [&] { return release; });
        cache.GetMutex().Unlock();
    });
    {
        std::unique_lock<std::mutex> lock(handOver);
        changed.wait(lock, [&] { return locked; });
    }
    // A lookup that took the mutex would hang here rather than fail, since the holder lets go only
    // after release is set below.
    EXPECT_EQ(cache.GetVertexDeclaration(layout), declaration);
    {
        std::lock_guard<std::mutex> lock(handOver);
        release = true;
    }
    changed.notify_all();
    holder.join();
    EXPECT_EQ(cache.created.load(), 1);
}

TEST(VertexDeclarationCache, ManyThreadsOneDeclarationEach)
{
    constexpr int kThreads = 8;
    constexpr int kRequests = 1000;
    constexpr int kDistinct = 37;
    CountingCache cache;
    // Each thread writes only to its own inner vector, sized beforehand, so the results need no
    // lock.
    std::vector<std::vector<VertexDeclaration*>> seen(kThreads, std::vector<VertexDeclaration*>(kRequests));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            // 7 and 37 share no factor, so any 37 consecutive requests cover every seed. The
            // offset t makes threads start on different layouts: thread 0 asks for 0, 7, 14 and
            // thread 1 for 1, 8, 15.
            for (int i = 0; i < kRequests; ++i)
                seen[t][i] = cache.GetVertexDeclaration(MakeLayout((i * 7 + t) % kDistinct));
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    // Threads that miss the same layout together queue on the mutex, and the second look in the
    // pending map lets just the first of them create it.
    EXPECT_EQ(cache.created.load(), kDistinct);

    // Every thread got the same declaration for the same layout.
    std::map<int, VertexDeclaration*> bySeed;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRequests; ++i)
        {
            VertexDeclaration*& expected = bySeed[(i * 7 + t) % kDistinct];
            if (expected == nullptr)
                expected = seen[t][i];
            EXPECT_EQ(seen[t][i], expected);
        }

    // Merging changes the map that lookups read without a lock, so it must come after the joins.
    cache.MergePendingDeclarations();
    for (const auto& [seed, declaration] : bySeed)
        EXPECT_EQ(cache.GetVertexDeclaration(MakeLayout(seed)), declaration);
    // One more, left pending.
    VertexDeclaration* pending = cache.GetVertexDeclaration(MakeLayout(kDistinct));
    EXPECT_EQ(cache.created.load(), kDistinct + 1);

    // One declaration is still pending here; clearing merges first, so that one is destroyed along
    // with the others.
    cache.ClearDeclarations();
    EXPECT_EQ(cache.destroyed.size(), std::size_t(kDistinct + 1));
    for (const auto& [declaration, count] : cache.destroyed)
        EXPECT_EQ(count, 1);
    EXPECT_EQ(cache.destroyed.count(pending), 1u);

    // Cleared: a layout is made again, and the destructor destroys it once.
    cache.GetVertexDeclaration(MakeLayout(0));
    EXPECT_EQ(cache.created.load(), kDistinct + 2);
}
} // namespace
