// The app's windows other than the choice window, built as their prefabs
// would be on a screen with the back key: the ways each one closes, the
// windows the back key leaves open, the size limit, the loading bar's width
// and speed, and the windows that close themselves.

#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/SettingsResetNotice.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "App/Scripts/UIConfirmDialog.h"
#include "App/Scripts/UILoadingBarWindow.h"
#include "App/Scripts/UIMessageWindow.h"
#include "App/Scripts/UIProgressWindow.h"
#include "App/Scripts/UISizeLimitWindow.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

using namespace WindowTests;
using namespace AppScripts;
using OrvanEngine::Object;
using State = UIButtonColor::VisualState;

namespace
{
    // Opens the main screen first, which leaves one entry on the back-key stack. The tests count
    // from there: 2 means one window is open, 1 means it has gone. The builders fill in a window's
    // fields right after adding it, before a frame runs.
    class AppWindowTest : public WindowTest
    {
    protected:
        AppWindowTest() { MainScreen(); }

        Ref<UILabel> Label(GameObjectRef parent)
        {
            // Depth 30 puts the text above the buttons at 10 and the background at 1.
            return LoomTools::AddWidgetChild<UILabel>(parent, 30);
        }

        Ref<UIMessageWindow> Message()
        {
            GameObjectRef go = WindowObject("Message");
            Ref<UIMessageWindow> window = go->AddComponent<UIMessageWindow>();
            // The background spans 250 to each side and 150 up and down, so the close button at
            // (220, 120) lies inside it. Depth 1 against 10 lets a tap on the button reach the
            // button, and a tap in the middle reach the background.
            window->backgroundButton = Button("Background", 0.0f, 0.0f, 500, 300, go, 1);
            window->closeButton = Button("Close", 220.0f, 120.0f, 40, 40, go);
            window->label = Label(go);
            return window;
        }

        // Without a close button (it is optional), with or without a limit
        // label.
        Ref<UISizeLimitWindow> SizeLimit(bool withLimitLabel = true)
        {
            GameObjectRef go = WindowObject("Size limit");
            Ref<UISizeLimitWindow> window = go->AddComponent<UISizeLimitWindow>();
            window->backgroundButton = Button("Background", 0.0f, 0.0f, 500, 300, go, 1);
            // Reaches from y -130 to -70 and so leaves the middle free for a tap on the
            // background.
            window->confirmButton = Button("Confirm", 0.0f, -100.0f, 120, 60, go);
            window->valueLabel = Label(go);
            if (withLimitLabel)
                window->limitLabel = Label(go);
            return window;
        }

        Ref<UIConfirmDialog> Confirm()
        {
            GameObjectRef go = WindowObject("Confirm");
            Ref<UIConfirmDialog> window = go->AddComponent<UIConfirmDialog>();
            // A plain quad without a collider or button: unlike the message window's background,
            // it cannot be tapped to close.
            window->background = Quad("Background", 0.0f, 0.0f, 500, 300, go, 1)->get_gameObject();
            window->firstButton = Button("Yes", -100.0f, -100.0f, 120, 60, go);
            window->secondButton = Button("No", 100.0f, -100.0f, 120, 60, go);
            window->checkBox = Button("Again", 0.0f, 0.0f, 40, 40, go)->get_gameObject()->AddComponent<UIToggle>();
            return window;
        }

        Ref<UIProgressWindow> Progress()
        {
            GameObjectRef go = WindowObject("Progress");
            Ref<UIProgressWindow> window = go->AddComponent<UIProgressWindow>();
            window->background = Quad("Background", 0.0f, 0.0f, 500, 300, go, 1)->get_gameObject();
            window->label = Label(go);
            // There is no button of any kind; the window ends through Close or ScheduleClose.
            return window;
        }

