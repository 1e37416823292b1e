/*
 * Destroys objects in batches, splitting the cheap unregistering from the costly destructors.
 * BeginBatchDelete reserves pointer slots, either in the ring or in a temporary block, the caller
 * fills them, and EndBatchDelete unregisters the objects and passes them on. With the thread
 * running, BatchDeleteThreadLoop reads the slots in place and deletes the objects; otherwise
 * EndBatchDelete does both halves itself. s_Deleter selects between the two paths, so it must not
 * change between a Begin and its End.
 */
#include "Runtime/Player/BatchDelete.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Streams/ThreadedByteStream.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>
#include <new>

namespace
{
// With 8-byte pointers a full batch takes 4 + 4 + 256 * 8 = 2056 bytes, so about 510 of them fit.
constexpr std::int32_t kBatchDeleteStreamSize = 0x100000;

struct BatchDeleteThread
{
    Thread thread;
    ThreadedByteStream stream;
};

BatchDeleteThread* s_Deleter = nullptr;
BatchDeleteStats s_Stats;

// Scopes of this type nest: BatchDeleteObjects holds one across all its batches while each
// EndBatchDelete opens another.
struct IDMapCleanupDeferral
{
    IDMapCleanupDeferral() { DeferIDMapCleanup(); }
    ~IDMapCleanupDeferral() { ResumeIDMapCleanup(); }
    IDMapCleanupDeferral(const IDMapCleanupDeferral&) = delete;
    IDMapCleanupDeferral& operator=(const IDMapCleanupDeferral&) = delete;
};

// Unregistering reads the header's fields from first to last, and a heap
// block's start is only 16-byte aligned: half the headers straddle two cache
// lines, so both ends are fetched.
void PrefetchObjectHeader(const Object* object)
{
    if (object == nullptr)
        return;
    __builtin_prefetch(object);
    __builtin_prefetch(reinterpret_cast<const char*>(object) + sizeof(Object) - 1);
}

void* BatchDeleteThreadLoop(void* userData)
{
    ThreadedByteStream& stream = static_cast<BatchDeleteThread*>(userData)->stream;
    for (;;)
    {
        const std::int32_t count = stream.ReadValue<std::int32_t>();
        if (count == 0)
            break;
        Object* const* objects = static_cast<Object* const*>(
            stream.GetReadDataPointer(count * static_cast<std::int32_t>(sizeof(Object*)), alignof(Object*)));
        for (std::int32_t i = 0; objects != nullptr && i < count; ++i)
            DeleteUnregisteredObject(objects[i]);
        // The pointers are read straight from the ring, so their space is given back after the
        // last destructor of the batch.
        stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    return nullptr;
}
}  // namespace

BatchDelete BeginBatchDelete(std::uint32_t count)
{
    BatchDelete batch;
    // A request for 600 objects gets 256 slots; BatchDeleteObjects loops and so makes batches of
    // 256, 256 and 88.
    batch.reservedObjectCount = std::min(count, kMaxBatchDeleteObjects);
    if (batch.reservedObjectCount == 0)
        return batch;
    const std::int32_t bytes = static_cast<std::int32_t>(batch.reservedObjectCount * sizeof(Object*));
    if (s_Deleter != nullptr)
    {
        // The count goes into the stream before the caller knows how many slots it will use, which
        // is why EndBatchDelete has to null the rest.
        s_Deleter->stream.WriteValue<std::int32_t>(static_cast<std::int32_t>(batch.reservedObjectCount));
        batch.objects = static_cast<Object**>(s_Deleter->stream.GetWriteDataPointer(bytes, alignof(Object*)));
    }
    else
    {
        batch.objects = static_cast<Object**>(LabelledAlloc(bytes, alignof(Object*), kMemTempAlloc, 0, "", 0));
    }
    if (batch.objects == nullptr)
        batch.reservedObjectCount = 0;
    return batch;
}

void EndBatchDelete(BatchDelete& batch)
{
    if (batch.objects == nullptr)
        return;
    const std::uint32_t used = std::min(batch.objectCount, batch.reservedObjectCount);
    // The objects of a large collection are cold: fetching the headers
    // ahead overlaps the misses the unregistering would otherwise take one
    // after another.
    constexpr std::uint32_t kPrefetchDistance = 32;
    for (std::uint32_t i = 0; i < std::min(used, kPrefetchDistance); ++i)
        PrefetchObjectHeader(batch.objects[i]);
    {
        // The lock covers the unregistering alone; the destructors run after it is released, on
        // either path.
        Mutex::AutoLock lock(GetObjectMutex());
        IDMapCleanupDeferral deferral;
        for (std::uint32_t i = 0; i < used; ++i)
        {
            // The loop above fetched headers 0 to 31, so step 0 continues with header 32 and each
            // step stays 32 ahead.
            if (i + kPrefetchDistance < used)
                PrefetchObjectHeader(batch.objects[i + kPrefetchDistance]);
            UnregisterObject(batch.objects[i]);
        }
    }
    // The reader walks all reserved slots. With 256 reserved and 10 used, slots 10 to 255 would
    // otherwise hold stale bytes taken for pointers.
    std::fill(batch.objects + used, batch.objects + batch.reservedObjectCount, nullptr);
    ++s_Stats.batchCount;
    s_Stats.objectCount += used;
    s_Stats.largestBatch = std::max(s_Stats.largestBatch, used);
    if (s_Deleter != nullptr)
    {
        s_Deleter->stream.WriteSubmitData();
    }
    else
    {
        for (std::uint32_t i = 0; i < used; ++i)
            DeleteUnregisteredObject(batch.objects[i]);
        LabelledFree(batch.objects, kMemTempAlloc);
    }
    batch = BatchDelete{};
}

void BatchDeleteObjects(const int* instanceIDs, std::uint32_t count)
{
    IDMapCleanupDeferral deferral;
    while (count > 0)
    {
        BatchDelete batch = BeginBatchDelete(count);
        if (batch.objects == nullptr)
            return;
        // All ids of a batch are looked up before any object is unregistered, so an id must not
        // occur twice in it.
        for (std::uint32_t i = 0; i < batch.reservedObjectCount; ++i)
            batch.objects[i] = FindObjectInIDMap(instanceIDs[i]);
        batch.objectCount = batch.reservedObjectCount;
        instanceIDs += batch.reservedObjectCount;
        count -= batch.reservedObjectCount;
        EndBatchDelete(batch);
    }
}

void StartBatchDeleteThread()
{
    if (s_Deleter != nullptr)
        return;
    void* memory = LabelledAlloc(sizeof(BatchDeleteThread), alignof(BatchDeleteThread), kMemGarbageCollector, 0,
                                 "", 0);
    if (memory == nullptr)
        return;
    BatchDeleteThread* deleter = new (memory) BatchDeleteThread();
    deleter->stream.Create(kStreamModeThreaded, kBatchDeleteStreamSize);
    deleter->thread.SetName("BatchDeleteObjects");
    deleter->thread.SetPriority(kBelowNormalPriority);
    // s_Deleter is set after a successful start. On failure it stays null and batches continue to
    // be deleted on the calling thread.
    if (!deleter->thread.Run(&BatchDeleteThreadLoop, deleter))
    {
        deleter->~BatchDeleteThread();
        LabelledFree(deleter, kMemGarbageCollector);
        return;
    }
    s_Deleter = deleter;
}

void StopBatchDeleteThread()
{
    BatchDeleteThread* deleter = s_Deleter;
    if (deleter == nullptr)
        return;
    // The zero count is queued behind the earlier batches, so the loop reaches it after deleting
    // them.
    deleter->stream.WriteValue<std::int32_t>(0);
    deleter->stream.WriteSubmitData();
    // The thread reads the stream until it exits, so the wait must come before the stream and the
    // memory are torn down.
    deleter->thread.WaitForExit(ThreadQuitMode::JustWait);
    s_Deleter = nullptr;
    deleter->stream.Destroy();
    deleter->~BatchDeleteThread();
    LabelledFree(deleter, kMemGarbageCollector);
}

bool IsBatchDeleteThreadRunning()
{
    return s_Deleter != nullptr;
}

BatchDeleteStats GetBatchDeleteStats()
{
    return s_Stats;
}
