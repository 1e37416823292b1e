// Contact and trigger reports: the kit's events are recorded during the
// blocking fetch, then turned into script messages after the write-back.
// Trigger pairs that stay touching are kept in two maps keyed by their
// shapes: the listening one (some game object of the pair wants
// "OnTriggerStay") and the silent one.

#include "Runtime/Physics/PhysicsManager.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
constexpr std::uint32_t kTouchFound = PhysicsKit::kPairNotifyTouchFound;
constexpr std::uint32_t kTouchPersists = PhysicsKit::kPairNotifyTouchPersists;
constexpr std::uint32_t kTouchLost = PhysicsKit::kPairNotifyTouchLost;
constexpr std::uint32_t kTriggerStayMessage = 0x200;

Vector3f ToVector(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Collider* ColliderOf(const PhysicsKit::Shape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

Vector3f LinearVelocity(const PhysicsKit::RigidActor* actor)
{
    if (actor == nullptr || actor->getType() != PhysicsKit::kActorRigidDynamic)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return ToVector(static_cast<const PhysicsKit::RigidDynamic*>(actor)->getLinearVelocity());
}

// The game object of the collider's rigid body, or of the collider.
GameObject* BodyOrColliderGameObject(const Collider& collider)
{
    const Rigidbody* body = collider.GetRigidbody();
    return body != nullptr ? body->GetGameObjectPtr() : collider.GetGameObjectPtr();
}

void Send(GameObject* gameObject, const MessageIdentifier& message, Collider& argument)
{
    if (gameObject == nullptr)
        return;
    MessageData data = MessageData::FromPointer(Collider::kClassID, &argument);
    gameObject->SendMessageAny(message, data);
}

bool AttachedTo(const Collider* collider, const Rigidbody& rigidbody)
{
    return collider != nullptr && collider->GetRigidbody() == &rigidbody;
}
} // namespace

// The kit's event operations: they only record.
class PhysicsContactRecorder final : public PhysicsKit::SimulationEventCallback
{
public:
    explicit PhysicsContactRecorder(PhysicsManager& manager) : m_Manager(manager) {}

    void onConstraintBreak(void* const*, std::uint32_t) override
    {
        // No joint component exists, so no constraint can break.
    }
    void onWake(PhysicsKit::RigidActor* const*, std::uint32_t) override {}
    void onSleep(PhysicsKit::RigidActor* const*, std::uint32_t) override {}

    void onTrigger(const PhysicsKit::TriggerPair* pairs, std::uint32_t count) override
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const PhysicsKit::TriggerPair& pair = pairs[i];
            if ((pair.flags & (PhysicsKit::kRemovedShape0 | PhysicsKit::kRemovedShape1)) == 0)
            {
                m_Manager.m_TriggerEvents.push_back(
                    {pair.status, ColliderOf(pair.triggerShape), ColliderOf(pair.otherShape)});
                continue;
            }
            // A shape is gone: only the stay maps still know the colliders.
            const PhysicsManager::StayKey key{pair.triggerShape, pair.otherShape};
            PhysicsManager::StayEntry taken;
            // Both calls run before the test, since a pair can sit in both maps after
            // CopyColliderStaysToListening; joining them with || would skip the silent map after a
            // listening hit and leave its entry live. taken is filled by whichever call succeeds,
            // and a pair neither map knows is dropped.
            const bool listening = m_Manager.m_ListeningStays.MarkRemoved(key, &taken);
            const bool silent = m_Manager.m_SilentStays.MarkRemoved(key, &taken);
            if (listening || silent)
                m_Manager.m_TriggerEvents.push_back({pair.status, taken.trigger, taken.other});
        }
    }

    void onContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs,
                   std::uint32_t count) override
    {
        // The actors' user data and velocities are read below, so a header with a removed actor is
        // dropped whole.
        if ((header.flags & (PhysicsKit::kRemovedActor0 | PhysicsKit::kRemovedActor1)) != 0)
            return;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const PhysicsKit::ContactPair& pair = pairs[i];
            if ((pair.flags & (PhysicsKit::kRemovedShape0 | PhysicsKit::kRemovedShape1)) != 0)
                continue;
            Collision& record = m_Manager.m_Collisions.emplace_back();
            record.events = pair.events;
            record.rigidbodyA = header.actors[0] != nullptr ? static_cast<Rigidbody*>(header.actors[0]->userData)
                                                            : nullptr;
            record.rigidbodyB = header.actors[1] != nullptr ? static_cast<Rigidbody*>(header.actors[1]->userData)
                                                            : nullptr;
            record.colliderA = ColliderOf(pair.shapes[0]);
            record.colliderB = ColliderOf(pair.shapes[1]);
            for (const PhysicsKit::ContactPoint& point : pair.points)
            {
                // The cap ends the loop before the impulse line, so the summed impulse covers the
                // stored contacts and no more.
                if (record.contacts.size() == Collision::kMaxContacts)
                    break;
                CollisionContact& contact = record.contacts.emplace_back();
                contact.colliderA = record.colliderA;
                contact.colliderB = record.colliderB;
                contact.position = ToVector(point.position);
                contact.normal = ToVector(point.normal);
                contact.separation = point.separation;
                // Each point's scalar impulse acts along its normal: two points with normal (0, 1,
                // 0) and impulses 2 and 3 add (0, 5, 0) to the record.
                if (pair.hasImpulses)
                    record.impulse += contact.normal * point.impulse;
            }
            // Side A minus side B, so a body moving at (3, 0, 0) against a static one gives (3, 0,
            // 0) if it is A and (-3, 0, 0) if it is B.
            record.relativeVelocity = LinearVelocity(header.actors[0]) - LinearVelocity(header.actors[1]);
        }
    }

