/*
 * Gives each enabled collider on an active object its kit shape and keeps the shape's flags,
 * filter data, material and pose in step with the object. Geometry enters through
 * CreateWithGeometry, which puts the shape on the actor of the nearest usable rigid body or on a
 * new static actor, and SetupShape fills in the rest. From then on m_Shape is the shared state:
 * setters store their value and touch the kit only while it is set. Whether the actor's user data
 * is null decides later whether Cleanup detaches the shape or releases the actor. Engine messages
 * for layer, transform and forced re-creation arrive through the handlers registered at the end.
 */
#include "Runtime/Physics/Collider.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr const char* kSourceFile = "Runtime/Physics/Collider.cpp";
constexpr const char* kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

void LogError(const char* message, int instanceID)
{
    ReportLogEntry(message, 0, kSourceFile, 0, 1, instanceID);
}

bool IsFiniteNumber(float value)
{
    return std::isfinite(value);
}
} // namespace

namespace
{
// True means the caller must drop the value; the error has then been logged already.
bool Refused(bool finite, const char* property, int instanceID)
{
    if (finite)
        return false;
    const std::string message = std::string(property) + " is not a finite number; the value is ignored.";
    LogError(message.c_str(), instanceID);
    return true;
}
} // namespace

bool RefusedAsNotFinite(float value, const char* property, int instanceID)
{
    return Refused(IsFiniteNumber(value), property, instanceID);
}

bool RefusedAsNotFinite(const Vector3f& value, const char* property, int instanceID)
{
    return Refused(IsFinite(value), property, instanceID);
}

// The quaternion is copied without normalising, so the caller has to supply a unit rotation.
PhysicsKit::Pose ToKitPose(const Vector3f& position, const Quaternionf& rotation)
{
    PhysicsKit::Pose pose;
    pose.q = {rotation.x, rotation.y, rotation.z, rotation.w};
    pose.p = {position.x, position.y, position.z};
    return pose;
}

// The default contact offset is read once, here; a later change of the manager's default does not
// reach this collider through this code.
Collider::Collider(MemoryLabel label) : Orvan::Component(label), m_Ignored(label)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    m_ContactOffset = manager != nullptr ? manager->GetDefaultContactOffset() : 0.0f;
}

// A collider deleted without being deactivated first (a whole scene torn down
// object by object) must still take its shape off the body, which would
// otherwise hand the freed collider back when it releases its actor: on the
// main thread, in CleanupBeforeDestroy, as the kit's scene is the main
// thread's; the destructor has nothing left to do then.
Collider::~Collider()
{
    // Inside a destructor this call reaches Collider's own Cleanup, not an override of a derived
    // class. It returns at once when the shape is already gone.
    Cleanup();
    // The count covers colliders with a filled set, so one that dies with entries has to be taken
    // off or AnyIgnoring would stay true.
    if (!m_Ignored.empty())
        --s_IgnoringCount;
}

void Collider::CleanupBeforeDestroy()
{
    // Here the call is still virtual, so a derived class's Cleanup takes part, which is no longer
    // possible in the destructor.
    Cleanup();
    Orvan::Component::CleanupBeforeDestroy();
}

Transform* Collider::GetTransformPtr() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

// Joins the halves SetupShape split: word3 is the upper 32 bits and word1 the lower. With word3
// 0x7F12 and word1 0x34567890 the address is 0x7F1234567890. Nothing is looked up, so the collider
// must still exist.
Collider* Collider::FromFilterData(const PhysicsKit::FilterData& data)
{
    const std::uint64_t address = (static_cast<std::uint64_t>(data.word3) << 32) | data.word1;
    return reinterpret_cast<Collider*>(static_cast<std::uintptr_t>(address));
}

// Bit 0 wins over bit 1: a mask of 3 gives 0x21C00, a mask of 2 gives 0x21400, and a mask with
// neither gives 0. The results leave the low eight bits clear, so they can be joined with the
// layer in word0.
std::uint32_t Collider::PairFlagsForMessages(std::uint32_t mask)
{
    if ((mask & 1u) != 0)
        return 0x21C00u;
    if ((mask & 2u) != 0)
        return 0x21400u;
    return 0;
}

