/*
 * Answers the object model's questions about scripts through one replaceable pointer: callers go
 * through GetScriptBehaviourSupport, which falls back to a static default while nothing is
 * installed. The bridge's script asset answers first narrow the engine object to a MonoScript or
 * ask the scripting manager, and a failed step gives the same null or false as "not found".
 * Installing the bridge sets the support pointer and the camera event invoker together, and
 * removing it clears both. The pointer is neither owned nor locked.
 */
#include "Runtime/Mono/ScriptBehaviourSupport.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Objects/Object.h"

void NoScriptRuntimeSupport::SetScriptByInstanceID(Orvan::Component&, int) {}
void NoScriptRuntimeSupport::SetScriptByClass(Orvan::Component&, ScriptingClassPtr) {}
void NoScriptRuntimeSupport::CopyScriptFrom(Orvan::Component&, const Orvan::Component&) {}
void NoScriptRuntimeSupport::SetBehaviourScript(Orvan::Component&, int) {}
void NoScriptRuntimeSupport::SetupScript(Orvan::Component&, ScriptingClassPtr, Object*) {}

ScriptingClassPtr NoScriptRuntimeSupport::GetBehaviourScriptClass(const Orvan::Component&)
{
    return nullptr;
}
std::string NoScriptRuntimeSupport::GetScriptClassName(const Orvan::Component&)
{
    return std::string();
}
std::string NoScriptRuntimeSupport::ScriptingClassGetName(ScriptingClassPtr)
{
    return std::string();
}
std::string NoScriptRuntimeSupport::ScriptingClassGetNamespace(ScriptingClassPtr)
{
    return std::string();
}
// Without class data only identity can be tested. Null against null gives false, so two unknown
// classes don't count as related.
bool NoScriptRuntimeSupport::ScriptingClassIsSubclassOf(ScriptingClassPtr scriptClass, ScriptingClassPtr baseClass)
{
    return scriptClass != nullptr && scriptClass == baseClass;
}
ScriptingClassPtr NoScriptRuntimeSupport::GetScriptBehaviourBaseClass()
{
    return nullptr;
}
bool NoScriptRuntimeSupport::IsBehaviourBeingDestroyed(const Orvan::Component&)
{
    return false;
}

Object* NoScriptRuntimeSupport::FindScriptByClass(ScriptingClassPtr)
{
    return nullptr;
}
Object* NoScriptRuntimeSupport::FindScriptByClassName(const char*)
{
    return nullptr;
}
ScriptingClassPtr NoScriptRuntimeSupport::GetScriptClass(Object&)
{
    return nullptr;
}
// Goes through the virtual GetScriptStatus, so a derived support that overrides only the status
// gets a matching validity: a status of -4 there gives false here.
bool NoScriptRuntimeSupport::IsScriptValid(Object& script)
{
    return GetScriptStatus(script) == kScriptStatusValid;
}
int NoScriptRuntimeSupport::GetScriptStatus(Object&)
{
    return kScriptStatusValid;
}
bool NoScriptRuntimeSupport::IsEditorScript(Object&)
{
    return false;
}
Object* NoScriptRuntimeSupport::CreateMonoScriptForClass(ScriptingClassPtr)
{
    return nullptr;
}

// Leaves the output array as it was: entries the caller already had in it stay.
void NoScriptRuntimeSupport::GetRequiredComponentTypes(ScriptingClassPtr, dynamic_array<ScriptingClassPtr>&) {}
ScriptingClassPtr NoScriptRuntimeSupport::GetSingleInstanceBase(ScriptingClassPtr)
{
    return nullptr;
}

ScriptingObjectPtr NoScriptRuntimeSupport::GetScriptingWrapper(Object& object)
{
    return object.GetCachedScriptingObject();
}
// Nothing to raise into: the message is still reported.
void NoScriptRuntimeSupport::RaiseNullReferenceException(const char* message)
{
    // Control returns to the caller afterwards, so the code after the call still runs.
    ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
}

namespace
{
NoScriptRuntimeSupport s_NoScriptRuntimeSupport;
// Borrowed: an installed object has to outlive its time in this pointer.
IScriptBehaviourSupport* s_Support = nullptr;
} // namespace

IScriptBehaviourSupport& GetScriptBehaviourSupport()
{
    // The pointer is read on each call, so a reference kept across an install or removal still
    // names the earlier support.
    return s_Support != nullptr ? *s_Support : s_NoScriptRuntimeSupport;
}

void SetScriptBehaviourSupport(IScriptBehaviourSupport* support)
{
    s_Support = support;
}

