// Writing through bound curves as the animator and the legacy component do:
// the curves bound by the registry on a probe component, the batch writers
// over a value array of the animation runtime.

#include "Runtime/Animation/BoundCurveValues.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/AnimatorHierarchyBinding.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/RotavexAnimation.h"
#include "Runtime/Animation/Tests/AnimatedProbe.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformStorage.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Tests/Support/ClipBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using rotavex::math::float4;

// Fed to the writers as a value they must refuse. The tests check refusal by finding the old value
// still stored, since NaN compares unequal even to itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A value array of the given counts per kind.
struct Values
{
    // Declared first because both pointers below are allocated from it. The destructor body hands
    // them back before this member is destroyed.
    rotavex::memory::RotavexAllocator alloc{kMemAnimation};
    rotavex::ValueArrayConstant* constant = nullptr;
    rotavex::ValueArray* values = nullptr;

    // The counts and the kinds are two parallel lists, so their order has to stay in step.
    // Values(0, 0, 3, 2, 1) gives six slots: positions in slots 0 to 2, rotations in 3 and 4, the
    // scale in 5.
    Values(std::uint32_t floats, std::uint32_t ints, std::uint32_t positions, std::uint32_t rotations,
           std::uint32_t scales)
    {
        const std::uint32_t counts[] = {floats, ints, positions, rotations, scales};
        const std::uint32_t kinds[] = {rotavex::kFloatType, rotavex::kInt32Type, rotavex::kPositionType,
                                       rotavex::kQuaternionType, rotavex::kScaleType};
        const std::uint32_t total = floats + ints + positions + rotations + scales;
        constant = rotavex::CreateValueArrayConstant(rotavex::kLastType, total, alloc);
        // The slot runs on across the kinds while i restarts at zero for each. In the six-slot
        // example slot 4 gets the first field 5 and the index 1 within the rotations.
        std::uint32_t slot = 0;
        for (int kind = 0; kind < 5; ++kind)
            for (std::uint32_t i = 0; i < counts[kind]; ++i, ++slot)
                constant->m_ValueArray[slot] = rotavex::ValueConstant{slot + 1, 0, kinds[kind], i};
        // Built from the constant, which therefore has to be filled in completely before this
        // call.
        values = rotavex::CreateValueArray(constant, alloc);
    }
    ~Values()
    {
        // Released in the reverse order of creation: the array was made from the constant, so it
        // goes first.
        rotavex::DestroyValueArray(values, alloc);
        rotavex::DestroyValueArrayConstant(constant, alloc);
    }
};

class BoundValuesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The probe type is registered before the object model starts, and both come before the
        // game objects that name it as a component.
        RegisterAnimatedProbe();
        StartObjectModel();
        m_X = &CreateGameObject("X", {"Transform", "AnimatedProbe"});
        m_Y = &CreateGameObject("Y", {"Transform", "AnimatedProbe"});
        // Emptied last, so that Notified() starts from the calls a test's own writes cause and not
        // from the creation of X and Y.
        GetProbeFinishLoads().clear();
    }
    void TearDown() override { StopObjectModel(); }

    // Takes the same two steps for any probe attribute: make a record for the empty path, then
    // resolve it against the target's own transform. A result of -1 means nothing was bound. The
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    BoundCurve Bind(GameObject& target, const char* attribute)
    {
        GenericBinding record;
        m_Cache.CreateGenericBinding("", AnimatedProbe::kClassID, 0, attribute, false, record);
        BoundCurve bound;
        EXPECT_NE(m_Cache.BindGenericBinding(record, *target.QueryComponent<Transform>(), bound), -1) << attribute;
        return bound;
    }
    static AnimatedProbe& ProbeOf(GameObject& gameObject) { return *gameObject.QueryComponent<AnimatedProbe>(); }
    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }
    // Hands over the probes notified since the last call and empties the list, so two calls in a
    // row never report the same notification twice. Order and duplicates are kept: a probe
    // notified twice for one write shows up as two equal IDs and fails the comparison.
    static std::vector<int> Notified()
    {
        std::vector<int> ids;
        for (const ProbeFinishLoad& call : GetProbeFinishLoads())
        {
            EXPECT_EQ(call.mode, AwakeFromLoadMode::AnimationChanged);
            ids.push_back(call.instanceID);
        }
        GetProbeFinishLoads().clear();
        return ids;
    }

    GenericAnimationBindingCache m_Cache;
    GameObject* m_X = nullptr;
    GameObject* m_Y = nullptr;
};
} // namespace

TEST_F(BoundValuesTest, FlagsFloatsAndTheActiveFlagThroughTheAccessors)
{
    AnimatedProbe& probe = ProbeOf(*m_X);
    const BoundCurve flag = Bind(*m_X, "m_Visible");
    const BoundCurve byte = Bind(*m_X, "m_Flag");
    // One write: the value put in, whether the accessor has to report a change, and the byte that
    // must be stored afterwards.
    struct Case
    {
        float value;
        bool changed;
        std::uint8_t stored;
    };
    // The flag threshold is 0.001 either side of zero.
    const Case cases[] = {{0.0005f, false, 0}, {-0.002f, true, 1}, {0.5f, false, 1}, {-0.0009f, true, 0}};
    // The rows build on each other, because a change is judged against what the row before stored.
    // From 0, 0.0005 is within the threshold and stays 0; -0.002 is outside it and turns the flag
    // to 1; 0.5 keeps it at 1, so no change is reported; -0.0009 turns it back to 0. Reordering
    // the rows changes the expected results.
    for (const Case& c : cases)
    {
        EXPECT_EQ(BoundCurveSetFloat(flag, c.value), c.changed) << c.value;
        EXPECT_EQ(std::uint8_t(probe.m_Visible), c.stored) << c.value;
        EXPECT_EQ(BoundCurveGetFloat(flag), float(c.stored)) << c.value;
        // The byte field goes by the same threshold as the flag, but here what it stores is
        // checked and not what the call returns.
        BoundCurveSetFloat(byte, c.value);
        EXPECT_EQ(probe.m_Flag, c.stored) << c.value;
    }

    const BoundCurve weight = Bind(*m_X, "m_Weight");
    // The first write differs from the stored weight and reports a change; repeating the very same
    // value must report none.
    EXPECT_TRUE(BoundCurveSetFloat(weight, 2.5f));
    EXPECT_FALSE(BoundCurveSetFloat(weight, 2.5f));
    EXPECT_EQ(BoundCurveGetFloat(weight), 2.5f);

    // Values from outside are refused when not finite, with one log.
    {
        // Two refused writes to one target leave a single message: the second is silent because
        // the target has already been reported. Both return false and the 2.5 from before stays.
        ScopedLogCapture log;
        EXPECT_FALSE(BoundCurveSetFloat(weight, kNaN));
        EXPECT_FALSE(BoundCurveSetFloat(weight, std::numeric_limits<float>::infinity()));
        EXPECT_EQ(probe.m_Weight, 2.5f);
        EXPECT_EQ(log.GetMessages().size(), 1u);
    }

    // A child's active flag follows the value and reports no change.
    GameObject& child = CreateGameObject("Child", {"Transform"});
    TransformOf(child).SetParent(&TransformOf(*m_X), TransformParentMode::LocalPositionStays);
    GenericBinding record;
    m_Cache.CreateGenericBinding("Child", 1, 0, "m_IsActive", false, record);
    BoundCurve active;
    // The transform passed in is the child's own, and the result of a successful bind is the kind
    // of the curve, not just a success flag.
    ASSERT_EQ(m_Cache.BindGenericBinding(record, TransformOf(child), active), kBindTypeBool);
    // The return value is false although the object does get deactivated, so a caller cannot use
    // it to detect a change of the active flag. The state has to be read back, as the next two
    // lines do.
    EXPECT_FALSE(BoundCurveSetFloat(active, 0.0f));
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(BoundCurveGetFloat(active), 0.0f);
    EXPECT_FALSE(BoundCurveSetFloat(active, 1.0f));
    EXPECT_TRUE(child.IsActive());
}

