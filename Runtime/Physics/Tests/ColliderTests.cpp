/*
 * Drives box and sphere colliders and rigidbodies through their public setters, then reads the
 * outcome from the PhysicsKit shape, actor or scene, so a value that is stored but never reaches
 * the live shape fails. A collider without a body gets a static actor, while one under a Rigidbody
 * hangs its shape on that body's actor. Filter data ties the cases together: word0 holds the layer
 * bits, word2 the actor kind and flags, and the owning collider can be found from it. Size
 * warnings collect in the fixture's manager and reach the log only when it reports them.
 */
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
using ColliderTest = PhysicsTest;

// Reads the live shape, not the collider's stored size, so callers see scale and clamping applied.
// The collider must hold a shape at that moment, which means it is enabled and its game object
// active.
PhysicsKit::Vec3 HalfExtents(const BoxCollider& box)
{
    return box.GetShape()->getGeometry().halfExtents;
}
} // namespace

TEST_F(ColliderTest, BoxSizesBecomeHalfExtentsWithTheNegativeSizeWarning)
{
    BoxCollider& box = MakeBox(Vector3f(0, 0, 0));
    ASSERT_NE(box.GetShape(), nullptr);

    // The sign is dropped for the geometry: |-2| / 2 = 1 and 1 / 2 = 0.5. The negative size still
    // queues one message.
    box.SetSize(Vector3f(-2, 1, 1));
    EXPECT_EQ(HalfExtents(box).x, 1.0f);
    EXPECT_EQ(HalfExtents(box).y, 0.5f);
    EXPECT_EQ(m_Manager->GetDeferredMessageCount(), 1u);
    box.SetSize(Vector3f(2, 1, 1));
    EXPECT_EQ(m_Manager->GetDeferredMessageCount(), 0u) << "a positive size withdraws the warning";

    // Queues the warning again so the report has something to flush. The capture starts only
    // afterwards, so its single entry must come from ReportDeferredMessages.
    box.SetSize(Vector3f(-2, 1, 1));
    ScopedLogCapture log;
    m_Manager->ReportDeferredMessages();
    EXPECT_EQ(m_Manager->GetDeferredMessageCount(), 0u);
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].mode, 512u);
    // With a start position of 0, rfind can match only at the front, which makes this a
    // starts-with test that lets more text follow the constant.
    EXPECT_EQ(log.GetEntries()[0].message.rfind(BoxCollider::kNegativeSizeWarning, 0), 0u);

    // A zero size never reaches the geometry as zero; each half extent stops at a tiny positive
    // floor.
    box.SetSize(Vector3f(0, 0, 0));
    EXPECT_EQ(HalfExtents(box).x, 1.1920929e-7f);
    EXPECT_EQ(HalfExtents(box).z, 1.1920929e-7f);
}

TEST_F(ColliderTest, ScaleIsBakedIntoGeometryNeverIntoPoses)
{
    GameObject& ball = MakeObject(Vector3f(1, 2, 3), {"SphereCollider"});
    ball.QueryTransform()->SetLocalScaleAndNotify(Vector3f(2, 3, 4));
    SphereCollider& sphere = SphereOf(ball);
    ASSERT_NE(sphere.GetShape(), nullptr);
    // A sphere takes the largest scale axis: the default radius 0.5 times 4 gives 2. The bounds
    // agree on x, although the x scale alone would give 1.
    EXPECT_EQ(sphere.GetShape()->getGeometry().radius, 2.0f);
    EXPECT_EQ(sphere.GetBounds().extents.x, 2.0f);
    sphere.SetRadius(-1.0f);
    EXPECT_EQ(sphere.GetShape()->getGeometry().radius, 4.0f) << "a negative radius gives a positive sphere";

    BoxCollider& box = MakeBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Boxes scale per axis instead: z is 1 * 6 / 2 = 3.
    box.GetGameObject().QueryTransform()->SetLocalScaleAndNotify(Vector3f(2, 4, 6));
    EXPECT_EQ(HalfExtents(box).z, 3.0f);
    box.SetCenter(Vector3f(0, 0, 1));
    // The centre is scaled as well, 1 * 6 = 6. With no body to be relative to, the offset goes
    // into the actor's global pose.
    EXPECT_EQ(box.GetShape()->getActor()->getGlobalPose().p.z, 6.0f) << "the centre moves the static actor";
}

