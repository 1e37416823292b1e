/*
 * Ties the engine's 2D colliders and rigid bodies to Box2D. A rigid body component owns one
 * b2Body; a collider owns fixtures that sit together on the nearest usable rigid body up its
 * hierarchy, or on the shared ground body. Most collider changes run through Recreate, which
 * destroys the fixtures, lets CreateShapes build them in body space and ends in ResetMassData.
 * User data pointers lead from library objects back to the components. Transform messages push
 * poses into the library, while moves by velocity save the real velocity until the Restore methods
 * give it back.
 */
#include "Runtime/Physics2D/Physics2DBodies.h"

#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/RenderLoops/RendererBounds.h"

#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StoredValueMender.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_contact_manager.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
// Masses are kept between these two. The upper one also caps density and drag, and bounds the
// gravity scale on both sides of zero.
constexpr float kMinMass = 0.0001f;
constexpr float kMaxMass = 1000000.0f;

// May be null, so callers test the result before using it.
Physics2DManager* Manager()
{
    return static_cast<Physics2DManager*>(GetPhysics2DManager());
}

// Outside play mode nothing steps the world: new contacts are looked for at
// once.
void FindNewContactsWhenNotPlaying()
{
    // The world hands out its contact manager as const, hence the cast.
    if (!IsPlaying() && GetPhysics2DWorld() != nullptr)
        const_cast<b2ContactManager&>(GetPhysics2DWorld()->GetContactManager()).FindNewContacts();
}
} // namespace

// Takes the turn about z and ignores x and y. A quaternion and its negative are the same rotation,
// and flipping to w >= 0 keeps the result within -pi to pi. With z = w = -0.7071 the flip gives
// pi/2; without it the same turn would read as -3pi/2.
float RotationAboutZ(Quaternionf q)
{
    if (q.w < 0.0f)
    {
        q.z = -q.z;
        q.w = -q.w;
    }
    return 2.0f * std::atan2(q.z, q.w);
}

// Tells whether the corners can go to b2PolygonShape::Set, which asserts on degenerate input.
// Wrong counts, corners that nearly coincide, numbers that are not finite and shapes without area
// are refused.
bool IsPolygonShapeValid(const Vector2f* points, int count)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    // Corners closer than the library welds would collapse the hull.
    const float weld = 0.5f * b2_linearSlop;
    // Every pair is compared, not just neighbours, because any two corners may fall together once
    // a matrix has squashed the shape. Squared distances avoid the root.
    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count; ++j)
        {
            const float dx = points[i].x - points[j].x;
            const float dy = points[i].y - points[j].y;
            if (dx * dx + dy * dy < weld * weld)
                return false;
        }
    }
    // The sum is twice the signed area: a 1 by 2 rectangle gives 4 or -4, depending on the
    // winding.
    float area = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Vector2f& p = points[i];
        const Vector2f& q = points[(i + 1) % count];
        area += p.x * q.y - q.x * p.y;
    }
    // The distance test lets NaN through, since comparisons with it are false. A corner that is
    // not finite spoils this sum and is caught here.
    return std::isfinite(area) && std::fabs(area) * 0.5f > b2_epsilon;
}

// ---- Collider2D ----

namespace
{
constexpr float kDefaultFriction = 0.4f;
// Setters ignore a change no longer than this, and TransformChanged uses the same limit to decide
// whether a collider has kept its place on its body.
constexpr float kSetterTolerance = 0.00001f;

bool IsFiniteVector(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The inverse of a pose at position with the rotation about z of rotation.
Matrix4x4f InversePlanarPose(const Vector3f& position, const Quaternionf& rotation)
{
    // A library body has one angle, so tilt about x and y is dropped: the quaternion is built
    // afresh from half the z angle.
    const float half = 0.5f * RotationAboutZ(rotation);
    Matrix4x4f pose;
    pose.SetTranslationRotation(position, Quaternionf{0.0f, 0.0f, std::sin(half), std::cos(half)});
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(pose, inverse);
    return inverse;
}

// A rigid body the collider's fixtures may hang on.
Rigidbody2D* UsableRigidbody(const GameObject* owner, const Rigidbody2D* excluded, bool needsBody)
{
    // A candidate is refused when its game object is inactive or when it is the excluded one,
    // which is how a body about to be destroyed is kept out of the search.
    if (owner == nullptr)
        return nullptr;
    auto* rigidbody = static_cast<Rigidbody2D*>(owner->QueryComponentByExactClassID(Rigidbody2D::kClassID));
    if (rigidbody == nullptr || rigidbody == excluded || !owner->IsActiveInHierarchy())
        return nullptr;
    // Fixtures need an existing library body. Callers that just want the component pass false.
    if (needsBody && rigidbody->GetBody() == nullptr)
        return nullptr;
    return rigidbody;
}

// The first usable rigid body on the game object or up its parents; the
// transform it was found on comes back in where.
Rigidbody2D* SearchRigidbody(const GameObject* gameObject, const Rigidbody2D* excluded, bool needsBody,
                             const Transform** where)
{
    // The game object itself is tried first, so the nearest rigid body wins. When none is found,
    // where is left as the caller set it.
    if (gameObject == nullptr)
        return nullptr;
    const Transform* transform = gameObject->QueryTransform();
    if (Rigidbody2D* own = UsableRigidbody(gameObject, excluded, needsBody))
    {
        *where = transform;
        return own;
    }
    // An unusable rigid body does not end the climb; the search passes it and goes on to the next
    // parent.
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        if (Rigidbody2D* found = UsableRigidbody(parent->GetGameObjectPtr(), excluded, needsBody))
        {
            *where = parent;
            return found;
        }
    }
    return nullptr;
}

// The library keeps a body's user data behind a non-const accessor.
Rigidbody2D* RigidbodyOf(const b2Body* body)
{
    return body != nullptr ? reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(body)->GetUserData().pointer)
                           : nullptr;
}

// The local scale of the rigid body's transform, or 1 on each axis for a body with no rigid body
// behind it. CreateFixtures stores it so that TransformChanged can notice a change.
Vector3f BodyScaleOf(const b2Body* body)
{
    const Rigidbody2D* rigidbody = RigidbodyOf(body);
    const Transform* transform = rigidbody != nullptr ? rigidbody->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetLocalScale() : Vector3f{1.0f, 1.0f, 1.0f};
}
} // namespace

// Looks at components alone, so a rigid body whose library body has not been made yet is found
// too.
Rigidbody2D* FindAttachedRigidbody2D(const GameObject* gameObject, const Rigidbody2D* excluded)
{
    const Transform* where = nullptr;
    return SearchRigidbody(gameObject, excluded, false, &where);
}

