#include "Scripts/EngineApi/Core/YieldInstructions.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

#include <cstring>
#include <string>
#include <vector>

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        // The method of that name and parameter count on the class or its
        // nearest base that has one.
        ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name, int parameterCount)
        {
            std::vector<ScriptingMethodPtr> methods;
            for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
            {
                methods.clear();
                GetScriptingClassMethods(current, methods);
                for (ScriptingMethodPtr method : methods)
                {
                    if (std::strcmp(ScriptingMethodGetName(method), name) == 0 &&
                        ScriptingMethodGetParamCount(method) == parameterCount)
                        return method;
                }
            }
            return nullptr;
        }

        ScriptingMethodPtr EnumeratorMoveNext()
        {
            static ScriptingMethodPtr s_MoveNext = FindMethod(GetScriptingEnumeratorInterface(), "MoveNext", 0);
            return s_MoveNext;
        }

        [[noreturn]] void Rethrow(ScriptingExceptionPtr exception)
        {
            ThrowScriptingException(exception);
        }
    }

    void Coroutine::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] {
            ORVAN_ENGINE_ICALL("OrvanEngine.Coroutine", "ReleaseCoroutine").Call<void>(static_cast<ScriptingObjectPtr>(this));
        });
    }

    Ref<WaitForSeconds> WaitForSeconds::New(float seconds)
    {
        auto* made = static_cast<WaitForSeconds*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(seconds);
        return made;
    }

    Ref<WaitForEndOfFrame> WaitForEndOfFrame::New()
    {
        return static_cast<WaitForEndOfFrame*>(NewScriptingObject(s_ScriptingClass));
    }

    Ref<WaitForFixedUpdate> WaitForFixedUpdate::New()
    {
        return static_cast<WaitForFixedUpdate*>(NewScriptingObject(s_ScriptingClass));
    }

    Ref<WaitForSecondsRealtime> WaitForSecondsRealtime::New(float time)
    {
        auto* made = static_cast<WaitForSecondsRealtime*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(time);
        return made;
    }

    void WaitForSecondsRealtime::Construct(float time)
    {
        waitTime = Time::get_realtimeSinceStartup() + time;
    }

    bool WaitForSecondsRealtime::get_keepWaiting()
    {
        return Time::get_realtimeSinceStartup() < waitTime;
    }

    void SetupCoroutine::InvokeMoveNext(Ref<System::Object> enumerator, Scripting::NativeInt resultAddress)
    {
        if (resultAddress.m_Value == 0)
            RaiseArgumentException("%s", "The result address of a coroutine step is null.");
        if (enumerator == nullptr)
            RaiseNullReferenceException("%s", "");
        const ScriptingMethodPtr moveNext = ScriptingObjectGetVirtualMethod(enumerator.Get(), EnumeratorMoveNext());
        Scripting::Bool answer = false;
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingMethodValue(moveNext, enumerator.Get(), nullptr, &answer, &exception);
        if (exception != nullptr)
            Rethrow(exception);
        *reinterpret_cast<std::uint8_t*>(resultAddress.m_Value) = answer ? 1 : 0;
    }

    Ref<System::Object> SetupCoroutine::InvokeMember(Ref<System::Object> target, Ref<System::String> name,
                                                      Ref<System::Object> argument)
    {
        if (target == nullptr)
            RaiseNullReferenceException("%s", "");
        const std::string methodName = ScriptingStringToUTF8(name.Get());
        const int parameterCount = argument != nullptr ? 1 : 0;
        const ScriptingMethodPtr method =
            FindMethod(GetScriptingObjectClass(target.Get()), methodName.c_str(), parameterCount);
        if (method == nullptr)
            RaiseManagedException("System", "MissingMethodException", "Method '%s' not found.", methodName.c_str());
        // A reference argument goes as itself, a boxed value by its address.
        void* arguments[1] = {nullptr};
        if (argument != nullptr)
        {
            const ScriptingClassPtr parameter = ScriptingTypeGetClassOrElementClass(ScriptingMethodGetParameterType(method, 0));
            const bool byValue = parameter != nullptr && ScriptingClassIsValueType(parameter);
            arguments[0] = byValue ? UnboxScriptingObject(argument.Get()) : static_cast<void*>(argument.Get());
        }
        ScriptingExceptionPtr exception = nullptr;
        const ScriptingObjectPtr result =
            InvokeScriptingMethod(method, target.Get(), parameterCount != 0 ? arguments : nullptr, &exception);
        if (exception != nullptr)
            Rethrow(exception);
        return result;
    }
}

namespace OrvanEngine
{
    namespace
    {
        ScriptingObjectPtr Self(AsyncOperation* operation)
        {
            return static_cast<ScriptingObjectPtr>(operation);
        }
    }

    void AsyncOperation::InternalDestroy()
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.AsyncOperation", "InternalDestroy").Call<void>(Self(this));
    }

    void AsyncOperation::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] { InternalDestroy(); });
    }

    bool AsyncOperation::get_isDone()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.AsyncOperation", "get_isDone").Call<std::int32_t>(Self(this)) != 0;
    }

    float AsyncOperation::get_progress()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.AsyncOperation", "get_progress").Call<float>(Self(this));
    }

    std::int32_t AsyncOperation::get_priority()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.AsyncOperation", "get_priority").Call<std::int32_t>(Self(this));
    }

    void AsyncOperation::set_priority(std::int32_t priority)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.AsyncOperation", "set_priority").Call<void>(Self(this), priority);
    }

    bool AsyncOperation::get_allowSceneActivation()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.AsyncOperation", "get_allowSceneActivation")
                   .Call<std::int32_t>(Self(this)) != 0;
    }

    void AsyncOperation::set_allowSceneActivation(bool allow)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.AsyncOperation", "set_allowSceneActivation")
            .Call<void>(Self(this), std::int32_t(allow ? 1 : 0));
    }
}
