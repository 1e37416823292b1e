#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/ClassIDs.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/TempBuffer.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TransformStorage.h"
#include "Runtime/Objects/TransformWorld.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"

#include <algorithm>
#include <string>

namespace
{
// Bit 28 tells a reading transfer that containers allocate under the memory
// label of the object being read (the clone's own), not the reader's.
constexpr TransferInstructionFlags kUseObjectMemoryLabel = 0x10000000;
constexpr TransferInstructionFlags kCloneWriteFlags = kPerformingObjectCopy;
constexpr TransferInstructionFlags kCloneReadFlags = kPerformingObjectCopy | kUseObjectMemoryLabel;

// Scratch maps of a hierarchy copy stay on the stack up to these sizes
// (about 2 KB each).
constexpr std::size_t kStackTransformPointers = 248;
constexpr std::size_t kStackSlotIndices = 496;

// An array of count elements on the stack when it fits, else from
// TempAlloc; Get() is null when the heap block could not be had.
template <class T, std::size_t kStackCount>
class ScratchArray
{
public:
    explicit ScratchArray(std::size_t count)
        : m_Heap(count > kStackCount ? LabelledAlloc(count * sizeof(T), alignof(T), kMemTempAlloc,
                                                     kAllocateOptionNone, __FILE__, __LINE__)
                                     : nullptr)
    {
        m_Data = count > kStackCount ? m_Heap.As<T>() : m_Stack;
    }
    T* Get() const { return m_Data; }

private:
    T m_Stack[kStackCount];
    TempBuffer m_Heap;
    T* m_Data;
};

// Holds the object mutex while clones are produced and registered; Produce
// with ObjectCreationMode::MutexHeld relies on it.
class ObjectMutexHold
{
public:
    ObjectMutexHold() { LockObjectMutex(); }
    ~ObjectMutexHold() { UnlockObjectMutex(); }
    ObjectMutexHold(const ObjectMutexHold&) = delete;
    ObjectMutexHold& operator=(const ObjectMutexHold&) = delete;
};

// An object of the source's class, registered under the held mutex, with
// its pair in the table. A script behaviour is bound to the source's
// script before any data is copied, so that its script fields exist to be
// read into.
Object* ProduceClone(Object& source, TempRemapTable& table)
{
    Object* clone = Produce(source.GetClassID(), 0, kMemBaseObject, ObjectCreationMode::MutexHeld);
    if (clone == nullptr)
        return nullptr;
    if (source.GetClassID() == kMonoBehaviourClassID)
        GetScriptBehaviourSupport().CopyScriptFrom(static_cast<Orvan::Component&>(*clone),
                                                   static_cast<const Orvan::Component&>(source));
    table.Add(source.GetInstanceID(), clone->GetInstanceID());
    return clone;
}

// A new game object with the source's properties and a clone of each of its
// components, in list order, attached to it. A component whose class cannot
// be produced is left out of the list rather than listed as null.
GameObject* CloneGameObjectAndComponents(GameObject& source, TempRemapTable& table)
{
    GameObject* clone = static_cast<GameObject*>(
        Produce(GameObject::kClassID, 0, kMemBaseObject, ObjectCreationMode::MutexHeld));
    if (clone == nullptr)
        return nullptr;
    table.Add(source.GetInstanceID(), clone->GetInstanceID());
    clone->CopyPropertiesForClone(source);

    const std::size_t count = source.GetComponentCount();
    clone->ResizeComponentsInternal(count);
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        Orvan::Component* component = source.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        Object* produced = ProduceClone(*component, table);
        if (produced == nullptr)
            continue;
        Orvan::Component& componentClone = static_cast<Orvan::Component&>(*produced);
        clone->SetComponentAtIndexInternal(used++, ComponentPair{component->GetClassID(), &componentClone});
        componentClone.SetGameObjectInternal(clone);
    }
    if (used != count)
        clone->ResizeComponentsInternal(used);
    return clone;
}

