// The ad manager on the headless scene: its start behind the configuration,
// the per-frame watchers and their forwarding, native ad events from the
// event registry and its scripted network into the hubs, the payload
// reader's failures, and the display sequence with its daily gate.

#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"

#include "Platform/Device/Reachability.h"
#include "Platform/Services/ScriptedAdNetwork.h"
#include "Pods/AdMediation/RBAdBridgeClass.h"
#include "Pods/AdMediation/RBOrvanAdEventManager.h"
#include "Pods/AdMediation/RBScriptedAdFeed.h"
#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Objects/TimeManager.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

#include <cmath>

namespace
{
    using AdScripts::ActionRef;
    using AdScripts::RBAdAction;
    using AdScripts::RBAdManager;
    using Scripting::NewString;
    using Scripting::Ref;

    using AdTests::kSettings;
    using AdTests::kOptions;

    // The recording entries are lambdas without captures, so they write to file-level state, which
    // the fixture's constructor empties for each test.
    std::vector<std::string> s_Calls;
    std::vector<std::string> s_Events;
    // The bridge's scripted answer to a request for the interstitial listener; a test switches it
    // to open or close the daily gate.
    bool s_ListenerAccepted = false;

    // The bridge's entries that the manager's tests follow.
    AdScripts::RBAdEntryPoints RecordingEntries()
    {
        // Starts from the native table and replaces just the entries listed below; the others keep
        // their native functions.
        AdScripts::RBAdEntryPoints e = AdScripts::NativeAdEntryPoints();
        e.newSceneEvent = [] { s_Calls.push_back("_newSceneEvent"); };
        e.pauseSceneEvent = [] { s_Calls.push_back("_pauseSceneEvent"); };
        e.resumeSceneEvent = [] { s_Calls.push_back("_resumeSceneEvent"); };
        e.orientationChanged = [](const char* name) { s_Calls.push_back(std::string("_orientationChanged ") + name); };
        // Object and type become part of the recorded text, so a test can ask for one exact
        // registration, such as "_addAdListener RBAdManager banner".
        e.addAdListener = [](const char* object, const char* type) {
            s_Calls.push_back(std::string("_addAdListener ") + object + " " + type);
        };
        e.setInterstitialListenerWithGameObject = [](const char*) {
            // The request is recorded whatever the answer is, so refused ones are counted too.
            s_Calls.push_back("_setInterstitialListenerWithGameObject");
            return s_ListenerAccepted;
        };
        e.removeInterstitialListener = [] { s_Calls.push_back("_removeInterstitialListener"); };
        e.showMandatoryInterstitial = [] { s_Calls.push_back("_showMandatoryInterstitial"); };
        return e;
    }

    // Compares the whole recorded text, so a call with arguments is found only when they are
    // spelled out.
    int Count(const std::string& call)
    {
        return int(std::count(s_Calls.begin(), s_Calls.end(), call));
    }

    // Subscribes a recorder of the name to an event's add operation.
    void Listen(void (*add)(ActionRef), const char* name)
    {
        // The closure keeps the pointer and not a copy of the name, so the name must outlive the
        // subscription; the callers pass string literals.
        add(Scripting::NewClosureDelegate<RBAdAction>([name] { s_Events.push_back(name); }));
    }

    class AdManagerTest : public AdTests::AdClientTest
    {
    protected:
        // Both configuration files and the recording entries are in place before a test starts a
        // manager, so its first native calls are already recorded.
        AdManagerTest()
        {
            s_Calls.clear();
            s_Events.clear();
            s_ListenerAccepted = false;
            WriteAsset(AdScripts::RBAdConfigLoader::kSettingsFileName, kSettings);
            WriteAsset(AdScripts::RBAdConfigLoader::kOptionsFileName, kOptions);
            AdScripts::RBDeviceAdPlatform::SetEntryPoints(RecordingEntries());
        }
        ~AdManagerTest() override
        {
            // Time scale, clock source and reachability belong to the process and not to the
            // scene, so a changed value would carry over into the next test.
            if (TimeManager* time = GetTimeManager())
                time->SetTimeScale(1.0f);
            SetWallClockSource(nullptr, nullptr);
            ReachabilitySetFake(std::nullopt);
        }

