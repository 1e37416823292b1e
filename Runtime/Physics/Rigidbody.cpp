/*
 * Keeps a physics actor in step with a rigid body's stored settings and with the transform of its
 * game object. The settings live in fields, so they outlast the actor; their setters store the
 * value and pass it on when an actor exists. FinishLoad creates the actor and applies what was
 * loaded, Deactivate can swap it for one outside the scene, and CleanupBeforeDestroy releases it.
 * Transform changes arrive as messages and go to the actor, while PhysicsManager writes simulated
 * poses the other way. Velocity and pose exist only in the actor and read as zero or identity
 * without one.
 */
#include "Runtime/Physics/Rigidbody.h"

#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialization/StoredValueMender.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr const char* kSourceFile = "Runtime/Physics/Rigidbody.cpp";

void LogError(const char* message, int instanceID)
{
    ReportLogEntry(message, 0, kSourceFile, 0, 1, instanceID);
}

PhysicsKit::Vec3 ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

Vector3f FromKit(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Accepts a length within 0.01 of 1: (0, 0, 0, 1.005) passes and (0, 0, 0, 2) does not. Nothing is
// normalised here; the callers log an error and leave the body as it was.
bool IsValidUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return std::fabs(length - 1.0f) < 0.01f;
}

// Hands out a separate list because the callers clean up or recreate colliders, which can change
// the actor's shapes during the loop. A collider with several shapes appears once for each.
std::vector<Collider*> AttachedColliders(const PhysicsKit::RigidActor& actor)
{
    std::vector<Collider*> colliders;
    for (const auto& shape : actor.getShapes())
        if (shape->userData != nullptr)
            colliders.push_back(static_cast<Collider*>(shape->userData));
    return colliders;
}
} // namespace

// Anything other than 1, 2 and 5 counts as a plain force, 0 included.
PhysicsKit::ForceMode ConvertForceMode(int mode)
{
    switch (mode)
    {
    case 1: return PhysicsKit::kImpulse;
    case 2: return PhysicsKit::kVelocityChange;
    case 5: return PhysicsKit::kAcceleration;
    default: return PhysicsKit::kForce;
    }
}

// Does not release the actor, so CleanupBeforeDestroy has to run first.
Rigidbody::~Rigidbody() = default;

// Gives the body an actor inside or outside the scene. An actor already in the wanted place is
// kept; one in the other place is replaced by a new one that takes over its state.
void Rigidbody::Create(bool inScene)
{
    PhysicsKit::Physics* physics = GetPxPhysics();
    if (physics == nullptr || (m_Actor != nullptr && m_InScene == inScene))
        return;
    PhysicsKit::RigidDynamic* actor = physics->createRigidDynamic(PhysicsKit::Pose{});
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr)
    {
        // Starting values from the project settings; a replaced actor's own values overwrite them
        // further down.
        actor->setSolverIterationCounts(static_cast<std::uint32_t>(manager->GetSolverIterationCount()),
                                        static_cast<std::uint32_t>(manager->GetSolverVelocityIterations()));
        actor->setSleepThreshold(manager->GetSleepThreshold());
    }
    // Lets code that holds only the actor find its way back to this component.
    actor->userData = this;
    if (PhysicsKit::RigidDynamic* old = m_Actor)
    {
        // Everything must be read out now, because DestroyActor releases the old actor.
        const PhysicsKit::Pose centerOfMass = old->getCMassLocalPose();
        const PhysicsKit::Vec3 inertia = old->getMassSpaceInertiaTensor();
        const PhysicsKit::Vec3 velocity = old->getLinearVelocity();
        const PhysicsKit::Vec3 angular = old->getAngularVelocity();
        const std::uint32_t positionIterations = old->getPositionIterations();
        const std::uint32_t velocityIterations = old->getVelocityIterations();
        const float sleepThreshold = old->getSleepThreshold();
        const PhysicsKit::Pose pose = old->getGlobalPose();
        // DestroyActor releases whatever m_Actor points to and sets it to null, so the new actor
        // can be stored only after it returns.
        DestroyActor(true);
        m_InScene = inScene;
        m_Actor = actor;
        actor->setGlobalPose(pose, false);
        // One pose holds both the centre of mass, in p, and the inertia axes, in q. They can be
        // set by hand independently, so each half is carried over on its own.
        if (!m_AutomaticInertia)
        {
            PhysicsKit::Pose rotated = actor->getCMassLocalPose();
            rotated.q = centerOfMass.q;
            actor->setCMassLocalPose(rotated);
            actor->setMassSpaceInertiaTensor(inertia);
        }
        if (!m_AutomaticCenterOfMass)
        {
            PhysicsKit::Pose moved = actor->getCMassLocalPose();
            moved.p = centerOfMass.p;
            actor->setCMassLocalPose(moved);
        }
        // Goes through the setter so that frozen axes come out as 0.
        SetVelocity(FromKit(velocity));
        actor->setAngularVelocity(angular);
        actor->setSolverIterationCounts(positionIterations, velocityIterations);
        actor->setSleepThreshold(sleepThreshold);
        actor->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, m_IsKinematic);
        // Comes after the centre and inertia are restored: with automatic inertia it recalculates
        // the distribution and keeps a centre set by hand by reading it from the actor.
        SetMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(PhysicsKit::kActorDisableGravity, !m_UseGravity);
    }
    else
    {
        m_InScene = inScene;
        m_Actor = actor;
        // A new actor has no shapes to derive an inertia from. UpdateMassDistribution replaces
        // this value when it runs with a solid shape attached.
        actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(PhysicsKit::kActorDisableGravity, !m_UseGravity);
        actor->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, m_IsKinematic);
    }
    if (m_InScene)
    {
        if (PhysicsKit::Scene* scene = GetPhysicsScene())
            scene->addActor(*actor);
        const GameObject* gameObject = GetGameObjectPtr();
        SupportedMessagesDidChange(gameObject != nullptr ? static_cast<int>(gameObject->GetSupportedMessages()) : 0);
    }
    // DestroyActor dropped the old record along with the old actor, so a body that still qualifies
    // gets a new one.
    UpdateInterpolationRecord();
}

