// The heap allocators on their own: the default allocator's header and
// registry, the pooled TLSF heap, the system-heap pass-through and the
// page-guarding debug allocator.

#include "Runtime/Core/Memory/DebugAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/OrvanDefaultAllocator.inl"
#include "Runtime/Core/Memory/Tlsf.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ORVAN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVAN_ADDRESS_SANITIZER 1
#endif
#endif

namespace
{
// Hands out blocks from fixed memory at chosen addresses, so that header
// layout and registry nodes can be checked exactly. Reallocation copies the
// whole old block, as the system heap does; Free keeps the memory.
struct ArenaLowLevel
{
    static inline std::vector<char*> s_Queue; // next addresses to hand out
    static inline std::map<void*, std::size_t> s_Sizes;
    static inline bool s_Fail = false;

    static void* Malloc(std::size_t size)
    {
        if (s_Fail || s_Queue.empty())
            return nullptr;
        char* p = s_Queue.front();
        s_Queue.erase(s_Queue.begin());
        s_Sizes[p] = size;
        return p;
    }
    static void* Realloc(void* ptr, std::size_t size)
    {
        void* moved = Malloc(size);
        if (!moved)
            return nullptr;
        std::memcpy(moved, ptr, std::min(size, s_Sizes[ptr]));
        Free(ptr);
        return moved;
    }
    static void Free(void* ptr) { s_Sizes.erase(ptr); }
    static void* Calloc(std::size_t count, std::size_t size) { return LowLevelAllocator::Calloc(count, size); }
};

using ArenaDefaultAllocator = OrvanDefaultAllocator<ArenaLowLevel>;
using SystemDefaultAllocator = OrvanDefaultAllocator<LowLevelAllocator>;
using SystemDynamicHeap = DynamicHeapAllocator<LowLevelAllocator>;

// 64 KB of memory aligned to 64 KB, so every block in it shares one registry
// leaf per 8 KB and one path above.
struct Arena
{
    Arena() : memory(static_cast<char*>(std::aligned_alloc(65536, 65536))) { std::memset(memory, 0, 65536); }
    ~Arena()
    {
        std::free(memory);
        ArenaLowLevel::s_Queue.clear();
        ArenaLowLevel::s_Sizes.clear();
        ArenaLowLevel::s_Fail = false;
    }
    char* memory;
};

std::uint64_t HeaderWord(const void* ptr)
{
    std::uint64_t header;
    std::memcpy(&header, static_cast<const char*>(ptr) - 8, 8);
    return header;
}

constexpr std::int64_t kFullPathNodeBytes = PointerRegistry::kUpperNodeBytes * 2 + PointerRegistry::kMiddleNodeBytes + PointerRegistry::kLeafNodeBytes;
}

// Blocks the heap grows for lie in a mapping marked for big pages ("hg" in
// its flags); the heap grows by the pad that keeps those pages whole.
TEST(LowLevelAllocator, TheHeapAsksForBigPagesWhereItGrows)
{
#if !ORVAN_HEAP_BIG_PAGES
    GTEST_SKIP() << "the heap keeps the system's pages here";
#else
    std::vector<void*> blocks;
    for (int i = 0; i < 48; ++i)
        blocks.push_back(LowLevelAllocator::Malloc(std::size_t(1) << 20));
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(blocks.back());
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    bool found = false;
    std::string flags;
    for (std::string line; std::getline(maps, line);)
    {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-')
            inside = start <= last && last < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
        {
            flags = line;
            found = true;
            break;
        }
    }
    for (void* block : blocks)
        LowLevelAllocator::Free(block);
    ASSERT_TRUE(found) << "no mapping holds the block";
    EXPECT_NE((flags + " ").find(" hg "), std::string::npos) << flags;
#endif
}

