/*
 * Builds a skeleton pose from muscle values, then measures a body frame (centre of mass and torso
 * direction) on the result and rewrites the hips relative to it, so that the transform given to
 * node 0 places the body rather than the hips. RetargetHumanPoseToSkeleton drives the sequence:
 * default pose, folded muscles, global pose, body frame, hips, then optional goal-pose muscles and
 * translation DoFs. The order matters, because the body frame is read from global positions that
 * must already include the muscles. State passes only through the caller's work, local and global.
 */
#include "Runtime/Animator/rotavex/HumanRetarget.h"

#include "Runtime/Animator/rotavex/Axes.h"
#include "Runtime/Animator/rotavex/HumanConstant.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/Skeleton.h"

#include <cmath>

namespace rotavex
{
using math::float4;

namespace
{
// Bone numbers follow the row order of kBoneMuscles and of the bone names; the switch in
// ComputeBodyPartCentre spells out the same numbers.
constexpr std::uint32_t kHips = 0, kSpine = 7, kChest = 8, kNeck = 9, kHead = 10, kLeftShoulder = 11,
                        kRightShoulder = 12, kLeftUpperArm = 13, kRightUpperArm = 14, kLeftHand = 17,
                        kRightHand = 18;

float4 Mid(float4 a, float4 b)
{
    return (a + b) * 0.5f;
}

// A zero or NaN length gives the zero vector, since the negated comparison catches both.
float4 Normalise3(float4 v)
{
    const float len2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(len2 > 0.f))
        return {0.f, 0.f, 0.f, 0.f};
    const float k = 1.f / std::sqrt(len2);
    return {v.x * k, v.y * k, v.z * k, 0.f};
}

bool Mapped(const HumanConstant* human, std::uint32_t bone)
{
    return human->m_BoneToNode[bone] >= 0;
}

// t placed by the root: R.t + R.q (R.s x (scale x t)).
float4 Placed(const xform& root, float scale, float4 t)
{
    return root.t + math::QuatRotate(root.q, math::Mul(root.s, t * scale));
}

// The rotation of the matrix with columns x, y, z.
float4 MatrixToQuat(float4 x, float4 y, float4 z)
{
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    float4 q;
    // The signs pick the branch whose 1 ± ... term is at least 1 for a rotation, so the
    // normalisation never works on a vanishing quaternion. A half turn about y (m00 = -1, m11 = 1,
    // m22 = -1) takes the third branch: (0, 4, 0, 0), normalised to (0, 1, 0, 0).
    if (m00 >= 0.f)
    {
        if (m11 + m22 >= 0.f)
            q = {m21 - m12, m02 - m20, m10 - m01, 1.f + m00 + m11 + m22};
        else
            q = {1.f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12};
    }
    else
    {
        if (m11 - m22 >= 0.f)
            q = {m01 + m10, 1.f - m00 + m11 - m22, m21 + m12, m02 - m20};
        else
            q = {m02 + m20, m21 + m12, 1.f - m00 - m11 + m22, m10 - m01};
    }
    return math::QuatNormalize(q);
}
} // namespace

// Joints sit at the ends of limbs, so most parts are represented by a mean of neighbouring joints.
// The bone and the neighbours it uses must be mapped: apart from the tests in cases 7 and 8, node
// indices go straight into m_X.
float4 ComputeBodyPartCentre(const HumanConstant* human, const SkeletonPose* global, std::uint32_t bone)
{
    const auto P = [&](std::uint32_t b) { return global->m_X[human->m_BoneToNode[b]].t; };
    switch (bone)
    {
    case 0: return (P(1) + P(2) + P(7)) * 0.33333334f;
    case 1: return Mid(P(1), P(3));
    case 2: return Mid(P(2), P(4));
    case 3: return Mid(P(3), P(5));
    case 4: return Mid(P(4), P(6));
    case 7:
        if (Mapped(human, kChest))
            return Mid(P(7), P(8));
        // Without a chest the spine's part reaches up to the upper arms; the weights still sum to
        // 1 (0.1 + 2 × 0.45).
        return P(7) * 0.1f + (P(13) + P(14)) * 0.45f;
    case 8:
        if (Mapped(human, kNeck) && Mapped(human, kLeftShoulder) && Mapped(human, kRightShoulder))
            return (P(8) + P(9) + P(11) + P(12)) * 0.25f;
        return (P(8) + P(13) + P(14)) * 0.33333334f;
    case 9: return Mid(P(9), P(10));
    case 11: return Mid(P(11), P(13));
    case 12: return Mid(P(12), P(14));
    case 13: return Mid(P(13), P(15));
    case 14: return Mid(P(14), P(16));
    // The left lower arm stands between the upper arm and the hand; the
    // right one between its lower arm and hand.
    case 15: return Mid(P(13), P(17));
    case 16: return Mid(P(16), P(18));
    default: return P(bone);
    }
}

