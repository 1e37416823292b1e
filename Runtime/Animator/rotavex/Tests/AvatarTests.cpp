/*
 * Tests how an avatar's records are made, bound, copied and released, and what each evaluation
 * step does to the pose, the motion record and the avatar's memory. Most tests build a
 * HumanAvatar, write their inputs straight into its records, run a step and compare with numbers
 * worked out by hand; the fixture's destructor then checks that allocations and releases balance.
 * The steps communicate only through the shared input, memory, workspace and output, so a test can
 * run one alone once it has filled the fields that step reads. Comparisons are by bytes where a
 * value must stay untouched or be copied exactly, and by tolerance where arithmetic is involved.
 */
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/AvatarEvaluation.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"
#include "Runtime/Animator/rotavex/ValueArray.h"

#include "Runtime/Serialization/TypeConversions.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rotavex;
using namespace rotavex::test;
using math::float4;

namespace
{
// As a turn about Y this carries +x to -z and +z to +x, which lets the expected vectors below be
// written as plain axis values.
constexpr float kHalfPi = 1.57079633f;

xform MakeX(float4 t, float4 q = math::QuatIdentity(), float4 s = {1.f, 1.f, 1.f, 1.f})
{
    xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}

// An avatar skeleton root -> armature -> hips -> two legs, and a human
// whose root stands on the armature (ids 1001-1004), the hips on node 2.
struct HumanAvatar
{
    // Every record of the fixture comes from this allocator, so one pair of counters covers them
    // all.
    CountingAllocator alloc;
    // Entry i is the parent of node i, and -1 marks the root. The avatar's ids start at 1000 and
    // the human's at 1001, so human node i carries the id of avatar node i + 1.
    TestSkeleton avatarSkeleton{{-1, 0, 1, 2, 2}};
    TestSkeleton humanSkeleton{{-1, 0, 1, 1}, 1001};
    HumanConstant human{};
    SkeletonPose* defaultPose = nullptr;
    SkeletonPose* humanDefaultPose = nullptr;
    AvatarConstant* constant = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;

    // Without a human the avatar is generic: the output has no human pose and the workspace no
    // poses. The second flag decides whether the output also gets a matrix pose.
    explicit HumanAvatar(bool withHuman = true, bool hasTransformHierarchy = true)
    {
        // All human nodes share axes entry 0, so a test changes the limits or the length of every
        // bone through humanSkeleton.axes[0].
        for (SkeletonNode& node : humanSkeleton.nodes)
            node.m_AxesId = 0;
        // The human refers to the skeleton held by this fixture, so the two have to live as long
        // as the constant made from them.
        human.m_Skeleton.Set(&humanSkeleton.skeleton);
        // Every bone on a node that exists: hips and up on 1, feet and hands
        // on the legs.
        for (std::int32_t& node : human.m_BoneToNode)
            node = 1;
        human.m_BoneToNode[5] = human.m_BoneToNode[17] = 2;
        human.m_BoneToNode[6] = human.m_BoneToNode[18] = 3;
        // The step tests take their numbers from these two: a goal height of 0.1 becomes 0.2, and
        // each foot is set 2 * 0.1 = 0.2 aside.
        human.m_Scale = 2.f;
        human.m_FeetSpacing = 0.1f;
        humanDefaultPose = CreateSkeletonPose(humanSkeleton.get(), alloc);
        human.m_DefaultPose.Set(humanDefaultPose);
        defaultPose = CreateSkeletonPose(avatarSkeleton.get(), alloc);
        // These heights differ from the human pose the tests use, so a bone that takes its default
        // can be told from one that takes the human's value.
        defaultPose->m_X[1].t = {0.f, 1.f, 0.f, 0.f};
        defaultPose->m_X[2].t = {0.f, 0.5f, 0.f, 0.f};
        // The -1 stands for no root-motion node; the skeleton argument before it is null as well.
        constant = CreateAvatarConstant(avatarSkeleton.get(), defaultPose, nullptr, withHuman ? &human : nullptr,
                                        nullptr, -1, xform{}, alloc);
        input = CreateAvatarInput(alloc);
        memory = CreateAvatarMemory(alloc);
        workspace = CreateAvatarWorkspace(constant, alloc);
        output = CreateAvatarOutput(constant, hasTransformHierarchy, alloc);
        // A new output has no motion record until values are bound, and motion() dereferences it,
        // so the binding belongs in the constructor even with no value constant.
        BindAvatarOutputValues(output, true, nullptr, alloc);
    }
    ~HumanAvatar()
    {
        // The output and the workspace go before the constant they were made from, and the default
        // poses go last. Destroying the output also releases what the binding added, or the count
        // below would not balance.
        DestroyAvatarOutput(output, alloc);
        DestroyAvatarWorkspace(workspace, alloc);
        ReleaseIfSet(memory, alloc);
        ReleaseIfSet(input, alloc);
        DestroyAvatarConstant(constant, alloc);
        DestroySkeletonPose(defaultPose, alloc);
        DestroySkeletonPose(humanDefaultPose, alloc);
        // Stands after the last release, so each test that builds the fixture checks for leaks
        // without asking.
        EXPECT_EQ(alloc.allocations, alloc.releases);
    }
    // Valid only with a human: a generic avatar's humanPose is null.
    HumanPose& pose() { return *output->humanPose; }
    MotionRecord& motion() { return *output->motion; }
};

// Moving forward at 2 per second for half a second while turning about Y.
void SetWalk(MotionRecord& motion)
{
    // Half a second at 2 per second gives a step of 2 * 0.5 = 1 along x, before any scale.
    motion.m_DeltaTime = 0.5f;
    motion.m_Velocity = {2.f, 0.f, 0.f, 0.f};
    motion.m_AngularVelocity = {0.f, 1.f, 0.f, 0.f};
    // A freshly bound record has a weight of 0 here, so it has to be raised for the horizontal
    // motion to count in full.
    motion.m_HorizontalMotionWeight = 1.f;
}

// For records without padding, or compared against a byte copy.
template <class T>
bool SameBytes(const T& a, const T& b)
{
    // Stricter than comparing fields: 0 and -0 differ, and so does any padding.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Takes the padding along with the fields, which a member-wise copy need not do. Without that,
// SameBytes could report a change in a record nobody touched.
template <class T>
T ByteCopy(const T& a)
{
    T copy;
    std::memcpy(static_cast<void*>(&copy), &a, sizeof(T));
    return copy;
}
} // namespace

TEST(AvatarRecords, TheEmptyConstantLeavesEveryPoseNull)
{
    // With a skeleton this flag decides whether a matrix pose is made; with none, both settings
    // must leave every pose null.
    for (const bool hasTransforms : {true, false})
    {
        CountingAllocator alloc;
        AvatarConstant* constant =
            CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform{}, alloc);
        ASSERT_NE(constant, nullptr);
        EXPECT_TRUE(constant->m_AvatarSkeleton.IsNull());
        EXPECT_TRUE(constant->m_HumanDescription.IsNull());
        EXPECT_EQ(constant->m_MotionNodeIndex, -1);
        EXPECT_EQ(constant->m_HumanToAvatarCount + constant->m_AvatarToHumanCount + constant->m_MotionToAvatarCount,
                  0u);
        EXPECT_FALSE(AvatarHasHuman(constant));

        AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, alloc);
        EXPECT_EQ(workspace->localPose, nullptr);
        EXPECT_EQ(workspace->globalPose, nullptr);
        EXPECT_EQ(workspace->scratchPose, nullptr);
        AvatarOutput* output = CreateAvatarOutput(constant, hasTransforms, alloc);
        EXPECT_EQ(output->skeletonPose, nullptr) << hasTransforms;
        EXPECT_EQ(output->matrixPose, nullptr) << hasTransforms;
        EXPECT_EQ(output->humanPose, nullptr) << hasTransforms;
        EXPECT_EQ(output->humanPoseBase, nullptr) << hasTransforms;
        EXPECT_EQ(output->motion, nullptr);

