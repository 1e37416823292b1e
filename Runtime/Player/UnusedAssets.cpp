/*
 * Runs one mark-and-sweep over the loaded objects. Objects listed from the id map become
 * candidates with flag bits; roots are marked at once and put on a worklist, and the rest are
 * entered in a map so they can be found by id. Managers, pending bundle loads, hooks and the
 * optional managed heap scan then report ids, which mark candidates and push them on a stack;
 * visiting those reports further ids until stack and worklist are empty. What stays unmarked is
 * kept by id and deleted after the collector is gone.
 */
#include "Runtime/Player/UnusedAssets.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Containers/LabelledHashMapAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDHash.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/BatchDelete.h"
#include "Runtime/Player/UnusedAssetCollector.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace
{
constexpr int kGameObjectClassID = 1;
constexpr int kComponentClassID = 2;
constexpr int kTransformClassID = 4;
constexpr int kMonoBehaviourClassID = 114;
constexpr int kAssetBundleClassID = 142;
constexpr std::uint32_t kDontUnloadHideFlag = 32;
}  // namespace

// Maps an instance id to the candidate's index in m_Candidates and not to its address, so growth
// of that array leaves the entries valid. Defining it here keeps the hash map's type out of the
// header.
struct UnusedAssetCollector::CandidateMap
{
    google::dense_hash_map<int, std::uint32_t, InstanceIDHash, std::equal_to<int>,
                           LabelledHashMapAllocator<std::pair<const int, std::uint32_t>, kMemTempAlloc>>
        map;
    CandidateMap()
    {
        // dense_hash_map needs its empty key before the first insert and reserves both keys, so
        // neither -1 nor -2 can be entered as an instance id.
        map.set_empty_key(-1);
        map.set_deleted_key(-2);
    }
};

UnusedAssetCollector::UnusedAssetCollector()
    : m_Candidates(kMemTempAlloc), m_Stack(kMemTempAlloc), m_Map(std::make_unique<CandidateMap>())
{
}

// Defined here because destroying the unique_ptr needs the complete CandidateMap, which the header
// only declares.
UnusedAssetCollector::~UnusedAssetCollector() = default;

bool UnusedAssetCollector::IsLeafClass(int classID)
{
    // A leaf is still marked, but MarkCandidate does not queue it. A class that does hold
    // references must not be listed: whatever it alone refers to would stay unmarked and be
    // deleted.
    switch (classID)
    {
    case 78: case 27: case 28: case 43: case 84: case 89: case 115: case 117:
    case 142: case 147: case 149: case 150: case 187:
        return true;
    default:
        return false;
    }
}

void UnusedAssetCollector::Track(int instanceID)
{
    Object* object = FindObjectInIDMap(instanceID);
    const std::uint32_t classID = object != nullptr ? static_cast<std::uint32_t>(object->GetClassID()) : 0;
    m_Candidates.push_back(Candidate{object, classID & kClassIDMask});
    // Assignment replaces an earlier entry, so tracking an id twice makes the map name the newest
    // candidate; the insert in MapCandidate would keep the old one.
    m_Map->map[instanceID] = static_cast<std::uint32_t>(m_Candidates.size() - 1);
}

bool UnusedAssetCollector::IsMarked(int instanceID) const
{
    auto it = m_Map->map.find(instanceID);
    return it != m_Map->map.end() && (m_Candidates[it->second].flags & kMarkedBit) != 0;
}

void UnusedAssetCollector::MarkInstanceID(int instanceID, UnusedAssetCollector& collector)
{
    if (instanceID == 0)
        return;
    auto it = collector.m_Map->map.find(instanceID);
    if (it == collector.m_Map->map.end())
        return;
    // Testing the mark before the push puts a candidate on the stack at most once, so cycles of
    // references come to an end. If A and B refer to each other, visiting A marks B, and visiting
    // B finds A marked or, for a root, not in the map.
    if ((collector.m_Candidates[it->second].flags & kMarkedBit) == 0)
        collector.MarkCandidate(it->second);
}