float4 ComputeBodyRotation(const HumanConstant* human, const SkeletonPose* global)
{
    const auto P = [&](std::uint32_t b) { return global->m_X[human->m_BoneToNode[b]].t; };
    // From the middle of the upper legs to the middle of the upper arms.
    const float4 up = Normalise3((P(13) + P(14)) * 0.5f - (P(1) + P(2)) * 0.5f);
    // Left to right, legs and arms summed, so a twist between pelvis and shoulders is averaged.
    const float4 side = Normalise3((P(2) - P(1)) + (P(14) - P(13)));
    const float4 forward = math::Cross(side, up);
    // side need not be perpendicular to up, so x is rebuilt from up and forward; up keeps its
    // direction and side only chooses the turn about it.
    const float4 x = math::Cross(up, forward);
    const float4 q = MatrixToQuat(x, up, forward);
    // Removing the reference rotation makes a body standing as in the reference give the identity.
    return math::QuatNormalize(math::QuatMul(q, math::QuatConj(human->m_ReferenceBodyX.q)));
}

xform ComputeBodyXform(const HumanConstant* human, const SkeletonPose* global)
{
    float4 sum{};
    float mass = 0.f;
    for (std::uint32_t b = 0; b < kHumanBoneCount; ++b)
    {
        if (!Mapped(human, b))
            continue;
        sum = sum + ComputeBodyPartCentre(human, global, b) * human->m_BoneMass[b];
        // Only mapped bones add mass, and dividing by this sum keeps the centre right when some
        // are absent.
        mass += human->m_BoneMass[b];
    }
    xform body;
    // Without mass there is no centre: the hips stand for it.
    body.t = mass > 0.f ? sum * (1.f / mass) : global->m_X[human->m_BoneToNode[kHips]].t;
    body.q = ComputeBodyRotation(human, global);
    body.s = {1.f, 1.f, 1.f, 1.f};
    return body;
}

// Like goes to like, for example neck nod (6) to head nod (9). A shoulder passes on only part of
// its value: with m[34] = 0.4 and m[36] = 0.5, m[36] becomes 0.5 + 0.15 × 0.4 = 0.56. Sums are not
// clamped.
void FoldMissingBoneMuscles(const HumanConstant* human, HumanPose& pose)
{
    float* m = pose.m_DoFArray;
    const auto fold = [m](int to, int from, float share) {
        m[to] += share * m[from];
        // Clearing the source means a second call on the same pose adds nothing more.
        m[from] = 0.f;
    };
    if (!Mapped(human, kNeck))
    {
        fold(9, 6, 1.f);
        fold(10, 7, 1.f);
        fold(11, 8, 1.f);
    }
    if (!Mapped(human, kChest))
    {
        fold(0, 3, 1.f);
        fold(1, 4, 1.f);
        fold(2, 5, 1.f);
    }
    if (!Mapped(human, kLeftShoulder))
    {
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
    }
    if (!Mapped(human, kRightShoulder))
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
    }
}

void ApplyBoneMuscles(const HumanConstant* human, const HumanPose& pose, SkeletonPose* local, std::uint32_t bone)
{
    const std::int32_t node = human->m_BoneToNode[bone];
    if (node < 0)
        return;
    const std::int32_t* muscles = kBoneMuscles[bone];
    // An axis without a muscle gets 0; bone 3, with row {22, -1, 21}, yields (m[22], 0, m[21]).
    const auto value = [&](int axis) { return muscles[axis] >= 0 ? pose.m_DoFArray[muscles[axis]] : 0.f; };
    const float4 angles{value(0), value(1), value(2), 0.f};
    JointAnglesToRotation(human->m_Skeleton.Get(), local, angles, node);
}

void ApplyBodyMuscles(const HumanConstant* human, const HumanPose& pose, SkeletonPose* local)
{
    // Starts after the hips, which have no muscles and whose local transform the retargeting has
    // already rewritten when it calls this a second time.
    for (std::uint32_t b = 1; b < kHumanBoneCount; ++b)
        ApplyBoneMuscles(human, pose, local, b);
    const Skeleton* skeleton = human->m_Skeleton.Get();
    if (human->m_HasLeftHand && !human->m_LeftHand.IsNull())
        ApplyHandPose(human->m_LeftHand->m_FingerBoneIndex, skeleton, pose.m_LeftHandPose, local);
    if (human->m_HasRightHand && !human->m_RightHand.IsNull())
        ApplyHandPose(human->m_RightHand->m_FingerBoneIndex, skeleton, pose.m_RightHandPose, local);
}

