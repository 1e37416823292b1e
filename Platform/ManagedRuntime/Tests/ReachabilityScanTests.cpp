/*
 * Checks the reachability scan, which walks managed references from a given root or from the
 * statics and hands the objects of a filter class to a callback in batches. A scan is begun, fed
 * one or more roots and then ended; its marks last for that whole span, so an object reached twice
 * is reported once. Most tests collect the batches in a Reports object through Record and compare
 * them as sets, since order is not part of what they check. Two tests also run the collector
 * during a scan, and they keep their object pointers inside lambdas and GC handles so that stray
 * references do not hide a mistake.
 */
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

using namespace RuntimeTests;

namespace
{
    struct Reports
    {
        std::vector<int> m_BatchSizes;
        std::vector<ScriptingObjectPtr> m_Objects;

        // Returns what was reported since the last call and empties the record, so each scan step
        // can be checked alone. A set drops duplicates, so reports of a, b, a give sizes 2 and 3
        // and fail the check. The batch sizes are cleared too and must be read before this call.
        std::set<ScriptingObjectPtr> Take()
        {
            std::set<ScriptingObjectPtr> objects(m_Objects.begin(), m_Objects.end());
            EXPECT_EQ(objects.size(), m_Objects.size()) << "an object was reported twice";
            m_Objects.clear();
            m_BatchSizes.clear();
            return objects;
        }
    };

    // The scan passes userData through untouched, so it must be the Reports given to the begin
    // call. The pointers are copied out, and nothing here depends on the batch array after the
    // return.
    void Record(ScriptingObjectPtr* objects, int count, void* userData)
    {
        auto& reports = *static_cast<Reports*>(userData);
        reports.m_BatchSizes.push_back(count);
        reports.m_Objects.insert(reports.m_Objects.end(), objects, objects + count);
    }

    // These counters are shared by the whole file because the begin and end callbacks take no user
    // data. A test that checks them has to reset them first.
    int s_BeginCalls = 0;
    int s_EndCalls = 0;
    void OnBegin() { ++s_BeginCalls; }
    void OnEnd() { ++s_EndCalls; }

    template <class T>
    T* New()
    {
        return static_cast<T*>(NewScriptingObject(T::s_ScriptingClass));
    }
}

TEST(ManagedReachabilityScan, ReportsExactlyTheFilteredObjectsARootReaches)
{
    // root -> left -> assetA, left -> right (a cycle back to left)
    // root -> items[] -> { derivedB, node -> assetC, string }
    // handled: an asset held only by a GC handle; unrelated: an asset nobody
    // in the graph references.
    Node* root = New<Node>();
    Node* left = New<Node>();
    Node* right = New<Node>();
    Asset* assetA = New<Asset>();
    DerivedAsset* derivedB = New<DerivedAsset>();
    Node* inner = New<Node>();
    Asset* assetC = New<Asset>();
    Asset* handled = New<Asset>();
    Asset* unrelated = New<Asset>();
    root->m_Left = left;
    left->m_Payload = assetA;
    left->m_Right = right;
    right->m_Left = left;
    root->m_Items = Scripting::ArrayRef<Scripting::Ref<System::Object>>::New(3);
    root->m_Items[0] = derivedB;
    root->m_Items[1] = inner;
    root->m_Items[2] = NewScriptingString("not an asset");
    inner->m_Payload = assetC;
    // The handle keeps the asset alive but is not an edge of the graph, so a scan from root must
    // not find it.
    ScriptingGCHandle handle = NewGCHandle(handled);

    s_BeginCalls = s_EndCalls = 0;
    Reports reports;
    // The end callback comes before the begin callback in the argument list. Both have the same
    // type, so swapping them would compile and only the counts below would show it.
    ScriptingReachabilityScan* scan =
        BeginScriptingReachabilityScan(Asset::s_ScriptingClass, 10, &Record, &reports, &OnEnd, &OnBegin);
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(s_BeginCalls, 1);
    EXPECT_EQ(s_EndCalls, 0);

    ScanScriptingReachabilityFromRoot(root, scan);
    // The Nodes fail the filter but are still walked through, which is how assetC is found behind
    // inner. A DerivedAsset passes the filter for Asset, and the string does not.
    EXPECT_EQ(reports.Take(), (std::set<ScriptingObjectPtr>{assetA, derivedB, assetC}));

    // A second root reports only what the scan had not marked yet.
    Node* second = New<Node>();
    // Leads back to assetA, which the first root already had reported, so only the payload is new.
    second->m_Left = left;
    second->m_Payload = unrelated;
    ScanScriptingReachabilityFromRoot(second, scan);
    EXPECT_EQ(reports.Take(), (std::set<ScriptingObjectPtr>{unrelated}));

    // A root of the filter class is itself reported.
    ScanScriptingReachabilityFromRoot(handled, scan);
    EXPECT_EQ(reports.Take(), (std::set<ScriptingObjectPtr>{handled}));

    EndScriptingReachabilityScan(scan);
    EXPECT_EQ(s_EndCalls, 1);
    FreeGCHandle(handle);
}