// Copies the subtree of sourceRoot with every game object and component on
// it: into parent's hierarchy as parent's last child, or into a new
// hierarchy. Transforms move node by node in the packed storage; they are
// never serialized. Returns the clone of sourceRoot, or null when the
// storage or the scratch maps could not be had (nothing is produced then).
// The caller holds the object mutex.
Transform* CloneTransformHierarchy(Transform& sourceRoot, Transform* parent, TempRemapTable& table)
{
    const TransformAccess rootAccess = sourceRoot.GetTransformAccess();
    const std::uint32_t count = rootAccess.hierarchy->deepChildCounts[rootAccess.index];

    TransformHierarchy* destination = nullptr;
    if (parent != nullptr)
    {
        // Growing may replace the parent's storage, which is also the
        // source's when the clone goes into its own tree: read the source's
        // access only afterwards.
        EnsureHierarchyCapacity(*parent, count);
        destination = parent->GetTransformAccess().hierarchy;
    }
    else
    {
        destination = TransformHierarchy::Create(count);
        if (destination == nullptr)
            return nullptr;
    }
    const TransformHierarchy& source = *sourceRoot.GetTransformAccess().hierarchy;
    const std::int32_t sourceNode = sourceRoot.GetTransformAccess().index;

    // sourceTransforms[destination slot] and slotMap[source slot].
    ScratchArray<Transform*, kStackTransformPointers> sourceTransforms(destination->capacity);
    ScratchArray<std::int32_t, kStackSlotIndices> slotMap(source.capacity);
    if (sourceTransforms.Get() == nullptr || slotMap.Get() == nullptr)
    {
        if (parent == nullptr)
            TransformHierarchy::Destroy(destination);
        return nullptr;
    }

    TransformNodeRun run{0, static_cast<std::int32_t>(count) - 1};
    if (parent != nullptr)
        run = TransformHierarchy::CopySubtreeIntoHierarchy(source, sourceNode, *destination);
    else
        TransformHierarchy::CopySubtreeToNewHierarchy(source, sourceNode, *destination);

    // Both runs are in the source's depth-first order.
    {
        std::int32_t s = sourceNode;
        std::int32_t d = run.first;
        for (std::uint32_t k = 0; k < count; ++k)
        {
            slotMap.Get()[s] = d;
            sourceTransforms.Get()[d] = source.transforms[s];
            s = source.nextIndices[s];
            d = destination->nextIndices[d];
        }
    }

    const std::int32_t parentNode = parent != nullptr ? parent->GetTransformAccess().index : -1;
    for (std::int32_t d = run.first; d != -1; d = destination->nextIndices[d])
    {
        Transform& sourceTransform = *sourceTransforms.Get()[d];
        Transform* cloneTransform = nullptr;
        if (GameObject* gameObject = sourceTransform.GetGameObjectPtr())
        {
            if (GameObject* cloneObject = CloneGameObjectAndComponents(*gameObject, table))
                cloneTransform = cloneObject->QueryTransform();
        }
        else
        {
            // A transform used without a game object.
            cloneTransform = static_cast<Transform*>(ProduceClone(sourceTransform, table));
        }
        ASSERT(cloneTransform != nullptr, "the clone of a transform could not be produced");
        destination->transforms[d] = cloneTransform;

        const std::int32_t sourceSlot = sourceTransform.GetTransformAccess().index;
        destination->parentIndices[d] =
            sourceSlot == sourceNode ? parentNode : slotMap.Get()[source.parentIndices[sourceSlot]];
    }

    // The run still ends at its last node here, so the rebuild stays inside
    // it; only then is it linked into the parent's sequence.
    RebuildClonedTransforms(*destination, sourceTransforms.Get(), slotMap.Get(), run.first);
    Transform* cloneRoot = destination->transforms[run.first];
    if (parent != nullptr)
    {
        const std::int32_t insertionPoint = parent->GetLastDescendantIndex();
        parent->GetChildrenInternal().push_back(cloneRoot);
        TransformHierarchy::InsertRunAfter(*destination, insertionPoint, run.first, run.last);
        TransformHierarchy::AdjustDeepChildCounts(*destination, parentNode, static_cast<std::int32_t>(count));
    }
    return cloneRoot;
}

// The transform that a clone of source moves with: a game object's, a
// component's game object's, or the transform itself.
Transform* PlacementTransform(Object& object)
{
    if (GameObject* gameObject = ObjectCast<GameObject>(&object))
        return gameObject->QueryTransform();
    if (Transform* transform = ObjectCast<Transform>(&object))
        return transform;
    if (Orvan::Component* component = ObjectCast<Orvan::Component>(&object))
        return component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->QueryTransform() : nullptr;
    return nullptr;
}

