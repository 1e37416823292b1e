/*
 * Runs mixers, layer mixers and captured poses over stub leaves that write known floats, then
 * compares the blended numbers with hand-computed ones. The fixture owns a two-float value shape,
 * its defaults, one result and the playables and masks a test creates. An evaluation prepares the
 * graph, begins the result, processes the root, which pulls from its inputs, and finishes the
 * result. The value mask changes meaning on the way: a node sets 1 for a float it wrote, while
 * after a whole evaluation 0 stands for written and 1 for filled from the defaults. Some tests
 * call single steps themselves, to look at preparation, capture or an unfinished output.
 */
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationLayerMixerPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayable.h"
#include "Runtime/Animator/AnimationPlayable.h"
#include "Runtime/Animator/AnimationPosePlayable.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/ClipEventWindow.h"

#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Support/HumanoidBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

using namespace rotavex;

namespace
{
constexpr std::uint32_t kFloats = 2;
// The two defaults differ from each other and from the values the leaves write, so an expected
// number shows whether a default took part in the blend.
constexpr float kDefaults[kFloats] = {10.f, 5.f};
// A sentinel that is neither a default nor a leaf's value; finding it again shows that nothing
// overwrote the slot.
constexpr float kUnset = -99.f;

// A leaf that writes fixed floats (marking them written) and a fixed motion
// delta, and records what reached it.
class FixedValues final : public AnimationPlayable
{
public:
    // Index i of the vector is float i of the result, and an empty optional leaves that float
    // unwritten. The vector may be shorter than the value shape, but a leaf must not be processed
    // with a set entry beyond it, as the writes are not bounds-checked.
    explicit FixedValues(std::vector<std::optional<float>> values) : AnimationPlayable(0), m_Values(std::move(values))
    {
    }

    void ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                          EvaluationOutput& output) override
    {
        ++processed;
        lastInput = input;
        NodeOutput& result = *output.result;
        // The result may hold marks from an earlier evaluation or from a sibling, so they are
        // cleared before this leaf sets its own.
        ClearValueArrayMask(result.mask);
        for (std::size_t i = 0; i < m_Values.size(); ++i)
        {
            if (!m_Values[i])
                continue;
            result.values->m_FloatValues[i] = *m_Values[i];
            result.mask->m_FloatValues[i] = 1;
        }
        // The motion record is touched only for root motion or humanoid evaluations; the fixture's
        // plain result is created with neither.
        if (constant.hasRootMotion || constant.isHumanoid)
        {
            // Clearing first keeps the record's other fields from carrying over what an earlier
            // evaluation left in them.
            MotionRecord::Clear(*result.motion);
            result.motion->m_Velocity = velocity;
        }
        // Or-ing keeps a request made by another leaf of the same evaluation; a plain assignment
        // would let the last leaf decide alone.
        output.ikOnFeet |= footIK;
        if (constant.isHumanoid && fingers)
        {
            for (HandPose* hand : {&result.humanPose->m_LeftHandPose, &result.humanPose->m_RightHandPose})
                std::fill(std::begin(hand->m_DoFArray), std::end(hand->m_DoFArray), *fingers);
        }
    }

    // Adds one window per call and fills in only its weight, so the number of windows tells how
    // many leaves were reached, and each weight what their parents multiplied in.
    void CollectAnimationEvents(dynamic_array<ClipEventWindow>& windows, float weight) override
    {
        ClipEventWindow& window = windows.push_back();
        window.weight = weight;
    }

    int processed = 0;
    EvaluationInput lastInput;
    math::float4 velocity{0.f, 0.f, 0.f, 0.f};
    bool footIK = false;
    // Every finger of both hands, for a humanoid result.
    std::optional<float> fingers;

private:
    std::vector<std::optional<float>> m_Values;
};

// A playable of another kind, as a script's generic mixer is.
class OtherKind final : public Playable
{
public:
    OtherKind() : Playable(nullptr, nullptr, 3) {}
};

