/*
 * Nodes given back go to the spare stack and return to the memory manager only in the destructor,
 * so the pool does not shrink while in use.
 */
#include "Runtime/Core/Pools/AtomicNodePool.h"

#include <new>

AtomicNodePool::AtomicNodePool(int count, MemoryLabel label)
    : m_Label(label)
{
    // A failed allocation is skipped, leaving fewer than count spares.
    for (int i = 0; i < count; ++i)
    {
        if (AtomicNode* node = NewNode())
            m_Spares.Push(node);
    }
}

AtomicNodePool::~AtomicNodePool()
{
    while (AtomicNode* node = m_Spares.Pop())
        LabelledFree(node, m_Label);
}

AtomicNode* AtomicNodePool::NewNode() const
{
    void* memory = LabelledAlloc(sizeof(AtomicNode), 16, m_Label, kAllocateOptionNone, "", 0);
    return memory != nullptr ? new (memory) AtomicNode() : nullptr;
}

AtomicNode* AtomicNodePool::Allocate()
{
    if (AtomicNode* node = m_Spares.Pop())
        return node;
    return NewNode();
}

void AtomicNodePool::Free(AtomicNode* node)
{
    if (node != nullptr)
        m_Spares.Push(node);
}
