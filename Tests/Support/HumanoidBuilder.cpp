/*
 * Lays out a T-pose humanoid from a bone topology table, a mass table and the proportions in the
 * shape, and wires the runtime's records to arrays held in the same object. The constructor works
 * in stages that build on each other: local offsets, then nodes and joint axes, then bone lengths,
 * then the bone-to-node mapping, and last the reference body rotation, which needs all of these.
 * Pose gives tests a matching buffer that is wired up the same way.
 */
#include "Tests/Support/HumanoidBuilder.h"

#include "Runtime/Animator/rotavex/HumanRetarget.h"

#include <cmath>

namespace rotavex::test
{
using math::float4;

namespace
{
// Human bone of each bone's parent, -1 for the hips (under the root).
constexpr std::int32_t kParentBone[kHumanBoneCount] = {-1, 0,  0,  1,  2,  3,  4,  0,  7,  8,  9,  8,
                                                       8,  11, 12, 13, 14, 15, 16, 5,  6,  10, 10, 10};

// Paired left and right bones weigh the same, so the centre of mass stays on the midline. The last
// three entries, eyes and jaw, weigh nothing.
constexpr float kMass[kHumanBoneCount] = {0.145f, 0.1f,  0.1f,  0.05f, 0.05f, 0.01f, 0.01f,  0.1f,
                                          0.15f,  0.01f, 0.07f, 0.01f, 0.01f, 0.03f, 0.03f,  0.02f,
                                          0.02f,  0.006f, 0.006f, 0.002f, 0.002f, 0.f, 0.f, 0.f};

float4 Cross3(float4 a, float4 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.f};
}

// The rotation whose X and Y axes are x and y (unit and perpendicular).
float4 FromBasis(float4 x, float4 y)
{
    // Z is derived as X cross Y, so the basis is right-handed. The three axes become the columns
    // of the matrix below.
    const float4 z = Cross3(x, y);
    const float m00 = x.x, m10 = x.y, m20 = x.z, m01 = y.x, m11 = y.y, m21 = y.z, m02 = z.x, m12 = z.y, m22 = z.z;
    const float trace = m00 + m11 + m22;
    float4 q;
    // Each branch builds the quaternion around a component that is well away from zero, so the
    // normalisation below never divides by almost nothing. For X = +Y and Y = -Z the trace is 0,
    // the second branch gives (1, 1, -1, -1), and the result is (0.5, 0.5, -0.5, -0.5).
    if (trace > 0.f)
        q = {m21 - m12, m02 - m20, m10 - m01, 1.f + trace};
    else if (m00 >= m11 && m00 >= m22)
        q = {1.f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12};
    else if (m11 >= m22)
        q = {m01 + m10, 1.f - m00 + m11 - m22, m21 + m12, m02 - m20};
    else
        q = {m02 + m20, m21 + m12, 1.f - m00 - m11 + m22, m10 - m01};
    const float k = 1.f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return q * k;
}

constexpr float4 kX{1.f, 0.f, 0.f, 0.f}, kY{0.f, 1.f, 0.f, 0.f}, kZ{0.f, 0.f, 1.f, 0.f};
constexpr float4 kMinusX{-1.f, 0.f, 0.f, 0.f}, kMinusY{0.f, -1.f, 0.f, 0.f}, kMinusZ{0.f, 0.f, -1.f, 0.f};

// Each bone's joint frame: X along the bone.
float4 JointFrame(std::int32_t bone)
{
    // Legs run down, feet and toes forward, and arms outward, so left arm bones (odd) use +X and
    // right ones (even) use -X.
    switch (bone)
    {
    case 1: case 2: case 3: case 4: return FromBasis(kMinusY, kZ);
    case 5: case 6: case 19: case 20: return FromBasis(kZ, kMinusY);
    case 11: case 13: case 15: case 17: return FromBasis(kX, kY);
    case 12: case 14: case 16: case 18: return FromBasis(kMinusX, kY);
    case 21: case 22: return FromBasis(kZ, kY);
    // Hips, spine, chest, neck, head and jaw point up and look along -Y of
    // their frames, that is forward.
    default: return FromBasis(kY, kMinusZ);
    }
}

float Length3(float4 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

HumanoidBuilder::Pose::Pose()
{
    // The pose points at the x array of its own object, so a copy would still refer to the
    // source's array; that is why copying is deleted.
    pose.m_Count = kNodeCount;
    pose.m_X.Set(x);
}

HumanoidBuilder::HumanoidBuilder(const HumanoidShape& shape)
{
    const float side[2] = {1.f, -1.f};
    // Offsets are relative to the parent bone, with the left side (s = 0) at +X.
    float4 t[kHumanBoneCount] = {};
    t[0] = {0.f, shape.hipsHeight, 0.f, 0.f};
    for (int s = 0; s < 2; ++s)
    {
        const float k = side[s];
        t[1 + s] = {0.1f * k, -0.05f, 0.f, 0.f};
        t[3 + s] = {0.f, -shape.thigh, 0.f, 0.f};
        t[5 + s] = {0.f, -shape.shin, 0.f, 0.f};
        t[19 + s] = {0.f, -0.05f, shape.footLength, 0.f};
        // Shoulders hang from the chest at 80% of its height: 0.12 up for a chest of 0.15, just
        // below the neck.
        t[11 + s] = {0.05f * k, shape.chest * 0.8f, 0.f, 0.f};
        t[13 + s] = {0.12f * k, 0.f, 0.f, 0.f};
        t[15 + s] = {shape.upperArm * k, 0.f, 0.f, 0.f};
        t[17 + s] = {shape.forearm * k, 0.f, 0.f, 0.f};
        t[21 + s] = {0.03f * k, 0.06f, 0.08f, 0.f};
    }
    t[7] = {0.f, 0.1f, 0.f, 0.f};
    t[8] = {0.f, shape.spine, 0.f, 0.f};
    t[9] = {0.f, shape.chest, 0.f, 0.f};
    t[10] = {0.f, shape.neck, 0.f, 0.f};
    t[23] = {0.f, -0.02f, 0.05f, 0.f};

    m_Skeleton.m_Count = kNodeCount;
    m_Skeleton.m_Node.Set(m_Nodes);
    m_Skeleton.m_ID.Set(m_Ids);
    m_Skeleton.m_AxesArray.Set(m_Axes);
    m_DefaultPose.m_Count = kNodeCount;
    m_DefaultPose.m_X.Set(m_DefaultX);
    m_Nodes[0] = {-1, -1};
    m_Ids[0] = 1000;
    for (std::int32_t b = 0; b < std::int32_t(kHumanBoneCount); ++b)
    {
        const std::int32_t node = Node(b);
        // The hips' parent of -1 becomes node 0, the root. Each parent has a lower node index than
        // its children.
        m_Nodes[node].m_ParentId = kParentBone[b] < 0 ? 0 : Node(kParentBone[b]);
        m_Nodes[node].m_AxesId = node;
        m_Ids[node] = 1000u + std::uint32_t(node);
        m_DefaultX[node].t = t[b];
        Axes& axes = m_Axes[node];
        axes.postQ = JointFrame(b);
        // Default local rotations are the identity: the zero-muscle pose is
        // the T-pose.
        axes.preQ = axes.postQ;
        // The limits are plus and minus 60 degrees (pi / 3 radians) on each axis.
        axes.limitMin = {-1.0471976f, -1.0471976f, -1.0471976f, 0.f};
        axes.limitMax = {1.0471976f, 1.0471976f, 1.0471976f, 0.f};
        axes.type = kSwingThenTwist;
        // This length stays only for bones without an entry in the child table, such as head,
        // hands and toes.
        axes.length = 0.1f;
    }
    // Bone lengths: the distance to the child a limb chain continues in.
    const std::int32_t child[kHumanBoneCount] = {7, 3, 4, 5, 6, 19, 20, 8, 9, 10, -1, 13, 14,
                                                 15, 16, 17, 18, -1, -1, -1, -1, -1, -1, -1};
    for (std::int32_t b = 0; b < std::int32_t(kHumanBoneCount); ++b)
    {
        if (child[b] >= 0)
            m_Axes[Node(b)].length = Length3(t[child[b]]);
    }
    // The table would give the slanted distance to the toes, 0.13 for the default offset (0,
    // -0.05, 0.12), so the feet are set to the plain foot length of 0.12.
    m_Axes[Node(5)].length = shape.footLength;
    m_Axes[Node(6)].length = shape.footLength;

    // An index of -1 marks a finger bone as unmapped.
    for (HandConstant& hand : m_Hands)
        for (std::int32_t& index : hand.m_FingerBoneIndex)
            index = -1;
    m_Human.m_Skeleton.Set(&m_Skeleton);
    m_Human.m_DefaultPose.Set(&m_DefaultPose);
    m_Human.m_LeftHand.Set(&m_Hands[0]);
    m_Human.m_RightHand.Set(&m_Hands[1]);
    for (std::int32_t b = 0; b < std::int32_t(kHumanBoneCount); ++b)
    {
        m_Human.m_BoneToNode[b] = Node(b);
        m_Human.m_BoneMass[b] = kMass[b];
    }
    // Only the mapping is cleared; the node, its axes and the mass entry stay as they were.
    if (shape.noChest)
        m_Human.m_BoneToNode[8] = -1;
    if (shape.noNeck)
        m_Human.m_BoneToNode[9] = -1;
    if (shape.noShoulders)
        m_Human.m_BoneToNode[11] = m_Human.m_BoneToNode[12] = -1;
    if (shape.noEyes)
        m_Human.m_BoneToNode[21] = m_Human.m_BoneToNode[22] = -1;
    m_Human.m_Scale = shape.scale;
    m_Human.m_UpperArmTwist = m_Human.m_ForearmTwist = shape.twist;
    m_Human.m_UpperLegTwist = m_Human.m_LowerLegTwist = shape.twist;
    m_Human.m_ArmStretch = shape.armStretch;
    m_Human.m_LegStretch = shape.legStretch;
    m_Human.m_FeetSpacing = 0.f;

    // The reference body rotation is the T-pose's own.
    Pose global;
    // This comes last because it reads the finished skeleton, default pose and mapping, including
    // bones unmapped above.
    SkeletonPoseComputeGlobal(&m_Skeleton, &m_DefaultPose, global.get());
    m_Human.m_ReferenceBodyX = xform{};
    m_Human.m_ReferenceBodyX.q = ComputeBodyRotation(&m_Human, global.get());
}
} // namespace rotavex::test
