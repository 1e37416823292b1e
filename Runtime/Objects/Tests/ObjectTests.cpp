#include "Runtime/Objects/Object.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Objects/ScriptingObjectBinding.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// The first run-time ids of the process, taken before any test runs (tests
// may run in one process in any order).
int g_FirstRuntimeIDs[3] = {};

class FirstRuntimeIDsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        StartObjectModel();
        g_FirstRuntimeIDs[0] = ProduceObject<EditorExtension>()->GetInstanceID();
        // An abstract class produces nothing and must not use an id.
        EXPECT_EQ(Produce(GameManager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default), nullptr);
        g_FirstRuntimeIDs[1] = ProduceObject<EditorExtension>()->GetInstanceID();
        g_FirstRuntimeIDs[2] = NextRuntimeInstanceID();
        StopObjectModel();
    }
};

testing::Environment* const g_FirstRuntimeIDsEnvironment =
    testing::AddGlobalTestEnvironment(new FirstRuntimeIDsEnvironment);

// Records what the object model asks of the persistent manager.
class RecordingPersistentSource : public IPersistentObjectSource
{
public:
    Object* LoadObjectOnDemand(int instanceID) override
    {
        loadRequests.push_back(instanceID);
        return onDemandResult;
    }
    Object* FindLoadedObjectInActivationQueue(int instanceID) override
    {
        queueRequests.push_back(instanceID);
        return nullptr;
    }
    Object* PreallocateObjectThreaded(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override
    {
        unpersisted.push_back({instanceID, mode});
    }

    std::vector<int> loadRequests;
    std::vector<int> queueRequests;
    std::vector<std::pair<int, UnpersistMode>> unpersisted;
    Object* onDemandResult = nullptr;
};

// Installs itself for the test's duration.
class ScopedPersistentSource : public RecordingPersistentSource
{
public:
    ScopedPersistentSource() { SetPersistentObjectSource(this); }
    ~ScopedPersistentSource() { SetPersistentObjectSource(nullptr); }
};

// A script runtime's wrapper operations, recorded.
class RecordingBinding : public IScriptingObjectBinding
{
public:
    RecordingBinding() { SetScriptingObjectBinding(this); }
    ~RecordingBinding() { SetScriptingObjectBinding(nullptr); }

    std::uint32_t NewGCHandle(ScriptingObjectPtr object, GCHandleKind kind) override
    {
        handleObject = object;
        handleKind = kind;
        return 77;
    }
    void FreeGCHandle(std::uint32_t handle) override { freedHandles.push_back(handle); }
    void SetWrapperNativePointer(ScriptingObjectPtr wrapper, Object* object) override
    {
        wrapperTarget = wrapper;
        nativePointer = object;
        ++nativePointerWrites;
    }
    ScriptingObjectPtr CreateScriptingWrapper(Object&) override { return nullptr; }

    ScriptingObjectPtr handleObject = nullptr;
    GCHandleKind handleKind = GCHandleKind::Strong;
    std::vector<std::uint32_t> freedHandles;
    ScriptingObjectPtr wrapperTarget = nullptr;
    Object* nativePointer = reinterpret_cast<Object*>(1);
    int nativePointerWrites = 0;
};

// Records where CleanupBeforeDestroy runs in the unregistration sequence.
class CleanupProbe : public EditorExtension
{
    ORVAN_OBJECT_CLASS(CleanupProbe, EditorExtension, 7, "CleanupProbe", false)

public:
    void CleanupBeforeDestroy() override
    {
        idDuringCleanup = GetInstanceID();
        inMapDuringCleanup = FindObjectInIDMap(GetInstanceID()) != nullptr;
    }

    static inline int idDuringCleanup = 0;
    static inline bool inMapDuringCleanup = true;

protected:
    explicit CleanupProbe(MemoryLabel label) : EditorExtension(label) {}
    ~CleanupProbe() override = default;
};

class ObjectTest : public testing::Test
{
protected:
    void SetUp() override { StartObjectModel(); }
    void TearDown() override { StopObjectModel(); }
};

// Class 7 is free in the engine's list: the probe takes it.
class ObjectProbeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateObjectRegistry();
        RegisterClassCallbacks(CleanupProbe::kClassID, &ObjectClass<CleanupProbe>::RegisterRTTI, nullptr, nullptr,
                               nullptr);
        StartObjectModel();
    }
    void TearDown() override { StopObjectModel(); }
};
} // namespace

