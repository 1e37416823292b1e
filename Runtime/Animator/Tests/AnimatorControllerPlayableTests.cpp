#include "Runtime/Animator/AnimatorControllerPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationLayerMixerPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayable.h"
#include "Runtime/Animator/AnimationPosePlayable.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/StateMachine.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Tests/Support/ClipBuilder.h"
#include "Tests/Support/ControllerBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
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

// What the Animator's job would hand a controller to evaluate its graph:
// the clip set's values and their defaults, freed at the end.
struct GraphEvaluation
{
    explicit GraphEvaluation(AnimatorController& controller)
        : defaults(CreateValueArray(controller.GetClipSet()->clipSet->genericConstant, heap))
    {
        constant.valueConstant = controller.GetClipSet()->clipSet->genericConstant;
        constant.defaultValues = defaults;
    }
    ~GraphEvaluation() { DestroyValueArray(defaults, heap); }
    GraphEvaluation(const GraphEvaluation&) = delete;
    GraphEvaluation& operator=(const GraphEvaluation&) = delete;

    memory::RotavexAllocator heap{kMemAnimation};
    ValueArray* defaults;
    EvaluationConstant constant;
};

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
    static AnimationClip& NewClip(std::uint32_t attribute = CRC32("Value"), float value = 1.f)
    {
        GenericBinding binding;
        binding.classID = 95;
        binding.attribute = attribute;
        AnimationClip& clip = *ProduceObject<AnimationClip>();
        ClipBuilder()
            .SetTiming(0.f, 1.f, true)
            .AddFloat(ClipBuilder::Encoding::Constant, binding, {{0.f, value}})
            .Build(clip);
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

    AnimatorControllerPlayable& NewPlayable(const ControllerBuilder& builder)
    {
        return NewPlayable(&NewController(builder));
    }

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

    // What the state machine leaves in the memory, the output and the graph
    // of two playables of one controller, compared.
    static void ExpectSamePlayback(AnimatorControllerPlayable& kept, AnimatorControllerPlayable& fresh)
    {
        auto settings = [](const AnimationClipPlayable& clip) {
            const AnimatorStateInfo& info = clip.m_StateInfo;
            return std::vector<double>{clip.m_Time, clip.m_PreviousTime, clip.m_Speed, clip.m_CycleOffset,
                                       double(clip.m_Mirror), double(clip.m_WriteDefaults), double(clip.m_IKOnFeet),
                                       double(clip.m_FirstEvaluation), double(clip.m_MessageMask), double(info.nameID),
                                       info.normalizedTime, info.duration, info.speed, info.speedMultiplier,
                                       double(info.loop)};
        };
        const StateMachineMemory& keptMemory = *kept.GetStateMachineMemory(0);
        const StateMachineMemory& freshMemory = *fresh.GetStateMachineMemory(0);
        EXPECT_EQ((std::vector<double>{keptMemory.m_CurrentStateDuration, keptMemory.m_NextStateDuration,
                                       keptMemory.m_CurrentStatePreviousTime, keptMemory.m_NextStatePreviousTime,
                                       keptMemory.m_CurrentStateSpeedModifier, double(keptMemory.m_InTransition),
                                       keptMemory.m_MotionSetAutoWeightArray[0]}),
                  (std::vector<double>{freshMemory.m_CurrentStateDuration, freshMemory.m_NextStateDuration,
                                       freshMemory.m_CurrentStatePreviousTime, freshMemory.m_NextStatePreviousTime,
                                       freshMemory.m_CurrentStateSpeedModifier, double(freshMemory.m_InTransition),
                                       freshMemory.m_MotionSetAutoWeightArray[0]}));
        EXPECT_EQ((std::vector<std::int32_t>{Output(kept).m_CurrentMessage, Output(kept).m_NextMessage,
                                             Output(kept).m_Interrupted}),
                  (std::vector<std::int32_t>{Output(fresh).m_CurrentMessage, Output(fresh).m_NextMessage,
                                             Output(fresh).m_Interrupted}));
        AnimationMixerPlayable* keptMixer = kept.GetMotionSetMixer(0, 0);
        AnimationMixerPlayable* freshMixer = fresh.GetMotionSetMixer(0, 0);
        for (std::int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(keptMixer->GetInputWeight(j), freshMixer->GetInputWeight(j)) << "motion set input " << j;
        // The state mixers and, in an interrupted transition, the pose.
        for (std::int32_t j = 0; j < 3; ++j)
        {
            const Playable* keptState = keptMixer->GetInput(j);
            const Playable* freshState = freshMixer->GetInput(j);
            ASSERT_EQ(keptState->GetInputCount(), freshState->GetInputCount());
            for (std::int32_t k = 0; k < keptState->GetInputCount(); ++k)
            {
                EXPECT_EQ(keptState->GetInputWeight(k), freshState->GetInputWeight(k))
                    << "state " << j << " input " << k;
                if (k + 1 == keptState->GetInputCount())
                    continue;
                const auto& keptClip = *static_cast<const AnimationClipPlayable*>(keptState->GetInput(k));
                const auto& freshClip = *static_cast<const AnimationClipPlayable*>(freshState->GetInput(k));
                EXPECT_EQ(keptClip.GetClip(), freshClip.GetClip()) << "state " << j << " clip " << k;
                EXPECT_EQ(settings(keptClip), settings(freshClip)) << "state " << j << " clip " << k;
            }
        }
    }

    // A frame of both playables, the fresh one made to work its states out
    // in full, then compared.
    static void StepBothAndCompare(AnimatorControllerPlayable& kept, AnimatorControllerPlayable& fresh)
    {
        StateMachineMemory& freshMemory = *fresh.GetStateMachineMemory(0);
        freshMemory.m_PlaybackKeys[0].m_State = nullptr;
        freshMemory.m_PlaybackKeys[1].m_State = nullptr;
        kept.UpdateGraph(kFrame);
        fresh.UpdateGraph(kFrame);
        ExpectSamePlayback(kept, fresh);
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

// The private graph lies in one block in the order its walks take, each
// node with its ports and none of them from the director's pool, and a
// swapped controller lays its own graph out the same way.
TEST_F(ControllerPlayableTest, ThePrivateGraphLiesInOneRunInWalkOrderAndIsLaidOutAgainOnASwap)
{
    DirectorModule& module = GetDirectorModule();
    auto expectOneRun = [&](AnimatorControllerPlayable& playable, std::size_t expectedNodes) {
        std::vector<const Playable*> nodes;
        auto walk = [&](auto& self, const Playable* node) -> void {
            nodes.push_back(node);
            for (std::int32_t i = 0; i < node->GetInputCount(); ++i)
                if (const Playable* input = node->GetInput(i))
                    self(self, input);
        };
        walk(walk, playable.GetLayerMixer());
        ASSERT_EQ(nodes.size(), expectedNodes);
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            const auto* node = reinterpret_cast<const char*>(nodes[i]);
            const auto* ports = reinterpret_cast<const char*>(nodes[i]->GetPorts());
            EXPECT_EQ(nodes[i]->GetPorts()->sizeClass, PortBlock::kPlacedClass) << i;
            EXPECT_GT(ports, node) << i;
            if (i + 1 < nodes.size())
            {
                EXPECT_LT(ports, reinterpret_cast<const char*>(nodes[i + 1])) << i;
                EXPECT_LT(node, reinterpret_cast<const char*>(nodes[i + 1])) << i;
            }
        }
    };
    const std::int32_t pooled = module.GetPortBlocksInUse(0);

    // Layer mixer; per layer a motion-set mixer, two state mixers with a
    // clip and a pose each, and the interruption pose.
    // The controller playable's own ports are pooled. Its runtime records
    // share one short block too.
    AnimatorControllerPlayable& playable = NewPlayable(Crossfade());
    expectOneRun(playable, 9);
    const AnimatorControllerPlayable::Memory& records = playable.GetMemory();
    const auto* first = reinterpret_cast<const char*>(records.input);
    for (const void* record : {static_cast<const void*>(records.memory), static_cast<const void*>(records.workspace),
                               static_cast<const void*>(playable.GetStateMachineMemory(0)),
                               static_cast<const void*>(records.workspace->stateMachineOutputs[0])})
    {
        EXPECT_GT(static_cast<const char*>(record), first);
        EXPECT_LT(static_cast<const char*>(record), first + 1024);
    }
    EXPECT_EQ(module.GetPortBlocksInUse(0), pooled + 1);

    ControllerBuilder twoLayers = States(3);
    twoLayers.layers.push_back({});
    AnimatorController& swapped = NewController(twoLayers);
    playable.SetController(&swapped);
    expectOneRun(playable, 17);
    EXPECT_EQ(module.GetPortBlocksInUse(0), pooled + 1);
    for (int frame = 0; frame < 3; ++frame)
        playable.UpdateGraph(kFrame);
    EXPECT_EQ(CurrentState(playable), kA);
    // The state machines weigh the new graph's mixers, not the old graph's.
    EXPECT_EQ(playable.GetMotionSetMixer(0, 0)->GetInput(0)->GetInputWeight(0), 1.f);
}

// A script may destroy a controller playable it was handed: the private
// graph in the playable's own block stays connected and goes with the
// playable, instead of being freed node by node as heap memory.
TEST_F(ControllerPlayableTest, DestroyingTheControllerPlayableTakesItsPrivateGraphAlong)
{
    AnimatorControllerPlayable& playable = NewPlayable(Crossfade());
    m_Playables.pop_back();
    playable.SetTrigger(kGo);
    for (int frame = 0; frame < 3; ++frame)
        playable.UpdateGraph(kFrame);
    AnimationLayerMixerPlayable* layers = playable.GetLayerMixer();
    DirectorModule& module = GetDirectorModule();
    module.DestroyPlayable(&playable);
    EXPECT_EQ(playable.GetLayerMixer(), layers);
    EXPECT_EQ(layers->GetInputCount(), 1);
    module.ProcessStage(0);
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
    // Both states' leaves start the evaluation undecided: the state left
    // stays so, the one playing gets its update messages again.
    EXPECT_EQ(Leaf(mixerOfA)->m_MessageMask, kNoMessageYet);
    EXPECT_EQ(Leaf(mixerOfB)->m_MessageMask, kStateUpdateMessages);
}

// The transition test over a constant's transitions: exit-time crossings
// with their overshoot, and the conditions against the parameters.
TEST(TransitionTest, ExitTimesAndConditionsDecideWhetherATransitionPasses)
{
    const std::uint32_t kCount = CRC32("Count");
    const std::uint32_t kBlend = CRC32("Blend");
    ControllerBuilder builder = States(1);
    builder.parameters = {{kCount, kInt32Type, 3.f}, {kBlend, kFloatType, 3.f}};
    auto exitAt = [](float time) {
        ControllerBuilder::Transition transition;
        transition.hasExitTime = true;
        transition.exitTime = time;
        return transition;
    };
    auto when = [](std::uint32_t mode, std::uint32_t id, float threshold) {
        ControllerBuilder::Transition transition;
        transition.conditions = {{mode, id, threshold}};
        return transition;
    };
    ControllerBuilder::Transition exitAndCondition = exitAt(0.75f);
    exitAndCondition.conditions = {{7, kCount, 3.f}};
    builder.machines[0].states[0].transitions = {
        exitAt(0.75f),        when(6, kCount, 3.f), when(6, kBlend, 3.f), when(5, kCount, 3.f),
        {},                   exitAt(1.5f),         when(3, kBlend, 2.5f), exitAt(std::nanf("")),
        exitAndCondition,     when(4, kCount, 3.f), when(7, kCount, 4.f), when(3, CRC32("Missing"), 0.f),
    };
    memory::ChainedAllocator alloc;
    const ControllerConstant* constant = builder.Build(alloc);
    const ValueArrayConstant* parameters = constant->m_Values.Get();
    const StateConstant& state = *constant->m_StateMachineArray[0]->m_StateConstantArray[0];

    const struct
    {
        const char* name;
        std::uint32_t transition;
        float previous, current;
        bool passed;
        float overshoot;
    } kCases[] = {
        {"exit time inside one cycle", 0, 1.6f, 1.8f, true, 0.05f},
        {"exit time in the next cycle", 0, 1.8f, 2.8f, true, 0.05f},
        {"exit time not crossed", 0, 1.8f, 1.9f, false, 0.f},
        {"int equals its threshold as a float", 1, 0.f, 0.1f, true, 0.f},
        {"float equals never holds", 2, 0.f, 0.1f, false, 0.f},
        {"mode 5 never holds", 3, 0.f, 0.1f, false, 0.f},
        {"neither exit time nor condition", 4, 0.f, 5.f, false, 0.f},
        {"exit time above 1 crossed", 5, 1.4f, 1.6f, true, 0.1f},
        {"exit time above 1 in a later cycle", 5, 2.4f, 2.6f, false, 0.f},
        {"float greater", 6, 0.f, 0.1f, true, 0.f},
        {"NaN exit time", 7, 0.f, 5.f, false, 0.f},
        {"exit time crossed, condition false", 8, 0.7f, 0.8f, false, 0.05f},
        {"int less is strict", 9, 0.f, 0.1f, false, 0.f},
        {"int not equal", 10, 0.f, 0.1f, true, 0.f},
        {"missing parameter", 11, 0.f, 0.1f, false, 0.f},
    };
    memory::RotavexAllocator heap(kMemAnimation);
    ValueArray* values = CreateValueArray(parameters, heap);
    CopyValueArray(constant->m_DefaultValues.Get(), values);
    for (const auto& c : kCases)
    {
        TransitionTiming timing{values, c.current, c.previous};
        TransitionResult result;
        EvaluateTransition(*state.m_TransitionConstantArray[c.transition], timing, result, parameters);
        EXPECT_EQ(result.passed, c.passed) << c.name;
        EXPECT_NEAR(result.overshoot, c.overshoot, 1e-5f) << c.name;
    }
    DestroyValueArray(values, heap);
}

// Taking transitions through the playable: self transitions, selectors and
// which triggers are used up.
TEST_F(ControllerPlayableTest, SelfTransitionsSelectorsAndTriggersFollowTheirRules)
{
    const std::uint32_t kSelf = CRC32("Self");
    const std::uint32_t kOther = CRC32("Other");
    auto build = [&](bool allowSelf) {
        ControllerBuilder builder = Crossfade();
        builder.parameters.push_back({kSelf, kTriggerType, 0.f});
        builder.parameters.push_back({kOther, kTriggerType, 0.f});
        ControllerBuilder::Transition self;
        self.destination = 0;
        self.conditions = {Trigger(kSelf)};
        self.canTransitionToSelf = allowSelf;
        auto& transitions = builder.machines[0].states[0].transitions;
        transitions[0].duration = 1.f;
        transitions[0].interruptionSource = std::int32_t(InterruptionSource::Source);
        transitions[0].orderedInterruption = false;
        transitions.push_back(self);
        // Refused by its second condition: its trigger stays set.
        ControllerBuilder::Transition refused;
        refused.destination = 1;
        refused.conditions = {Trigger(kOther), {2, kOther, 0.f}};
        transitions.push_back(refused);
        return builder;
    };

    const struct
    {
        const char* name;
        bool allowSelf;
        bool goFirst;
        std::uint32_t next;
    } kCases[] = {
        {"refused outside a transition", false, false, 0},
        {"allowed", true, false, kA},
        {"taken while a transition runs", false, true, kA},
    };
    for (const auto& c : kCases)
    {
        AnimatorControllerPlayable& playable = NewPlayable(build(c.allowSelf));
        playable.UpdateGraph(kFrame);
        if (c.goFirst)
        {
            playable.SetTrigger(kGo);
            playable.UpdateGraph(kFrame);
            ASSERT_EQ(NextState(playable), kB) << c.name;
        }
        playable.SetTrigger(kSelf);
        playable.SetTrigger(kOther);
        playable.UpdateGraph(kFrame);
        EXPECT_EQ(NextState(playable), c.next) << c.name;
        bool self = false;
        playable.GetBool(kSelf, self);
        EXPECT_EQ(self, c.next == 0) << c.name;
        bool other = false;
        playable.GetBool(kOther, other);
        EXPECT_TRUE(other) << c.name;
    }

    // An entry selector whose first transition has no conditions leads on.
    ControllerBuilder selector = States(3);
    selector.parameters.push_back({kGo, kTriggerType, 0.f});
    ControllerBuilder::Transition go;
    go.destination = kSelectorStateBase;
    go.conditions = {Trigger(kGo)};
    selector.machines[0].states[0].transitions.push_back(go);
    selector.machines[0].selectors.push_back({CRC32("Sub"), true, {{2, {}}, {1, {}}}});
    AnimatorControllerPlayable& playable = NewPlayable(selector);
    playable.SetTrigger(kGo);
    playable.UpdateGraph(kFrame);
    EXPECT_EQ(NextState(playable), kC);
    EXPECT_EQ(playable.GetStateMachineMemory(0)->m_TransitionType, 3u);
}

// Which lists may interrupt a running transition.
TEST_F(ControllerPlayableTest, InterruptionsFollowTheRunningTransitionsSourceAndOrder)
{
    const std::uint32_t kToB = CRC32("ToB");
    const std::uint32_t kToC = CRC32("ToC");
    const std::uint32_t kToD = CRC32("ToD");
    auto to = [](std::uint32_t destination, std::uint32_t trigger,
                 InterruptionSource source = InterruptionSource::Source) {
        ControllerBuilder::Transition transition;
        transition.destination = destination;
        transition.conditions = {Trigger(trigger)};
        transition.duration = 1.f;
        transition.fixedDuration = true;
        transition.interruptionSource = std::int32_t(source);
        return transition;
    };
    using Transitions = std::vector<ControllerBuilder::Transition>;
    const struct
    {
        const char* name;
        Transitions fromA;
        Transitions anyState;
        std::uint32_t interruptWith;
        std::uint32_t next;
    } kCases[] = {
        {"source list: an earlier source transition", {to(2, kToC), to(1, kToB)}, {}, kToC, kC},
        {"source list: any any-state transition", {to(1, kToB)}, {to(3, kToD)}, kToD, kD},
        {"source list: not a later source transition", {to(1, kToB), to(3, kToD)}, {}, kToD, kB},
        {"any-state list: an earlier any-state transition", {}, {to(2, kToC), to(1, kToB)}, kToC, kC},
        {"any-state list: not a later any-state transition", {}, {to(1, kToB), to(2, kToC)}, kToC, kB},
        {"any-state list: not a source transition", {to(3, kToD)}, {to(1, kToB)}, kToD, kB},
        {"source None: never", {to(1, kToB, InterruptionSource::None)}, {to(2, kToC)}, kToC, kB},
        {"destination list", {to(1, kToB, InterruptionSource::Destination)}, {}, kToC, kC},
    };
    for (const auto& c : kCases)
    {
        ControllerBuilder builder = States(4);
        for (std::uint32_t trigger : {kToB, kToC, kToD})
            builder.parameters.push_back({trigger, kTriggerType, 0.f});
        builder.machines[0].states[0].transitions = c.fromA;
        builder.machines[0].anyState = c.anyState;
        // B's own list, for an interruption by the destination.
        builder.machines[0].states[1].transitions = {to(2, kToC)};
        AnimatorControllerPlayable& playable = NewPlayable(builder);
        playable.UpdateGraph(kFrame);
        playable.SetTrigger(kToB);
        playable.UpdateGraph(kFrame);
        ASSERT_EQ(NextState(playable), kB) << c.name;
        playable.SetTrigger(c.interruptWith);
        playable.UpdateGraph(kFrame);
        EXPECT_EQ(NextState(playable), c.next) << c.name;
        EXPECT_EQ(Output(playable).m_Interrupted, c.next != kB) << c.name;
    }

    // A GotoState transition is interrupted by no list.
    ControllerBuilder builder = States(3);
    builder.parameters.push_back({kToC, kTriggerType, 0.f});
    builder.machines[0].anyState = {to(2, kToC)};
    AnimatorControllerPlayable& playable = NewPlayable(builder);
    playable.UpdateGraph(kFrame);
    ASSERT_TRUE(playable.GotoState(0, kB, 0.f, 0.5f, 0.f));
    playable.UpdateGraph(kFrame);
    ASSERT_EQ(NextState(playable), kB);
    playable.SetTrigger(kToC);
    playable.UpdateGraph(kFrame);
    EXPECT_EQ(NextState(playable), kB);
}

TEST_F(ControllerPlayableTest, ASecondInterruptionCapturesThePoseAgainButSwapsTheMixersOnce)
{
    const std::uint32_t kToB = CRC32("ToB");
    const std::uint32_t kToC = CRC32("ToC");
    const std::uint32_t kToD = CRC32("ToD");
    ControllerBuilder builder = States(4);
    for (std::uint32_t trigger : {kToB, kToC, kToD})
        builder.parameters.push_back({trigger, kTriggerType, 0.f});
    std::uint32_t destination = 1;
    for (std::uint32_t trigger : {kToB, kToC, kToD})
    {
        ControllerBuilder::Transition transition;
        transition.destination = destination++;
        transition.conditions = {Trigger(trigger)};
        transition.duration = 1.f;
        transition.fixedDuration = true;
        transition.interruptionSource = std::int32_t(InterruptionSource::Source);
        transition.orderedInterruption = false;
        builder.machines[0].states[0].transitions.push_back(transition);
    }
    AnimatorController& controller = NewController(builder);
    AnimatorControllerPlayable& playable = NewPlayable(&controller);

    const GraphEvaluation job(controller);
    const EvaluationConstant& evaluation = job.constant;
    AllocateGraphMemory(&playable, evaluation);

    AnimationMixerPlayable* mixer = playable.GetMotionSetMixer(0, 0);
    Playable* mixerOfA = mixer->GetInput(0);
    Playable* spare = mixer->GetInput(1);
    auto* pose = static_cast<AnimationPosePlayable*>(mixer->GetInput(2));
    playable.UpdateGraph(kFrame);
    playable.SetTrigger(kToB);
    playable.UpdateGraph(kFrame);
    playable.UpdateGraph(kFrame);
    EXPECT_EQ(mixer->GetInput(0), mixerOfA);
    EXPECT_FALSE(pose->IsCaptureRequested());

    for (std::uint32_t trigger : {kToC, kToD})
    {
        SCOPED_TRACE(trigger == kToC ? "first interruption" : "second interruption");
        playable.SetTrigger(trigger);
        playable.UpdateGraph(kFrame);
        EXPECT_EQ(NextState(playable), trigger == kToC ? kC : kD);
        EXPECT_EQ(mixer->GetInput(0), pose);
        EXPECT_EQ(mixer->GetInput(1), spare);
        EXPECT_EQ(mixer->GetInput(2), mixerOfA);
        EXPECT_TRUE(pose->IsCaptureRequested());
        // The job's evaluation start takes the capture.
        playable.BeginEvaluation(evaluation, nullptr);
        EXPECT_FALSE(pose->IsCaptureRequested());
        playable.UpdateGraph(kFrame);
    }

    // The end of the interrupted transition puts every mixer back.
    for (int frame = 0; frame < 40 && playable.IsInTransition(0); ++frame)
        playable.UpdateGraph(kFrame);
    EXPECT_EQ(CurrentState(playable), kD);
    playable.UpdateGraph(kFrame);
    EXPECT_EQ(mixer->GetInput(0), spare);
    EXPECT_EQ(mixer->GetInput(1), mixerOfA);
    EXPECT_EQ(mixer->GetInput(2), pose);
    EXPECT_FALSE(playable.GetStateMachineMemory(0)->m_InInterruptedTransition);
    // The state mixer that waited behind the pose comes back as the spare
    // one with the masks it had when it went there; out of the transition
    // the next evaluation still clears them, and they stay clear.
    EXPECT_EQ(Leaf(mixerOfA)->m_MessageMask, kStateUpdateMessages);
    for (int frame = 0; frame < 2; ++frame)
    {
        playable.UpdateGraph(kFrame);
        EXPECT_EQ(Leaf(mixerOfA)->m_MessageMask, kNoMessageYet) << "frame " << frame;
        EXPECT_EQ(Leaf(spare)->m_MessageMask, kStateUpdateMessages) << "frame " << frame;
    }
    ReleaseGraph(&playable);
}

// An evaluation begins the private graph's own nodes without walking it; a
// node connected into that graph by other means is still begun, by the
// evaluation after the connection and by every one after that, although
// the first clears the mark the connection left.
TEST_F(ControllerPlayableTest, ANodeConnectedIntoThePrivateGraphIsBegunByEveryEvaluation)
{
    AnimatorController& controller = NewController(Crossfade());
    AnimatorControllerPlayable& playable = NewPlayable(&controller);
    const GraphEvaluation job(controller);
    const EvaluationConstant& evaluation = job.constant;
    playable.BeginEvaluation(evaluation, nullptr);

    Playable* stateMixer = playable.GetMotionSetMixer(0, 0)->GetInput(0);
    auto* extra = ::NewPlayable<AnimationPosePlayable>();
    ASSERT_TRUE(Playable::Connect(extra, stateMixer, 0, -1));
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        EXPECT_FALSE(extra->IsPrepared());
        playable.BeginEvaluation(evaluation, nullptr);
        EXPECT_TRUE(extra->IsPrepared());
        EXPECT_NE(extra->GetStoredPose(), nullptr);
        extra->ReleaseScriptObject();
    }

    // The graph's block does not hold the extra node: it leaves first.
    Playable::Disconnect(stateMixer, stateMixer->GetInputCount() - 1);
    FreePlayable(extra);
    ReleaseGraph(&playable);
}

// An evaluation that finds no private node changed since the last one
// reads none of them; each change a node can go through is still begun by
// the evaluation after it, and so is what changes outside the nodes: a
// clip's runtime data and its events.
TEST_F(ControllerPlayableTest, EveryChangeToAPrivateNodeIsBegunByTheNextEvaluation)
{
    AnimatorController& controller = NewController(Crossfade());
    AnimatorControllerPlayable& playable = NewPlayable(&controller);
    const GraphEvaluation job(controller);
    const ClipBindingSet& clipSet = *controller.GetClipSet()->clipSet;
    EvaluationConstant evaluation = job.constant;
    evaluation.clipBindings = clipSet.clipBindings;
    evaluation.clipBindingCount = std::int32_t(clipSet.clipCount);
    AnimationMixerPlayable* motionSet = playable.GetMotionSetMixer(0, 0);
    AnimationClipPlayable* clip = Leaf(motionSet->GetInput(0));
    auto* interruption = static_cast<AnimationPosePlayable*>(motionSet->GetInput(2));
    AnimationClip* other = controller.GetAnimationClips()[1].Dereference();
    AnimationLayerMixerPlayable* layers = playable.GetLayerMixer();
    playable.UpdateGraph(kFrame);
    // A first evaluation binds the clips, and a second finds them bound.
    auto settle = [&] {
        playable.BeginEvaluation(evaluation, nullptr);
        playable.BeginEvaluation(evaluation, nullptr);
    };

    const struct
    {
        const char* name;
        std::function<void()> change;
        std::function<bool()> begun;
    } kCases[] = {
        {"capture requested", [&] { interruption->RequestCapture(); },
         [&] { return !interruption->IsCaptureRequested(); }},
        {"bindings released", [&] { clip->ResetBindings(); },
         [&] { return clip->IsPrepared() && clip->GetBoundClip() == clip->GetClip()->GetMuscleClip(); }},
        {"another clip", [&] { clip->SetClip(other); }, [&] { return clip->GetBoundClip() == other->GetMuscleClip(); }},
        {"runtime data dropped", [&] { other->ReleaseRuntimeData(); }, [&] { return !clip->HasClipMemory(); }},
    };
    for (const auto& c : kCases)
    {
        settle();
        c.change();
        playable.BeginEvaluation(evaluation, nullptr);
        EXPECT_TRUE(c.begun()) << c.name;
    }

    // Events are read from the clips on every evaluation.
    settle();
    EXPECT_FALSE(playable.BeginEvaluation(evaluation, nullptr));
    other->GetEvents().push_back(AnimationEvent{});
    EXPECT_TRUE(playable.BeginEvaluation(evaluation, nullptr));

    // With the layers' kept results gone, a capture waits for the
    // evaluation that has them again.
    settle();
    layers->ReleaseScriptObject();
    interruption->RequestCapture();
    playable.BeginEvaluation(evaluation, nullptr);
    EXPECT_TRUE(interruption->IsCaptureRequested());
    playable.BeginEvaluation(evaluation, nullptr);
    EXPECT_FALSE(interruption->IsCaptureRequested());
    ReleaseGraph(&playable);
}

// While the state machines leave one clip playing alone, an evaluation
// goes straight to that clip; it must give what walking the graph gives,
// through a crossfade and after connections made between the state
// machines' step and the evaluation, which the direct way does not see.
TEST_F(ControllerPlayableTest, AnEvaluationGivesWhatTheWalkOfThePrivateGraphGives)
{
    ControllerBuilder builder = Crossfade();
    // Clips of their own values, after the two the controller makes.
    builder.machines[0].states[0].trees = {{ControllerBuilder::Node{.clipID = 2}}};
    const std::uint32_t value = CRC32("Value");

    struct Outputs
    {
        explicit Outputs(const EvaluationConstant& constant)
            : direct(CreateNodeOutput(constant.valueConstant, false, false, false, heap)),
              walked(CreateNodeOutput(constant.valueConstant, false, false, false, heap)),
              granted(CreateNodeOutput(constant.valueConstant, false, false, false, heap))
        {
        }
        ~Outputs()
        {
            DestroyNodeOutput(granted, heap);
            DestroyNodeOutput(walked, heap);
            DestroyNodeOutput(direct, heap);
        }
        memory::RotavexAllocator heap{kMemAnimation};
        NodeOutput* direct;
        NodeOutput* walked;
        NodeOutput* granted;
    };
    // The evaluation as the Animator's job makes it, and the walk of the
    // same graph by the base class, which reaches every input in turn.
    auto compare = [&](AnimatorControllerPlayable& playable, const EvaluationConstant& constant,
                       const std::string& when) {
        Outputs outputs(constant);
        AvatarInput avatar;
        EvaluationInput input;
        input.avatarInput = &avatar;
        playable.BeginEvaluation(constant, nullptr);
        EvaluationOutput direct{outputs.direct};
        BeginAnimationResult(constant, input, direct);
        playable.ProcessAnimation(constant, input, direct);
        // In a transition an interruption may take layer 0's kept result,
        // which the evaluation must then have kept.
        const NodeOutput* kept = playable.GetLayerMixer()->GetLayerResult(0);
        if (playable.IsInTransition(0) && kept != nullptr)
        {
            EXPECT_EQ(kept->values->m_FloatValues[0], outputs.direct->values->m_FloatValues[0]) << when << ", kept";
        }
        EvaluationOutput walked{outputs.walked};
        BeginAnimationResult(constant, input, walked);
        playable.AnimationPlayable::ProcessAnimation(constant, input, walked);
        const ValueArray& a = *outputs.direct->values;
        const ValueArray& b = *outputs.walked->values;
        ASSERT_EQ(a.m_FloatCount, b.m_FloatCount) << when;
        for (std::uint32_t i = 0; i < a.m_FloatCount; ++i)
            EXPECT_EQ(a.m_FloatValues[i], b.m_FloatValues[i]) << when << ", float " << i;
        for (std::uint32_t i = 0; i < outputs.direct->mask->m_FloatCount; ++i)
            EXPECT_EQ(outputs.direct->mask->m_FloatValues[i], outputs.walked->mask->m_FloatValues[i])
                << when << ", mask " << i;

        // Handed a mask no node has written, as the Animator's job hands it
        // to its own controller, the evaluation may leave it so: the result
        // step must then give the walk's values and mask all the same.
        EvaluationOutput granted{outputs.granted};
        BeginAnimationResult(constant, input, granted);
        granted.maskUntouched = true;
        playable.ProcessAnimation(constant, input, granted);
        FinishAnimationResult(constant, input, granted);
        FinishAnimationResult(constant, input, walked);
        const ValueArray& g = *outputs.granted->values;
        for (std::uint32_t i = 0; i < g.m_FloatCount; ++i)
            EXPECT_EQ(g.m_FloatValues[i], b.m_FloatValues[i]) << when << ", granted float " << i;
        for (std::uint32_t i = 0; i < outputs.granted->mask->m_FloatCount; ++i)
            EXPECT_EQ(outputs.granted->mask->m_FloatValues[i], outputs.walked->mask->m_FloatValues[i])
                << when << ", granted mask " << i;
    };

    struct Rig
    {
        AnimatorController* controller;
        AnimatorControllerPlayable* playable;
        EvaluationConstant constant;
    };
    std::vector<std::unique_ptr<GraphEvaluation>> jobs;
    // State B plays clip clipOfB; one past the controller's four, nothing.
    auto rig = [&](std::uint32_t clipOfB = 3) {
        builder.machines[0].states[1].trees.clear();
        if (clipOfB < 4)
            builder.machines[0].states[1].trees = {{ControllerBuilder::Node{.clipID = clipOfB}}};
        AnimatorController& controller = NewController(builder, {&NewClip(value, 2.f), &NewClip(value, 5.f)});
        AnimatorControllerPlayable& playable = NewPlayable(&controller);
        jobs.push_back(std::make_unique<GraphEvaluation>(controller));
        EvaluationConstant constant = jobs.back()->constant;
        const ClipBindingSet& clipSet = *controller.GetClipSet()->clipSet;
        constant.clipBindings = clipSet.clipBindings;
        constant.clipBindingCount = std::int32_t(clipSet.clipCount);
        // Bound and settled, the graph is evaluated the direct way.
        for (int frame = 0; frame < 2; ++frame)
        {
            playable.UpdateGraph(kFrame);
            playable.BeginEvaluation(constant, nullptr);
        }
        return Rig{&controller, &playable, constant};
    };

    // The weights and connections the state machines change frame by
    // frame; into a state without motion, the transition's start binds no
    // clip, so nothing is marked as it starts.
    for (std::uint32_t clipOfB : {3u, 4u})
    {
        const std::string name = clipOfB == 3 ? "into a clip" : "into no motion";
        Rig r = rig(clipOfB);
        compare(*r.playable, r.constant, name + ", before the crossfade");
        r.playable->SetTrigger(kGo);
        for (int frame = 0; frame < 12; ++frame)
        {
            r.playable->UpdateGraph(kFrame);
            compare(*r.playable, r.constant, name + ", frame " + std::to_string(frame));
        }
        EXPECT_EQ(CurrentState(*r.playable), kB) << name;
        ReleaseGraph(r.playable);
    }

    // Each connection lands after the step, before the evaluation. A state
    // mixer's inputs are its state's clips and then its pose, which the
    // state machines' next step relies on: what else joins it there (only
    // engine code can, the inputs are locked to scripts) is evaluated but
    // left before a step.
    std::vector<Playable*> extras;
    const struct
    {
        const char* name;
        std::function<Playable*(AnimatorControllerPlayable&)> target;
        bool stepped;
    } kCases[] = {
        {"into the state mixer", [](AnimatorControllerPlayable& p) { return p.GetMotionSetMixer(0, 0)->GetInput(0); },
         false},
        {"into the layer mixer", [](AnimatorControllerPlayable& p) { return p.GetLayerMixer(); }, true},
        {"into the controller playable", [](AnimatorControllerPlayable& p) -> Playable* { return &p; }, true},
    };
    for (const auto& c : kCases)
    {
        Rig r = rig();
        r.playable->UpdateGraph(kFrame);
        Playable* target = c.target(*r.playable);
        auto* extra = ::NewPlayable<AnimationClipPlayable>();
        extras.push_back(extra);
        extra->SetClip(r.controller->GetAnimationClips()[3].Dereference());
        ASSERT_TRUE(Playable::Connect(extra, target, 0, -1)) << c.name;
        compare(*r.playable, r.constant, c.name);
        if (c.stepped)
        {
            r.playable->UpdateGraph(kFrame);
            compare(*r.playable, r.constant, std::string(c.name) + ", a frame later");
        }
        // The graph's block does not hold the extra node: it leaves first.
        Playable::Disconnect(target, target->GetInputCount() - 1);
        ReleaseGraph(r.playable);
        extra->ReleaseScriptObject();
    }
    for (Playable* extra : extras)
        FreePlayable(extra);
}

TEST_F(ControllerPlayableTest, ParametersAnswerWithTheirCodes)
{
    const std::uint32_t kBlend = CRC32("Blend");
    const std::uint32_t kDriven = CRC32("Driven");
    const std::uint32_t kCount = CRC32("Count");
    const std::uint32_t kFlag = CRC32("Flag");
    ControllerBuilder builder = Crossfade();
    builder.parameters.push_back({kBlend, kFloatType, 0.5f});
    builder.parameters.push_back({kDriven, kFloatType, 2.f});
    builder.parameters.push_back({kCount, kInt32Type, 3.f});
    builder.parameters.push_back({kFlag, kBoolType, 0.f});
    AnimatorControllerPlayable& playable = NewPlayable(&NewController(builder, {&NewClip(kDriven)}));
    AnimatorControllerPlayable& empty = NewPlayable(nullptr);

    float f = -1.f;
    std::int32_t i = -1;
    bool b = true;
    const struct
    {
        const char* name;
        std::int32_t code;
        std::int32_t expected;
    } kCases[] = {
        {"set float", playable.SetFloat(kBlend, 0.75f), kParameterDone},
        {"get float", playable.GetFloat(kBlend, f), kParameterDone},
        {"set a float a curve drives", playable.SetFloat(kDriven, 9.f), kParameterDrivenByCurve},
        {"set integer", playable.SetInteger(kCount, 4), kParameterDone},
        {"get integer", playable.GetInteger(kCount, i), kParameterDone},
        {"trigger on a float", playable.SetTrigger(kBlend), kParameterTypeMismatch},
        {"float on an integer", playable.SetFloat(kCount, 1.f), kParameterTypeMismatch},
        {"bool on a trigger", playable.SetBool(kGo, true), kParameterDone},
        {"trigger on a bool", playable.SetTrigger(kFlag), kParameterDone},
        {"no such parameter", playable.SetFloat(CRC32("Missing"), 1.f), kParameterNotFound},
        {"no controller", empty.SetFloat(kBlend, 1.f), kParameterNoValidController},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.code, c.expected) << c.name;
    EXPECT_EQ(f, 0.75f);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(playable.GetFloat(kDriven, f), kParameterDone);
    EXPECT_EQ(f, 2.f);
    EXPECT_EQ(playable.GetBool(kGo, b), kParameterDone);
    EXPECT_TRUE(b);
    EXPECT_EQ(playable.ResetTrigger(kGo), kParameterDone);
    EXPECT_EQ(playable.GetBool(kGo, b), kParameterDone);
    EXPECT_FALSE(b);
    EXPECT_EQ(playable.GetFloat(kCount, f), kParameterTypeMismatch);
    EXPECT_EQ(f, 0.f);
    EXPECT_EQ(empty.GetBool(kGo, b), kParameterNoValidController);
    EXPECT_FALSE(b);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetLayerCount(), 0);
}

