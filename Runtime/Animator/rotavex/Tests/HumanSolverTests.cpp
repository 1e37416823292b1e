// The humanoid solvers on a built T-pose avatar: the body frame, muscles
// folded from missing bones, retargeting one pose onto two avatars of other
// proportions, the two-bone limb with stretch and hint, twist hand-over and
// aim, and the look-at cone.

#include "Runtime/Animator/rotavex/HumanIK.h"
#include "Runtime/Animator/rotavex/HumanLimb.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/HumanRetarget.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"
#include "Tests/Support/HumanoidBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rotavex::test
{
namespace
{
using math::float4;
using Pose = HumanoidBuilder::Pose;
constexpr float kPi = 3.14159265f;

float4 Mid2(float4 a, float4 b)
{
    return (a + b) * 0.5f;
}

float Distance(float4 a, float4 b)
{
    // The w component is left out, so it does not matter what a position carries there.
    const float4 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

bool Finite(const SkeletonPose* pose)
{
    for (std::uint32_t i = 0; i < pose->m_Count; ++i)
    {
        const xform& x = pose->m_X[i];
        // Scale is not looked at, only translation and rotation.
        for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w})
            if (!std::isfinite(v))
                return false;
    }
    return true;
}

// A local pose of the avatar's default and its global pose.
struct Posed
{
    explicit Posed(const HumanoidBuilder& avatar) : avatar(avatar) { Reset(); }
    void Reset()
    {
        SkeletonPoseCopy(avatar.defaultPose(), local.get());
        Global();
    }
    // Must run after every change to the local pose: At reads the global pose, which is stale
    // until then.
    void Global() { SkeletonPoseComputeGlobal(avatar.skeleton(), local.get(), global.get()); }
    // The bone's local rotation turned about a world-space axis (its parent
    // has the identity rotation in the T-pose).
    void Turn(std::int32_t bone, float4 axisAngle)
    {
        xform& x = local->m_X[HumanoidBuilder::Node(bone)];
        // Multiplying on the left turns the bone in its parent's space. That equals world space
        // only while the parent is unrotated, or rotated about the same axis.
        x.q = math::QuatNormalize(math::QuatMul(axisAngle, x.q));
        Global();
    }
    float4 At(std::int32_t bone) { return global->m_X[HumanoidBuilder::Node(bone)].t; }

    // Held by reference, so the avatar must outlive every Posed made from it.
    const HumanoidBuilder& avatar;
    Pose local, global, scratch;
};

constexpr std::int32_t kTop = 1, kMid = 3, kEnd = 5; // the left leg
std::int32_t N(std::int32_t bone)
{
    return HumanoidBuilder::Node(bone);
}
} // namespace

TEST(HumanBodyTest, TheReferencePoseHasTheIdentityRotationAndMissingBonesMoveTheirCentresAndMuscles)
{
    HumanoidBuilder avatar;
    Posed p(avatar);
    ExpectNear4({0.f, 0.f, 0.f, 1.f}, ComputeBodyRotation(avatar.human(), p.global.get()), 1e-6f, "reference");

    HumanoidShape shape;
    // With chest, neck and shoulders gone, the spine has no next bone of its own to end at.
    shape.noChest = shape.noNeck = shape.noShoulders = true;
    HumanoidBuilder bare(shape);
    Posed q(bare);
    // The upper arms, bones 13 and 14, stand in for the missing bones. The weights 0.1 + 2 * 0.45
    // add up to 1, so the centre moves along with the body.
    const float4 expected = q.At(7) * 0.1f + (q.At(13) + q.At(14)) * 0.45f;
    ExpectNear4(expected, ComputeBodyPartCentre(bare.human(), q.global.get(), 7), 1e-6f, "spine centre");
    ExpectNear4(Mid2(p.At(7), p.At(8)), ComputeBodyPartCentre(avatar.human(), p.global.get(), 7), 1e-6f,
                "spine centre with a chest");

    HumanPose pose;
    pose.m_DoFArray[34] = 1.f; // Left Shoulder Down-Up
    pose.m_DoFArray[35] = 1.f; // Left Shoulder Front-Back
    pose.m_DoFArray[3] = 0.25f; // Chest Front-Back
    pose.m_DoFArray[6] = 0.5f; // Neck Nod Down-Up
    FoldMissingBoneMuscles(bare.human(), pose);
    // Shoulder values are rescaled on their way to the arm: a full 1 becomes 0.15 on one axis and
    // 0.28125 on the other. The chest and neck values below pass on unchanged.
    EXPECT_FLOAT_EQ(pose.m_DoFArray[36], 0.15f) << "Left Arm Down-Up";
    EXPECT_FLOAT_EQ(pose.m_DoFArray[37], 0.28125f) << "Left Arm Front-Back";
    EXPECT_FLOAT_EQ(pose.m_DoFArray[0], 0.25f) << "the chest's on the spine";
    EXPECT_FLOAT_EQ(pose.m_DoFArray[9], 0.5f) << "the neck's on the head";
    // The sources are zeroed after folding, so that folding again cannot add them a second time.
    for (int m : {3, 6, 34, 35})
        EXPECT_EQ(pose.m_DoFArray[m], 0.f) << m;
}

