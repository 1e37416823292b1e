/*
 * Keeps a box shape in the physics scene matched to a stored size and center and to the object's
 * transform. Size and scale reach the shape as half extents in its geometry, while the center goes
 * into a pose: the actor's when there is no Rigidbody, the shape's local one otherwise. The
 * setters store their values even without a shape, and Create later builds one from them. Warnings
 * are members linked into the physics manager's deferred messages, so they are unlinked on every
 * teardown path here.
 */
#include "Runtime/Physics/BoxCollider.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/RenderLoops/RendererBounds.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StoredValueMender.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Renderers/Renderer.h"

#include <algorithm>
#include <cmath>

const char* const BoxCollider::kNegativeSizeWarning =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is "
    "likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the "
    "convex MeshCollider.";
const char* const BoxCollider::kStaticBatchWarning =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes "
    "cannot be expected to have the same size as the original Mesh.\nPlease either add the BoxColliders in the Editor "
    "or avoid setting the GameObject to Static.";

namespace
{
// Lower bound of each half extent, so that a zero size or scale still gives a box with some
// thickness.
constexpr float kSmallestHalfExtent = 1.1920929e-7f;

bool Differs(const Vector3f& a, const Vector3f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}
} // namespace

// The center goes through the full transform, but the matrix itself carries no scale, which is
// already in the half extents. With position (5, 0, 0), no rotation and scale 2, a center of (1,
// 0, 0) gives the translation (7, 0, 0).
Matrix4x4f CenteredWorldMatrix(const Transform& transform, const Vector3f& center)
{
    Matrix4x4f matrix;
    matrix.SetTranslationRotation(transform.TransformPoint(center), transform.GetRotation());
    return matrix;
}

void SetCenteredActorPose(Collider& collider, const Vector3f& center)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (collider.GetShape() == nullptr || transform == nullptr)
        return;
    collider.GetShape()->getActor()->setGlobalPose(
        ToKitPose(transform->TransformPoint(center), transform->GetRotation()), true);
}

void TransformChangedForCenteredCollider(Collider& collider, int mask)
{
    PhysicsKit::Shape* shape = collider.GetShape();
    if (shape == nullptr)
        return;
    // The shape is resized before the pose and mass steps below, so the mass update sees the new
    // geometry.
    if ((mask & Collider::kScaleChanged) != 0)
        collider.ScaleChanged();
    Rigidbody* body = static_cast<Rigidbody*>(shape->getActor()->userData);
    const Transform* transform = collider.GetGameObjectPtr() != nullptr ? collider.GetGameObjectPtr()->QueryTransform()
                                                                        : nullptr;
    if (transform == nullptr)
        return;
    // No Rigidbody behind the actor: the whole actor follows the transform and there is no mass to
    // update.
    if (body == nullptr)
    {
        collider.SetActorPoseFromTransform();
        return;
    }
    collider.UpdateShapeLocalPose();
    // A collider on another object than its body can move relative to it, which shifts the mass
    // distribution, so any change updates the mass. On the body's own object only the two mask
    // bits tested here do.
    if ((static_cast<std::uint32_t>(mask) & 0x80000008u) != 0 || body->GetGameObjectPtr() != collider.GetGameObjectPtr())
        collider.UpdateRigidbodyMass();
}

BoxCollider::~BoxCollider()
{
    UnlinkWarnings();
}

// Both messages live inside the collider, so a node left linked after destruction would point into
// freed memory. Calling this again is expected: several teardown steps run it.
void BoxCollider::UnlinkWarnings()
{
    m_NegativeSizeWarning.node.Unlink();
    m_StaticBatchWarning.node.Unlink();
}

void BoxCollider::CleanupBeforeDestroy()
{
    UnlinkWarnings();
    Super::CleanupBeforeDestroy();
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f::one;
}

// Unlike Reset, which only writes the fields, this goes through the setters, so an existing shape
// follows the new values.
void BoxCollider::OnReset()
{
    Super::OnReset();
    m_StaticBatchWarning.node.Unlink();
    GameObject* gameObject = GetGameObjectPtr();
    AABB bounds;
    if (gameObject == nullptr || !CalculateLocalRendererBounds(*gameObject, bounds))
    {
        SetSize(Vector3f::one);
        SetCenter(Vector3f::zero);
        return;
    }
    // The extent is half the bounds' size: an extent of (1, 2, 0.5) gives a box size of (2, 4, 1).
    SetSize(bounds.m_Extent * 2.0f);
    SetCenter(bounds.m_Center);
    // A statically combined mesh need not keep the size of the mesh the
    // box was fitted to.
    const Renderer* renderer = gameObject->QueryComponent<Renderer>();
    if (renderer == nullptr || m_Shape == nullptr || renderer->GetStaticBatchMeshID() == 0)
        return;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        m_StaticBatchWarning.text = kStaticBatchWarning;
        m_StaticBatchWarning.object = this;
        m_StaticBatchWarning.isWarning = true;
        manager->AddDeferredMessage(m_StaticBatchWarning);
    }
}

