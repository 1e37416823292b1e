// The tween base on the scene's clock, driven by hand (the tweens stay
// disabled so only the test steps them), and the eleven tweens' sampling
// and Begin helpers.

#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

using Scripting::Ref;
using namespace OrvanEngine;
using Lines = std::vector<std::string>;

namespace
{
    // Fixture for the tween base, using a tween that records its samples. Step advances the clock
    // and then updates the tween, so a test decides exactly how far the factor moves.
    class TweenBaseTest : public testing::Test
    {
    protected:
        TweenBaseTest()
        {
            go = UiTestScene::NewObject("T");
            tween = go->AddComponent<RecordingTween>();
            // An enabled tween would also be updated by StepFrame, and each Step would then move
            // it twice.
            tween->set_enabled(false);
            handler = go->AddComponent<HandlerScript>();
            // Lets handlers such as Reverse act on the tween under test.
            handler->tween = tween;
            HandlerBase::Calls().clear();
        }

        // One step of the tween after the clock moved by seconds.
        void Step(double seconds)
        {
            // The clock has to move first, because Update takes the elapsed time from it.
            scene.StepFrame(seconds);
            tween->Update();
        }

        UiTestScene scene;
        Ref<GameObject> go;
        Ref<RecordingTween> tween;
        Ref<HandlerScript> handler;
    };
}

TEST_F(TweenBaseTest, PingPongReflectsAndReversesAtEitherEnd)
{
    tween->style = TweenBase::Style::PingPong;
    // A step longer than the whole range still reverses just once. The factor runs to 2.3, and its
    // fraction 0.3 is measured back from 1, giving 0.7; the full lengths passed over are not
    // counted.
    Step(2.3);
    EXPECT_NEAR(tween->get_tweenFactor(), 0.7f, 1e-5f);
    EXPECT_EQ(tween->get_direction(), PlayDirection::Reverse);
    Step(1.0);
    EXPECT_NEAR(tween->get_tweenFactor(), 0.3f, 1e-5f) << "-0.3 reflects to 0.3";
    EXPECT_EQ(tween->get_direction(), PlayDirection::Forward);
}

TEST_F(TweenBaseTest, ALoopPlayedBackwardsWrapsInsteadOfFreezing)
{
    tween->style = TweenBase::Style::Loop;
    tween->set_tweenFactor(0.2f);
    // The rate is negative, so half a second takes the factor from 0.2 to -0.3, which wraps to
    // 0.7.
    tween->mRate = -1.0f;
    Step(0.5);
    EXPECT_NEAR(tween->get_tweenFactor(), 0.7f, 1e-5f);
    // Wrapping is not a finish, so the sample is not marked final. The tween is disabled because
    // the fixture left it so.
    EXPECT_TRUE(tween->get_enabled() == false && tween->lastFinished == false);
}

TEST_F(TweenBaseTest, ZeroDurationSamplesTheEndAsFinalDisablesAndRunsItsHandlers)
{
    tween->duration = 0.0f;
    EventDelegate::Add(tween->onFinished, EventDelegate::MakeHandler<&HandlerScript::Count>(handler));
    // A zero duration has no finite rate, so 1000 per second is used instead. A 1/60 s step would
    // move the factor by about 16.7, far past the end, and it is held at 1.
    EXPECT_EQ(tween->get_amountPerDelta(), 1000.0f);
    Step(1.0 / 60.0);
    EXPECT_EQ(tween->lastFactor, 1.0f);
    EXPECT_TRUE(tween->lastFinished);
    EXPECT_FALSE(tween->get_enabled());
    EXPECT_EQ(HandlerBase::Calls(), (Lines{"Count"}));
    EXPECT_EQ(tween->onFinished->Count(), 1) << "a handler that is not one-shot stays";
    // current is set for the handlers and must be cleared once they have run.
    EXPECT_EQ(TweenBase::current.Get(), nullptr);
}

// The factor decides. At 0 the tween plays forward; above 0 the direction flips, so two calls at
// 0.5 give Reverse and then Forward.
TEST_F(TweenBaseTest, ToggleGoesForwardFromTheStartAndReversesElsewhere)
{
    tween->Toggle();
    EXPECT_EQ(tween->get_direction(), PlayDirection::Forward);
    EXPECT_TRUE(tween->get_enabled());
    tween->set_tweenFactor(0.5f);
    tween->Toggle();
    EXPECT_EQ(tween->get_direction(), PlayDirection::Reverse);
    tween->Toggle();
    EXPECT_EQ(tween->get_direction(), PlayDirection::Forward) << "a tween playing backward turns forward";
}

