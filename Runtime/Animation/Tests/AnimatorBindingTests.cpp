// The animator's binding side: the union of a controller's clip bindings
// with its constants, maps and masks, and the search for the avatar root
// by skeleton path hashes or node names.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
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