TEST_F(ControllerPlayableTest, ASynchronizedLayerWeighsItsAutoWeightTimesItsLayerWeight)
{
    ControllerBuilder builder = Crossfade();
    builder.machines[0].motionSetCount = 2;
    for (auto& state : builder.machines[0].states)
        state.treeIndices = {0, 0};
    builder.layers[0].defaultWeight = 0.25f;
    builder.layers.push_back({.stateMachine = 0, .motionSet = 1, .defaultWeight = 0.5f, .blendingMode = 1});
    AnimatorControllerPlayable& playable = NewPlayable(builder);
    ASSERT_NE(playable.GetMotionSetMixer(0, 1), nullptr);
    EXPECT_NE(playable.GetMotionSetMixer(0, 1), playable.GetMotionSetMixer(0, 0));
    playable.UpdateGraph(kFrame);
    AnimationLayerMixerPlayable* layers = playable.GetLayerMixer();
    ASSERT_EQ(layers->GetInputCount(), 2);
    EXPECT_EQ(layers->GetInputWeight(0), 1.f);
    EXPECT_EQ(layers->GetInputWeight(1), 0.5f);
    EXPECT_FALSE(layers->GetLayerSettings(0).additive);
    EXPECT_TRUE(layers->GetLayerSettings(1).additive);

    ScopedLogCapture capture;
    EXPECT_FALSE(playable.GotoState(1, kB, 0.f, 0.f, 0.f));
    EXPECT_FALSE(playable.GetStateMachineMemory(1)->m_ActiveGotoState);
    EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{"Calling Animator.GotoState on Synchronize layer"});
}