// Takes the actor away and unlinks the body from the depth lists. Colliders are cleaned up while
// the actor still exists, since their shapes hang on it, and are recreated only after m_Actor is
// null, without this body, so they cannot attach to an actor that is gone.
void Rigidbody::DestroyActor(bool recreateColliders)
{
    if (m_Actor == nullptr)
    {
        // The node is unlinked even without an actor, so the manager's lists never lead to a body
        // that has been through here.
        m_DepthNode.Unlink();
        return;
    }
    const std::vector<Collider*> colliders = AttachedColliders(*m_Actor);
    for (Collider* collider : colliders)
        collider->Cleanup();
    PhysicsKit::RigidDynamic* actor = m_Actor;
    m_Actor = nullptr;
    actor->release();
    if (recreateColliders)
        for (Collider* collider : colliders)
            collider->RecreateExcluding(this);
    m_InterpolationRecord.reset();
    // No shape built with older settings is left, so the applied copies are brought level with the
    // wanted ones.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    m_DepthNode.Unlink();
}

void Rigidbody::SetInterpolation(int interpolation)
{
    m_Interpolate = static_cast<std::uint8_t>(interpolation);
    UpdateInterpolationRecord();
}

// Settles whether the body has an interpolation record: it needs a mode other than 0, an actor and
// a place in the scene. A record that already exists is kept, and with it the stored pose and the
// teleported flag.
void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_Interpolate == 0 || !m_InScene || m_Actor == nullptr || manager == nullptr)
    {
        m_InterpolationRecord.reset();
        return;
    }
    if (m_InterpolationRecord != nullptr)
        return;
    m_InterpolationRecord = std::make_unique<RigidbodyInterpolationRecord>();
    m_InterpolationRecord->body = this;
    manager->AddInterpolationRecord(*m_InterpolationRecord);
}

// The list is chosen from the depth at this moment, so this must be called again after the
// hierarchy or the scene membership changes. A body outside the scene stays in no list.
void Rigidbody::InsertIntoDepthList()
{
    m_DepthNode.Unlink();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (m_InScene && manager != nullptr && transform != nullptr)
        manager->SetRigidbodyDepth(transform->GetDepth(), m_DepthNode);
}

// Makes InterpolateBodies leave the body alone until the next FixedUpdate has stored a fresh
// starting pose.
void Rigidbody::MarkTeleported()
{
    if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->teleported = true;
}

void Rigidbody::RecreateAttachedColliders()
{
    if (m_Actor == nullptr)
        return;
    for (Collider* collider : AttachedColliders(*m_Actor))
        collider->Recreate();
}