// The world is the main thread's: fixtures and contacts go in
// CleanupBeforeDestroy, and the destructor finds none left.
Collider2D::~Collider2D()
{
    DestroyFixturesAndContacts();
}

void Collider2D::CleanupBeforeDestroy()
{
    DestroyFixturesAndContacts();
    Behaviour::CleanupBeforeDestroy();
}

void Collider2D::DestroyFixturesAndContacts()
{
    // Cleared fixtures make a second call do nothing, so cleanup and destructor can both come
    // here. Once the world is gone its fixtures have gone with it and must not be touched.
    if (!m_Fixtures.empty() && IsPhysics2DInitialized())
    {
        GetCollisionListener2D().RemoveColliderContacts(*this);
        DestroyFixtures(false);
    }
}

Transform* Collider2D::GetTransformPtr() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

int Collider2D::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

float Collider2D::GetDepthZ() const
{
    const Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

// The fixtures of one collider share a body, so the first answers for the rest. Null means the
// collider has no fixtures at present.
b2Body* Collider2D::GetAttachedBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures.front()->GetBody();
}

// Fixtures on a body that is not static give the answer directly. On the static ground body, or
// without fixtures, the result is null unless search allows the walk up the hierarchy.
Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (const b2Body* body = GetAttachedBody(); body != nullptr && body->GetType() != b2_staticBody)
        return RigidbodyOf(body);
    if (!search)
        return nullptr;
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // Unlike the search used for placing fixtures, this walk accepts rigid bodies on inactive game
    // objects and those without a library body.
    if (auto* own = static_cast<Rigidbody2D*>(gameObject->QueryComponentByExactClassID(Rigidbody2D::kClassID)))
        return own;
    const Transform* transform = gameObject->QueryTransform();
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        const GameObject* owner = parent->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        if (auto* found = static_cast<Rigidbody2D*>(owner->QueryComponentByExactClassID(Rigidbody2D::kClassID)))
            return found;
    }
    return nullptr;
}

// The point is in world space; touching one fixture is enough, and a collider without fixtures
// overlaps nothing.
bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    const b2Vec2 at(point.x, point.y);
    for (const b2Fixture* fixture : m_Fixtures)
        if (fixture->TestPoint(at))
            return true;
    return false;
}

// Picks the body for the fixtures and fills in the matrix that takes collider space to that body's
// space. For a body at (2, 0) and an unrotated child collider at (5, 0), the collider's origin
// maps to (3, 0). Without a usable rigid body the result is the ground body, and the matrix is
// plain local to world.
b2Body* Collider2D::CalculateColliderTransformation(Rigidbody2D* excluded, Matrix4x4f& matrix) const
{
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
    {
        matrix = Matrix4x4f::identity;
        return GetPhysics2DGroundBody();
    }
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    const Transform* where = nullptr;
    Rigidbody2D* rigidbody = SearchRigidbody(GetGameObjectPtr(), excluded, true, &where);
    if (rigidbody == nullptr)
    {
        matrix = localToWorld;
        return GetPhysics2DGroundBody();
    }
    if (where == transform)
    {
        // The body sits at the collider's own position: only rotation and
        // scale remain.
        Matrix4x4f rotationScale = localToWorld;
        rotationScale.SetPosition(Vector3f{0.0f, 0.0f, 0.0f});
        matrix = InversePlanarPose(Vector3f{0.0f, 0.0f, 0.0f}, transform->GetRotation()) * rotationScale;
    }
    else
        matrix = InversePlanarPose(where->GetPosition(), where->GetRotation()) * localToWorld;
    return rigidbody->GetBody();
}

// Adds fixtures to the body and to m_Fixtures. With a shape list it makes one fixture for each
// polygon, otherwise one from definition.shape. Existing fixtures are not removed, so callers
// clear them first. An inactive object, a disabled collider or a null body adds nothing.
void Collider2D::CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body,
                                const std::vector<b2PolygonShape>* shapes)
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !GetEnabled() || body == nullptr)
        return;
    // Material assets are not loaded by this module: the settings' default
    // material names none either, so the fallback values hold.
    definition.friction = kDefaultFriction;
    definition.restitution = 0.0f;
    auto* rigidbody = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
    // Without auto-mass the density is 1 throughout, so areas set how the weight is spread, and
    // ResetMassData scales the inertia to the mass that was set.
    const float density = rigidbody != nullptr && rigidbody->m_UseAutoMass ? m_Density : 1.0f;
    definition.density = 0.0f;
    // GetAttachedColliders finds its way from fixture to collider through this pointer.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    definition.isSensor = m_IsTrigger;
    definition.restitutionThreshold = GetPhysics2DSettings().m_VelocityThreshold;
    auto make = [&](const b2Shape* shape) {
        definition.shape = shape;
        // Made at density 0 so the library does no per-fixture mass update.
        if (b2Fixture* fixture = body->CreateFixture(&definition))
        {
            fixture->SetDensity(density);
            m_Fixtures.push_back(fixture);
        }
    };
    if (shapes != nullptr)
        for (const b2PolygonShape& shape : *shapes)
            make(&shape);
    else
        make(definition.shape);
    // SetDensity does not touch the body's mass, so it is worked out once here, after the last
    // fixture is in.
    if (rigidbody != nullptr)
        rigidbody->ResetMassData();
    else
        body->ResetMassData();
    // Placement and scale are remembered as built; TransformChanged compares against them.
    m_ColliderMatrix = matrix;
    m_BodyScale = BodyScaleOf(body);
}

