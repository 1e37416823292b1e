/*
 * Native side of the script calls on MonoBehaviour: thin functions that turn the managed receiver
 * and its strings into native values and leave the work to MonoBehaviour or Coroutine. Two helpers
 * find the behaviour. Self serves the invoke, GUI-layout, stop-by-name and stop-all calls;
 * CoroutineHost serves coroutine starts and the stops by enumerator or Coroutine object, and
 * refuses other receivers with a managed exception. Booleans cross the boundary as 32-bit
 * integers, 0 or 1.
 */
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <string>

namespace
{
    MonoBehaviour& Self(ScriptingObjectPtr self)
    {
        return *ResolveScriptingReceiver<MonoBehaviour>(self);
    }

    // Returns an owned UTF-8 copy. Callers may pass c_str() of the temporary straight on, because
    // it lives until the call it is an argument of has returned.
    std::string MethodName(ScriptingStringPtr name)
    {
        return ScriptingStringToUTF8(name);
    }

    // Coroutines live on behaviours only; scripts may call these on any
    // object through the managed API.
    MonoBehaviour& CoroutineHost(ScriptingObjectPtr self, const char* refusal)
    {
        // The receiver may be any kind of object, so its class is checked before use. A missing
        // native object, another class or instance id 0 all end in the refusal. The return below
        // dereferences the pointer, so the raise must not come back.
        Object* object = static_cast<Object*>(GetCachedPtrFromScriptingObject(self));
        MonoBehaviour* behaviour = object != nullptr ? ObjectCast<MonoBehaviour>(object) : nullptr;
        if (behaviour == nullptr || behaviour->GetInstanceID() == 0)
            RaiseArgumentException("%s", refusal);
        return *behaviour;
    }

    constexpr const char* kStartRefusal = "Coroutines can only be started from a MonoBehaviour";
    constexpr const char* kStopRefusal = "Coroutines can only be stopped on a MonoBehaviour";
}

void Coroutine_ReleaseCoroutine(ScriptingObjectPtr self)
{
    // Here self is the managed Coroutine, not a behaviour. WrapCoroutine keeps the record until
    // that object is finalized; this call gives up that hold.
    Coroutine::ReleaseFromManaged(Coroutine::FromManaged(self));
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
    // Differs from InvokeRepeating only in the fixed repeat rate of 0.
    behaviour.InvokeDelayed(MethodName(name).c_str(), time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr name, float time, float repeatRate)
{
    MonoBehaviour& behaviour = Self(self);
    behaviour.InvokeDelayed(MethodName(name).c_str(), time, repeatRate);
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    Self(self).StopAllCoroutines();
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    MonoBehaviour& behaviour = Self(self);
    behaviour.StopCoroutineByName(MethodName(name).c_str());
}

void MonoBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    CoroutineHost(self, kStopRefusal).StopCoroutineByEnumerator(enumerator);
}

void MonoBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr coroutine)
{
    // A managed Coroutine without a record is rejected just like null, and before the receiver is
    // examined.
    if (Coroutine::FromManaged(coroutine) == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    CoroutineHost(self, kStopRefusal).StopCoroutine(coroutine);
}

void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, std::int32_t value)
{
    Self(self).SetUseGUILayout(value != 0);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                ScriptingObjectPtr value)
{
    // The name is tested first, so a call with both a null name and a wrong receiver reports the
    // null. The string is built only after both checks have passed.
    if (name == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    MonoBehaviour& behaviour = CoroutineHost(self, kStartRefusal);
    const std::string methodName = MethodName(name);
    return behaviour.StartCoroutineManaged(methodName.c_str(), value);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    return CoroutineHost(self, kStartRefusal).StartCoroutineFromEnumerator(enumerator);
}