TEST(OrvanDefaultAllocator, HeaderGapIsFilledAndMeasured)
{
    Arena arena;
    ArenaDefaultAllocator allocator("test");

    // start + 8 already on a 16-byte boundary: no gap, bit 0 clear.
    ArenaLowLevel::s_Queue = {arena.memory + 8};
    char* plain = static_cast<char*>(allocator.Allocate(100, 16));
    EXPECT_EQ(plain, arena.memory + 16);
    EXPECT_EQ(HeaderWord(plain), 200u);

    // Alignment 64 from a 64-aligned start: a 56-byte gap of 0xAA whose
    // length precedes the header, and bit 0 set.
    ArenaLowLevel::s_Queue = {arena.memory + 4096};
    char* aligned = static_cast<char*>(allocator.Allocate(100, 64));
    EXPECT_EQ(aligned, arena.memory + 4096 + 64);
    EXPECT_EQ(HeaderWord(aligned), 201u);
    std::uint32_t pad;
    std::memcpy(&pad, aligned - 12, 4);
    EXPECT_EQ(pad, 56u);
    EXPECT_EQ(std::count(arena.memory + 4096, arena.memory + 4096 + 52, char(0xAA)), 52);
    EXPECT_EQ(allocator.GetPtrSize(aligned), 100u);

    allocator.Deallocate(plain);
    allocator.Deallocate(aligned);
    EXPECT_TRUE(ArenaLowLevel::s_Sizes.empty());
}

TEST(OrvanDefaultAllocator, StatisticsAndExactOwnership)
{
    Arena arena;
    ArenaDefaultAllocator allocator("test");
    ArenaLowLevel::s_Queue = {arena.memory, arena.memory + 256};
    void* a = allocator.Allocate(100, 16);
    void* b = allocator.Allocate(100, 16);
    EXPECT_EQ(allocator.GetUsedBytes(), 200u);
    EXPECT_EQ(allocator.GetReservedBytes(), 246u);
    // Both blocks lie under one path of registry nodes.
    EXPECT_EQ(allocator.GetOverheadBytes(), std::uint64_t(46 + kFullPathNodeBytes));
    EXPECT_EQ(allocator.GetAllocationCount(), 2);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 200u);

    EXPECT_TRUE(allocator.Contains(a));
    EXPECT_TRUE(allocator.Contains(b));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(a) + 16)); // inside a live block
    EXPECT_FALSE(allocator.Contains(arena.memory + 8192));        // never returned
    int local = 0;
    EXPECT_FALSE(allocator.Contains(&local));
    // Addresses that share a live block's low bits but no heap hands out.
    for (int bit : {53, 60, 63})
        EXPECT_FALSE(allocator.Contains(reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(a) | (std::uintptr_t(1) << bit)))) << bit;

    EXPECT_TRUE(allocator.TryDeallocate(a));
    EXPECT_FALSE(allocator.Contains(a)); // freed
    EXPECT_FALSE(allocator.TryDeallocate(a));
    allocator.Deallocate(b);

    // The emptied registry nodes are given back too.
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    EXPECT_EQ(allocator.GetOverheadBytes(), 0u);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 200u);
}

