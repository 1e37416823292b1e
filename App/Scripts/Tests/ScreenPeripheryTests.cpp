// The main scene's periphery on a headless screen: the connection check
// against a probe file that is there or not, the slide panel and its
// button, the ad-time audio muter through the ad client's hub, the
// preference and tween helpers, and the small controllers under injected
// taps.

#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/PlayerController.h"
#include "App/Scripts/ScreenHelpers.h"
#include "App/Scripts/SmallControllers.h"
#include "App/Scripts/StartScreens.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "App/Scripts/UIConfirmDialog.h"
#include "App/Scripts/UILoadingBarWindow.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UITexture.h"
#include "Platform/Host/UIApplication.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Tests/Support/ControllerBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace WindowTests;
using namespace AppScripts;

namespace
{
    // The counters stand at namespace scope so that the lambdas below reach them without a
    // capture. The fixture sets them to 0 for each test.
    int s_Interstitials = 0;
    int s_ExitInterstitials = 0;
    int s_MandatoryInterstitials = 0;

    // Begins with the native entry points and replaces just the three that show an interstitial;
    // the other entries stay native.
    AdScripts::RBAdEntryPoints CountingEntries()
    {
        AdScripts::RBAdEntryPoints e = AdScripts::NativeAdEntryPoints();
        e.showInterstitial = [] { ++s_Interstitials; };
        e.showInterstitialOnExit = [] { ++s_ExitInterstitials; };
        e.showMandatoryInterstitial = [] { ++s_MandatoryInterstitials; };
        return e;
    }

    // The engine source's own flag: scripts only set it.
    bool Muted(const Ref<OrvanEngine::AudioSource>& source)
    {
        // Reads the flag from the engine object behind the script object. The leading :: picks the
        // engine's AudioSource over the script class of the same name.
        return static_cast<::AudioSource*>(GetCachedPtrFromScriptingObject(source.Get()))->GetMute();
    }

    // The ad mediation, its entry points, the check event, the loading screen's skip, the
    // interstitial hub and the opened links are static state that outlives a test. The fixture
    // therefore resets them both when it is made and when it goes, so that neither an earlier test
    // nor a later one sees what this one left.
    class PeripheryTest : public WindowTest
    {
    protected:
        PeripheryTest()
        {
            s_Interstitials = s_ExitInterstitials = s_MandatoryInterstitials = 0;
            AdScripts::RBAdMediation::ResetStatics();
            AdScripts::RBDeviceAdPlatform::SetEntryPoints(CountingEntries());
            ConnectionCheck::ClearCheckEvent();
            LoadingScreen::ResetStatics();
            AdScripts::RBInterstitialEvents::ResetStatics();
            UIApplication::sharedApplication().clearOpenedURLs();
            // The player always has its files; the screen without audio
            // makes none.
            if (GetFileSystemIfCreated() == nullptr)
            {
                CreateFileSystem();
                // Remembers that this fixture made the file system, so the destructor leaves alone
                // one that was there before.
                m_MadeFileSystem = true;
            }
        }
        ~PeripheryTest() override
        {
            if (m_MadeFileSystem)
                DestroyFileSystem();
            ConnectionCheck::ClearCheckEvent();
            LoadingScreen::ResetStatics();
            AdScripts::RBInterstitialEvents::ResetStatics();
            AdScripts::RBAdMediation::ResetStatics();
            // The native entries go back in, so ads asked for after this test no longer reach the
            // counters.
            AdScripts::RBDeviceAdPlatform::SetEntryPoints(AdScripts::NativeAdEntryPoints());
            UIApplication::sharedApplication().clearOpenedURLs();
            // With an error code the removal reports a failure without throwing, which matters in
            // a destructor. A file that was never written, as in the offline tests, is no error.
            std::error_code ignored;
            std::filesystem::remove(ProbeFile(), ignored);
        }

        static std::string ProbeFile()
        {
            // The process id keeps test processes that run at the same time from seeing each
            // other's probe file, which would turn an offline check into an online one.
            return (std::filesystem::temp_directory_path() / ("orvan-probe-" + std::to_string(::getpid()))).string();
        }