        // Binding makes the values and the motion record in its start state;
        // releasing takes them again.
        memory::RotavexAllocator heap(kMemAnimation);
        // The value constant comes from another allocator, so the counts compared at the end cover
        // only the avatar's own records.
        ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 3, heap);
        // The call returns the mask that the output now holds, not a separate one.
        EXPECT_EQ(BindAvatarOutputValues(output, true, values, alloc), output->mask);
        ASSERT_NE(output->motion, nullptr);
        ASSERT_NE(output->values, nullptr);
        EXPECT_EQ(output->values->m_FloatCount, 3u);
        EXPECT_EQ(output->motion->m_HorizontalMotionWeight, 0.f);
        EXPECT_TRUE(SameBytes(output->motion->m_PrevMotionX, xform{}));
        // The pointers must be null afterwards: the output is still to be destroyed, and a second
        // release of the same values would upset the count.
        ReleaseAvatarOutputValues(output, alloc);
        EXPECT_EQ(output->values, nullptr);
        EXPECT_EQ(output->mask, nullptr);
        EXPECT_EQ(output->motion, nullptr);
        DestroyValueArrayConstant(values, heap);

        DestroyAvatarOutput(output, alloc);
        DestroyAvatarWorkspace(workspace, alloc);
        DestroyAvatarConstant(constant, alloc);
        // Null is accepted by each destroy function and must add nothing to the releases.
        DestroyAvatarConstant(nullptr, alloc);
        DestroyAvatarOutput(nullptr, alloc);
        DestroyAvatarWorkspace(nullptr, alloc);
        EXPECT_EQ(alloc.allocations, alloc.releases);
    }
}

