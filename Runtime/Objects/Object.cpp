#include "Runtime/Objects/Object.h"

#include "Runtime/Core/Containers/LabelledHashMapAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentStructureVersion.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/InstanceIDHash.h"
#include "Runtime/Objects/ObjectRegistryInternal.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Objects/ScriptingObjectBinding.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <utility>

std::uint32_t g_IDMapErasures = 0;

namespace
{
// The id map's bucket array lives under label STL.
using InstanceIDToObjectMap =
    google::dense_hash_map<int, Object*, InstanceIDHash, std::equal_to<int>,
                           LabelledHashMapAllocator<std::pair<const int, Object*>, kMemSTL>>;

// Sized so that loading a player's objects does not rehash.
constexpr std::size_t kInitialInstanceIDMapBuckets = 131072;
// sparsehash's constructor takes the number of entries to hold without
// growing, not buckets, and keeps its buckets less than half full: asking
// for the bucket count itself made a table four times as large, which every
// walk over the whole map (listing all objects, clearing deleted markers)
// then had to read.
constexpr std::size_t kInitialInstanceIDMapEntries = kInitialInstanceIDMapBuckets / 2 - 1;

// The recursive object mutex; constant-initialised, so it is usable from the
// first static initialiser on, and destroyed at process exit.
// Lock order: the persistent manager's mutexes (its main one, then its
// integration one) before this one, never the other way: the loader
// registers what it read under this mutex while it holds its own. So no code
// holding this mutex may call into the persistent manager (load an object on
// demand, detach one from its file): it does that before locking or after
// unlocking.
Mutex s_ObjectMutex;

// Run-time ids step by -2 from here: -12, -14, ... Atomic so that a main
// thread NextRuntimeInstanceID never races a locked allocation.
std::atomic<int> s_LowestRuntimeInstanceID{-10};

// Written under s_ObjectMutex; read without it on the main thread.
InstanceIDToObjectMap* s_IDToObject = nullptr;

bool s_DestroyImmediateDisallowed = false;

IScriptingObjectBinding* s_ScriptingObjectBinding = nullptr;
IPersistentObjectSource* s_PersistentObjectSource = nullptr;

int TakeRuntimeInstanceID()
{
    return s_LowestRuntimeInstanceID.fetch_sub(2) - 2;
}

// -1 and -2 mark empty and deleted buckets: never object ids.
bool IsReservedMapKey(int instanceID)
{
    return instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey;
}

// Erased entries stay in the table as deleted markers; the table counts them
// as full until it rehashes, and the rehash of a grown table copies it into
// fresh memory. Once the markers outnumber the live entries (after a scene or
// a file of objects was destroyed), they are cleared in place instead.
std::size_t s_IDMapDeletedMarkers = 0;
constexpr std::size_t kIDMapMarkersBeforeCleanup = 4096;
// While positive, erasing leaves the markers for one clean-up at the end: a
// bulk erase would otherwise rebuild the table each time the live entries
// halve. Changed under s_ObjectMutex.
int s_IDMapCleanupDeferrals = 0;

bool IDMapNeedsCleanup()
{
    return s_IDMapDeletedMarkers >= kIDMapMarkersBeforeCleanup && s_IDMapDeletedMarkers > s_IDToObject->size();
}

// Calls visit(instanceID, object) for every live entry, in bucket order.
// sparsehash keeps its buckets in one array and tells empty and erased ones
// by their key alone: one compare per bucket, where its iterator makes two
// tests through the table for each bucket it skips. Walks of the whole map
// (listing every object, clearing the markers) spend their time skipping,
// so the walk ends at the last live entry: after a bulk erase that is often
// early, and with none left the table is not read at all.
template <class Visit>
void ForEachIDMapEntry(const InstanceIDToObjectMap& map, Visit&& visit)
{
    std::size_t remaining = map.size();
    if (remaining == 0)
        return;
    const std::pair<const int, Object*>* bucket = &*map.begin(0);
    const std::pair<const int, Object*>* const end = bucket + map.bucket_count();
    for (; bucket != end && remaining != 0; ++bucket)
    {
        if (IsReservedMapKey(bucket->first))
            continue;
        visit(bucket->first, bucket->second);
        --remaining;
    }
}

void ClearIDMapDeletedMarkers()
{
    dynamic_array<std::pair<int, Object*>> live(kMemTempAlloc);
    live.reserve(s_IDToObject->size());
    ForEachIDMapEntry(*s_IDToObject,
                      [&live](int instanceID, Object* object) { live.push_back(std::make_pair(instanceID, object)); });
    s_IDToObject->clear_no_resize();
    for (const auto& entry : live)
        s_IDToObject->insert(entry);
    s_IDMapDeletedMarkers = 0;
}

void EraseFromIDMap(int instanceID)
{
    if (s_IDToObject == nullptr || IsReservedMapKey(instanceID))
        return;
    if (s_IDToObject->erase(instanceID) == 0)
        return;
    ++g_IDMapErasures;
    ++s_IDMapDeletedMarkers;
    if (s_IDMapCleanupDeferrals == 0 && IDMapNeedsCleanup())
        ClearIDMapDeletedMarkers();
}
} // namespace

