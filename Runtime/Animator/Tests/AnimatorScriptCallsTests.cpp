// The Animator's script calls as scripts make them, in a headless scene:
// parameters by name on the controller playables of its graph with the
// three warnings, state queries and jumps, an update by hand, and the
// refusals of a missing Animator and of times that are no number.

#include "Runtime/Animator/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animation/Tests/RaisedException.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayable.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Tests/AnimatorScriptingTestSupport.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Animation/Playables.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Tests/Support/ClipBuilder.h"
#include "Tests/Support/ControllerBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using rotavex::CRC32;

namespace
{
const std::uint32_t kA = CRC32("A");
const std::uint32_t kB = CRC32("B");

Scripting::Ref<System::String> Text(const char* text) { return Scripting::NewString(text); }

// States A and B playing clips 0 and 1; "Go" takes A to B over a fixed
// quarter second; "Open" a bool, "Speed" a float, "Blend" a bool that a
// clip of the controller drives.
ControllerBuilder TwoStates()
{
    ControllerBuilder builder;
    builder.machines.push_back({});
    for (const std::uint32_t name : {kA, kB})
    {
        ControllerBuilder::State state;
        state.nameID = name;
        state.trees = {{ControllerBuilder::Node{.clipID = std::uint32_t(name == kA ? 0 : 1)}}};
        builder.machines[0].states.push_back(state);
    }
    builder.layers.push_back({});
    builder.parameters = {{CRC32("Go"), rotavex::kTriggerType, 0.f},
                          {CRC32("Open"), rotavex::kBoolType, 0.f},
                          {CRC32("Speed"), rotavex::kFloatType, 1.f},
                          {CRC32("Blend"), rotavex::kBoolType, 0.f}};
    ControllerBuilder::Transition go;
    go.destination = 1;
    go.conditions = {ControllerBuilder::Condition{1, CRC32("Go"), 0.f}};
    go.duration = 0.25f;
    go.fixedDuration = true;
    builder.machines[0].states[0].transitions.push_back(go);
    return builder;
}

// A second's clip holding a float of the Animator at 1: the attribute of a
// parameter makes the parameter curve-driven.
AnimationClip& AnimatorFloatClip(std::uint32_t attribute)
{
    GenericBinding binding;
    binding.classID = Animator::kClassID;
    binding.attribute = attribute;
    auto& clip = *static_cast<AnimationClip*>(Produce(AnimationClip::kClassID, 0, kMemAnimation,
                                                      ObjectCreationMode::Default));
    ClipBuilder()
        .SetTiming(0.f, 1.f, true)
        .AddFloat(ClipBuilder::Encoding::Constant, binding, {{0.f, 1.f}})
        .Build(clip);
    return clip;
}

class AnimatorScriptCallsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateDirectorModule();
        rootRef = UiTestScene::NewObject("Root");
        animatorRef = rootRef->AddComponent<OrvanEngine::Animator>();
        animator = static_cast<Animator*>(GetCachedPtrFromScriptingObject(animatorRef.Get()));
        ASSERT_NE(animator, nullptr);
        // The first frames after the clock's reset take nominal steps.
        Frame();
        Frame();
    }

    void TearDown() override
    {
        if (Object* root = static_cast<Object*>(GetCachedPtrFromScriptingObject(rootRef.Get())))
            DestroyObject(root);
        for (AnimatorControllerPlayable* playable : controllers)
            playable->SetController(nullptr);
        for (Playable* playable : playables)
            GetDirectorModule().DestroyPlayable(playable);
        Frame();
        DestroyDirectorModule();
    }

    void Frame() { scene.StepFrame(1.0 / 32.0); }

    // One clip per state, and one that drives "Blend".
    static AnimatorController& NewController(const ControllerBuilder& builder)
    {
        return builder.NewController({&AnimatorFloatClip(CRC32("Value")), &AnimatorFloatClip(CRC32("Value")),
                                      &AnimatorFloatClip(CRC32("Blend"))});
    }

    AnimatorControllerPlayable& NewControllerPlayable(RuntimeAnimatorController* controller)
    {
        auto* playable = NewPlayable<AnimatorControllerPlayable>();
        playables.push_back(playable);
        controllers.push_back(playable);
        playable->SetController(controller);
        return *playable;
    }

    // A script mixer of the given controller playables, played by the
    // Animator as an external graph.
    void PlayGraphOf(const std::vector<AnimatorControllerPlayable*>& inputs)
    {
        auto* mixer = NewPlayable<AnimationMixerPlayable>();
        playables.push_back(mixer);
        for (AnimatorControllerPlayable* input : inputs)
            ASSERT_TRUE(Playable::Connect(input, mixer, 0, -1));
        animator->Play(mixer, nullptr);
    }

    static bool Bool(const AnimatorControllerPlayable& playable, const char* name)
    {
        bool value = false;
        playable.GetBool(CRC32(name), value);
        return value;
    }

    std::vector<std::string> Warnings(const ScopedLogCapture& log) const
    {
        std::vector<std::string> warnings;
        for (const ScopedLogCapture::Entry& entry : log.GetEntries())
        {
            EXPECT_EQ(entry.type, LogType::Warning) << entry.message;
            EXPECT_EQ(entry.instanceID, animator->GetInstanceID()) << entry.message;
            warnings.push_back(entry.message);
        }
        return warnings;
    }

    UiTestScene scene{EmptyAnimatorScene()};
    Scripting::Ref<OrvanEngine::GameObject> rootRef;
    Scripting::Ref<OrvanEngine::Animator> animatorRef;
    Animator* animator = nullptr;
    std::vector<Playable*> playables;
    std::vector<AnimatorControllerPlayable*> controllers;
};
} // namespace

