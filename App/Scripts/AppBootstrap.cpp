/*
 * Runs start-up in two steps on one persistent instance: waking reads the settings into the
 * instance's switches and copies them to the static settings of the other scripts, and starting
 * creates the services and then raises the ready event. The order matters, because the settings
 * are handed over before any service made here exists. Progress is collected as text in startLog
 * and written as one line at start. The save methods go the other way, from a switch back into the
 * file, and leave the running settings alone.
 */
#include "App/Scripts/AppBootstrap.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBDebugConsole.h"
#include "App/Scripts/Ads/RBFileStore.h"
#include "App/Scripts/Ads/RBJson.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/QualitySetup.h"
#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Platform/ManagedRuntime/ManagedNullable.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

namespace AppScripts
{
    using AdScripts::JsonObject;
    using AdScripts::RBJson;
    using AdScripts::Text;
    using AdScripts::Units;
    using OrvanEngine::Object;
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        // Tests whether the engine object is alive, not just whether the reference is set. A
        // destroyed object still has a non-null reference but counts as absent, so a new bootstrap
        // can take the place of a destroyed one.
        bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

        // The settings file as a JSON object, or null with the reason in
        // why (the file missing or unreadable, or no object in it).
        Ref<JsonObject> ReadSettings(std::u16string& why)
        {
            // A null result always comes with a filled why, so callers only have to log it. A
            // failed read is turned into the missing-file message, and text that parses to
            // something other than an object, such as a list, into the damaged-file message.
            const StringRef path = AppBootstrap::SettingsPath();
            StringRef text;
            try
            {
                text = System::IO::File::ReadAllText(path);
            }
            catch (const ThrownScriptingException&)
            {
                why = AppBootstrap::kMissingSettings + Units(path);
                return nullptr;
            }
            const Ref<JsonObject> root = RBJson::AsObject(RBJson::Deserialize(text));
            if (root == nullptr)
                why = AppBootstrap::kDamagedSettings + Units(path);
            return root;
        }

