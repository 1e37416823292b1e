#pragma once
// Bodies of OrvanDefaultAllocator, included where it is instantiated (its own
// .cpp for the system heap, tests for stand-in low-level allocators).

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AllocationHeaderInternal.h"
#include "Runtime/Core/Memory/OrvanDefaultAllocator.h"

#include <algorithm>
#include <cstring>

template <class LLAllocator>
OrvanDefaultAllocator<LLAllocator>::OrvanDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_Registry(m_Regions, kMaxRegions)
{
}

template <class LLAllocator>
OrvanDefaultAllocator<LLAllocator>::~OrvanDefaultAllocator() = default;

template <class LLAllocator>
bool OrvanDefaultAllocator<LLAllocator>::RegisterBlock(void* ptr, std::size_t size)
{
    PointerRegistry::AddResult result;
    {
        Mutex::AutoLock lock(m_Mutex);
        AddAllocationStats(size, kBlockOverhead, size + kBlockOverhead);
        std::int64_t nodeBytes = 0;
        result = m_Registry.Add(ptr, nodeBytes);
        m_OverheadBytes += std::uint64_t(nodeBytes);
    }
    if (result == PointerRegistry::AddResult::Added)
        return true;
    ReportRegistryFailure(result);
    return false;
}

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::ReportRegistryFailure(PointerRegistry::AddResult result)
{
    // The block still works; only its own label finds it.
    if (result == PointerRegistry::AddResult::NoRegion)
        ReportLogEntry("Using memoryadresses from more that 16GB of memory", 0, "", 0, 1, 0);
    else
        ReportLogEntry("OrvanDefaultAllocator: no memory to record a block; only its label finds it", 0, "", 0, 1, 0);
}

template <class LLAllocator>
void* OrvanDefaultAllocator<LLAllocator>::Allocate(std::size_t size, int alignment)
{
    void* block = LLAllocator::Malloc(AllocationHeader::SystemSize(size, alignment));
    if (!block)
        return nullptr;
    void* ptr = AllocationHeader::Write(block, size, alignment);
    RegisterBlock(ptr, size);
    return ptr;
}

template <class LLAllocator>
void* OrvanDefaultAllocator<LLAllocator>::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);

    std::size_t oldSize = AllocationHeader::GetSize(ptr);
    std::size_t oldPad = AllocationHeader::GetPad(ptr);
    bool wasRegistered;
    {
        Mutex::AutoLock lock(m_Mutex);
        std::int64_t nodeBytes = 0;
        wasRegistered = m_Registry.Remove(ptr, nodeBytes);
        m_OverheadBytes += std::uint64_t(nodeBytes);
        RemoveAllocationStats(oldSize, kBlockOverhead, oldSize + kBlockOverhead);
    }

    // Keep room for the old gap too: the data sits behind it until it moves,
    // and a smaller alignment than before must not cut it off.
    std::size_t systemSize = std::max(AllocationHeader::SystemSize(size, alignment), size + AllocationHeader::kHeaderSize + oldPad);
    char* block = static_cast<char*>(LLAllocator::Realloc(static_cast<char*>(ptr) - AllocationHeader::kHeaderSize - oldPad, systemSize));
    if (!block)
    {
        // The old block is untouched: book and record it again.
        Mutex::AutoLock lock(m_Mutex);
        AddAllocationStats(oldSize, kBlockOverhead, oldSize + kBlockOverhead);
        if (wasRegistered)
        {
            std::int64_t nodeBytes = 0;
            m_Registry.Add(ptr, nodeBytes);
            m_OverheadBytes += std::uint64_t(nodeBytes);
        }
        return nullptr;
    }

    std::uintptr_t newUser = AlignUp(reinterpret_cast<std::uintptr_t>(block) + AllocationHeader::kHeaderSize, std::uintptr_t(alignment));
    std::size_t newPad = newUser - reinterpret_cast<std::uintptr_t>(block) - AllocationHeader::kHeaderSize;
    if (newPad != oldPad)
        std::memmove(reinterpret_cast<void*>(newUser), block + AllocationHeader::kHeaderSize + oldPad, std::min(oldSize, size));
    void* result = AllocationHeader::Write(block, size, alignment);
    RegisterBlock(result, size);
    return result;
}

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    std::size_t size = AllocationHeader::GetSize(ptr);
    {
        Mutex::AutoLock lock(m_Mutex);
        std::int64_t nodeBytes = 0;
        m_Registry.Remove(ptr, nodeBytes);
        m_OverheadBytes += std::uint64_t(nodeBytes);
        RemoveAllocationStats(size, kBlockOverhead, size + kBlockOverhead);
    }
    LLAllocator::Free(AllocationHeader::GetSystemBlock(ptr));
}

template <class LLAllocator>
bool OrvanDefaultAllocator<LLAllocator>::TryDeallocate(void* ptr)
{
    if (!ptr)
        return false;
    {
        Mutex::AutoLock lock(m_Mutex);
        std::int64_t nodeBytes = 0;
        if (!m_Registry.Remove(ptr, nodeBytes))
            return false;
        m_OverheadBytes += std::uint64_t(nodeBytes);
        std::size_t size = AllocationHeader::GetSize(ptr);
        RemoveAllocationStats(size, kBlockOverhead, size + kBlockOverhead);
    }
    LLAllocator::Free(AllocationHeader::GetSystemBlock(ptr));
    return true;
}

template <class LLAllocator>
bool OrvanDefaultAllocator<LLAllocator>::Contains(const void* ptr)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Registry.Contains(ptr);
}

template <class LLAllocator>
std::size_t OrvanDefaultAllocator<LLAllocator>::GetPtrSize(const void* ptr)
{
    return AllocationHeader::GetSize(ptr);
}
