/*
 * Maintains two-way links in unordered arrays, where each side stores its position in the other.
 * Removal moves the last entry into the gap, so RemoveAt must renumber that entry's peer to keep
 * both sides matching. Unlinking and message delivery rely on these positions.
 */
#include "Runtime/Player/ObjectUserList.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>

void ObjectUserList::Link(ObjectUserList& a, ObjectUserList& b)
{
    // Both positions are the sizes before the push: with 2 entries in a and 5 in b, a gets {&b, 5}
    // and b gets {&a, 2}.
    const std::int32_t aIndex = static_cast<std::int32_t>(a.m_Entries.size());
    a.m_Entries.push_back(Entry{&b, static_cast<std::int32_t>(b.m_Entries.size())});
    b.m_Entries.push_back(Entry{&a, aIndex});
}

// The removed entry's own peer is not touched; the callers deal with that side. Removing index 1
// of 4 moves entry 3 to 1 and stores 1 in its peer.
void ObjectUserList::RemoveAt(ObjectUserList& list, std::size_t index)
{
    const std::size_t last = list.m_Entries.size() - 1;
    if (index != last)
    {
        const Entry moved = list.m_Entries[last];
        list.m_Entries[index] = moved;
        if (moved.peerIndex < 0)
            static_cast<ObjectUserNode*>(moved.peer)->m_Index = static_cast<std::int32_t>(index);
        else
            static_cast<ObjectUserList*>(moved.peer)->m_Entries[moved.peerIndex].peerIndex =
                static_cast<std::int32_t>(index);
    }
    list.m_Entries.pop_back();
}

void ObjectUserList::UnlinkAll()
{
    for (const Entry& entry : m_Entries)
    {
        if (entry.peerIndex < 0)
        {
            ObjectUserNode* node = static_cast<ObjectUserNode*>(entry.peer);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
        {
            // This may renumber a later entry here when two lists are linked more than once, so
            // entries are read by reference as the loop reaches them.
            RemoveAt(*static_cast<ObjectUserList*>(entry.peer), static_cast<std::size_t>(entry.peerIndex));
        }
    }
    // Swapping with an empty array releases the storage at scope end and keeps the memory label.
    dynamic_array<Entry> none(m_Entries.get_memory_label());
    m_Entries.swap(none);
}

void ObjectUserList::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handlers = GetMessageHandlerTable();
    std::int64_t position = static_cast<std::int64_t>(m_Entries.size()) - 1;
    while (position >= 0)
    {
        const Entry& entry = m_Entries[static_cast<std::size_t>(position)];
        Object* receiver = entry.peerIndex < 0 ? static_cast<ObjectUserNode*>(entry.peer)->GetOwner()
                                               : static_cast<ObjectUserList*>(entry.peer)->GetOwner();
        handlers.HandleMessage(receiver, message, data);
        // Handlers may shrink the list: at position 4 of 5, if three entries go, min(3, 1)
        // continues at 1.
        position = std::min(position - 1, static_cast<std::int64_t>(m_Entries.size()) - 1);
    }
}

void ObjectUserNode::Link(ObjectUserList& list, ObjectUserNode& node)
{
    // Must precede reading the size, which drops by one if the node was already in this list.
    node.Unlink();
    node.m_List = &list;
    node.m_Index = static_cast<std::int32_t>(list.m_Entries.size());
    list.m_Entries.push_back(ObjectUserList::Entry{&node, -1});
}

void ObjectUserNode::Unlink()
{
    if (m_List == nullptr)
        return;
    ObjectUserList::RemoveAt(*m_List, static_cast<std::size_t>(m_Index));
    m_List = nullptr;
    m_Index = -1;
}
