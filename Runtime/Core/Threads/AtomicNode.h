#pragma once
// The link of the lock-free containers: the next pointer, then three payload
// words. Users may use larger records whose first word is the link (stacks
// only: a queue hands back payloads of exactly three words).
//
// Nodes belong to their users, who recycle them (through other stacks) and
// free them only when no container can reach them any more.

struct AtomicNode
{
    AtomicNode* m_Next;
    void* m_Data[3];

    AtomicNode* Next() const { return m_Next; }

    // Stores next and returns the previous value, without atomicity: for
    // chains that are not yet published to a container.
    AtomicNode* Link(AtomicNode* next)
    {
        AtomicNode* previous = m_Next;
        m_Next = next;
        return previous;
    }
};
