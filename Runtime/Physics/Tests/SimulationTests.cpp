// The fixed step, pose write-back, interpolation and the contact and trigger
// messages, over the Bullet kit.

#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// One message as it arrived, copied out of the engine's argument during the callback so that tests
// can inspect it after the step has ended.
struct Received
{
    GameObject* receiver;
    int classID;
    std::string message;
    // The collider named by the argument: the other collider of a trigger
    // message, the other side's collider of a collision.
    Collider* other;
    Rigidbody* otherBody;
    // Stays 0 for trigger messages, whose argument is a bare collider without contact points.
    std::size_t contactCount;
    Vector3f relativeVelocity;
    Vector3f firstNormal;
};

std::vector<Received> s_Received;
std::function<void(const Received&)> s_OnReceive;

// Shared handler for all six contact and trigger messages. It flattens the argument into a
// Received, and data.kind decides how the untyped pointer is read.
void Record(Object* receiver, int messageIndex, MessageData& data)
{
    // The cast holds because RegisterRecorders installs this handler for the collider and
    // rigidbody classes, which are both components.
    auto& component = static_cast<Orvan::Component&>(*receiver);
    // Colliders of any kind count as the collider class.
    const int classID = component.GetClassID() == Rigidbody::kClassID ? Rigidbody::kClassID : Collider::kClassID;
    Received entry{component.GetGameObjectPtr(), classID,
                   GetMessageHandlerTable().GetMessageName(messageIndex), nullptr, nullptr, 0, {}, {}};
    if (data.kind == kMessageArgCollision)
    {
        const auto& record = *static_cast<const Collision*>(data.GetPointer());
        // One record serves both sides of a collision. Unflipped, the receiver is side A and the
        // other side is B; flipped, it is the reverse. Reading colliderB unconditionally would
        // name the receiver itself on one of the sides.
        entry.other = record.flipped == 0 ? record.colliderB : record.colliderA;
        entry.otherBody = record.flipped == 0 ? record.rigidbodyB : record.rigidbodyA;
        entry.contactCount = record.contacts.size();
        entry.relativeVelocity = record.relativeVelocity;
        // A collision record may carry no points, so the first normal is read behind this check
        // and otherwise stays as initialised.
        if (!record.contacts.empty())
            entry.firstNormal = record.contacts[0].normal;
    }
    else
        entry.other = static_cast<Collider*>(data.GetPointer());
    // The entry is stored before the hook runs, so a hook that acts on the scene still finds its
    // own message in the list. The hook gets the local copy, not a reference into the vector,
    // which may reallocate.
    s_Received.push_back(entry);
    if (s_OnReceive)
        s_OnReceive(entry);
}

// Installs Record for both receiving classes, so a collider that belongs to a body can yield two
// entries per contact: one for the Rigidbody and one for the Collider on the same object.
void RegisterRecorders()
{
    for (int classID : {Collider::kClassID, Rigidbody::kClassID})
    {
        // Trigger messages are registered with a collider as their argument and collision messages
        // with a collision record. Record's branch on data.kind relies on this split.
        for (const MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay})
            RegisterMessageHandler(classID, *message, &Record, Collider::kClassID);
        for (const MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay})
            RegisterMessageHandler(classID, *message, &Record, kMessageArgCollision);
    }
}

class SimulationTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // The list and the hook live at file scope and outlast each fixture, so both are reset
        // here; entries left by an earlier test would otherwise be counted in this one.
        s_Received.clear();
        s_OnReceive = nullptr;
        // Has to be set before the base SetUp runs, so that the recorders are known while the base
        // prepares the scene.
        m_RegisterHandlers = &RegisterRecorders;
        PhysicsTest::SetUp();
    }
    void TearDown() override
    {
        // The hook may capture locals of the test body by reference, and these are gone by now. It
        // is dropped before the base tears the scene down, so a late message cannot call it.
        s_OnReceive = nullptr;
        PhysicsTest::TearDown();
    }

    // Runs whole fixed steps in place. The expected values in these tests count each one as 0.02
    // s, so Steps(50) is one simulated second.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Manager->FixedUpdate();
    }

    // A dynamic ball of radius 0.5 whose shape asks for enter, exit and
    // stay reports, as a script listening for all three would.
    GameObject& MakeBall(const Vector3f& position)
    {
        GameObject& ball = MakeObject(position, {"Rigidbody", "SphereCollider"});
        BodyOf(ball).SupportedMessagesDidChange(3);
        return ball;
    }

    // Lists the message names in order of arrival for one object and one receiving class.
    // Filtering by class matters for a ball, whose body and collider each get their own copy of a
    // collision message.
    static std::vector<std::string> MessagesOf(GameObject& gameObject, int classID)
    {
        std::vector<std::string> out;
        for (const Received& entry : s_Received)
            if (entry.receiver == &gameObject && entry.classID == classID)
                out.push_back(entry.message);
        return out;
    }
};

