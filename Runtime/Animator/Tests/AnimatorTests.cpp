// The Animator in a headless scene: the frame loop on a clock moved by
// hand runs its two passes in the director's stages; graphs of clip
// playables made in code drive a child's position and the root motion;
// scripts take over the move, renderers cull it.
#include "Runtime/Animator/Animator.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayable.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformStorage.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Vectors.h"
#include "Tests/Support/ClipBuilder.h"
#include "Tests/Support/ControllerBuilder.h"
#include "Tests/Support/HumanoidBuilder.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace AnimatorTests
{
using Encoding = ClipBuilder::Encoding;
using rotavex::CRC32;

// The probe scripts append to this one log and the tests read it back, so its order is the order
// in which the callbacks ran. It is a function-local static, shared by every test of the program,
// which is why the fixture's SetUp clears it. It is returned by reference so that a test can also
// clear it midway and count from there.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Moves its object by a fixed step along x on every OnAnimatorMove.
class MoveProbe : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(MoveProbe)
public:
    // Adds 1 to x on each call and keeps y and z. The position therefore counts the calls: after
    // four frames the object stands at x = 4, and any z other than 0 must come from a move made
    // elsewhere.
    void OnAnimatorMove()
    {
        Calls().push_back("OnAnimatorMove");
        auto transform = get_transform();
        const OrvanEngine::Vector3 p = transform->get_position();
        transform->set_position(OrvanEngine::Vector3{p.x + 1.f, p.y, p.z});
    }
};

// On its first OnAnimatorMove, destroys the game object it was given at once.
class DestroyProbe : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(DestroyProbe)
public:
    // Each call is logged, but only the first one that finds a target destroys anything, because
    // the target is emptied straight afterwards. With no target set the method just logs and
    // returns.
    void OnAnimatorMove()
    {
        Calls().push_back("OnAnimatorMove");
        if (s_Target.Get() == nullptr)
            return;
        OrvanEngine::Object::DestroyImmediate(Scripting::Ref<OrvanEngine::Object>(s_Target.Get()));
        s_Target = {};
    }
    // Static, so a test can set it before the component exists. The probe empties it after the
    // destruction, so a null target also tells the test that the script ran.
    inline static Scripting::Ref<OrvanEngine::GameObject> s_Target;
};

// Hands each OnAnimatorIK to the test.
class IKProbe : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(IKProbe)
public:
    void OnAnimatorIK(std::int32_t layer)
    {
        // Logged before the hook is called, so the layer order is recorded even when no hook is
        // set. The null check matters, because calling an empty std::function throws.
        Calls().push_back("IK " + std::to_string(layer));
        if (s_OnIK)
            s_OnIK(layer);
    }
    // A hook that captures a test's locals by reference must be set back to nullptr before those
    // locals go out of scope, since this static outlives the test.
    inline static std::function<void(std::int32_t)> s_OnIK;
};

// Records the animation events it receives.
class EventProbe : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(EventProbe)
public:
    // The parameter is cut to an integer for the log. The tests derive it as time * 100, so an
    // event at 0.05 s reads "Step 5" and one at 0.2 s reads "Step 20".
    void Step(float value) { Calls().push_back("Step " + std::to_string(int(value))); }
};

// State behaviours with a wrong, a right and a four-argument enter.
class FloatLayerBehaviour : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(FloatLayerBehaviour)
public:
    // The third parameter is a float where the base's message takes an integer layer, so this
    // hides the base method instead of overriding it. It logs a line so that a test can see if it
    // is ever called through the state message.
    void OnStateEnter(Scripting::Ref<OrvanEngine::Animator>, OrvanEngine::AnimatorStateInfo, float)
    {
        Calls().push_back("float enter");
    }
};
class IntLayerBehaviour : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(IntLayerBehaviour)
public:
    // The bodies are empty because the test looks only at whether the method cache holds an entry
    // for these two messages. The exit message is deliberately left out, which gives the test an
    // empty slot to check next to a filled one.
    void OnStateEnter(Scripting::Ref<OrvanEngine::Animator>, OrvanEngine::AnimatorStateInfo, std::int32_t) override {}
    void OnStateMachineExit(Scripting::Ref<OrvanEngine::Animator>, std::int32_t) override {}
};
class PlainBehaviour : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(PlainBehaviour)
};

// Records the states it enters and leaves by their name hash; optionally
// tries to destroy the Animator's object at once from OnStateEnter.
class StateProbe : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(StateProbe)
public:
    // The state info carries the hash as a signed integer, so the CRC is cast to the same type
    // before comparing. A hash that belongs to neither "A" nor "B" gives "?", which makes an
    // unexpected state show up in the compared log.
    static std::string Name(std::int32_t hash)
    {
        return hash == std::int32_t(rotavex::CRC32("A")) ? "A" : hash == std::int32_t(rotavex::CRC32("B")) ? "B" : "?";
    }
    void OnStateEnter(Scripting::Ref<OrvanEngine::Animator> animator, OrvanEngine::AnimatorStateInfo info,
                      std::int32_t layer) override
    {
        // The entry is logged before the destruction is tried, so the log shows that the state was
        // entered whether or not the attempt succeeds.
        Calls().push_back("Enter " + Name(info.m_Name) + " " + std::to_string(layer));
        if (s_DestroyOnEnter)
            OrvanEngine::Object::DestroyImmediate(Scripting::Ref<OrvanEngine::Object>(animator->get_gameObject().Get()));
    }
    void OnStateExit(Scripting::Ref<OrvanEngine::Animator>, OrvanEngine::AnimatorStateInfo info,
                     std::int32_t layer) override
    {
        // The name comes from the info handed to the message, so "Exit A" proves that the info is
        // that of the state being left and not of the one being entered.
        Calls().push_back("Exit " + Name(info.m_Name) + " " + std::to_string(layer));
    }
    // Shared by all instances and by later tests. The controller fixture's SetUp resets it, and
    // the test that sets it resets it again at its end.
    inline static bool s_DestroyOnEnter = false;
};

// Takes the root motion over from its state.
class MoveStateProbe : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(MoveStateProbe)
public:
    void OnStateMove(Scripting::Ref<OrvanEngine::Animator>, OrvanEngine::AnimatorStateInfo, std::int32_t) override
    {
        // Only logs and moves nothing itself. With this message implemented, an object that stays
        // at the origin shows that the default move was left out as well.
        Calls().push_back("Move");
    }
};

// On entering a state, destroys the controller playable it is handed:
// through its handle, or through a mixer of its own that it first puts the
// playable under; or only puts it under a mixer that it keeps.
class PlayableDestroyProbe : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(PlayableDestroyProbe)
public:
    enum class Mode
    {
        Handle,
        Mixer,
        KeepMixer
    };
    using Mixer = OrvanEngine::Experimental::Director::GenericMixerPlayable;

    // This is the enter message with a fourth argument, the controller playable that runs the
    // state. That argument is what lets the probe get hold of a playable the Animator owns.
    void OnStateEnter(Scripting::Ref<OrvanEngine::Animator>, OrvanEngine::AnimatorStateInfo info, std::int32_t,
                      Controller controller) override
    {
        Calls().push_back("Enter " + StateProbe::Name(info.m_Name));
        // In this mode the destruction is asked for directly on the handle, and no mixer is
        // created.
        if (s_Mode == Mode::Handle)
        {
            controller.handle.Destroy();
            return;
        }
        // The other two modes first put the controller playable under a new mixer. Destroying that
        // mixer then tests whether the destruction reaches its input; keeping it tests what the
        // mixer holds after the Animator has freed the playable.
        const Mixer mixer = Mixer::Create();
        mixer.AddInput(controller.handle);
        if (s_Mode == Mode::Mixer)
            mixer.Destroy();
        else
            s_Kept = mixer;
    }
    inline static Mode s_Mode = Mode::Handle;
    // Keeps the mixer's handle alive past the callback. The test that uses it copies the handle
    // out and empties this field, so nothing is carried over into a later test.
    inline static Mixer s_Kept{};
};

namespace
{
// Starts the script runtime once for the whole program and registers the probe classes the tests
// attach. A probe that is not registered here, or a message method that is left out of its
// builder, is unknown to the runtime's lookup by name.
class Environment : public testing::Environment
{
public:
    void SetUp() override
    {
        // A failed start leaves SetUp at once, so none of the classes below is registered without
        // a runtime.
        ASSERT_TRUE(UiTestScene::StartRuntime("AnimatorTests"));
        // The image name and the namespace "AnimatorScripts" are used again by
        // StateMessagesAcceptOnlyTheirSignatures to look the classes up, so they have to be
        // changed in both places together.
        const ScriptingImagePtr image = CreateScriptingImage("AnimatorTestScripts.dll");
        Scripting::ClassBuilder<MoveProbe> move(image, "AnimatorScripts", "MoveProbe",
                                                OrvanEngine::MonoBehaviour::s_ScriptingClass);
        ORVAN_SCRIPTING_METHOD(move, OnAnimatorMove);
        move.Register();
        Scripting::ClassBuilder<DestroyProbe> destroyer(image, "AnimatorScripts", "DestroyProbe",
                                                        OrvanEngine::MonoBehaviour::s_ScriptingClass);
        ORVAN_SCRIPTING_METHOD(destroyer, OnAnimatorMove);
        destroyer.Register();
        Scripting::ClassBuilder<EventProbe> events(image, "AnimatorScripts", "EventProbe",
                                                   OrvanEngine::MonoBehaviour::s_ScriptingClass);
        ORVAN_SCRIPTING_METHOD(events, Step);
        events.Register();
        Scripting::ClassBuilder<IKProbe> ik(image, "AnimatorScripts", "IKProbe",
                                            OrvanEngine::MonoBehaviour::s_ScriptingClass);
        ORVAN_SCRIPTING_METHOD(ik, OnAnimatorIK);
        ik.Register();
        // Put on the methods that override a virtual of the state behaviour base.
        // FloatLayerBehaviour's enter is registered without it, since its signature overrides
        // nothing.
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        using Info = OrvanEngine::AnimatorStateInfo;
        using AnimatorRef = Scripting::Ref<OrvanEngine::Animator>;
        Scripting::ClassBuilder<FloatLayerBehaviour> wrong(image, "AnimatorScripts", "FloatLayerBehaviour",
                                                           OrvanEngine::StateMachineBehaviour::s_ScriptingClass);
        // Registered under the proper message name although its last parameter is a float. A
        // lookup by name alone would accept it, so only a check of the parameters can turn it
        // down.
        wrong.Method<&FloatLayerBehaviour::OnStateEnter>("OnStateEnter");
        wrong.Register();
        Scripting::ClassBuilder<IntLayerBehaviour> right(image, "AnimatorScripts", "IntLayerBehaviour",
                                                         OrvanEngine::StateMachineBehaviour::s_ScriptingClass);
        // The cast spells out the expected member type. If the method's parameters change, the
        // registration stops compiling instead of silently registering another signature.
        right.Method<static_cast<void (IntLayerBehaviour::*)(AnimatorRef, Info, std::int32_t)>(
            &IntLayerBehaviour::OnStateEnter)>("OnStateEnter", kVirtual);
        right.Method<static_cast<void (IntLayerBehaviour::*)(AnimatorRef, std::int32_t)>(
            &IntLayerBehaviour::OnStateMachineExit)>("OnStateMachineExit", kVirtual);
        right.Register();
        Scripting::ClassBuilder<PlainBehaviour> plain(image, "AnimatorScripts", "PlainBehaviour",
                                                      OrvanEngine::StateMachineBehaviour::s_ScriptingClass);
        plain.Register();
        Scripting::ClassBuilder<StateProbe> probe(image, "AnimatorScripts", "StateProbe",
                                                  OrvanEngine::StateMachineBehaviour::s_ScriptingClass);
        probe.Method<static_cast<void (StateProbe::*)(AnimatorRef, Info, std::int32_t)>(&StateProbe::OnStateEnter)>(
            "OnStateEnter", kVirtual);
        probe.Method<static_cast<void (StateProbe::*)(AnimatorRef, Info, std::int32_t)>(&StateProbe::OnStateExit)>(
            "OnStateExit", kVirtual);
        probe.Register();
        Scripting::ClassBuilder<MoveStateProbe> mover(image, "AnimatorScripts", "MoveStateProbe",
                                                      OrvanEngine::StateMachineBehaviour::s_ScriptingClass);
        mover.Method<static_cast<void (MoveStateProbe::*)(AnimatorRef, Info, std::int32_t)>(
            &MoveStateProbe::OnStateMove)>("OnStateMove", kVirtual);
        mover.Register();
        Scripting::ClassBuilder<PlayableDestroyProbe> destroyPlayable(
            image, "AnimatorScripts", "PlayableDestroyProbe", OrvanEngine::StateMachineBehaviour::s_ScriptingClass);
        // No cast here: the pointer's type is taken from the declaration, which has the
        // four-argument form with the controller playable.
        destroyPlayable.Method<&PlayableDestroyProbe::OnStateEnter>("OnStateEnter", kVirtual);
        destroyPlayable.Register();
    }
    void TearDown() override { UiTestScene::StopRuntime(); }
};

// Registered during static initialisation, so it is in place before the tests are run. GoogleTest
// takes ownership of the object and deletes it, so nothing here frees it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Environment);

// Physics is off unless asked for, so the ordinary tests run without it and AnimatorPhysicsTest
// alone turns it on.
UiTestScene::Options SceneOptions(bool physics = false)
{
    UiTestScene::Options options;
    options.createHierarchy = false;
    options.physics = physics;
    return options;
}

// Goes from the script object to the native one behind it. The result is dereferenced without a
// check, so the reference must name an object that still exists.
GameObject& NativeOf(const Scripting::Ref<OrvanEngine::GameObject>& object)
{
    return *static_cast<GameObject*>(GetCachedPtrFromScriptingObject(object.Get()));
}

// A clip that moves the root forward one unit a second, looping; it may
// also slide "Child" along x.
AnimationClip& WalkClip(bool slideChild = false)
{
    ClipBuilder builder;
    // The clip loops at one second, so a test may run longer than the clip: 80 frames of 1/32 s
    // play it two and a half times.
    builder.SetTiming(0.f, 1.f, true);
    if (slideChild)
        builder.AddPosition(Encoding::Streamed, CRC32("Child"),
                            {{0.f, Vector3f(0.f, 0.f, 0.f)}, {1.f, Vector3f(1.f, 0.f, 0.f)}});
    // Seven root slots are written. Slots 0 to 2 are the position, of which only slot 2, z,
    // changes, from 0 to 1 over the second. Slots 3 to 6 hold 0, 0, 0, 1, the identity rotation,
    // so the motion never turns the root.
    builder.AddRootSlot(Encoding::Streamed, 0, {{0.f, 0.f}, {1.f, 0.f}});
    builder.AddRootSlot(Encoding::Streamed, 1, {{0.f, 0.f}, {1.f, 0.f}});
    builder.AddRootSlot(Encoding::Streamed, 2, {{0.f, 0.f}, {1.f, 1.f}});
    builder.AddRootSlot(Encoding::Streamed, 3, {{0.f, 0.f}, {1.f, 0.f}});
    builder.AddRootSlot(Encoding::Streamed, 4, {{0.f, 0.f}, {1.f, 0.f}});
    builder.AddRootSlot(Encoding::Streamed, 5, {{0.f, 0.f}, {1.f, 0.f}});
    builder.AddRootSlot(Encoding::Streamed, 6, {{0.f, 1.f}, {1.f, 1.f}});
    AnimationClip& clip = *static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    builder.Build(clip);
    return clip;
}

// A clip that slides "Child" from x 0 to x 1 over its second.
AnimationClip& SlideClip()
{
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, false);
    // The curve finds its target by the hash of the transform's path below the Animator, so the
    // object has to be called "Child" exactly.
    builder.AddPosition(Encoding::Streamed, CRC32("Child"),
                        {{0.f, Vector3f(0.f, 0.f, 0.f)}, {1.f, Vector3f(1.f, 0.f, 0.f)}});
    AnimationClip& clip = *static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    builder.Build(clip);
    return clip;
}
} // namespace