        // A manager on a new object, initialised once the loader is ready.
        Ref<RBAdManager> StartManager(const char* name = "Manager")
        {
            // Two frames follow the creation because the manager initialises only once the
            // configuration is loaded; after them isReady holds.
            const Ref<RBAdManager> manager = UiTestScene::NewObject(name)->AddComponent<RBAdManager>();
            scene.StepFrame();
            scene.StepFrame();
            return manager;
        }

        // Subscribes to the hubs' events before a test sends anything, so s_Events gives both
        // which events were raised and in what order.
        void HubListeners()
        {
            using namespace AdScripts;
            Listen(&RBBannerEvents::add_OnBannerLoaded, "BannerLoaded");
            Listen(&RBBannerEvents::add_OnBannerShown, "BannerShown");
            Listen(&RBBannerEvents::add_OnBannerOther, "BannerOther");
            Listen(&RBInterstitialEvents::add_OnInterstitialLoaded, "InterstitialLoaded");
            Listen(&RBInterstitialEvents::add_OnInterstitialShown, "InterstitialShown");
            Listen(&RBInterstitialEvents::add_OnInterstitialClosed, "InterstitialClosed");
            Listen(&RBInterstitialEvents::add_OnInterstitialOther, "InterstitialOther");
            Listen(&RBInterstitialEvents::add_OnVideoLoaded, "VideoLoaded");
            Listen(&RBInterstitialEvents::add_OnVideoShown, "VideoShown");
            Listen(&RBInterstitialEvents::add_OnVideoClosed, "VideoClosed");
            Listen(&RBInterstitialEvents::add_OnVideoOther, "VideoOther");
            Listen(&RBRewardedEvents::add_OnRewardedLoaded, "RewardedLoaded");
            Listen(&RBRewardedEvents::add_OnRewardedShown, "RewardedShown");
            Listen(&RBRewardedEvents::add_OnRewardedOther, "RewardedOther");
            Listen(&RBCrossPromoEvents::add_OnOtherAdEvent, "OtherAdEvent");
            RBRewardedEvents::add_OnRewarded(Scripting::NewClosureDelegate<RBRewardHandler>(
                [](std::int32_t amount, Scripting::StringRef name) {
                    // Amount and name are written into the text, and a reward without a name reads
                    // as "Rewarded(7, )".
                    s_Events.push_back("Rewarded(" + std::to_string(amount) + ", " + AdTests::Utf8(name) + ")");
                }));
        }
    };
}

