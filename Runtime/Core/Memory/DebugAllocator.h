#pragma once
// "ALLOC_DEBUG": every block gets its own mapping whose last page is a guard,
// and the block ends right against it, so an overrun faults at once (mode 2:
// no access; mode 1: writes fault; mode 0: no guard). Freed address space is
// never handed out again, so a use after free faults too. Costs at least two
// pages per block. Any thread.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>

class DebugAllocator : public BaseAllocator
{
public:
    static constexpr std::uint32_t kMagic = 0x0D09F00D;

    explicit DebugAllocator(const char* name);
    ~DebugAllocator() override;

    // 0, 1 or 2; set right after construction, before the first block.
    void SetProtectionMode(int mode) { m_ProtectionMode = mode; }
    int GetProtectionMode() const { return m_ProtectionMode; }

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    // True when the magic stands right before the pointer.
    bool Contains(const void* ptr) override;
    std::size_t GetPtrSize(const void* ptr) override;

private:
    std::size_t m_PageSize;
    std::atomic<std::uint64_t> m_NextAddress{0};
    int m_ProtectionMode = 2;
    Mutex m_Mutex;
};