// The default setup has no root motion and no humanoid. A test that needs either must replace
// m_Result with one created for it and point m_Output at the new one, since nodes write through
// m_Output while Float and Mask read m_Result.
class AnimationPlayableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The director module is created before any playable and destroyed after the last one, so
        // it is there for their whole life.
        CreateDirectorModule();
        m_ValueConstant = CreateValueArrayConstant(kFloatType, kFloats, m_Alloc);
        m_Defaults = CreateValueArray(m_ValueConstant, m_Alloc);
        for (std::uint32_t i = 0; i < kFloats; ++i)
            m_Defaults->m_FloatValues[i] = kDefaults[i];
        // The constant and the input only point at fixture members, so these must stay alive and
        // in place until the last evaluation.
        m_Constant.valueConstant = m_ValueConstant;
        m_Constant.defaultValues = m_Defaults;
        m_Input.avatarInput = &m_AvatarInput;
        m_Input.bodyMask = &m_BodyMask;
        m_BodyMask = FullHumanPoseMask();
        m_Result = CreateNodeOutput(m_ValueConstant, false, false, false, m_Alloc);
        m_Output.result = m_Result;
    }

    void TearDown() override
    {
        // Playables go before the masks, because layer settings may still point at a mask from
        // MaskOf, and before the value shape they were evaluated with. Those of another kind
        // cannot be cast to AnimationPlayable, so their destructor is called by hand and their
        // memory returned to the allocator it came from.
        for (Playable* p : m_Playables)
            if (p->GetKind() == AnimationPlayable::kAnimationKind)
                static_cast<AnimationPlayable*>(p)->DestroyWithAllocator(m_Alloc);
            else
            {
                p->~Playable();
                m_Alloc.Deallocate(p);
            }
        DestroyNodeOutput(m_Result, m_Alloc);
        for (ValueArrayMask* mask : m_Masks)
            DestroyValueArrayMask(mask, m_Alloc);
        DestroyValueArray(m_Defaults, m_Alloc);
        DestroyValueArrayConstant(m_ValueConstant, m_Alloc);
        DestroyDirectorModule();
    }

    // A result with root motion in place of the plain one.
    void WithRootMotion()
    {
        // TearDown frees only the current m_Result, so the old one has to be destroyed here before
        // its pointer is overwritten.
        DestroyNodeOutput(m_Result, m_Alloc);
        m_Constant.hasRootMotion = true;
        m_Result = CreateNodeOutput(m_ValueConstant, true, false, false, m_Alloc);
        m_Output.result = m_Result;
    }

    // Builds the playable in memory from m_Alloc, as TearDown hands it back to that allocator. The
    // returned reference stays valid when m_Playables grows, since the vector holds only pointers.
    template <class T, class... Args>
    T& Make(Args&&... args)
    {
        T* p = new (m_Alloc.Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
        m_Playables.push_back(p);
        return *p;
    }

    FixedValues& Values(std::vector<std::optional<float>> values) { return Make<FixedValues>(std::move(values)); }

    static void Add(Playable& target, Playable& source, float weight)
    {
        // Input index -1 appends, which is why the weight is then set on the last input. A failing
        // ASSERT returns from Add alone: the weight stays unset and the calling test goes on.
        ASSERT_TRUE(ConnectInternal(&source, &target, 0, -1));
        target.SetInputWeight(target.GetInputCount() - 1, weight);
    }

    // Takes one flag per float, 1 letting a layer write that float and 0 keeping it out: {0, 1}
    // admits only float 1. The fixture keeps ownership, so a test can assign the mask to layer
    // settings and forget it.
    ValueArrayMask* MaskOf(std::vector<std::uint8_t> flags)
    {
        ValueArrayMask* mask = CreateValueArrayMask(m_ValueConstant, m_Alloc);
        for (std::size_t i = 0; i < flags.size(); ++i)
            mask->m_FloatValues[i] = flags[i];
        m_Masks.push_back(mask);
        return mask;
    }

    // One Animator evaluation of the graph under root: its beginning also
    // gives every node its memory.
    void Evaluate(AnimationPlayable& root)
    {
        // The second argument is the result a requested pose capture would read; null means this
        // evaluation offers none.
        root.BeginEvaluation(m_Constant, nullptr);
        BeginAnimationResult(m_Constant, m_Input, m_Output);
        // Leaves only ever raise this flag, so without the reset a foot IK request from one
        // evaluation would show up in the next.
        m_Output.ikOnFeet = false;
        root.ProcessAnimation(m_Constant, m_Input, m_Output);
        FinishAnimationResult(m_Constant, m_Input, m_Output);
    }

    float Float(std::uint32_t i) const { return m_Result->values->m_FloatValues[i]; }
    // Returns the raw flag, so its sense depends on when it is read: after Evaluate, 0 means some
    // node wrote the float; after a bare ProcessAnimation, 1 does.
    std::uint8_t Mask(std::uint32_t i) const { return m_Result->mask->m_FloatValues[i]; }

    memory::RotavexAllocator m_Alloc{kMemAnimation};
    ValueArrayConstant* m_ValueConstant = nullptr;
    ValueArray* m_Defaults = nullptr;
    EvaluationConstant m_Constant;
    AvatarInput m_AvatarInput;
    HumanPoseMask m_BodyMask;
    EvaluationInput m_Input;
    NodeOutput* m_Result = nullptr;
    EvaluationOutput m_Output;
    std::vector<Playable*> m_Playables;
    std::vector<ValueArrayMask*> m_Masks;
};

// ---- Contract