TEST_F(AdManagerTest, OneManagerStartsBehindTheConfigurationAndWatchesTheEngine)
{
    // Subscribed before the manager exists, since the first orientation event is raised during the
    // start itself.
    Listen(&RBAdManager::add_OnOrientationChanged, "OrientationChanged");
    const auto manager = StartManager();
    ASSERT_TRUE(RBAdManager::isReady);
    EXPECT_EQ(RBAdManager::instance, manager);
    // StartManager called the object "Manager"; the manager renames it, so that the object's name
    // and the listener name given to the bridge agree.
    EXPECT_EQ(AdTests::Utf8(RBAdManager::get_listenerName()), "RBAdManager");
    EXPECT_EQ(AdTests::Utf8(manager->get_gameObject()->get_name()), "RBAdManager");
    // Four exact registrations are added up, one for each ad kind, giving 4 when each was made
    // once.
    EXPECT_EQ(Count("_addAdListener RBAdManager banner") + Count("_addAdListener RBAdManager interstitial") +
                  Count("_addAdListener RBAdManager video") + Count("_addAdListener RBAdManager rewardedVideo"),
              4);
    // The first frame saw an orientation for the first time: one event, one
    // native call.
    EXPECT_EQ(std::count(s_Events.begin(), s_Events.end(), "OrientationChanged"), 1);
    EXPECT_EQ(Count("_orientationChanged Portrait"), 1);

    // A second manager takes its own object away; the first keeps running.
    const auto second = StartManager("Second");
    scene.StepFrame();
    EXPECT_FALSE(OrvanEngine::Object::op_Implicit(second));
    EXPECT_EQ(RBAdManager::instance, manager);
    AdTests::SetOrientation(3);
    scene.StepFrame();
    // A count of 1 also shows that the second manager does not forward the change a second time.
    EXPECT_EQ(Count("_orientationChanged LandscapeLeft"), 1);

    // Pause once, resume once, nothing between two running scales.
    Listen(&RBAdManager::add_OnPause, "Pause");
    Listen(&RBAdManager::add_OnResume, "Resume");
    s_Events.clear();
    // The steps in turn: 0 pauses, the second 0 changes nothing, 0.5 resumes, and 1 is just
    // another running scale.
    for (float scale : {0.0f, 0.0f, 0.5f, 1.0f})
    {
        GetTimeManager()->SetTimeScale(scale);
        scene.StepFrame();
    }
    EXPECT_EQ(s_Events, (std::vector<std::string>{"Pause", "Resume"}));
    EXPECT_EQ(Count("_pauseSceneEvent"), 1);
    EXPECT_EQ(Count("_resumeSceneEvent"), 1);

    // A late WhenReady runs at once.
    int ready = 0;
    // The manager is already ready, so the callback is called inside WhenReady and no frame is
    // stepped before the check.
    RBAdManager::WhenReady(Scripting::NewClosureDelegate<RBAdAction>([&ready] { ++ready; }));
    EXPECT_EQ(ready, 1);
}

TEST_F(AdManagerTest, ALevelChangeCountsAfterTheFirstUnlessFromTheStartOrMarked)
{
    Listen(&RBAdManager::add_OnNewScene, "NewScene");
    StartManager();
    // The new name is set before the load is announced, so the manager reads the right level when
    // it reacts in the following frames.
    const auto load = [this](const char* name) {
        AdTests::SetLevelName(name);
        GetTimeManager()->NotifyLevelLoaded();
        scene.StepFrame();
        scene.StepFrame();
    };
    // The first name the manager sees is only remembered.
    load("Main");
    EXPECT_TRUE(s_Events.empty());
    load("Presets");
    EXPECT_EQ(s_Events.size(), 1u);
    // Entering "Start" counts like any other level; it is leaving it, in the next load, that
    // raises nothing.
    load("Start");
    EXPECT_EQ(s_Events.size(), 2u);
    load("Main");
    EXPECT_EQ(s_Events.size(), 2u);
    // It is enough that an object's name contains the marker text; while this one exists, a level
    // change is not counted.
    const auto marker = UiTestScene::NewObject("Intro NoAdScene");
    load("Settings");
    EXPECT_EQ(s_Events.size(), 2u);
    OrvanEngine::Object::Destroy(marker);
    // The frame lets the destruction take effect; otherwise the marker could still be found during
    // the next load.
    scene.StepFrame();
    load("Presets");
    EXPECT_EQ(s_Events.size(), 3u);
    // Each counted change made one native call, and the uncounted ones made none.
    EXPECT_EQ(Count("_newSceneEvent"), 3);
}

TEST_F(AdManagerTest, AnOverrideOfTheForwardingChangesTheForwardersOnce)
{
    const auto manager = StartManager();
    RBAdManager::SetOverrides(false, false, false, false, false);
    // The override is picked up by the manager's own frame, so frames are stepped before its
    // effect is checked.
    scene.StepFrame();
    scene.StepFrame();
    EXPECT_FALSE(manager->forwardEngineEvents);
    // Raises the event directly, without a level load, so that only the forwarder decides whether
    // the bridge is called.
    RBAdManager::RaiseNewScene();
    EXPECT_EQ(Count("_newSceneEvent"), 0);
    // The third flag turns the forwarding on again.
    RBAdManager::SetOverrides(false, false, true, false, false);
    // Several frames run with the override unchanged; if the forwarder were added in each of them,
    // one event would call the bridge three times.
    for (int i = 0; i < 3; ++i)
        scene.StepFrame();
    RBAdManager::RaiseNewScene();
    EXPECT_EQ(Count("_newSceneEvent"), 1);
}

