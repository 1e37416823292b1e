/*
 * Turns a radius, a height and an axis into the capsule that the kit simulates, and keeps that
 * shape in step with its transform. Scale is applied in ComputeCapsuleGeometry alone, and the
 * other methods reach it through GetGeometry. The setters store their value before they look for a
 * shape, so they also work before Create; an existing shape then gets new geometry, a new pose or
 * a rebuild.
 */
#include "Runtime/Physics/CapsuleCollider.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMinimumExtent = 1e-5f;
constexpr float kHalfSqrt2 = 0.70710677f;
} // namespace

CapsuleGeometry ComputeCapsuleGeometry(float radius, float height, int direction, const Vector3f& scale)
{
    const float s[3] = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    // A direction outside 0 to 2 falls back to x, in agreement with the identity rotation chosen
    // below.
    const int axis = direction >= 0 && direction <= 2 ? direction : 0;
    // With direction 1 and scale (2, 1, 3) the indices are 2 and 0, so across is 3 and a radius of
    // 0.5 becomes 1.5.
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float unclamped = radius * across;
    CapsuleGeometry geometry;
    geometry.scaledRadius = std::max(unclamped, kMinimumExtent);
    // The height includes both round ends, so two radii come off. At unit scale, height 2 and
    // radius 0.5 leave 1; at scale (2, 1, 3) along y, 2 - 3 is negative and the segment becomes
    // 1e-5, almost a sphere.
    geometry.segmentLength =
        std::max(std::max(std::fabs(height * s[axis]), kMinimumExtent) - 2.0f * unclamped, kMinimumExtent);
    if (direction == 1)
        geometry.axisRotation = Quaternionf(0.0f, 0.0f, -kHalfSqrt2, kHalfSqrt2);
    else if (direction == 2)
        geometry.axisRotation = Quaternionf(0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2);
    else
        geometry.axisRotation = Quaternionf::identity;
    return geometry;
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_Direction = 1;
    m_Center = Vector3f::zero;
}

CapsuleGeometry CapsuleCollider::GetGeometry() const
{
    const Transform* transform = GetTransformPtr();
    return ComputeCapsuleGeometry(m_Radius, m_Height, m_Direction,
                                  transform != nullptr ? transform->GetLossyScale() : Vector3f::one);
}

PhysicsKit::Pose CapsuleCollider::GetWorldPose() const
{
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return ToKitPose(m_Center, GetGeometry().axisRotation);
    return ToKitPose(transform->TransformPoint(m_Center), transform->GetRotation() * GetGeometry().axisRotation);
}

void CapsuleCollider::Create(Rigidbody* excluded)
{
    if (m_Shape != nullptr)
        Cleanup();
    const CapsuleGeometry capsule = GetGeometry();
    PhysicsKit::Geometry geometry;
    geometry.type = PhysicsKit::kGeometryCapsule;
    geometry.radius = capsule.scaledRadius;
    // The kit wants half the segment between the sphere centres, without the round ends.
    geometry.halfHeight = capsule.segmentLength * 0.5f;
    CreateWithGeometry(geometry, excluded);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    const CapsuleGeometry capsule = GetGeometry();
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    geometry.radius = capsule.scaledRadius;
    geometry.halfHeight = capsule.segmentLength * 0.5f;
    m_Shape->setGeometry(geometry);
}

Matrix4x4f CapsuleCollider::GetWorldMatrix(const Transform& transform) const
{
    Matrix4x4f matrix;
    matrix.SetTranslationRotation(transform.TransformPoint(m_Center),
                                  transform.GetRotation() * GetGeometry().axisRotation);
    return matrix;
}

void CapsuleCollider::TransformChanged(int mask)
{
    Super::TransformChanged(mask);
    TransformChangedForCenteredCollider(*this, mask);
}

void CapsuleCollider::SetActorPoseFromTransform()
{
    if (m_Shape != nullptr && GetTransformPtr() != nullptr)
        m_Shape->getActor()->setGlobalPose(GetWorldPose(), true);
}

void CapsuleCollider::SetRadius(float radius)
{
    if (RefusedAsNotFinite(radius, "CapsuleCollider.radius", GetInstanceID()))
        return;
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    // The radius also shortens or lengthens the segment, so both values are renewed. The mass
    // update comes after, when the shape has its new size.
    ScaleChanged();
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    if (RefusedAsNotFinite(height, "CapsuleCollider.height", GetInstanceID()))
        return;
    if (height != m_Height)
        m_Height = height;
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    // The scaled radius does not depend on the height, so the half height is enough.
    geometry.halfHeight = GetGeometry().segmentLength * 0.5f;
    m_Shape->setGeometry(geometry);
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    // ScaleChanged would renew the lengths but not the shape's rotation, which also depends on the
    // axis.
    if (m_Shape != nullptr)
        Recreate();
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (RefusedAsNotFinite(center, "CapsuleCollider.center", GetInstanceID()))
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(static_cast<int>(0x80000003u));
}
