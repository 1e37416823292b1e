#include "Runtime/Physics2D/Physics2DBodies.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMinMass = 0.0001f;
constexpr float kMaxMass = 1000000.0f;

Physics2DManager* Manager()
{
    return static_cast<Physics2DManager*>(GetPhysics2DManager());
}
} // namespace

float RotationAboutZ(Quaternionf q)
{
    if (q.w < 0.0f)
    {
        q.z = -q.z;
        q.w = -q.w;
    }
    return 2.0f * std::atan2(q.z, q.w);
}

bool IsPolygonShapeValid(const Vector2f* points, int count)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    // Corners closer than the library welds would collapse the hull.
    const float weld = 0.5f * b2_linearSlop;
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
    float area = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Vector2f& p = points[i];
        const Vector2f& q = points[(i + 1) % count];
        area += p.x * q.y - q.x * p.y;
    }
    return std::isfinite(area) && std::fabs(area) * 0.5f > b2_epsilon;
}

// ---- Collider2D ----

Collider2D::~Collider2D()
{
    if (!m_Fixtures.empty() && IsPhysics2DInitialized())
    {
        GetCollisionListener2D().RemoveColliderContacts(*this);
        DestroyFixtures(kContactNone);
    }
}

b2Body* Collider2D::GetAttachedBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures.front()->GetBody();
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    const b2Vec2 at(point.x, point.y);
    for (const b2Fixture* fixture : m_Fixtures)
        if (fixture->TestPoint(at))
            return true;
    return false;
}

b2Body* Collider2D::GetBody() const
{
    if (m_Rigidbody != nullptr && m_Rigidbody->GetBody() != nullptr)
        return m_Rigidbody->GetBody();
    return GetPhysics2DGroundBody();
}

void Collider2D::Create(Rigidbody2D* rigidbody)
{
    if (!m_Fixtures.empty())
        DestroyFixtures(kContactNone);
    m_Rigidbody = rigidbody;
    if (!IsActiveAndEnabled())
        return;
    std::vector<b2PolygonShape> shapes;
    BuildShapes(shapes);
    b2Body* body = GetBody();
    // The collider's place in its body's space.
    Vector2f origin{facts.position.x, facts.position.y};
    float angle = RotationAboutZ(facts.rotation);
    if (m_Rigidbody != nullptr && m_Rigidbody->GetBody() != nullptr)
    {
        const b2Vec2 local = body->GetLocalPoint(b2Vec2(origin.x, origin.y));
        origin = Vector2f{local.x, local.y};
        angle -= body->GetAngle();
    }
    const b2Transform place(b2Vec2(origin.x, origin.y), b2Rot(angle));
    const Physics2DSettings& settings = GetPhysics2DSettings();
    for (b2PolygonShape& shape : shapes)
    {
        for (int i = 0; i < shape.m_count; ++i)
            shape.m_vertices[i] = b2Mul(place, shape.m_vertices[i]);
        shape.Set(shape.m_vertices, shape.m_count);
        shape.m_radius = settings.m_MinPenetrationForPenalty;
        b2FixtureDef def;
        def.shape = &shape;
        def.isSensor = m_IsTrigger;
        def.restitutionThreshold = settings.m_VelocityThreshold;
        def.density = 0.0f;
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        b2Fixture* fixture = body->CreateFixture(&def);
        fixture->SetDensity(m_Density);
        m_Fixtures.push_back(fixture);
    }
    if (m_Rigidbody != nullptr && m_Rigidbody->GetBody() != nullptr)
    {
        m_Rigidbody->ResetMassData();
        m_Rigidbody->GetBody()->SetAwake(true);
    }
}

void Collider2D::DestroyFixtures(ContactState2D contactState)
{
    if (m_Fixtures.empty())
        return;
    GetCollisionListener2D().InvalidateColliderContacts(*this, contactState);
    b2Body* body = GetBody();
    for (b2Fixture* fixture : m_Fixtures)
        body->DestroyFixture(fixture);
    m_Fixtures.clear();
    if (m_Rigidbody != nullptr && m_Rigidbody->GetBody() != nullptr)
        m_Rigidbody->ResetMassData();
}

void Collider2D::Recreate()
{
    Rigidbody2D* rigidbody = m_Rigidbody;
    DestroyFixtures(IsActiveAndEnabled() ? kContactRecheck : kContactNone);
    Create(rigidbody);
}