TEST(ObjectRuntimeIDs, FirstIDsOfTheProcessAreMinus12ThenMinus14AndAbstractClassesUseNone)
{
    EXPECT_EQ(g_FirstRuntimeIDs[0], -12);
    EXPECT_EQ(g_FirstRuntimeIDs[1], -14);
    EXPECT_EQ(g_FirstRuntimeIDs[2], -16);
}

TEST_F(ObjectTest, IdsStepByMinusTwoAndProduceRefusesClassesItCannotMake)
{
    const int first = ProduceObject<EditorExtension>()->GetInstanceID();
    // Abstract (GameManager, and RuntimeAnimatorController, which the class
    // list also describes), without factory (Object) and unregistered (7):
    // no object, no id.
    for (int classID : {9, 0, 7, 93})
        EXPECT_EQ(Produce(classID, 0, kMemBaseObject, ObjectCreationMode::Default), nullptr) << classID;
    const int second = ProduceObject<EditorExtension>()->GetInstanceID();
    EXPECT_EQ(second, first - 2);
    EXPECT_EQ(first % 2, 0);
    EXPECT_LT(first, -10);
}

TEST_F(ObjectTest, HeaderWordKeepsLabelHideFlagsPersistentBitAndClassID)
{
    Object* object = ProduceObjectOfClass(StandInTransform::kClassID, kMemTransform);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetMemoryLabel(), kMemTransform);
    EXPECT_EQ(object->GetStampedClassID(), 4);

    object->SetIsPersistent(true);
    object->SetHideFlags(255);
    EXPECT_EQ(object->GetHideFlags(), 63);
    EXPECT_EQ(object->GetMemoryLabel(), kMemTransform);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetStampedClassID(), 4);

    object->SetHideFlags(0);
    object->SetIsPersistent(false);
    EXPECT_EQ(object->GetHideFlags(), 0);
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(object->GetStampedClassID(), 4);
    EXPECT_EQ(object->GetMemoryLabel(), kMemTransform);
}

TEST_F(ObjectTest, InstanceIDLiesAtTheReportedOffset)
{
    Object* object = ProduceObject<EditorExtension>();
    const char* base = reinterpret_cast<const char*>(object);
    int idAtOffset = 0;
    std::memcpy(&idAtOffset, base + GetInstanceIDOffset(), sizeof(idAtOffset));
    EXPECT_EQ(GetInstanceIDOffset(), 8);
    EXPECT_EQ(idAtOffset, object->GetInstanceID());
}

TEST_F(ObjectTest, ObjectsAreFoundByIdUntilTheyAreDestroyed)
{
    Object* object = ProduceObject<StandInCamera>();
    const int id = object->GetInstanceID();
    EXPECT_EQ(FindObjectInIDMap(id), object);
    EXPECT_EQ(FindLoadedObject(id, 0), object);
    EXPECT_EQ(FindLoadedObject(id, kFindLoadedThreadSafe), object);
    EXPECT_TRUE(IsObjectLoadedOrAvailable(id));
    EXPECT_EQ(PPtr<Object>(id).Dereference(), object);

    DestroyObjectHighLevel(object);
    EXPECT_EQ(FindObjectInIDMap(id), nullptr);
    EXPECT_EQ(FindLoadedObject(id, kFindLoadedThreadSafe), nullptr);
    EXPECT_FALSE(IsObjectLoadedOrAvailable(id));
    EXPECT_EQ(PPtr<Object>(id).Dereference(), nullptr);

    // Destroying by id, and destroying nothing.
    Object* other = ProduceObject<StandInCamera>();
    const int otherID = other->GetInstanceID();
    DestroyObjectByInstanceID(otherID);
    EXPECT_EQ(FindObjectInIDMap(otherID), nullptr);
    DestroyObjectHighLevel(nullptr);
    DestroyObjectByInstanceID(otherID);
}