// The director's walk skips the PrepareFrame of a node whose class keeps
// the base one and trusts its own copy of a play state only the base sets:
// a class told wrongly either loses its calls or plays on when paused.
TEST_F(AnimationPlayableTest, EachClassIsToldWhetherItPreparesFramesOrKeepsItsOwnPlayState)
{
    class OwnPlayState final : public AnimationPlayable
    {
    public:
        OwnPlayState() : AnimationPlayable(0) {}
        // Overriding this alone has to turn KeepsBasePlayState false while the PrepareFrame answer
        // stays quiet. The clip is the reverse case, so the two answers are shown to be
        // independent.
        std::int32_t GetPlayState() const override { return 0; }
    };
    struct Case
    {
        const char* what;
        const Playable* node;
        bool quietPrepareFrame;
        bool basePlayState;
    };
    const Case cases[] = {
        {"a mixer", &Make<AnimationMixerPlayable>(), true, true},
        {"a layer mixer", &Make<AnimationLayerMixerPlayable>(), true, true},
        {"a leaf that only evaluates", &Values({1.f}), true, true},
        {"a clip", &Make<AnimationClipPlayable>(), false, true},
        {"a controller", &Make<AnimatorControllerPlayable>(), false, false},
        {"a class with its own play state", &Make<OwnPlayState>(), true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.node->HasQuietPrepareFrame(), c.quietPrepareFrame);
        EXPECT_EQ(c.node->KeepsBasePlayState(), c.basePlayState);
    }
}

// The generic node has two inputs, and the search takes its input 0 although input 1 has the
// greater weight: position decides, not weight. Looking up, collecting events, evaluating,
// preparing and releasing must all follow that same path, or a node could be processed without its
// memory or keep it after a release.
TEST_F(AnimationPlayableTest, AGenericMixerBetweenAnimationPlayablesIsLookedThrough)
{
    AnimationMixerPlayable& root = Make<AnimationMixerPlayable>();
    OtherKind& generic = Make<OtherKind>();
    OtherKind& empty = Make<OtherKind>();
    FixedValues& first = Values({2.f});
    FixedValues& skipped = Values({7.f});
    Add(root, generic, 1.f);
    Add(generic, first, 0.25f);
    Add(generic, skipped, 1.f);
    Add(root, empty, 1.f);

    EXPECT_EQ(AnimationPlayable::FindAnimationInput(&root, 0), &first);
    // A pass-through without inputs ends the search.
    EXPECT_EQ(AnimationPlayable::FindAnimationInput(&root, 1), nullptr);

    // Weights of passed-through inputs are not applied to events either.
    dynamic_array<ClipEventWindow> windows(kMemTempAlloc);
    // Root passes on 0.5 * 1 = 0.5. Had the generic node's 0.25 been multiplied in, the window
    // would carry 0.125. The empty generic input has weight 1 but no leaf behind it, so it adds no
    // window.
    root.CollectAnimationEvents(windows, 0.5f);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FLOAT_EQ(windows[0].weight, 0.5f);

    // Leaves the first input as the only weighted one, at full weight, so the leaf's 2 is expected
    // unblended.
    root.SetInputWeight(1, 0.f);
    Evaluate(root);
    EXPECT_EQ(first.processed, 1);
    EXPECT_EQ(skipped.processed, 0);
    EXPECT_FLOAT_EQ(Float(0), 2.f);
    EXPECT_TRUE(first.IsPrepared());
    EXPECT_FALSE(skipped.IsPrepared());

    ReleaseGraph(&root);
    EXPECT_FALSE(first.IsPrepared());
    EXPECT_FALSE(root.IsPrepared());
}

TEST_F(AnimationPlayableTest, OnlyAPublicConnectMarksTheGraphChanged)
{
    AnimationMixerPlayable& root = Make<AnimationMixerPlayable>();
    AnimationMixerPlayable& inner = Make<AnimationMixerPlayable>();
    FixedValues& leaf = Values({});
    // Internal connects build the graph without raising the change flag, which gives the test an
    // unchanged starting point.
    ASSERT_TRUE(ConnectInternal(&inner, &root, 0, -1));
    ASSERT_TRUE(ConnectInternal(&leaf, &inner, 0, -1));
    EXPECT_FALSE(root.HasGraphChanged());

    FixedValues& late = Values({});
    // Only inner gets the new input, yet root must report it as well: the question about the graph
    // looks below the node itself, while HaveInputsChanged is asked of the node that was
    // connected.
    ASSERT_TRUE(Playable::Connect(&late, &inner, 0, -1));
    EXPECT_TRUE(inner.HaveInputsChanged());
    EXPECT_TRUE(root.HasGraphChanged());

    // An evaluation takes the change in.
    root.BeginEvaluation(m_Constant, nullptr);
    EXPECT_FALSE(root.HasGraphChanged());

    // Input 1 is the late leaf, appended after the first one. The internal disconnect empties the
    // slot without raising the flag, just as the internal connect does.
    DisconnectInternal(&inner, 1);
    EXPECT_FALSE(root.HasGraphChanged());
    EXPECT_EQ(inner.GetInput(1), nullptr);
}