// Object -----------------------------------------------------------------------

Object::Object(MemoryLabel label)
    : m_InstanceID(0),
      m_HeaderBits(static_cast<std::uint32_t>(label) & kMemoryLabelMask),
      m_EventList(nullptr),
      m_GCHandle(0),
      m_CachedScriptingObject(nullptr)
{
}

Object::~Object() = default;

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_HeaderBits |= kPersistentBit;
    else
        m_HeaderBits &= ~kPersistentBit;
}

void Object::SetHideFlags(int flags)
{
    m_HeaderBits = (m_HeaderBits & ~kHideFlagsMask) |
                   ((static_cast<std::uint32_t>(flags) << kHideFlagsShift) & kHideFlagsMask);
}

ScriptingObjectPtr Object::GetCachedScriptingObject()
{
    // Read without the mutex, as another thread may be binding the wrapper
    // under it: the stores below pair with this load.
    if (ScriptingObjectPtr bound = __atomic_load_n(&m_CachedScriptingObject, __ATOMIC_ACQUIRE))
        return bound;
    IScriptingObjectBinding* binding = s_ScriptingObjectBinding;
    return binding != nullptr ? binding->CreateScriptingWrapper(*this) : nullptr;
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr wrapper)
{
    Mutex::AutoLock lock(s_ObjectMutex);
    IScriptingObjectBinding* binding = s_ScriptingObjectBinding;
    if (wrapper != nullptr)
    {
        if (binding == nullptr)
        {
            ReportLogEntry("Object: cannot bind a managed wrapper while no script runtime is running", 0, "", 0,
                           kLogModeError, m_InstanceID);
            return;
        }
        ASSERT(m_CachedScriptingObject == nullptr || m_CachedScriptingObject == wrapper,
               "an object is bound to a second managed wrapper");
        m_GCHandle = binding->NewGCHandle(wrapper, GCHandleKind::Pinned);
        __atomic_store_n(&m_CachedScriptingObject, wrapper, __ATOMIC_RELEASE);
        return;
    }
    if (m_CachedScriptingObject == nullptr)
        return;
    // Lookup caches hold wrappers: one let go must not be handed out again.
    ComponentStructure::NoteChange();
    if (binding != nullptr)
    {
        binding->SetWrapperNativePointer(m_CachedScriptingObject, nullptr);
        binding->FreeGCHandle(m_GCHandle);
    }
    m_GCHandle = 0;
    __atomic_store_n(&m_CachedScriptingObject, nullptr, __ATOMIC_RELEASE);
}

// Seams --------------------------------------------------------------------------

void SetScriptingObjectBinding(IScriptingObjectBinding* binding)
{
    s_ScriptingObjectBinding = binding;
}

IScriptingObjectBinding* GetScriptingObjectBinding()
{
    return s_ScriptingObjectBinding;
}

void SetPersistentObjectSource(IPersistentObjectSource* source)
{
    s_PersistentObjectSource = source;
}

IPersistentObjectSource* GetPersistentObjectSource()
{
    return s_PersistentObjectSource;
}

// The id map ---------------------------------------------------------------------

void CreateInstanceIDMap()
{
    Mutex::AutoLock lock(s_ObjectMutex);
    if (s_IDToObject != nullptr)
        return;
    void* memory = LabelledNew(sizeof(InstanceIDToObjectMap), kMemBaseObject, alignof(InstanceIDToObjectMap), "", 0);
    if (memory == nullptr)
        return;
    s_IDToObject = new (memory) InstanceIDToObjectMap(kInitialInstanceIDMapEntries);
    s_IDToObject->set_empty_key(kInstanceIDMapEmptyKey);
    s_IDToObject->set_deleted_key(kInstanceIDMapDeletedKey);
    // Never shrink: the table keeps the size it was given for loading.
    s_IDToObject->min_load_factor(0.0f);
    s_IDMapDeletedMarkers = 0;
}

void DestroyInstanceIDMap()
{
    Mutex::AutoLock lock(s_ObjectMutex);
    if (s_IDToObject == nullptr)
        return;
    s_IDToObject->~InstanceIDToObjectMap();
    LabelledDelete(s_IDToObject, kMemBaseObject);
    s_IDToObject = nullptr;
}