TEST(AvatarRecords, AHumanMapsItsNodesBothWaysAndGetsItsPoses)
{
    {
        HumanAvatar avatar;
        const AvatarConstant& c = *avatar.constant;
        ASSERT_EQ(c.m_HumanToAvatarCount, 4u);
        ASSERT_EQ(c.m_AvatarToHumanCount, 5u);
        // Nodes are matched by id. Human node 0 has id 1001, which is avatar node 1, and so on up
        // to 1004 on node 4; the avatar's root, id 1000, has no human node and maps to -1.
        const std::int32_t humanToAvatar[] = {1, 2, 3, 4};
        const std::int32_t avatarToHuman[] = {-1, 0, 1, 2, 3};
        for (std::uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(c.m_HumanToAvatarIndices[i], humanToAvatar[i]) << i;
        for (std::uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(c.m_AvatarToHumanIndices[i], avatarToHuman[i]) << i;
        EXPECT_TRUE(AvatarHasHuman(&c));
        // The workspace works on the human skeleton, so its poses have 4 nodes, while the output
        // pose below has the avatar's 5.
        for (SkeletonPose* pose :
             {avatar.workspace->localPose, avatar.workspace->globalPose, avatar.workspace->scratchPose})
        {
            ASSERT_NE(pose, nullptr);
            EXPECT_EQ(pose->m_Count, 4u);
        }
        ASSERT_NE(avatar.output->skeletonPose, nullptr);
        EXPECT_EQ(avatar.output->skeletonPose->m_Count, 5u);
        EXPECT_EQ(avatar.output->matrixPose, nullptr);
        ASSERT_NE(avatar.output->humanPose, nullptr);
        const HumanPose& pose = *avatar.output->humanPose;
        // A fresh human pose starts from default transforms and zeros, so a step that reads it
        // before it is written sees defined values.
        EXPECT_TRUE(SameBytes(pose.m_RootX, xform{}));
        EXPECT_TRUE(SameBytes(pose.m_LeftHandPose.m_GrabX, xform{}));
        EXPECT_EQ(pose.m_DoFArray[51], 0.f);
        EXPECT_NE(avatar.output->humanPoseBase, nullptr);
    }
    {
        // Without a transform hierarchy the skeleton is written as matrices.
        HumanAvatar avatar(false, false);
        // The matrix pose comes in addition to the skeleton pose, not in its place.
        EXPECT_EQ(avatar.output->skeletonPose->m_Count, 5u);
        ASSERT_NE(avatar.output->matrixPose, nullptr);
        EXPECT_EQ(avatar.output->humanPose, nullptr);
        EXPECT_EQ(avatar.workspace->localPose, nullptr);
    }
    {
        // A human whose skeleton has no nodes maps nothing and is no human.
        CountingAllocator alloc;
        TestSkeleton empty{std::vector<std::int32_t>{}};
        HumanConstant human{};
        human.m_Skeleton.Set(&empty.skeleton);
        AvatarConstant* constant =
            CreateAvatarConstant(nullptr, nullptr, nullptr, &human, nullptr, -1, xform{}, alloc);
        // The count and the array have to agree: with no nodes the count is 0 and no array is
        // allocated.
        EXPECT_EQ(constant->m_HumanToAvatarCount, 0u);
        EXPECT_TRUE(constant->m_HumanToAvatarIndices.IsNull());
        EXPECT_EQ(constant->m_AvatarToHumanCount, 0u);
        EXPECT_TRUE(constant->m_AvatarToHumanIndices.IsNull());
        EXPECT_FALSE(AvatarHasHuman(constant));
        DestroyAvatarConstant(constant, alloc);
        EXPECT_EQ(alloc.allocations, alloc.releases);
    }
    {
        // A generic avatar's root-motion chain maps onto the avatar nodes.
        CountingAllocator alloc;
        TestSkeleton avatarSkeleton{{-1, 0, 1}};
        TestSkeleton motionSkeleton{{-1, 0, 1}, 1000};
        // The ids become 1000, 1002 and 999, out of step with the indices. A mapping by position
        // would give 0, 1, 2; by id it is 0, 2, and -1 for the 999 that the avatar lacks.
        motionSkeleton.ids[1] = 1002;
        motionSkeleton.ids[2] = 999;
        const xform nodeX = MakeX({0.f, 3.f, 0.f, 0.f});
        AvatarConstant* constant = CreateAvatarConstant(avatarSkeleton.get(), nullptr, nullptr, nullptr,
                                                        motionSkeleton.get(), 2, nodeX, alloc);
        EXPECT_EQ(constant->m_MotionNodeIndex, 2);
        EXPECT_EQ(constant->m_MotionNodeX.t.y, 3.f);
        ASSERT_EQ(constant->m_MotionToAvatarCount, 3u);
        EXPECT_EQ(constant->m_MotionToAvatarIndices[0], 0);
        EXPECT_EQ(constant->m_MotionToAvatarIndices[1], 2);
        EXPECT_EQ(constant->m_MotionToAvatarIndices[2], -1);
        EXPECT_EQ(constant->m_HumanToAvatarCount, 0u);
        DestroyAvatarConstant(constant, alloc);
        EXPECT_EQ(alloc.allocations, alloc.releases);
    }
}

TEST(AvatarRecords, FreshMemoryAndInputHoldTheirStartValues)
{
    CountingAllocator alloc;
    AvatarMemory* memory = CreateAvatarMemory(alloc);
    for (const xform* x : {&memory->m_AvatarX, &memory->m_LeftFootX, &memory->m_RightFootX})
        EXPECT_TRUE(SameBytes(*x, xform{}));
    EXPECT_TRUE(SameBytes(memory->m_Pivot, float4{}));
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    // Marks that no pivot has been stored yet. ComputeFeetPivot leaves the velocity uncorrected
    // while this is set, as the FeetPivot cases show.
    EXPECT_EQ(memory->m_FirstEval, 1);
    EXPECT_EQ(memory->m_SkeletonPoseOutputReady, 0);
    AvatarInput* input = CreateAvatarInput(alloc);
    EXPECT_EQ(input->deltaTime, 0.f);
    EXPECT_EQ(input->targetIndex, -1);
    EXPECT_EQ(input->targetTime, 1.f);
    EXPECT_EQ(input->feetPivotWeight, 1.f);
    EXPECT_EQ(input->linearVelocityBlending, 0);
    EXPECT_EQ(input->footIK, 0);
    ReleaseIfSet(memory, alloc);
    ReleaseIfSet(input, alloc);
    // A null record is skipped and not counted as a release.
    ReleaseIfSet(nullptr, alloc);
    EXPECT_EQ(alloc.allocations, alloc.releases);
}

TEST(AvatarRecords, CopyNodeOutputCopiesTheBasePoseOnlyWhereTheDestinationHasOne)
{
    CountingAllocator alloc;
    memory::RotavexAllocator heap(kMemAnimation);
    ValueArrayConstant* shape = CreateValueArrayConstant(kFloatType, 2, heap);
    // One float against the source's two: the copy has to stop at the end of the destination's
    // array.
    ValueArrayConstant* shorter = CreateValueArrayConstant(kFloatType, 1, heap);
    NodeOutput* source = CreateNodeOutput(shape, false, true, false, alloc);
    NodeOutput* withBase = CreateNodeOutput(shorter, false, true, false, alloc);
    // The last flag leaves out the base pose, which makes this the destination that has nowhere to
    // put the source's.
    NodeOutput* withoutBase = CreateNodeOutput(shorter, false, true, true, alloc);
    ASSERT_NE(source->motion, nullptr);
    EXPECT_EQ(withoutBase->humanPoseBase, nullptr);
    source->values->m_FloatValues[0] = 4.f;
    source->values->m_FloatValues[1] = 5.f;
    source->mask->m_FloatValues[0] = 1;
    // The pose and its base get different values, 0.25 and 0.75, so copying one into the other
    // would show.
    source->humanPose->m_DoFArray[7] = 0.25f;
    source->humanPoseBase->m_DoFArray[7] = 0.75f;
    source->motion->m_PrevRootX.t = {1.f, 2.f, 3.f, 0.f};

    for (NodeOutput* destination : {withBase, withoutBase})
    {
        CopyNodeOutput(source, destination, false, true, FullHumanPoseMask());
        EXPECT_EQ(destination->values->m_FloatValues[0], 4.f);
        EXPECT_EQ(destination->mask->m_FloatValues[0], 1);
        EXPECT_EQ(destination->humanPose->m_DoFArray[7], 0.25f);
        EXPECT_EQ(destination->motion->m_PrevRootX.t.y, 2.f);
    }
    EXPECT_EQ(withBase->humanPoseBase->m_DoFArray[7], 0.75f);
    EXPECT_EQ(withoutBase->humanPoseBase, nullptr);

    // Not human: the poses stay.
    source->humanPose->m_DoFArray[7] = 0.5f;
    // The fourth argument is now false, so the destination keeps 0.25 although the source has
    // moved on to 0.5.
    CopyNodeOutput(source, withBase, false, false, FullHumanPoseMask());
    EXPECT_EQ(withBase->humanPose->m_DoFArray[7], 0.25f);

    for (NodeOutput* output : {source, withBase, withoutBase})
        DestroyNodeOutput(output, alloc);
    DestroyNodeOutput(nullptr, alloc);
    DestroyValueArrayConstant(shape, heap);
    DestroyValueArrayConstant(shorter, heap);
    EXPECT_EQ(alloc.allocations, alloc.releases);
}

TEST(AvatarRecords, StoredSkeletonFieldsReadUnderTheirCurrentNames)
{
    RegisterAvatarConstantConversion();
    // The set is looked up by the class and the field's present name, and holds the names under
    // which stored data may still carry that field.
    const FieldRenameSet* skeleton = FindFieldRenames("AvatarConstant", "m_AvatarSkeleton");
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->count("m_Skeleton"), 1u);
    const FieldRenameSet* pose = FindFieldRenames("AvatarConstant", "m_AvatarSkeletonPose");
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->count("m_SkeletonPose"), 1u);
}