// The memory manager's own entry points: the usual 16-byte request from a
// 16-aligned system block, from one aligned to 8 bytes only, into a region
// the registry has no marks for yet and into a part of it that has some; the
// free in its halves, also by a thread that has no counter slot yet. Each
// must leave what Allocate and Deallocate leave.
TEST(OrvanDefaultAllocator, ManagerPathsWriteBookAndRecordAsTheGeneralOnes)
{
    Arena arena;
    Arena elsewhere; // another 64 KB: marks not begun there yet
    ArenaDefaultAllocator allocator("test");
    char* const first = arena.memory + 16;        // 16-aligned, the registry still empty
    char* const second = arena.memory + 1024 + 8; // aligned to 8 only
    char* const third = arena.memory + 9 * 1024;  // beside the first: marks stand there
    char* const fourth = elsewhere.memory + 32;
    ArenaLowLevel::s_Queue = {first, second, third, fourth};
    char* gapped = static_cast<char*>(allocator.Allocate16Inline(100));
    char* plain = static_cast<char*>(allocator.Allocate16Inline(50));
    char* next = static_cast<char*>(allocator.Allocate16Inline(30));
    char* far = static_cast<char*>(allocator.Allocate16Inline(20));
    ASSERT_EQ(gapped, first + 16);
    EXPECT_EQ(HeaderWord(gapped), 201u);
    std::uint32_t pad;
    std::memcpy(&pad, gapped - 12, 4);
    EXPECT_EQ(pad, 8u);
    EXPECT_EQ(std::count(first, first + 4, char(0xAA)), 4);
    EXPECT_EQ(ArenaLowLevel::s_Sizes[first], 100u + 23u);
    ASSERT_EQ(plain, second + 8);
    EXPECT_EQ(HeaderWord(plain), 100u);
    ASSERT_EQ(next, third + 16);
    ASSERT_EQ(far, fourth + 16);
    for (char* ptr : {gapped, plain, next, far})
        EXPECT_TRUE(allocator.Contains(ptr));
    EXPECT_EQ(allocator.GetUsedBytes(), 200u);
    EXPECT_EQ(allocator.GetAllocationCount(), 4);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 200u);

    // The free's first half decides only for a recorded block.
    EXPECT_FALSE(allocator.ForgetFast(gapped + 16));
    EXPECT_FALSE(allocator.ForgetFast(gapped + 8));
    ASSERT_TRUE(allocator.ForgetFast(gapped));
    allocator.FreeForgotten(gapped);
    EXPECT_EQ(ArenaLowLevel::s_Sizes.count(first), 0u);
    EXPECT_FALSE(allocator.Contains(gapped));
    EXPECT_FALSE(allocator.ForgetFast(gapped));
    EXPECT_EQ(allocator.GetUsedBytes(), 100u);

    // A fresh thread has no slot of its own before its first booking.
    std::thread([&] {
        ASSERT_TRUE(allocator.ForgetFast(plain));
        allocator.FreeForgotten(plain);
    }).join();
    EXPECT_EQ(ArenaLowLevel::s_Sizes.count(second), 0u);
    allocator.Deallocate(next);
    EXPECT_TRUE(allocator.TryDeallocate(far));
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    EXPECT_EQ(allocator.GetOverheadBytes(), 0u);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 200u);
    EXPECT_TRUE(ArenaLowLevel::s_Sizes.empty());
}

// One thread books most changes against limits set when its counters last
// passed one; used and the peak must stay exact through every crossing, up
// and down, by the manager's paths and the general ones alike.
TEST(OrvanDefaultAllocator, UsedAndPeakStayExactAcrossTheBookingLimits)
{
    SystemDefaultAllocator allocator("test");
    std::mt19937 random(5);
    std::vector<std::pair<void*, std::size_t>> live;
    std::uint64_t used = 0;
    std::uint64_t peak = 0;
    for (int step = 0; step < 3000; ++step)
    {
        const bool allocate = live.empty() || (live.size() < 64 && random() % 2 == 0);
        const bool managerPath = random() % 2 == 0;
        if (allocate)
        {
            // Around the batch size, so that single changes cross it.
            const std::size_t size = 1 + random() % std::size_t(2 * SystemDefaultAllocator::kPeakBatch);
            void* ptr = managerPath ? allocator.Allocate16Inline(size) : allocator.Allocate(size, 16);
            ASSERT_NE(ptr, nullptr);
            live.emplace_back(ptr, size);
            used += size;
            peak = std::max(peak, used);
        }
        else
        {
            const std::size_t index = random() % live.size();
            auto [ptr, size] = live[index];
            live.erase(live.begin() + std::ptrdiff_t(index));
            if (managerPath && allocator.ForgetFast(ptr))
                allocator.FreeForgotten(ptr);
            else
                allocator.Deallocate(ptr);
            used -= size;
        }
        ASSERT_EQ(allocator.GetUsedBytes(), used) << step;
        // Read only below the peak: a read raises the peak to what is in use.
        if (!allocate)
        {
            ASSERT_EQ(allocator.GetPeakUsedBytes(), peak) << step;
        }
        ASSERT_EQ(allocator.GetAllocationCount(), int(live.size())) << step;
    }
    for (auto [ptr, size] : live)
        allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), peak);
}

