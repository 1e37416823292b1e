/*
 * Runs the start-up methods that a manager lists for the first scene load, and compares the calls
 * they record with the expected sequence. The fixture loads a test assembly through a scripting
 * manager, fills the manager's tables with good and damaged entries, and puts both managers into
 * their global slots. Scene loads are imitated by invoking the before-wake and after-wake
 * callbacks in that order. The recorded calls and the hook are global, so both are reset around
 * each test.
 */
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/Tests/InitializeOnLoadTestAssembly.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One row of the method table. The execution lists refer to rows by position, so inserting a row
// shifts the numbers those lists have to use.
struct MethodRow
{
    int classIndex;
    const char* method;
    int orderNumber;
};

class RuntimeInitializeOnLoadTest : public PlayerManagerTest
{
protected:
    void SetUp() override
    {
        PlayerManagerTest::SetUp();
        // The call record outlives a test, so calls left from an earlier one would otherwise show
        // up in the comparisons.
        GetInitializeOnLoadCalls().clear();
        GetInitializeOnLoadFirstHook() = nullptr;
        // Classes are looked up in the scripting manager's assemblies.
        MonoManager* scripting = ProduceObject<MonoManager>();
        scripting->SetAssemblyNames({"PlayerTests.dll"});
        SetGlobalManager(ManagerContext::kMonoManager, scripting);
        {
            // The engine's common classes are not in the test assembly.
            ScopedLogCapture missingEngineClasses;
            // The assemblies have to be loaded before classes can be looked up in them. The
            // capture keeps the expected complaints about engine classes out of the tests' own
            // logs.
            scripting->LoadScriptingAssemblies();
            scripting->LoadCommonScriptingClasses();
        }
        m_Manager = ProduceObject<RuntimeInitializeOnLoadManager>();
        Fill(*m_Manager);
        // The scene callbacks find the manager through this slot. With the slot empty they have
        // nothing to run, which a test below checks.
        SetGlobalManager(ManagerContext::kRuntimeInitializeOnLoadManager, m_Manager);
    }

    void TearDown() override
    {
        GetInitializeOnLoadFirstHook() = nullptr;
        PlayerManagerTest::TearDown();
    }

    // Engine methods carry higher order numbers than the project's: the
    // lists alone decide the run order.
    static void Fill(RuntimeInitializeOnLoadManager& manager)
    {
        // Class entries point into these two tables by index: {1, 1, "GameInit"} means the class
        // Game.GameInit of Assembly-CSharp.dll, while namespace 0 is the global one.
        manager.m_AssemblyNames = {"OrvanEngine.dll", "Assembly-CSharp.dll"};
        manager.m_NamespaceNames = {"", "Game"};
        const struct
        {
            int assembly, nameSpace;
            const char* name;
            bool engine;
        } classes[] = {
            {0, 0, "EngineInit", true},
            {1, 1, "GameInit", false},
            {1, 1, "Stripped", false}, // not in the build
            {1, 7, "GameInit", false}, // namespace index outside its table
        };
        for (const auto& c : classes)
        {
            ClassInfo info;
            info.m_AssemblyNameIndex = c.assembly;
            info.m_NamespaceIndex = c.nameSpace;
            info.m_ClassName = c.name;
            info.m_IsOrvanClass = c.engine;
            manager.m_ClassInfos.push_back(info);
        }
        // The order numbers contradict the lists on purpose: Early has 100 and First has -5, yet
        // Early must run first because the engine's list comes first.
        const MethodRow methods[] = {
            {0, "Early", 100},    // 0
            {0, "Late", 100},     // 1
            {1, "First", -5},     // 2
            {2, "Run", 0},        // 3: stripped class
            {1, "Throws", 1},     // 4
            {1, "Missing", 2},    // 5: no such method
            {1, "Second", 3},     // 6
            {1, "AfterWake", 0},  // 7
            {1, "Inherited", 4},  // 8: found on the base class
            {3, "Second", 5},     // 9: its class entry is damaged
            {12, "Second", 6},    // 10: class index outside its table
        };
        for (const MethodRow& m : methods)
        {
            ClassMethodInfo info;
            info.m_ClassIndex = m.classIndex;
            info.m_MethodName = m.method;
            info.m_OrderNumber = m.orderNumber;
            manager.m_ClassMethodInfos.push_back(info);
        }
        manager.m_BeforeOrvanMethodExecutionOrders = dynamic_array<std::int32_t>({0}, kMemManager);
        // Only 2, 4, 6 and 8 lead to a call. Entry 3 has a stripped class, 5 no such method, 9 a
        // namespace index of 7 in a table of two, and 10 a class index of 12 in a table of four.
        // 99 and -1 lie outside the eleven methods. Good entries stand behind the bad ones, so
        // stopping early would lose Second and Inherited.
        manager.m_BeforeMethodExecutionOrders =
            dynamic_array<std::int32_t>({2, 3, 4, 5, 9, 10, 99, -1, 6, 8}, kMemManager);
        manager.m_AfterOrvanMethodExecutionOrders = dynamic_array<std::int32_t>({1}, kMemManager);
        manager.m_AfterMethodExecutionOrders = dynamic_array<std::int32_t>({7}, kMemManager);
    }

