// The start and loading screens on the headless scene with the ad client:
// both roads from the start screen into the main scene on the fake clock
// (the scene loads the scripts ask for are recorded), the start message as
// the GUI pass draws it, and the loading screen's skip.

#include "App/Scripts/Ads/AdRegistration.h"
#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"
#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/AppBootstrap.h"
#include "App/Scripts/StartScreens.h"
#include "Platform/Device/Reachability.h"
#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineUI/UI/Selectable.h"
#include "Scripts/EngineUI/UI/Text.h"
#include "Tests/Support/GUIDrawRecorder.h"

#include <optional>

namespace
{
    using AdTests::SceneLoad;
    using AdTests::SceneLoads;
    using AdTests::Utf8;
    using AppScripts::LoadingScreen;
    using AppScripts::StartScreenMessage;
    using Scripting::Ref;

    // The lambdas in Entries read and write these two without captures, so they outlive a test,
    // and the fixture's constructor has to put them back before each one.
    bool s_ListenerAccepted = false;
    int s_Interstitials = 0;

    // Takes the native table whole and replaces just two entries, so the rest of the ad client
    // still runs through what NativeAdEntryPoints supplies. The listener call answers with
    // whatever s_ListenerAccepted holds at that moment, so a test has to set it before the ad
    // manager asks.
    AdScripts::RBAdEntryPoints Entries()
    {
        AdScripts::RBAdEntryPoints e = AdScripts::NativeAdEntryPoints();
        e.setInterstitialListenerWithGameObject = [](const char*) { return s_ListenerAccepted; };
        e.showInterstitial = [] { ++s_Interstitials; };
        return e;
    }

    // 2026-03-10 12:00 universal time.
    std::uint64_t MarchTenth(void*)
    {
        // Milliseconds since 1970: 20522.5 days of 86400000 each, the half day being noon.
        return 1773144000000ull;
    }

    class StartScreenTest : public AdTests::AdClientTest
    {
    protected:
        StartScreenTest()
        {
            // Class state survives from one test to the next, so it is reset here and again in the
            // destructor. The asset files, the entry points and the clock are in place before a
            // test adds its first component.
            AppScripts::ResetStartupStatics();
            AppScripts::Corvalin::ResetAnalyticsStatics();
            s_ListenerAccepted = false;
            s_Interstitials = 0;
            WriteAsset(AdScripts::RBAdConfigLoader::kSettingsFileName, AdTests::kSettings);
            WriteAsset(AdScripts::RBAdConfigLoader::kOptionsFileName, AdTests::kOptions);
            AdScripts::RBDeviceAdPlatform::SetEntryPoints(Entries());
            SetWallClockSource(&MarchTenth, nullptr);
        }
        ~StartScreenTest() override
        {
            AppScripts::ResetStartupStatics();
            AppScripts::Corvalin::ResetAnalyticsStatics();
            // An empty optional takes the fake reachability away again, and the null clock source
            // below does the same for MarchTenth; both are process-wide and would leak into the
            // next test.
            ReachabilitySetFake(std::nullopt);
            SetWallClockSource(nullptr, nullptr);
            // Undoes the portrait screen of the message test, whose size is global too.
            UiTestScene::SetScreenSize(1136, 640);
        }

        // The start scene: the bootstrap with the ad manager, and the
        // message; ready counts the bootstrap's ready events.
        Ref<StartScreenMessage> StartScene(bool waitForClient, int& ready)
        {
            // Subscribed before the bootstrap exists, so an event raised as early as its first
            // frame is counted. The handler holds ready by reference: the caller's int must
            // outlive the frames it steps.
            AppScripts::AppBootstrap::add_OnReady(
                Scripting::NewClosureDelegate<AppScripts::AppBootstrap::ReadyHandler>([&ready] { ++ready; }));
            UiTestScene::NewObject("Bootstrap")->AddComponent<AppScripts::AppBootstrap>();
            UiTestScene::NewObject("RBAdManager")->AddComponent<AdScripts::RBAdManager>();
            const Ref<StartScreenMessage> start = UiTestScene::NewObject("Start")->AddComponent<StartScreenMessage>();
            // Set after the component has been added but before a frame is stepped, so the
            // screen's start already sees it.
            start->waitForClient = waitForClient;
            return start;
        }