TEST_F(ObjectTest, DestroyingMostObjectsKeepsTheRestFindable)
{
    // Enough destructions for the id map to clear its deleted entries in
    // place, with survivors spread over the whole table: as they come, or
    // once at the end of a deferral.
    for (bool deferred : {false, true})
    {
        SCOPED_TRACE(deferred ? "deferred clean-up" : "clean-up as it comes");
        const std::size_t countBefore = GetInstanceIDMapCount();
        std::vector<Object*> kept;
        std::vector<int> destroyed;
        if (deferred)
            DeferIDMapCleanup();
        for (int i = 0; i < 6000; ++i)
        {
            Object* object = ProduceObject<StandInCamera>();
            if (i % 10 == 0)
            {
                kept.push_back(object);
            }
            else
            {
                destroyed.push_back(object->GetInstanceID());
                DestroyObjectHighLevel(object);
            }
        }
        if (deferred)
            ResumeIDMapCleanup();
        EXPECT_EQ(GetInstanceIDMapCount(), countBefore + kept.size());
        for (Object* object : kept)
            ASSERT_EQ(FindObjectInIDMap(object->GetInstanceID()), object);
        for (int id : destroyed)
            ASSERT_EQ(FindObjectInIDMap(id), nullptr) << id;
        dynamic_array<Object*> listed(kMemTempAlloc);
        FindObjectsOfClassID(StandInCamera::kClassID, listed, ObjectOrder::ByInstanceID);
        EXPECT_EQ(listed.size(), kept.size());

        // The table keeps working for objects made and destroyed afterwards.
        Object* later = ProduceObject<StandInCamera>();
        EXPECT_EQ(FindObjectInIDMap(later->GetInstanceID()), later);
        for (Object* object : kept)
            DestroyObjectHighLevel(object);
        EXPECT_EQ(FindObjectInIDMap(later->GetInstanceID()), later);
        DestroyObjectHighLevel(later);
        EXPECT_EQ(GetInstanceIDMapCount(), countBefore);
    }
}

TEST_F(ObjectTest, OnlyPositiveIdsMissingFromTheMapGoToThePersistentManager)
{
    ScopedPersistentSource source;
    Object* live = ProduceObject<EditorExtension>();

    struct Case
    {
        const char* name;
        int id;
        bool asksPersistentManager;
    };
    const Case cases[] = {
        {"none", 0, false},
        {"run-time id never handed out", -12000, false},
        {"live run-time object", live->GetInstanceID(), false},
        {"file id not loaded", 2, true},
        {"reserved map key", -1, false},
    };
    for (const Case& c : cases)
    {
        source.loadRequests.clear();
        Object* found = DereferenceInstanceID(c.id);
        EXPECT_EQ(found, c.id == live->GetInstanceID() ? live : nullptr) << c.name;
        EXPECT_EQ(source.loadRequests.size(), c.asksPersistentManager ? 1u : 0u) << c.name;
        source.loadRequests.clear();
        EXPECT_EQ(InstanceIDToObject(c.id) != nullptr, false) << c.name;
        EXPECT_EQ(source.loadRequests.size(), c.asksPersistentManager ? 1u : 0u) << c.name;
    }

    // The thread-safe lookup never loads: it asks for the loading thread's
    // objects instead.
    EXPECT_EQ(FindLoadedObject(4, kFindLoadedThreadSafe), nullptr);
    EXPECT_TRUE(source.loadRequests.empty());
    EXPECT_EQ(source.queueRequests, std::vector<int>{4});
}

TEST_F(ObjectTest, DestructionDetachesPersistentObjectsFromTheirFiles)
{
    ScopedPersistentSource source;
    Object* persistent = Produce(StandInMesh::kClassID, 6, kMemBaseObject, ObjectCreationMode::Default);
    persistent->SetIsPersistent(true);
    Object* runtime = ProduceObject<StandInMesh>();
    const int runtimeID = runtime->GetInstanceID();

    DestroyObjectHighLevel(runtime);
    EXPECT_TRUE(source.unpersisted.empty());
    DestroyObjectHighLevel(persistent);
    DestroyObjectByInstanceID(8);
    using Entry = std::pair<int, UnpersistMode>;
    EXPECT_EQ(source.unpersisted, (std::vector<Entry>{{6, UnpersistMode::MarkDestroyed}, {8, UnpersistMode::Detach}}));
    EXPECT_EQ(FindObjectInIDMap(6), nullptr);
    EXPECT_EQ(FindObjectInIDMap(runtimeID), nullptr);
}

