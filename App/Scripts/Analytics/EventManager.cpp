/*
 * Turns analytics calls from scripts into a log line, a notification to subscribers and a call to
 * the native bridge, in that order for the game entries. These entries are static and look up the
 * live component only to raise its notification, so logging and the bridge do not depend on it.
 * The component claims the shared Instance once the ad client is ready, and from then on its
 * subscribers hear the events. Its per-frame update feeds scene changes back through the
 * SceneStart entry and passes the logging switch to the bridge. Free-form entries validate their
 * name and data before they record anything.
 */
#include "App/Scripts/Analytics/EventManager.h"

#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAnalyticsLog.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"

#include <string>

namespace AppScripts::Corvalin
{
    namespace
    {
        using Scripting::Ref;
        using Scripting::StringRef;

        // A null string shows as empty text, so a log line can be built from missing arguments:
        // LevelStart with both null gives "LevelStart: , mode ".
        std::string Shown(const StringRef& text) { return text != nullptr ? Scripting::ToUTF8(text) : std::string(); }
        // Only null and zero length count as missing; a name made of spaces passes.
        bool IsNullOrEmpty(const StringRef& text) { return text == nullptr || text->GetLength() == 0; }
        // Makes a new managed string on each call. That works for dictionary lookups because
        // managed strings compare by content, not by reference.
        StringRef Key(const char16_t* key) { return Scripting::NewString(std::u16string_view(key)); }

        void Write(const std::string& line) { AdScripts::RBAnalyticsLog::Log(Scripting::NewString(line)); }
        void EventLine(const char* displayName, const std::string& detail)
        {
            Write(std::string(displayName) + EventManager::kNamedLineSeparator + detail);
        }

        // The notification of the live instance, when it has subscribers.
        void Raise(EventManager::Handler EventManager::*notification)
        {
            // Without a live component there is nobody to notify, and the caller still goes on to
            // the bridge.
            const Ref<EventManager> instance = EventManager::LiveInstance();
            if (instance == nullptr)
                return;
            // The member pointer lets one helper serve every notification passed to it. Delegates
            // take no arguments, so a subscriber learns that an event happened but not its name or
            // values.
            const EventManager::Handler handler = instance.Get()->*notification;
            if (handler != nullptr)
                handler->Invoke();
        }

        // Never returns, so callers can treat the code after the call as the case where the key is
        // free. The two text parts are passed in because CustomEvent words its message
        // differently.
        [[noreturn]] void ThrowReserved(const char* lead, const StringRef& key, const char* trail)
        {
            const std::string message = lead + Shown(key) + trail;
            ThrowScriptingException(NewScriptingException(System::Exception::s_ScriptingClass, message.c_str()));
        }

        // The data forms refuse both reserved keys, the first one first.
        void CheckReservedKeys(const Ref<TextDictionary>& data)
        {
            // With both keys present the error names custom_event_name, as the loop stops at the
            // first hit. The data must not be null here; both callers test that beforehand.
            for (const char16_t* reserved : {EventManager::kFirstReservedKey, EventManager::kSecondReservedKey})
            {
                const StringRef key = Key(reserved);
                if (data->ContainsKey(key))
                    ThrowReserved(EventManager::kReservedKeyLead, key, EventManager::kReservedKeyTrail);
            }
        }
    }

    // Game entries.

    void EventManager::ButtonClick(StringRef name)
    {
        // The pattern of all game entries: line first, then subscribers, then the bridge with the
        // unchanged arguments. Names are not checked here, so null or empty ones are passed on.
        EventLine("ButtonClick", Shown(name));
        Raise(&EventManager::ButtonClickEvent);
        NativeInfo::ButtonClick(name);
    }

    void EventManager::SceneStart(std::int32_t sceneId, StringRef name)
    {
        // SceneStart(3, "Menu") writes "SceneStart: Menu (3)".
        EventLine("SceneStart", Shown(name) + " (" + std::to_string(sceneId) + ")");
        Raise(&EventManager::SceneStartEvent);
        NativeInfo::SceneStart(sceneId, name);
    }

    void EventManager::LevelStart(StringRef name, StringRef mode)
    {
        EventLine("LevelStart", Shown(name) + ", mode " + Shown(mode));
        Raise(&EventManager::LevelStartEvent);
        NativeInfo::LevelStart(name, mode);
    }

