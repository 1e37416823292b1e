#pragma once
// Deep copies of engine objects. A game object, or a component on one, is
// copied with its whole transform subtree and every component of it; any
// other object is copied alone. References between the copied objects are
// redirected to the copies; references to anything else keep pointing at
// the originals. Every copy is awoken (FinishLoad mode 4) only after all of
// them exist and their references are redirected.
//
// The copies are produced and registered under one hold of the object mutex
// (loading threads that look up ids wait meanwhile); the mutex is released
// before any data is copied and before any awake code runs.
//
// Main thread only. A source whose class cannot be produced (no factory)
// gives null; the clone operations then copy and awake nothing of it.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Forward.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"

#include <cstddef>

// The pairs {source instance id, clone instance id} of one clone operation,
// one per copied object. Sorted by source id once all clones exist, so that
// RemapFunctorTempRemapTable can look ids up by bisection.
class TempRemapTable
{
public:
    using Entry = RemapFunctorTempRemapTable::Entry;
    static constexpr std::size_t kInitialReserve = 64;

    explicit TempRemapTable(MemoryLabel label = kMemTempAlloc);

    void Add(int sourceID, int cloneID) { m_Entries.push_back(Entry{sourceID, cloneID}); }
    void SortBySourceID();
    // The clone of the source id, or 0; the table must be sorted.
    int FindCloneID(int sourceID) const;

    std::size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    const Entry& operator[](std::size_t index) const { return m_Entries[index]; }
    const Entry* begin() const { return m_Entries.begin(); }
    const Entry* end() const { return m_Entries.end(); }
    // A functor over the table as it is now (sorted).
    RemapFunctorTempRemapTable MakeRemapFunctor() const
    {
        return RemapFunctorTempRemapTable(m_Entries.data(), m_Entries.size());
    }

private:
    dynamic_array<Entry> m_Entries;
};

// Copies the source, appends "(Clone)" to the clone's name and awakes all
// copies. Returns the clone of the source, or null.
Object* CloneObject(Object& source);
// As CloneObject with the clone's root transform placed under parent (as its
// last child). WorldPositionStays restores the source's world position,
// rotation and scale on the clone; LocalPositionStays keeps the source's
// local values. After the awake the parent's game object receives
// "OnTransformChildrenChanged".
Object* CloneObjectWithParent(Object& source, Transform& parent, TransformParentMode mode);
// As CloneObject, with the clone's transform (when it has one) put at the
// world position and rotation before the awake.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// As InstantiateObject with the clone under parent, then
// "OnTransformChildrenChanged" to the parent's game object.
Object* InstantiateObjectWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation);

// The copy shared by the operations above (no naming, no awake): produces
// every clone into table (which it sorts) and copies the data of every
// object other than game objects and plain transforms, redirecting
// references through the table. parent may be null; a parent that has not
// finished loading (no hierarchy) is refused with null. Returns the clone of
// the source, or null.
Object* CloneObjectImpl(Object& source, Transform* parent, TempRemapTable& table);

// The final step of every clone: each clone gets hide flags 0 and all of
// them are awoken with FinishLoad mode 4 in the awake queue's order. Clones
// destroyed meanwhile are skipped.
void AwakeClones(const TempRemapTable& table);

// Gives the clone's transform the source's world position, rotation and
// scale (a RectTransform also keeps its rectangle). For game objects and
// components; nothing when either has no transform.
void CopyWorldPlacement(Object& source, Object& clone);

// Writes the source's fields and reads them into the destination (an
// in-memory copy), then runs the destination's consistency check and its
// FinishLoad (mode 0). Objects of different classes log "Source and
// Destination Types do not match" and nothing is copied.
void CopySerializedData(Object& source, Object& destination);