TEST_F(ObjectTest, ObjectsMadeOnTheLoadingThreadStayOutOfTheMapUntilRegistered)
{
    Object* object = Produce(StandInTexture2D::kClassID, 40, kMemBaseObject, ObjectCreationMode::LoadingThread);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetInstanceID(), 40);
    EXPECT_EQ(object->GetStampedClassID(), 28);
    EXPECT_EQ(FindObjectInIDMap(40), nullptr);

    {
        Mutex::AutoLock lock(GetObjectMutex());
        RegisterLoadedObject(object);
    }
    EXPECT_EQ(FindObjectInIDMap(40), object);

    // An id the map holds keeps its first object.
    Object* impostor = Produce(StandInTexture2D::kClassID, 40, kMemBaseObject, ObjectCreationMode::LoadingThread);
    RegisterObjectInIDMapLocked(impostor);
    EXPECT_EQ(FindObjectInIDMap(40), object);
    DeleteUnregisteredObject(impostor);
}

TEST_F(ObjectTest, DroppingLoadedIdsClearsOnlyThoseInTheMap)
{
    Object* object = Produce(StandInMesh::kClassID, 12, kMemBaseObject, ObjectCreationMode::Default);
    int ids[] = {12, 14, 0, object->GetInstanceID()};
    DropLoadedInstanceIDs(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 14);
    EXPECT_EQ(ids[3], 0);
}

TEST_F(ObjectTest, DestroyingUnbindsTheManagedWrapperAndClearsTheId)
{
    RecordingBinding binding;
    Object* object = ProduceObject<EditorExtension>();
    ScriptingObjectPtr wrapper = reinterpret_cast<ScriptingObjectPtr>(0x1000);
    object->SetCachedScriptingObject(wrapper);
    EXPECT_EQ(binding.handleObject, wrapper);
    EXPECT_EQ(binding.handleKind, GCHandleKind::Pinned);
    EXPECT_EQ(object->GetGCHandle(), 77u);
    EXPECT_EQ(object->GetBoundScriptingObject(), wrapper);

    Mutex::AutoLock lock(GetObjectMutex());
    UnregisterObject(object);
    EXPECT_EQ(object->GetInstanceID(), 0);
    EXPECT_EQ(binding.wrapperTarget, wrapper);
    EXPECT_EQ(binding.nativePointer, nullptr);
    EXPECT_EQ(binding.freedHandles, std::vector<std::uint32_t>{77});
    EXPECT_EQ(object->GetBoundScriptingObject(), nullptr);
    EXPECT_EQ(object->GetGCHandle(), 0u);
    DeleteUnregisteredObject(object);

    // Unbinding an object without a wrapper touches no wrapper.
    Object* plain = ProduceObject<EditorExtension>();
    plain->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(binding.nativePointerWrites, 1);
}

TEST_F(ObjectTest, BindingAWrapperWithoutScriptRuntimeIsRefused)
{
    ScopedLogCapture log;
    Object* object = ProduceObject<EditorExtension>();
    object->SetCachedScriptingObject(reinterpret_cast<ScriptingObjectPtr>(0x1000));
    EXPECT_EQ(object->GetBoundScriptingObject(), nullptr);
    EXPECT_EQ(object->GetGCHandle(), 0u);
    EXPECT_TRUE(log.Contains("no script runtime"));
}