TEST(HumanRetargetTest, OnePoseOnTwoProportionsPutsBothFeetOnTheGoalsAndEachBodyOnTheRoot)
{
    HumanoidShape longShins;
    // The leg segments change against each other, 0.54 and 0.3825 instead of 0.45 each, so the
    // same muscle values put the foot somewhere else and only the solver can bring it to the goal.
    longShins.shin *= 1.2f;
    longShins.thigh *= 0.85f;
    longShins.upperArm *= 1.1f;
    longShins.forearm *= 1.1f;
    HumanoidBuilder first, second(longShins);

    HumanPose pose;
    pose.m_RootX.t = {0.1f, 0.9f, 0.2f, 0.f};
    pose.m_RootX.q = AxisAngle(0.f, 1.f, 0.f, 0.3f);
    pose.m_DoFArray[21] = -0.3f; // Left Lower Leg Stretch: a bent knee
    pose.m_DoFArray[29] = -0.2f;
    pose.m_DoFArray[18] = 0.2f; // Left Upper Leg Front-Back
    pose.m_DoFArray[39] = 0.4f; // Left Forearm Stretch
    for (std::uint32_t g = 0; g < 2; ++g)
    {
        pose.m_GoalArray[g].m_X.t = {g == 0 ? 0.25f : -0.05f, 0.15f, 0.35f, 0.f};
        pose.m_GoalArray[g].m_X.q = AxisAngle(0.f, 1.f, 0.f, 0.3f);
    }
    xform root;
    root.t = {1.f, 0.f, -2.f, 0.f};
    float4 feet[2][2];
    int a = 0;
    for (HumanoidBuilder* avatar : {&first, &second})
    {
        Posed p(*avatar);
        HumanPose work;
        // Fills work with the pose as it applies to this avatar and poses the skeleton from it.
        // Everything below measures against work and not against the shared input pose.
        RetargetHumanPoseToSkeleton(avatar->human(), pose, nullptr, root, work, p.local.get(), p.global.get());
        p.Global();
        // The body frame is measured back from the finished skeleton, so it must land on the root
        // that the retargeting reported.
        const xform body = ComputeBodyXform(avatar->human(), p.global.get());
        ExpectNear4(work.m_RootX.t, body.t, 1e-4f, "body frame position");
        // q and -q are the same rotation, so the measured one is brought to the expected sign
        // before comparing components.
        ExpectNear4(math::QuatAlign(work.m_RootX.q, body.q), work.m_RootX.q, 1e-4f, "body frame rotation");

        for (std::uint32_t g = 0; g < 2; ++g)
        {
            // Makes sure the feet start away from their goals; otherwise the check after the solve
            // could pass without any work done.
            EXPECT_GT(Distance(p.At(kGoalLimbs[g][0]), work.m_GoalArray[g].m_X.t), 0.05f) << "a goal to reach";
            // The goals carry no weight until here; it is set after retargeting and before the
            // solve, which would otherwise leave the legs alone.
            work.m_GoalArray[g].m_WeightT = 1.f;
        }
        HumanSolveIK(avatar->human(), work, p.local.get(), p.global.get(), p.scratch.get());
        // The feet are read from the global pose, so it is rebuilt from the solved local one
        // first.
        p.Global();
        ASSERT_TRUE(Finite(p.global.get()));
        for (std::uint32_t g = 0; g < 2; ++g)
        {
            feet[a][g] = p.At(kGoalLimbs[g][0]);
            EXPECT_LT(Distance(feet[a][g], work.m_GoalArray[g].m_X.t), 1e-3f) << "avatar " << a << " goal " << g;
        }
        ++a;
    }
    for (std::uint32_t g = 0; g < 2; ++g)
        EXPECT_LT(Distance(feet[0][g], feet[1][g]), 1e-3f) << "goal " << g;
}