TEST_F(AdManagerTest, NativeAdEventsFromTheScriptedNetworkReachTheHubsTheFrameAfter)
{
    HubListeners();
    StartManager();
    RBRegisterAdBridgeClass();
    RBOrvanAdEventManager& registry = RBOrvanAdEventManager::sharedManager();
    // The listeners are added to the registry by hand, because the recording addAdListener only
    // notes the manager's call and does not pass it on.
    for (const char* kind : {"banner", "interstitial", "video", "rewardedVideo"})
        registry.addAdListener("RBAdManager", kind);
    ScriptedAdNetwork network;
    RBScriptedAdFeed feed(network, registry);
    // A script is consumed one outcome per request: the first interstitial request fills, the
    // second one, further down, fails.
    network.setScript(ScriptedAdKind::Interstitial, {{ScriptedAdOutcome::Fill}, {ScriptedAdOutcome::Failure}});
    network.setScript(ScriptedAdKind::Video, {{ScriptedAdOutcome::Fill}});
    network.setScript(ScriptedAdKind::RewardedVideo, {{ScriptedAdOutcome::Fill, 5}});

    EXPECT_EQ(feed.requestAd(ScriptedAdKind::Interstitial), ScriptedAdOutcome::Fill);
    // The request has returned its outcome, but the events wait for the next frame; nothing may
    // reach a hub inside requestAd.
    EXPECT_TRUE(s_Events.empty());
    scene.StepFrame();
    EXPECT_EQ(s_Events, (std::vector<std::string>{"InterstitialLoaded", "InterstitialShown", "InterstitialOther",
                                                  "InterstitialClosed"}));
    s_Events.clear();
    feed.requestAd(ScriptedAdKind::Video);
    scene.StepFrame();
    EXPECT_EQ(s_Events, (std::vector<std::string>{"VideoLoaded", "VideoShown", "VideoOther", "VideoClosed"}));
    s_Events.clear();
    feed.requestAd(ScriptedAdKind::RewardedVideo);
    scene.StepFrame();
    // The 5 comes from the script's fill. The first event of a rewarded ad arrives here as
    // RewardedOther and not as RewardedLoaded.
    EXPECT_EQ(s_Events, (std::vector<std::string>{"RewardedOther", "RewardedShown", "Rewarded(5, )", "RewardedOther"}));
    s_Events.clear();
    EXPECT_EQ(feed.requestAd(ScriptedAdKind::Interstitial), ScriptedAdOutcome::Failure);
    scene.StepFrame();
    // A failed request raises no hub event, and the log check below shows that it left no
    // unreadable payload either.
    EXPECT_TRUE(s_Events.empty());
    EXPECT_TRUE(LinesWith("[RBAdManager] Could not read the ad event").empty());

    // The registry is shared by the whole process, so the listeners are taken out again before
    // feed and network go out of scope.
    for (const char* kind : {"banner", "interstitial", "video", "rewardedVideo"})
        registry.removeAdListener("RBAdManager", kind);
}