void Collider2D::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    if (!enabled)
    {
        GetCollisionListener2D().RemoveColliderContacts(*this);
        if (Physics2DManager* manager = Manager())
            manager->RemoveColliderIgnoredPairs(*this);
        DestroyFixtures(kContactNone);
    }
    else
        Create(m_Rigidbody);
}

void Collider2D::RefilterFixtures()
{
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    Recreate();
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    const float dx = offset.x - m_Offset.x;
    const float dy = offset.y - m_Offset.y;
    if (dx * dx + dy * dy <= 9.9999994e-11f)
        return;
    m_Offset = offset;
    Recreate();
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const float dx = size.x - m_Size.x;
    const float dy = size.y - m_Size.y;
    if (dx * dx + dy * dy <= 9.9999994e-11f)
        return;
    m_Size = Vector2f{std::max(size.x, 0.0001f), std::max(size.y, 0.0001f)};
    Recreate();
}

void BoxCollider2D::BuildShapes(std::vector<b2PolygonShape>& shapes) const
{
    const float sx = facts.scale.x;
    const float sy = facts.scale.y;
    const float hx = 0.5f * m_Size.x;
    const float hy = 0.5f * m_Size.y;
    const Vector2f corners[4] = {
        {(m_Offset.x - hx) * sx, (m_Offset.y - hy) * sy},
        {(m_Offset.x + hx) * sx, (m_Offset.y - hy) * sy},
        {(m_Offset.x + hx) * sx, (m_Offset.y + hy) * sy},
        {(m_Offset.x - hx) * sx, (m_Offset.y + hy) * sy},
    };
    if (!IsPolygonShapeValid(corners, 4))
        return;
    b2Vec2 vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i].Set(corners[i].x, corners[i].y);
    b2PolygonShape shape;
    shape.Set(vertices, 4);
    shapes.push_back(shape);
}

// ---- Rigidbody2D ----

Rigidbody2D::~Rigidbody2D()
{
    if (m_Body != nullptr && IsPhysics2DInitialized())
        DestroyBody();
}

void Rigidbody2D::CreateBody()
{
    if (m_Body != nullptr)
        return;
    b2BodyDef def;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    def.allowSleep = m_SleepingMode != 0;
    def.awake = m_SleepingMode != 2;
    def.fixedRotation = HasFixedRotation();
    def.bullet = m_CollisionDetection == 1;
    def.enabled = true;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    if (facts.gameObjectActive)
    {
        def.position.Set(facts.position.x, facts.position.y);
        def.angle = RotationAboutZ(facts.rotation);
        interpolation.writtenPosition = facts.position;
        interpolation.writtenRotation = facts.rotation;
    }
    m_Body = GetPhysics2DWorld()->CreateBody(&def);
    ResetMassData();
    ResetPreviousPose(true);
    if (Physics2DManager* manager = Manager())
        manager->AddRigidbody(*this);
}

void Rigidbody2D::GetAttachedColliders(std::vector<Collider2D*>& out) const
{
    out.clear();
    if (m_Body == nullptr)
        return;
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        if (collider != nullptr && std::find(out.begin(), out.end(), collider) == out.end())
            out.push_back(collider);
    }
}

void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
    {
        if (facts.gameObjectActive)
        {
            collider->DestroyFixtures(kContactNone);
            // The ground body takes them while no other rigid body is known.
            b2Body* body = m_Body;
            m_Body = nullptr;
            collider->Create(nullptr);
            m_Body = body;
        }
        else
            collider->DestroyFixtures(kContactNone);
    }
    GetCollisionListener2D().RemoveRigidbodyContacts(*this);
    RebuildConstraintJoints(true);
    GetPhysics2DWorld()->DestroyBody(m_Body);
    m_Body = nullptr;
    if (Physics2DManager* manager = Manager())
        manager->RemoveRigidbody(*this);
}

