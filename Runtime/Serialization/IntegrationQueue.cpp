/*
 * Passes loaded objects from the loading thread to the main thread and integrates them there
 * within a time budget. The loading side fills the queue through the per-object callback and later
 * through PostIntegrationIDs, which skips what the callback already took. The main thread looks at
 * the front entry, integrates it and only then pops it, so a slice that stops early resumes at the
 * same entry. Entries travel as raw bytes in linked blocks; each side keeps its own position, and
 * the atomic byte count tells the consumer what it may read.
 */
#include "Runtime/Serialization/IntegrationQueue.h"
#include "Runtime/Objects/ClassIDs.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Rounds up by integer division, so the alignment need not be a power of two but must not be zero:
// 9 aligned to 8 gives 16 / 8 * 8 = 16, while 8 stays 8.
std::size_t AlignUp(std::size_t value, std::size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
} // namespace

// BlockFifoBase ---------------------------------------------------------------

BlockFifoBase::BlockFifoBase(std::size_t blockSize, std::size_t entrySize, std::size_t entryAlignment,
                             MemoryLabel label)
    : m_BlockSize(blockSize),
      m_EntrySize(entrySize),
      m_DataOffset(AlignUp(sizeof(Block), entryAlignment)),
      m_EntriesPerBlock((blockSize - AlignUp(sizeof(Block), entryAlignment)) / entrySize),
      m_Label(label)
{
    // With 8-byte pointers the header takes 8 bytes, so an id block holds (4096 - 8) / 4 = 1022
    // entries and an upload block (32768 - 8) / 24 = 1365.
    ASSERT(m_EntriesPerBlock > 0, "FIFO block too small for one entry");
}

BlockFifoBase::~BlockFifoBase()
{
    FreeBlocks();
}

