#pragma once
// AppBootstrap ("Assembly-CSharp.dll"): the app's first script object. The
// one persistent instance reads the app's settings file from the
// streaming-assets folder, hands its switches to the ad client, the
// analytics component, the log console and the quality choice, makes the
// ad client's service objects that the shipped resources name, and raises
// a ready event once per process that other scripts wait for. A bootstrap
// of a later scene destroys itself on wake-up, untouched.
//
// A missing settings file, or one that is not a JSON object, keeps the
// defaults with one log line; a missing key or a value of another type
// ends the reading of the three switches, and the list of names is still
// read. Main thread only.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace AdScripts
{
    class RBScriptLogger;
}

namespace AppScripts
{
    class AppBootstrap final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(AppBootstrap)
    public:
        class ReadyHandler final : public Scripting::Delegate<void()>
        {
            ORVAN_SCRIPTING_CLASS(ReadyHandler)
        };
        using Handler = Scripting::Ref<ReadyHandler>;

        // The settings file and its four keys: two switches of the ad
        // manager, the log console's switch, and the names of what to debug.
        static constexpr char kSettingsFileName[] = "AppSettings.json";
        static constexpr char16_t kEngineEventsKey[] = u"disableEngineEvents";
        static constexpr char16_t kCrossPromoKey[] = u"applyCrossPromoOnce";
        static constexpr char16_t kConsoleKey[] = u"logConsole";
        static constexpr char16_t kDebugKey[] = u"debug";
        // The debug names: the ad adapter's debug mode, the analytics log.
        static constexpr char16_t kAdapterName[] = u"adapter";
        static constexpr char16_t kAnalyticsName[] = u"analytics";
        // The services the resources may name, and the folder that names
        // them with text assets.
        static constexpr char kServiceFolder[] = "Services";
        static constexpr const char16_t* kServiceNames[4] = {u"AdManager", u"LogConsole", u"Analytics", u"FileStore"};
        static constexpr const char* kServiceObjects[4] = {"RBAdManager", "RBDebugConsole", "Corvalin", "RBFileStore"};
        static constexpr char kClientObjectName[] = "RBAdConfigLoader";
        static constexpr char16_t kLoggerPrefix[] = u"[AppBootstrap] ";
        static constexpr char16_t kStartLogLabel[] = u"Start-up: ";
        static constexpr char16_t kAwakeStep[] = u"awake; ";
        static constexpr char16_t kClientReadyStep[] = u"ad client ready; ";
        static constexpr const char16_t* kServiceSteps[4] = {u"ad manager; ", u"log console; ", u"analytics; ",
                                                             u"file store; "};
        static constexpr char16_t kMissingSettings[] = u"No settings file, the defaults stay: ";
        static constexpr char16_t kDamagedSettings[] = u"The settings file is damaged, the defaults stay: ";
        static constexpr char16_t kNoDebugNames[] = u"The settings file names nothing to debug";
        static constexpr char16_t kNoticeALine[] = u"Notice A";
        static constexpr char16_t kNoticeBLine[] = u"Notice B";

        void Construct();
        // Engine messages.
        void Awake();
        void Start();

        static void WhenReady(Handler handler);
        static void add_OnReady(Handler handler) { OnReady = Scripting::Combine(OnReady, handler); }
        static void remove_OnReady(Handler handler) { OnReady = Scripting::Remove(OnReady, handler); }

        void ReadSettingsFile();
        // The four blocks: the analytics component's two overrides, the ad
        // manager's five, the log console's configuration, and the quality
        // choice's texture switch.
        void ApplySettings();
        void SetSwitchB() { switchB = true; }
        void ClearSwitchB() { switchB = false; }
        void SaveSwitchC();
        void SaveSwitchD();
        static void SubscribeClientEvents(Scripting::Ref<AppBootstrap> target);
        static void ForwardClientEvent();

        // The handlers of the ad client's two class-wide events.
        void OnClientReady();
        void OnNoticeA();
        void OnNoticeB();

        static Scripting::StringRef SettingsPath();
        static void ResetStatics();

        Scripting::StringRef startLog;
        Scripting::Bool switchA;
        Scripting::Bool switchB;
        Scripting::Bool switchC;
        Scripting::Bool switchD;
        Scripting::Bool switchE;
        Scripting::Bool switchF;
        Scripting::Bool switchG;
        Scripting::Bool switchH;
        std::int32_t count;
        float seconds;
        Scripting::Bool switchI;
        Scripting::Ref<System::Collections::Generic::List<Scripting::StringRef>> resourceNames;
        Scripting::Bool spawnD;
        Scripting::Bool spawnA;
        Scripting::Bool spawnB;
        Scripting::Bool spawnC;
        Scripting::Ref<AdScripts::RBScriptLogger> logger;
        Scripting::Ref<OrvanEngine::GameObject> firstService;

        inline static Scripting::Ref<AppBootstrap> instance;
        inline static Scripting::Bool started;
        inline static Scripting::Bool readyRaised;
        inline static Handler OnReady;
        inline static Scripting::Ref<System::Collections::Generic::Dictionary<Scripting::StringRef, std::int32_t>> serviceIndex;

    private:
        void SaveSwitch(const char16_t* key, bool value);
        void MakeService(std::int32_t index);
    };

    void RegisterStartupClasses(ScriptingImagePtr image);
    void ResetStartupStatics();
}