TEST(HumanLimbTest, StretchGrowsTheLimbOnlyNearAndBeyondFullReach)
{
    HumanoidBuilder avatar;
    struct Case
    {
        float reach, stretch, factor;
    };
    const float full = 0.45f + 0.45f;
    // The limb grows a little before it is fully extended: at reach 1 with stretch 0.1 the factor
    // is already 1.025, so 0.9 becomes 0.9225. Far beyond, it stops at 1 + stretch = 1.1. At reach
    // 0.8, or with stretch 0, the lengths stay as they are.
    const Case cases[] = {{1.f, 0.1f, 1.025f}, {3.f, 0.1f, 1.1f}, {0.8f, 0.1f, 1.f}, {3.f, 0.f, 1.f}};
    for (const Case& c : cases)
    {
        Posed p(avatar);
        const float4 top = p.At(kTop);
        const float4 goal = top + float4{0.f, -full * c.reach, 0.f, 0.f};
        // A bone's local translation is its offset from its parent, so these two vectors are the
        // thigh and the shin.
        const float4 mid0 = p.local->m_X[N(kMid)].t, end0 = p.local->m_X[N(kEnd)].t;
        LimbStretch(avatar.skeleton(), N(kTop), N(kMid), N(kEnd), goal, c.stretch, p.local.get(), p.global.get());
        // Both segments take the same factor, which keeps their proportion.
        ExpectNear4(mid0 * c.factor, p.local->m_X[N(kMid)].t, 1e-5f, "mid");
        ExpectNear4(end0 * c.factor, p.local->m_X[N(kEnd)].t, 1e-5f, "end");
    }
}

TEST(HumanLimbTest, TheTwoBoneSolveStraightensFoldsBlendsAndLeavesAStraightLimb)
{
    HumanoidShape shape;
    shape.shin = 0.3f;
    HumanoidBuilder avatar(shape);
    const float la = 0.45f, lb = 0.3f;
    // The solver needs a bent knee to find the axis to bend about, so the cases that expect a
    // movement start from this turn.
    const float4 knee = AxisAngle(1.f, 0.f, 0.f, -0.8f);
    xform goal;

    // Beyond reach: straight toward the goal.
    {
        Posed p(avatar);
        p.Turn(kMid, knee);
        // About 2.06 away, while the leg reaches only 0.45 + 0.3 = 0.75.
        goal.t = p.At(kTop) + float4{0.3f, -2.f, 0.4f, 0.f};
        SolveTwoBoneLimb(avatar.skeleton(), N(kTop), N(kMid), N(kEnd), goal, p.local.get(), p.global.get(), 1.f);
        p.Global();
        EXPECT_NEAR(Distance(p.At(kEnd), p.At(kTop)), la + lb, 2e-3f);
        const float4 toGoal = goal.t - p.At(kTop), toEnd = p.At(kEnd) - p.At(kTop);
        // The dot over the product of the lengths is the cosine between the two directions; 1
        // means the foot lies on the line to the goal.
        EXPECT_NEAR(math::Dot(toGoal, toEnd) / (Distance(goal.t, p.At(kTop)) * (la + lb)), 1.f, 1e-5f);
    }
    // Nearer than the difference of the segments: folded.
    {
        Posed p(avatar);
        p.Turn(kMid, knee);
        // The segments cannot bring the foot nearer to the hip than 0.45 - 0.3 = 0.15, so a goal
        // at 0.05 ends with the foot at about 0.15.
        goal.t = p.At(kTop) + float4{0.f, -0.05f, 0.f, 0.f};
        SolveTwoBoneLimb(avatar.skeleton(), N(kTop), N(kMid), N(kEnd), goal, p.local.get(), p.global.get(), 1.f);
        p.Global();
        EXPECT_NEAR(Distance(p.At(kEnd), p.At(kTop)), la - lb, 3e-3f);
    }
    // Weight 0: where it started.
    {
        Posed p(avatar);
        p.Turn(kMid, knee);
        // The hip is turned as well, so that both stored rotations differ from the identity and a
        // reset to the default pose would be noticed.
        p.Turn(kTop, AxisAngle(0.f, 0.f, 1.f, 0.2f));
        const float4 top0 = p.local->m_X[N(kTop)].q, mid0 = p.local->m_X[N(kMid)].q;
        goal.t = p.At(kTop) + float4{0.2f, -0.4f, 0.3f, 0.f};
        SolveTwoBoneLimb(avatar.skeleton(), N(kTop), N(kMid), N(kEnd), goal, p.local.get(), p.global.get(), 0.f);
        ExpectNear4(top0, math::QuatAlign(top0, p.local->m_X[N(kTop)].q), 1e-5f, "top");
        ExpectNear4(mid0, math::QuatAlign(mid0, p.local->m_X[N(kMid)].q), 1e-5f, "mid");
    }
    // A straight limb has no bend axis: unchanged and finite.
    {
        Posed p(avatar);
        // About 0.54 away and within reach, so only the missing bend axis keeps the limb still.
        // With parallel segments their cross product is zero, and normalising it would give NaN.
        goal.t = p.At(kTop) + float4{0.f, -0.5f, 0.2f, 0.f};
        const float4 top0 = p.local->m_X[N(kTop)].q, mid0 = p.local->m_X[N(kMid)].q;
        SolveTwoBoneLimb(avatar.skeleton(), N(kTop), N(kMid), N(kEnd), goal, p.local.get(), p.global.get(), 1.f);
        EXPECT_TRUE(Finite(p.local.get()));
        ExpectNear4(top0, p.local->m_X[N(kTop)].q, 1e-6f, "top");
        ExpectNear4(mid0, p.local->m_X[N(kMid)].q, 1e-6f, "mid");
    }
}