// Builds a root with an Animator and one child called "Child", and steps frames of a fixed length.
// Tests hand the Animator a graph, step, and read the transforms back. Playables made in code are
// listed in the fixture, which frees them once the root and its Animator are gone.
class AnimatorTest : public testing::Test
{
protected:
    // The scene is built in the initialiser list, so a derived fixture has to choose physics here;
    // by SetUp it is too late.
    explicit AnimatorTest(bool physics = false) : scene(SceneOptions(physics)) {}

    void SetUp() override
    {
        // The log is static and may still hold the calls of the test before.
        Calls().clear();
        // The director lives as long as the test: its hooks are the scene's.
        CreateDirectorModule();
        rootRef = UiTestScene::NewObject("Root");
        childRef = UiTestScene::NewObject("Child");
        // With false the child keeps its local position when it is parented, so it starts at the
        // local origin.
        childRef->get_transform()->SetParent(rootRef->get_transform(), false);
        root = &NativeOf(rootRef);
        child = NativeOf(childRef).QueryTransform();
        animator = static_cast<Animator*>(AddComponent(*root, Animator::kClassID));
        ASSERT_NE(animator, nullptr);
        // The first frames after the clock's reset take nominal steps.
        Frame(1.0 / 32.0);
        // Two frames are spent before any graph is played. Clip times in the tests then start at 0
        // with Play, and the first frame after it is worth exactly 1/32 s.
        Frame(1.0 / 32.0);
    }

    void TearDown() override
    {
        // The root goes first and takes its Animator along, so no Animator of the fixture still
        // plays the playables freed next. A test that destroys the root itself must set it to
        // null, or it would be destroyed twice.
        if (root != nullptr)
            DestroyObject(root);
        for (Playable* playable : playables)
            GetDirectorModule().DestroyPlayable(playable);
        // One more frame runs while the director module still exists, and the module is destroyed
        // last.
        Frame(1.0 / 32.0);
        DestroyDirectorModule();
    }

    // Makes a clip playable, hands it to the fixture's Animator and lists it for TearDown. A
    // playable that a test destroys itself must not go through here, as it would then be freed
    // twice. The reference is returned so that a test can move the clip's time.
    AnimationClipPlayable& Play(AnimationClip& clip)
    {
        auto* playable = NewPlayable<AnimationClipPlayable>();
        playable->SetClip(&clip);
        playables.push_back(playable);
        animator->Play(playable, nullptr);
        return *playable;
    }

    // Another Animator, on holder, playing clip from start.
    void PlayOn(const Scripting::Ref<OrvanEngine::GameObject>& holder, AnimationClip& clip, float start = 0.f)
    {
        auto* player = static_cast<Animator*>(AddComponent(NativeOf(holder), Animator::kClassID));
        ASSERT_NE(player, nullptr);
        auto* playable = NewPlayable<AnimationClipPlayable>();
        playables.push_back(playable);
        playable->SetClip(&clip);
        // The time is set before the first evaluation, so the first frame shows start + 1/32, not
        // start.
        playable->SetTime(start);
        player->Play(playable, nullptr);
    }

    // 1/32 is exact in binary, so adding up frames brings no rounding of its own, and the tests
    // can expect k/32 within small tolerances.
    void Frame(double seconds = 1.0 / 32.0) { scene.StepFrame(seconds); }
    Vector3f RootPosition() const { return root->QueryTransform()->GetPosition(); }

    // Declared before the script references, so it is destroyed after them.
    UiTestScene scene;
    Scripting::Ref<OrvanEngine::GameObject> rootRef;
    Scripting::Ref<OrvanEngine::GameObject> childRef;
    GameObject* root = nullptr;
    Transform* child = nullptr;
    Animator* animator = nullptr;
    // Holds playables that the test created and still owns. The Animator's own controller playable
    // does not belong here, since the Animator frees that one.
    std::vector<Playable*> playables;
};

TEST_F(AnimatorTest, RegisteredWithItsPassesInTheDirectorStages)
{
    EXPECT_STREQ(FindRTTIByClassID(Animator::kClassID)->className, "Animator");
    EXPECT_EQ(FindRTTIByClassID(Animator::kClassID)->base, FindRTTIByClassID(DirectorPlayer::kClassID));
    // Each entry gives a mode, the stage of its update pass and the stage of its write pass. Modes
    // 0 and 2 share stages 3 and 4 and differ in the clock, scaled or unscaled. Mode 1 runs in
    // stages 0 and 1 on scaled time.
    for (const auto& [mode, update, write] : {std::tuple{0, 3, 4}, std::tuple{1, 0, 1}, std::tuple{2, 3, 4}})
    {
        animator->SetUpdateMode(mode);
        // A new list for each mode, so that the count of two is what a single call adds.
        dynamic_array<ProcessCallbackEntry> callbacks(kMemTempAlloc);
        animator->AddProcessCallbacks(callbacks);
        ASSERT_EQ(callbacks.size(), 2u);
        EXPECT_EQ(callbacks[0].stage, update) << mode;
        EXPECT_EQ(callbacks[1].stage, write) << mode;
        EXPECT_EQ(animator->GetTimeMode(), mode == 2 ? PlayerRecord::kUnscaled : PlayerRecord::kScaled);
    }
    animator->SetUpdateMode(0);
    // Without avatar or controller it still binds, around the empty avatar.
    EXPECT_TRUE(animator->IsBound());
    EXPECT_FALSE(animator->HasGenericBindings());
    EXPECT_TRUE(animator->IsVisible()) << "culling mode 0";
    EXPECT_TRUE(animator->GetVisibilityRenderers().empty());

    // The avatar transform follows the object.
    root->QueryTransform()->SetPositionAndRotation(Vector3f(1.f, 2.f, 3.f), Quaternionf(0.f, 1.f, 0.f, 0.f));
    root->QueryTransform()->SetLocalScale(Vector3f(2.f, 2.f, 2.f));
    // The changes made to the transform are pending until they are flushed. Flushing here brings
    // them to the Animator without running a frame, so the values below come from following the
    // transform and not from an evaluation.
    FlushPendingTransformChanges(*root->QueryTransform());
    const rotavex::xform& avatar = animator->GetAvatarMemory()->m_AvatarX;
    EXPECT_EQ(avatar.t.z, 3.f);
    EXPECT_EQ(avatar.q.y, 1.f);
    EXPECT_EQ(avatar.s.x, 2.f);
}

TEST_F(AnimatorTest, AGraphOfClipsWritesTheChildEveryFrame)
{
    AnimationClipPlayable& clip = Play(SlideClip());
    // A scaled root, so that the child's world matrix is one kept between
    // reads: the frame's writes must mark it stale.
    root->QueryTransform()->SetLocalScale(Vector3f(2.f, 2.f, 2.f));
    for (int k = 1; k <= 8; ++k)
    {
        // Local x is k/32 and world x is twice that for the root's scale of 2. At frame 8 they are
        // 0.25 and 0.5. The matrix is read in every frame, so a stale one would show the value of
        // the frame before.
        Frame();
        EXPECT_NEAR(child->GetLocalPosition().x, k / 32.f, 1e-5f) << "frame " << k;
        Matrix4x4f world;
        child->GetWorldTransformInto(world);
        EXPECT_NEAR(world.GetPosition().x, 2.f * k / 32.f, 1e-5f) << "frame " << k;
    }
    EXPECT_TRUE(animator->HasGenericBindings());
    EXPECT_EQ(animator->GetCurrentPlayable(), &clip);

    // A disabled Animator runs only when evaluated by hand.
    animator->SetEnabled(false);
    const float before = child->GetLocalPosition().x;
    // The clip's time is moved while the Animator is disabled. The two frames that follow must
    // leave the child alone; only the evaluation by hand further down picks the new time up.
    clip.SetTime(0.5);
    Frame();
    Frame();
    EXPECT_EQ(child->GetLocalPosition().x, before);
    // The batch is built as the frame loop would hand it over, but with no time record set on the
    // item. The child lands on 0.5, the clip's set time, so the evaluation adds no step.
    dynamic_array<PrepareFrameItem> batch(kMemTempAlloc);
    PrepareFrameItem& item = batch.push_back();
    item.player = animator;
    item.root = &clip;
    Animator::EvaluateAnimators(batch, true, true, true);
    EXPECT_NEAR(child->GetLocalPosition().x, 0.5f, 1e-5f);
}

// The write pass keeps the Animators of one hierarchy in one job: every
// Animator of a batch of many jobs, one to three to a hierarchy, writes its
// own child.
TEST_F(AnimatorTest, EveryAnimatorOfABigBatchWritesItsChild)
{
    AnimationClip& clip = SlideClip();
    struct Rig
    {
        Transform* child;
        float start;
    };
    std::vector<Rig> rigs;
    std::vector<Scripting::Ref<OrvanEngine::GameObject>> hierarchies;
    for (int h = 0; h < 20; ++h)
    {
        Scripting::Ref<OrvanEngine::GameObject> top = UiTestScene::NewObject("Root");
        hierarchies.push_back(top);
        // A hierarchy gets 1, 2 or 3 Animators in turn. Over 20 hierarchies that is six full
        // rounds of 1 + 2 + 3, which make 36, and then 1 and 2 for the last two: the 39 rigs
        // asserted below.
        for (int a = 0; a < h % 3 + 1; ++a)
        {
            // The first Animator sits on the top object itself. The others sit on holders below
            // it, so they share its hierarchy and fall under the same grouping of the write pass.
            Scripting::Ref<OrvanEngine::GameObject> holder = top;
            if (a > 0)
            {
                holder = UiTestScene::NewObject("Holder");
                holder->get_transform()->SetParent(top->get_transform(), false);
            }
            Scripting::Ref<OrvanEngine::GameObject> own = UiTestScene::NewObject("Child");
            own->get_transform()->SetParent(holder->get_transform(), false);
            // Every rig starts 0.01 s after the one before, so an Animator that wrote another's
            // child would give a wrong value. The last one starts at 0.38 and reaches about 0.474
            // after three frames, still within the clip's second.
            const float start = 0.01f * float(rigs.size());
            PlayOn(holder, clip, start);
            rigs.push_back({NativeOf(own).QueryTransform(), start});
        }
    }
    ASSERT_EQ(rigs.size(), 39u);
    for (int k = 1; k <= 3; ++k)
    {
        Frame();
        for (std::size_t i = 0; i < rigs.size(); ++i)
            EXPECT_NEAR(rigs[i].child->GetLocalPosition().x, rigs[i].start + k / 32.f, 1e-5f)
                << "Animator " << i << " frame " << k;
    }
    // The Animators are destroyed here, before TearDown frees the playables they play.
    for (const auto& top : hierarchies)
        DestroyObject(&NativeOf(top));
}

