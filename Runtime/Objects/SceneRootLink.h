#pragma once
// The node through which a root transform sits in its scene's root list: an
// intrusive circular doubly linked list whose head is a sentinel node owned
// by the scene (owner null). A node that is not in a list points at itself.
//
// Main thread only, like the transforms and scenes that own the nodes.

class Transform;

struct SceneRootLink
{
    SceneRootLink* next = this;
    SceneRootLink* previous = this;
    Transform* owner = nullptr;

    SceneRootLink() = default;
    explicit SceneRootLink(Transform* ownerTransform) : owner(ownerTransform) {}
    SceneRootLink(const SceneRootLink&) = delete;
    SceneRootLink& operator=(const SceneRootLink&) = delete;
    // A node never outlives its list membership silently.
    ~SceneRootLink() { Unlink(); }

    bool IsLinked() const { return next != this; }

    // Links this node right after position (at the front when position is
    // the sentinel). A linked node is unlinked first.
    void InsertAfter(SceneRootLink& position)
    {
        Unlink();
        next = position.next;
        previous = &position;
        position.next->previous = this;
        position.next = this;
    }

    void Unlink()
    {
        next->previous = previous;
        previous->next = next;
        next = this;
        previous = this;
    }
};
