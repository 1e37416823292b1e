#pragma once
// The 2D world state (one per process) and the manager that steps it: the
// world with its ground body, the contact filter and listener, the rigid
// bodies in hierarchy-depth buckets, the fixed step with pose write-back and
// the per-frame interpolation. Main thread only.

#include "Runtime/Physics2D/Physics2DBodies.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include <box2d/b2_world_callbacks.h>

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class b2World;

// One collider pair's record: the pair's key is the two colliders ordered by
// address.
struct ContactKey2D
{
    const Collider2D* a;
    const Collider2D* b;
    bool operator==(const ContactKey2D& other) const { return a == other.a && b == other.b; }
};
struct ContactKey2DHash
{
    std::size_t operator()(const ContactKey2D& key) const;
};
ContactKey2D MakeContactKey2D(const Collider2D* a, const Collider2D* b);

struct ContactRecord2D
{
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    ContactState2D state = kContactNone;
    int touchCount = 0;
    bool isTrigger = false;
    bool enterReported = false;
    bool deliverToA = false;
    bool enabled = true;
    int pointCount = 0;
    Vector2f normal{0.0f, 0.0f};
    Vector2f points[2];
    Vector2f relativeVelocity{0.0f, 0.0f};
};

// One message of a step: to a rigid body or a collider (one is set), with
// the other collider (triggers) or the record (collisions).
struct Physics2DMessage
{
    const char* name;
    Rigidbody2D* rigidbodyReceiver;
    Collider2D* colliderReceiver;
    Collider2D* otherCollider;
    const ContactRecord2D* record;
};
// Replaces the delivery of the step's messages to the receivers' game
// objects (null: delivered to them).
using Physics2DMessageSink = std::function<void(const Physics2DMessage&)>;
void SetPhysics2DMessageSink(Physics2DMessageSink sink);

class CollisionListener2D : public b2ContactListener
{
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // Queues the step's messages from the table, then delivers them.
    void ReportContacts();
    void InvalidateColliderContacts(const Collider2D& collider, ContactState2D state);
    void RemoveColliderContacts(const Collider2D& collider);
    void RemoveRigidbodyContacts(const Rigidbody2D& rigidbody);
    // A contact kept disabled at every pre-solve until it ends.
    void SetDisabledUntilEnd(b2Contact* contact);
    bool IsDisabledUntilEnd(b2Contact* contact) const { return m_DisabledUntilEnd.count(contact) != 0; }
    const ContactRecord2D* FindRecord(const Collider2D* a, const Collider2D* b) const;
    std::size_t GetRecordCount() const { return m_Table.size(); }
    void Clear();

private:
    // Erases the table records the predicate names; their queued messages
    // are dropped.
    template <class Involves>
    void EraseContacts(Involves involves);

    std::unordered_map<ContactKey2D, ContactRecord2D, ContactKey2DHash> m_Table;
    std::vector<ContactRecord2D> m_Messages;
    std::unordered_set<b2Contact*> m_DisabledUntilEnd;
};

// The world state: answers the library's filter question and owns the
// world, its ground body and the listener.
class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;

    IPhysics2D* manager = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    CollisionListener2D listener;
};

// The manager behind IPhysics2D.
class Physics2DManager : public IPhysics2D
{
public:
    static constexpr int kDepthBuckets = 64;

    Physics2DManager();
    ~Physics2DManager() override;

    void Simulate() override;
    void Interpolate() override;
    ScriptingObjectPtr CreateCollision2D(const void* contactRecord) override;
    bool GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D& hit, float distance) override;
    GameObject* GetRigidbodyOrColliderGameObject(const RaycastHit2D& hit) override;
    int CircleCastAll(const CircleCastSegment2D* segments, int segmentCount, CircleCastContact2D* out, int layerMask,
                      int limit) override;
    int GetCollidersOfObjects(const int* instanceIDs, Collider2D** out, int count) override;
    void TestSegmentsAgainstColliders(ColliderSegmentTest2D* segments, int segmentCount,
                                      Collider2D* const* colliders, int colliderCount) override;

    void AddRigidbody(Rigidbody2D& rigidbody);
    void RemoveRigidbody(Rigidbody2D& rigidbody);
    bool IsCollisionIgnored(const Collider2D* a, const Collider2D* b) const;
    // Off while the step and the interpolation write poses back, so the
    // components do not take those writes for moves.
    void SetTransformMessagesEnabled(bool enabled) { m_TransformMessagesEnabled = enabled; }
    bool AreTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }
    void RemoveColliderIgnoredPairs(const Collider2D& collider);

    // The fixed step and the frame time the step and interpolation use;
    // the player loop's time manager sets them.
    float fixedDeltaTime = 0.02f;
    float frameTime = 0.0f;
    float lastFixedStepTime = 0.0f;

    std::unordered_set<ContactKey2D, ContactKey2DHash> ignoredPairs;

private:
    void WriteBackPose(Rigidbody2D& rigidbody);

    std::vector<Rigidbody2D*> m_Buckets[kDepthBuckets];
    std::vector<Rigidbody2D*> m_Interpolated;
    bool m_BodiesDirty = true;
    bool m_TransformMessagesEnabled = true;
};

// Module start-up and clean-up: the manager as the current IPhysics2D.
void CreatePhysics2DModule();
void DestroyPhysics2DModule();

// The world state: world with gravity (0, -9.81), filter, listener, ground.
void InitializePhysics2D();
void CleanupPhysics2D();
bool IsPhysics2DInitialized();
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();
IPhysics2D* GetPhysics2DManager();
CollisionListener2D& GetCollisionListener2D();
// After a scene unload: a world with nothing but an empty ground body is
// made anew with the settings' gravity.
void RecreatePhysics2DWorldIfEmpty();

// The frame-loop entry points: one fixed step, one interpolation.
void Physics2DFixedUpdate();
void Physics2DInterpolate();
