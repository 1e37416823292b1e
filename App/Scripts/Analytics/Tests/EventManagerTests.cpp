// The analytics script side on a headless scene: the entries' lines,
// notifications and bridge calls (through a recording table of entry
// points), the bridge's guard and lines, the component's scene and pause
// tracking, the older facade, and one path into the native store.

#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBButtonEventBinder.h"
#include "App/Scripts/Ads/RBFileStore.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"
#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/Analytics/LegacyEventManager.h"
#include "App/Scripts/Analytics/NativeInfo.h"
#include "App/Scripts/ButtonClickAnalytics.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "Platform/Host/UIApplication.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"
#include "Pods/Corvalin/Corvalin/QNSessionManager.h"
#include "Runtime/Objects/TimeManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>

namespace
{
    using AppScripts::NativeInfo;
    using AppScripts::TextDictionary;
    // Not to be confused with the engine's own event manager.
    using Manager = AppScripts::Corvalin::EventManager;
    using Scripting::Ref;
    using Scripting::StringRef;

    // Shared by the entry points and the tests. It lives on the heap and is never freed, so no
    // destructor runs for it at exit. Calls are appended in order, and the tests compare the whole
    // list, so an extra or reordered call fails them too.
    std::vector<std::string>* s_Calls = new std::vector<std::string>();
    bool s_Throw = false;