namespace
{
// A clip that holds the child's active flag at value, a property whose
// setter runs on the main thread after the writes.
AnimationClip& MakeChildActiveClip(float value)
{
    // The binding names the property by three things: the hash of the path, the class of the
    // object that holds it, and the hash of the property's name. Both keys carry the same value,
    // so the flag does not depend on the time.
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, false);
    GenericBinding active;
    active.path = CRC32("Child");
    active.classID = GameObject::kClassID;
    active.attribute = CRC32("m_IsActive");
    builder.AddFloat(Encoding::Dense, active, {{0.f, value}, {1.f, value}});
    auto& clip = *static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    builder.Build(clip);
    return clip;
}
} // namespace

// Rigs of four bones each, their bones' changes left pending by the write
// jobs: the pass ends with none of them pending, whether every step after
// the jobs only clears them or an Animator ahead sets a property first (a
// setter may run a script, which must find them all still pending).
TEST_F(AnimatorTest, TheWritePassLeavesNoBoneChangePending)
{
    // The binding cache may already exist. It is created only if missing, and only a cache made
    // here is destroyed at the end, so one that belongs to someone else is left as it was.
    const bool ownCache = GetGenericAnimationBindingCache() == nullptr;
    if (ownCache)
        CreateGenericAnimationBindingCache();
    ClipBuilder bones;
    bones.SetTiming(0.f, 1.f, true);
    // The four bones end at different heights, y = b, and all turn to (0, 0.6, 0, 0.8), which is a
    // unit quaternion. Position and rotation both change, so each bone gets more than one kind of
    // change in a frame.
    for (int b = 0; b < 4; ++b)
    {
        const std::uint32_t path = CRC32(("Bone" + std::to_string(b)).c_str());
        bones.AddPosition(Encoding::Streamed, path, {{0.f, Vector3f(0.f, 0.f, 0.f)}, {1.f, Vector3f(1.f, float(b), 0.f)}});
        bones.AddRotation(Encoding::Streamed, path,
                          {{0.f, Quaternionf(0.f, 0.f, 0.f, 1.f)}, {1.f, Quaternionf(0.f, 0.6f, 0.f, 0.8f)}});
    }
    auto& bonesClip = *static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    bones.Build(bonesClip);
    AnimationClip& flagClip = MakeChildActiveClip(1.f);

    struct Case
    {
        const char* name;
        bool propertyAhead;
    };
    constexpr Case kCases[] = {
        {"only clearing", false},
        {"a property set ahead", true},
    };
    for (const Case& c : kCases)
    {
        // In the first case the fixture's Animator is off, so the batch holds nothing but bone
        // rigs. In the second it is on and plays a clip that sets the child's active flag, which
        // brings the property setter into the same pass.
        animator->SetEnabled(c.propertyAhead);
        if (c.propertyAhead)
            Play(flagClip);
        std::vector<Scripting::Ref<OrvanEngine::GameObject>> rigs;
        std::vector<Transform*> firstBones;
        for (int r = 0; r < 6; ++r)
        {
            Scripting::Ref<OrvanEngine::GameObject> rig = UiTestScene::NewObject("Rig");
            for (int b = 0; b < 4; ++b)
            {
                Scripting::Ref<OrvanEngine::GameObject> bone = UiTestScene::NewObject(("Bone" + std::to_string(b)).c_str());
                bone->get_transform()->SetParent(rig->get_transform(), false);
                if (b == 0)
                    firstBones.push_back(NativeOf(bone).QueryTransform());
            }
            PlayOn(rig, bonesClip, 0.1f * float(r));
            rigs.push_back(rig);
        }
        for (int k = 1; k <= 3; ++k)
        {
            Frame();
            for (std::size_t r = 0; r < rigs.size(); ++r)
            {
                const TransformAccess access = NativeOf(rigs[r]).QueryTransform()->GetTransformAccess();
                ASSERT_NE(access.hierarchy, nullptr) << c.name;
                // Every slot up to the hierarchy's capacity is checked, not just the bones', so a
                // mark left on the rig's own node or on an unused slot is found too.
                for (std::uint32_t node = 0; node < access.hierarchy->capacity; ++node)
                    EXPECT_EQ(access.hierarchy->pendingChangeMasks[node], 0)
                        << c.name << " rig " << r << " node " << node << " frame " << k;
                // Rig r starts at 0.1 * r, so in frame k its first bone stands at 0.1 * r + k/32.
                // For the last rig in the last frame that is 0.5 + 3/32, about 0.594. The clip
                // loops, hence the remainder by 1.
                EXPECT_NEAR(firstBones[r]->GetLocalPosition().x, std::fmod(0.1f * float(r) + k / 32.f, 1.f), 1e-4f)
                    << c.name << " rig " << r << " frame " << k;
            }
        }
        // The rigs of one case are destroyed before the next case starts, so its batch holds only
        // its own.
        for (const auto& rig : rigs)
            DestroyObject(&NativeOf(rig));
    }
    if (ownCache)
        DestroyGenericAnimationBindingCache();
}

// A curve on the child's active flag is set on the main thread after the
// writes, as a property whose setter may run a script.
TEST_F(AnimatorTest, ACurveOnTheChildsActiveFlagSwitchesItOff)
{
    const bool ownCache = GetGenericAnimationBindingCache() == nullptr;
    if (ownCache)
        CreateGenericAnimationBindingCache();
    Play(MakeChildActiveClip(0.f));
    for (int k = 1; k <= 3; ++k)
    {
        // The flag is switched on again before every frame. Each pass must therefore set it anew;
        // a setter that ran only in the first frame would leave the child active in the second.
        NativeOf(childRef).SetActive(true);
        Frame();
        EXPECT_FALSE(NativeOf(childRef).IsActive()) << "frame " << k;
    }
    if (ownCache)
        DestroyGenericAnimationBindingCache();
}

// The passes keep the game object's transform between frames; a transform
// replaced by another kind is the one they write and follow from then on.
TEST_F(AnimatorTest, AReplacedTransformIsTheOneWrittenAndFollowed)
{
    Play(SlideClip());
    Frame();
    // Adding the other kind of transform replaces the one the object had. A Transform pointer
    // fetched before this line must not be used again, so the test queries the object afterwards.
    ASSERT_NE(AddComponent(*root, UI::RectTransform::kClassID), nullptr);
    Transform* replaced = root->QueryTransform();
    ASSERT_EQ(replaced->GetClassID(), UI::RectTransform::kClassID);
    ASSERT_EQ(child->GetParent(), replaced);
    replaced->SetPosition(Vector3f(0.f, 0.f, 7.f));
    // Counting starts at 2 because one frame was played before the replacement. The clip's time
    // has to run on without a restart: 2/32, 3/32 and 4/32.
    for (int k = 2; k <= 4; ++k)
    {
        Frame();
        EXPECT_NEAR(child->GetLocalPosition().x, k / 32.f, 1e-5f) << "frame " << k;
    }
    EXPECT_EQ(animator->GetAvatarMemory()->m_AvatarX.t.z, 7.f);
}

// The events of the stretch each frame played fire once, after the jobs.
TEST_F(AnimatorTest, ClipEventsFireOnceWhenTheirTimeIsCrossed)
{
    // Frames end at 0.03125, 0.0625, 0.09375, 0.125 and 0.15625 s. The event at 0.05 falls into
    // the second frame and the one at 0.1 into the fourth. So the log is empty after one frame,
    // holds one entry after three and two after five.
    AnimationClip& clip = SlideClip();
    for (const float time : {0.05f, 0.1f})
    {
        AnimationEvent& event = clip.GetEvents().emplace_back();
        event.time = time;
        event.functionName = "Step";
        event.floatParameter = time * 100.f;
    }
    // The event is delivered by its function name to the scripts on the Animator's object, so the
    // probe has to sit on the root.
    rootRef->AddComponent<EventProbe>();
    Play(clip);
    Frame();
    EXPECT_TRUE(Calls().empty());
    Frame();
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Step 5"}));
    Frame();
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Step 5", "Step 10"}));
    // The flag marks the time during which events are being sent and must be cleared once they
    // are.
    EXPECT_EQ(animator->GetStateFlags() & Animator::kFiringEvents, 0);
}

// The batch's events and state messages are sent only when some Animator
// has any: one Animator with events among many without still fires them.
TEST_F(AnimatorTest, OneAnimatorsEventsFireAmongManyWithout)
{
    AnimationClip& quiet = SlideClip();
    AnimationClip& stepping = SlideClip();
    AnimationEvent& event = stepping.GetEvents().emplace_back();
    event.time = 0.05f;
    event.functionName = "Step";
    event.floatParameter = 5.f;
    Play(quiet);
    std::vector<Scripting::Ref<OrvanEngine::GameObject>> others;
    for (int i = 0; i < 5; ++i)
    {
        Scripting::Ref<OrvanEngine::GameObject> other = UiTestScene::NewObject("Other");
        others.push_back(other);
        // Only the third extra object gets the probe and the clip with the event. The clip of the
        // others has no events, so one call in total is the right count.
        if (i == 2)
            other->AddComponent<EventProbe>();
        PlayOn(other, i == 2 ? stepping : quiet);
    }
    for (int k = 1; k <= 4; ++k)
    {
        Frame();
        // The event at 0.05 s is crossed in the second frame, which ends at 0.0625 s. From then on
        // the count must stay at one.
        EXPECT_EQ(Calls().size(), k >= 2 ? 1u : 0u) << "frame " << k;
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Step 5"}));
    for (const auto& other : others)
        DestroyObject(&NativeOf(other));
}

namespace
{
void AddStep(AnimationClip& clip, float time)
{
    AnimationEvent& event = clip.GetEvents().emplace_back();
    event.time = time;
    event.functionName = "Step";
    event.floatParameter = time * 100.f;
}

// Keeps only the event entries. The controller tests have a state probe writing "Enter" and "Exit"
// lines into the same log, and those would otherwise upset the comparison.
std::vector<std::string> Steps()
{
    std::vector<std::string> steps;
    for (const std::string& call : Calls())
        if (call.rfind("Step", 0) == 0)
            steps.push_back(call);
    return steps;
}
} // namespace

// A graph without events skips the events walk, judged anew every frame:
// events given to a playing clip, and a clip with events played in its
// place, fire at their next crossing.
TEST_F(AnimatorTest, EventsGivenToAPlayingGraphFire)
{
    rootRef->AddComponent<EventProbe>();
    AnimationClip& quiet = SlideClip();
    Play(quiet);
    for (int k = 0; k < 3; ++k)
        Frame();
    EXPECT_TRUE(Steps().empty());

    // The clip stands at 3/32, about 0.094 s, so the new event at 0.2 is still ahead. It is
    // crossed in the fourth of the next eight frames, between 0.1875 and 0.21875.
    AddStep(quiet, 0.2f);
    for (int k = 0; k < 8; ++k)
        Frame();
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Step 20"}));

    AnimationClip& stepping = SlideClip();
    AddStep(stepping, 0.1f);
    // The new playable starts at 0 and crosses 0.1 in its fourth frame. The first clip is no
    // longer played, so its event must not appear a second time.
    Play(stepping);
    for (int k = 0; k < 8; ++k)
        Frame();
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Step 20", "Step 10"}));
}

// A clip connected to the playing graph is bound at the next pass.
TEST_F(AnimatorTest, AChangedGraphIsBoundAgain)
{
    Scripting::Ref<OrvanEngine::GameObject> otherRef = UiTestScene::NewObject("Other");
    otherRef->get_transform()->SetParent(rootRef->get_transform(), false);
    Transform* other = NativeOf(otherRef).QueryTransform();
    auto* mixer = NewPlayable<AnimationMixerPlayable>();
    playables.push_back(mixer);
    auto* slide = NewPlayable<AnimationClipPlayable>();
    playables.push_back(slide);
    slide->SetClip(&SlideClip());
    // The mixer is given its first input before it is played, so the first binding covers only the
    // curves of this clip.
    ASSERT_TRUE(Playable::Connect(slide, mixer, 0, -1));
    animator->Play(mixer, nullptr);
    Frame();
    Frame();
    EXPECT_GT(child->GetLocalPosition().x, 0.f);

    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, true);
    builder.AddPosition(Encoding::Constant, CRC32("Other"), {{0.f, Vector3f(0.f, 3.f, 0.f)}});
    AnimationClip& lift = *static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    builder.Build(lift);
    auto* lifted = NewPlayable<AnimationClipPlayable>();
    playables.push_back(lifted);
    lifted->SetClip(&lift);
    // The second clip is connected while the mixer is already playing. Its target "Other" was in
    // no binding so far, so without a new binding the expected height of 3 could not be written.
    ASSERT_TRUE(Playable::Connect(lifted, mixer, 0, -1));
    // Takes the first clip out of the blend, so that only the newly connected one counts.
    mixer->SetInputWeight(0, 0.f);
    Frame();
    Frame();
    EXPECT_NEAR(other->GetLocalPosition().y, 3.f, 1e-5f);
}

