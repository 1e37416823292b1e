#pragma once
// BoxCollider (class id 65): a box of m_Size edge lengths around m_Center in
// the transform's local space. Scale is baked into the half extents (never
// below 2^-23); a negative component is made positive and a warning waits
// for the next fixed step. Changing the centre only moves the shape.

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

class BoxCollider final : public Collider
{
    ORVAN_OBJECT_CLASS(BoxCollider, Collider, 65, "BoxCollider", false)
    ORVAN_DECLARE_SERIALIZE(BoxCollider)

public:
    static constexpr int kClassVersion = 2;
    static const char* const kNegativeSizeWarning;
    static const char* const kStaticBatchWarning;

    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Fits the box to the renderer bounds; without a renderer a unit box at
    // the origin.
    void OnReset() override;
    void Create(Rigidbody* excluded) override;
    void ScaleChanged() override;
    void Cleanup() override;
    Matrix4x4f GetWorldMatrix(const Transform& transform) const override;
    void TransformChanged(int mask) override;
    void SetActorPoseFromTransform() override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    Vector3f ComputeHalfExtents();
    bool HasNegativeSizeWarning() const { return m_NegativeSizeWarning.node.IsLinked(); }

protected:
    explicit BoxCollider(MemoryLabel label) : Collider(label) {}
    ~BoxCollider() override;

private:
    void UnlinkWarnings();

    Vector3f m_Center = Vector3f::zero;
    Vector3f m_Size = Vector3f::one;
    DeferredPhysicsMessage m_NegativeSizeWarning;
    DeferredPhysicsMessage m_StaticBatchWarning;
};

// The box and sphere share how a shape follows its transform: the pose at
// the transformed centre with the world rotation.
Matrix4x4f CenteredWorldMatrix(const Transform& transform, const Vector3f& center);
void SetCenteredActorPose(Collider& collider, const Vector3f& center);
void TransformChangedForCenteredCollider(Collider& collider, int mask);