// Names the body the shape sits on now, which can differ from what FindNewAttachedRigidbody would
// choose after a change in the hierarchy. Null means either no shape or a static actor of its own.
Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

// Looks on the collider's own object first, then upwards, and takes the first usable body.
// Excluded bodies and those on inactive objects are stepped over, so the search can end at a body
// further up. A null excluded rules out none.
Rigidbody* Collider::FindNewAttachedRigidbody(Rigidbody* excluded) const
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    auto usable = [excluded](Orvan::Component* component) -> Rigidbody* {
        auto* body = static_cast<Rigidbody*>(component);
        if (body == nullptr || body == excluded || body->GetGameObjectPtr() == nullptr ||
            !body->GetGameObjectPtr()->IsActiveInHierarchy())
            return nullptr;
        return body;
    };
    if (Rigidbody* own = usable(gameObject->QueryComponentByExactClassID(Rigidbody::kClassID)))
        return own;
    const Transform* transform = gameObject->QueryTransform();
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        const GameObject* parentObject = parent->GetGameObjectPtr();
        if (parentObject == nullptr)
            continue;
        if (Rigidbody* body = usable(parentObject->QueryComponentByExactClassID(Rigidbody::kClassID)))
            return body;
    }
    return nullptr;
}

PhysicsKit::Material* Collider::ResolveKitMaterial() const
{
    // Without a material of its own a shape takes the kit's first, the
    // default the physics manager keeps.
    const PhysicMaterial* material = m_Material;
    PhysicsKit::Material* kitMaterial = material != nullptr ? material->GetKitMaterial() : nullptr;
    PhysicsKit::Physics* physics = GetPxPhysics();
    // Covers both a missing material and one without a kit object. The result is still null when
    // the kit holds no materials.
    if (kitMaterial == nullptr && physics != nullptr && physics->getNbMaterials() > 0)
        kitMaterial = physics->getMaterial(0);
    return kitMaterial;
}

// Needs m_Shape to be set and attached, as the answer depends on the actor's type and its
// kinematic state at the time of the call. The other bits passed in are kept.
std::uint8_t Collider::ComputeShapeFlags(std::uint8_t flags) const
{
    // The low three bits are cleared before the query and trigger flags are set; the upper five
    // pass through.
    if (m_IsTrigger)
        return static_cast<std::uint8_t>((flags & 0xF8) | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeTrigger);
    flags = static_cast<std::uint8_t>((flags | PhysicsKit::kShapeSceneQuery) & ~PhysicsKit::kShapeTrigger);
    bool simulate = true;
    const PhysicsKit::RigidActor* actor = m_Shape->getActor();
    if (actor->getType() == PhysicsKit::kActorRigidDynamic)
    {
        const auto* dynamic = static_cast<const PhysicsKit::RigidDynamic*>(actor);
        const int type = m_Shape->getGeometry().type;
        // Triangle meshes and height fields do not simulate on a dynamic body unless it is
        // kinematic. They keep the scene query flag, so queries can still find them.
        if ((dynamic->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) == 0 &&
            (type == PhysicsKit::kGeometryTriangleMesh || type == PhysicsKit::kGeometryHeightField))
            simulate = false;
    }
    return simulate ? static_cast<std::uint8_t>(flags | PhysicsKit::kShapeSimulation)
                    : static_cast<std::uint8_t>(flags & ~PhysicsKit::kShapeSimulation);
}

