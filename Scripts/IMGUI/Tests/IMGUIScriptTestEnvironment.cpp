// The script runtime of the GUI's script tests, with the engine's internal
// calls and nothing standing in for them.

#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

namespace
{
    class Environment : public testing::Environment
    {
    public:
        void SetUp() override { ASSERT_TRUE(UiTestScene::StartRuntime("IMGUIScriptsTests")); }
        void TearDown() override { UiTestScene::StopRuntime(); }
    };

    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Environment);
}
