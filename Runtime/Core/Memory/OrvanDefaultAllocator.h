#pragma once
// The general heap allocator ("ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX",
// "ALLOC_PROFILER"): system-heap blocks with an 8-byte size header, and an
// exact registry of every live block so that Contains answers in constant time.
// Any thread; its mutex guards statistics and registry, the system heap calls
// run outside it. Deallocate of a pointer it never returned is undefined; use
// TryDeallocate when unsure.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/PointerRegistry.h"
#include "Runtime/Core/Threads/Mutex.h"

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
    // The ownership test and the free under one lock.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    std::size_t GetPtrSize(const void* ptr) override;

private:
    // Books the block and records it; false when it could not be recorded.
    bool RegisterBlock(void* ptr, std::size_t size);
    void ReportRegistryFailure(PointerRegistry::AddResult result);

    Mutex m_Mutex;
    PointerRegistry::Region m_Regions[kMaxRegions];
    PointerRegistry m_Registry;
};

struct LowLevelAllocator;
extern template class OrvanDefaultAllocator<LowLevelAllocator>;
