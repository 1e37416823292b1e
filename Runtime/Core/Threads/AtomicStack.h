#pragma once
// Lock-free LIFO stack of AtomicNodes, safe for any number of concurrent
// pushers and poppers. The (top, tag) pair changes only by one 128-bit
// compare-exchange, and every change adds 1 to the tag: a node popped and
// pushed again between a reader's load and its exchange makes the exchange
// fail, so there is no ABA.
//
// The stack never frees nodes; popped nodes belong to the caller.

#include "Runtime/Core/Threads/AtomicNode.h"

class alignas(16) AtomicStack
{
public:
    constexpr AtomicStack() = default;
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    // Pushes a chain first .. last already linked through their next words.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Pop();
    // The whole chain, top first; null when empty.
    AtomicNode* PopAll();
    // In one exchange, the top node and the nodes below it while
    // accept(node, context) holds, at most maxCount of them: they stay linked
    // through their next words, the last one's still pointing into the stack,
    // so count says how many were taken. Null (count 0) when the stack is
    // empty or its top is not accepted. accept may be shown nodes that
    // another thread is taking meanwhile; its answers count only when the
    // exchange succeeds.
    AtomicNode* PopWhile(int maxCount, bool (*accept)(const AtomicNode*, const void*), const void* context,
                         int& count);
    // In one exchange, the top node and the nodes below it down to the one
    // lastOf(top, context, count) names, count of them: for chains whose
    // shape the caller knows, so that the nodes are not walked one by one.
    // They stay linked, the last one's link still pointing into the stack.
    // Null (count 0) when the stack is empty or lastOf takes none. As with
    // PopWhile, lastOf may be shown a node another thread is taking; its
    // answer counts only when the exchange succeeds.
    AtomicNode* PopRun(const AtomicNode* (*lastOf)(const AtomicNode* top, const void* context, int& count),
                       const void* context, int& count);
    bool IsEmpty() const;
    // The top node at the moment of the look, without taking it: another
    // thread may take it at any time, so only a hint.
    AtomicNode* Peek() const
    {
        // The top's word of the pair (see AtomicPair::LoadPointerWord).
        using Word = unsigned long long __attribute__((may_alias));
        return reinterpret_cast<AtomicNode*>(__atomic_load_n(reinterpret_cast<const Word*>(&m_Pair), __ATOMIC_ACQUIRE));
    }

private:
    // Top node in the low 64 bits, tag in the high 64 bits.
    unsigned __int128 m_Pair = 0;
};

static_assert(sizeof(AtomicStack) == 16, "AtomicStack must be one 128-bit pair");

// Allocates a stack (label Thread, aligned to 16, empty); null when the
// memory manager cannot serve it.
AtomicStack* CreateAtomicStack();
// Frees the stack, not its nodes. Null is ignored.
void DestroyAtomicStack(AtomicStack* stack);
