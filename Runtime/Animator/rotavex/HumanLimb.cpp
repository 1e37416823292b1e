/*
 * Solves one limb or bone chain of a humanoid skeleton and writes the result to the local pose.
 * The position solvers read joint positions from the global pose and can leave it stale for the
 * limb, so it must be recomputed from local before the next step that reads it. The twist
 * functions work in scratch, relative to the chain's parent: they record the end's rotation,
 * change the bone above it, then put the recorded rotation back, so the end keeps its orientation.
 */
#include "Runtime/Animator/rotavex/HumanLimb.h"

#include "Runtime/Animator/rotavex/Axes.h"
#include "Runtime/Animator/rotavex/HumanConstant.h"
#include "Runtime/Animator/rotavex/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace rotavex
{
using math::float4;

namespace
{
float4 Vec3(float4 v)
{
    return {v.x, v.y, v.z, 0.f};
}

float Dot3(float4 a, float4 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length3(float4 v)
{
    return std::sqrt(Dot3(v, v));
}

std::int32_t Parent(const Skeleton* skeleton, std::int32_t node)
{
    return skeleton->m_Node[node].m_ParentId;
}

// The shortest rotation taking direction v to direction u, not normalised:
// (v × u, v·u + |v||u|).
float4 ArcRotation(float4 v, float4 u)
{
    float4 r = math::Cross(v, u);
    // Adding |v||u| halves the angle without trigonometry: v = (1, 0, 0) and u = (0, 1, 0) give
    // (0, 0, 1, 1), which normalises to a quarter turn about Z.
    r.w = Dot3(v, u) + std::sqrt(Dot3(v, v) * Dot3(u, u));
    return r;
}

// The parent's entry of the chain's top made the identity, so the chain
// below holds rotations relative to that parent.
void ClearChainParent(const Skeleton* skeleton, SkeletonPose* scratch, std::int32_t top)
{
    const std::int32_t parent = Parent(skeleton, top);
    if (parent >= 0)
        scratch->m_X[parent].q = math::QuatIdentity();
}

float4 ZeroMuscleRotation(const Skeleton* skeleton, std::int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return math::QuatIdentity();
    // JointTwistDegrees computes conj(pre) * q * post; for this q both factors cancel and leave
    // the identity.
    return math::QuatNormalize(math::QuatMul(axes->preQ, math::QuatConj(axes->postQ)));
}

// (1 - w)^4 as the solver computes it.
float FourthPowerOfRest(float w)
{
    // The floor keeps the exponent finite as w nears 1, where the logarithm falls without bound.
    // With w = 0.5 the exponent is 4 * -1 = -4 and the result 0.0625.
    const float y = std::max(4.f * math::FastLog2(1.f - w), -127.f);
    return math::FastExp2(y);
}
} // namespace

// ---- Two-bone limb ----

void LimbStretch(const Skeleton* skeleton, std::int32_t top, std::int32_t mid, std::int32_t end, const float4& goal,
                 float stretch, SkeletonPose* local, const SkeletonPose* global)
{
    (void)skeleton;
    const float4 pt = global->m_X[top].t, pm = global->m_X[mid].t, pe = global->m_X[end].t;
    const float length = Length3(pm - pt) + Length3(pe - pm);
    const float r = Length3(goal - pt) / length;
    if (!(r > 1.f - stretch))
        return;
    // k rises from 0 at ratio 1 - stretch to 1 at 1 + stretch, and its square starts the
    // lengthening gently. With stretch 0.1, ratio 1 gives k = 0.5 and f = 1.025; ratio 1.1 gives f
    // = 1.1, just enough to reach the goal.
    const float k = std::clamp((r - (1.f - stretch)) / (2.f * stretch), 0.f, 1.f);
    const float f = 1.f + stretch * k * k;
    local->m_X[mid].t = local->m_X[mid].t * f;
    local->m_X[end].t = local->m_X[end].t * f;
}

void SolveTwoBoneLimb(const Skeleton* skeleton, std::int32_t top, std::int32_t mid, std::int32_t end,
                      const xform& goal, SkeletonPose* local, SkeletonPose* global, float weight)
{
    const float4 origTop = local->m_X[top].q;
    const float4 origMid = local->m_X[mid].q;

    float4 a = JointRotationToAngles(skeleton, local, mid);
    // The bend plane is taken from this adjusted joint (y angle dropped, z at nine tenths), so the
    // adjustment has to precede the position reads below.
    a = math::Mul(a, {1.f, 0.f, 0.9f, 0.f});
    JointAnglesToRotation(skeleton, local, a, mid);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, mid);

    const float4 pt = global->m_X[top].t, pm = global->m_X[mid].t, pe = global->m_X[end].t;
    const float4 n = math::Cross(pm - pt, pe - pm);
    const float n2 = Dot3(n, n);
    if (!(n2 > 0.f) || !std::isfinite(n2))
    {
        // The top joint is still untouched here, so restoring the middle joint and its chain is
        // enough to undo the attempt.
        local->m_X[mid].q = origMid;
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, mid);
        return;
    }
    const float la = Length3(pm - pt), lb = Length3(pe - pm);
    const float c = Length3(pe - pt), d = Length3(goal.t - pt);
    // Law of cosines for the angle at the middle joint. The clamp turns a goal out of reach into
    // -1, a straight limb. With both segments 1, a current distance of 1.414 gives 90 degrees and
    // a goal distance of 1 gives 60.
    const float cosNow = std::clamp(((la * la + lb * lb) - c * c) / (la * lb) / 2.f, -1.f, 1.f);
    const float cosWanted = std::clamp(((la * la + lb * lb) - d * d) / (la * lb) / 2.f, -1.f, 1.f);
    // Arccosine taken as pi/2 - asin. For 90 and 60 degrees delta is 30, and a positive delta
    // about the segments' normal folds the limb further.
    const float delta = (1.5707964f - math::FastAsin(cosNow)) - (1.5707964f - math::FastAsin(cosWanted));
    const float4 axis = n * (1.f / std::sqrt(n2));
    const float s = math::FastSin(delta / 2.f);
    const float4 bend{axis.x * s, axis.y * s, axis.z * s, math::FastCos(delta / 2.f)};
    global->m_X[mid].q = math::QuatNormalize(math::QuatMul(bend, global->m_X[mid].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, mid, mid);
    const float4 newMid = math::QuatAlign(origMid, local->m_X[mid].q);
    local->m_X[mid].q = math::QuatNormalize(origMid + (newMid - origMid) * weight);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, mid);

    const float4 e = global->m_X[end].t - global->m_X[top].t;
    const float4 g = goal.t - global->m_X[top].t;
    global->m_X[top].q = math::QuatNormalize(math::QuatMul(math::QuatNormalize(ArcRotation(e, g)), global->m_X[top].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, top, top);
    const float4 newTop = local->m_X[top].q;
    const float4 back = math::QuatAlign(newTop, origTop);
    // The middle joint blends linearly but the top's old rotation fades as a fourth power: at
    // weight 0.5 about 6 percent of it remains. global keeps the unweighted swing.
    local->m_X[top].q = math::QuatNormalize(newTop + (back - newTop) * FourthPowerOfRest(weight));
}

void ApplyLimbHint(const Skeleton* skeleton, std::int32_t top, std::int32_t mid, std::int32_t end, const float4& hint,
                   SkeletonPose* local, SkeletonPose* global, float hintWeight, float straightFraction)
{
    const float4 pt = global->m_X[top].t, pm = global->m_X[mid].t, pe = global->m_X[end].t;
    float4 u = Vec3(pe - pt);
    const float ul = Length3(u);
    if (!(ul > 0.f))
        return;
    u = u * (1.f / ul);
    const float4 toMid = Vec3(pm - pt);
    const float4 m = toMid - u * Dot3(toMid, u);
    const float ml = Length3(m);
    if (!(ml > 0.f))
        return;
    const float4 toHint = Vec3(hint - pt);
    const float4 h = toHint - u * Dot3(toHint, u);
    if (!(Length3(h) > 0.f))
        return;
    const float k = (Length3(pm - pt) + Length3(pe - pm)) * straightFraction;
    if (ml <= k)
        return;
    // The turn fades in between k and 2k, since a nearly straight limb has no steady bend
    // direction: with k = 0.1, a middle joint 0.15 off the line gets 0.5.
    const float fade = ml > 2.f * k ? 1.f : 1.f - (2.f * k - ml) / (2.f * k - k);
    const float ww = fade * hintWeight;
    // m and h are both perpendicular to the top-to-end line, so the turn is about that line and
    // the end stays in place. Scaling the vector part weights it: a right angle at ww = 0.5 turns
    // about 53 degrees, not 45.
    float4 r = math::Cross(m, h) * ww;
    r.w = Dot3(m, h) + std::sqrt(Dot3(m, m) * Dot3(h, h));
    global->m_X[top].q = math::QuatNormalize(math::QuatMul(r, global->m_X[top].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, top, top);
}

// ---- Twist and aim ----

float JointTwistDegrees(const Skeleton* skeleton, const float4& localRotation, std::int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    const float4 pre = axes != nullptr ? axes->preQ : math::QuatIdentity();
    const float4 post = axes != nullptr ? axes->postQ : math::QuatIdentity();
    const float4 a = math::QuatNormalize(math::QuatMul(math::QuatMul(math::QuatConj(pre), localRotation), post));
    // Keeps a half turn, where w is 0, from dividing by zero. Equal x and w give 2 * atan(1) = 90
    // degrees.
    const float w = std::fabs(a.w) < 9.99999997e-07f ? 9.99999997e-07f : a.w;
    return std::fabs(2.f * std::atan(a.x / w) * 57.29578f);
}

void DistributeBoneTwist(const HumanConstant* human, SkeletonPose* local, SkeletonPose* scratch, std::int32_t bone,
                         std::int32_t childBone, float factor)
{
    const Skeleton* skeleton = human->m_Skeleton.Get();
    const std::int32_t nb = human->m_BoneToNode[bone];
    const std::int32_t nc = human->m_BoneToNode[childBone];
    ClearChainParent(skeleton, scratch, nb);
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, nc, nb);
    const float4 r0 = local->m_X[nb].q;
    const float4 e0 = scratch->m_X[nc].q;

    float4 m = JointRotationToAngles(skeleton, local, nb);
    m.x *= factor;
    JointAnglesToRotation(skeleton, local, m, nb);
    AlignBoneAxis(skeleton, r0, local->m_X[nb].q, nb);

    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, nc, nb);
    // The child's local rotation, derived from its old rotation under the changed bone, takes up
    // the twist the bone lost: with factor 0.5, the bone keeps half its x angle.
    scratch->m_X[nc].q = e0;
    SkeletonPoseComputeLocalRotationChain(skeleton, scratch, local, nc, nc);
}

