/*
 * Starts the object model with a loaded script runtime for each test, stops it afterwards, and
 * turns managed exceptions into comparable text. SetUp makes the manager global and names the
 * engine assembly before FinishLoad loads it. Derived fixtures must run this SetUp before creating
 * scene objects and do their own cleanup before this TearDown.
 */
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

void SceneScriptTest::SetUp()
{
    StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::Engine);
    m_Manager = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
    ASSERT_NE(m_Manager, nullptr);
    SetGlobalManager(ManagerContext::kMonoManager, m_Manager);
    m_Manager->SetAssemblyNames({"OrvanEngine.dll"});
    m_Manager->FinishLoad(AwakeFromLoadMode(0));
}

void SceneScriptTest::TearDown()
{
    StopObjectModel();
}

std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ThrownScriptingException& thrown)
    {
        const ScriptingExceptionPtr exception = thrown.GetException();
        // A null message leaves the text after the colon empty. C++ exceptions of other types are
        // not caught and pass through.
        const std::string message =
            exception->m_Message.Get() != nullptr ? ScriptingStringToUTF8(exception->m_Message.Get()) : "";
        return std::string(ScriptingClassGetName(GetScriptingObjectClass(exception))) + ": " + message;
    }
    return "<nothing raised>";
}
