#pragma once
// Corvalin.EventManager ("Assembly-CSharp.dll"): the one class through which
// the app's scripts record analytics, and its component.
//
// Every entry writes a readable line through the analytics log, raises its
// notification on the live component (when there is one and it has
// subscribers), then hands the event to the native bridge (NativeInfo). The
// free-form and timed entries check their arguments first: a missing name or
// data writes a warning and records nothing; a dictionary holding a reserved
// key raises System.Exception before anything is written. The entries work
// with or without a component.
//
// The component starts once the ad client is ready: the first becomes the
// instance and survives scene loads, later ones destroy their objects. Every
// frame each component copies its switches to the bridge, reports a change
// of the active scene as a scene start and the time scale's pauses and
// resumes. Main thread only.

#include "App/Scripts/Analytics/NativeInfo.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

namespace AppScripts::Corvalin
{
    class EventManager final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(EventManager)
    public:
        class Notification final : public Scripting::Delegate<void()>
        {
            ORVAN_SCRIPTING_CLASS(Notification)
        };
        using Handler = Scripting::Ref<Notification>;

        // Display names: the line labels, and the test panel's in table order.
        static constexpr const char* kEventNames[16] = {
            "SceneStart",           "ButtonClick",          "LootAppend",          "LootConsume",
            "LevelStart",           "LevelWin",             "LevelLose",           "GameOver",
            "InAppShopButtonClick", "InAppItemButtonClick", "InAppPurchaseCompleted", "InAppPurchaseFailed",
            "InAppPurchaseCancelled", "InAppPurchaseRefunded", "InAppPurchaseRestored", "LogEvent"};
        static constexpr char kLogEventName[] = "LogEvent";
        static constexpr char kLogTimedEventName[] = "LogTimedEvent";
        static constexpr char kCustomEventName[] = "CustomEvent";
        // "<display name><separator><detail or event name>".
        static constexpr char kNamedLineSeparator[] = ": ";
        static constexpr char kDataSeparator[] = " with data ";
        static constexpr char kEndLinePrefix[] = "Timed event ended: ";
        static constexpr char kPauseLine[] = "Application paused";
        static constexpr char kResumeLine[] = "Application resumed";
        static constexpr char kMissingNameWarning[] = "LogEvent: the event has no name";
        static constexpr char kMissingTimedNameWarning[] = "LogTimedEvent: the event has no name";
        static constexpr char kMissingDataWarning[] = "LogEvent: the event has no data";
        static constexpr char kMissingTimedDataWarning[] = "LogTimedEvent: the event has no data";
        static constexpr char kMissingEndNameWarning[] = "EndTimedEvent: the event has no name";
        static constexpr char kMissingCustomDataWarning[] = "CustomEvent: the event has no data";
        static constexpr char kMissingCustomNameWarning[] = "CustomEvent: the event has no name";
        static constexpr char kReservedKeyLead[] = "The event data holds the reserved key '";
        static constexpr char kReservedKeyTrail[] = "'; use another key";
        static constexpr char kCustomReservedKeyLead[] = "CustomEvent: the data already holds '";
        static constexpr char kCustomReservedKeyTrail[] = "', which carries the event's name";
        static constexpr char16_t kFirstReservedKey[] = u"custom_event_name";
        static constexpr char16_t kSecondReservedKey[] = u"custom_event_data";

        // The deprecation notices the script interface carries.
        static constexpr char kLogEventNotice[] =
            "Метод устарел. Используйте метод Corvalin.EventManager.LogEvent (string logEventName)";
        static constexpr char kLogEventDataNotice[] =
            "Используйте метод Corvalin.EventManager.LogEvent (string logEventName, "
            "System.Collections.Generic.Dictionary<string, string> data)";
        static constexpr char kLogEventEventNotice[] = "Corvalin.EventManager.LogEventEvent";
        static constexpr char kNativeLogEventNotice[] =
            "NativeInfo.LogEvent (string logEventName, System.Collections.Generic.Dictionary<string, string> data)";

        // Game entries.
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

        // Free-form and timed entries.
        static void LogEvent(Scripting::StringRef logEventName);
        static void LogEvent(Scripting::StringRef logEventName, Scripting::Ref<TextDictionary> data);
        static void LogTimedEvent(Scripting::StringRef name);
        static void LogTimedEvent(Scripting::StringRef name, Scripting::Ref<TextDictionary> data);
        static void EndTimedEvent(Scripting::StringRef name);
        static void CustomEvent(Scripting::StringRef name);
        // Leaves the name in the caller's dictionary under the first reserved
        // key.
        static void CustomEvent(Scripting::StringRef name, Scripting::Ref<TextDictionary> data);

