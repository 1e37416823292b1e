#include "Runtime/Serialization/AwakeFromLoadQueue.h"
#include "Runtime/Objects/ClassIDs.h"

#include "Runtime/Core/Threads/Mutex.h"

#include <algorithm>
#include <utility>

namespace
{
// The bucket test names this class by number only.
constexpr int kBucket6ClassID = 156;

ScriptExecutionOrderFunction s_ScriptExecutionOrder = nullptr;
} // namespace

AwakeFromLoadQueue::AwakeFromLoadQueue(MemoryLabel label)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.set_memory_label(label);
}

int AwakeFromLoadQueue::GetBucket(int classID)
{
    // The order of the tests matters: a component class may also match a
    // later, broader test.
    if (classID == kGameObjectClassID)
        return 1;
    if (classID == kTransformClassID || classID == kRectTransformClassID)
        return 2;
    if (classID == kAnimatorClassID)
        return 12;
    if (classID == kMonoBehaviourClassID)
        return 13;
    if (classID == kBucket6ClassID)
        return 6;
    if (classID == kRigidbody2DClassID || classID == kRigidbodyClassID)
        return 9;
    if (IsClassDerivedFrom(classID, kCollider2DClassID))
        return 10;
    if (classID == kCanvasClassID)
        return 8;
    if (IsClassDerivedFrom(classID, kComponentClassID))
        return 11;
    if (IsClassDerivedFrom(classID, kGameManagerClassID))
        return 0;
    if (classID == kMaterialClassID)
        return 5;
    if (classID == kShaderClassID)
        return 4;
    if (classID == kTextureClassID)
        return 3;
    return 7;
}

void AwakeFromLoadQueue::Reserve(std::size_t count)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.reserve(count);
}

void AwakeFromLoadQueue::Add(Object& object)
{
    const int classID = object.GetStampedClassID();
    m_Buckets[GetBucket(classID)].push_back(Item{&object, object.GetInstanceID(), classID});
}

void AwakeFromLoadQueue::Clear()
{
    for (dynamic_array<Item>& bucket : m_Buckets)
    {
        dynamic_array<Item> empty(bucket.get_memory_label());
        bucket.swap(empty);
    }
}

void AwakeFromLoadQueue::RemoveAllItems()
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.clear();
}

void AwakeFromLoadQueue::Swap(AwakeFromLoadQueue& other)
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        m_Buckets[bucket].swap(other.m_Buckets[bucket]);
}

std::size_t AwakeFromLoadQueue::GetItemCount() const
{
    std::size_t count = 0;
    for (const dynamic_array<Item>& bucket : m_Buckets)
        count += bucket.size();
    return count;
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDs()
{
    Mutex::AutoLock lock(GetObjectMutex());
    for (const dynamic_array<Item>& bucket : m_Buckets)
    {
        for (const Item& item : bucket)
            RegisterLoadedObject(item.object);
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad()
{
    // Every object read from a file is repaired before any of them finishes
    // loading: damaged data (a component listed by two game objects, a
    // transform its game object does not list) would otherwise leave links
    // that point at freed objects once one side is destroyed.
    std::size_t counts[kBucketCount];
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        counts[bucket] = m_Buckets[bucket].size();
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        for (std::size_t i = 0; i < counts[bucket]; ++i)
        {
            // A repair may destroy another queued object (a merged transform).
            if (Object* object = DereferenceInstanceID(m_Buckets[bucket][i].instanceID))
                object->CheckConsistency();
        }
    }
    CallFinishLoad(AwakeFromLoadMode::LoadedFromFile, BucketOrder::ByInstanceID);
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeFromLoadMode mode)
{
    CallFinishLoad(mode, BucketOrder::ByExecutionOrder);
}

void AwakeFromLoadQueue::CallFinishLoad(AwakeFromLoadMode mode, BucketOrder order)
{
    // Counted before the pass: what FinishLoad adds is left for a later pass.
    std::size_t counts[kBucketCount];
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        counts[bucket] = m_Buckets[bucket].size();

    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        dynamic_array<Item>& items = m_Buckets[bucket];
        const std::size_t count = counts[bucket];
        if (order == BucketOrder::ByInstanceID)
        {
            // Ids are unique within a queue, so the unstable sort is fully
            // determined. A file's objects mostly arrive in order already.
            auto byID = [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; };
            if (!std::is_sorted(items.begin(), items.begin() + count, byID))
                std::sort(items.begin(), items.begin() + count, byID);
        }
        else if (order == BucketOrder::ByExecutionOrder && bucket == GetBucket(kMonoBehaviourClassID))
        {
            dynamic_array<std::pair<int, Item>> keyed(kMemTempAlloc);
            keyed.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                keyed.push_back(std::make_pair(GetScriptExecutionOrder(items[i].instanceID), items[i]));
            std::sort(keyed.begin(), keyed.end(), [](const std::pair<int, Item>& a, const std::pair<int, Item>& b) {
                if (a.first != b.first)
                    return a.first < b.first;
                return a.second.instanceID > b.second.instanceID;
            });
            for (std::size_t i = 0; i < count; ++i)
                items[i] = keyed[i].second;
        }

        for (std::size_t i = 0; i < count; ++i)
        {
            // Read by index each time: a FinishLoad may add to this bucket
            // and move its buffer.
            const int instanceID = m_Buckets[bucket][i].instanceID;
            if (Object* object = DereferenceInstanceID(instanceID))
                object->FinishLoad(mode);
        }
    }
}

int GetScriptExecutionOrder(int instanceID)
{
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr || !object->IsDerivedFrom(kMonoBehaviourClassID) || s_ScriptExecutionOrder == nullptr)
        return 0;
    return s_ScriptExecutionOrder(*object);
}

void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function)
{
    s_ScriptExecutionOrder = function;
}
