#pragma once
// AtomicNodePool: spare AtomicNodes for the lock-free containers, kept on an
// AtomicStack and allocated under one memory label when the stack runs dry.
//
// Thread contract: any thread may allocate and free; construction and
// destruction belong to the owner, when no node is in use any more.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicStack.h"

class AtomicNodePool
{
public:
    // Prefills count nodes (alignment 16).
    AtomicNodePool(int count, MemoryLabel label);
    // Frees every spare node.
    ~AtomicNodePool();
    AtomicNodePool(const AtomicNodePool&) = delete;
    AtomicNodePool& operator=(const AtomicNodePool&) = delete;

    // A spare node, or a new one; null only when the memory manager has
    // none (it reported that).
    AtomicNode* Allocate();
    void Free(AtomicNode* node);

private:
    AtomicNode* NewNode() const;

    AtomicStack m_Spares;
    MemoryLabel m_Label;
};