// A bool goes to every controller playable of the graph, a trigger to the
// first only; each call that fails for a reason of its own warns once with
// the name, the others pass silently.
TEST_F(AnimatorScriptCallsTest, ParametersReachTheControllerPlayablesOfTheGraph)
{
    {
        ScopedLogCapture log;
        animatorRef->SetBool(Text("Open"), true);
        animatorRef->SetTrigger(Text("Go"));
        animatorRef->SetBool(Text("Missing"), true);
        EXPECT_TRUE(log.GetEntries().empty()) << "no graph: 64, and nothing said";
    }

    AnimatorController& controller = NewController(TwoStates());
    AnimatorControllerPlayable& first = NewControllerPlayable(&controller);
    AnimatorControllerPlayable& second = NewControllerPlayable(&controller);
    AnimatorControllerPlayable& empty = NewControllerPlayable(nullptr);
    PlayGraphOf({&first, &second});

    animatorRef->SetBool(Text("Open"), true);
    EXPECT_TRUE(Bool(first, "Open"));
    EXPECT_TRUE(Bool(second, "Open"));
    animatorRef->SetTrigger(Text("Go"));
    EXPECT_TRUE(Bool(first, "Go"));
    EXPECT_FALSE(Bool(second, "Go")) << "a trigger reaches the first only";
    animatorRef->ResetTrigger(Text("Go"));
    EXPECT_FALSE(Bool(first, "Go"));

    struct Case
    {
        void (*call)(OrvanEngine::Animator&, Scripting::Ref<System::String>);
        const char* name;
        const char* warning;
    };
    auto setBool = [](OrvanEngine::Animator& a, Scripting::Ref<System::String> n) { a.SetBool(n, true); };
    auto setTrigger = [](OrvanEngine::Animator& a, Scripting::Ref<System::String> n) { a.SetTrigger(n); };
    auto resetTrigger = [](OrvanEngine::Animator& a, Scripting::Ref<System::String> n) { a.ResetTrigger(n); };
    for (const Case& c : {Case{setBool, "Missing", "Parameter 'Missing' does not exist."},
                          Case{setTrigger, "Missing", "Parameter 'Missing' does not exist."},
                          Case{resetTrigger, "Speed", "Parameter type 'Speed' does not match."},
                          Case{setBool, "Speed", "Parameter type 'Speed' does not match."},
                          Case{setBool, "Blend", "Parameter 'Blend' is controlled by a curve."}})
    {
        ScopedLogCapture one;
        c.call(*animatorRef.Get(), Text(c.name));
        EXPECT_EQ(Warnings(one), std::vector<std::string>{c.warning}) << c.name;
    }
    EXPECT_FALSE(Bool(first, "Blend")) << "a refused value is not stored";

    // A controller playable without a controller answers 8, and 8 ORed with
    // 1 is two answers at once: neither is reported.
    PlayGraphOf({&empty});
    {
        ScopedLogCapture none;
        animatorRef->SetBool(Text("Open"), true);
        animatorRef->SetTrigger(Text("Go"));
        EXPECT_TRUE(none.GetEntries().empty());
    }
    AnimatorControllerPlayable& third = NewControllerPlayable(&controller);
    AnimatorControllerPlayable& fourth = NewControllerPlayable(nullptr);
    PlayGraphOf({&third, &fourth});
    {
        ScopedLogCapture mixed;
        animatorRef->SetBool(Text("Open"), true);
        EXPECT_TRUE(mixed.GetEntries().empty());
        EXPECT_TRUE(Bool(third, "Open"));
    }
}

