#pragma once
// Test support for the scripting bridge: the script runtime started once
// for the process, stand-ins of the engine's managed classes (the support
// methods of StackTraceUtility with switches to make them fail) in
// "OrvanEngine.dll", script classes in "Assembly-CSharp.dll", and a fixture
// that runs the object model with a loaded MonoManager in slot 5.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace MonoTests
{
    // What the stand-ins of the engine's support methods saw and do.
    struct SupportState
    {
        int registerUECatcherCalls = 0;
        bool extractThrows = false;
        bool postprocessThrows = false;
        bool stackTraceThrows = false;
        const char* stackTrace = "at Scripts.Caller ()";
        // The scene notifications received, as "name(arguments)".
        std::vector<std::string> sceneCalls;
    };
    SupportState& GetSupportState();
    // SetProjectFolder calls with the engine's folder text, over the whole
    // process (never reset).
    int GetProjectFolderCallCount();

    // Calls seen by the script class's methods.
    struct ScriptCalls
    {
        int throwCalls = 0;
        int takesTwoCalls = 0;
        std::int32_t lastA = 0;
        std::int32_t lastB = 0;
        int receiveCalls = 0;
        ScriptingObjectPtr received = nullptr;
    };
    ScriptCalls& GetScriptCalls();

    // The script class "Scripts.Player" and its methods.
    ScriptingClassPtr GetPlayerClass();
    ScriptingClassPtr GetEngineObjectClass();
    ScriptingClassPtr GetEngineComponentClass();
    ScriptingClassPtr GetCollisionClass();
    // A script class whose constructor throws.
    ScriptingClassPtr GetGrumpyClass();

    // The engine's script bases and the script classes of the wrapper and
    // method-cache tests (BridgeTestClasses.cpp), registered after the
    // classes above.
    void RegisterBridgeTestClasses();
    // The scripts of the behaviour tests (MonoBehaviourTests.cpp).
    void RegisterBehaviourTestClasses();
    // The engine's field attributes and the field-selection test classes
    // (ManagedFieldSelectionTests.cpp).
    void RegisterFieldTestClasses();
    // The array-like field test classes (ManagedArrayFieldsTests.cpp).
    void RegisterArrayFieldTestClasses();
    // The engine's yield classes and the coroutine scripts
    // (CoroutineTests.cpp).
    void RegisterCoroutineTestClasses();
    // Scripts declare coroutines as returning the enumerator interface.
    void MarkReturnsEnumerator(ScriptingClassPtr klass, const char* methodName);
    // The engine's value types and the script classes of the field stream
    // tests (ManagedFieldSerializationTests.cpp).
    void RegisterSerializationTestClasses();
    ScriptingClassPtr FindTestClass(const char* nameSpace, const char* name);
    // "Class: message" of the managed exception the call raised, or
    // "<nothing raised>".
    std::string Raised(const std::function<void()>& call);
    // What the module-hook script "Scripts.Hooked" ran, in call order.
    std::vector<std::string>& GetHookCalls();
    // The arguments the managed RectTransform.SendReapplyDrivenProperties
    // received, in call order.
    std::vector<ScriptingObjectPtr>& GetReapplyArguments();
}

// The object model, and a MonoManager in slot 5 loaded with the engine
// assembly and the scripts (FinishLoad run).
class MonoManagerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MonoManager* m_Manager = nullptr;
    // Tests of texture bindings ask for the real texture class.
    TextureClasses m_TextureClasses = TextureClasses::StandIn;
    ShaderClasses m_ShaderClasses = ShaderClasses::StandIn;
    CameraClasses m_CameraClasses = CameraClasses::StandIn;
};
