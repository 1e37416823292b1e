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
    if (changed == 0)
        return 0;
    NoteTransformEdit();
    TransformHierarchy::SetHasChangedDeep(hierarchy, node);
    hierarchy.pendingChangeMasks[node] |= changed;
    return changed;
}

// Sets the node's local position, rotation and scale so that its world pose
// (position, rotation and the world scale matrix with the rotation taken
// out) survives a new parent; skew the parent cannot express is dropped.
// Marks what changed, dispatches nothing; true when anything changed.
bool SetWorldPose(TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& worldPosition,
                  const Quaternionf& worldRotation, const Matrix3x3& worldScale);
