/*
 * Gathers object pointers in a temporary array and passes them on together. Queue fills the array,
 * Flush copies it into the one obtained from BeginBatchDelete and submits that with
 * EndBatchDelete, and the destructor flushes the remainder. The totals in s_Stats are shared by
 * all batches.
 */
#include "Runtime/Player/ObjectDeletionBatch.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/BatchDelete.h"

#include <algorithm>

namespace
{
ObjectDeletionBatchStats s_Stats;
}

ObjectDeletionBatch::ObjectDeletionBatch(std::size_t capacity)
    : m_Capacity(std::min(capacity, kMaxCapacity))
{
    // With capacity 0 nothing is allocated, and since count equals capacity the batch is full from
    // the start.
    if (m_Capacity != 0)
        m_Objects = static_cast<Object**>(
            LabelledAlloc(m_Capacity * sizeof(Object*), alignof(Object*), kMemTempAlloc, 0, "", 0));
    // Allocation failure is reported by the memory manager; the batch then
    // holds nothing and Queue refuses.
    if (m_Objects == nullptr)
        m_Capacity = 0;
}

ObjectDeletionBatch::ObjectDeletionBatch(ObjectDeletionBatch&& other) noexcept
    : m_Objects(other.m_Objects), m_Count(other.m_Count), m_Capacity(other.m_Capacity)
{
    // Emptying the source keeps its destructor from flushing or freeing the array now owned here.
    other.m_Objects = nullptr;
    other.m_Count = 0;
    other.m_Capacity = 0;
}

ObjectDeletionBatch::~ObjectDeletionBatch()
{
    Flush();
    if (m_Objects != nullptr)
        LabelledFree(m_Objects, kMemTempAlloc);
}

ObjectDeletionBatch ObjectDeletionBatch::Begin(std::size_t capacity)
{
    return ObjectDeletionBatch(capacity);
}

bool ObjectDeletionBatch::Queue(Object* object)
{
    // Tested before fullness, so null succeeds even on a full batch.
    if (object == nullptr)
        return true;
    if (IsFull())
        return false;
    m_Objects[m_Count++] = object;
    return true;
}

void ObjectDeletionBatch::Flush()
{
    if (m_Count == 0)
        return;
    BatchDelete batch = BeginBatchDelete(static_cast<std::uint32_t>(m_Count));
    if (batch.objects == nullptr)
        return;
    std::copy(m_Objects, m_Objects + m_Count, batch.objects);
    batch.objectCount = static_cast<std::uint32_t>(m_Count);
    EndBatchDelete(batch);

    // Flushes of 3 and 5 objects add 2 to flushCount and 8 to objectCount.
    ++s_Stats.flushCount;
    s_Stats.objectCount += m_Count;
    s_Stats.largestFlush = std::max(s_Stats.largestFlush, m_Count);
    m_Count = 0;
}

ObjectDeletionBatchStats GetObjectDeletionBatchStats()
{
    return s_Stats;
}