TEST_F(ControllerPlayableTest, GotoStateFindsTheLayerAndStartsTheStateWhereAsked)
{
    constexpr float kKeepTime = -std::numeric_limits<float>::infinity();
    AnimatorControllerPlayable& playable = NewPlayable(Crossfade());
    playable.UpdateGraph(kFrame);
    StateMachineMemory& memory = *playable.GetStateMachineMemory(0);

    // Negative infinity for the current state changes nothing.
    EXPECT_TRUE(playable.GotoState(-1, kA, kKeepTime, 0.f, 0.f));
    EXPECT_FALSE(memory.m_ActiveGotoState);
    // For another state it starts that one at 0.
    EXPECT_TRUE(playable.GotoState(-1, kB, kKeepTime, 0.f, 0.f));
    EXPECT_TRUE(memory.m_ActiveGotoState);
    EXPECT_EQ(playable.GetMemory().input->gotoStates[0].m_NormalizedTime, 0.f);

    // Normalized time 0.2 with transition time 0.1: the state starts at 0.3.
    EXPECT_TRUE(playable.GotoState(0, kB, 0.2f, 0.5f, 0.1f));
    playable.UpdateGraph(kFrame);
    AnimatorStateInfo next;
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kNextState, next));
    EXPECT_EQ(next.nameID, kB);
    EXPECT_FLOAT_EQ(next.normalizedTime, 0.3f);
    EXPECT_TRUE(memory.m_InDynamicTransition);
    EXPECT_EQ(Output(playable).m_NextMessage, kStateEnterMessages);

    ScopedLogCapture capture;
    EXPECT_TRUE(playable.GotoState(-1, 0, 0.f, 0.f, 0.f));
    EXPECT_FALSE(playable.GotoState(-1, CRC32("Nowhere"), 0.f, 0.f, 0.f));
    EXPECT_FALSE(playable.GotoState(3, kA, 0.f, 0.f, 0.f));
    AnimatorStateInfo info;
    EXPECT_FALSE(playable.GetAnimatorStateInfo(1, kCurrentState, info));
    EXPECT_EQ(capture.GetMessages(),
              (std::vector<std::string>{"Animator.GotoState: State could not be found", "Invalid Layer Index '-1'",
                                        "Invalid Layer Index '3'", "Invalid Layer Index '1'"}));
    for (const ScopedLogCapture::Entry& entry : capture.GetEntries())
        EXPECT_EQ(entry.mode, 0x200u);
}