BlockFifoBase::Block* BlockFifoBase::AllocateBlock()
{
    void* memory = LabelledAlloc(m_BlockSize, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // Only the header is constructed; the entry area stays uninitialised until PushBytes copies
    // into it.
    Block* block = new (memory) Block;
    block->next.store(nullptr, std::memory_order_relaxed);
    m_BlockCount.fetch_add(1);
    return block;
}

void BlockFifoBase::FreeBlock(Block* block)
{
    block->~Block();
    LabelledFree(block, m_Label);
    m_BlockCount.fetch_sub(1);
}

std::uint8_t* BlockFifoBase::EntryAt(Block* block, std::size_t index) const
{
    return reinterpret_cast<std::uint8_t*>(block) + m_DataOffset + index * m_EntrySize;
}

// A null write block means nothing was pushed yet, or FreeBlocks has run. When allocation fails,
// neither position nor count has changed, so a later push simply tries again.
bool BlockFifoBase::PushBytes(const void* entry)
{
    if (m_WriteBlock == nullptr)
    {
        Block* first = AllocateBlock();
        if (first == nullptr)
            return false;
        m_WriteBlock = first;
        m_WriteIndex = 0;
        // Pairs with the acquire load in FrontBytes.
        m_Head.store(first, std::memory_order_release);
    }
    else if (m_WriteIndex == m_EntriesPerBlock)
    {
        Block* next = AllocateBlock();
        if (next == nullptr)
            return false;
        // Linked before the byte count covers an entry in it; pairs with the
        // acquire load in FrontBytes and Pop.
        m_WriteBlock->next.store(next, std::memory_order_release);
        m_WriteBlock = next;
        m_WriteIndex = 0;
    }
    std::memcpy(EntryAt(m_WriteBlock, m_WriteIndex), entry, m_EntrySize);
    ++m_WriteIndex;
    m_ByteCount.fetch_add(m_EntrySize);
    return true;
}

const void* BlockFifoBase::FrontBytes()
{
    if (m_ByteCount.load() == 0)
        return nullptr;
    if (m_ReadBlock == nullptr)
    {
        m_ReadBlock = m_Head.load(std::memory_order_acquire);
        m_ReadIndex = 0;
    }
    // Reached when Pop used up a block that had no successor yet. After 1022 ids pushed and popped
    // the read index stays at 1022; the next push links a new block, and this step moves on to it.
    if (m_ReadIndex == m_EntriesPerBlock)
    {
        // The count covers an entry beyond this block, so its successor is
        // linked; the consumed block goes now.
        Block* next = m_ReadBlock->next.load(std::memory_order_acquire);
        FreeBlock(m_ReadBlock);
        m_ReadBlock = next;
        m_ReadIndex = 0;
    }
    return EntryAt(m_ReadBlock, m_ReadIndex);
}

void BlockFifoBase::Pop()
{
    // More than an empty check: FrontBytes also steps off a used-up block, so the increment below
    // counts in the block that really holds the entry.
    if (FrontBytes() == nullptr)
        return;
    ++m_ReadIndex;
    m_ByteCount.fetch_sub(m_EntrySize);
    if (m_ReadIndex == m_EntriesPerBlock)
    {
        // The producer may still write into this block's successor later;
        // without one the block stays until the next entry arrives.
        if (Block* next = m_ReadBlock->next.load(std::memory_order_acquire))
        {
            FreeBlock(m_ReadBlock);
            m_ReadBlock = next;
            m_ReadIndex = 0;
        }
    }
}

void BlockFifoBase::FreeBlocks()
{
    // m_Head keeps pointing at the first block even after the consumer has freed it, so it is a
    // valid start only while the consumer has not taken a block.
    Block* block = m_ReadBlock != nullptr ? m_ReadBlock : m_Head.load();
    while (block != nullptr)
    {
        Block* next = block->next.load();
        FreeBlock(block);
        block = next;
    }
    m_Head.store(nullptr);
    m_WriteBlock = nullptr;
    m_WriteIndex = 0;
    m_ReadBlock = nullptr;
    m_ReadIndex = 0;
    m_ByteCount.store(0);
}

// IntegrationQueue ------------------------------------------------------------

IntegrationQueue::IntegrationQueue() : m_IDs(kIDBlockSize), m_Uploads(kUploadBlockSize)
{
}

void IntegrationQueue::ObjectLoaded(Object& object, void* userData)
{
    auto* queue = static_cast<IntegrationQueue*>(userData);
    const AsyncUploadTicket ticket = GetAsyncUploadManager().QueueUploadForObject(object);
    if (ticket.started)
    {
        queue->PushUpload(AsyncUploadRecord{ticket.handle0, ticket.handle1, object.GetInstanceID()});
        queue->m_TakenEarly.push_back(object.GetInstanceID());
        return;
    }
    if (object.IsDerivedFrom(kAnimationClipClassID) || object.IsDerivedFrom(kTextureClassID) ||
        object.IsDerivedFrom(kMeshClassID))
    {
        queue->PushInstanceID(object.GetInstanceID());
        queue->m_TakenEarly.push_back(object.GetInstanceID());
    }
}

void IntegrationQueue::PushInstanceID(int instanceID)
{
    m_IDs.Push(instanceID);
}

void IntegrationQueue::PushUpload(const AsyncUploadRecord& record)
{
    m_Uploads.Push(record);
}

void IntegrationQueue::AttachTo(LoadProgress& progress)
{
    progress.callbacks.push_back({&IntegrationQueue::ObjectLoaded, this});
}

void IntegrationQueue::PostIntegrationIDs(PersistentManager& manager)
{
    dynamic_array<int> ids(kMemTempAlloc);
    manager.PostIntegrationIDs(ids);
    // Sorted for the binary search; ids keeps the manager's order. The list is kept afterwards, so
    // a second call still filters earlier ids, and sorting again covers those appended since.
    std::sort(m_TakenEarly.begin(), m_TakenEarly.end());
    for (int id : ids)
    {
        if (!std::binary_search(m_TakenEarly.begin(), m_TakenEarly.end(), id))
            PushInstanceID(id);
    }
}

bool IntegrationQueue::IntegrateTimeSliced(int budgetMs)
{
    if (!IsEmpty())
    {
        const double start = GetTimeSinceStartup();
        // Whole milliseconds, rounded down: with a budget of 2, another entry starts at 1.9 ms but
        // not at 2.0. Time is checked only between entries, so one slow object can overrun the
        // budget, and a budget of 0 integrates nothing.
        auto elapsedMs = [start] { return std::floor((GetTimeSinceStartup() - start) * 1000.0); };
        Mutex& integrationMutex = GetPersistentManager().GetIntegrationMutex();

        while (elapsedMs() < budgetMs)
        {
            const int* front = m_IDs.Front();
            if (front == nullptr)
                break;
            const int instanceID = *front;
            // The loading thread holds the mutex while it reads; wait for a
            // later frame rather than stall this one.
            if (!integrationMutex.TryLock())
                return false;
            GetPersistentManager().IntegrateObject(instanceID);
            m_IDs.Pop();
        }

        while (elapsedMs() < budgetMs)
        {
            const AsyncUploadRecord* front = m_Uploads.Front();
            if (front == nullptr)
                break;
            const AsyncUploadRecord upload = *front;
            // Uploads are taken strictly in order: an unfinished one at the front holds back
            // finished ones behind it until a later call.
            if (!GetAsyncUploadManager().IsUploadComplete(upload.uploadHandle0, upload.uploadHandle1))
                return false;
            if (!integrationMutex.TryLock())
                return false;
            GetPersistentManager().IntegrateObject(upload.instanceID);
            m_Uploads.Pop();
        }
    }

    // Checked again because the loops may have ended on the budget, or the loading thread may have
    // pushed meanwhile.
    if (!IsEmpty())
        return false;
    const SubstanceSystem* substances = GetSubstanceSystem();
    return substances == nullptr || !substances->IsProcessing();
}

void IntegrationQueue::FreeBlocks()
{
    m_IDs.FreeBlocks();
    m_Uploads.FreeBlocks();
    // Forgets the ids too; otherwise a reused queue would keep filtering them out in
    // PostIntegrationIDs.
    m_TakenEarly = dynamic_array<int>(kMemSerialization);
}