// Derives centre of mass and inertia from the attached shapes, then puts back the parts that were
// set by hand. Triggers do not count as solid, so a body with nothing else takes the second
// branch.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    bool anySolid = false;
    for (const auto& shape : m_Actor->getShapes())
        anySolid = anySolid || (shape->getFlags() & PhysicsKit::kShapeTrigger) == 0;
    if (anySolid)
    {
        // Saved first because updateMassAndInertia overwrites both.
        const PhysicsKit::Pose centerOfMass = m_Actor->getCMassLocalPose();
        const PhysicsKit::Vec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        // The kit derives the distribution from density; scale it to the mass.
        m_Actor->updateMassAndInertia(1.0f);
        const float derived = m_Actor->getMass();
        // Inertia grows in proportion to mass. If density 1 gives a mass of 2 and m_Mass is 10,
        // the ratio is 5 and each inertia axis is multiplied by 5. A derived mass of 0 would
        // divide by zero, so it leaves the tensor unscaled.
        const float ratio = derived > 0.0f ? m_Mass / derived : 1.0f;
        const PhysicsKit::Vec3 scaled = m_Actor->getMassSpaceInertiaTensor();
        m_Actor->setMass(m_Mass);
        m_Actor->setMassSpaceInertiaTensor({scaled.x * ratio, scaled.y * ratio, scaled.z * ratio});
        if (!m_AutomaticCenterOfMass)
            m_Actor->setCMassLocalPose(centerOfMass);
        // The tensor only has meaning along its own axes, so q goes back together with it, while p
        // keeps the centre settled above.
        if (!m_AutomaticInertia)
        {
            PhysicsKit::Pose pose = m_Actor->getCMassLocalPose();
            pose.q = centerOfMass.q;
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor(inertia);
        }
    }
    else
    {
        // With no solid shape the automatic parts return to neutral values, the centre at the
        // origin and an inertia of 1; parts set by hand stay.
        if (m_AutomaticCenterOfMass)
        {
            PhysicsKit::Pose pose = m_Actor->getCMassLocalPose();
            pose.p = {};
            m_Actor->setCMassLocalPose(pose);
        }
        if (m_AutomaticInertia)
        {
            m_Actor->setMass(m_Mass);
            m_Actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
        }
    }
    // Frozen rotation axes are held by an inertia of 0, which the recalculation has just replaced,
    // so the constraints must be applied again.
    if (m_Constraints != 0)
        ApplyConstraints();
}

// Holds frozen position axes by putting the centre of mass back where the transform has it, and
// frozen rotation axes by setting their inertia to 0; the velocity on both is cleared. The
// transform is the reference, so during write-back this must run before the new pose is copied
// into it.
void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr)
        return;
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryTransform() : nullptr;
    const PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    const PhysicsKit::Pose centerOfMass = m_Actor->getCMassLocalPose();
    const Quaternionf actorRotation(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
    // The work is done on the centre of mass in world space, and the offset comes off again at the
    // end. With an unrotated actor at x = 5 and a local centre at 1, worldCenter is 6; if x is
    // frozen and the transform is at 4, it becomes 5 and the actor goes back to 4.
    const Vector3f offset = RotateVectorByQuat(actorRotation, FromKit(centerOfMass.p));
    Vector3f worldCenter = FromKit(pose.p) + offset;
    Vector3f velocity = FromKit(m_Actor->getLinearVelocity());
    // Without a transform the centre serves as its own reference: the position stays and only the
    // velocity is cleared.
    Vector3f fromTransform = worldCenter;
    if (transform != nullptr)
        fromTransform = transform->GetPosition() + RotateVectorByQuat(transform->GetRotation(), FromKit(centerOfMass.p));
    float* center[3] = {&worldCenter.x, &worldCenter.y, &worldCenter.z};
    float* speed[3] = {&velocity.x, &velocity.y, &velocity.z};
    const float source[3] = {fromTransform.x, fromTransform.y, fromTransform.z};
    // Shifting the X flag by the axis relies on the Y and Z flags being the next two bits; the
    // rotation flags are used the same way below.
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & (kFreezePositionX << axis)) != 0)
        {
            *center[axis] = source[axis];
            *speed[axis] = 0.0f;
        }
    // Velocities are set on dynamic bodies only, as a kinematic one is moved by its targets.
    const bool dynamic = (m_Actor->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) == 0;
    if (dynamic)
        m_Actor->setLinearVelocity(ToKit(velocity), false);
    if ((m_Constraints & (kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ)) != 0)
    {
        // The inertia tensor lies along the axes of the mass frame, which is the actor's rotation
        // combined with the local inertia rotation. The angular velocity is turned into that
        // frame, cleared axis by axis and turned back, so both refer to the same axes.
        const Quaternionf massFrame =
            actorRotation * Quaternionf(centerOfMass.q.x, centerOfMass.q.y, centerOfMass.q.z, centerOfMass.q.w);
        Vector3f angular = RotateVectorByQuat(Inverse(massFrame), FromKit(m_Actor->getAngularVelocity()));
        PhysicsKit::Vec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        float* inertiaAxes[3] = {&inertia.x, &inertia.y, &inertia.z};
        float* angularAxes[3] = {&angular.x, &angular.y, &angular.z};
        // An axis whose inertia is already 0 is passed over, along with its velocity.
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & (kFreezeRotationX << axis)) != 0 && *inertiaAxes[axis] > 0.0f)
            {
                *inertiaAxes[axis] = 0.0f;
                *angularAxes[axis] = 0.0f;
            }
        m_Actor->setMassSpaceInertiaTensor(inertia);
        if (dynamic)
            m_Actor->setAngularVelocity(ToKit(RotateVectorByQuat(massFrame, angular)), true);
    }
    PhysicsKit::Pose moved = pose;
    moved.p = ToKit(worldCenter - offset);
    m_Actor->setGlobalPose(moved, false);
}