TEST_F(ControllerPlayableTest, OutsideATransitionThereIsNoNextStateAndAControllerWithoutConstantWarns)
{
    AnimatorControllerPlayable& playable = NewPlayable(Crossfade());
    playable.UpdateGraph(kFrame);
    AnimatorStateInfo info;
    EXPECT_FALSE(playable.GetAnimatorStateInfo(0, kNextState, info));
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(info.nameID, kA);
    EXPECT_FLOAT_EQ(info.normalizedTime, kFrame);
    EXPECT_FLOAT_EQ(info.duration, 1.f);
    EXPECT_EQ(info.speedMultiplier, 1.f);

    ScopedLogCapture capture;
    AnimatorController& broken = *ProduceObject<AnimatorController>();
    broken.SetName("Broken");
    AnimatorControllerPlayable& invalid = NewPlayable(&broken);
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.GetInputCount(), 0);
    EXPECT_EQ(capture.GetMessages(),
              std::vector<std::string>{
                  "The Animator Controller (Broken) you have used is not valid. Animations will not play"});
}

TEST_F(ControllerPlayableTest, AStateReadsItsParametersOnlyWithinTheirArrays)
{
    // Six integers, one float and one bool: the sixth integer's element
    // lies past the float and the bool array.
    ControllerBuilder builder = States(1);
    for (int i = 0; i < 6; ++i)
        builder.parameters.push_back({CRC32(("Int" + std::to_string(i)).c_str()), kInt32Type, 7.f});
    builder.parameters.push_back({CRC32("Speed"), kFloatType, 2.f});
    builder.parameters.push_back({CRC32("Mirror"), kBoolType, 1.f});
    ControllerBuilder::State& state = builder.machines[0].states[0];
    state.speedParamID = CRC32("Int5");
    state.cycleOffsetParamID = CRC32("Int5");
    state.mirrorParamID = CRC32("Int5");
    state.cycleOffset = 0.25f;
    AnimatorControllerPlayable& playable = NewPlayable(builder);
    playable.UpdateGraph(kFrame);
    AnimatorStateInfo info;
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(info.speedMultiplier, 1.f);
    EXPECT_FLOAT_EQ(info.normalizedTime, kFrame);
    AnimationClipPlayable* clip = Leaf(playable.GetMotionSetMixer(0, 0)->GetInput(0));
    EXPECT_FALSE(clip->m_Mirror);
    EXPECT_EQ(clip->m_CycleOffset, 0.25f);

    // Within the arrays, the parameters take over.
    state.speedParamID = CRC32("Speed");
    state.mirrorParamID = CRC32("Mirror");
    state.cycleOffsetParamID = CRC32("Speed");
    AnimatorControllerPlayable& read = NewPlayable(builder);
    read.UpdateGraph(kFrame);
    ASSERT_TRUE(read.GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(info.speedMultiplier, 2.f);
    EXPECT_FLOAT_EQ(info.normalizedTime, 2.f * kFrame);
    clip = Leaf(read.GetMotionSetMixer(0, 0)->GetInput(0));
    EXPECT_TRUE(clip->m_Mirror);
    EXPECT_EQ(clip->m_CycleOffset, 1.5f);
}

// How long a state lasts and how far it moves in one frame.
TEST_F(ControllerPlayableTest, AStatesDurationComesFromItsTreesSpeedsAndSynchronizedLayers)
{
    auto single = [](float speed) {
        ControllerBuilder builder = States(1);
        builder.machines[0].states[0].speed = speed;
        return builder;
    };
    // Trees of 2 and 4 seconds on motion sets 0 and 1, the second layer at
    // 0.5 and counting for the timing: (1 - 0.5) x 2 + 0.5 x 4.
    ControllerBuilder synced = States(1);
    synced.machines[0].motionSetCount = 2;
    ControllerBuilder::State& state = synced.machines[0].states[0];
    state.treeIndices = {0, 1};
    state.trees = {{ControllerBuilder::Node{.clipID = 0, .duration = 2.f}},
                   {ControllerBuilder::Node{.clipID = 0, .duration = 4.f}}};
    synced.layers.push_back(
        {.stateMachine = 0, .motionSet = 1, .defaultWeight = 0.5f, .syncedLayerAffectsTiming = true});
    ControllerBuilder notTiming = synced;
    notTiming.layers[1].syncedLayerAffectsTiming = false;

    const struct
    {
        const char* name;
        ControllerBuilder builder;
        float duration;
    } kCases[] = {
        {"a one-second clip", single(1.f), 1.f},
        {"at half speed", single(-0.5f), 2.f},
        {"standing still", single(0.f), std::numeric_limits<float>::infinity()},
        {"a synchronized layer that counts for the timing", synced, 3.f},
        {"a synchronized layer that does not", notTiming, 2.f},
    };
    for (const auto& c : kCases)
    {
        AnimatorControllerPlayable& playable = NewPlayable(c.builder);
        playable.UpdateGraph(kFrame);
        AnimatorStateInfo info;
        ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kCurrentState, info)) << c.name;
        EXPECT_FLOAT_EQ(info.duration, c.duration) << c.name;
        const float advanced = std::isinf(c.duration) ? 0.f : kFrame / c.duration;
        EXPECT_FLOAT_EQ(info.normalizedTime, advanced) << c.name;
    }
}