    // Building a std::string from a null pointer is undefined, so null gets a spelling of its own.
    // That also lets a test tell a null argument from an empty one.
    std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }
    void Call(std::string call)
    {
        // The call is recorded before the raise, so a call that fails still shows in the list.
        s_Calls->push_back(std::move(call));
        if (s_Throw)
            ThrowScriptingException(NewScriptingException(System::Exception::s_ScriptingClass, "the library failed"));
    }

    // Builds the table by position, so the lambdas must stand in the order the table declares its
    // entries. Many neighbours share a signature, such as levelStart, levelWin and levelLose;
    // swapping two of them would still compile and would only show as a wrong word in the recorded
    // calls.
    AppScripts::NativeInfoEntryPoints Recording()
    {
        // The text holds the arguments in the order the library receives them.
        // Manager::SceneStart(3, "Menu") takes the number first but is recorded as "sceneStart
        // Menu 3".
        return {[](const char* n) { Call("buttonClick " + Text(n)); },
                [](const char* n, std::int32_t id) { Call("sceneStart " + Text(n) + " " + std::to_string(id)); },
                [](const char* n, const char* m) { Call("levelStart " + Text(n) + " " + Text(m)); },
                [](const char* n, const char* m) { Call("levelWin " + Text(n) + " " + Text(m)); },
                [](const char* n, const char* m) { Call("levelLose " + Text(n) + " " + Text(m)); },
                [](const char* n, std::int32_t v) { Call("lootAppend " + Text(n) + " " + std::to_string(v)); },
                [](const char* n, std::int32_t v, const char* t) {
                    Call("lootConsume " + Text(n) + " " + std::to_string(v) + " " + Text(t));
                },
                [](const char* m) { Call("gameOver " + Text(m)); },
                [] { Call("inAppShopButtonClick"); },
                [](const char* n, const char* i) { Call("inAppItemButtonClick " + Text(n) + " " + Text(i)); },
                [](const char* i) { Call("completed " + Text(i)); },
                [](const char* i) { Call("failed " + Text(i)); },
                [](const char* i) { Call("cancelled " + Text(i)); },
                [](const char* i) { Call("refunded " + Text(i)); },
                [](bool r) { Call(std::string("restored ") + (r ? "1" : "0")); },
                [](const char* j) { Call("customEvent " + Text(j)); },
                [](const char* n) { Call("logEvent " + Text(n)); },
                [](const char* n, const char* j) { Call("logEventWithData " + Text(n) + " " + Text(j)); },
                [](const char* n) { Call("logTimedEvent " + Text(n)); },
                [](const char* n, const char* j) { Call("logTimedEventWithData " + Text(n) + " " + Text(j)); },
                [](const char* n) { Call("endTimedEvent " + Text(n)); },
                [] { Call("stubA"); },
                [] { Call("stubB"); }};
    }

    StringRef S(const char* text) { return Scripting::NewString(text); }

    // A null value is stored as a null reference under its key, not left out. Keys go through S
    // and must be distinct, because adding a key twice raises.
    Ref<TextDictionary> Dict(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        Ref<TextDictionary> data = Scripting::NewDictionary<StringRef, StringRef>();
        for (const auto& [key, value] : entries)
            data->Add(S(key), value != nullptr ? S(value) : nullptr);
        return data;
    }

    // Counts a notification's deliveries.
    int* s_Notified = new int(0);
    void Notified() { ++*s_Notified; }
    // Each delegate made here runs the same static function, so every event it is assigned to adds
    // to the one s_Notified total.
    Manager::Handler Counter()
    {
        return Scripting::NewStaticDelegate<Manager::Notification, &Notified>();
    }

    // Fixture for scripts whose state is mostly static and so outlives a test. It puts that state
    // back both before and after each test, which keeps the tests independent of the order they
    // run in.
    class AnalyticsScriptTest : public AdTests::AdClientTest
    {
    protected:
        AnalyticsScriptTest()
        {
            AppScripts::Corvalin::ResetAnalyticsStatics();
            NativeInfo::SetEntryPoints(Recording());
            s_Calls->clear();
            s_Throw = false;
            *s_Notified = 0;
            // The time scale belongs to the engine, not to the scene of one test. The pause test
            // ends with it at 0.5, which would carry over without the reset here and in the
            // destructor.
            GetTimeManager()->SetTimeScale(1.0f);
        }
        // Runs even when a failed ASSERT has left the test body early, so the statics and the time
        // scale are put back in that case as well.
        ~AnalyticsScriptTest() override
        {
            AppScripts::Corvalin::ResetAnalyticsStatics();
            GetTimeManager()->SetTimeScale(1.0f);
        }

        // Copies the two configuration files of the ad client to where the scripts look for
        // assets. The tests that wait for a live manager instance call it before they add the
        // component. Overwriting is allowed because copy_file otherwise fails on a file that is
        // already there.
        void MakeClientReady()
        {
            for (const char* name : {AdScripts::RBAdConfigLoader::kSettingsFileName,
                                     AdScripts::RBAdConfigLoader::kOptionsFileName})
                std::filesystem::copy_file(std::filesystem::path(ORVAN_DEMO_RAW) / name, AssetPath(name),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        // The active scene's name, as the scripts read it.
        static void NameScene(const char* name) { AdTests::SetLevelName(name); }
        // Each call makes an object of its own, so two managers in one test never share one and
        // destroying the second leaves the first alone. The cast holds because the component was
        // just added with that type.
        Ref<Manager> AddManager()
        {
            Ref<OrvanEngine::GameObject> go = UiTestScene::NewObject("Analytics");
            return Ref<Manager>(static_cast<Manager*>(go->AddComponent<Manager>().Get()));
        }
        std::vector<std::string> Lines(const char* text) const { return LinesWith(text); }
    };
}

TEST_F(AnalyticsScriptTest, EntriesWriteTheirLineThenRaiseThenCallTheBridge)
{
    // No component yet: the line and the bridge call, no subscriber.
    Manager::SceneStart(3, S("Menu"));
    EXPECT_EQ(Lines("[Corvalin] SceneStart: Menu (3)").size(), 1u);
    EXPECT_EQ(*s_Calls, std::vector<std::string>{"sceneStart Menu 3"});

    // One row per entry: what to call, the text that exactly one log line must contain, and the
    // complete list of bridge calls. An empty list means the entry must stop before the bridge.
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* line;  // empty: no line of the entry
        std::vector<std::string> calls;
    };
    // The loot row shows the two forms of one amount: consuming 5 gold is logged as -5 but handed
    // to the library as 5. Its null last argument leaves the line ending after "for " and arrives
    // as a null pointer. The rows with an empty name or null data expect one warning and no call,
    // while an empty dictionary is valid data and is sent as {}.
    const Case cases[] = {
        {"loot consume", [] { Manager::LootConsume(S("gold"), 5, nullptr); }, "LootConsume: gold -5 for ",
         {"lootConsume gold 5 <null>"}},
        {"shop click", [] { Manager::InAppShopButtonClick(); }, "[Corvalin] InAppShopButtonClick: ",
         {"inAppShopButtonClick"}},
        {"restored", [] { Manager::InAppPurchaseRestored(true); }, "InAppPurchaseRestored: True", {"restored 1"}},
        {"empty name", [] { Manager::LogEvent(S("")); }, Manager::kMissingNameWarning, {}},
        {"null data", [] { Manager::LogTimedEvent(S("t"), nullptr); }, Manager::kMissingTimedDataWarning, {}},
        {"end timed", [] { Manager::EndTimedEvent(S("x")); }, "Timed event ended: x", {"endTimedEvent x."}},
        {"custom with a name only", [] { Manager::CustomEvent(S("bonus")); },
         R"(CustomEvent: {"custom_event_name":"bonus"})", {R"(customEvent {"custom_event_name":"bonus"})"}},
        {"escaped data", [] { Manager::LogEvent(S("q"), Dict({{"a", "say \"hi\"\nthen é"}})); },
         R"(LogEvent: q with data {"a":"say \"hi\"\nthen é"})", {R"(logEventWithData q {"a":"say \"hi\"\nthen é"})"}},
        {"empty data", [] { Manager::LogEvent(S("q"), Dict({})); }, "LogEvent: q with data {}",
         {"logEventWithData q {}"}},
    };
    for (const Case& c : cases)
    {
        // The calls and the log are both emptied for each row; otherwise the lines and calls of
        // earlier rows would count towards this one.
        s_Calls->clear();
        log.Clear();
        c.call();
        EXPECT_EQ(Lines(c.line).size(), 1u) << c.name;
        EXPECT_EQ(*s_Calls, c.calls) << c.name;
    }
}