void Rigidbody::SetMass(float mass)
{
    if (RefusedAsNotFinite(mass, "Rigidbody.mass", GetInstanceID()))
        return;
    // The lower limit keeps the mass above zero: 0 becomes 1e-7. The value is stored even without
    // an actor, and Create picks it up later.
    m_Mass = std::clamp(mass, 1e-7f, 1e9f);
    if (m_Actor == nullptr)
        return;
    // Automatic inertia has to follow the mass, so it is derived again; an inertia set by hand
    // stays as it is.
    if (m_AutomaticInertia)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    if (RefusedAsNotFinite(drag, "Rigidbody.drag", GetInstanceID()))
        return;
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    if (RefusedAsNotFinite(drag, "Rigidbody.angularDrag", GetInstanceID()))
        return;
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

// Stores the wish first, so a body without an actor remembers it. The comparison is with the
// actor's flag and not the field, because FinishLoad passes in the field itself, which would
// always look unchanged.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    const bool current = (m_Actor->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) != 0;
    if (current == kinematic)
        return;
    m_Actor->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, kinematic);
    UpdateInterpolationRecord();
    UpdateMassDistribution();
    // Read back so that the field shows what the actor really took on.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) != 0;
    // A pending target left over from kinematic mode would keep WriteBackBody from moving the
    // transform of a body that is now dynamic.
    m_KinematicTargetPending = 0;
    // Wakes the body so that gravity and contacts act on it from the next step; a sleeping one
    // would stay where it is.
    if (!m_IsKinematic && m_InScene)
        m_Actor->wakeUp();
}

void Rigidbody::SetUseGravity(bool gravity)
{
    if (m_Actor != nullptr)
    {
        // A resting body has to be woken to start falling once gravity is back.
        if (gravity && m_InScene)
            m_Actor->wakeUp();
        m_Actor->setActorFlag(PhysicsKit::kActorDisableGravity, !gravity);
    }
    m_UseGravity = gravity;
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    // The expression picks out the flags about to go: from 6 to 2 it gives 4, and the body wakes
    // because it may now move on that axis. Adding flags alone does not wake it.
    if (m_Actor != nullptr && (m_Constraints & ~constraints) != 0 && m_InScene)
        m_Actor->wakeUp();
    m_Constraints = constraints;
    // Derives the inertia again, so that axes no longer frozen get a real value in place of 0, and
    // then applies the constraints that remain.
    UpdateMassDistribution();
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the applied mode because loading writes m_CollisionDetection directly and
    // FinishLoad then passes that field in; a comparison with the field itself would never see a
    // change.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    // Colliders are rebuilt because the mode takes effect on their shapes.
    RecreateAttachedColliders();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    // Uses the applied copy for the same reason as SetCollisionDetectionMode.
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    RecreateAttachedColliders();
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getLinearVelocity()) : Vector3f::zero;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (RefusedAsNotFinite(velocity, "Rigidbody.velocity", GetInstanceID()))
        return;
    // There is no field to hold a velocity, so without an actor the value is dropped.
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    // These flags refer to the world axes: with X frozen, (3, 1, 0) goes in as (0, 1, 0).
    if ((m_Constraints & kFreezePositionX) != 0) v.x = 0.0f;
    if ((m_Constraints & kFreezePositionY) != 0) v.y = 0.0f;
    if ((m_Constraints & kFreezePositionZ) != 0) v.z = 0.0f;
    m_Actor->setLinearVelocity(ToKit(v), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getAngularVelocity()) : Vector3f::zero;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (RefusedAsNotFinite(velocity, "Rigidbody.angularVelocity", GetInstanceID()))
        return;
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    if ((m_Constraints & kFreezeRotationX) != 0) v.x = 0.0f;
    if ((m_Constraints & kFreezeRotationY) != 0) v.y = 0.0f;
    if ((m_Constraints & kFreezeRotationZ) != 0) v.z = 0.0f;
    m_Actor->setAngularVelocity(ToKit(v), true);
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().p) : Vector3f::zero;
}