// The rebuilding flag tells the contact listener whether this collider's contacts are to be
// checked again or dropped. The body loses the fixtures' weight straight away.
void Collider2D::DestroyFixtures(bool rebuilding)
{
    if (!m_Fixtures.empty())
    {
        // Must come before the loop: destroying a fixture ends its contacts at once, and the
        // listener has to know by then how to treat them.
        GetCollisionListener2D().InvalidateColliderContacts(*this, rebuilding ? kContactRecheck : kContactNone);
        // Fetched now because the fixture pointers are dead after the loop.
        b2Body* body = m_Fixtures.front()->GetBody();
        for (b2Fixture* fixture : m_Fixtures)
            body->DestroyFixture(fixture);
        m_Fixtures.clear();
        if (body->GetType() != b2_staticBody)
        {
            if (auto* rigidbody = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
                rigidbody->ResetMassData();
            else
                body->ResetMassData();
        }
        FindNewContactsWhenNotPlaying();
    }
    // Also reached without fixtures. A refused shape leaves none but sets the flag, which has to
    // be cleared before the next attempt.
    m_ShapeInvalid = false;
    m_ColliderMatrix = Matrix4x4f::identity;
}

// Rebuilds the collider from its current fields and hierarchy. A rigid body passed as excluded is
// skipped when the new home is chosen.
void Collider2D::Recreate(bool wake, Rigidbody2D* excluded)
{
    if (b2Body* body = GetAttachedBody())
    {
        // Neighbours are woken while the contact list still exists, as the fixtures' contacts
        // vanish below. The list belongs to the body, so contacts of its other colliders count
        // too.
        for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
        {
            if (GetCollisionListener2D().IsDisabledUntilEnd(edge->contact))
                continue;
            edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
            edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
        }
    }
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
    {
        DestroyFixtures(false);
        return;
    }
    // A recheck makes sense only if fixtures come back, so a disabled collider drops its contacts
    // even when wake is true.
    DestroyFixtures(wake && GetEnabled());
    if (GetEnabled())
        CreateShapes(excluded);
}

// Makes the library ask again which pairs may collide, without rebuilding shapes.
void Collider2D::RefilterFixtures()
{
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}

void Collider2D::LayersChanged()
{
    RefilterFixtures();
    // A body asleep on something its new layer ignores would otherwise stay hanging there.
    if (b2Body* body = GetAttachedBody(); body != nullptr && !body->IsAwake())
        body->SetAwake(true);
}

// Rebuilds the fixtures only if the collider has moved relative to its body. If parent body and
// child both shift by (2, 0), the matrix between them is unchanged and nothing is rebuilt.
void Collider2D::TransformChanged(int mask)
{
    Physics2DManager* manager = Manager();
    if (!IsAddedToManager() || (manager != nullptr && !manager->AreTransformMessagesEnabled()))
        return;
    // A new parent matters here when it changes which rigid body the collider belongs to;
    // otherwise the placement test below decides.
    if ((mask & kParentChanged) != 0 &&
        GetAttachedRigidbody(false) != FindAttachedRigidbody2D(GetGameObjectPtr(), nullptr))
    {
        Recreate(true, nullptr);
        return;
    }
    Matrix4x4f matrix;
    const b2Body* body = CalculateColliderTransformation(nullptr, matrix);
    const Vector3f scale = BodyScaleOf(body);
    const Vector3f d = scale - m_BodyScale;
    // The scale difference is compared by squared length, the matrix entry by entry, and the loop
    // stops at the first entry that differs.
    bool same = d.x * d.x + d.y * d.y + d.z * d.z <= kSetterTolerance * kSetterTolerance;
    for (int i = 0; same && i < 16; ++i)
        same = std::fabs(matrix[i] - m_ColliderMatrix[i]) <= kSetterTolerance;
    // A shape refused for its placement has no stored placement to compare
    // with: any change may make it valid again.
    if (same && !m_ShapeInvalid)
        return;
    if ((mask & (kScaleChanged | kPositionChanged | kRotationChanged)) != 0)
        Recreate(true, nullptr);
}

void Collider2D::SetIsTrigger(bool trigger)
{
    // The flag reaches the library in CreateFixtures, so a change means a rebuild. Setting the
    // same value costs nothing.
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    Recreate(true, nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    const float dx = offset.x - m_Offset.x;
    const float dy = offset.y - m_Offset.y;
    // The distance is measured from the stored offset, which a change that is too small leaves
    // untouched.
    if (dx * dx + dy * dy <= kSetterTolerance * kSetterTolerance)
        return;
    m_Offset = offset;
    Recreate(true, nullptr);
}

void Collider2D::SetDensity(float density)
{
    // With density 0 a collider still collides but adds nothing to mass or centre, since
    // ResetMassData passes over it.
    m_Density = std::clamp(density, 0.0f, kMaxMass);
    Recreate(true, nullptr);
}

void Collider2D::SetUsedByEffector(bool used)
{
    m_UsedByEffector = used;
    // Shape and placement stay the same, so filtering again is enough.
    RefilterFixtures();
}

void Collider2D::AddToManager()
{
    // Loading may have built the fixtures already. CreateShapes appends, so calling it again would
    // double them.
    if (m_Fixtures.empty())
        CreateShapes(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyFixtures(false);
}

void Collider2D::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    DestroyFixtures(false);
    // Contact records and ignored pairs go as well, so pairs set to ignore each other do not
    // outlast a deactivation.
    if (IsPhysics2DInitialized())
        GetCollisionListener2D().RemoveColliderContacts(*this);
    if (Physics2DManager* manager = Manager())
        manager->RemoveColliderIgnoredPairs(*this);
}

void Collider2D::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
    {
        const int bits = static_cast<int>(mode);
        // Mode 0 or either of these two bits rebuilds the fixtures; other modes leave them as they
        // are.
        if (bits == 0 || (bits & 4) != 0 || (bits & 16) != 0)
        {
            Recreate(true, nullptr);
            if (Rigidbody2D* rigidbody = GetAttachedRigidbody(false))
                rigidbody->WakeUp();
        }
    }
    // Looked up anew on each load, even for an inactive object. The component messages registered
    // below keep it current afterwards.
    m_Effector = nullptr;
    if (gameObject != nullptr)
        m_Effector = static_cast<Effector2D*>(gameObject->QueryComponentByClassID(Effector2D::kClassID));
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded fields do not pass through the setters, so the same density range is applied here.
    m_Density = std::clamp(m_Density, 0.0f, kMaxMass);
    if (!IsFiniteVector(m_Offset))
        m_Offset = Vector2f{0.0f, 0.0f};
}

// Writes fields only; fixtures that exist keep their old shape until the next rebuild.
void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_Offset = Vector2f{0.0f, 0.0f};
}

// The names and their order are the stored format. Align pads after the two bools.
template <class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    if constexpr (TransferFunction::kIsReading)
    {
        // Runs on reading alone. The fallback values are the same ones Reset uses.
        StoredValueMender mend(kClassName, GetInstanceID());
        mend.InRange(m_Density, 0.0f, kMaxMass, 1.0f, "m_Density");
        mend.Finite(m_Offset, Vector2f{0.0f, 0.0f}, "m_Offset");
    }
}

// The template's body is visible in this translation unit alone, so the transfer kinds are
// instantiated by hand below for derived colliders to call.
ORVAN_IMPLEMENT_SERIALIZE(Collider2D)
template void Collider2D::Transfer(StreamWriteTransfer&);
template void Collider2D::Transfer(StreamReadTransfer&);
template void Collider2D::Transfer(ReferenceRemapTransfer&);
template void Collider2D::Transfer(TypeTreeBuildTransfer&);
template void Collider2D::Transfer(StreamReadSwapTransfer&);
template void Collider2D::Transfer(TypeTreeReadTransfer&);