TEST(OrvanDefaultAllocator, RegistryWithHundredsOfNodesStaysExact)
{
    // One block in each 8 KB of 2 MB: 256 leaves under 8 third-level nodes,
    // more nodes than one batch of node memory holds.
    constexpr std::size_t kSpan = 2 * 1024 * 1024;
    constexpr int kBlocks = int(kSpan / 8192);
    char* memory = static_cast<char*>(std::aligned_alloc(kSpan, kSpan));
    ASSERT_NE(memory, nullptr);
    {
        Arena arena; // resets the stand-in heap afterwards
        ArenaDefaultAllocator allocator("test");
        std::vector<void*> blocks;
        for (int round = 0; round < 2; ++round)
        {
            for (int i = 0; i < kBlocks; ++i)
                ArenaLowLevel::s_Queue.push_back(memory + std::size_t(i) * 8192 + 8);
            for (int i = 0; i < kBlocks; ++i)
                blocks.push_back(allocator.Allocate(16, 16));
            for (int i = 0; i < kBlocks; ++i)
            {
                ASSERT_EQ(blocks[i], memory + std::size_t(i) * 8192 + 16);
                ASSERT_TRUE(allocator.Contains(blocks[i])) << i;
                ASSERT_FALSE(allocator.Contains(static_cast<char*>(blocks[i]) + 16)) << i;
            }
            EXPECT_EQ(allocator.GetOverheadBytes(),
                      std::uint64_t(kBlocks * 23 + PointerRegistry::kUpperNodeBytes * 2 + 8 * PointerRegistry::kMiddleNodeBytes +
                                    kBlocks * PointerRegistry::kLeafNodeBytes));
            // Each block's answer is its own: freeing every other one leaves
            // its neighbours recorded. The second round finds the emptied
            // nodes again.
            for (int i = 0; i < kBlocks; i += 2)
                allocator.Deallocate(blocks[i]);
            for (int i = 0; i < kBlocks; ++i)
                ASSERT_EQ(allocator.Contains(blocks[i]), i % 2 == 1) << i;
            for (int i = 1; i < kBlocks; i += 2)
                allocator.Deallocate(blocks[i]);
            for (void* block : blocks)
                ASSERT_FALSE(allocator.Contains(block));
            EXPECT_EQ(allocator.GetOverheadBytes(), 0u);
            blocks.clear();
        }
    }
    std::free(memory);
}

TEST(OrvanDefaultAllocator, ReallocationMovesDataAcrossGapsAndKeepsItOnFailure)
{
    Arena arena;
    ArenaDefaultAllocator allocator("test");
    ArenaLowLevel::s_Queue = {arena.memory + 8};
    char* p = static_cast<char*>(allocator.Allocate(64, 16));
    for (int i = 0; i < 64; ++i)
        p[i] = char(i);

    // The new system block has a different gap: the data must follow it.
    ArenaLowLevel::s_Queue = {arena.memory + 8192};
    char* moved = static_cast<char*>(allocator.Reallocate(p, 200, 64));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(moved) % 64, 0u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], char(i)) << i;
    EXPECT_TRUE(allocator.Contains(moved));
    EXPECT_FALSE(allocator.Contains(p));
    EXPECT_EQ(allocator.GetUsedBytes(), 200u);

    // A failed reallocation leaves the block, its bytes and its booking.
    ArenaLowLevel::s_Fail = true;
    EXPECT_EQ(allocator.Reallocate(moved, 5000, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(moved));
    EXPECT_EQ(allocator.GetUsedBytes(), 200u);
    EXPECT_EQ(allocator.GetAllocationCount(), 1);
    EXPECT_EQ(moved[63], char(63));
    ArenaLowLevel::s_Fail = false;
    allocator.Deallocate(moved);
}

