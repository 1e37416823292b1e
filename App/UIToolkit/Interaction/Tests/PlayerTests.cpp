// Tween players: one group of a target's tweens played together with one
// report after the last, and deactivation only after the chosen direction.
// Sound players hovered and clicked through the event camera. Legacy
// animations played both ways by ActiveAnimation and by UIPlayAnimation.

#include "App/UIToolkit/Interaction/ActiveAnimation.h"
#include "App/UIToolkit/Interaction/Players.h"
#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Tests/Support/ClipBuilder.h"
#include "Tests/Support/ControllerBuilder.h"
#include "Tests/Support/TestAtlas.h"

#include <functional>

using namespace InteractionTests;
using CallList = std::vector<std::string>;

namespace
{
    // Fixture for tests that start a player and then let time pass. Tweens go on target, players
    // on objects of their own or on a clickable widget, and a finished play calls handler, which
    // leaves "Count" in the list shared through HandlerBase. Tests read that list to see how often
    // an end was reported, and mostly drive time with Run.
    class PlayerTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            // The list outlives a single test; entries left by an earlier one would break the
            // exact comparisons with {"Count"}.
            HandlerBase::Calls().clear();
            handler = UiTestScene::NewObject("Handler")->AddComponent<HandlerScript>();
            target = UiTestScene::NewObject("Target");
        }

        // The tween is switched off at once, so it stands still until a player starts it and
        // get_enabled() can be read as "is running".
        Ref<RecordingTween> AddTween(std::int32_t group, float duration)
        {
            Ref<RecordingTween> tween = target->AddComponent<RecordingTween>();
            tween->tweenGroup = group;
            tween->duration = duration;
            tween->set_enabled(false);
            return tween;
        }

        // The player gets an object of its own, so it stays active when a rule switches the target
        // off. The report is bound by the method name "Count", a string that the compiler does not
        // check against HandlerScript.
        Ref<UIPlayTween> AddPlayer(std::int32_t group)
        {
            Ref<UIPlayTween> player = UiTestScene::NewObject("Player")->AddComponent<UIPlayTween>();
            player->tweenTarget = target;
            player->tweenGroup = group;
            EventDelegate::Add(player->onFinished, EventDelegate::New(handler, Scripting::NewString("Count")));
            return player;
        }

        // Frames of a fixed 0.05 seconds, so durations convert to frames: 0.1 takes 2, 0.3 takes
        // 6. The tests mostly run a few frames beyond the end instead of relying on the exact one.
        void Run(int frames)
        {
            for (int i = 0; i < frames; ++i)
                scene.StepFrame(0.05);
        }

        Ref<HandlerScript> handler;
        GameObjectRef target;
    };

    using AnimationRef = Ref<OrvanEngine::Animation>;

    // A legacy animation on go with one clip of that name and length.
    AnimationRef AddAnimation(GameObjectRef go, const char* clip, float length)
    {
        AnimationRef animation = go->AddComponent<OrvanEngine::Animation>();
        static_cast<::Animation*>(GetCachedPtrFromScriptingObject(animation.Get()))->AddClip(clip, length);
        return animation;
    }

    Ref<System::String> Text(const char* text) { return Scripting::NewString(text); }

    // Turns a scripting exception into "Class: message" so that type and text are compared in one
    // go. The final string is returned only when call came back normally; C++ exceptions of other
    // types pass through.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            ScriptingExceptionPtr exception = thrown.GetException();
            const std::string message =
                exception->m_Message.Get() != nullptr ? ScriptingStringToUTF8(exception->m_Message.Get()) : "";
            return std::string(ScriptingClassGetName(GetScriptingObjectClass(exception))) + ": " + message;
        }
        return "<nothing raised>";
    }
}

TEST_F(PlayerTest, APlayerRunsItsGroupAndReportsOnceAfterTheLast)
{
    // At 0.05 a frame the quick tween needs 2 frames and the slow one 6. After 4 the first is done
    // and the second is not; after 10 both are. The third belongs to another group and must not be
    // touched.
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
    // Being disabled only shows that the tween is not running now; zero samples show that it did
    // not run in between either.
    EXPECT_EQ(other->samples, 0);
}

