#include "Runtime/Mono/ScriptBehaviourSupport.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"

void NoScriptRuntimeSupport::SetScriptByInstanceID(Orvan::Component&, int) {}
void NoScriptRuntimeSupport::SetScriptByClass(Orvan::Component&, ScriptingClassPtr) {}
void NoScriptRuntimeSupport::CopyScriptFrom(Orvan::Component&, const Orvan::Component&) {}
void NoScriptRuntimeSupport::SetBehaviourScript(Orvan::Component&, int) {}
// FIXME: the scripting bridge prepares the behaviour's managed instance
// layout here once it exists.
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
    ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
}

namespace
{
NoScriptRuntimeSupport s_NoScriptRuntimeSupport;
IScriptBehaviourSupport* s_Support = nullptr;
} // namespace

IScriptBehaviourSupport& GetScriptBehaviourSupport()
{
    return s_Support != nullptr ? *s_Support : s_NoScriptRuntimeSupport;
}

void SetScriptBehaviourSupport(IScriptBehaviourSupport* support)
{
    s_Support = support;
}