TEST_F(BoundValuesTest, ChangedRunsNotifyEachTargetOnce)
{
    // A(X), B(X), C(Y), then an unbound slot.
    BoundCurve bindings[] = {Bind(*m_X, "m_Weight"), Bind(*m_X, "m_Color.g"), Bind(*m_Y, "m_Weight"), BoundCurve{}};
    // The end of the targets is left as AnimatorBindings sets it, without a call to
    // NoteGenericTargetEnds. The writes must reach the targets in that state too.
    AnimatorBindings animator;
    animator.genericBindingCount = 4;
    animator.genericBindings = bindings;
    Values values(4, 0, 0, 0, 0);
    // Values 1 to 4 by binding index: X's weight takes 1, X's green 2, Y's weight 3, and the 4
    // belongs to the slot without a target.
    for (int i = 0; i < 4; ++i)
        values.values->m_FloatValues[i] = float(i + 1);

    SetGenericFloatPropertyValues(animator, *values.values);
    // Two values of X changed, yet X appears once: its bindings lie next to each other and form
    // one run, which is closed when the target changes to Y. The IDs come in binding order.
    EXPECT_EQ(Notified(), (std::vector<int>{m_X->QueryComponent<AnimatedProbe>()->GetInstanceID(),
                                            m_Y->QueryComponent<AnimatedProbe>()->GetInstanceID()}));
    EXPECT_EQ(ProbeOf(*m_X).m_Color.g, 2.0f);
    EXPECT_EQ(ProbeOf(*m_Y).m_Weight, 3.0f);

    // The same values again change nothing and notify nobody.
    SetGenericFloatPropertyValues(animator, *values.values);
    EXPECT_EQ(Notified(), std::vector<int>{});

    // Only X's second value changes: X alone, once.
    values.values->m_FloatValues[1] = 7.0f;
    // Index 1 is X's green. X's weight before it and Y's weight after it are written with the
    // values they already hold, so neither adds a notification.
    SetGenericFloatPropertyValues(animator, *values.values);
    EXPECT_EQ(Notified(), std::vector<int>{ProbeOf(*m_X).GetInstanceID()});
}

// Bindings without a target after the last one with a target are not
// walked; every one before it still is, unbound ones among them.
TEST_F(BoundValuesTest, WritesStopAfterTheLastBindingWithATarget)
{
    BoundCurve bindings[] = {BoundCurve{}, Bind(*m_X, "m_Weight"), BoundCurve{}, Bind(*m_Y, "m_Weight"),
                             BoundCurve{}, BoundCurve{}};
    AnimatorBindings animator;
    animator.genericBindingCount = 6;
    animator.genericBindings = bindings;
    // Has to run after the bindings are in place, since it looks through them for the last one
    // with a target.
    NoteGenericTargetEnds(animator);
    // The last target sits at index 3, and the end is one past it: 3 + 1 = 4. Indices 4 and 5 fall
    // outside the walk.
    EXPECT_EQ(animator.genericTargetEnd, 4u);
    EXPECT_EQ(animator.genericPPtrTargetEnd, 0u) << "no reference bindings";
    Values values(6, 0, 0, 0, 0);
    for (int i = 0; i < 6; ++i)
        values.values->m_FloatValues[i] = float(i + 1);
    // A binding without a target still uses up its value. X at index 1 therefore gets 2 and Y at
    // index 3 gets 4, not 1 and 2.
    SetGenericFloatPropertyValues(animator, *values.values);
    EXPECT_EQ(ProbeOf(*m_X).m_Weight, 2.0f);
    EXPECT_EQ(ProbeOf(*m_Y).m_Weight, 4.0f) << "the last binding with a target";
    EXPECT_EQ(Notified(), (std::vector<int>{ProbeOf(*m_X).GetInstanceID(), ProbeOf(*m_Y).GetInstanceID()}));
}

// Bound through the hierarchy as an Animator binds them, beside curves
// that drive the Animator's own parameters (no target): the component's
// float is written, and the writes stop after its binding.
TEST_F(BoundValuesTest, HierarchyBoundFloatsReachTheirTargetAndStopAfterTheLast)
{
    // Remembered so that the end of the test takes the animation runtime down only if it was not
    // already up before.
    const bool running = GetGenericAnimationBindingCache() != nullptr;
    CreateRotavexAnimation();
    GameObject& root = CreateGameObject("Root", {"Transform"});
    // Puts X under the root by name, which is what makes the path "X" of the weight curve below
    // resolve.
    TransformOf(*m_X).SetParent(&TransformOf(root), TransformParentMode::LocalPositionStays);
    ClipBuilder builder;
    for (const char* parameter : {"P0", "P1"})
    {
        GenericBinding record;
        m_Cache.CreateGenericBinding("", 95, 0, parameter, false, record);
        // The keys merely give the clip a curve to bind. Nothing here samples the clip; the floats
        // written come from the value array filled further down.
        builder.AddFloat(ClipBuilder::Encoding::Dense, record, {{0.f, 1.f}, {1.f, 1.f}});
    }
    GenericBinding weight;
    m_Cache.CreateGenericBinding("X", AnimatedProbe::kClassID, 0, "m_Weight", false, weight);
    builder.AddFloat(ClipBuilder::Encoding::Dense, weight, {{0.f, 1.f}, {1.f, 1.f}});
    AnimationClip* clip = ProduceObject<AnimationClip>();
    builder.Build(*clip);

    rotavex::memory::RotavexAllocator alloc(kMemAnimation);
    AnimationSetBindings* set = CreateSingleClipAnimationSetBindings(&clip, 1, alloc);
    ASSERT_NE(set, nullptr);
    const rotavex::AvatarConstant avatar;
    AnimatorBindings* bindings = CreateAnimatorBindings(*set, TransformOf(root), avatar, nullptr, false, alloc);
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->genericBindingCount, 3u);
    // The test does not assume in which order the set keeps its bindings, so it searches for the
    // one aimed at the probe. If there is none, the search stops at 3 and the assertion after it
    // fails before the index is used.
    std::uint32_t targeted = 0;
    while (targeted < 3 && bindings->genericBindings[targeted].targetObject != &ProbeOf(*m_X))
        ++targeted;
    ASSERT_LT(targeted, 3u);
    // Holds wherever the probe's binding ended up: it is the one binding with a target, so the end
    // is one past it, be that 1, 2 or 3.
    EXPECT_EQ(bindings->genericTargetEnd, targeted + 1);
    Values values(3, 0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        values.values->m_FloatValues[i] = 0.25f * float(i + 1);
    SetGenericFloatPropertyValues(*bindings, *values.values);
    // The value at index i is 0.25 * (i + 1), so a write taken from a neighbouring slot would
    // show. At index 2 the weight must be 0.75.
    EXPECT_EQ(ProbeOf(*m_X).m_Weight, 0.25f * float(targeted + 1));

    // The bindings were created from the set, so they are destroyed before it, with the allocator
    // both came from.
    DestroyAnimatorBindings(bindings, alloc);
    DestroyAnimationSetBindings(set, alloc);
    if (!running)
        DestroyRotavexAnimation();
}