TEST_F(AnalyticsScriptTest, ReservedKeysFailBeforeAnyLine)
{
    // The same dictionary is used for two calls on purpose. The first adds custom_event_name to it
    // beside level, so the second finds the key taken and raises, although the caller never put it
    // there.
    const Ref<TextDictionary> data = Dict({{"level", "3"}});
    Manager::CustomEvent(S("bonus"), data);
    // The first call left the name in the caller's dictionary.
    EXPECT_TRUE(data->ContainsKey(S("custom_event_name")));
    // The first call succeeded and left its own line and bridge call. Emptying both here makes the
    // two checks at the end cover only the three calls that fail.
    log.Clear();
    s_Calls->clear();
    EXPECT_EQ(AdTests::Raised([&] { Manager::CustomEvent(S("bonus"), data); }),
              "Exception: CustomEvent: the data already holds 'custom_event_name', which carries the event's name");
    // The reserved keys are refused by LogEvent too, not only by CustomEvent.
    EXPECT_EQ(AdTests::Raised([] { Manager::LogEvent(S("x"), Dict({{"custom_event_data", "1"}})); }),
              "Exception: The event data holds the reserved key 'custom_event_data'; use another key");
    // The older facade raises the same message as the manager.
    EXPECT_EQ(AdTests::Raised([] { AppScripts::LegacyEventManager::CustomEvent(S("x"), Dict({{"custom_event_name", "1"}})); }),
              "Exception: CustomEvent: the data already holds 'custom_event_name', which carries the event's name");
    EXPECT_TRUE(Lines("[Corvalin]").empty());
    EXPECT_TRUE(s_Calls->empty());
}

