/*
 * Turns one evaluated frame into an avatar pose: it corrects root motion against the feet pivot,
 * advances the avatar transform, retargets the human pose, solves IK and writes the avatar
 * skeleton. The steps hand data on through the shared records. ComputeFeetPivot rewrites the
 * velocity in the motion record that ApplyRootMotionToAvatarX reads; that one updates m_AvatarX
 * for the retarget and the skeleton write; the retarget fills localPose for EvaluateHumanIK and
 * WriteHumanSkeletonPose. Run out of this order, a step works on the previous frame's data. The
 * transfers at the end move transforms between poses and value arrays through binding indices.
 */
#include "Runtime/Animator/rotavex/AvatarEvaluation.h"

#include "Runtime/Animator/rotavex/HumanIK.h"
#include "Runtime/Animator/rotavex/HumanRetarget.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/ValueArray.h"

#include <cmath>

namespace rotavex
{
using math::float4;

namespace
{
// Slots of the feet in m_GoalArray, shared by the pivot, the foot placement and the foot
// transforms kept in AvatarMemory.
constexpr std::uint32_t kLeftFootGoal = 0;
constexpr std::uint32_t kRightFootGoal = 1;

float Length3(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Components too small to divide by read as 1.
float4 SafeReciprocal(const float4& s)
{
    // The test is on the magnitude, so negative scales keep their sign: -0.5 gives -2, while 0
    // gives 1 and leaves that axis unscaled.
    auto safe = [](float v) { return std::fabs(v) < 1e-9f ? 1.f : v; };
    return {1.f / safe(s.x), 1.f / safe(s.y), 1.f / safe(s.z), 1.f / safe(s.w)};
}

// d.t + rotate(d.q, d.s ⊙ v): a point carried by a transform.
float4 Carry(const xform& d, const float4& v)
{
    return d.t + math::QuatRotate(d.q, math::Mul(d.s, v));
}

// Distance per second a foot moved between its previous goal and where the
// frame's motion carries its current one, measured in the previous goal's
// frame.
float FootSpeed(const xform& delta, const float4& current, const xform& previous, float deltaTime)
{
    // With identity transforms, a foot that goes from x 0 to x 0.1 in 0.05 s has speed 2. The
    // division needs a nonzero deltaTime, which ComputeFeetPivot checks before calling.
    const float4 moved = Carry(delta, current) - previous.t;
    const float4 local = math::Mul(math::QuatRotate(math::QuatConj(previous.q), moved), SafeReciprocal(previous.s));
    return Length3(local) / deltaTime;
}

// t is not clamped: 0 gives a, 1 gives b, and a value outside that range extrapolates.
float4 Lerp3(const float4& a, const float4& b, float t)
{
    return a + (b - a) * t;
}

// Weights must be set again every frame by whoever drives IK.
void ClearIKWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.f;
        goal.m_WeightR = 0.f;
        goal.m_HintWeightT = 0.f;
    }
    pose.m_LookAtWeight = float4{};
}

// A single positive weight is enough, be it one look-at component or one goal's position, rotation
// or hint weight. Zero and negative weights ask for nothing.
bool NeedsIK(const HumanPose& pose)
{
    const float4& look = pose.m_LookAtWeight;
    if (look.x > 0.f || look.y > 0.f || look.z > 0.f || look.w > 0.f)
        return true;
    for (const HumanGoal& goal : pose.m_GoalArray)
        if (goal.m_WeightT > 0.f || goal.m_WeightR > 0.f || goal.m_HintWeightT > 0.f)
            return true;
    return false;
}

// The human's records when the humanoid steps can run on them.
const HumanConstant* HumanOf(const AvatarConstant* constant, const AvatarOutput* output)
{
    // Stricter than AvatarHasHuman: the output must hold a human pose too, so a caller that gets a
    // non-null result may dereference output->humanPose unchecked.
    if (!AvatarHasHuman(constant) || output == nullptr || output->humanPose == nullptr)
        return nullptr;
    return constant->m_HumanDescription.Get();
}

// Each component falls back on its own: a transform bound only by rotation takes its rotation from
// the values and its position and scale from the fallback.
void ReadBinding(const ValueArray* values, const TransformBinding& b, const xform& fallback, xform& out)
{
    out.t = b.position != -1 ? values->m_PositionValues[b.position] : fallback.t;
    out.q = b.rotation != -1 ? values->m_QuaternionValues[b.rotation] : fallback.q;
    out.s = b.scale != -1 ? values->m_ScaleValues[b.scale] : fallback.s;
}

// The reverse of ReadBinding: a component without a value index is dropped, and nothing else in
// the array changes.
void WriteBinding(const xform& x, const TransformBinding& b, ValueArray* values)
{
    if (b.position != -1)
        values->m_PositionValues[b.position] = x.t;
    if (b.rotation != -1)
        values->m_QuaternionValues[b.rotation] = x.q;
    if (b.scale != -1)
        values->m_ScaleValues[b.scale] = x.s;
}
} // namespace

