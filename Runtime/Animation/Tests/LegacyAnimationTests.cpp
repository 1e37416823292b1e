// The legacy Animation component through the frame loop: blending by
// normalised weights on both paths, fades, wrap modes and the end of a
// play, the play queue with its clones, culling by renderers, the network
// layer's view of the states and the stored form.

#include "Runtime/Animation/Tests/LegacyAnimationTestSupport.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/Tests/RaisedException.h"
#include "Runtime/Animator/AnimationScriptingClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cmath>
#include <limits>

using namespace LegacyAnimationTests;

namespace
{
constexpr float kNear = 1e-5f;

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kNear) << what;
    EXPECT_NEAR(actual.y, expected.y, kNear) << what;
    EXPECT_NEAR(actual.z, expected.z, kNear) << what;
}

// A clip that holds the child at one position.
AnimationClip& HoldClip(const char* name, const Vector3f& position, int wrapMode = 0)
{
    AnimationClip& clip = NewClip(name, wrapMode);
    AddPositionCurve(clip, "Child", {{0.0f, position}, {1.0f, position}});
    return clip;
}

void SetContribution(AnimationState& state, float weight)
{
    state.SetEnabled(weight > 0.0f);
    state.SetWeight(weight);
}
} // namespace

// 0.3 and 0.1 blend as 0.75 and 0.25; a state alone takes its full value
// whatever its weight; q and -q at equal weights give q, not the identity.
TEST_F(LegacyAnimationTest, StatesBlendByNormalisedWeights)
{
    AnimationState& a = AddClip(HoldClip("A", Vector3f(4, 0, 0)));
    AnimationState& b = AddClip(HoldClip("B", Vector3f(0, 8, 0)));
    struct Case
    {
        float weightA, weightB;
        Vector3f expected;
    };
    for (const Case& c : {Case{0.3f, 0.1f, Vector3f(3, 2, 0)}, Case{0.05f, 0.0f, Vector3f(4, 0, 0)},
                          Case{0.0f, 0.2f, Vector3f(0, 8, 0)}, Case{1.0f, 1.0f, Vector3f(2, 4, 0)}})
    {
        SetContribution(a, c.weightA);
        SetContribution(b, c.weightB);
        animation->Sample();
        ExpectNear(ChildPosition(), c.expected, "weights");
    }

    const Quaternionf q = NormalizeSafe(Quaternionf(0.1f, 0.7f, 0.0f, 0.7f));
    AnimationClip& turn = NewClip("Turn");
    AddRotationCurve(turn, "Child", q);
    AnimationClip& back = NewClip("Back");
    AddRotationCurve(back, "Child", -q);
    SetContribution(a, 0.0f);
    SetContribution(b, 0.0f);
    SetContribution(AddClip(turn), 0.5f);
    SetContribution(AddClip(back), 0.5f);
    animation->Sample();
    const Quaternionf rotation = child->GetLocalRotation();
    EXPECT_NEAR(std::fabs(Dot(rotation, q)), 1.0f, kNear) << "q and -q are one rotation";
}

// A state alone writes its curves' values into position and scale as they
// are (bit for bit); an infinite value leaves the transform where it was,
// with one warning.
TEST_F(LegacyAnimationTest, AStateAloneWritesItsCurvesValuesAndRefusesAnInfiniteOne)
{
    AnimationClip& clip = NewClip("Move");
    AddPositionCurve(clip, "Child", {{0.0f, Vector3f(1, 2, 3)}, {2.0f, Vector3f(5, -2, 7)}});
    AnimationClip::Vector3Curve& scale = clip.GetScaleCurves().emplace_back();
    scale.path = "Child";
    for (const auto& [time, value] : {std::pair{0.0f, Vector3f(1, 1, 1)}, std::pair{2.0f, Vector3f(3, 0.5f, 2)}})
    {
        KeyframeTpl<Vector3f> key(time, value);
        key.inSlope = key.outSlope = Vector3f(0.25f, -1.0f, 0.5f);
        scale.curve.AddKey(key);
    }
    clip.FinishLoad(AwakeFromLoadMode::Default);
    AnimationState& state = AddClip(clip);
    SetContribution(state, 0.4f);
    for (const double time : {0.5, 1.25, 1.9})
    {
        state.SetTime(time);
        animation->Sample();
        AnimationClip::Vector3Curve position = clip.GetPositionCurves()[0];
        AnimationClip::Vector3Curve size = clip.GetScaleCurves()[0];
        EXPECT_EQ(ChildPosition(), position.curve.Evaluate(float(time))) << time;
        EXPECT_EQ(child->GetLocalScale(), size.curve.Evaluate(float(time))) << time;
    }

    const Vector3f kept = ChildPosition();
    AnimationClip& broken = NewClip("Broken");
    const float infinity = std::numeric_limits<float>::infinity();
    AddPositionCurve(broken, "Child", {{0.0f, Vector3f(infinity, 0, 0)}, {1.0f, Vector3f(infinity, 0, 0)}});
    SetContribution(state, 0.0f);
    SetContribution(AddClip(broken), 1.0f);
    ScopedLogCapture log;
    animation->Sample();
    EXPECT_EQ(ChildPosition(), kept);
    EXPECT_EQ(log.GetMessages().size(), 1u);
}