// Reads the transform, not the physics actor, so it shows what the write-back or the interpolation
// delivered.
Vector3f PositionOf(GameObject& gameObject)
{
    return gameObject.QueryTransform()->GetPosition();
}
} // namespace

TEST_F(SimulationTest, BallFallsOntoABoxAndSleeps)
{
    MakeBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 1.0f, 4.0f));
    GameObject& ball = MakeBall(Vector3f(0.0f, 3.0f, 0.0f));
    Steps(10);
    // Velocity is updated before position, so step n falls n x g x dt². Ten steps give 1 + 2 + ...
    // + 10 = 55 such units, about 0.216 m. The exact parabola over 0.2 s would give 50 units and
    // miss the tolerance.
    EXPECT_NEAR(3.0f - PositionOf(ball).y, 9.81f * 0.02f * 0.02f * 55.0f, 1e-4f);

    Steps(140);
    // The box is 1 high and centred on the origin, so its top is at 0.5; the ball's radius adds
    // another 0.5.
    EXPECT_NEAR(PositionOf(ball).y, 0.5f + 0.5f, 0.02f);
    const Rigidbody& body = BodyOf(ball);
    // An ASSERT, since the rest of the test means nothing for a body that is still awake.
    ASSERT_TRUE(body.IsSleeping());

    // A sleeping body is not written back.
    PhysicsKit::Pose moved = body.GetActor()->getGlobalPose();
    moved.p.y = 5.0f;
    // Moves the actor behind the transform's back: the actor is now at 5 and the transform still
    // near 1. A write-back of this body would show up as 5.
    body.GetActor()->setGlobalPose(moved, false);
    Steps(1);
    EXPECT_NEAR(PositionOf(ball).y, 1.0f, 0.02f);
}

// The write-back of a crowd takes each awake body's pose to its transform,
// wherever the body stands in the list, and leaves the sleeping ones alone.
TEST_F(SimulationTest, ACrowdIsWrittenBackBodyByBodyAndSleepersAreLeftAlone)
{
    std::vector<GameObject*> balls;
    // The balls stand 2 apart with radius 0.5, so they never touch, and the heights cycle from 10
    // to 16. Each ball therefore falls freely and its pose depends on nothing but its own body.
    for (int i = 0; i < 30; ++i)
        balls.push_back(&MakeObject(Vector3f(static_cast<float>(i) * 2.0f, 10.0f + static_cast<float>(i % 7), 0.0f),
                                    {"Rigidbody", "SphereCollider"}));
    Steps(3);
    // An index inside the list rather than at an end, so awake bodies lie on both sides of the one
    // to be skipped.
    const std::size_t sleeper = 17;
    PhysicsKit::RigidDynamic& sleeping = *BodyOf(*balls[sleeper]).GetActor();
    sleeping.putToSleep();
    // Taken after the first three steps, so it is the last pose written back while the body was
    // awake.
    const Vector3f before = PositionOf(*balls[sleeper]);
    PhysicsKit::Pose moved = sleeping.getGlobalPose();
    moved.p.y = 50.0f;
    sleeping.setGlobalPose(moved, false);
    Steps(2);
    for (std::size_t i = 0; i < balls.size(); ++i)
    {
        // Read straight from the actor and compared with the transform; a pose written to the
        // wrong ball would differ by at least 2 in x.
        const PhysicsKit::Vec3 pose = BodyOf(*balls[i]).GetActor()->getGlobalPose().p;
        const Vector3f position = PositionOf(*balls[i]);
        if (i == sleeper)
        {
            EXPECT_NEAR(position.y, before.y, 1e-5f);
            continue;
        }
        EXPECT_NEAR(position.x, pose.x, 1e-5f) << i;
        EXPECT_NEAR(position.y, pose.y, 1e-5f) << i;
        // Comparing actor with transform would also pass if nothing had moved, so this checks that
        // the ball has dropped below its starting height.
        EXPECT_LT(position.y, 10.0f + static_cast<float>(i % 7)) << i;
    }
}