// The leaf's motion is a per-frame delta and finishing divides it by the time step: x = 0.5 over
// 0.5 s gives 1, y = 1 gives 2, while w = 3 is not divided. A time step of 0 yields a zero record
// instead of a division by zero, and linear velocity blending leaves the values as the leaf wrote
// them.
TEST_F(AnimationPlayableTest, UnwrittenValuesTakeTheirDefaultsAndMotionBecomesVelocity)
{
    WithRootMotion();
    AnimationMixerPlayable& root = Make<AnimationMixerPlayable>();
    FixedValues& leaf = Values({2.f});
    leaf.velocity = {0.5f, 1.f, 0.f, 3.f};
    Add(root, leaf, 1.f);

    struct Case
    {
        float dt;
        std::uint8_t linear;
        math::float4 velocity;
    };
    for (const Case& c : {Case{0.5f, 0, {1.f, 2.f, 0.f, 3.f}}, Case{0.f, 0, {0.f, 0.f, 0.f, 0.f}},
                          Case{0.5f, 1, {0.5f, 1.f, 0.f, 3.f}}})
    {
        m_AvatarInput.deltaTime = c.dt;
        m_AvatarInput.linearVelocityBlending = c.linear;
        // The same graph and result serve all three cases, so a velocity converted in one case
        // must not leak into the next.
        Evaluate(root);
        EXPECT_FLOAT_EQ(Float(0), 2.f);
        EXPECT_EQ(Mask(0), 0) << "written";
        EXPECT_FLOAT_EQ(Float(1), kDefaults[1]);
        EXPECT_EQ(Mask(1), 1) << "no node wrote it";
        const MotionRecord& motion = *m_Result->motion;
        EXPECT_FLOAT_EQ(motion.m_DeltaTime, c.dt);
        EXPECT_FLOAT_EQ(motion.m_Velocity.x, c.velocity.x) << c.dt << " " << int(c.linear);
        EXPECT_FLOAT_EQ(motion.m_Velocity.y, c.velocity.y);
        EXPECT_FLOAT_EQ(motion.m_Velocity.w, c.velocity.w);
    }
}

// ---- Mixer

TEST_F(AnimationPlayableTest, AMixerBlendsItsInputsByWeight)
{
    // Each input is a leaf's values paired with its weight. The unwritten flags are those read
    // after a full evaluation, so 1 means the float came from the defaults.
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::vector<std::optional<float>>, float>> inputs;
        bool additive;
        float expected[kFloats];
        std::uint8_t unwritten[kFloats];
    };
    // With weights 0.3 and 0.7, float 0 is 0.3 * 2 + 0.7 * 4 = 3.4. Float 1 is written by the
    // first input only, and the other's share comes from the default: 0.3 * 1 + 0.7 * 5 = 3.8. An
    // additive blend skips that completion, leaving 0.3. A lone input at 0.5 gives 0.5 * 2 + 0.5 *
    // 10 = 6. A float that no counted input wrote stays marked as unwritten.
    const std::vector<Case> cases = {
        {"both write, one only the first", {{{2.f, 1.f}, 0.3f}, {{4.f, {}}, 0.7f}}, false, {3.4f, 0.3f + 0.7f * 5.f},
         {0, 0}},
        {"one input at 0.5 blends with the defaults", {{{2.f}, 0.5f}}, false, {6.f, kDefaults[1]}, {0, 1}},
        {"additive inputs are not completed", {{{2.f, 1.f}, 0.3f}, {{4.f, {}}, 0.7f}}, true, {3.4f, 0.3f},
         {0, 0}},
        {"weight 0 inputs do not count", {{{2.f}, 0.f}, {{{}, 8.f}, 0.f}}, false, kDefaults[0], kDefaults[1],
         {1, 1}},
    };
    for (const Case& c : cases)
    {
        AnimationMixerPlayable& root = Make<AnimationMixerPlayable>();
        std::vector<FixedValues*> leaves;
        for (const auto& [values, weight] : c.inputs)
        {
            leaves.push_back(&Values(values));
            Add(root, *leaves.back(), weight);
        }
        // Assigned for each case, because m_Input outlives the loop round and an additive case
        // would otherwise affect those after it.
        m_Input.additive = c.additive;
        Evaluate(root);
        for (std::uint32_t i = 0; i < kFloats; ++i)
        {
            EXPECT_NEAR(Float(i), c.expected[i], 1e-5f) << c.what << " float " << i;
            EXPECT_EQ(Mask(i), c.unwritten[i]) << c.what << " float " << i;
        }
        // An input of weight 0 is not evaluated at all, rather than evaluated and multiplied by 0.
        for (std::size_t i = 0; i < leaves.size(); ++i)
            EXPECT_EQ(leaves[i]->processed, c.inputs[i].second > 0.f ? 1 : 0) << c.what;
    }
}

