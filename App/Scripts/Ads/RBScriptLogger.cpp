/*
 * Joins the logger's prefix and a message into one line and hands it to the engine's Debug calls,
 * while exceptions go through without a prefix. The calls run inside Guarded, which turns a thrown
 * scripting exception into an entry of the exception log. Create allocates the managed object and
 * then runs Construct, so the prefix is set before the logger is handed out. The logger without a
 * prefix is kept in a static until ResetStatics drops it.
 */
#include "App/Scripts/Ads/RBScriptLogger.h"

#include "App/Scripts/Ads/AdText.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/Debug.h"

namespace AdScripts
{
    using OrvanEngine::Debug;
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        // Callers build their text inside the lambda, so a scripting exception from joining or
        // allocating the line is caught as well as one from Debug itself.
        template <class Write>
        void Guarded(Write write)
        {
            try
            {
                write();
            }
            catch (const ThrownScriptingException& thrown)
            {
                Debug::LogException(Ref<System::Exception>(static_cast<System::Exception*>(thrown.GetException())));
            }
        }
    }

    std::u16string IntText(long long value)
    {
        return Ascii(std::to_string(value));
    }

    std::u16string Ascii(std::string_view text)
    {
        // Widens each char to one UTF-16 unit without decoding, so the text must be plain ASCII;
        // IntText(-12) passes "-12" and gets three units.
        return std::u16string(text.begin(), text.end());
    }

    Ref<RBScriptLogger> RBScriptLogger::Create(StringRef loggerPrefix)
    {
        Ref<RBScriptLogger> logger(static_cast<RBScriptLogger*>(NewScriptingObject(s_ScriptingClass)));
        logger->Construct(loggerPrefix);
        return logger;
    }

    void RBScriptLogger::Construct()
    {
        prefix = Text(u"");
        lastMessage = Text(kNoMessage);
    }

    void RBScriptLogger::Construct(StringRef loggerPrefix)
    {
        // Replaces null here so that the log methods can join the prefix without testing it.
        prefix = loggerPrefix != nullptr ? loggerPrefix : Text(u"");
        lastMessage = Text(kNoMessage);
    }

    void RBScriptLogger::Log(StringRef message)
    {
        if (message == nullptr)
            return;
        Guarded([&] { Debug::Log(Text(Units(prefix) + Units(message))); });
    }

    void RBScriptLogger::LogWarning(StringRef message)
    {
        if (message == nullptr)
            return;
        Guarded([&] { Debug::LogWarning(Text(Units(prefix) + Units(message))); });
    }

    void RBScriptLogger::LogError(StringRef message)
    {
        if (message == nullptr)
            return;
        Guarded([&] { Debug::LogError(Text(Units(prefix) + Units(message))); });
    }

    void RBScriptLogger::LogException(Ref<System::Exception> exception)
    {
        if (exception == nullptr)
            return;
        Guarded([&] { Debug::LogException(exception); });
    }

    Ref<RBScriptLogger> RBScriptLogger::get_defaultLogger()
    {
        if (defaultLogger == nullptr)
            defaultLogger = Create(nullptr);
        return defaultLogger;
    }

    void RBScriptLogger::ResetStatics()
    {
        defaultLogger = nullptr;
    }
}