TEST(AvatarSteps, AGenericAvatarTakesOnlyItsRootMotion)
{
    HumanAvatar avatar(false);
    SetWalk(avatar.motion());
    avatar.memory->m_AvatarX = MakeX({1.f, 0.f, 0.f, 0.f}, AxisAngle(0.f, 1.f, 0.f, kHalfPi), {2.f, 2.f, 2.f, 1.f});
    // Foot IK is on so that the human steps have a reason to act; only the lack of a human stops
    // them.
    avatar.input->footIK = 1;
    const AvatarMemory memoryBefore = ByteCopy(*avatar.memory);
    const MotionRecord motionBefore = ByteCopy(avatar.motion());

    // All four human steps run on an avatar whose human pose is null, so each must return before
    // it touches the pose, the memory or the motion.
    ComputeFeetPivot(avatar.constant, avatar.input, avatar.memory, avatar.workspace, avatar.output);
    RetargetHumanPose(avatar.constant, avatar.input, avatar.output, avatar.memory, avatar.workspace, true);
    EvaluateHumanIK(avatar.constant, avatar.input, avatar.output, avatar.memory, avatar.workspace, true);
    WriteHumanSkeletonPose(avatar.constant, avatar.input, avatar.output, avatar.memory, avatar.workspace);
    EXPECT_TRUE(SameBytes(*avatar.memory, memoryBefore));
    EXPECT_TRUE(SameBytes(avatar.motion(), motionBefore));

    // Moving 1 along its own x, which the avatar's turn and scale carry to
    // -2 along world z.
    ApplyRootMotionToAvatarX(avatar.constant, avatar.input, avatar.output, avatar.memory, avatar.workspace);
    // The step is applied in the avatar's own space, so the avatar's transform stands on the left;
    // the other order would leave the step unturned and unscaled.
    const xform expected = XformMul(memoryBefore.m_AvatarX, MotionRecord::DeltaTransform(motionBefore));
    ExpectXform(expected, avatar.memory->m_AvatarX, 1e-6f);
    // The check above shares its helpers with the expectation, so this one states the result in
    // plain numbers: a step of 1, scaled by 2 and turned from x to -z, added to the start at x =
    // 1.
    ExpectNear4({1.f, 0.f, -2.f, 0.f}, avatar.memory->m_AvatarX.t, 1e-5f, "t");
}

