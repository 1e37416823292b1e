// The temporary allocators on their own: the per-thread bump stack, the
// lock-free job-temporary linear allocator and the page allocator.

#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
// The marker is the 28-bit field in bits 32 to 59 of a tag. The mask drops the four bits above it,
// which hold the frame index, so a live tag compares equal whichever frame it was allocated in.
std::uint64_t TagMarker(std::uint64_t tag)
{
    return (tag >> 32) & 0x0FFFFFFF;
}

constexpr const char* kInvalidPointer = "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";
constexpr const char* kLeak = "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance";
}

TEST(StackAllocator, SpaceFreedOutOfOrderReturnsWhenEverythingAboveIsFreed)
{
    // The block is far larger than the test needs, so the addresses compared below come from one
    // block and their order shows where the top stands.
    StackAllocator stack(4096, kMemDefault, "test stack");
    char* first = static_cast<char*>(stack.Allocate(100, 16));
    char* second = static_cast<char*>(stack.Allocate(100, 16));
    ASSERT_TRUE(stack.InBlock(first));
    ASSERT_TRUE(stack.InBlock(second));
    EXPECT_GT(second, first);
    EXPECT_EQ(stack.GetUsedBytes(), 200u);
    // Bookkeeping is counted apart from the requested bytes: 16 bytes for each of the two
    // allocations, so 32 here beside the 200 used.
    EXPECT_EQ(stack.GetOverheadBytes(), 32u);
    EXPECT_EQ(stack.GetAllocationCount(), 2);

    // The first is freed, but the top stays behind the second.
    stack.Deallocate(first);
    // The used figure follows live bytes and not the position of the top: 200 - 100 = 100,
    // although the hole below the second allocation can't be handed out yet.
    EXPECT_EQ(stack.GetUsedBytes(), 100u);
    char* third = static_cast<char*>(stack.Allocate(16, 16));
    EXPECT_GT(third, second);
    stack.Deallocate(third);

    // With the second gone both are gone: the block starts over.
    stack.Deallocate(second);
    EXPECT_EQ(stack.GetAllocationCount(), 0);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_FALSE(stack.Contains(first)); // nothing is live in the block
    // Getting the very first address back proves that the top went down past both allocations, not
    // just past the one freed last.
    EXPECT_EQ(stack.Allocate(100, 16), first);
}

TEST(StackAllocator, PeakIsTheHighestUsedFigureHoweverItFalls)
{
    StackAllocator stack(4096, kMemDefault, "test stack");
    // The only allocation, freed: the stack empties at once.
    stack.Deallocate(stack.Allocate(300, 16));
    // The peak must be taken before the free clears the figures, even when the stack empties with
    // no other call in between.
    EXPECT_EQ(stack.GetPeakUsedBytes(), 300u);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);

    // A high left by shrinking in place and by freeing out of order.
    char* a = static_cast<char*>(stack.Allocate(200, 16));
    char* b = static_cast<char*>(stack.Allocate(150, 16));
    // Shrinking keeps the address and lowers the used figure at once: 200 + 150 = 350 falls to 200
    // + 10 = 210, and freeing a then leaves 10. The peak has to remember the 350 from before the
    // shrink.
    EXPECT_EQ(stack.Reallocate(b, 10, 16), b);
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetPeakUsedBytes(), 350u);
    EXPECT_EQ(stack.GetUsedBytes(), 10u);

    // A high still held when read.
    char* c = static_cast<char*>(stack.Allocate(500, 16));
    // The 10 bytes still held by b count as well: 10 + 500 = 510, which replaces the earlier 350.
    EXPECT_EQ(stack.GetPeakUsedBytes(), 510u);
    stack.Deallocate(c);
    stack.Deallocate(b);
    EXPECT_EQ(stack.GetPeakUsedBytes(), 510u);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    // With nothing held, the bookkeeping bytes go back to zero too, including those of the
    // allocation that was freed out of order.
    EXPECT_EQ(stack.GetOverheadBytes(), 0u);
}