// The last controller playable of the graph, of one or of two, still on
// its first evaluation keeps the Animator's frame from counting as idle,
// also after the graph changed from one to the other.
TEST_F(AnimatorScriptCallsTest, TheLastControllerPlayableOfTheGraphGetsItsFirstEvaluationDone)
{
    AnimatorController& controller = NewController(TwoStates());
    AnimatorControllerPlayable& sole = NewControllerPlayable(&controller);
    AnimatorControllerPlayable& first = NewControllerPlayable(&controller);
    AnimatorControllerPlayable& second = NewControllerPlayable(&controller);
    AnimatorControllerPlayable& again = NewControllerPlayable(&controller);
    struct Case
    {
        const char* name;
        std::vector<AnimatorControllerPlayable*> graph;
    };
    const Case kCases[] = {
        {"one", {&sole}},
        {"two", {&first, &second}},
        {"one again", {&again}},
    };
    for (const Case& c : kCases)
    {
        PlayGraphOf(c.graph);
        Frame();
        Frame();
        rotavex::ControllerMemory* memory = c.graph.back()->GetMemory().memory;
        ASSERT_NE(memory, nullptr) << c.name;
        EXPECT_EQ(memory->m_FirstEval, 2u) << c.name;
        memory->m_FirstEval = 1;
        Frame();
        EXPECT_EQ(memory->m_FirstEval, 2u) << c.name;
    }
}

// A script destroys the nodes of the outside graph the Animator plays, one
// at a time and in each order: a controller playable that is an input of
// the graph's mixer, the mixer (with its inputs), and the script mixer at
// the graph's root (with all below it). The Animator keeps none of them
// once it is destroyed: its parameters reach the living controller
// playable alone, and it lets the graph go with the mixer it evaluates.
TEST_F(AnimatorScriptCallsTest, NodesOfThePlayedGraphDestroyedInEachOrderAreLetGo)
{
    AnimatorController& controller = NewController(TwoStates());
    enum Node
    {
        kInput,
        kMixer,
        kRoot,
    };
    const char* const kNames[] = {"input", "mixer", "root"};
    std::array<Node, 3> order = {kInput, kMixer, kRoot};
    do
    {
        const std::string name =
            std::string(kNames[order[0]]) + ", " + kNames[order[1]] + ", " + kNames[order[2]];
        SCOPED_TRACE(name);
        auto* root = NewPlayable<Playable>(nullptr, nullptr, 3);
        auto* mixer = NewPlayable<AnimationMixerPlayable>();
        auto* doomed = NewPlayable<AnimatorControllerPlayable>();
        auto* kept = NewPlayable<AnimatorControllerPlayable>();
        doomed->SetController(&controller);
        kept->SetController(&controller);
        ASSERT_TRUE(Playable::Connect(doomed, mixer, 0, -1));
        ASSERT_TRUE(Playable::Connect(kept, mixer, 0, -1));
        ASSERT_TRUE(Playable::Connect(mixer, root, 0, -1));
        animator->Play(root, nullptr);
        Frame();
        Frame();
        ASSERT_EQ(animator->GetCurrentPlayable(), mixer);
        ASSERT_EQ(animator->GetControllerPlayables().size(), 2u);

        const auto scriptHandle = [](Playable* node) {
            const PlayableHandle handle = node->GetHandle();
            return OrvanEngine::Experimental::Director::Playable{
                Scripting::NativeInt{reinterpret_cast<std::intptr_t>(handle.node)}, handle.version};
        };
        const OrvanEngine::Experimental::Director::Playable scripts[] = {scriptHandle(doomed), scriptHandle(mixer),
                                                                         scriptHandle(root)};
        const OrvanEngine::Experimental::Director::Playable keptScript = scriptHandle(kept);
        std::vector<const Playable*> gone;
        ScopedLogCapture log;
        for (const Node node : order)
        {
            SCOPED_TRACE(kNames[node]);
            // Already gone with a node above it: its handle says so.
            if (scripts[node].IsValid())
                scripts[node].Destroy();
            if (node == kInput)
                gone.push_back(doomed);
            if (node == kMixer || node == kRoot)
                gone.insert(gone.end(), {doomed, mixer, kept});
            if (node == kRoot)
                gone.push_back(root);
            Frame();
            for (const AnimationPlayable* held : animator->GetControllerPlayables())
                EXPECT_EQ(std::find(gone.begin(), gone.end(), held), gone.end());
            const bool mixerLives = std::find(gone.begin(), gone.end(), mixer) == gone.end();
            EXPECT_EQ(animator->GetCurrentPlayable(), mixerLives ? mixer : nullptr);
            EXPECT_EQ(keptScript.IsValid(), mixerLives);
            animatorRef->SetBool(Text("Open"), node == kInput);
            if (mixerLives)
            {
                EXPECT_EQ(animator->GetControllerPlayables().size(), 1u);
                EXPECT_EQ(Bool(*kept, "Open"), node == kInput);
            }
            Frame();
        }
        EXPECT_TRUE(log.GetEntries().empty());
        for (const OrvanEngine::Experimental::Director::Playable& script : scripts)
            EXPECT_FALSE(script.IsValid());
    } while (std::next_permutation(order.begin(), order.end()));
}

