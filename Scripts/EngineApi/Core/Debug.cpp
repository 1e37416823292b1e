/*
 * Turns script objects and format strings into log text and passes the result to the engine
 * through internal calls. A Debug call fetches the shared s_Logger, the Logger decides whether the
 * entry passes, and only then is a message made into text and given to the handler as a format
 * plus arguments. DebugLogHandler expands that pair with FormatComposite before the engine call,
 * while exceptions skip formatting and travel as objects. The logger is built on first use and
 * kept until ResetLogger, so a change to its switch, filter or handler affects later Debug calls.
 */
#include "Scripts/EngineApi/Core/Debug.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        constexpr char kNullMessage[] = "Null";
        // The message text passes through unchanged.
        constexpr char kMessageFormat[] = "{0}";
        // The tag is an argument too, so braces in it stay literal. Tag "Net" with message "up"
        // gives "Net: up"; a null tag gives ": up".
        constexpr char kTagFormat[] = "{0}: {1}";
        constexpr char kBadFormat[] = "Input string was not in a correct format.";
        constexpr char kBadIndex[] =
            "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";

        // The object's own ToString, else its class's full name.
        Ref<System::String> TextOf(Ref<System::Object> message)
        {
            const ScriptingClassPtr klass = GetScriptingObjectClass(message.Get());
            // Strings are returned as they are, without a method search.
            if (klass == System::String::s_ScriptingClass)
                return static_cast<System::String*>(message.Get());
            // Engine objects call their C++ ToString directly. The null test keeps an unset class
            // pointer out of the subclass query.
            if (Object::s_ScriptingClass != nullptr && ScriptingClassIsSubclassOf(klass, Object::s_ScriptingClass))
                return static_cast<Object*>(message.Get())->ToString();
            std::vector<ScriptingMethodPtr> methods;
            // The walk starts at the object's own class and moves to its parents, so the most
            // derived ToString is tried first.
            for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
            {
                methods.clear();
                GetScriptingClassMethods(current, methods);
                for (ScriptingMethodPtr method : methods)
                {
                    // Overloads that take parameters are passed over, because the call below
                    // supplies no arguments.
                    if (std::strcmp(ScriptingMethodGetName(method), "ToString") != 0 ||
                        ScriptingMethodGetParamCount(method) != 0)
                        continue;
                    // An exception thrown by a ToString is caught here and not passed on. The
                    // search continues, and if no call succeeds the class name is used, so logging
                    // an object does not fail because of its ToString.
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

        LogArguments ArgumentsOf(std::initializer_list<Ref<System::Object>> values)
        {
            LogArguments arguments = LogArguments::New(std::intptr_t(values.size()));
            std::intptr_t index = 0;
            for (const Ref<System::Object>& value : values)
                arguments[index++] = value;
            return arguments;
        }

        Ref<System::String> Text(const char* utf8)
        {
            return NewScriptingString(utf8);
        }
    }

    // Copies plain characters and expands one item per '{' in a single pass. The arguments must
    // not be null; DebugLogHandler::LogFormat checks that before calling.
    std::string FormatComposite(const std::string& format, LogArguments arguments)
    {
        std::string out;
        std::size_t at = 0;
        const std::size_t size = format.size();
        while (at < size)
        {
            const char c = format[at++];
            if (c == '}')
            {
                // Only a doubled '}' is legal outside an item; a single one raises.
                if (at < size && format[at] == '}')
                {
                    out += '}';
                    ++at;
                    continue;
                }
                RaiseManagedException("System", "FormatException", "%s", kBadFormat);
            }
            if (c != '{')
            {
                out += c;
                continue;
            }
            if (at < size && format[at] == '{')
            {
                out += '{';
                ++at;
                continue;
            }
            // -1 means that no digit was read, which tells "{}" (an error) from "{0}".
            std::int64_t index = -1;
            // Reading stops once the value reaches a million, so it cannot overflow. For
            // "{12345678}" the loop ends at 1234567, and the leftover 8 then fails the closing
            // brace test.
            while (at < size && format[at] >= '0' && format[at] <= '9' && index < 1000000)
                index = (index < 0 ? 0 : index * 10) + (format[at++] - '0');
            if (index < 0)
                RaiseManagedException("System", "FormatException", "%s", kBadFormat);
            std::int64_t width = 0;
            bool leftAlign = false;
            if (at < size && format[at] == ',')
            {
                ++at;
                if (at < size && format[at] == '-')
                {
                    leftAlign = true;
                    ++at;
                }
                const std::size_t digits = at;
                while (at < size && format[at] >= '0' && format[at] <= '9' && width < 1000000)
                    width = width * 10 + (format[at++] - '0');
                // A comma needs at least one digit after it, so "{0,}" and "{0,-}" both raise.
                if (at == digits)
                    RaiseManagedException("System", "FormatException", "%s", kBadFormat);
            }
            // The specifier is skipped up to the first '}', so "{0:F2}" gives the same text as
            // "{0}".
            if (at < size && format[at] == ':')
                while (at < size && format[at] != '}')
                    ++at;
            // Catches an item cut off by the end of the text as well as stray characters, such as
            // the space in "{0 }".
            if (at >= size || format[at] != '}')
                RaiseManagedException("System", "FormatException", "%s", kBadFormat);
            ++at;
            // Tested after the whole item is parsed, so a malformed item reports the format error
            // even when its index is also too large.
            if (index >= arguments.Length())
                RaiseManagedException("System", "FormatException", "%s", kBadIndex);
            const Ref<System::Object> argument = arguments[index];
            // A null argument becomes empty text but is still padded: "{0,3}" gives three spaces.
            const std::string text = argument == nullptr ? std::string() : ScriptingStringToUTF8(TextOf(argument).Get());
            // The comparison comes first because the subtraction is unsigned and would wrap for
            // text longer than the width. With width 5 and "abc" the pad is 2, placed before the
            // text, or after it for "{0,-5}".
            const std::size_t pad = std::size_t(width) > text.size() ? std::size_t(width) - text.size() : 0;
            if (!leftAlign)
                out.append(pad, ' ');
            out += text;
            if (leftAlign)
                out.append(pad, ' ');
        }
        return out;
    }

    Ref<Logger> Logger::New(Ref<ILogHandler> handler)
    {
        Ref<Logger> logger(static_cast<Logger*>(NewScriptingObject(s_ScriptingClass)));
        logger->Construct(handler);
        return logger;
    }

    // Sets all the state that the log methods read, so it must run before the logger is used.
    void Logger::Construct(Ref<ILogHandler> handler)
    {
        logHandler = handler;
        logEnabled = true;
        filterLogType = LogType::Log;
    }

    bool Logger::IsLogTypeAllowed(LogType type) const
    {
        // With the filter at Warning (2), Error (0), Assert (1) and Warning pass and Log (3) does
        // not. Exception (4) is numerically above the other types and needs its own clause, but a
        // disabled logger rejects it as well.
        return logEnabled && (type <= filterLogType || type == LogType::Exception);
    }

    Ref<System::String> Logger::GetString(Ref<System::Object> message)
    {
        return message == nullptr ? Text(kNullMessage) : TextOf(message);
    }

    void Logger::Log(LogType type, Ref<System::Object> message)
    {
        // The message is turned into text only after the type passes, so a filtered entry costs no
        // ToString call.
        if (IsLogTypeAllowed(type))
            logHandler->LogFormat(type, nullptr, Text(kMessageFormat), ArgumentsOf({GetString(message)}));
    }

    void Logger::Log(LogType type, Ref<System::Object> message, Ref<OrvanEngine::Object> context)
    {
        if (IsLogTypeAllowed(type))
            logHandler->LogFormat(type, context, Text(kMessageFormat), ArgumentsOf({GetString(message)}));
    }

    void Logger::Log(Ref<System::Object> message)
    {
        // The filter is applied in the overload called here, so it needs no test of its own.
        Log(LogType::Log, message);
    }

    void Logger::Log(Ref<System::String> tag, Ref<System::Object> message)
    {
        if (IsLogTypeAllowed(LogType::Log))
            logHandler->LogFormat(LogType::Log, nullptr, Text(kTagFormat), ArgumentsOf({tag, GetString(message)}));
    }

    void Logger::LogError(Ref<System::String> tag, Ref<System::Object> message)
    {
        // Error is the lowest value, so among the declared filter levels none blocks it; only the
        // enabled switch does.
        if (IsLogTypeAllowed(LogType::Error))
            logHandler->LogFormat(LogType::Error, nullptr, Text(kTagFormat), ArgumentsOf({tag, GetString(message)}));
    }

    void Logger::LogFormat(LogType type, Ref<System::String> format, LogArguments arguments)
    {
        LogFormat(type, nullptr, format, arguments);
    }

    void Logger::LogFormat(LogType type, Ref<OrvanEngine::Object> context, Ref<System::String> format,
                           LogArguments arguments)
    {
        // Format and arguments go on unchecked. With DebugLogHandler, a null one therefore raises
        // only if the type is allowed.
        if (IsLogTypeAllowed(type))
            logHandler->LogFormat(type, context, format, arguments);
    }

    void Logger::LogException(Ref<System::Exception> exception, Ref<OrvanEngine::Object> context)
    {
        if (logEnabled)
            logHandler->LogException(exception, context);
    }

    void DebugLogHandler::LogFormat(LogType type, Ref<OrvanEngine::Object> context, Ref<System::String> format,
                                    LogArguments arguments)
    {
        // The format is checked first, so when both are null the exception names "format".
        if (format == nullptr)
            RaiseArgumentNullException("format");
        if (arguments == nullptr)
            RaiseArgumentNullException("args");
        const std::string text = FormatComposite(ScriptingStringToUTF8(format.Get()), arguments);
        // The length is passed explicitly, so the end of the text does not depend on a terminating
        // zero.
        Internal_Log(type, NewScriptingStringWithLength(text.data(), text.size()), context);
    }

    void DebugLogHandler::LogException(Ref<System::Exception> exception, Ref<OrvanEngine::Object> context)
    {
        Internal_LogException(exception, context);
    }

    void DebugLogHandler::Internal_Log(LogType type, Ref<System::String> message, Ref<OrvanEngine::Object> context)
    {
        // The enum crosses as its 32-bit value, and a missing context as a null pointer.
        ORVAN_ENGINE_ICALL("OrvanEngine.DebugLogHandler", "Internal_Log")
            .Call<void>(static_cast<std::int32_t>(type), message.Get(), static_cast<ScriptingObjectPtr>(context.Get()));
    }

    void DebugLogHandler::Internal_LogException(Ref<System::Exception> exception, Ref<OrvanEngine::Object> context)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.DebugLogHandler", "Internal_LogException")
            .Call<void>(static_cast<ScriptingObjectPtr>(exception.Get()), static_cast<ScriptingObjectPtr>(context.Get()));
    }

    Ref<ILogger> Debug::get_logger()
    {
        if (s_Logger == nullptr)
        {
            // The handler declares no fields of its own, so it is used straight after allocation,
            // while Logger::New also has to run Construct.
            const Ref<ILogHandler> handler(static_cast<DebugLogHandler*>(NewScriptingObject(DebugLogHandler::s_ScriptingClass)));
            s_Logger = Logger::New(handler);
        }
        return s_Logger;
    }

    // Drops any custom handler, switch or filter along with the logger; the next one starts
    // enabled at Log. Code that still holds the old reference keeps using the old logger.
    void Debug::ResetLogger()
    {
        s_Logger = nullptr;
    }

    void Debug::Log(Ref<System::Object> message, Ref<OrvanEngine::Object> context)
    {
        // Dispatches through ILogger to the overload with a context, even when the context is
        // null.
        get_logger()->Log(LogType::Log, message, context);
    }

    void Debug::LogWarning(Ref<System::Object> message, Ref<OrvanEngine::Object> context)
    {
        get_logger()->Log(LogType::Warning, message, context);
    }

    void Debug::LogError(Ref<System::Object> message, Ref<OrvanEngine::Object> context)
    {
        get_logger()->Log(LogType::Error, message, context);
    }

    void Debug::LogWarningFormat(Ref<OrvanEngine::Object> context, Ref<System::String> format, LogArguments arguments)
    {
        get_logger()->LogFormat(LogType::Warning, context, format, arguments);
    }

    void Debug::LogException(Ref<System::Exception> exception, Ref<OrvanEngine::Object> context)
    {
        get_logger()->LogException(exception, context);
    }

    void Debug::Log(const char* message, Ref<OrvanEngine::Object> context)
    {
        // The explicit Ref selects the object overload, which does the logging.
        Log(Ref<System::Object>(NewScriptingString(message)), context);
    }

    void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
    {
        // The vectors and colour are passed by address, pointing at this call's own parameter
        // copies, so the addresses are valid only until it returns. The bool crosses as a 32-bit 0
        // or 1.
        ORVAN_ENGINE_ICALL("OrvanEngine.Debug", "INTERNAL_CALL_DrawLine")
            .Call<void>(&start, &end, &color, duration, std::int32_t(depthTest ? 1 : 0));
    }

    bool Debug::get_isDebugBuild()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Debug", "get_isDebugBuild").Call<std::int32_t>() != 0;
    }

    Ref<OrvanException> OrvanException::New(Ref<System::String> message, Ref<System::Exception> inner)
    {
        Ref<OrvanException> exception(static_cast<OrvanException*>(NewScriptingObject(s_ScriptingClass)));
        exception->Construct(message, inner);
        return exception;
    }

    void OrvanException::Construct()
    {
        // The overloads chain: this one supplies the message, the next a null inner exception, and
        // the last sets the fields.
        Construct(Ref<System::String>(NewScriptingString("An engine exception occurred.")));
    }

    void OrvanException::Construct(Ref<System::String> message)
    {
        Construct(message, nullptr);
    }

    // All construction ends here, so a field set here is set for each overload and for New.
    void OrvanException::Construct(Ref<System::String> message, Ref<System::Exception> inner)
    {
        m_Message = message;
        m_InnerException = inner;
        m_HResult = kHResult;
    }
}
