#include "Runtime/Animator/rotavex/HumanIK.h"

namespace rotavex
{
void HumanSolveIK(const HumanConstant* human, const HumanPose& pose, SkeletonPose* local, SkeletonPose* global,
                  SkeletonPose* scratch)
{
    (void)human;
    (void)pose;
    (void)local;
    (void)global;
    (void)scratch;
}

void HumanApplyLimbTwists(const HumanConstant* human, SkeletonPose* local, SkeletonPose* scratch)
{
    (void)human;
    (void)local;
    (void)scratch;
}
} // namespace rotavex