TEST(StackAllocator, OnlyTheLastAllocationGrowsInPlace)
{
    StackAllocator stack(4096, kMemDefault, "test stack");
    char* a = static_cast<char*>(stack.Allocate(64, 16));
    char* b = static_cast<char*>(stack.Allocate(64, 16));
    // Different fill bytes let the counts below tell whether a move carried the right allocation's
    // contents.
    std::memset(a, 'a', 64);
    std::memset(b, 'b', 64);

    EXPECT_EQ(stack.Reallocate(b, 1000, 16), b);
    EXPECT_EQ(stack.GetPtrSize(b), 1000u);
    // 64 bytes of a plus the grown 1000 of b. The old 64 of b must not be counted a second time.
    EXPECT_EQ(stack.GetUsedBytes(), 1064u);
    // Shrinking works anywhere; growing anything but the last moves it.
    EXPECT_EQ(stack.Reallocate(a, 32, 16), a);
    // Now a is below b, so growing it means a new allocation above b, a copy and a free of the old
    // place. Only 32 bytes are checked afterwards, because a was shrunk to 32 before it moved.
    char* movedA = static_cast<char*>(stack.Reallocate(a, 200, 16));
    EXPECT_NE(movedA, a);
    EXPECT_GT(movedA, b);
    EXPECT_EQ(std::count(movedA, movedA + 32, 'a'), 32);
    // More than the block holds: the last allocation moves to the overflow
    // allocator, bytes included.
    char* overflowed = static_cast<char*>(stack.Reallocate(movedA, 8000, 16));
    ASSERT_NE(overflowed, nullptr);
    EXPECT_FALSE(stack.InBlock(overflowed));
    EXPECT_EQ(std::count(overflowed, overflowed + 32, 'a'), 32);
    EXPECT_EQ(stack.GetOverflowBytes(), 8000u);
    // The size lookup has to work for pointers outside the block as well, since callers hold both
    // kinds without knowing which is which.
    EXPECT_EQ(stack.GetPtrSize(overflowed), 8000u);
    stack.Deallocate(overflowed);
    stack.Deallocate(b);
    EXPECT_EQ(stack.GetOverflowBytes(), 0u);
    // Neither a nor movedA is freed by hand: each Reallocate that moved them already released the
    // old place. A count of zero confirms it.
    EXPECT_EQ(stack.GetAllocationCount(), 0);
}

TEST(StackAllocator, OverflowIsServedElsewhereAndGrowsTheBlockOnceNothingIsHeld)
{
    // This is the allocator behind the label given to the stack, fetched so the test can see from
    // outside that spilled memory really lives there.
    BaseAllocator* overflowAllocator = GetMemoryManager()->GetAllocator(kMemDefault);
    StackAllocator stack(1048576, kMemDefault, "test stack");
    // Leaves 64 bytes of the block, bookkeeping included, which is too little for the 100-byte
    // request that follows.
    void* fill = stack.Allocate(1048576 - 64, 16);
    ASSERT_TRUE(stack.InBlock(fill));

    // The stack is full: 100 bytes overflow.
    void* spill = stack.Allocate(100, 16);
    ASSERT_NE(spill, nullptr);
    EXPECT_FALSE(stack.InBlock(spill));
    EXPECT_TRUE(overflowAllocator->Contains(spill));
    // The stack answers for memory it placed elsewhere, so Contains is wider than InBlock: true
    // here where InBlock is false.
    EXPECT_TRUE(stack.Contains(spill));
    EXPECT_EQ(stack.GetOverflowBytes(), 100u);
    EXPECT_EQ(stack.GetPeakOverflowBytes(), 100u);

    // No growth while anything is held.
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSize(), 1048576u);
    stack.Deallocate(spill);
    EXPECT_FALSE(overflowAllocator->Contains(spill));
    // The spill is gone but fill still lies in the block, so this call must not grow it either.
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSize(), 1048576u);

    stack.Deallocate(fill);
    stack.FrameMaintenance(false);
    // Both allocations are freed by now, so the growth rests on the overflow remembered from
    // earlier. Holding fill and the 100 spilled bytes takes more than 1048576, and the next step
    // up is 2097152.
    EXPECT_EQ(stack.GetBlockSize(), 2097152u);
    EXPECT_EQ(stack.GetReservedBytes(), 2097152u);
    // The recorded overflow is cleared with the growth. Otherwise the next maintenance would see
    // the same need again and grow the block once more.
    EXPECT_EQ(stack.GetPeakOverflowBytes(), 0u);
    // Grown once: the next maintenance leaves it.
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSize(), 2097152u);
}