        // The component.
        void Construct();
        void Start();
        void OnAdClientReady();
        void Update();
        void OnApplicationPause(bool paused);
        // The test panel: a screen-filling grid of buttons that fire every
        // kind of event through the entries above, drawn while
        // panelVisible is on; the cell size follows the screen on every
        // drawing call. The random stream sends one test event after 0.3 s,
        // then every 0.1 s, until stopped. A name that is no display name
        // sends nothing.
        void OnGUI();
        void StartTestEvents();
        void StopTestEvents();
        void SendRandomTestEvent();
        static void SendTestEvent(Scripting::StringRef name);

        // The panel's labels and test values.
        static constexpr char kLogEventDataLabel[] = "Log event with data";
        static constexpr char kStartLabel[] = "Start random events";
        static constexpr char kStopLabel[] = "Stop random events";
        static constexpr char kTimedStartLabel[] = "Start timed event";
        static constexpr char kTimedEndLabel[] = "End timed event";
        static constexpr char kTestKey[] = "test_key";
        static constexpr char kTestValue[] = "test_value";
        static constexpr char kTimedTestName[] = "test_timed_event";
        static constexpr char kTestButtonName[] = "test_button";
        static constexpr char kTestLevelName[] = "test_level";
        static constexpr char kTestMode[] = "test_mode";
        static constexpr char kTestLootName[] = "test_loot";
        static constexpr char kTestTarget[] = "test_target";
        static constexpr char kTestItemName[] = "test_item";
        static constexpr char kTestItemId[] = "test_item_id";
        static constexpr char kTestSceneName[] = "test_scene";
        static constexpr char kTestEventName[] = "test_event";
        // The dispatcher's seventeenth name, whose case does nothing.
        static constexpr char kIdleName[] = "None";
        static constexpr std::int32_t kLootConsumeVolume = 666;
        static constexpr std::int32_t kLootAppendVolume = 777;
        static constexpr std::int32_t kTestSceneId = 404;

        // The live instance, or null when there is none (or it was destroyed).
        static Scripting::Ref<EventManager> LiveInstance();

        static void ResetStatics();

        Scripting::StringRef lastSceneName;
        float lastTimeScale;
        std::int32_t gridRows;
        std::int32_t gridColumns;
        Scripting::Bool loggingEnabled;
        Scripting::Bool panelVisible;
        std::int32_t cellWidth;
        std::int32_t cellHeight;
        Scripting::Bool testRunning;
        Scripting::ArrayRef<Scripting::StringRef> eventNames;
        Handler ButtonClickEvent;
        Handler SceneStartEvent;
        Handler LevelStartEvent;
        Handler LevelWinEvent;
        Handler LevelLoseEvent;
        Handler LootAppendEvent;
        Handler LootConsumeEvent;
        Handler GameOverEvent;
        Handler InAppShopButtonClickEvent;
        Handler InAppItemButtonClickEvent;
        Handler InAppPurchaseCompletedEvent;
        Handler InAppPurchaseFailedEvent;
        Handler InAppPurchaseCancelledEvent;
        Handler InAppPurchaseRefundedEvent;
        Handler InAppPurchaseRestoredEvent;
        Handler CustomEventEvent;
        Handler LogEventEvent;
        Handler LogTimedEventEvent;
        Handler EndTimedEventEvent;
        Handler SceneChangedEvent;
        Handler PausedEvent;
        Handler ResumedEvent;

        inline static Scripting::Ref<EventManager> Instance;
        inline static Scripting::Bool OverrideSettings;
        inline static Scripting::Bool LoggingOverride;
        inline static Scripting::Bool PanelOverride;
        inline static Handler StaticNoticeA;
        inline static Handler StaticNoticeB;
        // Name to case, made on the first SendTestEvent.
        inline static Scripting::Ref<System::Collections::Generic::Dictionary<Scripting::StringRef, std::int32_t>>
            testDispatch;
    };

    // Registers the analytics classes into the app's script assembly.
    void RegisterAnalyticsClasses(ScriptingImagePtr image);
    void ResetAnalyticsStatics();
}
