// Many threads on the shared allocators at once: eight threads allocate,
// reallocate and free across labels while another thread asks for ownership
// and sizes of blocks whose state it knows. Every answer must be exact, and
// the statistics must be back where they started once everything is freed.
// Nothing here is timed; the runs are long enough for the threads to meet.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kWorkers = 8;
constexpr int kStepsPerWorker = 20000;
constexpr std::size_t kMaxLivePerWorker = 64;

// The labels the workers use, each served by its own allocator (job
// temporary memory included). ALLOC_PROFILER is left to the checker alone.
constexpr std::array<MemoryLabel, 5> kWorkerLabels = {kMemDefault, kMemNewDelete, kMemBaseObject, kMemTexture,
                                                      kMemTempJobAlloc};
constexpr MemoryLabel kCheckerLabel = kMemProfiler;

struct Block
{
    unsigned char* ptr = nullptr;
    std::size_t size = 0;
    MemoryLabel label = 0;
    unsigned char seed = 0;
};

void Fill(const Block& block)
{
    for (std::size_t i = 0; i < block.size; ++i)
        block.ptr[i] = static_cast<unsigned char>(block.seed + i);
}

bool Intact(const Block& block, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (block.ptr[i] != static_cast<unsigned char>(block.seed + i))
            return false;
    return true;
}

BaseAllocator* AllocatorOf(MemoryLabel label)
{
    return GetMemoryManager()->GetAllocator(label);
}

struct Statistics
{
    std::uint64_t used, reserved, overhead;
    int count;
    bool operator==(const Statistics&) const = default;
};

std::map<BaseAllocator*, Statistics> TakeStatistics()
{
    std::map<BaseAllocator*, Statistics> all;
    for (MemoryLabel label : kWorkerLabels)
    {
        BaseAllocator* allocator = AllocatorOf(label);
        all[allocator] = {allocator->GetUsedBytes(), allocator->GetReservedBytes(), allocator->GetOverheadBytes(),
                          allocator->GetAllocationCount()};
    }
    BaseAllocator* checker = AllocatorOf(kCheckerLabel);
    all[checker] = {checker->GetUsedBytes(), checker->GetReservedBytes(), checker->GetOverheadBytes(),
                    checker->GetAllocationCount()};
    return all;
}

// A worker lends one live block at a time through its slot; while the
// checker holds it, the worker cannot free it.
struct alignas(64) LendingSlot
{
    std::atomic<Block*> lent{nullptr};
};
} // namespace