// 32 contributing states blend through the shared masks, 33 through the
// per-value path: both give the weighted mean.
TEST_F(LegacyAnimationTest, MoreStatesThanTheFastPathHoldsBlendTheSame)
{
    std::vector<AnimationState*> states;
    for (int k = 0; k < 33; ++k)
        states.push_back(&AddClip(HoldClip(("S" + std::to_string(k)).c_str(), Vector3f(float(k), 1, 0))));
    for (const int count : {32, 33})
    {
        double weighted = 0.0;
        double total = 0.0;
        for (int k = 0; k < 33; ++k)
        {
            const float weight = k < count ? float(k + 1) : 0.0f;
            SetContribution(*states[std::size_t(k)], weight);
            weighted += double(weight) * k;
            total += weight;
        }
        animation->Sample();
        EXPECT_NEAR(ChildPosition().x, float(weighted / total), 1e-4f) << count << " states";
        EXPECT_NEAR(ChildPosition().y, 1.0f, kNear) << count << " states";
    }
}

// A 0.5 s crossfade at 0.1 s frames: the weights move by twice the real
// delta, the position is their blend, and the old state stops when its
// weight reaches 0 (with its final pose in that frame).
TEST_F(LegacyAnimationTest, ACrossfadeMovesTheWeightsOnTheRealDeltaThenStopsTheOldState)
{
    const Vector3f from(1, 0, 0);
    const Vector3f to(0, 1, 0);
    AnimationState& oldState = AddClip(HoldClip("Old", from, AnimationState::kWrapLoop));
    AnimationState& newState = AddClip(HoldClip("New", to, AnimationState::kWrapLoop));
    animation->PlayNow(oldState, true);
    Frame(0.1);
    ExpectNear(ChildPosition(), from, "before the fade");

    newState.SetSpeed(2.0f);
    newState.SetEnabled(true);
    newState.Fade(false, 1.0f, 0.5f);
    oldState.Fade(true, 0.0f, 0.5f);
    float oldWeight = 1.0f;
    float newWeight = 0.0f;
    const float delta = 0.1f;
    bool stopped = false;
    for (int frame = 1; frame <= 8 && !stopped; ++frame)
    {
        Frame(0.1);
        oldWeight += -2.0f * delta;
        newWeight = std::min(newWeight + 2.0f * delta, 1.0f);
        stopped = oldWeight < 0.0f;
        if (stopped)
        {
            EXPECT_FALSE(oldState.IsEnabled()) << "frame " << frame;
            EXPECT_EQ(oldState.GetTime(), 0.0);
            const float last = Animation::kFinalPoseWeight;
            ExpectNear(ChildPosition(), (from * last + to * newWeight) * (1.0f / (last + newWeight)), "last frame");
            EXPECT_NEAR(newState.GetTime(), 2.0 * 0.1 * frame, 1e-5) << "a fade is not scaled by the speed";
            break;
        }
        EXPECT_NEAR(oldState.GetWeight(), oldWeight, kNear) << "frame " << frame;
        EXPECT_NEAR(newState.GetWeight(), newWeight, kNear) << "frame " << frame;
        ExpectNear(ChildPosition(), (from * oldWeight + to * newWeight) * (1.0f / (oldWeight + newWeight)),
                   "during the fade");
    }
    EXPECT_TRUE(stopped);
    Frame(0.1);
    ExpectNear(ChildPosition(), to, "after the fade");
}