void UnusedAssetCollector::MapCandidate(std::size_t index, int instanceID)
{
    m_Map->map.insert(std::make_pair(instanceID, static_cast<std::uint32_t>(index)));
}

void UnusedAssetCollector::ReserveMap(std::size_t count)
{
    // Sizing the table up front avoids rehashing while the candidates are entered.
    m_Map->map.resize(count);
}

void UnusedAssetCollector::MarkCandidate(std::size_t index)
{
    Candidate& candidate = m_Candidates[index];
    // The bit is set before the leaf test, since a leaf has to survive the sweep as well.
    candidate.flags |= kMarkedBit;
    if (!IsLeafClass(static_cast<int>(candidate.flags & kClassIDMask)))
        m_Stack.push_back(static_cast<std::uint32_t>(index));
}

bool UnusedAssetCollector::PopMarked(std::size_t& index)
{
    if (m_Stack.empty())
        return false;
    index = m_Stack.back();
    m_Stack.pop_back();
    return true;
}

namespace
{
// The traversal object: every reference an object's remap transfer reports
// marks its candidate.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(UnusedAssetCollector& collector) : m_Collector(collector) {}
    virtual ~GenericSlowGarbageCollector() = default;

    int MapInstanceID(int instanceID, std::uint32_t metaFlags) override
    {
        (void)metaFlags;
        UnusedAssetCollector::MarkInstanceID(instanceID, m_Collector);
        // The id goes back unchanged, as this transfer looks at references and does not remap
        // them.
        return instanceID;
    }

    UnusedAssetCollector& GetCollector() { return m_Collector; }
    // Stays null when the managed heap is not scanned, so it is tested before use.
    ScriptingReachabilityScan* heapScan = nullptr;

private:
    UnusedAssetCollector& m_Collector;
};

void MarkManagedObjects(ScriptingObjectPtr* objects, int count, void* userData)
{
    // The collector was passed as userData when the scan began. Marks made here land on the same
    // stack as native references, so what managed code holds is visited by the same loop.
    UnusedAssetCollector& collector = *static_cast<UnusedAssetCollector*>(userData);
    for (int i = 0; i < count; ++i)
        UnusedAssetCollector::MarkInstanceID(GetInstanceIDFromScriptingWrapper(objects[i]), collector);
}

// Picks one of three walks for a marked candidate: the GameObject's own, the script path with its
// managed instance, or the generic remap transfer. Newly reached candidates are pushed on the
// collector's stack for the main loop, so long reference chains cause no recursion here.
void Visit(const UnusedAssetCollector::Candidate& candidate, GenericSlowGarbageCollector& gc, bool includeScriptHeap)
{
    Object& object = *candidate.object;
    const int classID = static_cast<int>(candidate.flags & UnusedAssetCollector::kClassIDMask);
    const bool persistent = (candidate.flags & UnusedAssetCollector::kPersistentBit) != 0;
    if (classID == kGameObjectClassID)
    {
        if (persistent)
            static_cast<GameObject&>(object).CollectReachable(gc.GetCollector());
        return;
    }
    // Stand-ins may take the script class id: only the bridge's own class
    // has a script and a managed instance.
    MonoBehaviour* behaviour = classID == kMonoBehaviourClassID ? dynamic_cast<MonoBehaviour*>(&object) : nullptr;
    if (behaviour != nullptr && includeScriptHeap)
    {
        if (persistent)
            behaviour->CollectReachable(gc.GetCollector());
        // The script is marked explicitly because this path returns before the remap transfer
        // below.
        UnusedAssetCollector::MarkInstanceID(behaviour->GetScriptInstanceID(), gc.GetCollector());
        if (gc.heapScan != nullptr)
        {
            ScanScriptingReachabilityFromRoot(behaviour->GetInstance(), gc.heapScan);
            // Running coroutines keep their enumerators through handles,
            // which the walk from the instance does not follow.
            for (const Coroutine* coroutine = behaviour->GetFirstCoroutine(); coroutine != nullptr;
                 coroutine = coroutine->m_Next)
                ScanScriptingReachabilityFromRoot(coroutine->m_CoroutineEnumerator, gc.heapScan);
        }
        return;
    }
    // Write-back is off, so the object is read and not altered. Scripts also come here when
    // includeScriptHeap is false, and then count with the references their transfer reports.
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::Off, &gc);
    object.TransferRemap(remap);
}