// ---- BoxCollider2D ----

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const float dx = size.x - m_Size.x;
    const float dy = size.y - m_Size.y;
    if (dx * dx + dy * dy <= kSetterTolerance * kSetterTolerance)
        return;
    // Zero and negative sides are raised to the floor: (0, 2) becomes (0.0001, 2). At scale 1 such
    // a side is still shorter than the weld distance, so the box has no fixture until it or its
    // scale grows.
    m_Size = Vector2f{std::max(size.x, 0.0001f), std::max(size.y, 0.0001f)};
    Recreate(true, nullptr);
}

// Works out the box corners in body space, checks them and hands one polygon to CreateFixtures.
// The excluded rigid body is passed on to the search for a home.
void BoxCollider2D::CreateShapes(Rigidbody2D* excluded)
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Matrix4x4f m;
    b2Body* body = CalculateColliderTransformation(excluded, m);
    const Vector2f& offset = GetOffset();
    const float hx = 0.5f * m_Size.x;
    const float hy = 0.5f * m_Size.y;
    // Corners run counter-clockwise. Offset (1, 0) and size (2, 2) give (0, -1), (2, -1), (2, 1)
    // and (0, 1). A mirrored scale reverses the order, which the area test and the library's hull
    // both accept.
    const Vector2f local[4] = {
        {offset.x - hx, offset.y - hy},
        {offset.x + hx, offset.y - hy},
        {offset.x + hx, offset.y + hy},
        {offset.x - hx, offset.y + hy},
    };
    Vector2f corners[4];
    // The corners have z = 0, so the matrix's third column plays no part, and the resulting z is
    // dropped.
    for (int i = 0; i < 4; ++i)
        corners[i] = Vector2f{m.Get(0, 0) * local[i].x + m.Get(0, 1) * local[i].y + m.Get(0, 3),
                              m.Get(1, 0) * local[i].x + m.Get(1, 1) * local[i].y + m.Get(1, 3)};
    if (!IsPolygonShapeValid(corners, 4))
    {
        // Not an error: a scale of 0 on one axis is enough to get here. The collider stays without
        // fixtures, and the flag lets a later transform change try again.
        m_ShapeInvalid = true;
        return;
    }
    b2Vec2 vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i].Set(corners[i].x, corners[i].y);
    b2PolygonShape shape;
    shape.Set(vertices, 4);
    // The skin radius goes after Set, which would reset it.
    shape.m_radius = GetPhysics2DSettings().m_MinPenetrationForPenalty;
    b2FixtureDef definition;
    // The shape may live on the stack because the library clones it when it makes the fixture.
    definition.shape = &shape;
    CreateFixtures(m, definition, body, nullptr);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Tested before the lower limit, since std::max with NaN as its first argument returns NaN.
    if (!IsFiniteVector(m_Size))
        m_Size = Vector2f{1.0f, 1.0f};
    m_Size = Vector2f{std::max(m_Size.x, 0.0001f), std::max(m_Size.y, 0.0001f)};
}

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f{1.0f, 1.0f};
}

// Fits the box to the object's renderer. Extents are half sizes, so (0.5, 1) gives a size of (1,
// 2). Without renderer bounds the size is left alone. The offset field is set directly, which
// avoids a rebuild.
void BoxCollider2D::OnReset()
{
    Super::OnReset();
    GameObject* gameObject = GetGameObjectPtr();
    AABB bounds;
    if (gameObject == nullptr || !CalculateLocalRendererBounds(*gameObject, bounds))
        return;
    m_Size = Vector2f{2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y};
    SetOffsetField(Vector2f{bounds.m_Center.x, bounds.m_Center.y});
}

template <class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    // The collider's own part reports into this one.
    StoredValueMender mend(kClassName, GetInstanceID());
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        // Converting old names needs data that carries its own field layout, so just this transfer
        // kind does it.
        if (transfer.IsVersionOrOlder(1))
        {
            // Older data named the offset m_Center.
            Vector2f center = GetOffset();
            transfer.Transfer(center, "m_Center");
            SetOffsetField(IsFiniteVector(center) ? center : Vector2f{0.0f, 0.0f});
        }
    }
    transfer.Transfer(m_Size, "m_Size", 0x200000);
    if constexpr (TransferFunction::kIsReading)
        mend.InRange(m_Size, 0.0001f, std::numeric_limits<float>::max(), Vector2f{1.0f, 1.0f}, "m_Size");
}

ORVAN_IMPLEMENT_SERIALIZE(BoxCollider2D)

// ---- Rigidbody2D ----

Rigidbody2D::~Rigidbody2D()
{
    // Normally CleanupBeforeDestroy has already cleared m_Body and nothing is left to do. Without
    // the world there is no body to destroy.
    if (m_Body != nullptr && IsPhysics2DInitialized())
        DestroyBody();
}

void Rigidbody2D::CleanupBeforeDestroy()
{
    if (m_Body != nullptr && IsPhysics2DInitialized())
        DestroyBody();
    Orvan::Component::CleanupBeforeDestroy();
}

// Makes the library body from the component's fields and registers it with the manager. Does
// nothing if one exists. Colliders are not attached here; their own rebuild finds the new body.
void Rigidbody2D::CreateBody()
{
    if (m_Body != nullptr)
        return;
    b2BodyDef def;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    // Mode 0 never sleeps and mode 2 starts asleep; the remaining mode starts awake and may fall
    // asleep.
    def.allowSleep = m_SleepingMode != 0;
    def.awake = m_SleepingMode != 2;
    def.fixedRotation = HasFixedRotation();
    def.bullet = m_CollisionDetection == 1;
    def.enabled = true;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = GetTransformPtr();
    // An inactive object or one without a transform gets its body at the origin with angle 0.
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && transform != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        def.position.Set(position.x, position.y);
        def.angle = RotationAboutZ(rotation);
        // ResetPreviousPose(true) below copies this pose, so interpolation starts from where the
        // object stands.
        interpolation.writtenPosition = position;
        interpolation.writtenRotation = rotation;
    }
    m_Body = GetPhysics2DWorld()->CreateBody(&def);
    // Needs m_Body to be set. There are no fixtures yet, so the inertia is 1, or 0 with fixed
    // rotation, until colliders arrive.
    ResetMassData();
    ResetPreviousPose(true);
    if (Physics2DManager* manager = Manager())
        manager->AddRigidbody(*this);
}

