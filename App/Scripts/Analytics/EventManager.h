#pragma once
// Corvalin.EventManager ("Assembly-CSharp.dll"): the one class through which
// the app's scripts record analytics. So far it has the free-form entry
// without data, which writes its line to the engine log; the notification
// and the hand-over to the native collector come with the analytics layer.
// A missing or empty name writes a warning line and records nothing. Main
// thread only.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

namespace Corvalin
{
    class EventManager final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(EventManager)
    public:
        // The entry's display name, shared by both forms of LogEvent.
        static constexpr char kLogEventName[] = "LogEvent";
        // The named line: display name, then the event's name.
        static constexpr char kNamedLineSeparator[] = ": ";
        static constexpr char kMissingNameWarning[] = "LogEvent: the event has no name";

        static void LogEvent(Scripting::StringRef logEventName);
    };

    // Registers the analytics classes into the app's script assembly.
    void RegisterAnalyticsClasses(ScriptingImagePtr image);
}
