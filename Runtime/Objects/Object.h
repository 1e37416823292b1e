#pragma once
// Object: the base of every engine object (game objects, components, assets,
// managers), with its instance id and header word, and the process-wide
// operations on instance ids: the id map, creation by class id (Produce) and
// the one destruction path.
//
// Ownership: objects are created and destroyed only through the class
// registry (Produce, DestroyObjectHighLevel and their companions); the
// constructors and destructors of every object class are non-public. An
// object's memory is allocated under the memory label kept in its header word
// and freed under the same label.
//
// Threads: objects are created, changed and destroyed on the main thread; the
// loading thread produces objects that stay outside the id map until the main
// thread integrates them. The id map is written only under the object mutex;
// lookups without the lock are main-thread operations, other threads look up
// under the mutex (FindLoadedObject with kFindLoadedThreadSafe).
//
// Lock order: the persistent manager's mutexes are taken before the object
// mutex. The object mutex is recursive.
//
// Bad input: a null object is accepted and ignored by every destruction
// operation; unknown ids give null.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassTypeIndex.h"
#include "Runtime/Objects/Forward.h"

#include <cstddef>
#include <cstdint>

class Mutex;
class StreamWriteTransfer;
class StreamReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuildTransfer;
class StreamReadSwapTransfer;
class TypeTreeReadTransfer;

// How Produce registers the object it makes.
enum class ObjectCreationMode : int
{
    // The caller does not hold the object mutex; the object is registered
    // under it at once.
    Default = 0,
    // Made on the loading thread; stays out of the id map until the
    // persistent manager integrates it.
    LoadingThread = 1,
    // The caller already holds the object mutex (cloning); registered without
    // locking.
    MutexHeld = 2,
};

// The reason for an Object::FinishLoad call. Modes are bit sets: callers of
// other subsystems may pass combinations of their own.
enum class AwakeFromLoadMode : int
{
    Default = 0,           // after plain creation
    LoadedFromFile = 3,    // after loading from a serialized file
    Created = 4,           // added as a component, made by a creation helper or cloned
    Activated = 8,         // a component became active with its game object
    AnimationChanged = 16, // an animated property changed
};

// Event codes of object events (EventManager).
constexpr int kEventRendererVisible = 0;
constexpr int kEventRendererInvisible = 1;
constexpr int kEventObjectDestroyed = 2;
constexpr int kEventAnimatorClearing = 3;

class Object
{
public:
    static constexpr int kClassID = 0;
    static constexpr const char* kClassName = "Object";
    static constexpr bool kIsAbstract = true;

    // Header word: bits 0-11 memory label, 12-13 zero, 14-19 hide flags,
    // 20 persistent, 21-31 class id.
    static constexpr std::uint32_t kMemoryLabelMask = 0xFFFu;
    static constexpr int kHideFlagsShift = 14;
    static constexpr std::uint32_t kHideFlagsMask = 0x3Fu << kHideFlagsShift;
    static constexpr std::uint32_t kPersistentBit = 1u << 20;
    static constexpr int kClassIDShift = 21;
    static constexpr std::uint32_t kClassIDMask = 0x7FFu << kClassIDShift;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return m_InstanceID; }
    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_HeaderBits & kMemoryLabelMask); }
    int GetHideFlags() const { return static_cast<int>((m_HeaderBits & kHideFlagsMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_HeaderBits & kPersistentBit) != 0; }
    // Set and cleared by the persistent manager.
    void SetIsPersistent(bool persistent);

    // The class id written into the header word when the object got its id
    // (or by StampClassID); 0 before that. Derivation tests use it.
    int GetStampedClassID() const { return static_cast<int>(m_HeaderBits >> kClassIDShift); }
    bool IsDerivedFrom(int classID) const { return IsClassDerivedFrom(GetStampedClassID(), classID); }
    template <class T>
    bool IsDerivedFrom() const
    {
        return IsDerivedFrom(T::kClassID);
    }

    EventEntry* GetEventList() const { return m_EventList; }
    std::uint32_t GetGCHandle() const { return m_GCHandle; }
    // The bound wrapper as it is: null until one is bound.
    ScriptingObjectPtr GetBoundScriptingObject() const { return m_CachedScriptingObject; }
    // The managed wrapper, created and bound on first use through the
    // script runtime's binding (null without a runtime, for classes without
    // a managed class and for script behaviours without their instance).
    // Any attached thread: binding runs under the object mutex.
    ScriptingObjectPtr GetCachedScriptingObject();

    // Virtual operations. The slot order is part of the engine's contract
    // (scripts and the serialization code rely on it): the two destructor
    // slots come first, then these, then the six transfers. Classes below
    // append their own after them.

    // Runs while the object is unregistered: after its id left the map and
    // before the id is cleared.
    virtual void CleanupBeforeDestroy() {}
    virtual void FinishLoad(AwakeFromLoadMode mode) { (void)mode; }
    // Called on the loading thread right after the object's data was read.
    virtual void FinishLoadThreaded() {}
    // Repairs the object after loading.
    virtual void CheckConsistency() {}
    // Gives the object its default serialized values.
    virtual void Reset() {}
    // The second reset step, run after Reset when a component is added.
    virtual void OnReset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    // Stores the low six bits of flags.
    virtual void SetHideFlags(int flags);
    // Bytes held by the object beyond its instance.
    virtual std::size_t GetMemoryFootprint() const { return 0; }
    virtual int GetClassID() const { return kClassID; }
    // Binds (non-null) or unbinds (null) the managed wrapper, through the
    // script runtime's operations (IScriptingObjectBinding).
    virtual void SetCachedScriptingObject(ScriptingObjectPtr wrapper);
    // True when the serialized layout depends on the instance (script
    // behaviours).
    virtual bool HasInstanceLayout() const { return false; }
    // Object has no serialized fields; a class with fields overrides all six
    // with its one transfer routine.
    virtual void TransferStreamedWrite(StreamWriteTransfer& transfer) { (void)transfer; }
    virtual void TransferStreamedRead(StreamReadTransfer& transfer) { (void)transfer; }
    virtual void TransferRemap(ReferenceRemapTransfer& transfer) { (void)transfer; }
    virtual void TransferTypeTree(TypeTreeBuildTransfer& transfer) { (void)transfer; }
    virtual void TransferStreamedSwapRead(StreamReadSwapTransfer& transfer) { (void)transfer; }
    virtual void TransferSafeRead(TypeTreeReadTransfer& transfer) { (void)transfer; }

protected:
    // Keeps the label's low 12 bits in the header word; everything else
    // starts at zero.
    explicit Object(MemoryLabel label);
    virtual ~Object();

private:
    friend class EventManager;
    friend class ObjectRegistryAccess;
    // The one place that runs an object's destructor.
    friend void DeleteUnregisteredObject(Object* object);

    // Scripts read instance ids at this byte offset (GetInstanceIDOffset):
    // m_InstanceID must stay the first field after the virtual-table pointer.
    int m_InstanceID;
    std::uint32_t m_HeaderBits;
    EventEntry* m_EventList;
    std::uint32_t m_GCHandle;
    ScriptingObjectPtr m_CachedScriptingObject;
};