        // The loading scene's screen: its label and skip button under the
        // first child.
        static Ref<LoadingScreen> LoadingScene()
        {
            const Ref<OrvanEngine::GameObject> go = UiTestScene::NewObject("Loading");
            // Switched off before LoadingScreen is added, so that its wake-up waits until the test
            // activates the object. By then the label and the skip button must hang under the
            // canvas, the first child.
            go->SetActive(false);
            const Ref<OrvanEngine::GameObject> canvas = UiTestScene::NewObject("Canvas");
            canvas->get_transform()->SetParent(go->get_transform());
            const Ref<OrvanEngine::GameObject> label = UiTestScene::NewObject(LoadingScreen::kLabelName);
            label->AddComponent<OrvanEngine::UI::Text>();
            label->get_transform()->SetParent(canvas->get_transform());
            const Ref<OrvanEngine::GameObject> skip = UiTestScene::NewObject(LoadingScreen::kSkipName);
            skip->AddComponent<OrvanEngine::UI::Button>();
            skip->get_transform()->SetParent(canvas->get_transform());
            const Ref<LoadingScreen> screen = go->AddComponent<LoadingScreen>();
            return screen;
        }

        // A destroyed object leaves its reference non-null, so a null check would not do; the
        // engine's conversion to bool tells the two apart.
        static bool Alive(const Ref<OrvanEngine::Object>& object) { return OrvanEngine::Object::op_Implicit(object); }
    };
}

TEST_F(StartScreenTest, WithTheGateClosedTheMainSceneLoadsDuringStart)
{
    // Neither a reachable network nor an accepted listener is set here; those are the two things
    // the open-gate test adds.
    int ready = 0;
    StartScene(false, ready);
    scene.StepFrame();
    scene.StepFrame();
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0], (SceneLoad{1, true}));
    EXPECT_EQ(ready, 1);
    // Five seconds on the fake clock, well past the 1.2 s wait of the open gate, so a delayed
    // second load would show up.
    for (int i = 0; i < 10; ++i)
        scene.StepFrame(0.5);
    EXPECT_EQ(SceneLoads().size(), 1u) << "nothing later";
    EXPECT_EQ(ready, 1);
}

TEST_F(StartScreenTest, WithTheGateOpenTheItemsShowThenTheLoadingScreenThenTheMainScene)
{
    // Both have to be set before StartScene, since the gate is already decided after the two
    // frames below.
    ReachabilitySetFake(std::optional<std::uint32_t>(kReachabilityReachable));
    s_ListenerAccepted = true;
    int ready = 0;
    const Ref<StartScreenMessage> start = StartScene(false, ready);
    scene.StepFrame();
    scene.StepFrame();
    ASSERT_TRUE(start->gateOpen);
    EXPECT_TRUE(SceneLoads().empty()) << "waits 1.2 s, then the sequence";
    std::vector<std::string> shown;
    // Ends at the first scene load; the 200 rounds of 0.25 s, 50 s in all, only stop a sequence
    // that never loads anything from looping for ever.
    for (int i = 0; i < 200 && SceneLoads().empty(); ++i)
    {
        scene.StepFrame(0.25);
        const std::string message = Utf8(start->message);
        // Drops the running "Loading" texts and counts an item once however many frames it stays,
        // comparing it with the last item kept rather than with the last message seen.
        if (message.rfind("Loading", 0) != 0 && (shown.empty() || shown.back() != message))
            shown.push_back(message);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Tuning the effects", "Almost ready"})) << "the announced items";
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0], (SceneLoad{2, true})) << "the loading scene";

    // The loading scene's screen goes on to the main scene in its wake-up.
    AdTests::SetLevelIndex(2);
    const Ref<LoadingScreen> screen = LoadingScene();
    // Activation runs the wake-up at once, so the label, the second load and the interstitial can
    // be checked before another frame.
    screen->get_gameObject()->SetActive(true);
    EXPECT_EQ(Utf8(screen->label->get_text()), "Loading in 10");
    ASSERT_EQ(SceneLoads().size(), 2u);
    EXPECT_EQ(SceneLoads()[1], (SceneLoad{1, true})) << "the main scene";
    EXPECT_EQ(s_Interstitials, 1);
    // Destruction takes effect with the frame, hence one step before the object is tested.
    scene.StepFrame();
    EXPECT_FALSE(Alive(Ref<OrvanEngine::Object>(screen.Get()))) << "destroyed in its wake-up frame";
    EXPECT_EQ(ready, 1);
}