        // The panel's slide panel, open, and the check over a panel with its
        // button, hidden once started; the probe answers when online.
        Ref<ConnectionCheck> Check(bool online)
        {
            // The stream is a temporary, so the file is written and closed by the end of this
            // statement, before the check can read it. Offline, nothing is written and the address
            // leads to no file.
            if (online)
                std::ofstream(ProbeFile()) << "ok";
            slide = NewSlidePanel(SlidePanel::kPanelName);
            // Set directly instead of through toggle(), so the setup does not pass through the
            // toggling that the tests count.
            slide->isOpen = true;
            panelButton = Button("NoConnection", 0, 0, 200, 100);
            const Ref<ConnectionCheck> check = SceneObject("Check")->AddComponent<ConnectionCheck>();
            // The panel is the button's own object, so hiding the panel also takes the button
            // away, and the tests read the panel's state from the button.
            check->panel = panelButton->get_gameObject();
            check->slidePanel = slide;
            check->probeAddress = Scripting::NewString("file://" + ProbeFile());
            // This frame starts the check, which subscribes to OnCheck. The panel is hidden only
            // afterwards, so a test that finds it shown knows that the check's result did it.
            scene.StepFrame();
            panelButton->get_gameObject()->SetActive(false);
            return check;
        }

        // A slide panel on an object of that name, with the Animator it
        // plays.
        Ref<SlidePanel> NewSlidePanel(const char* name)
        {
            const Ref<OrvanEngine::GameObject> object = SceneObject(name);
            const Ref<SlidePanel> panel = object->AddComponent<SlidePanel>();
            panel->animator = object->AddComponent<OrvanEngine::Animator>();
            return panel;
        }

        // Frames enough for a file download to finish.
        void Download()
        {
            // A fixed number of frames, with no look at whether the download is done. The offline
            // case needs them too, since the panel shows only once the failure has come back.
            for (int i = 0; i < 20; ++i)
                scene.StepFrame();
        }

        Ref<SlidePanel> slide;
        Ref<UIButton> panelButton;
        bool m_MadeFileSystem = false;
    };
}

TEST_F(PeripheryTest, TheCheckShowsThePanelOnlyOfflineAndAsksAnInterstitialOnlyOnlineWhenAsked)
{
    struct Case
    {
        bool online, showAd, panelShown;
        int interstitials;
    };
    // Being offline wins over the wish for an ad: the first case asks for one and gets the panel
    // and no interstitial. Online, the panel stays hidden and the argument alone decides, giving 0
    // interstitials for false and 1 for true.
    const Case cases[] = {{false, true, true, 0}, {true, false, false, 0}, {true, true, false, 1}};
    for (const Case& c : cases)
    {
        s_Interstitials = 0;
        const Ref<ConnectionCheck> check = Check(c.online);
        // OnCheck is null until a check has subscribed, so it can be invoked only after the frame
        // that Check() steps.
        ConnectionCheck::OnCheck->Invoke(c.showAd);
        Download();
        EXPECT_EQ(bool(check->online), c.online) << c.online << c.showAd << " " << ProbeFile();
        EXPECT_EQ(panelButton->get_gameObject()->get_activeSelf(), c.panelShown) << c.online << c.showAd;
        EXPECT_EQ(s_Interstitials, c.interstitials) << c.online << c.showAd;
        EXPECT_TRUE(slide->isOpen) << "showing changes nothing else";
        OrvanEngine::Object::Destroy(check->get_gameObject());
        OrvanEngine::Object::Destroy(slide->get_gameObject());
        OrvanEngine::Object::Destroy(panelButton->get_gameObject());
        // Destroy takes effect with the frame. Without this step the old check would still be
        // subscribed in the next case and answer the same raise a second time.
        scene.StepFrame();
        std::error_code ignored;
        // A probe file left behind would make an offline case that follows an online one find
        // itself online.
        std::filesystem::remove(ProbeFile(), ignored);
    }
    EXPECT_EQ(ConnectionCheck::OnCheck, nullptr) << "a check that is gone leaves the event";
}

