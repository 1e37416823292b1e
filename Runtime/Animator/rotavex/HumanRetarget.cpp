#include "Runtime/Animator/rotavex/HumanRetarget.h"

#include "Runtime/Animator/rotavex/Axes.h"
#include "Runtime/Animator/rotavex/HumanConstant.h"
#include "Runtime/Animator/rotavex/HumanPose.h"

namespace rotavex
{
using math::float4;

void RetargetHumanPoseToSkeleton(const HumanConstant* human, const HumanPose& pose, const HumanPose* goalPose,
                                 const xform& root, HumanPose& work, SkeletonPose* local, SkeletonPose* global)
{
    (void)human;
    (void)pose;
    (void)goalPose;
    (void)root;
    (void)work;
    (void)local;
    (void)global;
}

float4 ComputeGoalHintPosition(const HumanConstant* human, const SkeletonPose* global, std::uint32_t goal)
{
    const std::int32_t* limb = kGoalLimbs[goal];
    const float4 mid = global->m_X[human->m_BoneToNode[limb[2]]].t;
    if (goal >= 2)
        return mid;
    const std::int32_t foot = human->m_BoneToNode[limb[0]];
    const Skeleton* skeleton = human->m_Skeleton.Get();
    const Axes& axes = skeleton->m_AxesArray[skeleton->m_Node[foot].m_AxesId];
    const float4 r = math::QuatNormalize(math::QuatMul(global->m_X[foot].q, axes.postQ));
    const float4 y{2.f * (r.x * r.y - r.z * r.w), 2.f * (r.y * r.y + r.w * r.w) - 1.f, 2.f * (r.y * r.z + r.x * r.w),
                   0.f};
    const float k = 0.25f * human->m_Scale;
    return {mid.x - k * y.x, mid.y - k * y.y, mid.z - k * y.z, mid.w};
}
} // namespace rotavex