TEST_F(PlayerTest, DeactivationAfterReverseWaitsForABackwardPlay)
{
    AddTween(0, 0.1f);
    Ref<UIPlayTween> player = AddPlayer(0);
    player->disableWhenFinished = DeactivationRule::DeactivateAfterReverse;
    scene.StepFrame();

    player->Play(true);
    // 5 frames are 0.25 seconds, well past the 0.1 tween, so the target is still on because of the
    // direction and not because the play is unfinished.
    Run(5);
    EXPECT_TRUE(target->get_activeSelf()) << "a forward play leaves the target on";
    player->Play(false);
    Run(5);
    EXPECT_FALSE(target->get_activeSelf());

    // An inactive target plays only when the player may activate it.
    player->Play(true);
    // With ifDisabledOnPlay left at its default nothing starts: no tween is counted and the target
    // stays off. The second attempt below differs only in that rule.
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
    // PlayedOneShots() hands back the counter itself. It is zeroed after the first frame, so the
    // numbers below are running totals of this test: 1, 2, then 3 twice.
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
    // OnClick is called directly, past the event camera, so the silence has to come from the sound
    // player's own look at the button.
    sound->OnClick();
    EXPECT_EQ(PlayedOneShots(), 3) << "a disabled button stays silent";
}

TEST_F(PlayerTest, APressPlaysForwardAndTheReleaseBackward)
{
    // One second is long against the two frames of the touch, so the tween is still under way when
    // the finger lifts and the release turns it round.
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
    // The release above already left the tween in Reverse. Playing it forward first makes the last
    // check mean something: Reverse can then only come from the click.
    tween->Play(true);
    player->OnClick();
    EXPECT_EQ(tween->get_direction(), PlayDirection::Reverse) << "a reversed player plays a click backward";
}

TEST_F(PlayerTest, TheLegacyAnimationAdvancesItsPlayedStateAndGuardsItsStates)
{
    AnimationRef animation = AddAnimation(target, "Open", 0.2f);
    static_cast<::Animation*>(GetCachedPtrFromScriptingObject(animation.Get()))->AddClip("Close", 0.1f);
    scene.StepFrame();
    ASSERT_EQ(animation->GetStateCount(), 2);
    Ref<OrvanEngine::AnimationState> open = animation->GetStateAtIndex(0);
    EXPECT_EQ(animation->GetStateAtIndex(0).Get(), open.Get()) << "a state keeps its wrapper";
    EXPECT_EQ(Scripting::ToUTF8(open->get_name()), "Open");
    EXPECT_FLOAT_EQ(open->get_length(), 0.2f);
    for (const std::int32_t index : {2, -1})
        EXPECT_EQ(Raised([&] { animation->GetStateAtIndex(index); }),
                  "OrvanException: Animation State out of bounds!");
    EXPECT_FALSE(animation->Play(Text("Missing")));

    EXPECT_TRUE(animation->Play()) << "the first clip is the default";
    EXPECT_TRUE(animation->IsPlaying(Text("Open")));
    Run(2);
    EXPECT_NEAR(open->get_time(), 0.1f, 1e-5f);
    // Open is halfway, at 0.1 of 0.2, when Close takes over. Being stopped also rewinds it, so its
    // time is exactly 0 and not 0.1.
    EXPECT_TRUE(animation->Play(Text("Close")));
    EXPECT_FALSE(animation->IsPlaying(Text("Open"))) << "one layer: playing a state stops the others";
    EXPECT_EQ(open->get_time(), 0.0f);
    Run(3);
    EXPECT_FALSE(animation->get_isPlaying()) << "a clip played to its end stops";
    EXPECT_EQ(animation->GetStateAtIndex(1)->get_time(), 0.0f) << "and rewinds";

    ScopedLogCapture log;
    GameObjectRef empty = UiTestScene::NewObject("Empty");
    AnimationRef none = empty->AddComponent<OrvanEngine::Animation>();
    EXPECT_FALSE(none->Play()) << "no default clip, nothing to play";
    // This check must come before the foreign default clip is set and played below, since the
    // capture keeps its messages and would then hold the warning.
    EXPECT_FALSE(log.Contains("Default clip could not be found in attached animations list."));
    auto* native = static_cast<::Animation*>(GetCachedPtrFromScriptingObject(none.Get()));
    native->SetDefaultClip(static_cast<::Animation*>(GetCachedPtrFromScriptingObject(animation.Get()))->GetDefaultClip());
    EXPECT_FALSE(none->Play()) << "a default clip of another component";
    EXPECT_TRUE(log.Contains("Default clip could not be found in attached animations list."));

    // open is still held here, yet the state behind it went with the component, so reading the
    // time through the wrapper raises.
    OrvanEngine::Object::DestroyImmediate(animation);
    EXPECT_EQ(Raised([&] { open->get_time(); }), "NullReferenceException: GetRef");
}