TEST_F(StartScreenTest, TheMessageIsCentredAtATwentiethOfTheWidthAndItsTextsRepeatEveryTwoSeconds)
{
    // The size must stand before the start screen draws, as the expected numbers follow from it:
    // the font size 54 is 1080 / 20.
    UiTestScene::SetScreenSize(1080, 1920);
    RunInitCallbacks();
    CreateIMGUIModule();
    GUIDrawRecorder::Calls().clear();
    int ready = 0;
    const Ref<StartScreenMessage> start = StartScene(true, ready);
    start->waitForClient = true;
    scene.StepFrame(0.125);
    const auto labels = GUIDrawRecorder::Repainted("label");
    ASSERT_FALSE(labels.empty());
    // The list may hold several repaints; the last one is what stayed on the screen.
    const auto& label = labels.back();
    EXPECT_EQ(label.fontSize, 54);
    EXPECT_EQ(label.rect.x, 432);
    EXPECT_EQ(label.rect.y, 832);
    EXPECT_EQ(label.rect.width, 270);
    EXPECT_EQ(label.rect.height, 108);
    EXPECT_EQ(label.text, "Loading");

    // Frames of an eighth of a second, exact on the fake clock. The screen
    // starts in the first frame, after that frame's delayed calls, so its
    // first wait ends in the sixth frame; from then on each text stays four
    // frames, and the first comes back 2 s after it was set.
    std::vector<std::pair<int, std::string>> changes{{1, Utf8(start->message)}};
    // The second text is set in frame 6 and returns in frame 22, 16 frames of 0.125 s or 2 s
    // later, so 22 is the first frame that shows a whole cycle.
    for (int frame = 2; frame <= 22; ++frame)
    {
        scene.StepFrame(0.125);
        if (Utf8(start->message) != changes.back().second)
            changes.emplace_back(frame, Utf8(start->message));
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Loading"}, {6, "Loading."}, {10, "Loading.."}, {14, "Loading..."}, {18, "Loading"}, {22, "Loading."}};
    EXPECT_EQ(changes, expected);
    DestroyIMGUIModule();
}

TEST_F(StartScreenTest, ASkipIsConsumedOnceAndRaisesTheCheckThenTheSkipEventAndLoadsTheMainScene)
{
    // Both handlers write into one list, so the order of the check and the skip event is tested
    // along with their number.
    std::vector<std::string> raised;
    AppScripts::ConnectionCheck::add_OnCheck(Scripting::NewClosureDelegate<AppScripts::ConnectionCheck::CheckHandler>(
        [&raised](bool online) { raised.push_back(online ? "check online" : "check offline"); }));
    LoadingScreen::add_OnSkip(
        Scripting::NewClosureDelegate<LoadingScreen::SkipHandler>([&raised] { raised.push_back("skip"); }));
    EXPECT_FALSE(LoadingScreen::ConsumeSkip());
    EXPECT_TRUE(raised.empty()) << "nothing raised without a skip";

    const Ref<LoadingScreen> screen = LoadingScene();
    screen->get_gameObject()->SetActive(true);
    // Removes whatever the wake-up itself asked for, leaving only the load that the skip causes.
    SceneLoads().clear();
    // The skip button pressed in the wake-up frame.
    screen->skipButton->get_onClick()->Invoke();
    EXPECT_TRUE(LoadingScreen::skipped);
    scene.StepFrame();
    EXPECT_EQ(SceneLoads(), (std::vector<SceneLoad>{{1, false}})) << "asynchronously";
    EXPECT_EQ(LinesWith("LoadingSkipped").size(), 1u) << "the analytics event";

    // The skipped flag is class state, so it can still be consumed after the load was requested.
    // The first call returns true and clears it; the second returns false and adds nothing to
    // raised.
    EXPECT_TRUE(LoadingScreen::ConsumeSkip());
    EXPECT_EQ(raised, (std::vector<std::string>{"check offline", "skip"}));
    EXPECT_EQ(LinesWith("LoadingScreen: skipped").size(), 1u);
    EXPECT_FALSE(LoadingScreen::ConsumeSkip());
    EXPECT_EQ(raised.size(), 2u);
}