        Ref<UILoadingBarWindow> LoadingBar(float barWidth)
        {
            GameObjectRef go = WindowObject("Loading bar");
            Ref<UILoadingBarWindow> window = go->AddComponent<UILoadingBarWindow>();
            window->background = Quad("Background", 0.0f, 0.0f, 500, 300, go, 1)->get_gameObject();
            window->bar = Quad("Bar", 0.0f, 0.0f, 100, 20, go, 5)->get_gameObject();
            window->indicator = Quad("Indicator", 0.0f, 50.0f, 20, 20, go, 5)->get_gameObject();
            window->label = Label(go);
            // The animation runs on a child of its own, so its fading does not touch the window's
            // own object.
            GameObjectRef content = LoomTools::AddChild(go);
            Ref<TweenAlpha> animation = content->AddComponent<TweenAlpha>();
            animation->style = TweenBase::Style::Loop;
            // One second is the length at normal speed, which the speed test measures against.
            animation->duration = 1.0f;
            window->animation = animation;
            // Handed over as it is, even NaN or too small; the window corrects it once it runs.
            window->barWidth = barWidth;
            return window;
        }

        void PressBack()
        {
            // The key is down for one frame. The release is seen in the next frame the caller
            // runs, so a second press needs frames in between.
            SetBackKey(true);
            fingers.Frame();
            SetBackKey(false);
        }
    };
}

TEST_F(AppWindowTest, EveryWayOutOfAWindowLeavesTheStackAsItWas)
{
    enum class Way
    {
        CloseButton,
        Background,
        Confirm,
        BackKey
    };
    // The message flag picks the window. A row must name a button its window has: the message
    // window has no confirm button here and the size limit has no close button.
    struct Case
    {
        const char* name;
        bool message;
        Way way;
    };
    const Case cases[] = {
        {"message, close button", true, Way::CloseButton},
        {"message, background", true, Way::Background},
        {"message, back key", true, Way::BackKey},
        {"size limit, confirm", false, Way::Confirm},
        {"size limit, background", false, Way::Background},
        {"size limit, back key", false, Way::BackKey},
    };
    for (const Case& c : cases)
    {
        // Null until the chosen window fills them in, so a row with the wrong button would fail at
        // the tap.
        Ref<UIButton> close, background, confirm;
        // Held as the common base type, so the checks after closing serve both windows.
        Ref<OrvanEngine::MonoBehaviour> window;
        if (c.message)
        {
            Ref<UIMessageWindow> message = Message();
            close = message->closeButton;
            background = message->backgroundButton;
            window = message;
        }
        else
        {
            Ref<UISizeLimitWindow> limit = SizeLimit();
            background = limit->backgroundButton;
            confirm = limit->confirmButton;
            window = limit;
        }
        // The opening has to be over before the window is closed.
        Settle();
        ASSERT_EQ(BackKeyStack::GetCount(), 2) << c.name;
        if (c.way == Way::BackKey)
            PressBack();
        else
            Tap((c.way == Way::CloseButton ? close : c.way == Way::Confirm ? confirm : background)->get_gameObject());
        Settle();
        // The engine's test for a live object: false once the window is destroyed, although the
        // reference still holds something.
        EXPECT_FALSE(Object::op_Implicit(window)) << c.name;
        EXPECT_EQ(BackKeyStack::GetCount(), 1) << c.name;
        // The back key must close the window and not go on to ask for the app to quit.
        EXPECT_FALSE(QuitRequested()) << c.name;
    }
}

TEST_F(AppWindowTest, TheBackKeyLeavesProgressConfirmationAndLoadingBarWindowsOpen)
{
    // Functions and not windows, so each window is built when its turn comes and the one before
    // has gone. Built together, they would put four entries on the stack.
    const std::function<Ref<OrvanEngine::MonoBehaviour>()> opens[] = {
        [this] { return Progress(); }, [this] { return Confirm(); }, [this] { return LoadingBar(0.5f); }};
    for (const auto& open : opens)
    {
        const Ref<OrvanEngine::MonoBehaviour> window = open();
        // Read while the window lives, because the messages after its end still need the name.
        const std::string name = Scripting::ToUTF8(window->get_gameObject()->get_name());
        Settle();
        ASSERT_EQ(BackKeyStack::GetCount(), 2) << name;
        PressBack();
        Settle();
        // Both the window and its stack entry must survive the key: the window swallows the press
        // and does not pass it to the main screen below.
        EXPECT_TRUE(Object::op_Implicit(window)) << name;
        EXPECT_EQ(BackKeyStack::GetCount(), 2) << name;
        EXPECT_FALSE(QuitRequested()) << name;

        // Their openers close them.
        window->SendMessage(Scripting::NewString("Close"));
        // Close was sent by name because the loop knows the window just as a MonoBehaviour; these
        // frames let the closing animation end.
        Settle();
        EXPECT_FALSE(Object::op_Implicit(window)) << name;
        EXPECT_EQ(BackKeyStack::GetCount(), 1) << name;
    }
}