Quaternionf Rigidbody::GetRotation() const
{
    if (m_Actor == nullptr)
        return Quaternionf::identity;
    const PhysicsKit::Quat& q = m_Actor->getGlobalPose().q;
    return Quaternionf(q.x, q.y, q.z, q.w);
}

void Rigidbody::SetKinematicTargetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr || !m_InScene)
        return;
    PhysicsKit::Pose target;
    // Starts from a target that is already set, so a position and a rotation given one after the
    // other combine. Starting from the present pose each time would lose the first of them.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.p = ToKit(position);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetKinematicTargetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr || !m_InScene)
        return;
    PhysicsKit::Pose target;
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.q = {rotation.x, rotation.y, rotation.z, rotation.w};
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (RefusedAsNotFinite(position, "Rigidbody.position", GetInstanceID()))
        return;
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    pose.p = ToKit(position);
    if (m_IsKinematic)
    {
        // The body is moved right away by the pose below and also gets the same place as its
        // target, so an older target does not pull it back in the next step.
        SetKinematicTargetPosition(position);
        // The new position came through the body and not the transform, so WriteBackBody must be
        // free to copy it to the transform. SetRotation and MoveRotation clear this for the same
        // reason.
        m_KinematicTargetPending = 0;
    }
    else
        MarkTeleported();
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    // A rotation that is refused changes nothing, not even the kinematic target.
    if (!IsValidUnitQuaternion(rotation))
    {
        LogError("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    pose.q = {rotation.x, rotation.y, rotation.z, rotation.w};
    if (m_IsKinematic)
    {
        SetKinematicTargetRotation(rotation);
        m_KinematicTargetPending = 0;
    }
    else
        MarkTeleported();
    m_Actor->setGlobalPose(pose, true);
}

// Differs from SetRotation in two ways: a kinematic body gets only a target and turns towards it
// during the step, and a dynamic one is not marked as teleported, so interpolation carries on
// through the turn.
void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsValidUnitQuaternion(rotation))
    {
        LogError("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        SetKinematicTargetRotation(rotation);
        m_KinematicTargetPending = 0;
        return;
    }
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    pose.q = {rotation.x, rotation.y, rotation.z, rotation.w};
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    if (RefusedAsNotFinite(center, "Rigidbody.centerOfMass", GetInstanceID()))
        return;
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->getCMassLocalPose();
    pose.p = ToKit(center);
    m_Actor->setCMassLocalPose(pose);
    // Must be cleared before the recalculation, which would otherwise replace the centre just set
    // with the derived one.
    m_AutomaticCenterOfMass = false;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().p) : Vector3f::zero;
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    if (RefusedAsNotFinite(tensor, "Rigidbody.inertiaTensor", GetInstanceID()))
        return;
    m_AutomaticInertia = false;
    if (m_Actor == nullptr)
        return;
    constexpr float kEpsilon = 1.1920929e-7f;
    // One component that is too small refuses the whole tensor, so (1, 1, 0) does not change the
    // actor.
    if (tensor.x > kEpsilon && tensor.y > kEpsilon && tensor.z > kEpsilon)
        m_Actor->setMassSpaceInertiaTensor(ToKit(tensor));
    else
        LogError("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getMassSpaceInertiaTensor()) : Vector3f::zero;
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutomaticInertia = false;
    if (m_Actor == nullptr)
        return;
    // The pose is read, changed and written back whole, because p in it holds the centre of mass.
    PhysicsKit::Pose pose = m_Actor->getCMassLocalPose();
    pose.q = PhysicsKit::Quat{rotation.x, rotation.y, rotation.z, rotation.w};
    m_Actor->setCMassLocalPose(pose);
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    if (m_Actor == nullptr)
        return Quaternionf::identity;
    const PhysicsKit::Quat& q = m_Actor->getCMassLocalPose().q;
    return Quaternionf(q.x, q.y, q.z, q.w);
}