void CollectAndProduceClones(Object& source, Transform* parent, TempRemapTable& table)
{
    {
        const ObjectMutexHold hold;
        GameObject* gameObject = ObjectCast<GameObject>(&source);
        if (gameObject == nullptr)
        {
            if (Orvan::Component* component = ObjectCast<Orvan::Component>(&source))
                gameObject = component->GetGameObjectPtr();
        }

        if (gameObject != nullptr)
        {
            Transform* root = gameObject->QueryTransform();
            if (root != nullptr && root->HasHierarchy())
                CloneTransformHierarchy(*root, parent, table);
            else
                // A game object whose transform is missing or not built yet
                // is copied alone: there is no tree to copy.
                CloneGameObjectAndComponents(*gameObject, table);
        }
        else
        {
            ProduceClone(source, table);
        }
    }
    table.SortBySourceID();
}

// Writes each source into the block writer and reads it back into its
// clone, then points the clone's references at clones. Game objects (their
// lists already name the clones) and plain transforms (moved through the
// hierarchy storage) are not copied here; a RectTransform is, for its
// rectangle.
void CopyCloneData(const TempRemapTable& table)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    RemapFunctorTempRemapTable functor = table.MakeRemapFunctor();
    for (const TempRemapTable::Entry& entry : table)
    {
        Object* source = FindObjectInIDMap(entry.sourceID);
        Object* clone = FindObjectInIDMap(entry.newID);
        if (source == nullptr || clone == nullptr)
            continue;
        const int classID = source->GetClassID();
        if (classID == GameObject::kClassID || classID == Transform::kClassID)
            continue;

        StreamWriteTransfer write(kCloneWriteFlags);
        write.GetCachedWriter().BeginWrite(&writer);
        source->TransferStreamedWrite(write);
        const std::uint64_t length = write.GetCachedWriter().GetPosition();
        if (!write.GetCachedWriter().FinishWrite())
            continue;

        MemoryCacherReadBlocks blocks(writer.GetBlocks(), length, BlockMemoryCacheWriter::kBlockSize);
        StreamReadTransfer read(kCloneReadFlags, clone->GetMemoryLabel());
        read.GetCachedReader().BeginRead(&blocks, 0, length);
        clone->TransferStreamedRead(read);
        read.GetCachedReader().EndRead();

        ReferenceRemapTransfer remap(kCloneWriteFlags, ReferenceRemapTransfer::WriteBack::On, &functor);
        clone->TransferRemap(remap);
    }
}

void AppendCloneSuffix(Object& clone)
{
    std::string name = clone.GetName();
    name += "(Clone)";
    clone.SetName(name.c_str());
}

void SetCloneWorldPositionAndRotation(Object& clone, const Vector3f& position, const Quaternionf& rotation)
{
    Transform* transform = PlacementTransform(clone);
    if (transform == nullptr)
        return;
    if (transform->GetClassID() == UI::RectTransform::kClassID)
        transform->FinishLoad(AwakeFromLoadMode::Default);
    transform->SetPosition(position);
    transform->SetRotation(rotation);
}

// Where the four clone operations put the clone before the awake.
struct ClonePlacement
{
    // The source's world position, rotation and scale (with a parent).
    bool keepWorldPlacement = false;
    // A given world position and rotation; null for none.
    const Vector3f* position = nullptr;
    const Quaternionf* rotation = nullptr;
};

// The steps shared by the four clone operations: copy, name, place, awake,
// then tell the parent. The awake may destroy anything, the parent and the
// clone included: both are found again by their ids afterwards (the answer
// is null when the clone is gone).
Object* CloneNameAndAwake(Object& source, Transform* parent, const ClonePlacement& placement)
{
    const int parentID = parent != nullptr ? parent->GetInstanceID() : 0;
    TempRemapTable table;
    Object* clone = CloneObjectImpl(source, parent, table);
    if (clone == nullptr)
        return nullptr;
    const int cloneID = clone->GetInstanceID();
    AppendCloneSuffix(*clone);
    if (placement.keepWorldPlacement)
        CopyWorldPlacement(source, *clone);
    if (placement.position != nullptr)
        SetCloneWorldPositionAndRotation(*clone, *placement.position, *placement.rotation);
    AwakeClones(table);

    if (parent != nullptr)
    {
        Transform* parentNow = ObjectCast<Transform>(FindObjectInIDMap(parentID));
        if (parentNow != nullptr && parentNow->GetGameObjectPtr() != nullptr)
        {
            MessageData data;
            parentNow->GetGameObjectPtr()->SendMessageAny(kOnTransformChildrenChanged, data);
        }
    }
    return FindObjectInIDMap(cloneID);
}
} // namespace

