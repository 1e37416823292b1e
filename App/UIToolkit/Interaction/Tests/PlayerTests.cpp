// Tween players: one group of a target's tweens played together with one
// report after the last, and deactivation only after the chosen direction.
// Sound players hovered and clicked through the event camera.

#include "App/UIToolkit/Interaction/Players.h"
#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIButton.h"

using namespace InteractionTests;
using CallList = std::vector<std::string>;

namespace
{
    class PlayerTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            HandlerBase::Calls().clear();
            handler = UiTestScene::NewObject("Handler")->AddComponent<HandlerScript>();
            target = UiTestScene::NewObject("Target");
        }

        Ref<RecordingTween> AddTween(std::int32_t group, float duration)
        {
            Ref<RecordingTween> tween = target->AddComponent<RecordingTween>();
            tween->tweenGroup = group;
            tween->duration = duration;
            tween->set_enabled(false);
            return tween;
        }

        Ref<UIPlayTween> AddPlayer(std::int32_t group)
        {
            Ref<UIPlayTween> player = UiTestScene::NewObject("Player")->AddComponent<UIPlayTween>();
            player->tweenTarget = target;
            player->tweenGroup = group;
            EventDelegate::Add(player->onFinished, EventDelegate::New(handler, Scripting::NewString("Count")));
            return player;
        }

        void Run(int frames)
        {
            for (int i = 0; i < frames; ++i)
                scene.StepFrame(0.05);
        }

        Ref<HandlerScript> handler;
        GameObjectRef target;
    };
}

TEST_F(PlayerTest, APlayerRunsItsGroupAndReportsOnceAfterTheLast)
{
    Ref<RecordingTween> quick = AddTween(1, 0.1f);
    Ref<RecordingTween> slow = AddTween(1, 0.3f);
    Ref<RecordingTween> other = AddTween(2, 0.1f);
    Ref<UIPlayTween> player = AddPlayer(1);
    scene.StepFrame();

    player->OnClick();
    EXPECT_EQ(player->mActive, 2);
    EXPECT_TRUE(quick->get_enabled());
    EXPECT_TRUE(slow->get_enabled());
    EXPECT_FALSE(other->get_enabled()) << "another group is left alone";
    Run(4);
    EXPECT_FALSE(quick->get_enabled());
    EXPECT_TRUE(slow->get_enabled());
    EXPECT_TRUE(HandlerBase::Calls().empty()) << "one finished tween does not report";
    Run(6);
    EXPECT_FALSE(slow->get_enabled());
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Count"}));
    EXPECT_EQ(other->samples, 0);
}

TEST_F(PlayerTest, DeactivationAfterReverseWaitsForABackwardPlay)
{
    AddTween(0, 0.1f);
    Ref<UIPlayTween> player = AddPlayer(0);
    player->disableWhenFinished = DeactivationRule::DeactivateAfterReverse;
    scene.StepFrame();

    player->Play(true);
    Run(5);
    EXPECT_TRUE(target->get_activeSelf()) << "a forward play leaves the target on";
    player->Play(false);
    Run(5);
    EXPECT_FALSE(target->get_activeSelf());

    // An inactive target plays only when the player may activate it.
    player->Play(true);
    EXPECT_EQ(player->mActive, 0);
    EXPECT_FALSE(target->get_activeSelf());
    player->ifDisabledOnPlay = ActivationRule::ActivateThenPlay;
    player->Play(true);
    EXPECT_TRUE(target->get_activeSelf());
    EXPECT_EQ(player->mActive, 1);
}

TEST_F(PlayerTest, ASoundPlaysOnceForAHoverAndNotForADisabledButton)
{
    // An ear for the sounds.
    scene.camera->get_gameObject()->AddComponent<OrvanEngine::AudioListener>();
    Ref<UIWidget> widget = Button("Sound", 0.0f, 0.0f, 1);
    Ref<UIPlaySound> sound = widget->get_gameObject()->AddComponent<UIPlaySound>();
    sound->audioClip = NewClip();
    sound->trigger = UIPlaySound::Trigger::OnMouseOver;
    scene.StepFrame();
    PlayedOneShots() = 0;

    sound->OnHover(true);
    sound->OnHover(true);
    EXPECT_EQ(PlayedOneShots(), 1) << "hovering twice without leaving";
    sound->OnHover(false);
    sound->OnHover(true);
    EXPECT_EQ(PlayedOneShots(), 2);

    Ref<UIButton> button = widget->get_gameObject()->AddComponent<UIButton>();
    sound->trigger = UIPlaySound::Trigger::OnClick;
    const auto p = ScreenOf(widget->get_gameObject());
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    EXPECT_EQ(PlayedOneShots(), 3) << "a tap on the button";
    button->set_isInteractive(false);
    sound->OnClick();
    EXPECT_EQ(PlayedOneShots(), 3) << "a disabled button stays silent";
}

TEST_F(PlayerTest, APressPlaysForwardAndTheReleaseBackward)
{
    Ref<RecordingTween> tween = AddTween(0, 1.0f);
    Ref<UIWidget> widget = Button("Pad", 0.0f, 0.0f, 1);
    Ref<UIPlayTween> player = widget->get_gameObject()->AddComponent<UIPlayTween>();
    player->tweenTarget = target;
    player->trigger = PlayTrigger::OnPress;
    scene.StepFrame();

    const auto p = ScreenOf(widget->get_gameObject());
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    EXPECT_TRUE(tween->get_enabled());
    EXPECT_EQ(tween->get_direction(), PlayDirection::Forward);
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    EXPECT_EQ(tween->get_direction(), PlayDirection::Reverse);

    player->trigger = PlayTrigger::OnClick;
    player->playDirection = PlayDirection::Reverse;
    tween->Play(true);
    player->OnClick();
    EXPECT_EQ(tween->get_direction(), PlayDirection::Reverse) << "a reversed player plays a click backward";
}