TEST(StackAllocator, GrowthFollowsPowersOfTwoThenWholeMegabytes)
{
    struct Case
    {
        std::size_t needed, grown;
    };
    // Up to one megabyte the size is the next power of two, so 10096 gives 16384 and an exact
    // 1048576 stays. Beyond that it is the next whole megabyte: 2097153 gives 3145728, three
    // megabytes, where doubling would give four.
    const Case cases[] = {
        {1, 1},
        {3, 4},
        {10096, 16384},
        {1048576, 1048576},
        {1048677, 2097152},
        {2097153, 3145728},
        {5000000, 5242880},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StackAllocator::GrownBlockSize(c.needed), c.grown) << c.needed;
}

TEST(ThreadsafeLinearAllocator, LargeRequestsGoStraightToTheOverflowLabel)
{
    BaseAllocator* jobTemp = GetMemoryManager()->GetAllocator(kMemTempJobAlloc);
    // The big request is made first and the small one after it, to show that a detour to overflow
    // doesn't send later small requests the same way.
    void* large = LabelledAlloc(262144, 16, kMemTempJobAlloc, 0, "", 0);
    void* small = LabelledAlloc(100, 16, kMemTempJobAlloc, 0, "", 0);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);

    std::uint64_t largeTag = ThreadsafeLinearAllocator::GetTag(large);
    std::uint64_t smallTag = ThreadsafeLinearAllocator::GetTag(small);
    EXPECT_NE(largeTag & ThreadsafeLinearAllocator::kOverflowBit, 0u);
    EXPECT_EQ(smallTag & ThreadsafeLinearAllocator::kOverflowBit, 0u);
    EXPECT_EQ(TagMarker(largeTag), ThreadsafeLinearAllocator::kLiveMarker);
    EXPECT_EQ(TagMarker(smallTag), ThreadsafeLinearAllocator::kLiveMarker);
    EXPECT_EQ(jobTemp->GetPtrSize(large), 262144u);
    EXPECT_TRUE(jobTemp->Contains(small));
    // Bits 9 to 31 of the tag hold how many bytes the returned pointer lies past the start of the
    // memory taken from the overflow label. That allocator knows only the start, so the distance
    // has to be subtracted before asking it.
    std::uint64_t distance = (largeTag >> 9) & 0x7FFFFF;
    EXPECT_TRUE(GetMemoryManager()->GetAllocator(kMemTempOverflow)->Contains(static_cast<char*>(large) - distance));

    LabelledFree(large, kMemTempJobAlloc);
    LabelledFree(small, kMemTempJobAlloc);
    // The job-temporary allocator is shared by the whole process, so this zero also relies on no
    // other test leaving an overflow allocation behind.
    EXPECT_EQ(static_cast<ThreadsafeLinearAllocator*>(jobTemp)->GetOverflowCount(), 0);
}

