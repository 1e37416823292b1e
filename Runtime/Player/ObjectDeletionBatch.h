#pragma once
// Batch deletion of objects: a destroyed hierarchy's objects are queued and
// then unregistered together under one hold of the object mutex and deleted,
// instead of locking once per object.
//
// The batch takes its pointer array from the calling thread's scratch memory
// (TempAlloc): Begin, Flush and the destructor must run on one thread, the
// main thread. Queue refuses a full batch (check IsFull and Flush first).
// Null pointers are ignored.

#include "Runtime/Objects/Forward.h"

#include <cstddef>
#include <cstdint>

class ObjectDeletionBatch
{
public:
    static constexpr std::size_t kMaxCapacity = 256;

    ObjectDeletionBatch(const ObjectDeletionBatch&) = delete;
    ObjectDeletionBatch& operator=(const ObjectDeletionBatch&) = delete;
    // Flushes what is still queued, then frees the array.
    ~ObjectDeletionBatch();

    // An empty batch of up to min(capacity, 256) objects.
    static ObjectDeletionBatch Begin(std::size_t capacity);

    // False (nothing queued) when the batch is full.
    bool Queue(Object* object);
    bool IsFull() const { return m_Count == m_Capacity; }
    std::size_t GetCount() const { return m_Count; }
    std::size_t GetCapacity() const { return m_Capacity; }

    // Hands the queued objects to the batch deleter (BatchDelete.h), which
    // unregisters them at once and deletes them on its thread, and empties
    // the batch.
    void Flush();

    ObjectDeletionBatch(ObjectDeletionBatch&& other) noexcept;
    ObjectDeletionBatch& operator=(ObjectDeletionBatch&&) = delete;

private:
    explicit ObjectDeletionBatch(std::size_t capacity);

    Object** m_Objects = nullptr;
    std::size_t m_Count = 0;
    std::size_t m_Capacity = 0;
};

// Counts of non-empty flushes and of the objects they deleted, since the
// process started (main thread; for tests and diagnostics).
struct ObjectDeletionBatchStats
{
    std::uint64_t flushCount = 0;
    std::uint64_t objectCount = 0;
    std::size_t largestFlush = 0;
};
ObjectDeletionBatchStats GetObjectDeletionBatchStats();