// A mixer keeps what it blends in from one evaluation to the next: every
// blend comes out as a fresh mixer's, and values of another shape, or motion
// added, get records of their own.
TEST_F(AnimationPlayableTest, AKeptMixerBlendsAsAFreshOneFrameAfterFrameAndAcrossShapes)
{
    AnimationMixerPlayable& kept = Make<AnimationMixerPlayable>();
    FixedValues& both = Values({2.f, 1.f});
    FixedValues& first = Values({4.f, {}});
    // Writes a third value, which only the wider shape has.
    FixedValues& third = Values({{}, {}, 6.f});
    Add(kept, both, 0.3f);
    Add(kept, first, 0.7f);
    // Must stay at weight 0 while the shape has two floats: this leaf writes index 2 unchecked,
    // which lies outside the narrow result.
    Add(kept, third, 0.f);
    struct Step
    {
        const char* what;
        float weights[2];
        float expected[kFloats];
        std::uint8_t unwritten[kFloats];
    };
    // The third step leaves float 1 without a writer and the fourth brings one back, so marks or
    // sums kept from the step before would show. For example, 'one input left' is 0.5 * 4 + 0.5 *
    // 10 = 7 for float 0, and 'both again' is 0.5 * 2 + 0.5 * 4 = 3.
    const Step steps[] = {
        {"first blend", {0.3f, 0.7f}, {3.4f, 0.3f + 0.7f * kDefaults[1]}, {0, 0}},
        {"weights swapped", {0.7f, 0.3f}, {2.6f, 0.7f + 0.3f * kDefaults[1]}, {0, 0}},
        {"one input left", {0.f, 0.5f}, {2.f + 0.5f * kDefaults[0], kDefaults[1]}, {0, 1}},
        {"both again", {0.5f, 0.5f}, {3.f, 0.5f + 0.5f * kDefaults[1]}, {0, 0}},
    };
    for (const Step& step : steps)
    {
        kept.SetInputWeight(0, step.weights[0]);
        kept.SetInputWeight(1, step.weights[1]);
        Evaluate(kept);
        for (std::uint32_t i = 0; i < kFloats; ++i)
        {
            EXPECT_NEAR(Float(i), step.expected[i], 1e-5f) << step.what << " float " << i;
            EXPECT_EQ(Mask(i), step.unwritten[i]) << step.what << " float " << i;
        }
    }

    // More values, one of them written past the first shape's; those no
    // input writes take their defaults.
    constexpr std::uint32_t kMore = 5;
    ValueArrayConstant* wider = CreateValueArrayConstant(kFloatType, kMore, m_Alloc);
    ValueArray* widerDefaults = CreateValueArray(wider, m_Alloc);
    for (std::uint32_t i = 0; i < kMore; ++i)
        widerDefaults->m_FloatValues[i] = 20.f + float(i);
    // The narrow constant and result are set aside and put back further down, as TearDown frees
    // whatever m_Result points at and the last part of the test needs the narrow shape again.
    const EvaluationConstant narrow = m_Constant;
    m_Constant.valueConstant = wider;
    m_Constant.defaultValues = widerDefaults;
    NodeOutput* narrowResult = m_Result;
    m_Result = CreateNodeOutput(wider, false, false, false, m_Alloc);
    m_Output.result = m_Result;
    // The first input still has 0.5 from the last step, so the weights again sum to 1. Float 2 is
    // written only by the third leaf: 0.5 * 6 + 0.5 * 22 = 14. Floats 3 and 4 have no writer and
    // end as their defaults, 23 and 24.
    kept.SetInputWeight(1, 0.f);
    kept.SetInputWeight(2, 0.5f);
    Evaluate(kept);
    EXPECT_NEAR(Float(0), 1.f + 0.5f * 20.f, 1e-5f);
    EXPECT_NEAR(Float(1), 0.5f + 0.5f * 21.f, 1e-5f);
    EXPECT_NEAR(Float(2), 3.f + 0.5f * 22.f, 1e-5f);
    EXPECT_EQ(Mask(2), 0);
    for (std::uint32_t i = 3; i < kMore; ++i)
    {
        EXPECT_EQ(Float(i), 20.f + float(i)) << "float " << i;
        EXPECT_EQ(Mask(i), 1) << "float " << i;
    }
    // The wide result is destroyed while m_Result still points at it; after the next assignment
    // nothing would refer to it any more.
    DestroyNodeOutput(m_Result, m_Alloc);
    m_Result = narrowResult;
    m_Output.result = m_Result;
    m_Constant = narrow;

    // Motion added: each input's per-frame motion is blended by weight.
    kept.SetInputWeight(1, 0.5f);
    // The third leaf has to be silenced again before evaluating with the narrow shape, which has
    // no float 2.
    kept.SetInputWeight(2, 0.f);
    // Has to follow the restoring of m_Constant: it sets the root motion flag there, and a later
    // copy back would drop it.
    WithRootMotion();
    both.velocity = {1.f, 0.f, 0.f, 0.f};
    first.velocity = {3.f, 0.f, 0.f, 0.f};
    // With a time step of 1 the velocity equals the per-frame motion, so x is 0.5 * 1 + 0.5 * 3 =
    // 2.
    m_AvatarInput.deltaTime = 1.f;
    Evaluate(kept);
    EXPECT_NEAR(Float(0), 3.f, 1e-5f);
    EXPECT_NEAR(m_Result->motion->m_Velocity.x, 2.f, 1e-5f);

    // The mixer gives up the memory it kept before the wide shape and defaults it was evaluated
    // with are destroyed.
    ReleaseGraph(&kept);
    DestroyValueArray(widerDefaults, m_Alloc);
    DestroyValueArrayConstant(wider, m_Alloc);
}