TEST_F(AdManagerTest, EachPayloadRaisesOneHubEventAndAFailureIsRecorded)
{
    HubListeners();
    const auto manager = StartManager();
    struct Case
    {
        const char* payload;
        const char* event;
        bool failure;
    };
    // The table separates null from absent: a null bannerType or event is readable, a missing one
    // is a failure. A failure still raises exactly one event, with defaults for what could not be
    // read: a reward of "x" gives 0 but keeps the name n.
    const std::vector<Case> cases = {
        {R"({"bannerType": "interstitial", "event": "closed"})", "InterstitialClosed", false},
        {R"({"bannerType": "video", "event": "closed"})", "VideoClosed", false},
        {R"({"bannerType": "banner", "event": "closed"})", "BannerOther", false},
        {R"({"bannerType": "banner", "event": "imp"})", "BannerShown", false},
        {R"({"bannerType": "innerInApp", "event": "imp"})", "OtherAdEvent", false},
        {R"({"bannerType": null, "event": "imp"})", "OtherAdEvent", false},
        {R"({"event": "imp"})", "OtherAdEvent", true},
        {"not json", "OtherAdEvent", true},
        {R"({"bannerType": "video"})", "VideoOther", true},
        {R"({"bannerType": "video", "event": 3})", "VideoOther", true},
        {R"({"bannerType": "rewardedVideo", "event": null})", "RewardedOther", false},
        {R"({"bannerType": "rewardedVideo", "event": "success", "data": {"reward": 5, "name": "coins"}})",
         "Rewarded(5, coins)", false},
        {R"({"bannerType": "rewardedVideo", "event": "success", "data": {"reward": 7}})", "Rewarded(7, )", false},
        {R"({"bannerType": "rewardedVideo", "event": "success"})", "Rewarded(0, )", true},
        {R"({"bannerType": "rewardedVideo", "event": "success", "data": {"reward": "x", "name": "n"}})",
         "Rewarded(0, n)", true},
    };
    for (const Case& c : cases)
    {
        // Events, log and history are emptied for each case, so that each expectation sees the
        // result of one payload alone.
        s_Events.clear();
        log.Clear();
        RBAdManager::historyText = nullptr;
        // The payload goes straight into the handler, so the hub event is raised within this call
        // and needs no frame.
        manager->onAdEvent(NewString(c.payload));
        EXPECT_EQ(s_Events, std::vector<std::string>{c.event}) << c.payload;
        const std::string line = std::string("Could not read the ad event: ") + c.payload;
        EXPECT_EQ(LinesWith("[RBAdManager] " + line).size(), c.failure ? 1u : 0u) << c.payload;
        // The history holds the same line as the log but without the tag, and ends it with a line
        // break; a readable payload leaves it empty.
        EXPECT_EQ(AdTests::Utf8(RBAdManager::get_historyText()), c.failure ? line + "\n" : "") << c.payload;
    }

    // The banner hub's width falls back to the height.
    AdScripts::RBAdEntryPoints entries = RecordingEntries();
    // A width of 0 counts as unknown, so GetWidth answers with the height, 150.
    entries.getBannerWidth = [] { return std::int32_t(0); };
    entries.getBannerHeight = [] { return std::int32_t(150); };
    AdScripts::RBDeviceAdPlatform::SetEntryPoints(entries);
    EXPECT_EQ(AdScripts::RBBannerEvents::GetWidth(), 150);
}

namespace
{
    // 2026-03-10 12:00 universal time: day 69 of the year.
    std::uint64_t MarchTenth(void*)
    {
        // Milliseconds since 1970. January and February give 31 + 28 days, plus 10 makes 69. Noon
        // keeps the local date on this day in time zones from twelve hours behind to just under
        // twelve ahead.
        return 1773144000000ull;
    }
}