    // Imitates one scene load. Both callbacks get the same empty queue and the same mode, and the
    // mode decides whether start-up methods run.
    static void InvokeSceneLoaded(int loadMode)
    {
        AwakeFromLoadQueue loaded(kMemTempAlloc);
        GlobalCallbacks::Get().sceneLoadedBeforeWake.Invoke(1, loaded, loadMode);
        GlobalCallbacks::Get().sceneLoadedAfterWake.Invoke(1, loaded, loadMode);
    }

    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
};

// Throws is listed because it records its call before it throws, and Inherited appears under the
// base class that declares it.
const std::vector<std::string> kFirstSceneCalls = {
    // Before the scene wakes: the engine's list, then the project's.
    "EngineInit.Early", "GameInit.First", "GameInit.Throws", "GameInit.Second", "GameBase.Inherited",
    // After it woke.
    "EngineInit.Late", "GameInit.AfterWake"};
} // namespace

TEST_F(RuntimeInitializeOnLoadTest, FirstSceneLoadRunsEngineMethodsFirstAndSkipsWhatIsMissing)
{
    ScopedLogCapture log;
    InvokeSceneLoaded(kInitializeOnLoadSceneLoadMode);
    EXPECT_EQ(GetInitializeOnLoadCalls(), kFirstSceneCalls);
    // The exception is logged once; missing classes and methods are silent.
    const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
    // A single entry also proves that the skipped indices, classes and methods logged nothing.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, LogType::Exception);
}

TEST_F(RuntimeInitializeOnLoadTest, ScenesLoadedByScriptsRunNothing)
{
    // The record only grows, so one check after the four loads is enough to catch a call made by
    // any of them.
    for (const int loadMode : {0, 1, 3, 4})
        InvokeSceneLoaded(loadMode);
    EXPECT_TRUE(GetInitializeOnLoadCalls().empty());

    // Without a manager the first scene has nothing to run either.
    SetGlobalManager(ManagerContext::kRuntimeInitializeOnLoadManager, nullptr);
    InvokeSceneLoaded(kInitializeOnLoadSceneLoadMode);
    EXPECT_TRUE(GetInitializeOnLoadCalls().empty());
}

TEST_F(RuntimeInitializeOnLoadTest, AListChangedByAMethodRunsOnOverItsCopy)
{
    // The hook runs in the middle of the before-wake list and replaces that very list in the
    // manager.
    GetInitializeOnLoadFirstHook() = [] {
        RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager();
        // Emptied and regrown: the list being run would be freed.
        manager->m_BeforeMethodExecutionOrders.clear();
        manager->m_BeforeMethodExecutionOrders.shrink_to_fit();
        // Row 7 is AfterWake. If the run went on over the changed list, that name would turn up
        // among the recorded calls.
        for (int i = 0; i < 64; ++i)
            manager->m_BeforeMethodExecutionOrders.push_back(7);
    };
    ScopedLogCapture log;
    // Passing true runs the two before-wake lists only, so Late and AfterWake are not expected.
    m_Manager->ExecuteInitializeOnLoad(true);
    EXPECT_EQ(GetInitializeOnLoadCalls(), (std::vector<std::string>{"EngineInit.Early", "GameInit.First",
                                                                    "GameInit.Throws", "GameInit.Second",
                                                                    "GameBase.Inherited"}));
}

TEST_F(RuntimeInitializeOnLoadTest, RoundTripsThroughTheWriterInEveryLayout)
{
    TypeTree tree;
    BuildTree(*m_Manager, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 1);
    // In the type tree a vector is an "Array" node whose "data" child describes one element, hence
    // the three steps down to the field names. Their order is the order in which the fields are
    // stored.
    EXPECT_EQ(ChildNames(ChildNamed(ChildNamed(ChildNamed(tree.Root(), "m_ClassInfos"), "Array"), "data")),
              (std::vector<std::string>{"m_AssemblyNameIndex", "m_NamespaceIndex", "m_ClassName", "m_NumOfMethods",
                                        "m_MethodIndex", "m_IsOrvanClass"}));
    for (const WriterLayout& layout : kWriterLayouts)
    {
        RuntimeInitializeOnLoadManager* copy = WriteAndReadBack(*m_Manager, layout);
        ASSERT_NE(copy, nullptr) << layout.name;
        // Equal bytes would not reveal a field that is left out of both writes, so the next checks
        // compare a few values directly.
        EXPECT_EQ(StoredBytes(*copy), StoredBytes(*m_Manager)) << layout.name;
        ASSERT_EQ(copy->m_ClassMethodInfos.size(), 11u) << layout.name;
        EXPECT_EQ(copy->m_ClassMethodInfos[6].m_MethodName, "Second") << layout.name;
        EXPECT_TRUE(copy->m_ClassInfos[0].m_IsOrvanClass) << layout.name;
        DestroyObjectHighLevel(copy);
    }
}
