/*
 * Composes and inverts transforms, maps nodes between skeletons by id, and creates, copies and
 * converts poses. Whole-pose passes run once in index order, so node 0 must be the root and each
 * later node must name a parent with a smaller index. The chain functions follow parent links
 * instead and update just one branch; their rotation variants write only q. No state is kept
 * between calls, and the caller supplies arrays and poses large enough for the skeleton.
 */
#include "Runtime/Animator/rotavex/Skeleton.h"

#include "Runtime/Animator/rotavex/Memory.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace rotavex
{
using math::float4;

// Scales the child's translation, rotates it, then adds the parent's. With a parent at (1, 0, 0),
// turned 90 degrees about Z and scaled by 2, a child at (1, 0, 0) goes through (2, 0, 0) and (0,
// 2, 0) to (1, 2, 0). The w of the translation is only scaled and added, never rotated. Scales
// multiply per component, so no shear can arise.
xform XformMul(const xform& p, const xform& c)
{
    xform r;
    const float4 moved = math::QuatRotate(p.q, math::Mul(p.s, c.t));
    r.t = {p.t.x + moved.x, p.t.y + moved.y, p.t.z + moved.z, p.t.w + c.t.w * p.s.w};
    r.q = math::QuatMul(p.q, c.q);
    r.s = math::Mul(p.s, c.s);
    return r;
}

xform XformInvMul(const xform& p, const xform& g)
{
    // A collapsed axis would divide by zero; reading it as 1 keeps the result finite, but
    // composing with the same parent again does not then restore g on that axis.
    auto safe = [](float v) { return std::fabs(v) < 1e-9f ? 1.f : v; };
    const float4 inv{1.f / safe(p.s.x), 1.f / safe(p.s.y), 1.f / safe(p.s.z), 1.f / safe(p.s.w)};
    xform r;
    // Undoes XformMul in reverse order: subtract, rotate back, then divide by the scale. The
    // conjugate is the inverse only for a unit p.q.
    const float4 back = math::QuatRotate(math::QuatConj(p.q), g.t - p.t);
    r.t = {back.x * inv.x, back.y * inv.y, back.z * inv.z, (g.t.w - p.t.w) * inv.w};
    r.q = math::QuatMul(math::QuatConj(p.q), g.q);
    r.s = math::Mul(g.s, inv);
    return r;
}

// A linear search: the first match wins for duplicate ids, and -1 means not found.
std::int32_t SkeletonFindNode(const Skeleton* skeleton, std::uint32_t id)
{
    for (std::uint32_t i = 0; i < skeleton->m_Count; ++i)
        if (skeleton->m_ID[i] == id)
            return static_cast<std::int32_t>(i);
    return -1;
}

// out needs one entry per source node and receives destination indices or -1. Each entry costs a
// search, so build the array once and keep it.
void SkeletonBuildIndexArray(std::int32_t* out, const Skeleton* source, const Skeleton* destination)
{
    for (std::uint32_t i = 0; i < source->m_Count; ++i)
        out[i] = SkeletonFindNode(destination, source->m_ID[i]);
}

void SkeletonBuildReverseIndexArray(std::int32_t* out, const std::int32_t* in, const Skeleton* source,
                                    const Skeleton* destination)
{
    // Destination nodes that no source node maps to must read -1, and the loop below writes only
    // the matched ones. For in = {2, -1, 0} and four destination nodes, out becomes {2, -1, 0,
    // -1}. If two source nodes share a target, the later one stays.
    std::fill_n(out, destination->m_Count, -1);
    for (std::uint32_t i = 0; i < source->m_Count; ++i)
        if (in[i] != -1)
            out[in[i]] = static_cast<std::int32_t>(i);
}

namespace
{
// Header then data block, so a pose of no nodes costs only its header.
template <class Pose, class Element, class Field>
Pose* CreatePose(std::uint32_t count, memory::Allocator& alloc, Field field, const Element& fill)
{
    void* header = alloc.Allocate(sizeof(Pose), 8);
    if (header == nullptr)
        return nullptr;
    Pose* pose = new (header) Pose();
    pose->m_Count = count;
    // If this allocation fails, the pose is still returned with its count set and a null field, so
    // a valid pose pointer alone does not prove that there are elements.
    Element* data = count == 0 ? nullptr : static_cast<Element*>(alloc.Allocate(sizeof(Element) * count, 16));
    for (std::uint32_t i = 0; data != nullptr && i < count; ++i)
        new (data + i) Element(fill);
    (pose->*field).Set(data);
    return pose;
}

template <class Pose, class Field>
void DestroyPose(Pose* pose, memory::Allocator& alloc, Field field)
{
    if (pose == nullptr)
        return;
    // The data goes first, because the only pointer to it lives in the header. alloc must be the
    // allocator that made the pose.
    if (!(pose->*field).IsNull())
        alloc.Deallocate((pose->*field).Get());
    alloc.Deallocate(pose);
}

inline std::int32_t Parent(const Skeleton* skeleton, std::int32_t node)
{
    return skeleton->m_Node[node].m_ParentId;
}

// Uses the three axis columns and ignores v.w, so no translation enters; callers add it where they
// need it.
float4 Transform3(const Matrix& p, const float4& v)
{
    return p.m_Col[0] * v.x + p.m_Col[1] * v.y + p.m_Col[2] * v.z;
}
} // namespace

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& alloc)
{
    return CreatePose<SkeletonPose>(skeleton->m_Count, alloc, &SkeletonPose::m_X, xform{});
}