TEST_F(PeripheryTest, ThePanelsButtonHidesThePanelAndClosesTheSlidePanelOnly)
{
    const Ref<ConnectionCheck> check = Check(false);
    ConnectionCheck::OnCheck->Invoke(false);
    Download();
    ASSERT_TRUE(panelButton->get_gameObject()->get_activeSelf());
    // The log may already hold toggle lines, so the test compares with the count before the tap.
    const int toggles = Logged(SlidePanel::kToggleLine);
    Tap(panelButton->get_gameObject());
    EXPECT_FALSE(panelButton->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(slide->isOpen);
    EXPECT_EQ(Logged(SlidePanel::kToggleLine), toggles + 1);
    EXPECT_EQ(s_Interstitials, 0);
    // Hidden again with the slide panel closed: only the panel changes.
    check->SetPanelShown(false);
    EXPECT_FALSE(slide->isOpen);
    // The count has not moved, so hiding the panel closes the slide panel only if it is open. A
    // plain toggle would have opened it again.
    EXPECT_EQ(Logged(SlidePanel::kToggleLine), toggles + 1);
}

TEST_F(PeripheryTest, AfterASkipTheSlidePanelOpensAndRaisesTheCheckTwiceItself)
{
    std::vector<bool> raised;
    // No ConnectionCheck exists in this test, so the handler sees the raises of the loading screen
    // and the slide panel alone. It refers to the local vector, so the event must not be raised
    // after the test body ends; the fixture's destructor clears it.
    ConnectionCheck::add_OnCheck(
        Scripting::NewClosureDelegate<ConnectionCheck::CheckHandler>([&raised](bool v) { raised.push_back(v); }));
    LoadingScreen::skipped = true;
    const Ref<SlidePanel> other = NewSlidePanel("OtherPanel");
    scene.StepFrame();
    // A panel of another name also leaves the skip standing, so the panel made next still finds
    // it.
    EXPECT_FALSE(other->isOpen) << "another panel does not open";
    EXPECT_TRUE(raised.empty());

    const Ref<SlidePanel> panel = NewSlidePanel(SlidePanel::kPanelName);
    scene.StepFrame();
    EXPECT_TRUE(panel->isOpen);
    EXPECT_FALSE(bool(LoadingScreen::skipped)) << "the skip is read once";
    // The loading screen's own raise as the skip is read, then the panel's two.
    EXPECT_EQ(raised, (std::vector<bool>{false, false, false}));
    // The second call finds the panel closed and must leave it so; a toggle in its place would
    // open it again.
    panel->closeIfOpen();
    panel->closeIfOpen();
    EXPECT_FALSE(panel->isOpen);
    EXPECT_EQ(raised.size(), 3u) << "closing raises nothing";
}

// The panel's toggle sets its Animator's play-state flag, the parameter its
// controller's open and close states go by.
TEST_F(PeripheryTest, TheSlidePanelSetsItsAnimatorsPlayStateFlag)
{
    // The module has to exist before the playable is made and to outlast it, so it is created
    // first and destroyed last.
    CreateDirectorModule();
    ControllerBuilder builder;
    // The smallest controller that serves: one layer, one machine with a single state, and one
    // bool parameter that starts at 0. The parameter is known by the CRC32 of its name, the same
    // hash that flag() asks for.
    builder.machines.push_back({});
    builder.machines[0].states.push_back({});
    builder.layers.push_back({});
    builder.parameters.push_back({rotavex::CRC32(PlayerController::playStateKey), rotavex::kBoolType, 0.f});
    AnimatorController& controller = builder.NewController();
    auto* playable = NewPlayable<AnimatorControllerPlayable>();
    playable->SetController(&controller);

    const Ref<SlidePanel> panel = NewSlidePanel("Drawer");
    // Hands the playable to the engine's Animator behind the script one, so that what toggle()
    // sets on the panel's Animator arrives at the playable read below.
    static_cast<::Animator*>(GetCachedPtrFromScriptingObject(panel->animator.Get()))->Play(playable, nullptr);
    auto flag = [&] {
        bool value = false;
        // The result code is checked as well as the value: an unknown parameter would leave the
        // value false and let the check after the second toggle pass for nothing.
        EXPECT_EQ(playable->GetBool(rotavex::CRC32(PlayerController::playStateKey), value), kParameterDone);
        return value;
    };
    // No frame is stepped between a toggle and its check, so the flag has to be set within the
    // call: true as the panel opens, false as it closes.
    panel->toggle();
    EXPECT_TRUE(flag());
    panel->toggle();
    EXPECT_FALSE(flag());

    // Users go before what they use: first the panel with the Animator that plays the playable,
    // then the playable's hold on the controller, then the playable, and the controller after it.
    OrvanEngine::Object::DestroyImmediate(panel->get_gameObject());
    playable->SetController(nullptr);
    GetDirectorModule().DestroyPlayable(playable);
    DestroyObject(&controller);
    scene.StepFrame();
    DestroyDirectorModule();
}

TEST_F(PeripheryTest, OnlyATaggedButtonTogglesTheSlidePanel)
{
    // Registered first, so that the name given to set_tag below is one the tag manager knows.
    GetTagManager()->RegisterTag(kFirstUserTag, SlidePanelButton::kButtonTag);
    const Ref<SlidePanel> panel = NewSlidePanel(SlidePanel::kPanelName);
    const Ref<UIButton> untagged = Button("Untagged", -200, 0);
    untagged->get_gameObject()->AddComponent<SlidePanelButton>();
    const Ref<UIButton> tagged = Button("Tagged", 200, 0);
    // The tag must be in place before the frame that starts the component, because that is when it
    // decides whether to listen.
    tagged->get_gameObject()->set_tag(Scripting::NewString(SlidePanelButton::kButtonTag));
    tagged->get_gameObject()->AddComponent<SlidePanelButton>();
    scene.StepFrame();
    // An untagged button gets no click handler at all, as opposed to one that ignores the tap.
    EXPECT_EQ(untagged->clickEvents->Count(), 0);
    Tap(untagged->get_gameObject());
    EXPECT_FALSE(panel->isOpen);
    Tap(tagged->get_gameObject());
    EXPECT_TRUE(panel->isOpen);
    Tap(tagged->get_gameObject());
    EXPECT_FALSE(panel->isOpen);
}

TEST_F(PeripheryTest, TheMuterSilencesTheSourcesOfAnAdAndRestoresOnlyThose)
{
    const Ref<UIPanel> overlay = LoomTools::AddChild<UIPanel>(scene.panel->get_gameObject());
    // This child is there just to make the next one the second, since the muter finds
    // secondChildObject by its position when it starts.
    LoomTools::AddChild(overlay->get_gameObject());
    const GameObjectRef second = LoomTools::AddChild(overlay->get_gameObject());
    const Ref<AdAudioMuter> muter = overlay->get_gameObject()->AddComponent<AdAudioMuter>();
    const Ref<OrvanEngine::AudioSource> before = SceneObject("Before")->AddComponent<OrvanEngine::AudioSource>();
    const Ref<OrvanEngine::AudioSource> mutedByHand = SceneObject("ByHand")->AddComponent<OrvanEngine::AudioSource>();
    // Muted before any ad, this source shows below that a restore leaves alone what the muter did
    // not mute.
    mutedByHand->set_mute(true);
    scene.StepFrame();
    EXPECT_EQ(muter->secondChildObject, second);
    EXPECT_EQ(muter->parentObject, scene.panel->get_gameObject());
    EXPECT_FLOAT_EQ(overlay->get_alpha(), 0.0f);

    // Restoring without a mute changes only the overlay.
    overlay->set_alpha(1.0f);
    // No ad was shown, so the muter has nothing noted down to restore: the overlay goes back to
    // alpha 0 and both sources keep their state.
    AdScripts::RBInterstitialEvents::RaiseInterstitialClosed();
    EXPECT_FLOAT_EQ(overlay->get_alpha(), 0.0f);
    EXPECT_TRUE(Muted(mutedByHand));
    EXPECT_FALSE(Muted(before));

    // An interstitial, then a video: the hub's shown and closed events.
    for (bool video : {false, true})
    {
        // Audible again, this source is now among those the ad silences, so it must come back
        // unmuted when the ad closes.
        mutedByHand->set_mute(false);
        if (video)
            AdScripts::RBInterstitialEvents::RaiseVideoShown();
        else
            AdScripts::RBInterstitialEvents::RaiseInterstitialShown();
        EXPECT_FLOAT_EQ(overlay->get_alpha(), 1.0f) << video;
        EXPECT_TRUE(Muted(before)) << video;
        EXPECT_TRUE(Muted(mutedByHand)) << video;
        // Two sources made while the ad is showing. A restore that went over the scene's sources
        // at closing time would also unmute the second, so the muter has to keep to those it muted
        // when the ad was shown.
        const Ref<OrvanEngine::AudioSource> after = SceneObject("After")->AddComponent<OrvanEngine::AudioSource>();
        const Ref<OrvanEngine::AudioSource> afterMuted = SceneObject("AfterMuted")->AddComponent<OrvanEngine::AudioSource>();
        afterMuted->set_mute(true);
        if (video)
            AdScripts::RBInterstitialEvents::RaiseVideoClosed();
        else
            AdScripts::RBInterstitialEvents::RaiseInterstitialClosed();
        EXPECT_FLOAT_EQ(overlay->get_alpha(), 0.0f) << video;
        EXPECT_FALSE(Muted(before)) << video;
        EXPECT_FALSE(Muted(mutedByHand)) << video;
        EXPECT_FALSE(Muted(after)) << video << ": made after the mute, never muted";
        EXPECT_TRUE(Muted(afterMuted)) << video << ": made after the mute, never unmuted";
        // Removed at once, so the video pass begins with the same two sources as the interstitial
        // pass.
        OrvanEngine::Object::DestroyImmediate(after->get_gameObject());
        OrvanEngine::Object::DestroyImmediate(afterMuted->get_gameObject());
    }

    // Gone, it leaves the hub: the next ad reaches nothing.
    OrvanEngine::Object::Destroy(overlay->get_gameObject());
    // The overlay and its muter go with this frame. The muter was the hub's only subscriber here,
    // so its events fall back to null.
    scene.StepFrame();
    EXPECT_EQ(AdScripts::RBInterstitialEvents::OnInterstitialShown, nullptr);
    EXPECT_EQ(AdScripts::RBInterstitialEvents::OnVideoClosed, nullptr);
}

TEST_F(PeripheryTest, PreferenceAndTweenTogglesAlternate)
{
    const Ref<PrefToggle> pref = SceneObject("Pref")->AddComponent<PrefToggle>();
    pref->key = Scripting::NewString("PeripheryToggle");
    // Removes what an earlier run may have stored, so the first toggle meets a missing key: it
    // reads 0 and writes 1, and the second writes 0. The fallback of -1 in the checks tells a
    // stored 0 from a key that is not there.
    OrvanEngine::PlayerPrefs::DeleteKey(pref->key);
    pref->Toggle();
    EXPECT_EQ(OrvanEngine::PlayerPrefs::GetInt(pref->key, -1), 1) << "a missing key reads 0";
    pref->Toggle();
    EXPECT_EQ(OrvanEngine::PlayerPrefs::GetInt(pref->key, -1), 0);

    const Ref<TweenAlpha> tween = Quad("Faded", 0, 0, 50, 50, scene.panel->get_gameObject())
                                      ->get_gameObject()
                                      ->AddComponent<TweenAlpha>();
    // Switched off so that it does not play by itself; that it is on after the first toggle is
    // then the toggle's doing.
    tween->set_enabled(false);
    const Ref<TweenToggle> toggle = SceneObject("Tween")->AddComponent<TweenToggle>();
    toggle->tween = tween;
    // The flag holds the direction of the next toggle and flips with each one: true plays forward
    // and leaves false, then false plays in reverse and leaves true again.
    toggle->forward = true;
    toggle->Toggle();
    EXPECT_EQ(tween->get_direction(), PlayDirection::Forward);
    EXPECT_TRUE(tween->get_enabled());
    toggle->Toggle();
    EXPECT_EQ(tween->get_direction(), PlayDirection::Reverse);
    EXPECT_TRUE(bool(toggle->forward));

    // The reset wipes only when asked.
    OrvanEngine::PlayerPrefs::SetInt(pref->key, 1);
    SceneObject("Keep")->AddComponent<PrefsReset>();
    scene.StepFrame();
    EXPECT_TRUE(OrvanEngine::PlayerPrefs::HasKey(pref->key));
    // The flag is set after AddComponent and still counts, because the component acts in the frame
    // that follows and not as it is added.
    SceneObject("Wipe")->AddComponent<PrefsReset>()->wipe = true;
    scene.StepFrame();
    EXPECT_FALSE(OrvanEngine::PlayerPrefs::HasKey(pref->key));
}

TEST_F(PeripheryTest, ASlidingMenuToggledTwiceLeavesTheBackKeyStackAsItWas)
{
    MainScreen();
    // The main screen may have entries of its own on the stack, so the checks below count from
    // here and not from 0.
    const std::int32_t stacked = BackKeyStack::GetCount();
    const Ref<UIButton> menuButton = Button("MenuButton", 0, -250, 100, 60);
    const Ref<UIWidget> menuWidget = Quad("Menu", 0, 100, 300, 200, scene.panel->get_gameObject());
    const Ref<TweenPosition> slide = menuWidget->get_gameObject()->AddComponent<TweenPosition>();
    slide->duration = kOpenSeconds;
    // Both tweens are switched off, so they wait for the menu to start them instead of playing in
    // the first frame.
    slide->set_enabled(false);
    // At x 300 the overlay stands clear of the menu button at x 0, so a tap on that button still
    // reaches it while the overlay is showing.
    const Ref<UIButton> overlayButton = Button("Overlay", 300, 0, 200, 200, nullptr, 5);
    const Ref<TweenAlpha> overlay = overlayButton->get_gameObject()->AddComponent<TweenAlpha>();
    overlay->duration = kOpenSeconds;
    overlay->set_enabled(false);
    const Ref<SlidingMenu> menu = menuWidget->get_gameObject()->AddComponent<SlidingMenu>();
    menu->menuButton = menuButton;
    menu->overlay = overlay;
    menu->direction = 0;
    std::vector<std::string> ran;
    EventDelegate::Add(menu->onOpened,
                       Scripting::NewClosureDelegate<EventDelegate::Handler>([&ran] { ran.push_back("opened"); }));
    EventDelegate::Add(menu->onClosed,
                       Scripting::NewClosureDelegate<EventDelegate::Handler>([&ran] { ran.push_back("closed"); }));
    scene.StepFrame();
    const Ref<OrvanEngine::Collider> overlayCollider = overlay->get_gameObject()->GetComponent<OrvanEngine::Collider>();
    EXPECT_FALSE(overlayCollider->get_enabled()) << "the hidden overlay catches no taps";
    // The menu works out its target as it starts. It sits at y 100 and is 200 high, so direction 0
    // takes it to 100 - 200 = -100.
    EXPECT_EQ(slide->to, OrvanEngine::Vector3(0.0f, -100.0f, 0.0f)) << "down by its height";

    Tap(menuButton->get_gameObject());
    Settle();
    EXPECT_TRUE(bool(menu->isOpen));
    EXPECT_TRUE(overlayCollider->get_enabled());
    // Opening adds one entry and closing takes it off, whichever button closes the menu. An entry
    // left behind would pile up with each opening.
    EXPECT_EQ(BackKeyStack::GetCount(), stacked + 1);
    Tap(menuButton->get_gameObject());
    Settle();
    EXPECT_FALSE(bool(menu->isOpen));
    EXPECT_EQ(BackKeyStack::GetCount(), stacked);
    EXPECT_EQ(ran, (std::vector<std::string>{"opened", "closed"}));

    // The overlay closes an open menu too.
    Tap(menuButton->get_gameObject());
    // The menu has to be open before the next tap, since the overlay's collider is off while it is
    // hidden.
    Settle();
    Tap(overlayButton->get_gameObject());
    Settle();
    EXPECT_FALSE(bool(menu->isOpen));
    EXPECT_EQ(BackKeyStack::GetCount(), stacked);
}

TEST_F(PeripheryTest, ABackgroundOfTheScreensAspectFitsWholeAndAWiderOneIsCroppedCentred)
{
    // A screen whose aspect a texture of this device's sizes (powers of
    // two) can have.
    UiTestScene::SetScreenSize(1024, 512);
    const std::int32_t sw = OrvanEngine::Screen::get_width();
    const std::int32_t sh = OrvanEngine::Screen::get_height();
    // A full-screen widget in the root's units.
    const std::int32_t H = UIRoot::get_list()->buffer[0]->manualHeight;
    // The screen is 2:1, so the width comes to twice the root's height. The division is done in
    // floats, as whole numbers would drop the fraction of other aspects.
    const std::int32_t W = std::int32_t(float(H) * float(sw) / float(sh));
    struct Case
    {
        std::int32_t tw, th;
        OrvanEngine::Rect expected;
    };
    // On the 2:1 screen a 512 by 256 texture has the same aspect and shows whole. One of 2048 by
    // 512 is 4:1, so 2 / 4 = 0.5 of its width shows, starting at (1 - 0.5) / 2 = 0.25.
    const Case cases[] = {{sw / 2, sh / 2, OrvanEngine::Rect(0.0f, 0.0f, 1.0f, 1.0f)},
                          // Twice as wide: half its width shows, centred.
                          {sw * 2, sh, OrvanEngine::Rect(0.25f, 0.0f, 0.5f, 1.0f)}};
    for (const Case& c : cases)
    {
        const Ref<UITexture> widget = LoomTools::AddWidgetChild<UITexture>(scene.panel->get_gameObject(), 1);
        widget->SetDimensions(W, H);
        widget->set_mainTexture(OrvanEngine::Texture2D::New(c.tw, c.th));
        // Fitted at once and gone before a frame: the headless scene draws
        // no textured widgets.
        widget->get_gameObject()->AddComponent<BackgroundFitter>()->Fit();
        // Copied out before the widget is destroyed, since the checks come after it.
        const OrvanEngine::Rect r = widget->get_uvRect();
        OrvanEngine::Object::DestroyImmediate(widget->get_gameObject());
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.tw;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.tw;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.tw;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.tw;
    }
    // The size is set on the class and not on this test's scene, so it is put back for the tests
    // that follow. The checks above do not end the test when they fail, so this line is still
    // reached.
    UiTestScene::SetScreenSize(1136, 640);
}

TEST_F(PeripheryTest, LinksOpenFromTheirButtonsAndTheActivatorWaitsItsDelay)
{
    const Ref<UIButton> first = Button("First", -200, 0);
    const Ref<UIButton> second = Button("Second", 200, 0);
    const Ref<LinkMenu> menu = SceneObject("Links")->AddComponent<LinkMenu>();
    // Only the buttons are filled in; the addresses are those the menu brings along. Button and
    // address go together by index.
    menu->buttons = Scripting::ArrayRef<Ref<UIButton>>::New(2);
    menu->buttons[0] = first;
    menu->buttons[1] = second;
    scene.StepFrame();
    // The second button is tapped, not the first, so a menu that opened address 0 for each button
    // would fail.
    Tap(second->get_gameObject());
    ASSERT_EQ(UIApplication::sharedApplication().openedURLs().size(), 1u);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs()[0], Scripting::ToUTF8(menu->addresses[1]));
    EXPECT_EQ(Logged("LinkMenu: link 1"), 1);

    const Ref<UIButton> only = Button("Only", 0, 200);
    const Ref<LinkButtons> links = SceneObject("LinkButtons")->AddComponent<LinkButtons>();
    links->address = Scripting::NewString("https://orvan.example/both");
    // Just this one button is set, and the component has to start and work with it alone.
    links->firstButton = only;
    scene.StepFrame();
    Tap(only->get_gameObject());
    // The list still holds the link opened by the menu above, so the newest entry is the one to
    // look at.
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().back(), "https://orvan.example/both");

    const GameObjectRef hidden = SceneObject("Hidden");
    hidden->SetActive(false);
    // The activator sits on an object of its own: on the inactive one it would get no frames in
    // which to count down.
    const Ref<DelayedActivator> activator = SceneObject("Activator")->AddComponent<DelayedActivator>();
    EXPECT_FLOAT_EQ(activator->delay, 0.01f);
    activator->delay = 0.1f;
    activator->objects = Scripting::ArrayRef<GameObjectRef>::New(1);
    activator->objects[0] = hidden;
    // The default delay was replaced before this first frame. After 0.05 of the 0.1 seconds the
    // object must still be hidden.
    scene.StepFrame(0.05);
    EXPECT_FALSE(hidden->get_activeSelf());
    // Two frames make 0.1, right at the delay, where rounding or the starting frame could tip the
    // result. The third brings the time to 0.15, clearly past it.
    scene.StepFrame(0.05);
    scene.StepFrame(0.05);
    EXPECT_TRUE(hidden->get_activeSelf());
}

