#pragma once
// The colliders and rigid bodies of the 2D world: registered components
// whose fixtures and bodies live in the world of Physics2DManager. A
// collider's fixtures hang on the body of the nearest active Rigidbody2D
// (its own game object first, then the ancestors) or on the ground body; the
// collider keeps the matrix from its local space to that body's frame and
// rebuilds when the matrix, its settings or its body change. Main thread
// only; fixtures are never made or destroyed while the world steps.

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <vector>

class b2Body;
class b2Fixture;
class b2Joint;
class b2PolygonShape;
struct b2FixtureDef;
class GameObject;
class Rigidbody2D;
class Transform;
struct RootMotionData;

// Contact states a collider's fixtures are rebuilt with.
enum ContactState2D : std::int32_t
{
    kContactNone = 0,
    kContactEnter = 1,
    kContactExit = 2,
    kContactEnterExit = 3,
    kContactStay = 4,
    kContactRecheck = 5,
};

class b2Contact;
class Collider2D;
class Effector2D;

// What an effector learns of one contact of its collider.
struct EffectorContact2D
{
    b2Body* ownBody = nullptr;
    Collider2D* ownCollider = nullptr;
    b2Fixture* ownFixture = nullptr;
    std::int32_t ownChildIndex = 0;
    b2Body* otherBody = nullptr;
    Collider2D* otherCollider = nullptr;
    b2Fixture* otherFixture = nullptr;
    std::int32_t otherChildIndex = 0;
    b2Contact* contact = nullptr;
    // The own collider is the contact's fixture A.
    bool isFixtureA = false;
};

class Collider2D : public Behaviour
{
    ORVAN_OBJECT_CLASS(Collider2D, Behaviour, 53, "Collider2D", true)
    // After the behaviour's part: m_Density, m_Material, m_IsTrigger,
    // m_UsedByEffector, aligned, m_Offset.
    ORVAN_DECLARE_SERIALIZE(Collider2D)

public:
    // Transform-change bits read here.
    static constexpr int kPositionChanged = 0x1;
    static constexpr int kRotationChanged = 0x2;
    static constexpr int kScaleChanged = 0x8;
    static constexpr int kParentChanged = 0x40;

    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the shape(s) and hands them to CreateFixtures; the excluded
    // rigid body is passed over in the body search.
    virtual void CreateShapes(Rigidbody2D* excluded) = 0;
    // Rebuilds the fixtures; with wake the contacts are kept for a rebuild
    // in place.
    void Recreate(bool wake, Rigidbody2D* excluded);
    // The flag tells the contact listener whether this is a rebuild.
    void DestroyFixtures(bool rebuilding);
    // The body the fixtures belong on and the matrix from the collider's
    // local space to that body's frame.
    b2Body* CalculateColliderTransformation(Rigidbody2D* excluded, Matrix4x4f& matrix) const;
    // The rigid body whose body carries the fixtures; with search, and no
    // such fixtures, the one the body search finds (activity not tested).
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    // The body of the first fixture; null without fixtures.
    b2Body* GetAttachedBody() const;
    // True when a fixture's shape holds the world point.
    bool OverlapPoint(const Vector2f& point) const;
    // Asks the library to filter the fixtures' contacts again.
    void RefilterFixtures();
    void TransformChanged(int mask);
    void LayersChanged();
    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetOffset(const Vector2f& offset);
    const Vector2f& GetOffset() const { return m_Offset; }
    float GetDensity() const { return m_Density; }
    void SetDensity(float density);

    bool IsEnabled() const { return GetEnabled(); }
    bool IsUsedByEffector() const { return m_UsedByEffector; }
    bool IsShapeInvalid() const { return m_ShapeInvalid; }
    Effector2D* GetEffector() const { return m_Effector; }
    void SetEffector(Effector2D* effector) { m_Effector = effector; }
    // The effector's rules then decide this collider's contacts.
    void SetUsedByEffector(bool used);
    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    // The game object's layer, 0 without one.
    int GetLayer() const;
    // The world z of the collider's transform.
    float GetDepthZ() const;

    // The object's links into main-thread state go here, on the main
    // thread: its destructor may run on the batch deleter's.
    void CleanupBeforeDestroy() override;

protected:
    explicit Collider2D(MemoryLabel label) : Behaviour(label) {}
    ~Collider2D() override;
    void DestroyFixturesAndContacts();