// A trigger set by a script starts the transition in the frames after it;
// reset before the frame, it starts nothing.
TEST_F(AnimatorScriptCallsTest, ATriggerStartsItsTransitionUnlessResetBeforeTheFrame)
{
    AnimatorController& controller = NewController(TwoStates());
    AnimatorControllerPlayable& playable = NewControllerPlayable(&controller);
    PlayGraphOf({&playable});
    Frame();
    EXPECT_EQ(std::uint32_t(animatorRef->GetCurrentAnimatorStateInfo(0).get_shortNameHash()), kA);

    animatorRef->SetTrigger(Text("Go"));
    animatorRef->ResetTrigger(Text("Go"));
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    EXPECT_EQ(std::uint32_t(animatorRef->GetCurrentAnimatorStateInfo(0).get_shortNameHash()), kA);

    animatorRef->SetTrigger(Text("Go"));
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    const OrvanEngine::AnimatorStateInfo info = animatorRef->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(std::uint32_t(info.get_shortNameHash()), kB);
    EXPECT_GT(info.get_normalizedTime(), 0.0f);

    // An external graph takes no jumps.
    animatorRef->Play(Text("A"), 0, 0.0f);
    Frame();
    EXPECT_EQ(std::uint32_t(animatorRef->GetCurrentAnimatorStateInfo(0).get_shortNameHash()), kB);
    const OrvanEngine::AnimatorStateInfo outside = animatorRef->GetCurrentAnimatorStateInfo(3);
    EXPECT_EQ(outside.get_shortNameHash(), 0) << "a layer it lacks reads as zeroes";
    EXPECT_EQ(outside.get_length(), 0.0f);
}