TEST_F(PeripheryTest, QuitConfirmQuitsOrHandsTheChoiceToTheAdClientByItsBox)
{
    // The dialog prefab: two buttons and the box, inactive until made.
    const GameObjectRef prefab = SceneObject("DialogPrefab");
    prefab->SetActive(false);
    const Ref<UIConfirmDialog> proto = prefab->AddComponent<UIConfirmDialog>();
    proto->firstButton = Button("Confirm", -100, 0, 100, 60, prefab);
    proto->secondButton = Button("Cancel", 100, 0, 100, 60, prefab);
    proto->checkBox = Quad("Box", 0, 100, 40, 40, prefab)->get_gameObject()->AddComponent<UIToggle>();
    proto->background = Quad("Background", 0, 0, 400, 300, prefab, 1)->get_gameObject();
    struct Case
    {
        bool box, confirm;
        bool quits;
        int exit, mandatory;
    };
    // Without the box, confirming quits and cancelling does nothing. With it ticked the game does
    // not quit either way: confirming asks for the exit interstitial and cancelling for the
    // mandatory one.
    const Case cases[] = {{false, true, true, 0, 0},
                          {true, true, false, 1, 0},
                          {false, false, false, 0, 0},
                          {true, false, false, 0, 1}};
    for (const Case& c : cases)
    {
        s_ExitInterstitials = s_MandatoryInterstitials = 0;
        const Ref<QuitConfirm> quit = SceneObject("Quit")->AddComponent<QuitConfirm>();
        quit->parent = scene.panel->get_gameObject();
        quit->prefab = prefab;
        quit->Open();
        ASSERT_NE(quit->dialog, nullptr);
        // Switched on by hand, because the prefab it is made from is inactive. From here on the
        // test uses the dialog's own box and buttons, not those of the prefab.
        quit->dialog->get_gameObject()->SetActive(true);
        Settle();
        // The box is set before the tap because the choice goes by its state when a button is
        // pressed.
        quit->dialog->checkBox->set_value(c.box);
        Tap((c.confirm ? quit->dialog->firstButton : quit->dialog->secondButton)->get_gameObject());
        Settle();
        EXPECT_EQ(QuitRequested(), c.quits) << c.box << c.confirm;
        EXPECT_EQ(s_ExitInterstitials, c.exit) << c.box << c.confirm;
        EXPECT_EQ(s_MandatoryInterstitials, c.mandatory) << c.box << c.confirm;
        // The quit request stays set in the input manager. Left there, it would make the second
        // case, which expects no quit, fail.
        if (c.quits)
            GetInputManager()->SetQuitRequested(false);
        // The dialog may already be gone after the tap. One that is still alive is removed, so
        // that its buttons do not lie over those of the next case at the same place.
        if (OrvanEngine::Object::IsAlive(quit->dialog.Get()))
            OrvanEngine::Object::Destroy(quit->dialog->get_gameObject());
        Settle();
    }
}