TEST_F(ObjectProbeTest, UnregisteringNotifiesListenersThenCleansUpBetweenEraseAndIdReset)
{
    struct Heard
    {
        int code = -1;
        Object* sender = nullptr;
        int senderID = 0;
    } heard;
    Object* object = ProduceObject<CleanupProbe>();
    const int id = object->GetInstanceID();
    GetEventManager().AddEvent(
        object,
        [](void* userData, Object* sender, int code) {
            Heard& h = *static_cast<Heard*>(userData);
            h.code = code;
            h.sender = sender;
            h.senderID = sender->GetInstanceID();
        },
        &heard);

    const int liveEntriesBefore = GetEventManager().GetLiveEntryCount();
    DestroyObjectHighLevel(object);
    EXPECT_EQ(heard.code, kEventObjectDestroyed);
    EXPECT_EQ(heard.sender, object);
    EXPECT_EQ(heard.senderID, id);
    EXPECT_EQ(CleanupProbe::idDuringCleanup, id);
    EXPECT_FALSE(CleanupProbe::inMapDuringCleanup);
    EXPECT_EQ(GetEventManager().GetLiveEntryCount(), liveEntriesBefore - 1);
}

TEST_F(ObjectTest, ListsObjectsOfAClassAndItsSubclasses)
{
    Object* transform = ProduceObjectOfClass(StandInTransform::kClassID);
    Object* rect = ProduceObjectOfClass(StandInRectTransform::kClassID);
    ProduceObject<StandInCamera>();
    ProduceObject<StandInMesh>();

    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClassID(StandInTransform::kClassID, objects, ObjectOrder::ByInstanceID);
    // Later objects have lower ids.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], rect);
    EXPECT_EQ(objects[1], transform);

    dynamic_array<int> ids(kMemTempAlloc);
    FindInstanceIDsOfClassID(StandInComponent::kClassID, ids, ObjectOrder::ByInstanceID);
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    // Listed in slices smaller than the map: every object once, in map
    // order, beside its own id.
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, all, ObjectOrder::MapOrder);
    std::vector<Object*> sliced;
    std::size_t cursor = 0;
    Object* slice[3];
    int sliceIDs[3];
    while (const std::size_t count = ListIDMapSlice(cursor, slice, sliceIDs, 3))
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(slice[i]->GetInstanceID(), sliceIDs[i]);
            sliced.push_back(slice[i]);
        }
    }
    EXPECT_EQ(sliced, std::vector<Object*>(all.begin(), all.end()));
}

TEST_F(ObjectTest, TwoThreadsRegisteringAndLookingUpObjectsAgree)
{
    constexpr int kObjectsPerThread = 2000;
    std::atomic<int> published[2][kObjectsPerThread];
    for (auto& side : published)
        for (std::atomic<int>& id : side)
            id.store(0);
    std::atomic<int> mismatches{0};

    auto work = [&](int self) {
        const int other = 1 - self;
        int verified = 0;
        for (int i = 0; i < kObjectsPerThread || verified < kObjectsPerThread; ++i)
        {
            if (i < kObjectsPerThread)
            {
                Object* object = Produce(self == 0 ? StandInCamera::kClassID : StandInMesh::kClassID, 0,
                                         kMemBaseObject, ObjectCreationMode::Default);
                if (FindLoadedObject(object->GetInstanceID(), kFindLoadedThreadSafe) != object)
                    mismatches.fetch_add(1);
                published[self][i].store(object->GetInstanceID());
            }
            // Check every id the other thread has published so far.
            while (verified < kObjectsPerThread)
            {
                const int id = published[other][verified].load();
                if (id == 0)
                    break;
                Object* found = FindLoadedObject(id, kFindLoadedThreadSafe);
                const int expectedClass = other == 0 ? StandInCamera::kClassID : StandInMesh::kClassID;
                if (found == nullptr || found->GetInstanceID() != id || found->GetStampedClassID() != expectedClass)
                    mismatches.fetch_add(1);
                ++verified;
            }
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();

    EXPECT_EQ(mismatches.load(), 0);
    std::vector<int> all;
    for (auto& side : published)
        for (std::atomic<int>& id : side)
            all.push_back(id.load());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id was handed out twice";
    dynamic_array<int> registered(kMemTempAlloc);
    FindInstanceIDsOfClassID(Object::kClassID, registered, ObjectOrder::ByInstanceID);
    EXPECT_EQ(registered.size(), all.size());
}