    // Makes the fixtures on body from the definition's shape, or one per
    // shape, then resets the body's mass once and stores the placement.
    void CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body,
                        const std::vector<b2PolygonShape>* shapes);
    Transform* GetTransformPtr() const;
    // For the older stored form's read and a new box's fit only.
    void SetOffsetField(const Vector2f& offset) { m_Offset = offset; }

    bool m_ShapeInvalid = false;

private:
    float m_Density = 1.0f;
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    Vector2f m_Offset{0.0f, 0.0f};

    std::vector<b2Fixture*> m_Fixtures;
    Matrix4x4f m_ColliderMatrix = Matrix4x4f::identity;
    Vector3f m_BodyScale{0.0f, 0.0f, 0.0f};
    Effector2D* m_Effector = nullptr;
};

// The contract through which an effector sees its collider's contacts. No
// effector kind is built in this module; one derives from this class and
// registers under its class id.
class Effector2D : public Behaviour
{
public:
    static constexpr int kClassID = 248;

    virtual bool TracksContacts() const = 0;
    virtual void OnContactBegin(EffectorContact2D& contact) = 0;
    virtual void OnContactPreSolve(EffectorContact2D& contact) = 0;
    virtual bool IgnoresCollider(const Collider2D& collider) const = 0;

    bool m_UseColliderMask = false;
    // A bit per layer.
    std::uint32_t m_ColliderMask = 0xFFFFFFFFu;
    std::vector<EffectorContact2D> trackedContacts;

protected:
    explicit Effector2D(MemoryLabel label) : Behaviour(label) {}
    ~Effector2D() override = default;
};

class BoxCollider2D final : public Collider2D
{
    ORVAN_OBJECT_CLASS(BoxCollider2D, Collider2D, 61, "BoxCollider2D", false)
    // Class version 2 adds m_Size; version 1 stored the offset as m_Center.
    ORVAN_DECLARE_SERIALIZE(BoxCollider2D)

public:
    static constexpr int kClassVersion = 2;

    void CheckConsistency() override;
    void Reset() override;
    // A new box takes the size and place of its game object's renderer.
    void OnReset() override;
    void CreateShapes(Rigidbody2D* excluded) override;

    // Rebuilds the fixtures keeping the contacts.
    void SetSize(const Vector2f& size);
    const Vector2f& GetSize() const { return m_Size; }

protected:
    explicit BoxCollider2D(MemoryLabel label) : Collider2D(label) {}
    ~BoxCollider2D() override = default;

private:
    Vector2f m_Size{1.0f, 1.0f};
};

// A polygon the library accepts: at least three corners, none folded onto
// another, enclosing a positive area. Checked before every shape is set.
bool IsPolygonShapeValid(const Vector2f* points, int count);

// The interpolation record the step keeps for each rigid body.
struct Rigidbody2DInterpolation
{
    Vector3f previousPosition{0.0f, 0.0f, 0.0f};
    Quaternionf previousRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f writtenPosition{0.0f, 0.0f, 0.0f};
    Quaternionf writtenRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f currentPosition{0.0f, 0.0f, 0.0f};
    Quaternionf currentRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector2f savedLinearVelocity{0.0f, 0.0f};
    float savedAngularVelocity = 0.0f;
    bool writingTransform = false;
    bool previousValid = false;
    bool positionMovePending = false;
    bool rotationMovePending = false;
};

enum RigidbodyConstraints2D : int
{
    kFreezePositionX = 1 << 1,
    kFreezePositionY = 1 << 2,
    kFreezeRotation = 1 << 4,
};

class Rigidbody2D final : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(Rigidbody2D, Orvan::Component, 50, "Rigidbody2D", false)
    // After the component's part: m_UseAutoMass, aligned, m_Mass, the two
    // drags, m_GravityScale, m_IsKinematic, m_Interpolate, m_SleepingMode,
    // m_CollisionDetection, aligned, m_Constraints (version 2; version 1
    // stored m_FixedAngle).
    ORVAN_DECLARE_SERIALIZE(Rigidbody2D)

