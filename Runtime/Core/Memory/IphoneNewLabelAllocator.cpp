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

void IphoneNewLabelAllocator::ReportForeignPointer(const void* ptr, const char* operation)
{
    char text[160];
    std::snprintf(text, sizeof(text), "%s: %s of %p, which is not one of its blocks; the block is left alone", m_Name, operation, ptr);
    ReportLogEntry(text, 0, "", 0, 1, 0);
}

void* IphoneNewLabelAllocator::Allocate(std::size_t size, int alignment)
{
    void* ptr = nullptr;
    if (alignment > kSystemAlignment)
    {
        if (posix_memalign(&ptr, std::size_t(alignment), size) != 0)
            return nullptr;
    }
    else
    {
        ptr = std::malloc(size);
    }
    if (ptr && !Record(ptr))
    {
        // A block that cannot be recorded could never be freed: refuse it.
        std::free(ptr);
        return nullptr;
    }
    return ptr;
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

    if (alignment > kSystemAlignment)
    {
        void* moved = Allocate(size, alignment);
        if (!moved)
            return nullptr;
        std::memcpy(moved, ptr, std::min(size, malloc_usable_size(ptr)));
        Deallocate(ptr);
        return moved;
    }

    Forget(ptr);
    void* moved = std::realloc(ptr, size);
    if (!moved)
    {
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
    if (!ptr || !Forget(ptr))
        return false;
    std::free(ptr);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* ptr)
{
    return ptr && m_Registry.Contains(ptr);
}

std::size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr)
{
    if (!Contains(ptr))
        return 0;
    return malloc_usable_size(const_cast<void*>(ptr));
}
