/*
 * Owns the 2D world state and runs the simulation step, from contact filtering to the messages
 * scripts receive. Box2D calls the filter and the listener while the world steps; the listener
 * gathers fixture contacts into one record per collider pair, and ReportContacts turns the records
 * into enter, stay and exit messages once the step is over. Simulate also copies awake body poses
 * back to their transforms, and Interpolate moves the transforms between steps. The module has to
 * be created before the world state, because the state takes its manager pointer on
 * initialisation, and both live in file-wide pointers.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DScripting.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace
{
// The contact filter doubles as the holder of the world, its ground body, the listener and the
// manager pointer.
ContactFilter2D* s_WorldState = nullptr;
Physics2DManager* s_Manager = nullptr;
Physics2DMessageSink s_MessageSink;

Collider2D* ColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

void CreateWorld(ContactFilter2D& state, const Vector2f& gravity)
{
    state.world = new b2World(b2Vec2(gravity.x, gravity.y));
    // Box2D keeps bare pointers to the filter and the listener, so the state has to outlive the
    // world it holds.
    state.world->SetContactFilter(&state);
    state.world->SetContactListener(&state.listener);
    // A default body definition gives a static body at the origin. It is part of every world made
    // here, which is why an empty world still counts one body.
    b2BodyDef def;
    state.groundBody = state.world->CreateBody(&def);
}

void DestroyWorld(ContactFilter2D& state)
{
    if (state.world == nullptr)
        return;
    // The world frees whatever it still contains, so body pointers from it are dead afterwards.
    // Clearing both fields lets IsPhysics2DInitialized answer false until a new world is made.
    state.world->DestroyBody(state.groundBody);
    delete state.world;
    state.world = nullptr;
    state.groundBody = nullptr;
}

// The effector of a collider that hands its contacts to one.
Effector2D* EffectorOf(const Collider2D* collider)
{
    return collider != nullptr && collider->IsUsedByEffector() ? collider->GetEffector() : nullptr;
}

EffectorContact2D MakeEffectorContact(b2Contact* contact, bool ownIsA)
{
    // The record is written from the view of one side: own is the collider with the effector and
    // other is what it touches. Both fixtures must carry a collider, since both are dereferenced.
    b2Fixture* own = ownIsA ? contact->GetFixtureA() : contact->GetFixtureB();
    b2Fixture* other = ownIsA ? contact->GetFixtureB() : contact->GetFixtureA();
    const Collider2D* ownCollider = ColliderOf(own);
    const Collider2D* otherCollider = ColliderOf(other);
    EffectorContact2D record;
    record.ownBody = ownCollider->GetAttachedBody();
    record.ownCollider = const_cast<Collider2D*>(ownCollider);
    record.ownFixture = own;
    record.ownChildIndex = ownIsA ? contact->GetChildIndexA() : contact->GetChildIndexB();
    record.otherBody = otherCollider->GetAttachedBody();
    record.otherCollider = const_cast<Collider2D*>(otherCollider);
    record.otherFixture = other;
    record.otherChildIndex = ownIsA ? contact->GetChildIndexB() : contact->GetChildIndexA();
    record.contact = contact;
    record.isFixtureA = ownIsA;
    return record;
}

// A side with an effector lets the other collider touch it only when the
// effector does not ignore it, the mask holds its layer and it moves.
bool EffectorAllows(const Collider2D& side, const Collider2D& other, const b2Fixture& otherFixture)
{
    const Effector2D* effector = EffectorOf(&side);
    // EffectorOf is null in two cases. A side that uses no effector has no objection, while a side
    // marked as used by one but without any refuses the contact.
    if (effector == nullptr)
        return !side.IsUsedByEffector();
    // The range test comes before the shift because shifting a 32-bit value by 32 or more is
    // undefined. With mask 5, layer 2 passes (5 >> 2 is 1) and layer 1 does not (5 >> 1 is 2, low
    // bit clear).
    const int layer = other.GetLayer();
    return !effector->IgnoresCollider(other) && layer >= 0 && layer < 32 &&
           (effector->m_ColliderMask >> layer & 1u) != 0 && otherFixture.GetBody()->GetType() != b2_staticBody;
}

bool IsFinite(float value)
{
    return std::isfinite(value);
}

// Rz(angle) . q with the twist of q about z taken out: a pure z rotation
// becomes Rz(angle) and any tilt remains.
Quaternionf ReplaceTwistAboutZ(Quaternionf q, float angle)
{
    // q and -q are the same rotation; taking the one with w >= 0 keeps the twist between -pi and
    // pi.
    if (q.w < 0.0f)
        q = Quaternionf{-q.x, -q.y, -q.z, -q.w};
    const float twist = 2.0f * std::atan2(q.z, q.w);
    // The quaternion needs half of the missing rotation. For a twist of 30 degrees and an angle of
    // 90, half is 30 degrees, so rz turns by 60 and the product ends at 90.
    const float half = 0.5f * (angle - twist);
    const Quaternionf rz{0.0f, 0.0f, std::sin(half), std::cos(half)};
    return rz * q;
}
} // namespace

// ---- contact keys ----

ContactKey2D MakeContactKey2D(const Collider2D* a, const Collider2D* b)
{
    // Ordering the two pointers gives (a, b) and (b, a) the same key, so a pair has one record.
    // std::less is a total order even for unrelated pointers, which the plain operator does not
    // promise.
    return std::less<const Collider2D*>()(a, b) ? ContactKey2D{a, b} : ContactKey2D{b, a};
}

std::size_t ContactKey2DHash::operator()(const ContactKey2D& key) const
{
    // Only one side is multiplied before the XOR. Without that, neighbouring addresses would
    // cancel out: shifted values 0x100 and 0x101 give 1, as do many other close pairs.
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(key.a);
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(key.b);
    return static_cast<std::size_t>((a >> 4) * 0x9E3779B97F4A7C15ull ^ (b >> 4));
}

void SetPhysics2DMessageSink(Physics2DMessageSink sink)
{
    // While a sink is set, ReportContacts hands messages to it instead of sending them to the
    // components; an empty sink brings SendMessage back.
    s_MessageSink = std::move(sink);
}

// ---- contact filter ----

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Two bodies of which neither is dynamic get past this test only if a fixture is a sensor.
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    const Collider2D* a = ColliderOf(fixtureA);
    const Collider2D* b = ColliderOf(fixtureB);
    if (a == nullptr || b == nullptr || !a->IsEnabled() || !b->IsEnabled())
        return false;
    const Effector2D* effectorA = EffectorOf(a);
    const Effector2D* effectorB = EffectorOf(b);
    // Once an effector uses its collider mask, the effector tests alone decide, and both sides
    // must agree. The layer matrix and the ignored pairs below are not consulted for such a pair.
    if ((effectorA != nullptr && effectorA->m_UseColliderMask) ||
        (effectorB != nullptr && effectorB->m_UseColliderMask))
        return EffectorAllows(*a, *b, *fixtureB) && EffectorAllows(*b, *a, *fixtureA);
    if (GetPhysics2DSettings().GetIgnoreLayerCollision(a->GetLayer(), b->GetLayer()))
        return false;
    // Without a manager there is no ignore list, so the pair collides.
    return s_Manager == nullptr || !s_Manager->IsCollisionIgnored(a, b);
}

// ---- contact listener ----

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    // Each side is offered the contact separately, so a contact between two effector colliders
    // produces two records with own and other exchanged.
    for (bool ownIsA : {true, false})
    {
        if (Effector2D* effector = EffectorOf(ownIsA ? a : b))
        {
            EffectorContact2D effectorContact = MakeEffectorContact(contact, ownIsA);
            // Contacts are tracked even while the effector is disabled; only the callback depends
            // on it being enabled.
            if (effector->TracksContacts())
                effector->trackedContacts.push_back(effectorContact);
            if (effector->GetEnabled())
                effector->OnContactBegin(effectorContact);
        }
    }
    // Looking up by operator[] creates the record the first time the pair touches.
    ContactRecord2D& record = m_Table[MakeContactKey2D(a, b)];
    record.enabled = contact->IsEnabled();
    // One collider pair can have several fixture contacts. A box lying across two edges of a chain
    // begins twice, so touchCount becomes 2 and no second enter is raised.
    if (record.state == kContactEnter || record.state == kContactStay)
    {
        ++record.touchCount;
        return;
    }
    // Both values are read before the record is reset, since the reset would wipe them.
    const bool recheck = record.state == kContactRecheck;
    const bool enterReported = record.enterReported;
    record = ContactRecord2D();
    record.rigidbodyA = a->GetAttachedRigidbody(false);
    record.rigidbodyB = b->GetAttachedRigidbody(false);
    record.colliderA = a;
    record.colliderB = b;
    record.touchCount = 1;
    record.isTrigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    record.enabled = contact->IsEnabled();
    // A pair waiting for a recheck that touches again carries on as a stay, with its earlier
    // enterReported, so scripts see neither an exit nor a second enter.
    record.state = recheck ? kContactStay : kContactEnter;
    record.enterReported = recheck ? enterReported : false;
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    const Collider2D* a = ColliderOf(contact->GetFixtureA());
    const Collider2D* b = ColliderOf(contact->GetFixtureB());
    // Box2D enables a contact again each time it updates it, so a contact disabled until its end
    // has to be switched off here in every step. Its effectors are not asked meanwhile.
    if (m_DisabledUntilEnd.count(contact) != 0)
        contact->SetEnabled(false);
    else
    {
        for (bool ownIsA : {true, false})
        {
            Effector2D* effector = EffectorOf(ownIsA ? a : b);
            if (effector != nullptr && effector->GetEnabled())
            {
                EffectorContact2D effectorContact = MakeEffectorContact(contact, ownIsA);
                effector->OnContactPreSolve(effectorContact);
            }
        }
    }
    auto found = m_Table.find(MakeContactKey2D(a, b));
    if (found == m_Table.end())
        return;
    ContactRecord2D& record = found->second;
    // Read after the effectors have run, so the record shows whether they disabled the contact in
    // this step.
    record.enabled = contact->IsEnabled();
    // A pair that is already ending keeps the points and velocity of its last live contact for the
    // exit message.
    if (record.state != kContactEnter && record.state != kContactStay && record.state != kContactRecheck)
        return;
    record.pointCount = contact->GetManifold()->pointCount;
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    // The record's sides are the contact's fixtures A and B.
    const bool swapped = record.colliderA != a;
    // Box2D's normal points from fixture A to fixture B. If the record stores the colliders the
    // other way round, the normal is turned so that it still runs from the record's A to its B.
    const float sign = swapped ? -1.0f : 1.0f;
    record.normal = Vector2f{sign * world.normal.x, sign * world.normal.y};
    for (int i = 0; i < record.pointCount && i < 2; ++i)
        record.points[i] = Vector2f{world.points[i].x, world.points[i].y};
    // Velocity of a point on a body: linear velocity plus spin times the offset from the centre of
    // mass. With spin 2 and a point 3 to the right of the centre, 6 is added to the y velocity.
    auto velocityAt = [](const Collider2D* collider, const b2Vec2& p) {
        const b2Body* body = collider->GetAttachedBody();
        const b2Vec2 v = body->GetLinearVelocity();
        const float w = body->GetAngularVelocity();
        const b2Vec2 c = body->GetWorldCenter();
        return b2Vec2(v.x - w * (p.y - c.y), v.y + w * (p.x - c.x));
    };
    // The difference is B minus A at the first point only. PreSolve runs before the solver, so
    // these are velocities from before the collision response.
    const b2Vec2 vA = velocityAt(record.colliderA, world.points[0]);
    const b2Vec2 vB = velocityAt(record.colliderB, world.points[0]);
    record.relativeVelocity = Vector2f{vB.x - vA.x, vB.y - vA.y};
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    for (b2Fixture* fixture : {contact->GetFixtureA(), contact->GetFixtureB()})
    {
        const Collider2D* collider = ColliderOf(fixture);
        // The effector is taken directly rather than through EffectorOf, so tracked contacts are
        // dropped even if the collider stopped using its effector after the contact began.
        Effector2D* effector = collider != nullptr ? collider->GetEffector() : nullptr;
        if (effector == nullptr)
            continue;
        std::vector<EffectorContact2D>& tracked = effector->trackedContacts;
        for (std::size_t i = 0; i < tracked.size(); ++i)
        {
            if (tracked[i].contact == contact)
            {
                // The last entry fills the gap, so the order of trackedContacts is not kept. One
                // entry goes per side, which matches BeginContact when both colliders share an
                // effector.
                tracked[i] = tracked.back();
                tracked.pop_back();
                break;
            }
        }
    }
    // The mark must end with the contact: Box2D can hand out the same address for a later contact,
    // which would otherwise start disabled.
    m_DisabledUntilEnd.erase(contact);
    contact->SetEnabled(true);
    const Collider2D* a = ColliderOf(contact->GetFixtureA());
    const Collider2D* b = ColliderOf(contact->GetFixtureB());
    auto found = m_Table.find(MakeContactKey2D(a, b));
    if (found == m_Table.end())
        return;
    ContactRecord2D& record = found->second;
    // Other fixtures of the pair still touch, so the pair as a whole has not ended. Counts going
    // 2, 1, 0 raise one exit, at 0.
    if (--record.touchCount > 0)
        return;
    if (record.colliderA->IsAddedToManager() && record.colliderB->IsAddedToManager())
    {
        // If no enter has been reported yet, the pair began and ended between two reports and
        // needs both messages. A recheck is left alone, because ReportContacts turns it into an
        // exit by itself.
        if (record.state != kContactNone && record.state != kContactRecheck)
            record.state = record.enterReported ? kContactExit : kContactEnterExit;
    }
    else
        record.state = kContactNone;
}

void CollisionListener2D::SetDisabledUntilEnd(b2Contact* contact)
{
    // The set makes the choice last: PreSolve applies it again in each step until EndContact
    // removes it. The call below covers the current one.
    m_DisabledUntilEnd.insert(contact);
    contact->SetEnabled(false);
}

const ContactRecord2D* CollisionListener2D::FindRecord(const Collider2D* a, const Collider2D* b) const
{
    auto found = m_Table.find(MakeContactKey2D(a, b));
    // The pointer leads into the table and is good only until the record is erased, which
    // ReportContacts does for ended pairs.
    return found != m_Table.end() ? &found->second : nullptr;
}

void CollisionListener2D::InvalidateColliderContacts(const Collider2D& collider, ContactState2D state)
{
    // A record already set to none is left so; a pair that was dropped cannot be revived by a
    // later state change.
    for (auto& entry : m_Table)
    {
        ContactRecord2D& record = entry.second;
        if ((record.colliderA == &collider || record.colliderB == &collider) && record.state != kContactNone)
            record.state = state;
    }
    // Messages waiting for delivery are silenced as well, in case this is called from a callback
    // while ReportContacts is walking the list.
    for (ContactRecord2D& record : m_Messages)
        if (record.colliderA == &collider || record.colliderB == &collider)
            record.state = kContactNone;
}

template <class Involves>
void CollisionListener2D::EraseContacts(Involves involves)
{
    // Erased records raise no exit message. Taking the iterator from erase is what keeps the loop
    // valid.
    for (auto it = m_Table.begin(); it != m_Table.end();)
        it = involves(it->second) ? m_Table.erase(it) : ++it;
    // Queued messages are blanked rather than removed, because ReportContacts may be going through
    // m_Messages by index at this moment.
    for (ContactRecord2D& record : m_Messages)
        if (involves(record))
            record.state = kContactNone;
}

void CollisionListener2D::RemoveColliderContacts(const Collider2D& collider)
{
    EraseContacts([&](const ContactRecord2D& r) { return r.colliderA == &collider || r.colliderB == &collider; });
}

void CollisionListener2D::RemoveRigidbodyContacts(const Rigidbody2D& rigidbody)
{
    EraseContacts([&](const ContactRecord2D& r) { return r.rigidbodyA == &rigidbody || r.rigidbodyB == &rigidbody; });
}

void CollisionListener2D::Clear()
{
    m_Table.clear();
    m_Messages.clear();
    m_DisabledUntilEnd.clear();
}

void CollisionListener2D::ReportContacts()
{
    // A side without a rigid body counts as not awake, so it alone does not keep stay messages
    // coming.
    auto awake = [](const Rigidbody2D* rigidbody) {
        return rigidbody != nullptr && !rigidbody->IsSleeping();
    };
    // Messages are copied out of the table before any is delivered. Callbacks may then change the
    // table without upsetting this loop.
    for (auto it = m_Table.begin(); it != m_Table.end();)
    {
        ContactRecord2D& record = it->second;
        bool erase = false;
        switch (record.state)
        {
        // The pair came and went since the last report: it gets an enter followed by an exit, and
        // the order of the two pushes is the order scripts see.
        case kContactEnterExit:
            m_Messages.push_back(record);
            m_Messages.back().state = kContactEnter;
            m_Messages.push_back(record);
            m_Messages.back().state = kContactExit;
            erase = true;
            break;
        // No new contact began since the recheck was requested, so the pair is treated as ended.
        case kContactRecheck:
            m_Messages.push_back(record);
            m_Messages.back().state = kContactExit;
            erase = true;
            break;
        case kContactExit:
            m_Messages.push_back(record);
            erase = true;
            break;
        case kContactNone:
            erase = true;
            break;
        // The copy is queued while the state still reads enter; the record itself then moves on to
        // stay for the next report.
        case kContactEnter:
            record.enterReported = true;
            m_Messages.push_back(record);
            record.state = kContactStay;
            break;
        // With both sides asleep the record stays in the table but sends nothing; messages resume
        // when either body wakes.
        case kContactStay:
            record.enterReported = true;
            if (awake(record.rigidbodyA) || awake(record.rigidbodyB))
                m_Messages.push_back(record);
            break;
        }
        it = erase ? m_Table.erase(it) : ++it;
    }

    const bool changeStops = GetPhysics2DSettings().m_ChangeStopsCallbacks;
    for (std::size_t i = 0; i < m_Messages.size(); ++i)
    {
        // Read once per message, so the kind of message cannot change between its two sides. A
        // message blanked by an earlier callback is skipped here.
        const ContactState2D state = m_Messages[i].state;
        if (state == kContactNone)
            continue;
        // Reads the live entry, not the copy above, because the callback just run may have altered
        // it. Without m_ChangeStopsCallbacks the second receiver is still served.
        auto stop = [&] {
            const ContactState2D now = m_Messages[i].state;
            return changeStops && (now == kContactNone || now == kContactRecheck);
        };
        const bool trigger = m_Messages[i].isTrigger;
        const MessageIdentifier& message = trigger ? (state == kContactEnter  ? kOnTriggerEnter2D
                                                      : state == kContactExit ? kOnTriggerExit2D
                                                                              : kOnTriggerStay2D)
                                                   : (state == kContactEnter  ? kOnCollisionEnter2D
                                                      : state == kContactExit ? kOnCollisionExit2D
                                                                              : kOnCollisionStay2D);
        // Each message goes through the receiver to every component of its
        // game object: a trigger names the other collider, a collision
        // hands over the record for the side being delivered to.
        auto deliver = [&](Orvan::Component* receiver, Rigidbody2D* rigidbody, Collider2D* collider,
                           Collider2D* other, ContactRecord2D* record) {
            // The sink gets the same facts as the components would, with rigidbody or collider
            // null depending on which of them receives the message.
            if (s_MessageSink)
            {
                s_MessageSink(Physics2DMessage{message.messageName, rigidbody, collider, other, record});
                return;
            }
            // A null record marks a trigger, and the argument is then the other collider. A
            // collision passes a pointer into m_Messages, which is emptied at the end of this
            // report, so receivers must not keep it.
            MessageData data = record != nullptr ? MessageData::FromPointer(kMessageArgCollision2D, record)
                                                 : MessageData::FromPointer(Collider2D::kClassID, other);
            receiver->SendMessage(message, data);
        };
        // A collider on its rigid body's own game object is reached through
        // the rigid body: one message per side.
        auto send = [&](bool sideA) {
            ContactRecord2D& record = m_Messages[i];
            Rigidbody2D* rigidbody = sideA ? record.rigidbodyA : record.rigidbodyB;
            Collider2D* collider = sideA ? record.colliderA : record.colliderB;
            Collider2D* other = sideA ? record.colliderB : record.colliderA;
            // Both sides share one record, so the flag has to be set before each delivery for the
            // receiver to tell which side is its own.
            if (!trigger)
                record.deliverToA = sideA;
            if (rigidbody != nullptr)
                deliver(rigidbody, rigidbody, nullptr, other, trigger ? nullptr : &record);
            if (stop())
                return false;
            // SendMessage on the rigid body already reaches the components of its game object, so
            // a collider there would make them hear the same message twice. A collider on another
            // object gets its own.
            const bool sameObject =
                rigidbody != nullptr && rigidbody->GetGameObjectPtr() == collider->GetGameObjectPtr();
            if (!sameObject)
                deliver(collider, nullptr, collider, other, trigger ? nullptr : &m_Messages[i]);
            return !stop();
        };
        // Side B is left out when a callback on side A stopped the message.
        if (send(true))
            send(false);
    }
    m_Messages.clear();
    m_Messages.shrink_to_fit();
}

// ---- manager ----

Physics2DManager::Physics2DManager() = default;
Physics2DManager::~Physics2DManager() = default;

void Physics2DManager::AddRigidbody(Rigidbody2D& rigidbody)
{
    // Removing first makes a repeated add harmless and moves a body whose depth changed to its new
    // bucket.
    RemoveRigidbody(rigidbody);
    // Depths past the end share the last bucket, so no order is promised among the deepest bodies.
    m_Buckets[std::min(rigidbody.GetDepth(), kDepthBuckets - 1)].push_back(&rigidbody);
    m_BodiesDirty = true;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& rigidbody)
{
    // Every bucket is searched because the depth may have changed since the body was added.
    for (std::vector<Rigidbody2D*>& bucket : m_Buckets)
        bucket.erase(std::remove(bucket.begin(), bucket.end(), &rigidbody), bucket.end());
    // The interpolation list is rebuilt only inside Simulate, so the pointer is taken out now;
    // Interpolate may run before that.
    m_Interpolated.erase(std::remove(m_Interpolated.begin(), m_Interpolated.end(), &rigidbody), m_Interpolated.end());
    m_BodiesDirty = true;
}

bool Physics2DManager::IsCollisionIgnored(const Collider2D* a, const Collider2D* b) const
{
    // A collider is never ignored against itself, and null never forms a key.
    if (a == b || a == nullptr || b == nullptr)
        return false;
    return ignoredPairs.count(MakeContactKey2D(a, b)) != 0;
}

void Physics2DManager::RemoveColliderIgnoredPairs(const Collider2D& collider)
{
    for (auto it = ignoredPairs.begin(); it != ignoredPairs.end();)
        it = it->a == &collider || it->b == &collider ? ignoredPairs.erase(it) : ++it;
}

void Physics2DManager::Simulate()
{
    if (s_WorldState == nullptr || s_WorldState->world == nullptr)
        return;
    // The pose before the step has to be stored now, because the step overwrites it and
    // Interpolate blends from it. A body whose interpolation was switched off drops its old pose
    // instead.
    for (Rigidbody2D* rigidbody : m_Interpolated)
    {
        b2Body* body = rigidbody->GetBody();
        if (body == nullptr || !body->IsEnabled())
            continue;
        if (rigidbody->m_Interpolate != 0)
            rigidbody->StorePreviousPose();
        else
            rigidbody->ResetPreviousPose(false);
    }
    const Physics2DSettings& settings = GetPhysics2DSettings();
    s_WorldState->world->Step(fixedDeltaTime, settings.m_VelocityIterations, settings.m_PositionIterations);

    // Notifications stay off while poses are written and must be turned on again below, before
    // scripts are called.
    SetTransformMessagesEnabled(false);
    // The list is refilled in the same walk over the buckets, and only when bodies were added or
    // removed.
    if (m_BodiesDirty)
        m_Interpolated.clear();
    // Buckets run from the shallowest depth to the deepest, so a body's pose is written before
    // those of bodies in deeper buckets.
    for (std::vector<Rigidbody2D*>& bucket : m_Buckets)
    {
        for (Rigidbody2D* rigidbody : bucket)
        {
            b2Body* body = rigidbody->GetBody();
            if (body == nullptr || !body->IsEnabled())
                continue;
            // Velocities replaced for a pending move are put back once the step has used them.
            // This comes before the sleep test so that a body that fell asleep gets its velocity
            // back too.
            if (rigidbody->interpolation.positionMovePending)
                rigidbody->RestoreLinearVelocity();
            if (rigidbody->interpolation.rotationMovePending)
                rigidbody->RestoreAngularVelocity();
            // Also ahead of the sleep test: a sleeping body keeps its place in the list and is
            // interpolated again when it wakes, without a rebuild.
            if (m_BodiesDirty && rigidbody->m_Interpolate != 0)
                m_Interpolated.push_back(rigidbody);
            if (!body->IsAwake())
                continue;
            WriteBackPose(*rigidbody);
        }
    }
    m_BodiesDirty = false;
    SetTransformMessagesEnabled(true);
    // Scripts answering the messages may only destroy objects deferred.
    const bool disallowed = IsDestroyImmediateDisallowed();
    // The earlier value is saved and put back rather than forced to false, so a caller that had
    // already forbidden it is respected. Contacts are reported last, when the transforms already
    // show the new poses.
    SetDestroyImmediateDisallowed(true);
    s_WorldState->listener.ReportContacts();
    SetDestroyImmediateDisallowed(disallowed);
}

void Physics2DManager::WriteBackPose(Rigidbody2D& rigidbody)
{
    b2Body* body = rigidbody.GetBody();
    b2Vec2 position = body->GetPosition();
    float angle = body->GetAngle();
    // A NaN or infinite pose must not reach the transform. The body is reset and its pose read
    // again, since the values in hand are the bad ones.
    if (!IsFinite(position.x) || !IsFinite(position.y) || !IsFinite(angle))
    {
        rigidbody.ResetBodyPose();
        position = body->GetPosition();
        angle = body->GetAngle();
    }
    Rigidbody2DInterpolation& record = rigidbody.interpolation;
    Transform* transform = rigidbody.GetTransformPtr();
    if (transform == nullptr)
        return;
    Vector3f oldPosition;
    Quaternionf oldRotation;
    transform->GetPositionAndRotation(oldPosition, oldRotation);
    // The simulation knows only x, y and the angle about z, so depth and tilt are carried over
    // from the transform.
    const Vector3f newPosition{position.x, position.y, oldPosition.z};
    const Quaternionf newRotation = ReplaceTwistAboutZ(oldRotation, angle);
    // The flag brackets the write, marking it as one that comes from the physics; it has to be
    // cleared again on the way out.
    record.writingTransform = true;
    transform->SetPositionAndRotationWithoutNotification(newPosition, newRotation);
    // current is the simulated pose Interpolate starts from, written is what the transform was
    // last given. They agree here and part once Interpolate writes its own pose.
    record.currentPosition = record.writtenPosition = newPosition;
    record.currentRotation = record.writtenRotation = newRotation;
    record.writingTransform = false;
}

void Physics2DManager::Interpolate()
{
    if (m_Interpolated.empty())
        return;
    SetTransformMessagesEnabled(false);
    const float elapsed = frameTime - lastFixedStepTime;
    // How far the frame lies into the current step: with the last step at 1.00, the frame at 1.01
    // and steps of 0.02, t is 0.5.
    const float t = elapsed / fixedDeltaTime;
    for (Rigidbody2D* rigidbody : m_Interpolated)
    {
        b2Body* body = rigidbody->GetBody();
        Rigidbody2DInterpolation& record = rigidbody->interpolation;
        // Bodies without a stored previous pose have nothing to blend from, and a sleeping body
        // already rests at its last pose.
        if (body == nullptr || !body->IsEnabled() || rigidbody->m_Interpolate == 0 || !record.previousValid ||
            !body->IsAwake())
            continue;
        Vector3f position;
        Quaternionf rotation;
        if (rigidbody->m_Interpolate == 1)
        {
            // Clamped, so the blend never leaves the stretch between the two stored poses. The
            // shown pose trails the simulated one by up to a step: at 0.5 it is halfway.
            const float s = t < 0.0f ? 0.0f : std::min(t, 1.0f);
            position = record.currentPosition * s + record.previousPosition * (1.0f - s);
            rotation = Slerp(record.previousRotation, record.currentRotation, s);
        }
        else
        {
            // Any other mode runs ahead of the last step by velocity. At 2 units per second and
            // 0.01 seconds elapsed, the body is shown 0.02 further on; elapsed is not clamped
            // here.
            const Vector2f v = rigidbody->GetVelocity();
            position = Vector3f{record.currentPosition.x + v.x * elapsed, record.currentPosition.y + v.y * elapsed,
                                record.currentPosition.z};
            const float w = body->GetAngularVelocity();
            rotation = record.currentRotation;
            // Below this spin the turn is too small to matter and the rotation is kept as it is.
            if (std::fabs(w) > 1e-5f)
            {
                const float half = 0.5f * w * elapsed;
                rotation = Quaternionf{0.0f, 0.0f, std::sin(half), std::cos(half)} * record.currentRotation;
            }
        }
        Transform* transform = rigidbody->GetTransformPtr();
        if (transform == nullptr)
            continue;
        record.writingTransform = true;
        // z is read from the transform as it is now, so a depth changed since the step survives.
        position.z = transform->GetPosition().z;
        transform->SetPositionAndRotationWithoutNotification(position, rotation);
        // Only the written pose changes. The current pose stays as the step left it, so the blend
        // never feeds on its own output.
        record.writtenPosition = position;
        record.writtenRotation = rotation;
        record.writingTransform = false;
    }
    SetTransformMessagesEnabled(true);
}

ScriptingObjectPtr Physics2DManager::CreateCollision2D(const void* contactRecord)
{
    // The untyped pointer must be the ContactRecord2D that ReportContacts sent as the collision
    // argument.
    return NewScriptingCollision2D(*static_cast<const ContactRecord2D*>(contactRecord));
}

bool Physics2DManager::GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D& hit, float distance)
{
    std::vector<RaycastHit2D> hits;
    // Collects all hits and returns the first in the list; on a miss hit is left as it was.
    if (GetRayIntersectionAll2D(ray.origin, ray.direction, layerMask, nullptr, hits, distance) == 0)
        return false;
    hit = hits.front();
    return true;
}

GameObject* Physics2DManager::GetRigidbodyOrColliderGameObject(const RaycastHit2D&)
{
    // The 2D components join the game objects with their class registration.
    return nullptr;
}

// ---- module and world state ----

void CreatePhysics2DModule()
{
    // A second call keeps the existing manager, so pointers already handed out stay good.
    if (s_Manager != nullptr)
        return;
    s_Manager = new Physics2DManager();
    SetIPhysics2D(s_Manager);
}

void DestroyPhysics2DModule()
{
    // The world state holds its own copy of the manager pointer, so CleanupPhysics2D belongs
    // before this call.
    delete s_Manager;
    s_Manager = nullptr;
    SetIPhysics2D(nullptr);
}

void InitializePhysics2D()
{
    if (s_WorldState != nullptr)
        return;
    s_WorldState = new ContactFilter2D();
    // The manager is taken once, at this moment; a module created later would not reach this
    // state.
    s_WorldState->manager = GetIPhysics2D();
    // Starts with the default gravity; RecreatePhysics2DWorldIfEmpty can apply the settings' value
    // later.
    CreateWorld(*s_WorldState, Vector2f{0.0f, -9.81f});
}

void CleanupPhysics2D()
{
    if (s_WorldState == nullptr)
        return;
    // The world goes first, while the filter and listener it points to still exist. Only then are
    // the records cleared and the state freed.
    DestroyWorld(*s_WorldState);
    s_WorldState->manager = nullptr;
    s_WorldState->listener.Clear();
    delete s_WorldState;
    s_WorldState = nullptr;
}

bool IsPhysics2DInitialized()
{
    return s_WorldState != nullptr && s_WorldState->world != nullptr;
}

b2World* GetPhysics2DWorld()
{
    // Needs InitializePhysics2D to have run: the state is dereferenced without a test, as in the
    // ground body and listener accessors below.
    return s_WorldState->world;
}

b2Body* GetPhysics2DGroundBody()
{
    return s_WorldState->groundBody;
}

IPhysics2D* GetPhysics2DManager()
{
    return s_WorldState != nullptr ? s_WorldState->manager : nullptr;
}

CollisionListener2D& GetCollisionListener2D()
{
    return s_WorldState->listener;
}

void RecreatePhysics2DWorldIfEmpty()
{
    if (s_WorldState == nullptr || s_WorldState->world == nullptr)
        return;
    b2World& world = *s_WorldState->world;
    const b2Body* ground = s_WorldState->groundBody;
    // Empty means nothing but the ground body, and that body bare: one body, no joints, no
    // fixtures. Otherwise the world is kept, as a rebuild would destroy what it holds.
    if (world.GetBodyCount() > 1 || world.GetJointCount() != 0 || ground->GetFixtureList() != nullptr ||
        ground->GetJointList() != nullptr)
        return;
    // Without settings in their slot (data that holds none) the world
    // keeps the default gravity.
    const auto* settings =
        static_cast<const Physics2DSettings*>(GetGlobalManager(ManagerContext::kPhysics2DSettings));
    // Gravity is given when a world is created, so the empty world is replaced to apply it. World
    // and ground body pointers fetched before this call are no longer valid.
    DestroyWorld(*s_WorldState);
    CreateWorld(*s_WorldState, settings != nullptr ? settings->m_Gravity : Vector2f{0.0f, -9.81f});
}

void Physics2DFixedUpdate()
{
    // Does nothing until both the world state and its manager exist, so the loop may call it at
    // any time.
    if (s_WorldState != nullptr && s_WorldState->manager != nullptr)
        s_WorldState->manager->Simulate();
}

void Physics2DInterpolate()
{
    if (s_WorldState != nullptr && s_WorldState->manager != nullptr)
        s_WorldState->manager->Interpolate();
}
