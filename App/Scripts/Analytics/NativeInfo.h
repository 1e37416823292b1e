#pragma once
// NativeInfo ("Assembly-CSharp.dll"): the bridge from the analytics scripts
// to the native analytics library. Each operation hands its arguments over
// as UTF-8 copies (null for a none text; dictionaries as their JSON text),
// calls one C entry point, and writes a line about the call while
// LoggingEnabled is set. Everything it does runs inside a guard: a failure
// is handed to the bridge logger's exception log and the caller never sees
// it. The entry points come from one table, which tests may replace. Main
// thread.

#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedString.h"

#include <cstdint>

namespace AdScripts
{
    class RBScriptLogger;
}

namespace AppScripts
{
    using TextDictionary = System::Collections::Generic::Dictionary<Scripting::StringRef, Scripting::StringRef>;

    // The native library's C entry points the bridge calls.
    struct NativeInfoEntryPoints
    {
        void (*buttonClick)(const char* name);
        void (*sceneStart)(const char* name, std::int32_t sceneId);
        void (*levelStart)(const char* name, const char* mode);
        void (*levelWin)(const char* name, const char* mode);
        void (*levelLose)(const char* name, const char* mode);
        void (*lootAppend)(const char* name, std::int32_t volume);
        void (*lootConsume)(const char* name, std::int32_t volume, const char* target);
        void (*gameOver)(const char* mode);
        void (*inAppShopButtonClick)();
        void (*inAppItemButtonClick)(const char* name, const char* itemId);
        void (*inAppPurchaseCompleted)(const char* itemId);
        void (*inAppPurchaseFailed)(const char* itemId);
        void (*inAppPurchaseCancelled)(const char* itemId);
        void (*inAppPurchaseRefunded)(const char* itemId);
        void (*inAppPurchaseRestored)(bool result);
        void (*customEvent)(const char* json);
        void (*logEvent)(const char* name);
        void (*logEventWithData)(const char* name, const char* json);
        void (*logTimedEvent)(const char* name);
        void (*logTimedEventWithData)(const char* name, const char* json);
        void (*endTimedEvent)(const char* name);
        void (*stubA)();
        void (*stubB)();
    };
    // The native library's own.
    NativeInfoEntryPoints NativeLibraryEntryPoints();

    class NativeInfo final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(NativeInfo)
    public:
        static constexpr char16_t kLoggerPrefix[] = u"[NativeInfo] ";

        static void ButtonClick(Scripting::StringRef name);
        static void SceneStart(std::int32_t sceneId, Scripting::StringRef name);
        static void LevelStart(Scripting::StringRef name, Scripting::StringRef mode);
        static void LevelWin(Scripting::StringRef name, Scripting::StringRef mode);
        static void LevelLose(Scripting::StringRef name, Scripting::StringRef mode);
        static void LootAppend(Scripting::StringRef name, std::int32_t volume);
        static void LootConsume(Scripting::StringRef name, std::int32_t volume, Scripting::StringRef target);
        static void GameOver(Scripting::StringRef mode);
        static void InAppShopButtonClick();
        static void InAppItemButtonClick(Scripting::StringRef name, Scripting::StringRef itemId);
        static void InAppPurchaseCompleted(Scripting::StringRef itemId);
        static void InAppPurchaseFailed(Scripting::StringRef itemId);
        static void InAppPurchaseCancelled(Scripting::StringRef itemId);
        static void InAppPurchaseRefunded(Scripting::StringRef itemId);
        static void InAppPurchaseRestored(bool result);
        static void CustomEvent(Scripting::StringRef json);
        static void LogEvent(Scripting::StringRef logEventName);
        static void LogEvent(Scripting::StringRef logEventName, Scripting::Ref<TextDictionary> data);
        static void LogTimedEvent(Scripting::StringRef name);
        static void LogTimedEvent(Scripting::StringRef name, Scripting::Ref<TextDictionary> data);
        static void EndTimedEvent(Scripting::StringRef name);
        static void ApplicationStarted();
        static void ApplicationPaused();
        static void ApplicationResumed();

        // The JSON text of a text dictionary: a hash-table copy written by
        // the ad client's JSON writer. A null dictionary raises.
        static Scripting::StringRef DictionaryJson(const Scripting::Ref<TextDictionary>& data);

        static Scripting::Ref<AdScripts::RBScriptLogger> get_logger();
        // Test control: the entry points the bridge calls (the native
        // library's again after ResetStatics).
        static void SetEntryPoints(const NativeInfoEntryPoints& entryPoints);
        static void ResetStatics();

        inline static Scripting::Ref<AdScripts::RBScriptLogger> logger;
        inline static Scripting::Bool LoggingEnabled;
    };
}