TEST(AvatarSteps, AHumanRootMotionMovesInHumanScale)
{
    HumanAvatar avatar;
    SetWalk(avatar.motion());
    // With no turn, the result is the step alone.
    avatar.motion().m_AngularVelocity = float4{};
    ApplyRootMotionToAvatarX(avatar.constant, avatar.input, avatar.output, avatar.memory, avatar.workspace);
    // 2 per second for 0.5 seconds is 1, and the human scale of 2 makes it 2. The generic avatar
    // above gets no such factor.
    ExpectNear4({2.f, 0.f, 0.f, 0.f}, avatar.memory->m_AvatarX.t, 1e-6f, "t");
}

TEST(AvatarSteps, FeetPivot)
{
    struct Case
    {
        const char* name;
        float deltaTime;
        float velocityX;
        float horizontalWeight;
        std::uint8_t firstEval;
        float4 leftNow, rightNow;
        float4 oldPivot;
        float expectedWeight;
        float4 expectedVelocity;
    };
    // Where the feet stood in the previous frame, for every case; a case gives only where they are
    // now.
    const float4 left{0.f, 0.f, 0.f, 0.f};
    const float4 right{2.f, 0.f, 0.f, 0.f};
    // The weight runs from 0 on the left foot to 1 on the right, and leans to the slower one. With
    // the left moving 1 and the right 0 it is 1; equal speeds, no movement or a time step of 0
    // give 0.5. In the last case the previous feet's midpoint is (1, 0, 0) and the old pivot (1,
    // 5, 2), so 2 / 0.5 = 4 is added to the z velocity and the height is dropped.
    const Case cases[] = {
        // The feet stood still: the pivot sits halfway, speeds are 0.
        {"still", 0.5f, 0.f, 1.f, 1, left, right, {}, 0.5f, {}},
        {"time step 0", 0.f, 3.f, 1.f, 0, {1.f, 0.f, 0.f, 0.f}, right, {1.f, 0.f, 0.f, 0.f}, 0.5f, {}},
        // The left foot moved 1 while the right stood: the pivot goes onto
        // the right foot, unless the horizontal motion is pinned.
        {"left faster", 0.5f, 0.f, 1.f, 1, {1.f, 0.f, 0.f, 0.f}, right, {}, 1.f, {}},
        {"right faster", 0.5f, 0.f, 1.f, 1, left, {3.f, 0.f, 0.f, 0.f}, {}, 0.f, {}},
        {"pinned", 0.5f, 0.f, 0.f, 1, {1.f, 0.f, 0.f, 0.f}, right, {}, 0.5f, {}},
        // The old pivot lies 5 up and 2 aside of where the previous feet put
        // it: the horizontal part goes into the motion once a pivot exists.
        {"first evaluation", 0.5f, 1.f, 1.f, 1, {0.5f, 0.f, 0.f, 0.f}, {2.5f, 0.f, 0.f, 0.f}, {1.f, 5.f, 2.f, 0.f},
         0.5f, {1.f, 0.f, 0.f, 0.f}},
        {"corrected", 0.5f, 1.f, 1.f, 0, {0.5f, 0.f, 0.f, 0.f}, {2.5f, 0.f, 0.f, 0.f}, {1.f, 5.f, 2.f, 0.f}, 0.5f,
         {1.f, 0.f, 4.f, 0.f}},
    };
    for (const Case& c : cases)
    {
        // Each case needs its own avatar, since the step writes both the memory and the motion
        // record that the next case would read.
        HumanAvatar avatar;
        MotionRecord& motion = avatar.motion();
        motion.m_DeltaTime = c.deltaTime;
        motion.m_Velocity = {c.velocityX, 0.f, 0.f, 0.f};
        motion.m_HorizontalMotionWeight = c.horizontalWeight;
        motion.m_PrevLeftFootX = MakeX(left);
        motion.m_PrevRightFootX = MakeX(right);
        // Goal 0 is the left foot and goal 1 the right; the hands follow.
        avatar.pose().m_GoalArray[0].m_X.t = c.leftNow;
        avatar.pose().m_GoalArray[1].m_X.t = c.rightNow;
        avatar.memory->m_FirstEval = c.firstEval;
        avatar.memory->m_Pivot = c.oldPivot;
        ComputeFeetPivot(avatar.constant, avatar.input, avatar.memory, avatar.workspace, avatar.output);
        EXPECT_FLOAT_EQ(avatar.memory->m_PivotWeight, c.expectedWeight) << c.name;
        // The pivot lies between the feet as they are now, not as they were: for the case of the
        // faster left foot, 1 + (2 - 1) * 1 = 2, which is on the right foot.
        const float4 expectedPivot = c.leftNow + (c.rightNow - c.leftNow) * c.expectedWeight;
        ExpectNear4(expectedPivot, avatar.memory->m_Pivot, 1e-6f, c.name);
        ExpectNear4(c.expectedVelocity, motion.m_Velocity, 1e-5f, c.name);
    }
}