// Wrapped times of a [0, 2] clip per wrap mode, and a clip of no length
// that wraps to its start instead of dividing by its length.
TEST_F(LegacyAnimationTest, WrapModesPlaceTheTimeInTheClip)
{
    AnimationClip& clip = NewClip("Ramp");
    AddPositionCurve(clip, "Child", {{0.0f, Vector3f(0, 0, 0)}, {2.0f, Vector3f(2, 0, 0)}});
    AnimationState& state = AddClip(clip);
    SetContribution(state, 1.0f);
    struct Case
    {
        int mode;
        double time;
        float wrapped;
    };
    for (const Case& c : {Case{AnimationState::kWrapLoop, 5.5, 1.5f}, Case{AnimationState::kWrapPingPong, 5.5, 1.5f},
                          Case{AnimationState::kWrapPingPong, 3.5, 0.5f}, Case{AnimationState::kWrapOnce, 2.5, 2.0f},
                          Case{AnimationState::kWrapClampForever, -1.0, 0.0f},
                          Case{AnimationState::kWrapDefault, 2.5, 2.5f}, Case{3, 2.5, 2.5f}})
    {
        state.SetWrapMode(c.mode);
        state.SetTime(c.time);
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), c.wrapped) << "mode " << c.mode << " at " << c.time;
        animation->Sample();
        EXPECT_NEAR(ChildPosition().x, std::min(c.wrapped, 2.0f), kNear) << "mode " << c.mode;
    }

    AnimationClip& point = NewClip("Point");
    AddPositionCurve(point, "Child", {{0.0f, Vector3f(5, 5, 5)}});
    AnimationState& still = AddClip(point);
    SetContribution(state, 0.0f);
    SetContribution(still, 1.0f);
    for (const int mode : {int(AnimationState::kWrapLoop), int(AnimationState::kWrapPingPong)})
    {
        still.SetWrapMode(mode);
        still.SetTime(1.5);
        EXPECT_EQ(still.GetWrappedTime(), 0.0f) << mode;
        animation->PlayNow(still, true);
        Frame(0.1);
        ExpectNear(ChildPosition(), Vector3f(5, 5, 5), "no length");
    }
}

// Once at 2.5 stops in that update with the pose of 2 and rewinds;
// ClampForever holds the end enabled; an unknown mode logs and runs on.
TEST_F(LegacyAnimationTest, AOncePlayEndsWithItsLastPose)
{
    AnimationClip& clip = NewClip("Ramp", AnimationState::kWrapOnce);
    AddPositionCurve(clip, "Child", {{0.0f, Vector3f(0, 0, 0)}, {2.0f, Vector3f(2, 0, 0)}});
    AnimationState& state = AddClip(clip);
    EXPECT_TRUE(animation->Play("Ramp"));
    Frame(0.1);
    EXPECT_NEAR(ChildPosition().x, 0.1f, kNear);
    state.SetTime(2.4);
    Frame(0.1);
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_EQ(state.GetTime(), 0.0) << "rewound";
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_NEAR(ChildPosition().x, 2.0f, kNear) << "the last pose";

    state.SetWrapMode(AnimationState::kWrapClampForever);
    animation->PlayNow(state, true);
    state.SetTime(1.9);
    for (int i = 0; i < 5; ++i)
        Frame(0.1);
    EXPECT_TRUE(state.IsEnabled());
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 2.0f);

    ScopedLogCapture log;
    state.SetWrapMode(5);
    Frame(0.1);
    EXPECT_TRUE(log.Contains("Unknown wrapMode"));
    EXPECT_NEAR(state.GetTime(), 2.5, 1e-5);
}