private:
    PhysicsManager& m_Manager;
};

// The recorder keeps a reference to the manager, so it must not outlive it; the manager holds it
// in its own m_Recorder.
std::unique_ptr<PhysicsKit::SimulationEventCallback> MakePhysicsContactRecorder(PhysicsManager& manager)
{
    return std::make_unique<PhysicsContactRecorder>(manager);
}

// Flags the entry and queues its key instead of erasing, so a loop over the entries stays valid;
// EraseRemovedStays does the erasing. A pair that is missing or already flagged returns false and
// is not queued again.
bool PhysicsManager::StayMap::MarkRemoved(const StayKey& key, StayEntry* taken)
{
    auto found = entries.find(key);
    if (found == entries.end() || found->second.removed)
        return false;
    if (taken != nullptr)
        *taken = found->second;
    found->second.removed = true;
    removals.push_back(key);
    return true;
}

bool TriggerPairListensForStay(const Collider& trigger, const Collider& other)
{
    for (const GameObject* gameObject : {trigger.GetGameObjectPtr(), other.GetGameObjectPtr(),
                                         BodyOrColliderGameObject(other), BodyOrColliderGameObject(trigger)})
        if (gameObject != nullptr && (gameObject->GetSupportedMessages() & kTriggerStayMessage) != 0)
            return true;
    return false;
}

// Tells both sides, each with the other's collider, and avoids a second message where a collider
// and its body share a game object. For a trigger on child T of body R and a plain collider on
// body B, T and B are told first, then R. The other collider's own object is told apart from its
// body just when that collider is itself a trigger.
void SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message)
{
    Send(trigger.GetGameObjectPtr(), message, other);
    GameObject* otherBody = BodyOrColliderGameObject(other);
    Send(otherBody, message, trigger);
    if (otherBody != other.GetGameObjectPtr() && other.GetIsTrigger())
        Send(other.GetGameObjectPtr(), message, trigger);
    const Rigidbody* triggerBody = trigger.GetRigidbody();
    if (triggerBody != nullptr && triggerBody->GetGameObjectPtr() != trigger.GetGameObjectPtr())
        Send(triggerBody->GetGameObjectPtr(), message, other);
}

