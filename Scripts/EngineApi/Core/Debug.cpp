#include "Scripts/EngineApi/Core/Debug.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstring>
#include <string>
#include <vector>

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        // The object's own ToString, else its class's full name.
        Ref<System::String> TextOf(Ref<System::Object> message)
        {
            if (message == nullptr)
                return NewScriptingString("Null");
            const ScriptingClassPtr klass = GetScriptingObjectClass(message.Get());
            if (klass == System::String::s_ScriptingClass)
                return static_cast<System::String*>(message.Get());
            if (Object::s_ScriptingClass != nullptr && ScriptingClassIsSubclassOf(klass, Object::s_ScriptingClass))
                return static_cast<Object*>(message.Get())->ToString();
            std::vector<ScriptingMethodPtr> methods;
            for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
            {
                methods.clear();
                GetScriptingClassMethods(current, methods);
                for (ScriptingMethodPtr method : methods)
                {
                    if (std::strcmp(ScriptingMethodGetName(method), "ToString") != 0 ||
                        ScriptingMethodGetParamCount(method) != 0)
                        continue;
                    ScriptingExceptionPtr exception = nullptr;
                    const ScriptingObjectPtr text = InvokeScriptingMethod(method, message.Get(), nullptr, &exception);
                    if (exception == nullptr)
                        return static_cast<System::String*>(text);
                }
            }
            const std::string nameSpace = ScriptingClassGetNamespace(klass);
            const std::string name = (nameSpace.empty() ? "" : nameSpace + ".") + ScriptingClassGetName(klass);
            return NewScriptingString(name.c_str());
        }

        void Write(LogType type, Ref<System::Object> message, Ref<OrvanEngine::Object> context)
        {
            DebugLogHandler::Internal_Log(type, TextOf(message), context);
        }
    }

    void DebugLogHandler::Internal_Log(LogType type, Ref<System::String> message, Ref<OrvanEngine::Object> context)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.DebugLogHandler", "Internal_Log")
            .Call<void>(static_cast<std::int32_t>(type), message.Get(), static_cast<ScriptingObjectPtr>(context.Get()));
    }

    void DebugLogHandler::Internal_LogException(Ref<System::Exception> exception, Ref<OrvanEngine::Object> context)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.DebugLogHandler", "Internal_LogException")
            .Call<void>(static_cast<ScriptingObjectPtr>(exception.Get()), static_cast<ScriptingObjectPtr>(context.Get()));
    }

    void Debug::Log(Ref<System::Object> message, Ref<OrvanEngine::Object> context)
    {
        Write(LogType::Log, message, context);
    }

    void Debug::LogWarning(Ref<System::Object> message, Ref<OrvanEngine::Object> context)
    {
        Write(LogType::Warning, message, context);
    }

    void Debug::LogError(Ref<System::Object> message, Ref<OrvanEngine::Object> context)
    {
        Write(LogType::Error, message, context);
    }

    void Debug::LogException(Ref<System::Exception> exception, Ref<OrvanEngine::Object> context)
    {
        DebugLogHandler::Internal_LogException(exception, context);
    }

    void Debug::Log(const char* message, Ref<OrvanEngine::Object> context)
    {
        DebugLogHandler::Internal_Log(LogType::Log, NewScriptingString(message), context);
    }
}