// The run of a controller with one state machine takes the layer that
// plays it, and whether a synchronized one counts for the timing, from the
// records it was built with: a controller swapped in runs on its own.
TEST_F(ControllerPlayableTest, AControllerSwappedInRunsOnItsOwnLayers)
{
    ControllerBuilder single = States(2);
    // Trees of 2 and 4 seconds, the second layer at 0.5: a state of 3.
    ControllerBuilder synced = States(2);
    synced.machines[0].motionSetCount = 2;
    for (ControllerBuilder::State& state : synced.machines[0].states)
    {
        state.treeIndices = {0, 1};
        state.trees = {{ControllerBuilder::Node{.clipID = 0, .duration = 2.f}},
                       {ControllerBuilder::Node{.clipID = 0, .duration = 4.f}}};
    }
    synced.layers.push_back(
        {.stateMachine = 0, .motionSet = 1, .defaultWeight = 0.5f, .syncedLayerAffectsTiming = true});
    // Both layers play motion set 0: the last one carries GotoState's
    // request to the machine.
    ControllerBuilder twoLayers = States(2);
    twoLayers.layers.push_back({});

    const struct
    {
        const char* name;
        const ControllerBuilder& builder;
        std::int32_t gotoLayer;
        float duration;
    } kCases[] = {
        {"one layer", single, 0, 1.f},
        {"a synchronized layer", synced, 0, 3.f},
        {"one layer again", single, 0, 1.f},
        {"two layers on one machine", twoLayers, 1, 1.f},
    };
    AnimatorControllerPlayable& playable = NewPlayable(static_cast<RuntimeAnimatorController*>(nullptr));
    for (const auto& c : kCases)
    {
        playable.SetController(&NewController(c.builder));
        playable.UpdateGraph(kFrame);
        AnimatorStateInfo info;
        ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kCurrentState, info)) << c.name;
        EXPECT_FLOAT_EQ(info.duration, c.duration) << c.name;
        ASSERT_TRUE(playable.GotoState(c.gotoLayer, kB, 0.f, 0.5f, 0.f)) << c.name;
        playable.UpdateGraph(kFrame);
        EXPECT_EQ(NextState(playable, c.gotoLayer), kB) << c.name;
    }
}