void HandOverEndTwist(const HumanConstant* human, SkeletonPose* local, SkeletonPose* scratch, std::int32_t midBone,
                      std::int32_t endBone, float thresholdDegrees)
{
    const Skeleton* skeleton = human->m_Skeleton.Get();
    const std::int32_t nm = human->m_BoneToNode[midBone];
    const std::int32_t ne = human->m_BoneToNode[endBone];
    ClearChainParent(skeleton, scratch, nm);
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, ne, nm);
    const float4 m0 = local->m_X[nm].q;
    const float4 h = scratch->m_X[ne].q;
    if (JointTwistDegrees(skeleton, local->m_X[ne].q, ne) < thresholdDegrees)
        return;

    const float4 zm = ZeroMuscleRotation(skeleton, nm);
    local->m_X[nm].q = zm;
    local->m_X[ne].q = ZeroMuscleRotation(skeleton, ne);
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, ne, nm);
    const float4 v = scratch->m_X[ne].q;
    // v is where the end comes to rest with both joints at zero muscle, so this middle rotation
    // would carry a zero-muscle end exactly to h.
    local->m_X[nm].q = math::QuatNormalize(math::QuatMul(math::QuatMul(h, math::QuatConj(v)), zm));
    AlignBoneAxis(skeleton, m0, local->m_X[nm].q, nm);

    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, ne, nm);
    scratch->m_X[ne].q = h;
    SkeletonPoseComputeLocalRotationChain(skeleton, scratch, local, ne, ne);
}

