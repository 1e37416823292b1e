#pragma once
// RBScriptLogger ("Assembly-CSharp.dll"): the ad client's logger. Every
// component writes through one of these, so its lines carry its prefix and
// a failure while logging never reaches the caller: the line goes to the
// engine's script log, and anything thrown on the way is handed to the
// exception log instead. A null message writes nothing. Main thread, like
// the client.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"

namespace AdScripts
{
    class RBScriptLogger final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBScriptLogger)
    public:
        // What lastMessage holds until the console captures a message.
        static constexpr char16_t kNoMessage[] = u"(no message yet)";

        static Scripting::Ref<RBScriptLogger> Create(Scripting::StringRef prefix);
        // The managed constructors; a null prefix is the empty text.
        void Construct();
        void Construct(Scripting::StringRef loggerPrefix);

        void Log(Scripting::StringRef message);
        void LogWarning(Scripting::StringRef message);
        void LogError(Scripting::StringRef message);
        void LogException(Scripting::Ref<System::Exception> exception);

        // The log console's capture, as the engine's log-message handler:
        // the entry joins the console's lists (RBDebugConsole), which keep
        // the newest 50 each, and the repeat counts follow.
        void CaptureLogMessage(Scripting::StringRef message, Scripting::StringRef stackTrace, OrvanEngine::LogType type);
        void TrimCapturedLogs();
        void CountRepeats();
        void UpdateCollapsedLogs();
        void CopyRepeatCounts();

        // The shared logger without a prefix, made on first use.
        static Scripting::Ref<RBScriptLogger> get_defaultLogger();
        static void ResetStatics();

        Scripting::StringRef prefix;
        Scripting::StringRef lastMessage;

        inline static Scripting::Ref<RBScriptLogger> defaultLogger;
    };
}
