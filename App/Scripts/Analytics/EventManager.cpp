#include "App/Scripts/Analytics/EventManager.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <string>

namespace Corvalin
{
    void EventManager::LogEvent(Scripting::StringRef logEventName)
    {
        const std::string name = logEventName != nullptr ? Scripting::ToUTF8(logEventName) : std::string();
        if (name.empty())
        {
            OrvanEngine::Debug::Log(kMissingNameWarning);
            return;
        }
        const std::string line = std::string(kLogEventName) + kNamedLineSeparator + name;
        OrvanEngine::Debug::Log(line.c_str());
    }

    void RegisterAnalyticsClasses(ScriptingImagePtr image)
    {
        Scripting::ClassBuilder<EventManager> builder(image, "Corvalin", "EventManager",
                                                      OrvanEngine::MonoBehaviour::s_ScriptingClass);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, LogEvent);
        builder.Register();
    }
}