Object* AllocateAndAssignInstanceID(Object* object)
{
    Mutex::AutoLock lock(s_ObjectMutex);
    ObjectRegistryAccess::SetInstanceID(*object, TakeRuntimeInstanceID());
    ObjectRegistryAccess::SetClassIDBits(*object, object->GetClassID());
    RegisterObjectInIDMap(object);
    return object;
}

int NextRuntimeInstanceID()
{
    return TakeRuntimeInstanceID();
}

void RegisterObjectInIDMap(Object* object)
{
    if (s_IDToObject == nullptr || object->GetInstanceID() == 0 || IsReservedMapKey(object->GetInstanceID()))
    {
        ASSERT(false, "registering an object without a valid id, or before the object registry exists");
        return;
    }
    // insert keeps an entry that is already there.
    s_IDToObject->insert(std::make_pair(object->GetInstanceID(), object));
}

void RegisterObjectInIDMapLocked(Object* object)
{
    Mutex::AutoLock lock(s_ObjectMutex);
    RegisterObjectInIDMap(object);
}

void RegisterLoadedObject(Object* object)
{
    ObjectRegistryAccess::SetClassIDBits(*object, object->GetClassID());
    RegisterObjectInIDMap(object);
}

void StampClassID(Object* object)
{
    ObjectRegistryAccess::SetClassIDBits(*object, object->GetClassID());
}

std::size_t GetInstanceIDMapCount()
{
    return s_IDToObject != nullptr ? s_IDToObject->size() : 0;
}

void DeferIDMapCleanup()
{
    Mutex::AutoLock lock(s_ObjectMutex);
    ++s_IDMapCleanupDeferrals;
}

void ResumeIDMapCleanup()
{
    Mutex::AutoLock lock(s_ObjectMutex);
    if (s_IDMapCleanupDeferrals > 0 && --s_IDMapCleanupDeferrals == 0 && s_IDToObject != nullptr &&
        IDMapNeedsCleanup())
        ClearIDMapDeletedMarkers();
}


Object* FindObjectInIDMap(int instanceID)
{
    if (s_IDToObject == nullptr)
        return nullptr;
    InstanceIDToObjectMap::const_iterator it = s_IDToObject->find(instanceID);
    return it != s_IDToObject->end() ? it->second : nullptr;
}

Object* InstanceIDToObject(int instanceID)
{
    if (instanceID <= 0 || s_PersistentObjectSource == nullptr)
        return nullptr;
    return s_PersistentObjectSource->LoadObjectOnDemand(instanceID);
}

Object* FindLoadedObject(int instanceID, int flags)
{
    if ((flags & kFindLoadedThreadSafe) == 0)
        return DereferenceInstanceID(instanceID);
    {
        Mutex::AutoLock lock(s_ObjectMutex);
        if (Object* object = FindObjectInIDMap(instanceID))
            return object;
    }
    // The persistent manager's own lock comes before the object mutex, so it
    // is asked after the object mutex is released.
    return s_PersistentObjectSource != nullptr ? s_PersistentObjectSource->FindLoadedObjectInActivationQueue(instanceID)
                                               : nullptr;
}

Object* LoadObjectForThread(int instanceID, LoadThreading threading)
{
    if (threading == LoadThreading::MainThread)
        return DereferenceInstanceID(instanceID);
    if (s_PersistentObjectSource != nullptr)
        return s_PersistentObjectSource->PreallocateObjectThreaded(instanceID);
    return FindLoadedObject(instanceID, kFindLoadedThreadSafe);
}

bool IsObjectLoadedOrAvailable(int instanceID)
{
    if (FindObjectInIDMap(instanceID) != nullptr)
        return true;
    return s_PersistentObjectSource != nullptr && s_PersistentObjectSource->IsObjectAvailable(instanceID);
}