        // Raises a scripting exception if the member is missing or is not a boolean; there is no
        // default value. The caller has to catch it.
        bool BoolMember(const Ref<JsonObject>& root, const char16_t* key)
        {
            return Scripting::Unbox<Scripting::Bool>(root->get_Item(Text(key)));
        }
    }

    void AppBootstrap::Construct()
    {
        startLog = Text(u"");
        switchC = true;
        count = 96;
        seconds = 5.0f;
        resourceNames = Scripting::NewList<StringRef>();
        spawnD = true;
        spawnA = true;
        spawnB = true;
        spawnC = true;
        logger = AdScripts::RBScriptLogger::Create(Text(kLoggerPrefix));
    }

    StringRef AppBootstrap::SettingsPath()
    {
        return AdScripts::RBAdConfigLoader::StreamingAssetPath(kSettingsFileName);
    }

    // ---- Wake-up and start ----

    void AppBootstrap::Awake()
    {
        // Only a living earlier instance makes this one step aside. Returning before the file is
        // read keeps the switches and statics set by the first instance as they are.
        if (Exists(Ref<Object>(instance.Get())))
        {
            Object::Destroy(get_gameObject());
            return;
        }
        // From here on the object survives scene loads, which is what lets the check above find it
        // in later scenes.
        instance = this;
        Object::DontDestroyOnLoad(get_gameObject());
        ReadSettingsFile();
        if (!Exists(Ref<Object>(AdScripts::RBAdConfigLoader::host.Get())))
            OrvanEngine::GameObject::New(Scripting::NewString(kClientObjectName))->AddComponent<AdScripts::RBAdConfigLoader>();
        AdScripts::RBAdConfigLoader::WhenReady(
            Scripting::NewDelegate<AdScripts::RBAdConfigLoader::ReadyHandler, &AppBootstrap::OnClientReady>(
                Ref<AppBootstrap>(this)));
        startLog = Text(Units(startLog) + kAwakeStep);
        // The four start switches: each block is read from now on.
        Corvalin::EventManager::OverrideSettings = true;
        AdScripts::RBAdManager::useOverrides = true;
        AdScripts::RBDebugConsole::configured = true;
        QualitySetup::keepTextureLimitGiven = true;
        SubscribeClientEvents(Ref<AppBootstrap>(this));
        ApplySettings();
    }

    void AppBootstrap::ReadSettingsFile()
    {
        std::u16string why;
        const Ref<JsonObject> root = ReadSettings(why);
        if (root == nullptr)
        {
            logger->Log(Text(why));
            return;
        }
        try
        {
            // The file states the negative and the field the positive: "disableEngineEvents": true
            // gives switchC false. The three reads run in order and the first failure ends them.
            // If the second key is missing, switchC already has its new value, while switchD and
            // the console switches keep theirs.
            switchC = !BoolMember(root, kEngineEventsKey);
            switchD = BoolMember(root, kCrossPromoKey);
            if (BoolMember(root, kConsoleKey))
            {
                // The console key only turns things on. A false value leaves spawnB and switchH as
                // they were, and as spawnB starts out true, the console's service can still be
                // made with its configuration switched off.
                spawnB = true;
                switchH = true;
            }
        }
        catch (const ThrownScriptingException&)
        {
            logger->Log(Text(std::u16string(kDamagedSettings) + kConsoleKey));
        }
        // A missing or other value names nothing, rather than stopping the
        // wake-up.
        Ref<System::Object> names;
        const Ref<JsonObject> debug =
            root->TryGetValue(Text(kDebugKey), names) ? RBJson::AsObject(names) : Ref<JsonObject>();
        if (debug == nullptr)
        {
            logger->Log(Text(kNoDebugNames));
            return;
        }
        // Only the names count, not their values: {"adapter": false} still turns switchF on.
        // Unknown names are ignored.
        debug->ForEach([this](const StringRef& key, const Ref<System::Object>&) {
            if (Units(key) == kAdapterName)
                switchF = true;
            else if (Units(key) == kAnalyticsName)
                switchA = true;
        });
    }

    void AppBootstrap::ApplySettings()
    {
        // Copies the current values once, so a switch changed afterwards, for instance through
        // SetSwitchB, reaches the other scripts only when this runs again. The field names do not
        // tell the use: count becomes the console's toggle key and seconds its shake threshold.
        Corvalin::EventManager::LoggingOverride = switchA;
        Corvalin::EventManager::PanelOverride = switchB;
        AdScripts::RBAdManager::SetOverrides(switchF, switchG, switchC, switchD, switchE);
        AdScripts::RBDebugConsole::configEnabled = switchH;
        AdScripts::RBDebugConsole::configToggleKey = count;
        AdScripts::RBDebugConsole::configShakeThreshold = seconds;
        QualitySetup::handedKeepTextureLimit = switchI;
    }

    void AppBootstrap::Start()
    {
        // An exception in this block ends the making of services but is logged here, so the
        // start-up line and the ready event below still follow.
        try
        {
            const auto assets = OrvanEngine::Resources::LoadAll(Scripting::NewString(kServiceFolder),
                                                                OrvanEngine::TypeOf<OrvanEngine::TextAsset>());
            for (std::int32_t i = 0; i < assets.Length(); ++i)
                resourceNames->Add(assets[i]->get_name());
            if (serviceIndex == nullptr)
            {
                serviceIndex = Scripting::NewDictionary<StringRef, std::int32_t>();
                for (std::int32_t i = 0; i < 4; ++i)
                    serviceIndex->Add(Text(kServiceNames[i]), i);
            }
            // Listed in the order of kServiceNames, not in the order the fields are declared,
            // because the index found by name picks from both.
            const bool spawn[4] = {spawnA, spawnB, spawnC, spawnD};
            for (std::int32_t i = 0; i < resourceNames->Count(); ++i)
            {
                std::int32_t index = -1;
                // The lookup comes first, so an unknown asset name never uses the -1 as an array
                // index. An asset called "Analytics" gives index 2 and is made only if spawnC is
                // set.
                if (serviceIndex->TryGetValue((*resourceNames)[i], index) && spawn[index])
                    MakeService(index);
            }
        }
        catch (const ThrownScriptingException& thrown)
        {
            if (logger != nullptr)
                logger->LogException(Ref<System::Exception>(static_cast<System::Exception*>(thrown.GetException())));
        }
        if (logger != nullptr)
            logger->Log(Text(kStartLogLabel + Units(startLog)));
        if (!started)
        {
            // Set before the handlers run, so a start reached from within one of them does not
            // raise the event a second time.
            started = true;
            if (OnReady != nullptr)
                OnReady->Invoke();
            readyRaised = true;
        }
    }

    // The object made is the service: each is a single instance, so a
    // clone of it would only destroy itself.
    void AppBootstrap::MakeService(std::int32_t index)
    {
        // One index picks the object's name, its components and its log step, so the arrays in the
        // header and this switch must keep the same order. The last service falls under default.
        const Ref<OrvanEngine::GameObject> go = OrvanEngine::GameObject::New(Scripting::NewString(kServiceObjects[index]));
        switch (index)
        {
        case 0:
            go->AddComponent<AdScripts::RBAdManager>();
            firstService = go;
            break;
        case 1:
            // The console shows its icon on the object's renderer.
            go->AddComponent<OrvanEngine::MeshRenderer>();
            go->AddComponent<AdScripts::RBDebugConsole>();
            break;
        case 2:
            go->AddComponent<Corvalin::EventManager>();
            break;
        default:
            go->AddComponent<AdScripts::RBFileStore>();
            break;
        }
        startLog = Text(Units(startLog) + kServiceSteps[index]);
    }

    void AppBootstrap::WhenReady(Handler handler)
    {
        // A handler that comes after the event has been raised runs at once, inside this call; an
        // earlier one is queued. Callers must be ready for both.
        if (readyRaised)
        {
            handler->Invoke();
            return;
        }
        add_OnReady(handler);
    }

    // ---- Writing the settings file ----

    void AppBootstrap::SaveSwitch(const char16_t* key, bool value)
    {
        std::u16string why;
        const Ref<JsonObject> root = ReadSettings(why);
        if (root == nullptr)
        {
            logger->Log(Text(why));
            return;
        }
        // The file is read afresh and only this key is replaced, so the other members survive the
        // rewrite. Removing first makes the add work whether or not the key was there. Without a
        // readable file nothing is written, and no new file is made.
        root->Remove(Text(key));
        root->Add(Text(key), RBJson::BoxBool(value));
        System::IO::File::WriteAllText(SettingsPath(), RBJson::PrettyPrint(RBJson::Serialize(root)));
    }

    void AppBootstrap::SaveSwitchC()
    {
        // Undoes the inversion made on reading: switchC true is saved as "disableEngineEvents":
        // false, which reads back as true.
        SaveSwitch(kEngineEventsKey, !switchC);
    }

    void AppBootstrap::SaveSwitchD()
    {
        SaveSwitch(kCrossPromoKey, !switchD);
    }

    // ---- The ad client's events ----

    void AppBootstrap::SubscribeClientEvents(Ref<AppBootstrap> target)
    {
        using Corvalin::EventManager;
        // Combine adds to the handlers already present, so subscribing the same target twice would
        // write each notice twice. The delegate also holds a reference to its target.
        EventManager::StaticNoticeA = Scripting::Combine(
            EventManager::StaticNoticeA, Scripting::NewDelegate<EventManager::Notification, &AppBootstrap::OnNoticeA>(target));
        EventManager::StaticNoticeB = Scripting::Combine(
            EventManager::StaticNoticeB, Scripting::NewDelegate<EventManager::Notification, &AppBootstrap::OnNoticeB>(target));
    }

    void AppBootstrap::ForwardClientEvent()
    {
        AdScripts::RBAdManager::RaiseSkipRequest();
    }

    void AppBootstrap::OnClientReady()
    {
        // Appears in the start-up line only if the client is ready before Start writes it; later
        // it is only added to startLog.
        startLog = Text(Units(startLog) + kClientReadyStep);
    }

    void AppBootstrap::OnNoticeA()
    {
        logger->Log(Text(kNoticeALine));
    }

    void AppBootstrap::OnNoticeB()
    {
        logger->Log(Text(kNoticeBLine));
    }

    void AppBootstrap::ResetStatics()
    {
        // Clears all the statics of this class together. If started alone stayed set, the next
        // instance would never raise the ready event, and handlers queued for it would wait
        // forever.
        instance = nullptr;
        started = false;
        readyRaised = false;
        OnReady = nullptr;
        serviceIndex = nullptr;
    }
}
