#pragma once
// World-space composition over the packed hierarchy: each function walks a
// node's parent chain (nothing is cached). A node's local values are P
// (position), Q (rotation) and S (scale); a parent maps a child's point v to
// P + rot(Q, S * v), and a parent's negative scale flips the sense of the
// child's rotation axes (MirrorRotation) instead of being folded into the
// rotation.
//
// Conversions to local space never divide by zero: a determinant below
// 1e-30 uses the identity and a scale component below 1e-9 counts as 1.
//
// Main thread only. Nodes must be used slots of the hierarchy.

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/TransformHierarchy.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// q divided by its length, or the identity when its squared length is at
// most 1e-30. Inline: the animation writers call it for every bone.
inline Quaternionf NormalizeTransformRotation(const Quaternionf& q)
{
    const float sqrLength = SqrMagnitude(q);
    if (sqrLength > 1e-30f)
        return q / std::sqrt(sqrLength);
    return Quaternionf::identity;
}
// (x sign(S.y S.z), y sign(S.x S.z), z sign(S.x S.y), w), where a sign is -1
// when exactly one of the two factors has its sign bit set (-0 counts).
Quaternionf MirrorRotation(const Quaternionf& q, const Vector3f& scale);
// Inverse of m by adjugate and determinant; false and the identity when
// |det| < 1e-30.
bool InvertRotationScale(const Matrix3x3& m, Matrix3x3& out);

Vector3f GetWorldPosition(const TransformHierarchy& hierarchy, std::int32_t node);
Quaternionf GetWorldRotation(const TransformHierarchy& hierarchy, std::int32_t node);
// R(root) diag(S(root)) ... R(node) diag(S(node)).
Matrix3x3 GetWorldRotationAndScale(const TransformHierarchy& hierarchy, std::int32_t node);

// The point given in node's space, in world space.
Vector3f TransformPointRecursive(const TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& point);
// The world point in node's space.
Vector3f InverseTransformPointRecursive(const TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& point);
Vector3f TransformDirectionRecursive(const TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& direction);
Vector3f InverseTransformDirectionRecursive(const TransformHierarchy& hierarchy, std::int32_t node,
                                           const Vector3f& direction);
// The world rotation as a rotation local to node's space.
Quaternionf InverseTransformRotationRecursive(const TransformHierarchy& hierarchy, std::int32_t node,
                                              const Quaternionf& rotation);

// Store a local value when it differs from the stored one (exact
// comparison) and set the has-changed flag of the node's subtree; true when
// it changed. The rotation is stored as given (callers normalise); the scale
// updates the node's type. Nothing is recorded as pending or dispatched.
bool StoreLocalPositionAndMark(TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& position);
bool StoreLocalRotationAndMark(TransformHierarchy& hierarchy, std::int32_t node, const Quaternionf& rotation);
bool StoreLocalScaleAndMark(TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& scale);
// What a store that changed something leaves but the noted edit: the
// subtree's has-changed flags (a leaf's own) and the bits pending for the
// next flush. changed is not 0. Writers that store many nodes in one edit
// run note the edit once.
inline void MarkChangedPending(TransformHierarchy& hierarchy, std::int32_t node, std::uint8_t changed)
{
    if (hierarchy.deepChildCounts[node] == 1)
        hierarchy.hasChangedFlags[node] = 1;
    else
        TransformHierarchy::SetHasChangedDeep(hierarchy, node);
    hierarchy.pendingChangeMasks[node] |= changed;
}
// The same with the edit noted, for any changed bits.
inline void MarkStoredPending(TransformHierarchy& hierarchy, std::int32_t node, std::uint8_t changed)
{
    if (changed == 0)
        return;
    NoteTransformEdit();
    MarkChangedPending(hierarchy, node, changed);
}

// The same for any of the three at once (null: left as it is), the change
// bits then or-ed into the node's pending byte for the next flush, as the
// transform's own setters leave them; the bits that changed. Inline: the
// animation writers store every bone through it, most without a scale.
inline TransformChangeMask StoreLocalValuesPending(TransformHierarchy& hierarchy, std::int32_t node,
                                                   const Vector3f* position, const Quaternionf* rotation,
                                                   const Vector3f* scale)
{
    TransformTRS& trs = hierarchy.localTransforms[node];
    std::uint8_t changed = 0;
    if (position != nullptr && !(trs.position == *position))
    {
        trs.position = *position;
        changed |= kPositionChanged;
    }
    if (rotation != nullptr && !(trs.rotation == *rotation))
    {
        trs.rotation = *rotation;
        changed |= kRotationChanged;
    }
    if (scale != nullptr && !(trs.scale == *scale))
    {
        trs.scale = *scale;
        TransformHierarchy::UpdateTransformType(hierarchy, node);
        changed |= kScaleChanged;
    }
    MarkStoredPending(hierarchy, node, changed);
    return changed;
}

// StoreLocalValuesPending of a position and of a rotation normalised as
// NormalizeTransformRotation does, bit for bit, in vector registers where
// there are: the animation writers store every bone through it.
inline TransformChangeMask StoreLocalPositionAndRotationPending(TransformHierarchy& hierarchy, std::int32_t node,
                                                                const Vector3f& position, const Quaternionf& rotation)
{
#if defined(__SSE2__)
    TransformTRS& trs = hierarchy.localTransforms[node];
    const __m128 q = _mm_setr_ps(rotation.x, rotation.y, rotation.z, rotation.w);
    // The squared length summed in Dot's order.
    const __m128 squares = _mm_mul_ps(q, q);
    float sqrLength = _mm_cvtss_f32(squares);
    sqrLength += _mm_cvtss_f32(_mm_shuffle_ps(squares, squares, 1));
    sqrLength += _mm_cvtss_f32(_mm_shuffle_ps(squares, squares, 2));
    sqrLength += _mm_cvtss_f32(_mm_shuffle_ps(squares, squares, 3));
    const __m128 normalized = sqrLength > 1e-30f ? _mm_div_ps(q, _mm_set1_ps(std::sqrt(sqrLength)))
                                                 : _mm_setr_ps(0.f, 0.f, 0.f, 1.f);
    // The stored fourth float of the position is kept.
    const __m128 newPosition = _mm_setr_ps(position.x, position.y, position.z, trs.positionW);
    std::uint8_t changed = 0;
    if ((_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(&trs.position.x), newPosition)) & 7) != 0)
    {
        _mm_storeu_ps(&trs.position.x, newPosition);
        changed |= kPositionChanged;
    }
    if (_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(&trs.rotation.x), normalized)) != 0)
    {
        _mm_storeu_ps(&trs.rotation.x, normalized);
        changed |= kRotationChanged;
    }
    MarkStoredPending(hierarchy, node, changed);
    return changed;
#else
    const Quaternionf normalized = NormalizeTransformRotation(rotation);
    return StoreLocalValuesPending(hierarchy, node, &position, &normalized, nullptr);
#endif
}

// Sets the node's local position, rotation and scale so that its world pose
// (position, rotation and the world scale matrix with the rotation taken
// out) survives a new parent; skew the parent cannot express is dropped.
// Marks what changed, dispatches nothing; true when anything changed.
bool SetWorldPose(TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& worldPosition,
                  const Quaternionf& worldRotation, const Matrix3x3& worldScale);
