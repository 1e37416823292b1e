#pragma once
// The interface every engine allocator implements; the memory manager
// allocates, frees, tests ownership and reads statistics through it.
//
// The manager always passes an alignment that is a power of two and at least
// 16; an allocator never sees the label, options or requesting place. Unless a
// subclass says otherwise, Deallocate of a pointer the allocator does not own
// is undefined: callers ask Contains first (or use TryDeallocate).

#include <cstddef>
#include <cstdint>

class StackAllocator;

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(std::size_t size, int alignment) = 0;
    virtual void* Reallocate(void* ptr, std::size_t size, int alignment) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Frees the block when this allocator owns it; false (nothing freed) when not.
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) = 0;
    virtual std::size_t GetPtrSize(const void* ptr) = 0;
    virtual bool IsActiveOnThread();
    virtual bool ValidateIntegrity();

    virtual std::uint64_t GetUsedBytes() const;
    virtual std::uint64_t GetReservedBytes() const;
    virtual std::uint64_t GetPeakUsedBytes() const;
    virtual std::uint64_t GetOverheadBytes() const;
    virtual int GetAllocationCount() const;

    // Hooks no allocator uses; they keep the operation slots in their order.
    virtual void SpareThreadHookA();
    virtual void SpareThreadHookB();

    // Thread life: the thread-temporary allocator takes the calling thread's
    // stack here and destroys it at the end.
    virtual void OnThreadStart(StackAllocator* stack);
    virtual void OnThreadEnd();
    // Between frames; cleanup is true once, at shutdown.
    virtual void FrameMaintenance(bool cleanup);
    virtual int SpareQuery();

    const char* GetName() const { return m_Name; }
    int GetSerialNumber() const { return m_SerialNumber; }

protected:
    // Callers hold the allocator's own lock (or are its only thread).
    void AddAllocationStats(std::uint64_t used, std::uint64_t overhead, std::uint64_t reserved)
    {
        m_UsedBytes += used;
        m_OverheadBytes += overhead;
        m_ReservedBytes += reserved;
        m_AllocationCount += 1;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
    }
    void RemoveAllocationStats(std::uint64_t used, std::uint64_t overhead, std::uint64_t reserved)
    {
        m_UsedBytes -= used;
        m_OverheadBytes -= overhead;
        m_ReservedBytes -= reserved;
        m_AllocationCount -= 1;
    }

    const char* m_Name;
    int m_SerialNumber;
    int m_AllocationCount = 0;
    std::uint64_t m_UsedBytes = 0;
    std::uint64_t m_ReservedBytes = 0;
    std::uint64_t m_PeakUsedBytes = 0;
    std::uint64_t m_OverheadBytes = 0;
};

// Effective alignment of a request: at least 16, a power of two.
constexpr int EffectiveAlignment(int alignment)
{
    return __builtin_expect(alignment <= 16, 1) ? 16 : ((alignment - 1) | 15) + 1;
}

constexpr std::uintptr_t AlignUp(std::uintptr_t value, std::uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
