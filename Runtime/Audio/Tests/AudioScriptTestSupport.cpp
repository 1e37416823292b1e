/*
 * Runs audio scene tests on top of a live scripting runtime. A global test environment registers
 * the engine's internal calls before the first test. SetUp then starts the runtime, loads the
 * engine assembly, sets up the base scene, installs the script manager as a global manager and
 * creates the audio module last. TearDown drops the scene while the module still exists.
 */
#include "Runtime/Audio/Tests/AudioScriptTestSupport.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

namespace
{
// The engine's internal calls are registered when the runtime starts, which
// the first test that needs it does.
class InternalCallEnvironment : public testing::Environment
{
public:
    void SetUp() override { InstallEngineInternalCallRegistration(); }
};
// The static initializer registers the environment before the tests run; the test framework takes
// ownership and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new InternalCallEnvironment);
} // namespace

void AudioScriptTest::StartModel()
{
    StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::Engine);
}

void AudioScriptTest::SetUp()
{
    static const char* const kArgs[] = {"AudioTests"};
    ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
    ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
    AudioSceneTest::SetUp();
    m_Mono = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
    ASSERT_NE(m_Mono, nullptr);
    SetGlobalManager(ManagerContext::kMonoManager, m_Mono);
    m_Mono->SetAssemblyNames({"OrvanEngine.dll"});
    {
        // The capture ends with this block, so messages from creating the audio module are not
        // caught by it.
        ScopedLogCapture quiet;
        m_Mono->FinishLoad(AwakeFromLoadMode(0));
    }
    CreateAudioModule();
}

void AudioScriptTest::TearDown()
{
    AudioSceneTest::TearDown();
    DestroyAudioModule();
}

MonoBehaviour* AudioScriptTest::AddScript(GameObject& gameObject, ScriptingClassPtr scriptClass)
{
    return static_cast<MonoBehaviour*>(AddComponent(gameObject, MonoBehaviour::kClassID, scriptClass));
}
