#include "Runtime/Core/Threads/AtomicQueue.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicPairInternal.h"
#include "Runtime/Core/Threads/RaceDetectorAnnotations.h"

#include <new>

AtomicQueue::AtomicQueue(AtomicNode* dummy) : m_HeadPair(AtomicPair::Make(dummy, 0)), m_Tail(dummy)
{
    dummy->m_Next = nullptr;
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    __atomic_store_n(&last->m_Next, nullptr, __ATOMIC_RELAXED);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Pairs with the acquire load of the link in Dequeue: the payload written
    // before the enqueue is visible to the consumer that takes it.
    __atomic_store_n(&previous->m_Next, first, __ATOMIC_RELEASE);
}

AtomicNode* AtomicQueue::Dequeue()
{
    AtomicPair::Pair current = AtomicPair::Load(&m_HeadPair);
    for (;;)
    {
        AtomicNode* head = AtomicPair::PointerOf<AtomicNode>(current);
        // head, and next with it, may already be another consumer's: what is
        // read of them counts only if the exchange below succeeds. The
        // payload is copied before it, since once it succeeds next is the new
        // dummy and another consumer may take it (and overwrite it) at once.
        void* data0 = nullptr;
        void* data1 = nullptr;
        void* data2 = nullptr;
        ORVAN_SPECULATIVE_READS_BEGIN();
        AtomicNode* next = __atomic_load_n(&head->m_Next, __ATOMIC_ACQUIRE);
        if (next != nullptr)
        {
            data0 = __atomic_load_n(&next->m_Data[0], __ATOMIC_RELAXED);
            data1 = __atomic_load_n(&next->m_Data[1], __ATOMIC_RELAXED);
            data2 = __atomic_load_n(&next->m_Data[2], __ATOMIC_RELAXED);
        }
        ORVAN_SPECULATIVE_READS_END();
        if (next == nullptr)
        {
            // head may be a node another consumer already took and re-enqueued
            // (its link cleared): only an unchanged head means empty.
            AtomicPair::Pair again = AtomicPair::Load(&m_HeadPair);
            if (again == current)
                return nullptr;
            current = again;
            continue;
        }
        AtomicPair::Pair desired = AtomicPair::Make(next, AtomicPair::TagOf(current) + 1);
        AtomicPair::Pair found = AtomicPair::CompareExchange(&m_HeadPair, current, desired);
        if (found == current)
        {
            // The old dummy is ours now, its link with it. The payload stays
            // unseen where it was read (next is not ours): the sanitizer sees
            // it written here, into the node the consumer owns, and a write
            // into next not ordered before its hand-over meets the write of
            // the consumer that takes next in turn.
            ORVAN_OWNED_READ(&head->m_Next);
            head->m_Data[0] = data0;
            head->m_Data[1] = data1;
            head->m_Data[2] = data2;
            return head;
        }
        current = found;
    }
}

bool AtomicQueue::IsEmpty() const
{
    // A hint: the dummy read may be taken by a consumer meanwhile.
    AtomicNode* head = GetDummy();
    ORVAN_SPECULATIVE_READS_BEGIN();
    const bool empty = __atomic_load_n(&head->m_Next, __ATOMIC_ACQUIRE) == nullptr;
    ORVAN_SPECULATIVE_READS_END();
    return empty;
}

AtomicNode* AtomicQueue::GetDummy() const
{
    return reinterpret_cast<AtomicNode*>(static_cast<std::uintptr_t>(AtomicPair::LoadPointerWord(&m_HeadPair)));
}

AtomicQueue* CreateAtomicQueue()
{
    void* memory = LabelledAlloc(sizeof(AtomicQueue), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    void* dummy = LabelledAlloc(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    if (dummy == nullptr)
    {
        LabelledFree(memory, kMemThread);
        return nullptr;
    }
    return new (memory) AtomicQueue(new (dummy) AtomicNode());
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    ASSERT(queue->IsEmpty(), "DestroyAtomicQueue on a queue that still holds nodes");
    AtomicNode* dummy = queue->GetDummy();
    queue->~AtomicQueue();
    LabelledFree(dummy, kMemThread);
    LabelledFree(queue, kMemThread);
}
