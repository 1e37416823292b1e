#include "Runtime/Animator/AnimatorControllerPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationLayerMixerPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayable.h"
#include "Runtime/Animator/AnimationPosePlayable.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/StateMachine.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Tests/Support/ClipBuilder.h"
#include "Tests/Support/ControllerBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace rotavex;

namespace
{
constexpr float kFrame = 1.f / 32.f;
const std::uint32_t kA = CRC32("A");
const std::uint32_t kB = CRC32("B");
const std::uint32_t kC = CRC32("C");
const std::uint32_t kD = CRC32("D");
const std::uint32_t kGo = CRC32("Go");

ControllerBuilder::Condition Trigger(std::uint32_t id)
{
    return ControllerBuilder::Condition{1, id, 0.f};
}

// States named A, B, C, ... each playing clip i; one layer.
ControllerBuilder States(std::size_t count)
{
    const std::uint32_t names[] = {kA, kB, kC, kD};
    ControllerBuilder builder;
    builder.machines.push_back({});
    for (std::size_t i = 0; i < count; ++i)
    {
        ControllerBuilder::State state;
        state.nameID = names[i];
        state.trees = {{ControllerBuilder::Node{.clipID = std::uint32_t(i)}}};
        builder.machines[0].states.push_back(state);
    }
    builder.layers.push_back({});
    return builder;
}

// A and B; trigger "Go" takes A to B over a fixed quarter second.
ControllerBuilder Crossfade()
{
    ControllerBuilder builder = States(2);
    builder.parameters.push_back({kGo, kTriggerType, 0.f});
    ControllerBuilder::Transition go;
    go.destination = 1;
    go.conditions = {Trigger(kGo)};
    go.duration = 0.25f;
    go.fixedDuration = true;
    builder.machines[0].states[0].transitions.push_back(go);
    return builder;
}

class ControllerPlayableTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        CreateDirectorModule();
    }

    void TearDown() override
    {
        for (AnimatorControllerPlayable* playable : m_Playables)
        {
            playable->SetController(nullptr);
            FreePlayable(playable);
        }
        DestroyDirectorModule();
        ObjectModelTest::TearDown();
    }

    // A clip of a second that holds one float at value (a constant curve on
    // the Animator's attribute), or that drives the parameter with that id.
    static AnimationClip& NewClip(std::uint32_t attribute = CRC32("Value"))
    {
        GenericBinding binding;
        binding.classID = 95;
        binding.attribute = attribute;
        AnimationClip& clip = *ProduceObject<AnimationClip>();
        ClipBuilder().SetTiming(0.f, 1.f, true).AddFloat(ClipBuilder::Encoding::Constant, binding, {{0.f, 1.f}}).Build(clip);
        return clip;
    }

    // The controller with one clip per state (and the extra clips given),
    // loaded as a stored one is.
    AnimatorController& NewController(const ControllerBuilder& builder, std::vector<AnimationClip*> extra = {})
    {
        AnimatorController& controller = *ProduceObject<AnimatorController>();
        controller.SetName("Test Controller");
        controller.SetControllerConstant(builder.Build(controller.GetAllocator()));
        std::size_t clips = 0;
        for (const auto& machine : builder.machines)
            clips = std::max(clips, machine.states.size());
        for (std::size_t i = 0; i < clips; ++i)
            controller.GetAnimationClips().push_back(PPtr<AnimationClip>(NewClip().GetInstanceID()));
        for (AnimationClip* clip : extra)
            controller.GetAnimationClips().push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
        controller.FinishLoad(AwakeFromLoadMode::Default);
        return controller;
    }

    AnimatorControllerPlayable& NewPlayable(RuntimeAnimatorController* controller)
    {
        AnimatorControllerPlayable* playable = ::NewPlayable<AnimatorControllerPlayable>();
        m_Playables.push_back(playable);
        playable->SetController(controller);
        return *playable;
    }

    AnimatorControllerPlayable& NewPlayable(const ControllerBuilder& builder) { return NewPlayable(&NewController(builder)); }

    static StateMachineOutput& Output(const AnimatorControllerPlayable& playable, std::uint32_t machine = 0)
    {
        return *playable.GetMemory().workspace->stateMachineOutputs[machine];
    }

    static std::uint32_t CurrentState(const AnimatorControllerPlayable& playable, std::int32_t layer = 0)
    {
        AnimatorStateInfo info;
        return playable.GetAnimatorStateInfo(layer, kCurrentState, info) ? info.nameID : 0;
    }

    static std::uint32_t NextState(const AnimatorControllerPlayable& playable, std::int32_t layer = 0)
    {
        AnimatorStateInfo info;
        return playable.GetAnimatorStateInfo(layer, kNextState, info) ? info.nameID : 0;
    }

    // The clip playable of a state mixer's first leaf.
    static AnimationClipPlayable* Leaf(Playable* stateMixer)
    {
        return static_cast<AnimationClipPlayable*>(stateMixer->GetInput(0));
    }

    std::vector<AnimatorControllerPlayable*> m_Playables;
};