TEST(ManagedReachabilityScan, StaticsAreARootAndMarksEndWithTheScan)
{
    Node* holder = New<Node>();
    Asset* asset = New<Asset>();
    holder->m_Payload = asset;
    StaticHolder::s_Root = holder;

    // Two passes over the same graph show that ending a scan removes its marks. If they stayed,
    // the second pass would report nothing.
    for (int pass = 0; pass < 2; ++pass)
    {
        Reports reports;
        ScriptingReachabilityScan* scan =
            BeginScriptingReachabilityScan(Asset::s_ScriptingClass, 1000, &Record, &reports, nullptr, nullptr);
        ScanScriptingReachabilityFromStatics(scan);
        EXPECT_EQ(reports.Take(), (std::set<ScriptingObjectPtr>{asset})) << pass;
        // Already marked through the statics.
        ScanScriptingReachabilityFromRoot(holder, scan);
        EXPECT_TRUE(reports.Take().empty()) << pass;
        EndScriptingReachabilityScan(scan);
    }
    // A static is a root, so leaving it set would keep the graph alive and let it appear in other
    // scans of the statics.
    StaticHolder::s_Root = nullptr;
}

TEST(ManagedReachabilityScan, ReportsInBatchesOfAtMost64)
{
    Node* root = New<Node>();
    root->m_Items = Scripting::ArrayRef<Scripting::Ref<System::Object>>::New(150);
    std::set<ScriptingObjectPtr> expected;
    for (int i = 0; i < 150; ++i)
    {
        root->m_Items[i] = New<Asset>();
        expected.insert(root->m_Items[i].Get());
    }
    Reports reports;
    ScriptingReachabilityScan* scan =
        BeginScriptingReachabilityScan(Asset::s_ScriptingClass, 0, &Record, &reports, nullptr, nullptr);
    ScanScriptingReachabilityFromRoot(root, scan);
    // 150 objects fill two batches of 64 and leave 22 for the last one. This comes before Take,
    // which clears the sizes.
    EXPECT_EQ(reports.m_BatchSizes, (std::vector<int>{64, 64, 22}));
    EXPECT_EQ(reports.Take(), expected);
    EndScriptingReachabilityScan(scan);
}

namespace
{
    // The ids run from 1001 to 1150. Zero lies outside that range, so an object whose memory was
    // cleared is noticed by its id.
    constexpr int kFirstDroppedId = 1001;
    constexpr int kDroppedCount = 150;

    // After the first batch the report drops the only other reference to
    // every object (the root's array) and collects.
    struct DropAndCollect
    {
        ScriptingGCHandle m_Root = 0;
        int m_Reported = 0;
        std::vector<int> m_Lost; // ids finalized, or ids unreadable, when reported
    };

    void DropAndCollectAfterFirstBatch(ScriptingObjectPtr* objects, int count, void* userData)
    {
        auto& state = *static_cast<DropAndCollect*>(userData);
        for (int i = 0; i < count; ++i)
        {
            // The cast is unchecked and relies on the scan's filter being Finalizable.
            int id = static_cast<Finalizable*>(objects[i])->m_Id;
            // An id out of range means the memory no longer holds the object, and a finalized
            // count above zero means it was collected although it had yet to be reported.
            if (id < kFirstDroppedId || id >= kFirstDroppedId + kDroppedCount || GetFinalizedCount(id) != 0)
                state.m_Lost.push_back(id);
        }
        // True for the first batch alone, because the count is raised at the end of the call: 0,
        // then 64, then 128.
        if (state.m_Reported == 0)
        {
            // From here on, the objects of later batches are held by nothing but the scan itself.
            static_cast<Node*>(GetGCHandleTarget(state.m_Root))->m_Items = nullptr;
            CollectAndFinalize();
        }
        state.m_Reported += count;
    }
}