TEST_F(AnalyticsScriptTest, TheBridgeGuardsAndLogsOnlyWhenAsked)
{
    // With logging off the bridge stays silent but still makes the library call; the switch
    // governs only its lines.
    NativeInfo::ButtonClick(S("play"));
    EXPECT_TRUE(Lines("[NativeInfo]").empty());
    EXPECT_EQ(*s_Calls, std::vector<std::string>{"buttonClick play"});

    NativeInfo::LoggingEnabled = true;
    NativeInfo::SceneStart(7, S("Menu"));
    EXPECT_EQ(Lines("[NativeInfo] SceneStart: 7, scene Menu").size(), 1u);
    EXPECT_EQ(s_Calls->back(), "sceneStart Menu 7");
    // Resuming and starting take the same path through the bridge: each writes the "Application
    // started" line and calls stubB, hence two of both.
    NativeInfo::ApplicationResumed();
    NativeInfo::ApplicationStarted();
    EXPECT_EQ(Lines("[NativeInfo] Application started").size(), 2u);
    EXPECT_EQ(std::count(s_Calls->begin(), s_Calls->end(), "stubB"), 2);

    // A failing library, or a data form given no dictionary: logged and
    // swallowed.
    s_Throw = true;
    // The entry point raises after recording, so "<nothing raised>" shows that the bridge caught
    // the exception. The second call runs with s_Throw off, which leaves the null dictionary as
    // its only possible cause of failure.
    EXPECT_EQ(AdTests::Raised([] { NativeInfo::LogEvent(S("x")); }), "<nothing raised>");
    s_Throw = false;
    EXPECT_EQ(AdTests::Raised([] { NativeInfo::LogEvent(S("x"), nullptr); }), "<nothing raised>");
    EXPECT_GE(Lines("the library failed").size(), 1u);
}

TEST_F(AnalyticsScriptTest, TheComponentTracksScenesAndPauses)
{
    MakeClientReady();
    NameScene("Menu");
    const Ref<Manager> manager = AddManager();
    // Assigned before the first frame, so a pause wrongly reported while the time scale is still 1
    // would also push the count past the 3 expected below.
    manager->PausedEvent = Counter();
    scene.StepFrame();
    // The first frame reports the scene, the ready step makes the instance.
    EXPECT_EQ(std::count(s_Calls->begin(), s_Calls->end(), "sceneStart Menu -1") +
                  std::count(s_Calls->begin(), s_Calls->end(), "sceneStart Menu 0"),
              1);
    EXPECT_EQ(Manager::LiveInstance(), manager);
    EXPECT_EQ(std::count(s_Calls->begin(), s_Calls->end(), "stubB"), 1);
    scene.StepFrame();
    // A frame in an unchanged scene reports nothing more. Comparing rfind from position 0 tests
    // the start of the text, so a scene start with any name or number is counted.
    EXPECT_EQ(std::count_if(s_Calls->begin(), s_Calls->end(), [](const std::string& c) { return c.rfind("sceneStart", 0) == 0; }),
              1);

    // Three paused frames, then one resume.
    int resumed = 0;
    // The closure refers to the local counter, so that variable has to live for as long as frames
    // are stepped with this handler in place.
    manager->ResumedEvent = Scripting::NewClosureDelegate<Manager::Notification>([&] { ++resumed; });
    GetTimeManager()->SetTimeScale(0.0f);
    for (int i = 0; i < 3; ++i)
        scene.StepFrame();
    // The pause notification repeats for every frame spent at time scale 0: three frames, three
    // deliveries.
    EXPECT_EQ(*s_Notified, 3);
    GetTimeManager()->SetTimeScale(1.0f);
    scene.StepFrame();
    // Going from 0 to 1 is the resume. The further change from 1 to 0.5 is not another one, since
    // the scale was not 0 before it, so resumed stays at 1.
    GetTimeManager()->SetTimeScale(0.5f);
    scene.StepFrame();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(*s_Notified, 3);

    // An override reaches the bridge in the next frame.
    Manager::OverrideSettings = true;
    Manager::LoggingOverride = true;
    // Setting the static overrides changes nothing by itself; the component carries them over when
    // its next frame runs.
    EXPECT_FALSE(NativeInfo::LoggingEnabled);
    scene.StepFrame();
    EXPECT_TRUE(NativeInfo::LoggingEnabled);

    // A second component reports a new scene until its ready step, then goes.
    NameScene("Shop");
    const Ref<Manager> second = AddManager();
    scene.StepFrame();
    scene.StepFrame();
    // The reference is still non-null after the component is destroyed. Only the engine's own
    // conversion to bool reports that the object is gone, so a plain null check would not do here.
    EXPECT_FALSE(OrvanEngine::Object::op_Implicit(Ref<OrvanEngine::Object>(second.Get())));
    EXPECT_EQ(Manager::LiveInstance(), manager);

    log.Clear();
    // Called directly in place of the engine's message: true writes the paused line and false the
    // resumed line, one each.
    manager->OnApplicationPause(true);
    manager->OnApplicationPause(false);
    EXPECT_EQ(Lines("[Corvalin] Application paused").size(), 1u);
    EXPECT_EQ(Lines("[Corvalin] Application resumed").size(), 1u);
}

