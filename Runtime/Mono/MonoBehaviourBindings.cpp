#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <string>

namespace
{
    MonoBehaviour& Self(ScriptingObjectPtr self)
    {
        return *ResolveScriptingReceiver<MonoBehaviour>(self);
    }

    std::string MethodName(ScriptingStringPtr name)
    {
        return ScriptingStringToUTF8(name);
    }
}

std::int32_t MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return Self(self).IsInvokingAll() ? 1 : 0;
}

std::int32_t MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    MonoBehaviour& behaviour = Self(self);
    return behaviour.IsInvoking(MethodName(name).c_str()) ? 1 : 0;
}

std::int32_t MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return Self(self).GetUseGUILayout() ? 1 : 0;
}

void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    MonoBehaviour& behaviour = Self(self);
    behaviour.CancelInvoke(MethodName(name).c_str());
}

void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    Self(self).CancelInvokeAll();
}

void MonoBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr name, float time)
{
    MonoBehaviour& behaviour = Self(self);
    behaviour.InvokeDelayed(MethodName(name).c_str(), time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr name, float time, float repeatRate)
{
    MonoBehaviour& behaviour = Self(self);
    behaviour.InvokeDelayed(MethodName(name).c_str(), time, repeatRate);
}

void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, std::int32_t value)
{
    Self(self).SetUseGUILayout(value != 0);
}