// ---- The scripting bridge's answers ----

namespace
{
    // The class test guards the static_cast, since callers may pass an Object of another class.
    // They get null for it and must test for that.
    MonoScript* AsScript(Object& script)
    {
        return script.IsDerivedFrom(MonoScript::kClassID) ? static_cast<MonoScript*>(&script) : nullptr;
    }

    // Its address also serves as its identity when RemoveScriptingBridgeSupport checks who is
    // installed.
    ScriptingBridgeSupport s_BridgeSupport;
}

Object* ScriptingBridgeSupport::FindScriptByClass(ScriptingClassPtr scriptClass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->FindMonoScriptByClass(scriptClass) : nullptr;
}

Object* ScriptingBridgeSupport::FindScriptByClassName(const char* className)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->FindMonoScriptByClassName(className) : nullptr;
}

ScriptingClassPtr ScriptingBridgeSupport::GetScriptClass(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? monoScript->GetClass() : nullptr;
}

int ScriptingBridgeSupport::GetScriptStatus(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    // An object that is no script asset counts as not compiled, whereas the default support calls
    // every object valid.
    if (monoScript == nullptr)
        return kScriptStatusNotCompiled;
    const int kind = monoScript->GetScriptKind();
    if (IsValidScriptKind(kind))
        return kScriptStatusValid;
    // A script whose class was not found has not been compiled (yet).
    if (kind == kScriptKindNoClass || kind == kScriptKindNotInitialized)
        return kScriptStatusNotCompiled;
    // The remaining kinds leave unchanged, so their numbers double as statuses and must stay in
    // step with the kScriptStatus constants.
    return kind;
}

bool ScriptingBridgeSupport::IsEditorScript(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr && monoScript->IsEditorScript();
}

Object* ScriptingBridgeSupport::CreateMonoScriptForClass(ScriptingClassPtr scriptClass)
{
    // The leading :: selects the free function; without it the name would find this method and
    // recurse without end.
    return ::CreateMonoScriptForClass(scriptClass);
}

std::string ScriptingBridgeSupport::ScriptingClassGetName(ScriptingClassPtr scriptClass)
{
    // The result may be null, and building a std::string from a null pointer is undefined, hence
    // the fallback on the next line.
    const char* name = ::ScriptingClassGetName(scriptClass);
    return name != nullptr ? name : "";
}

std::string ScriptingBridgeSupport::ScriptingClassGetNamespace(ScriptingClassPtr scriptClass)
{
    const char* name = ::ScriptingClassGetNamespace(scriptClass);
    return name != nullptr ? name : "";
}

bool ScriptingBridgeSupport::ScriptingClassIsSubclassOf(ScriptingClassPtr scriptClass, ScriptingClassPtr baseClass)
{
    // Both null tests come first, so the runtime function gets two real classes.
    return scriptClass != nullptr && baseClass != nullptr && ::ScriptingClassIsSubclassOf(scriptClass, baseClass);
}

namespace
{
    // The managed camera's static callbacks around each render; a handler's
    // exception comes back here and is logged against the camera.
    void InvokeManagedCameraEvent(Camera& camera, int event)
    {
        const CoreScriptingClasses& core = GetCoreScriptingClasses();
        // The position is the event number: 0 pre-cull, 1 pre-render, 2 post-render. Reordering
        // the entries would fire the wrong callback.
        ScriptingMethodRecord* const methods[] = {core.m_CameraFireOnPreCull, core.m_CameraFireOnPreRender,
                                                  core.m_CameraFireOnPostRender};
        // The range tests must precede the array access; an event of 3 stops here before
        // methods[3] is read.
        if (event < 0 || event > 2 || methods[event] == nullptr)
            return;
        ScriptingInvocation invocation(methods[event]);
        invocation.m_Arguments.AddObject(camera.GetCachedScriptingObject());
        invocation.m_InstanceIDForExceptionLog = camera.GetInstanceID();
        invocation.InvokeDefault();
    }
}

void InstallScriptingBridgeSupport()
{
    SetScriptBehaviourSupport(&s_BridgeSupport);
    SetCameraScriptEventInvoker(&InvokeManagedCameraEvent);
}

void RemoveScriptingBridgeSupport()
{
    // A support that someone else has installed since is left alone, and a second removal finds
    // the default and does nothing.
    if (&GetScriptBehaviourSupport() == &s_BridgeSupport)
    {
        SetScriptBehaviourSupport(nullptr);
        SetCameraScriptEventInvoker(nullptr);
    }
}