void Rigidbody::SetSolverIterations(int count)
{
    // The actor takes both counts in one call, so the other one is read back and passed along. The
    // clamp turns 0 into 1 and 300 into 255. No field keeps the counts; Create copies them when it
    // replaces an actor.
    if (m_Actor != nullptr)
        m_Actor->setSolverIterationCounts(static_cast<std::uint32_t>(std::clamp(count, 1, 255)),
                                          m_Actor->getVelocityIterations());
}

void Rigidbody::SetSolverVelocityIterations(int count)
{
    if (m_Actor != nullptr)
        m_Actor->setSolverIterationCounts(m_Actor->getPositionIterations(),
                                          static_cast<std::uint32_t>(std::clamp(count, 1, 255)));
}

// Moves the body by the animation's motion for this frame. didApply is set at the end, so the same
// data has no effect a second time, and a call without an actor leaves it open for another
// receiver.
void Rigidbody::ApplyRootMotion(RootMotionData& motion)
{
    if (m_Actor == nullptr || motion.didApply)
        return;
    if (m_IsKinematic)
    {
        // A kinematic body has no velocity to blend with, so it takes the displacement and the
        // rotation directly.
        SetPosition(GetPosition() + motion.deltaPosition);
        SetRotation(motion.targetRotation);
    }
    else
    {
        const TimeManager* time = GetTimeManager();
        // Turns a distance per frame into a speed: 0.1 units at 50 frames a second is 5 units a
        // second. Without a TimeManager the factor is 0 and the motion adds no speed.
        const float inverseFrameTime = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        const Quaternionf rotation = GetRotation();
        const Quaternionf toLocal = Inverse(rotation);
        // Both velocities are brought into the body's own frame, because only the part along its y
        // axis is blended.
        const Vector3f desired = RotateVectorByQuat(toLocal, motion.deltaPosition * inverseFrameTime);
        const Vector3f current = RotateVectorByQuat(toLocal, GetVelocity());
        const float w = motion.gravityWeight;
        // A weight of 1 keeps the present vertical speed and 0 takes the animation's. With w =
        // 0.25, a desired speed of 4 and a current one of -8, the result is 0.75 * 4 - 0.25 * 8 =
        // 1.
        const Vector3f blended(desired.x, (1.0f - w) * desired.y + w * current.y, desired.z);
        if ((m_Actor->getActorFlags() & PhysicsKit::kActorDisableGravity) == 0)
            if (const PhysicsManager* manager = GetPhysicsManagerPtr())
                AddForce(manager->GetGravity() * -(1.0f - w), 0);
        SetVelocity(RotateVectorByQuat(rotation, blended));
        MoveRotation(motion.targetRotation);
    }
    motion.didApply = true;
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    if (RefusedAsNotFinite(force, "Rigidbody.AddForce", GetInstanceID()))
        return;
    // A zero force leaves here, before the call below that asks for a wake-up, so it does not
    // disturb a sleeping body.
    if (m_Actor == nullptr || !m_InScene || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f) ||
        m_IsKinematic)
        return;
    PhysicsKit::ForceMode kitMode = ConvertForceMode(mode);
    Vector3f value = force;
    // The kit takes accelerations and velocity changes as mass-scaled forces
    // and impulses.
    if (kitMode == PhysicsKit::kAcceleration)
    {
        // An acceleration of 3 on a mass of 2 becomes a force of 6.
        value = force * m_Actor->getMass();
        kitMode = PhysicsKit::kForce;
    }
    else if (kitMode == PhysicsKit::kVelocityChange)
    {
        value = force * m_Actor->getMass();
        kitMode = PhysicsKit::kImpulse;
    }
    m_Actor->addForce(ToKit(value), kitMode, true);
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor == nullptr || m_Actor->isSleeping();
}

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr && m_InScene)
        m_Actor->wakeUp();
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr && m_InScene)
        m_Actor->putToSleep();
}