// A clip playable the Animator plays is given another clip, whose curves
// it had not bound: alone as the graph, or under a mixer. From the next
// frame on the new clip's curves drive the properties.
TEST_F(AnimatorTest, AClipSetOnAPlayingClipPlayableIsBound)
{
    Scripting::Ref<OrvanEngine::GameObject> otherRef = UiTestScene::NewObject("Other");
    otherRef->get_transform()->SetParent(rootRef->get_transform(), false);
    Transform* other = NativeOf(otherRef).QueryTransform();
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, true);
    builder.AddPosition(Encoding::Streamed, CRC32("Other"),
                        {{0.f, Vector3f(0.f, 0.f, 0.f)}, {1.f, Vector3f(0.f, 4.f, 0.f)}});
    AnimationClip& lift = *static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    builder.Build(lift);
    for (const bool underMixer : {false, true})
    {
        SCOPED_TRACE(underMixer ? "under a mixer" : "alone");
        // Both objects go back to the origin for each case, so what the first case left behind
        // cannot satisfy the second.
        child->SetLocalPosition(Vector3f(0.f, 0.f, 0.f));
        other->SetLocalPosition(Vector3f(0.f, 0.f, 0.f));
        auto* clip = NewPlayable<AnimationClipPlayable>();
        playables.push_back(clip);
        clip->SetClip(&SlideClip());
        // This local hides the fixture's member of the same name. Here it is the playable at the
        // top of the graph, either the clip itself or the mixer above it.
        Playable* root = clip;
        if (underMixer)
        {
            auto* mixer = NewPlayable<AnimationMixerPlayable>();
            playables.push_back(mixer);
            ASSERT_TRUE(Playable::Connect(clip, mixer, 0, -1));
            root = mixer;
        }
        animator->Play(root, nullptr);
        Frame();
        Frame();
        ASSERT_GT(child->GetLocalPosition().x, 0.f);

        // The clip is changed on the playable, with no new Play and no connection touched, so the
        // Animator has to notice it from the playable. With the time at 0.5 the next frame gives 4
        // * (0.5 + 1/32) = 2.125, and the one after it 2.25.
        clip->SetClip(&lift);
        clip->SetTime(0.5);
        Frame();
        EXPECT_NEAR(other->GetLocalPosition().y, 4.f * (0.5f + 1.f / 32.f), 1e-4f);
        Frame();
        EXPECT_NEAR(other->GetLocalPosition().y, 4.f * (0.5f + 2.f / 32.f), 1e-4f);
    }
}

TEST_F(AnimatorTest, AGraphBehindAScriptMixerEvaluatesItsFirstAnimationInput)
{
    // A plain playable that does no animation of its own stands at the top, with the clip below
    // it.
    auto* mixer = NewPlayable<Playable>(nullptr, nullptr, 3);
    playables.push_back(mixer);
    auto* clip = NewPlayable<AnimationClipPlayable>();
    playables.push_back(clip);
    clip->SetClip(&SlideClip());
    ASSERT_TRUE(Playable::Connect(clip, mixer, 0, -1));
    animator->Play(mixer, nullptr);
    // Checked before any frame: Play itself already goes past the script playable and settles on
    // the clip.
    EXPECT_EQ(animator->GetCurrentPlayable(), clip);
    Frame();
    Frame();
    EXPECT_NEAR(child->GetLocalPosition().x, 2.f / 32.f, 1e-5f);
}

// A script destroys the outside graph it handed over, by its root or by
// the clip the Animator evaluates, also while the Animator is disabled: the
// Animator lets the destroyed playable go and the child stays where the last
// evaluation left it.
TEST_F(AnimatorTest, AnOutsideGraphDestroyedByItsScriptIsLetGo)
{
    struct Case
    {
        const char* name;
        bool byRoot;
        bool disabled;
    };
    constexpr Case kCases[] = {
        {"its root", true, false},
        {"its clip", false, false},
        {"its root, Animator disabled", true, true},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // These two playables stay out of the fixture's list, because the script side destroys
        // them. Listing them would have TearDown free them a second time.
        auto* mixer = NewPlayable<Playable>(nullptr, nullptr, 3);
        auto* clip = NewPlayable<AnimationClipPlayable>();
        clip->SetClip(&SlideClip());
        ASSERT_TRUE(Playable::Connect(clip, mixer, 0, -1));
        child->SetLocalPosition(Vector3f(0.f, 0.f, 0.f));
        animator->Play(mixer, nullptr);
        Frame();
        Frame();
        const float reached = child->GetLocalPosition().x;
        EXPECT_GT(reached, 0.f);

        if (c.disabled)
            animator->SetEnabled(false);
        // The script side knows a playable by the address of its handle node together with a
        // version. The struct is filled from the native handle here, so Destroy takes the same way
        // as a call from a script.
        const PlayableHandle handle = (c.byRoot ? static_cast<Playable*>(mixer) : clip)->GetHandle();
        const OrvanEngine::Experimental::Director::Playable script{
            Scripting::NativeInt{reinterpret_cast<std::intptr_t>(handle.node)}, handle.version};
        ScopedLogCapture log;
        script.Destroy();
        Frame();
        // In the third case this turns the Animator on again after its graph has gone. The frame
        // that follows must run without touching the destroyed playable.
        animator->SetEnabled(true);
        Frame();
        EXPECT_FALSE(script.IsValid());
        EXPECT_EQ(animator->GetCurrentPlayable(), nullptr);
        // Compared exactly: after the destruction nothing may be written to the child, not even
        // the same place calculated again.
        EXPECT_EQ(child->GetLocalPosition().x, reached);
        EXPECT_TRUE(log.GetMessages().empty());
        // When only the clip was destroyed the mixer above it is still there, and it has to be
        // freed here since the fixture does not know of it.
        if (!c.byRoot)
            GetDirectorModule().DestroyPlayable(mixer);
        Frame();
    }
}

// 80 frames of 1/32 s over a clip moving the root 1 a second.
TEST_F(AnimatorTest, RootMotionMovesTheObjectOnlyWhenApplied)
{
    Play(WalkClip());
    animator->SetApplyRootMotion(true);
    for (int k = 0; k < 80; ++k)
        Frame();
    EXPECT_NEAR(RootPosition().z, 2.5f, 1e-3f);
    EXPECT_NEAR(RootPosition().x, 0.f, 1e-5f);
    EXPECT_NEAR(animator->GetVelocity().z, 1.f, 1e-3f);

    // A time step of 0 moves nothing and writes nothing.
    const Vector3f held = RootPosition();
    // A time record of the test's own that has advanced by 0. The item carries it in place of the
    // Animator's running one, so this evaluation has a step of zero length. The velocity must then
    // come out as 0, without a division by the step.
    PlayerRecord still;
    still.Init();
    still.AdvanceTime(0.0);
    dynamic_array<PrepareFrameItem> batch(kMemTempAlloc);
    PrepareFrameItem& item = batch.push_back();
    item.record = &still;
    item.player = animator;
    item.root = animator->GetCurrentPlayable();
    Animator::EvaluateAnimators(batch, true, true, true);
    EXPECT_EQ(RootPosition(), held);
    EXPECT_EQ(animator->GetVelocity(), Vector3f(0.f, 0.f, 0.f));

    animator->SetApplyRootMotion(false);
    for (int k = 0; k < 16; ++k)
        Frame();
    EXPECT_EQ(RootPosition(), held) << "not applied, the object stays";
    EXPECT_GT(animator->GetDeltaPosition().z, 0.f) << "the motion is still measured";
    // Without the move applied the object stays, and the avatar's place must not run ahead of it.
    // It is compared exactly with the held position after 16 frames of motion that was measured
    // but not used.
    EXPECT_EQ(animator->GetAvatarMemory()->m_AvatarX.t.z, held.z) << "each frame starts from the object again";
}

// The motion a graph yielded is gone once the graph yields none.
TEST_F(AnimatorTest, RootMotionReadsZeroOnceTheGraphHasNone)
{
    Play(WalkClip());
    for (int k = 0; k < 4; ++k)
        Frame();
    ASSERT_GT(animator->GetVelocity().z, 0.f);
    ASSERT_GT(animator->GetDeltaPosition().z, 0.f);

    // The clip played now has no root curves. The Animator still holds the delta and velocities of
    // the walk from the frame before, and those must be cleared and not kept.
    Play(SlideClip());
    for (int k = 0; k < 2; ++k)
        Frame();
    EXPECT_EQ(animator->GetDeltaPosition(), Vector3f(0.f, 0.f, 0.f));
    EXPECT_EQ(animator->GetVelocity(), Vector3f(0.f, 0.f, 0.f));
    EXPECT_EQ(animator->GetAngularVelocity(), Vector3f(0.f, 0.f, 0.f));
}

// Time at half speed, one Animator on unscaled time and one on scaled time
// in the same batch, in both orders: each steps by its own clock. The
// unscaled one's clip moves twice as far a frame, and both move at the
// clip's one unit a second, which each measures over its own step.
TEST_F(AnimatorTest, EachAnimatorOfABatchStepsByItsOwnClock)
{
    for (const bool fixtureUnscaled : {true, false})
    {
        SCOPED_TRACE(fixtureUnscaled ? "the first made on unscaled time" : "the second made on unscaled time");
        Scripting::Ref<OrvanEngine::GameObject> otherRef = UiTestScene::NewObject("Other");
        auto* other = static_cast<Animator*>(AddComponent(NativeOf(otherRef), Animator::kClassID));
        ASSERT_NE(other, nullptr);
        // The roles swap between the two rounds, so the unscaled Animator is once the one made
        // first and once the one made second. A clock taken from the batch's first Animator and
        // used for all would fail in both.
        Animator* unscaled = fixtureUnscaled ? animator : other;
        Animator* scaled = fixtureUnscaled ? other : animator;
        unscaled->SetUpdateMode(Animator::kUnscaledTime);
        scaled->SetUpdateMode(Animator::kNormal);
        AnimationClip& walk = WalkClip();
        for (Animator* a : {animator, other})
        {
            auto* playable = NewPlayable<AnimationClipPlayable>();
            playable->SetClip(&walk);
            playables.push_back(playable);
            a->Play(playable, nullptr);
        }
        // At half speed the unscaled Animator steps 1/32 s a frame and the scaled one 1/64 s.
        // Their moves are 1/32 and 1/64 of a unit. Each divided by its own step gives a velocity
        // of 1.
        GetTimeManager()->SetTimeScale(0.5f);
        for (int k = 0; k < 4; ++k)
            Frame();
        // The time scale belongs to the global time manager, so it is put back to 1 before the
        // next round and for the tests that follow.
        GetTimeManager()->SetTimeScale(1.f);
        EXPECT_NEAR(unscaled->GetDeltaPosition().z, 1.f / 32.f, 1e-5f);
        EXPECT_NEAR(scaled->GetDeltaPosition().z, 1.f / 64.f, 1e-5f);
        EXPECT_NEAR(unscaled->GetVelocity().z, 1.f, 1e-3f);
        EXPECT_NEAR(scaled->GetVelocity().z, 1.f, 1e-3f);
        DestroyObject(&NativeOf(otherRef));
        animator->SetUpdateMode(Animator::kNormal);
    }
}

TEST_F(AnimatorTest, AnOnAnimatorMoveScriptTakesOverTheMove)
{
    Play(WalkClip());
    animator->SetApplyRootMotion(true);
    // The component is what changes the outcome. Root motion is applied in this test as well, but
    // with an OnAnimatorMove on the object the Animator leaves the move to the script.
    rootRef->AddComponent<MoveProbe>();
    for (int k = 0; k < 4; ++k)
        Frame();
    EXPECT_EQ(Calls().size(), 4u);
    EXPECT_NEAR(RootPosition().x, 4.f, 1e-5f) << "the script's own moves";
    EXPECT_NEAR(RootPosition().z, 0.f, 1e-5f) << "no default move";
    const rotavex::xform& avatar = animator->GetAvatarMemory()->m_AvatarX;
    EXPECT_NEAR(avatar.t.x, 4.f, 1e-5f) << "the next frame starts where the script left the object";
}

// Frames that had nothing to move leave no trace: a move script added
// after them takes the next one.
TEST_F(AnimatorTest, AMoveScriptAddedAfterIdleFramesTakesTheNextMove)
{
    // The clip has no root curves and root motion is not applied, so the two frames have nothing
    // to move. The script must still get the message from the next frame on, although no motion is
    // there to take over.
    Play(SlideClip());
    Frame();
    Frame();
    ASSERT_TRUE(Calls().empty());
    rootRef->AddComponent<MoveProbe>();
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnAnimatorMove"}));
    EXPECT_NEAR(RootPosition().x, 1.f, 1e-5f);
}

// Among Animators with nothing to move, the one whose object takes the
// move message still receives it, each frame, and the others are still
// moved by nothing.
TEST_F(AnimatorTest, OneMovingAnimatorAmongIdleOnesIsMoved)
{
    AnimationClip& clip = SlideClip();
    std::vector<Scripting::Ref<OrvanEngine::GameObject>> tops;
    for (int i = 0; i < 12; ++i)
    {
        Scripting::Ref<OrvanEngine::GameObject> top = UiTestScene::NewObject("Root");
        Scripting::Ref<OrvanEngine::GameObject> own = UiTestScene::NewObject("Child");
        own->get_transform()->SetParent(top->get_transform(), false);
        PlayOn(top, clip);
        tops.push_back(top);
    }
    // One object in the middle of the batch takes the message, with idle Animators before and
    // after it. The roots are compared exactly, because those of the idle ones must not be written
    // at all.
    tops[5]->AddComponent<MoveProbe>();
    for (int k = 1; k <= 3; ++k)
    {
        Frame();
        EXPECT_EQ(Calls().size(), std::size_t(k)) << "frame " << k;
        for (std::size_t i = 0; i < tops.size(); ++i)
            EXPECT_EQ(tops[i]->get_transform()->get_position().x, i == 5 ? float(k) : 0.f)
                << "Animator " << i << " frame " << k;
    }
    for (const auto& top : tops)
        DestroyObject(&NativeOf(top));
}