TEST_F(BoundValuesTest, AReferenceToAVanishedObjectStoresNull)
{
    // A script's reference field, as the resolver binds it.
    int placeholder = 0;
    // Any address that is not null will do: it lets the test tell a field that was set to null
    // from one that was left untouched.
    ScriptingObjectPtr field = reinterpret_cast<ScriptingObjectPtr>(&placeholder);
    // Filled in by hand, with the field as the place to write and the probe as the object to
    // notify.
    BoundCurve bound;
    bound.targetType = 9;
    bound.targetPtr = &field;
    bound.targetObject = &ProbeOf(*m_X);
    AnimatorBindings animator;
    animator.genericPPtrBindingCount = 1;
    animator.genericPPtrBindings = &bound;
    Values values(0, 1, 0, 0, 0);
    // Reference curves take their instance IDs from the integer values. This one belongs to no
    // object of the test.
    values.values->m_IntValues[0] = 123456;

    // The ID leads to no object, so null replaces the placeholder. That counts as a change, and
    // the probe is notified.
    SetGenericPPtrPropertyValues(animator, *values.values);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(BoundCurveGetPPtr(bound), 0);
    EXPECT_EQ(Notified(), std::vector<int>{ProbeOf(*m_X).GetInstanceID()});
    // The field is null already, so writing ID 0 reports no change.
    EXPECT_FALSE(BoundCurveSetPPtr(bound, 0));
}

TEST_F(BoundValuesTest, TransformBindingsKeepTheirPlaceInTheValueLists)
{
    Transform& a = TransformOf(*m_X);
    Transform& b = TransformOf(*m_Y);
    GameObject& skipped = CreateGameObject("Skipped", {"Transform"});
    Transform& skip = TransformOf(skipped);
    // Builds a transform curve directly from its channel number and its transform, with no path to
    // resolve. A null transform stands for a path that was not found.
    const auto channel = [](std::uint32_t type, Transform* transform) {
        BoundCurve bound;
        bound.targetType = type;
        bound.targetObject = transform;
        return bound;
    };
    // A binding's value index is the number of earlier bindings of the same kind, whether or not
    // those can be written. Types 2 and 4 both count as rotations, so a's rotation takes value 1
    // although the binding before it has no transform. If such bindings were left out of the
    // count, the values after them would land on the wrong transforms.
    BoundCurve bindings[] = {
        channel(1, &a),    // position 0
        channel(2, nullptr), // rotation 0, path not found
        channel(1, &skip), // position 1, the skipped transform
        channel(3, &b),    // scale 0
        channel(0, &b),    // no channel: takes nothing
        channel(4, &a),    // rotation 1
        channel(1, &b),    // position 2
    };
    // Worked out from the bindings on each write, then from the writes
    // built once from them.
    rotavex::memory::RotavexAllocator alloc(kMemAnimation);
    for (const bool built : {false, true})
    {
    SCOPED_TRACE(built ? "built writes" : "writes worked out each time");
    // Both passes use the same three transforms, so what the first pass wrote has to be undone or
    // the second could pass without writing anything.
    for (Transform* t : {&a, &b, &skip})
    {
        t->SetLocalPosition(Vector3f(0.f, 0.f, 0.f));
        t->SetLocalRotation(Quaternionf(0.f, 0.f, 0.f, 1.f));
        t->SetLocalScale(Vector3f(1.f, 1.f, 1.f));
    }
    AnimatorBindings animator;
    animator.transformBindingCount = 7;
    animator.transformBindings = bindings;
    if (built)
    {
        BuildTransformWrites(animator, alloc);
        // Seven bindings less the one with a null transform and the one of type 0. The transform
        // to skip is still counted, because it is named at the time of the write and can differ
        // from one write to the next.
        EXPECT_EQ(animator.transformWriteCount, 5u) << "the write without a transform and the channel-less left out";
    }
    Values values(0, 0, 3, 2, 1);
    for (int i = 0; i < 3; ++i)
        values.values->m_PositionValues[i] = float4{float(i + 1), 0.f, 0.f, 0.f};
    // Belongs to the binding without a transform. It turns about x and the next value about y, so
    // a's rotation shows which of the two it was given.
    values.values->m_QuaternionValues[0] = float4{1.f, 0.f, 0.f, 0.f};
    values.values->m_QuaternionValues[1] = float4{0.f, 1.f, 0.f, 0.f};
    values.values->m_ScaleValues[0] = float4{2.f, 2.f, 2.f, 0.f};

    // The skipped transform keeps its place in the lists as well: b takes position 2 with x = 3,
    // not the 2 meant for the skipped one.
    SetTransformPropertyValues(animator, *values.values, &skip);
    EXPECT_EQ(a.GetLocalPosition().x, 1.0f);
    EXPECT_EQ(skip.GetLocalPosition().x, 0.0f);
    EXPECT_EQ(b.GetLocalPosition().x, 3.0f);
    EXPECT_EQ(b.GetLocalScale().y, 2.0f);
    EXPECT_EQ(a.GetLocalRotation().y, 1.0f);

    // A position that is not finite is refused and the others still land.
    values.values->m_PositionValues[0] = float4{kNaN, 0.f, 0.f, 0.f};
    values.values->m_PositionValues[2] = float4{5.f, 0.f, 0.f, 0.f};
    // The unbuilt pass logs the refusal for a. In the built pass a is still remembered as
    // reported, so the same refusal adds no message.
    ScopedLogCapture log;
    // Nothing is skipped this time, so the third transform now takes position 1, whose x is 2.
    SetTransformPropertyValues(animator, *values.values, nullptr);
    EXPECT_EQ(a.GetLocalPosition().x, 1.0f);
    EXPECT_EQ(skip.GetLocalPosition().x, 2.0f);
    EXPECT_EQ(b.GetLocalPosition().x, 5.0f);
    // A target is reported once while it is remembered.
    EXPECT_EQ(log.GetMessages().size(), built ? 0u : 1u);
    // The array exists in the built pass alone. It was allocated from alloc by
    // BuildTransformWrites, and the test gives it back itself.
    if (animator.transformWrites != nullptr)
        alloc.Deallocate(animator.transformWrites);
    }
}