TEST(AvatarSteps, RetargetClearsTheIKWeightsAndPlacesTheFootGoals)
{
    for (const std::uint8_t footIK : {0, 1})
    {
        HumanAvatar avatar;
        HumanPose& pose = avatar.pose();
        // A marker that should turn up in the base pose, which shows that the pose is copied
        // there.
        pose.m_DoFArray[3] = 0.4f;
        pose.m_LookAtWeight = {1.f, 1.f, 1.f, 1.f};
        for (HumanGoal& goal : pose.m_GoalArray)
        {
            // Neither 0 nor 1, so a weight the step failed to write would be noticed.
            goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.7f;
            goal.m_X.t = {0.f, 0.1f, 0.f, 0.f};
        }
        // The right foot points its third axis along +x.
        pose.m_GoalArray[1].m_X.q = AxisAngle(0.f, 1.f, 0.f, kHalfPi);
        // Only x is scaled, so the scale shows on the right foot, whose sideways axis is x, and
        // not on the left, whose is z.
        avatar.memory->m_AvatarX.s = {1.5f, 1.f, 1.f, 1.f};
        avatar.input->footIK = footIK;
        // Feet of no length: the goals stay on the ankles.
        avatar.humanSkeleton.axes[0].length = 0.f;
        RetargetHumanPose(avatar.constant, avatar.input, avatar.output, avatar.memory, avatar.workspace, true);

        EXPECT_EQ(avatar.output->humanPoseBase->m_DoFArray[3], 0.4f);
        EXPECT_TRUE(SameBytes(pose.m_LookAtWeight, float4{}));
        for (std::uint32_t g = 0; g < 4; ++g)
        {
            // Foot IK turns on the two feet alone; the hands are cleared either way, and so are
            // all hint weights.
            const float weight = footIK != 0 && g < 2 ? 1.f : 0.f;
            EXPECT_EQ(pose.m_GoalArray[g].m_WeightT, weight) << g;
            EXPECT_EQ(pose.m_GoalArray[g].m_WeightR, weight) << g;
            EXPECT_EQ(pose.m_GoalArray[g].m_HintWeightT, 0.f) << g;
        }
        // Scale 2 times spacing 0.1, to - for the left foot and + for the
        // right, the avatar's scale on top; the height is the goals' in
        // human scale.
        const float side = footIK != 0 ? 0.2f : 0.f;
        // The height is 0.1 * 2 = 0.2. The left foot moves -0.2 along its third axis, z; the right
        // moves 0.2 along x, which the avatar's scale makes 1.5 * 0.2 = 0.3.
        ExpectNear4({0.f, 0.2f, -side, 0.f}, pose.m_GoalArray[0].m_X.t, 1e-6f, "left");
        ExpectNear4({1.5f * side, 0.2f, 0.f, 0.f}, pose.m_GoalArray[1].m_X.t, 1e-6f, "right");
        ExpectNear4({0.f, 0.2f, 0.f, 0.f}, pose.m_GoalArray[2].m_X.t, 0.f, "hand");
    }
}