void ApplyTranslationDoFs(const HumanConstant* human, const HumanPose& pose, SkeletonPose* local,
                          SkeletonPose* global)
{
    const Skeleton* skeleton = human->m_Skeleton.Get();
    for (std::uint32_t i = 0; i < kHumanTDoFCount; ++i)
    {
        const std::int32_t a = human->m_BoneToNode[kTDoFBones[i][0]];
        const std::int32_t b = human->m_BoneToNode[kTDoFBones[i][1]];
        if (a < 0 || b < 0)
            continue;
        const std::int32_t parent = skeleton->m_Node[b].m_ParentId;
        // Only a's transform relative to its parent is written back, so the chain can be worked
        // out in the space of b's parent without a full global pose.
        if (parent >= 0)
            global->m_X[parent] = xform{};
        global->m_X[b] = local->m_X[b];
        SkeletonPoseComputeGlobalChain(skeleton, local, global, a, b);
        // b's joint frame: its rotation followed by its post rotation. The DoF is expressed in
        // this frame, not in a's.
        const float4 r = math::QuatNormalize(math::QuatMul(global->m_X[b].q, NodePostQ(skeleton, b)));
        const float4 tdof = pose.m_TDoFArray[i];
        // DoFs are stored for a human of scale 1; 0.1 at scale 0.9 moves the bone by 0.09, before
        // b's own scale.
        const float4 offset{tdof.x * human->m_Scale, tdof.y * human->m_Scale, tdof.z * human->m_Scale, 0.f};
        global->m_X[a].t = global->m_X[a].t + math::QuatRotate(r, math::Mul(global->m_X[b].s, offset));
        SkeletonPoseComputeLocalChain(skeleton, global, local, a, a);
    }
}

void RetargetHumanPoseToSkeleton(const HumanConstant* human, const HumanPose& pose, const HumanPose* goalPose,
                                 const xform& root, HumanPose& work, SkeletonPose* local, SkeletonPose* global)
{
    const Skeleton* skeleton = human->m_Skeleton.Get();
    const float scale = human->m_Scale;
    CopyHumanPose(work, pose, 0);
    work.m_RootX.t = Placed(root, scale, pose.m_RootX.t);
    work.m_RootX.q = math::QuatMul(root.q, pose.m_RootX.q);
    work.m_RootX.s = math::Mul(root.s, pose.m_RootX.s);

    const HumanPose& goals = goalPose != nullptr ? *goalPose : pose;
    for (std::uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        const xform& source = goals.m_GoalArray[g].m_X;
        xform& x = work.m_GoalArray[g].m_X;
        x.t = Placed(root, scale, source.t);
        x.q = math::QuatMul(root.q, source.q);
        x.s = math::Mul(root.s, source.s);
        if (g < 2)
        {
            // The goal is the ankle's; the foot's length brings it there.
            const Axes* foot = NodeAxes(skeleton, human->m_BoneToNode[kGoalLimbs[g][0]]);
            const float length = foot != nullptr ? foot->length : 0.f;
            // Needs x.q and x.s as set just above. With length 0.08 and x scale 1 the goal moves
            // 0.08 along its own -x; a foot without axes leaves it in place.
            x.t = x.t + math::QuatRotate(x.q, {-x.s.x * length, 0.f, 0.f, 0.f});
        }
    }

    SkeletonPoseCopy(human->m_DefaultPose.Get(), local);
    FoldMissingBoneMuscles(human, work);
    ApplyBodyMuscles(human, work, local);
    SkeletonPoseComputeGlobal(skeleton, local, global);
    const xform body = ComputeBodyXform(human, global);
    const std::int32_t hips = human->m_BoneToNode[kHips];
    const float4 inverse = math::QuatConj(body.q);
    // Hips as seen from the body frame: inverse(body) × hips. If no mapped bone has mass, body.t
    // is the hips' own position and this translation becomes zero.
    local->m_X[hips].t = math::QuatRotate(inverse, global->m_X[hips].t - body.t);
    local->m_X[hips].q = math::QuatMul(inverse, global->m_X[hips].q);
    local->m_X[hips].s = global->m_X[hips].s;

    if (goalPose != nullptr)
    {
        // The muscles are applied again from the goal pose, but the hips keep the offset measured
        // on the first pose, as the body frame is not recomputed.
        CopyHumanPose(work, *goalPose, 1);
        FoldMissingBoneMuscles(human, work);
        ApplyBodyMuscles(human, work, local);
    }
    if (human->m_HasTDoF)
        ApplyTranslationDoFs(human, work, local, global);
    // Written last, because the body frame above was measured with node 0 as the default pose has
    // it.
    local->m_X[0] = work.m_RootX;
}

float4 ComputeGoalHintPosition(const HumanConstant* human, const SkeletonPose* global, std::uint32_t goal)
{
    const std::int32_t* limb = kGoalLimbs[goal];
    const float4 mid = global->m_X[human->m_BoneToNode[limb[2]]].t;
    if (goal >= 2)
        return mid;
    const std::int32_t foot = human->m_BoneToNode[limb[0]];
    // A foot without axes has its joint frame in its own rotation.
    const float4 r = math::QuatNormalize(math::QuatMul(global->m_X[foot].q, NodePostQ(human->m_Skeleton.Get(), foot)));
    // The second column of r's matrix, that is r applied to (0, 1, 0); the formula holds only for
    // a unit r. The identity gives (0, 1, 0), so at scale 1 the hint lies 0.25 below the knee in
    // y.
    const float4 y{2.f * (r.x * r.y - r.z * r.w), 2.f * (r.y * r.y + r.w * r.w) - 1.f, 2.f * (r.y * r.z + r.x * r.w),
                   0.f};
    const float k = 0.25f * human->m_Scale;
    return {mid.x - k * y.x, mid.y - k * y.y, mid.z - k * y.z, mid.w};
}
} // namespace rotavex