TEST_F(ColliderTest, TriggersNeverSimulateAndLayersRewriteOnlyTheirBits)
{
    BoxCollider& box = MakeBox(Vector3f(0, 0, 0));
    const std::uint8_t solid = box.GetShape()->getFlags();
    // Masking to these three flags keeps the check independent of other bits the shape may carry.
    EXPECT_EQ(solid & (PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeTrigger),
              PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery);
    box.SetIsTrigger(true);
    EXPECT_EQ(box.GetShape()->getFlags() & (PhysicsKit::kShapeSimulation | PhysicsKit::kShapeTrigger),
              PhysicsKit::kShapeTrigger);

    // This is a copy, so edits to it mean nothing until setSimulationFilterData writes them back.
    PhysicsKit::FilterData data = box.GetShape()->getSimulationFilterData();
    EXPECT_EQ(data.word2, 1u) << "a static actor";
    EXPECT_EQ(Collider::FromFilterData(data), &box);
    // Sets bits 10, 12 and 17, all above the value 9 used as the layer below. A layer change that
    // rewrote the whole word would lose them; the right result is 0x21409.
    data.word0 |= 0x21400u;
    box.GetShape()->setSimulationFilterData(data);
    box.GetGameObject().SetLayer(9);
    const PhysicsKit::FilterData after = box.GetShape()->getSimulationFilterData();
    EXPECT_EQ(after.word0, 0x21400u | 9u);
    EXPECT_EQ(box.GetShape()->getQueryFilterData().word0, after.word0);
    // Only word0 is mirrored into the query data. The actor kind in word2 stays with the
    // simulation data.
    EXPECT_EQ(box.GetShape()->getQueryFilterData().word2, 0u);
}

TEST_F(ColliderTest, EnablingBuildsAndReleasesTheShape)
{
    BoxCollider& box = MakeBox(Vector3f(0, 0, 0));
    PhysicsKit::Scene* scene = GetPhysicsScene();
    EXPECT_EQ(scene->getNbActors(PhysicsKit::kActorRigidStatic), 1u);
    box.SetEnabled(false);
    EXPECT_EQ(box.GetShape(), nullptr);
    // The static actor goes together with its shape, so code must not keep either pointer across
    // SetEnabled(false).
    EXPECT_EQ(scene->getNbActors(PhysicsKit::kActorRigidStatic), 0u);
    box.SetEnabled(true);
    EXPECT_NE(box.GetShape(), nullptr);
    // The collider itself is still enabled here, so the game object's state alone is enough to
    // release the shape.
    box.GetGameObject().SetActive(false);
    EXPECT_EQ(box.GetShape(), nullptr) << "inactive game objects hold no shapes";
}

TEST_F(ColliderTest, IgnoreSetsAreClearedOnBothSides)
{
    BoxCollider& a = MakeBox(Vector3f(0, 0, 0));
    BoxCollider& b = MakeBox(Vector3f(5, 0, 0));
    BoxCollider& c = MakeBox(Vector3f(10, 0, 0));
    EXPECT_FALSE(Collider::AnyIgnoring());
    a.AddIgnored(b);
    b.AddIgnored(a);
    b.AddIgnored(c);
    EXPECT_TRUE(FilterDataPairIgnored(a.GetShape()->getSimulationFilterData(), b.GetShape()->getSimulationFilterData()));
    // Ignoring is not transitive: a and c are each linked with b but not with each other.
    EXPECT_FALSE(FilterDataPairIgnored(a.GetShape()->getSimulationFilterData(), c.GetShape()->getSimulationFilterData()));
    a.Deactivate(DeactivateMode::GameObjectDeactivated);
    EXPECT_EQ(a.GetIgnoredCount(), 0u);
    // Deactivating a removes its own set and also its entry in b's set. Of b's two entries only c
    // is left, so no set keeps a reference to a collider that has gone.
    EXPECT_EQ(b.GetIgnoredCount(), 1u);
    // The filter asks pairs again once a collider ignores anything.
    EXPECT_TRUE(Collider::AnyIgnoring());
    EXPECT_TRUE(FilterDataPairIgnored(b.GetShape()->getSimulationFilterData(), c.GetShape()->getSimulationFilterData()));
    b.Deactivate(DeactivateMode::GameObjectDeactivated);
    EXPECT_FALSE(Collider::AnyIgnoring());
}

TEST_F(ColliderTest, CollidersJoinTheNearestActiveBody)
{
    GameObject& parent = MakeObject(Vector3f(0, 0, 0), {"Rigidbody"});
    GameObject& child = MakeObject(Vector3f(0, 3, 0), {"BoxCollider"});
    // The child was static until now. Keeping its world position while joining a body at the
    // origin makes the shape's local y equal to 3.
    child.QueryTransform()->SetParent(parent.QueryTransform(), TransformParentMode::WorldPositionStays);
    BoxCollider& box = BoxOf(child);
    Rigidbody& body = BodyOf(parent);
    ASSERT_EQ(box.GetRigidbody(), &body);
    EXPECT_EQ(box.GetShape()->getActor(), body.GetActor());
    EXPECT_EQ(box.GetShape()->getLocalPose().p.y, 3.0f);
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word2, 2u) << "a dynamic actor";

    // Re-parenting under another body rebuilds on its actor.
    GameObject& other = MakeObject(Vector3f(10, 0, 0), {"Rigidbody"});
    child.QueryTransform()->SetParent(other.QueryTransform(), TransformParentMode::WorldPositionStays);
    EXPECT_EQ(box.GetRigidbody(), &BodyOf(other));

    // A body going inactive hands its child colliders up or to statics.
    other.SetActive(false);
    EXPECT_EQ(box.GetRigidbody(), nullptr);
}