TEST_F(AnimationPlayableTest, AMixerPassesASingleFullInputThroughOrLeavesTheOutput)
{
    AnimationMixerPlayable& root = Make<AnimationMixerPlayable>();
    FixedValues& leaf = Values({2.f});
    leaf.footIK = true;
    Add(root, leaf, 1.f);
    // Called without BeginEvaluation, so passing a single full-weight input through has to work on
    // a mixer that was given no memory of its own. The result is not finished either: no defaults
    // are filled in.
    root.ProcessAnimation(m_Constant, m_Input, m_Output);
    EXPECT_EQ(leaf.processed, 1);
    EXPECT_EQ(m_Output.ikOnFeet, true);
    EXPECT_FLOAT_EQ(Float(0), 2.f);

    // Weight 1 with no animation playable behind it: the output is kept.
    AnimationMixerPlayable& hollow = Make<AnimationMixerPlayable>();
    Add(hollow, Make<OtherKind>(), 1.f);
    // The sentinel and its mark are placed in the result that already holds 2 from the first
    // mixer; both must survive, which shows that the hollow mixer neither clears nor completes the
    // output.
    m_Result->values->m_FloatValues[1] = kUnset;
    m_Result->mask->m_FloatValues[1] = 1;
    hollow.ProcessAnimation(m_Constant, m_Input, m_Output);
    EXPECT_FLOAT_EQ(Float(0), 2.f);
    EXPECT_FLOAT_EQ(Float(1), kUnset);
    EXPECT_EQ(Mask(1), 1);
}

// ---- Layer mixer

TEST_F(AnimationPlayableTest, LayersOverrideAddAndKeepToTheirValueMasks)
{
    // Layers apply in input order on top of layer 0. Adding at 0.5 gives 2 + 0.5 * 4 = 4 for float
    // 0; float 1 was not written below, so it starts from its default: 5 + 0.5 * 8 = 9. Overriding
    // at 0.5 moves 2 halfway to 4, giving 3, and float 1 becomes 0.5 * 8 + 0.5 * 5 = 6.5. A float
    // the value mask excludes keeps what lies beneath and, if nobody wrote it, stays unwritten.
    struct Case
    {
        const char* what;
        bool additive;
        float weight;
        std::vector<std::uint8_t> valueMask;  // empty: every value
        float expected[kFloats];
        std::uint8_t unwritten[kFloats];
    };
    // The base layer writes float 0 = 2; the second layer writes 4 and 8.
    const std::vector<Case> cases = {
        {"additive at 0.5", true, 0.5f, {}, {0.5f * 4.f + 2.f, 0.5f * 8.f + kDefaults[1]}, {0, 0}},
        {"override at 0.5", false, 0.5f, {}, {3.f, 0.5f * 8.f + 0.5f * kDefaults[1]}, {0, 0}},
        {"value mask excludes float 0", false, 1.f, {0, 1}, {2.f, 8.f}, {0, 0}},
        {"value mask excludes both", false, 1.f, {0, 0}, {2.f, kDefaults[1]}, {0, 1}},
        {"weight 0", false, 0.f, {}, {2.f, kDefaults[1]}, {0, 1}},
    };
    // Keeping the layer results must not alter the blended values; it changes only which default
    // source a child receives and how many results can be read afterwards.
    for (bool keep : {true, false})
        for (const Case& c : cases)
        {
            AnimationLayerMixerPlayable& root = Make<AnimationLayerMixerPlayable>();
            root.SetKeepResults(keep);
            FixedValues& base = Values({2.f});
            FixedValues& layer = Values({4.f, 8.f});
            Add(root, base, 1.f);
            Add(root, layer, c.weight);
            root.GetLayerSettings(1).additive = c.additive;
            if (!c.valueMask.empty())
                root.GetLayerSettings(1).valueMask = MaskOf(c.valueMask);
            Evaluate(root);
            for (std::uint32_t i = 0; i < kFloats; ++i)
            {
                EXPECT_NEAR(Float(i), c.expected[i], 1e-5f) << c.what << " float " << i << " keep " << keep;
                EXPECT_EQ(Mask(i), c.unwritten[i]) << c.what << " float " << i << " keep " << keep;
            }
            EXPECT_EQ(layer.processed, c.weight > 0.f ? 1 : 0) << c.what;
            // The additive flag a child sees comes from its layer's settings, as m_Input is left
            // alone here. A layer of weight 0 is not run, so its lastInput still has its initial
            // state.
            EXPECT_EQ(layer.lastInput.additive, c.additive && c.weight > 0.f) << c.what;
            // Layer 0's kept result is what clips see for unwritten values.
            if (keep && c.weight > 0.f)
            {
                // Compares pointers: the child is handed the kept values of layer 0 themselves,
                // not a copy.
                EXPECT_EQ(layer.lastInput.defaultSource, root.GetLayerResult(0)->values) << c.what;
            }
            if (!keep)
            {
                EXPECT_EQ(layer.lastInput.defaultSource, nullptr) << c.what;
            }
            // Counts a result for both layers even in the case where the second has weight 0.
            EXPECT_EQ(root.GetLayerResultCount(), keep ? 2u : 0u);
            ReleaseGraph(&root);
            EXPECT_EQ(root.GetLayerResultCount(), 0u);
        }
}

