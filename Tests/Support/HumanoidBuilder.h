#pragma once
// A humanoid avatar's human for the animation runtime's tests: a 25-node
// skeleton (node 0 the root, node b + 1 human bone b) standing in a T-pose
// facing +Z with its left side at +X, joint axes whose frames point each
// bone's X axis along the bone, a default pose, masses, and the reference
// body rotation measured on that pose. Proportions, human scale, foot
// length and twist and stretch values are parameters. Everything lives in
// one object that does not move (the runtime's records point into
// themselves), so the builder is neither copied nor moved.

#include "Runtime/Animator/rotavex/Axes.h"
#include "Runtime/Animator/rotavex/HumanConstant.h"
#include "Runtime/Animator/rotavex/Skeleton.h"

#include <cstdint>

namespace rotavex::test
{
struct HumanoidShape
{
    float hipsHeight = 1.0f;
    float thigh = 0.45f;
    float shin = 0.45f;
    float footLength = 0.12f;
    float upperArm = 0.3f;
    float forearm = 0.28f;
    float spine = 0.12f;
    float chest = 0.15f;
    float neck = 0.15f;
    float head = 0.1f;
    float scale = 1.0f;
    float twist = 0.5f;
    float armStretch = 0.05f;
    float legStretch = 0.05f;
    // Leave these bones unmapped (their nodes stay in the skeleton).
    bool noChest = false;
    bool noNeck = false;
    bool noShoulders = false;
    bool noEyes = false;
};

class HumanoidBuilder
{
public:
    static constexpr std::uint32_t kNodeCount = 25;

    explicit HumanoidBuilder(const HumanoidShape& shape = {});
    HumanoidBuilder(const HumanoidBuilder&) = delete;
    HumanoidBuilder& operator=(const HumanoidBuilder&) = delete;

    const HumanConstant* human() const { return &m_Human; }
    HumanConstant* human() { return &m_Human; }
    const Skeleton* skeleton() const { return &m_Skeleton; }
    const SkeletonPose* defaultPose() const { return &m_DefaultPose; }
    // The node of a human bone.
    static std::int32_t Node(std::int32_t bone) { return bone + 1; }

    // Poses of this skeleton's size that the tests write into.
    struct Pose
    {
        SkeletonPose pose;
        xform x[kNodeCount];
        Pose();
        Pose(const Pose&) = delete;
        SkeletonPose* operator->() { return &pose; }
        SkeletonPose* get() { return &pose; }
    };

private:
    alignas(16) HumanConstant m_Human{};
    Skeleton m_Skeleton;
    SkeletonNode m_Nodes[kNodeCount];
    std::uint32_t m_Ids[kNodeCount] = {};
    Axes m_Axes[kNodeCount];
    SkeletonPose m_DefaultPose;
    xform m_DefaultX[kNodeCount];
    HandConstant m_Hands[2];
};
} // namespace rotavex::test