public:
    static constexpr int kClassVersion = 2;

    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateMode mode) override;

    // Makes the body at the transform's pose and joins the manager's depth
    // lists; nothing when a body exists.
    void CreateBody();
    // Moves the attached colliders to the next rigid body up or the ground
    // body, removes the contacts, joints and body, and leaves the manager's
    // lists.
    void DestroyBody();
    void WakeUp();
    void Sleep();
    // The mass rule: library mass data first, then ours through
    // SetMassData; a dynamic body then rebuilds its freeze joints.
    void ResetMassData();
    void RebuildConstraintJoints(bool destroyOnly);

    // Refused with a warning under automatic mass.
    void SetMass(float mass);
    void SetUseAutoMass(bool autoMass);
    void SetConstraints(int constraints);
    void SetSleepingMode(int mode);
    void SetIsKinematic(bool kinematic);
    void SetGravityScale(float scale);

    // Drives the body by velocity for one step (moves made by animation).
    void MovePosition(const Vector2f& target);
    void MoveRotation(float angleRadians);
    void RestoreLinearVelocity();
    void RestoreAngularVelocity();
    // The interpolation record before a step: the current pose becomes the
    // previous one; or the previous pose is forgotten, and with
    // toWrittenPose both poses restart at the written one.
    void StorePreviousPose();
    void ResetPreviousPose(bool toWrittenPose);
    // Origin, angle 0, no velocity (angular kept when rotation is frozen).
    void ResetBodyPose();

    // Transform-change bits: position, rotation, scale, moved by an
    // animation that animates physics, parent.
    enum TransformChange : int
    {
        kPositionChanged = 0x1,
        kRotationChanged = 0x2,
        kScaleChanged = 0x8,
        kAnimatedPhysics = 0x20,
        kParentChanged = 0x40,
    };
    // The transform changed: an animated change drives the body by
    // velocity for one step, any other teleports it. Changes the step made
    // itself are recognised and ignored.
    void TransformChanged(int mask);
    // Re-filters the enabled colliders' fixtures and wakes the body.
    void UpdateAttachedColliders();
    // The game object's layer changed.
    void LayersChanged();
    // Moves the body by an animator's root motion (ignored once applied):
    // a kinematic body to the new pose, a dynamic one by velocity, the
    // record's gravity weight sharing its vertical motion with gravity.
    void ApplyRootMotion(RootMotionData& motion);

    // Degrees per second; the saved one while a rotation move is pending.
    float GetAngularVelocity() const;
    Vector2f GetVelocity() const;
    b2Body* GetBody() const { return m_Body; }
    bool IsSleeping() const;
    // A body the library simulates.
    bool IsBodyActive() const;
    bool HasFixedRotation() const { return (m_Constraints & kFreezeRotation) != 0; }
    int GetConstraintJointCount() const { return (m_XJoint != nullptr) + (m_YJoint != nullptr); }
    // Every collider with a fixture on the body, each once.
    int GetAttachedColliders(std::vector<Collider2D*>& out) const;
    Transform* GetTransformPtr() const;
    // Number of transform ancestors (0 without a transform).
    int GetDepth() const;

    Rigidbody2DInterpolation interpolation;

    bool m_UseAutoMass = false;
    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_IsKinematic = false;
    std::uint8_t m_Interpolate = 0;
    std::uint8_t m_SleepingMode = 1;
    std::uint8_t m_CollisionDetection = 0;
    int m_Constraints = 0;

    // The object's links into main-thread state go here, on the main
    // thread: its destructor may run on the batch deleter's.
    void CleanupBeforeDestroy() override;

protected:
    explicit Rigidbody2D(MemoryLabel label) : Orvan::Component(label) {}
    ~Rigidbody2D() override;

private:
    b2Body* m_Body = nullptr;
    b2Joint* m_XJoint = nullptr;
    b2Joint* m_YJoint = nullptr;
};

// The angle about z of a rotation (radians).
float RotationAboutZ(Quaternionf q);

// The game object's Rigidbody2D (exact class) when it is not the excluded
// one and its game object is active in the hierarchy; else the first such
// one on an ancestor; else null.
Rigidbody2D* FindAttachedRigidbody2D(const GameObject* gameObject, const Rigidbody2D* excluded);

// Registers Collider2D (53), BoxCollider2D (61) and Rigidbody2D (50).
void RegisterPhysics2DComponentClasses();