    void EventManager::LevelWin(StringRef name, StringRef mode)
    {
        EventLine("LevelWin", Shown(name) + ", mode " + Shown(mode));
        Raise(&EventManager::LevelWinEvent);
        NativeInfo::LevelWin(name, mode);
    }

    void EventManager::LevelLose(StringRef name, StringRef mode)
    {
        EventLine("LevelLose", Shown(name) + ", mode " + Shown(mode));
        Raise(&EventManager::LevelLoseEvent);
        NativeInfo::LevelLose(name, mode);
    }

    void EventManager::LootAppend(StringRef name, std::int32_t volume)
    {
        // The sign is fixed text in front of the number: a volume of 5 shows as "+5", but a volume
        // of -5 as "+-5".
        EventLine("LootAppend", Shown(name) + " +" + std::to_string(volume));
        Raise(&EventManager::LootAppendEvent);
        NativeInfo::LootAppend(name, volume);
    }

    void EventManager::LootConsume(StringRef name, std::int32_t volume, StringRef target)
    {
        EventLine("LootConsume", Shown(name) + " -" + std::to_string(volume) + " for " + Shown(target));
        Raise(&EventManager::LootConsumeEvent);
        NativeInfo::LootConsume(name, volume, target);
    }

    void EventManager::GameOver(StringRef mode)
    {
        EventLine("GameOver", "mode " + Shown(mode));
        Raise(&EventManager::GameOverEvent);
        NativeInfo::GameOver(mode);
    }

    void EventManager::InAppShopButtonClick()
    {
        // With no detail the line still ends in the separator, as "InAppShopButtonClick: ".
        EventLine("InAppShopButtonClick", std::string());
        Raise(&EventManager::InAppShopButtonClickEvent);
        NativeInfo::InAppShopButtonClick();
    }

    void EventManager::InAppItemButtonClick(StringRef name, StringRef itemId)
    {
        EventLine("InAppItemButtonClick", Shown(name) + ", item " + Shown(itemId));
        Raise(&EventManager::InAppItemButtonClickEvent);
        NativeInfo::InAppItemButtonClick(name, itemId);
    }

    void EventManager::InAppPurchaseCompleted(StringRef itemId)
    {
        EventLine("InAppPurchaseCompleted", "item " + Shown(itemId));
        Raise(&EventManager::InAppPurchaseCompletedEvent);
        NativeInfo::InAppPurchaseCompleted(itemId);
    }

    void EventManager::InAppPurchaseFailed(StringRef itemId)
    {
        EventLine("InAppPurchaseFailed", "item " + Shown(itemId));
        Raise(&EventManager::InAppPurchaseFailedEvent);
        NativeInfo::InAppPurchaseFailed(itemId);
    }

    void EventManager::InAppPurchaseCancelled(StringRef itemId)
    {
        EventLine("InAppPurchaseCancelled", "item " + Shown(itemId));
        Raise(&EventManager::InAppPurchaseCancelledEvent);
        NativeInfo::InAppPurchaseCancelled(itemId);
    }

    void EventManager::InAppPurchaseRefunded(StringRef itemId)
    {
        EventLine("InAppPurchaseRefunded", "item " + Shown(itemId));
        Raise(&EventManager::InAppPurchaseRefundedEvent);
        NativeInfo::InAppPurchaseRefunded(itemId);
    }

    void EventManager::InAppPurchaseRestored(bool result)
    {
        // The managed language's text form of a boolean.
        EventLine("InAppPurchaseRestored", result ? "True" : "False");
        Raise(&EventManager::InAppPurchaseRestoredEvent);
        NativeInfo::InAppPurchaseRestored(result);
    }

    // Free-form and timed entries.

    void EventManager::LogEvent(StringRef logEventName)
    {
        // Returning here skips the notification and the bridge as well, so a nameless event leaves
        // only the warning.
        if (IsNullOrEmpty(logEventName))
        {
            Write(kMissingNameWarning);
            return;
        }
        Write(std::string(kLogEventName) + kNamedLineSeparator + Shown(logEventName));
        Raise(&EventManager::LogEventEvent);
        NativeInfo::LogEvent(logEventName);
    }

    void EventManager::LogEvent(StringRef logEventName, Ref<TextDictionary> data)
    {
        if (IsNullOrEmpty(logEventName))
        {
            Write(kMissingNameWarning);
            return;
        }
        if (data == nullptr)
        {
            Write(kMissingDataWarning);
            return;
        }
        // Runs before the line is written and before the bridge sees the data, so a refused
        // dictionary leaves no trace in the log.
        CheckReservedKeys(data);
        Write(std::string(kLogEventName) + kNamedLineSeparator + Shown(logEventName) + kDataSeparator +
              Shown(NativeInfo::DictionaryJson(data)));
        NativeInfo::LogEvent(logEventName, data);
    }

