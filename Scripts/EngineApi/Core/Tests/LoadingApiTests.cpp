// What scripts get back from the engine's loading and logging: entries the
// engine logs reach the script handlers through the native forwarder, and
// the unused-asset collection comes back as an operation.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/UnloadUnusedAssetsOperation.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using OrvanEngine::Application;
    using ScriptLogType = OrvanEngine::LogType;
    using StringRef = Scripting::Ref<System::String>;

    // One forwarded entry, copied into plain strings so the checks do not depend on the script
    // strings still being there.
    struct Heard
    {
        std::string message;
        std::string trace;
        ScriptLogType type;
    };
    // Outlives each test, so SetUp empties it; a test then counts only the entries it caused
    // itself.
    std::vector<Heard> s_Heard;

    // The player's script runtime: the engine assembly loaded by its manager.
    class LoadingApiTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Script statics are reset before the model starts, so handlers left by an earlier
            // test cannot hear this one's entries. The manager is made global before FinishLoad,
            // with its assembly list already set.
            Application::ResetStatics();
            s_Heard.clear();
            StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::Engine);
            auto* manager = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
            ASSERT_NE(manager, nullptr);
            SetGlobalManager(ManagerContext::kMonoManager, manager);
            manager->SetAssemblyNames({"OrvanEngine.dll"});
            manager->FinishLoad(AwakeFromLoadMode(0));
        }
        void TearDown() override
        {
            // The callback flag and the handlers are dropped while the object model they belong to
            // is still running.
            Application::SetLogCallbackDefined(false);
            Application::ResetStatics();
            StopObjectModel();
        }
    };
}

TEST_F(LoadingApiTest, EngineLogEntriesReachTheScriptHandlersWithTheirTraceAndType)
{
    Application::add_logMessageReceived(Scripting::NewClosureDelegate<Application::LogCallback>(
        [](StringRef message, StringRef trace, ScriptLogType type) {
            // A null trace is stored as "<null>", so the check below can tell a missing trace from
            // an empty one.
            s_Heard.push_back({ScriptingStringToUTF8(message.Get()),
                               trace.Get() != nullptr ? ScriptingStringToUTF8(trace.Get()) : "<null>", type});
        }));
    {
        ScopedLogCapture capture;
        ReportLogEntry("from the engine", 0, "", 0, kLogModeWarning, 0);
    }
    // An assert rather than an expectation, because the next checks index the first entry. The
    // message is searched, not compared whole, so text around it is allowed.
    ASSERT_EQ(s_Heard.size(), 1u);
    EXPECT_NE(s_Heard[0].message.find("from the engine"), std::string::npos) << s_Heard[0].message;
    EXPECT_NE(s_Heard[0].trace, "<null>");
    EXPECT_EQ(s_Heard[0].type, ScriptLogType::Warning);

    // Without a script runtime manager the forwarder stays quiet.
    SetGlobalManager(ManagerContext::kMonoManager, nullptr);
    {
        ScopedLogCapture capture;
        ReportLogEntry("unheard", 0, "", 0, kLogModeWarning, 0);
    }
    // Still one: the entry from the first half stays in the list and "unheard" adds nothing.
    EXPECT_EQ(s_Heard.size(), 1u);
}

TEST_F(LoadingApiTest, UnloadingUnusedAssetsGivesTheQueuedCollection)
{
    const auto operation = OrvanEngine::Resources::UnloadUnusedAssets();
    ASSERT_NE(operation.Get(), nullptr);
    auto* native = static_cast<AsyncOperation*>(GetCachedPtrFromScriptingObject(operation.Get()));
    // The checked cast proves which operation stands behind the script object; the static cast
    // above only recovers the base pointer.
    auto* collection = dynamic_cast<UnloadUnusedAssetsOperation*>(native);
    ASSERT_NE(collection, nullptr);
    // No player loop runs in this test, so the operation is still waiting and cannot be done yet.
    EXPECT_EQ(collection->GetFlag(), 0);
    EXPECT_FALSE(operation->get_isDone());
    // Never performed here: the shut-down gives back the queue's reference.
    ShutdownPreloadManager();
    DestroyPreloadManager();
    // The script object lets go last, after the preload queue has been shut down and destroyed.
    operation->InternalDestroy();
}
