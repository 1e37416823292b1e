/*
 * Keeps a sphere's local radius and center and mirrors them onto the kit shape while there is one.
 * A setter stores the value first and then pushes it: the radius through ScaleChanged, which
 * rewrites the shape's geometry, the center through TransformChanged, because it belongs to the
 * pose and not to the geometry. Create and ScaleChanged both take the kit radius from
 * GetScaledRadius, so a new shape and an updated one agree.
 */
#include "Runtime/Physics/SphereCollider.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/RenderLoops/RendererBounds.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StoredValueMender.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f::zero;
}

void SphereCollider::OnReset()
{
    Super::OnReset();
    GameObject* gameObject = GetGameObjectPtr();
    AABB bounds;
    if (gameObject != nullptr && CalculateLocalRendererBounds(*gameObject, bounds))
    {
        // The largest half extent wins, so extents (1, 2, 3) give radius 3; the corners of such a
        // box still stick out of the sphere.
        SetRadius(std::max(std::max(bounds.m_Extent.x, bounds.m_Extent.y), bounds.m_Extent.z));
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f::zero);
}

void SphereCollider::FinishLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Passing the members to their own setters changes no value but pushes the loaded ones
        // onto a shape that exists already.
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::FinishLoad(mode);
}

float SphereCollider::GetScaledRadius() const
{
    const Transform* transform = GetTransformPtr();
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f::one;
    const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    // Radius 0.5 at scale (1, -2, 3) gives 1.5. The floor keeps a zero radius or zero scale from
    // producing an empty sphere.
    return std::max(std::fabs(m_Radius * largest), 1e-5f);
}

ColliderBounds SphereCollider::GetBounds() const
{
    const Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr || transform == nullptr)
        return Collider::GetBounds();
    const float r = GetScaledRadius();
    return ColliderBounds{transform->TransformPoint(m_Center), Vector3f(r, r, r)};
}

void SphereCollider::SetRadius(float radius)
{
    if (RefusedAsNotFinite(radius, "SphereCollider.radius", GetInstanceID()))
        return;
    // Only the store depends on a change; the push below runs for an equal value too, and
    // FinishLoad relies on that.
    if (radius != m_Radius)
        m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateRigidbodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (RefusedAsNotFinite(center, "SphereCollider.center", GetInstanceID()))
        return;
    if (center.x != m_Center.x || center.y != m_Center.y || center.z != m_Center.z)
        m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(static_cast<int>(0x80000003u));
}

void SphereCollider::Create(Rigidbody* excluded)
{
    // An existing shape goes first, so that calling this again replaces it instead of adding a
    // second one.
    if (m_Shape != nullptr)
        Cleanup();
    PhysicsKit::Geometry geometry;
    geometry.type = PhysicsKit::kGeometrySphere;
    geometry.radius = GetScaledRadius();
    CreateWithGeometry(geometry, excluded);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    geometry.radius = GetScaledRadius();
    m_Shape->setGeometry(geometry);
}

Matrix4x4f SphereCollider::GetWorldMatrix(const Transform& transform) const
{
    return CenteredWorldMatrix(transform, m_Center);
}

void SphereCollider::TransformChanged(int mask)
{
    Super::TransformChanged(mask);
    TransformChangedForCenteredCollider(*this, mask);
}

void SphereCollider::SetActorPoseFromTransform()
{
    SetCenteredActorPose(*this, m_Center);
}

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Center, "m_Center");
    if constexpr (TransferFunction::kIsReading)
    {
        // Stored values bypass the setters, so their check for non-finite numbers is made up for
        // here, with the defaults as replacements.
        StoredValueMender mend(kClassName, GetInstanceID());
        mend.Finite(m_Radius, 0.5f, "m_Radius");
        mend.Finite(m_Center, Vector3f::zero, "m_Center");
    }
}

ORVAN_IMPLEMENT_SERIALIZE(SphereCollider)