TEST_F(AppWindowTest, TheConfirmButtonIsDisabledOnceTheValueReachesAPositiveLimit)
{
    struct Case
    {
        float value, limit;
        bool disabled;
        const char* valueText;
        const char* limitText;
    };
    // The edge counts as reached: 200 of 200 is disabled while 199.9 is not. A limit of 0 means no
    // limit, so 500 stays allowed. Both texts have one decimal, even for whole numbers.
    const Case cases[] = {
        {200.0f, 200.0f, true, "200.0 MB", "200.0 MB"},
        {250.5f, 200.0f, true, "250.5 MB", "200.0 MB"},
        {199.9f, 200.0f, false, "199.9 MB", "200.0 MB"},
        {500.0f, 0.0f, false, "500.0 MB", "0.0 MB"},
    };
    for (const Case& c : cases)
    {
        Ref<UISizeLimitWindow> window = SizeLimit();
        Settle();
        window->SetValues(c.value, c.limit);
        EXPECT_EQ(window->confirmButton->get_visualState() == State::Disabled, c.disabled) << c.value << " of " << c.limit;
        EXPECT_EQ(Scripting::ToUTF8(window->valueLabel->get_text()), c.valueText);
        EXPECT_EQ(Scripting::ToUTF8(window->limitLabel->get_text()), c.limitText);
        // A disabled button does nothing when tapped: the opener's handler
        // does not run.
        int confirmed = 0;
        EventDelegate::Add(window->confirmButton->clickEvents,
                           Scripting::NewClosureDelegate<EventDelegate::Handler>([&confirmed] { ++confirmed; }));
        Tap(window->confirmButton->get_gameObject());
        Settle();
        EXPECT_EQ(confirmed, c.disabled ? 0 : 1) << c.value << " of " << c.limit;
        // An enabled confirm button has already closed the window, a disabled one has not. A
        // window left open would lie in the way of the next row's taps.
        if (Object::op_Implicit(window))
            window->Close();
        Settle();
    }
    // The limit label is optional.
    Ref<UISizeLimitWindow> window = SizeLimit(false);
    Settle();
    window->SetValues(10.0f, 200.0f);
    EXPECT_EQ(Scripting::ToUTF8(window->valueLabel->get_text()), "10.0 MB");
}

TEST_F(AppWindowTest, TheLoadingBarIsCentredAndItsShareOfTheBackgroundWide)
{
    struct Case
    {
        float barWidth, left, right;
    };
    // The bar is centred, so the left edge is (1 - share) / 2: a share of 0.5 gives 0.25 and 0.75.
    // The widths 0.05 and NaN are not used but replaced by 0.65, which gives 0.175 and 0.825.
    const Case cases[] = {
        {0.5f, 0.25f, 0.75f},
        {0.05f, 0.175f, 0.825f},
        {std::numeric_limits<float>::quiet_NaN(), 0.175f, 0.825f},
    };
    for (const Case& c : cases)
    {
        Ref<UILoadingBarWindow> window = LoadingBar(c.barWidth);
        Settle();
        Ref<UIWidget> bar = window->bar->GetComponent<UIWidget>();
        const float expectedShare = c.right - c.left;
        // The window writes the share it used back into its field, so the refused 0.05 and NaN are
        // gone from there too.
        EXPECT_FLOAT_EQ(window->barWidth, expectedShare) << c.barWidth;
        EXPECT_FLOAT_EQ(bar->leftAnchor->relative, c.left) << c.barWidth;
        EXPECT_FLOAT_EQ(bar->rightAnchor->relative, c.right) << c.barWidth;
        const int backgroundWidth = window->background->GetComponent<UIWidget>()->get_width();
        // Widget widths are whole numbers, hence the tolerance of 1. With a background 500 wide
        // the shares 0.5 and 0.65 make 250 and 325.
        EXPECT_NEAR(bar->get_width(), expectedShare * float(backgroundWidth), 1.0f) << c.barWidth;
        window->Close();
        Settle();
    }
}

