#pragma once
// Rigidbody (class id 54): makes a game object a simulated body owning one
// dynamic kit actor, whose user data is the rigidbody. The colliders of the
// game object and of its descendants (down to the next rigidbody) attach
// their shapes to it. Settings are mirrored onto the actor; the mass
// distribution comes from the attached simulation shapes. Main thread only.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <memory>

class Collider;
struct RigidbodyInterpolationRecord;
struct RootMotionData;

class Rigidbody final : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(Rigidbody, Orvan::Component, 54, "Rigidbody", false)
    ORVAN_DECLARE_SERIALIZE(Rigidbody)

public:
    static constexpr int kClassVersion = 2;
    // Constraint bits.
    static constexpr int kFreezePositionX = 2, kFreezePositionY = 4, kFreezePositionZ = 8;
    static constexpr int kFreezeRotationX = 16, kFreezeRotationY = 32, kFreezeRotationZ = 64;

    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void CheckConsistency() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(DeactivateMode mode) override;

    // Makes the actor (once) and puts it in or out of the scene; an actor
    // re-created keeps its velocities, mass frame and solver settings.
    void Create(bool inScene);
    PhysicsKit::RigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }
    void UpdateMassDistribution();
    void ApplyConstraints();
    void TransformChanged(int mask);

    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool gravity);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int interpolation);
    // Keeps the interpolation record while the body interpolates in the
    // scene; none otherwise.
    void UpdateInterpolationRecord();
    const RigidbodyInterpolationRecord* GetInterpolationRecord() const { return m_InterpolationRecord.get(); }
    // Re-files the body under its hierarchy depth for the pose write-back.
    void InsertIntoDepthList();

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MoveRotation(const Quaternionf& rotation);
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetCenterOfMass() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Quaternionf GetInertiaTensorRotation() const;
    void SetSolverIterations(int count);
    void SetSolverVelocityIterations(int count);
    // Engine force modes 0 force, 1 impulse, 2 velocity change, 5 acceleration.
    void AddForce(const Vector3f& force, int mode);
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();
    // Moves the body by an animator's root motion: a kinematic body to the
    // new pose, a dynamic one by velocity, the record's gravity weight
    // sharing its vertical motion with gravity. Nothing for a record already
    // applied.
    void ApplyRootMotion(RootMotionData& motion);
    // Set while a kinematic body follows its transform; the pose write-back
    // of the fixed step skips such bodies.
    bool IsKinematicTargetPending() const { return (m_KinematicTargetPending & 1u) != 0; }

protected:
    explicit Rigidbody(MemoryLabel label) : Orvan::Component(label) {}
    ~Rigidbody() override;

private:
    void DestroyActor(bool recreateColliders);
    void MarkTeleported();
    void SetKinematicTargetPosition(const Vector3f& position);
    void SetKinematicTargetRotation(const Quaternionf& rotation);
    void SyncPoseFromTransform();
    void RecreateAttachedColliders();

    PhysicsKit::RigidDynamic* m_Actor = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_InScene = false;
    bool m_AutomaticInertia = true;
    bool m_AutomaticCenterOfMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    std::int32_t m_Constraints = 0;
    std::int32_t m_CollisionDetection = 0;
    std::int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    std::uint8_t m_Interpolate = 0;
    std::uint32_t m_KinematicTargetPending = 0;
    ListElement<Rigidbody> m_DepthNode{this};
    std::unique_ptr<RigidbodyInterpolationRecord> m_InterpolationRecord;
};

// The kit's force mode for an engine force mode.
PhysicsKit::ForceMode ConvertForceMode(int mode);

void RegisterRigidbodyClass();