// The speed handed in scales every run after it, with one state machine
// or more; records made again for another controller start at 1.
TEST_F(ControllerPlayableTest, TheSpeedHandedInScalesEachRunUntilTheRecordsAreMadeAgain)
{
    ControllerBuilder single = States(1);
    // A second state machine takes the run over every machine.
    ControllerBuilder twoMachines = States(1);
    twoMachines.machines.push_back(twoMachines.machines[0]);
    twoMachines.layers.push_back({.stateMachine = 1});

    const struct
    {
        const char* name;
        const ControllerBuilder& builder;
    } kCases[] = {
        {"one state machine", single},
        {"two state machines", twoMachines},
    };
    for (const auto& c : kCases)
    {
        AnimatorControllerPlayable& playable = NewPlayable(c.builder);
        auto time = [&] {
            AnimatorStateInfo info;
            return playable.GetAnimatorStateInfo(0, kCurrentState, info) ? info.normalizedTime : -1.f;
        };
        playable.SetSpeed(2.f);
        playable.UpdateGraph(kFrame);
        EXPECT_FLOAT_EQ(time(), 2.f * kFrame) << c.name;
        playable.SetSpeed(0.5f);
        playable.UpdateGraph(kFrame);
        EXPECT_FLOAT_EQ(time(), 2.5f * kFrame) << c.name;
        playable.SetController(&NewController(c.builder));
        playable.UpdateGraph(kFrame);
        EXPECT_FLOAT_EQ(time(), kFrame) << c.name;
    }
}

