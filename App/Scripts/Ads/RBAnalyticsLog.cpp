#include "App/Scripts/Ads/RBAnalyticsLog.h"

namespace AdScripts
{
    Scripting::Ref<RBScriptLogger> RBAnalyticsLog::get_logger()
    {
        if (logger == nullptr)
            logger = RBScriptLogger::Create(Scripting::NewString(std::u16string_view(kPrefix)));
        return logger;
    }

    void RBAnalyticsLog::Log(Scripting::StringRef message) { get_logger()->Log(message); }

    void RBAnalyticsLog::ResetStatics() { logger = nullptr; }
}
