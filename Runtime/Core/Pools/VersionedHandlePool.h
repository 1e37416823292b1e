#pragma once
// VersionedHandlePool: 32-bit handles made of a 24-bit slot index and an
// 8-bit version, so that a handle to a slot that was freed and reused is
// recognised as stale.
//
// A slot's bits 0-23 hold its own index while it is allocated and the next
// free index while it is free; bits 24-31 hold its version, raised by every
// allocation (wrapping at 256). Slot 0 is reserved (the end marker 0xFFFFFF),
// so no valid handle has index 0.
//
// Bad input: freeing a handle or index that is not allocated (stale, never
// handed out, or freed twice) is ignored, so the free list cannot be broken;
// it asserts in debug builds. When all 16777214 indices are taken, Allocate
// answers kInvalidHandle.
//
// Thread contract: no lock; one thread at a time.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdint>

class VersionedHandlePool
{
public:
    static constexpr std::uint32_t kIndexMask = 0x00FFFFFFu;
    static constexpr std::uint32_t kVersionShift = 24;
    static constexpr std::uint32_t kInvalidHandle = 0;

    explicit VersionedHandlePool(MemoryLabel label = kMemPoolAlloc);

    std::uint32_t Allocate();
    // The index of a newly allocated handle.
    std::uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    void Free(std::uint32_t handle);
    void FreeIndex(std::uint32_t index);
    // Frees every allocated slot, in increasing index order.
    void FreeAll();
    // The slot at the handle's index holds exactly the handle.
    bool IsValid(std::uint32_t handle) const;

    // Slots including the reserved slot 0.
    std::uint32_t GetSlotCount() const { return static_cast<std::uint32_t>(m_Slots.size()); }

private:
    bool IsAllocatedIndex(std::uint32_t index) const;

    dynamic_array<std::uint32_t> m_Slots;
    std::uint32_t m_FreeHead;
};