// A state's weights, clip settings and lengths are kept from frame to
// frame while nothing they come from changes: against the same controller
// worked out in full every frame (its keys dropped before each update),
// with each input changed between two frames in turn.
TEST_F(ControllerPlayableTest, KeptStatePlaybackMatchesAFullEvaluationWhateverChangesBetweenFrames)
{
    const std::uint32_t kBlend = CRC32("Blend");
    const std::uint32_t kMirror = CRC32("Mirror");
    const std::uint32_t kCycle = CRC32("Cycle");
    const std::uint32_t kAgain = CRC32("Again");
    // A blends clips 0 and 1 by a parameter, B plays clip 1 with its mirror
    // flag and cycle offset from parameters; Go takes one to the other,
    // Again takes A to itself, also out of its transition to B.
    ControllerBuilder builder = Crossfade();
    builder.parameters.push_back({kBlend, kFloatType, 0.f});
    builder.parameters.push_back({kMirror, kBoolType, 0.f});
    builder.parameters.push_back({kCycle, kFloatType, 0.f});
    builder.parameters.push_back({kAgain, kTriggerType, 0.f});
    ControllerBuilder::State& a = builder.machines[0].states[0];
    a.trees = {{ControllerBuilder::Node{.eventID = kBlend, .children = {1, 2}, .thresholds = {0.f, 1.f}},
                ControllerBuilder::Node{.clipID = 0}, ControllerBuilder::Node{.clipID = 1}}};
    ControllerBuilder::State& b = builder.machines[0].states[1];
    b.mirrorParamID = kMirror;
    b.cycleOffsetParamID = kCycle;
    ControllerBuilder::Transition go = a.transitions[0];
    go.interruptionSource = std::int32_t(InterruptionSource::Source);
    ControllerBuilder::Transition again = go;
    again.destination = 0;
    again.conditions = {Trigger(kAgain)};
    again.canTransitionToSelf = true;
    a.transitions = {again, go};
    b.transitions = {go};
    b.transitions[0].destination = 0;
    AnimatorController& controller = NewController(builder);
    AnimatorControllerPlayable& kept = NewPlayable(&controller);
    AnimatorControllerPlayable& fresh = NewPlayable(&controller);
    AnimationClip& shared = *controller.GetAnimationClips()[1].Dereference();

    const struct
    {
        const char* name;
        std::function<void(AnimatorControllerPlayable&)> change;
        int frames;
    } kSteps[] = {
        {"nothing", [](AnimatorControllerPlayable&) {}, 3},
        {"a parameter of the blend tree", [&](AnimatorControllerPlayable& p) { p.SetFloat(kBlend, 0.3f); }, 2},
        {"a transition's start and end", [&](AnimatorControllerPlayable& p) { p.SetTrigger(kGo); }, 10},
        {"the mirror and cycle parameters",
         [&](AnimatorControllerPlayable& p) {
             p.SetBool(kMirror, true);
             p.SetFloat(kCycle, 0.4f);
         },
         2},
        {"a transition back", [&](AnimatorControllerPlayable& p) { p.SetTrigger(kGo); }, 3},
        {"the next state's blend parameter", [&](AnimatorControllerPlayable& p) { p.SetFloat(kBlend, 0.8f); }, 8},
        // The spare state mixer comes back for the same state.
        {"a transition to the same state", [&](AnimatorControllerPlayable& p) { p.SetTrigger(kAgain); }, 10},
        {"and again", [&](AnimatorControllerPlayable& p) { p.SetTrigger(kAgain); }, 10},
        {"a transition that is interrupted", [&](AnimatorControllerPlayable& p) { p.SetTrigger(kGo); }, 3},
        {"by one to the state it leaves", [&](AnimatorControllerPlayable& p) { p.SetTrigger(kAgain); }, 12},
        {"a clip's runtime data",
         [&](AnimatorControllerPlayable&) {
             GenericBinding binding;
             binding.classID = 95;
             binding.attribute = CRC32("Value");
             ClipBuilder()
                 .SetTiming(0.f, 2.f, true)
                 .AddFloat(ClipBuilder::Encoding::Constant, binding, {{0.f, 2.f}})
                 .Build(shared);
         },
         2},
        {"a cross-fade asked by GotoState",
         [&](AnimatorControllerPlayable& p) { EXPECT_TRUE(p.GotoState(0, kB, 0.f, 0.25f, 0.f)); }, 10},
        {"a jump asked by GotoState",
         [&](AnimatorControllerPlayable& p) { EXPECT_TRUE(p.GotoState(0, kA, 0.5f, 0.f, 0.f)); }, 3},
    };
    for (const auto& step : kSteps)
    {
        step.change(kept);
        step.change(fresh);
        for (int frame = 0; frame < step.frames; ++frame)
        {
            SCOPED_TRACE(std::string(step.name) + ", frame " + std::to_string(frame));
            StepBothAndCompare(kept, fresh);
        }
        // The comparison is of the kept path: outside transitions the
        // playing state's key holds.
        if (!kept.IsInTransition(0))
        {
            EXPECT_NE(kept.GetStateMachineMemory(0)->m_PlaybackKeys[0].m_State, nullptr) << step.name;
        }
    }
}

