// The script runtime for the text layout's scene tests, started once with
// the stand-in dynamic font's calls.

#include "Tests/Support/FakeDynamicFont.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

namespace
{
    class TextSceneEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            ASSERT_TRUE(UiTestScene::StartRuntime("UIToolkitTextSceneTests", FakeDynamicFont::Calls()));
        }
        void TearDown() override { UiTestScene::StopRuntime(); }
    };

    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new TextSceneEnvironment);
}