TEST_F(PeripheryTest, EmptyMessagesGetDefaultsTheLastItsOwnAndAClosedGateOpensNoWindow)
{
    const GameObjectRef prefab = SceneObject("BarPrefab");
    prefab->SetActive(false);
    const Ref<MessageLauncher> launcher = SceneObject("Launcher")->AddComponent<MessageLauncher>();
    EXPECT_FLOAT_EQ(launcher->barWidth, 0.4f);
    // Stops the test if the array is not of the expected length, before index 1 is written.
    ASSERT_EQ(launcher->messages.Length(), MessageLauncher::kMessageCount);
    launcher->messages[1] = Scripting::NewString("Tuning");
    launcher->parent = scene.panel->get_gameObject();
    launcher->prefab = prefab;
    // The empty messages are filled in during this frame: 0 and 2 get the common text and 3, the
    // last, its own, while the text set at index 1 is kept.
    scene.StepFrame();
    const std::string expected[] = {"Please wait", "Tuning", "Please wait", "Ready"};
    for (std::int32_t i = 0; i < MessageLauncher::kMessageCount; ++i)
        EXPECT_EQ(Scripting::ToUTF8(launcher->messages[i]), expected[i]) << i;
    // The parent and the prefab are both set, so the window is missing because of the closed gate
    // and not for want of something to build it from.
    EXPECT_EQ(launcher->window, nullptr) << "no ad client, no sequence to show";

    // More than four: warned, and still the last gets its own default.
    const Ref<MessageLauncher> five = SceneObject("Five")->AddComponent<MessageLauncher>();
    five->messages = Scripting::ArrayRef<Scripting::StringRef>::New(5);
    scene.StepFrame();
    EXPECT_EQ(Logged(MessageLauncher::kTooManyWarning), 1);
    // The last message is found by the array's length and not by kMessageCount: with five entries
    // index 4 gets the closing text, and index 3, the last of four above, gets the common one.
    EXPECT_EQ(Scripting::ToUTF8(five->messages[4]), "Ready");
    EXPECT_EQ(Scripting::ToUTF8(five->messages[3]), "Please wait");
}