// A one-clip state out of transitions is played without the mixers while
// its key holds, and a transition between two such states from both keys:
// against the same controller worked out in full every frame, through
// what such a frame reads (speeds, parameters, clip data) and what ends it
// (transitions by trigger and exit time, GotoState).
TEST_F(ControllerPlayableTest, AOneClipStateOutOfTransitionsPlaysAsAFullEvaluationWould)
{
    const std::uint32_t kSpeed = CRC32("Speed");
    const std::uint32_t kMirror = CRC32("Mirror");
    // A plays at a parameter's speed; Go takes it to B, which mirrors by a
    // parameter, keeps the values it does not write, and goes back to A at
    // half its time.
    ControllerBuilder builder = Crossfade();
    builder.parameters.push_back({kSpeed, kFloatType, 1.f});
    builder.parameters.push_back({kMirror, kBoolType, 0.f});
    ControllerBuilder::State& a = builder.machines[0].states[0];
    a.speedParamID = kSpeed;
    a.loop = true;
    ControllerBuilder::State& b = builder.machines[0].states[1];
    b.mirrorParamID = kMirror;
    b.writeDefaults = false;
    ControllerBuilder::Transition back;
    back.destination = 0;
    back.hasExitTime = true;
    back.exitTime = 0.5f;
    back.duration = 0.1f;
    b.transitions = {back};
    AnimatorController& controller = NewController(builder);
    AnimatorControllerPlayable& kept = NewPlayable(&controller);
    AnimatorControllerPlayable& fresh = NewPlayable(&controller);
    AnimationClip& first = *controller.GetAnimationClips()[0].Dereference();
    // What the mixers pass on: the inputs and weights of the motion-set
    // mixer and of its state mixers.
    auto mixers = [](const AnimatorControllerPlayable& p) {
        std::vector<std::pair<const Playable*, float>> ports;
        const AnimationMixerPlayable* motionSet = p.GetMotionSetMixer(0, 0);
        for (std::int32_t j = 0; j < motionSet->GetInputCount(); ++j)
        {
            const Playable* input = motionSet->GetInput(j);
            ports.emplace_back(input, motionSet->GetInputWeight(j));
            for (std::int32_t k = 0; input != nullptr && k < input->GetInputCount(); ++k)
                ports.emplace_back(input->GetInput(k), input->GetInputWeight(k));
        }
        return ports;
    };

    const struct
    {
        const char* name;
        std::function<void(AnimatorControllerPlayable&)> change;
        int frames;
    } kSteps[] = {
        {"nothing", [](AnimatorControllerPlayable&) {}, 3},
        {"the speed parameter", [&](AnimatorControllerPlayable& p) { p.SetFloat(kSpeed, 2.f); }, 2},
        {"a speed parameter of 0", [&](AnimatorControllerPlayable& p) { p.SetFloat(kSpeed, 0.f); }, 2},
        {"the playable's speed",
         [&](AnimatorControllerPlayable& p) {
             p.SetFloat(kSpeed, 1.f);
             p.SetSpeed(0.5f);
         },
         2},
        {"a clip's runtime data",
         [&](AnimatorControllerPlayable&) {
             GenericBinding binding;
             binding.classID = 95;
             binding.attribute = CRC32("Value");
             ClipBuilder()
                 .SetTiming(0.f, 2.f, true)
                 .AddFloat(ClipBuilder::Encoding::Constant, binding, {{0.f, 2.f}})
                 .Build(first);
         },
         2},
        {"a transition by trigger",
         [&](AnimatorControllerPlayable& p) {
             p.SetSpeed(1.f);
             p.SetTrigger(kGo);
         },
         12},
        {"the mirror parameter, then the exit time", [&](AnimatorControllerPlayable& p) { p.SetBool(kMirror, true); },
         20},
        {"a jump asked by GotoState",
         [&](AnimatorControllerPlayable& p) { EXPECT_TRUE(p.GotoState(0, kB, 0.1f, 0.f, 0.f)); }, 4},
        {"a cross-fade asked by GotoState",
         [&](AnimatorControllerPlayable& p) { EXPECT_TRUE(p.GotoState(0, kA, 0.f, 0.25f, 0.f)); }, 12},
    };
    for (const auto& step : kSteps)
    {
        step.change(kept);
        step.change(fresh);
        for (int frame = 0; frame < step.frames; ++frame)
        {
            SCOPED_TRACE(std::string(step.name) + ", frame " + std::to_string(frame));
            const auto before = mixers(kept);
            StepBothAndCompare(kept, fresh);
            // What the mixers passed on stands only if they did not change.
            if (Output(kept).m_MixersKept != 0)
            {
                EXPECT_EQ(mixers(kept), before);
            }
            // A transition between the two one-clip states keeps both
            // states' keys, so that its frames are played from them.
            if (kept.IsInTransition(0))
            {
                const StateMachineMemory& memory = *kept.GetStateMachineMemory(0);
                EXPECT_NE(memory.m_PlaybackKeys[0].m_SteadyClip, nullptr);
                EXPECT_NE(memory.m_PlaybackKeys[1].m_SteadyClip, nullptr);
                EXPECT_NE(memory.m_PlaybackKeys[1].m_State, nullptr);
            }
        }
        // Each step ends out of transitions, where the clip is played
        // without the mixers.
        EXPECT_FALSE(kept.IsInTransition(0)) << step.name;
        EXPECT_NE(kept.GetStateMachineMemory(0)->m_PlaybackKeys[0].m_SteadyClip, nullptr) << step.name;
        EXPECT_NE(Output(kept).m_MixersKept, 0) << step.name;
    }
}

// A transition played from both states' keys leaves a frame whose scan
// interrupts it to the full step: against the same controller worked out
// in full every frame, through the interruption and the transition it
// starts.
TEST_F(ControllerPlayableTest, AnInterruptionOfAKeptTransitionPlaysAsAFullEvaluationWould)
{
    const std::uint32_t kAgain = CRC32("Again");
    // Go takes A to B, interruptible from A's list, where Again, ahead of
    // it, takes A to itself.
    ControllerBuilder builder = Crossfade();
    builder.parameters.push_back({kAgain, kTriggerType, 0.f});
    ControllerBuilder::State& a = builder.machines[0].states[0];
    a.transitions[0].interruptionSource = std::int32_t(InterruptionSource::Source);
    ControllerBuilder::Transition again = a.transitions[0];
    again.destination = 0;
    again.conditions = {Trigger(kAgain)};
    again.canTransitionToSelf = true;
    a.transitions.insert(a.transitions.begin(), again);
    AnimatorController& controller = NewController(builder);
    AnimatorControllerPlayable& kept = NewPlayable(&controller);
    AnimatorControllerPlayable& fresh = NewPlayable(&controller);

    const struct
    {
        const char* name;
        std::function<void(AnimatorControllerPlayable&)> change;
        int frames;
    } kSteps[] = {
        {"nothing", [](AnimatorControllerPlayable&) {}, 2},
        {"a transition", [&](AnimatorControllerPlayable& p) { p.SetTrigger(kGo); }, 3},
        {"its interruption", [&](AnimatorControllerPlayable& p) { p.SetTrigger(kAgain); }, 12},
    };
    bool interruptedWithKeys = false;
    for (const auto& step : kSteps)
    {
        step.change(kept);
        step.change(fresh);
        for (int frame = 0; frame < step.frames; ++frame)
        {
            SCOPED_TRACE(std::string(step.name) + ", frame " + std::to_string(frame));
            const StateMachineMemory& memory = *kept.GetStateMachineMemory(0);
            const bool withKeys = kept.IsInTransition(0) && memory.m_PlaybackKeys[0].m_SteadyClip != nullptr &&
                                  memory.m_PlaybackKeys[1].m_SteadyClip != nullptr &&
                                  memory.m_PlaybackKeys[1].m_State != nullptr;
            StepBothAndCompare(kept, fresh);
            interruptedWithKeys = interruptedWithKeys || (withKeys && Output(kept).m_Interrupted);
        }
    }
    // The interruption came to a transition played from its keys, and
    // the one it started ran to its end.
    EXPECT_TRUE(interruptedWithKeys);
    EXPECT_FALSE(kept.IsInTransition(0));
    EXPECT_NE(kept.GetStateMachineMemory(0)->m_PlaybackKeys[0].m_SteadyClip, nullptr);
}

// A motion set that only one side of a transition plays fades its layer
// with the transition instead of crossfading inside it.
TEST_F(ControllerPlayableTest, AMotionSetOnlyOneSidePlaysFadesWithTheTransition)
{
    ControllerBuilder builder = Crossfade();
    builder.machines[0].motionSetCount = 2;
    builder.machines[0].states[0].treeIndices = {0, -1};
    builder.machines[0].states[1].treeIndices = {0, 0};
    builder.layers.push_back({.stateMachine = 0, .motionSet = 1, .defaultWeight = 1.f});
    builder.machines[0].states[1].transitions.push_back(builder.machines[0].states[0].transitions[0]);
    builder.machines[0].states[1].transitions[0].destination = 0;
    AnimatorControllerPlayable& playable = NewPlayable(builder);
    AnimationLayerMixerPlayable* layers = playable.GetLayerMixer();
    AnimationMixerPlayable* second = playable.GetMotionSetMixer(0, 1);
    playable.UpdateGraph(kFrame);
    EXPECT_EQ(layers->GetInputWeight(1), 0.f);

    // Into B, which plays motion set 1: the layer fades in, B at full weight.
    playable.SetTrigger(kGo);
    for (int k = 0; k <= 8; ++k)
        playable.UpdateGraph(kFrame);
    for (int k = 0; k < 4; ++k)
        playable.UpdateGraph(kFrame);
    // Back to A, which does not: the layer fades out with B held at full.
    playable.SetTrigger(kGo);
    playable.UpdateGraph(kFrame);
    for (int k = 1; k < 8; ++k)
    {
        SCOPED_TRACE("frame " + std::to_string(k));
        playable.UpdateGraph(kFrame);
        EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 1.f - float(k) / 8.f);
        EXPECT_EQ(second->GetInputWeight(0), 1.f);
        EXPECT_EQ(second->GetInputWeight(1), 0.f);
    }
}

TEST_F(ControllerPlayableTest, AZeroDurationTransitionEndsInTheFrameItStarts)
{
    ControllerBuilder builder = Crossfade();
    builder.machines[0].states[0].transitions[0].duration = 0.f;
    AnimatorControllerPlayable& playable = NewPlayable(builder);
    playable.UpdateGraph(kFrame);
    playable.SetTrigger(kGo);
    playable.UpdateGraph(kFrame);
    EXPECT_FALSE(playable.IsInTransition(0));
    EXPECT_EQ(CurrentState(playable), kB);
    EXPECT_EQ(playable.GetMotionSetMixer(0, 0)->GetInputWeight(1), 1.f);

    // A machine without states only zeroes its auto weights.
    ControllerBuilder empty;
    empty.machines.push_back({});
    empty.layers.push_back({});
    AnimatorControllerPlayable& nothing = NewPlayable(empty);
    nothing.UpdateGraph(kFrame);
    EXPECT_EQ(nothing.GetStateMachineMemory(0)->m_MotionSetAutoWeightArray[0], 0.f);
}
} // namespace