// The order inside matters. The speeds use the delta before it is corrected, and the correction
// uses the stored pivot and weight before the last two lines replace them for the next frame.
void ComputeFeetPivot(const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory,
                      AvatarWorkspace* workspace, AvatarOutput* output)
{
    (void)workspace;
    if (HumanOf(constant, output) == nullptr || output->motion == nullptr)
        return;
    MotionRecord& motion = *output->motion;
    const HumanPose& pose = *output->humanPose;
    xform delta = MotionRecord::DeltaTransform(motion);
    const float4 leftNow = pose.m_GoalArray[kLeftFootGoal].m_X.t;
    const float4 rightNow = pose.m_GoalArray[kRightFootGoal].m_X.t;
    const xform& leftBefore = motion.m_PrevLeftFootX;
    const xform& rightBefore = motion.m_PrevRightFootX;

    float leftSpeed = 0.f;
    float rightSpeed = 0.f;
    // With no elapsed time both speeds stay 0, which puts the pivot midway between the feet
    // instead of dividing by zero.
    if (motion.m_DeltaTime != 0.f)
    {
        leftSpeed = FootSpeed(delta, leftNow, leftBefore, motion.m_DeltaTime);
        rightSpeed = FootSpeed(delta, rightNow, rightBefore, motion.m_DeltaTime);
    }

    if (memory->m_FirstEval == 0)
    {
        // The old pivot against where the previous feet put it with the
        // old weight; the motion absorbs the horizontal part.
        const float4 drift = memory->m_Pivot - Lerp3(leftBefore.t, rightBefore.t, memory->m_PivotWeight);
        // Either weight at 0 turns the correction off. With k 1, an unrotated and unscaled delta
        // and a drift of (0.1, 0.2, 0), the delta gains 0.1 in x and nothing in y, so height is
        // never corrected here.
        const float k = input->feetPivotWeight * motion.m_HorizontalMotionWeight;
        delta.t = Carry(delta, float4{k * drift.x, 0.f, k * drift.z, 0.f});
        // The record keeps velocities, so the corrected translation has to go back into it;
        // changing the local delta alone would not reach ApplyRootMotionToAvatarX.
        MotionRecord::SetVelocityFromDelta(motion, delta.t);
    }

    // A faster left foot moves the pivot toward the right foot.
    const float sum = leftSpeed + rightSpeed;
    // Offset from the middle, between -0.5 and 0.5. Left speed 3 and right speed 1 give a ratio of
    // 0.75 and a shift of 0.25; at a horizontal weight of 1 the pivot weight becomes 0.75, three
    // quarters of the way to the right foot. Two still feet leave it at 0.5.
    float shift = 0.f;
    if (sum > 0.f)
    {
        float ratio = leftSpeed / sum;
        if (ratio < 0.f)
            ratio = 0.f;
        shift = ratio > 1.f ? 0.5f : ratio - 0.5f;
    }
    memory->m_PivotWeight = 0.5f + shift * motion.m_HorizontalMotionWeight;
    memory->m_Pivot = Lerp3(leftNow, rightNow, memory->m_PivotWeight);
}

void ApplyRootMotionToAvatarX(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                              AvatarMemory* memory, AvatarWorkspace* workspace)
{
    (void)input;
    (void)workspace;
    if (output->motion == nullptr)
        return;
    xform delta = MotionRecord::DeltaTransform(*output->motion);
    // Only the translation is scaled: with m_Scale 1.1 a step of 1 moves the avatar by 1.1, while
    // its rotation is unaffected.
    if (AvatarHasHuman(constant))
        delta.t = delta.t * constant->m_HumanDescription->m_Scale;
    // Accumulates onto the stored transform, so a second call in one frame applies the motion
    // twice. The operands do not commute once a rotation is involved.
    memory->m_AvatarX = XformMul(memory->m_AvatarX, delta);
}