TEST_F(PlayerTest, AToggleAfterAForwardPlayGoesBack)
{
    AnimationRef animation = AddAnimation(target, "Open", 0.2f);
    scene.StepFrame();
    Ref<ActiveAnimation> player = ActiveAnimation::Play(animation, Text("Open"), PlayDirection::Forward);
    ASSERT_NE(player, nullptr);
    EventDelegate::Add(player->finishedEvents, EventDelegate::New(handler, Text("Count")));
    EXPECT_FALSE(animation->get_enabled()) << "only the player advances the animation";
    Ref<OrvanEngine::AnimationState> state = animation->GetStateAtIndex(0);
    Run(2);
    EXPECT_NEAR(state->get_time(), 0.1f, 1e-5f);
    // 6 frames are 0.3 seconds against a 0.2 clip, so the time is held at the end. A plain legacy
    // play rewinds to 0 there, which would leave the toggle nothing to run back from.
    Run(4);
    EXPECT_FLOAT_EQ(state->get_time(), 0.2f) << "the forward play holds its end";
    EXPECT_FALSE(player->get_enabled());
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Count"}));

    // Toggle takes the opposite of lastDirection: Forward becomes Reverse here and Forward again
    // on the last play. The time goes from 0.2 to 0.15 after one frame and is held at 0 once the
    // next four have run.
    player->Play(Text("Open"), PlayDirection::Toggle);
    EXPECT_EQ(player->lastDirection, PlayDirection::Reverse);
    EXPECT_TRUE(player->get_isPlaying());
    Run(1);
    EXPECT_NEAR(state->get_time(), 0.15f, 1e-5f) << "it runs back from the end";
    Run(4);
    EXPECT_EQ(state->get_time(), 0.0f);
    EXPECT_FALSE(player->get_isPlaying());
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Count", "Count"})) << "each play reports its end once";

    player->Play(Text("Open"), PlayDirection::Toggle);
    EXPECT_EQ(player->lastDirection, PlayDirection::Forward);
}

// An Animator played by name runs its state by hand to the end, then is
// switched off and the end reported once; played back, it steps back by
// each frame's time.
TEST_F(PlayerTest, AnAnimatorStatePlaysToItsEndAndBack)
{
    CreateDirectorModule();
    ControllerBuilder builder;
    builder.machines.push_back({});
    builder.machines[0].states.push_back({});
    // The state is known by the CRC32 of its name, which has to be that of the "Open" passed to
    // Play below.
    builder.machines[0].states[0].nameID = rotavex::CRC32("Open");
    builder.layers.push_back({});
    auto& clip = *static_cast<AnimationClip*>(Produce(AnimationClip::kClassID, 0, kMemAnimation,
                                                      ObjectCreationMode::Default));
    GenericBinding binding;
    binding.classID = ::Animator::kClassID;
    binding.attribute = rotavex::CRC32("Value");
    // The clip runs from 0 to 1 second, so the animator time, which goes from 0 to 1 over the
    // state, moves by 0.05 in a frame of 0.05 seconds.
    ClipBuilder().SetTiming(0.f, 1.f, false).AddFloat(ClipBuilder::Encoding::Constant, binding, {{0.f, 1.f}}).Build(clip);
    AnimatorController& controller = builder.NewController({&clip});
    Ref<OrvanEngine::Animator> animator = target->AddComponent<OrvanEngine::Animator>();
    auto* native = static_cast<::Animator*>(GetCachedPtrFromScriptingObject(animator.Get()));
    native->SetRuntimeAnimatorController(&controller);
    native->BuildBindings();
    scene.StepFrame();

    Ref<ActiveAnimation> player = ActiveAnimation::Play(animator, Text("Open"), PlayDirection::Forward,
                                                        ActivationRule::SkipWhenInactive,
                                                        DeactivationRule::DoNotDeactivate);
    ASSERT_NE(player, nullptr);
    EventDelegate::Add(player->finishedEvents, EventDelegate::New(handler, Text("Count")));
    EXPECT_EQ(player->get_animatorTime(), 0.0f) << "the state starts over";
    EXPECT_TRUE(player->get_isPlaying());
    // About 20 frames cover the clip. The limit of 30 ends the loop if the play never finishes,
    // and the time check after it then fails instead of the test hanging.
    for (int frame = 0; frame < 30 && player->get_isPlaying(); ++frame)
        Run(1);
    EXPECT_EQ(player->get_animatorTime(), 1.0f);
    // Reaching time 1 already makes get_isPlaying() false, but the player needs one more update to
    // act on it, and that one switches the animator off.
    Run(1);
    EXPECT_FALSE(animator->get_enabled()) << "switched off by the update that finds its end";
    Run(3);
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Count"}));

    // The result is not kept: the same ActiveAnimation serves the animator again, so player shows
    // the backward play too.
    ActiveAnimation::Play(animator, Text("Open"), PlayDirection::Reverse, ActivationRule::SkipWhenInactive,
                          DeactivationRule::DoNotDeactivate);
    EXPECT_EQ(player->get_animatorTime(), 1.0f) << "a backward play starts at the end";
    Run(1);
    EXPECT_NEAR(player->get_animatorTime(), 0.95f, 1e-4f);

    // The animator goes before the controller it uses, and both before the director module, which
    // was created first. The frame in between runs the scene once with the animator gone.
    OrvanEngine::Object::DestroyImmediate(animator);
    DestroyObject(&controller);
    scene.StepFrame();
    DestroyDirectorModule();
}

