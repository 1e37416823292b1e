#pragma once
// Lock-free FIFO queue of AtomicNodes, safe for any number of concurrent
// producers and consumers.
//
// It always holds one dummy node. Dequeue hands back the old dummy carrying
// the payload of the node that became the new dummy: the node a consumer gets
// is not the node that was enqueued, but it carries that node's three payload
// words. The (head, tag) pair changes by 128-bit compare-exchange with a tag
// against reuse; the tail changes by atomic exchange.
//
// An enqueue becomes visible once it linked its node behind the previous
// tail; until then consumers may find the queue empty.

#include "Runtime/Core/Threads/AtomicNode.h"

class alignas(16) AtomicQueue
{
public:
    // The queue takes dummy (not null) as its first dummy node.
    explicit AtomicQueue(AtomicNode* dummy);
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node);
    // Enqueues a chain first .. last already linked through their next words.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // A node carrying the oldest payload, owned by the caller; null when empty.
    AtomicNode* Dequeue();
    bool IsEmpty() const;

    // The current dummy node, which the owner frees when it tears down an
    // empty queue.
    AtomicNode* GetDummy() const;

private:
    // Head (the dummy) in the low 64 bits, tag in the high 64 bits.
    unsigned __int128 m_HeadPair;
    AtomicNode* m_Tail;
};

// Allocates a queue and its dummy node (label Thread); null when the memory
// manager cannot serve them.
AtomicQueue* CreateAtomicQueue();
// Frees the dummy node and the queue; the queue must be empty. Null is ignored.
void DestroyAtomicQueue(AtomicQueue* queue);
