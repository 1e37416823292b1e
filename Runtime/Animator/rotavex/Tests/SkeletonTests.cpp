/*
 * Tests poses over a node hierarchy and the conversion between joint angles and rotations, then
 * the fast trigonometry beneath them. Small skeletons are given as lists of parent indices, poses
 * are created from them through an allocator, and local transforms are turned into global ones and
 * back, for a whole skeleton or along one chain. Results are compared with the input, with a
 * second route to the same value, or with numbers worked out by hand. Poses go back to the
 * allocator that made them, and two of the tests count the calls to prove it.
 */
#include "Runtime/Animator/rotavex/Axes.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace rotavex;
using namespace rotavex::test;
using math::float4;

namespace
{
constexpr float kPi = 3.14159265f;
} // namespace

TEST(Skeleton, LocalToGlobalToLocalChainRoundTripsUnderNonUniformScale)
{
    // The parents make a fork: 0-1 is shared, then 2-3 on one side and 4-5 on the other. The chain
    // up from 5 therefore passes 4, 1 and 0 and leaves 2 and 3 out.
    TestSkeleton skeleton({-1, 0, 1, 2, 1, 4});
    CountingAllocator alloc;
    SkeletonPose* local = CreateSkeletonPose(skeleton.get(), alloc);
    SkeletonPose* global = CreateSkeletonPose(skeleton.get(), alloc);
    SkeletonPose* back = CreateSkeletonPose(skeleton.get(), alloc);
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        const float f = static_cast<float>(i + 1);
        local->m_X[i].t = {0.3f * f, -0.2f * f, 0.5f, 0.f};
        // (0, 0.6, 0.8) has length 1, as the axis must for a proper rotation. Scales stay positive
        // over the six nodes: x goes from 1.1 to 1.6 and z from 1.8 down to 0.8, so no mirroring
        // enters this test.
        local->m_X[i].q = math::QuatNormalize(AxisAngle(0.f, 0.6f, 0.8f, 0.4f * f));
        local->m_X[i].s = {1.f + 0.1f * f, 0.5f, 2.f - 0.2f * f, 1.f};
    }
    SkeletonPoseComputeGlobal(skeleton.get(), local, global);

    // Up from the leaf to the root, then down again from the root's child.
    SkeletonPoseComputeLocalChain(skeleton.get(), global, back, 5, 0);
    for (const std::int32_t node : {0, 1, 4, 5})
        ExpectXform(local->m_X[node], back->m_X[node], 1e-4f);
    SkeletonPose* rebuilt = CreateSkeletonPose(skeleton.get(), alloc);
    // The chain ends at node 1, whose global transform needs that of its parent. Node 0 is not
    // written by the call, so it has to be filled in first.
    rebuilt->m_X[0] = global->m_X[0];
    SkeletonPoseComputeGlobalChain(skeleton.get(), back, rebuilt, 5, 1);
    for (const std::int32_t node : {1, 4, 5})
        ExpectXform(global->m_X[node], rebuilt->m_X[node], 1e-4f);
    // Nodes off the chain are not written.
    ExpectXform(xform{}, rebuilt->m_X[3], 0.f);

    // The rotation-only chains agree with the full ones on rotations.
    SkeletonPose* rotations = CreateSkeletonPose(skeleton.get(), alloc);
    // With -1 as the end the chain takes in the root as well, so node 3 must reach its full global
    // rotation. The global one is normalised first because the comparison is component by
    // component.
    SkeletonPoseComputeGlobalRotationChain(skeleton.get(), local, rotations, 3, -1);
    ExpectNear4(math::QuatNormalize(global->m_X[3].q), rotations->m_X[3].q, 1e-5f, "rotation chain");

    for (SkeletonPose* p : {local, global, back, rebuilt, rotations})
        DestroySkeletonPose(p, alloc);
    EXPECT_EQ(alloc.allocations, alloc.releases);
}

TEST(Skeleton, ZeroParentScaleReadsAsOneGoingLocal)
{
    xform parent;
    parent.t = {1.f, 0.f, 0.f, 0.f};
    parent.s = {0.f, 2.f, 1.f, 1.f};
    xform child;
    child.t = {4.f, 4.f, 5.f, 0.f};
    child.s = {3.f, 3.f, 3.f, 1.f};
    // Translation is (4-1, 4, 5) divided by the parent scale with its 0 read as 1, so (3, 4/2,
    // 5/1). Scale is 3/1, 3/2 and 3/1 in the same way. Dividing by the real 0 would give infinity.
    const xform local = XformInvMul(parent, child);
    ExpectNear4({3.f, 2.f, 5.f, 0.f}, local.t, 1e-6f, "t");
    ExpectNear4({3.f, 1.5f, 3.f, 1.f}, local.s, 1e-6f, "s");
}

