#pragma once
// Base of records that the render thread, jobs and loaders share: a 32-bit
// reference count, 1 at construction, changed only by atomic operations with
// full barriers.
//
// Thread contract: any thread may add or drop a reference; whoever drops the
// last one destroys the record and frees it under the label the caller names,
// which must be the one the record was allocated with (NewThreadSharedObject
// allocates under a label). A writer that must change a shared record while
// others hold it copies it first.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

class ThreadSharedObject
{
public:
    ThreadSharedObject() = default;
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // count references at once (count >= 0).
    void AddRef(std::int32_t count) const { m_RefCount.fetch_add(count, std::memory_order_seq_cst); }

    // Drops a reference; at 0 runs the virtual destructor and frees the record
    // with LabelledFree under label.
    void Release(MemoryLabel label) const
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            DestroyAndFree(label);
    }
    // Drops count references at once (count >= 0), as count calls of Release.
    void Release(MemoryLabel label, std::int32_t count) const
    {
        if (count > 0 && m_RefCount.fetch_sub(count, std::memory_order_seq_cst) == count)
            DestroyAndFree(label);
    }

    int GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }

protected:
    virtual ~ThreadSharedObject() = default;

private:
    void DestroyAndFree(MemoryLabel label) const;

    mutable std::atomic<std::int32_t> m_RefCount{1};
};

// Allocates T (derived from ThreadSharedObject) under label at its own
// alignment and constructs it with a count of 1. Null when the allocation
// fails (the memory manager has reported it).
template <typename T, typename... Args>
T* NewThreadSharedObject(MemoryLabel label, Args&&... args)
{
    void* memory = LabelledAlloc(sizeof(T), int(alignof(T) > 16 ? alignof(T) : 16), label, kAllocateOptionNone,
                                 __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}