TEST_F(TweenBaseTest, AFinishedHandlerPlayingBackwardsRunsAgainAtTheOtherEnd)
{
    // Played by the engine's frames: the first one runs Start and Update.
    EventDelegate::Add(tween->onFinished, EventDelegate::MakeHandler<&HandlerScript::Reverse>(handler));
    tween->set_enabled(true);
    // Start makes an update of its own, so this frame steps twice and reaches 0.6. The next
    // reaches 0.9, still short of the end, and the third passes 1 and finishes.
    scene.StepFrame(0.3);
    scene.StepFrame(0.3);
    EXPECT_TRUE(HandlerBase::Calls().empty());
    scene.StepFrame(0.3);
    EXPECT_EQ(HandlerBase::Calls(), (Lines{"Reverse"}));
    EXPECT_TRUE(tween->get_enabled());
    EXPECT_EQ(tween->get_direction(), PlayDirection::Reverse);
    // The finish holds the factor at 1, and the handler's PlayReverse takes a 0.3 step before the
    // frame ends.
    EXPECT_NEAR(tween->get_tweenFactor(), 0.7f, 1e-5f) << "PlayReverse steps at once";
    // From 0.7 the factor goes to 0.4, then 0.1, then past 0, where the handler runs a second
    // time. Its PlayReverse steps again at once and finishes inside the running handlers, which
    // disables the tween without calling them again. The fourth frame finds it disabled.
    for (int i = 0; i < 4; ++i)
        scene.StepFrame(0.3);
    EXPECT_EQ(HandlerBase::Calls(), (Lines{"Reverse", "Reverse"}));
    EXPECT_EQ(tween->lastFactor, 0.0f);
    EXPECT_FALSE(tween->get_enabled()) << "the nested finish at the start disables it without running handlers";
}

TEST_F(TweenBaseTest, DelayWaitsFromTheFirstUpdate)
{
    tween->delay = 1.0f;
    // The delay counts from this update. The second step comes 0.6 s later and is still too early,
    // although 1.1 s have passed on the clock since the tween was made. The third comes 1.1 s
    // later and samples.
    Step(0.5);
    Step(0.6);
    EXPECT_EQ(tween->samples, 0);
    Step(0.5);
    EXPECT_EQ(tween->samples, 1);
}

TEST(TweenEasing, BounceIsContinuousAndTheEasingsMeetTheirEnds)
{
    // The curve is made of parabolas that meet at 1. The first two points lie at those joins, near
    // 4/11 and 8/11, where a wrong constant would show as a jump. The third is the bottom of the
    // last small bounce, 0.984375.
    EXPECT_NEAR(TweenBase::BounceLogic(0.363636f), 1.0f, 1e-4f);
    EXPECT_NEAR(TweenBase::BounceLogic(0.727272f), 1.0f, 1e-4f);
    EXPECT_NEAR(TweenBase::BounceLogic(0.9545454f), 0.984375f, 1e-6f);
    EXPECT_EQ(TweenBase::BounceLogic(0.0f), 0.0f);
    EXPECT_NEAR(TweenBase::BounceLogic(1.0f), 1.0f, 1e-4f);
}

namespace
{
    // Fixture for the individual tweens. go carries a 100 by 100 widget for the ones that change
    // size, alpha or colour; tests that need a bare transform or an audio source make their own
    // object.
    class TweenTest : public testing::Test
    {
    protected:
        TweenTest()
        {
            widget = LoomTools::AddWidgetChild<SolidQuadWidget>(scene.panel->get_gameObject(), 1);
            widget->SetDimensions(100, 100);
            go = widget->get_gameObject();
        }

        UiTestScene scene;
        Ref<UIWidget> widget;
        Ref<GameObject> go;
    };
}

TEST_F(TweenTest, HeightRoundsHalvesToEven)
{
    Ref<TweenHeight> tween = go->AddComponent<TweenHeight>();
    tween->set_enabled(false);
    tween->from = 100;
    tween->to = 101;
    // Halfway is 100.5, which goes to the even 100; rounding halves up would give 101. At 0.75 the
    // value is 100.75 and rounds to 101 either way.
    tween->Sample(0.5f, false);
    EXPECT_EQ(widget->get_height(), 100);
    tween->Sample(0.75f, false);
    EXPECT_EQ(widget->get_height(), 101);
}