// The order matters: enter and exit events update the stay maps first, so a pair found in this
// step gets its enter before its first stay, and a pair lost in this step gets no stay after its
// exit. Immediate destruction is off meanwhile because the passes hold raw collider and body
// pointers while handlers run.
void PhysicsManager::ProcessContacts()
{
    SetDestroyImmediateDisallowed(true);
    ProcessTriggerEnterExit();
    ProcessTriggerStays();
    ProcessCollisions();
    // Joints break only where joint components exist; none are registered.
    m_BrokenJoints.clear();
    SetDestroyImmediateDisallowed(false);
}

void PhysicsManager::ProcessTriggerEnterExit()
{
    for (std::size_t i = 0; i < m_TriggerEvents.size(); ++i)
    {
        const TriggerEvent event = m_TriggerEvents[i];
        // Without both current shapes there is no key to build, so the event is dropped and sends
        // nothing.
        if (event.trigger == nullptr || event.other == nullptr || event.trigger->GetShape() == nullptr ||
            event.other->GetShape() == nullptr)
            continue;
        const StayKey key{event.trigger->GetShape(), event.other->GetShape()};
        const MessageIdentifier* message = nullptr;
        if (event.status == kTouchLost)
        {
            message = &kOnTriggerExit;
            // The pair may be in either map or in both; marking one that is absent or already
            // marked does nothing.
            m_ListeningStays.MarkRemoved(key);
            m_SilentStays.MarkRemoved(key);
        }
        else if (event.status == kTouchFound)
        {
            message = &kOnTriggerEnter;
            StayMap& map = TriggerPairListensForStay(*event.trigger, *event.other) ? m_ListeningStays : m_SilentStays;
            // Writing the whole entry also clears an earlier removed flag: a pair lost and found
            // again in one step stays, though its key is still queued, because EraseRemovedStays
            // checks the flag.
            map.entries[key] = StayEntry{false, event.trigger, event.other};
        }
        else
            continue;
        SendTriggerMessage(*event.trigger, *event.other, *message);
    }
    m_TriggerEvents.clear();
}

void PhysicsManager::ProcessTriggerStays()
{
    for (auto& [key, entry] : m_ListeningStays.entries)
    {
        if (entry.removed)
            continue;
        // A collider whose shape was replaced no longer matches the key, so the entry is retired
        // rather than reported under a shape that is not its own.
        if (entry.trigger != nullptr && entry.other != nullptr && entry.trigger->GetShape() == key.first &&
            entry.other->GetShape() == key.second)
            SendTriggerMessage(*entry.trigger, *entry.other, kOnTriggerStay);
        else
        {
            entry.removed = true;
            m_ListeningStays.removals.push_back(key);
        }
    }
}

void PhysicsManager::ProcessCollisions()
{
    // One record can carry several bits: found and lost together send enter to both sides, then
    // exit to both sides.
    static constexpr std::pair<std::uint32_t, const MessageIdentifier*> kOrder[] = {
        {kTouchFound, &kOnCollisionEnter}, {kTouchLost, &kOnCollisionExit}, {kTouchPersists, &kOnCollisionStay}};
    for (std::size_t i = 0; i < m_Collisions.size(); ++i)
        for (const auto& [bit, message] : kOrder)
        {
            if ((m_Collisions[i].events & bit) == 0)
                continue;
            for (std::uint8_t side = 0; side < 2; ++side)
            {
                Collision& record = m_Collisions[i];
                // Must be set before the send: the one record serves both receivers, and this flag
                // tells the conversion whether the receiver is side A (0) or side B (1).
                record.flipped = side;
                Rigidbody* body = side == 0 ? record.rigidbodyA : record.rigidbodyB;
                Collider* collider = side == 0 ? record.colliderA : record.colliderB;
                GameObject* gameObject = body != nullptr ? body->GetGameObjectPtr()
                                         : collider != nullptr ? collider->GetGameObjectPtr()
                                                               : nullptr;
                if (gameObject == nullptr)
                    continue;
                MessageData data = MessageData::FromPointer(kMessageArgCollision, &record);
                gameObject->SendMessageAny(*message, data);
            }
        }
    m_Collisions.clear();
}