    void EventManager::LogTimedEvent(StringRef name)
    {
        if (IsNullOrEmpty(name))
        {
            Write(kMissingTimedNameWarning);
            return;
        }
        Write(std::string(kLogTimedEventName) + kNamedLineSeparator + Shown(name));
        Raise(&EventManager::LogTimedEventEvent);
        NativeInfo::LogTimedEvent(name);
    }

    void EventManager::LogTimedEvent(StringRef name, Ref<TextDictionary> data)
    {
        if (IsNullOrEmpty(name))
        {
            Write(kMissingTimedNameWarning);
            return;
        }
        // The name is tested first, so a call lacking both name and data gives the name warning
        // only.
        if (data == nullptr)
        {
            Write(kMissingTimedDataWarning);
            return;
        }
        CheckReservedKeys(data);
        Write(std::string(kLogTimedEventName) + kNamedLineSeparator + Shown(name) + kDataSeparator +
              Shown(NativeInfo::DictionaryJson(data)));
        NativeInfo::LogTimedEvent(name, data);
    }

    void EventManager::EndTimedEvent(StringRef name)
    {
        if (IsNullOrEmpty(name))
        {
            Write(kMissingEndNameWarning);
            return;
        }
        // Uses a prefix of its own instead of the display name, so ending "race" reads "Timed
        // event ended: race".
        Write(kEndLinePrefix + Shown(name));
        Raise(&EventManager::EndTimedEventEvent);
        // The native side adds a full stop of its own to every free-form
        // name, so the end is stored under the name with two.
        NativeInfo::EndTimedEvent(Scripting::NewString(Shown(name) + "."));
    }

    // Passes a fresh dictionary, so the data test cannot fail here and the name ends up as its
    // only entry.
    void EventManager::CustomEvent(StringRef name) { CustomEvent(name, Scripting::NewDictionary<StringRef, StringRef>()); }

    void EventManager::CustomEvent(StringRef name, Ref<TextDictionary> data)
    {
        // Data is tested before the name, the reverse of LogEvent, which decides the warning when
        // both are missing.
        if (data == nullptr)
        {
            Write(kMissingCustomDataWarning);
            return;
        }
        if (IsNullOrEmpty(name))
        {
            Write(kMissingCustomNameWarning);
            return;
        }
        const StringRef key = Key(kFirstReservedKey);
        // Tested before Add, because Add would raise its own error on a duplicate key. As the key
        // stays in the caller's dictionary, passing the same dictionary a second time ends here
        // with the exception.
        if (data->ContainsKey(key))
            ThrowReserved(kCustomReservedKeyLead, key, kCustomReservedKeyTrail);
        data->Add(key, name);
        // Built after Add, so the JSON already contains the event's name; the log line and the
        // bridge get this one text.
        const StringRef json = NativeInfo::DictionaryJson(data);
        EventLine(kCustomEventName, Shown(json));
        Raise(&EventManager::CustomEventEvent);
        NativeInfo::CustomEvent(json);
    }

    // The component.

    void EventManager::Construct()
    {
        // An empty name differs from that of any named scene, so the first Update reports the
        // current scene as a start.
        lastSceneName = Scripting::NewString(std::string_view());
        // Starting at 1 keeps the first running frame from looking like a resume.
        lastTimeScale = 1.0f;
        gridRows = 7;
        gridColumns = 4;
        loggingEnabled = false;
        panelVisible = false;
        cellWidth = 1;
        cellHeight = 1;
        testRunning = false;
        eventNames = Scripting::ArrayRef<StringRef>::New(16);
        // The count must match kEventNames, which has 16 entries; the managed array gives the
        // names as script strings.
        for (std::int32_t i = 0; i < 16; ++i)
            eventNames[i] = Scripting::NewString(kEventNames[i]);
    }

    Ref<EventManager> EventManager::LiveInstance()
    {
        // A destroyed engine object can still be referenced, and the engine's conversion to bool
        // then gives false. Comparing Instance with null would miss that case.
        return OrvanEngine::Object::op_Implicit(Ref<OrvanEngine::Object>(Instance.Get())) ? Instance : nullptr;
    }

