#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <pthread.h>

using namespace RuntimeTests;

// Objects under test are made on short-lived attached threads, so no stale
// copy of their address stays on the main thread's stack, which the
// collector scans conservatively.

namespace
{
    Finalizable* NewFinalizable(int id)
    {
        auto* object = static_cast<Finalizable*>(NewScriptingObject(Finalizable::s_ScriptingClass));
        object->m_Id = id;
        return object;
    }

    // Where an object's only reference lives.
    struct NativeBlock
    {
        void* m_Object;
    };
}

// External linkage, so the compiler keeps stores that this file never reads.
void* g_CollectorTestStaticReference = nullptr;

class ManagedCollector : public testing::Test
{
protected:
    void SetUp() override { ResetFinalized(); }
};

TEST_F(ManagedCollector, UnreachableObjectIsFinalizedOnTheFinalizerThread)
{
    RunOnAttachedThread([] { NewFinalizable(1); });
    CollectAndFinalize();
    EXPECT_EQ(GetFinalizedCount(1), 1);
    pthread_t finalizer = GetFinalizerThreadOf(1);
    EXPECT_FALSE(pthread_equal(finalizer, pthread_self()));
    char name[32] = "";
    // The finalizer thread lives on, so its name can be read.
    ASSERT_EQ(pthread_getname_np(finalizer, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "Finalizer");

    // Collected once, finalized once.
    CollectAndFinalize();
    EXPECT_EQ(GetFinalizedCount(1), 1);
}

TEST_F(ManagedCollector, OnlyHandlesAndScannedMemoryKeepObjectsAlive)
{
    // Native memory (engine objects, new, malloc) is not scanned: an object
    // referenced only from there is collected. GC handles and static data
    // keep it.
    std::unique_ptr<NativeBlock> newBlock = std::make_unique<NativeBlock>();
    auto* mallocBlock = static_cast<NativeBlock*>(std::malloc(sizeof(NativeBlock)));
    ScriptingGCHandle handle = 0;
    RunOnAttachedThread([&] {
        newBlock->m_Object = NewFinalizable(10);
        mallocBlock->m_Object = NewFinalizable(11);
        handle = NewGCHandle(NewFinalizable(12));
        g_CollectorTestStaticReference = NewFinalizable(13);
    });
    CollectAndFinalize();
    EXPECT_EQ(GetFinalizedCount(10), 1) << "held by a block from new";
    EXPECT_EQ(GetFinalizedCount(11), 1) << "held by a block from malloc";
    EXPECT_EQ(GetFinalizedCount(12), 0) << "held by a strong GC handle";
    EXPECT_EQ(GetFinalizedCount(13), 0) << "held by static data";
    std::free(mallocBlock);

    // The handle's object is intact, and released once the handle is freed.
    RunOnAttachedThread([&] {
        auto* kept = static_cast<Finalizable*>(GetGCHandleTarget(handle));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->m_Id, 12);
        EXPECT_EQ(GetScriptingObjectClass(kept), Finalizable::s_ScriptingClass);
    });
    FreeGCHandle(handle);
    g_CollectorTestStaticReference = nullptr;
    CollectAndFinalize();
    EXPECT_EQ(GetFinalizedCount(12), 1);
    EXPECT_EQ(GetFinalizedCount(13), 1);
}

TEST_F(ManagedCollector, ObjectsReachableFromAHandledObjectSurvive)
{
    ScriptingGCHandle handle = 0;
    RunOnAttachedThread([&] {
        auto* root = static_cast<Node*>(NewScriptingObject(Node::s_ScriptingClass));
        root->m_Payload = NewFinalizable(20);
        root->m_Items = Scripting::ArrayRef<Scripting::Ref<System::Object>>::New(2);
        root->m_Items[1] = NewFinalizable(21);
        handle = NewGCHandle(root);
    });
    CollectAndFinalize();
    EXPECT_EQ(GetFinalizedCount(20), 0);
    EXPECT_EQ(GetFinalizedCount(21), 0);
    FreeGCHandle(handle);
    CollectAndFinalize();
    EXPECT_EQ(GetFinalizedCount(20), 1);
    EXPECT_EQ(GetFinalizedCount(21), 1);
}