// With a job worker the step and its completion task run as jobs, and the
// main thread prepares the task again for each next step: it may do so only
// once the worker has let go of it (the race detector watches that hand-over
// across the steps). The fall is the one of steps run in place.
TEST_F(SimulationTest, StepsRunAsJobsOnAWorkerFallAsStepsRunInPlace)
{
    // Created before the first step so that every step of this test runs with the worker present.
    CreateJobQueue(1);
    MakeBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 1.0f, 4.0f));
    GameObject& ball = MakeBall(Vector3f(0.0f, 3.0f, 0.0f));
    Steps(10);
    EXPECT_NEAR(3.0f - PositionOf(ball).y, 9.81f * 0.02f * 0.02f * 55.0f, 1e-4f);
    Steps(90);
    EXPECT_NEAR(PositionOf(ball).y, 0.5f + 0.5f, 0.02f);
    // The checks above are EXPECTs, which do not leave the function, so the queue is also
    // destroyed when one of them fails.
    DestroyJobQueue();
}

TEST_F(SimulationTest, LayersThatIgnoreEachOtherDoNotCollide)
{
    BoxCollider& box = MakeBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(20.0f, 1.0f, 20.0f));
    box.GetGameObject().SetLayer(8);
    GameObject& passing = MakeBall(Vector3f(0.0f, 3.0f, 0.0f));
    passing.SetLayer(9);
    // The control: this ball keeps its default layer and stands 3 to the side over the same box.
    // If it lands, the other one fell through because of the layers and not because the box is
    // missing.
    GameObject& landing = MakeBall(Vector3f(3.0f, 3.0f, 0.0f));
    m_Manager->IgnoreLayerCollision(8, 9, true);
    Steps(100);
    // A free fall of 100 steps covers about 19.8 m, so the ball ends far below the box, whose
    // underside is at -0.5.
    EXPECT_LT(PositionOf(passing).y, -2.0f);
    EXPECT_TRUE(MessagesOf(passing, Rigidbody::kClassID).empty());
    EXPECT_NEAR(PositionOf(landing).y, 1.0f, 0.02f);
}

// With no dynamic body awake the step is expected to be skipped altogether. A pending kinematic
// target serves as the probe, because a simulated step would consume it and move the actor.
TEST_F(SimulationTest, StaticOnlySceneSimulatesNothing)
{
    MakeBox(Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& mover = MakeObject(Vector3f(0.0f, 0.0f, 0.0f), {"Rigidbody", "BoxCollider"});
    Rigidbody& body = BodyOf(mover);
    body.SetIsKinematic(true);
    // Set on the actor directly, so the target waits there for the next simulated step.
    body.GetActor()->setKinematicTarget(ToKitPose(Vector3f(0.0f, 2.0f, 0.0f), Quaternionf::identity));
    Steps(3);
    PhysicsKit::Pose target;
    EXPECT_TRUE(body.GetActor()->getKinematicTarget(target)) << "no step consumed the target";
    EXPECT_EQ(body.GetActor()->getGlobalPose().p.y, 0.0f);
    EXPECT_TRUE(s_Received.empty());
}

TEST_F(SimulationTest, CollisionEnterStayAndExit)
{
    BoxCollider& box = MakeBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 1.0f, 4.0f));
    // The ball's lowest point starts at 0.7, which is 0.2 above the box. It needs about 10 steps
    // to land, so 20 steps leave room for an enter followed by stays.
    GameObject& ball = MakeBall(Vector3f(0.0f, 1.2f, 0.0f));
    Steps(20);
    std::vector<std::string> got = MessagesOf(ball, Rigidbody::kClassID);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "OnCollisionEnter");
    EXPECT_EQ(got[1], "OnCollisionStay");
    EXPECT_EQ(std::count(got.begin(), got.end(), "OnCollisionEnter"), 1);
    const auto enter = std::find_if(s_Received.begin(), s_Received.end(), [&](const Received& r) {
        return r.receiver == &ball && r.message == "OnCollisionEnter";
    });
    EXPECT_EQ(enter->other, &box);
    // The box has no Rigidbody, so the other side names a collider but no body.
    EXPECT_EQ(enter->otherBody, nullptr);
    EXPECT_GT(enter->contactCount, 0u);
    EXPECT_EQ(MessagesOf(*box.GetGameObjectPtr(), Collider::kClassID).front(), "OnCollisionEnter");

    // The box's side gets the ball named and the normals reversed.
    const auto boxEnter = std::find_if(s_Received.begin(), s_Received.end(), [&](const Received& r) {
        return r.receiver == box.GetGameObjectPtr() && r.message == "OnCollisionEnter";
    });
    EXPECT_EQ(boxEnter->otherBody, &BodyOf(ball));

    // Starts a fresh record so that the counts below cover the exit alone. It also invalidates the
    // iterators found above, which must not be used from here on.
    s_Received.clear();
    // At 8 m/s upwards three steps lift the ball by about 0.46 m, clear of the box and still
    // rising, so no new enter can follow the exit.
    BodyOf(ball).SetVelocity(Vector3f(0.0f, 8.0f, 0.0f));
    Steps(3);
    got = MessagesOf(ball, Rigidbody::kClassID);
    EXPECT_EQ(std::count(got.begin(), got.end(), "OnCollisionExit"), 1);
    EXPECT_EQ(got.back(), "OnCollisionExit");
}