TEST_F(BoundValuesTest, PositionsAndRotationsOfTheSameTransformsLandTogetherOrApart)
{
    Transform& a = TransformOf(*m_X);
    Transform& b = TransformOf(*m_Y);
    const auto channel = [](std::uint32_t type, Transform* transform) {
        BoundCurve bound;
        bound.targetType = type;
        bound.targetObject = transform;
        return bound;
    };
    // The two transforms in the order their rotations are bound. The positions are bound a first,
    // then b.
    struct Case
    {
        const char* name;
        Transform* rotated[2];
    };
    // With matching orders, position i and rotation i belong to one transform and can be taken as
    // a pair. With the order swapped they do not, and pairing them by index would turn the wrong
    // transform. The outcome must not depend on which case applies.
    const Case kCases[] = {
        {"the rotations in the positions' order", {&a, &b}},
        {"the rotations in another order", {&b, &a}},
    };
    rotavex::memory::RotavexAllocator alloc(kMemAnimation);
    for (const Case& c : kCases)
    for (const bool built : {false, true})
    {
        SCOPED_TRACE(built ? "built writes" : "writes worked out each time");
        BoundCurve bindings[] = {channel(1, &a), channel(1, &b), channel(2, c.rotated[0]), channel(2, c.rotated[1])};
        AnimatorBindings animator;
        animator.transformBindingCount = 4;
        animator.transformBindings = bindings;
        if (built)
            BuildTransformWrites(animator, alloc);
        Values values(0, 0, 2, 2, 0);
        values.values->m_PositionValues[0] = float4{1.f, 0.f, 0.f, 0.f};
        values.values->m_PositionValues[1] = float4{2.f, 0.f, 0.f, 0.f};
        // Has length 2, so it must be stored as (0, 1, 0, 0). A writer that copied it as it stands
        // would leave y at 2.
        values.values->m_QuaternionValues[0] = float4{0.f, 2.f, 0.f, 0.f};
        // One component that is not finite is enough to refuse the whole rotation. Its transform
        // keeps the identity set below, which is why w is checked to be 1.
        values.values->m_QuaternionValues[1] = float4{kNaN, 0.f, 0.f, 1.f};
        a.SetLocalRotation(Quaternionf(0.f, 0.f, 0.f, 1.f));
        b.SetLocalRotation(Quaternionf(0.f, 0.f, 0.f, 1.f));
        for (Transform* t : {&a, &b})
        {
            t->SetLocalPosition(Vector3f(0.f, 0.f, 0.f));
            // Comes after the resets, because those go through setters that can leave pending bits
            // of their own. What is found later is then due to the write under test.
            t->GetTransformAccess().hierarchy->pendingChangeMasks[t->GetTransformAccess().index] = 0;
        }

        ScopedLogCapture log;
        SetTransformPropertyValues(animator, *values.values, nullptr);
        EXPECT_EQ(a.GetLocalPosition().x, 1.0f) << c.name;
        EXPECT_EQ(b.GetLocalPosition().x, 2.0f) << c.name << ": a refused rotation leaves its position";
        // Value 0 is the good rotation and value 1 the refused one, so the binding order of the
        // case decides which transform turns and which keeps its rotation.
        Transform& turned = *c.rotated[0];
        Transform& kept = *c.rotated[1];
        EXPECT_EQ(turned.GetLocalRotation().y, 1.0f) << c.name << ": stored normalised";
        EXPECT_EQ(kept.GetLocalRotation().w, 1.0f) << c.name;
        // The refused transform is b in the first case and a in the second. Each is new to the log
        // in its unbuilt pass, giving one message, and already reported in the built pass that
        // follows.
        EXPECT_EQ(log.GetMessages().size(), built ? 0u : 1u) << c.name << ": reported once while remembered";
        const auto pending = [](const Transform& t) {
            return t.GetTransformAccess().hierarchy->pendingChangeMasks[t.GetTransformAccess().index];
        };
        // The transform that turned has both bits. The other has the position bit alone: a refused
        // rotation must not mark a change.
        EXPECT_EQ(pending(turned), kPositionChanged | kRotationChanged) << c.name;
        EXPECT_EQ(pending(kept), kPositionChanged) << c.name;
        if (animator.transformWrites != nullptr)
            alloc.Deallocate(animator.transformWrites);
    }
}

