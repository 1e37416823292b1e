#pragma once
// RBAdManager ("Assembly-CSharp.dll"): the ad client's component on a game
// object that survives scene loads. Its class state holds what the client
// shares: the history text every adapter appends to and the client's
// logger. The editing aids read two of its settings from the options file
// and write them back. Main thread.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Vectors.h"

namespace AdScripts
{
    class RBScriptLogger;

    class RBAdManager final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(RBAdManager)
    public:
        static constexpr char16_t kLoggerPrefix[] = u"[RBAdManager] ";

        // Inspector defaults.
        void Construct();

        // The options file's engine-event and cross-promotion values: read
        // into this manager, or written back from it (the file is rewritten
        // pretty-printed). A file that is no JSON object is left alone.
        void LoadSettingsFromOptionsFile();
        void StoreEngineEventsToOptionsFile();
        void StoreCrossPromoToOptionsFile();

        // The receivers of the native side's callbacks (the method names the
        // adapters hand over): cross promotion and the ad-disabled answer.
        void OnCrossPromoMessage(Scripting::StringRef message);
        void OnAdDisabledMessage(Scripting::StringRef answer);

        // The game object's name the native side sends to; empty until the
        // manager initialises.
        static Scripting::StringRef get_listenerName();
        // The history, made empty on first use; Append adds to it.
        static Scripting::StringRef get_historyText();
        static void AppendHistory(std::u16string_view text);
        static Scripting::Ref<RBScriptLogger> get_logger();
        static void ResetStatics();

        // Inspector settings.
        Scripting::Bool debugAdapter;
        Scripting::Bool showHistory;
        Scripting::Bool forwardEngineEvents;
        Scripting::Bool applyCrossPromoOnce;
        Scripting::Bool crossPromoOnce;
        // Run-time state.
        Scripting::StringRef lastLevelName;
        float levelTimer;
        float lastTimeScale;
        std::int32_t lastOrientation;
        OrvanEngine::Vector2 historyScroll;

        inline static Scripting::StringRef historyText;
        inline static Scripting::Ref<RBScriptLogger> logger;
        inline static Scripting::StringRef listenerName;
    };
}