// The actor's user data must be set before this runs, because it is read as the rigid body. The
// shape is stored in m_Shape first, as ComputeShapeFlags and SetCollisionsDisabled work on it.
void Collider::SetupShape(const PhysicsKit::Geometry& geometry, PhysicsKit::RigidActor& actor, int detectionMode,
                          bool collisionsOff)
{
    m_Shape = actor.createShape(geometry, ResolveKitMaterial(), 11);
    m_Shape->userData = this;
    const std::uint8_t flags = ComputeShapeFlags(m_Shape->getFlags());

    const GameObject* gameObject = GetGameObjectPtr();
    std::uint32_t messages = gameObject != nullptr ? gameObject->GetSupportedMessages() : 0;
    // Messages supported by the body's object count as well, so a listener on either object is
    // enough to ask for contact reports.
    if (const auto* body = static_cast<const Rigidbody*>(actor.userData))
        if (body->GetGameObjectPtr() != nullptr)
            messages |= body->GetGameObjectPtr()->GetSupportedMessages();
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(this);
    PhysicsKit::FilterData simulation;
    // Layer 8 with only message bit 1 supported gives 0x21408.
    simulation.word0 = (gameObject != nullptr ? gameObject->GetLayer() & 0xFF : 0) | PairFlagsForMessages(messages);
    simulation.word1 = static_cast<std::uint32_t>(address);
    simulation.word3 = static_cast<std::uint32_t>(address >> 32);
    // Starts at 1 for a static actor and 2 for a dynamic one; the detection mode and the
    // collisions-off bit are added on top. A dynamic actor in mode 2 with collisions off gets 2 +
    // 12 + 16 = 30, or 0x1E.
    simulation.word2 = actor.getType() == PhysicsKit::kActorRigidStatic ? 1u : 2u;
    if (detectionMode == 1)
        simulation.word2 += 4;
    else if (detectionMode == 2)
        simulation.word2 += 12;
    if (collisionsOff)
        simulation.word2 += 0x10;
    PhysicsKit::FilterData query = simulation;
    // Queries share the layer, flags and address words, but carry no actor kind or detection bits.
    query.word2 = 0;
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
    m_Shape->setFlags(flags);
    m_Shape->setRestOffset(0.0f);
    m_Shape->setContactOffset(m_ContactOffset);
    SetCollisionsDisabled(collisionsOff);
}

// Does nothing without the kit's physics object or scene. It overwrites m_Shape without releasing
// what was there, so an earlier shape must be gone before the call.
void Collider::CreateWithGeometry(const PhysicsKit::Geometry& geometry, Rigidbody* excluded)
{
    PhysicsKit::Physics* physics = GetPxPhysics();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    if (Rigidbody* body = FindNewAttachedRigidbody(excluded))
    {
        // The body may not have its actor yet, and the shape can only be created on one.
        body->Create(true);
        PhysicsKit::RigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            LogError(kCouldNotCreateActor, GetInstanceID());
            return;
        }
        const int mode = body->GetCollisionDetectionMode();
        // Both modes 1 and 2 turn the continuous flag on; any other mode turns it off.
        actor->setRigidBodyFlag(PhysicsKit::kRigidBodyContinuous, mode == 1 || mode == 2);
        SetupShape(geometry, *actor, mode, !body->GetDetectCollisions());
        Matrix4x4f local;
        // If no finite local matrix can be computed, the shape keeps the pose it was created with.
        if (const Transform* bodyTransform = body->GetGameObjectPtr()->QueryTransform())
            if (ComputeShapeLocalMatrix(*bodyTransform, local))
                m_Shape->setLocalPose(ToKitPose(local.GetPosition(), QuaternionFromRotationMatrix(local)));
        // Comes after the local pose, since the mass distribution depends on where the shape sits
        // on the body.
        body->UpdateMassDistribution();
        return;
    }
    PhysicsKit::RigidStatic* actor = physics->createRigidStatic(PhysicsKit::Pose{});
    if (actor == nullptr)
    {
        LogError(kCouldNotCreateActor, GetInstanceID());
        return;
    }
    // Null marks the actor as the collider's own. It has to be set before SetupShape reads it, and
    // Cleanup later relies on it to release the actor.
    actor->userData = nullptr;
    SetupShape(geometry, *actor, 0, false);
    // The actor was created at the identity pose and is moved before it joins the scene, so it
    // never appears there at the origin.
    SetActorPoseFromTransform();
    scene->addActor(*actor);
    const GameObject* gameObject = GetGameObjectPtr();
    // Has to follow SetupShape, as it returns at once without a shape.
    SupportedMessagesDidChange(gameObject != nullptr ? static_cast<int>(gameObject->GetSupportedMessages()) : 0);
}

// Scale is left out, so a shape's size must come from its geometry. Both the local pose and the
// static actor's position go through this, so an override affects both.
Matrix4x4f Collider::GetWorldMatrix(const Transform& transform) const
{
    Matrix4x4f matrix;
    matrix.SetTranslationRotation(transform.GetPosition(), transform.GetRotation());
    return matrix;
}