TEST(OrvanDefaultAllocator, BlocksBeyondTheRegionLimitWorkButAreNotRecorded)
{
    // One page in each of kMaxRegions + 1 distinct 4 GB regions.
    const int regions = SystemDefaultAllocator::kMaxRegions + 1;
    std::vector<char*> pages;
    for (int i = 0; i < regions; ++i)
    {
        void* hint = reinterpret_cast<void*>((std::uintptr_t(0x5000) + std::uintptr_t(i)) << 32);
        void* page = mmap(hint, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (page == MAP_FAILED || page != hint)
        {
            for (char* p : pages)
                munmap(p, 4096);
            GTEST_SKIP() << "address space for the regions is not available";
        }
        pages.push_back(static_cast<char*>(page));
    }

    {
        ArenaDefaultAllocator allocator("test");
        ArenaLowLevel::s_Queue = pages;
        ScopedLogCapture log;
        std::vector<void*> blocks;
        for (int i = 0; i < regions; ++i)
            blocks.push_back(allocator.Allocate(32, 16));
        EXPECT_EQ(log.GetMessages(), std::vector<std::string>{"Using memoryadresses from more that 16GB of memory"});
        for (int i = 0; i < regions - 1; ++i)
            EXPECT_TRUE(allocator.Contains(blocks[i])) << i;
        EXPECT_FALSE(allocator.Contains(blocks.back()));
        EXPECT_EQ(allocator.GetPtrSize(blocks.back()), 32u);
        for (void* block : blocks)
            allocator.Deallocate(block);
        EXPECT_EQ(allocator.GetUsedBytes(), 0u);
        ArenaLowLevel::s_Sizes.clear();
    }
    for (char* p : pages)
        munmap(p, 4096);
}

TEST(Tlsf, RegionsBelowTheMinimumAreRefused)
{
    EXPECT_EQ(tlsf_min_pool_bytes(), 6576u);
    std::vector<std::uint64_t> memory(8192 / 8);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf_create(memory.data(), 6575), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_create: Pool size must be at least 6576 bytes.\n");

    tlsf_t heap = tlsf_create(memory.data(), 6576);
    ASSERT_NE(heap, nullptr);
    void* p = tlsf_malloc(heap, 24);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tlsf_malloc(heap, 1), nullptr); // the only block is taken
    tlsf_free(heap, p);
    EXPECT_EQ(tlsf_check(heap), 0);
}

TEST(Tlsf, RandomWorkKeepsTheHeapSoundAndEveryByte)
{
    std::vector<std::uint64_t> memory(262144 / 8);
    tlsf_t heap = tlsf_create(memory.data(), memory.size() * 8);
    ASSERT_NE(heap, nullptr);

    struct Live
    {
        unsigned char* ptr;
        std::size_t size;
        unsigned char seed;
    };
    std::vector<Live> live;
    std::mt19937 random(1234);
    auto check = [](const Live& l) {
        for (std::size_t i = 0; i < l.size; ++i)
            if (l.ptr[i] != static_cast<unsigned char>(l.seed + i))
                return false;
        return true;
    };
    for (int step = 0; step < 20000; ++step)
    {
        unsigned action = random() % 10;
        if (action < 5 || live.empty())
        {
            std::size_t size = 1 + random() % (random() % 8 == 0 ? 8000 : 300);
            std::size_t align = std::size_t(8) << (random() % 5);
            unsigned char* p = static_cast<unsigned char*>(tlsf_memalign(heap, align, size));
            if (!p)
                continue;
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u);
            ASSERT_GE(tlsf_block_size(p), size);
            Live l{p, size, static_cast<unsigned char>(random())};
            for (std::size_t i = 0; i < size; ++i)
                p[i] = static_cast<unsigned char>(l.seed + i);
            live.push_back(l);
        }
        else
        {
            std::size_t index = random() % live.size();
            Live& l = live[index];
            ASSERT_TRUE(check(l)) << "step " << step;
            if (action < 7)
            {
                std::size_t size = 1 + random() % 600;
                if (tlsf_resize_in_place(heap, l.ptr, size))
                {
                    ASSERT_GE(tlsf_block_size(l.ptr), size);
                    l.size = std::min(l.size, size);
                }
            }
            else
            {
                tlsf_free(heap, l.ptr);
                live[index] = live.back();
                live.pop_back();
            }
        }
        if (step % 1000 == 0)
        {
            ASSERT_EQ(tlsf_check(heap), 0) << "step " << step;
            ASSERT_EQ(tlsf_walk_pool(heap, nullptr, nullptr), 0) << "step " << step;
        }
    }
    for (const Live& l : live)
    {
        ASSERT_TRUE(check(l));
        tlsf_free(heap, l.ptr);
    }

    // Everything merged back into one free block.
    int blocks = 0;
    tlsf_walk_pool(
        heap, [](void*, std::size_t, bool used, void* user) { *static_cast<int*>(user) += used ? 100 : 1; }, &blocks);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(tlsf_check(heap), 0);
}