TEST_F(AppWindowTest, TheLoadingBarSpeedSetsTheAnimationsLength)
{
    Ref<UILoadingBarWindow> window = LoadingBar(0.5f);
    Settle();
    // Half speed doubles the one second loop to 1 / 0.5 = 2 seconds.
    window->SetSpeed(0.5f);
    EXPECT_FLOAT_EQ(window->animation->duration, 2.0f);
    // A speed of 0 would have to make the loop endlessly long, so it is logged and the 2 seconds
    // stay.
    window->SetSpeed(0.0f);
    EXPECT_FLOAT_EQ(window->animation->duration, 2.0f) << "an endless animation is refused";
    EXPECT_EQ(Logged("UILoadingBarWindow: speed refused"), 1);

    // The settling frames have already moved the loop on, so it is put back to its beginning
    // before it is timed.
    window->animation->ResetToBeginning();
    window->animation->PlayForward();
    // Sixty frames of 1/60 s make one second, half of the 2 second loop. One frame moves the
    // factor by about 0.008, so the tolerance of 0.02 allows for two frames' difference.
    for (int i = 0; i < 60; ++i)
        scene.StepFrame(1.0 / 60.0);
    EXPECT_NEAR(window->animation->get_tweenFactor(), 0.5f, 0.02f) << "half way after a second";
}

TEST_F(AppWindowTest, FinishShowsTheLastTextHidesTheIndicatorAndClosesSoonAfter)
{
    Ref<UILoadingBarWindow> window = LoadingBar(0.5f);
    Settle();
    window->Finish(Scripting::NewString("Done"));
    // The text and the hidden indicator are checked without a frame between, so both change within
    // Finish itself.
    EXPECT_EQ(Scripting::ToUTF8(window->label->get_text()), "Done");
    EXPECT_FALSE(window->indicator->get_activeSelf());
    // Six frames of 0.1 s leave the last text readable and the window open. Seven more bring the
    // time to 1.3 s, by which the close is due, and the settling frames cover its animation.
    for (int i = 0; i < 6; ++i)
        scene.StepFrame(0.1);
    EXPECT_EQ(BackKeyStack::GetCount(), 2) << "still open after 0.6 s";
    for (int i = 0; i < 7; ++i)
        scene.StepFrame(0.1);
    Settle();
    EXPECT_FALSE(Object::op_Implicit(window));
    EXPECT_EQ(BackKeyStack::GetCount(), 1);
}

TEST_F(AppWindowTest, AProgressWindowShowsItsTextAndReportsItsEndBeforeItGoes)
{
    Ref<UIProgressWindow> window = Progress();
    // Switched off first, to show that SetText switches the label on as well as filling it.
    window->label->set_enabled(false);
    std::vector<std::string> seen;
    // Runs at the close and notes whether the window still exists then. A handler may therefore
    // still use the window. The list is captured by reference, the window as a reference of its
    // own.
    EventDelegate::Add(window->onClosed, Scripting::NewClosureDelegate<EventDelegate::Handler>([&seen, window] {
                           seen.push_back(Object::op_Implicit(window) ? "closed, still there" : "closed, gone");
                       }));
    Settle();
    window->SetText(Scripting::NewString("Saving"));
    EXPECT_TRUE(window->label->get_enabled());
    EXPECT_EQ(Scripting::ToUTF8(window->label->get_text()), "Saving");

    window->Close();
    // The second call comes while the first close is under way. It must neither report the end
    // again nor take the main screen's entry off the stack.
    window->Close();
    Settle();
    // Comparing the whole list checks the number of reports along with their moment.
    EXPECT_EQ(seen, (std::vector<std::string>{"closed, still there"}));
    EXPECT_FALSE(Object::op_Implicit(window));
    EXPECT_EQ(BackKeyStack::GetCount(), 1) << "a second close pops nothing";
}