// Takes the transform's pose as the truth and hands it to the actor whole. FinishLoad uses it to
// put an active body in its place.
void Rigidbody::SyncPoseFromTransform()
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryTransform() : nullptr;
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const PhysicsKit::Pose pose = ToKitPose(transform->GetPosition(), transform->GetRotation());
    if (m_IsKinematic)
    {
        // Tells WriteBackBody that the transform is ahead of the actor and must not be
        // overwritten.
        m_KinematicTargetPending |= 1u;
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
    }
    m_Actor->setGlobalPose(pose, true);
}

// Passes a transform change on to the actor. A dynamic body jumps there and is marked as
// teleported; a kinematic one gets a target, so that the step can move it there.
void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    // The step's own pose writes are no teleports for bodies it moves; they
    // come once per body and step, so they leave before the transform is
    // looked up.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // Sleeping and kinematic bodies go on from here even during write-back: the step does not move
    // them, so their change comes from elsewhere, such as a moved parent.
    if (!m_IsKinematic && manager != nullptr && !manager->GetCollidersRespondToTransformChange() &&
        !m_Actor->isSleeping())
        return;
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    constexpr int kPosition = 1, kRotation = 2, kScale = 8, kNoDirectPose = 0x20;
    // With this bit set a kinematic actor keeps its present pose and is only given the target.
    const bool skipDirect = (mask & kNoDirectPose) != 0;
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    // A scale change can shift the position of objects further down, so it counts as a full
    // change. Mask 3 or 8 takes the whole pose, 2 the rotation and 1 the position, with the rest
    // left as the actor has it; 0x20 alone does nothing.
    const bool both = (mask & (kPosition | kRotation)) == (kPosition | kRotation) || (mask & kScale) != 0;
    if (both)
        pose = ToKitPose(transform->GetPosition(), transform->GetRotation());
    else if ((mask & kRotation) != 0)
    {
        const Quaternionf q = transform->GetRotation();
        pose.q = {q.x, q.y, q.z, q.w};
    }
    else if ((mask & kPosition) != 0)
        pose.p = ToKit(transform->GetPosition());
    else
        return;
    if (!m_IsKinematic)
    {
        m_Actor->setGlobalPose(pose, true);
        MarkTeleported();
        return;
    }
    if (!skipDirect)
        m_Actor->setGlobalPose(pose, true);
    // A full change replaces the target in one go. For a single part the setters keep the other
    // half of a target set earlier. Outside the scene no target is set, since both setters return
    // at once.
    if (both && m_InScene)
        m_Actor->setKinematicTarget(pose);
    else if ((mask & kRotation) != 0)
        SetKinematicTargetRotation(Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
    else
        SetKinematicTargetPosition(FromKit(pose.p));
    m_KinematicTargetPending |= 1u;
}

void Rigidbody::SupportedMessagesDidChange(int mask)
{
    if (m_Actor == nullptr)
        return;
    if ((mask & 0x200) != 0)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->RekeyRigidbodyStays(*this);
    for (const auto& shape : m_Actor->getShapes())
    {
        PhysicsKit::FilterData data = shape->getSimulationFilterData();
        // The low 8 bits are the layer and must survive; everything above is replaced by the flags
        // for the new mask. A word of 0xAB05 keeps just 0x05.
        data.word0 = (data.word0 & 0xFFu) | Collider::PairFlagsForMessages(static_cast<std::uint32_t>(mask));
        shape->setSimulationFilterData(data);
    }
}

// Forgets the contacts that are still held and, unless the mode is 2, moves the body to an actor
// outside the scene, which keeps velocity, damping and mass for a later activation.
void Rigidbody::Deactivate(DeactivateMode mode)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetRigidbodyStays(*this);
    // The whole game object going away takes its colliders with it.
    if (static_cast<int>(mode) != 2)
        Create(false);
    // Needed for both paths, as the early return in Create and mode 2 leave the node linked, and
    // write-back would still reach the body.
    m_DepthNode.Unlink();
}

void Rigidbody::CleanupBeforeDestroy()
{
    // The colliders are not recreated here, since the body they were attached to is going away.
    DestroyActor(false);
    Super::CleanupBeforeDestroy();
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Only the lower limit is enforced, so a mass of 0 or below becomes 1e-7.
    m_Mass = std::max(m_Mass, 1e-7f);
}

