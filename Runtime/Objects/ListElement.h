#pragma once
// A link of an intrusive, circular, doubly linked list: previous, next and
// the object that embeds it. A list's head is a sentinel node (null owner)
// that points at itself while the list is empty; a member node whose
// pointers are null is not linked. Used by the active game object lists, the
// behaviour update lists and the scene root lists.
//
// Not thread-safe: the lists belong to the main thread.

template <class Owner>
struct ListElement
{
    ListElement* prev = nullptr;
    ListElement* next = nullptr;
    Owner* owner = nullptr;

    ListElement() = default;
    explicit ListElement(Owner* nodeOwner) : owner(nodeOwner) {}
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;
    // A node never leaves dangling neighbours behind.
    ~ListElement() { Unlink(); }

    bool IsLinked() const { return prev != nullptr; }

    // Joins the neighbours and clears the pointers; nothing when unlinked.
    void Unlink()
    {
        if (prev == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
    }
    // Links the unlinked node before position (at the end of a list when
    // position is its head).
    void InsertBefore(ListElement& position)
    {
        next = &position;
        prev = position.prev;
        position.prev->next = this;
        position.prev = this;
    }
    // Links the unlinked node after position (at the front of a list when
    // position is its head).
    void InsertAfter(ListElement& position) { InsertBefore(*position.next); }

    // Head operations.
    void MakeEmptyHead()
    {
        prev = this;
        next = this;
    }
    bool IsEmptyHead() const { return next == this; }
};
