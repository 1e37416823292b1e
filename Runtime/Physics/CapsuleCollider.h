#pragma once
// CapsuleCollider (class id 136): a capsule of m_Radius and m_Height along
// the axis m_Direction (0 x, 1 y, 2 z) around m_Center. The class is not
// entered into the class registry here; the cloth and the physics module
// read its geometry. Kit capsules lie along x, so the shape carries the
// rotation that turns x onto the capsule's axis.

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Physics/Collider.h"

// The capsule's geometry under a lossy scale.
struct CapsuleGeometry
{
    // max(radius x the larger |scale| of the two other axes, 1e-5).
    float scaledRadius;
    // The length of the segment between the two sphere centres.
    float segmentLength;
    Quaternionf axisRotation;
};
CapsuleGeometry ComputeCapsuleGeometry(float radius, float height, int direction, const Vector3f& scale);

class CapsuleCollider : public Collider
{
    ORVAN_OBJECT_CLASS(CapsuleCollider, Collider, 136, "CapsuleCollider", false)

public:
    void Reset() override;
    void Create(Rigidbody* excluded) override;
    void ScaleChanged() override;
    Matrix4x4f GetWorldMatrix(const Transform& transform) const override;
    void TransformChanged(int mask) override;
    void SetActorPoseFromTransform() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    // Stores the height; a shape takes the new half height and the body's
    // mass follows.
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

    CapsuleGeometry GetGeometry() const;
    float GetScaledRadius() const { return GetGeometry().scaledRadius; }
    float GetScaledSegmentLength() const { return GetGeometry().segmentLength; }
    // The capsule's world pose: the centre, the transform's rotation turned
    // onto the axis.
    PhysicsKit::Pose GetWorldPose() const;

protected:
    explicit CapsuleCollider(MemoryLabel label) : Collider(label) {}
    ~CapsuleCollider() override = default;

private:
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    int m_Direction = 1;
    Vector3f m_Center = Vector3f::zero;
};