// Expresses the collider's world matrix in the body's frame, without the body's scale. With an
// unrotated body at (10, 0, 0) and the collider at (12, 1, 0) the position is (2, 1, 0). On false
// the contents of out must not be used.
bool Collider::ComputeShapeLocalMatrix(const Transform& rigidbodyTransform, Matrix4x4f& out) const
{
    const Transform* own = GetTransformPtr();
    if (own == nullptr)
        return false;
    out = rigidbodyTransform.GetWorldToLocalMatrixNoScale() * GetWorldMatrix(*own);
    const Vector3f axes[3] = {out.GetAxisX(), out.GetAxisY(), out.GetAxisZ()};
    bool finite = true;
    for (const Vector3f& axis : axes)
        finite = finite && IsFiniteNumber(axis.x) && IsFiniteNumber(axis.y) && IsFiniteNumber(axis.z);
    const Vector3f position = out.GetPosition();
    finite = finite && IsFiniteNumber(position.x) && IsFiniteNumber(position.y) && IsFiniteNumber(position.z) &&
             IsFiniteNumber(out.m_Data[15]);
    if (finite)
        return true;
    std::string text = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a "
                       "Collider. ";
    text += GetSceneHierarchyPathText(const_cast<Collider*>(this));
    LogError(text.c_str(), GetInstanceID());
    return false;
}

void Collider::SetShapeLocalPose(const Matrix4x4f& matrix)
{
    m_Shape->setLocalPose(ToKitPose(matrix.GetPosition(), QuaternionFromRotationMatrix(matrix)));
    PhysicsKit::RigidActor* actor = m_Shape->getActor();
    // A sleeping body would not react to its shape having moved, so it is woken. Kinematic bodies
    // and actors outside a scene are left alone.
    if (actor->getType() == PhysicsKit::kActorRigidDynamic && actor->getScene() != nullptr)
    {
        auto* dynamic = static_cast<PhysicsKit::RigidDynamic*>(actor);
        if ((dynamic->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) == 0)
            dynamic->wakeUp();
    }
}

// A collider on its own static actor has no body and is left unchanged; SetActorPoseFromTransform
// is what moves that one.
void Collider::UpdateShapeLocalPose()
{
    const Rigidbody* body = GetRigidbody();
    const Transform* bodyTransform =
        body != nullptr && body->GetGameObjectPtr() != nullptr ? body->GetGameObjectPtr()->QueryTransform() : nullptr;
    Matrix4x4f local;
    if (bodyTransform != nullptr && ComputeShapeLocalMatrix(*bodyTransform, local))
        SetShapeLocalPose(local);
}

// Moves the whole actor, so it suits a collider with a static actor of its own. On a body's actor
// it would carry the body's other shapes along.
void Collider::SetActorPoseFromTransform()
{
    const Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    const Matrix4x4f world = GetWorldMatrix(*transform);
    // The position comes from GetWorldMatrix and so includes an override's changes, while the
    // rotation is taken straight from the transform.
    m_Shape->getActor()->setGlobalPose(ToKitPose(world.GetPosition(), transform->GetRotation()), true);
}

// Only a new parent matters here, and only if it leads to another body. Moving the object from
// under one body to under another rebuilds the shape; moving it between two children of the same
// body does not.
void Collider::TransformChanged(int mask)
{
    if ((mask & kParentChanged) != 0 && m_Shape != nullptr && FindNewAttachedRigidbody(nullptr) != GetRigidbody())
        Recreate();
}

// Can be called repeatedly: without a shape it returns at once.
void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetColliderInWheelResults(*this);
    PhysicsKit::RigidActor* actor = m_Shape->getActor();
    PhysicsKit::Shape* shape = m_Shape;
    // Cleared before the kit calls, so anything that asks this collider for its shape during them
    // finds none.
    m_Shape = nullptr;
    // A body's actor carries other shapes too and only loses this one; the collider's own static
    // actor goes together with its shape.
    if (actor->userData != nullptr)
        actor->detachShape(*shape, true);
    else
        actor->release();
}

// Checks neither m_Enabled nor whether the object is active, so it suits a collider that already
// has a shape, as in TransformChanged.
void Collider::Recreate()
{
    Cleanup();
    Create(nullptr);
}