TEST(Skeleton, GlobalRotationFlipsUnderAMirroringParent)
{
    TestSkeleton skeleton({-1, 0});
    memory::RotavexAllocator alloc(kMemAnimation);
    SkeletonPose* local = CreateSkeletonPose(skeleton.get(), alloc);
    local->m_X[0].s = {-1.f, 1.f, 1.f, 1.f};
    local->m_X[0].q = AxisAngle(0.f, 0.f, 1.f, kPi / 2.f);
    local->m_X[1].q = {0.1f, 0.2f, 0.3f, 0.9f};
    // A mirror in X keeps the x and w of the child's quaternion and negates y and z. The parent's
    // own rotation is then applied on the left.
    const float4 expected = math::QuatMul(local->m_X[0].q, {0.1f, -0.2f, -0.3f, 0.9f});
    ExpectNear4(expected, SkeletonNodeGlobalRotation(skeleton.get(), local, 1), 1e-6f, "mirrored");
    DestroySkeletonPose(local, alloc);
}

TEST(Skeleton, LookupsAndIndexMaps)
{
    TestSkeleton source({-1, 0, 1});
    TestSkeleton destination({-1, 0, 0, 2});
    destination.ids[0] = 1002;
    destination.ids[1] = 1000;
    destination.ids[2] = 1000; // a duplicate: the lower index is found
    destination.ids[3] = 7;
    EXPECT_EQ(SkeletonFindNode(destination.get(), 1000), 1);
    EXPECT_EQ(SkeletonFindNode(destination.get(), 1001), -1);
    std::int32_t map[3];
    // The source ids are 1000, 1001 and 1002. The first is found at 1, the second nowhere, the
    // third at 0, which gives {1, -1, 0}.
    SkeletonBuildIndexArray(map, source.get(), destination.get());
    EXPECT_EQ(std::vector<std::int32_t>(map, map + 3), (std::vector<std::int32_t>{1, -1, 0}));
    std::int32_t reverse[4];
    // The reverse map is made from the forward one and not from the ids: destination node 2 shares
    // id 1000 but was not chosen, so it gets -1, as does node 3 with an id the source lacks.
    SkeletonBuildReverseIndexArray(reverse, map, source.get(), destination.get());
    EXPECT_EQ(std::vector<std::int32_t>(reverse, reverse + 4), (std::vector<std::int32_t>{2, 0, -1, -1}));
}

TEST(Skeleton, PoseCreateCopyAndRelease)
{
    TestSkeleton empty({});
    CountingAllocator alloc;
    // A skeleton without nodes still gets a pose, with a null array, and it costs one allocation
    // that must be released like any other.
    SkeletonPose* none = CreateSkeletonPose(empty.get(), alloc);
    EXPECT_EQ(none->m_Count, 0u);
    EXPECT_TRUE(none->m_X.IsNull());
    DestroySkeletonPose(none, alloc);
    EXPECT_EQ(alloc.allocations, 1);
    EXPECT_EQ(alloc.releases, 1);
    DestroySkeletonPose(nullptr, alloc);
    DestroyMatrixPose(nullptr, alloc);
    EXPECT_EQ(alloc.releases, 1);

    TestSkeleton six({-1, 0, 1, 2, 3, 4});
    TestSkeleton eight({-1, 0, 1, 2, 3, 4, 5, 6});
    SkeletonPose* small = CreateSkeletonPose(six.get(), alloc);
    SkeletonPose* big = CreateSkeletonPose(eight.get(), alloc);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big->m_X.Get()) % 16, 0u);
    for (std::uint32_t i = 0; i < 8; ++i)
        big->m_X[i].t = {static_cast<float>(i), 0.f, 0.f, 0.f};
    // Copies between poses of different size stop at the smaller count. Six of eight nodes fit
    // here, and in the other direction node 7 must keep the -1 set just before.
    SkeletonPoseCopy(big, small);
    EXPECT_EQ(small->m_X[5].t.x, 5.f);
    big->m_X[7].t.x = -1.f;
    SkeletonPoseCopy(small, big);
    EXPECT_EQ(big->m_X[7].t.x, -1.f);
    // The index array names the destination for each source record: record 0 goes to node 7 and
    // record 1 to node 6.
    const std::int32_t index[2] = {7, 6};
    SkeletonPoseScatter(small, big, 2, index);
    EXPECT_EQ(big->m_X[7].t.x, 0.f);
    EXPECT_EQ(big->m_X[6].t.x, 1.f);
    DestroySkeletonPose(small, alloc);
    DestroySkeletonPose(big, alloc);
    EXPECT_EQ(alloc.allocations, alloc.releases);
}