// With a controller of its own the Animator jumps to a state, on the layer
// given or the one that has it; a time that is no number jumps nowhere.
TEST_F(AnimatorScriptCallsTest, PlayJumpsItsOwnControllerToTheNamedState)
{
    AnimatorController& controller = NewController(TwoStates());
    animator->SetRuntimeAnimatorController(&controller);
    animator->BuildBindings();
    ASSERT_NE(animator->GetOwnedPlayable(), nullptr);
    Frame();
    EXPECT_EQ(std::uint32_t(animatorRef->GetCurrentAnimatorStateInfo(0).get_shortNameHash()), kA);

    animatorRef->Play(Text("B"), -1, 0.5f);
    Frame();
    OrvanEngine::AnimatorStateInfo info = animatorRef->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(std::uint32_t(info.get_shortNameHash()), kB);
    EXPECT_NEAR(info.get_normalizedTime(), 0.5f, 1e-4f) << "the jump lands at the time asked";

    {
        ScopedLogCapture log;
        animatorRef->Play(Text("A"), 0, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(log.GetEntries().size(), 1u);
    }
    Frame();
    EXPECT_EQ(std::uint32_t(animatorRef->GetCurrentAnimatorStateInfo(0).get_shortNameHash()), kB);
    animatorRef->Play(Text("A"), 0);
    Frame();
    EXPECT_EQ(std::uint32_t(animatorRef->GetCurrentAnimatorStateInfo(0).get_shortNameHash()), kA);
    EXPECT_EQ(static_cast<Object*>(GetCachedPtrFromScriptingObject(animatorRef->get_runtimeAnimatorController().Get())),
              &controller);
}

// By hand, a disabled Animator evaluates and writes at once (an external
// graph keeps its own time); a step that is no number does nothing but say
// so.
TEST_F(AnimatorScriptCallsTest, AnUpdateByHandRunsBothPassesOfADisabledAnimator)
{
    Scripting::Ref<OrvanEngine::GameObject> childRef = UiTestScene::NewObject("Child");
    childRef->get_transform()->SetParent(rootRef->get_transform(), false);
    Transform* child = static_cast<GameObject*>(GetCachedPtrFromScriptingObject(childRef.Get()))->QueryTransform();
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, false);
    builder.AddPosition(ClipBuilder::Encoding::Streamed, CRC32("Child"),
                        {{0.f, Vector3f(0.f, 0.f, 0.f)}, {1.f, Vector3f(1.f, 0.f, 0.f)}});
    auto& clip = *static_cast<AnimationClip*>(Produce(AnimationClip::kClassID, 0, kMemAnimation,
                                                      ObjectCreationMode::Default));
    builder.Build(clip);
    auto* slide = NewPlayable<AnimationClipPlayable>();
    playables.push_back(slide);
    slide->SetClip(&clip);
    animator->Play(slide, nullptr);
    Frame();
    animator->SetEnabled(false);
    const float before = child->GetLocalPosition().x;
    slide->SetTime(0.5);
    Frame();
    EXPECT_EQ(child->GetLocalPosition().x, before) << "a disabled Animator is left out of the frame";

    animatorRef->Update(0.0f);
    EXPECT_NEAR(child->GetLocalPosition().x, 0.5f, 1e-4f);

    slide->SetTime(0.75);
    {
        ScopedLogCapture log;
        for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
            animatorRef->Update(bad);
        EXPECT_EQ(log.GetEntries().size(), 2u);
    }
    EXPECT_NEAR(child->GetLocalPosition().x, 0.5f, 1e-4f) << "a refused step evaluates nothing";
    animatorRef->Update(0.0f);
    EXPECT_NEAR(child->GetLocalPosition().x, 0.75f, 1e-4f);

    // Culled while nothing of it is seen: the values are evaluated, not
    // written.
    animator->SetCullingMode(Animator::kCullUpdateTransforms);
    slide->SetTime(0.25);
    animatorRef->Update(0.0f);
    EXPECT_NEAR(child->GetLocalPosition().x, 0.75f, 1e-4f);
    animator->SetCullingMode(Animator::kAlwaysAnimate);
    animatorRef->Update(0.0f);
    EXPECT_NEAR(child->GetLocalPosition().x, 0.25f, 1e-4f);
}

// A missing or destroyed Animator raises an empty NullReferenceException in
// every call that has one; the name hash stops at a zero character.
TEST_F(AnimatorScriptCallsTest, CallsOnAMissingAnimatorRaise)
{
    EXPECT_EQ(Animator::StringToHash(nullptr), 0);
    EXPECT_EQ(Animator::StringToHash(""), 0);
    EXPECT_EQ(Animator::StringToHash("Run"), std::int32_t(CRC32("Run")));
    EXPECT_EQ(animatorRef->get_runtimeAnimatorController().Get(), nullptr);
    AnimatorController& controller = NewController(TwoStates());
    animator->SetRuntimeAnimatorController(&controller);
    EXPECT_EQ(static_cast<Object*>(GetCachedPtrFromScriptingObject(animatorRef->get_runtimeAnimatorController().Get())),
              &controller);

    ScriptingObjectPtr self = animatorRef.Get();
    DestroyObject(animator);
    animator = nullptr;
    for (ScriptingObjectPtr target : {self, static_cast<ScriptingObjectPtr>(nullptr)})
    {
        const std::function<void()> calls[] = {
            [&] { Animator_GetCurrentAnimatorStateInfo(target, 0); },
            [&] { Animator_Play(target, 0, 0, 0.0f); },
            [&] { Animator_get_runtimeAnimatorController(target); },
            [&] { Animator_SetBoolString(target, NewScriptingString("Open"), 1); },
            [&] { Animator_SetTriggerString(target, NewScriptingString("Go")); },
            [&] { Animator_ResetTriggerString(target, NewScriptingString("Go")); },
            [&] { Animator_Update(target, 0.0f); },
        };
        for (const auto& call : calls)
            EXPECT_EQ(Raised(call), "NullReferenceException: ");
    }
}