void SetEndBoneGoalRotation(const HumanConstant* human, const float4& goalRotation, std::uint32_t goal,
                            SkeletonPose* local, const SkeletonPose* global, SkeletonPose* scratch)
{
    const Skeleton* skeleton = human->m_Skeleton.Get();
    const std::int32_t* limb = kGoalLimbs[goal];
    const std::int32_t ne = human->m_BoneToNode[limb[0]];
    const std::int32_t parent = Parent(skeleton, ne);
    const float4 parentRotation = parent >= 0 ? global->m_X[parent].q : math::QuatIdentity();
    // Needs global current for the end's parent. The hand-over that follows preserves the end's
    // rotation relative to the middle bone's parent, so the goal rotation still holds after it.
    local->m_X[ne].q = math::QuatNormalize(math::QuatMul(math::QuatConj(parentRotation), goalRotation));
    HandOverEndTwist(human, local, scratch, limb[2], limb[0], 0.05f);
}

float4 ComputeAimRotation(const float4& pivot, const float4& origin, const float4& viewRotation, const float4& axis,
                          const float4& target, float weight)
{
    const float d = Length3(target - origin);
    // The point at the target's distance along the view, seen from the pivot. axis is subtracted,
    // so it has to point opposite to the look direction.
    const float4 v = Vec3((origin - math::QuatRotate(viewRotation, axis * d)) - pivot);
    const float4 u = Vec3(target - pivot);
    const float4 r = math::QuatNormalize(ArcRotation(v, u));
    return math::QuatNormalize({weight * r.x, weight * r.y, weight * r.z, r.w});
}
} // namespace rotavex