TEST_F(AnalyticsScriptTest, NotificationsReachTheLiveInstanceOnly)
{
    MakeClientReady();
    NameScene("Menu");
    const Ref<Manager> manager = AddManager();
    scene.StepFrame();
    ASSERT_EQ(Manager::LiveInstance(), manager);
    manager->ButtonClickEvent = Counter();
    // The facade and the manager are called once each with the same name. Both must reach the same
    // instance, which gives two notifications, two lines and two bridge calls.
    AppScripts::LegacyEventManager::ButtonClick(S("play"));
    Manager::ButtonClick(S("play"));
    EXPECT_EQ(*s_Notified, 2);
    EXPECT_EQ(Lines("[Corvalin] ButtonClick: play").size(), 2u);
    EXPECT_EQ(std::count(s_Calls->begin(), s_Calls->end(), "buttonClick play"), 2);
    // A destroyed instance is absent.
    OrvanEngine::Object::DestroyImmediate(Ref<OrvanEngine::Object>(manager->get_gameObject().Get()));
    // With no live instance there is nobody to notify, so the count stays at 2. The test still
    // holds its reference to the destroyed manager and its handler, yet that must not bring a
    // delivery.
    Manager::ButtonClick(S("play"));
    EXPECT_EQ(*s_Notified, 2);
}

TEST_F(AnalyticsScriptTest, ASceneStartReachesTheNativeStore)
{
    // Swaps the recording table for the real library, so this test reads its result from the
    // native store and not from s_Calls.
    NativeInfo::SetEntryPoints(AppScripts::NativeLibraryEntryPoints());
    Corvalin::resetForTesting();
    Corvalin::initialize();
    QNAnalyticsCollector::resetForTesting();
    QNSessionManager::unloadForTesting();
    Corvalin::startSession(std::string("APP-1"));
    UIApplication::sharedApplication().setApplicationState(UIApplicationStateActive);
    QNSessionManager::sharedManager().resetForTesting();

    Manager::SceneStart(3, S("Menu"));
    // The query below is limited to this session, so events stored under another session cannot
    // change the count.
    const std::string session = QNSessionManager::sharedManager().currentSessionId();
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
    const std::vector<NSManagedObject*> records =
        QNAnalyticsDBManager::sharedManager().eventDataAccess()->eventsForSSIDString(session, true, *context);
    // An ASSERT, because the next line reads the first record and must not run on an empty list.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->stringForKey(kQNEventName), "scene_start.Menu.3");

    // The native managers are process-wide and the fixture does not reset them, so the test puts
    // them back itself.
    UIApplication::sharedApplication().setApplicationState(UIApplicationStateInactive);
    QNSessionManager::sharedManager().resetForTesting();
    Corvalin::resetForTesting();
    QNAnalyticsCoreDataManager::resetSharedManagerForTesting();
}