// Losing contact because a collider is switched off differs from moving apart: the pair vanishes
// without an exit message, unlike in the test above.
TEST_F(SimulationTest, DisablingTheBoxReportsNoExit)
{
    BoxCollider& box = MakeBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 1.0f, 4.0f));
    GameObject& ball = MakeBall(Vector3f(0.0f, 1.2f, 0.0f));
    Steps(15);
    // Makes sure the contact existed before the box is disabled; without it, finding no exit would
    // prove nothing.
    ASSERT_FALSE(MessagesOf(ball, Rigidbody::kClassID).empty());
    s_Received.clear();
    box.SetEnabled(false);
    Steps(3);
    const std::vector<std::string> got = MessagesOf(ball, Rigidbody::kClassID);
    EXPECT_EQ(std::count(got.begin(), got.end(), "OnCollisionExit"), 0);
}

TEST_F(SimulationTest, BodyWithTwoChildCollidersEntersATrigger)
{
    BoxCollider& trigger = MakeBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 1.0f, 4.0f));
    trigger.SetIsTrigger(true);
    // Made without MakeBall, so nobody asks for stay reports on this body. That is why the stay
    // entries are expected in the silent map further down.
    GameObject& parent = MakeObject(Vector3f(0.0f, 1.0f, 0.0f), {"Rigidbody"});
    GameObject* children[2];
    for (int i = 0; i < 2; ++i)
    {
        children[i] = &MakeObject(Vector3f(i == 0 ? -0.5f : 0.5f, 1.0f, 0.0f), {});
        // The child is parented before it gets its collider, so the collider is added under an
        // object that already has the Rigidbody above it. Keeping the world position leaves the
        // two children at x = -0.5 and 0.5.
        children[i]->QueryTransform()->SetParent(parent.QueryTransform(), TransformParentMode::WorldPositionStays);
        AddComponentByName(*children[i], "BoxCollider");
        BoxOf(*children[i]).SetSize(Vector3f(0.4f, 0.4f, 0.4f));
    }
    // The children's undersides start at 0.8 and reach the trigger's top at 0.5 after about 12
    // steps. After 15 they have sunk about 0.47 and still overlap it, so no exit has removed the
    // stay entries.
    Steps(15);
    const auto count = [&](GameObject& gameObject, int classID) {
        const std::vector<std::string> got = MessagesOf(gameObject, classID);
        return std::count(got.begin(), got.end(), "OnTriggerEnter");
    };
    // One enter per child collider on the trigger's side, and the same two on the parent's body.
    // The children's own objects get none, because the body receives on their behalf.
    EXPECT_EQ(count(*trigger.GetGameObjectPtr(), Collider::kClassID), 2);
    EXPECT_EQ(count(parent, Rigidbody::kClassID), 2);
    EXPECT_EQ(count(*children[0], Collider::kClassID), 0);
    EXPECT_EQ(count(*children[1], Collider::kClassID), 0);
    EXPECT_EQ(m_Manager->GetStayCount(false), 2u) << "no stay listener: the silent map keeps them";
    EXPECT_EQ(m_Manager->GetStayCount(true), 0u);

    // Disabling a child forgets its stay entry at once.
    BoxOf(*children[0]).SetEnabled(false);
    EXPECT_EQ(m_Manager->GetStayCount(false), 1u);
}

