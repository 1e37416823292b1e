#pragma once
// RBAnalyticsLog ("Assembly-CSharp.dll"): the analytics lines of the script
// side, written through one class-wide logger with the analytics prefix. It
// has no switch of its own: every message is written. Main thread.

#include "App/Scripts/Ads/RBScriptLogger.h"

namespace AdScripts
{
    class RBAnalyticsLog final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBAnalyticsLog)
    public:
        static constexpr char16_t kPrefix[] = u"[Corvalin] ";

        static void Log(Scripting::StringRef message);
        static Scripting::Ref<RBScriptLogger> get_logger();
        static void ResetStatics();

        inline static Scripting::Ref<RBScriptLogger> logger;
    };
}