// Needs m_AvatarX already advanced for this frame, since it is the root the human is placed at.
void RetargetHumanPose(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                       AvatarMemory* memory, AvatarWorkspace* workspace, bool baseIsCurrent)
{
    const HumanConstant* human = HumanOf(constant, output);
    if (human == nullptr || output->humanPoseBase == nullptr)
        return;
    HumanPose& pose = *output->humanPose;
    const xform root = memory->m_AvatarX;
    HumanPose scratch;
    const HumanPose* second = nullptr;
    if (baseIsCurrent)
    {
        CopyHumanPose(*output->humanPoseBase, pose, 0);
    }
    else
    {
        // The retarget writes its result into pose, so the evaluated pose is copied aside first
        // and passed as the second source; reading it from pose would mix input with output.
        CopyHumanPose(scratch, pose, 0);
        second = &scratch;
    }
    RetargetHumanPoseToSkeleton(human, *output->humanPoseBase, second, root, pose, workspace->localPose,
                                workspace->globalPose);
    // Has to come before the foot placement, which sets the foot weights to 1; clearing afterwards
    // would cancel the foot IK just asked for.
    ClearIKWeights(pose);
    if (input->footIK != 0)
    {
        PlaceFootGoal(Foot::Left, constant, input, memory, workspace, output);
        PlaceFootGoal(Foot::Right, constant, input, memory, workspace, output);
    }
}

void PlaceFootGoal(Foot foot, const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory,
                   AvatarWorkspace* workspace, AvatarOutput* output)
{
    (void)input;
    (void)workspace;
    const HumanConstant* human = HumanOf(constant, output);
    if (human == nullptr)
        return;
    HumanGoal& goal = output->humanPose->m_GoalArray[foot == Foot::Left ? kLeftFootGoal : kRightFootGoal];
    goal.m_WeightT = 1.f;
    goal.m_WeightR = 1.f;
    // Left and right move in opposite directions along the goal's own z axis. With scale 1,
    // spacing 0.1, an unrotated goal and unit avatar scale, the left goal moves by -0.1 and the
    // right by 0.1.
    const float side = foot == Foot::Left ? -1.f : 1.f;
    const float4 offset{0.f, 0.f, side * human->m_Scale * human->m_FeetSpacing, 0.f};
    const float4 r = math::QuatRotate(goal.m_X.q, offset);
    // The y part of the rotated offset is dropped, so a tilted foot keeps its height. The offset
    // is added to the goal in place, so calling this twice for a foot spaces it twice.
    goal.m_X.t = goal.m_X.t + math::Mul(memory->m_AvatarX.s, float4{r.x, 0.f, r.z, 0.f});
}

void EvaluateHumanIK(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                     AvatarMemory* memory, AvatarWorkspace* workspace, bool computeHints)
{
    (void)input;
    const HumanConstant* human = HumanOf(constant, output);
    if (human == nullptr || workspace->localPose == nullptr)
        return;
    HumanPose& pose = *output->humanPose;
    // Read before anything clears the weights. They may have been set by PlaceFootGoal or by
    // whoever drives IK after the retarget.
    const bool needIK = NeedsIK(pose);
    // Done even when no IK runs, because the later skeleton write starts from localPose and needs
    // the current root.
    workspace->localPose->m_X[0] = pose.m_RootX;
    if (needIK || computeHints)
    {
        // Hints and solver both read global transforms, so these are rebuilt after the root was
        // set; the hints come before the solve so that it sees them.
        SkeletonPoseComputeGlobal(human->m_Skeleton.Get(), workspace->localPose, workspace->globalPose);
        if (computeHints)
            for (std::uint32_t g = 0; g < kHumanGoalCount; ++g)
                pose.m_GoalArray[g].m_HintT = ComputeGoalHintPosition(human, workspace->globalPose, g);
        if (needIK)
            HumanSolveIK(human, pose, workspace->localPose, workspace->globalPose, workspace->scratchPose);
    }
    // Taken after the solve and regardless of whether one ran, so the next frame finds the goals
    // of this one.
    memory->m_LeftFootX = pose.m_GoalArray[kLeftFootGoal].m_X;
    memory->m_RightFootX = pose.m_GoalArray[kRightFootGoal].m_X;
    // Last, because the solver needs the weights; they do not carry over into the next frame.
    ClearIKWeights(pose);
}