TEST_F(SimulationTest, DestroyImmediateInsideACallbackIsRefused)
{
    MakeBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 1.0f, 4.0f));
    GameObject& ball = MakeBall(Vector3f(0.0f, 1.2f, 0.0f));
    ScopedLogCapture log;
    // Runs from inside Record, that is, while the message is being delivered, which is the moment
    // when immediate destruction must be refused.
    s_OnReceive = [&](const Received& entry) {
        if (entry.receiver == &ball && entry.message == "OnCollisionEnter")
            DestroyObject(&SphereOf(ball));
    };
    Steps(15);
    EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted during physics trigger/contact, "
                             "animation event callbacks or OnValidate. You must use Destroy instead."));
    // The refusal has to leave the component in place, and the ban must be lifted again once the
    // callbacks are over.
    EXPECT_NE(ball.QueryComponentByExactClassID(SphereCollider::kClassID), nullptr);
    EXPECT_FALSE(IsDestroyImmediateDisallowed());
}

TEST_F(SimulationTest, ScriptedContactStreamKeepsSixteenPoints)
{
    BoxCollider& box = MakeBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 1.0f, 4.0f));
    // At height 5 the ball cannot reach the box within the single step taken, so the scripted
    // report is the sole source of contacts.
    GameObject& ball = MakeBall(Vector3f(0.0f, 5.0f, 0.0f));
    PhysicsKit::ContactPairHeader header;
    header.actors[0] = BodyOf(ball).GetActor();
    header.actors[1] = box.GetShape()->getActor();
    PhysicsKit::ContactPair pair;
    pair.shapes[0] = SphereOf(ball).GetShape();
    pair.shapes[1] = box.GetShape();
    pair.events = PhysicsKit::kPairNotifyTouchFound;
    pair.hasImpulses = true;
    // Forty points, well above the sixteen a record keeps, so the cut is certain to take effect.
    for (int i = 0; i < 40; ++i)
        pair.points.push_back({{0.0f, 0.5f, 0.0f}, -0.01f, {0.0f, 1.0f, 0.0f}, 1.0f});
    // An identical pair apart from the flag for a removed shape. Were it not dropped, the enter
    // count below would be higher than 3.
    PhysicsKit::ContactPair deleted = pair;
    deleted.flags = PhysicsKit::kRemovedShape1;
    GetPhysicsScene()->queueScriptedContactReport(header, {pair, deleted});
    Steps(1);
    const auto enter = std::find_if(s_Received.begin(), s_Received.end(), [&](const Received& r) {
        return r.receiver == &ball && r.message == "OnCollisionEnter";
    });
    ASSERT_NE(enter, s_Received.end());
    EXPECT_EQ(enter->contactCount, 16u);
    EXPECT_EQ(std::count_if(s_Received.begin(), s_Received.end(),
                            [&](const Received& r) { return r.message == "OnCollisionEnter"; }),
              3) << "one record, to the ball's body and collider and the box; the deleted pair dropped";
}

