/*
 * Describes the analytics classes to the managed runtime, so that scripts can reach their fields
 * and methods by name. RegisterAnalyticsClasses drives the work: it registers the string
 * dictionary, then the bridge, the event manager with its nested delegate, and the legacy manager.
 * Two templates hold the entry lists that more than one class shares, so an edit there changes the
 * script interface of each class that uses them. Each builder collects its members first and ends
 * with Register. ResetAnalyticsStatics stands apart from registration and clears static state
 * only.
 */
#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/Analytics/LegacyEventManager.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace AppScripts::Corvalin
{
    namespace
    {
        using Scripting::Ref;
        using Scripting::StringRef;
        // Flags for overloads that are registered by hand; the macros take no flags argument, so
        // entries that go through them do not use this set.
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        // A constructor runs on an instance, so there is no static bit; the special-name bit goes
        // with the reserved name ".ctor".
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        // For state that matters only while the app runs: private towards scripts and kept out of
        // serialization, although the C++ members are public.
        constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
        constexpr std::uint32_t kClassWide = kFieldAttributePublic | kFieldAttributeStatic;

        // The fifteen game entries the bridge and the event manager share.
        template <class B>
        void RegisterGameEntries(B& b)
        {
            // The legacy manager takes this list too, so an entry added here needs a static method
            // of the same name in NativeInfo, EventManager and LegacyEventManager, or the template
            // does not compile for the class that lacks it.
            ORVAN_SCRIPTING_STATIC_METHOD(b, ButtonClick);
            ORVAN_SCRIPTING_STATIC_METHOD(b, SceneStart);
            ORVAN_SCRIPTING_STATIC_METHOD(b, LevelStart);
            ORVAN_SCRIPTING_STATIC_METHOD(b, LevelWin);
            ORVAN_SCRIPTING_STATIC_METHOD(b, LevelLose);
            ORVAN_SCRIPTING_STATIC_METHOD(b, LootAppend);
            ORVAN_SCRIPTING_STATIC_METHOD(b, LootConsume);
            ORVAN_SCRIPTING_STATIC_METHOD(b, GameOver);
            ORVAN_SCRIPTING_STATIC_METHOD(b, InAppShopButtonClick);
            ORVAN_SCRIPTING_STATIC_METHOD(b, InAppItemButtonClick);
            ORVAN_SCRIPTING_STATIC_METHOD(b, InAppPurchaseCompleted);
            ORVAN_SCRIPTING_STATIC_METHOD(b, InAppPurchaseFailed);
            ORVAN_SCRIPTING_STATIC_METHOD(b, InAppPurchaseCancelled);
            ORVAN_SCRIPTING_STATIC_METHOD(b, InAppPurchaseRefunded);
            ORVAN_SCRIPTING_STATIC_METHOD(b, InAppPurchaseRestored);
        }

        // Both forms of LogEvent and LogTimedEvent, and EndTimedEvent.
        template <class B>
        void RegisterFreeFormEntries(B& b)
        {
            using C = typename B::Class;
            // Both overloads share one script name and differ only in their parameters, so the
            // cast picks the C++ function by its exact signature. Changing a parameter type in the
            // class means changing the cast here as well.
            b.template Method<static_cast<void (*)(StringRef)>(&C::LogEvent)>("LogEvent", kStatic);
            b.template Method<static_cast<void (*)(StringRef, Ref<TextDictionary>)>(&C::LogEvent)>("LogEvent", kStatic);
            b.template Method<static_cast<void (*)(StringRef)>(&C::LogTimedEvent)>("LogTimedEvent", kStatic);
            b.template Method<static_cast<void (*)(StringRef, Ref<TextDictionary>)>(&C::LogTimedEvent)>("LogTimedEvent",
                                                                                                       kStatic);
            // This entry has a single form, so the macro can take its address without a cast.
            ORVAN_SCRIPTING_STATIC_METHOD(b, EndTimedEvent);
        }

        void RegisterBridge(ScriptingImagePtr image)
        {
            using C = NativeInfo;
            // The empty namespace puts the bridge in the scripts' global namespace, with the plain
            // managed object as its base: it is no component.
            Scripting::ClassBuilder<C> b(image, "", "NativeInfo", GetScriptingCorlibClasses().m_Object);
            b.StaticField("logger", &C::logger, kFieldAttributePrivate);
            ORVAN_SCRIPTING_STATIC_FIELD(b, LoggingEnabled);
            RegisterGameEntries(b);
            // The older custom event: a free-form event with data is logged
            // through LogEvent now.
            ORVAN_SCRIPTING_STATIC_METHOD(b, CustomEvent)
                .Attribute<System::ObsoleteAttribute>(EventManager::kNativeLogEventNotice);
            // The bridge and the event manager both need the two overloads of LogEvent and
            // LogTimedEvent for this call to compile; the legacy manager does not make it.
            RegisterFreeFormEntries(b);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ApplicationStarted);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ApplicationPaused);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ApplicationResumed);
            b.Register();
        }

        void RegisterEventManager(ScriptingImagePtr image)
        {
            using C = EventManager;
            // Deriving from the engine's MonoBehaviour is what lets this class be attached to a
            // game object. The namespace given here is the script one, "Corvalin", not the C++
            // AppScripts::Corvalin.
            Scripting::ClassBuilder<C> b(image, "Corvalin", "EventManager", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            b.Field("lastSceneName", &C::lastSceneName, kRunTime);
            b.Field("lastTimeScale", &C::lastTimeScale, kRunTime);
            // The two grid sizes and the two switches are registered without kRunTime, unlike the
            // private working state around them.
            ORVAN_SCRIPTING_FIELD(b, gridRows);
            ORVAN_SCRIPTING_FIELD(b, gridColumns);
            ORVAN_SCRIPTING_FIELD(b, loggingEnabled);
            ORVAN_SCRIPTING_FIELD(b, panelVisible);
            b.Field("cellWidth", &C::cellWidth, kRunTime);
            b.Field("cellHeight", &C::cellHeight, kRunTime);
            b.Field("testRunning", &C::testRunning, kRunTime);
            b.Field("eventNames", &C::eventNames, kRunTime);
            // One delegate field for each notification. Raise in EventManager.cpp reads the same
            // members through a member pointer, so a new notification needs the member, its
            // registration here and the code that raises it.
            b.Field("ButtonClickEvent", &C::ButtonClickEvent, kRunTime);
            b.Field("SceneStartEvent", &C::SceneStartEvent, kRunTime);
            b.Field("LevelStartEvent", &C::LevelStartEvent, kRunTime);
            b.Field("LevelWinEvent", &C::LevelWinEvent, kRunTime);
            b.Field("LevelLoseEvent", &C::LevelLoseEvent, kRunTime);
            b.Field("LootAppendEvent", &C::LootAppendEvent, kRunTime);
            b.Field("LootConsumeEvent", &C::LootConsumeEvent, kRunTime);
            b.Field("GameOverEvent", &C::GameOverEvent, kRunTime);
            b.Field("InAppShopButtonClickEvent", &C::InAppShopButtonClickEvent, kRunTime);
            b.Field("InAppItemButtonClickEvent", &C::InAppItemButtonClickEvent, kRunTime);
            b.Field("InAppPurchaseCompletedEvent", &C::InAppPurchaseCompletedEvent, kRunTime);
            b.Field("InAppPurchaseFailedEvent", &C::InAppPurchaseFailedEvent, kRunTime);
            b.Field("InAppPurchaseCancelledEvent", &C::InAppPurchaseCancelledEvent, kRunTime);
            b.Field("InAppPurchaseRefundedEvent", &C::InAppPurchaseRefundedEvent, kRunTime);
            b.Field("InAppPurchaseRestoredEvent", &C::InAppPurchaseRestoredEvent, kRunTime);
            // Free-form events with their subscribers go through LogEvent.
            b.Field("CustomEventEvent", &C::CustomEventEvent, kRunTime)
                .Attribute<System::ObsoleteAttribute>(EventManager::kLogEventEventNotice);
            b.Field("LogEventEvent", &C::LogEventEvent, kRunTime);
            b.Field("LogTimedEventEvent", &C::LogTimedEventEvent, kRunTime);
            b.Field("EndTimedEventEvent", &C::EndTimedEventEvent, kRunTime);
            b.Field("SceneChangedEvent", &C::SceneChangedEvent, kRunTime);
            b.Field("PausedEvent", &C::PausedEvent, kRunTime);
            b.Field("ResumedEvent", &C::ResumedEvent, kRunTime);
            // Shared by all components of the class. EventManager::ResetStatics clears these same
            // seven fields, so a static added here belongs there too.
            b.StaticField("Instance", &C::Instance, kClassWide);
            b.StaticField("OverrideSettings", &C::OverrideSettings, kClassWide);
            b.StaticField("LoggingOverride", &C::LoggingOverride, kClassWide);
            b.StaticField("PanelOverride", &C::PanelOverride, kClassWide);
            b.StaticField("StaticNoticeA", &C::StaticNoticeA, kClassWide);
            b.StaticField("StaticNoticeB", &C::StaticNoticeB, kClassWide);
            b.StaticField("testDispatch", &C::testDispatch, kClassWide);
            // Construct fills in the defaults, such as a last time scale of 1 and the table of
            // event names, so it has to be reachable as the managed constructor.
            b.Method<&C::Construct>(".ctor", kConstructor);
            // Start, Update, OnApplicationPause and OnGUI are names the engine looks up on a
            // component, so renaming one would stop its calls without a compile error in the
            // engine.
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, OnAdClientReady);
            ORVAN_SCRIPTING_METHOD(b, Update);
            ORVAN_SCRIPTING_METHOD(b, OnApplicationPause);
            ORVAN_SCRIPTING_METHOD(b, OnGUI);
            ORVAN_SCRIPTING_METHOD(b, StartTestEvents);
            ORVAN_SCRIPTING_METHOD(b, StopTestEvents);
            ORVAN_SCRIPTING_METHOD(b, SendRandomTestEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(b, SendTestEvent);
            RegisterGameEntries(b);
            RegisterFreeFormEntries(b);
            // The older custom event: LogEvent, with or without data.
            b.Method<static_cast<void (*)(StringRef)>(&C::CustomEvent)>("CustomEvent", kStatic)
                .Attribute<System::ObsoleteAttribute>(EventManager::kLogEventNotice);
            // The attribute is chained to the method just added, so each overload carries its own
            // notice: this one points to the form of LogEvent that takes data.
            b.Method<static_cast<void (*)(StringRef, Ref<TextDictionary>)>(&C::CustomEvent)>("CustomEvent", kStatic)
                .Attribute<System::ObsoleteAttribute>(EventManager::kLogEventDataNotice);
            // The class handle is kept because Notification is nested in EventManager and must
            // name it as its declaring type; the outer class is therefore registered first.
            const ScriptingClassPtr manager = b.Register();
            Scripting::ClassBuilder<C::Notification>(image, "Corvalin", "Notification",
                                                     System::MulticastDelegate::s_ScriptingClass)
                .DeclaringType(manager)
                .Register();
        }

        void RegisterLegacy(ScriptingImagePtr image)
        {
            using C = LegacyEventManager;
            // Also a component, but in the global namespace and with no fields registered. Its
            // CustomEvent goes through the plain macro and carries no obsolete notice.
            Scripting::ClassBuilder<C> b(image, "", "LegacyEventManager", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            RegisterGameEntries(b);
            ORVAN_SCRIPTING_STATIC_METHOD(b, CustomEvent);
            b.Register();
        }
    }

    void RegisterAnalyticsClasses(ScriptingImagePtr image)
    {
        // The free-form entries take a dictionary from string to string as a parameter, so that
        // class is registered ahead of the classes whose methods mention it.
        Scripting::RegisterDictionaryClass<StringRef, StringRef>();
        RegisterBridge(image);
        RegisterEventManager(image);
        RegisterLegacy(image);
    }

    // Leaves the registered classes in place and clears only the static fields of the event
    // manager and the bridge.
    void ResetAnalyticsStatics()
    {
        EventManager::ResetStatics();
        NativeInfo::ResetStatics();
    }
}
