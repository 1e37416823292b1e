#pragma once
// The script log ("OrvanEngine.dll"): Debug forwards every message to one
// logger, which applies its enabled switch and severity filter and hands the
// formatted text to a log handler; the engine's handler writes through
// internal calls into the engine's log, with the script's context object
// when one is given. Also the engine's own exception class.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Scripts/EngineApi/Math/Forward.h"

#include <cstdint>
#include <string>

namespace OrvanEngine
{
    class Object;

    // The kinds of log entry. Lower is more severe, except Exception.
    enum class LogType : std::int32_t
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    };

    using LogArguments = Scripting::ArrayRef<Scripting::Ref<System::Object>>;

    // Composite formatting without a format provider: "{index[,width]}"
    // items, "{{" and "}}" for braces; a format specifier after ':' is
    // accepted and the argument's plain text used. A malformed format or an
    // index past the arguments raises System.FormatException.
    std::string FormatComposite(const std::string& format, LogArguments arguments);

    // The interfaces are abstract in scripts; their C++ bodies do nothing so
    // that the classes can be registered like any other.
    class ILogHandler : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ILogHandler)
    public:
        virtual void LogFormat(LogType, Scripting::Ref<OrvanEngine::Object>, Scripting::Ref<System::String>,
                               LogArguments)
        {
        }
        virtual void LogException(Scripting::Ref<System::Exception>, Scripting::Ref<OrvanEngine::Object>) {}
    };

    class ILogger : public ILogHandler
    {
        ORVAN_SCRIPTING_CLASS(ILogger)
    public:
        virtual void Log(LogType, Scripting::Ref<System::Object>) {}
        virtual void Log(LogType, Scripting::Ref<System::Object>, Scripting::Ref<OrvanEngine::Object>) {}
    };

    class Logger final : public ILogger
    {
        ORVAN_SCRIPTING_CLASS(Logger)
    public:
        // Enabled, filtering at Log.
        static Scripting::Ref<Logger> New(Scripting::Ref<ILogHandler> handler);
        void Construct(Scripting::Ref<ILogHandler> handler);

        bool IsLogTypeAllowed(LogType type) const;
        // The message's own text; a fixed placeholder for null.
        static Scripting::Ref<System::String> GetString(Scripting::Ref<System::Object> message);

        void Log(LogType type, Scripting::Ref<System::Object> message) override;
        void Log(LogType type, Scripting::Ref<System::Object> message, Scripting::Ref<OrvanEngine::Object> context) override;
        void Log(Scripting::Ref<System::Object> message);
        void Log(Scripting::Ref<System::String> tag, Scripting::Ref<System::Object> message);
        void LogError(Scripting::Ref<System::String> tag, Scripting::Ref<System::Object> message);
        void LogFormat(LogType type, Scripting::Ref<System::String> format, LogArguments arguments);
        void LogFormat(LogType type, Scripting::Ref<OrvanEngine::Object> context, Scripting::Ref<System::String> format,
                       LogArguments arguments) override;
        // Only the enabled switch applies: exceptions bypass the filter.
        void LogException(Scripting::Ref<System::Exception> exception, Scripting::Ref<OrvanEngine::Object> context) override;

        Scripting::Ref<ILogHandler> get_logHandler() const { return logHandler; }
        void set_logHandler(Scripting::Ref<ILogHandler> value) { logHandler = value; }
        bool get_logEnabled() const { return logEnabled; }
        void set_logEnabled(bool value) { logEnabled = value; }
        LogType get_filterLogType() const { return filterLogType; }
        void set_filterLogType(LogType value) { filterLogType = value; }

        Scripting::Ref<ILogHandler> logHandler;
        Scripting::Bool logEnabled;
        LogType filterLogType;
    };

    class DebugLogHandler final : public ILogHandler
    {
        ORVAN_SCRIPTING_CLASS(DebugLogHandler)
    public:
        // Composite formatting of the arguments into the format text.
        void LogFormat(LogType type, Scripting::Ref<OrvanEngine::Object> context, Scripting::Ref<System::String> format,
                       LogArguments arguments) override;
        void LogException(Scripting::Ref<System::Exception> exception, Scripting::Ref<OrvanEngine::Object> context) override;

        static void Internal_Log(LogType type, Scripting::Ref<System::String> message, Scripting::Ref<OrvanEngine::Object> context);
        static void Internal_LogException(Scripting::Ref<System::Exception> exception,
                                          Scripting::Ref<OrvanEngine::Object> context);
    };

    class Debug : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Debug)
    public:
        // The logger every message goes through, made on first use.
        static Scripting::Ref<ILogger> get_logger();
        // Forgets the logger, so the next use makes a fresh one.
        static void ResetLogger();

        static void Log(Scripting::Ref<System::Object> message, Scripting::Ref<OrvanEngine::Object> context = nullptr);
        static void LogWarning(Scripting::Ref<System::Object> message, Scripting::Ref<OrvanEngine::Object> context = nullptr);
        static void LogError(Scripting::Ref<System::Object> message, Scripting::Ref<OrvanEngine::Object> context = nullptr);
        static void LogWarningFormat(Scripting::Ref<OrvanEngine::Object> context, Scripting::Ref<System::String> format,
                                     LogArguments arguments);
        static void LogException(Scripting::Ref<System::Exception> exception, Scripting::Ref<OrvanEngine::Object> context = nullptr);
        // For C++ script code: the UTF-8 text as the message.
        static void Log(const char* message, Scripting::Ref<OrvanEngine::Object> context = nullptr);
        // A line in the scene view's debug drawing, kept for duration
        // seconds (0: one frame).
        static void DrawLine(Vector3 start, Vector3 end, Color color, float duration = 0.0f, bool depthTest = true);
        // The build settings' debug-build flag.
        static bool get_isDebugBuild();

        inline static Scripting::Ref<ILogger> s_Logger;
    };

    class OrvanException : public System::Exception
    {
        ORVAN_SCRIPTING_CLASS(OrvanException)
    public:
        // E_POINTER, which every constructor but the serialisation one sets.
        static constexpr std::int32_t kHResult = std::int32_t(0x80004003u);

        static Scripting::Ref<OrvanException> New(Scripting::Ref<System::String> message,
                                                  Scripting::Ref<System::Exception> inner = nullptr);
        void Construct();
        void Construct(Scripting::Ref<System::String> message);
        void Construct(Scripting::Ref<System::String> message, Scripting::Ref<System::Exception> inner);
    };
}