void BoxCollider::FinishLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // The fields already hold the loaded values. Passing them to their own setters still works
        // because these refresh the shape even when the value is unchanged; an early return on
        // equality there would leave the shape stale.
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::FinishLoad(mode);
}

// Takes absolute values, then applies the lower bound. Size (2, 1, 0) under scale (-3, 1, 1) gives
// half (-3, 0.5, 0), so the result is (3, 0.5, kSmallestHalfExtent) with a warning. Signs that
// cancel, such as size -2 under scale -1, give none.
Vector3f BoxCollider::ComputeHalfExtents()
{
    const Transform* transform = GetTransformPtr();
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f::one;
    const Vector3f half(0.5f * m_Size.x * scale.x, 0.5f * m_Size.y * scale.y, 0.5f * m_Size.z * scale.z);
    const Vector3f absolute(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z));
    // A message still queued from an earlier call is dropped first, so it does not outlive a size
    // that has since become positive.
    m_NegativeSizeWarning.node.Unlink();
    if (m_Shape != nullptr && Differs(half, absolute))
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
        {
            m_NegativeSizeWarning.text = kNegativeSizeWarning;
            m_NegativeSizeWarning.object = this;
            m_NegativeSizeWarning.isWarning = true;
            manager->AddDeferredMessage(m_NegativeSizeWarning);
        }
    return Vector3f(std::max(absolute.x, kSmallestHalfExtent), std::max(absolute.y, kSmallestHalfExtent),
                    std::max(absolute.z, kSmallestHalfExtent));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (RefusedAsNotFinite(size, "BoxCollider.size", GetInstanceID()))
        return;
    if (Differs(size, m_Size))
        m_Size = size;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateRigidbodyMass();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (RefusedAsNotFinite(center, "BoxCollider.center", GetInstanceID()))
        return;
    if (Differs(center, m_Center))
        m_Center = center;
    // The top bit is one that TransformChangedForCenteredCollider tests, so a moved center updates
    // the mass even when the collider sits on the body's own object.
    if (m_Shape != nullptr)
        TransformChanged(static_cast<int>(0x80000003u));
}

void BoxCollider::Create(Rigidbody* excluded)
{
    if (m_Shape != nullptr)
        Cleanup();
    // The half extents are worked out before the shape exists, so the
    // warning comes from the first resize with a shape.
    const Vector3f half = ComputeHalfExtents();
    PhysicsKit::Geometry geometry;
    geometry.type = PhysicsKit::kGeometryBox;
    geometry.halfExtents = {half.x, half.y, half.z};
    CreateWithGeometry(geometry, excluded);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    // Starts from the shape's current geometry so that only the half extents are replaced.
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    const Vector3f half = ComputeHalfExtents();
    geometry.halfExtents = {half.x, half.y, half.z};
    m_Shape->setGeometry(geometry);
}

void BoxCollider::Cleanup()
{
    UnlinkWarnings();
    Super::Cleanup();
}

Matrix4x4f BoxCollider::GetWorldMatrix(const Transform& transform) const
{
    return CenteredWorldMatrix(transform, m_Center);
}

void BoxCollider::TransformChanged(int mask)
{
    Super::TransformChanged(mask);
    TransformChangedForCenteredCollider(*this, mask);
}

void BoxCollider::SetActorPoseFromTransform()
{
    SetCenteredActorPose(*this, m_Center);
}

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    if (transfer.IsVersionOrOlder(1))
    {
        // Older data stored half sizes.
        Vector3f extents = m_Size * 0.5f;
        // Stored extents of (0.5, 1, 2) are read back as a size of (1, 2, 4); when not reading,
        // m_Size stays untouched.
        transfer.Transfer(extents, "m_Extents");
        if constexpr (TransferFunction::kIsReading)
            m_Size = extents * 2.0f;
    }
    else
        transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Center, "m_Center");
    if constexpr (TransferFunction::kIsReading)
    {
        // A negative size mirrors the box; only what is not a number is mended.
        StoredValueMender mend(kClassName, GetInstanceID());
        // Reading writes the fields directly, past the finite checks of SetSize and SetCenter, so
        // those values are checked here before FinishLoad hands them to a shape.
        mend.Finite(m_Size, Vector3f::one, "m_Size");
        mend.Finite(m_Center, Vector3f::zero, "m_Center");
    }
}

ORVAN_IMPLEMENT_SERIALIZE(BoxCollider)