// Two queued clones play one after the other, each deleted in the update
// it ends; IsPlaying of the name holds while only a clone plays; a looping
// state keeps the queue waiting.
TEST_F(LegacyAnimationTest, QueuedClonesPlayInTurn)
{
    AnimationClip& shortClip = NewClip("Wave");
    AddPositionCurve(shortClip, "Child", {{0.0f, Vector3f(0, 0, 0)}, {0.5f, Vector3f(1, 0, 0)}});
    AnimationState& wave = AddClip(shortClip);
    AnimationState& loop = AddClip(HoldClip("Idle", Vector3f(0, 3, 0), AnimationState::kWrapLoop));
    ASSERT_TRUE(animation->Play("Wave", Animation::kPlayQueued));
    ASSERT_TRUE(animation->Play("Wave", Animation::kPlayQueued));
    EXPECT_EQ(animation->GetStateCount(), 4);
    EXPECT_EQ(animation->GetQueue().size(), 2u);
    EXPECT_FALSE(animation->IsPlaying("Wave"));

    Frame(0.125);
    EXPECT_EQ(animation->GetQueue().size(), 1u) << "nothing played: the first starts at once";
    EXPECT_FALSE(wave.IsEnabled());
    EXPECT_TRUE(animation->IsPlaying("Wave")) << "by its clone";
    for (int i = 0; i < 3; ++i)
        Frame(0.125);
    EXPECT_EQ(animation->GetQueue().size(), 1u);
    EXPECT_NEAR(ChildPosition().x, 0.75f, kNear);
    Frame(0.125);
    EXPECT_EQ(animation->GetQueue().size(), 0u) << "the second starts when the first reaches its end";
    EXPECT_NEAR(ChildPosition().x, 0.0f, kNear);
    Frame(0.125);
    EXPECT_EQ(animation->GetStateCount(), 3) << "the first clone, stopped by that start, is gone";
    for (int i = 0; i < 4; ++i)
        Frame(0.125);
    EXPECT_EQ(animation->GetStateCount(), 2) << "the last clone is deleted in the update it ends";
    EXPECT_FALSE(animation->IsPlaying());

    animation->PlayNow(loop, true);
    ASSERT_TRUE(animation->Play("Wave", Animation::kPlayQueued));
    for (int i = 0; i < 40; ++i)
        Frame(0.125);
    EXPECT_EQ(animation->GetQueue().size(), 1u) << "a looping state never ends";
    EXPECT_TRUE(loop.IsEnabled());
    EXPECT_TRUE(animation->Play("Idle"));
    EXPECT_TRUE(animation->GetQueue().empty()) << "a play now drops the queue";
    Frame(0.125);
    EXPECT_EQ(animation->GetStateCount(), 2) << "and its clones at the next update";

    ScopedLogCapture log;
    EXPECT_FALSE(animation->Play("Missing"));
    EXPECT_TRUE(log.Contains("The animation state Missing could not be played because it couldn't be found!"));
}