TEST(ThreadsafeLinearAllocator, BusyBlocksSendRequestsToOverflowUntilOneEmpties)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "test linear");
    // Three 1000-byte requests fill a block (each takes 1000 + 16 + 15 bytes).
    std::vector<std::vector<void*>> byBlock(4);
    for (int i = 0; i < 12; ++i)
    {
        void* p = allocator.Allocate(1000, 16);
        std::uint64_t tag = ThreadsafeLinearAllocator::GetTag(p);
        ASSERT_EQ(tag & ThreadsafeLinearAllocator::kOverflowBit, 0u) << i;
        // The low eight bits of the tag are the index of the block that served the request, which
        // lets the test sort pointers without knowing any block's address.
        byBlock[tag & 0xFF].push_back(p);
    }
    EXPECT_EQ(allocator.GetBlockCount(), 4);
    for (const std::vector<void*>& block : byBlock)
        EXPECT_EQ(block.size(), 3u);
    EXPECT_EQ(allocator.GetReservedBytes(), 4u * 4096u);

    // Every block holds live allocations: overflow.
    void* spilled = allocator.Allocate(1000, 16);
    EXPECT_NE(ThreadsafeLinearAllocator::GetTag(spilled) & ThreadsafeLinearAllocator::kOverflowBit, 0u);
    // With every block busy there is no current one, and -1 stands for that.
    EXPECT_EQ(allocator.GetCurrentBlock(), -1);
    EXPECT_EQ(allocator.GetOverflowCount(), 1);

    // Block 1 empties and becomes current again.
    for (void* p : byBlock[1])
        allocator.Deallocate(p);
    // Read before the next Allocate: the free that empties the block is what makes it current, not
    // a later search.
    EXPECT_EQ(allocator.GetCurrentBlock(), 1);
    void* reused = allocator.Allocate(1000, 16);
    // The mask covers the eight index bits and the one above them, so equality with 1 means block
    // 1 and that extra bit clear.
    EXPECT_EQ(ThreadsafeLinearAllocator::GetTag(reused) & 0x1FF, 1u);
    // The same address as the block's first allocation: an emptied block fills from its start
    // again.
    EXPECT_EQ(reused, byBlock[1][0]);

    allocator.Deallocate(spilled);
    allocator.Deallocate(reused);
    for (int block : {0, 2, 3})
        for (void* p : byBlock[block])
            allocator.Deallocate(p);
    EXPECT_EQ(allocator.GetOverflowCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

TEST(ThreadsafeLinearAllocator, DoubleAndForeignFreesAreRejected)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "test linear");
    void* p = allocator.Allocate(64, 16);
    // A second live allocation, so that freeing p doesn't empty the block and the rejected calls
    // have something they could damage.
    void* keep = allocator.Allocate(64, 16);
    void* foreign = LabelledAlloc(64, 16, kMemDefault, 0, "", 0);
    ScopedLogCapture log;
    allocator.Deallocate(p);
    // Freeing leaves the tag in place and only changes its marker from live to freed. A second
    // free of p can be told from the first by that.
    EXPECT_EQ(TagMarker(ThreadsafeLinearAllocator::GetTag(p)), ThreadsafeLinearAllocator::kFreedMarker);
    EXPECT_TRUE(log.GetMessages().empty());
    allocator.Deallocate(p);
    // Exactly one message: the first free logged nothing and the second was refused.
    EXPECT_EQ(log.GetMessages(), std::vector<std::string>{kInvalidPointer});
    allocator.Deallocate(foreign);
    EXPECT_EQ(log.GetMessages().size(), 2u);
    // Nothing was freed by the rejected calls.
    EXPECT_TRUE(GetMemoryManager()->GetAllocator(kMemDefault)->Contains(foreign));
    EXPECT_EQ(TagMarker(ThreadsafeLinearAllocator::GetTag(keep)), ThreadsafeLinearAllocator::kLiveMarker);
    // The foreign pointer is still owned by its own label, so it has to be released there.
    LabelledFree(foreign, kMemDefault);
    allocator.Deallocate(keep);
}

TEST(ThreadsafeLinearAllocator, ReallocationKeepsFittingBlocksAndMovesOthers)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "test linear");
    char* p = static_cast<char*>(allocator.Allocate(200, 16));
    std::memset(p, 9, 200);
    EXPECT_EQ(allocator.Reallocate(p, 50, 16), p);
    // As the size stays at 200 after the shrink to 50, the next move copies all 200 bytes, which
    // the count of nines below relies on.
    EXPECT_EQ(allocator.GetPtrSize(p), 200u); // the stored size is kept
    char* moved = static_cast<char*>(allocator.Reallocate(p, 3000, 16));
    ASSERT_NE(moved, p);
    EXPECT_EQ(std::count(moved, moved + 200, 9), 200);
    EXPECT_EQ(TagMarker(ThreadsafeLinearAllocator::GetTag(p)), ThreadsafeLinearAllocator::kFreedMarker);
    // By size 100 bytes fit in the 3000 already held, so here the stricter alignment decides. The
    // checks look only at the result and hold whether or not moved happened to lie on a 256-byte
    // boundary.
    char* aligned = static_cast<char*>(allocator.Reallocate(moved, 100, 256));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    EXPECT_EQ(std::count(aligned, aligned + 100, 9), 100);
    allocator.Deallocate(aligned);
}