TEST(Skeleton, MatricesComposeAsTheirXforms)
{
    // Uniform scales, where matrix and xform composition agree.
    TestSkeleton skeleton({-1, 0, 1});
    memory::RotavexAllocator alloc(kMemAnimation);
    SkeletonPose* local = CreateSkeletonPose(skeleton.get(), alloc);
    SkeletonPose* global = CreateSkeletonPose(skeleton.get(), alloc);
    MatrixPose* localM = CreateMatrixPose(skeleton.get(), alloc);
    MatrixPose* globalM = CreateMatrixPose(skeleton.get(), alloc);
    MatrixPose* expected = CreateMatrixPose(skeleton.get(), alloc);
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        local->m_X[i].t = {1.f, 2.f * i, -1.f, 1.f};
        local->m_X[i].q = AxisAngle(0.f, 1.f, 0.f, 0.7f * (i + 1));
        // The scales 1.5, 2.5 and 3.5 multiply down the chain to 13.125 at node 2, so a scale
        // dropped at one level would show clearly.
        local->m_X[i].s = float4{1.f, 1.f, 1.f, 1.f} * (1.5f + i);
    }
    SkeletonPoseComputeGlobal(skeleton.get(), local, global);
    SkeletonPoseToMatrices(local, localM);
    SkeletonPoseToMatrices(global, expected);
    MatrixPoseComputeGlobal(skeleton.get(), localM, globalM);
    for (std::uint32_t i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            ExpectNear4(expected->m_M[i].m_Col[c], globalM->m_M[i].m_Col[c], 1e-4f, "column");
    // The last component is replaced by 0 on both sides, which leaves x, y and z of the
    // translation column to compare.
    ExpectNear4({expected->m_M[2].m_Col[3].x, expected->m_M[2].m_Col[3].y, expected->m_M[2].m_Col[3].z, 0.f},
                {globalM->m_M[2].m_Col[3].x, globalM->m_M[2].m_Col[3].y, globalM->m_M[2].m_Col[3].z, 0.f}, 1e-4f,
                "translation");
    for (SkeletonPose* p : {local, global})
        DestroySkeletonPose(p, alloc);
    for (MatrixPose* m : {localM, globalM, expected})
        DestroyMatrixPose(m, alloc);
}

TEST(Skeleton, ChainOnARootCopiesOnlyThatRecord)
{
    TestSkeleton skeleton({-1, 0});
    memory::RotavexAllocator alloc(kMemAnimation);
    SkeletonPose* local = CreateSkeletonPose(skeleton.get(), alloc);
    SkeletonPose* global = CreateSkeletonPose(skeleton.get(), alloc);
    local->m_X[0].t = {5.f, 0.f, 0.f, 0.f};
    local->m_X[1].t = {9.f, 0.f, 0.f, 0.f};
    // Start and end are both the root, so its local record becomes the global one. Node 1 holds 9
    // locally, but its global record must still read 0.
    SkeletonPoseComputeGlobalChain(skeleton.get(), local, global, 0, 0);
    EXPECT_EQ(global->m_X[0].t.x, 5.f);
    EXPECT_EQ(global->m_X[1].t.x, 0.f);
    DestroySkeletonPose(local, alloc);
    DestroySkeletonPose(global, alloc);
}

namespace
{
// One row of the conversion table: the limits of a joint, the values fed in, the rotation they
// must give and the values read back from it. The last differ from the input where information is
// lost, as with a whole turn.
struct AxesCase
{
    const char* what;
    std::int32_t type;
    float4 limitMin, limitMax;
    float4 angles;        // the value vector handed in
    float4 rotation;      // expected rotation
    float4 back;          // expected values converted back
    float tolerance;
};
} // namespace

