// The animator's binding side: the union of a controller's clip bindings
// with its constants, maps and masks, and the search for the avatar root
// by skeleton path hashes or node names.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorHierarchyBinding.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/AvatarEvaluation.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Support/ClipBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Encoding = ClipBuilder::Encoding;

std::uint32_t Hash(const char* text)
{
    return ComputeCRC32(text, std::strlen(text));
}

class AnimatorBindingTest : public ObjectModelTest
{
protected:
    AnimationClip& NewClip(const ClipBuilder& builder)
    {
        auto& clip = *ProduceObject<AnimationClip>();
        builder.Build(clip);
        return clip;
    }

    Transform& Node(const char* name, Transform* parent)
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        Transform& transform = *go.QueryTransform();
        if (parent != nullptr)
            transform.SetParent(parent, TransformParentMode::LocalPositionStays);
        return transform;
    }

    rotavex::memory::RotavexAllocator alloc{kMemAnimation};
};

const Vector3f kOne(1, 1, 1);

// A skeleton of node ids with parent links, kept in the test's own arrays.
struct TestSkeleton
{
    std::vector<rotavex::SkeletonNode> nodes;
    std::vector<std::uint32_t> ids;
    rotavex::Skeleton skeleton;

    TestSkeleton(std::vector<std::int32_t> parents, std::vector<std::uint32_t> nodeIDs) : ids(std::move(nodeIDs))
    {
        for (const std::int32_t parent : parents)
            nodes.push_back(rotavex::SkeletonNode{parent, -1});
        skeleton.m_Count = std::uint32_t(nodes.size());
        skeleton.m_Node.Set(nodes.data());
        skeleton.m_ID.Set(ids.data());
    }
};
} // namespace

// Root / Hips / Spine against a skeleton whose nodes 1 and 2 carry the ids
// of "Hips" and "Hips/Spine": the root wins with 2. In name mode the earlier
// of two equal candidates wins; a root without children finds nothing.
TEST_F(AnimatorBindingTest, TheAvatarRootIsTheTransformWithTheMostSkeletonNodesBelowIt)
{
    Transform& root = Node("Root", nullptr);
    Transform& hips = Node("Hips", &root);
    Node("Spine", &hips);
    TestSkeleton skeleton({-1, 0, 1}, {0, Hash("Hips"), Hash("Hips/Spine")});
    const std::uint32_t all = kRootPathRegister;
    EXPECT_EQ(~AppendPathHash(&all, "Hips"), Hash("Hips")) << "no separator below the root";
    const std::uint32_t hipsRegister = AppendPathHash(&all, "Hips");
    EXPECT_EQ(~AppendPathHash(&hipsRegister, "Spine"), Hash("Hips/Spine"));
    EXPECT_EQ(CountPathMatches(root, skeleton.skeleton, 0, &all), 2);
    EXPECT_EQ(FindAvatarRoot(skeleton.skeleton, nullptr, root, true), &root);

    // Two candidates with both named children: the first in pre-order.
    Transform& top = Node("Top", nullptr);
    Transform& first = Node("A", &top);
    Node("Hips", &first);
    Node("Spine", &first);
    Transform& second = Node("B", &top);
    Node("Hips", &second);
    Node("Spine", &second);
    const std::uint32_t names[] = {Hash("Root"), Hash("Hips"), Hash("Spine")};
    EXPECT_EQ(CountNameMatches(second, skeleton.skeleton, names), 2);
    EXPECT_EQ(FindAvatarRoot(skeleton.skeleton, names, top, false), &first);

    Transform& lonely = Node("Lonely", nullptr);
    EXPECT_EQ(FindAvatarRoot(skeleton.skeleton, names, lonely, true), nullptr);
    EXPECT_EQ(FindAvatarRoot(skeleton.skeleton, names, lonely, false), nullptr);
}