TEST_F(AdManagerTest, TheSequenceWaitsInHalfSecondStepsAndASkipEndsItForTheDay)
{
    SetWallClockSource(&MarchTenth, nullptr);
    // Checks the fake clock before anything depends on it; the stored day is compared with this
    // number.
    ASSERT_EQ(RBAdManager::LocalDayOfYear(), 69);
    const auto manager = StartManager();
    std::vector<std::pair<std::string, float>> announced;
    std::vector<float> times;
    RBAdManager::add_OnSequenceItem(Scripting::NewClosureDelegate<AdScripts::RBSequenceItemHandler>(
        [&announced, &times](Ref<System::Object> item, float rate) {
            announced.push_back({AdTests::Utf8(Ref<System::String>(static_cast<System::String*>(item.Get()))), rate});
            // The times of both announcements and of the end go into one list, so its gaps are the
            // three waits of the sequence.
            times.push_back(OrvanEngine::Time::get_time());
        }));
    int finished = 0;
    RBAdManager::add_OnSequenceFinished(Scripting::NewClosureDelegate<RBAdAction>([&finished, &times] {
        ++finished;
        times.push_back(OrvanEngine::Time::get_time());
    }));
    const auto items = RBAdManager::Items::New(3);
    for (int i = 0; i < 3; ++i)
        items[i] = NewString("item" + std::to_string(i));

    const float start = OrvanEngine::Time::get_time();
    manager->StartSequence(items, false);
    // The limit of 200 frames of 0.25 s is 50 s; three waits of at most 10 s need about 120
    // frames, so the loop ends early unless the sequence hangs.
    for (int frame = 0; frame < 200 && finished == 0; ++frame)
        scene.StepFrame(0.25);
    ASSERT_EQ(finished, 1);
    // Three items give two announcements: the first item is never announced, and the last wait
    // ends in the finish.
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].first, "item1");
    EXPECT_EQ(announced[1].first, "item2");
    float previous = start;
    for (const float at : times)
    {
        const float wait = at - previous;
        // Each wait is between 5 and 10 seconds; the 0.3 allows for one frame of 0.25 s, since a
        // wait can only end on a frame.
        EXPECT_GE(wait, 5.0f - 0.3f);
        EXPECT_LE(wait, 10.0f + 0.3f);
        // Whole half seconds, give or take the frame it resumes in.
        EXPECT_LE(std::fabs(wait * 2.0f - std::round(wait * 2.0f)), 0.6f) << wait;
        previous = at;
    }
    // The normal end takes the listener away once and shows no interstitial; that happens on a
    // skip.
    EXPECT_EQ(Count("_removeInterstitialListener"), 1);
    EXPECT_EQ(Count("_showMandatoryInterstitial"), 0);

    // A finished sequence closes the gate for the rest of the process.
    ReachabilitySetFake(std::optional<std::uint32_t>(kReachabilityReachable));
    // The device is online and the bridge would accept, so the finished sequence alone is what
    // keeps the gate shut.
    s_ListenerAccepted = true;
    EXPECT_FALSE(RBAdManager::ShouldRunSequence());
}

TEST_F(AdManagerTest, ShortDelaysDrawOneIntegerAStepAndNothingElse)
{
    // A seed where a float drawn first would change the integers drawn.
    std::int32_t seed = 1;
    // For each seed the integer is drawn once alone and once after a float. The first seed where
    // the two differ is used, because there an extra draw in the sequence would show up in the
    // delays.
    for (; seed < 1000; ++seed)
    {
        OrvanEngine::Random::set_seed(seed);
        const std::int32_t alone = OrvanEngine::Random::Range(std::int32_t(2), std::int32_t(4));
        OrvanEngine::Random::set_seed(seed);
        OrvanEngine::Random::Range(5.0f, 10.0f);
        if (OrvanEngine::Random::Range(std::int32_t(2), std::int32_t(4)) != alone)
            break;
    }
    ASSERT_LT(seed, 1000);
    OrvanEngine::Random::set_seed(seed);
    std::vector<float> delays;
    // Draws the three delays in advance, exactly as the sequence is expected to; each is 2 or 3,
    // as the upper bound is excluded.
    for (int i = 0; i < 3; ++i)
        delays.push_back(float(OrvanEngine::Random::Range(std::int32_t(2), std::int32_t(4))));

    const auto manager = StartManager();
    std::vector<float> rates;
    std::vector<float> times;
    RBAdManager::add_OnSequenceItem(Scripting::NewClosureDelegate<AdScripts::RBSequenceItemHandler>(
        [&rates, &times](Ref<System::Object>, float rate) {
            rates.push_back(rate);
            times.push_back(OrvanEngine::Time::get_time());
        }));
    int finished = 0;
    RBAdManager::add_OnSequenceFinished(Scripting::NewClosureDelegate<RBAdAction>([&finished] { ++finished; }));
    RBAdManager::shortDelays = true;
    // The seed is set again right before the sequence, so draws made while the manager started
    // cannot shift the delays.
    OrvanEngine::Random::set_seed(seed);
    const float start = OrvanEngine::Time::get_time();
    // The items are left null: the sequence only passes them on, and this test looks at rates and
    // times.
    manager->StartSequence(RBAdManager::Items::New(3), false);
    for (int frame = 0; frame < 200 && finished == 0; ++frame)
        scene.StepFrame(0.25);
    ASSERT_EQ(finished, 1);
    ASSERT_EQ(rates.size(), 2u);
    // Thirty seconds over three items: c = 10, each rate 0.75 c / d.
    float at = start;
    for (std::size_t i = 0; i < rates.size(); ++i)
    {
        at += delays[i];
        // An announcement comes after delay i, but its rate belongs to the wait that follows,
        // delay i + 1: 2 seconds give 3.75 and 3 seconds give 2.5. With two rates and three delays
        // the index stays in range.
        EXPECT_EQ(rates[i], 7.5f / delays[i + 1]) << i;
        EXPECT_NEAR(times[i], at, 0.3f) << i;
    }
}