TEST_F(ControllerPlayableTest, BuildsThePrivateGraphOfTheController)
{
    AnimatorControllerPlayable& playable = NewPlayable(Crossfade());
    ASSERT_TRUE(playable.IsValid());
    AnimationLayerMixerPlayable* layers = playable.GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetInputCount(), 1);
    AnimationMixerPlayable* motionSet = playable.GetMotionSetMixer(0, 0);
    ASSERT_EQ(layers->GetInput(0), motionSet);
    ASSERT_EQ(motionSet->GetInputCount(), 3);
    EXPECT_EQ(motionSet->GetInputWeight(0), 1.f);
    EXPECT_EQ(motionSet->GetInputWeight(1), 0.f);
    EXPECT_EQ(motionSet->GetInputWeight(2), 0.f);
    for (std::int32_t state = 0; state < 2; ++state)
    {
        Playable* stateMixer = motionSet->GetInput(state);
        ASSERT_EQ(stateMixer->GetInputCount(), 2);
        EXPECT_EQ(stateMixer->GetInputWeight(0), 0.f);
        EXPECT_EQ(stateMixer->GetInputWeight(1), 0.f);
        EXPECT_EQ(Leaf(stateMixer)->GetPlayState(), 0);
        EXPECT_EQ(stateMixer->GetAccessLocks(), 7u);
    }
    EXPECT_EQ(playable.GetAccessLocks(), 3u);
    EXPECT_FALSE(playable.HasGraphChanged());
}

TEST_F(ControllerPlayableTest, ATriggeredTransitionCrossfadesOverItsFixedDurationFrameByFrame)
{
    AnimatorControllerPlayable& playable = NewPlayable(Crossfade());
    playable.UpdateGraph(kFrame);
    AnimationMixerPlayable* mixer = playable.GetMotionSetMixer(0, 0);
    Playable* mixerOfA = mixer->GetInput(0);
    Playable* mixerOfB = mixer->GetInput(1);
    EXPECT_EQ(Leaf(mixerOfA)->GetClip(), playable.GetController()->GetAnimationClips()[0].Dereference());
    EXPECT_EQ(mixerOfA->GetInputWeight(0), 1.f);

    ASSERT_EQ(playable.SetTrigger(kGo), kParameterDone);
    for (int k = 0; k <= 8; ++k)
    {
        SCOPED_TRACE("frame " + std::to_string(k));
        playable.UpdateGraph(kFrame);
        bool go = true;
        EXPECT_EQ(playable.GetBool(kGo, go), kParameterDone);
        EXPECT_FALSE(go);
        EXPECT_FLOAT_EQ(mixer->GetInputWeight(0), 1.f - float(k) / 8.f);
        EXPECT_FLOAT_EQ(mixer->GetInputWeight(1), float(k) / 8.f);
        EXPECT_EQ(mixer->GetInput(0), mixerOfA);
        if (k == 0)
        {
            EXPECT_EQ(Output(playable).m_NextMessage, kStateEnterMessages);
            EXPECT_EQ(Leaf(mixerOfB)->m_MessageMask, kStateEnterMessages);
            EXPECT_EQ(Leaf(mixerOfB)->GetClip(), playable.GetController()->GetAnimationClips()[1].Dereference());
        }
        if (k < 8)
        {
            EXPECT_TRUE(playable.IsInTransition(0));
            EXPECT_EQ(CurrentState(playable), kA);
            EXPECT_EQ(NextState(playable), kB);
        }
    }
    EXPECT_FALSE(playable.IsInTransition(0));
    EXPECT_EQ(CurrentState(playable), kB);
    EXPECT_EQ(Output(playable).m_CurrentMessage, kStateExitMessages);
    EXPECT_EQ(Leaf(mixerOfA)->m_MessageMask, kStateExitMessages);
    AnimatorStateInfo left;
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kExitState, left));
    EXPECT_EQ(left.nameID, kA);
    EXPECT_EQ(left.normalizedTime, 1.f);

    playable.UpdateGraph(kFrame);
    EXPECT_EQ(mixer->GetInput(0), mixerOfB);
    EXPECT_EQ(mixer->GetInput(1), mixerOfA);
    EXPECT_EQ(mixer->GetInputWeight(0), 1.f);
    EXPECT_EQ(mixer->GetInputWeight(1), 0.f);
    EXPECT_EQ(Leaf(mixerOfA)->GetClip(), nullptr);
    EXPECT_EQ(mixerOfA->GetInputWeight(0), 0.f);
    EXPECT_EQ(mixerOfB->GetInputWeight(0), 1.f);
    EXPECT_EQ(CurrentState(playable), kB);
}
} // namespace