TEST_F(AnimationPlayableTest, ALayerOfWeightZeroYieldsNoEventWindows)
{
    AnimationLayerMixerPlayable& root = Make<AnimationLayerMixerPlayable>();
    FixedValues& base = Values({});
    FixedValues& silent = Values({});
    FixedValues& half = Values({});
    Add(root, base, 1.f);
    Add(root, silent, 0.f);
    Add(root, half, 0.5f);
    dynamic_array<ClipEventWindow> windows(kMemTempAlloc);
    // The incoming 0.5 is multiplied by each layer's weight: 0.5 * 1 for the base and 0.5 * 0.5 =
    // 0.25 for the last one. The silent layer is left out rather than reported with weight 0.
    root.CollectAnimationEvents(windows, 0.5f);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_FLOAT_EQ(windows[0].weight, 0.5f);
    EXPECT_FLOAT_EQ(windows[1].weight, 0.25f);
}

TEST_F(AnimationPlayableTest, ALayerWithoutRootMotionLeavesTheMotionRecord)
{
    WithRootMotion();
    // One second per frame makes the finished velocity equal to what the leaf wrote, so it can be
    // compared directly.
    m_AvatarInput.deltaTime = 1.f;
    for (bool rootMotion : {false, true})
    {
        AnimationLayerMixerPlayable& root = Make<AnimationLayerMixerPlayable>();
        FixedValues& base = Values({});
        FixedValues& layer = Values({});
        base.velocity = {1.f, 0.f, 0.f, 0.f};
        layer.velocity = {0.f, 0.f, 4.f, 0.f};
        Add(root, base, 1.f);
        Add(root, layer, 1.f);
        root.GetLayerSettings(0).rootMotion = true;
        // The upper layer overrides at full weight, so with root motion on its record replaces the
        // base's (x 0, z 4), and with it off the base's x = 1 remains.
        root.GetLayerSettings(1).rootMotion = rootMotion;
        Evaluate(root);
        const math::float4 expected = rootMotion ? layer.velocity : base.velocity;
        EXPECT_FLOAT_EQ(m_Result->motion->m_Velocity.x, expected.x) << rootMotion;
        EXPECT_FLOAT_EQ(m_Result->motion->m_Velocity.z, expected.z) << rootMotion;
    }
}

TEST_F(AnimationPlayableTest, ASingleLayerPassesItsChildThroughItsValueMask)
{
    AnimationLayerMixerPlayable& root = Make<AnimationLayerMixerPlayable>();
    FixedValues& only = Values({2.f, 3.f});
    Add(root, only, 0.25f);  // one layer is not blended, whatever its weight
    // The leaf writes 3 to float 1, but the mask keeps it out and the default 5 appears. Float 0
    // shows that the weight is ignored: blending at 0.25 would give 0.25 * 2 + 0.75 * 10 = 8
    // instead of 2.
    root.GetLayerSettings(0).valueMask = MaskOf({1, 0});
    Evaluate(root);
    EXPECT_FLOAT_EQ(Float(0), 2.f);
    EXPECT_EQ(Mask(0), 0);
    EXPECT_FLOAT_EQ(Float(1), kDefaults[1]);
    EXPECT_EQ(Mask(1), 1);
    // Keeping was not asked for here, so this also shows that a layer mixer keeps its results by
    // default.
    ASSERT_EQ(root.GetLayerResultCount(), 1u);
    EXPECT_FLOAT_EQ(root.GetLayerResult(0)->values->m_FloatValues[0], 2.f);
}

TEST_F(AnimationPlayableTest, ALayerMixerWithoutInputsWritesNothing)
{
    AnimationLayerMixerPlayable& root = Make<AnimationLayerMixerPlayable>();
    Evaluate(root);
    // The 10 comes from completing the result afterwards; the mark of 1 tells that the mixer
    // itself wrote nothing.
    EXPECT_FLOAT_EQ(Float(0), kDefaults[0]);
    EXPECT_EQ(Mask(0), 1);
}

// A humanoid result carries motion, a pose and a base pose: the mixers
// blend values the same way while working on all three.
TEST_F(AnimationPlayableTest, HumanoidResultsBlendValuesAsGenericOnes)
{
    DestroyNodeOutput(m_Result, m_Alloc);
    m_Constant.isHumanoid = true;
    m_Result = CreateNodeOutput(m_ValueConstant, false, true, false, m_Alloc);
    m_Output.result = m_Result;
    ASSERT_NE(m_Result->humanPoseBase, nullptr);

    AnimationMixerPlayable& mixer = Make<AnimationMixerPlayable>();
    Add(mixer, Values({2.f}), 0.3f);
    Add(mixer, Values({4.f}), 0.7f);
    AnimationLayerMixerPlayable& layers = Make<AnimationLayerMixerPlayable>();
    Add(layers, mixer, 1.f);
    Add(layers, Values({{}, 1.f}), 0.5f);
    layers.GetLayerSettings(1).additive = true;
    Evaluate(layers);
    // The additive layer does not write float 0, so the nested mixer's 0.3 * 2 + 0.7 * 4 = 3.4
    // passes unchanged. Float 1 is written by that layer only and lands on the default: 5 + 0.5 *
    // 1 = 5.5.
    EXPECT_NEAR(Float(0), 3.4f, 1e-5f);
    EXPECT_NEAR(Float(1), 0.5f + kDefaults[1], 1e-5f);
    EXPECT_EQ(m_Result->motion->m_Velocity.x, 0.f);
}

