#pragma once
// IntegrationQueue: what a load operation hands from the loading thread to
// the main thread while it still loads. Two single-producer, single-consumer
// FIFOs of linked blocks (memory label Serialization): instance ids of
// objects that can be integrated early (blocks of 4096 bytes) and objects
// with an asynchronous GPU upload in flight (blocks of 32768 bytes).
//
// Threads: the loading thread pushes (ObjectLoaded, PostIntegrationIDs), the
// main thread integrates and frees. An entry is written before its size is
// added to the FIFO's atomic byte count, and the consumer reads only what
// the count covers, so no lock is needed between the two. FreeBlocks is for
// when the producer has finished.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class Object;
class PersistentManager;
struct LoadProgress;

// Untyped FIFO of fixed-size entries in linked blocks of blockSize bytes
// (the block header included).
class BlockFifoBase
{
public:
    BlockFifoBase(std::size_t blockSize, std::size_t entrySize, std::size_t entryAlignment, MemoryLabel label);
    ~BlockFifoBase();
    BlockFifoBase(const BlockFifoBase&) = delete;
    BlockFifoBase& operator=(const BlockFifoBase&) = delete;

    // Producer. False when a new block could not be allocated (reported by
    // the memory manager; the entry is dropped).
    bool PushBytes(const void* entry);
    // Consumer: the first entry, or null when the FIFO is empty. The entry
    // stays valid until Pop.
    const void* FrontBytes();
    // Consumer: drops the first entry; frees its block once the block is
    // consumed and a next block exists.
    void Pop();
    bool IsEmpty() const { return m_ByteCount.load() == 0; }
    std::size_t GetByteCount() const { return m_ByteCount.load(); }
    std::size_t GetEntriesPerBlock() const { return m_EntriesPerBlock; }
    // Number of blocks currently allocated (consumer side, or quiescent).
    int GetBlockCount() const { return m_BlockCount.load(); }
    // Frees every block; both sides must be idle. The FIFO stays usable.
    void FreeBlocks();

private:
    struct Block
    {
        std::atomic<Block*> next;
    };

    Block* AllocateBlock();
    void FreeBlock(Block* block);
    std::uint8_t* EntryAt(Block* block, std::size_t index) const;

    const std::size_t m_BlockSize;
    const std::size_t m_EntrySize;
    const std::size_t m_DataOffset;
    const std::size_t m_EntriesPerBlock;
    const MemoryLabel m_Label;
    // Published by the producer (release) before the byte count covering
    // its first entry; read by the consumer (acquire) when it has no block.
    std::atomic<Block*> m_Head{nullptr};
    // Producer side.
    Block* m_WriteBlock = nullptr;
    std::size_t m_WriteIndex = 0;
    // Consumer side.
    Block* m_ReadBlock = nullptr;
    std::size_t m_ReadIndex = 0;
    std::atomic<std::size_t> m_ByteCount{0};
    std::atomic<int> m_BlockCount{0};
};

template <class T>
class BlockFifo : public BlockFifoBase
{
    static_assert(std::is_trivially_copyable_v<T>, "FIFO entries are copied as bytes");

public:
    explicit BlockFifo(std::size_t blockSize, MemoryLabel label = kMemSerialization)
        : BlockFifoBase(blockSize, sizeof(T), alignof(T), label)
    {
    }
    bool Push(const T& entry) { return PushBytes(&entry); }
    const T* Front() { return static_cast<const T*>(FrontBytes()); }
};

struct AsyncUploadRecord
{
    std::uint64_t uploadHandle0;
    std::uint64_t uploadHandle1;
    std::int32_t instanceID;
};

class IntegrationQueue
{
public:
    static constexpr std::size_t kIDBlockSize = 4096;
    static constexpr std::size_t kUploadBlockSize = 32768;

    IntegrationQueue();
    IntegrationQueue(const IntegrationQueue&) = delete;
    IntegrationQueue& operator=(const IntegrationQueue&) = delete;

    // The per-object callback of a load's progress record (userData: the
    // queue), loading thread: an object that started an asynchronous upload
    // goes to the upload FIFO; otherwise an animation clip, texture or mesh
    // goes to the id FIFO so it is integrated while the rest still loads.
    static void ObjectLoaded(Object& object, void* userData);
    // Adds ObjectLoaded for this queue to the progress record.
    void AttachTo(LoadProgress& progress);
    // Loading thread: the persistent manager's queued objects, in awake
    // order, into the id FIFO, except those this queue already took early:
    // an object with an upload in flight must wait for its upload, and one
    // taken for early integration needs no second entry.
    void PostIntegrationIDs(PersistentManager& manager);

    // Loading thread.
    void PushInstanceID(int instanceID);
    void PushUpload(const AsyncUploadRecord& record);

    // Main thread: integrates ids, then finished uploads, while fewer than
    // budgetMs whole milliseconds have passed; stops (false) when the
    // persistent manager's integration mutex is busy or an upload is not
    // finished. True only when both FIFOs are empty and the procedural
    // material system (when there is one) is not processing.
    bool IntegrateTimeSliced(int budgetMs);
    bool IsEmpty() const { return m_IDs.IsEmpty() && m_Uploads.IsEmpty(); }
    // Both sides idle.
    void FreeBlocks();

    BlockFifo<int>& GetIDFifo() { return m_IDs; }
    BlockFifo<AsyncUploadRecord>& GetUploadFifo() { return m_Uploads; }

private:
    BlockFifo<int> m_IDs;
    BlockFifo<AsyncUploadRecord> m_Uploads;
    // Loading thread only: the ids pushed by ObjectLoaded.
    dynamic_array<int> m_TakenEarly{kMemSerialization};
};