void Rigidbody2D::ResetMassData()
{
    if (m_Body == nullptr)
        return;
    b2MassData data;
    data.mass = 0.0f;
    data.I = 0.0f;
    data.center.SetZero();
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
        if (fixture->GetDensity() == 0.0f || fixture->IsSensor())
            continue;
        b2MassData part;
        fixture->GetMassData(&part);
        mass += part.mass;
        center += part.mass * part.center;
        inertia += part.I;
    }
    if (mass > 0.0f)
        center *= 1.0f / mass;
    else
        mass = 1.0f;
    if (m_UseAutoMass)
    {
        mass = std::clamp(mass, kMinMass, kMaxMass);
        m_Mass = mass;
    }
    data.mass = m_Mass;
    data.center = center;
    if (HasFixedRotation())
        data.I = 0.0f;
    else if (inertia > 0.0f)
        data.I = (inertia - mass * b2Dot(center, center)) * (m_Mass / mass) + m_Mass * b2Dot(center, center);
    else
        data.I = 1.0f + m_Mass * b2Dot(center, center);
    // The library takes the inertia about the body origin.
    m_Body->SetMassData(&data);
    RebuildConstraintJoints(false);
}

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
    if (destroyOnly)
        return;
    auto makeJoint = [&](const b2Vec2& axis) {
        b2WheelJointDef def;
        def.Initialize(GetPhysics2DGroundBody(), m_Body, m_Body->GetWorldCenter(), axis);
        def.enableMotor = false;
        def.maxMotorTorque = 0.0f;
        def.motorSpeed = 0.0f;
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        def.collideConnected = true;
        return world->CreateJoint(&def);
    };
    if ((m_Constraints & kFreezePositionX) != 0)
        m_XJoint = makeJoint(b2Vec2(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_YJoint = makeJoint(b2Vec2(1.0f, 0.0f));
}

void Rigidbody2D::SetMass(float mass)
{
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
        collider->Recreate();
    m_Body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    ResetMassData();
    if (kinematic)
    {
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
    if (m_Body != nullptr && std::fabs(m_Body->GetGravityScale() - m_GravityScale) > 0.000001f)
    {
        m_Body->SetGravityScale(m_GravityScale);
        if (m_GravityScale != 0.0f)
            m_Body->SetAwake(true);
    }
}

void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (m_Body == nullptr)
        return;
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
    m_Body->SetLinearDamping(0.0f);
    interpolation.positionMovePending = true;
}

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
        const float w = std::atan2(std::sin(difference), std::cos(difference)) / step;
        if (w != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(w);
    }
    m_Body->SetAngularDamping(0.0f);
    interpolation.rotationMovePending = true;
}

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
    for (Collider2D* collider : colliders)
        if (collider->IsEnabled() && !collider->m_UsedByEffector && !collider->GetFixtures().empty())
            collider->RefilterFixtures();
    m_Body->SetAwake(true);
}

void Rigidbody2D::LayersChanged()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(true);
}

void Rigidbody2D::TransformChanged(int mask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = Manager();
    const bool messagesOn = manager == nullptr || manager->AreTransformMessagesEnabled();
    if (!messagesOn &&
        (interpolation.writingTransform || (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())))
        return;
    if ((mask & kParentChanged) != 0 && manager != nullptr)
        manager->AddRigidbody(*this);
    const bool animated = (mask & kAnimatedPhysics) != 0 && m_Body->GetType() != b2_staticBody;
    const bool positionBit = (mask & kPositionChanged) != 0;
    const bool rotationBit = (mask & kRotationChanged) != 0;
    bool moved = positionBit;
    if (positionBit && interpolation.previousValid && m_Interpolate == 1)
    {
        // The interpolation's own writes are not moves.
        moved = std::fabs(facts.position.x - interpolation.writtenPosition.x) > 0.0001f ||
                std::fabs(facts.position.y - interpolation.writtenPosition.y) > 0.0001f;
    }
    if (!positionBit && !rotationBit)
        return;
    interpolation.writtenPosition = facts.position;
    interpolation.writtenRotation = facts.rotation;
    const b2Vec2 bodyPosition = m_Body->GetPosition();
    const Vector2f target = positionBit ? Vector2f{facts.position.x, facts.position.y}
                                        : Vector2f{bodyPosition.x, bodyPosition.y};
    const float angle = rotationBit ? RotationAboutZ(facts.rotation) : m_Body->GetAngle();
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
        RebuildConstraintJoints(false);
    }
    if (messagesOn && !animated)
    {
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
    const float w = interpolation.rotationMovePending ? interpolation.savedAngularVelocity : m_Body->GetAngularVelocity();
    return w * 57.29578f;
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f{0.0f, 0.0f};
    if (interpolation.positionMovePending)
        return interpolation.savedLinearVelocity;
    const b2Vec2 v = m_Body->GetLinearVelocity();
    return Vector2f{v.x, v.y};
}

void Rigidbody2D::StorePreviousPose()
{
    interpolation.previousPosition = interpolation.currentPosition;
    interpolation.previousRotation = interpolation.currentRotation;
    interpolation.previousValid = true;
}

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