TempRemapTable::TempRemapTable(MemoryLabel label) : m_Entries(label)
{
    m_Entries.reserve(kInitialReserve);
}

void TempRemapTable::SortBySourceID()
{
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const Entry& a, const Entry& b) { return a.sourceID < b.sourceID; });
}

int TempRemapTable::FindCloneID(int sourceID) const
{
    const Entry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), sourceID,
                                          [](const Entry& entry, int id) { return entry.sourceID < id; });
    return found != m_Entries.end() && found->sourceID == sourceID ? found->newID : 0;
}

Object* CloneObjectImpl(Object& source, Transform* parent, TempRemapTable& table)
{
    ASSERT(CurrentThread::IsMainThread(), "objects are cloned on the main thread");
    // A parent that has not finished loading has no storage to copy into.
    ASSERT(parent == nullptr || parent->HasHierarchy(), "cloning under a transform that has not finished loading");
    if (parent != nullptr && !parent->HasHierarchy())
        return nullptr;
    CollectAndProduceClones(source, parent, table);
    CopyCloneData(table);
    return FindObjectInIDMap(table.FindCloneID(source.GetInstanceID()));
}

void AwakeClones(const TempRemapTable& table)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (const TempRemapTable::Entry& entry : table)
    {
        Object* clone = FindObjectInIDMap(entry.newID);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    queue.AwakeFromLoad(AwakeFromLoadMode::Created);
}

void CopyWorldPlacement(Object& source, Object& clone)
{
    Transform* from = PlacementTransform(source);
    Transform* to = PlacementTransform(clone);
    if (from == nullptr || to == nullptr || !from->HasHierarchy() || !to->HasHierarchy())
        return;

    Vector3f position;
    Quaternionf rotation;
    from->GetPositionAndRotation(position, rotation);
    const Matrix3x3 scale = from->GetWorldScaleMatrix();
    const bool isRect = from->GetClassID() == UI::RectTransform::kClassID &&
                        to->GetClassID() == UI::RectTransform::kClassID;
    Vector3f rectWorldPosition;
    Rectf rect;
    if (isRect)
        static_cast<UI::RectTransform*>(from)->SaveStateForReparent(rectWorldPosition, rect);

    const TransformAccess access = to->GetTransformAccess();
    SetWorldPose(*access.hierarchy, access.index, position, rotation, scale);

    // Flags 0: no transform-changed dispatch, and the dimension message goes
    // to the clone's RectTransform alone.
    if (isRect)
        static_cast<UI::RectTransform*>(to)->RestoreStateAfterReparent(rectWorldPosition, rect, 0);
}

Object* CloneObject(Object& source)
{
    return CloneNameAndAwake(source, nullptr, ClonePlacement{});
}

Object* CloneObjectWithParent(Object& source, Transform& parent, TransformParentMode mode)
{
    ClonePlacement placement;
    placement.keepWorldPlacement = mode == TransformParentMode::WorldPositionStays;
    return CloneNameAndAwake(source, &parent, placement);
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    return CloneNameAndAwake(source, nullptr, ClonePlacement{false, &position, &rotation});
}

Object* InstantiateObjectWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation)
{
    return CloneNameAndAwake(source, &parent, ClonePlacement{false, &position, &rotation});
}

void CopySerializedData(Object& source, Object& destination)
{
    if (source.GetStampedClassID() != destination.GetStampedClassID())
    {
        ReportLogEntry("Source and Destination Types do not match", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    StreamWriteTransfer write(kPerformingObjectCopy);
    write.GetCachedWriter().BeginWrite(&writer);
    source.TransferStreamedWrite(write);
    const std::uint64_t length = write.GetCachedWriter().GetPosition();
    if (!write.GetCachedWriter().FinishWrite())
        return;
    MemoryCacherReadBlocks blocks(writer.GetBlocks(), length, BlockMemoryCacheWriter::kBlockSize);
    StreamReadTransfer read(kPerformingObjectCopy, destination.GetMemoryLabel());
    read.GetCachedReader().BeginRead(&blocks, 0, length);
    destination.TransferStreamedRead(read);
    read.GetCachedReader().EndRead();
    destination.CheckConsistency();
    destination.FinishLoad(AwakeFromLoadMode::Default);
}