    void EventManager::Start()
    {
        using AdScripts::RBAdConfigLoader;
        // Creates the ad configuration loader only when no live one exists, so several event
        // managers can share a host.
        if (!OrvanEngine::Object::op_Implicit(Ref<OrvanEngine::Object>(RBAdConfigLoader::host.Get())))
        {
            const Ref<OrvanEngine::GameObject> client =
                OrvanEngine::GameObject::New(Scripting::NewString(RBAdConfigLoader::kObjectName));
            client->AddComponent<RBAdConfigLoader>();
        }
        // The component does not become the instance here but in the callback. Until then entries
        // still log and reach the bridge, but no notification is raised on it.
        RBAdConfigLoader::WhenReady(
            Scripting::NewDelegate<RBAdConfigLoader::ReadyHandler, &EventManager::OnAdClientReady>(Ref<EventManager>(this)));
    }

    void EventManager::OnAdClientReady()
    {
        // A second component removes its whole game object and returns before ApplicationStarted,
        // so a duplicate does not report another start. If the earlier instance has been
        // destroyed, this test fails and the new component takes over.
        if (LiveInstance() != nullptr)
        {
            OrvanEngine::Object::Destroy(get_gameObject());
            return;
        }
        // Set before ApplicationStarted, so the instance is already in place when the bridge is
        // told.
        Instance = Ref<EventManager>(this);
        OrvanEngine::Object::DontDestroyOnLoad(get_gameObject());
        NativeInfo::ApplicationStarted();
        if (OverrideSettings)
        {
            panelVisible = PanelOverride;
            loggingEnabled = LoggingOverride;
        }
        NativeInfo::LoggingEnabled = loggingEnabled;
    }

    void EventManager::Update()
    {
        // The override overwrites the component's own switches. Turning it off later does not
        // bring the old values back; the last override values stay until something changes them.
        if (OverrideSettings)
        {
            panelVisible = PanelOverride;
            loggingEnabled = LoggingOverride;
        }
        // Runs for each component, also before it has become the instance, so with several of them
        // the last one updated in a frame decides.
        NativeInfo::LoggingEnabled = loggingEnabled;

        const OrvanEngine::SceneManagement::Scene scene = OrvanEngine::SceneManagement::SceneManager::GetActiveScene();
        const StringRef sceneName = scene.get_name();
        // Scenes are told apart by name only: reloading the same scene, or going to another of the
        // same name, is not reported.
        if (!System::String::Equals(sceneName.Get(), lastSceneName.Get()))
        {
            // Stored before the events go out, so the change is reported once and not again on the
            // next frame.
            lastSceneName = sceneName;
            SceneStart(scene.get_buildIndex(), sceneName);
            // Raised on this component, whereas SceneStart raises its notification on the live
            // instance; the two can differ before the ad client is ready.
            if (SceneChangedEvent != nullptr)
                SceneChangedEvent->Invoke();
        }

        const float timeScale = OrvanEngine::Time::get_timeScale();
        // PausedEvent is raised on every frame at scale zero, ResumedEvent only on the first frame
        // after. For scales 1, 0, 0, 1 that makes two paused calls and one resumed call.
        if (timeScale == 0.0f)
        {
            if (PausedEvent != nullptr)
                PausedEvent->Invoke();
            lastTimeScale = timeScale;
        }
        else
        {
            // The old value is kept aside because lastTimeScale is overwritten before subscribers
            // run.
            const float previous = lastTimeScale;
            lastTimeScale = timeScale;
            if (previous == 0.0f && ResumedEvent != nullptr)
                ResumedEvent->Invoke();
        }
    }

    void EventManager::OnApplicationPause(bool paused)
    {
        // The app going to the background or coming back, which is separate from the time scale:
        // neither PausedEvent nor ResumedEvent is raised here.
        if (paused)
        {
            Write(kPauseLine);
            NativeInfo::ApplicationPaused();
        }
        else
        {
            Write(kResumeLine);
            NativeInfo::ApplicationResumed();
        }
    }

    void EventManager::ResetStatics()
    {
        // Drops the reference without destroying the component. Notifications stay silent until a
        // component passes OnAdClientReady again.
        Instance = nullptr;
        OverrideSettings = false;
        LoggingOverride = false;
        PanelOverride = false;
        StaticNoticeA = nullptr;
        StaticNoticeB = nullptr;
        // Cleared so that the next SendTestEvent builds the table anew.
        testDispatch = nullptr;
    }
}
