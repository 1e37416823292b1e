#include "Runtime/Mono/SceneNotifications.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
    // The managed scene handle is a value type of one 32-bit field, so it
    // travels as a 32-bit argument.
    // The core table is looked up only once the runtime runs: before, every
    // lookup would report its class missing.
    void Notify(ScriptingMethodRecord* CoreScriptingClasses::*slot, int first, int second, bool secondIsLoadMode)
    {
        if (!IsScriptingRuntimeInitialized())
            return;
        ScriptingMethodRecord* method = GetCoreScriptingClasses().*slot;
        if (method == nullptr)
            return;
        ScriptingInvocation invocation(method);
        invocation.m_Arguments.AddInt(first);
        if (secondIsLoadMode)
            invocation.m_Arguments.AddEnum(second);
        else
            invocation.m_Arguments.AddInt(second);
        invocation.InvokeDefault();
    }
}

void NotifyScriptsSceneLoaded(int sceneHandle, int loadMode)
{
    Notify(&CoreScriptingClasses::m_SceneManagerInternal_SceneLoaded, sceneHandle, loadMode, true);
}

void NotifyScriptsSceneUnloaded(int sceneHandle)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodRecord* method = GetCoreScriptingClasses().m_SceneManagerInternal_SceneUnloaded;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.m_Arguments.AddInt(sceneHandle);
    invocation.InvokeDefault();
}

void NotifyScriptsActiveSceneChanged(int previousSceneHandle, int newSceneHandle)
{
    Notify(&CoreScriptingClasses::m_SceneManagerInternal_ActiveSceneChanged, previousSceneHandle, newSceneHandle,
           false);
}