TEST_F(ColliderTest, MovingAChildOnlyMovesItsShape)
{
    GameObject& parent = MakeObject(Vector3f(0, 0, 0), {"Rigidbody"});
    GameObject& child = MakeObject(Vector3f(0, 1, 0), {"BoxCollider"});
    child.QueryTransform()->SetParent(parent.QueryTransform(), TransformParentMode::WorldPositionStays);
    BoxCollider& box = BoxOf(child);
    // Kept for an identity check: a rebuild would normally show up as another pointer, while a
    // plain move must reuse this shape.
    PhysicsKit::Shape* shape = box.GetShape();
    child.QueryTransform()->SetLocalPositionAndNotify(Vector3f(0, 2, 0));
    EXPECT_EQ(box.GetShape(), shape) << "no rebuild for a move";
    EXPECT_EQ(shape->getLocalPose().p.y, 2.0f);
}

TEST_F(ColliderTest, RigidbodyRules)
{
    GameObject& object = MakeObject(Vector3f(0, 0, 0), {"BoxCollider", "Rigidbody"});
    Rigidbody& body = BodyOf(object);
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_EQ(BoxOf(object).GetRigidbody(), &body);

    // Constraints come first, so the y velocity of 2 is dropped as it is set.
    body.SetConstraints(Rigidbody::kFreezePositionY);
    body.SetVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(body.GetVelocity(), Vector3f(1, 0, 3));

    // Mass is clamped to the range 1e-7 to 1e9, so zero and 1e12 land on the two ends.
    body.SetMass(0.0f);
    EXPECT_EQ(body.GetMass(), 1e-7f);
    body.SetMass(1e12f);
    EXPECT_EQ(body.GetMass(), 1e9f);

    // The body's only collider becomes a trigger. Mass still reaches the actor, but the inertia
    // tensor stays at one on each axis instead of following the shape.
    BoxOf(object).SetIsTrigger(true);
    body.SetMass(3.0f);
    EXPECT_EQ(body.GetActor()->getMass(), 3.0f);
    EXPECT_EQ(body.GetInertiaTensor(), Vector3f(1, 1, 1)) << "trigger-only bodies";

    {
        ScopedLogCapture log;
        body.SetRotation(Quaternionf(0, 0, 0, 2));
        EXPECT_TRUE(log.Contains("Rotation quaternions must be unit length."));
        // A single zero component is enough to raise the error.
        body.SetInertiaTensor(Vector3f(1, 0, 1));
        EXPECT_TRUE(log.Contains("Inertia tensor must be larger then zero in all coordinates."));
    }

    // A set inertia rotation outlives the mass distribution's recomputation.
    GameObject& tilted = MakeObject(Vector3f(5, 0, 0), {"BoxCollider", "Rigidbody"});
    // A quarter turn about y, in x, y, z, w order. It is set before the centre of mass because the
    // later call is what recomputes the distribution and could overwrite it.
    const Quaternionf rotation(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    BodyOf(tilted).SetInertiaTensorRotation(rotation);
    BodyOf(tilted).SetCenterOfMass(Vector3f(0.0f, 0.25f, 0.0f));
    EXPECT_NEAR(BodyOf(tilted).GetInertiaTensorRotation().y, rotation.y, 1e-6f);
    EXPECT_EQ(BodyOf(tilted).GetCenterOfMass().y, 0.25f);

    body.SetIsKinematic(true);
    body.SetDetectCollisions(false);
    // Switching collision detection off shows as bit 0x10 of word2; the mask ignores the actor
    // kind stored beside it.
    EXPECT_EQ(BoxOf(object).GetShape()->getSimulationFilterData().word2 & 0x10u, 0x10u);
    object.QueryTransform()->SetLocalPositionAndNotify(Vector3f(0, 5, 0));
    PhysicsKit::Pose target;
    // On a kinematic body a transform move becomes a target for the actor. The assert guards the
    // read below, since target is meaningful only when one was set.
    ASSERT_TRUE(body.GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p.y, 5.0f);
    EXPECT_TRUE(body.IsKinematicTargetPending());
}

// The accepted numbers are not contiguous: 5 is acceleration, and the unlisted 3 falls back to
// plain force.
TEST(ColliderForceModes, ConvertToTheKitsModes)
{
    EXPECT_EQ(ConvertForceMode(0), PhysicsKit::kForce);
    EXPECT_EQ(ConvertForceMode(1), PhysicsKit::kImpulse);
    EXPECT_EQ(ConvertForceMode(2), PhysicsKit::kVelocityChange);
    EXPECT_EQ(ConvertForceMode(5), PhysicsKit::kAcceleration);
    EXPECT_EQ(ConvertForceMode(3), PhysicsKit::kForce);
}
