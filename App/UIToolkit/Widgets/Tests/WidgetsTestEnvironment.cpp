// The script runtime for the toolkit's tests, over the stand-in engine.

#include "App/UIToolkit/Widgets/Tests/FakeEngine.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"

#include <gtest/gtest.h>

namespace
{
    class WidgetsEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            SetScriptingInternalCallRegistration(&FakeEngine::RegisterStandIns);
            static const char* const kArguments[] = {"UIToolkitWidgetsTests"};
            // A failed assertion returns from SetUp, so no assembly is loaded into a runtime that
            // did not start.
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("Assembly-CSharp.dll"), nullptr);
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    // GoogleTest owns the environment and deletes it after the run.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new WidgetsEnvironment);
}