TEST_F(ManagedCollector, ThrowingFinalizerIsCaughtAndLogged)
{
    ConsoleCapture console;
    RunOnAttachedThread([] {
        NewScriptingObject(ThrowingFinalizable::s_ScriptingClass);
        NewFinalizable(30);
    });
    CollectAndFinalize();
    std::string text = console.Text();
    EXPECT_NE(text.find("the finalizer of RuntimeTests.ThrowingFinalizable threw System.InvalidCastException: "
                        "Specified cast is not valid."),
              std::string::npos)
        << text;
    // The finalizer thread carries on.
    EXPECT_EQ(GetFinalizedCount(30), 1);
    RunOnAttachedThread([] { NewFinalizable(31); });
    CollectAndFinalize();
    EXPECT_EQ(GetFinalizedCount(31), 1);
}

TEST_F(ManagedCollector, CollectionOnAnUnattachedThreadIsRefused)
{
    ConsoleCapture console;
    std::thread([] { CollectScriptingGarbage(); }).join();
    EXPECT_NE(console.Text().find("garbage collection refused"), std::string::npos);
}

TEST(ManagedGCHandles, ZeroFreedAndMalformedHandlesAreHarmless)
{
    EXPECT_EQ(NewGCHandle(nullptr), 0u);
    EXPECT_EQ(GetGCHandleTarget(0), nullptr);
    FreeGCHandle(0);

    ScriptingObjectPtr node = NewScriptingObject(Node::s_ScriptingClass);
    ScriptingGCHandle handle = NewGCHandle(node);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(GetGCHandleTarget(handle), node);
    for (ScriptingGCHandle unknown : {handle ^ 0x01000000u, 0x00FFFFFFu, 0xFFFFFFFFu, handle + 100000u})
    {
        EXPECT_EQ(GetGCHandleTarget(unknown), nullptr) << std::hex << unknown;
        FreeGCHandle(unknown);
    }
    EXPECT_EQ(GetGCHandleTarget(handle), node);

    FreeGCHandle(handle);
    EXPECT_EQ(GetGCHandleTarget(handle), nullptr);
    FreeGCHandle(handle);

    // The slot is reused under a new generation; the old handle stays dead.
    ScriptingGCHandle reused = NewGCHandle(node);
    EXPECT_NE(reused, handle);
    EXPECT_EQ(GetGCHandleTarget(handle), nullptr);
    EXPECT_EQ(GetGCHandleTarget(reused), node);
    FreeGCHandle(reused);
}

namespace
{
    // What the read hook does, set up on the test's stack (where the
    // collector sees the objects).
    struct ReuseDuringRead
    {
        ScriptingGCHandle m_Handle = 0;
        ScriptingObjectPtr m_Other = nullptr;
        ScriptingGCHandle m_Reused = 0;
    };
    ReuseDuringRead* s_ReuseDuringRead = nullptr;

    void FreeAndReuseOnce()
    {
        ReuseDuringRead& reuse = *s_ReuseDuringRead;
        if (reuse.m_Reused != 0)
            return;
        FreeGCHandle(reuse.m_Handle);
        reuse.m_Reused = NewGCHandle(reuse.m_Other);
    }
}

TEST(ManagedGCHandles, ASlotFreedAndReusedDuringAReadIsNotTheHandlesTarget)
{
    // Another thread frees the handle and reuses its slot between the
    // reader's check of the slot and its load of the target.
    ReuseDuringRead reuse;
    reuse.m_Handle = NewGCHandle(NewScriptingObject(Node::s_ScriptingClass));
    reuse.m_Other = NewScriptingObject(Node::s_ScriptingClass);
    s_ReuseDuringRead = &reuse;
    SetGCHandleReadHookForTests(&FreeAndReuseOnce);
    ScriptingObjectPtr read = GetGCHandleTarget(reuse.m_Handle);
    SetGCHandleReadHookForTests(nullptr);
    s_ReuseDuringRead = nullptr;

    ASSERT_NE(reuse.m_Reused, 0u);
    EXPECT_EQ(reuse.m_Reused & 0xFFFFFFu, reuse.m_Handle & 0xFFFFFFu) << "the slot was not reused";
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(GetGCHandleTarget(reuse.m_Reused), reuse.m_Other);
    FreeGCHandle(reuse.m_Reused);
}

TEST(ManagedGCHandles, ManyHandlesAcrossChunks)
{
    ScriptingObjectPtr node = NewScriptingObject(Node::s_ScriptingClass);
    std::vector<ScriptingGCHandle> handles;
    for (int i = 0; i < 10000; ++i)
        handles.push_back(NewGCHandle(node));
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end());
    for (ScriptingGCHandle handle : handles)
    {
        ASSERT_EQ(GetGCHandleTarget(handle), node);
        FreeGCHandle(handle);
    }
    for (ScriptingGCHandle handle : handles)
        ASSERT_EQ(GetGCHandleTarget(handle), nullptr);
}