TEST_F(AppWindowTest, AProgressWindowRunsItsActionOnceShownAndClosesWhenScheduled)
{
    Ref<UIProgressWindow> window = Progress();
    int actions = 0;
    EventDelegate::Add(window->onAction,
                       Scripting::NewClosureDelegate<EventDelegate::Handler>([&actions] { ++actions; }));
    // Without a label the text is lost with one log line, and the window carries on: its action
    // and its close still work below.
    window->label = nullptr;
    window->SetText(Scripting::NewString("lost"));
    EXPECT_EQ(Logged("UIProgressWindow: no label"), 1);
    // Half of the opening, 0.125 s, is too early for the action, which waits until the window is
    // fully shown.
    scene.StepFrame(kOpenSeconds / 2.0f);
    EXPECT_EQ(actions, 0) << "still opening";
    Settle();
    EXPECT_EQ(actions, 1);

    window->ScheduleClose();
    // Brackets the delay: the window is open after 45 frames of 0.1 s, which is 4.5 s, and its
    // time is up by 5.5 s, with settling frames for the closing animation.
    for (int i = 0; i < 45; ++i)
        scene.StepFrame(0.1);
    EXPECT_TRUE(Object::op_Implicit(window)) << "open for 4.5 s";
    for (int i = 0; i < 10; ++i)
        scene.StepFrame(0.1);
    Settle();
    EXPECT_FALSE(Object::op_Implicit(window));
    EXPECT_EQ(BackKeyStack::GetCount(), 1);
    // The count is checked again at the very end, because closing also animates the window and
    // that must not pass for a second opening.
    EXPECT_EQ(actions, 1) << "the close does not run the action again";
}

// The preference store names the kept copy of a damaged settings file; the
// notice tells the person in the message window once, and a later start
// says nothing.
TEST_F(AppWindowTest, TheSettingsResetNoticeShowsTheMessageWindowOnce)
{
    using OrvanEngine::PlayerPrefs;
    const Ref<System::String> key = Scripting::NewString(SettingsResetNotice::kDamagedFileKey);
    // Written before a notice exists, as the notice looks for the key when it starts.
    PlayerPrefs::SetString(key, Scripting::NewString("UserDefaults.prefs.damaged-20240305-060708"));

    // The message window's prefab, in a holder that is not shown.
    const GameObjectRef holder = SceneObject("Prefabs");
    // Made inactive before the prefab is built in it, so the window inside does not start and puts
    // nothing on the back-key stack. The copy shown under the panel is the one that counts.
    holder->SetActive(false);
    const GameObjectRef prefab = LoomTools::AddChild(holder);
    Ref<TweenScale> open = prefab->AddComponent<TweenScale>();
    open->duration = kOpenSeconds;
    const Ref<UIMessageWindow> window = prefab->AddComponent<UIMessageWindow>();
    window->backgroundButton = Button("Background", 0.0f, 0.0f, 500, 300, prefab, 1);
    window->closeButton = Button("Close", 220.0f, 120.0f, 40, 40, prefab);
    window->label = Label(prefab);

    // Acts as one start of the app: a new notice component gets its fields and then frames to
    // start and open the window. The prefab is shared by both starts.
    const auto start = [&] {
        const Ref<SettingsResetNotice> notice = SceneObject("Notice")->AddComponent<SettingsResetNotice>();
        notice->windowParent = scene.panel->get_gameObject();
        notice->messageWindowPrefab = prefab;
        Settle();
        return notice;
    };
    const Ref<SettingsResetNotice> first = start();
    // Stops the test when no window was opened, since the lines below read through it.
    ASSERT_TRUE(Object::op_Implicit(first->messageWindow));
    EXPECT_EQ(Scripting::ToUTF8(first->messageWindow->label->get_text()), SettingsResetNotice::kResetText);
    // The main screen and the shown copy; the prefab itself adds no entry.
    EXPECT_EQ(BackKeyStack::GetCount(), 2);
    EXPECT_EQ(Logged((std::string(SettingsResetNotice::kShownLine) + "UserDefaults.prefs.damaged-20240305-060708").c_str()), 1);
    // The key is removed once the notice has been shown, and this is what keeps the second start
    // quiet.
    EXPECT_FALSE(PlayerPrefs::HasKey(key));
    Tap(first->messageWindow->closeButton->get_gameObject());
    Settle();
    // The notice still holds its reference after the window closed, but the object behind it is
    // destroyed.
    EXPECT_FALSE(Object::op_Implicit(first->messageWindow));

    const Ref<SettingsResetNotice> second = start();
    // False for a null reference as well, so this holds when the second notice never made a
    // window.
    EXPECT_FALSE(Object::op_Implicit(second->messageWindow));
    // Still the one line from the first start, as the log is kept for the whole test.
    EXPECT_EQ(Logged(SettingsResetNotice::kShownLine), 1);
}
