/*
 * Implements managed calls on text assets, asynchronous operations, scenes and a search for loaded
 * objects. Wrappers, handles and integers come in and are resolved to engine objects or values;
 * results go back as managed strings, arrays, wrappers or numbers, with booleans crossing as
 * 32-bit integers. A scene load started here returns a wrapper that holds a reference to its
 * operation until AsyncOperation_InternalDestroy clears the pointer and releases it. Later
 * operation calls on that wrapper raise.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/SceneBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialization/AsyncOperation.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

// ---- TextAsset ----

ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    // Read as a C string: the managed text ends at the first NUL byte.
    return NewScriptingString(ResolveScriptingReceiver<TextAsset>(self)->GetScript().c_str());
}

// Uses the stored size, so unlike the text getter it also returns what follows a NUL byte.
ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    const LabelledString& script = ResolveScriptingReceiver<TextAsset>(self)->GetScript();
    return NewScriptingByteArray(script.data(), script.size());
}

// ---- AsyncOperation ----

namespace
{
    // A wrapper without an operation raises here, so the calls below need no null test of their
    // own.
    AsyncOperation& Operation(ScriptingObjectPtr self)
    {
        return *ResolveScriptingCompanion<AsyncOperation>(self, kCompanionMissingGetRef);
    }
}

void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    // Fetched before the pointer is cleared, because the wrapper is the only way to the operation
    // from here.
    AsyncOperation& operation = Operation(self);
    // Cleared first so a second destroy raises instead of releasing twice.
    SetCachedPtrOnScriptingObject(self, nullptr);
    operation.Release();
}

std::int32_t AsyncOperation_get_isDone(ScriptingObjectPtr self) { return Operation(self).IsDone() ? 1 : 0; }
float AsyncOperation_get_progress(ScriptingObjectPtr self) { return Operation(self).GetProgress(); }
std::int32_t AsyncOperation_get_priority(ScriptingObjectPtr self) { return Operation(self).GetPriority(); }

void AsyncOperation_set_priority(ScriptingObjectPtr self, std::int32_t priority)
{
    AsyncOperation& operation = Operation(self);
    // A negative value is reported but not refused: -3 logs the error and then sets 0. The
    // operation is resolved first, so a destroyed one raises before anything is logged.
    if (priority < 0)
    {
        ReportLogEntry("Priority can't be set to negative value", 0, "", 0, kLogModeError, 0);
        priority = 0;
    }
    operation.SetPriority(priority);
}

std::int32_t AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self)
{
    return Operation(self).GetAllowSceneActivation() ? 1 : 0;
}

void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, std::int32_t allow)
{
    // Any nonzero value counts as true.
    Operation(self).SetAllowSceneActivation(allow != 0);
}

// ---- Scenes ----

namespace
{
    bool SceneExists(std::int32_t handle)
    {
        // Without a scene manager no handle is valid, so the answer is false rather than a
        // failure.
        RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
        return manager != nullptr && manager->FindSceneByHandle(handle) != nullptr;
    }

    // The script's handle of an operation: the wrapper takes the caller's
    // reference, which its finalizer gives back.
    ScriptingObjectPtr WrapOperation(AsyncOperation* operation)
    {
        if (operation == nullptr)
            return nullptr;
        const ScriptingClassPtr klass = GetCoreScriptingClasses().m_AsyncOperation;
        ScriptingObjectPtr wrapper = klass != nullptr ? NewScriptingObject(klass) : nullptr;
        if (wrapper == nullptr)
        {
            // With no wrapper there is no finalizer to give the reference back, so it is released
            // here and the script receives null.
            operation->Release();
            return nullptr;
        }
        SetCachedPtrOnScriptingObject(wrapper, operation);
        return wrapper;
    }
}

ScriptingStringPtr Scene_GetNameInternal(std::int32_t handle)
{
    // An unknown handle gives a null managed string, and the name is not asked for.
    return SceneExists(handle) ? NewScriptingString(GetSceneNameByHandle(handle)) : nullptr;
}

std::int32_t Scene_GetBuildIndexInternal(std::int32_t handle)
{
    // Unlike the name, this is not guarded by SceneExists; the engine function decides what an
    // unknown handle yields.
    return GetSceneBuildIndexByHandle(handle);
}

void SceneManager_INTERNAL_CALL_GetActiveScene(std::int32_t* scene)
{
    *scene = GetActiveSceneHandle();
}

ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr name, std::int32_t buildIndex,
                                                                std::int32_t additive,
                                                                std::int32_t mustCompleteNextFrame)
{
    // Holds the UTF-8 text while the call below runs; the pointer passed on is valid only until
    // this function returns. A null name is passed as null and so stays distinct from an empty
    // one.
    const std::string text = name != nullptr ? ScriptingStringToUTF8(name) : std::string();
    return WrapOperation(LoadSceneAsyncFromScript(name != nullptr ? text.c_str() : nullptr, buildIndex, additive != 0,
                                                  mustCompleteNextFrame != 0));
}

// ---- Resources ----

ScriptingArrayPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr systemType)
{
    return FindAllObjectsOfType(systemType, FindObjectsMode::Everything);
}
