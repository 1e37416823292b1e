#pragma once
// Many-to-many links between objects and their users (a clip and the
// players that play it), kept as pairs of entries that point back at each
// other, so either side unlinks in constant time and a change can be sent
// to every user.
//
// A list entry's peer is another ObjectUserList (peerIndex >= 0, the
// position of the matching entry in that list) or an ObjectUserNode
// (peerIndex -1), a user that follows exactly one list. Lists and nodes
// must not move in memory while linked. Main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Forward.h"

#include <cstdint>

class ObjectUserNode;

class ObjectUserList
{
public:
    struct Entry
    {
        void* peer;
        std::int32_t peerIndex;
    };

    explicit ObjectUserList(Object* owner) : m_Owner(owner), m_Entries(kMemDynamicArray) {}
    ~ObjectUserList() { UnlinkAll(); }
    ObjectUserList(const ObjectUserList&) = delete;
    ObjectUserList& operator=(const ObjectUserList&) = delete;

    static void Link(ObjectUserList& a, ObjectUserList& b);
    // Removes the entry at index: the last entry takes its place and its
    // peer is told the new position.
    static void RemoveAt(ObjectUserList& list, std::size_t index);
    // Removes every back-link from the peers, then frees the entries.
    void UnlinkAll();
    // Delivers the message to the owner of every peer, last entry first.
    // Users may unlink themselves (or be unlinked) while handling it.
    void SendMessage(const MessageIdentifier& message, MessageData& data);

    Object* GetOwner() const { return m_Owner; }
    std::size_t GetCount() const { return m_Entries.size(); }
    const Entry& GetEntry(std::size_t index) const { return m_Entries[index]; }

private:
    friend class ObjectUserNode;

    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};

class ObjectUserNode
{
public:
    explicit ObjectUserNode(Object* owner) : m_Owner(owner) {}
    ~ObjectUserNode() { Unlink(); }
    ObjectUserNode(const ObjectUserNode&) = delete;
    ObjectUserNode& operator=(const ObjectUserNode&) = delete;

    // Unlinks from a previous list first.
    static void Link(ObjectUserList& list, ObjectUserNode& node);
    // Nothing happens when not linked.
    void Unlink();

    Object* GetOwner() const { return m_Owner; }
    ObjectUserList* GetList() const { return m_List; }
    std::int32_t GetIndex() const { return m_Index; }

private:
    friend class ObjectUserList;

    Object* m_Owner;
    ObjectUserList* m_List = nullptr;
    std::int32_t m_Index = -1;
};