Transform* Rigidbody2D::GetTransformPtr() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

int Rigidbody2D::GetDepth() const
{
    const Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetDepth() : 0;
}

// Lists distinct colliders, although one may own several fixtures. Callers walk this copy because
// rebuilding a collider changes the body's fixture list under them.
int Rigidbody2D::GetAttachedColliders(std::vector<Collider2D*>& out) const
{
    out.clear();
    if (m_Body == nullptr)
        return 0;
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        if (collider != nullptr && std::find(out.begin(), out.end(), collider) == out.end())
            out.push_back(collider);
    }
    return static_cast<int>(out.size());
}

// Takes the colliders off the body first, then contact records and joints, and destroys the body
// last. Calling it without a body is harmless.
void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    const GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    for (Collider2D* collider : colliders)
    {
        // They move to the next rigid body up, or to the ground body.
        if (active)
            collider->Recreate(false, this);
        else
            collider->DestroyFixtures(false);
    }
    GetCollisionListener2D().RemoveRigidbodyContacts(*this);
    // Destroying a body makes the library destroy its joints as well, which would leave m_XJoint
    // and m_YJoint dangling. They are destroyed and nulled beforehand.
    RebuildConstraintJoints(true);
    GetPhysics2DWorld()->DestroyBody(m_Body);
    m_Body = nullptr;
    FindNewContactsWhenNotPlaying();
    if (Physics2DManager* manager = Manager())
        manager->RemoveRigidbody(*this);
}

void Rigidbody2D::WakeUp()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(true);
}

void Rigidbody2D::Sleep()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(false);
}

// Sums mass, centre and inertia over the solid fixtures and gives the library one result. With
// auto-mass the sum becomes the mass; otherwise m_Mass stands and the inertia is scaled to it.
// Must run whenever fixtures, densities, body type or the rotation freeze change.
void Rigidbody2D::ResetMassData()
{
    if (m_Body == nullptr)
        return;
    b2MassData data;
    data.mass = 0.0f;
    data.I = 0.0f;
    data.center.SetZero();
    // Bodies that are not dynamic carry no mass. This return also skips the joint rebuild, so
    // SetConstraints calls that itself for them.
    if (m_Body->GetType() != b2_dynamicBody)
    {
        m_Body->SetMassData(&data);
        return;
    }
    float mass = 0.0f;
    float inertia = 0.0f;
    b2Vec2 center(0.0f, 0.0f);
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        // Triggers and colliders of density 0 weigh nothing, and a body with nothing else falls
        // through to the mass of 1 below.
        if (fixture->GetDensity() == 0.0f || fixture->IsSensor())
            continue;
        b2MassData part;
        fixture->GetMassData(&part);
        mass += part.mass;
        center += part.mass * part.center;
        inertia += part.I;
    }
    // The centre was summed weighted by mass: mass 1 at x = 0 and mass 3 at x = 4 give 12 / 4 = 3.
    // Without any mass, 1 stands in, which also keeps the division further down from being by
    // zero.
    if (mass > 0.0f)
        center *= 1.0f / mass;
    else
        mass = 1.0f;
    if (m_UseAutoMass)
    {
        mass = std::clamp(mass, kMinMass, kMaxMass);
        // The computed mass replaces the stored one, so it remains in force if auto-mass is
        // switched off later.
        m_Mass = mass;
    }
    data.mass = m_Mass;
    data.center = center;
    // Fixture inertia is about the body origin. It is moved to the centre of mass, scaled by the
    // mass ratio and moved back. A unit box of mass 1 centred at (2, 0) has 1/6 + 4; with m_Mass 3
    // this gives (1/6) * 3 + 3 * 4 = 12.5.
    if (HasFixedRotation())
        data.I = 0.0f;
    else if (inertia > 0.0f)
        data.I = (inertia - mass * b2Dot(center, center)) * (m_Mass / mass) + m_Mass * b2Dot(center, center);
    else
        data.I = 1.0f + m_Mass * b2Dot(center, center);
    // The library takes the inertia about the body origin.
    m_Body->SetMassData(&data);
    // The joints are anchored at the centre of mass, which has just been set, so they are made
    // again after it.
    RebuildConstraintJoints(false);
}

