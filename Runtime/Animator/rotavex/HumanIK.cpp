/*
 * Bends a skeleton pose towards a look-at point and the four limb goals, and spreads limb twist
 * along the bones. HumanSolveIK turns spine, chest, neck, head and eyes first, then places and
 * rotates the limbs, since the arms move with the spine. Each pass works on global transforms and
 * writes the changed rotations back to the local pose. Global transforms are refreshed only along
 * the chain the next step reads, so nodes outside those chains can be out of date when the solve
 * returns.
 */
#include "Runtime/Animator/rotavex/HumanIK.h"

#include "Runtime/Animator/rotavex/Axes.h"
#include "Runtime/Animator/rotavex/HumanConstant.h"
#include "Runtime/Animator/rotavex/HumanLimb.h"
#include "Runtime/Animator/rotavex/HumanPose.h"

#include <algorithm>
#include <cmath>

namespace rotavex
{
using math::float4;

namespace
{
constexpr std::int32_t kHips = 0, kSpine = 7, kChest = 8, kNeck = 9, kHead = 10, kLeftEye = 21, kRightEye = 22;

// Looking along -Y of the head's joint frame and +X of an eye's: the aim
// takes the looked-at point opposite its axis.
constexpr float4 kAxisY{0.f, 1.f, 0.f, 0.f};
constexpr float4 kAxisMinusX{-1.f, 0.f, 0.f, 0.f};

float Length3(float4 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Between the eyes when both are mapped, as offsets in the head's frame
// from their default places; the head's position otherwise.
float4 LookAtOrigin(const HumanConstant* human, const SkeletonPose* global)
{
    // The head's index is used unchecked, so the head must be mapped.
    const std::int32_t head = human->m_BoneToNode[kHead];
    const std::int32_t left = human->m_BoneToNode[kLeftEye], right = human->m_BoneToNode[kRightEye];
    const xform& h = global->m_X[head];
    if (left < 0 || right < 0)
        return h.t;
    const SkeletonPose* pose = human->m_DefaultPose.Get();
    // The translations come from the default pose, so eyes already turned or moved do not shift
    // the origin. Head scale is applied before its rotation.
    const float4 average = (pose->m_X[left].t + pose->m_X[right].t) * 0.5f;
    return h.t + math::QuatRotate(h.q, math::Mul(h.s, average));
}

float4 JointFrameRotation(const Skeleton* skeleton, const SkeletonPose* global, std::int32_t node)
{
    // The post rotation takes the node's own axes to its joint frame. Callers that want a node
    // rotation back have to multiply by its conjugate.
    return math::QuatNormalize(math::QuatMul(global->m_X[node].q, NodePostQ(skeleton, node)));
}

// The passes of one call over one human's poses.
struct Solve
{
    const HumanConstant* human;
    const Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;
    float4 target;

    std::int32_t Node(std::int32_t bone) const { return human->m_BoneToNode[bone]; }
    bool Mapped(std::int32_t bone) const { return Node(bone) >= 0; }

    void Refresh(std::int32_t bone, std::int32_t stopBone)
    {
        SkeletonPoseComputeGlobalChain(skeleton, local, global, Node(bone), Node(stopBone));
    }
    void Commit(std::int32_t bone)
    {
        SkeletonPoseComputeLocalRotationChain(skeleton, global, local, Node(bone), Node(bone));
    }
    float4 Frame(std::int32_t bone) const { return JointFrameRotation(skeleton, global, Node(bone)); }
    void Aim(std::int32_t pivot, float4 origin, float4 frame, float4 axis, float weight)
    {
        // Only the pivot's own global rotation is changed here. Bones below it keep their old
        // global transforms until Refresh runs over them, so a further aim that reads the head
        // needs that call first.
        xform& p = global->m_X[Node(pivot)];
        const float4 r = ComputeAimRotation(p.t, origin, frame, axis, target, weight);
        p.q = math::QuatNormalize(math::QuatMul(r, p.q));
        Commit(pivot);
    }
    float4 LookOrigin() const { return LookAtOrigin(human, global); }
};
} // namespace

float4 LookAtConeTarget(const HumanConstant* human, const SkeletonPose* global, const float4& target, float clamp)
{
    const float4 origin = LookAtOrigin(human, global);
    const float4 d = target - origin;
    const float distance = Length3(d);
    const float4 f =
        math::QuatRotate(JointFrameRotation(human->m_Skeleton.Get(), global, human->m_BoneToNode[kHead]),
                         {0.f, -1.f, 0.f, 0.f}) *
        distance;
    // Cross product and dot plus the product of the lengths give, once normalised, the shortest
    // turn from f to d, with w the cosine of half its angle. Scaling f to the target's distance
    // makes the turned vector end at a comparable distance.
    float4 r = math::Cross(f, d);
    r.w = f.x * d.x + f.y * d.y + f.z * d.z + std::sqrt((f.x * f.x + f.y * f.y + f.z * f.z) * distance * distance);
    r = math::QuatNormalize(math::QuatNormalize(r));
    if (r.w < 0.f)
        r = r * -1.f;
    // A clamp of 0 gives c = 0, which w cannot fall below, so nothing is limited. A clamp of 0.5
    // gives about 0.707, which lets turns of up to 90 degrees through unchanged.
    const float c = math::FastCos((1.f - clamp) * 1.5707964f);
    if (c > r.w)
    {
        // Past the limit the turn fades instead of stopping at the edge. With c = 0.707 and w =
        // 0.5, a 120 degree turn, t is 0.293, the vector part shrinks to 0.707 of itself and w
        // becomes 0.793. Near 180 degrees t approaches 1 and the head looks ahead; at the limit t
        // is 0, so there is no jump.
        const float t = (c - r.w) / c;
        r = {r.x * (1.f - t), r.y * (1.f - t), r.z * (1.f - t), c + (1.f - c) * t};
    }
    // The clamped turn is not renormalised: the vector is turned by the
    // quaternion as it is.
    const float4 v = math::Cross(r, f);
    const float4 turned = f + v * (2.f * r.w) + math::Cross(r, v) * 2.f;
    return origin + float4{turned.x, turned.y, turned.z, 0.f};
}

void HumanSolveIK(const HumanConstant* human, const HumanPose& pose, SkeletonPose* local, SkeletonPose* global,
                  SkeletonPose* scratch)
{
    Solve s{human, human->m_Skeleton.Get(), local, global, pose.m_LookAtPosition};
    const float4 lw = pose.m_LookAtWeight;
    const float w0 = std::clamp(lw.x, 0.f, 1.f), w1 = std::clamp(lw.y, 0.f, 1.f);
    const float w2 = std::clamp(lw.z, 0.f, 1.f), w3 = std::clamp(lw.w, 0.f, 1.f);

    // The limit is measured from the head's direction before any bone is turned, so this has to
    // come before the aiming passes, which then share the limited target.
    if (w0 > 0.f)
        s.target = LookAtConeTarget(human, global, s.target, w0);
    if (w1 > 0.f)
    {
        const bool chest = s.Mapped(kChest);
        // With a chest the spine takes half the weight and the chest then aims at what remains
        // with the full weight. The refresh between them lets the chest see where the spine has
        // moved the head.
        s.Aim(kSpine, global->m_X[s.Node(kHead)].t, s.Frame(kHead), kAxisY, chest ? w1 / 2.f : w1);
        if (chest)
        {
            s.Refresh(kHead, kSpine);
            s.Aim(kChest, global->m_X[s.Node(kHead)].t, s.Frame(kHead), kAxisY, w1);
        }
    }
    if (w2 > 0.f)
    {
        s.Refresh(kHead, kSpine);
        if (s.Mapped(kNeck))
            s.Aim(kNeck, s.LookOrigin(), s.Frame(kHead), kAxisY, w2 / 2.f);
        // The point between the eyes moves as the head turns, so the aim is repeated from the new
        // origin. Squaring the weight makes small weights weaker: 0.5 gives 0.25 for each pass.
        for (int i = 0; i < 3; ++i)
        {
            s.Aim(kHead, s.LookOrigin(), s.Frame(kHead), kAxisY, w2 * w2);
            s.Refresh(kHead, kHead);
        }
    }
    if (w3 > 0.f)
    {
        for (const std::int32_t eye : {kLeftEye, kRightEye})
        {
            if (!s.Mapped(eye))
                continue;
            // The chain starts at the spine because any bone from there to the head may have
            // turned since the eye's global transform was computed.
            s.Refresh(eye, kSpine);
            s.Aim(eye, global->m_X[s.Node(eye)].t, s.Frame(eye), kAxisMinusX, w3);
        }
    }

    for (std::uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const std::int32_t end = kGoalLimbs[g][0], top = kGoalLimbs[g][1], mid = kGoalLimbs[g][2];
        if (goal.m_WeightT > 0.f)
        {
            const float w = std::min(goal.m_WeightT, 1.f);
            // The chain reaches up to the hips because the look-at passes may have turned the
            // spine that carries the arms.
            s.Refresh(end, kHips);
            const float4 at = global->m_X[s.Node(end)].t;
            // The stretch aims at the weighted point, so a half weight with the hand at x = 1 and
            // the goal at x = 3 stretches towards 2. The two-bone solve gets the full goal and
            // applies the weight itself.
            const float4 p = at + (goal.m_X.t - at) * w;
            const float stretch = w * (g < 2 ? human->m_LegStretch : human->m_ArmStretch);
            LimbStretch(s.skeleton, s.Node(top), s.Node(mid), s.Node(end), p, stretch, local, global);
            s.Refresh(end, top);
            SolveTwoBoneLimb(s.skeleton, s.Node(top), s.Node(mid), s.Node(end), goal.m_X, local, global, w);
        }
        if (goal.m_HintWeightT > 0.f)
        {
            const float h = std::min(goal.m_HintWeightT, 1.f);
            // The hint comes after the goal solve and works on the limb as that left it, so the
            // limb's global transforms are refreshed first.
            s.Refresh(end, top);
            ApplyLimbHint(s.skeleton, s.Node(top), s.Node(mid), s.Node(end), goal.m_HintT, local, global, h, 0.05f);
        }
    }

    for (std::uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        // Written as a negation so that a NaN weight is skipped as well. Rotations run in their
        // own loop, after positions and hints of all four limbs.
        if (!(goal.m_WeightR > 0.f))
            continue;
        const std::int32_t end = kGoalLimbs[g][0];
        const float w = std::min(goal.m_WeightR, 1.f);
        s.Refresh(end, kHips);
        const float4 current = s.Frame(end);
        const float4 wanted = math::QuatAlign(current, goal.m_X.q);
        // Blending components needs both quaternions on the same side of the sphere, hence the
        // alignment before it, and the result has to be normalised again.
        const float4 q = math::QuatNormalize(current + (wanted - current) * w);
        const float4 post = NodePostQ(s.skeleton, s.Node(end));
        // The blend was made in the joint frame, so the conjugate of the post rotation takes it
        // back to the node's own rotation.
        SetEndBoneGoalRotation(human, math::QuatNormalize(math::QuatMul(q, math::QuatConj(post))), g, local, global,
                               scratch);
    }
}

void HumanApplyLimbTwists(const HumanConstant* human, SkeletonPose* local, SkeletonPose* scratch)
{
    struct Segment
    {
        std::int32_t from, to;
        float factor;
    };
    // In each limb the outer segment comes before the inner one, and the two share a bone: 15 is
    // the start of the first entry and the end of the second. The calls work on the same local
    // pose in turn, so reordering them can change the result.
    const Segment segments[] = {{15, 17, human->m_ForearmTwist},  {13, 15, human->m_UpperArmTwist},
                                {16, 18, human->m_ForearmTwist},  {14, 16, human->m_UpperArmTwist},
                                {3, 5, human->m_LowerLegTwist},   {1, 3, human->m_UpperLegTwist},
                                {4, 6, human->m_LowerLegTwist},   {2, 4, human->m_UpperLegTwist}};
    for (const Segment& segment : segments)
        DistributeBoneTwist(human, local, scratch, segment.from, segment.to, segment.factor);
}
} // namespace rotavex