// The built writes go straight into the slots of the one hierarchy their
// transforms share; what they leave there (values, has-changed flags,
// pending bits) must be what the transforms' own setters leave, also after
// the layout moved under them (the slots taken again) and while the
// transforms span two hierarchies (written through the transforms).
TEST_F(BoundValuesTest, WritesIntoTheSharedHierarchyMatchTheSettersThroughLayoutChanges)
{
    // Owns the curves its animator points to, so a Tree has to stay where it is once the animator
    // is set up.
    struct Tree
    {
        Transform* nodes[4] = {}; // root, a, b and b's child c
        BoundCurve bindings[9];
        AnimatorBindings animator;
    };
    rotavex::memory::RotavexAllocator alloc(kMemAnimation);
    // Two equal trees take the same values. The first is written through the transforms' setters
    // and serves as the reference; the second gets built writes. A difference between them is a
    // fault of the direct path.
    Tree trees[2];
    for (Tree& tree : trees)
    {
        const char* names[] = {"root", "a", "b", "c"};
        for (int n = 0; n < 4; ++n)
            tree.nodes[n] = &TransformOf(CreateGameObject(names[n], {"Transform"}));
        tree.nodes[1]->SetParent(tree.nodes[0], TransformParentMode::LocalPositionStays);
        tree.nodes[2]->SetParent(tree.nodes[0], TransformParentMode::LocalPositionStays);
        tree.nodes[3]->SetParent(tree.nodes[2], TransformParentMode::LocalPositionStays);
        // Channel by channel in path order: every node's position and
        // rotation, then c's scale.
        for (int n = 0; n < 4; ++n)
        {
            // Bindings 0 to 3 are the positions of nodes 0 to 3, and 4 to 7 their rotations.
            // Position n and rotation n therefore belong to the same node.
            tree.bindings[n].targetType = 1;
            tree.bindings[n].targetObject = tree.nodes[n];
            tree.bindings[4 + n].targetType = 2;
            tree.bindings[4 + n].targetObject = tree.nodes[n];
        }
        tree.bindings[8].targetType = 3;
        tree.bindings[8].targetObject = tree.nodes[3];
        tree.animator.transformBindingCount = 9;
        tree.animator.transformBindings = tree.bindings;
    }
    Tree& setters = trees[0];
    Tree& slots = trees[1];
    BuildTransformWrites(slots.animator, alloc);
    // Without built writes the second tree would be written the same way as the first, and the
    // comparisons below would prove nothing.
    ASSERT_NE(slots.animator.transformWrites, nullptr);

    Values values(0, 0, 4, 4, 1);
    // Gives each node values of its own, so that a mix-up of slots shows, and a new k changes
    // them. The rotations are not unit length: k = 1 and n = 2 give (0.1, 0.4, 0.3, 0.9) with
    // squared length 1.07, so both paths have to normalise to identical bits.
    const auto set = [&](float k) {
        for (int n = 0; n < 4; ++n)
        {
            values.values->m_PositionValues[n] = float4{k + float(n), 2.f * k, -k, 0.f};
            values.values->m_QuaternionValues[n] = float4{0.1f * k, 0.2f * float(n), 0.3f, 0.9f};
        }
        values.values->m_ScaleValues[0] = float4{1.f + k, 1.f, 1.f, 0.f};
    };
    // Compares bytes because float equality is too loose here: it takes 0 and -0 for the same
    // value. The two paths have to agree down to the last bit.
    const auto bits = [](const auto& value) {
        std::vector<unsigned char> out(sizeof(value));
        std::memcpy(out.data(), &value, sizeof(value));
        return out;
    };
    // Compares what was stored and also the marks that go with it. A direct write that stored the
    // right value but forgot a flag or a pending bit would leave later readers of the change
    // unaware of it.
    const auto expectSame = [&](const char* step) {
        for (int n = 0; n < 4; ++n)
        {
            const Transform& a = *setters.nodes[n];
            const Transform& b = *slots.nodes[n];
            EXPECT_EQ(bits(a.GetLocalPosition()), bits(b.GetLocalPosition())) << step << " node " << n;
            EXPECT_EQ(bits(a.GetLocalRotation()), bits(b.GetLocalRotation())) << step << " node " << n;
            EXPECT_EQ(bits(a.GetLocalScale()), bits(b.GetLocalScale())) << step << " node " << n;
            EXPECT_EQ(a.GetHasChanged(), b.GetHasChanged()) << step << " node " << n;
            EXPECT_EQ(a.GetTransformType(), b.GetTransformType()) << step << " node " << n;
            const auto pending = [](const Transform& t) {
                return t.GetTransformAccess().hierarchy->pendingChangeMasks[t.GetTransformAccess().index];
            };
            EXPECT_EQ(pending(a), pending(b)) << step << " node " << n;
        }
    };
    // The transform to skip is given once per tree, since a node of one tree means nothing to the
    // other. throughSlots says whether the second tree's write is expected to go into the slots
    // directly.
    const auto write = [&](const char* step, const Transform* skipSetters, const Transform* skipSlots,
                           bool throughSlots) {
        for (Tree* tree : {&setters, &slots})
            for (Transform* t : tree->nodes)
            {
                // Clears the marks of the step before, so that the comparison covers this write
                // alone.
                t->SetHasChanged(false);
                t->GetTransformAccess().hierarchy->pendingChangeMasks[t->GetTransformAccess().index] = 0;
            }
        SetTransformPropertyValues(setters.animator, *values.values, skipSetters);
        SetTransformPropertyValues(slots.animator, *values.values, skipSlots);
        // The hierarchy is set after a write that used the slots and null after one that went
        // through the transforms. Without this check a silent fall back to the setters would pass
        // every comparison.
        EXPECT_EQ(slots.animator.slotHierarchy != nullptr, throughSlots) << step;
        expectSame(step);
    };

    set(1.f);
    write("first", setters.nodes[0], slots.nodes[0], true);
    // The stored values already match, so this compares the marks both paths leave when there is
    // nothing to change.
    write("the same values again", setters.nodes[0], slots.nodes[0], true);
    // A refused position, a rotation that normalises to the identity.
    set(2.f);
    // Index 1 is the position of a, which must keep its old one. The rotation at index 2 is b's:
    // with zero length it cannot be scaled to a unit, and it is stored as the identity, not
    // refused.
    values.values->m_PositionValues[1] = float4{kNaN, 0.f, 0.f, 0.f};
    values.values->m_QuaternionValues[2] = float4{0.f, 0.f, 0.f, 0.f};
    {
        // Catches the message for the refused position, which is expected here.
        ScopedLogCapture log;
        write("refused and degenerate values", setters.nodes[0], slots.nodes[0], true);
    }
    // The hierarchy outgrows its block: every slot moves to a new one.
    for (Tree* tree : {&setters, &slots})
        for (int i = 0; i < 40; ++i)
            TransformOf(CreateGameObject("grown", {"Transform"}))
                .SetParent(tree->nodes[0], TransformParentMode::LocalPositionStays);
    set(3.f);
    // The forty new children move the slots to another block. Addresses taken before that are
    // stale, so the write has to look them up again, and it must still use the direct path.
    write("after the hierarchy grew", setters.nodes[0], slots.nodes[0], true);
    // b and c leave for a hierarchy of their own, then come back under a.
    for (Tree* tree : {&setters, &slots})
        tree->nodes[2]->SetParent(nullptr, TransformParentMode::LocalPositionStays);
    set(4.f);
    // The transforms no longer share one hierarchy, because c left together with its parent b. The
    // write has to notice this by itself and go through the transforms.
    write("across two hierarchies", setters.nodes[0], slots.nodes[0], false);
    for (Tree* tree : {&setters, &slots})
        tree->nodes[2]->SetParent(tree->nodes[1], TransformParentMode::LocalPositionStays);
    set(5.f);
    // The direct path comes back without building the writes again, although b now hangs under a
    // and the layout is not the one they were built for.
    write("back in one", setters.nodes[0], slots.nodes[0], true);
    // Another skipped transform: the root is written, b is not.
    set(6.f);
    // The skipped transform is chosen per write and is not baked into the table: the root, left
    // out so far, now takes its values and b keeps its own.
    write("another skipped", setters.nodes[2], slots.nodes[2], true);

    alloc.Deallocate(slots.animator.transformWrites);
}

