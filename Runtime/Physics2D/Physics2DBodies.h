#pragma once
// The colliders and rigid bodies of the 2D world, as far as the world drives
// them: their fixtures and bodies, the mass rule, the freeze joints and the
// pose record the step writes back.
//
// Until the 2D components join the class registry, each one carries the
// facts it will read from its game object and transform (game object id,
// active flag, layer, world pose, scale, hierarchy depth) as plain fields;
// the step writes the simulated pose back into those fields. Main thread
// only.

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

class b2Body;
class b2Fixture;
class b2Joint;
class b2PolygonShape;
class Rigidbody2D;

// What a 2D component knows of its game object and transform.
struct Physics2DSceneFacts
{
    int gameObjectID = 0;
    bool gameObjectActive = true;
    int layer = 0;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector2f scale{1.0f, 1.0f};
    // Number of transform ancestors.
    int depth = 0;
};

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

class Collider2D
{
public:
    static constexpr int kClassID = 53;

    virtual ~Collider2D();

    // Creates the fixtures on the rigid body (or, without one, on the
    // ground body). Nothing while disabled or inactive.
    void Create(Rigidbody2D* rigidbody);
    // Destroys the fixtures; the contacts of the collider get the state
    // (kContactRecheck keeps them for a rebuild in place).
    void DestroyFixtures(ContactState2D contactState);
    // Rebuilds the fixtures on the same body, keeping the contacts.
    void Recreate();
    // Disabling removes the contacts (no exit is reported).
    void SetEnabled(bool enabled);
    // Asks the library to filter the fixtures' contacts again.
    void RefilterFixtures();
    void SetIsTrigger(bool trigger);
    void SetOffset(const Vector2f& offset);

    bool IsEnabled() const { return m_Enabled; }
    bool IsActiveAndEnabled() const { return m_Enabled && facts.gameObjectActive; }
    Rigidbody2D* GetAttachedRigidbody() const { return m_Rigidbody; }
    b2Body* GetBody() const;
    // The body of the first fixture; null without fixtures.
    b2Body* GetAttachedBody() const;
    // True when a fixture's shape holds the world point.
    bool OverlapPoint(const Vector2f& point) const;
    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }

    Physics2DSceneFacts facts;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    float m_Density = 1.0f;
    Vector2f m_Offset{0.0f, 0.0f};

protected:
    // The shapes in the collider's own space, scaled; an invalid polygon
    // is left out.
    virtual void BuildShapes(std::vector<b2PolygonShape>& shapes) const = 0;

private:
    bool m_Enabled = true;
    Rigidbody2D* m_Rigidbody = nullptr;
    std::vector<b2Fixture*> m_Fixtures;
};

class BoxCollider2D : public Collider2D
{
public:
    static constexpr int kClassID = 61;

    // Rebuilds the fixtures keeping the contacts.
    void SetSize(const Vector2f& size);
    const Vector2f& GetSize() const { return m_Size; }

protected:
    void BuildShapes(std::vector<b2PolygonShape>& shapes) const override;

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

class Rigidbody2D
{
public:
    static constexpr int kClassID = 50;

    ~Rigidbody2D();

    // Makes the body at the transform's pose and joins the manager's depth
    // lists; nothing when a body exists.
    void CreateBody();
    // Moves the attached colliders to the ground body, removes the
    // contacts, joints and body, and leaves the manager's lists.
    void DestroyBody();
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
    // The transform (facts) changed: an animated change drives the body by
    // velocity for one step, any other teleports it. Changes the step made
    // itself are recognised and ignored.
    void TransformChanged(int mask);
    // Re-filters the enabled colliders' fixtures and wakes the body.
    void UpdateAttachedColliders();
    // The game object's layer changed.
    void LayersChanged();

    // Degrees per second; the saved one while a rotation move is pending.
    float GetAngularVelocity() const;
    Vector2f GetVelocity() const;
    b2Body* GetBody() const { return m_Body; }
    bool IsSleeping() const;
    // A body the library simulates.
    bool IsBodyActive() const;
    bool HasFixedRotation() const { return (m_Constraints & kFreezeRotation) != 0; }
    int GetConstraintJointCount() const { return (m_XJoint != nullptr) + (m_YJoint != nullptr); }
    void GetAttachedColliders(std::vector<Collider2D*>& out) const;

    Physics2DSceneFacts facts;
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

private:
    b2Body* m_Body = nullptr;
    b2Joint* m_XJoint = nullptr;
    b2Joint* m_YJoint = nullptr;
};

// The angle about z of a rotation (radians).
float RotationAboutZ(Quaternionf q);