MatrixPose* CreateMatrixPose(const Skeleton* skeleton, memory::Allocator& alloc)
{
    // The translation column has w = 0, not the 1 of a full 4x4 identity. MatrixPoseComputeGlobal
    // adds translations itself and does not rely on it.
    const Matrix identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}};
    return CreatePose<MatrixPose>(skeleton->m_Count, alloc, &MatrixPose::m_M, identity);
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& alloc)
{
    DestroyPose(pose, alloc, &SkeletonPose::m_X);
}

void DestroyMatrixPose(MatrixPose* pose, memory::Allocator& alloc)
{
    DestroyPose(pose, alloc, &MatrixPose::m_M);
}

void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination)
{
    // Nodes beyond the shorter pose keep their old values.
    std::copy_n(source->m_X.Get(), std::min(source->m_Count, destination->m_Count), destination->m_X.Get());
}

void SkeletonPoseScatter(const SkeletonPose* source, SkeletonPose* destination, std::uint32_t count,
                         const std::int32_t* index)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // -1: the node has no counterpart (a human node the avatar lacks).
        if (index[i] >= 0)
            destination->m_X[index[i]] = source->m_X[i];
    }
}

void SkeletonPoseToMatrices(const SkeletonPose* pose, MatrixPose* matrices)
{
    const std::uint32_t n = std::min(pose->m_Count, matrices->m_Count);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const xform& x = pose->m_X[i];
        const float qx = x.q.x, qy = x.q.y, qz = x.q.z, qw = x.q.w;
        Matrix& m = matrices->m_M[i];
        // Each column is a rotated axis times its scale, which holds for a unit quaternion only.
        // For 90 degrees about Z, qz and qw are 0.707 and this column becomes (0, 1, 0): X turns
        // to Y. The space is unchanged, so local xforms give local matrices.
        m.m_Col[0] = float4{1 - 2 * qy * qy - 2 * qz * qz, 2 * qx * qy + 2 * qw * qz, 2 * qx * qz - 2 * qw * qy, 0} *
                     x.s.x;
        m.m_Col[1] = float4{2 * qx * qy - 2 * qw * qz, 1 - 2 * qx * qx - 2 * qz * qz, 2 * qy * qz + 2 * qw * qx, 0} *
                     x.s.y;
        m.m_Col[2] = float4{2 * qx * qz + 2 * qw * qy, 2 * qy * qz - 2 * qw * qx, 1 - 2 * qx * qx - 2 * qy * qy, 0} *
                     x.s.z;
        m.m_Col[3] = x.t;
    }
}

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    if (skeleton->m_Count == 0)
        return;
    global->m_X[0] = local->m_X[0];
    // The parent's global must be finished before the child reads it, hence the ascending order.
    // Each local is read before its slot is written, so local and global may be the same pose.
    for (std::uint32_t i = 1; i < skeleton->m_Count; ++i)
        global->m_X[i] = XformMul(global->m_X[Parent(skeleton, i)], local->m_X[i]);
}