TEST(HumanLimbTest, AHintTurnsABentLimbFadingNearStraightAndLeavesAStraightOneAlone)
{
    HumanoidBuilder avatar;
    // A twentieth of the leg's length: 0.9 * 0.05 = 0.045. The same 0.05 is passed to
    // ApplyLimbHint below.
    const float k = (0.45f + 0.45f) * 0.05f;
    // Bent so that the knee lies off the hip-to-foot axis by the given
    // distance (segments of equal length: offset = l sin(bend / 2)).
    auto bent = [&](Posed& p, float offset) {
        const float half = std::asin(offset / 0.45f);
        p.Turn(kTop, AxisAngle(1.f, 0.f, 0.f, half));
        // Turning the knee back by twice the hip's angle leaves the foot straight below the hip,
        // with the knee off the line by the offset. The hip's turn is about the same X axis, so it
        // does not disturb this one.
        p.Turn(kMid, AxisAngle(1.f, 0.f, 0.f, -2.f * half));
    };
    const float4 sideways{0.5f, 0.f, 0.f, 0.f};
    // Offsets of 0.0675 and 0.135: one inside the fading range, one past its end at 2k.
    for (const float offset : {1.5f * k, 3.f * k})
    {
        Posed p(avatar);
        bent(p, offset);
        const float4 top = p.At(kTop), mid = p.At(kMid), end = p.At(kEnd);
        float4 u = end - top;
        u = u * (1.f / Distance(end, top));
        // m and h are what remains of knee and hint once the part along the hip-to-foot axis is
        // removed. Turning m onto h therefore moves the knee and leaves the foot in place.
        const float4 m = (mid - top) - u * math::Dot(mid - top, u);
        const float4 hint = mid + sideways;
        const float4 h = (hint - top) - u * math::Dot(hint - top, u);
        // The hint's effect grows with the offset, so 1.5k gives 0.5 and from 2k on it is full.
        const float fade = offset > 2.f * k ? 1.f : 0.5f;
        float4 r = math::Cross(m, h) * fade;
        // The shortest rotation from m to h, not yet normalised: the cross product, with the dot
        // plus both lengths as w. Fading shrinks only the vector part, which makes the angle
        // smaller after normalising.
        r.w = math::Dot(m, h) + std::sqrt(math::Dot(m, m) * math::Dot(h, h));
        const float4 expected = math::QuatNormalize(math::QuatMul(r, p.global->m_X[N(kTop)].q));
        ApplyLimbHint(avatar.skeleton(), N(kTop), N(kMid), N(kEnd), hint, p.local.get(), p.global.get(), 1.f, 0.05f);
        // The global pose is read without rebuilding it, so ApplyLimbHint itself must keep the top
        // bone's global rotation up to date.
        ExpectNear4(expected, p.global->m_X[N(kTop)].q, 1e-5f, offset > 2.f * k ? "full" : "faded to half");
    }
    // On the axis, and on a straight limb.
    for (const bool straight : {false, true})
    {
        Posed p(avatar);
        if (!straight)
            bent(p, 3.f * k);
        // In the first case the hint has no part across the axis, in the second the knee has none.
        // Either way there is no direction to turn, and the hip must not change.
        const float4 hint = straight ? p.At(kMid) + sideways : (p.At(kTop) + p.At(kEnd)) * 0.5f;
        const float4 q0 = p.local->m_X[N(kTop)].q;
        ApplyLimbHint(avatar.skeleton(), N(kTop), N(kMid), N(kEnd), hint, p.local.get(), p.global.get(), 1.f, 0.05f);
        ExpectNear4(q0, p.local->m_X[N(kTop)].q, 1e-6f, straight ? "straight" : "on the axis");
    }
}

