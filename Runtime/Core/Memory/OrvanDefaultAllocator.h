#pragma once
// The general heap allocator ("ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX",
// "ALLOC_PROFILER"): system-heap blocks with an 8-byte size header, and an
// exact registry of every live block so that Contains answers in constant time.
// Any thread, without a lock on the common path: the registry is lock-free
// and the statistics are per-thread counters summed when read (exact whenever
// no allocation is in flight; the peak is exact while one thread allocates,
// and may miss up to kPeakBatch bytes per thread while several do).
// Deallocate of a pointer it never returned is undefined; use TryDeallocate
// when unsure.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/PerThreadCounters.h"
#include "Runtime/Core/Memory/PointerRegistry.h"

template <class LLAllocator>
class OrvanDefaultAllocator : public BaseAllocator
{
public:
    // Booked per block on top of its size: alignment slack and header.
    static constexpr std::uint64_t kBlockOverhead = 23;
    // Distinct 4 GB address regions the registry covers. Sanitizer heaps
    // spread blocks over many more regions than the system heap does.
#if defined(ORVAN_SANITIZE)
    static constexpr int kMaxRegions = 1024;
#else
    static constexpr int kMaxRegions = 5;
#endif

    explicit OrvanDefaultAllocator(const char* name);
    ~OrvanDefaultAllocator() override;

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    // A block it does not own is left alone.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    std::size_t GetPtrSize(const void* ptr) override;

    // Allocate and TryDeallocate, inlined where OrvanDefaultAllocator.inl
    // is included (the memory manager's label paths).
    [[gnu::always_inline]] inline void* AllocateInline(std::size_t size, int alignment);
    [[gnu::always_inline]] inline bool TryDeallocateInline(void* ptr);

    // The memory manager's usual request and free, at 16-byte alignment on a
    // thread with a counter slot of its own, cut so that its label paths need
    // the fewest registers kept over the system heap's call.
    // Allocate16Inline: AllocateInline at alignment 16.
    [[gnu::always_inline]] inline void* Allocate16Inline(std::size_t size);
    // The free in halves, each ending in a call the caller can jump to:
    // ForgetFast forgets the block through the registry's first regions,
    // false when that does not decide (not recorded there; TryDeallocate
    // then does); FreeForgotten books a forgotten block and frees it.
    bool ForgetFast(const void* ptr) { return m_Registry.RemoveFast(ptr); }
    [[gnu::always_inline]] inline void FreeForgotten(void* ptr);

    std::uint64_t GetUsedBytes() const override;
    std::uint64_t GetReservedBytes() const override;
    std::uint64_t GetPeakUsedBytes() const override;
    std::uint64_t GetOverheadBytes() const override;
    int GetAllocationCount() const override;

    // Bytes a thread's change of the used bytes may grow before the peak
    // sees it from other threads.
    static constexpr std::int64_t kPeakBatch = 65536;

private:
    struct alignas(64) Counters
    {
        std::atomic<std::int64_t> used{0};
        std::atomic<std::int64_t> count{0};
        // The value of used last batched into m_BatchedUsed: what used has
        // changed by since is not in it yet.
        std::atomic<std::int64_t> batched{0};
        // Only for the thread that owns the slot: the values of used between
        // which its changes need neither a batch nor a look at the peak.
        // Above upper an allocation may pass the peak or the batch above the
        // mark; below lower a free passes the batch below it. Set from the
        // mark and the peak when either moves.
        std::int64_t upper = 0;
        std::int64_t lower = -kPeakBatch;
    };
    struct Totals
    {
        std::int64_t used = 0, count = 0;
    };

    // Books the block and records it; false when it could not be recorded.
    // Inlined: both sit on every allocation and free.
    [[gnu::always_inline]] inline bool RegisterBlock(void* ptr, std::size_t size);
    [[gnu::always_inline]] inline void Book(std::int64_t used, std::int64_t count);
    // Book's cases on a slot the calling thread owns: only its own changes
    // move the slot's mark, so one comparison with the slot's limits tells
    // when a change needs more than its own counters.
    [[gnu::always_inline]] inline void BookOwnAllocation(Counters& counters, std::int64_t size);
    [[gnu::always_inline]] inline void BookOwnFree(Counters& counters, std::int64_t size);
    // The calling thread's own slot, from OwnSlotLineOrNone.
    [[gnu::always_inline]] inline Counters* OwnCounters(int line);
    // Past the limits: batches what the mark has to, raises the peak and sets
    // the limits again. nowUsed is the slot's used after the change.
    // PassUpper gives back ptr, PassLowerAndFree then frees block: both end
    // paths of the manager's that jump to them.
    [[gnu::noinline]] void* PassUpper(Counters& counters, std::int64_t nowUsed, void* ptr);
    void PassLower(Counters& counters, std::int64_t nowUsed);
    [[gnu::noinline]] void PassLowerAndFree(Counters& counters, std::int64_t nowUsed, void* block);
    void SetLimits(Counters& counters, std::int64_t batched);
    // Allocate16Inline's rare ends, out of line: a system block aligned to 8
    // bytes only, recording through the whole registry, and booking without
    // an own slot; and FreeForgotten's without an own slot.
    [[gnu::noinline]] void* WriteAndRegister(void* block, std::size_t size);
    [[gnu::noinline]] void* RegisterSlow(void* ptr, std::size_t size);
    [[gnu::noinline]] void* BookShared(void* ptr, std::size_t size);
    [[gnu::noinline]] void FinishForgotten(void* ptr);
    Totals Sum() const;
    [[gnu::noinline]] void ReportRegistryFailure(PointerRegistry::AddResult result);

    Counters m_Counters[PerThreadCounters::kSlots + 1];
    // The used bytes as far as the threads have batched them in.
    alignas(64) std::atomic<std::int64_t> m_BatchedUsed{0};
    alignas(64) mutable std::atomic<std::int64_t> m_Peak{0};
    PointerRegistry::Region m_Regions[kMaxRegions];
    PointerRegistry m_Registry;
};

struct LowLevelAllocator;
extern template class OrvanDefaultAllocator<LowLevelAllocator>;