TEST_F(PlayerTest, ActivateThenPlayActivatesAndRefreshesPanels)
{
    Ref<UIPanel> panel = LoomTools::AddChild(target, false)->AddComponent<UIPanel>();
    Ref<SolidQuadWidget> widget = LoomTools::AddWidgetChild<SolidQuadWidget>(panel->get_gameObject(), 1);
    widget->SetDimensions(40, 40);
    widget->mMaterial = TestAtlas::NewMaterial(4, 4, {TestAtlas::Sprite{"Solid", 0, 0, 4, 4}});
    AnimationRef animation = AddAnimation(target, "Open", 0.2f);
    scene.StepFrame();
    ASSERT_EQ(panel->drawCalls->size, 1);
    target->SetActive(false);
    scene.StepFrame();
    ASSERT_EQ(panel->drawCalls->size, 0) << "an inactive panel draws nothing";

    EXPECT_EQ(ActiveAnimation::Play(animation, Text("Open"), PlayDirection::Forward, ActivationRule::SkipWhenInactive,
                                    DeactivationRule::DoNotDeactivate),
              nullptr);
    EXPECT_FALSE(target->get_activeSelf()) << "an inactive object is skipped";

    Ref<ActiveAnimation> player = ActiveAnimation::Play(animation, Text("Open"), PlayDirection::Forward,
                                                        ActivationRule::ActivateThenPlay,
                                                        DeactivationRule::DeactivateAfterReverse);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(target->get_activeSelf());
    // No frame has been stepped since Play, so these draw calls can only come from a rebuild
    // inside it.
    EXPECT_GT(panel->drawCalls->size, 0) << "the panel rebuilt before the next frame";
    EXPECT_TRUE(animation->IsPlaying(Text("Open")));

    Run(5);
    EXPECT_TRUE(target->get_activeSelf()) << "a forward play keeps it";
    ActiveAnimation::Play(animation, Text("Open"), PlayDirection::Reverse, ActivationRule::ActivateThenPlay,
                          DeactivationRule::DeactivateAfterReverse);
    Run(5);
    EXPECT_FALSE(target->get_activeSelf()) << "deactivated after the backward play";
}

TEST_F(PlayerTest, AClickedAnimationPlayerFindsItsAnimationAndReportsTheEnd)
{
    Ref<UIWidget> widget = Button("Opener", 0.0f, 0.0f, 1);
    AnimationRef animation = AddAnimation(widget->get_gameObject(), "Open", 0.1f);
    Ref<UIPlayAnimation> player = widget->get_gameObject()->AddComponent<UIPlayAnimation>();
    EventDelegate::Add(player->onFinished, EventDelegate::New(handler, Text("Count")));
    // The player's target is left unset and looked up by the end of this frame, so the step has to
    // come before the checks.
    scene.StepFrame();
    EXPECT_EQ(player->target.Get(), animation.Get()) << "the animation in its children";
    EXPECT_FALSE(animation->get_enabled()) << "it plays only when told";

    const auto p = ScreenOf(widget->get_gameObject());
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    EXPECT_TRUE(animation->IsPlaying(Text("Open")));
    // Frames with a fresh touch snapshot: the lifted finger is not read again.
    for (int i = 0; i < 4; ++i)
        fingers.Frame(0.05);
    // Four frames of 0.05 pass the 0.1 clip and the time is held at its end. No clip was named on
    // the player, so it is the default, Open, that ran.
    EXPECT_FLOAT_EQ(animation->GetStateAtIndex(0)->get_time(), 0.1f);
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Count"}));
}
