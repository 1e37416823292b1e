#pragma once
// The update managers: BehaviourManager (Update), FixedBehaviourManager
// (FixedUpdate), LateBehaviourManager (LateUpdate) and UpdateManager
// (Update, late in the frame). Each holds the behaviours that want its call,
// grouped by a signed execution order (ascending, negative first) and, within
// one order, in the order they were added.
//
// A pass tolerates behaviours joining, leaving, being disabled or destroyed
// from inside their own calls: a behaviour is called at most once per pass;
// one that leaves before its turn is not called; one that joins during the
// pass waits in its bucket's pending list until the next pass.
//
// A behaviour embeds one BehaviourListNode per list it joins and leaves by
// unlinking its own node (BehaviourListNode::Unlink); the manager is not
// told. The managers are plain heap objects, one of each per process,
// created at the Behaviour class's start-up and deleted at its shutdown.
// Main thread only, no locks.

#include "Runtime/Objects/Forward.h"
#include "Runtime/Objects/ListElement.h"

#include <cstdint>
#include <map>

class Behaviour;

// A behaviour's link in one update list: previous, next and the owning
// behaviour; unlinked while its previous pointer is null.
using BehaviourListNode = ListElement<Behaviour>;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    // Unlinks whatever is still listed and frees the buckets.
    virtual ~BaseBehaviourManager();
    // One pass: integrate the pending lists, then call every listed
    // behaviour bucket by bucket.
    virtual void Update() = 0;

    // Unlinks the node if linked and appends it to the pending list of the
    // order's bucket (created on first use).
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Moves every pending list, in order, to the end of its main list.
    void IntegrateLists();
    // Number of linked nodes in main and pending lists (diagnostics, tests).
    std::size_t GetListedCount() const;

protected:
    // The pass of Update, calling (behaviour.*call)() for each node.
    void CommonUpdate(void (Behaviour::*call)());

private:
    struct Bucket
    {
        // Sentinels, allocated separately so that the map may move buckets.
        BehaviourListNode* main = nullptr;
        BehaviourListNode* pending = nullptr;
    };
    Bucket& FindOrCreateBucket(int executionOrder);

    std::map<int, Bucket> m_Buckets;
};

class BehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The process-wide managers; they exist between the Behaviour class's
// start-up and shutdown (asserted).
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
// Called by the Behaviour class's start-up and shutdown.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
