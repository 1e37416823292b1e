#pragma once
// The activation queue of the persistent manager: objects produced or read
// by a load and not yet integrated, keyed by instance id in an
// open-addressing table (linear probing, capacity a power of two and at
// least 32, grown to keep at most half the slots used, shrunk when fewer
// than a fifth are, with reserved empty and deleted keys) so that the main
// thread finds and removes entries cheaply.
//
// Not locked: the persistent manager guards it with its integration mutex.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/InstanceIDHash.h"

class Object;
class TypeTree;

// The flags sit beside the id, so an entry takes 24 bytes: a large load's
// table is memory touched for the first time.
struct ActivationEntry
{
    int instanceID = kInstanceIDMapEmptyKey;
    bool safeRead = false;
    bool readComplete = false;
    bool readRequested = false;
    Object* object = nullptr;
    const TypeTree* typeTree = nullptr;
};

class ActivationQueue
{
public:
    ActivationQueue();

    ActivationEntry* Find(int instanceID);
    // The entry of the id, made empty-handed when new. Ids must not be the
    // reserved keys (file ids are positive).
    ActivationEntry& Insert(int instanceID);
    bool Erase(int instanceID);
    // Grows the table so that count more entries fit without rehashing.
    void Reserve(std::size_t count);
    void Clear();
    std::size_t size() const { return m_Used; }
    bool empty() const { return m_Used == 0; }
    std::size_t capacity() const { return m_Slots.size(); }

    template <class Visit>
    void ForEach(Visit visit)
    {
        for (ActivationEntry& entry : m_Slots)
        {
            if (entry.instanceID != kInstanceIDMapEmptyKey && entry.instanceID != kInstanceIDMapDeletedKey)
                visit(entry);
        }
    }

private:
    static constexpr std::size_t kMinimumCapacity = 32;
    static constexpr std::size_t kMaximumKeptCapacity = std::size_t(1) << 19;
    void Rehash(std::size_t capacity);
    std::size_t Probe(int instanceID) const;

    dynamic_array<ActivationEntry> m_Slots{kMemSerialization};
    std::size_t m_Used = 0;
    std::size_t m_Deleted = 0;
};