// Freezes x or y by tying the body to the ground body with a wheel joint, which lets it slide
// along one axis and turn freely. Old joints are always removed first; destroyOnly stops there.
void Rigidbody2D::RebuildConstraintJoints(bool destroyOnly)
{
    if (m_Body == nullptr)
        return;
    m_Body->SetFixedRotation(HasFixedRotation());
    b2World* world = GetPhysics2DWorld();
    for (b2Joint** joint : {&m_XJoint, &m_YJoint})
    {
        if (*joint != nullptr)
            world->DestroyJoint(*joint);
        *joint = nullptr;
    }
    FindNewContactsWhenNotPlaying();
    if (destroyOnly)
        return;
    auto makeJoint = [&](const b2Vec2& axis) {
        b2WheelJointDef def;
        // Anchored where the centre of mass is now, so a frozen coordinate is held at its present
        // value. After a jump the joints must be rebuilt or they would pull the body back.
        def.Initialize(GetPhysics2DGroundBody(), m_Body, m_Body->GetWorldCenter(), axis);
        def.enableMotor = false;
        def.maxMotorTorque = 0.0f;
        def.motorSpeed = 0.0f;
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        // Colliders without a rigid body sit on the ground body. Without this flag the joint would
        // stop the body from colliding with any of them.
        def.collideConnected = true;
        return world->CreateJoint(&def);
    };
    // The axis given is the free one: to hold x, the body may slide along y.
    if ((m_Constraints & kFreezePositionX) != 0)
        m_XJoint = makeJoint(b2Vec2(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_YJoint = makeJoint(b2Vec2(1.0f, 0.0f));
}

void Rigidbody2D::SetMass(float mass)
{
    // ResetMassData would overwrite the value with the computed one at once, so the call is
    // refused with a warning.
    if (m_UseAutoMass)
    {
        ReportLogEntry("Mass cannot be set on the rigid-body when it is using auto-mass.", 0, __FILE__, __LINE__,
                       kLogModeWarning, 0);
        return;
    }
    m_Mass = std::clamp(mass, kMinMass, kMaxMass);
    ResetMassData();
}

void Rigidbody2D::SetUseAutoMass(bool autoMass)
{
    m_UseAutoMass = autoMass;
    ResetMassData();
}

void Rigidbody2D::SetConstraints(int constraints)
{
    m_Constraints = constraints;
    if (m_Body == nullptr)
        return;
    // The library resets its own mass data when the flag changes: ours
    // comes after it.
    m_Body->SetFixedRotation(HasFixedRotation());
    // For a dynamic body ResetMassData ends by rebuilding the joints; for the others it returns
    // early, so they are rebuilt directly.
    if (m_Body->GetType() == b2_dynamicBody)
        ResetMassData();
    else
        RebuildConstraintJoints(false);
}

void Rigidbody2D::SetSleepingMode(int mode)
{
    m_SleepingMode = static_cast<std::uint8_t>(mode);
    if (m_Body == nullptr)
        return;
    // Mode 2 has its special effect only when the body is created; here it acts like mode 1.
    m_Body->SetSleepingAllowed(mode != 0);
    if (mode == 0)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->Recreate(true, nullptr);
    // The library works out its own mass data when the type changes, so ours has to follow.
    m_Body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    ResetMassData();
    if (kinematic)
    {
        // During a pending move the body's velocity belongs to the move and the real one is in the
        // saved fields. Zeroing those lets the move finish and leaves the body at rest once they
        // are restored.
        if (interpolation.positionMovePending || interpolation.rotationMovePending)
        {
            interpolation.savedLinearVelocity = Vector2f{0.0f, 0.0f};
            interpolation.savedAngularVelocity = 0.0f;
        }
        else
        {
            m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            if (!HasFixedRotation())
                m_Body->SetAngularVelocity(0.0f);
        }
    }
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = std::clamp(scale, -kMaxMass, kMaxMass);
    // Compares with what the body has now, not with the old field, because loading writes the
    // field directly.
    if (m_Body != nullptr && std::fabs(m_Body->GetGravityScale() - m_GravityScale) > 0.000001f)
    {
        m_Body->SetGravityScale(m_GravityScale);
        // Without gravity nothing new pulls on a sleeping body, so it may sleep on.
        if (m_GravityScale != 0.0f)
            m_Body->SetAwake(true);
    }
}

// Moves by velocity instead of jumping, so that the body meets contacts on the way. From x = 1 to
// 1.5 in a step of 0.02 it gets 25 units per second. RestoreLinearVelocity has to follow to bring
// back velocity and drag.
void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (m_Body == nullptr)
        return;
    // Saved on the first call only. A second move before the restore would otherwise save the
    // first move's velocity as the real one.
    if (!interpolation.positionMovePending)
    {
        const b2Vec2 v = m_Body->GetLinearVelocity();
        interpolation.savedLinearVelocity = Vector2f{v.x, v.y};
    }
    if (m_Body->GetType() != b2_staticBody)
    {
        const b2Vec2 position = m_Body->GetPosition();
        const float step = Manager() != nullptr ? Manager()->fixedDeltaTime : 0.02f;
        const b2Vec2 v((target.x - position.x) / step, (target.y - position.y) / step);
        if (v.x != 0.0f || v.y != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(v);
    }
    // Damping would make the body fall short of the target.
    m_Body->SetLinearDamping(0.0f);
    interpolation.positionMovePending = true;
}

// Applies one frame of animation movement. A kinematic body is placed directly; others get a
// velocity blended from animation and physics, and turn through MoveRotation. The didApply mark
// keeps the same motion from being applied twice.
void Rigidbody2D::ApplyRootMotion(RootMotionData& motion)
{
    if (m_Body == nullptr || motion.didApply)
        return;
    const float angle = RotationAboutZ(motion.targetRotation);
    if (m_IsKinematic)
    {
        const b2Vec2 position = m_Body->GetPosition();
        m_Body->SetTransform(b2Vec2(position.x + motion.deltaPosition.x, position.y + motion.deltaPosition.y), angle);
    }
    else
    {
        const TimeManager* time = GetTimeManager();
        // Turns the frame's movement into a velocity; without a time manager it is zero.
        const Vector3f animated = motion.deltaPosition * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
        const float w = motion.gravityWeight;
        if (m_GravityScale > 0.0f)
        {
            const Vector2f gravity = GetPhysics2DSettings().m_Gravity;
            // Adds a force against gravity for the share the animation takes over: with a weight
            // of 0.25, three quarters of gravity is cancelled, and with 1 none.
            const float scale = m_GravityScale * m_Mass * -(1.0f - w);
            m_Body->ApplyForce(b2Vec2(gravity.x * scale, gravity.y * scale), m_Body->GetWorldCenter(), true);
        }
        if (m_Body->GetType() != b2_staticBody)
        {
            const Transform* transform = GetTransformPtr();
            const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf::identity;
            const Quaternionf toLocal = Inverse(rotation);
            const b2Vec2 velocity = m_Body->GetLinearVelocity();
            const Vector3f local = RotateVectorByQuat(toLocal, animated);
            const Vector3f current = RotateVectorByQuat(toLocal, Vector3f(velocity.x, velocity.y, 0.0f));
            // Blended in the object's own axes. Sideways and forward speed come from the
            // animation; along y a weight of 1 keeps the body's present speed and 0 takes the
            // animation's.
            const Vector3f blended(local.x, w * current.y + (1.0f - w) * local.y, local.z);
            const Vector3f world = RotateVectorByQuat(rotation, blended);
            const b2Vec2 result(world.x, world.y);
            m_Body->SetLinearVelocity(result);
            if (result.x != 0.0f || result.y != 0.0f)
                m_Body->SetAwake(true);
        }
        MoveRotation(angle);
    }
    WakeUp();
    motion.didApply = true;
}

// The turning counterpart of MovePosition, with the same rule of saving the real velocity once.
// With fixed rotation no velocity is set, but the move still counts as pending.
void Rigidbody2D::MoveRotation(float angleRadians)
{
    if (m_Body == nullptr)
        return;
    if (!interpolation.rotationMovePending)
        interpolation.savedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !HasFixedRotation())
    {
        const float difference = angleRadians - m_Body->GetAngle();
        const float step = Manager() != nullptr ? Manager()->fixedDeltaTime : 0.02f;
        // Wraps the difference so the body turns the short way. From 3.0 to -3.0 radians the raw
        // -6 becomes about 0.283, or some 14.2 radians per second at a step of 0.02.
        const float w = std::atan2(std::sin(difference), std::cos(difference)) / step;
        if (w != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(w);
    }
    m_Body->SetAngularDamping(0.0f);
    interpolation.rotationMovePending = true;
}

// Ends a move begun by MovePosition: the saved velocity goes back to the body and the drag
// returns. A saved velocity of zero does not wake a sleeping body.
void Rigidbody2D::RestoreLinearVelocity()
{
    if (m_Body == nullptr)
        return;
    interpolation.positionMovePending = false;
    if (m_Body->GetType() != b2_staticBody)
    {
        const Vector2f& v = interpolation.savedLinearVelocity;
        if ((v.x != 0.0f || v.y != 0.0f) && !m_Body->IsAwake())
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(b2Vec2(v.x, v.y));
    }
    m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::RestoreAngularVelocity()
{
    if (m_Body == nullptr)
        return;
    interpolation.rotationMovePending = false;
    // With fixed rotation there is no spin to give back, but the pending mark and the damping are
    // still put right.
    if (m_Body->GetType() != b2_staticBody && !HasFixedRotation())
    {
        const float w = interpolation.savedAngularVelocity;
        if (w != 0.0f && !m_Body->IsAwake())
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(w);
    }
    m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::ResetBodyPose()
{
    if (m_Body == nullptr)
        return;
    // Moves the library body alone; the transform is not written.
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() == b2_staticBody)
        return;
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (!HasFixedRotation())
        m_Body->SetAngularVelocity(0.0f);
}

void Rigidbody2D::UpdateAttachedColliders()
{
    if (m_Body == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    // A jump can leave contacts stale, so pairs are filtered afresh. Colliders used by an effector
    // are left out.
    for (Collider2D* collider : colliders)
        if (collider->IsEnabled() && !collider->IsUsedByEffector() && !collider->GetFixtures().empty())
            collider->RefilterFixtures();
    m_Body->SetAwake(true);
}

void Rigidbody2D::LayersChanged()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(true);
}

// Carries a changed transform over to the body. Normally the body jumps there; a change marked as
// animated physics becomes a move by velocity, so the body pushes what it meets.
void Rigidbody2D::TransformChanged(int mask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = Manager();
    const bool messagesOn = manager == nullptr || manager->AreTransformMessagesEnabled();
    // While the manager has messages off, the body's own pose writes are ignored, and so is any
    // change to an awake dynamic body, whose pose the simulation decides. Kinematic and sleeping
    // bodies still follow their transform.
    if (!messagesOn &&
        (interpolation.writingTransform || (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())))
        return;
    if ((mask & kParentChanged) != 0 && manager != nullptr)
        manager->AddRigidbody(*this);
    const bool animated = (mask & kAnimatedPhysics) != 0 && m_Body->GetType() != b2_staticBody;
    const bool positionBit = (mask & kPositionChanged) != 0;
    const bool rotationBit = (mask & kRotationChanged) != 0;
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    bool moved = positionBit;
    // Has to be decided before writtenPosition is overwritten below, as it compares against the
    // last pose written.
    if (positionBit && interpolation.previousValid && m_Interpolate == 1)
    {
        // The interpolation's own writes are not moves.
        moved = std::fabs(position.x - interpolation.writtenPosition.x) > 0.0001f ||
                std::fabs(position.y - interpolation.writtenPosition.y) > 0.0001f;
    }
    if (!positionBit && !rotationBit)
        return;
    interpolation.writtenPosition = position;
    interpolation.writtenRotation = rotation;
    const b2Vec2 bodyPosition = m_Body->GetPosition();
    // The part that did not change is taken from the body, so a pure rotation does not pull it to
    // a transform position that may be interpolated.
    const Vector2f target =
        positionBit ? Vector2f{position.x, position.y} : Vector2f{bodyPosition.x, bodyPosition.y};
    const float angle = rotationBit ? RotationAboutZ(rotation) : m_Body->GetAngle();
    if (rotationBit || moved)
    {
        if (animated)
        {
            MovePosition(target);
            if (m_Body != nullptr)
                MoveRotation(angle);
            return;
        }
        m_Body->SetTransform(b2Vec2(target.x, target.y), angle);
        UpdateAttachedColliders();
        // The joints still hold the centre of mass from before the jump.
        RebuildConstraintJoints(false);
    }
    if (messagesOn && !animated)
    {
        // After a jump there is nothing to blend from; keeping the old pose would make the object
        // glide to its new place.
        if (moved)
            ResetPreviousPose(true);
        // Only a pending move has a velocity to give back.
        if (positionBit && interpolation.positionMovePending)
            RestoreLinearVelocity();
        if (rotationBit && interpolation.rotationMovePending)
            RestoreAngularVelocity();
    }
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // During a pending move the body spins at the move's speed, so the saved velocity is reported.
    // The library uses radians; pi per second is returned as 180 degrees.
    const float w = interpolation.rotationMovePending ? interpolation.savedAngularVelocity : m_Body->GetAngularVelocity();
    return w * 57.29578f;
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f{0.0f, 0.0f};
    // Callers get the real velocity, not the one MovePosition set to reach its target.
    if (interpolation.positionMovePending)
        return interpolation.savedLinearVelocity;
    const b2Vec2 v = m_Body->GetLinearVelocity();
    return Vector2f{v.x, v.y};
}

// The current pose becomes the start of the next blend, so this belongs before the current pose is
// updated for a new step.
void Rigidbody2D::StorePreviousPose()
{
    interpolation.previousPosition = interpolation.currentPosition;
    interpolation.previousRotation = interpolation.currentRotation;
    interpolation.previousValid = true;
}

// Stops blending from the old pose. With true, both ends are also set to the last written pose,
// leaving no distance to cover.
void Rigidbody2D::ResetPreviousPose(bool toWrittenPose)
{
    interpolation.previousValid = false;
    if (!toWrittenPose)
        return;
    interpolation.currentPosition = interpolation.previousPosition = interpolation.writtenPosition;
    interpolation.currentRotation = interpolation.previousRotation = interpolation.writtenRotation;
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

bool Rigidbody2D::IsBodyActive() const
{
    return m_Body != nullptr && m_Body->IsEnabled();
}

void Rigidbody2D::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    const int bits = static_cast<int>(mode);
    const GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    if (active && m_Body == nullptr)
        CreateBody();
    // An existing body gets the loaded fields through the setters, which repeat the limits and
    // update the library.
    if (m_Body != nullptr && (bits & 1) == 0 && (bits & 4) == 0)
    {
        // SetMass would refuse and warn under auto-mass.
        if (m_UseAutoMass)
            ResetMassData();
        else
            SetMass(m_Mass);
        m_LinearDrag = std::clamp(m_LinearDrag, 0.0f, kMaxMass);
        m_AngularDrag = std::clamp(m_AngularDrag, 0.0f, kMaxMass);
        // A pending move has set the damping to 0 on purpose; the restore methods write the drag
        // when it ends.
        if (!interpolation.positionMovePending)
            m_Body->SetLinearDamping(m_LinearDrag);
        if (!interpolation.rotationMovePending)
            m_Body->SetAngularDamping(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        ResetPreviousPose(true);
        m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
    }
    // Walks the hierarchy with a stack. An inactive object is left out together with its children.
    // Each collider searches for its own nearest body, so those below another rigid body stay with
    // that one.
    if ((bits & 4) != 0 && active)
    {
        // The colliders of the game object and its active descendants move
        // onto the new body.
        std::vector<Transform*> pending;
        if (Transform* transform = GetTransformPtr())
            pending.push_back(transform);
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            const GameObject* owner = transform->GetGameObjectPtr();
            if (owner == nullptr || !owner->IsActiveInHierarchy())
                continue;
            for (std::size_t i = 0; i < owner->GetComponentCount(); ++i)
            {
                Orvan::Component* component = owner->GetComponentPtrAtIndex(i);
                if (component != nullptr && component->IsDerivedFrom<Collider2D>())
                {
                    auto* collider = static_cast<Collider2D*>(component);
                    if (collider->GetEnabled())
                        collider->Recreate(false, nullptr);
                }
            }
            for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
                pending.push_back(transform->GetChild(i));
        }
    }
    if (bits == 0 || (bits & 4) != 0 || (bits & 16) != 0)
        UpdateAttachedColliders();
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = std::clamp(m_Mass, kMinMass, kMaxMass);
    m_LinearDrag = std::clamp(m_LinearDrag, 0.0f, kMaxMass);
    m_AngularDrag = std::clamp(m_AngularDrag, 0.0f, kMaxMass);
    m_GravityScale = std::clamp(m_GravityScale, -kMaxMass, kMaxMass);
    // Unknown modes fall back to the values Reset uses instead of being clamped to the nearest.
    if (m_Interpolate > 2)
        m_Interpolate = 0;
    if (m_SleepingMode > 2)
        m_SleepingMode = 1;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

void Rigidbody2D::Reset()
{
    Super::Reset();
    m_UseAutoMass = false;
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

void Rigidbody2D::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    if (IsPhysics2DInitialized())
        DestroyBody();
}

// Order and names are the stored format; the two Align calls pad after the small fields.
template <class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass", 1);
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass", 1);
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        if (transfer.IsVersionOrOlder(1))
        {
            // Older data froze rotation with a flag of its own; absent, it
            // reads as false.
            bool fixedAngle = false;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            // The old flag decides the rotation bit alone, and position freezes are kept.
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
    }
    if constexpr (TransferFunction::kIsReading)
    {
        // The body is made from these on load, before any setter sees them.
        StoredValueMender mend(kClassName, GetInstanceID());
        mend.InRange(m_Mass, kMinMass, kMaxMass, 1.0f, "m_Mass");
        mend.InRange(m_LinearDrag, 0.0f, kMaxMass, 0.0f, "m_LinearDrag");
        mend.InRange(m_AngularDrag, 0.0f, kMaxMass, 0.05f, "m_AngularDrag");
        mend.InRange(m_GravityScale, -kMaxMass, kMaxMass, 1.0f, "m_GravityScale");
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Rigidbody2D)

// ---- registration ----

namespace
{
void OnCollider2DTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->TransformChanged(data.GetInt());
}

void OnCollider2DLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Collider2D*>(receiver)->LayersChanged();
}

void OnCollider2DDidAddComponent(Object* receiver, int, MessageData& data)
{
    auto* component = static_cast<Orvan::Component*>(data.GetPointer());
    // The message reports whatever component was added to the game object; anything but an
    // effector is ignored.
    if (component != nullptr && component->IsDerivedFrom(Effector2D::kClassID))
        static_cast<Collider2D*>(receiver)->SetEffector(static_cast<Effector2D*>(component));
}

void OnCollider2DDidRemoveComponent(Object* receiver, int, MessageData& data)
{
    auto* component = static_cast<Orvan::Component*>(data.GetPointer());
    auto* collider = static_cast<Collider2D*>(receiver);
    // Forgets the effector once one is removed, so the collider does not keep a pointer to a dying
    // component.
    if (component != nullptr && component->IsDerivedFrom(Effector2D::kClassID) && collider->GetEffector() != nullptr)
        collider->SetEffector(nullptr);
}

void OnRigidbody2DTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(data.GetInt());
}

void OnRigidbody2DLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Rigidbody2D*>(receiver)->LayersChanged();
}

void InitializeCollider2DClass()
{
    RegisterMessageHandler(Collider2D::kClassID, kOnTransformChanged, &OnCollider2DTransformChanged, kMessageArgInt);
    RegisterMessageHandler(Collider2D::kClassID, kOnLayersChanged, &OnCollider2DLayersChanged, kMessageArgNone);
    RegisterMessageHandler(Collider2D::kClassID, kOnDidAddComponent, &OnCollider2DDidAddComponent, 2);
    RegisterMessageHandler(Collider2D::kClassID, kOnDidRemoveComponent, &OnCollider2DDidRemoveComponent, 2);
}

void OnRigidbody2DAnimatorMove(Object* receiver, int, MessageData& data)
{
    // The motion is passed by reference so that the sender sees didApply set.
    if (auto* motion = static_cast<RootMotionData*>(data.GetPointer()))
        static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*motion);
}