namespace
{
    // Counts a sequence's announced items and its end.
    class SkipTest : public AdManagerTest
    {
    protected:
        SkipTest()
        {
            // The events are static, so the counters can be attached before a manager exists.
            RBAdManager::add_OnSequenceItem(Scripting::NewClosureDelegate<AdScripts::RBSequenceItemHandler>(
                [this](Ref<System::Object>, float) { ++announced; }));
            RBAdManager::add_OnSequenceFinished(Scripting::NewClosureDelegate<RBAdAction>([this] { ++finished; }));
        }
        // Runs until the first item is announced, then asks for the skip.
        void SkipAfterTheFirstItem(const Ref<RBAdManager>& manager, bool speedUp)
        {
            manager->StartSequence(RBAdManager::Items::New(3), speedUp);
            // Stops in the frame of the first announcement, so the request falls into the wait
            // that follows it.
            for (int frame = 0; frame < 200 && announced == 0; ++frame)
                scene.StepFrame(0.25);
            ASSERT_EQ(announced, 1);
            RBAdManager::RaiseSkipRequest();
        }

        int announced = 0;
        int finished = 0;
    };
}

TEST_F(SkipTest, ASkipEndsTheSequenceAtTheNextStepForTheDay)
{
    SetWallClockSource(&MarchTenth, nullptr);
    SkipAfterTheFirstItem(StartManager(), false);
    // Three frames of 0.25 s cover the half-second step in which the skip is noticed, plus one
    // frame to resume in.
    scene.StepFrame(0.25);
    scene.StepFrame(0.25);
    scene.StepFrame(0.25);
    EXPECT_EQ(finished, 1);
    // The remaining item is dropped, not announced early.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(Count("_showMandatoryInterstitial"), 1);
    // The default of -1 is no day of the year, so 69 can only have been stored by the skip.
    EXPECT_EQ(OrvanEngine::PlayerPrefs::GetInt(NewString("RBAdSequenceDay"), -1), 69);
    EXPECT_TRUE(RBAdManager::shownToday);
    EXPECT_EQ(LinesWith("[RBAdManager] The display sequence was skipped").size(), 1u);
    ReachabilitySetFake(std::optional<std::uint32_t>(kReachabilityReachable));
    // Removes the two other reasons for a refusal, being offline and an unwilling bridge, so
    // shownToday alone decides.
    s_ListenerAccepted = true;
    EXPECT_FALSE(RBAdManager::ShouldRunSequence());
}

TEST_F(SkipTest, ASkipWithSpeedUpStillAnnouncesTheRestAfterShortWaits)
{
    SkipAfterTheFirstItem(StartManager(), true);
    // At 0.25 s a frame, the skip's half second takes 2 frames and the last wait 8 or 12, so with
    // some slack at both ends 9 to 16 frames are accepted.
    int frames = 0;
    for (; frames < 200 && finished == 0; ++frames)
        scene.StepFrame(0.25);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(announced, 2);
    // The skip's half step, then the last item's two or three seconds.
    EXPECT_GE(frames, 2 + 8 - 1);
    EXPECT_LE(frames, 2 + 12 + 2);
}