void DropLoadedInstanceIDs(int* instanceIDs, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        if (FindObjectInIDMap(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

int GetInstanceIDOffset()
{
    // The layout is fixed by the class definition: the virtual-table pointer,
    // then m_InstanceID.
    return static_cast<int>(sizeof(void*));
}

Mutex& GetObjectMutex()
{
    return s_ObjectMutex;
}

void LockObjectMutex()
{
    s_ObjectMutex.Lock();
}

void UnlockObjectMutex()
{
    s_ObjectMutex.Unlock();
}

// Creation and destruction -------------------------------------------------------

Object* Produce(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    const RTTI* rtti = FindRTTIByClassID(classID);
    if (rtti == nullptr || rtti->factory == nullptr)
        return nullptr;
    Object* object = rtti->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        ObjectRegistryAccess::SetInstanceID(*object, instanceID);
        ObjectRegistryAccess::SetClassIDBits(*object, object->GetClassID());
        if (mode == ObjectCreationMode::Default)
            RegisterObjectInIDMapLocked(object);
        else if (mode == ObjectCreationMode::MutexHeld)
            RegisterObjectInIDMap(object);
        return object;
    }

    if (mode == ObjectCreationMode::MutexHeld)
    {
        ObjectRegistryAccess::SetInstanceID(*object, TakeRuntimeInstanceID());
        ObjectRegistryAccess::SetClassIDBits(*object, object->GetClassID());
        RegisterObjectInIDMap(object);
        return object;
    }
    return AllocateAndAssignInstanceID(object);
}

void UnregisterObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->GetEventList() != nullptr)
    {
        EventManager& events = GetEventManager();
        events.InvokeEvent(object, kEventObjectDestroyed);
        events.RemoveAllEvents(object);
    }
    EraseFromIDMap(object->GetInstanceID());
    object->CleanupBeforeDestroy();
    ObjectRegistryAccess::SetInstanceID(*object, 0);
    if (object->GetBoundScriptingObject() != nullptr)
        object->SetCachedScriptingObject(nullptr);
}

void DeleteUnregisteredObject(Object* object)
{
    if (object == nullptr)
        return;
    // The label is read before the destructor runs: the memory is freed
    // under the label it was allocated with.
    const MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    LabelledDelete(object, label);
}

void DeleteRegisteredObject(Object* object)
{
    if (object == nullptr)
        return;
    UnregisterObject(object);
    DeleteUnregisteredObject(object);
}

void DeleteObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    Mutex::AutoLock lock(s_ObjectMutex);
    DeleteRegisteredObject(object);
}

void DestroyObjectHighLevel(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent() && s_PersistentObjectSource != nullptr)
        s_PersistentObjectSource->MakeObjectUnpersistent(object->GetInstanceID(), UnpersistMode::MarkDestroyed);
    Mutex::AutoLock lock(s_ObjectMutex);
    DeleteRegisteredObject(object);
}

void DestroyObjectByInstanceID(int instanceID)
{
    if (s_PersistentObjectSource != nullptr)
        s_PersistentObjectSource->MakeObjectUnpersistent(instanceID, UnpersistMode::Detach);
    if (Object* object = FindObjectInIDMap(instanceID))
        DeleteObjectLocked(object);
}

void SetDestroyImmediateDisallowed(bool disallowed)
{
    s_DestroyImmediateDisallowed = disallowed;
}

bool IsDestroyImmediateDisallowed()
{
    return s_DestroyImmediateDisallowed;
}

// Listing objects of a class -----------------------------------------------------

void FindObjectsOfClassID(int classID, dynamic_array<Object*>& out, ObjectOrder order)
{
    if (s_IDToObject == nullptr)
        return;
    const std::size_t first = out.size();
    // Every object derives from class 0: asking for all of them need not
    // touch each object's memory.
    const bool any = classID == 0;
    ForEachIDMapEntry(*s_IDToObject, [&out, any, classID](int, Object* object) {
        if (object != nullptr && (any || object->IsDerivedFrom(classID)))
            out.push_back(object);
    });
    if (order == ObjectOrder::ByInstanceID)
        std::sort(out.begin() + first, out.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

std::size_t ListIDMapSlice(std::size_t& cursor, Object** objects, int* instanceIDs, std::size_t capacity)
{
    if (s_IDToObject == nullptr || s_IDToObject->empty())
        return 0;
    const std::pair<const int, Object*>* const buckets = &*s_IDToObject->begin(0);
    const std::size_t bucketCount = s_IDToObject->bucket_count();
    std::size_t count = 0;
    std::size_t at = cursor;
    // Live and free buckets alternate at random: every bucket is written to
    // the next slot and the slot kept only for a live one, where a test per
    // bucket would be mispredicted about every other time.
    for (; at < bucketCount && count < capacity; ++at)
    {
        const std::pair<const int, Object*>& bucket = buckets[at];
        objects[count] = bucket.second;
        instanceIDs[count] = bucket.first;
        count += static_cast<std::size_t>(!IsReservedMapKey(bucket.first) & (bucket.second != nullptr));
    }
    cursor = at;
    return count;
}

void FindInstanceIDsOfClassID(int classID, dynamic_array<int>& out, ObjectOrder order)
{
    if (s_IDToObject == nullptr)
        return;
    const std::size_t first = out.size();
    const bool any = classID == 0;
    ForEachIDMapEntry(*s_IDToObject, [&out, any, classID](int instanceID, Object* object) {
        if (object != nullptr && (any || object->IsDerivedFrom(classID)))
            out.push_back(instanceID);
    });
    if (order == ObjectOrder::ByInstanceID)
        std::sort(out.begin() + first, out.end());
}