// A table of bones that each take a position and a rotation, and nothing
// else, is written several bones at a time: every bone, however many the
// table has, must land as the setters land it, also where a value of some
// bone beside it is refused, and the edit count moves once per write that
// changed anything. Bones without children bound out of slot order take
// their own way, as do the last bones past a multiple of four.
TEST_F(BoundValuesTest, BonesWrittenSeveralAtATimeMatchTheSetters)
{
    // The bone count of the largest shape. The arrays below add one entry for the root, so a
    // larger shape needs a larger number here.
    constexpr int kMostBones = 17;
    struct Shape
    {
        const char* name;
        int bones;
        bool leaves;
    };
    constexpr Shape kShapes[] = {
        // An even bone under the one before it, the others under the root,
        // bound in slot order: some bones have children.
        {"chain of 5", 5, false},
        {"chain of 7", 7, false},
        {"chain of 8", 8, false},
        // Every bone under the root, bound last bone first: groups of four
        // and none, one, two or three left.
        {"4 leaves", 4, true},
        {"5 leaves", 5, true},
        {"7 leaves", 7, true},
        {"10 leaves", 10, true},
        // More leaves than the bindings keep node offsets for: their nodes
        // come from the slot table.
        {"17 leaves", 17, true},
    };
    struct Tree
    {
        Transform* nodes[kMostBones + 1] = {};
        BoundCurve bindings[2 * (kMostBones + 1)];
        AnimatorBindings animator;
    };
    rotavex::memory::RotavexAllocator alloc(kMemAnimation);
    for (const Shape& shape : kShapes)
    {
        SCOPED_TRACE(shape.name);
        const int bones = shape.bones;
        const int nodes = bones + 1;
        // The node that binding (and value) v writes: the root first.
        const auto boundTo = [&](int v) { return shape.leaves && v != 0 ? nodes - v : v; };
        Tree trees[2];
        for (Tree& tree : trees)
        {
            // In a chain the even nodes hang under the node before them and the odd ones under the
            // root: 2 under 1, 4 under 3. In the leaf shapes each bone hangs under the root.
            for (int n = 0; n < nodes; ++n)
            {
                tree.nodes[n] = &TransformOf(CreateGameObject("node", {"Transform"}));
                if (n > 0)
                    tree.nodes[n]->SetParent(tree.nodes[n % 2 == 0 && !shape.leaves ? n - 1 : 0],
                                             TransformParentMode::LocalPositionStays);
            }
            // Binding 0 is the root. For leaves the others run backwards: with 4 bones there are 5
            // nodes, so bindings 1 to 4 write nodes 4, 3, 2 and 1. From here on an index into the
            // values is a binding index, and boundTo turns it into a node.
            for (int v = 0; v < nodes; ++v)
            {
                tree.bindings[v].targetType = 1;
                tree.bindings[v].targetObject = tree.nodes[boundTo(v)];
                tree.bindings[nodes + v].targetType = 2;
                tree.bindings[nodes + v].targetObject = tree.nodes[boundTo(v)];
            }
            tree.animator.transformBindingCount = std::uint32_t(2 * nodes);
            tree.animator.transformBindings = tree.bindings;
        }
        Tree& setters = trees[0];
        Tree& slots = trees[1];
        BuildTransformWrites(slots.animator, alloc);
        ASSERT_NE(slots.animator.transformWrites, nullptr);

        Values values(0, 0, std::uint32_t(nodes), std::uint32_t(nodes), 0);
        const auto set = [&](float k) {
            for (int n = 0; n < nodes; ++n)
            {
                // The fourth float is 7 on purpose. A writer that stores four floats at once would
                // carry it into the slot, where the comparison of positionW finds it.
                values.values->m_PositionValues[n] = float4{k + float(n), 2.f * k, -k, 7.f};
                values.values->m_QuaternionValues[n] = float4{0.1f * k, 0.2f * float(n), 0.3f, 0.9f};
            }
        };
        const auto bits = [](const auto& value) {
            std::vector<unsigned char> out(sizeof(value));
            std::memcpy(out.data(), &value, sizeof(value));
            return out;
        };
        const auto pending = [](const Transform& t) {
            return t.GetTransformAccess().hierarchy->pendingChangeMasks[t.GetTransformAccess().index];
        };
        // The fourth float of a stored position, which world math reads.
        const auto positionW = [](const Transform& t) {
            return t.GetTransformAccess().hierarchy->localTransforms[t.GetTransformAccess().index].positionW;
        };
        // Does one round on both trees and compares them. changes says whether the values differ
        // from what is stored, and with that whether the edit count may move.
        const auto write = [&](const char* step, bool changes) {
            for (Tree* tree : {&setters, &slots})
                for (int n = 0; n < nodes; ++n)
                {
                    tree->nodes[n]->SetHasChanged(false);
                    tree->nodes[n]->GetTransformAccess().hierarchy->pendingChangeMasks
                        [tree->nodes[n]->GetTransformAccess().index] = 0;
                }
            // Goes first, so that its own edits are already counted when the count is read for the
            // second tree.
            SetTransformPropertyValues(setters.animator, *values.values, setters.nodes[0]);
            const std::uint64_t edits = GetTransformEdits();
            SetTransformPropertyValues(slots.animator, *values.values, slots.nodes[0]);
            EXPECT_NE(slots.animator.slotHierarchy, nullptr) << step;
            // One for the whole write, however many bones it touched, and zero when no value
            // differed.
            EXPECT_EQ(GetTransformEdits() - edits, changes ? 1u : 0u) << step;
            for (int n = 0; n < nodes; ++n)
            {
                const Transform& a = *setters.nodes[n];
                const Transform& b = *slots.nodes[n];
                EXPECT_EQ(bits(a.GetLocalPosition()), bits(b.GetLocalPosition())) << step << " node " << n;
                EXPECT_EQ(bits(a.GetLocalRotation()), bits(b.GetLocalRotation())) << step << " node " << n;
                EXPECT_EQ(a.GetHasChanged(), b.GetHasChanged()) << step << " node " << n;
                EXPECT_EQ(pending(a), pending(b)) << step << " node " << n;
                EXPECT_EQ(bits(positionW(a)), bits(positionW(b))) << step << " node " << n;
            }
        };

        set(1.f);
        write("first", true);
        // The bone of the last binding, so the check also covers a bone left over after the groups
        // of four.
        EXPECT_EQ(pending(*slots.nodes[boundTo(bones)]), kPositionChanged | kRotationChanged);
        write("the same values again", false);
        // Bones that only move, only turn, both or neither, side by side.
        for (int n = 1; n < nodes; ++n)
        {
            // Mixes the cases within a group: value 1 moves, 2 does neither, 3 does both, 4
            // neither, 5 moves, and 6, in the shapes that have it, turns without moving.
            if (n % 2 == 1)
                values.values->m_PositionValues[n].y += 1.f;
            if (n % 3 == 0)
                values.values->m_QuaternionValues[n].x += 0.5f;
        }
        write("some bones move, some turn", true);
        // Zeros of the other sign compare equal: nothing is stored.
        for (int n = 0; n < nodes; ++n)
            for (Transform* t : {setters.nodes[n], slots.nodes[n]})
                t->SetLocalPosition(Vector3f(0.f, 0.f, 0.f));
        for (int n = 0; n < nodes; ++n)
            values.values->m_PositionValues[n] = float4{-0.f, -0.f, -0.f, 0.f};
        // The rotations are those of the step before, so no value differs and the edit count must
        // stand still. A comparison by bits would take -0 for a new position and count an edit.
        write("negative zeros", false);
        // In the last bones: a refused position, a refused rotation, a
        // rotation too long to square, one that normalises to the identity.
        set(2.f);
        // The smallest shape has 4 bones, so bones - 3 is at least 1 and none of these four values
        // falls on the skipped root. For that shape they are values 1 to 4.
        values.values->m_PositionValues[bones - 3] = float4{kNaN, 0.f, 0.f, 0.f};
        values.values->m_QuaternionValues[bones - 2] = float4{0.f, std::numeric_limits<float>::infinity(), 0.f, 1.f};
        // 3e19 squared is 9e38, above the largest float of about 3.4e38, so the squared length
        // overflows to infinity although the components are finite. It is not among the refusals
        // expected below, and the result has to match the setters.
        values.values->m_QuaternionValues[bones - 1] = float4{3e19f, 3e19f, 0.f, 0.f};
        values.values->m_QuaternionValues[bones] = float4{0.f, 0.f, 0.f, 0.f};
        {
            ScopedLogCapture log;
            write("refused and degenerate values", true);
            // Each tree's refusals in value order, as the setters make them.
            std::vector<int> reported;
            for (const ScopedLogCapture::Entry& entry : log.GetEntries())
                reported.push_back(entry.instanceID);
            // The setters' tree is written first, so its two refusals come first: the position at
            // bones - 3, then the rotation at bones - 2. A writer that handled its leftover bones
            // ahead of the groups would have to put its reports back in this order.
            std::vector<int> expected;
            for (Tree* tree : {&setters, &slots})
                for (int v : {bones - 3, bones - 2})
                    expected.push_back(tree->nodes[boundTo(v)]->GetInstanceID());
            EXPECT_EQ(reported, expected);
        }
        EXPECT_EQ(pending(*slots.nodes[boundTo(bones - 3)]), kRotationChanged)
            << "the refused position's bone still turns";
        EXPECT_EQ(slots.nodes[boundTo(bones)]->GetLocalRotation().w, 1.f);
        // Fewer rotations than the table names: the bones past them only
        // move.
        set(3.f);
        // With 4 bones there are 5 nodes and the count becomes 3. Rotations 0 to 2 are written,
        // and the bones of values 3 and 4 have none to read and must not run past the end of the
        // list.
        values.values->m_QuaternionCount = std::uint32_t(nodes - 2);
        write("value lists shorter than the table", true);
        // Put back, so the next step writes the rotations of all bones again.
        values.values->m_QuaternionCount = std::uint32_t(nodes);
        // A bone that gains a child: the child changes with it.
        Transform* children[2];
        // The same change is made in both trees: child 0 hangs in the setters' tree, child 1 in
        // the other. The writes are not built again, so the bone that was a leaf when the table
        // was made has to be recognised as having a child.
        for (int t = 0; t < 2; ++t)
        {
            children[t] = &TransformOf(CreateGameObject("child", {"Transform"}));
            children[t]->SetParent(trees[t].nodes[boundTo(1)], TransformParentMode::LocalPositionStays);
            // Cleared here because write() resets the nodes of the tree and not these children.
            // The flag found at the end then comes from the parent's write.
            children[t]->SetHasChanged(false);
        }
        set(4.f);
        write("a bone with a child", true);
        EXPECT_TRUE(children[0]->GetHasChanged());
        EXPECT_TRUE(children[1]->GetHasChanged());

        alloc.Deallocate(slots.animator.transformWrites);
    }
}

