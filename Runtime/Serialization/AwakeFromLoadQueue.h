#pragma once
// AwakeFromLoadQueue: objects that came into being together (loaded from a
// file, cloned, or activated with their game object) get their
// Object::FinishLoad calls in a fixed order of kinds: managers, game objects,
// transforms, assets, physics bodies and colliders, other components, and
// script behaviours last. The queue sorts them into 14 buckets by class id
// and calls them bucket by bucket.
//
// Threads: a queue belongs to one thread at a time (the loading thread may
// fill one that the main thread then processes). Registration takes the
// object mutex for the whole pass; FinishLoad is called without it.
//
// Objects destroyed by an earlier FinishLoad of the same pass are skipped;
// objects added while a pass runs are not seen by it.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Object.h"

class AwakeFromLoadQueue
{
public:
    static constexpr int kBucketCount = 14;

    struct Item
    {
        Object* object;
        int instanceID;
        int classID; // from the object's header when it was added
    };

    // Every bucket allocates under the label.
    explicit AwakeFromLoadQueue(MemoryLabel label);
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    // The bucket of a class id: 0 managers, 1 game objects, 2 transforms,
    // 3 the exact Texture class, 4 shaders, 5 materials, 6 class 156, 7 other
    // assets, 8 canvases, 9 rigid bodies, 10 2D colliders, 11 other
    // components, 12 animators, 13 script behaviours.
    static int GetBucket(int classID);

    // Reserves count items in every bucket.
    void Reserve(std::size_t count);
    void Add(Object& object);
    // Frees every bucket.
    void Clear();
    // Empties every bucket and keeps its room, for a queue used load after
    // load: fresh memory for a large load costs more than the filling.
    void RemoveAllItems();
    void Swap(AwakeFromLoadQueue& other);
    std::size_t GetItemCount() const;
    const dynamic_array<Item>& GetBucketItems(int bucket) const { return m_Buckets[bucket]; }

    // Under the object mutex, for every item in bucket order: writes the
    // class id bits and enters the object into the id map.
    void RegisterObjectInstanceIDs();
    // CheckConsistency on every item in bucket order, then each bucket
    // sorted by instance id and FinishLoad with
    // AwakeFromLoadMode::LoadedFromFile.
    void PersistentManagerAwakeFromLoad();
    // Script behaviours sorted by script execution order, ties by instance
    // id descending; other buckets in the order added. Then FinishLoad with
    // the mode.
    void AwakeFromLoad(AwakeFromLoadMode mode);

private:
    enum class BucketOrder
    {
        AsAdded,
        ByInstanceID,
        ByExecutionOrder,
    };
    void CallFinishLoad(AwakeFromLoadMode mode, BucketOrder order);

    dynamic_array<Item> m_Buckets[kBucketCount];
};

// The execution order of a script behaviour's script: 0 when the id does not
// resolve, the object is not a script behaviour, or it has no script.
int GetScriptExecutionOrder(int instanceID);

// The scripting bridge answers for a live script behaviour (its script's
// execution order, 0 without a script). Until it installs one every order
// is 0. Main thread.
using ScriptExecutionOrderFunction = int (*)(Object& behaviour);
void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function);