TEST(DynamicHeapAllocator, PoolsComeAndGoWithTheirBlocks)
{
    SystemDynamicHeap heap(1048576, 0, true, "test");
    void* p = heap.Allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedBytes(), 1048576u);
    EXPECT_TRUE(heap.Contains(p));
    EXPECT_GE(heap.GetPtrSize(p), 100u);
    EXPECT_EQ(heap.GetUsedBytes(), heap.GetPtrSize(p));

    heap.Deallocate(p);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    // Not its block any more: ignored.
    EXPECT_FALSE(heap.TryDeallocate(p));
}

// A block that held a plain new[] array comes back with the sanitizer's
// mark on the array's count (clang leaves it there; here it is set by hand
// so that any sanitizer build shows it). The block carved over that spot
// next, and the heap's own headers written there, must be usable.
TEST(DynamicHeapAllocator, FreedBlocksCarryNoSanitizerMarksIntoTheirReuse)
{
    SystemDynamicHeap heap(1048576, 0, true, "test");
    void* keeper = heap.Allocate(32, 16);  // keeps the pool alive
    std::vector<void*> arrays;
    for (int i = 0; i < 8; ++i)
    {
        void* block = heap.Allocate(48 + 16 * i, 16);
        ASSERT_NE(block, nullptr);
        ASAN_POISON_MEMORY_REGION(block, 8);
        arrays.push_back(block);
    }
    for (void* block : arrays)
        heap.Deallocate(block);

    // One block across every freed one: splitting it writes headers over the
    // old marks, and every byte of it is written.
    char* span = static_cast<char*>(heap.Allocate(4096, 16));
    ASSERT_NE(span, nullptr);
    for (void* block : arrays)
    {
        EXPECT_GE(static_cast<char*>(block), span);
        EXPECT_LT(static_cast<char*>(block), span + 4096);
    }
#if defined(ORVAN_ADDRESS_SANITIZER)
    EXPECT_EQ(__asan_region_is_poisoned(span, 4096), nullptr);
#endif
    std::memset(span, 0x5a, 4096);
    heap.Deallocate(span);
    heap.Deallocate(keeper);
    EXPECT_TRUE(heap.ValidateIntegrity());
}