void Rigidbody::Reset()
{
    Super::Reset();
    if (m_Actor != nullptr)
    {
        // With an actor the defaults go through the setters so that it receives them too; without
        // one the fields are enough, because Create reads them.
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        WakeUp();
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_Mass = 1.0f;
        m_AngularDrag = 0.05f;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_DetectCollisions = true;
    }
    m_Interpolate = 0;
}

void Rigidbody::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    const GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    // The setters below pass their values to the actor, so it has to exist first. An inactive
    // object gets one outside the scene.
    Create(active);
    const int flags = static_cast<int>(mode);
    if ((flags & 1) == 0)
    {
        // Loading wrote straight into the fields, and an actor that existed before the load still
        // has the old values. Handing each field to its own setter brings the actor up to date.
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        const int constraints = m_Constraints;
        // SetConstraints returns at once when nothing changes. The inverted value always differs
        // from the wanted one, so the call goes through and the constraints reach the actor.
        m_Constraints = ~constraints;
        SetConstraints(constraints);
    }
    // The interpolation mode was also loaded without its setter, so the record is settled here.
    UpdateInterpolationRecord();
    if (active)
        SyncPoseFromTransform();
    // A kinematic body keeps the mark just set by SyncPoseFromTransform; a dynamic one must not
    // have it, or its transform would no longer follow the simulation.
    if (!m_IsKinematic)
        m_KinematicTargetPending = 0;
    if ((flags & 8) != 0)
        if (Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr)
        {
            MessageData none;
            transform->BroadcastMessage(kForceRecreateCollider, none);
        }
    // Comes last because Create may have replaced the actor, and DestroyActor takes the node out
    // of its list.
    InsertIntoDepthList();
}

// Reading and writing go through the same calls, so their order, names and types make up the
// stored layout. A change to them needs a new version number and a branch for the old data.
template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_Drag, "m_Drag", 0x800);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0x800);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 0x800);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Pads after the small fields so that the next value starts on an aligned offset.
    transfer.Align();
    if (transfer.IsVersionOrOlder(1))
    {
        // Older data holds one flag in place of the mask. When reading, true becomes 112 and false
        // becomes 0; the flag is a local, so it has to be turned into m_Constraints here.
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        if constexpr (TransferFunction::kIsReading)
            m_Constraints = freezeRotation ? 112 : 0;
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    if constexpr (TransferFunction::kIsReading)
    {
        // Stored values bypass the setters and their checks, so they are checked here after
        // reading. The mass range is the one SetMass clamps to.
        StoredValueMender mend(kClassName, GetInstanceID());
        mend.InRange(m_Mass, 1e-7f, 1e9f, 1.0f, "m_Mass");
        mend.InRange(m_Drag, 0.0f, std::numeric_limits<float>::max(), 0.0f, "m_Drag");
        mend.InRange(m_AngularDrag, 0.0f, std::numeric_limits<float>::max(), 0.05f, "m_AngularDrag");
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Rigidbody)

namespace
{
void OnRigidbodyTransformChanged(Object* receiver, int, MessageData& data)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // InterpolateBodies turns this off while it writes poses meant for display; passed on, they
    // would move the actor away from its simulated pose. Without a manager the change goes
    // through.
    if (manager != nullptr && !manager->GetRigidbodiesRespondToTransformChange())
        return;
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
}

void OnRigidbodyAnimatorMove(Object* receiver, int, MessageData& data)
{
    // A message without motion data is ignored.
    if (auto* motion = static_cast<RootMotionData*>(data.GetPointer()))
        static_cast<Rigidbody*>(receiver)->ApplyRootMotion(*motion);
}

void InitializeRigidbodyClass()
{
    // The argument kind given here must agree with how the handler reads its data, GetInt for this
    // one and GetPointer for the next.
    RegisterMessageHandler(Rigidbody::kClassID, kOnTransformChanged, &OnRigidbodyTransformChanged, kMessageArgInt);
    RegisterMessageHandler(Rigidbody::kClassID, kOnAnimatorMoveBuiltin, &OnRigidbodyAnimatorMove,
                           kMessageArgRootMotion);
}
} // namespace

void RegisterRigidbodyClass()
{
    RegisterEngineClassCallbacks(Rigidbody::kClassID, &ObjectClass<Rigidbody>::RegisterRTTI,
                                 &InitializeRigidbodyClass, nullptr, nullptr);
}