std::uint32_t CandidateFlags(const Object& object)
{
    // The class id takes the low 29 bits and the two state bits lie above the mark bit, so later
    // steps can decide from the record without loading the object again. A persistent object of
    // class 114 without the hide flag gives 0x40000072.
    std::uint32_t flags = static_cast<std::uint32_t>(object.GetStampedClassID()) & UnusedAssetCollector::kClassIDMask;
    if (object.IsPersistent())
        flags |= UnusedAssetCollector::kPersistentBit;
    if ((object.GetHideFlags() & kDontUnloadHideFlag) != 0)
        flags |= UnusedAssetCollector::kDontUnloadBit;
    return flags;
}

bool IsRoot(const Object& object, std::uint32_t flags)
{
    // The order of the tests matters: the unload flag wins over everything, then a persistent
    // object counts as an asset that must be reached to survive, and of the rest components are
    // roots.
    if ((flags & UnusedAssetCollector::kDontUnloadBit) != 0)
        return true;
    if ((flags & UnusedAssetCollector::kPersistentBit) != 0)
        return false;
    // A script without a game object has to be referenced to live; components of other classes
    // need no such test.
    if (object.IsDerivedFrom(kComponentClassID))
        return static_cast<int>(flags & UnusedAssetCollector::kClassIDMask) != kMonoBehaviourClassID ||
               static_cast<const Orvan::Component&>(object).GetGameObjectPtr() != nullptr;
    return false;
}

using Clock = std::chrono::steady_clock;
float Milliseconds(Clock::time_point from, Clock::time_point to)
{
    // For example, 2,500,000 ns becomes 0.0025 s and then 2.5 ms.
    return static_cast<float>(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count()) * 1e-9f *
           1000.0f;
}
}  // namespace