// The hand bits of a layer's body mask reach only the hands the avatar's
// human has: a missing hand keeps the neutral fingers every layer leaves.
TEST_F(AnimationPlayableTest, HandPoseBitsReachOnlyTheHandsTheAvatarHas)
{
    DestroyNodeOutput(m_Result, m_Alloc);
    m_Constant.isHumanoid = true;
    m_Result = CreateNodeOutput(m_ValueConstant, false, true, false, m_Alloc);
    m_Output.result = m_Result;
    test::HumanoidBuilder humanoid;
    const struct
    {
        bool left, right;
    } kCases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::string(c.left ? "left" : "no left") + ", " + (c.right ? "right" : "no right"));
        // The flags are set before the avatar is created from this human, and each case builds an
        // avatar of its own.
        humanoid.human()->m_HasLeftHand = c.left ? 1 : 0;
        humanoid.human()->m_HasRightHand = c.right ? 1 : 0;
        AvatarConstant* avatar = CreateAvatarConstant(humanoid.skeleton(), humanoid.defaultPose(), nullptr,
                                                      humanoid.human(), nullptr, -1, xform{}, m_Alloc);
        m_Constant.avatarConstant = avatar;
        AnimationLayerMixerPlayable& layers = Make<AnimationLayerMixerPlayable>();
        FixedValues& base = Values({});
        // Both leaves fill the fingers of both hands in every case, so a 0 in a missing hand comes
        // from the layer mixer holding it back, not from absent input.
        base.fingers = 0.25f;
        FixedValues& over = Values({});
        over.fingers = 0.75f;
        Add(layers, base, 1.f);
        Add(layers, over, 0.5f);
        Evaluate(layers);
        // Halfway from 0.25 to 0.75 is 0.5, which differs from both inputs and from the neutral 0,
        // so each possible mix-up gives another number.
        const float blended = 0.25f + (0.75f - 0.25f) * 0.5f;
        EXPECT_NEAR(m_Result->humanPose->m_LeftHandPose.m_DoFArray[0], c.left ? blended : 0.f, 1e-6f);
        EXPECT_NEAR(m_Result->humanPose->m_LeftHandPose.m_DoFArray[19], c.left ? blended : 0.f, 1e-6f);
        EXPECT_NEAR(m_Result->humanPose->m_RightHandPose.m_DoFArray[0], c.right ? blended : 0.f, 1e-6f);
        EXPECT_NEAR(m_Result->humanPose->m_RightHandPose.m_DoFArray[19], c.right ? blended : 0.f, 1e-6f);
        // The graph is released before its avatar is destroyed, and the constant's pointer is
        // cleared so that nothing refers to the freed avatar.
        ReleaseGraph(&layers);
        DestroyAvatarConstant(avatar, m_Alloc);
        m_Constant.avatarConstant = nullptr;
    }
}

// ---- Pose

TEST_F(AnimationPlayableTest, APoseCapturesOnRequestAndHoldsIt)
{
    AnimationPosePlayable& pose = Make<AnimationPosePlayable>();
    Evaluate(pose);
    EXPECT_FLOAT_EQ(Float(0), kDefaults[0]) << "a fresh pose has written nothing";
    EXPECT_EQ(Mask(0), 1);

    NodeOutput* snapshot = CreateNodeOutput(m_ValueConstant, false, false, false, m_Alloc);
    snapshot->values->m_FloatValues[0] = 6.f;
    // Set in the nodes' own sense, where 1 means written; this is why Mask(0) reads 0 once the
    // pose has been evaluated. Float 1 is left unmarked and ends as its default.
    snapshot->mask->m_FloatValues[0] = 1;
    pose.RequestCapture();
    // The capture happens while the evaluation begins, and it uses up the request.
    pose.BeginEvaluation(m_Constant, snapshot);
    EXPECT_FALSE(pose.IsCaptureRequested());
    snapshot->values->m_FloatValues[0] = 1.f;  // later changes are not seen
    for (int frame = 0; frame < 2; ++frame)
    {
        // Each pass begins with a null source and no request pending, so the stored pose has to
        // survive both rather than be cleared or captured again.
        Evaluate(pose);
        EXPECT_FLOAT_EQ(Float(0), 6.f) << frame;
        EXPECT_EQ(Mask(0), 0) << frame;
        EXPECT_FLOAT_EQ(Float(1), kDefaults[1]) << frame;
    }
    DestroyNodeOutput(snapshot, m_Alloc);
    // The stored pose belongs to the node and goes with the graph's memory; the snapshot it was
    // taken from is already destroyed by then.
    ReleaseGraph(&pose);
    EXPECT_EQ(pose.GetStoredPose(), nullptr);
}
} // namespace