// Two clips keeping one scale constant at the same value give a constant
// binding after the animated ones; a differing constant makes it animated.
TEST_F(AnimatorBindingTest, SharedConstantsFollowTheAnimatedTransformBindings)
{
    const std::uint32_t arm = Hash("Arm");
    const std::uint32_t leg = Hash("Leg");
    auto clipWith = [&](float scale) {
        ClipBuilder builder;
        builder.AddPosition(Encoding::Streamed, arm, {{0, Vector3f(0, 0, 0)}, {1, Vector3f(1, 0, 0)}});
        builder.AddScale(Encoding::Constant, leg, {{0, Vector3f(scale, 1, 1)}});
        return &NewClip(builder);
    };
    AnimationClip* same[] = {clipWith(2.0f), clipWith(2.0f)};
    AnimationSetBindings* shared = CreateSingleClipAnimationSetBindings(same, 2, alloc);
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->transformBindingCount, 2u);
    EXPECT_EQ(shared->animatedTransformCount, 1u);
    EXPECT_EQ(shared->transformBindings[0].path, arm);
    EXPECT_EQ(shared->transformBindings[1].path, leg);
    EXPECT_EQ(shared->transformBindings[1].channel, 3u);
    ASSERT_EQ(shared->constantValueCount, 3u);
    EXPECT_EQ(shared->constantValues[0], 2.0f);
    const rotavex::ClipBindingSet& set = *shared->clipSet;
    ASSERT_EQ(set.genericConstant->m_Count, 2u);
    EXPECT_EQ(set.genericConstant->m_ValueArray[1].m_ID, leg);
    EXPECT_EQ(set.genericConstant->m_ValueArray[1].m_Type, std::uint32_t(rotavex::kScaleType));
    EXPECT_EQ(set.clipBindings[0].scaleCurves[0], 3) << "the constant after the three streamed curves";
    EXPECT_EQ(set.clipBindings[0].curveCount, 3u) << "only the animated curves need evaluating";
    DestroyAnimationSetBindings(shared, alloc);

    AnimationClip* differing[] = {clipWith(2.0f), clipWith(3.0f)};
    AnimationSetBindings* animated = CreateSingleClipAnimationSetBindings(differing, 2, alloc);
    EXPECT_EQ(animated->animatedTransformCount, 2u);
    EXPECT_EQ(animated->constantValueCount, 0u);
    DestroyAnimationSetBindings(animated, alloc);

    // Constants only: nothing animated, every value a constant.
    ClipBuilder still;
    still.AddScale(Encoding::Constant, leg, {{0, kOne}});
    AnimationClip* constants[] = {&NewClip(still)};
    AnimationSetBindings* none = CreateSingleClipAnimationSetBindings(constants, 1, alloc);
    EXPECT_EQ(none->animatedTransformCount, 0u);
    EXPECT_EQ(none->transformBindingCount, 1u);
    EXPECT_EQ(none->constantValueCount, 3u);
    DestroyAnimationSetBindings(none, alloc);
}

// A quaternion rotation in one clip and an euler rotation in another are
// one value with separate maps; a float curve on a parameter's name drives
// that parameter; a binding past its clip's curves stays out of its maps.
TEST_F(AnimatorBindingTest, RotationsMergeParametersMapAndOverlongBindingsStayOut)
{
    const std::uint32_t arm = Hash("Arm");
    ClipBuilder quaternion;
    quaternion.AddRotation(Encoding::Streamed, arm, {{0, Quaternionf(0, 0, 0, 1)}, {1, Quaternionf(0, 0, 0, 1)}});
    AnimationClip& turn = NewClip(quaternion);
    ClipBuilder euler;
    euler.AddPosition(Encoding::Streamed, arm, {{0, Vector3f(0, 0, 0)}, {1, Vector3f(0, 90, 0)}});
    GenericBinding speed;
    speed.classID = 95;
    speed.attribute = Hash("Speed");
    euler.AddFloat(Encoding::Streamed, speed, {{0, 0}, {1, 1}});
    AnimationClip& spin = NewClip(euler);
    // The position channel stands in for an euler one of rotation order 4.
    GenericBinding& angles = spin.GetBindingConstant().genericBindings[0];
    angles.attribute = 4;
    angles.customType = 14;
    // A binding naming curves the clip does not hold.
    GenericBinding extra;
    extra.path = Hash("Leg");
    extra.classID = 4;
    extra.attribute = 1;
    spin.GetBindingConstant().genericBindings.push_back(extra);

    rotavex::ValueConstant parameter{Hash("Speed"), 0, rotavex::kFloatType, 0};
    rotavex::ValueArrayConstant parameters;
    parameters.m_Count = 1;
    parameters.m_ValueArray.Set(&parameter);
    AnimationClip* clips[] = {&turn, &spin};
    AnimationSetBindings* bindings = CreateAnimationSetBindings(clips, 2, 1, &parameters, alloc);
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->transformBindingCount, 1u) << "one rotation; the overlong binding is left out";
    EXPECT_EQ(bindings->floatBindingCount, 1u);
    const rotavex::ClipBindingSet& set = *bindings->clipSet;
    EXPECT_EQ(set.clipBindings[0].quaternionCurves[0], 0);
    EXPECT_EQ(set.clipBindings[0].eulerCurves[0], -1);
    EXPECT_EQ(set.clipBindings[1].eulerCurves[0], 0);
    EXPECT_EQ(set.clipBindings[1].quaternionCurves[0], -1);
    EXPECT_EQ(set.clipBindings[1].rotationOrders[0], 4);
    EXPECT_EQ(set.clipBindings[1].floatCurves[0], 3);
    EXPECT_EQ(set.parameterMap[0], 0) << "the float value that drives the parameter";
    EXPECT_EQ(set.clipBindings[1].curveCount, 4u);
    DestroyAnimationSetBindings(bindings, alloc);
}