TEST(MemoryStress, EightThreadsAcrossLabelsKeepOwnershipExactAndStatisticsBalanced)
{
    const std::map<BaseAllocator*, Statistics> start = TakeStatistics();

    std::array<LendingSlot, kWorkers> slots;
    std::atomic<int> workersRunning{kWorkers};
    std::atomic<int> corrupted{0};
    std::atomic<int> wrongAnswers{0};
    std::atomic<int> checks{0};

    std::vector<std::thread> workers;
    for (int t = 0; t < kWorkers; ++t)
    {
        workers.emplace_back([&, t] {
            std::mt19937 random(unsigned(t) * 7919u + 1u);
            std::vector<Block> live;
            // Blocks handed to the checker come back through the slot or are
            // freed by the checker; the worker keeps its own copy of what it lent.
            auto freeBlock = [&](Block& block) {
                if (!Intact(block, block.size))
                    ++corrupted;
                LabelledFree(block.ptr, block.label);
            };
            for (int step = 0; step < kStepsPerWorker; ++step)
            {
                const unsigned action = random() % 10;
                if (live.size() < kMaxLivePerWorker && (action < 5 || live.empty()))
                {
                    Block block;
                    block.size = 1 + random() % 2048;
                    block.label = kWorkerLabels[random() % kWorkerLabels.size()];
                    block.seed = static_cast<unsigned char>(random());
                    block.ptr = static_cast<unsigned char*>(LabelledAlloc(block.size, 16, block.label, 0, "", 0));
                    if (block.ptr == nullptr)
                    {
                        ++corrupted;
                        continue;
                    }
                    Fill(block);
                    live.push_back(block);
                }
                else if (action < 7)
                {
                    Block& block = live[random() % live.size()];
                    const std::size_t newSize = 1 + random() % 4096;
                    auto* moved = static_cast<unsigned char*>(LabelledRealloc(block.ptr, newSize, 16, block.label, 0, "", 0));
                    if (moved == nullptr)
                    {
                        ++corrupted;
                        continue;
                    }
                    block.ptr = moved;
                    if (!Intact(block, std::min(block.size, newSize)))
                        ++corrupted;
                    block.size = newSize;
                    Fill(block);
                }
                else if (action < 9)
                {
                    const std::size_t index = random() % live.size();
                    freeBlock(live[index]);
                    live[index] = live.back();
                    live.pop_back();
                }
                else if (slots[std::size_t(t)].lent.load() == nullptr)
                {
                    // Lend one block: it leaves this worker's list; the
                    // checker frees it.
                    const std::size_t index = random() % live.size();
                    slots[std::size_t(t)].lent.store(new Block(live[index]));
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            for (Block& block : live)
                freeBlock(block);
            --workersRunning;
        });
    }

    std::thread checker([&] {
        std::mt19937 random(4242);
        auto askLent = [&](int worker) {
            Block* lent = slots[std::size_t(worker)].lent.exchange(nullptr);
            if (lent == nullptr)
                return;
            BaseAllocator* owner = AllocatorOf(lent->label);
            // The block is live and no one else may free it now.
            if (!owner->Contains(lent->ptr))
                ++wrongAnswers;
            // The system heap may round a size up, and a job-temporary block
            // keeps its size when it shrinks in place.
            const bool atLeast = lent->label == kMemNewDelete || lent->label == kMemTempJobAlloc;
            if (atLeast ? owner->GetPtrSize(lent->ptr) < lent->size : owner->GetPtrSize(lent->ptr) != lent->size)
                ++wrongAnswers;
            // A block of the general heap owns only its start.
            if (lent->label != kMemTempJobAlloc && lent->size > 16 && owner->Contains(lent->ptr + 16))
                ++wrongAnswers;
            if (!Intact(*lent, lent->size))
                ++corrupted;
            LabelledFree(lent->ptr, lent->label);
            delete lent;
            ++checks;
        };
        while (workersRunning.load() > 0)
        {
            for (int worker = 0; worker < kWorkers; ++worker)
                askLent(worker);
            // A freed block of the checker's own allocator: whatever the
            // system heap does with its address next, this allocator never
            // hands it out again without the checker asking.
            BaseAllocator* own = AllocatorOf(kCheckerLabel);
            const std::size_t size = 1 + random() % 512;
            void* mine = LabelledAlloc(size, 16, kCheckerLabel, 0, "", 0);
            if (!own->Contains(mine) || own->GetPtrSize(mine) != size)
                ++wrongAnswers;
            LabelledFree(mine, kCheckerLabel);
            if (own->Contains(mine))
                ++wrongAnswers;
            ++checks;
        }
        for (int worker = 0; worker < kWorkers; ++worker)
            askLent(worker);
    });

    for (std::thread& worker : workers)
        worker.join();
    checker.join();

    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_GT(checks.load(), 0);
    const std::map<BaseAllocator*, Statistics> end = TakeStatistics();
    for (const auto& [allocator, before] : start)
    {
        const Statistics& after = end.at(allocator);
        EXPECT_EQ(after.used, before.used) << allocator->GetName();
        // Job-temporary blocks, once taken, stay for later frames.
        if (allocator != AllocatorOf(kMemTempJobAlloc))
        {
            EXPECT_EQ(after.reserved, before.reserved) << allocator->GetName();
        }
        EXPECT_EQ(after.overhead, before.overhead) << allocator->GetName();
        EXPECT_EQ(after.count, before.count) << allocator->GetName();
    }
}
