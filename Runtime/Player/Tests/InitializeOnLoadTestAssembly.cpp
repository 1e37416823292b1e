/*
 * Builds a small managed test assembly out of native classes and registers it before the first
 * test runs. A global test environment starts the script runtime, registers the classes and shuts
 * the runtime down after the last test. The static methods append their names to one shared list,
 * so a test can compare the order of the calls. The list and the hook live as long as the process,
 * so a test that uses them has to reset them itself.
 */
#include "Runtime/Player/Tests/InitializeOnLoadTestAssembly.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <gtest/gtest.h>

namespace InitializeOnLoadTests
{
// The engine's own class, in the global namespace.
class EngineInit final : public System::Object
{
    ORVAN_SCRIPTING_CLASS(EngineInit)
public:
    static void Early() { GetInitializeOnLoadCalls().push_back("EngineInit.Early"); }
    static void Late() { GetInitializeOnLoadCalls().push_back("EngineInit.Late"); }
};

// A project base class: its static method is found through the class below.
class GameBase : public System::Object
{
    ORVAN_SCRIPTING_CLASS(GameBase)
public:
    static void Inherited() { GetInitializeOnLoadCalls().push_back("GameBase.Inherited"); }
};

class GameInit final : public GameBase
{
    ORVAN_SCRIPTING_CLASS(GameInit)
public:
    static void First()
    {
        GetInitializeOnLoadCalls().push_back("GameInit.First");
        // The call is recorded before the hook runs, so the list already holds GameInit.First when
        // the hook reads it or changes what is loaded.
        if (GetInitializeOnLoadFirstHook() != nullptr)
            GetInitializeOnLoadFirstHook()();
    }
    static void Second() { GetInitializeOnLoadCalls().push_back("GameInit.Second"); }
    static void Throws()
    {
        // Recorded first because the throw leaves the method: the list still shows that the call
        // was made.
        GetInitializeOnLoadCalls().push_back("GameInit.Throws");
        ThrowScriptingException(
            NewScriptingException(System::InvalidOperationException::s_ScriptingClass, "init failed"));
    }
    static void AfterWake() { GetInitializeOnLoadCalls().push_back("GameInit.AfterWake"); }
};

namespace
{
void RegisterClasses()
{
    ScriptingImagePtr image = CreateScriptingImage("PlayerTests.dll");
    ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
    {
        Scripting::ClassBuilder<EngineInit> builder(image, "", "EngineInit", object);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Early);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Late);
        builder.Register();
    }
    // Kept outside the blocks because GameInit takes the registered base as its parent, so
    // GameBase has to be registered first.
    ScriptingClassPtr base;
    {
        Scripting::ClassBuilder<GameBase> builder(image, "Game", "GameBase", object);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Inherited);
        base = builder.Register();
    }
    {
        Scripting::ClassBuilder<GameInit> builder(image, "Game", "GameInit", base);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, First);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Second);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Throws);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, AfterWake);
        builder.Register();
    }
}

class ScriptingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        static const char* const kArgs[] = {"PlayerTests"};
        // A failed start returns here, so no class is registered without a runtime.
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
        RegisterClasses();
    }
    void TearDown() override { CleanupScriptingRuntime(); }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptingEnvironment);
} // namespace
} // namespace InitializeOnLoadTests

std::vector<std::string>& GetInitializeOnLoadCalls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Returns a reference to the pointer itself, so a test installs or removes the hook by assigning
// to the call.
void (*&GetInitializeOnLoadFirstHook())()
{
    static void (*s_Hook)() = nullptr;
    return s_Hook;
}