TEST(HumanTwistTest, TheEndTwistMovesToTheMidBoneAboveAThresholdAndAimWeightZeroIsTheIdentity)
{
    HumanoidBuilder avatar;
    constexpr std::int32_t kForearm = 15, kHand = 17;
    struct Case
    {
        float degrees;
        float4 axis;
        bool moves;
    };
    // The left arm's joint frames are the world's: X along the arm.
    const Case cases[] = {{0.049f, {1.f, 0.f, 0.f, 0.f}, false},
                          {0.051f, {1.f, 0.f, 0.f, 0.f}, true},
                          {30.f, {1.f, 0.f, 0.f, 0.f}, true},
                          {30.f, {0.f, 1.f, 0.f, 0.f}, false}};
    for (const Case& c : cases)
    {
        Posed p(avatar);
        p.Turn(kHand, AxisAngle(c.axis.x, c.axis.y, c.axis.z, c.degrees * kPi / 180.f));
        const float4 mid0 = p.local->m_X[N(kForearm)].q, end0 = p.local->m_X[N(kHand)].q;
        // The hand relative to the upper arm, before.
        const float4 chain0 = math::QuatMul(mid0, end0);
        HandOverEndTwist(avatar.human(), p.local.get(), p.scratch.get(), kForearm, kHand, 0.05f);
        const float4 mid1 = p.local->m_X[N(kForearm)].q, end1 = p.local->m_X[N(kHand)].q;
        if (!c.moves)
        {
            ExpectNear4(mid0, mid1, 1e-7f, "mid unchanged");
            ExpectNear4(end0, end1, 1e-7f, "end unchanged");
            continue;
        }
        EXPECT_GT(std::fabs(math::Dot(mid0, mid1)), 0.f);
        // The dot of two unit rotations is the cosine of half the angle between them, so a value
        // below 1 means that the forearm turned.
        EXPECT_LT(std::fabs(math::Dot(mid0, mid1)), 1.f - 1e-12f) << c.degrees << ": the mid bone took the twist";
        ExpectNear4(math::QuatAlign(chain0, math::QuatMul(mid1, end1)), chain0, 2e-5f, "the hand stays");
        // The forearm may only roll about its own length; were X to move, the hand's position
        // would move too.
        ExpectNear4(math::QuatRotate(mid1, {1.f, 0.f, 0.f, 0.f}), {1.f, 0.f, 0.f, 0.f}, 2e-5f, "bone axis kept");
    }

    const float4 p{0.f, 1.f, 0.f, 0.f}, o{0.f, 2.f, 0.f, 0.f}, t{1.f, 2.f, 3.f, 0.f};
    ExpectNear4({0.f, 0.f, 0.f, 1.f}, ComputeAimRotation(p, o, AxisAngle(0.f, 0.f, 1.f, 0.4f), {0.f, 1.f, 0.f, 0.f}, t, 0.f),
                1e-7f, "weight 0");
}

