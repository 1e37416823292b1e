#include "Runtime/Serialization/PersistentManagerActivationQueue.h"

#include <algorithm>

ActivationQueue::ActivationQueue()
{
    m_Slots.resize_initialized(kMinimumCapacity, ActivationEntry{});
}

namespace
{
// Ids of a file are handed out 2, 4, 6, ... and read in that order: their
// half keeps neighbours in neighbouring slots, so a load walks the table
// front to back instead of all over it. The high bits are folded in for ids
// that are far apart.
std::size_t SlotHash(int instanceID)
{
    const std::uint32_t id = static_cast<std::uint32_t>(instanceID);
    return std::size_t((id >> 1) ^ (id >> 21));
}
}

// The slot holding the id, or the empty slot where probing stopped.
std::size_t ActivationQueue::Probe(int instanceID) const
{
    const std::size_t mask = m_Slots.size() - 1;
    std::size_t index = SlotHash(instanceID) & mask;
    while (m_Slots[index].instanceID != instanceID && m_Slots[index].instanceID != kInstanceIDMapEmptyKey)
        index = (index + 1) & mask;
    return index;
}

ActivationEntry* ActivationQueue::Find(int instanceID)
{
    const std::size_t index = Probe(instanceID);
    return m_Slots[index].instanceID == instanceID ? &m_Slots[index] : nullptr;
}

ActivationEntry& ActivationQueue::Insert(int instanceID)
{
    if (ActivationEntry* entry = Find(instanceID))
        return *entry;
    // Deleted slots count as used for probing, so they trigger a rehash too.
    if ((m_Used + m_Deleted + 1) * 2 > m_Slots.size())
        Rehash((m_Used + 1) * 2 > m_Slots.size() ? m_Slots.size() * 2 : m_Slots.size());
    std::size_t index = Probe(instanceID);
    ActivationEntry& entry = m_Slots[index];
    entry = ActivationEntry{};
    entry.instanceID = instanceID;
    ++m_Used;
    return entry;
}

bool ActivationQueue::Erase(int instanceID)
{
    ActivationEntry* entry = Find(instanceID);
    if (entry == nullptr)
        return false;
    *entry = ActivationEntry{};
    entry->instanceID = kInstanceIDMapDeletedKey;
    --m_Used;
    ++m_Deleted;
    if (m_Slots.size() > kMinimumCapacity && m_Used * 5 < m_Slots.size())
    {
        std::size_t capacity = m_Slots.size();
        while (capacity > kMinimumCapacity && m_Used * 5 < capacity)
            capacity /= 2;
        Rehash(capacity);
    }
    return true;
}

void ActivationQueue::Clear()
{
    // The slots keep their room for the next load of as many objects: fresh
    // memory for a large table costs more than clearing the one in hand.
    if (m_Slots.size() <= kMaximumKeptCapacity)
    {
        std::fill(m_Slots.begin(), m_Slots.end(), ActivationEntry{});
    }
    else
    {
        m_Slots.clear();
        m_Slots.resize_initialized(kMinimumCapacity, ActivationEntry{});
    }
    m_Used = 0;
    m_Deleted = 0;
}

void ActivationQueue::Rehash(std::size_t capacity)
{
    dynamic_array<ActivationEntry> old(kMemSerialization);
    old.swap(m_Slots);
    m_Slots.resize_initialized(capacity, ActivationEntry{});
    m_Deleted = 0;
    for (const ActivationEntry& entry : old)
    {
        if (entry.instanceID != kInstanceIDMapEmptyKey && entry.instanceID != kInstanceIDMapDeletedKey)
            m_Slots[Probe(entry.instanceID)] = entry;
    }
}

void ActivationQueue::Reserve(std::size_t count)
{
    std::size_t capacity = m_Slots.size();
    while ((m_Used + m_Deleted + count) * 2 > capacity)
        capacity *= 2;
    if (capacity != m_Slots.size())
        Rehash(capacity);
}
