/*
 * Runs the update passes over circular, intrusive lists of behaviours, one pair of lists for each
 * execution order. AddBehaviour puts a node on a pending list, IntegrateLists moves pending nodes
 * to the main lists, and CommonUpdate does that first and then calls one Behaviour method on the
 * nodes of each main list. The four managers share this code, and their Update only supplies the
 * method. CreateBehaviourManagers must run before the Get functions are used, and
 * DestroyBehaviourManagers unlinks the nodes that are still listed.
 */
#include "Runtime/Objects/BehaviourManager.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Behaviour.h"

#include <new>

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

// Moves every node of from, in order, to the end of to; from becomes empty.
void SpliceToEnd(BehaviourListNode& from, BehaviourListNode& to)
{
    // An empty from points at itself, so going on would link its sentinel into the other list as
    // if it were a node.
    if (from.IsEmptyHead())
        return;
    BehaviourListNode* first = from.next;
    BehaviourListNode* last = from.prev;
    // With to holding A and from holding B and C, the four writes give B.prev = A, A.next = B,
    // C.next = to and to.prev = C. An empty to is its own last node, so the same writes serve.
    first->prev = to.prev;
    to.prev->next = first;
    last->next = &to;
    to.prev = last;
    from.MakeEmptyHead();
}

BehaviourListNode* NewSentinel()
{
    void* memory = LabelledNew(sizeof(BehaviourListNode), kMemBaseObject, alignof(BehaviourListNode), "", 0);
    BehaviourListNode* head = new (memory) BehaviourListNode();
    head->MakeEmptyHead();
    return head;
}

void DeleteSentinel(BehaviourListNode* head)
{
    if (head == nullptr)
        return;
    // The nodes live inside their behaviours, so each is unlinked first; otherwise they would keep
    // pointers to a freed sentinel.
    while (!head->IsEmptyHead())
        head->next->Unlink();
    head->prev = nullptr;
    head->next = nullptr;
    head->~BehaviourListNode();
    LabelledDelete(head, kMemBaseObject);
}

template <class T>
T* NewManager()
{
    void* memory = LabelledNew(sizeof(T), kMemBaseObject, alignof(T), "", 0);
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <class T>
void DeleteManager(T*& manager)
{
    if (manager == nullptr)
        return;
    manager->~T();
    LabelledDelete(manager, kMemBaseObject);
    manager = nullptr;
}
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Buckets)
    {
        DeleteSentinel(entry.second.main);
        DeleteSentinel(entry.second.pending);
    }
}

BaseBehaviourManager::Bucket& BaseBehaviourManager::FindOrCreateBucket(int executionOrder)
{
    // operator[] makes a new bucket with null sentinels, so a null main marks one that has just
    // been created.
    Bucket& bucket = m_Buckets[executionOrder];
    if (bucket.main == nullptr)
    {
        bucket.main = NewSentinel();
        bucket.pending = NewSentinel();
    }
    return bucket;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    Bucket& bucket = FindOrCreateBucket(executionOrder);
    // Unlinking first lets a behaviour change its order by being added again.
    node.Unlink();
    node.InsertBefore(*bucket.pending);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Buckets)
        SpliceToEnd(*entry.second.pending, *entry.second.main);
}

std::size_t BaseBehaviourManager::GetListedCount() const
{
    // Called during a pass, this misses the current bucket's behaviours that still wait in
    // CommonUpdate's private list: with three listed, the first call sees one.
    std::size_t count = 0;
    for (const auto& entry : m_Buckets)
    {
        for (const BehaviourListNode* head : {entry.second.main, entry.second.pending})
        {
            for (const BehaviourListNode* node = head->next; node != head; node = node->next)
                ++count;
        }
    }
    return count;
}

void BaseBehaviourManager::CommonUpdate(void (Behaviour::*call)())
{
    IntegrateLists();
    // std::map keeps iterators valid when a call adds a bucket; a new key
    // after the current one is visited with an empty main list.
    for (auto it = m_Buckets.begin(); it != m_Buckets.end(); ++it)
    {
        BehaviourListNode& main = *it->second.main;
        // The pass owns the bucket's behaviours in a private list: each goes
        // back to the main list just before its call, so one that leaves or
        // is destroyed before its turn is simply gone from the private list,
        // and none is called twice.
        BehaviourListNode remaining;
        remaining.MakeEmptyHead();
        SpliceToEnd(main, remaining);
        while (!remaining.IsEmptyHead())
        {
            BehaviourListNode* node = remaining.next;
            // Both steps come before the call because it may destroy the behaviour and its node;
            // nothing touches node afterwards, and the loop reads remaining.next again.
            node->Unlink();
            node->InsertBefore(main);
            (node->owner->*call)();
        }
        remaining.prev = nullptr;
        remaining.next = nullptr;
    }
}

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

BehaviourManager& GetBehaviourManager()
{
    ASSERT(s_BehaviourManager != nullptr, "the Behaviour class has not started");
    return *s_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    ASSERT(s_FixedBehaviourManager != nullptr, "the Behaviour class has not started");
    return *s_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    ASSERT(s_LateBehaviourManager != nullptr, "the Behaviour class has not started");
    return *s_LateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    ASSERT(s_UpdateManager != nullptr, "the Behaviour class has not started");
    return *s_UpdateManager;
}

void CreateBehaviourManagers()
{
    // The first pointer stands for all four, so a repeated call keeps the existing managers and
    // their lists.
    if (s_BehaviourManager != nullptr)
        return;
    s_BehaviourManager = NewManager<BehaviourManager>();
    s_FixedBehaviourManager = NewManager<FixedBehaviourManager>();
    s_LateBehaviourManager = NewManager<LateBehaviourManager>();
    s_UpdateManager = NewManager<UpdateManager>();
}

void DestroyBehaviourManagers()
{
    DeleteManager(s_BehaviourManager);
    DeleteManager(s_FixedBehaviourManager);
    DeleteManager(s_LateBehaviourManager);
    DeleteManager(s_UpdateManager);
}