// Within one frame of a batch: one Animator culled, one handed a new graph,
// one added; in a later frame, all bound again after their clip changed,
// with no graph moved. Those with a change are readied on the main thread in
// their turn, and the list closes up over the culled one: an idle Animator's
// step after it must not pass over the moving one that now takes its place.
TEST_F(AnimatorTest, AnimatorsWithAChangeAmongSteadyOnesEachKeepTheirOwnSteps)
{
    AnimationClip& clip = SlideClip();
    std::vector<Scripting::Ref<OrvanEngine::GameObject>> tops;
    std::vector<Transform*> children;
    // Makes a root with its own child and an Animator that starts the shared clip at the given
    // time. The three lists of calls keep tops and children at the same index, which is the rig's
    // number in the checks below.
    const auto addRig = [&](float start) {
        Scripting::Ref<OrvanEngine::GameObject> top = UiTestScene::NewObject("Root");
        Scripting::Ref<OrvanEngine::GameObject> own = UiTestScene::NewObject("Child");
        own->get_transform()->SetParent(top->get_transform(), false);
        PlayOn(top, clip, start);
        tops.push_back(top);
        children.push_back(NativeOf(own).QueryTransform());
    };
    for (int i = 0; i < 10; ++i)
        addRig(0.f);
    // Looks the component up by the rig's index when called. The list is captured by reference, so
    // rigs added later are found as well.
    const auto animatorOf = [&](std::size_t i) { return NativeOf(tops[i]).QueryComponent<Animator>(); };
    Frame();
    Frame();

    // Culled whole while its only renderer is out of sight.
    ASSERT_NE(AddComponent(*children[2]->GetGameObjectPtr(), MeshRenderer::kClassID), nullptr);
    // Two frames have run, so this rig's child stands at 2/32. With its only renderer never
    // reported visible, the Animator drops out of both passes and the child has to stay there.
    animatorOf(2)->SetCullingMode(Animator::kCullCompletely);
    ASSERT_FALSE(animatorOf(2)->IsVisible());
    auto* swapped = NewPlayable<AnimationClipPlayable>();
    playables.push_back(swapped);
    swapped->SetClip(&clip);
    swapped->SetTime(0.5);
    animatorOf(4)->Play(swapped, nullptr);
    addRig(0.25f);
    // The moving rig comes after the culled one in the list. When the list closes up, its place
    // shifts, and its move must still be sent to it and not be taken for an idle Animator's.
    tops[6]->AddComponent<MoveProbe>();
    const float frozen = children[2]->GetLocalPosition().x;
    for (int k = 1; k <= 4; ++k)
    {
        if (k == 4)
            clip.SetName("Renamed");
        // Cleared for each frame, so the check asks for exactly one move message a frame and not
        // just for the right sum.
        Calls().clear();
        Frame();
        EXPECT_EQ(Calls().size(), 1u) << "frame " << k;
        for (std::size_t i = 0; i < tops.size(); ++i)
        {
            EXPECT_EQ(tops[i]->get_transform()->get_position().x, i == 6 ? float(k) : 0.f)
                << "Animator " << i << " frame " << k;
            // Steady rigs had two frames before the loop, so they stand at (2 + k)/32: 6/32, or
            // 0.1875, at k = 4. Rig 4 counts from the 0.5 of its new graph and rig 10 from its
            // start at 0.25, both from frame 1 of the loop.
            float expected = (2 + k) / 32.f;
            if (i == 2)
                expected = frozen;
            else if (i == 4)
                expected = 0.5f + k / 32.f;
            else if (i == 10)
                expected = 0.25f + k / 32.f;
            EXPECT_NEAR(children[i]->GetLocalPosition().x, expected, 1e-5f) << "Animator " << i << " frame " << k;
        }
    }
    for (const auto& top : tops)
        DestroyObject(&NativeOf(top));
}

TEST_F(AnimatorTest, AnAnimatorDestroyedByAnotherOnAnimatorMoveLeavesThePass)
{
    Play(SlideClip());
    auto otherRef = UiTestScene::NewObject("Other");
    auto otherChildRef = UiTestScene::NewObject("Child");
    otherChildRef->get_transform()->SetParent(otherRef->get_transform(), false);
    auto* other = static_cast<Animator*>(AddComponent(NativeOf(otherRef), Animator::kClassID));
    ASSERT_NE(other, nullptr);
    auto* slide = NewPlayable<AnimationClipPlayable>();
    slide->SetClip(&SlideClip());
    // The clip playable was made by the test and not by the Animator, so it outlives the
    // Animator's destruction and is freed in TearDown.
    playables.push_back(slide);
    other->Play(slide, nullptr);
    // The number is kept because the pointer must not be used once the object is gone. Looking the
    // number up later tells whether the Animator still exists.
    const std::int32_t otherID = other->GetInstanceID();
    Frame();
    // The first Animator of the batch destroys the second before the
    // second's turn in the same pass.
    DestroyProbe::s_Target = otherRef;
    rootRef->AddComponent<DestroyProbe>();
    Frame();
    EXPECT_EQ(FindObjectInIDMap(otherID), nullptr);
    EXPECT_EQ(DestroyProbe::s_Target.Get(), nullptr) << "the script ran";
    const float slid = child->GetLocalPosition().x;
    // The batch lost an Animator in the middle of the pass. One more frame shows that the
    // remaining one is still updated and written.
    Frame();
    EXPECT_GT(child->GetLocalPosition().x, slid) << "the first Animator goes on";
}

class AnimatorPhysicsTest : public AnimatorTest
{
protected:
    AnimatorPhysicsTest() : AnimatorTest(true) {}
};

TEST_F(AnimatorPhysicsTest, ARigidbodyTakesTheBuiltinMove)
{
    Play(WalkClip());
    animator->SetApplyRootMotion(true);
    auto* body = static_cast<Rigidbody*>(AddComponent(*root, Rigidbody::kClassID));
    ASSERT_NE(body, nullptr);
    // A kinematic body without gravity is moved neither by forces nor by falling, so whatever its
    // position becomes is due to the animation.
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    for (int k = 0; k < 32; ++k)
        Frame();
    // 32 frames make one second and so one unit. The tolerance of 0.05 is wider than a single
    // frame's step of 0.031, which leaves room for the body to be one step behind the animation.
    EXPECT_NEAR(body->GetPosition().z, 1.f, 0.05f) << "the body moved by the animation";
    const rotavex::xform& avatar = animator->GetAvatarMemory()->m_AvatarX;
    EXPECT_NEAR(avatar.t.z, RootPosition().z, 1e-5f);
}