TEST_F(AdManagerTest, TheDailyGateOpensOnlineForAnAcceptedListenerOnAnotherDay)
{
    SetWallClockSource(&MarchTenth, nullptr);
    // Without a manager the gate stays closed.
    EXPECT_FALSE(RBAdManager::ShouldRunSequence());
    StartManager();
    s_ListenerAccepted = true;

    // Flags of 0 mean that the network cannot be reached, so the gate refuses although the bridge
    // would accept.
    ReachabilitySetFake(std::optional<std::uint32_t>(0u));
    EXPECT_FALSE(RBAdManager::ShouldRunSequence());
    EXPECT_EQ(Count("_setInterstitialListenerWithGameObject"), 1);

    // A mobile connection counts as online as well.
    ReachabilitySetFake(std::optional<std::uint32_t>(kReachabilityReachable | kReachabilityIsWWAN));
    // The clock says day 69, so a stored 68 is another day and the last condition is met.
    OrvanEngine::PlayerPrefs::SetInt(NewString("RBAdSequenceDay"), 68);
    EXPECT_TRUE(RBAdManager::ShouldRunSequence());
    s_ListenerAccepted = false;
    // A refusal by the bridge closes the gate but does not mark the day as used.
    EXPECT_FALSE(RBAdManager::ShouldRunSequence());
    s_ListenerAccepted = true;
    OrvanEngine::PlayerPrefs::SetInt(NewString("RBAdSequenceDay"), 69);
    // The stored day is now today's, which closes the gate and also sets shownToday.
    EXPECT_FALSE(RBAdManager::ShouldRunSequence());
    EXPECT_TRUE(RBAdManager::shownToday);
    OrvanEngine::PlayerPrefs::SetInt(NewString("RBAdSequenceDay"), 68);
    // Putting another day back does not reopen it: once shownToday is set, it holds whatever the
    // preferences say.
    EXPECT_FALSE(RBAdManager::ShouldRunSequence());
}

TEST_F(AdManagerTest, UserInfoGoesToTheBridgeAsJsonWithTheAdapterInDebugMode)
{
    std::string sent;
    // The entry's lambda captures nothing, so it reaches the local string through this static
    // pointer, which is set anew on each run and cleared at the end, before the string is gone.
    static std::string* s_Sent = nullptr;
    s_Sent = &sent;
    AdScripts::RBAdEntryPoints entries = RecordingEntries();
    entries.setUserInfo = [](const char* info) { *s_Sent = info; };
    AdScripts::RBDeviceAdPlatform::SetEntryPoints(entries);
    const Ref<AdScripts::RBUserInfo> info(
        static_cast<AdScripts::RBUserInfo*>(NewScriptingObject(AdScripts::RBUserInfo::s_ScriptingClass)));
    info->gender = NewString("f");
    info->birthday = NewString("2000-01-02");
    info->maritalStatus = NewString("single");
    info->age = NewString("26");
    // No manager has been started in this test; the info reaches the bridge without one.
    info->Send();
    // The text is compared as a whole, so the order of the keys and the blank after each comma
    // matter, and the age is sent as a string.
    EXPECT_EQ(sent, R"({"gender":"f", "birthday":"2000-01-02", "maritalStatus":"single", "age":"26"})");
    EXPECT_EQ(LinesWith(std::string("[RBAdManager] User info: ") + sent).size(), 1u);
    EXPECT_TRUE(AdScripts::RBAdMediation::get_platform()->get_DebugMode());
    // In debug mode the platform adapter writes a line of its own, in addition to the one from
    // Send.
    EXPECT_EQ(LinesWith("[RBAdManager] SetUserInfo: {").size(), 1u);

    RBAdManager::ShowExitOrMandatory(false);
    // With false the call ends in the mandatory interstitial.
    EXPECT_EQ(Count("_showMandatoryInterstitial"), 1);
    s_Sent = nullptr;
}