// Instance ids and the id map -------------------------------------------------

// Under the object mutex: the next run-time id (-12, -14, ...), the class id
// bits, and the id map entry. Returns the object.
Object* AllocateAndAssignInstanceID(Object* object);
// The next run-time id without an object and without the mutex (main thread).
int NextRuntimeInstanceID();
// Enters {id, object}; an id already present keeps its entry. The caller
// holds the object mutex.
void RegisterObjectInIDMap(Object* object);
void RegisterObjectInIDMapLocked(Object* object);
// Writes the class id bits, then RegisterObjectInIDMap (caller holds the
// mutex). Used to integrate loaded objects.
void RegisterLoadedObject(Object* object);
// Writes the class id bits only, for objects that never enter the id map.
void StampClassID(Object* object);

// The id map entry, or null; no lock and no loading (main thread).
Object* FindObjectInIDMap(int instanceID);
// Counts the objects taken out of the id map: a look-up answers the same
// until this count moves (main thread). Inline: the per-frame loops over
// many objects ask it for each.
extern std::uint32_t g_IDMapErasures;
inline std::uint32_t GetIDMapErasureCount()
{
    return g_IDMapErasures;
}
// The number of objects in the id map.
std::size_t GetInstanceIDMapCount();
// Between these (nested, any thread), ids erased from the map leave their
// buckets' deleted markers in place; the last ResumeIDMapCleanup clears them
// once when they have come to outnumber the live entries. For erasing many
// objects in one go.
void DeferIDMapCleanup();
void ResumeIDMapCleanup();
// Ids of 0 and below give null; a positive id goes to the persistent
// manager, which loads it when it can.
Object* InstanceIDToObject(int instanceID);

constexpr int kFindLoadedThreadSafe = 1;
// Without kFindLoadedThreadSafe: the persistent-pointer dereference. With
// it: the id map under the object mutex, then the loading thread's objects
// not yet integrated; nothing is loaded.
Object* FindLoadedObject(int instanceID, int flags);
enum class LoadThreading : int
{
    MainThread = 0,
    LoadingThread = 1,
};
Object* LoadObjectForThread(int instanceID, LoadThreading threading);
bool IsObjectLoadedOrAvailable(int instanceID);
// Sets to 0 every id of the list that the id map holds.
void DropLoadedInstanceIDs(int* instanceIDs, std::size_t count);
// Byte offset of the instance id inside every object (8).
int GetInstanceIDOffset();

// The persistent-pointer dereference: 0 gives null, then the id map, then
// InstanceIDToObject.
inline Object* DereferenceInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindObjectInIDMap(instanceID))
        return object;
    return InstanceIDToObject(instanceID);
}

// The object mutex: guards the id map and the binding of managed wrappers.
Mutex& GetObjectMutex();
void LockObjectMutex();
void UnlockObjectMutex();

// Creation and destruction ----------------------------------------------------

// A new object of the class, or null for an unregistered class, a class
// without factory and an abstract class (no id is used then). With an
// instance id of 0 the object gets the next run-time id.
Object* Produce(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode);

// The destruction every subsystem uses for a single object: detaches a
// persistent object from its file, then DeleteRegisteredObject under the
// object mutex. Null does nothing.
void DestroyObjectHighLevel(Object* object);
void DestroyObjectByInstanceID(int instanceID);
void DeleteObjectLocked(Object* object);
// The caller holds the object mutex.
void DeleteRegisteredObject(Object* object);
// The first half of every destruction (event 2 to the listeners, erased from
// the id map, CleanupBeforeDestroy, id 0, wrapper unbound). The caller holds
// the object mutex.
void UnregisterObject(Object* object);
// Destructor and free, without unregistering (batch deletion).
void DeleteUnregisteredObject(Object* object);

// Destruction operations of the component layer refuse to destroy while set.
void SetDestroyImmediateDisallowed(bool disallowed);
bool IsDestroyImmediateDisallowed();

// Typed cast through the class registry: null when the object's class does
// not derive from T.
template <class T>
T* ObjectCast(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(T::kClassID) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* ObjectCast(const Object* object)
{
    return object != nullptr && object->IsDerivedFrom(T::kClassID) ? static_cast<const T*>(object) : nullptr;
}
