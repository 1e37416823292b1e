#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicPairInternal.h"
#include "Runtime/Core/Threads/RaceDetectorAnnotations.h"

#include <new>

// Every exchange is a full barrier, which gives the release order a push
// needs (the node's link and payload before its publication) and the acquire
// order a pop needs (the published node before reading its link).

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    AtomicPair::Pair current = AtomicPair::Load(&m_Pair);
    for (;;)
    {
        __atomic_store_n(&last->m_Next, AtomicPair::PointerOf<AtomicNode>(current), __ATOMIC_RELAXED);
        AtomicPair::Pair desired = AtomicPair::Make(first, AtomicPair::TagOf(current) + 1);
        AtomicPair::Pair found = AtomicPair::CompareExchange(&m_Pair, current, desired);
        if (found == current)
            return;
        current = found;
    }
}

AtomicNode* AtomicStack::Pop()
{
    AtomicPair::Pair current = AtomicPair::Load(&m_Pair);
    for (;;)
    {
        AtomicNode* top = AtomicPair::PointerOf<AtomicNode>(current);
        if (top == nullptr)
            return nullptr;
        // top may already have been popped by another thread and be in use
        // elsewhere: nodes are never freed while reachable, so the read is
        // safe, and the tag makes the exchange fail if anything moved.
        ORVAN_SPECULATIVE_READS_BEGIN();
        AtomicNode* next = __atomic_load_n(&top->m_Next, __ATOMIC_RELAXED);
        ORVAN_SPECULATIVE_READS_END();
        AtomicPair::Pair desired = AtomicPair::Make(next, AtomicPair::TagOf(current) + 1);
        AtomicPair::Pair found = AtomicPair::CompareExchange(&m_Pair, current, desired);
        if (found == current)
        {
            ORVAN_OWNED_READ(&top->m_Next);
            return top;
        }
        current = found;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    AtomicPair::Pair current = AtomicPair::Load(&m_Pair);
    for (;;)
    {
        AtomicNode* top = AtomicPair::PointerOf<AtomicNode>(current);
        if (top == nullptr)
            return nullptr;
        AtomicPair::Pair desired = AtomicPair::Make(nullptr, AtomicPair::TagOf(current) + 1);
        AtomicPair::Pair found = AtomicPair::CompareExchange(&m_Pair, current, desired);
        if (found == current)
            return top;
        current = found;
    }
}

AtomicNode* AtomicStack::PopWhile(int maxCount, bool (*accept)(const AtomicNode*, const void*), const void* context,
                                  int& count)
{
    // A run whose last node is found by walking: as in Pop, the nodes walked
    // may already be another thread's, but they are never freed while
    // reachable, and the tag makes the exchange fail if anything moved, so a
    // walk that succeeds saw the stack as it stood.
    struct Walk
    {
        int maxCount;
        bool (*accept)(const AtomicNode*, const void*);
        const void* context;
    };
    const Walk walk{maxCount, accept, context};
    const auto lastAccepted = [](const AtomicNode* top, const void* data, int& taken) -> const AtomicNode* {
        const Walk& w = *static_cast<const Walk*>(data);
        const AtomicNode* last = nullptr;
        for (const AtomicNode* node = top; taken < w.maxCount && node != nullptr && w.accept(node, w.context);
             node = __atomic_load_n(&node->m_Next, __ATOMIC_RELAXED))
        {
            last = node;
            ++taken;
        }
        return last;
    };
    return PopRun(lastAccepted, &walk, count);
}

AtomicNode* AtomicStack::PopRun(const AtomicNode* (*lastOf)(const AtomicNode*, const void*, int&),
                                const void* context, int& count)
{
    count = 0;
    AtomicPair::Pair current = AtomicPair::Load(&m_Pair);
    for (;;)
    {
        AtomicNode* top = AtomicPair::PointerOf<AtomicNode>(current);
        if (top == nullptr)
            return nullptr;
        int taken = 0;
        // lastOf, too, reads nodes another thread may be taking.
        ORVAN_SPECULATIVE_READS_BEGIN();
        const AtomicNode* last = lastOf(top, context, taken);
        const bool any = last != nullptr && taken > 0;
        AtomicNode* rest = any ? __atomic_load_n(&last->m_Next, __ATOMIC_RELAXED) : nullptr;
        ORVAN_SPECULATIVE_READS_END();
        if (!any)
            return nullptr;
        AtomicPair::Pair desired = AtomicPair::Make(rest, AtomicPair::TagOf(current) + 1);
        AtomicPair::Pair found = AtomicPair::CompareExchange(&m_Pair, current, desired);
        if (found == current)
        {
#if defined(ORVAN_TSAN)
            // The links walked, now the caller's.
            const AtomicNode* node = top;
            for (int i = 0; i < taken; ++i, node = node->m_Next)
                ORVAN_OWNED_READ(&node->m_Next);
#endif
            count = taken;
            return top;
        }
        current = found;
    }
}

bool AtomicStack::IsEmpty() const
{
    return AtomicPair::LoadPointerWord(&m_Pair) == 0;
}

AtomicStack* CreateAtomicStack()
{
    void* memory = LabelledAlloc(sizeof(AtomicStack), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    LabelledFree(stack, kMemThread);
}
