#pragma once
// The script log ("OrvanEngine.dll"): Debug's entry points write through
// the log handler's internal calls into the engine's log, with the script's
// context object when one is given. Also the engine's own exception class.

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

#include <cstdint>

namespace OrvanEngine
{
    class Object;

    // The kinds of log entry, as the log handler takes them.
    enum class LogType : std::int32_t
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    };

    class DebugLogHandler : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(DebugLogHandler)
    public:
        static void Internal_Log(LogType type, Scripting::Ref<System::String> message, Scripting::Ref<OrvanEngine::Object> context);
        static void Internal_LogException(Scripting::Ref<System::Exception> exception,
                                          Scripting::Ref<OrvanEngine::Object> context);
    };

    class Debug : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Debug)
    public:
        // The message's text form: "Null" for null, a string as it is,
        // anything else by its ToString.
        static void Log(Scripting::Ref<System::Object> message, Scripting::Ref<OrvanEngine::Object> context = nullptr);
        static void LogWarning(Scripting::Ref<System::Object> message, Scripting::Ref<OrvanEngine::Object> context = nullptr);
        static void LogError(Scripting::Ref<System::Object> message, Scripting::Ref<OrvanEngine::Object> context = nullptr);
        static void LogException(Scripting::Ref<System::Exception> exception, Scripting::Ref<OrvanEngine::Object> context = nullptr);
        // For C++ script code: the UTF-8 text as the message.
        static void Log(const char* message, Scripting::Ref<OrvanEngine::Object> context = nullptr);
    };

    class OrvanException : public System::Exception
    {
        ORVAN_SCRIPTING_CLASS(OrvanException)
    };
}
