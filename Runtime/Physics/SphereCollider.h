#pragma once
// SphereCollider (class id 135): a sphere of m_Radius around m_Center. The
// kit radius is |radius| times the largest absolute scale component, never
// below 1e-5.

#include "Runtime/Physics/Collider.h"

class SphereCollider final : public Collider
{
    ORVAN_OBJECT_CLASS(SphereCollider, Collider, 135, "SphereCollider", false)
    ORVAN_DECLARE_SERIALIZE(SphereCollider)

public:
    static constexpr int kClassVersion = 2;

    void FinishLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void OnReset() override;
    ColliderBounds GetBounds() const override;
    void Create(Rigidbody* excluded) override;
    void ScaleChanged() override;
    Matrix4x4f GetWorldMatrix(const Transform& transform) const override;
    void TransformChanged(int mask) override;
    void SetActorPoseFromTransform() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetScaledRadius() const;

protected:
    explicit SphereCollider(MemoryLabel label) : Collider(label) {}
    ~SphereCollider() override = default;

private:
    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f::zero;
};