TEST(ThreadsafeLinearAllocator, FrameCountersRotateAndShutdownReportsLeaks)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "test linear");
    void* a = allocator.Allocate(16, 16);
    void* b = allocator.Allocate(16, 16);
    EXPECT_EQ(allocator.GetFrameAllocationCount(0), 2);
    allocator.FrameMaintenance(false);
    EXPECT_EQ(allocator.GetFrameIndex(), 1);
    void* c = allocator.Allocate(16, 16);
    // The top four bits of the tag name the frame the allocation was made in. That is how a later
    // free finds the right counter.
    EXPECT_EQ(ThreadsafeLinearAllocator::GetTag(c) >> 60, 1u);
    EXPECT_EQ(allocator.GetFrameAllocationCount(1), 1);
    allocator.Deallocate(a); // counted off its own frame
    // The free happens in frame 1, yet frame 0 drops from 2 to 1 and frame 1 keeps its own count.
    EXPECT_EQ(allocator.GetFrameAllocationCount(0), 1);
    allocator.FrameMaintenance(false); // clears frame 0, the one before frame 1
    EXPECT_EQ(allocator.GetFrameIndex(), 2);
    // Clearing doesn't wait for frees: b from frame 0 is still alive while its frame's counter
    // reads zero.
    EXPECT_EQ(allocator.GetFrameAllocationCount(0), 0);
    EXPECT_EQ(allocator.GetFrameAllocationCount(1), 1);
    allocator.FrameMaintenance(false);
    // There are three frame slots, so the index runs 0, 1, 2 and back to 0.
    EXPECT_EQ(allocator.GetFrameIndex(), 0);

    {
        ScopedLogCapture log;
        // Passing true asks for the leak check. Two allocations, b and c, are left, but the
        // message is logged once and not for each of them.
        allocator.FrameMaintenance(true);
        EXPECT_EQ(log.GetMessages(), std::vector<std::string>{kLeak});
    }
    // The leak report doesn't take the memory away: both can still be freed, and the second check
    // then finds nothing left.
    allocator.Deallocate(b);
    allocator.Deallocate(c);
    ScopedLogCapture log;
    allocator.FrameMaintenance(true);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST(ThreadsafeLinearAllocator, AHeldBlockStartsAgainOnceNothingInItIsAlive)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "test linear");
    void* a = allocator.Allocate(100, 16);
    void* b = allocator.Allocate(100, 16);
    // While one of them lives, the block goes on filling.
    allocator.Deallocate(b);
    void* c = allocator.Allocate(100, 16);
    // The space of b is not reused while a is alive, because the block only moves forward until it
    // is empty.
    EXPECT_GT(c, b);
    // Freed here and by another thread: the block starts again.
    std::thread([&] { allocator.Deallocate(a); }).join();
    allocator.Deallocate(c);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    void* d = allocator.Allocate(100, 16);
    EXPECT_EQ(d, a);
    // One request of 100 costs 100 + 16 + 15 = 131 bytes. Anything more would mean the earlier
    // allocations were still counted.
    EXPECT_EQ(allocator.GetUsedBytes(), 131u);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    allocator.Deallocate(d);
    ScopedLogCapture log;
    allocator.FrameMaintenance(true);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST(ThreadsafeLinearAllocator, ThreadsThatEndGiveTheirBlocksBack)
{
    // A thread fills a block of its own; once it ends, the block serves
    // others again, so a line of short-lived threads never runs out.
    ThreadsafeLinearAllocator allocator(4096, 2, "test linear");
    for (int i = 0; i < 10; ++i)
    {
        std::uint64_t tag = 0;
        // Each thread is joined before the next starts, so tag can be read without a lock and only
        // one thread at a time needs a block.
        std::thread([&] {
            void* p = allocator.Allocate(100, 16);
            tag = ThreadsafeLinearAllocator::GetTag(p);
            allocator.Deallocate(p);
        }).join();
        // With two blocks for ten threads, blocks that were not given back would push the third
        // thread into overflow.
        EXPECT_EQ(tag & ThreadsafeLinearAllocator::kOverflowBit, 0u) << i;
    }
    EXPECT_LE(allocator.GetBlockCount(), 2);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    ScopedLogCapture log;
    allocator.FrameMaintenance(true);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST(ThreadsafeLinearAllocator, ThreadsAllocatingAndFreeingEachOthersBlocksKeepThemIntact)
{
    // Small blocks, so that block switches, reuse and the overflow path all
    // happen under contention.
    ThreadsafeLinearAllocator allocator(16384, 8, "test linear");
    constexpr int kThreads = 8;
    constexpr int kSteps = 20000;
    std::mutex handoffLock;
    std::vector<std::pair<unsigned char*, std::size_t>> handoff;
    std::atomic<int> corrupted{0};
    std::atomic<int> overflowed{0};
    ScopedLogCapture log;

    // Each allocation is filled with one byte value, so the first byte serves as the expected
    // value for the middle and the last. A write from an overlapping allocation shows up as a
    // mismatch at one of these places.
    auto intact = [](unsigned char* p, std::size_t size) {
        unsigned char seed = p[0];
        return p[size / 2] == seed && p[size - 1] == seed;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Each thread gets its own fixed seed: the sequence of random numbers repeats between
            // runs, though the interleaving of threads does not.
            std::mt19937 random(unsigned(t * 17 + 3));
            std::vector<std::pair<unsigned char*, std::size_t>> live;
            for (int step = 0; step < kSteps; ++step)
            {
                // At 16 held allocations the thread always goes to the freeing branch, which
                // bounds the memory in use.
                if (live.size() < 16 && random() % 2 == 0)
                {
                    std::size_t size = 1 + random() % 3000;
                    int alignment = random() % 4 == 0 ? 64 : 16;
                    auto* p = static_cast<unsigned char*>(allocator.Allocate(size, alignment));
                    if (!p || reinterpret_cast<std::uintptr_t>(p) % std::uintptr_t(alignment) != 0)
                    {
                        ++corrupted;
                        continue;
                    }
                    if (ThreadsafeLinearAllocator::GetTag(p) & ThreadsafeLinearAllocator::kOverflowBit)
                        ++overflowed;
                    std::memset(p, int(random() % 250) + 1, size);
                    // Allocations made on every fifth step go to the shared list, where another
                    // thread may pick them up and free them.
                    if (step % 5 == 0)
                    {
                        std::lock_guard<std::mutex> lock(handoffLock);
                        handoff.emplace_back(p, size);
                    }
                    else
                    {
                        live.emplace_back(p, size);
                    }
                }
                else
                {
                    std::pair<unsigned char*, std::size_t> victim{nullptr, 0};
                    if (!live.empty())
                    {
                        std::size_t index = random() % live.size();
                        victim = live[index];
                        // The last entry fills the gap, so removal costs no shifting. The order of
                        // the list has no meaning here.
                        live[index] = live.back();
                        live.pop_back();
                    }
                    else
                    {
                        // The lock covers only taking the entry from the list. The check and the
                        // free run outside it, so frees from different threads can really overlap.
                        std::lock_guard<std::mutex> lock(handoffLock);
                        if (!handoff.empty())
                        {
                            victim = handoff.back();
                            handoff.pop_back();
                        }
                    }
                    if (!victim.first)
                        continue;
                    if (!intact(victim.first, victim.second))
                        ++corrupted;
                    allocator.Deallocate(victim.first);
                }
            }
            // What a thread still holds at the end is checked and freed by itself, so only the
            // shared list is left for the main thread.
            for (auto [p, size] : live)
            {
                if (!intact(p, size))
                    ++corrupted;
                allocator.Deallocate(p);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // All threads are joined, so the list is read without the lock.
    for (auto [p, size] : handoff)
    {
        if (!intact(p, size))
            ++corrupted;
        allocator.Deallocate(p);
    }

    EXPECT_EQ(corrupted.load(), 0);
    // Guards the test itself: without a single overflow, the path it is meant to stress would not
    // have run.
    EXPECT_GT(overflowed.load(), 0);
    EXPECT_EQ(allocator.GetOverflowCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetBlockCount(), 8);
    // An empty log means no free was rejected, so no tag was overwritten or freed twice.
    EXPECT_TRUE(log.GetMessages().empty());
    allocator.FrameMaintenance(true);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST(PageAllocator, PagesUpToTheLimitThenARefusal)
{
    BaseAllocator* owner = GetMemoryManager()->GetAllocator(kMemRenderer);
    // The label's allocator is shared with the rest of the process, so counts are compared with
    // this starting value and not with zero.
    const int before = owner->GetAllocationCount();
    {
        PageAllocator pages(kMemRenderer, "RenderNodeQueue");
        for (int i = 0; i < PageAllocator::kMaxPages; ++i)
        {
            void* page = pages.AllocatePage(16);
            ASSERT_NE(page, nullptr) << i;
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(page) % 128, 0u) << i;
        }
        // Each page is one allocation from the owner, even though only 16 bytes were asked for.
        EXPECT_EQ(owner->GetAllocationCount(), before + PageAllocator::kMaxPages);
        ScopedLogCapture log;
        // The refusal comes from the number of pages held. It returns null and logs once, with the
        // name given to the constructor in the message.
        EXPECT_EQ(pages.AllocatePage(16), nullptr);
        EXPECT_EQ(log.GetMessages(),
                  std::vector<std::string>{"RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"});

        pages.ReleaseAll();
        EXPECT_EQ(owner->GetAllocationCount(), before);
        EXPECT_EQ(pages.GetPageCount(), 0);
        // Releasing everything makes the allocator usable again. This page is left on purpose for
        // the destructor to release.
        EXPECT_NE(pages.AllocatePage(16), nullptr);
    }
    // The destructor releases what is left.
    EXPECT_EQ(owner->GetAllocationCount(), before);
}

TEST(PageBuffer, ReservationsFillAPageThenTakeAFreshOne)
{
    PageAllocator pages(kMemRenderer, "RenderNodeQueue");
    PageBuffer unbound;
    EXPECT_EQ(unbound.GetPage(), nullptr);
    // A buffer without a page allocator has nowhere to get memory, so it answers null instead of
    // failing.
    EXPECT_EQ(unbound.Reserve(8), nullptr);

    PageBuffer buffer(pages);
    char* first = buffer.GetPage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(buffer.GetCapacity(), kPageBufferMinPageSize);
    EXPECT_EQ(buffer.Reserve(30000), first);
    // 30000 + 2768 = 32768 fills the page to its last byte, so an exact fit must not move on to
    // another page.
    EXPECT_EQ(buffer.Reserve(2768), first + 30000);
    // One byte more than is left: a fresh page of the minimum size.
    char* second = static_cast<char*>(buffer.Reserve(1));
    EXPECT_NE(second, first);
    EXPECT_EQ(buffer.GetPage(), second);
    EXPECT_EQ(buffer.GetUsed(), 1u);
    // Larger than a page: a page of exactly that size.
    char* big = static_cast<char*>(buffer.Reserve(40000));
    EXPECT_EQ(buffer.GetCapacity(), 40000);
    EXPECT_EQ(buffer.GetPage(), big);
    // The pages left behind still belong to the allocator, so earlier reservations such as first
    // stay valid after the buffer has moved on.
    EXPECT_EQ(pages.GetPageCount(), 3);
}