// An existing shape makes this a no-op, so callers need not check for one.
void Collider::CreateIfNeeded()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (m_Shape == nullptr && gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Enabled)
        Create(nullptr);
}

// Unlike CreateIfNeeded this calls Create even when a shape exists.
void Collider::OnForceRecreate()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Enabled)
        Create(nullptr);
}

// The body passed in is skipped by the search. For a collider under body A, itself under body B,
// excluding A attaches the shape to B.
void Collider::RecreateExcluding(Rigidbody* rigidbody)
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Enabled)
        Create(rigidbody);
}

void Collider::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    // Set before CreateIfNeeded reads it: when disabling, the old shape goes and no new one is
    // made.
    m_Enabled = enabled;
    if (!enabled)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->ForgetColliderStays(*this);
    Cleanup();
    CreateIfNeeded();
}

// Without a shape the value is only stored, and ComputeShapeFlags picks it up at creation. An
// unchanged value is not skipped, because FinishLoad uses this to renew the flags.
void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    m_Shape->setFlags(ComputeShapeFlags(m_Shape->getFlags()));
    UpdateRigidbodyMass();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
    {
        char text[160];
        std::snprintf(text, sizeof(text), "Setting the Material property is not supported for Colliders of type %s.",
                      GetObjectClassName(this));
        LogError(text, GetInstanceID());
    }
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    m_Shape->setMaterial(ResolveKitMaterial());
}

// Relies on m_Ignored being sorted by address, which AddIgnored maintains. It reads this
// collider's set only.
bool Collider::IsIgnoring(const Collider& other) const
{
    return std::binary_search(m_Ignored.begin(), m_Ignored.end(), const_cast<Collider*>(&other));
}

std::size_t Collider::s_IgnoringCount = 0;

// Inserts at the sorted place and leaves a duplicate alone. The count rises only when the set gets
// its first entry, so it has to be tested before the insert.
void Collider::AddIgnored(Collider& other)
{
    Collider** at = std::lower_bound(m_Ignored.begin(), m_Ignored.end(), &other);
    if (at != m_Ignored.end() && *at == &other)
        return;
    if (m_Ignored.empty())
        ++s_IgnoringCount;
    m_Ignored.insert(at, &other);
}

// Takes this collider out of the sets of those it lists, then empties its own. Only listed
// colliders are visited, so a pair must have been entered on both sides to vanish completely. If
// two colliders ignore just each other, the count goes from 2 to 1 as the other's set empties,
// then to 0.
void Collider::ClearIgnored()
{
    for (Collider* other : m_Ignored)
    {
        Collider** at = std::lower_bound(other->m_Ignored.begin(), other->m_Ignored.end(), this);
        if (at != other->m_Ignored.end() && *at == this)
        {
            other->m_Ignored.erase(at);
            if (other->m_Ignored.empty())
                --s_IgnoringCount;
        }
    }
    if (!m_Ignored.empty())
        --s_IgnoringCount;
    m_Ignored.clear();
}

void Collider::OnLayersChanged()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::FilterData simulation = m_Shape->getSimulationFilterData();
    PhysicsKit::FilterData query = m_Shape->getQueryFilterData();
    const GameObject* gameObject = GetGameObjectPtr();
    const std::uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() & 0xFF : 0;
    // Replaces only the low eight bits and keeps the contact-report flags: 0x21C05 moved to layer
    // 9 becomes 0x21C09.
    simulation.word0 = (simulation.word0 & ~0xFFu) | layer;
    query.word0 = simulation.word0;
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(this);
    simulation.word1 = query.word1 = static_cast<std::uint32_t>(address);
    simulation.word3 = query.word3 = static_cast<std::uint32_t>(address >> 32);
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

// Changes only bit 0x10 of the simulation data, so 2 becomes 0x12 and back. The query data is
// untouched.
void Collider::SetCollisionsDisabled(bool off)
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::FilterData data = m_Shape->getSimulationFilterData();
    data.word2 = off ? (data.word2 | 0x10u) : (data.word2 & ~0x10u);
    m_Shape->setSimulationFilterData(data);
}

void Collider::UpdateRigidbodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

