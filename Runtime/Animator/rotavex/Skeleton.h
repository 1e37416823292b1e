#pragma once
// Skeletons (flat node arrays, each node naming its parent by index) and
// their poses of xforms or matrices, local or global. Skeletons are read
// only; poses are made and released through a rotavex::memory::Allocator by
// their caller. Pure functions of their arguments: any thread, several may
// read one skeleton at once. Node indices are trusted.

#include "Runtime/Animator/rotavex/Math.h"
#include "Runtime/Serialization/OffsetPtr.h"

#include <cstdint>

namespace rotavex
{
namespace memory
{
class Allocator;
}
struct Axes;

struct alignas(16) xform
{
    math::float4 t{0.f, 0.f, 0.f, 0.f};
    math::float4 q{0.f, 0.f, 0.f, 1.f};
    math::float4 s{1.f, 1.f, 1.f, 1.f};
};

// p ∘ c: the child's xform seen from the parent's space.
xform XformMul(const xform& p, const xform& c);
// p⁻¹ ∘ g, reading a scale component below 1e-9 in magnitude as 1.
xform XformInvMul(const xform& p, const xform& g);

struct SkeletonNode
{
    std::int32_t m_ParentId = -1;
    std::int32_t m_AxesId = -1;
};

struct Skeleton
{
    std::uint32_t m_Count = 0;
    OffsetPtr<SkeletonNode> m_Node;
    OffsetPtr<std::uint32_t> m_ID;
    // How many axes records there are, so that stored axes indices can be
    // checked against them.
    std::uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;
};

struct SkeletonPose
{
    std::uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;
};

// Columns X, Y, Z axis and translation.
struct alignas(16) Matrix
{
    math::float4 m_Col[4];
};

struct MatrixPose
{
    std::uint32_t m_Count = 0;
    OffsetPtr<Matrix> m_M;
};

std::int32_t SkeletonFindNode(const Skeleton* skeleton, std::uint32_t id);
void SkeletonBuildIndexArray(std::int32_t* out, const Skeleton* source, const Skeleton* destination);
void SkeletonBuildReverseIndexArray(std::int32_t* out, const std::int32_t* in, const Skeleton* source,
                                    const Skeleton* destination);

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& alloc);
MatrixPose* CreateMatrixPose(const Skeleton* skeleton, memory::Allocator& alloc);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& alloc);
void DestroyMatrixPose(MatrixPose* pose, memory::Allocator& alloc);

void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination);
// Entries of -1 are skipped; the others are trusted.
void SkeletonPoseScatter(const SkeletonPose* source, SkeletonPose* destination, std::uint32_t count,
                         const std::int32_t* index);
void SkeletonPoseToMatrices(const SkeletonPose* pose, MatrixPose* matrices);

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void MatrixPoseComputeGlobal(const Skeleton* skeleton, const MatrixPose* local, MatrixPose* global);
// Chains recompute node and its ancestors up to and including stop; a stop
// that is no ancestor runs the chain to the root.
void SkeletonPoseComputeGlobalChain(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                                    std::int32_t node, std::int32_t stop);
void SkeletonPoseComputeLocalChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                                   std::int32_t node, std::int32_t stop);
void SkeletonPoseComputeGlobalRotationChain(const Skeleton* skeleton, const SkeletonPose* local,
                                            SkeletonPose* global, std::int32_t node, std::int32_t stop);
void SkeletonPoseComputeLocalRotationChain(const Skeleton* skeleton, const SkeletonPose* global,
                                           SkeletonPose* local, std::int32_t node, std::int32_t stop);
// The node's global rotation with mirroring ancestor scales folded in; not
// normalised.
math::float4 SkeletonNodeGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, std::int32_t node);
} // namespace rotavex