TEST(HumanIKTest, TheConeClampsTheLookTargetAndMissingBonesShareNoTurn)
{
    HumanoidBuilder avatar;
    Posed p(avatar);
    constexpr std::int32_t kHead = 10;
    // The head looks along +Z; a target 120 degrees off to its side.
    const float4 origin = (p.global->m_X[N(kHead)].t) +
                          (avatar.defaultPose()->m_X[N(21)].t + avatar.defaultPose()->m_X[N(22)].t) * 0.5f;
    // 120 degrees at distance 2 gives about (1.73, 0, -1), which is to the side and behind.
    const float4 off{std::sin(2.0943951f) * 2.f, 0.f, std::cos(2.0943951f) * 2.f, 0.f};
    const float4 target = origin + off;
    ExpectNear4(target, LookAtConeTarget(avatar.human(), p.global.get(), target, 0.f), 1e-4f, "clamp 0 keeps it");
    // Clamp 0.5: the turn r (half-angle 60 degrees about +Y) becomes
    // (r.xyz x 0.70710678, 0.79289322), applied as it is.
    const float4 f{0.f, 0.f, 2.f, 0.f};
    const float4 r{0.f, std::sin(1.0471976f) * 0.70710678f, 0.f, 0.79289322f};
    const float4 v = math::Cross(r, f);
    // The rotation formula written out, since r is not quite of unit length. Here v is (1.2247, 0,
    // 0), so turned is about (1.942, 0, 0.5): the look stops near 76 degrees instead of 120.
    const float4 turned = f + v * (2.f * r.w) + math::Cross(r, v) * 2.f;
    ExpectNear4(origin + turned, LookAtConeTarget(avatar.human(), p.global.get(), target, 0.5f), 1e-3f, "clamp 0.5");

    // Body weight 1 without a chest: the spine turns alone; with one, both.
    for (const bool chest : {true, false})
    {
        HumanoidShape shape;
        shape.noChest = !chest;
        HumanoidBuilder built(shape);
        Posed q(built);
        HumanPose pose;
        pose.m_LookAtPosition = q.At(kHead) + float4{1.f, 0.f, 1.f, 0.f};
        pose.m_LookAtWeight = {0.f, 1.f, 0.f, 0.f};
        HumanSolveIK(built.human(), pose, q.local.get(), q.global.get(), q.scratch.get());
        // The spine starts at the identity, so w falling below 1 shows a turn.
        EXPECT_LT(q.local->m_X[N(7)].q.w, 1.f - 1e-6f) << "the spine turned";
        // Compares two truth values: the chest has to turn when it is mapped and must stay still
        // when it is not, as its node exists in the skeleton either way.
        EXPECT_EQ(q.local->m_X[N(8)].q.w < 1.f - 1e-6f, chest) << "the chest turned only when mapped";
    }
    // Head weight without a neck: only the head turns; weights over 1 act
    // as 1.
    {
        HumanoidShape shape;
        shape.noNeck = true;
        HumanoidBuilder built(shape);
        Posed q(built), r2(built);
        HumanPose pose;
        pose.m_LookAtPosition = q.At(kHead) + float4{1.f, 0.5f, 1.f, 0.f};
        pose.m_LookAtWeight = {0.f, 0.f, 1.f, 0.f};
        HumanSolveIK(built.human(), pose, q.local.get(), q.global.get(), q.scratch.get());
        EXPECT_LT(q.local->m_X[N(kHead)].q.w, 1.f - 1e-6f);
        // The unmapped neck's share must not be written to its node, hence the exact comparison.
        ExpectNear4({0.f, 0.f, 0.f, 1.f}, q.local->m_X[N(9)].q, 0.f, "neck");
        ExpectNear4({0.f, 0.f, 0.f, 1.f}, q.local->m_X[N(8)].q, 0.f, "chest");

        HumanPose goals;
        goals.m_GoalArray[2].m_X.t = r2.At(17) + float4{-0.1f, -0.2f, 0.15f, 0.f};
        goals.m_GoalArray[2].m_WeightT = 1.f;
        // A separate pose solved at weight 1 is the reference for the one solved at 2.5. Both
        // start from the same T-pose.
        Posed once(built);
        HumanSolveIK(built.human(), goals, once.local.get(), once.global.get(), once.scratch.get());
        goals.m_GoalArray[2].m_WeightT = 2.5f;
        HumanSolveIK(built.human(), goals, r2.local.get(), r2.global.get(), r2.scratch.get());
        // Upper arm, forearm and hand of the left arm. A tolerance of 0 demands that the weight is
        // cut to 1 before use, since a larger one would turn the joints past the solution.
        for (const std::int32_t b : {13, 15, 17})
            ExpectNear4(once.local->m_X[N(b)].q, r2.local->m_X[N(b)].q, 0.f, "over 1 is 1");
    }
}
} // namespace rotavex::test