ColliderBounds Collider::GetBounds() const
{
    const Transform* transform = GetTransformPtr();
    // Without a shape the bounds are a box of no size at the object's position, or at the origin
    // if there is no transform.
    if (m_Shape == nullptr)
        return ColliderBounds{transform != nullptr ? transform->GetPosition() : Vector3f::zero, Vector3f::zero};
    // The factor 1 leaves the box at its true size. A minimum of (-1, 0, 2) and a maximum of (3,
    // 2, 4) give the centre (1, 1, 3) and the half sizes (2, 1, 1).
    const PhysicsKit::Bounds box =
        PhysicsKit::Shape::ComputeWorldBounds(m_Shape->getGeometry(), m_Shape->getGlobalPose(), 1.0f);
    const Vector3f minimum(box.minimum.x, box.minimum.y, box.minimum.z);
    const Vector3f maximum(box.maximum.x, box.maximum.y, box.maximum.z);
    return ColliderBounds{(minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f};
}

// Acts only on a collider with its own static actor. On a body's actor the flags combine the
// messages of two objects, which this mask alone does not describe.
void Collider::SupportedMessagesDidChange(int mask)
{
    if (m_Shape == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    if ((mask & 0x200) != 0)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->CopyColliderStaysToListening(*this);
    PhysicsKit::FilterData data = m_Shape->getSimulationFilterData();
    // Keeps the layer and replaces all the bits above it.
    data.word0 = (data.word0 & 0xFFu) | PairFlagsForMessages(static_cast<std::uint32_t>(mask));
    m_Shape->setSimulationFilterData(data);
}

void Collider::Deactivate(DeactivateMode mode)
{
    (void)mode;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetColliderStays(*this);
    Cleanup();
    // Ignore pairs do not outlast deactivation, whereas SetEnabled(false) leaves them in place.
    ClearIgnored();
}

void Collider::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    // Loading may have changed the fields of a collider that already has a shape, so they are
    // pushed to the kit again.
    if (m_Shape != nullptr)
    {
        // Keeps a type without material support from logging SetMaterial's error on each load.
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
    UpdateRigidbodyMass();
}

// The order and names of the fields define the stored layout, so changing them affects existing
// data. A type that does not support a material or the trigger flag leaves that field out.
template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", 0x800);
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0x800);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    // Pads after the single-byte flags so that the derived class's fields start aligned.
    transfer.Align();
}

ORVAN_IMPLEMENT_SERIALIZE(Collider)
// The concrete colliders visit these fields first, with every visitor.
template void Collider::Transfer(StreamWriteTransfer&);
template void Collider::Transfer(StreamReadTransfer&);
template void Collider::Transfer(ReferenceRemapTransfer&);
template void Collider::Transfer(TypeTreeBuildTransfer&);
template void Collider::Transfer(StreamReadSwapTransfer&);
template void Collider::Transfer(TypeTreeReadTransfer&);

namespace
{
void OnColliderLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->OnLayersChanged();
}

void OnColliderForceRecreate(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->OnForceRecreate();
}

void OnColliderTransformChanged(Object* receiver, int, MessageData& data)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // The manager can switch off reactions to transform changes; with no manager the message still
    // goes through.
    if (manager != nullptr && !manager->GetCollidersRespondToTransformChange())
        return;
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}

void InitializeColliderClass()
{
    RegisterMessageHandler(Collider::kClassID, kOnLayersChanged, &OnColliderLayersChanged, kMessageArgNone);
    RegisterMessageHandler(Collider::kClassID, kForceRecreateCollider, &OnColliderForceRecreate, kMessageArgNone);
    // Registered with an integer argument because the handler reads the change mask with GetInt;
    // the other two carry none.
    RegisterMessageHandler(Collider::kClassID, kOnTransformChanged, &OnColliderTransformChanged, kMessageArgInt);
}
} // namespace

// Registers the base class before the colliders derived from it. Only Collider passes an
// initialiser, which installs the message handlers.
void RegisterColliderClasses()
{
    RegisterEngineClassCallbacks(Collider::kClassID, &ObjectClass<Collider>::RegisterRTTI, &InitializeColliderClass,
                                 nullptr, nullptr);
    RegisterEngineClassCallbacks(BoxCollider::kClassID, &ObjectClass<BoxCollider>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
    RegisterEngineClassCallbacks(SphereCollider::kClassID, &ObjectClass<SphereCollider>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
    RegisterRigidbodyClass();
}