void InitializeRigidbody2DClass()
{
    RegisterMessageHandler(Rigidbody2D::kClassID, kOnAnimatorMoveBuiltin, &OnRigidbody2DAnimatorMove,
                           kMessageArgRootMotion);
    RegisterMessageHandler(Rigidbody2D::kClassID, kOnTransformChanged, &OnRigidbody2DTransformChanged,
                           kMessageArgInt);
    RegisterMessageHandler(Rigidbody2D::kClassID, kOnLayersChanged, &OnRigidbody2DLayersChanged, kMessageArgNone);
}
} // namespace

// Registers the classes with their start-up functions, which hook up the message handlers above.
// BoxCollider2D adds no handlers of its own.
void RegisterPhysics2DComponentClasses()
{
    RegisterEngineClassCallbacks(Rigidbody2D::kClassID, &ObjectClass<Rigidbody2D>::RegisterRTTI,
                                 &InitializeRigidbody2DClass, nullptr, nullptr);
    RegisterEngineClassCallbacks(Collider2D::kClassID, &ObjectClass<Collider2D>::RegisterRTTI,
                                 &InitializeCollider2DClass, nullptr, nullptr);
    RegisterEngineClassCallbacks(BoxCollider2D::kClassID, &ObjectClass<BoxCollider2D>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
}