void WriteHumanSkeletonPose(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                            AvatarMemory* memory, AvatarWorkspace* workspace)
{
    (void)input;
    const HumanConstant* human = HumanOf(constant, output);
    if (human == nullptr || workspace->localPose == nullptr || output->skeletonPose == nullptr ||
        constant->m_HumanToAvatarIndices.IsNull() || constant->m_AvatarSkeletonPose.IsNull())
        return;
    const Skeleton* humanSkeleton = human->m_Skeleton.Get();
    const Skeleton* avatarSkeleton = constant->m_AvatarSkeleton.Get();
    // From the copy below on, globalPose no longer holds global transforms. localPose itself stays
    // as IK left it, since the twists and the hips change are made on the copy.
    SkeletonPose* work = workspace->globalPose;
    SkeletonPose* avatar = output->skeletonPose;

    // The global pose serves as a second local pose from here on.
    SkeletonPoseCopy(workspace->localPose, work);
    HumanApplyLimbTwists(human, work, workspace->scratchPose);

    const std::int32_t h = constant->m_HumanToAvatarIndices[0];
    // Starting from the default pose gives nodes without a human counterpart a defined transform;
    // the scatter then overwrites the mapped ones.
    SkeletonPoseCopy(constant->m_AvatarSkeletonPose.Get(), avatar);
    avatar->m_X[0] = memory->m_AvatarX;
    if (h < 0)
        return;
    // The hips are re-expressed under avatar node h, so the avatar nodes
    // above the human root keep their default transforms while the hips
    // keep their placement.
    const bool hasHips = humanSkeleton->m_Count > 1;
    if (hasHips)
        SkeletonPoseComputeGlobalChain(humanSkeleton, work, work, 1, 1);
    // The chain from h to the root is made global in place, node h's global transform becomes the
    // human root, and the chain is then turned back to local. The hips must be global before the
    // root is replaced, or their placement would follow the new root.
    SkeletonPoseComputeGlobalChain(avatarSkeleton, avatar, avatar, h, 0);
    work->m_X[0] = avatar->m_X[h];
    SkeletonPoseComputeLocalChain(avatarSkeleton, avatar, avatar, h, 0);
    if (hasHips)
        SkeletonPoseComputeLocalChain(humanSkeleton, work, work, 1, 1);
    // The scatter also writes human node 0 onto h, so it is given h's own local transform and
    // leaves that node unchanged.
    work->m_X[0] = avatar->m_X[h];
    SkeletonPoseScatter(work, avatar, constant->m_HumanToAvatarCount, constant->m_HumanToAvatarIndices.Get());
}

// Here bindings and default pose are indexed by node, unlike in the chain version. Nodes below
// first and skipped nodes keep what out already holds.
void ValuesToPose(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                  const TransformBinding* bindings, SkeletonPose* out, const std::int32_t* skip, std::uint32_t first)
{
    for (std::uint32_t i = first; i < skeleton->m_Count; ++i)
    {
        if (skip != nullptr && skip[i] != -1)
            continue;
        ReadBinding(values, bindings[i], defaultPose->m_X[i], out->m_X[i]);
    }
}

void ValuesToPoseChain(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                       const TransformBinding* bindings, const std::int32_t* nodeToBinding, SkeletonPose* out,
                       std::int32_t node, std::int32_t stop)
{
    if (node == -1 || node == stop)
        return;
    // Recurses to the parent first, so ancestors are written before their children; the walk ends
    // above the root or at stop, which is itself not written.
    ValuesToPoseChain(skeleton, defaultPose, values, bindings, nodeToBinding, out, skeleton->m_Node[node].m_ParentId,
                      stop);
    // Used as an index unchecked, so each node on the chain needs a binding. If node 7 has binding
    // 2, values and default come from entry 2 and the result goes to out entry 7.
    const std::int32_t c = nodeToBinding[node];
    ReadBinding(values, bindings[c], defaultPose->m_X[c], out->m_X[node]);
}

// Walks the same chain as ValuesToPoseChain, stop excluded, with pose indexed by node and the
// bindings reached through nodeToBinding.
void PoseChainToValues(const Skeleton* skeleton, const SkeletonPose* pose, const TransformBinding* bindings,
                       const std::int32_t* nodeToBinding, ValueArray* values, std::int32_t node, std::int32_t stop)
{
    if (node == -1 || node == stop)
        return;
    PoseChainToValues(skeleton, pose, bindings, nodeToBinding, values, skeleton->m_Node[node].m_ParentId, stop);
    WriteBinding(pose->m_X[node], bindings[nodeToBinding[node]], values);
}

// Here pose entries are in binding order, not node order, so no node map is needed; both arrays
// must hold at least count entries.
void PoseToValuesByBinding(std::uint32_t count, const SkeletonPose* pose, const TransformBinding* bindings,
                           ValueArray* values)
{
    for (std::uint32_t i = 0; i < count; ++i)
        WriteBinding(pose->m_X[i], bindings[i], values);
}
} // namespace rotavex