void PhysicsManager::EraseRemovedStays()
{
    for (StayMap* map : {&m_ListeningStays, &m_SilentStays})
    {
        for (const StayKey& key : map->removals)
        {
            auto found = map->entries.find(key);
            // A key can be queued twice, or its entry revived since; the lookup and the flag test
            // cover both cases.
            if (found != map->entries.end() && found->second.removed)
                map->entries.erase(found);
        }
        map->removals.clear();
    }
}

void PhysicsManager::RekeyRigidbodyStays(Rigidbody& rigidbody)
{
    // Collected first, since inserting while walking the map could disturb the walk. The new keys
    // come from the shapes the colliders hold now; the old entries are left, and
    // ProcessTriggerStays retires those whose shapes no longer match.
    std::vector<StayEntry> moved;
    for (const auto& [key, entry] : m_ListeningStays.entries)
        if (!entry.removed && entry.trigger != nullptr && entry.other != nullptr &&
            (AttachedTo(entry.trigger, rigidbody) || AttachedTo(entry.other, rigidbody)))
            moved.push_back(entry);
    for (const StayEntry& entry : moved)
        m_ListeningStays.entries[{entry.trigger->GetShape(), entry.other->GetShape()}] =
            StayEntry{false, entry.trigger, entry.other};
}

// Flags entries in both maps without sending an exit message; they stay in place until
// EraseRemovedStays, which keeps the walk over the map valid.
void PhysicsManager::ForgetRigidbodyStays(Rigidbody& rigidbody)
{
    for (StayMap* map : {&m_SilentStays, &m_ListeningStays})
        for (auto& [key, entry] : map->entries)
            if (!entry.removed && (AttachedTo(entry.trigger, rigidbody) || AttachedTo(entry.other, rigidbody)))
            {
                entry.removed = true;
                map->removals.push_back(key);
            }
}

// The silent entry is kept, so the pair is then in both maps; stays are still sent once, because
// ProcessTriggerStays walks the listening map alone.
void PhysicsManager::CopyColliderStaysToListening(Collider& collider)
{
    for (const auto& [key, entry] : m_SilentStays.entries)
        if (!entry.removed && entry.trigger != nullptr && entry.other != nullptr &&
            (entry.trigger == &collider || entry.other == &collider))
            m_ListeningStays.entries[{entry.trigger->GetShape(), entry.other->GetShape()}] =
                StayEntry{false, entry.trigger, entry.other};
}

void PhysicsManager::ForgetColliderStays(Collider& collider)
{
    for (StayMap* map : {&m_SilentStays, &m_ListeningStays})
        for (auto& [key, entry] : map->entries)
            if (!entry.removed && (entry.trigger == &collider || entry.other == &collider))
            {
                entry.removed = true;
                map->removals.push_back(key);
            }
}

// Leaves out entries waiting to be erased: five entries with two flagged count as three.
std::size_t PhysicsManager::GetStayCount(bool listening) const
{
    const StayMap& map = listening ? m_ListeningStays : m_SilentStays;
    std::size_t count = 0;
    for (const auto& [key, entry] : map.entries)
        count += entry.removed ? 0 : 1;
    return count;
}

// Drops the state without sending messages. Both maps are keyed by shape pointers, so
// RecreateSceneIfEmpty calls this before it releases the scene.
void PhysicsManager::ClearContactState()
{
    m_TriggerEvents.clear();
    m_Collisions.clear();
    m_BrokenJoints.clear();
    for (StayMap* map : {&m_ListeningStays, &m_SilentStays})
    {
        map->entries.clear();
        map->removals.clear();
    }
}