TEST_F(TweenTest, AnOvershootingFactorPassesTheEndOnlyWhereTheTweenDoesNotClamp)
{
    Ref<GameObject> plain = UiTestScene::NewObject("Plain");
    Ref<TweenPosition> position = plain->AddComponent<TweenPosition>();
    position->to = Vector3(10.0f, 0.0f, 0.0f);
    // OnUpdate is called directly so that 1.5 reaches the interpolation without passing through
    // the easing. Position extrapolates from 0 past 10 to 15, and scale and width below do the
    // same, to 2.5 and 115.
    position->OnUpdate(1.5f, false);
    EXPECT_FLOAT_EQ(plain->get_transform()->get_localPosition().x, 15.0f);

    Ref<TweenScale> scale = plain->AddComponent<TweenScale>();
    scale->to = Vector3(2.0f, 2.0f, 2.0f);
    scale->OnUpdate(1.5f, false);
    EXPECT_FLOAT_EQ(plain->get_transform()->get_localScale().x, 2.5f);

    Ref<TweenWidth> width = go->AddComponent<TweenWidth>();
    width->from = 100;
    width->to = 110;
    width->OnUpdate(1.5f, false);
    EXPECT_EQ(widget->get_width(), 115);

    Ref<TweenAlpha> alpha = go->AddComponent<TweenAlpha>();
    alpha->from = 0.0f;
    alpha->to = 0.5f;
    // Alpha stops at its end value 0.5, where extrapolating would give 0.75. Colour below behaves
    // the same way, and rotation stops at 90 instead of 135.
    alpha->OnUpdate(1.5f, false);
    EXPECT_FLOAT_EQ(widget->get_alpha(), 0.5f);

    Ref<TweenColor> color = go->AddComponent<TweenColor>();
    color->from = Color::get_black();
    color->to = Color(0.5f, 0.5f, 0.5f, 1.0f);
    color->OnUpdate(1.5f, false);
    EXPECT_FLOAT_EQ(widget->get_color().r, 0.5f);

    Ref<TweenRotation> rotation = plain->AddComponent<TweenRotation>();
    rotation->to = Vector3(0.0f, 0.0f, 90.0f);
    rotation->OnUpdate(1.5f, false);
    EXPECT_NEAR(plain->get_transform()->get_localRotation().get_eulerAngles().z, 90.0f, 1e-3f);
}

TEST_F(TweenTest, BeginReusesGroupZeroAndSamplesTheEndAtOnceForZeroDuration)
{
    // With a zero duration Begin applies the end colour itself and leaves the tween disabled, so
    // the widget is red before any frame runs.
    Ref<TweenColor> first = TweenColor::Begin(go, 0.0f, Color::get_red());
    EXPECT_FALSE(first->get_enabled());
    EXPECT_FLOAT_EQ(widget->get_color().g, 0.0f);
    EventDelegate::Add(first->onFinished, EventDelegate::New(first, Scripting::NewString("PlayForward")));

    // Begin finds the group 0 tween on the object and reuses it, along with its registered
    // handlers. It starts from the red the widget now shows, not from the earlier from value.
    Ref<TweenColor> second = TweenColor::Begin(go, 1.0f, Color::get_green());
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_TRUE(second->get_enabled());
    EXPECT_EQ(second->onFinished->Count(), 1) << "finished handlers stay registered";
    EXPECT_FLOAT_EQ(second->from.r, 1.0f) << "restarts from the value reached";

    // Begin looks for a tween in group 0, so moving this one to group 2 makes the next call add a
    // second component.
    second->tweenGroup = 2;
    Ref<TweenColor> third = TweenColor::Begin(go, 1.0f, Color::get_white());
    EXPECT_NE(third.Get(), second.Get()) << "a tween of another group is left alone";
    EXPECT_EQ(third->tweenGroup, 0);
}

TEST_F(TweenTest, VolumeBeginWithZeroDurationReachesTheEndOnTheNextUpdate)
{
    Ref<GameObject> speaker = UiTestScene::NewObject("Speaker");
    Ref<AudioSource> source = speaker->AddComponent<AudioSource>();
    // Unlike the colour tween above, this Begin leaves the volume untouched and the tween enabled
    // even for a zero duration; the end is reached on the next frame. The target 0.005 lies below
    // the 0.01 cut-off without being zero, so it checks the cut-off itself.
    Ref<TweenVolume> tween = TweenVolume::Begin(speaker, 0.0f, 0.005f);
    ASSERT_NE(tween.Get(), nullptr);
    EXPECT_TRUE(tween->get_enabled());
    EXPECT_FLOAT_EQ(source->get_volume(), 1.0f);
    scene.StepFrame();
    EXPECT_FLOAT_EQ(source->get_volume(), 0.005f);
    EXPECT_FALSE(source->get_enabled()) << "a volume of 0.01 or less switches the source off";
    EXPECT_FALSE(tween->get_enabled());
}
