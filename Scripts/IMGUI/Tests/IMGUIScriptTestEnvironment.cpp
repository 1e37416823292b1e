// The script runtime of the GUI's script tests, with the engine's internal
// calls and nothing standing in for them.

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/IMGUI/GUIUtility.h"
#include "Scripts/IMGUI/Tests/IMGUIModuleProbe.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

namespace IMGUIProbes
{
    void RegisterProbes()
    {
        const ScriptingImagePtr image = CreateScriptingImage("IMGUIProbes.dll");
        Scripting::ClassBuilder<GUIProbe> probe(image, "IMGUIProbes", "GUIProbe",
                                                OrvanEngine::MonoBehaviour::s_ScriptingClass);
        ORVAN_SCRIPTING_FIELD(probe, tag);
        ORVAN_SCRIPTING_METHOD(probe, OnGUI);
        // GUIProbeOnTwo derives from the class handle returned here, so GUIProbe has to register
        // first.
        const ScriptingClassPtr base = probe.Register();
        Scripting::ClassBuilder<GUIProbeOnTwo> onTwo(image, "IMGUIProbes", "GUIProbeOnTwo", base);
        onTwo.Method<&GUIProbeOnTwo::OnGUI>("OnGUI").Attribute<OrvanEngine::GUITargetAttribute>(std::int32_t(2));
        onTwo.Register();
    }
}

namespace
{
    class Environment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            // ASSERT_TRUE returns from SetUp when the runtime does not start, so the probes, which
            // name MonoBehaviour's scripting class as their base, are not registered without it.
            ASSERT_TRUE(UiTestScene::StartRuntime("IMGUIScriptsTests"));
            IMGUIProbes::RegisterProbes();
        }
        void TearDown() override { UiTestScene::StopRuntime(); }
    };

    // This initializer runs during static initialization, ahead of RUN_ALL_TESTS. gtest takes
    // ownership of the object and deletes it, so nothing here may free it.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Environment);
}
