#pragma once
// Batched object destruction split across two threads: the main thread
// unregisters each object under the object mutex (so no other thread can
// find it afterwards) and hands the batch through a 1 MiB ring of bytes to
// the "BatchDeleteObjects" thread, which runs the destructors and frees the
// memory. The main thread waits for the destructors only when the ring is
// full. Without the thread (before engine start-up, after clean-up) a batch
// is deleted on the calling thread at EndBatchDelete.
//
// A batch in the ring: count (int32, 1 to 256), padding to 8 bytes, count
// object pointers (null ones skipped). A count of 0 stops the thread.
//
// Begin/End and BatchDeleteObjects: main thread only.

#include "Runtime/Objects/Forward.h"

#include <cstdint>

constexpr std::uint32_t kMaxBatchDeleteObjects = 256;

struct BatchDelete
{
    std::uint32_t reservedObjectCount = 0;
    std::uint32_t objectCount = 0;
    Object** objects = nullptr;
};

// Room for min(count, 256) objects; the caller fills objects and sets
// objectCount.
BatchDelete BeginBatchDelete(std::uint32_t count);
// Unregisters every queued object under the object mutex, nulls the unused
// slots and commits the batch to the deleting thread.
void EndBatchDelete(BatchDelete& batch);
// Destroys the loaded objects of the ids (ids of no loaded object are
// skipped), in batches of at most 256.
void BatchDeleteObjects(const int* instanceIDs, std::uint32_t count);

// Batches ended and the objects they held, since the process started (main
// thread; for tests and diagnostics).
struct BatchDeleteStats
{
    std::uint64_t batchCount = 0;
    std::uint64_t objectCount = 0;
    std::uint32_t largestBatch = 0;
};
BatchDeleteStats GetBatchDeleteStats();

void StartBatchDeleteThread();
// Stops the thread once it has deleted everything queued before.
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();