void UnloadUnusedAssets(bool includeScriptHeap)
{
    const Clock::time_point start = Clock::now();
    const std::size_t objectsAtStart = GetInstanceIDMapCount();
    // Both lists outlive the collector's block and hold ids instead of pointers, so an object
    // destroyed in the meantime shows up as a failed lookup.
    dynamic_array<int> dead(kMemTempAlloc);
    dynamic_array<int> unusedBehaviours(kMemTempAlloc);
    Clock::time_point found;
    Clock::time_point mapped;
    Clock::time_point marked;
    {
        UnusedAssetCollector collector;
        dynamic_array<UnusedAssetCollector::Candidate>& candidates = collector.GetCandidates();

        // FindLiveObjects. Each object is read once, for its flags; its id
        // comes from the map into an array beside the candidates, so later
        // steps need not touch it again. The map is listed first, a plain
        // walk over its buckets; the objects then lie in map order,
        // scattered over the heap, and each header is fetched a fixed
        // distance ahead of its reading: a steady stream of misses keeps
        // more of them in flight than fetching a slice's worth in a burst,
        // whose fetches wait for one another.
        dynamic_array<int> ids(kMemTempAlloc);
        {
            // Sized for the full count and cut back to the listed number afterwards, so the
            // listing writes in place without growing. Entries are uninitialized until the object
            // is filled in here and the flags in a second pass.
            candidates.resize_uninitialized(objectsAtStart);
            ids.resize_uninitialized(objectsAtStart);
            constexpr std::size_t kSlice = 32;
            Object* slice[kSlice];
            std::size_t cursor = 0;
            std::size_t listed = 0;
            while (listed < objectsAtStart)
            {
                // The cursor carries the position in the map from call to call, and the request is
                // capped at the room left: with 70 objects and full slices the calls ask for 32,
                // 32 and 6.
                const std::size_t count =
                    ListIDMapSlice(cursor, slice, ids.data() + listed, std::min(kSlice, objectsAtStart - listed));
                if (count == 0)
                    break;
                for (std::size_t i = 0; i < count; ++i)
                    candidates[listed + i].object = slice[i];
                listed += count;
            }
            constexpr std::size_t kAhead = 32;
            // Starts the first fetches; after that, reading entry i fetches entry i + 32. With 100
            // objects, entries 0 to 31 are fetched here and 32 to 99 while 0 to 67 are read.
            for (std::size_t i = 0; i < std::min(listed, kAhead); ++i)
                __builtin_prefetch(candidates[i].object);
            for (std::size_t i = 0; i < listed; ++i)
            {
                if (i + kAhead < listed)
                    __builtin_prefetch(candidates[i + kAhead].object);
                candidates[i].flags = CandidateFlags(*candidates[i].object);
            }
            candidates.resize_uninitialized(listed);
            ids.resize_uninitialized(listed);
        }
        dynamic_array<std::uint32_t> worklist(kMemTempAlloc);
        for (std::size_t i = 0; i < candidates.size();)
        {
            const UnusedAssetCollector::Candidate candidate = candidates[i];
            const int classID = static_cast<int>(candidate.flags & UnusedAssetCollector::kClassIDMask);
            const bool persistent = (candidate.flags & UnusedAssetCollector::kPersistentBit) != 0;
            // Asset bundles and non-persistent game objects and transforms leave the collection
            // altogether: they are not deleted here, and a reference to one finds no candidate.
            if (classID == kAssetBundleClassID ||
                (!persistent && (classID == kGameObjectClassID || classID == kTransformClassID)))
            {
                // Swapping in the last entry must be done to both arrays to keep them in step. The
                // index does not advance, since the slot now holds a candidate not yet looked at;
                // worklist indices are below i and stay valid.
                candidates[i] = candidates.back();
                candidates.pop_back();
                ids[i] = ids.back();
                ids.pop_back();
                continue;
            }
            if (IsRoot(*candidate.object, candidate.flags))
            {
                // Roots are marked without MarkCandidate, so they go to the worklist and not on
                // the stack.
                candidates[i].flags |= UnusedAssetCollector::kMarkedBit;
                if (!UnusedAssetCollector::IsLeafClass(classID))
                    worklist.push_back(static_cast<std::uint32_t>(i));
            }
            ++i;
        }
        found = Clock::now();

        // CreateObjectMapping.
        collector.ReserveMap(candidates.size() * 2);
        for (std::size_t i = 0; i < candidates.size(); ++i)
        {
            // Roots are left out, so a reference to one ends at a failed lookup. The candidates
            // must not be reordered from here on, as the map and the worklist hold indices.
            if ((candidates[i].flags & UnusedAssetCollector::kMarkedBit) == 0)
                collector.MapCandidate(i, ids[i]);
        }
        mapped = Clock::now();

        // MarkObjects.
        for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        {
            if (GameManager* manager = GetGlobalManager(slot))
                UnusedAssetCollector::MarkInstanceID(manager->GetInstanceID(), collector);
        }
        if (AssetBundleManager* bundles = GetAssetBundleManagerPtr())
        {
            dynamic_array<int> pending(kMemTempAlloc);
            // Assets of loads still under way may have nothing that refers to them yet; unmarked,
            // they would be deleted.
            bundles->CollectPendingAssetInstanceIDs(pending);
            for (int instanceID : pending)
                UnusedAssetCollector::MarkInstanceID(instanceID, collector);
        }
        GenericSlowGarbageCollector gc(collector);
        // Without the engine's managed object class the walk would report
        // every managed object, and only wrappers carry a native pointer to
        // read.
        const ScriptingClassPtr engineObjectClass =
            includeScriptHeap && IsScriptingRuntimeInitialized() ? ClassIDToScriptingClass(0) : nullptr;
        // The scan has to begin before the first visit, because Visit feeds it script instances
        // and coroutine enumerators, and it stays open until the loop below has run dry.
        if (engineObjectClass != nullptr)
            gc.heapScan = BeginScriptingReachabilityScan(engineObjectClass, static_cast<int>(candidates.size()),
                                                         &MarkManagedObjects, &collector, nullptr, nullptr);
        GlobalCallbacks::Get().unusedAssetCollection.Invoke(collector);
        if (gc.heapScan != nullptr)
            ScanScriptingReachabilityFromStatics(gc.heapScan);
        // Counts down the roots not yet visited. fetch_sub returns the old value, so three roots
        // are taken as 2, 1 and 0, and the next result, -1, ends the loop.
        std::atomic<std::int64_t> next{static_cast<std::int64_t>(worklist.size())};
        for (;;)
        {
            std::size_t index;
            // The stack is emptied before another root is taken. When the roots run out it has
            // therefore just been found empty, and nothing marked is left unvisited.
            if (collector.PopMarked(index))
            {
                Visit(candidates[index], gc, includeScriptHeap);
                continue;
            }
            const std::int64_t taken = next.fetch_sub(1) - 1;
            if (taken < 0)
                break;
            Visit(candidates[worklist[static_cast<std::size_t>(taken)]], gc, includeScriptHeap);
        }
        if (gc.heapScan != nullptr)
            EndScriptingReachabilityScan(gc.heapScan);
        marked = Clock::now();

        // The ids of the dead; the collection's own memory goes before the
        // deletion thread starts freeing objects.
        for (std::size_t i = 0; i < candidates.size(); ++i)
        {
            const std::uint32_t flags = candidates[i].flags;
            if ((flags & UnusedAssetCollector::kMarkedBit) != 0)
                continue;
            dead.push_back(ids[i]);
            // Scripts go into both lists: their destroy messages run first, and then they are
            // deleted with the rest.
            if ((flags & UnusedAssetCollector::kClassIDMask) == kMonoBehaviourClassID)
                unusedBehaviours.push_back(ids[i]);
        }
    }

    // The candidates were listed at the start, so an object loaded during marking was never
    // judged. A changed count is reported, and the deletion still goes on.
    if (GetInstanceIDMapCount() != objectsAtStart)
        ReportLogEntry("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                       "crashes.",
                       0, __FILE__, __LINE__, kLogModeError, 0);

    // DeleteObjects. A script's destroy messages may destroy other objects:
    // each behaviour is looked up again, and BatchDeleteObjects skips ids
    // that are gone.
    for (int instanceID : unusedBehaviours)
    {
        if (Object* behaviour = FindObjectInIDMap(instanceID))
            static_cast<Orvan::Component*>(behaviour)->WillDestroyComponent();
    }
    BatchDeleteObjects(dead.data(), static_cast<std::uint32_t>(dead.size()));
    const Clock::time_point deleted = Clock::now();

    // The number printed is the fall in the count of loaded objects, so it includes objects
    // removed by destroy messages and may differ from the length of the dead list.
    const int objectsNow = static_cast<int>(GetInstanceIDMapCount());
    ConsolePrint("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 static_cast<int>(objectsAtStart) - objectsNow, objectsNow);
    ConsolePrint("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                 "%f ms)\n\n",
                 Milliseconds(start, deleted), Milliseconds(start, found), Milliseconds(found, mapped),
                 Milliseconds(mapped, marked), Milliseconds(marked, deleted));
}