TEST(AvatarSteps, HumanIKStoresTheFootGoalsAndComputesHintsOnlyWhenAsked)
{
    for (const bool computeHints : {false, true})
    {
        HumanAvatar avatar;
        HumanPose& pose = avatar.pose();
        pose.m_RootX = MakeX({0.f, 0.9f, 0.f, 0.f});
        pose.m_GoalArray[0].m_X = MakeX({-0.2f, 0.f, 0.f, 0.f});
        pose.m_GoalArray[1].m_X = MakeX({0.2f, 0.f, 0.f, 0.f});
        // Below the root at 0.9 this puts node 1 at a height of 1, and nodes 2 and 3 at 0.6.
        avatar.workspace->localPose->m_X[1].t = {0.f, 0.1f, 0.f, 0.f};
        avatar.workspace->localPose->m_X[2].t = {-0.2f, -0.4f, 0.f, 0.f};
        avatar.workspace->localPose->m_X[3].t = {0.2f, -0.4f, 0.f, 0.f};
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_HintT = {9.f, 9.f, 9.f, 0.f};
        // Kept to show that the global pose is worked out only when hints are asked for.
        const xform globalBefore = avatar.workspace->globalPose->m_X[3];

        EvaluateHumanIK(avatar.constant, avatar.input, avatar.output, avatar.memory, avatar.workspace, computeHints);
        // The body's root transform becomes node 0 of the local pose, with hints or without.
        EXPECT_TRUE(SameBytes(avatar.workspace->localPose->m_X[0], pose.m_RootX));
        EXPECT_TRUE(SameBytes(avatar.memory->m_LeftFootX, pose.m_GoalArray[0].m_X));
        EXPECT_TRUE(SameBytes(avatar.memory->m_RightFootX, pose.m_GoalArray[1].m_X));
        if (!computeHints)
        {
            EXPECT_TRUE(SameBytes(avatar.workspace->globalPose->m_X[3], globalBefore));
            ExpectNear4({9.f, 9.f, 9.f, 0.f}, pose.m_GoalArray[0].m_HintT, 0.f, "hint kept");
            // The remaining checks read hints that this pass did not compute.
            continue;
        }
        // The hands' hints are their elbows (node 1 here); the feet's lie a
        // quarter of the scale of 2 behind their knees along the foot's -Y.
        ExpectNear4({0.f, 1.f, 0.f, 0.f}, pose.m_GoalArray[2].m_HintT, 1e-6f, "elbow");
        // The knee is node 1, at height 1, and 2 / 4 = 0.5 is taken off along -Y, which leaves
        // 0.5.
        ExpectNear4({0.f, 0.5f, 0.f, 0.f}, pose.m_GoalArray[0].m_HintT, 1e-6f, "knee");
    }
}

TEST(AvatarSteps, WritingTheHumanSkeletonKeepsTheHipsWhereTheBodyPutThem)
{
    HumanAvatar avatar;
    // Each bone keeps its whole twist: the twist pass leaves the limbs as
    // they are, up to its angle conversions.
    avatar.human.m_UpperArmTwist = avatar.human.m_ForearmTwist = 1.f;
    avatar.human.m_UpperLegTwist = avatar.human.m_LowerLegTwist = 1.f;
    avatar.humanSkeleton.axes[0].limitMin = {-1.f, -1.f, -1.f, 0.f};
    avatar.humanSkeleton.axes[0].limitMax = {1.f, 1.f, 1.f, 0.f};
    avatar.memory->m_AvatarX = MakeX({5.f, 0.f, 0.f, 0.f}, AxisAngle(0.f, 1.f, 0.f, kHalfPi));
    SkeletonPose* local = avatar.workspace->localPose;
    // Node 0 of the human's local pose is in world space, with the avatar's place and turn already
    // in it. The avatar's transform must therefore be taken out again when the pose is written
    // below node 0.
    local->m_X[0] = MakeX({5.f, 0.9f, 0.f, 0.f}, AxisAngle(0.f, 1.f, 0.f, kHalfPi));
    local->m_X[1] = MakeX({0.f, 0.1f, 0.f, 0.f}, AxisAngle(1.f, 0.f, 0.f, 0.3f));
    local->m_X[2] = MakeX({-0.2f, -0.4f, 0.f, 0.f});
    local->m_X[3] = MakeX({0.2f, -0.4f, 0.f, 0.f});
    // Taken before the call, as the world position the written chain has to reproduce.
    const xform hipsWorld = XformMul(local->m_X[0], local->m_X[1]);

    WriteHumanSkeletonPose(avatar.constant, avatar.input, avatar.output, avatar.memory, avatar.workspace);
    SkeletonPose* written = avatar.output->skeletonPose;
    ExpectXform(avatar.memory->m_AvatarX, written->m_X[0], 0.f);
    // The armature goes back to its default and does not follow the human root, so the hips have
    // to absorb the difference. The hips stand at 0.9 + 0.1 = 1 and the armature at 1, so the
    // written hips end near a local height of 0, not at their default of 0.5.
    ExpectXform(avatar.defaultPose->m_X[1], written->m_X[1], 1e-6f);
    // Within the twist pass's angle conversions.
    ExpectXform(local->m_X[2], written->m_X[3], 5e-4f);
    // Human node i is written to avatar node i + 1, so leg 3 arrives at 4.
    ExpectXform(local->m_X[3], written->m_X[4], 5e-4f);
    // Multiplies down from the root through the armature to the hips, since only the product is
    // promised to match, not the single transforms.
    const xform hipsAgain = XformMul(XformMul(written->m_X[0], written->m_X[1]), written->m_X[2]);
    ExpectXform(hipsWorld, hipsAgain, 5e-4f);
}