TEST(DynamicHeapAllocator, QuarterPoolRequestsUseTheFirstPoolOrBecomeLargeBlocks)
{
    SystemDynamicHeap heap(1048576, 0, true, "test");
    void* small = heap.Allocate(100, 16);
    std::vector<void*> quarters;
    for (int i = 0; i < 3; ++i)
        quarters.push_back(heap.Allocate(262144, 16));
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);

    // The first pool has no room for a fourth: no new pool is made for it.
    void* fourth = heap.Allocate(262144, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    EXPECT_EQ(heap.GetPtrSize(fourth), 262144u);

    // A whole pool or more is always a large block.
    heap.Deallocate(quarters[0]);
    void* whole = heap.Allocate(1048576, 16);
    EXPECT_EQ(heap.GetLargeBlockCount(), 2);
    EXPECT_TRUE(heap.Contains(whole));
    EXPECT_FALSE(heap.Contains(static_cast<char*>(whole) + 16));
    std::uint64_t reservedWithLarge = heap.GetReservedBytes();
    EXPECT_EQ(reservedWithLarge, 1048576u + 262144u + 1048576u);

    for (void* p : {small, quarters[1], quarters[2], fourth, whole})
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetOverheadBytes(), 0u);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    EXPECT_TRUE(heap.ValidateIntegrity());
}