// A controller's layer masks: an empty skeleton mask passes everything, a
// mask passes floats always and transforms by weighted path.
TEST_F(AnimatorBindingTest, ControllerLayersMaskValuesBySkeletonMask)
{
    ClipBuilder builder;
    builder.AddPosition(Encoding::Streamed, Hash("Arm"), {{0, Vector3f(0, 0, 0)}, {1, kOne}});
    builder.AddPosition(Encoding::Streamed, Hash("Leg"), {{0, Vector3f(0, 0, 0)}, {1, kOne}});
    GenericBinding value;
    value.classID = 114;
    value.attribute = Hash("level");
    builder.AddFloat(Encoding::Streamed, value, {{0, 0}, {1, 1}});
    AnimationClip& clip = NewClip(builder);

    rotavex::SkeletonMaskElement elements[] = {{Hash("Arm"), 1.0f}, {Hash("Leg"), 0.0f}};
    rotavex::SkeletonMask masked;
    masked.m_Count = 2;
    masked.m_Data.Set(elements);
    rotavex::SkeletonMask open;
    rotavex::LayerConstant layers[2];
    layers[0].m_SkeletonMask.Set(&open);
    layers[1].m_SkeletonMask.Set(&masked);
    OffsetPtr<rotavex::LayerConstant> layerArray[2];
    layerArray[0].Set(&layers[0]);
    layerArray[1].Set(&layers[1]);
    rotavex::ControllerConstant controller;
    controller.m_LayerCount = 2;
    controller.m_LayerArray.Set(layerArray);
    const int ids[] = {clip.GetInstanceID()};
    AnimationSetBindings* bindings = CreateControllerAnimationSetBindings(controller, ids, 1, alloc);
    ASSERT_NE(bindings, nullptr);
    const rotavex::ClipBindingSet& set = *bindings->clipSet;
    ASSERT_EQ(set.layerCount, 2u);
    // Transforms of one channel sort by path hash.
    const std::size_t armIndex = Hash("Arm") < Hash("Leg") ? 0 : 1;
    const rotavex::ValueArrayMask& all = *set.layerMasks[0];
    EXPECT_EQ(all.m_PositionValues[0], 1);
    EXPECT_EQ(all.m_PositionValues[1], 1);
    const rotavex::ValueArrayMask& arm = *set.layerMasks[1];
    EXPECT_EQ(arm.m_FloatValues[0], 1) << "floats always pass";
    EXPECT_EQ(arm.m_PositionValues[armIndex], 1) << "Arm at weight 1";
    EXPECT_EQ(arm.m_PositionValues[1 - armIndex], 0) << "Leg at weight 0";
    DestroyAnimationSetBindings(bindings, alloc);
}

namespace
{
// Root with A (and a second A), A/B; an avatar skeleton of the root, A and
// A/B by path hash, whose name ids are the nodes' own names.
class HierarchyBindingTest : public AnimatorBindingTest
{
protected:
    void SetUp() override
    {
        AnimatorBindingTest::SetUp();
        root = &Node("Root", nullptr);
        a = &Node("A", root);
        b = &Node("B", a);
        secondA = &Node("A", root);
        avatar.m_AvatarSkeleton.Set(&skeleton.skeleton);
        nameIDs = {0, Hash("A"), Hash("B")};
        avatar.m_AvatarIdCount = 3;
        avatar.m_AvatarIdArray.Set(nameIDs.data());
    }

