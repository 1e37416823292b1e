/*
 * Keeps system-heap blocks and the pointer registry, the state the methods share, in step.
 * Allocation takes a block first and then records it; a free removes the entry first and releases
 * the block only if there was one. Reallocation combines both orders, and a size query consults
 * the registry before it asks the heap.
 */
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name)
    : BaseAllocator(name)
    , m_Registry(m_Regions, kMaxRegions)
{
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() = default;

namespace
{
// The system heap's own alignment: up to it a plain allocation is aligned.
constexpr int kSystemAlignment = alignof(std::max_align_t);
}

bool IphoneNewLabelAllocator::Record(void* ptr)
{
    return m_Registry.Add(ptr) == PointerRegistry::AddResult::Added;
}

bool IphoneNewLabelAllocator::Forget(void* ptr)
{
    return m_Registry.Remove(ptr);
}

void* IphoneNewLabelAllocator::Refuse(void* ptr)
{
    std::free(ptr);
    return nullptr;
}

void IphoneNewLabelAllocator::ReportForeignPointer(const void* ptr, const char* operation)
{
    char text[160];
    std::snprintf(text, sizeof(text), "%s: %s of %p, which is not one of its blocks; the block is left alone", m_Name, operation, ptr);
    ReportLogEntry(text, 0, "", 0, 1, 0);
}

void* IphoneNewLabelAllocator::Allocate(std::size_t size, int alignment)
{
    // Where alignof(std::max_align_t) is 16, a request for 16 goes to malloc and one for 32 to
    // posix_memalign.
    if (alignment <= kSystemAlignment)
        return AllocatePlain(size);
    void* ptr = nullptr;
    if (posix_memalign(&ptr, std::size_t(alignment), size) != 0)
        return nullptr;
    return Record(ptr) ? ptr : Refuse(ptr);
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    if (!Contains(ptr))
    {
        ReportForeignPointer(ptr, "reallocation");
        return nullptr;
    }
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }

    // realloc promises only the system alignment, so a stricter request moves to a new block.
    if (alignment > kSystemAlignment)
    {
        void* moved = Allocate(size, alignment);
        if (!moved)
            return nullptr;
        // The smaller size bounds the copy: shrinking a 100-byte block to 40 copies 40 bytes.
        std::memcpy(moved, ptr, std::min(size, malloc_usable_size(ptr)));
        Deallocate(ptr);
        return moved;
    }

    // Forgotten before realloc: once that releases the old address, another thread can be given it
    // and record it, and forgetting it afterwards would drop that thread's entry.
    Forget(ptr);
    void* moved = std::realloc(ptr, size);
    if (!moved)
    {
        // A failed realloc leaves the old block valid, so it goes back on record for its later
        // free.
        Record(ptr);
        return nullptr;
    }
    // The old block is gone now: keep the data even if the registry cannot
    // take the new address (the block then only leaks at its free).
    if (!Record(moved))
        ReportLogEntry("IOS new_delete: no memory to record a reallocated block", 0, "", 0, 1, 0);
    return moved;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    if (!TryDeallocate(ptr))
        ReportForeignPointer(ptr, "free");
}

bool IphoneNewLabelAllocator::TryDeallocate(void* ptr)
{
    return ptr && TryDeallocateInline(ptr);
}

bool IphoneNewLabelAllocator::Contains(const void* ptr)
{
    return ptr && m_Registry.Contains(ptr);
}

std::size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr)
{
    if (!Contains(ptr))
        return 0;
    // Can exceed the size requested, as the heap may round blocks up.
    return malloc_usable_size(const_cast<void*>(ptr));
}