TEST_F(AnalyticsScriptTest, AFileStoreWritesWholeFilesAndWarnsOnMissingOnes)
{
    // Neither level of this folder has been created, so the first write also has to make the path.
    const std::filesystem::path folder = m_Data / "new" / "folder";
    AdScripts::RBFileStore::WriteTextFile(S(folder.c_str()), S("a.txt"), S("a longer first text"));
    // The second text is shorter than the first on purpose: if the file were not cut to length,
    // the tail of the old text would remain. The expected content is exactly the two UTF-8 bytes
    // of é, which also rules out a byte order mark.
    AdScripts::RBFileStore::WriteTextFile(S(folder.c_str()), S("a.txt"), S("é"));
    std::ifstream in(folder / "a.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\xc3\xa9");
    EXPECT_EQ(Lines("[RBFileStore] Wrote ").size(), 2u);

    const std::string missing = (folder / "missing.txt").string();
    AdScripts::RBFileStore::DeleteFile(S(missing.c_str()));
    EXPECT_EQ(Lines((missing + AdScripts::RBFileStore::kMissingText).c_str()).size(), 1u);
    AdScripts::RBFileStore::DeleteFile(S((folder / "a.txt").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder / "a.txt"));
    // A folder in the way of the file is the caller's error.
    std::filesystem::create_directories(folder / "taken.txt");
    // Only the start of the text is compared, which fixes the exception's type and leaves its
    // message free.
    EXPECT_EQ(AdTests::Raised([&] { AdScripts::RBFileStore::WriteTextFile(S(folder.c_str()), S("taken.txt"), S("x")); })
                  .rfind("IOException: ", 0),
              0u);
}

TEST_F(AnalyticsScriptTest, ABinderBindsUntilABindingHasNoButton)
{
    Ref<OrvanEngine::GameObject> host = UiTestScene::NewObject("Buttons");
    const Ref<UIButton> first = Ref<UIButton>(static_cast<UIButton*>(UiTestScene::NewObject("Play")->AddComponent<UIButton>().Get()));
    const Ref<UIButton> third = Ref<UIButton>(static_cast<UIButton*>(UiTestScene::NewObject("Shop")->AddComponent<UIButton>().Get()));
    auto binder = Ref<AdScripts::RBButtonEventBinder>(
        static_cast<AdScripts::RBButtonEventBinder*>(host->AddComponent<AdScripts::RBButtonEventBinder>().Get()));
    // The middle binding has no button. Play comes before it and is bound; shop comes after it and
    // is not, although its own button is valid. The bindings are added before the first frame,
    // which is when the binder reads them.
    for (const auto& [name, button] : {std::pair{"play", first}, std::pair{"none", Ref<UIButton>()}, std::pair{"shop", third}})
    {
        Ref<AdScripts::RBButtonEventBinding> binding(static_cast<AdScripts::RBButtonEventBinding*>(
            NewScriptingObject(AdScripts::RBButtonEventBinding::s_ScriptingClass)));
        binding->eventName = S(name);
        binding->button = button;
        binder->bindings->Add(binding);
    }
    scene.StepFrame();
    EXPECT_EQ(Lines(AdScripts::RBButtonEventBinder::kMissingButtonWarning).size(), 1u);
    s_Calls->clear();
    // What a click runs: the button's click list.
    EventDelegate::Execute(first->clickEvents);
    // Nothing was bound to this button, so running its click list adds no call and "logEvent play"
    // remains the only one.
    EventDelegate::Execute(third->clickEvents);
    EXPECT_EQ(*s_Calls, std::vector<std::string>{"logEvent play"});
    EXPECT_EQ(AdTests::Raised([] { AppScripts::BindButtonClickEvent(nullptr, S("x")); }).rfind("NullReferenceException", 0),
              0u);
}