    // Positions of A and A/B animated, scales of both constant at the
    // values given.
    AnimationSetBindings* Bindings(const Vector3f& scaleA, const Vector3f& scaleB)
    {
        ClipBuilder builder;
        builder.AddPosition(Encoding::Streamed, Hash("A"), {{0, Vector3f(0, 0, 0)}, {1, kOne}});
        builder.AddPosition(Encoding::Streamed, Hash("A/B"), {{0, Vector3f(0, 0, 0)}, {1, kOne}});
        builder.AddScale(Encoding::Constant, Hash("A"), {{0, scaleA}});
        builder.AddScale(Encoding::Constant, Hash("A/B"), {{0, scaleB}});
        AnimationClip* clips[] = {&NewClip(builder)};
        return CreateSingleClipAnimationSetBindings(clips, 1, alloc);
    }

    Transform* root = nullptr;
    Transform* a = nullptr;
    Transform* b = nullptr;
    Transform* secondA = nullptr;
    TestSkeleton skeleton{{-1, 0, 1}, {0, Hash("A"), Hash("A/B")}};
    std::vector<std::uint32_t> nameIDs;
    rotavex::AvatarConstant avatar;
};
} // namespace

// Path hashes, the first of two same-named children, the node channel map
// and the scene's values as defaults.
TEST_F(HierarchyBindingTest, TransformBindingsFindTheirPathsInTheHierarchy)
{
    EXPECT_EQ(ComputeTransformPathHash(*root, *root), 0u);
    EXPECT_EQ(ComputeTransformPathHash(*root, *b), Hash("A/B"));
    b->SetLocalPosition(Vector3f(3, 4, 5));
    AnimationSetBindings* set = Bindings(kOne, kOne);
    ASSERT_EQ(set->transformBindingCount, 4u);
    AnimatorBindings* bindings = CreateAnimatorBindings(*set, *root, avatar, nullptr, false, alloc);
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->transformBindingCount, 4u) << "without skipping, constants stay";
    std::size_t atB = 0;
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        const std::uint32_t path = set->transformBindings[i].path;
        EXPECT_EQ(bindings->transformBindings[i].targetObject, path == Hash("A") ? a : b) << i;
        if (path == Hash("A/B") && set->transformBindings[i].channel == 1)
            atB = i;
    }
    EXPECT_NE(bindings->transformBindings[0].targetObject, secondA) << "the first A binds";
    EXPECT_EQ(bindings->bindingMask, 3u | 8u);
    const ControllerBindings& controller = *bindings->controllerBindings;
    ASSERT_EQ(controller.nodeCount, 3u);
    EXPECT_EQ(controller.nodeChannels[2].position, std::int32_t(atB));
    EXPECT_EQ(controller.nodeChannels[0].position, -1) << "nothing drives the root";
    const rotavex::math::float4 stored = controller.defaultValues->m_PositionValues[atB];
    EXPECT_EQ(stored.x, 3.0f) << "the scene's value";
    EXPECT_EQ(stored.z, 5.0f);
    DestroyAnimatorBindings(bindings, alloc);
    DestroyAnimationSetBindings(set, alloc);
}

// With constants skipped: all matching (within 0.00001) are dropped; when
// the last differs, every binding up to it stays.
TEST_F(HierarchyBindingTest, ConstantsThatMatchTheSceneAreNotWritten)
{
    const Vector3f nearlyOne(1.000005f, 1, 1);
    AnimationSetBindings* matching = Bindings(nearlyOne, kOne);
    AnimatorBindings* dropped = CreateAnimatorBindings(*matching, *root, avatar, nullptr, true, alloc);
    EXPECT_EQ(dropped->transformBindingCount, 2u);
    EXPECT_TRUE(dropped->constantsMatch);
    EXPECT_EQ(dropped->controllerBindings->values->m_Count, 2u) << "the values in use lose the constants";
    DestroyAnimatorBindings(dropped, alloc);
    DestroyAnimationSetBindings(matching, alloc);

    // The constant scales sort by path hash: the later one differs.
    const bool aLast = Hash("A") > Hash("A/B");
    AnimationSetBindings* differing = Bindings(aLast ? Vector3f(2, 1, 1) : nearlyOne, aLast ? nearlyOne : Vector3f(2, 1, 1));
    AnimatorBindings* kept = CreateAnimatorBindings(*differing, *root, avatar, nullptr, true, alloc);
    EXPECT_EQ(kept->transformBindingCount, 4u);
    EXPECT_FALSE(kept->constantsMatch);
    DestroyAnimatorBindings(kept, alloc);
    DestroyAnimationSetBindings(differing, alloc);
}