TEST(DynamicHeapAllocator, ReallocationGrowsInPlaceOrMovesWithItsBytes)
{
    SystemDynamicHeap heap(1048576, 0, true, "test");
    char* p = static_cast<char*>(heap.Allocate(64, 16));
    std::memset(p, 0x5A, 64);
    // Nothing follows it in the fresh pool: it grows where it is.
    char* grown = static_cast<char*>(heap.Reallocate(p, 1000, 16));
    EXPECT_EQ(grown, p);
    EXPECT_GE(heap.GetPtrSize(grown), 1000u);

    // Blocked by a neighbour: it moves, keeping its bytes.
    void* neighbour = heap.Allocate(64, 16);
    char* moved = static_cast<char*>(heap.Reallocate(grown, 4000, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(std::count(moved, moved + 64, char(0x5A)), 64);

    // Into a large block and back into a pool.
    char* large = static_cast<char*>(heap.Reallocate(moved, 2000000, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    EXPECT_EQ(std::count(large, large + 64, char(0x5A)), 64);
    char* back = static_cast<char*>(heap.Reallocate(large, 32, 16));
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    EXPECT_EQ(std::count(back, back + 32, char(0x5A)), 32);

    EXPECT_EQ(heap.Reallocate(back, 0, 16), nullptr);
    heap.Deallocate(neighbour);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, ThreadsSharingOneHeapKeepEveryBlockIntact)
{
    SystemDynamicHeap heap(1048576, 0, true, "test");
    constexpr int kThreads = 8;
    constexpr int kSteps = 4000;
    std::vector<std::thread> threads;
    std::vector<int> corrupted(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random(unsigned(t + 1));
            std::vector<std::pair<unsigned char*, std::size_t>> live;
            for (int step = 0; step < kSteps; ++step)
            {
                if (live.size() < 64 && (random() % 3 != 0 || live.empty()))
                {
                    std::size_t size = 16 + random() % (random() % 50 == 0 ? 400000 : 4096);
                    auto* p = static_cast<unsigned char*>(heap.Allocate(size, 16));
                    if (!p)
                        continue;
                    std::memset(p, t + 1, size);
                    live.emplace_back(p, size);
                }
                else
                {
                    std::size_t index = random() % live.size();
                    auto [p, size] = live[index];
                    if (p[0] != t + 1 || p[size - 1] != t + 1 || p[size / 2] != t + 1)
                        ++corrupted[t];
                    if (random() % 4 == 0)
                    {
                        std::size_t newSize = 16 + random() % 8192;
                        auto* moved = static_cast<unsigned char*>(heap.Reallocate(p, newSize, 16));
                        if (moved)
                        {
                            if (newSize > size)
                                std::memset(moved + size, t + 1, newSize - size);
                            live[index] = {moved, newSize};
                        }
                        continue;
                    }
                    heap.Deallocate(p);
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            for (auto [p, size] : live)
                heap.Deallocate(p);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::count(corrupted.begin(), corrupted.end(), 0), kThreads);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_TRUE(heap.ValidateIntegrity());
}

TEST(IphoneNewLabelAllocator, OwnsExactlyItsLiveBlocksAndKeepsNoStatistics)
{
    IphoneNewLabelAllocator allocator("test new_delete");
    char* p = static_cast<char*>(allocator.Allocate(100, 16));
    char* q = static_cast<char*>(allocator.Allocate(100, 8));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_TRUE(allocator.Contains(q));
    EXPECT_GE(allocator.GetPtrSize(p), 100u);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);

    // Interior and foreign pointers are not its blocks; freeing one is
    // reported and never reaches the system heap.
    int local = 0;
    EXPECT_FALSE(allocator.Contains(p + 16));
    EXPECT_FALSE(allocator.Contains(&local));
    EXPECT_EQ(allocator.GetPtrSize(&local), 0u);
    {
        ScopedLogCapture log;
        allocator.Deallocate(p + 16);
        EXPECT_FALSE(allocator.TryDeallocate(&local));
        EXPECT_EQ(allocator.Reallocate(&local, 10, 16), nullptr);
        EXPECT_EQ(log.GetMessages().size(), 2u);
    }

    for (int i = 0; i < 100; ++i)
        p[i] = char(i);
    for (int alignment : {8, 64})
    {
        char* moved = static_cast<char*>(allocator.Reallocate(p, 5000, alignment));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(moved) % std::uintptr_t(alignment), 0u);
        EXPECT_EQ(moved[99], char(99));
        EXPECT_TRUE(allocator.Contains(moved));
        if (moved != p)
        {
            EXPECT_FALSE(allocator.Contains(p));
        }
        p = moved;
    }
    EXPECT_TRUE(allocator.TryDeallocate(p));
    allocator.Deallocate(q);
    EXPECT_FALSE(allocator.Contains(q));
}

TEST(DebugAllocator, BlocksEndAgainstTheirGuardAndAreRecognised)
{
    DebugAllocator allocator("test debug");
    allocator.SetProtectionMode(2);
    char* p = static_cast<char*>(allocator.Allocate(64, 16));
    ASSERT_NE(p, nullptr);
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    EXPECT_EQ((reinterpret_cast<std::uintptr_t>(p) + 64) % page, 0u);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_EQ(allocator.GetPtrSize(p), 64u);
    EXPECT_EQ(allocator.GetUsedBytes(), 64u);
    EXPECT_EQ(allocator.GetReservedBytes() % page, 0u);

    void* other = LabelledAlloc(64, 16, kMemDefault, 0, "", 0);
    EXPECT_FALSE(allocator.Contains(other));
    LabelledFree(other, kMemDefault);

    std::memset(p, 7, 64);
    char* moved = static_cast<char*>(allocator.Reallocate(p, 30, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(std::count(moved, moved + 30, 7), 30);
    // Freed address space is never handed out again.
    char* next = static_cast<char*>(allocator.Allocate(64, 16));
    EXPECT_NE(next, p);
    allocator.Deallocate(moved);
    allocator.Deallocate(next);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
}

TEST(DebugAllocatorDeathTest, GuardPageCatchesOverrunsByMode)
{
    struct Case
    {
        int mode;
        bool writeFaults, readFaults;
    };
    const Case cases[] = {{2, true, true}, {1, true, false}, {0, false, false}};
    for (const Case& c : cases)
    {
        auto touch = [&](bool write) {
            DebugAllocator allocator("test debug");
            allocator.SetProtectionMode(c.mode);
            volatile char* p = static_cast<char*>(allocator.Allocate(64, 16));
            if (write)
                p[64] = 1;
            else
                (void)p[64];
            std::_Exit(0);
        };
        if (c.writeFaults)
            EXPECT_DEATH(touch(true), "") << "mode " << c.mode;
        else
            EXPECT_EXIT(touch(true), testing::ExitedWithCode(0), "") << "mode " << c.mode;
        if (c.readFaults)
            EXPECT_DEATH(touch(false), "") << "mode " << c.mode;
        else
            EXPECT_EXIT(touch(false), testing::ExitedWithCode(0), "") << "mode " << c.mode;
    }
}