TEST_F(BoundValuesTest, AWriteTellsAQuietFlushOnlyWhenTheHierarchyWouldToo)
{
    // What happens between the write and the question whether a flush has anything to tell.
    enum class Disturbance
    {
        kNone,
        kListenedLeaf,
        kPendingRoot,
        kLeafGainsChild,
        kOtherTransform,
    };
    // told is the answer expected from SlotWritesLeaveOnlyQuietLeaves: true when the write left
    // nothing pending but leaves nobody listens to.
    struct Case
    {
        const char* name;
        int leaves;
        Disturbance disturbance;
        bool told;
    };
    // Four leaves keep the hierarchy under sixteen slots, ten take it past.
    constexpr Case kCases[] = {
        {"4 leaves written", 4, Disturbance::kNone, true},
        {"10 leaves written", 10, Disturbance::kNone, true},
        {"4 leaves, one listened to", 4, Disturbance::kListenedLeaf, false},
        {"10 leaves, one listened to", 10, Disturbance::kListenedLeaf, false},
        {"10 leaves, the root pending", 10, Disturbance::kPendingRoot, false},
        {"10 leaves, one with a child since", 10, Disturbance::kLeafGainsChild, false},
        {"10 leaves, asked for a leaf", 10, Disturbance::kOtherTransform, false},
    };
    rotavex::memory::RotavexAllocator alloc(kMemAnimation);
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const int nodes = c.leaves + 1;
        std::vector<Transform*> tree;
        // Sized once and not grown afterwards, since the animator keeps a plain pointer to its
        // data.
        std::vector<BoundCurve> bindings(std::size_t(2 * c.leaves));
        for (int n = 0; n < nodes; ++n)
        {
            tree.push_back(&TransformOf(CreateGameObject("node", {"Transform"})));
            if (n > 0)
                tree.back()->SetParent(tree[0], TransformParentMode::LocalPositionStays);
        }
        // Bound last leaf first, as a sorted binding list takes them.
        for (int v = 0; v < c.leaves; ++v)
        {
            bindings[std::size_t(v)].targetType = 1;
            bindings[std::size_t(v)].targetObject = tree[std::size_t(nodes - 1 - v)];
            bindings[std::size_t(c.leaves + v)].targetType = 2;
            bindings[std::size_t(c.leaves + v)].targetObject = tree[std::size_t(nodes - 1 - v)];
        }
        AnimatorBindings animator;
        animator.transformBindingCount = std::uint32_t(2 * c.leaves);
        animator.transformBindings = bindings.data();
        BuildTransformWrites(animator, alloc);
        ASSERT_NE(animator.transformWrites, nullptr);
        Values values(0, 0, std::uint32_t(c.leaves), std::uint32_t(c.leaves), 0);
        for (int v = 0; v < c.leaves; ++v)
        {
            values.values->m_PositionValues[v] = float4{float(v), 1.f, 2.f, 0.f};
            values.values->m_QuaternionValues[v] = float4{0.f, 0.f, 0.f, 1.f};
        }
        Transform& root = *tree[0];
        TransformHierarchy& hierarchy = *root.GetTransformAccess().hierarchy;
        // Creating and parenting the nodes can leave bits behind. They are cleared for the full
        // capacity, one byte a slot, so that the write is the sole source of pending changes.
        std::memset(hierarchy.pendingChangeMasks, 0, hierarchy.capacity);
        SetTransformPropertyValues(animator, *values.values, &root);
        // Makes sure the write did leave something pending. With nothing to clear, a quiet flush
        // would be no finding.
        EXPECT_NE(hierarchy.pendingChangeMasks[tree[1]->GetTransformAccess().index], 0);

        const Transform* asked = &root;
        // These changes come after the write, so the answer cannot rest on what was true while
        // writing. It has to take account of the hierarchy as it is when asked.
        switch (c.disturbance)
        {
        case Disturbance::kNone:
            break;
        case Disturbance::kListenedLeaf:
            hierarchy.SetChangeInterest(tree[2]->GetTransformAccess().index, true);
            break;
        case Disturbance::kPendingRoot:
            // Set directly in slot 0, the root's. The write skipped the root, so this is a pending
            // change that the write does not know of.
            hierarchy.pendingChangeMasks[0] = kPositionChanged;
            break;
        case Disturbance::kLeafGainsChild:
            TransformOf(CreateGameObject("child", {"Transform"}))
                .SetParent(tree[3], TransformParentMode::LocalPositionStays);
            break;
        case Disturbance::kOtherTransform:
            // The write leaves its leaves under the root, and the shortcut is expected to answer
            // for the root and to say no for one of the leaves.
            asked = tree[1];
            break;
        }
        const bool told = SlotWritesLeaveOnlyQuietLeaves(animator, *asked);
        EXPECT_EQ(told, c.told);
        // The check goes one way. A yes must be confirmed by the hierarchy, because acting on a
        // wrong yes would drop a notification. A no may be merely cautious, so for the added child
        // and the other transform the hierarchy's own answer is left open.
        if (told)
        {
            EXPECT_TRUE(FlushOnlyClearsPending(*asked));
        }
        // In these two cases a flush has real work to do, so the hierarchy's own test has to say
        // no as well.
        if (c.disturbance == Disturbance::kListenedLeaf || c.disturbance == Disturbance::kPendingRoot)
        {
            EXPECT_FALSE(FlushOnlyClearsPending(*asked)) << "the hierarchy's own test disagrees";
        }
        alloc.Deallocate(animator.transformWrites);
    }
}