TEST(Axes, ConversionsBothWays)
{
    // Both the sine and cosine of pi/4, the half angle of a quarter turn. In the first row the
    // value 1 is scaled by the upper limit pi/2 to a quarter turn about X, hence (h, 0, 0, h). In
    // the second, -1 is scaled by the size of the lower limit to a quarter turn backwards about Y.
    const float h = std::sqrt(0.5f);
    const float4 halfPi{kPi / 2.f, kPi / 2.f, kPi / 2.f, 0.f};
    const float4 pi{kPi, kPi, kPi, 0.f};
    const AxesCase cases[] = {
        {"type 2 at the upper limit", kTwistThenSwing, halfPi * -1.f, halfPi, {1, 0, 0, 0}, {h, 0, 0, h},
         {1, 0, 0, 0}, 2e-3f},
        {"swing then twist, no twist", kSwingThenTwist, halfPi * -1.f, halfPi, {0, -1, 0, 0}, {0, -h, 0, h},
         {0, -1, 0, 0}, 2e-3f},
        // 2 at a limit of pi is a whole turn, wrapped to no rotation.
        {"a whole turn wraps", kTwistThenSwing, pi * -1.f, pi, {2, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, 2e-3f},
        // A positive lower limit passes negative values unscaled; a zero
        // upper limit maps every positive value to 0.
        {"wrong-sign and zero limits", 0, {0.5f, -kPi, -kPi, 0}, {kPi, 0, kPi, 0}, {-0.4f, 0.8f, 0, 0},
         math::QuatNormalize({std::tan(-0.2f), 0, 0, 1}), {-0.4f, 0, 0, 0}, 2e-3f},
    };
    for (const AxesCase& c : cases)
    {
        TestSkeleton skeleton({-1, 0});
        // A joint is mapped through an axes record once its node refers to one. A node left at its
        // default has none, which the next test relies on.
        skeleton.nodes[1].m_AxesId = 0;
        skeleton.axes[0].type = c.type;
        skeleton.axes[0].limitMin = c.limitMin;
        skeleton.axes[0].limitMax = c.limitMax;
        memory::RotavexAllocator alloc(kMemAnimation);
        SkeletonPose* pose = CreateSkeletonPose(skeleton.get(), alloc);
        // A translation is set beforehand to show that the conversion writes the rotation and
        // leaves the rest of the record as it was.
        pose->m_X[1].t = {7.f, 0.f, 0.f, 0.f};
        JointAnglesToRotation(skeleton.get(), pose, c.angles, 1);
        ExpectNear4(c.rotation, pose->m_X[1].q, c.tolerance, c.what);
        EXPECT_EQ(pose->m_X[1].t.x, 7.f) << c.what;
        ExpectNear4(c.back, JointRotationToAngles(skeleton.get(), pose, 1), c.tolerance, c.what);
        DestroySkeletonPose(pose, alloc);
    }
}

TEST(Axes, EdgesOfTheConversions)
{
    TestSkeleton skeleton({-1, 0});
    memory::RotavexAllocator alloc(kMemAnimation);
    SkeletonPose* pose = CreateSkeletonPose(skeleton.get(), alloc);

    // No axes: the values are half-angle tangents.
    JointAnglesToRotation(skeleton.get(), pose, {0.5f, 0.f, 0.f, 0.f}, 1);
    ExpectNear4(math::QuatNormalize({0.5f, 0.f, 0.f, 1.f}), pose->m_X[1].q, 1e-6f, "no axes");
    ExpectNear4({0.5f, 0.f, 0.f, 0.f}, JointRotationToAngles(skeleton.get(), pose, 1), 1e-6f, "no axes back");

    // Half a turn (w = 0) goes through the 1e-6 guard to an angle near pi.
    skeleton.nodes[1].m_AxesId = 0;
    skeleton.axes[0].limitMin = {-kPi, -kPi, -kPi, 0.f};
    skeleton.axes[0].limitMax = {kPi, kPi, kPi, 0.f};
    // The tangent of the half angle is x / w, which has no value at w = 0. The resulting angle
    // near pi is then divided by the limit pi, so about 1 is expected.
    pose->m_X[1].q = {1.f, 0.f, 0.f, 0.f};
    const float4 halfTurn = JointRotationToAngles(skeleton.get(), pose, 1);
    EXPECT_NEAR(halfTurn.x, 1.f, 1e-5f);
    EXPECT_TRUE(std::isfinite(halfTurn.x));

    // Euler at a quarter turn about Y takes the gimbal branch: Z is 0.
    skeleton.axes[0].type = kEulerAngles;
    pose->m_X[1].q = AxisAngle(0.f, 1.f, 0.f, kPi / 2.f);
    // Reading back does apply the limits: a quarter turn of pi/2 over the limit pi gives 0.5. The
    // way in does not, so the values read here cannot be passed straight back.
    const float4 euler = JointRotationToAngles(skeleton.get(), pose, 1);
    EXPECT_EQ(euler.z, 0.f);
    EXPECT_NEAR(euler.y, 0.5f, 1e-3f);
    EXPECT_NEAR(euler.x, 0.f, 1e-3f);
    // And Euler angles go in unmapped, in radians.
    JointAnglesToRotation(skeleton.get(), pose, {0.f, kPi / 2.f, 0.f, 0.f}, 1);
    ExpectNear4(AxisAngle(0.f, 1.f, 0.f, kPi / 2.f), pose->m_X[1].q, 2e-3f, "euler");
    DestroySkeletonPose(pose, alloc);
}

TEST(Axes, AlignBoneAxisTurnsTheBoneOntoTheReference)
{
    TestSkeleton skeleton({-1, 0});
    // A quarter turn about Z carries the X axis onto Y, the direction expected at the end. The
    // starting rotation is about X and leaves the X axis where it is, so the alignment has a full
    // 90 degrees to correct.
    const float4 reference = AxisAngle(0.f, 0.f, 1.f, kPi / 2.f);
    float4 rotation = AxisAngle(1.f, 0.f, 0.f, 0.3f);
    const float4 untouched = rotation;
    AlignBoneAxis(skeleton.get(), reference, rotation, 1);
    ExpectNear4(untouched, rotation, 0.f, "no axes");
    skeleton.nodes[1].m_AxesId = 0;
    AlignBoneAxis(skeleton.get(), reference, rotation, 1);
    ExpectNear4({0.f, 1.f, 0.f, 0.f}, math::QuatRotate(rotation, {1.f, 0.f, 0.f, 0.f}), 1e-5f, "aligned");
}

TEST(RotavexMath, FastApproximationsStayNearTheLibrary)
{
    // Bounds a little above what these polynomials reach, so a wrong
    // constant shows.
    float sinError = 0.f, cosError = 0.f, asinError = 0.f, atanError = 0.f;
    for (int i = -4000; i <= 4000; ++i)
    {
        // x covers -10 to 10, more than one full period on each side of zero, so the wrapping of
        // large angles is tested too. p covers -1 to 1, the whole domain of the arcsine with both
        // end points.
        const float x = static_cast<float>(i) * 0.0025f;
        sinError = std::fmax(sinError, std::fabs(math::FastSin(x) - std::sin(x)));
        cosError = std::fmax(cosError, std::fabs(math::FastCos(x) - std::cos(x)));
        const float p = static_cast<float>(i) / 4000.f;
        asinError = std::fmax(asinError, std::fabs(math::FastAsin(p) - std::asin(p)));
        // Negative, zero and positive second arguments reach all quadrants. At i = 0 with b = 0
        // both arguments are zero, where the library returns 0.
        for (const float b : {-1.f, -0.3f, 0.f, 0.5f, 2.f})
            atanError = std::fmax(atanError, std::fabs(math::FastAtan2(x, b) - std::atan2(x, b)));
    }
    EXPECT_LT(sinError, 5e-4f);
    EXPECT_LT(cosError, 5e-4f);
    EXPECT_LT(asinError, 1.2e-3f);
    EXPECT_LT(atanError, 6e-3f);
    EXPECT_EQ(math::FastSin(0.f), 0.f);
}

TEST(RotavexMath, ZeroQuaternionNormalisesToIdentity)
{
    ExpectNear4({0, 0, 0, 1}, math::QuatNormalize({0, 0, 0, 0}), 0.f, "zero");
    // A NaN in one component must not spread: the whole quaternion is replaced by the identity,
    // just as for a length of zero.
    ExpectNear4({0, 0, 0, 1}, math::QuatNormalize({NAN, 0, 0, 1}), 0.f, "nan");
    ExpectNear4({0.6f, 0, 0, 0.8f}, math::QuatNormalize({3, 0, 0, 4}), 1e-7f, "plain");
}