TEST_F(SimulationTest, DeepHierarchyLogsAndGoesLast)
{
    GameObject& shallow = MakeObject(Vector3f(0.0f, 0.0f, 0.0f), {"Rigidbody"});
    Transform* parent = nullptr;
    // Builds a chain of 71 objects, so the last link has 70 ancestors. Its Rigidbody is added
    // after the parenting, when the full depth is in place.
    for (int depth = 0; depth <= 70; ++depth)
    {
        GameObject& link = MakeObject(Vector3f(0.0f, 0.0f, 0.0f), {});
        if (parent != nullptr)
            link.QueryTransform()->SetParent(parent, TransformParentMode::WorldPositionStays);
        parent = link.QueryTransform();
    }
    ScopedLogCapture log;
    AddComponentByName(*parent->GetGameObjectPtr(), "Rigidbody");
    EXPECT_TRUE(log.Contains("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    // Bodies too deep for a list of their own share the last one. The list is circular, so the
    // head's prev is its tail, where the newly added body is expected; next is the first element.
    const ListElement<Rigidbody>& last = m_Manager->GetDepthList(PhysicsManager::kMaxDepth - 1);
    ASSERT_FALSE(last.IsEmptyHead());
    EXPECT_EQ(last.prev->owner, &BodyOf(*parent->GetGameObjectPtr()));
    EXPECT_EQ(m_Manager->GetDepthList(0).next->owner, &BodyOf(shallow));
}

namespace
{
// A body moving along x at 10 m/s, spinning about y, one step taken.
struct InterpolationCase
{
    const char* name;
    int mode;
    // Seconds since the last fixed step. Divided by the step of 0.02 it gives the blend factor:
    // 0.01 is half way, 0.05 gives 2.5 and clamps to 1, and -0.01 clamps to 0.
    float diff;
    bool teleport;
    bool sleep;
    Vector3f spin;
    float expectedX;
};
} // namespace

TEST_F(SimulationTest, InterpolationCases)
{
    // One step at 10 m/s takes the body from x = 0 to 0.2. Mode 1 blends between these two poses,
    // so half way is 0.1. Mode 2 goes on from the newer one: 0.2 + 10 x 0.01 = 0.3.
    const InterpolationCase cases[] = {
        {"alpha clamps to 1 (simulated pose)", 1, 0.05f, false, false, {}, 0.2f},
        {"negative diff gives the previous pose", 1, -0.01f, false, false, {}, 0.0f},
        {"half way", 1, 0.01f, false, false, {}, 0.1f},
        {"teleported bodies keep the written-back pose", 1, 0.01f, true, false, {}, 0.2f},
        {"sleeping bodies keep the written-back pose", 1, 0.01f, false, true, {}, 0.2f},
        {"extrapolation adds velocity x diff", 2, 0.01f, false, false, {}, 0.3f},
        {"extrapolation with spin", 2, 0.01f, false, false, {0.0f, 2.0f, 0.0f}, 0.3f},
    };
    for (const InterpolationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeObject(Vector3f(0.0f, 0.0f, 0.0f), {"Rigidbody", "SphereCollider"});
        Rigidbody& body = BodyOf(gameObject);
        // Without gravity the motion stays on the x axis and each expected value follows from the
        // velocity alone.
        body.SetUseGravity(false);
        body.SetInterpolation(c.mode);
        body.SetVelocity(Vector3f(10.0f, 0.0f, 0.0f));
        Steps(1);
        ASSERT_NEAR(body.GetPosition().x, 0.2f, 1e-4f);
        PhysicsKit::RigidDynamic& actor = *body.GetActor();
        // Set after the step, so the simulated rotation is still the initial one and any turn seen
        // later comes from the extrapolation.
        actor.setAngularVelocity({c.spin.x, c.spin.y, c.spin.z}, false);
        const Quaternionf before = gameObject.QueryTransform()->GetRotation();
        // The body jumps to x = 7 but the transform is expected to stay at 0.2: blending across a
        // teleport would smear the jump over the frame.
        if (c.teleport)
            body.SetPosition(Vector3f(7.0f, 0.0f, 0.0f));
        if (c.sleep)
            actor.putToSleep();
        m_Manager->InterpolateBodies(c.diff, 0.02f);
        EXPECT_NEAR(PositionOf(gameObject).x, c.expectedX, 1e-4f);
        const Quaternionf after = gameObject.QueryTransform()->GetRotation();
        if (c.mode == 2 && c.spin.y == 0.0f)
        {
            // A quaternion and its negation are the same rotation, so the absolute value of the
            // dot product is compared.
            EXPECT_NEAR(std::fabs(Dot(before, after)), 1.0f, 1e-6f) << "no spin keeps the rotation";
        }
        if (c.spin.y != 0.0f)
        {
            // Spinning at 2 rad/s for 0.01 s turns the body by 0.02 rad, and a quaternion holds
            // the sine of half that angle.
            EXPECT_NEAR(after.y, std::sin(0.01f), 1e-4f);
        }
        // The next case starts at the same place, so the ball must be gone or the two would
        // collide.
        DestroyGameObject(gameObject);
    }
}

TEST_F(SimulationTest, RootMotionMovesKinematicBodiesAndDrivesDynamicOnes)
{
    // The conversion from an animated delta to a velocity needs the frame time, so the test
    // installs a time manager of its own for its duration.
    auto* time = static_cast<TimeManager*>(ProduceObjectOfClass(TimeManager::kClassID, kMemManager));
    time->Reset();
    time->FinishLoad(AwakeFromLoadMode::Default);
    time->ResetTime(true); // 50 frames a second
    SetGlobalManager(ManagerContext::kTimeManager, time);
    const float half = std::sqrt(0.5f);

    // A kinematic body takes the new pose; a second receiver moves it no more.
    GameObject& carried = MakeObject(Vector3f(0.0f, 0.0f, 0.0f), {"Rigidbody", "SphereCollider"});
    Rigidbody& kinematic = BodyOf(carried);
    kinematic.SetIsKinematic(true);
    RootMotionData motion{Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, half, 0.0f, half), 0.0f, false};
    MessageData data = MessageData::FromPointer(kMessageArgRootMotion, &motion);
    carried.SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    EXPECT_EQ(kinematic.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(kinematic.GetRotation().y, half, 1e-6f);
    // The same motion is sent again with didApply already set, which marks it as used up.
    carried.SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_EQ(kinematic.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));

    // Dynamic bodies: the animated velocity is delta x 50; the gravity
    // weight keeps that share of the body's own vertical velocity, in the
    // body's frame.
    struct Case
    {
        const char* name;
        float spinZ; // degrees
        float gravityWeight;
        Vector3f expected;
    };
    // The delta (0.02, 0.04, 0) x 50 gives (1, 2, 0). In the turned case that is (2, -1) along the
    // body's own x and y, while the fall of -3 is (-3, 0). Full weight takes y from the fall,
    // giving (2, 0), which is (0, 2) in the world.
    const Case cases[] = {
        {"upright, animation alone", 0.0f, 0.0f, Vector3f(1.0f, 2.0f, 0.0f)},
        {"upright, gravity alone", 0.0f, 1.0f, Vector3f(1.0f, -3.0f, 0.0f)},
        // Turned a quarter about z, the body's own y is the world's -x.
        {"turned, gravity alone", 90.0f, 1.0f, Vector3f(0.0f, 2.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeObject(Vector3f(10.0f, 10.0f, 0.0f), {"Rigidbody", "SphereCollider"});
        // Degrees to radians and halved in one go, as a quaternion needs: 90 x pi / 360 is pi / 4.
        const float angle = c.spinZ * 3.14159265f / 360.0f;
        const Quaternionf turned(0.0f, 0.0f, std::sin(angle), std::cos(angle));
        Rigidbody& body = BodyOf(gameObject);
        body.SetRotation(turned);
        body.SetVelocity(Vector3f(0.0f, -3.0f, 0.0f));
        // The rotation passed equals the body's current one, so the motion asks for no turn and
        // the velocity can be checked by itself.
        RootMotionData move{Vector3f(0.02f, 0.04f, 0.0f), turned, c.gravityWeight, false};
        MessageData moveData = MessageData::FromPointer(kMessageArgRootMotion, &move);
        gameObject.SendMessageAny(kOnAnimatorMoveBuiltin, moveData);
        const Vector3f velocity = body.GetVelocity();
        EXPECT_NEAR(velocity.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(velocity.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(velocity.z, c.expected.z, 1e-4f);
        if (c.gravityWeight == 0.0f)
        {
            // The cancelled gravity leaves the animated fall rate after a step.
            Steps(1);
            // Plain gravity would take 9.81 x 0.02, about 0.196, off the velocity in this step and
            // leave 1.804, far outside the tolerance.
            EXPECT_NEAR(body.GetVelocity().y, 2.0f, 1e-3f);
        }
        DestroyGameObject(gameObject);
    }
    // The global slot is emptied before the manager is destroyed, so it never holds a dangling
    // pointer.
    SetGlobalManager(ManagerContext::kTimeManager, nullptr);
    DestroyObject(time);
}
