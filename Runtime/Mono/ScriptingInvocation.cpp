#include "Runtime/Mono/ScriptingInvocation.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Objects/Object.h"

#include <cstring>

InvocationArguments::InvocationArguments()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

int InvocationArguments::Reserve(Kind kind)
{
    if (m_Count >= kMaxArguments)
    {
        // Writing on would run past the lists; the call is called off.
        if (!m_Overflowed)
        {
            ReportLogEntry(Format("Scripting: an invocation takes at most %d arguments; the call is not made",
                                  kMaxArguments)
                               .c_str(),
                           0, "", 0, kLogModeError, 0);
        }
        m_Overflowed = true;
        return -1;
    }
    m_Kinds[m_Count] = kind;
    return m_Count++;
}

void InvocationArguments::StoreValue(Kind kind, const void* value, std::size_t size)
{
    int index = Reserve(kind);
    if (index < 0)
        return;
    std::memcpy(&m_Values[index], value, size);
    m_Arguments[index] = &m_Values[index];
}

void InvocationArguments::AddBoolean(bool value)
{
    std::uint8_t stored = value ? 1 : 0;
    StoreValue(kBoolean, &stored, sizeof(stored));
}

void InvocationArguments::AddInt(std::int32_t value)
{
    StoreValue(kInt, &value, sizeof(value));
}

void InvocationArguments::AddFloat(float value)
{
    StoreValue(kFloat, &value, sizeof(value));
}

void InvocationArguments::AddEnum(std::int32_t value)
{
    StoreValue(kEnum, &value, sizeof(value));
}

void InvocationArguments::AddInt64(std::int64_t value)
{
    StoreValue(kInt64, &value, sizeof(value));
}

void InvocationArguments::AddIntPtr(std::intptr_t value)
{
    StoreValue(kIntPtr, &value, sizeof(value));
}

ScriptingStringPtr InvocationArguments::AddString(const char* utf8)
{
    int index = Reserve(kString);
    if (index < 0)
        return nullptr;
    ScriptingStringPtr string = NewScriptingString(utf8);
    m_Arguments[index] = string;
    return string;
}

void InvocationArguments::AddPointer(void* pointer)
{
    int index = Reserve(kPointer);
    if (index >= 0)
        m_Arguments[index] = pointer;
}

void InvocationArguments::AddValueReference(void* address)
{
    int index = Reserve(kValueReference);
    if (index >= 0)
        m_Arguments[index] = address;
}

void InvocationArguments::AddObject(ScriptingObjectPtr object)
{
    int index = Reserve(kObject);
    if (index >= 0)
        m_Arguments[index] = object;
}

void InvocationArguments::AdjustToMethod(ScriptingMethodPtr method)
{
    int parameterCount = ScriptingMethodGetParamCount(method);
    if (parameterCount < m_Count)
        m_Count = parameterCount;
}

bool InvocationArguments::MatchesMethod(ScriptingMethodPtr method) const
{
    return m_Count == ScriptingMethodGetParamCount(method);
}

namespace
{
    // Out of line, so that the checked calls stay small enough to pass
    // straight on to the runtime.
    [[gnu::noinline, gnu::cold]] void ReportUncoveredParameters(ScriptingMethodPtr method, int parameterCount,
                                                               int argumentCount)
    {
        ReportLogEntry(Format("Scripting: %s takes %d arguments but %d were given; the call is not made",
                              ScriptingMethodGetName(method), parameterCount, argumentCount)
                           .c_str(),
                       0, "", 0, kLogModeError, 0);
    }

    // A method whose parameters the arguments do not cover is not called:
    // its invoker would read argument entries that do not exist.
    bool ArgumentsCoverParameters(ScriptingMethodPtr method, int argumentCount)
    {
        int parameterCount = ScriptingMethodGetParamCount(method);
        if (argumentCount >= parameterCount)
            return true;
        ReportUncoveredParameters(method, parameterCount, argumentCount);
        return false;
    }
}

// ---- ScriptingInvocationNoArgs ----

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptingMethod method) : m_Method(method) {}

void ScriptingInvocationNoArgs::KeepException(ScriptingExceptionPtr exception)
{
    m_Exception = exception;
    if (m_LogException)
        LogScriptingException(exception, m_InstanceIDForExceptionLog);
}

bool ScriptingInvocationNoArgs::Check() const
{
    return true;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeChecked()
{
    if (!Check())
        return nullptr;
    return InvokeDefault();
}

// ---- ScriptingInvocation ----

ScriptingInvocation::ScriptingInvocation(ScriptingMethod method) : ScriptingInvocationNoArgs(method) {}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr object, ScriptingMethod method)
    : ScriptingInvocationNoArgs(object, method)
{
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                                         const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClassInAssemblies(assemblyName, nameSpace, className);
    if (klass != nullptr)
        m_Method = ScriptingFindMethod(klass, methodName, -1);
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
    : ScriptingInvocationNoArgs(ScriptingFindMethod(klass, methodName, -1))
{
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    ScriptingExceptionPtr exception = nullptr;
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(m_Method.m_Method, m_Object, m_Arguments, &exception);
    if (exceptionOut != nullptr)
        *exceptionOut = exception;
    return FinishInvoke(result, exception);
}

bool ScriptingInvocation::Check() const
{
    return m_Arguments.MatchesMethod(m_Method.m_Method);
}

bool ScriptingInvocation::InvokeBoolean(ScriptingExceptionPtr* exceptionOut)
{
    ScriptingObjectPtr result = Invoke(exceptionOut);
    if (result == nullptr)
        return false;
    return *static_cast<const std::uint8_t*>(UnboxScriptingObject(result)) != 0;
}

std::int32_t ScriptingInvocation::InvokeInt(ScriptingExceptionPtr* exceptionOut)
{
    ScriptingObjectPtr result = Invoke(exceptionOut);
    if (result == nullptr)
        return 0;
    std::int32_t value;
    std::memcpy(&value, UnboxScriptingObject(result), sizeof(value));
    return value;
}

// ---- Runtime level ----

ScriptingObjectPtr InvokeScriptingMethod(ScriptingMethodPtr method, ScriptingObjectPtr object,
                                         InvocationArguments& arguments, ScriptingExceptionPtr* exceptionOut)
{
    if (arguments.HasOverflowed() || !ArgumentsCoverParameters(method, arguments.GetCount()))
    {
        if (exceptionOut != nullptr)
            *exceptionOut = nullptr;
        return nullptr;
    }
    return InvokeScriptingMethod(method, object, arguments.GetArguments(), exceptionOut);
}

ScriptingObjectPtr InvokeScriptingMethodNoArgs(ScriptingMethodPtr method, ScriptingObjectPtr object,
                                               ScriptingExceptionPtr* exceptionOut)
{
    if (!ArgumentsCoverParameters(method, 0))
    {
        if (exceptionOut != nullptr)
            *exceptionOut = nullptr;
        return nullptr;
    }
    return InvokeScriptingMethod(method, object, static_cast<void**>(nullptr), exceptionOut);
}

void InvokeWithObjectArgument(ScriptingMethodPtr method, Object* nativeObject)
{
    ScriptingInvocation invocation(method);
    ScriptingObjectPtr wrapper =
        nativeObject != nullptr ? GetScriptBehaviourSupport().GetScriptingWrapper(*nativeObject) : nullptr;
    invocation.m_Arguments.AddPointer(wrapper);
    invocation.InvokeDefault();
}