TEST_F(BoundValuesTest, RootValuesHonourTheSkipFlag)
{
    Transform& root = TransformOf(*m_X);
    Values values(0, 0, 1, 1, 1);
    values.values->m_PositionValues[0] = float4{4.f, 0.f, 0.f, 0.f};
    values.values->m_QuaternionValues[0] = float4{0.f, 0.f, 1.f, 0.f};
    values.values->m_ScaleValues[0] = float4{3.f, 3.f, 3.f, 0.f};
    // An index of -1 means the clip set has no such root value. has is whether anything is left to
    // write once the mode is applied; x and scaleX are what the root must hold afterwards.
    struct Case
    {
        const char* name;
        std::int32_t position, rotation, scale;
        RootMotionWrite write;
        bool has;
        float x, scaleX;
    };
    const Case cases[] = {
        {"all", 0, 0, 0, RootMotionWrite::All, true, 4.f, 3.f},
        {"position only", 0, -1, -1, RootMotionWrite::All, true, 4.f, 1.f},
        {"skipped, no scale", 0, 0, -1, RootMotionWrite::ScaleOnly, false, 0.f, 1.f},
        {"skipped with scale", 0, 0, 0, RootMotionWrite::ScaleOnly, true, 0.f, 3.f},
        {"scale alone", -1, -1, 0, RootMotionWrite::All, true, 0.f, 3.f},
        {"nothing", -1, -1, -1, RootMotionWrite::All, false, 0.f, 1.f},
    };
    for (const Case& c : cases)
    {
        // Puts the root back to 0 and 1, so a row that must not write cannot pass or fail on the
        // values of the row before.
        root.SetLocalPosition(Vector3f(0.f, 0.f, 0.f));
        root.SetLocalScale(Vector3f(1.f, 1.f, 1.f));
        AnimatorBindings animator;
        animator.rootPositionIndex = c.position;
        animator.rootRotationIndex = c.rotation;
        animator.rootScaleIndex = c.scale;
        EXPECT_EQ(HasRootTransformValues(animator, c.write), c.has) << c.name;
        // Called also where nothing is to be written. In the skipped row without a scale the
        // position index is valid, yet x has to stay 0, so the mode must be honoured here and not
        // just in the query above.
        SetRootTransformValues(animator, *values.values, root, c.write);
        EXPECT_EQ(root.GetLocalPosition().x, c.x) << c.name;
        EXPECT_EQ(root.GetLocalScale().x, c.scaleX) << c.name;
    }
}

TEST_F(BoundValuesTest, SkeletonPosesMoveAndTurnTheirBoundNodesFromTheFirstNode)
{
    // The middle node has no transform, as for a skeleton node nothing was bound to. It still
    // holds its index, so Y stays node 2.
    Transform* nodes[] = {&TransformOf(*m_X), nullptr, &TransformOf(*m_Y)};
    SkeletonTransformBindings skeleton;
    skeleton.nodeCount = 3;
    skeleton.transforms = nodes;
    rotavex::memory::RotavexAllocator alloc(kMemAnimation);
    rotavex::SkeletonPose pose;
    // Aligned to 16 bytes for the vector members of the transforms.
    alignas(16) rotavex::xform xs[3];
    for (auto& x : xs)
    {
        x.t = float4{9.f, 0.f, 0.f, 0.f};
        x.q = float4{0.f, 1.f, 0.f, 0.f};
        // A scale that must not arrive: the pose moves and turns its nodes, and Y is expected to
        // keep its scale of 1.
        x.s = float4{5.f, 5.f, 5.f, 0.f};
    }
    pose.m_Count = 3;
    pose.m_X.Set(xs);

    // Starts at node 1. X at node 0 is left alone, the null at node 1 is passed over, and Y at
    // node 2 takes position and rotation.
    SetSkeletonPoseToTransforms(skeleton, pose, 1);
    EXPECT_EQ(TransformOf(*m_X).GetLocalPosition().x, 0.0f);
    EXPECT_EQ(TransformOf(*m_Y).GetLocalPosition().x, 9.0f);
    EXPECT_EQ(TransformOf(*m_Y).GetLocalRotation().y, 1.0f);
    EXPECT_EQ(TransformOf(*m_Y).GetLocalScale().x, 1.0f);
}