TEST(ManagedReachabilityScan, ObjectsOfLaterBatchesSurviveACollectionInTheReport)
{
    ResetFinalized();
    DropAndCollect state;
    RunOnAttachedThread([&] {
        auto* root = New<Node>();
        root->m_Items = Scripting::ArrayRef<Scripting::Ref<System::Object>>::New(kDroppedCount);
        for (int i = 0; i < kDroppedCount; ++i)
        {
            auto* object = New<Finalizable>();
            object->m_Id = kFirstDroppedId + i;
            root->m_Items[i] = object;
        }
        // The handle becomes the one intended reference to the graph; the local pointers end with
        // the lambda.
        state.m_Root = NewGCHandle(root);
    });
    RunOnAttachedThread([&] {
        ScriptingReachabilityScan* scan = BeginScriptingReachabilityScan(
            Finalizable::s_ScriptingClass, 0, &DropAndCollectAfterFirstBatch, &state, nullptr, nullptr);
        ScanScriptingReachabilityFromRoot(GetGCHandleTarget(state.m_Root), scan);
        EndScriptingReachabilityScan(scan);
    });
    EXPECT_EQ(state.m_Reported, kDroppedCount);
    EXPECT_TRUE(state.m_Lost.empty()) << state.m_Lost.size() << " objects were collected before being reported";

    // Once reported, they are released.
    FreeGCHandle(state.m_Root);
    CollectAndFinalize();
    int finalized = 0;
    for (int i = 0; i < kDroppedCount; ++i)
        finalized += GetFinalizedCount(kFirstDroppedId + i);
    // At least 76 of 150 are required, not all, because a conservative collector may keep some
    // objects alive through stale values that look like pointers.
    EXPECT_GT(finalized, kDroppedCount / 2);
}

TEST(ManagedReachabilityScan, NullFilterReportsEveryManagedObject)
{
    Node* root = New<Node>();
    ScriptingStringPtr text = NewScriptingString("payload");
    root->m_Payload = text;
    Reports reports;
    ScriptingReachabilityScan* scan = BeginScriptingReachabilityScan(nullptr, 0, &Record, &reports, nullptr, nullptr);
    ScanScriptingReachabilityFromRoot(root, scan);
    // Without a filter the root itself is reported too, along with the string, which is a managed
    // object like any other.
    EXPECT_EQ(reports.Take(), (std::set<ScriptingObjectPtr>{root, text}));
    EndScriptingReachabilityScan(scan);
}

TEST(ManagedReachabilityScan, AnObjectAtTheAddressOfAnEarlierStepsBlockIsReported)
{
    // Between two steps the only reference to what the first reported goes
    // and the collector runs, so its memory may go to a new object.
    Reports reports;
    ScriptingGCHandle holder = 0;
    RunOnAttachedThread([&] {
        Node* node = New<Node>();
        node->m_Payload = New<Asset>();
        holder = NewGCHandle(node);
    });
    // Declared outside the lambdas because one scan spans several steps, with a collection between
    // them.
    ScriptingReachabilityScan* scan = nullptr;
    RunOnAttachedThread([&] {
        scan = BeginScriptingReachabilityScan(Asset::s_ScriptingClass, 0, &Record, &reports, nullptr, nullptr);
        ScanScriptingReachabilityFromRoot(static_cast<Node*>(GetGCHandleTarget(holder))->m_Payload.Get(), scan);
    });
    ASSERT_EQ(reports.m_Objects.size(), 1u);
    // Kept hidden from the conservative collector.
    const std::uintptr_t hiddenFirst = ~reinterpret_cast<std::uintptr_t>(reports.m_Objects[0]);
    reports.m_Objects.clear();
    bool reused = false;
    ScriptingGCHandle second = 0;
    RunOnAttachedThread([&] {
        static_cast<Node*>(GetGCHandleTarget(holder))->m_Payload = nullptr;
        CollectAndFinalize();
        // A new asset at the first one's address whenever the collector
        // hands that memory out again.
        Asset* asset = New<Asset>();
        // Allocates until the old address comes up again, giving up after 100000 tries, as reuse
        // cannot be forced. The address is rebuilt inside the comparison and never kept in a
        // variable.
        for (int i = 0; i < 100000 && reinterpret_cast<std::uintptr_t>(asset) != ~hiddenFirst; ++i)
            asset = New<Asset>();
        reused = reinterpret_cast<std::uintptr_t>(asset) == ~hiddenFirst;
        second = NewGCHandle(asset);
    });
    RunOnAttachedThread([&] {
        // A mark remembered by address alone would make this new object look already reported.
        ScanScriptingReachabilityFromRoot(GetGCHandleTarget(second), scan);
        EndScriptingReachabilityScan(scan);
    });
    // The expectation is the same with or without reuse; the flag just tells a reader of a failure
    // which case occurred.
    EXPECT_EQ(reports.Take(), (std::set<ScriptingObjectPtr>{GetGCHandleTarget(second)})) << (reused ? "at the first one's address" : "elsewhere");
    FreeGCHandle(second);
    FreeGCHandle(holder);
}