void MatrixPoseComputeGlobal(const Skeleton* skeleton, const MatrixPose* local, MatrixPose* global)
{
    if (skeleton->m_Count == 0)
        return;
    global->m_M[0] = local->m_M[0];
    for (std::uint32_t i = 1; i < skeleton->m_Count; ++i)
    {
        const Matrix& p = global->m_M[Parent(skeleton, i)];
        const Matrix& l = local->m_M[i];
        // Built aside so that l stays intact until its last column is read, even if both poses are
        // one. Unlike XformMul, this product keeps the shear from uneven scales.
        Matrix r;
        for (int c = 0; c < 3; ++c)
            r.m_Col[c] = Transform3(p, l.m_Col[c]);
        r.m_Col[3] = p.m_Col[3] + Transform3(p, l.m_Col[3]);
        global->m_M[i] = r;
    }
}

void SkeletonPoseComputeGlobalChain(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                                    std::int32_t node, std::int32_t stop)
{
    const std::int32_t parent = Parent(skeleton, node);
    if (parent < 0)
    {
        global->m_X[node] = local->m_X[node];
        return;
    }
    // Recursion climbs first and composes on the way back, so parents are ready in time. stop is
    // recomputed too, from its parent's existing global: in a chain 0-1-2-3 with node 3 and stop
    // 2, global 1 must already be valid, and 2 and then 3 are written.
    if (node != stop)
        SkeletonPoseComputeGlobalChain(skeleton, local, global, parent, stop);
    global->m_X[node] = XformMul(global->m_X[parent], local->m_X[node]);
}

void SkeletonPoseComputeLocalChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                                   std::int32_t node, std::int32_t stop)
{
    for (;;)
    {
        const std::int32_t parent = Parent(skeleton, node);
        if (parent < 0)
        {
            local->m_X[node] = global->m_X[node];
            return;
        }
        // Going upward reads the parent's global before that parent's own entry is written, so
        // this also works in place. The global of stop's parent must be valid.
        local->m_X[node] = XformInvMul(global->m_X[parent], global->m_X[node]);
        if (node == stop)
            return;
        node = parent;
    }
}

void SkeletonPoseComputeGlobalRotationChain(const Skeleton* skeleton, const SkeletonPose* local,
                                            SkeletonPose* global, std::int32_t node, std::int32_t stop)
{
    const std::int32_t parent = Parent(skeleton, node);
    if (parent < 0)
    {
        global->m_X[node].q = local->m_X[node].q;
        return;
    }
    if (node != stop)
        SkeletonPoseComputeGlobalRotationChain(skeleton, local, global, parent, stop);
    // Normalising at each level keeps rounding errors from growing along the chain. Scales are
    // ignored here, mirrored ones included; SkeletonNodeGlobalRotation takes those into account.
    global->m_X[node].q = math::QuatNormalize(math::QuatMul(global->m_X[parent].q, local->m_X[node].q));
}

void SkeletonPoseComputeLocalRotationChain(const Skeleton* skeleton, const SkeletonPose* global,
                                           SkeletonPose* local, std::int32_t node, std::int32_t stop)
{
    for (;;)
    {
        const std::int32_t parent = Parent(skeleton, node);
        if (parent < 0)
        {
            local->m_X[node].q = global->m_X[node].q;
            return;
        }
        // The conjugate serves as the parent's inverse, so the global rotations must be unit
        // length.
        local->m_X[node].q =
            math::QuatNormalize(math::QuatMul(math::QuatConj(global->m_X[parent].q), global->m_X[node].q));
        if (node == stop)
            return;
        node = parent;
    }
}

float4 SkeletonNodeGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, std::int32_t node)
{
    // The node's own scale plays no part, only those of its ancestors.
    float4 c = local->m_X[node].q;
    for (std::int32_t b = Parent(skeleton, node); b >= 0; b = Parent(skeleton, b))
    {
        const float4& s = local->m_X[b].s;
        const float sx = math::SignOf(s.x), sy = math::SignOf(s.y), sz = math::SignOf(s.z);
        // Mirroring an axis reverses turns about the other two. An ancestor scale of (-1, 1, 1)
        // keeps x and negates y and z, so 30 degrees about Y become -30. This comes before the
        // ancestor's rotation is applied, as XformMul also scales before it rotates.
        c.x *= sy * sz;
        c.y *= sx * sz;
        c.z *= sx * sy;
        c = math::QuatMul(local->m_X[b].q, c);
    }
    return c;
}
} // namespace rotavex
