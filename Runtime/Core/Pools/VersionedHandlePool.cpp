#include "Runtime/Core/Pools/VersionedHandlePool.h"

#include "Runtime/Core/Logging/Assert.h"

VersionedHandlePool::VersionedHandlePool(MemoryLabel label)
    : m_Slots(label)
{
    m_Slots.push_back(kIndexMask);
    m_FreeHead = 1;
}

std::uint32_t VersionedHandlePool::Allocate()
{
    if (m_FreeHead == m_Slots.size())
    {
        // kIndexMask is the end marker: it can never be an index.
        if (m_FreeHead >= kIndexMask)
            return kInvalidHandle;
        m_Slots.push_back(m_FreeHead + 1);
    }
    const std::uint32_t index = m_FreeHead;
    const std::uint32_t slot = m_Slots[index];
    m_FreeHead = slot & kIndexMask;
    const std::uint32_t version = ((slot >> kVersionShift) + 1) & 0xFFu;
    const std::uint32_t handle = (version << kVersionShift) | index;
    m_Slots[index] = handle;
    return handle;
}

bool VersionedHandlePool::IsAllocatedIndex(std::uint32_t index) const
{
    return index != 0 && index < m_Slots.size() && (m_Slots[index] & kIndexMask) == index;
}

void VersionedHandlePool::Free(std::uint32_t handle)
{
    const bool valid = IsValid(handle);
    ASSERT(valid, "VersionedHandlePool: freeing a handle that is not allocated");
    if (valid)
        FreeIndex(handle & kIndexMask);
}

void VersionedHandlePool::FreeIndex(std::uint32_t index)
{
    const bool allocated = IsAllocatedIndex(index);
    ASSERT(allocated, "VersionedHandlePool: freeing an index that is not allocated");
    if (!allocated)
        return;
    m_Slots[index] = (m_Slots[index] & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
}

void VersionedHandlePool::FreeAll()
{
    for (std::uint32_t index = 1; index < m_Slots.size(); ++index)
    {
        if ((m_Slots[index] & kIndexMask) == index)
            FreeIndex(index);
    }
}

bool VersionedHandlePool::IsValid(std::uint32_t handle) const
{
    const std::uint32_t index = handle & kIndexMask;
    return index < m_Slots.size() && m_Slots[index] == handle;
}
