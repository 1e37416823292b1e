#pragma once
// Collider (class id 56, abstract): the base of the 3D colliders. An enabled
// collider on an active game object owns one kit shape, on the dynamic actor
// of the rigid body it belongs to or on a static actor of its own. The shape's
// user data is the collider; its actor's user data the rigid body (null for
// the collider's own static actor). Filter data words: word0 the layer (bits
// 0-7) and contact-report pair flags; word1 and word3 the collider's address;
// word2 the actor kind and detection bits. Main thread only.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

class PhysicMaterial;
class Rigidbody;
class Transform;

struct ColliderBounds
{
    Vector3f center;
    Vector3f extents;
};

class Collider : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(Collider, Orvan::Component, 56, "Collider", true)
    ORVAN_DECLARE_SERIALIZE(Collider)

public:
    // Transform change mask bits this class reads.
    static constexpr int kPositionChanged = 1;
    static constexpr int kRotationChanged = 2;
    static constexpr int kScaleChanged = 8;
    static constexpr int kParentChanged = 0x40;
    static constexpr int kOwnChange = static_cast<int>(0x80000000u);

    void FinishLoad(AwakeFromLoadMode mode) override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(DeactivateMode mode) override;

    virtual void SetEnabled(bool enabled);
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    virtual Rigidbody* GetRigidbody() const;
    virtual ColliderBounds GetBounds() const;
    virtual void Create(Rigidbody* excluded) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void Recreate();
    virtual void CreateIfNeeded();
    virtual Matrix4x4f GetWorldMatrix(const Transform& transform) const;
    virtual void TransformChanged(int mask);
    virtual void SetActorPoseFromTransform();

    bool GetEnabled() const { return m_Enabled; }
    int GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }
    void SetMaterial(PPtr<PhysicMaterial> material);
    bool IsIgnoring(const Collider& other) const;
    // Enters other into this collider's ignore set (both sides keep theirs).
    void AddIgnored(Collider& other);
    std::size_t GetIgnoredCount() const { return m_Ignored.size(); }
    // Whether any collider has an ignore set: the pair filter asks each pair
    // only then, as asking reads a collider a pair has no other use for.
    static bool AnyIgnoring() { return s_IgnoringCount != 0; }
    void OnForceRecreate();
    void RecreateExcluding(Rigidbody* rigidbody);
    void OnLayersChanged();
    void SetCollisionsDisabled(bool off);
    void UpdateRigidbodyMass();
    PhysicsKit::Shape* GetShape() const { return m_Shape; }
    // Re-sets the shape's pose in the frame of the rigid body it sits on.
    void UpdateShapeLocalPose();
    // The collider a filter data's words 1 and 3 name (null for zero).
    static Collider* FromFilterData(const PhysicsKit::FilterData& data);
    // Contact-report pair flags (already shifted into word0) for a
    // supported-message mask.
    static std::uint32_t PairFlagsForMessages(std::uint32_t mask);

    // The object's links into main-thread state go here, on the main
    // thread: its destructor may run on the batch deleter's.
    void CleanupBeforeDestroy() override;

protected:
    explicit Collider(MemoryLabel label);
    ~Collider() override;

    Rigidbody* FindNewAttachedRigidbody(Rigidbody* excluded) const;
    void CreateWithGeometry(const PhysicsKit::Geometry& geometry, Rigidbody* excluded);
    bool ComputeShapeLocalMatrix(const Transform& rigidbodyTransform, Matrix4x4f& out) const;
    void SetShapeLocalPose(const Matrix4x4f& matrix);
    Transform* GetTransformPtr() const;

    PPtr<PhysicMaterial> m_Material;
    PhysicsKit::Shape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    dynamic_array<Collider*> m_Ignored;
    // Colliders whose ignore set is not empty (main thread).
    static std::size_t s_IgnoringCount;
    void ClearIgnored();
    float m_ContactOffset = 0.0f;

private:
    void SetupShape(const PhysicsKit::Geometry& geometry, PhysicsKit::RigidActor& actor, int detectionMode,
                    bool collisionsOff);
    std::uint8_t ComputeShapeFlags(std::uint8_t current) const;
    PhysicsKit::Material* ResolveKitMaterial() const;
};

// Kit pose from a position and rotation.
PhysicsKit::Pose ToKitPose(const Vector3f& position, const Quaternionf& rotation);

// A script's value that is not a finite number is refused with one error
// naming the property: one such number in one body makes every ray in the
// scene miss.
bool RefusedAsNotFinite(float value, const char* property, int instanceID);
bool RefusedAsNotFinite(const Vector3f& value, const char* property, int instanceID);

void RegisterColliderClasses();