// Destroying B clears exactly the bindings that targeted it; the skeleton
// binding forgets it as well.
TEST_F(HierarchyBindingTest, ADestroyedTransformClearsOnlyItsBindings)
{
    const int listeners = GetEventManager().GetLiveEntryCount();
    AnimationSetBindings* set = Bindings(kOne, kOne);
    AnimatorBindings* bindings = CreateAnimatorBindings(*set, *root, avatar, nullptr, false, alloc);
    std::int32_t humanNodes[] = {2};
    avatar.m_HumanToAvatarCount = 1;
    avatar.m_HumanToAvatarIndices.Set(humanNodes);
    SkeletonTransformBindings* skeletonBindings = CreateSkeletonTransformBindings(*root, avatar, alloc);
    ASSERT_EQ(skeletonBindings->nodeCount, 3u);
    EXPECT_EQ(skeletonBindings->transforms[2], b);
    EXPECT_EQ(skeletonBindings->transforms[1], a) << "an ancestor of the first human node";
    EXPECT_EQ(skeletonBindings->boundMask, 3u);
    const auto writesTo = [&](const Transform* transform) {
        std::uint32_t count = 0;
        for (std::uint32_t i = 0; i < bindings->transformWriteCount; ++i)
            count += bindings->transformWrites[i].transform == transform ? 1 : 0;
        return count;
    };
    EXPECT_GT(writesTo(b), 0u);

    DestroyGameObject(b->GetGameObject());
    for (std::uint32_t i = 0; i < bindings->transformBindingCount; ++i)
    {
        const bool wasB = set->transformBindings[i].path == Hash("A/B");
        EXPECT_EQ(bindings->transformBindings[i].targetObject, wasB ? nullptr : a) << i;
    }
    EXPECT_EQ(writesTo(b), 0u) << "nor does a frame's write reach it";
    EXPECT_GT(writesTo(a), 0u);
    EXPECT_EQ(skeletonBindings->transforms[2], nullptr);
    EXPECT_EQ(skeletonBindings->transforms[1], a);
    DestroySkeletonTransformBindings(skeletonBindings, alloc);
    DestroyAnimatorBindings(bindings, alloc);
    DestroyAnimationSetBindings(set, alloc);
    EXPECT_EQ(GetEventManager().GetLiveEntryCount(), listeners) << "every listener went with its record";
}

// An optimized hierarchy has no transform bindings; its exposed transforms
// are the root's children the avatar names, and the scale-animated flags
// follow the skeleton down from a scaled node.
TEST_F(HierarchyBindingTest, AnOptimizedHierarchyKeepsOnlyItsExposedTransforms)
{
    Node("Stranger", root);
    SkeletonTransformBindings* exposed = CreateExposedTransformBindings(*root, avatar, alloc);
    ASSERT_EQ(exposed->exposedCount, 2u) << "both children named A; not the stranger";
    EXPECT_EQ(exposed->exposed[0].transform, a);
    EXPECT_EQ(exposed->exposed[0].skeletonIndex, 1);
    AnimationSetBindings* set = Bindings(Vector3f(2, 2, 2), kOne);
    AnimatorBindings* bindings = CreateOptimizedAnimatorBindings(*set, *root, avatar, nullptr, *exposed, false, alloc);
    EXPECT_EQ(bindings->transformBindingCount, 0u);
    ASSERT_EQ(bindings->scaleAnimatedCount, 2u);
    EXPECT_EQ(bindings->scaleAnimated[0], 1) << "A's node is scaled";
    const ControllerBindings& controller = *bindings->controllerBindings;
    EXPECT_GE(controller.nodeChannels[1].scale, 0);
    DestroyAnimatorBindings(bindings, alloc);
    DestroyAnimationSetBindings(set, alloc);
    DestroySkeletonTransformBindings(exposed, alloc);
}