TEST(AvatarSteps, TransformValueTransfers)
{
    memory::RotavexAllocator alloc(kMemAnimation);
    TestSkeleton skeleton{{-1, 0, 1, 2}};
    ValueArrayConstant* shape = CreateValueArrayConstant(kPositionType, 4, alloc);
    ValueArray* values = CreateValueArray(shape, alloc);
    ValueArray* moreValues = CreateValueArray(shape, alloc);
    // Value i holds 10 + i, so a result names the element it came from: 12 is element 2.
    for (std::uint32_t i = 0; i < 4; ++i)
        values->m_PositionValues[i] = {float(i) + 10.f, 0.f, 0.f, 0.f};
    SkeletonPose* defaults = CreateSkeletonPose(skeleton.get(), alloc);
    SkeletonPose* pose = CreateSkeletonPose(skeleton.get(), alloc);
    SkeletonPose* back = CreateSkeletonPose(skeleton.get(), alloc);
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        defaults->m_X[i] = MakeX({0.f, float(i), 0.f, 0.f}, AxisAngle(0.f, 0.f, 1.f, 0.1f * float(i)));
        // A marker for nodes the transfer must leave alone; it is neither a default nor a stored
        // value.
        pose->m_X[i] = MakeX({-1.f, -1.f, -1.f, 0.f});
    }
    // Node i reads position value 3 - i; node 2 has no position.
    TransformBinding bindings[4] = {{3, -1, -1}, {2, -1, -1}, {-1, -1, -1}, {0, -1, -1}};

    {
        // An entry other than -1 makes the transfer pass over that node. The last argument of the
        // call is the first node to write, so node 0 is kept although its binding is valid.
        const std::int32_t skip[4] = {-1, -1, -1, 0};
        ValuesToPose(skeleton.get(), defaults, values, bindings, pose, skip, 1);
        ExpectNear4({-1.f, -1.f, -1.f, 0.f}, pose->m_X[0].t, 0.f, "node 0 kept");
        ExpectNear4({12.f, 0.f, 0.f, 0.f}, pose->m_X[1].t, 0.f, "node 1 from values");
        // A node bound to nothing takes its whole transform from the defaults; node 1, bound only
        // in position, takes just the other parts from them.
        ExpectXform(defaults->m_X[2], pose->m_X[2], 0.f);
        ExpectNear4({-1.f, -1.f, -1.f, 0.f}, pose->m_X[3].t, 0.f, "node 3 skipped");
        ExpectNear4(defaults->m_X[1].q, pose->m_X[1].q, 0.f, "rotation from defaults");
    }
    {
        // Down the chain below node 0 and back, through a reversed map.
        TransformBinding full[4] = {{3, 3, 3}, {2, 2, 2}, {1, 1, 1}, {0, 0, 0}};
        ValueArrayConstant* every = CreateValueArrayConstant(kLastType, 12, alloc);
        // Four positions are followed by four of each of the next two types, with the index
        // counted within the type: i = 6 gives type kPositionType + 1 and index 2.
        for (std::uint32_t i = 0; i < 12; ++i)
            every->m_ValueArray[i] = ValueConstant{i, 0, kPositionType + i / 4, i % 4};
        ValueArray* chainValues = CreateValueArray(every, alloc);
        // Node i uses binding 3 - i, and that binding names element i, so the two reversals
        // cancel. A transfer that indexed the bindings by node directly would store the chain back
        // to front.
        const std::int32_t nodeToBinding[4] = {3, 2, 1, 0};
        for (std::uint32_t i = 0; i < 4; ++i)
            pose->m_X[i] = MakeX({float(i), 1.f, 2.f, 0.f}, AxisAngle(1.f, 0.f, 0.f, float(i)), {1.f, 2.f, 3.f, 1.f});
        // Walks from node 3 towards the root and stops before node 0, so elements 3, 2 and 1 are
        // written and element 0 keeps its zero.
        PoseChainToValues(skeleton.get(), pose, full, nodeToBinding, chainValues, 3, 0);
        EXPECT_TRUE(SameBytes(chainValues->m_PositionValues[0], float4{}));
        ValuesToPoseChain(skeleton.get(), defaults, chainValues, full, nodeToBinding, back, 3, 0);
        // The tolerance is 0 because the values are only copied there and back.
        for (std::uint32_t i = 1; i < 4; ++i)
            ExpectXform(pose->m_X[i], back->m_X[i], 0.f);
        // The stop node is left out on the way back too, so it still has the transform the pose
        // was created with.
        EXPECT_TRUE(SameBytes(back->m_X[0], xform{}));
        // Node -1 or the stop node alone does nothing.
        ValuesToPoseChain(skeleton.get(), defaults, chainValues, full, nodeToBinding, back, -1, 0);
        PoseChainToValues(skeleton.get(), pose, full, nodeToBinding, chainValues, 2, 2);

        // Handles the first two bindings only. The last one also names a valid element, 0, which
        // has to stay zero.
        PoseToValuesByBinding(2, pose, bindings, moreValues);
        ExpectNear4(pose->m_X[0].t, moreValues->m_PositionValues[3], 0.f, "binding 0");
        ExpectNear4(pose->m_X[1].t, moreValues->m_PositionValues[2], 0.f, "binding 1");
        ExpectNear4({}, moreValues->m_PositionValues[0], 0.f, "binding 3 not written");
        DestroyValueArray(chainValues, alloc);
        DestroyValueArrayConstant(every, alloc);
    }
    DestroySkeletonPose(defaults, alloc);
    DestroySkeletonPose(pose, alloc);
    DestroySkeletonPose(back, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArray(moreValues, alloc);
    DestroyValueArrayConstant(shape, alloc);
}