// With culling by renderers and every renderer invisible the component
// leaves the manager and its time stands; a renderer becoming visible puts
// it back and updates it at once.
TEST_F(LegacyAnimationTest, InvisibleRenderersTakeTheComponentOutOfTheManager)
{
    auto& childNative = *static_cast<GameObject*>(GetCachedPtrFromScriptingObject(childObject.Get()));
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(childNative, MeshRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    AnimationState& state = AddClip(HoldClip("Idle", Vector3f(0, 3, 0), AnimationState::kWrapLoop));
    EXPECT_TRUE(GetAnimationManager().IsInFrameList(*animation));
    animation->SetCullingType(Animation::kCullBasedOnRenderers);
    EXPECT_FALSE(animation->IsVisible());
    EXPECT_FALSE(GetAnimationManager().IsInFrameList(*animation));
    animation->PlayNow(state, true);
    Frame(0.25);
    EXPECT_EQ(state.GetTime(), 0.0);

    renderer->RendererBecameVisible();
    EXPECT_TRUE(GetAnimationManager().IsInFrameList(*animation));
    EXPECT_NEAR(state.GetTime(), 0.25, 1e-6) << "caught up at once";
    Frame(0.25);
    EXPECT_NEAR(state.GetTime(), 0.5, 1e-6);
    renderer->RendererBecameInvisible();
    EXPECT_FALSE(GetAnimationManager().IsInFrameList(*animation));

    animation->SetAnimatePhysics(true);
    renderer->RendererBecameVisible();
    EXPECT_TRUE(GetAnimationManager().IsInFixedList(*animation)) << "physics animation runs in the fixed step";
    DestroyObjectHighLevel(renderer);
    animation->SetCullingType(Animation::kCullAlwaysAnimate);
    EXPECT_TRUE(GetAnimationManager().IsInFixedList(*animation));
}

// A destroyed target is found before the next sample, which binds afresh;
// a destroyed clip leaves its state without curves or events; a clip not
// marked legacy gets no state.
TEST_F(LegacyAnimationTest, StatesFollowTheirClipsAndTargets)
{
    AnimationClip& clip = NewClip("Move");
    AddPositionCurve(clip, "Child", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
    AddPositionCurve(clip, "", {{0.0f, Vector3f(0, 2, 0)}, {1.0f, Vector3f(0, 2, 0)}});
    AnimationState& state = AddClip(clip);
    animation->PlayNow(state, true);
    Frame(0.25);
    EXPECT_NEAR(ChildPosition().x, 0.25f, kNear);
    ASSERT_EQ(animation->GetBoundCurves().size(), 2u);

    OrvanEngine::Object::DestroyImmediate(Scripting::Ref<OrvanEngine::Object>(childObject.Get()));
    child = nullptr;
    Frame(0.25);
    Transform& rootTransform = *animation->GetGameObject().QueryTransform();
    EXPECT_NEAR(rootTransform.GetLocalPosition().y, 2.0f, kNear) << "the root still moves";
    EXPECT_EQ(animation->GetBoundCurves()[0].bound.targetObject, nullptr) << "the child's curve is unbound";

    DestroyObjectHighLevel(&clip);
    EXPECT_EQ(state.GetClip(), nullptr);
    Frame(0.25);
    EXPECT_FALSE(state.Contributes());

    ScopedLogCapture log;
    AnimationClip& animatorClip = NewClip("Run");
    animatorClip.SetLegacy(false);
    animation->SetClips({&animatorClip});
    EXPECT_EQ(animation->GetStateCount(), 0);
    EXPECT_TRUE(log.Contains("The AnimationClip 'Run' used by the Animation component 'Root' must be marked as Legacy."));
}

// A component that disables itself during its update leaves the walk.
TEST_F(LegacyAnimationTest, DisablingAndDeactivatingLeaveTheManager)
{
    AnimationState& state = AddClip(HoldClip("Idle", Vector3f(0, 3, 0), AnimationState::kWrapLoop));
    animation->PlayNow(state, true);
    animation->SetEnabled(false);
    EXPECT_FALSE(GetAnimationManager().IsInFrameList(*animation));
    Frame(0.25);
    EXPECT_EQ(state.GetTime(), 0.0) << "a disabled component stands";
    EXPECT_TRUE(state.IsEnabled()) << "and keeps its states";
    animation->SetEnabled(true);
    Frame(0.25);
    EXPECT_GT(state.GetTime(), 0.0);
    root->SetActive(false);
    EXPECT_FALSE(state.IsEnabled()) << "deactivation stops everything";
    EXPECT_FALSE(GetAnimationManager().IsInFrameList(*animation));
}

// The network layer reads states that were never built and writes them;
// received weights and times that are not finite are refused.
TEST_F(LegacyAnimationTest, TheNetworkProviderReadsAndWritesTheStates)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    animation->SetClips({&HoldClip("A", Vector3f(1, 0, 0)), &HoldClip("B", Vector3f(0, 1, 0))});
    ASSERT_EQ(provider->GetNetworkStateCount(*animation), 2);
    std::vector<IAnimationStateNetworkProvider::AnimationNetworkState> states(2);
    provider->GetNetworkStates(*animation, states.data(), 2);
    EXPECT_FALSE(states[0].enabled);

    states[1] = {true, 0.5f, 0.75f};
    provider->SetNetworkStates(*animation, states.data(), 2);
    AnimationState* b = animation->GetState("B");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsEnabled());
    EXPECT_EQ(b->GetWeight(), 0.5f);
    EXPECT_EQ(b->GetTime(), 0.75);

    ScopedLogCapture log;
    states[1] = {true, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    provider->SetNetworkStates(*animation, states.data(), 2);
    EXPECT_EQ(b->GetWeight(), 0.5f);
    EXPECT_EQ(b->GetTime(), 0.75);
    EXPECT_EQ(log.GetMessages().size(), 1u);
}

namespace
{
// The stored form of an older Animation (version 2), with the field names
// of older data.
struct OldAnimationStore
{
    PPtr<GameObject> gameObject;
    std::uint8_t enabled = 1;
    std::int32_t wrapMode = 2;
    bool visibleOnly = true;
    bool playAutomatically = false;
    bool fixedRate = true;

    static const char* GetTypeString() { return "Animation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        transfer.Align();
        transfer.Transfer(wrapMode, "m_WrapMode");
        transfer.Transfer(visibleOnly, "m_AnimateIfVisible");
        transfer.Transfer(playAutomatically, "m_PlayAutomatically");
        transfer.Transfer(fixedRate, "m_PlayFixedFrameRate");
        transfer.Align();
    }
};
} // namespace

// A version-2 store's visibility flag becomes culling type 1; stored
// culling types 2 and 3 read as 1 and are written back as 1.
TEST_F(LegacyAnimationTest, OlderStoresReadIntoTheCurrentForm)
{
    OldAnimationStore old;
    TypeTree tree(kMemTypeTree);
    BuildTree(old, tree);
    const Bytes bytes = WriteToBytes(old);
    auto* loaded = static_cast<::Animation*>(Produce(::Animation::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    ASSERT_NE(loaded, nullptr);
    SafeReadBytes(tree, bytes, *loaded);
    EXPECT_EQ(loaded->GetCullingType(), ::Animation::kCullBasedOnRenderers);
    EXPECT_EQ(loaded->GetWrapMode(), 2);
    EXPECT_FALSE(loaded->GetPlayAutomatically());
    EXPECT_TRUE(loaded->GetAnimatePhysics()) << "read under its older name";

    for (const int stored : {2, 3})
    {
        loaded->SetCullingType(stored);
        const Bytes written = WriteToBytes(*loaded);
        auto* copy = static_cast<::Animation*>(Produce(::Animation::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        ReadFromBytes<StreamReadTransfer>(written, *copy);
        EXPECT_EQ(copy->GetCullingType(), ::Animation::kCullBasedOnRenderers) << stored;
        const Bytes again = WriteToBytes(*copy);
        ReadFromBytes<StreamReadTransfer>(again, *loaded);
        EXPECT_EQ(loaded->GetCullingType(), ::Animation::kCullBasedOnRenderers);
        DestroyObjectHighLevel(copy);
    }
    DestroyObjectHighLevel(loaded);
}

// The component's script calls on their native side: the list is built when
// a call needs it, a null name is the empty name, an index outside the list
// raises the engine's exception, and a state keeps one wrapper.
TEST_F(LegacyAnimationTest, ScriptCallsBuildTheStatesWhenAskedAndGuardTheirIndex)
{
    AnimationClip& legacy = NewClip("Open");
    AnimationClip& notLegacy = NewClip("Generic");
    notLegacy.SetLegacy(false);
    const std::vector<PPtr<AnimationClip>> clips = {PPtr<AnimationClip>(&legacy), PPtr<AnimationClip>(&notLegacy)};
    ScriptingObjectPtr self = animationRef.Get();
    const char* const kBuilt = "must be marked as Legacy.";
    const std::string kOutOfBounds = "OrvanException: Animation State out of bounds!";
    {
        ScopedLogCapture log;
        animation->SetClips(clips);
        EXPECT_EQ(Animation_GetStateCount(self), 1);
        EXPECT_TRUE(log.Contains(kBuilt)) << "counting builds the list";
    }
    {
        ScopedLogCapture log;
        animation->SetClips(clips);
        EXPECT_EQ(Raised([&] { Animation_GetStateAtIndex(self, -1); }), kOutOfBounds);
        EXPECT_FALSE(log.Contains(kBuilt)) << "a negative index builds nothing";
        EXPECT_EQ(Raised([&] { Animation_GetStateAtIndex(self, 1); }), kOutOfBounds);
        EXPECT_TRUE(log.Contains(kBuilt)) << "the index of the count builds, then raises";
    }
    ScriptingObjectPtr open = Animation_GetStateAtIndex(self, 0);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(Animation_GetStateAtIndex(self, 0), open) << "one wrapper while it lives";
    EXPECT_EQ(GetScriptingObjectClass(open), GetAnimationScriptingClasses().animationState);
    EXPECT_EQ(ScriptingStringToUTF8(AnimationState_get_name(open)), "Open");

    // A state of the empty name answers a null one.
    AddClip(NewClip(""));
    EXPECT_EQ(Animation_IsPlaying(self, nullptr), 0);
    EXPECT_EQ(Animation_Play(self, nullptr, 0), 1);
    EXPECT_EQ(Animation_IsPlaying(self, nullptr), 1);
    EXPECT_EQ(Animation_IsPlaying(self, NewScriptingString("Open")), 0);

    // Names cross whole, zero characters and all; times cross as the
    // nearest single-precision value.
    AnimationState state;
    state.Init(std::string("Open\0Close", 10), &legacy, 0, false, 0.0);
    state.SetTime(0.1);
    ScriptingObjectPtr wrapper = state.GetScriptingWrapper(GetAnimationScriptingClasses().animationState);
    ScriptingStringPtr name = AnimationState_get_name(wrapper);
    EXPECT_EQ(ScriptingStringToUTF8(name), std::string("Open\0Close", 10));
    EXPECT_EQ(AnimationState_get_time(wrapper), static_cast<float>(0.1));

    EXPECT_EQ(Raised([] { AnimationState_get_speed(nullptr); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([] { Animation_GetStateCount(nullptr); }), "NullReferenceException: ");
}
