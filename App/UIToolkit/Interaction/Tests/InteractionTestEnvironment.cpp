// The script runtime for the event camera's tests, started once, with the
// recorder and a widget class in an image of their own.

#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Tests/Support/NotificationRecorder.h"
#include "Tests/Support/SolidQuadWidget.h"

#include <gtest/gtest.h>

namespace
{
    // The scene runs no audio system: a one-shot play is only counted.
    void CountOneShot(ScriptingObjectPtr, ScriptingObjectPtr, float) { ++PlayedOneShots(); }

    // The scene never loads another one, and runs no scene manager to ask.
    void KeepAcrossLoads(ScriptingObjectPtr) {}

    class InteractionEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            ASSERT_TRUE(UiTestScene::StartRuntime(
                "UIToolkitInteractionTests",
                {{"OrvanEngine.Object::DontDestroyOnLoad", reinterpret_cast<InternalCallFunction>(&KeepAcrossLoads)},
                 {"OrvanEngine.AudioSource::PlayOneShot", reinterpret_cast<InternalCallFunction>(&CountOneShot)}}));
            const ScriptingImagePtr image = CreateScriptingImage("InteractionTestScripts.dll");
            NotificationRecorder::Register(image);
            SolidQuadWidget::Register(image);
            RegisterHandlerScripts(image);
        }
        void TearDown() override { UiTestScene::StopRuntime(); }
    };

    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new InteractionEnvironment);
}