// Mode 1 keeps the update pass while invisible, mode 2 drops both passes;
// the renderer list follows destruction and new renderers.
TEST_F(AnimatorTest, CullingFollowsTheRenderersOfTheHierarchy)
{
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(NativeOf(childRef), MeshRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(animator->GetVisibilityRenderers().empty()) << "mode 0 listens to nothing";
    // The clip moves both the child and the root, so the test can tell the write pass, seen on the
    // child, from the root motion, seen on the root.
    Play(WalkClip(true));
    animator->SetApplyRootMotion(true);
    Frame();

    animator->SetCullingMode(Animator::kCullUpdateTransforms);
    // Changing the mode is enough to pick up a renderer that was already there, and one that has
    // never been reported visible counts as invisible.
    ASSERT_EQ(animator->GetVisibilityRenderers().size(), 1u);
    EXPECT_FALSE(animator->IsVisible());
    const float slid = child->GetLocalPosition().x;
    const Vector3f start = RootPosition();
    for (int k = 0; k < 8; ++k)
        Frame();
    // Eight frames of 1/32 s at one unit a second give 0.25.
    EXPECT_NEAR(RootPosition().z - start.z, 0.25f, 1e-3f) << "invisible, root motion still runs";
    EXPECT_EQ(child->GetLocalPosition().x, slid) << "but nothing is written";

    // The test switches the visibility itself, through the renderer's own notifications, so it
    // does not depend on anything being drawn.
    renderer->RendererBecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    Frame();
    EXPECT_NE(child->GetLocalPosition().x, slid) << "visible again, written";
    renderer->RendererBecameInvisible();
    EXPECT_FALSE(animator->IsVisible());

    animator->SetCullingMode(Animator::kCullCompletely);
    const Vector3f culled = RootPosition();
    for (int k = 0; k < 8; ++k)
        Frame();
    EXPECT_EQ(RootPosition(), culled) << "invisible in mode 2, nothing runs";

    renderer->RendererBecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    // The renderer is destroyed while it counts as visible. It has to leave both the list and the
    // visibility, or the Animator would go on running for a renderer that is gone.
    DestroyObject(renderer);
    EXPECT_FALSE(animator->IsVisible()) << "its only visible renderer is gone";
    EXPECT_TRUE(animator->GetVisibilityRenderers().empty());

    // Added to the root and not to the child: the Animator's own object belongs to the hierarchy
    // it watches, and no change of mode is needed to find the new renderer.
    auto* added = static_cast<MeshRenderer*>(AddComponent(*root, MeshRenderer::kClassID));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(animator->GetVisibilityRenderers().size(), 1u) << "a new renderer is listened to";
}

// Stored version 2 carries "m_AnimatePhysics" where version 3 has the
// update mode.
namespace
{
// Writes the fields of the older layout under their stored names, so that the real Animator can be
// loaded from it. The order of the transfers and the alignment after the small fields make up the
// stored layout and have to match between the type tree and the bytes, which both come from this
// one method.
struct OldAnimatorStore
{
    PPtr<GameObject> gameObject;
    std::uint8_t enabled = 1;
    PPtr<Object> avatar;
    PPtr<Object> controller;
    std::int32_t cullingMode = 2;
    // Stored along with the old flag and set to 2, a mode none of the cases expects. If the loader
    // took this field from a version 2 store, every case would fail.
    std::int32_t updateMode = 2;
    bool animatePhysics = false;
    bool writeAnimatePhysics = true;
    bool applyRootMotion = true;

    // The name the stored type goes by. It has to be that of the class reading it.
    static const char* GetTypeString() { return "Animator"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        transfer.Align();
        transfer.Transfer(cullingMode, "m_CullingMode");
        transfer.Transfer(updateMode, "m_UpdateMode");
        // Leaving the field out altogether gives the third case, a store that has neither the old
        // flag nor a usable update mode.
        if (writeAnimatePhysics)
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        transfer.Transfer(applyRootMotion, "m_ApplyRootMotion");
        transfer.Align();
    }
};
} // namespace

TEST_F(AnimatorTest, OlderStoresTakeTheUpdateModeFromAnimatePhysics)
{
    struct Case
    {
        bool write;
        bool animatePhysics;
        std::int32_t expected;
    };
    // A set flag becomes mode 1, a cleared one mode 0, and a missing one counts as cleared.
    for (const Case c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, false, 0}})
    {
        OldAnimatorStore old;
        old.writeAnimatePhysics = c.write;
        old.animatePhysics = c.animatePhysics;
        TypeTree tree(kMemTypeTree);
        BuildTree(old, tree);
        auto* loaded =
            static_cast<Animator*>(Produce(Animator::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        ASSERT_NE(loaded, nullptr);
        // The object starts in mode 2 as well, so an expected 0 or 1 cannot be a value that was
        // simply left in place.
        loaded->SetUpdateMode(2);
        // The tree describes the old layout, and the reader matches the fields by it, not by the
        // class's present layout.
        SafeReadBytes(tree, WriteToBytes(old), *loaded);
        EXPECT_EQ(loaded->GetUpdateMode(), c.expected) << c.write << c.animatePhysics;
        EXPECT_EQ(loaded->GetCullingMode(), 2);
        EXPECT_TRUE(loaded->GetApplyRootMotion());
        EXPECT_TRUE(loaded->GetHasTransformHierarchy()) << "missing from the store, kept";

        // The loaded Animator is then written in the current layout and read into a second one.
        // The migrated mode and these two settings must survive the round trip, this time with a
        // plain stream read that uses no type tree.
        loaded->SetLinearVelocityBlending(true);
        loaded->SetAllowConstantClipSamplingOptimization(false);
        auto* copy =
            static_cast<Animator*>(Produce(Animator::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        ReadFromBytes<StreamReadTransfer>(WriteToBytes(*loaded), *copy);
        EXPECT_EQ(copy->GetUpdateMode(), c.expected);
        EXPECT_TRUE(copy->GetLinearVelocityBlending());
        EXPECT_FALSE(copy->GetAllowConstantClipSamplingOptimization());
        DestroyObjectHighLevel(copy);
        DestroyObjectHighLevel(loaded);
    }
}

// The state behaviour names are checked for their signatures when a
// behaviour's class is first seen.
TEST_F(AnimatorTest, StateMessagesAcceptOnlyTheirSignatures)
{
    const auto classOf = [](const char* name) {
        return ScriptingClassFromName(FindScriptingImage("AnimatorTestScripts.dll"), "AnimatorScripts", name);
    };
    {
        ScopedLogCapture log;
        // The cache is built directly from the class, without any Animator or controller, so the
        // message in the log comes from the signature check alone.
        ScriptingMethodCache* cache = ScriptingMethodCache::Build(classOf("FloatLayerBehaviour"), nullptr);
        EXPECT_TRUE(cache->GetMethod(kScriptingMethodOnStateEnter).IsEmpty());
        ASSERT_EQ(log.GetMessages().size(), 1u);
        EXPECT_NE(log.GetMessages()[0].find("OnStateEnter"), std::string::npos) << log.GetMessages()[0];
        cache->Release();
    }
    {
        ScopedLogCapture log;
        ScriptingMethodCache* cache = ScriptingMethodCache::Build(classOf("IntLayerBehaviour"), nullptr);
        EXPECT_FALSE(cache->GetMethod(kScriptingMethodOnStateEnter).IsEmpty());
        EXPECT_FALSE(cache->GetMethod(kScriptingMethodOnStateMachineExit).IsEmpty());
        // The slot after the enter message is that of the exit message, which this class does not
        // declare.
        EXPECT_TRUE(cache->GetMethod(kScriptingMethodOnStateEnter + 1).IsEmpty()) << "exit is not implemented";
        EXPECT_TRUE(log.GetMessages().empty());
        cache->Release();
    }
    {
        // The base's empty overloads are not the behaviour's own.
        ScriptingMethodCache* cache = ScriptingMethodCache::Build(classOf("PlainBehaviour"), nullptr);
        // Walks the slots from the first state message to the last, which relies on their numbers
        // following one another without a gap.
        for (int slot = kScriptingMethodOnStateEnter; slot <= kScriptingMethodOnStateMachineExit; ++slot)
            EXPECT_TRUE(cache->GetMethod(slot).IsEmpty()) << slot;
        cache->Release();
    }
}
} // namespace AnimatorTests

namespace AnimatorTests
{
namespace
{
// A clip holding "Child" at x = value.
AnimationClip& HoldClip(float value)
{
    // One constant key makes the child's x independent of the time, so in the controller tests the
    // child shows the blend weight directly: between holds at 0 and 1, x is the share of state B.
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, true);
    builder.AddPosition(Encoding::Constant, CRC32("Child"), {{0.f, Vector3f(value, 0.f, 0.f)}});
    AnimationClip& clip = *static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    builder.Build(clip);
    return clip;
}
} // namespace

// States A (child at 0) and B (at 1); trigger "Go" crosses from A to B over
// a fixed quarter second; one state probe on both states.
class AnimatorControllerTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        // Reset here too, in case a test that set the flag ended early.
        StateProbe::s_DestroyOnEnter = false;
    }

    enum class Behaviours
    {
        OnBothStates,
        None,
    };
    // The behaviour goes on both states, unless asked for none.
    template <class Probe>
    void Use(AnimationClip& a, AnimationClip& b, Behaviours behaviours = Behaviours::OnBothStates)
    {
        ControllerBuilder builder;
        builder.machines.push_back({});
        for (const char* name : {"A", "B"})
        {
            ControllerBuilder::State state;
            state.nameID = CRC32(name);
            state.loop = true;
            // The clip's index is the number of states so far, so A uses clip 0 and B clip 1. This
            // has to match the order in which the clips are added to the controller below.
            state.trees = {{ControllerBuilder::Node{.clipID = std::uint32_t(builder.machines[0].states.size())}}};
            builder.machines[0].states.push_back(state);
        }
        builder.layers.push_back({});
        builder.parameters.push_back({CRC32("Go"), 9, 0.f});
        ControllerBuilder::Transition go;
        go.destination = 1;
        go.conditions = {ControllerBuilder::Condition{1, CRC32("Go"), 0.f}};
        go.duration = 0.25f;
        go.fixedDuration = true;
        // Only A has a transition out, so once B is reached the machine stays there.
        builder.machines[0].states[0].transitions.push_back(go);

        controller = static_cast<AnimatorController*>(
            Produce(AnimatorController::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
        // The constant is built in the controller's own allocator, since the controller takes it
        // over.
        controller->SetControllerConstant(builder.Build(controller->GetAllocator()));
        controller->GetAnimationClips().push_back(PPtr<AnimationClip>(a.GetInstanceID()));
        controller->GetAnimationClips().push_back(PPtr<AnimationClip>(b.GetInstanceID()));
        // Returns before any probe is created. The controller then has neither behaviours nor
        // ranges, which some of the Animator's steps treat as nothing to do.
        if (behaviours == Behaviours::None)
        {
            controller->FinishLoad(AwakeFromLoadMode::Default);
            animator->SetRuntimeAnimatorController(controller);
            animator->BuildBindings();
            return;
        }
        // The member keeps a reference to the script object for as long as the test runs; the
        // controller itself names the behaviour only by its instance ID.
        probeRef = OrvanEngine::ScriptableObject::CreateInstance<Probe>();
        auto* probe = static_cast<MonoBehaviour*>(GetCachedPtrFromScriptingObject(probeRef.Get()));
        controller->GetStateMachineBehaviours().push_back(PPtr<MonoBehaviour>(probe->GetInstanceID()));
        StateMachineBehaviourVectorDescription& description = controller->GetStateMachineBehaviourVectorDescription();
        // The list of behaviours has a single entry, index 0. Both states get the range that
        // starts at 0 and holds one entry, so the same probe instance hears from A and from B.
        description.m_StateMachineBehaviourIndices.push_back(0);
        description.m_StateMachineBehaviourRanges.push_back({StateKey{CRC32("A"), 0}, StateRange{0, 1}});
        description.m_StateMachineBehaviourRanges.push_back({StateKey{CRC32("B"), 0}, StateRange{0, 1}});
        // The keys start with a hash, whose order has nothing to do with the order of the names,
        // so the pairs are sorted by key after they were added.
        std::sort(description.m_StateMachineBehaviourRanges.begin(), description.m_StateMachineBehaviourRanges.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        // Called once the constant, the clips and the behaviours are all in place, and before the
        // Animator gets the controller.
        controller->FinishLoad(AwakeFromLoadMode::Default);

        animator->SetRuntimeAnimatorController(controller);
        // Binding now creates the controller playable at once, so a test can use Owned before it
        // has run a frame.
        animator->BuildBindings();
    }
    void UseHolds() { Use<StateProbe>(HoldClip(0.f), HoldClip(1.f)); }

    // Dereferences the playable the Animator made for its controller. It may only be called while
    // a controller is set and bound: playing another graph frees that playable and leaves none.
    AnimatorControllerPlayable& Owned() { return *static_cast<AnimatorControllerPlayable*>(animator->GetOwnedPlayable()); }

    AnimatorController* controller = nullptr;
    Scripting::Ref<OrvanEngine::StateMachineBehaviour> probeRef;
};

// With nothing to listen, move or read back, the main thread passes over
// the Animator's root motion step; the first evaluation is still done with.
TEST_F(AnimatorControllerTest, WithoutBehavioursTheFirstEvaluationIsStillMarkedDone)
{
    Use<StateProbe>(HoldClip(0.f), HoldClip(1.f), Behaviours::None);
    Frame();
    Frame();
    rotavex::ControllerMemory* memory = Owned().GetMemory().memory;
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_FirstEval, 2u);
    // As the state machine's first step leaves it once the Animator's
    // transform is known and still.
    memory->m_FirstEval = 1;
    // The test has put the mark back to its state of a first evaluation. This frame has nothing to
    // report or to move, yet it has to bring the mark to 2 again.
    Frame();
    EXPECT_EQ(memory->m_FirstEval, 2u);
}

TEST_F(AnimatorControllerTest, ATriggerCrossesToTheNextStateFrameByFrame)
{
    UseHolds();
    ASSERT_NE(animator->GetOwnedPlayable(), nullptr);
    EXPECT_EQ(animator->GetCurrentPlayable(), animator->GetOwnedPlayable());
    EXPECT_TRUE(Calls().empty()) << "nothing before the first evaluation";
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter A 0"}));
    Frame();
    EXPECT_NEAR(child->GetLocalPosition().x, 0.f, 1e-5f);
    Calls().clear();

    // Setting the trigger changes nothing yet; the transition is taken in the next frame. A
    // quarter second is 8 frames, so the child passes through k/8 and reaches B's value at k = 8.
    EXPECT_EQ(Owned().SetTrigger(CRC32("Go")), 1);
    // Frame 0 takes the transition; frame k is k/32 s into it.
    for (int k = 0; k <= 8; ++k)
    {
        Frame();
        EXPECT_NEAR(child->GetLocalPosition().x, k / 8.f, 1e-4f) << "frame " << k;
        if (k == 0)
        {
            EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter B 0"})) << "entered in the taken frame";
        }
        // One frame before the end A has still not been left. Its exit message comes with frame 8,
        // when the transition is complete.
        if (k == 7)
        {
            EXPECT_EQ(Calls().size(), 1u);
        }
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter B 0", "Exit A 0"})) << "left with the left state's info";
    Frame();
    EXPECT_NEAR(child->GetLocalPosition().x, 1.f, 1e-5f);
    AnimatorStateInfo current;
    ASSERT_TRUE(Owned().GetAnimatorStateInfo(0, kCurrentState, current));
    EXPECT_EQ(current.nameID, CRC32("B"));
}

// Layer 0's result of a frame is what an interruption starts from and what
// a state keeping its values holds, however long no transition ran before.
TEST_F(AnimatorControllerTest, InterruptionsAndStatesKeepingValuesStartFromTheFrameBefore)
{
    const std::uint32_t kToB = CRC32("ToB");
    const std::uint32_t kToC = CRC32("ToC");
    enum class Interrupt
    {
        ByTrigger,
        ByGotoState,
        None
    };
    struct Case
    {
        const char* what;
        Interrupt interrupt;
        // B keeps the values it does not write, and its clip writes none;
        // A's transition to it is immediate.
        bool bKeepsValues;
    };
    const Case cases[] = {
        {"a trigger interrupts", Interrupt::ByTrigger, false},
        {"a goto interrupts", Interrupt::ByGotoState, false},
        {"B keeps A's values", Interrupt::None, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ControllerBuilder builder;
        builder.machines.push_back({});
        for (const char* name : {"A", "B", "C"})
        {
            ControllerBuilder::State state;
            state.nameID = CRC32(name);
            state.loop = true;
            state.trees = {{ControllerBuilder::Node{.clipID = std::uint32_t(builder.machines[0].states.size())}}};
            builder.machines[0].states.push_back(state);
        }
        // In the third case B does not write defaults, so a property its clip does not touch has
        // to keep the value it had.
        builder.machines[0].states[1].writeDefaults = !c.bKeepsValues;
        builder.layers.push_back({});
        for (std::uint32_t trigger : {kToB, kToC})
            builder.parameters.push_back({trigger, 9, 0.f});
        for (std::uint32_t destination : {1u, 2u})
        {
            ControllerBuilder::Transition go;
            go.destination = destination;
            go.conditions = {ControllerBuilder::Condition{1, destination == 1 ? kToB : kToC, 0.f}};
            // A length of 0 makes the third case change state at once. The other two need the
            // quarter second, to be interrupted in the middle of it.
            go.duration = c.bKeepsValues ? 0.f : 0.25f;
            go.fixedDuration = true;
            // Lets transitions of the state being left interrupt a running one. C's transition
            // comes after B's in that list, so the interruption must not be tied to the order
            // either.
            go.interruptionSource = std::int32_t(rotavex::InterruptionSource::Source);
            go.orderedInterruption = false;
            builder.machines[0].states[0].transitions.push_back(go);
        }
        controller = static_cast<AnimatorController*>(
            Produce(AnimatorController::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
        controller->SetControllerConstant(builder.Build(controller->GetAllocator()));
        AnimationClip* clips[] = {&HoldClip(c.bKeepsValues ? 3.f : 0.f), &HoldClip(1.f), &HoldClip(2.f)};
        if (c.bKeepsValues)
        {
            ClipBuilder elsewhere;
            elsewhere.SetTiming(0.f, 1.f, true);
            elsewhere.AddPosition(Encoding::Constant, CRC32("Elsewhere"), {{0.f, Vector3f(7.f, 0.f, 0.f)}});
            // B's clip is replaced by one that animates only "Elsewhere", an object that does not
            // exist here. B therefore has no value of its own for the child.
            clips[1] = static_cast<AnimationClip*>(
                Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
            elsewhere.Build(*clips[1]);
        }
        for (AnimationClip* clip : clips)
            controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
        controller->FinishLoad(AwakeFromLoadMode::Default);
        // The bound default, which no clip here gives.
        child->SetLocalPosition(Vector3f(-5.f, 0.f, 0.f));
        animator->SetRuntimeAnimatorController(controller);
        animator->BuildBindings();

        // Long in A, out of any transition.
        for (int k = 0; k < 8; ++k)
            Frame();
        // Eight frames have passed in A without a transition. The result of the frame before must
        // be at hand all the same when the trigger is set.
        EXPECT_EQ(Owned().SetTrigger(kToB), 1);
        if (c.bKeepsValues)
        {
            for (int k = 0; k < 3; ++k)
            {
                Frame();
                // A held the child at 3 and the bound default is -5. Staying at 3 means that the
                // last value was kept; -5 would mean that the default was written.
                EXPECT_NEAR(child->GetLocalPosition().x, 3.f, 1e-5f) << "frame " << k << " in B";
            }
            continue;
        }
        for (int k = 0; k <= 2; ++k)
            Frame();
        const float before = child->GetLocalPosition().x;
        // The three frames are 0, 1 and 2 of the transition, so the child is 2/8 of the way from 0
        // to 1, at 0.25.
        EXPECT_NEAR(before, 2.f / 8.f, 1e-4f);
        if (c.interrupt == Interrupt::ByTrigger)
            EXPECT_EQ(Owned().SetTrigger(kToC), 1);
        else
            EXPECT_TRUE(Owned().GotoState(0, CRC32("C"), 0.f, 0.25f, 0.f));
        // A taken transition starts at its frame 0; a goto's first frame is
        // already one step into it. Both blend from the frame before.
        float steps = c.interrupt == Interrupt::ByTrigger ? 0.f : 1.f;
        for (int k = 0; k < 2; ++k, ++steps)
        {
            Frame();
            ASSERT_TRUE(Owned().GetStateMachineMemory(0)->m_InInterruptedTransition);
            // From 0.25 towards C's 2 the distance is 1.75, crossed in 8 steps. By trigger the
            // child reads 0.25 and then about 0.469; by goto it reads about 0.469 and then 0.6875.
            // Starting over from A's 0 would give lower values.
            EXPECT_NEAR(child->GetLocalPosition().x, before + (2.f - before) * steps / 8.f, 1e-4f) << "frame " << k;
        }
    }
}

// A layer's skeleton mask keeps out what it leaves out; a layer without
// one (or one naming the animated transform) lets it through.
TEST_F(AnimatorControllerTest, ALayersSkeletonMaskPassesOnlyTheTransformsItNames)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint32_t, float>> skeletonMask;
        float expectedX;
    };
    // A value kept out takes the child's own position, 0.25, from the bind.
    const Case cases[] = {{"no mask", {}, 1.f}, {"the child named", {{CRC32("Child"), 1.f}}, 1.f},
                          {"another transform named", {{CRC32("Elsewhere"), 1.f}}, 0.25f}};
    for (const Case& c : cases)
    {
        ControllerBuilder builder;
        builder.machines.push_back({});
        ControllerBuilder::State state;
        state.nameID = CRC32("A");
        state.loop = true;
        state.trees = {{ControllerBuilder::Node{.clipID = 0}}};
        builder.machines[0].states.push_back(state);
        builder.layers.push_back({});
        builder.layers[0].skeletonMask = c.skeletonMask;
        auto* masked = static_cast<AnimatorController*>(
            Produce(AnimatorController::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
        masked->SetControllerConstant(builder.Build(masked->GetAllocator()));
        masked->GetAnimationClips().push_back(PPtr<AnimationClip>(HoldClip(1.f).GetInstanceID()));
        masked->FinishLoad(AwakeFromLoadMode::Default);
        // Set before the binding, which takes the child's present position as its default. That
        // value, 0.25, is what the third case falls back to when its mask shuts the clip out.
        child->SetLocalPosition(Vector3f(0.25f, 0.f, 0.f));
        animator->SetRuntimeAnimatorController(masked);
        animator->BuildBindings();
        Frame();
        Frame();
        EXPECT_NEAR(child->GetLocalPosition().x, c.expectedX, 1e-5f) << c.what;
    }
}

// The same for a controller's graph: events given to the playing state's
// clip fire, and so do those of a controller put in the first one's place.
TEST_F(AnimatorControllerTest, EventsGivenToAPlayingControllerOrItsSuccessorFire)
{
    rootRef->AddComponent<EventProbe>();
    AnimationClip& a = HoldClip(0.f);
    Use<StateProbe>(a, HoldClip(1.f));
    for (int k = 0; k < 3; ++k)
        Frame();
    EXPECT_TRUE(Steps().empty());

    // The state's clip gets its event while the controller is already playing, after three frames
    // and well ahead of 0.2 s. The steps are filtered from the log because the state probe writes
    // its own entries there.
    AddStep(a, 0.2f);
    for (int k = 0; k < 8; ++k)
        Frame();
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Step 20"}));

    AnimationClip& stepping = HoldClip(0.f);
    AddStep(stepping, 0.1f);
    // A second controller with clips of its own replaces the first. Its state starts from the
    // beginning and crosses 0.1 within the eight frames, and the first clip's event must not come
    // again.
    Use<StateProbe>(stepping, HoldClip(1.f));
    for (int k = 0; k < 8; ++k)
        Frame();
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Step 20", "Step 10"}));
}

TEST_F(AnimatorControllerTest, ABehaviourCannotDestroyTheAnimatorAtOnce)
{
    UseHolds();
    StateProbe::s_DestroyOnEnter = true;
    ScopedLogCapture log;
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter A 0"}));
    // The object is still registered under its number and is the same one. The refusal is reported
    // in the log and does not stop the frame.
    EXPECT_EQ(FindObjectInIDMap(root->GetInstanceID()), root) << "refused";
    EXPECT_FALSE(log.GetMessages().empty());
    StateProbe::s_DestroyOnEnter = false;
}

// The controller playable is the Animator's to free: a behaviour that
// destroys the one it is handed, directly or under a mixer of its own, is
// refused or only lets go of it, and the Animator plays on.
TEST_F(AnimatorControllerTest, ABehaviourCannotDestroyTheAnimatorsControllerPlayable)
{
    using Mode = PlayableDestroyProbe::Mode;
    for (const Mode mode : {Mode::Handle, Mode::Mixer})
    {
        SCOPED_TRACE(mode == Mode::Mixer ? "through a mixer" : "through its handle");
        Calls().clear();
        PlayableDestroyProbe::s_Mode = mode;
        Use<PlayableDestroyProbe>(HoldClip(0.f), HoldClip(1.f));
        AnimationPlayable* owned = animator->GetOwnedPlayable();
        ASSERT_NE(owned, nullptr);
        ScopedLogCapture log;
        Frame();
        EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter A"}));
        if (mode == Mode::Mixer)
        {
            EXPECT_TRUE(log.GetMessages().empty());
        }
        else
        {
            // Asking through the handle is refused with exactly one message. The mixer, checked
            // above, is destroyed without any message and merely gives its input up.
            EXPECT_EQ(log.GetMessages().size(), 1u);
            for (const std::string& message : log.GetMessages())
                EXPECT_NE(message.find("Cannot destroy playables where canDestroy is false."), std::string::npos)
                    << message;
        }
        // In both cases the controller playable must not be left with an output that points to the
        // mixer.
        EXPECT_EQ(Owned().GetOutput(0), nullptr) << "let go by the mixer";

        // Later frames still run the same playable to the next state.
        Owned().SetTrigger(CRC32("Go"));
        // The transition takes frames 0 to 8, so ten frames are enough to arrive in B. Entering B
        // runs the probe again, so the Animator has to withstand a second attempt before the
        // checks below.
        for (int k = 0; k < 10; ++k)
            Frame();
        EXPECT_EQ(animator->GetOwnedPlayable(), owned);
        EXPECT_EQ(animator->GetCurrentPlayable(), owned);
        EXPECT_NEAR(child->GetLocalPosition().x, 1.f, 1e-5f);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter A", "Enter B"}));
    }
}

// A script's mixer that holds the controller playable when the Animator
// frees it (here for another graph) is left with an empty input, which the
// mixer's own destruction then skips.
TEST_F(AnimatorControllerTest, AMixerHoldingTheControllerPlayableLetsGoWhenTheAnimatorFreesIt)
{
    PlayableDestroyProbe::s_Mode = PlayableDestroyProbe::Mode::KeepMixer;
    Use<PlayableDestroyProbe>(HoldClip(0.f), HoldClip(1.f));
    Frame();
    ASSERT_EQ(Calls(), (std::vector<std::string>{"Enter A"}));
    // Copied out before the static is emptied, so the test holds the only handle to the mixer that
    // it uses from here on.
    const OrvanEngine::Experimental::Director::Playable mixer = PlayableDestroyProbe::s_Kept.handle;
    PlayableDestroyProbe::s_Kept = {};
    // The handle's value is the address of its node, and the node points to the native mixer,
    // whose inputs can then be looked at directly.
    Playable* node = reinterpret_cast<HandleNode*>(mixer.m_Handle.m_Value)->target;
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetInput(0), animator->GetOwnedPlayable());

    // Playing another graph makes the Animator free the controller playable that the mixer still
    // has as its input.
    Play(SlideClip());
    EXPECT_EQ(animator->GetOwnedPlayable(), nullptr);
    EXPECT_EQ(node->GetInputCount(), 1);
    // The input's place stays and only its content is cleared, so the count is still 1. Destroying
    // the mixer afterwards must cope with the null input and not follow a pointer to the freed
    // playable.
    EXPECT_EQ(node->GetInput(0), nullptr);
    mixer.Destroy();
    Frame();
    EXPECT_FALSE(mixer.IsValid());
}

TEST_F(AnimatorControllerTest, AnOnStateMoveBehaviourTakesOverTheMove)
{
    // Both states walk, so there is motion to apply in every frame. Root motion is turned on too,
    // so the object stays at the origin only because the behaviour has taken the move over.
    Use<MoveStateProbe>(WalkClip(), WalkClip());
    animator->SetApplyRootMotion(true);
    for (int k = 0; k < 8; ++k)
        Frame();
    EXPECT_EQ(Calls().size(), 8u);
    EXPECT_EQ(RootPosition(), Vector3f(0.f, 0.f, 0.f)) << "no default move";
    EXPECT_GT(animator->GetDeltaPosition().z, 0.f);
}

// Culled completely, the controller pauses; turning visible evaluates at
// once, one frame's time later.
TEST_F(AnimatorControllerTest, TurningVisibleCatchesUpAtOnce)
{
    UseHolds();
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(NativeOf(childRef), MeshRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    animator->SetCullingMode(Animator::kCullCompletely);
    ASSERT_FALSE(animator->IsVisible());
    // The Animator starts out invisible, so it is first made visible to get the controller into
    // state A, and is culled only after that.
    renderer->RendererBecameVisible();
    Frame();
    Frame();
    renderer->RendererBecameInvisible();
    EXPECT_EQ(Owned().GetPlayState(), 0) << "paused while culled";
    Calls().clear();
    // The trigger is set while the controller is paused and has to wait there. None of the culled
    // frames may use it up.
    Owned().SetTrigger(CRC32("Go"));
    const double before = animator->GetRecord()->GetTime();
    for (int k = 0; k < 4; ++k)
        Frame();
    EXPECT_TRUE(Calls().empty());
    EXPECT_NEAR(child->GetLocalPosition().x, 0.f, 1e-5f);

    const double culledTime = animator->GetRecord()->GetTime();
    // The record's clock goes on while the Animator is culled, though nothing is evaluated.
    EXPECT_GT(culledTime, before);
    // The notification evaluates by itself, with no call to Frame. It takes the waiting trigger
    // and stands at frame 0 of the transition, so the ordinary frame below shows frame 1, x = 1/8.
    renderer->RendererBecameVisible();
    EXPECT_NEAR(animator->GetRecord()->GetTime() - culledTime, 1.0 / 32.0, 1e-6) << "one more frame's time";
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter B 0"})) << "evaluated at once";
    EXPECT_EQ(Owned().GetPlayState(), 1);
    Frame();
    EXPECT_NEAR(child->GetLocalPosition().x, 1.f / 8.f, 1e-4f);
}
// A humanoid Animator whose controller's layers 0 and 2 have the IK pass:
// OnAnimatorIK for layer 0, then 2, each followed by a solve (the foot goal
// set in the callback is reached before the next) and a write.
namespace
{
// Built on first use and kept until the program ends, so the skeleton and poses that an avatar
// constant is made from stay available.
rotavex::test::HumanoidBuilder& Humanoid()
{
    static auto* s_Builder = new rotavex::test::HumanoidBuilder();
    return *s_Builder;
}
// The avatar lookup is a plain function pointer, so the lambda passed to it cannot capture
// anything. The constant therefore has to be reached through a static.
rotavex::AvatarConstant* s_Humanoid = nullptr;
constexpr int kHumanoidAvatarID = 424242;

// The left foot's joint frame (its global rotation after its post
// rotation), the rotation a foot goal asks for.
rotavex::math::float4 LeftFootFrame(const rotavex::SkeletonPose& local)
{
    rotavex::test::HumanoidBuilder::Pose global;
    const rotavex::Skeleton* skeleton = Humanoid().skeleton();
    rotavex::SkeletonPoseComputeGlobal(skeleton, &local, global.get());
    const std::int32_t node = rotavex::test::HumanoidBuilder::Node(5);
    return rotavex::math::QuatNormalize(rotavex::math::QuatMul(global.x[node].q, skeleton->m_AxesArray[node].postQ));
}

// A quaternion and its negative are the same rotation, so the sign of the dot product is dropped.
// The limit of 0.9999 allows a difference of about 1.6 degrees. The goals' turns of 0.5 rad, whose
// dot product with the identity is about 0.969, are clearly told apart from it.
bool SameRotation(const rotavex::math::float4& a, const rotavex::math::float4& b)
{
    return std::fabs(rotavex::math::Dot(a, b)) > 0.9999f;
}
} // namespace

TEST_F(AnimatorTest, AHumanoidGetsOnAnimatorIKForEachIKLayerEachFollowedByASolveAndAWrite)
{
    // Used both to create the avatar constant and to destroy it at the end, so it has to live
    // through the whole test.
    rotavex::memory::RotavexAllocator alloc(kMemAnimation);
    s_Humanoid = rotavex::CreateAvatarConstant(Humanoid().skeleton(), Humanoid().defaultPose(), nullptr,
                                              Humanoid().human(), nullptr, -1, rotavex::xform(), alloc);
    SetAvatarConstantLookup([](int id) -> const rotavex::AvatarConstant* {
        return id == kHumanoidAvatarID ? s_Humanoid : nullptr;
    });

    ControllerBuilder builder;
    // Each of the three layers gets a state machine of its own, because a layer refers to its
    // machine by index.
    for (std::uint32_t layer = 0; layer < 3; ++layer)
    {
        builder.machines.push_back({});
        ControllerBuilder::State state;
        state.nameID = CRC32(("S" + std::to_string(layer)).c_str());
        state.loop = true;
        state.trees = {{ControllerBuilder::Node{.clipID = 0}}};
        builder.machines[layer].states.push_back(state);
        ControllerBuilder::Layer entry;
        entry.stateMachine = layer;
        builder.layers.push_back(entry);
    }
    auto& controller = *static_cast<AnimatorController*>(
        Produce(AnimatorController::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    rotavex::ControllerConstant* constant = builder.Build(controller.GetAllocator());
    // Changed on the finished constant, before the controller takes it. The middle layer is the
    // one without the IK pass, so a correct run has to skip a layer and then go on.
    constant->m_LayerArray[1]->m_IKPass = false;
    controller.SetControllerConstant(constant);
    controller.GetAnimationClips().push_back(PPtr<AnimationClip>(SlideClip().GetInstanceID()));
    controller.FinishLoad(AwakeFromLoadMode::Default);

    rootRef->AddComponent<IKProbe>();
    animator->SetAvatarInstanceID(kHumanoidAvatarID);
    animator->SetRuntimeAnimatorController(&controller);
    animator->BuildBindings();
    ASSERT_TRUE(animator->HasHumanAvatar());
    // The first frame runs without a hook, so no goal is set and the foot's frame can be recorded
    // as it is without IK.
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IK 0", "IK 2"}));
    const rotavex::math::float4 rest = LeftFootFrame(*animator->GetAvatarWorkspace()->localPose);

    // Each callback turns the left foot another way.
    const float half = 0.5f * 0.5f;
    // Indexed by layer. Goals 0 and 2 turn by 0.5 rad about x and about z; entry 1 only fills the
    // place of the layer that gets no callback.
    const rotavex::math::float4 goals[3] = {{std::sin(half), 0.f, 0.f, std::cos(half)},
                                            {0.f, 0.f, 0.f, 1.f},
                                            {0.f, 0.f, std::sin(half), std::cos(half)}};
    // If the foot already stood as the first goal asks, finding it solved would prove nothing.
    ASSERT_FALSE(SameRotation(rest, goals[0]));
    std::vector<std::string> seen;
    IKProbe::s_OnIK = [&](std::int32_t layer) {
        const rotavex::AvatarOutput& output = *animator->GetAvatarOutput();
        // The callback for layer 2 is the moment to look at what followed layer 0's: the foot must
        // have reached goal 0 in the local pose, and no write may still be pending.
        if (layer == 2)
        {
            const rotavex::math::float4 solved = LeftFootFrame(*animator->GetAvatarWorkspace()->localPose);
            seen.push_back(SameRotation(solved, goals[0]) ? "solved 0" : "not solved 0");
            seen.push_back(animator->GetAvatarWorkspace()->writePending == 0 ? "written" : "not written");
        }
        // Changes the goal in the Animator's own output, where the solve after this callback reads
        // it. A rotation weight of 1 makes the foot take the goal fully and not a blend.
        rotavex::HumanGoal& foot = output.humanPose->m_GoalArray[0];
        foot.m_X.q = goals[layer];
        foot.m_WeightR = 1.f;
    };
    Calls().clear();
    Frame();
    // The hook refers to locals of this test, and destroying it here keeps it from being called
    // after they are gone.
    IKProbe::s_OnIK = nullptr;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IK 0", "IK 2"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"solved 0", "written"}));
    EXPECT_TRUE(SameRotation(LeftFootFrame(*animator->GetAvatarWorkspace()->localPose), goals[2]));

    // The Animator uses the avatar constant, so the object goes first, then the lookup, then the
    // constant itself. The null pointer tells TearDown that the root is already gone.
    DestroyObject(root);
    root = nullptr;
    SetAvatarConstantLookup(nullptr);
    rotavex::DestroyAvatarConstant(s_Humanoid, alloc);
    s_Humanoid = nullptr;
}
// A generic avatar whose root-motion node is "Child": the clip moves the
// node and carries the same motion as root curves; with the motion on the
// root, the node's own values lose it.
namespace
{
// A skeleton of two nodes whose tables point at the arrays in this same object, so it must not be
// copied or moved while it is in use. The constant built from it is freed by the destructor.
struct ChildMotionAvatar
{
    ChildMotionAvatar()
    {
        skeleton.m_Count = 2;
        skeleton.m_Node.Set(nodes);
        skeleton.m_ID.Set(ids);
        pose.m_Count = 2;
        pose.m_X.Set(x);
        // The skeleton is passed a second time together with node 1, which makes "Child" the
        // root-motion node. There is no human part.
        constant = rotavex::CreateAvatarConstant(&skeleton, &pose, nullptr, nullptr, &skeleton, 1, rotavex::xform(),
                                                 alloc);
    }
    ~ChildMotionAvatar() { rotavex::DestroyAvatarConstant(constant, alloc); }

    rotavex::memory::RotavexAllocator alloc{kMemAnimation};
    rotavex::SkeletonNode nodes[2] = {{-1, -1}, {0, -1}};
    // The second ID is the same hash the clip uses as its path, which is how the curve finds node
    // 1.
    std::uint32_t ids[2] = {0, CRC32("Child")};
    rotavex::xform x[2];
    rotavex::Skeleton skeleton;
    rotavex::SkeletonPose pose;
    rotavex::AvatarConstant* constant = nullptr;
};
// Points at an avatar on the test's stack, so it has to be set back to null, and the Animator
// destroyed, before the test returns.
ChildMotionAvatar* s_ChildMotion = nullptr;
constexpr int kChildMotionAvatarID = 434343;
} // namespace

TEST_F(AnimatorTest, AGenericClipsRootMotionNodeLosesTheMotionTheRootTakes)
{
    ChildMotionAvatar avatar;
    s_ChildMotion = &avatar;
    SetAvatarConstantLookup([](int id) -> const rotavex::AvatarConstant* {
        return id == kChildMotionAvatarID ? s_ChildMotion->constant : nullptr;
    });
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, true);
    builder.AddPosition(Encoding::Streamed, CRC32("Child"),
                        {{0.f, Vector3f(0.f, 0.f, 0.f)}, {1.f, Vector3f(0.f, 0.f, 1.f)}});
    // One row for each slot, with the value at 0 s and at 1 s. Row 2, z, goes from 0 to 1 just as
    // the child's own curve does, and the last four rows are the identity rotation.
    const float rootKeys[7][2] = {{0.f, 0.f}, {0.f, 0.f}, {0.f, 1.f}, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {1.f, 1.f}};
    // The curves go to slots 7 to 13, a second set of seven, and not to the slots 0 to 6 that
    // WalkClip fills.
    for (std::uint32_t k = 0; k < 7; ++k)
        builder.AddRootSlot(Encoding::Streamed, 7 + k, {{0.f, rootKeys[k][0]}, {1.f, rootKeys[k][1]}});
    AnimationClip& clip = *static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    builder.Build(clip);

    animator->SetAvatarInstanceID(kChildMotionAvatarID);
    animator->SetApplyRootMotion(true);
    Play(clip);
    for (int k = 0; k < 16; ++k)
        Frame();
    // Sixteen frames are half a second, so the root is at z = 0.5. Were the motion left on the
    // node as well, the child would stand at 0.5 below it and the movement would be seen twice.
    EXPECT_NEAR(RootPosition().z, 0.5f, 1e-3f) << "the root carries the motion";
    EXPECT_NEAR(child->GetLocalPosition().z, 0.f, 1e-3f) << "the node no longer moves on its own";

    DestroyObject(root);
    root = nullptr;
    SetAvatarConstantLookup(nullptr);
    s_ChildMotion = nullptr;
}
TEST_F(AnimatorControllerTest, AnEnterOfTheWrongSignatureIsNeverCalled)
{
    // The capture starts before the controller is set up, so the report is caught whether it comes
    // while binding or in the first frames.
    ScopedLogCapture log;
    Use<FloatLayerBehaviour>(HoldClip(0.f), HoldClip(1.f));
    Frame();
    Frame();
    EXPECT_TRUE(Calls().empty());
    bool reported = false;
    for (const std::string& message : log.GetMessages())
        reported = reported || message.find("OnStateEnter") != std::string::npos;
    EXPECT_TRUE(reported);
}

// Without transform objects for its skeleton the Animator writes the
// exposed children from the global matrices of its evaluated pose, and
// hands that pose to skinning.
TEST_F(AnimatorTest, AnOptimizedHierarchyIsWrittenFromTheEvaluatedMatrices)
{
    ChildMotionAvatar avatar;
    // Takes the root-motion node away again, so the child's curve stays with the child in this
    // test.
    avatar.constant->m_MotionNodeIndex = -1;
    // Lists both nodes' IDs in the avatar, so that the exposed transform can be matched to its
    // skeleton node.
    avatar.constant->m_AvatarIdCount = 2;
    avatar.constant->m_AvatarIdArray.Set(avatar.ids);
    s_ChildMotion = &avatar;
    SetAvatarConstantLookup([](int id) -> const rotavex::AvatarConstant* {
        return id == kChildMotionAvatarID ? s_ChildMotion->constant : nullptr;
    });
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, false);
    builder.AddPosition(Encoding::Streamed, CRC32("Child"),
                        {{0.f, Vector3f(0.f, 0.f, 0.f)}, {1.f, Vector3f(2.f, 0.f, 0.f)}});
    const float half = std::sqrt(0.5f);
    // The quaternion (0, 0.7071, 0, 0.7071) is a quarter turn about y.
    builder.AddRotation(Encoding::Constant, CRC32("Child"), {{0.f, Quaternionf(0.f, half, 0.f, half)}});
    AnimationClip& clip = *static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    builder.Build(clip);

    // The root stands away from the origin so that local and global results differ. After eight
    // frames, 0.25 s, the clip gives x = 0.5, which is 0.5 below the root and 5.5 in the world.
    root->QueryTransform()->SetPositionAndRotation(Vector3f(5.f, 0.f, 0.f), Quaternionf(0.f, 0.f, 0.f, 1.f));
    animator->SetHasTransformHierarchy(false);
    animator->SetAvatarInstanceID(kChildMotionAvatarID);
    Play(clip);
    for (int k = 0; k < 8; ++k)
        Frame();
    EXPECT_NEAR(child->GetLocalPosition().x, 0.5f, 1e-4f) << "relative to the root, not the world";
    const Quaternionf turned = child->GetLocalRotation();
    // Compared without the sign, because the rotation is taken out of a matrix and either sign of
    // the quaternion stands for the same turn.
    EXPECT_NEAR(std::fabs(turned.y), half, 1e-4f);
    EXPECT_NEAR(std::fabs(turned.w), half, 1e-4f);

    Quaternionf rootRotation;
    // Starts as true, so that a false result must have been written by the call.
    bool mustRelease = true;
    const rotavex::MatrixPose* pose = animator->GetSkinningPose(1, rootRotation, mustRelease);
    ASSERT_NE(pose, nullptr);
    EXPECT_FALSE(mustRelease) << "the evaluated pose itself";
    EXPECT_NEAR(pose->m_M[1].m_Col[3].x, 5.5f, 1e-4f) << "global";
    EXPECT_NEAR(std::fabs(rootRotation.y), half, 1e-4f);

    // Culled from writing, the Animator still evaluates: the pose of the
    // last write is no longer the evaluated one, and skinning gets its own.
    animator->SetCullingMode(Animator::kCullUpdateTransforms);
    // There is no renderer here to report it, so the Animator is set invisible directly. In this
    // mode it goes on evaluating but no longer writes.
    animator->SetVisible(false);
    Frame();
    pose = animator->GetSkinningPose(1, rootRotation, mustRelease);
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(mustRelease) << "made from the default pose";
    // A pose handed out with mustRelease set belongs to the caller and has to be given back here.
    // The earlier one was the Animator's own and must not be.
    Animator::ReleaseSkinningPose(pose);

    DestroyObject(root);
    root = nullptr;
    SetAvatarConstantLookup(nullptr);
    s_ChildMotion = nullptr;
}
} // namespace AnimatorTests
