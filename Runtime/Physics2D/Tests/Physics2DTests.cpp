/*
 * Runs the 2D physics against a live Box2D world: settings, contact messages, bodies, hierarchy,
 * queries, casts, managed values and script bindings. The main fixture starts the object model,
 * whose class hooks make the world, puts a settings object in its slot and collects messages and
 * log lines in vectors the tests read back. Tests place objects with Object, Box and Body, advance
 * with Step and compare what was collected. The scripting tests share one managed runtime, started
 * on first need and shut down after the last test.
 */
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Physics2D/Physics2DCasts.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DScripting.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The log hook is a plain function and cannot carry the fixture, so it finds the running test's
// vector here. Null outside SetUp and TearDown, when lines are dropped.
std::vector<std::string>* s_Console = nullptr;

bool CaptureConsole(int, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    if (s_Console != nullptr)
        s_Console->push_back(text);
    return false;
}

// What the 2D colliders' game objects heard when no sink is set: message,
// receiving object, then the other collider's object or the receiving side.
std::vector<std::string>* s_Delivered = nullptr;

// The pointer in the message is a ContactRecord2D for collisions and a Collider2D for triggers.
// Only data.kind tells them apart, so the kinds given in RegisterDeliveryRecorders must match the
// casts made here.
void RecordDelivery(Object* receiver, int messageIndex, MessageData& data)
{
    if (s_Delivered == nullptr)
        return;
    std::string line = GetMessageHandlerTable().GetMessageIdentifier(messageIndex).messageName;
    line += " ";
    line += static_cast<Orvan::Component*>(receiver)->GetGameObject().GetName();
    if (data.kind == kMessageArgCollision2D)
        line += static_cast<const ContactRecord2D*>(data.GetPointer())->deliverToA ? " side A" : " side B";
    else
        line += std::string(" other ") + static_cast<Collider2D*>(data.GetPointer())->GetGameObject().GetName();
    s_Delivered->push_back(line);
}

// Trigger messages are registered with the collider's class id as their argument kind, collision
// messages with the kind of the contact record; RecordDelivery branches on that difference.
void RegisterDeliveryRecorders()
{
    for (const MessageIdentifier* message : {&kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D})
        RegisterMessageHandler(Collider2D::kClassID, *message, &RecordDelivery, Collider2D::kClassID);
    for (const MessageIdentifier* message : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D})
        RegisterMessageHandler(Collider2D::kClassID, *message, &RecordDelivery, kMessageArgCollision2D);
}

class Physics2DTest : public testing::Test
{
protected:
    // The module's manager is made before the classes start, because their start-up hook creates
    // the world state. The settings come afterwards and must reach their slot before any test
    // steps or queries, as GetPhysics2DSettings dereferences that slot.
    void SetUp() override
    {
        CreateObjectRegistry();
        CreateEventManager();
        CreatePhysics2DModule();
        // The class's start-up makes the world state.
        StartObjectModelClasses();
        RegisterDeliveryRecorders();
        FinishObjectModelClasses();
        auto* settings = static_cast<Physics2DSettings*>(Produce(Physics2DSettings::kClassID, 0, kMemManager, ObjectCreationMode::Default));
        ASSERT_NE(settings, nullptr);
        settings->Reset();
        SetGlobalManager(ManagerContext::kPhysics2DSettings, settings);
        ASSERT_TRUE(IsPhysics2DInitialized());
        // Writes one line per message, such as "OnTriggerEnter2D body 1". Messages with a contact
        // record also add a normal, turned to face the receiver by the same sign rule as
        // NewScriptingCollision2D. The test's own callback runs last, so its line is already
        // recorded when it changes the scene.
        SetPhysics2DMessageSink([this](const Physics2DMessage& message) {
            std::string line = message.name;
            line += message.rigidbodyReceiver != nullptr ? " body " : " collider ";
            line += message.rigidbodyReceiver != nullptr ? message.rigidbodyReceiver->GetGameObject().GetName()
                                                         : message.colliderReceiver->GetGameObject().GetName();
            messages.push_back(line);
            if (message.record != nullptr)
            {
                const ContactRecord2D& r = *message.record;
                const float sign = r.deliverToA ? -1.0f : 1.0f;
                normals.push_back(Vector2f{sign * r.normal.x, sign * r.normal.y});
            }
            if (onMessage)
                onMessage(message);
        });
        s_Console = &console;
        SetConsoleHook(&CaptureConsole);
    }

    // The order matters: the scene goes while the world still exists, the sink goes because it
    // captures this fixture, and then the class clean-up takes the world. The module's manager,
    // made before the classes, is destroyed after them.
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        s_Console = nullptr;
        ClearScene();
        SetPhysics2DMessageSink(nullptr);
        // The class clean-up destroys the world state.
        StopObjectModel();
        EXPECT_FALSE(IsPhysics2DInitialized());
        DestroyPhysics2DModule();
    }

    Physics2DManager& Manager() { return *static_cast<Physics2DManager*>(GetPhysics2DManager()); }

    // A game object named name at (x, y, z), under parent when given.
    GameObject& Object(const char* name, float x, float y, float z = 0.0f, GameObject* parent = nullptr)
    {
        GameObject& gameObject = CreateGameObject(name, {"Transform"});
        Transform* transform = gameObject.QueryTransform();
        // The parent is set before the position, so x, y and z are world coordinates for children
        // too: a child asked for at (3, 1) under a holder at (1, 1) ends at world (3, 1).
        if (parent != nullptr)
            transform->SetParent(parent->QueryTransform(), TransformParentMode::WorldPositionStays);
        transform->SetPosition(Vector3f{x, y, z});
        objects.push_back(&gameObject);
        return gameObject;
    }

    static BoxCollider2D& BoxOn(GameObject& gameObject)
    {
        return *static_cast<BoxCollider2D*>(AddComponentByName(gameObject, "BoxCollider2D"));
    }

    // A box collider on the rigid body's own game object.
    static BoxCollider2D& BoxOn(Rigidbody2D& body) { return BoxOn(body.GetGameObject()); }

    BoxCollider2D& Box(const char* name, float x, float y, float z = 0.0f)
    {
        return BoxOn(Object(name, x, y, z));
    }

    // The gravity scale is 0 unless a test asks for more, so bodies stay where they are put while
    // the world steps.
    Rigidbody2D& Body(const char* name, float x, float y, float gravityScale = 0.0f)
    {
        auto& body = *static_cast<Rigidbody2D*>(AddComponentByName(Object(name, x, y), "Rigidbody2D"));
        body.SetGravityScale(gravityScale);
        return body;
    }

    static Transform& TransformOf(const Orvan::Component& component)
    {
        return *component.GetGameObject().QueryTransform();
    }

    static Vector3f PositionOf(const Orvan::Component& component) { return TransformOf(component).GetPosition(); }

    // Destroys the test's game objects, children before their parents.
    void ClearScene()
    {
        // Walking backwards is enough to meet children first, since Object needs the parent to
        // exist before the child is made.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObject(*it);
        objects.clear();
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Physics2DFixedUpdate();
    }

    // Swapping empties the fixture's list, so each call returns only what arrived since the last
    // one. The normals are not cleared with it.
    std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> taken;
        taken.swap(messages);
        return taken;
    }

    std::vector<GameObject*> objects;
    std::vector<std::string> messages;
    std::vector<Vector2f> normals;
    std::vector<std::string> console;
    // An extra action for each message. Lambdas that capture a test's locals by reference have to
    // be taken out before those locals end.
    std::function<void(const Physics2DMessage&)> onMessage;
};

using Strings = std::vector<std::string>;

// ---- settings ----

TEST_F(Physics2DTest, ConsistencyClampsStoredValuesAndPadsShortMatrix)
{
    Physics2DSettings& settings = GetPhysics2DSettings();
    settings.m_VelocityIterations = 0;
    settings.m_PositionIterations = -4;
    settings.m_MinPenetrationForPenalty = 5.0f;
    settings.m_MaxTranslationSpeed = 0.0f;
    settings.m_TimeToSleep = 2e6f;
    // Three rows of zeros are kept and 29 all-set rows are added. Layer 2 therefore ignores layer
    // 5, while layer 31, whose row is padding, does not.
    settings.m_LayerCollisionMatrix.resize_uninitialized(3);
    std::fill(settings.m_LayerCollisionMatrix.begin(), settings.m_LayerCollisionMatrix.end(), 0u);
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_VelocityIterations, 1);
    EXPECT_EQ(settings.m_PositionIterations, 1);
    EXPECT_FLOAT_EQ(settings.m_MinPenetrationForPenalty, 1.0f);
    EXPECT_FLOAT_EQ(settings.m_MaxTranslationSpeed, 0.0001f);
    EXPECT_FLOAT_EQ(settings.m_TimeToSleep, 1000000.0f);
    ASSERT_EQ(settings.m_LayerCollisionMatrix.size(), 32u);
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(2, 5));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(31, 5));
}

TEST_F(Physics2DTest, LayerTestReadsOnlyTheFirstLayersRowAndRefusesOutOfRange)
{
    Physics2DSettings& settings = GetPhysics2DSettings();
    // Clears bit 3 in row 3 alone. Row 0 still has its bit 3 set, so the answers for (3, 0) and
    // (0, 3) come from different rows and need not agree.
    settings.SetLayerCollisionRow(3, ~(1u << 3));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(3, 0));
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(3, 3));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(0, 3));
    // One layer just past the last, 31, and one below zero. Both have to be refused before the
    // matrix is indexed.
    for (auto layers : {std::pair{32, 0}, std::pair{-1, 3}})
    {
        console.clear();
        EXPECT_FALSE(settings.GetIgnoreLayerCollision(layers.first, layers.second));
        ASSERT_FALSE(console.empty());
        EXPECT_NE(console.front().find("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"),
                  std::string::npos);
    }
}

TEST_F(Physics2DTest, NonZeroGravityWakesSleepingDynamicBodiesWithGravityScale)
{
    Rigidbody2D& pulled = Body("1", 0, 0, 1.0f);
    Rigidbody2D& floating = Body("2", 5, 0, 0.0f);
    for (auto gravity : {Vector2f{0.0f, 0.0f}, Vector2f{0.0f, -20.0f}})
    {
        // Both bodies are put to sleep again in each pass, so what the second pass finds does not
        // depend on the first. Zero gravity wakes neither; -20 wakes only the body whose gravity
        // scale is 1.
        pulled.GetBody()->SetAwake(false);
        floating.GetBody()->SetAwake(false);
        Physics2DSettings& settings = GetPhysics2DSettings();
        settings.m_Gravity = gravity;
        settings.ApplyToWorld(*GetPhysics2DWorld());
        EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, gravity.y);
        EXPECT_EQ(pulled.GetBody()->IsAwake(), gravity.y != 0.0f);
        EXPECT_FALSE(floating.GetBody()->IsAwake());
    }
}

TEST_F(Physics2DTest, LoadedBounceThresholdReachesFixturesAndLiveContacts)
{
    Rigidbody2D& body = Body("1", 0, 0);
    BoxCollider2D& box = BoxOn(body);
    // Two unit boxes with centres 0.5 apart overlap, so the step leaves a live contact. The
    // contact took its threshold when it was made, and the test shows that a later change reaches
    // it as well as the fixture.
    Box("2", 0.5f, 0);
    Step();
    ASSERT_NE(GetPhysics2DWorld()->GetContactList(), nullptr);
    GetPhysics2DSettings().m_VelocityThreshold = 3.5f;
    GetPhysics2DSettings().ApplyToWorld(*GetPhysics2DWorld());
    EXPECT_EQ(box.GetFixtures()[0]->GetRestitutionThreshold(), 3.5f);
    EXPECT_EQ(GetPhysics2DWorld()->GetContactList()->GetRestitutionThreshold(), 3.5f);
}

// The settings as older data stored them.
struct OldPhysics2DSettings
{
    // The same type name as the present settings, so the reader matches the fields by name. Only a
    // few fields are written; the rest count as absent.
    static const char* GetTypeString() { return "Physics2DSettings"; }
    int version = 1;
    bool hitTriggers = false;
    bool startInColliders = false;
    bool deleteStopsCallbacks = true;
    int velocityIterations = 5;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(velocityIterations, "m_VelocityIterations");
        transfer.Transfer(hitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(startInColliders, "m_RaycastsStartInColliders");
        transfer.Transfer(deleteStopsCallbacks, "m_DeleteStopsCallbacks");
        transfer.Align();
    }
};

TEST_F(Physics2DTest, OlderDataFillsTheRenamedSwitches)
{
    // The same bytes are labelled once as version 1 and once as version 2. In version 1 the
    // ray-cast names fill the query switches with false; in version 2 those names match nothing
    // and the switches keep the true that Reset gave them. The renamed callback switch is filled
    // in both.
    for (int version : {1, 2})
    {
        Physics2DSettings& settings = GetPhysics2DSettings();
        settings.Reset();
        OldPhysics2DSettings old;
        old.version = version;
        const ReadResult result = SafeRead(old, settings);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(settings.m_VelocityIterations, 5);
        EXPECT_TRUE(settings.m_ChangeStopsCallbacks) << "the old name of the field is registered";
        // Only version 1 stored the query switches under the ray-cast names.
        EXPECT_EQ(settings.m_QueriesHitTriggers, version != 1);
        EXPECT_EQ(settings.m_QueriesStartInColliders, version != 1);
        EXPECT_FLOAT_EQ(settings.m_Gravity.y, -9.81f) << "absent fields keep their values";
    }
}

TEST_F(Physics2DTest, StoredFormHoldsTheFieldsInOrder)
{
    Physics2DSettings& settings = GetPhysics2DSettings();
    settings.m_Gravity = Vector2f{1.0f, -2.0f};
    settings.m_ChangeStopsCallbacks = true;
    settings.SetLayerCollisionRow(4, 0x1234u);
    const Bytes bytes = WriteToBytes(settings);
    // gravity 8, reference 12, two ints 8, eleven floats 44, three bools
    // padded to 4, count 4, 32 rows.
    ASSERT_EQ(bytes.size(), 8u + 12u + 8u + 44u + 4u + 4u + 128u);
    // The bools start at byte 72, after 8 + 12 + 8 + 44, so byte 74 is the third one,
    // m_ChangeStopsCallbacks. The full length is 208 bytes.
    EXPECT_EQ(bytes[8 + 12 + 8 + 44 + 2], 1u);
    TypeTree tree;
    BuildTree(settings, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);

    // The reset wipes the changed values from the object, so finding them again after the read
    // proves that they came from the bytes.
    settings.Reset();
    ASSERT_FALSE(ReadFromBytes<StreamReadTransfer>(bytes, settings).outOfBounds);
    EXPECT_FLOAT_EQ(settings.m_Gravity.x, 1.0f);
    EXPECT_TRUE(settings.m_ChangeStopsCallbacks);
    EXPECT_EQ(settings.m_LayerCollisionMatrix[4], 0x1234u);
}

TEST_F(Physics2DTest, FinishLoadGivesTheWorldTheLoadedGravity)
{
    GetPhysics2DSettings().m_Gravity = Vector2f{0.0f, -20.0f};
    GetPhysics2DSettings().FinishLoad(AwakeFromLoadMode::Default);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, -20.0f);
    // Reset rewrites the fields and the layer matrix but has no world to push to, so the world
    // keeps the -20 that FinishLoad gave it.
    GetPhysics2DSettings().Reset();
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, -20.0f) << "reset leaves the world alone";
    EXPECT_FALSE(GetPhysics2DSettings().GetIgnoreLayerCollision(7, 9));
}

// ---- world ----

TEST_F(Physics2DTest, EmptyWorldIsMadeAnewWithTheSettingsGravity)
{
    GetPhysics2DSettings().m_Gravity = Vector2f{1.0f, 2.0f};
    // A box without a rigid body puts its fixture on the ground body. That alone makes the world
    // count as used, so the new gravity must not appear until the scene is cleared.
    Box("1", 0, 0);
    RecreatePhysics2DWorldIfEmpty();
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().x, 0.0f) << "a world with a ground fixture is kept";
    ClearScene();
    RecreatePhysics2DWorldIfEmpty();
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().x, 1.0f);
    // The one body in the new world is the ground body.
    EXPECT_EQ(GetPhysics2DWorld()->GetBodyCount(), 1);

    // A scene unloaded while no settings sit in their slot.
    GameManager* settings = GetGlobalManager(ManagerContext::kPhysics2DSettings);
    // With the slot empty the new world falls back to the default gravity. The settings are put
    // back at the end because the fixture and the other 2D code expect them there.
    SetGlobalManager(ManagerContext::kPhysics2DSettings, nullptr);
    RecreatePhysics2DWorldIfEmpty();
    EXPECT_FLOAT_EQ(GetPhysics2DWorld()->GetGravity().y, -9.81f);
    SetGlobalManager(ManagerContext::kPhysics2DSettings, settings);
}

// ---- contacts ----

TEST_F(Physics2DTest, BeginAndEndBetweenReportsGiveEnterThenExit)
{
    Rigidbody2D& body = Body("1", 0, 0);
    BoxOn(body).SetIsTrigger(true);
    Box("2", 0.5f, 0);
    const Physics2DSettings& settings = GetPhysics2DSettings();
    // Steps the world directly and not through Physics2DFixedUpdate, so nothing is reported in
    // between. The contact begins in the first step and ends in the second, after the body has
    // jumped 5 units away, and one report must then give both messages to both sides.
    GetPhysics2DWorld()->Step(0.02f, settings.m_VelocityIterations, settings.m_PositionIterations);
    body.GetBody()->SetTransform(b2Vec2(-5.0f, 0.0f), 0.0f);
    GetPhysics2DWorld()->Step(0.02f, settings.m_VelocityIterations, settings.m_PositionIterations);
    GetCollisionListener2D().ReportContacts();
    EXPECT_EQ(TakeMessages(), (Strings{"OnTriggerEnter2D body 1", "OnTriggerEnter2D collider 2", "OnTriggerExit2D body 1",
                                       "OnTriggerExit2D collider 2"}));
    // A pair that has reported its exit leaves no record behind.
    EXPECT_EQ(GetCollisionListener2D().GetRecordCount(), 0u);
}

TEST_F(Physics2DTest, CollisionOnOneObjectGivesOneMessagePerSideAndNormalsFaceTheReceiver)
{
    // Unit boxes 0.9 apart overlap by 0.1, so the first step already reports the collision. The
    // upper body has no gravity scale and needs none for this.
    Rigidbody2D& body = Body("1", 0, 0.9f);
    BoxOn(body);
    Box("2", 0, 0);
    Step();
    const Strings got = TakeMessages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("OnCollisionEnter2D", 0), 0u);
    // Which side hears first is not fixed, so the line's text decides which normal belongs to
    // which receiver.
    ASSERT_EQ(normals.size(), 2u);
    // The falling box sits above the ground box: its side sees a normal up.
    const bool firstIsBody = got[0] == "OnCollisionEnter2D body 1";
    const Vector2f toBody = firstIsBody ? normals[0] : normals[1];
    const Vector2f toGround = firstIsBody ? normals[1] : normals[0];
    EXPECT_GT(toBody.y, 0.5f);
    EXPECT_LT(toGround.y, -0.5f);
    Step();
    EXPECT_EQ(TakeMessages().size(), 2u) << "stay while awake";
}

TEST_F(Physics2DTest, ResizeWhileOverlappingGivesNothingAndExitOnceApart)
{
    Rigidbody2D& body = Body("1", 0, 0);
    // A resize rebuilds the fixture, which ends the Box2D contact and starts another, yet the
    // scripts must not hear an exit and an enter for it. At size 1.2 the half widths add up to
    // 1.1, more than the distance of 0.8, so only stay messages may come. At size 0.1 they add up
    // to 0.55 and the pair is really apart.
    BoxCollider2D& moving = BoxOn(body);
    moving.SetIsTrigger(true);
    Box("2", 0.8f, 0);
    Step();
    TakeMessages();
    moving.SetSize(Vector2f{1.2f, 1.2f});
    Step();
    for (const std::string& message : TakeMessages())
        EXPECT_EQ(message.rfind("OnTriggerStay2D", 0), 0u) << message;
    moving.SetSize(Vector2f{0.1f, 0.1f});
    Step();
    EXPECT_EQ(TakeMessages(), (Strings{"OnTriggerExit2D body 1", "OnTriggerExit2D collider 2"}));
}

TEST_F(Physics2DTest, DisablingWhileTouchingReportsNoExit)
{
    Rigidbody2D& body = Body("1", 0, 0);
    BoxOn(body).SetIsTrigger(true);
    Collider2D& other = Box("2", 0.5f, 0);
    Step();
    TakeMessages();
    // Disabling takes the collider's fixture away, which ends the contact without the shapes
    // having parted. Two steps are run so that a belated exit would show up too.
    other.SetEnabled(false);
    Step(2);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(Physics2DTest, SleepingPairGivesNoStay)
{
    Rigidbody2D& body = Body("1", 0, 0);
    BoxOn(body).SetIsTrigger(true);
    Box("2", 0.5f, 0);
    Step();
    TakeMessages();
    // The other box hangs on the static ground body, so with this body asleep no side is awake and
    // the touching pair stays silent.
    body.GetBody()->SetAwake(false);
    Step();
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(Physics2DTest, ChangeStopsCallbacksStopsTheOtherSide)
{
    for (bool stops : {false, true})
    {
        // With the switch on, the change made by the first receiver keeps the second message from
        // being sent, leaving one. With it off, both sides hear the contact although the collider
        // is already disabled.
        GetPhysics2DSettings().m_ChangeStopsCallbacks = stops;
        ClearScene();
        Rigidbody2D& body = Body("1", 0, 0);
        BoxOn(body).SetIsTrigger(true);
        Collider2D& other = Box("2", 0.5f, 0);
        // Whichever side hears first turns the ground box off.
        onMessage = [&](const Physics2DMessage&) {
            // Immediate destruction has to be barred while messages go out and allowed again once
            // the step is over; the check after the step covers the second half.
            EXPECT_TRUE(IsDestroyImmediateDisallowed());
            other.SetEnabled(false);
        };
        Step();
        // The lambda refers to the collider of this pass, which the next pass destroys.
        onMessage = nullptr;
        EXPECT_FALSE(IsDestroyImmediateDisallowed());
        EXPECT_EQ(TakeMessages().size(), stops ? 1u : 2u);
    }
}

// An effector that counts what it hears.
class CountingEffector final : public Effector2D
{
public:
    // Built directly on the test's stack and not through the object factory, so the test itself
    // must unhook it from the collider before it ends.
    CountingEffector() : Effector2D(kMemBaseObject) {}
    int GetClassID() const override { return kClassID; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    bool TracksContacts() const override { return true; }
    // Keeps a copy, so the contact's details can be checked once the step is over. The Box2D
    // contact it points to is valid only while the pair still touches.
    void OnContactBegin(EffectorContact2D& contact) override { begun.push_back(contact); }
    void OnContactPreSolve(EffectorContact2D&) override { ++preSolves; }
    bool IgnoresCollider(const Collider2D& collider) const override { return &collider == ignored; }

    std::vector<EffectorContact2D> begun;
    int preSolves = 0;
    const Collider2D* ignored = nullptr;
};

TEST_F(Physics2DTest, EffectorHearsItsCollidersContactsAndItsMaskFilters)
{
    Rigidbody2D& body = Body("1", 0, 0);
    BoxCollider2D& moving = BoxOn(body);
    BoxCollider2D& ground = Box("2", 0.5f, 0);
    CountingEffector effector;
    ground.SetEffector(&effector);
    ground.SetUsedByEffector(true);
    Step();
    ASSERT_EQ(effector.begun.size(), 1u);
    // Read before the body is moved away, because the contact pointer inside is followed below.
    // The effector's collider has to come out as the own side, whichever fixture Box2D calls A.
    const EffectorContact2D& contact = effector.begun[0];
    EXPECT_EQ(contact.ownCollider, &ground);
    EXPECT_EQ(contact.otherCollider, &moving);
    EXPECT_EQ(contact.otherBody, body.GetBody());
    EXPECT_EQ(contact.isFixtureA, contact.contact->GetFixtureA() == ground.GetFixtures()[0]);
    EXPECT_EQ(effector.trackedContacts.size(), 1u);
    EXPECT_GT(effector.preSolves, 0);
    body.GetBody()->SetTransform(b2Vec2(-5.0f, 0.0f), 0.0f);
    Step();
    EXPECT_TRUE(effector.trackedContacts.empty()) << "the end takes the tracked contact out";

    // The collider mask: a layer outside it, an ignored collider, or a
    // static other side keeps the pair apart.
    effector.m_UseColliderMask = true;
    struct Case
    {
        std::uint32_t mask;
        bool ignore;
        bool expectTouch;
    };
    // The first case lets everything through, the second mask leaves out layer 0, and the third
    // names the moving collider as ignored. Only the first may leave a contact record.
    for (const Case& c : {Case{0xFFFFFFFFu, false, true}, Case{~1u, false, false}, Case{0xFFFFFFFFu, true, false}})
    {
        effector.m_ColliderMask = c.mask;
        effector.ignored = c.ignore ? &moving : nullptr;
        body.GetBody()->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
        body.GetBody()->SetAwake(true);
        // Box2D does not ask its filter again for a pair that it already knows, so a changed mask
        // takes effect only after the fixtures are filtered anew.
        moving.RefilterFixtures();
        Step();
        EXPECT_EQ(GetCollisionListener2D().FindRecord(&moving, &ground) != nullptr, c.expectTouch) << c.mask;
        // Parts the pair, so the next case starts without a record left from this one.
        body.GetBody()->SetTransform(b2Vec2(-5.0f, 0.0f), 0.0f);
        Step();
    }
    // The effector is a local variable and the collider outlives it until TearDown, so the pointer
    // must be cleared here.
    ground.SetEffector(nullptr);
}

TEST_F(Physics2DTest, WithoutASinkMessagesReachTheGameObjectsComponents)
{
    SetPhysics2DMessageSink(nullptr);
    std::vector<std::string> delivered;
    s_Delivered = &delivered;
    Rigidbody2D& body = Body("1", 0, 0.9f);
    BoxOn(body);
    Box("2", 0, 0);
    // At height 1.5 the trigger overlaps the body at 0.9 but not the ground box at 0. That gives
    // one collision pair and one trigger pair, so four lines in all.
    Box("3", 0, 1.5f).SetIsTrigger(true);
    Step();
    s_Delivered = nullptr;
    // The order of delivery is not part of the test; sorting gives each line a fixed place.
    std::sort(delivered.begin(), delivered.end());
    ASSERT_EQ(delivered.size(), 4u);
    // The body's collider hears its body's message once; each side of the
    // collision sees the record from its own side.
    EXPECT_EQ(delivered[0].substr(0, 21), "OnCollisionEnter2D 1 ");
    EXPECT_EQ(delivered[1].substr(0, 21), "OnCollisionEnter2D 2 ");
    // The first 21 characters are the message and the receiver; what follows is "side A" or "side
    // B". Which of them each object gets depends on Box2D, so the test asks only that they differ.
    EXPECT_NE(delivered[0].substr(21), delivered[1].substr(21));
    EXPECT_EQ(delivered[2], "OnTriggerEnter2D 1 other 3");
    EXPECT_EQ(delivered[3], "OnTriggerEnter2D 3 other 1");
}

// ---- bodies ----

TEST_F(Physics2DTest, NewBoxFitsItsRendererInTheGameObjectsSpace)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    // A quad from (-1, 0) to (3, 2), one unit deep.
    const Vector3f corners[] = {{-1, 0, -0.5f}, {3, 0, -0.5f}, {-1, 2, 0.5f}, {3, 2, 0.5f}};
    auto* mesh = static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    mesh->Reset();
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    mesh->SetVertices(corners, 4);
    const std::uint16_t indices[] = {0, 1, 2, 1, 3, 2};
    mesh->SetSubMeshCount(1, false);
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit));

    GameObject& drawn = Object("Drawn", 4, 4, 0);
    static_cast<MeshRenderer*>(AddComponentByName(drawn, "MeshRenderer"))->SetMesh(mesh->GetInstanceID());
    BoxCollider2D& fitted = BoxOn(drawn);
    // The quad runs from -1 to 3 and from 0 to 2, giving a size of 4 by 2 and a centre at (1, 1).
    // The object's own position of (4, 4) must not enter the offset.
    EXPECT_EQ(fitted.GetSize(), (Vector2f{4.0f, 2.0f}));
    EXPECT_EQ(fitted.GetOffset(), (Vector2f{1.0f, 1.0f}));

    // A renderer without bounds keeps the reset values.
    GameObject& empty = Object("Empty", 0, 0, 0);
    AddComponentByName(empty, "MeshRenderer");
    EXPECT_EQ(BoxOn(empty).GetSize(), (Vector2f{1.0f, 1.0f}));
    EXPECT_EQ(BoxOn(empty).GetOffset(), (Vector2f{0.0f, 0.0f}));
    // The objects go before the mesh their renderer refers to, and the device is taken out last,
    // since it is a local of this test.
    ClearScene();
    DestroyObject(mesh);
    SetGfxDevice(nullptr);
}

TEST_F(Physics2DTest, AutoMassSumsDensitiesAndTriggersAddNone)
{
    Rigidbody2D& body = Body("1", 0, 0);
    body.SetUseAutoMass(true);
    // Each box covers about one square unit, so the masses are 1 x 1 and 1 x 3, together 4.
    // Turning the heavy box into a trigger leaves 1, and with no solid collider left the mass
    // falls back to 1 and not to 0.
    BoxCollider2D& light = BoxOn(body);
    BoxCollider2D* heavy = &BoxOn(Object("1", 2.0f, 0.0f, 0.0f, &body.GetGameObject()));
    heavy->SetDensity(3.0f);
    ASSERT_EQ(heavy->GetAttachedRigidbody(false), &body) << "a child's collider hangs on the parent's body";
    // Boxes of one square unit, rounded by the skin radius.
    EXPECT_NEAR(body.m_Mass, 4.0f, 0.1f);
    EXPECT_NEAR(body.GetBody()->GetMass(), body.m_Mass, 1e-4f);
    heavy->SetIsTrigger(true);
    EXPECT_NEAR(body.m_Mass, 1.0f, 0.05f);
    light.SetIsTrigger(true);
    EXPECT_FLOAT_EQ(body.m_Mass, 1.0f) << "all triggers: mass 1";
    console.clear();
    body.SetMass(7.0f);
    // An explicit mass is refused with a log line and not kept for later: the 7 must not show up
    // in the field.
    EXPECT_FLOAT_EQ(body.m_Mass, 1.0f);
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console.front().find("Mass cannot be set on the rigid-body when it is using auto-mass."),
              std::string::npos);
}

TEST_F(Physics2DTest, RootMotionMovesKinematicBodiesAndDrivesDynamicOnes)
{
    auto* time = static_cast<TimeManager*>(ProduceObjectOfClass(TimeManager::kClassID, kMemManager));
    time->Reset();
    time->FinishLoad(AwakeFromLoadMode::Default);
    time->ResetTime(true); // 50 frames a second
    SetGlobalManager(ManagerContext::kTimeManager, time);
    // Sine and cosine of 45 degrees; as z and w of a quaternion they make a quarter turn about z,
    // which is the angle of 1.5707963 expected below.
    const float quarter = std::sqrt(0.5f);
    auto send = [](Rigidbody2D& body, RootMotionData& motion) {
        MessageData data = MessageData::FromPointer(kMessageArgRootMotion, &motion);
        body.GetGameObject().SendMessageAny(kOnAnimatorMoveBuiltin, data);
    };

    // A kinematic body takes the new pose; a record already applied is not
    // applied again.
    Rigidbody2D& carried = Body("Carried", 1, 1);
    BoxOn(carried);
    carried.SetIsKinematic(true);
    RootMotionData motion{Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, quarter, quarter), 0.0f, false};
    // The body starts at (1, 1) and the delta is (1, 2), so it lands on (2, 3); the delta's z of 3
    // has no place in a 2D body. didApply is then set, which is what makes the second send do
    // nothing.
    send(carried, motion);
    EXPECT_TRUE(motion.didApply);
    EXPECT_FLOAT_EQ(carried.GetBody()->GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(carried.GetBody()->GetPosition().y, 3.0f);
    EXPECT_NEAR(carried.GetBody()->GetAngle(), 1.5707963f, 1e-5f);
    send(carried, motion);
    EXPECT_FLOAT_EQ(carried.GetBody()->GetPosition().x, 2.0f);

    // Dynamic bodies: the animated velocity is delta x 50; the gravity
    // weight keeps that share of the body's own vertical velocity.
    for (float weight : {0.0f, 1.0f})
    {
        Rigidbody2D& body = Body(weight == 0.0f ? "Animated" : "Falling", 10, 10, 1.0f);
        BoxOn(body);
        body.GetBody()->SetLinearVelocity(b2Vec2(0.0f, -3.0f));
        // At 50 frames a second, 0.02 becomes a velocity of 1 and 0.04 becomes 2. With weight 0
        // the animation owns the vertical velocity, giving 2; with weight 1 the body keeps its own
        // -3.
        RootMotionData move{Vector3f(0.02f, 0.04f, 0.0f), Quaternionf::identity, weight, false};
        send(body, move);
        EXPECT_NEAR(body.GetBody()->GetLinearVelocity().x, 1.0f, 1e-5f);
        EXPECT_NEAR(body.GetBody()->GetLinearVelocity().y, weight == 0.0f ? 2.0f : -3.0f, 1e-5f);
        if (weight == 0.0f)
        {
            // Gravity is cancelled for the step.
            Step();
            EXPECT_NEAR(body.GetBody()->GetLinearVelocity().y, 2.0f, 1e-3f);
        }
    }
    // The slot is emptied before the object in it is destroyed.
    SetGlobalManager(ManagerContext::kTimeManager, nullptr);
    DestroyObject(time);
}

TEST_F(Physics2DTest, FreezeConstraintsHoldPositionAndOptionallyRotation)
{
    // The stored form of constraints 3 (both positions) and 7 (and rotation).
    for (int stored : {kFreezePositionX | kFreezePositionY, kFreezePositionX | kFreezePositionY | kFreezeRotation})
    {
        ClearScene();
        Rigidbody2D& body = Body("1", 0, 0, 1.0f);
        BoxOn(body);
        body.SetConstraints(stored);
        // Freezing both positions takes two joints, and freezing the rotation adds none to them.
        EXPECT_EQ(body.GetConstraintJointCount(), 2);
        // Pushes and spins the body, so that holding still is the work of the constraints. The
        // positions get a small tolerance because joints correct over several steps, while a
        // frozen rotation must stay at exactly 0.
        body.GetBody()->ApplyLinearImpulseToCenter(b2Vec2(3.0f, 4.0f), true);
        body.GetBody()->ApplyAngularImpulse(2.0f, true);
        Step(5);
        EXPECT_NEAR(PositionOf(body).x, 0.0f, 0.02f);
        EXPECT_NEAR(PositionOf(body).y, 0.0f, 0.02f);
        if (stored & kFreezeRotation)
            EXPECT_FLOAT_EQ(body.GetBody()->GetAngle(), 0.0f);
        else
            EXPECT_GT(std::fabs(body.GetBody()->GetAngle()), 0.1f);
    }
}

TEST_F(Physics2DTest, VelocityMoveReachesTheTargetAndRestoresTheEarlierVelocity)
{
    Rigidbody2D& body = Body("1", 0, 0);
    body.SetIsKinematic(true);
    body.GetBody()->SetLinearVelocity(b2Vec2(0.5f, 0.0f));
    // Within the library's limit of 2 units per step.
    body.MovePosition(Vector2f{0.5f, 1.0f});
    body.MoveRotation(0.5f);
    // The pending move works by lending the body another velocity, so the getter must answer with
    // the saved one. The step then reaches the target and puts the 0.5 back.
    EXPECT_NEAR(body.GetVelocity().x, 0.5f, 1e-6f) << "the saved velocity while the move is pending";
    Step();
    EXPECT_NEAR(PositionOf(body).x, 0.5f, 1e-4f);
    EXPECT_NEAR(PositionOf(body).y, 1.0f, 1e-4f);
    EXPECT_NEAR(body.GetBody()->GetAngle(), 0.5f, 1e-4f);
    EXPECT_FALSE(body.interpolation.positionMovePending);
    EXPECT_NEAR(body.GetBody()->GetLinearVelocity().x, 0.5f, 1e-6f);
    EXPECT_NEAR(body.GetBody()->GetLinearVelocity().y, 0.0f, 1e-6f);
    // The body had no spin before MoveRotation, so none may be left once the turn is done.
    EXPECT_FLOAT_EQ(body.GetBody()->GetAngularVelocity(), 0.0f);
}

TEST_F(Physics2DTest, AnimatedTransformMovesKinematicBodyByVelocityOtherChangesTeleport)
{
    Rigidbody2D& body = Body("1", 0, 0);
    body.SetIsKinematic(true);
    body.GetBody()->SetLinearVelocity(b2Vec2(0.25f, 0.0f));
    // Set without notification, so the body hears only of the call below, with the animated flag.
    // An ordinary change would teleport it at once and leave nothing for the step to do.
    TransformOf(body).SetPositionWithoutNotification(Vector3f{0.5f, 0.0f, 0.0f});
    body.TransformChanged(Rigidbody2D::kPositionChanged | Rigidbody2D::kAnimatedPhysics);
    EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().x, 0.0f) << "not teleported";
    Step();
    EXPECT_NEAR(body.GetBody()->GetPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(body.GetBody()->GetLinearVelocity().x, 0.25f, 1e-6f);

    TransformOf(body).SetPosition(Vector3f{-3.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().x, -3.0f);
    // The interpolation's pose has to jump along with the body, or the next frame would blend from
    // the old place.
    EXPECT_FLOAT_EQ(body.interpolation.currentPosition.x, -3.0f);
    EXPECT_NEAR(body.GetBody()->GetLinearVelocity().x, 0.25f, 1e-6f) << "a teleport keeps the velocity";
}

TEST_F(Physics2DTest, SleepModeTwoStartsAsleepAndZeroWakes)
{
    Rigidbody2D* body = &Body("1", 0, 0);
    // The sleeping mode is written straight into the field, so the body is destroyed and made
    // again to pick it up at creation.
    body->DestroyBody();
    body->m_SleepingMode = 2;
    body->CreateBody();
    EXPECT_FALSE(body->GetBody()->IsAwake());
    body->SetSleepingMode(0);
    EXPECT_TRUE(body->GetBody()->IsAwake());
    EXPECT_FALSE(body->GetBody()->IsSleepingAllowed());
}

TEST_F(Physics2DTest, StepKeepsTiltAndZAndResetsNonFinitePose)
{
    Rigidbody2D& body = Body("1", 1, 2);
    const float tilt = 0.3f;
    // A turn of 0.3 about x, an axis the 2D body knows nothing of. The step may write only the
    // twist about z.
    TransformOf(body).SetPositionAndRotation(Vector3f{1.0f, 2.0f, 5.0f},
                                             Quaternionf{std::sin(tilt / 2), 0.0f, 0.0f, std::cos(tilt / 2)});
    body.GetBody()->SetAngularVelocity(1.0f);
    Step();
    const Quaternionf q = TransformOf(body).GetRotation();
    // The tilt about x stays; the twist about z is the body's angle.
    EXPECT_NEAR(RotationAboutZ(q), body.GetBody()->GetAngle(), 1e-4f);
    // For a tilt about x combined with any twist about z, the x and y parts together keep the
    // length sin(tilt / 2). This checks the tilt without knowing how far the body has turned.
    EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y), std::sin(tilt / 2), 1e-4f);
    EXPECT_FLOAT_EQ(PositionOf(body).z, 5.0f);

    // A position that is not a number must not reach the transform. The step puts x and y back to
    // 0, and z, which the body does not own, stays 5.
    body.GetBody()->SetTransform(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.0f);
    Step();
    EXPECT_FLOAT_EQ(PositionOf(body).x, 0.0f);
    EXPECT_FLOAT_EQ(PositionOf(body).y, 0.0f);
    EXPECT_FLOAT_EQ(PositionOf(body).z, 5.0f);
}

TEST_F(Physics2DTest, InterpolationClampsBothWays)
{
    Rigidbody2D& body = Body("1", 0, 0);
    body.m_Interpolate = 1;
    // The field was set directly, so the body is handed to the manager by hand.
    Manager().AddRigidbody(body);
    body.GetBody()->SetLinearVelocity(b2Vec2(50.0f, 0.0f));
    Step(2);
    const float previous = body.interpolation.previousPosition.x;
    const float current = body.interpolation.currentPosition.x;
    ASSERT_GT(current, previous);
    struct Case
    {
        float frameTime;
        float expected;
    };
    // Time is counted from a last fixed step at 0. A frame before it shows the previous pose, one
    // far after it the current pose, and 0.01 is half of a 0.02 step and so lies midway.
    for (const Case& c : {Case{-1.0f, previous}, Case{5.0f, current}, Case{0.01f, (previous + current) / 2}})
    {
        Manager().lastFixedStepTime = 0.0f;
        Manager().frameTime = c.frameTime;
        Physics2DInterpolate();
        EXPECT_NEAR(PositionOf(body).x, c.expected, 1e-4f) << c.frameTime;
    }
}

TEST_F(Physics2DTest, ZeroScaleLeavesNoFixtureUntilRestored)
{
    BoxCollider2D& box = Box("1", 0, 0);
    // A zero scale flattens the box to a line, from which no polygon can be made. The collider
    // stays without a fixture and marks its shape invalid instead of failing, and a usable scale
    // brings it back.
    TransformOf(box).SetLocalScaleAndNotify(Vector3f{0.0f, 1.0f, 1.0f});
    EXPECT_TRUE(box.GetFixtures().empty());
    EXPECT_TRUE(box.IsShapeInvalid());
    TransformOf(box).SetLocalScaleAndNotify(Vector3f{1.0f, 1.0f, 1.0f});
    EXPECT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_FALSE(box.IsShapeInvalid());
}

// ---- hierarchy ----

TEST_F(Physics2DTest, ChildCollidersFollowTheNearestActiveBody)
{
    Rigidbody2D& grandparent = Body("1", 0, 0);
    Rigidbody2D& parent = *static_cast<Rigidbody2D*>(
        AddComponentByName(Object("2", 0, 0, 0, &grandparent.GetGameObject()), "Rigidbody2D"));
    GameObject& child = Object("3", 0, 2, 0, &parent.GetGameObject());
    BoxCollider2D& box = BoxOn(child);
    // Two bodies lie above the child; the nearer one gets the collider. The fixture is placed in
    // that body's space, so its centre is at height 2.
    ASSERT_EQ(box.GetAttachedBody(), parent.GetBody());
    EXPECT_NEAR(box.GetFixtures()[0]->GetAABB(0).GetCenter().y, 2.0f, 1e-4f);

    // Moving the body's whole hierarchy leaves the placement alone.
    const b2Fixture* fixture = box.GetFixtures()[0];
    // The body carries its fixtures along, so the child's place relative to the body is unchanged
    // and the fixture may stay. Comparing the pointer shows that it was not rebuilt.
    TransformOf(parent).SetPosition(Vector3f{4.0f, 0.0f, 0.0f});
    EXPECT_EQ(box.GetFixtures()[0], fixture) << "no rebuild";
    // Turning the child against its body does rebuild.
    TransformOf(box).SetLocalRotationAndNotify(Quaternionf{0.0f, 0.0f, std::sin(0.4f), std::cos(0.4f)});
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    // The half angle is 0.4, so the box is turned by 0.8 radians. Its bounds are then cos 0.8 +
    // sin 0.8, about 1.41 wide, against about 1 before.
    const b2AABB turned = box.GetFixtures()[0]->GetAABB(0);
    EXPECT_GT(turned.upperBound.x - turned.lowerBound.x, 1.2f) << "rebuilt turned";

    parent.GetGameObject().SetActive(false);
    EXPECT_TRUE(box.GetFixtures().empty()) << "the child went inactive with its parent";
    parent.GetGameObject().SetActive(true);
    ASSERT_EQ(box.GetAttachedBody(), parent.GetBody());
    // Only the body component is shut down here; its game object stays active, so the collider
    // looks further up and finds the grandparent's body.
    parent.Deactivate(DeactivateMode::ComponentDestroyed);
    EXPECT_EQ(box.GetAttachedBody(), grandparent.GetBody()) << "handed up to the grandparent's body";
    EXPECT_EQ(FindAttachedRigidbody2D(&child, &grandparent), &parent);

    box.SetEnabled(false);
    EXPECT_TRUE(box.GetFixtures().empty());
    EXPECT_EQ(box.GetAttachedRigidbody(false), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(true), &parent) << "the search ignores activity and fixtures";
}

TEST_F(Physics2DTest, ColliderOnTheGroundCarriesItsWorldPlacement)
{
    GameObject& holder = Object("1", 1, 1);
    BoxCollider2D& box = BoxOn(Object("2", 3, 1, 0, &holder));
    // Scaled by 2 in x around world (3, 1), the box reaches from 2 to 4 across but only from 0.5
    // to 1.5 in height. So x = 3.9 is inside and y = 1.6 outside.
    TransformOf(box).SetLocalScaleAndNotify(Vector3f{2.0f, 1.0f, 1.0f});
    ASSERT_EQ(box.GetAttachedBody(), GetPhysics2DGroundBody());
    EXPECT_TRUE(box.OverlapPoint(Vector2f{3.9f, 1.0f}));
    EXPECT_FALSE(box.OverlapPoint(Vector2f{3.0f, 1.6f}));
    // The ground body does not move with the holder, so a collider on it has to be placed again
    // when a parent moves, unlike one on a rigid body.
    holder.QueryTransform()->SetPosition(Vector3f{1.0f, 5.0f, 0.0f});
    EXPECT_TRUE(box.OverlapPoint(Vector2f{3.0f, 5.0f})) << "a moved parent rebuilds a ground collider";

    // A rigid body added above takes the collider over.
    auto& body = *static_cast<Rigidbody2D*>(AddComponentByName(holder, "Rigidbody2D"));
    ASSERT_EQ(box.GetAttachedBody(), body.GetBody());
    EXPECT_EQ(box.GetAttachedRigidbody(false), &body);
    // The change of body must not shift the box in the world.
    EXPECT_TRUE(box.OverlapPoint(Vector2f{3.0f, 5.0f}));
}

// A box collider and a rigid body as data of the given class version
// stored them (the older names included).
struct StoredBox2D
{
    // Writes under the collider's type name, with the offset under the name its version used:
    // "m_Center" for version 1 and "m_Offset" from version 2 on.
    static const char* GetTypeString() { return "BoxCollider2D"; }
    int version = 2;
    float density = 1.0f;
    Vector2f offset{0.0f, 0.0f};
    Vector2f size{1.0f, 1.0f};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(density, "m_Density");
        transfer.Transfer(offset, version < 2 ? "m_Center" : "m_Offset");
        transfer.Transfer(size, "m_Size");
    }
};

struct StoredRigidbody2D
{
    static const char* GetTypeString() { return "Rigidbody2D"; }
    bool fixedAngle = true;
    int constraints = kFreezePositionX;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(constraints, "m_Constraints");
        transfer.Transfer(fixedAngle, "m_FixedAngle");
        transfer.Align();
    }
};

TEST_F(Physics2DTest, LoadedValuesAreKeptInRangeAndOlderNamesRead)
{
    BoxCollider2D& box = Box("1", 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int version;
        Vector2f offset, size;
        float density;
        Vector2f wantOffset, wantSize;
        float wantDensity;
    };
    // One bad component sends the whole vector back to its default: an offset of (NaN, 1) becomes
    // (0, 0). Finite values outside the range are moved to the nearest bound and leave their
    // neighbours alone: a size of (0.00001, 3) becomes (0.0001, 3), and a density of 2e6 becomes
    // 1e6.
    for (const Case& c : {Case{2, {nan, 1.0f}, {kInfinity, 2.0f}, -1.0f, {0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f},
                          Case{2, {0.5f, 1.0f}, {0.00001f, 3.0f}, 2e6f, {0.5f, 1.0f}, {0.0001f, 3.0f}, 1e6f},
                          Case{1, {0.25f, -1.0f}, {2.0f, 2.0f}, 1.0f, {0.25f, -1.0f}, {2.0f, 2.0f}, 1.0f},
                          Case{1, {1.0f, nan}, {2.0f, 2.0f}, 1.0f, {0.0f, 0.0f}, {2.0f, 2.0f}, 1.0f}})
    {
        StoredBox2D stored;
        stored.version = c.version;
        stored.offset = c.offset;
        stored.size = c.size;
        stored.density = c.density;
        EXPECT_FALSE(SafeRead(stored, box).outOfBounds);
        box.CheckConsistency();
        EXPECT_EQ(box.GetOffset().x, c.wantOffset.x) << c.version;
        EXPECT_EQ(box.GetOffset().y, c.wantOffset.y);
        EXPECT_EQ(box.GetSize().x, c.wantSize.x);
        EXPECT_EQ(box.GetSize().y, c.wantSize.y);
        EXPECT_EQ(box.GetDensity(), c.wantDensity);
    }

    Rigidbody2D& body = Body("2", 5, 0);
    // The former fixed-angle switch has no field of its own any more. When set it adds the
    // rotation bit to the loaded constraints; when clear it adds nothing, and the stored position
    // bit survives in both cases.
    for (bool fixedAngle : {true, false})
    {
        StoredRigidbody2D stored;
        stored.fixedAngle = fixedAngle;
        body.m_Constraints = 0;
        EXPECT_FALSE(SafeRead(stored, body).outOfBounds);
        EXPECT_EQ(body.m_Constraints, kFreezePositionX | (fixedAngle ? kFreezeRotation : 0));
    }
}

// A rigid body's stored numbers, as a damaged or hostile file may hold them.
struct StoredBodyNumbers2D
{
    // Four numbers under the rigid body's type name and its version 2; the body's other fields
    // count as absent and keep their values.
    static const char* GetTypeString() { return "Rigidbody2D"; }
    float mass = 1.0f, linearDrag = 0.0f, angularDrag = 0.05f, gravityScale = 1.0f;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(linearDrag, "m_LinearDrag");
        transfer.Transfer(angularDrag, "m_AngularDrag");
        transfer.Transfer(gravityScale, "m_GravityScale");
    }
};

TEST_F(Physics2DTest, StoredNumbersTheLibraryAssertsOnAreMendedAsTheyAreRead)
{
    // A NaN angular drag reached the library's body definition on load and
    // its assertion ended the process.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        StoredBodyNumbers2D stored, want;
        const char* mended;
    };
    // Values that are not finite take the field's default, while finite ones go to the nearest
    // bound. An angular drag of NaN therefore becomes 0.05, but -3 becomes 0. The last row is
    // entirely in range and must log nothing.
    const Case cases[] = {
        {{1.0f, 0.0f, nan, 1.0f}, {1.0f, 0.0f, 0.05f, 1.0f}, "m_AngularDrag"},
        {{nan, -kInfinity, -3.0f, kInfinity}, {1.0f, 0.0f, 0.0f, 1.0f}, "m_Mass, m_LinearDrag, m_AngularDrag, m_GravityScale"},
        {{0.0f, 2e7f, 4.0f, -2e7f}, {0.0001f, 1e6f, 4.0f, -1e6f}, "m_Mass, m_LinearDrag, m_GravityScale"},
        {{2.0f, 0.5f, 0.25f, -1.0f}, {2.0f, 0.5f, 0.25f, -1.0f}, nullptr},
    };
    Rigidbody2D& body = Body("1", 0, 0);
    for (const Case& c : cases)
    {
        // Without a body in the way, FinishLoad has to make a new one from the numbers just read,
        // which is what the damping and gravity getters then show.
        body.DestroyBody();
        console.clear();
        StoredBodyNumbers2D stored = c.stored;
        EXPECT_FALSE(SafeRead(stored, body).outOfBounds);
        body.FinishLoad(AwakeFromLoadMode::Default);
        ASSERT_NE(body.GetBody(), nullptr);
        EXPECT_EQ(body.GetBody()->GetAngularDamping(), c.want.angularDrag) << c.mended;
        EXPECT_EQ(body.GetBody()->GetLinearDamping(), c.want.linearDrag);
        EXPECT_EQ(body.GetBody()->GetGravityScale(), c.want.gravityScale);
        EXPECT_EQ(body.m_Mass, c.want.mass);
        if (c.mended == nullptr)
            EXPECT_TRUE(console.empty());
        else
        {
            // However many fields were mended, the object logs a single line that names them in
            // stored order.
            ASSERT_EQ(console.size(), 1u) << c.mended;
            EXPECT_NE(console[0].find(std::string("Rigidbody2D held stored values it cannot use (") + c.mended + ")"),
                      std::string::npos)
                << console[0];
        }
    }

    // The collider's density and size go to the library's fixture.
    BoxCollider2D& box = BoxOn(body);
    StoredBox2D stored;
    stored.density = nan;
    // The infinite width resets the size as a whole, and the NaN density goes back to 1. Both
    // appear in one line.
    stored.size = {-kInfinity, 1.0f};
    console.clear();
    EXPECT_FALSE(SafeRead(stored, box).outOfBounds);
    box.FinishLoad(AwakeFromLoadMode::Default);
    EXPECT_EQ(box.GetDensity(), 1.0f);
    EXPECT_EQ(box.GetSize().x, 1.0f);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("BoxCollider2D held stored values it cannot use (m_Density, m_Size)"), std::string::npos)
        << console[0];
}

// ---- queries ----

TEST_F(Physics2DTest, ColliderKnowsItsBodyAndPointsOnlyWhileItHasFixtures)
{
    Rigidbody2D& body = Body("1", 0, 0);
    BoxCollider2D& box = BoxOn(body);
    EXPECT_EQ(box.GetAttachedBody(), body.GetBody());
    // The box reaches 0.5 to each side, so (0.4, -0.4) lies inside and 0.6 outside.
    EXPECT_TRUE(box.OverlapPoint(Vector2f{0.4f, -0.4f}));
    EXPECT_FALSE(box.OverlapPoint(Vector2f{0.6f, 0.0f}));
    EXPECT_TRUE(body.IsBodyActive());
    body.GetBody()->SetAwake(false);
    EXPECT_TRUE(body.IsSleeping());
    // Without fixtures the collider belongs to no body and covers no point, not even its own
    // centre.
    box.SetEnabled(false);
    EXPECT_EQ(box.GetAttachedBody(), nullptr);
    EXPECT_FALSE(box.OverlapPoint(Vector2f{0.0f, 0.0f}));
}

TEST_F(Physics2DTest, RayStartingInsideFollowsTheStartInCollidersSwitch)
{
    Box("1", 0, 0);
    for (bool startIn : {true, false})
    {
        // Box2D's own ray cast skips a polygon that holds the ray's origin, so with the switch on
        // the hit has to be added separately. It has fraction 0, distance 0 and a normal against
        // the ray's direction.
        GetPhysics2DSettings().m_QueriesStartInColliders = startIn;
        RaycastHit2D hit;
        const int count = Raycast2D(Vector2f{0, 0}, Vector2f{1, 0}, -1, nullptr, false, &hit, 1, 10.0f, -kInfinity,
                                    kInfinity);
        ASSERT_EQ(count, startIn ? 1 : 0) << "the library's ray leaves a box it starts in unreported";
        if (startIn)
        {
            EXPECT_EQ(hit.fraction, 0.0f);
            EXPECT_EQ(hit.distance, 0.0f);
            EXPECT_FLOAT_EQ(hit.normal.x, -1.0f);
        }
    }
}

TEST_F(Physics2DTest, InfiniteRayGivesFractionsInWorldUnitsAndNoHitNothing)
{
    GetPhysics2DSettings().m_QueriesStartInColliders = false;
    Box("1", 10, 0);
    RaycastHit2D hit;
    // The box's near side is at 9.5. The endless ray is cast over 100000 units, so the raw
    // fraction is about 0.000095 and is scaled back to 9.5. The direction has length 2, which must
    // not affect the result.
    ASSERT_EQ(Raycast2D(Vector2f{0, 0}, Vector2f{2, 0}, -1, nullptr, false, &hit, 1, kInfinity, -kInfinity, kInfinity),
              1);
    EXPECT_NEAR(hit.fraction, 9.5f, 0.02f);
    EXPECT_NEAR(hit.distance, 9.5f, 0.02f);
    EXPECT_EQ(Raycast2D(Vector2f{0, 0}, Vector2f{0, 1}, -1, nullptr, false, &hit, 1, kInfinity, -kInfinity, kInfinity),
              0);
    std::vector<RaycastHit2D> hits;
    EXPECT_EQ(GetRayIntersectionAll2D(Vector3f{50, 50, -10}, Vector3f{0, 0, 1}, -1, nullptr, hits, kInfinity), 0);
    EXPECT_TRUE(hits.empty());
}

TEST_F(Physics2DTest, OverlapPointOrdersByDepthAndHonoursLimitsAndTriggers)
{
    Collider2D& middle = Box("1", 0, 0, 2.0f);
    Collider2D& back = Box("2", 0, 0, 5.0f);
    Collider2D& front = Box("3", 0, 0, -1.0f);
    std::vector<Collider2D*> found;
    EXPECT_EQ(OverlapPointAll2D(Vector2f{0.1f, 0.1f}, -1, nullptr, found, -kInfinity, kInfinity), 3);
    // Sorted by world z, the lowest first: -1, 2, 5. The order in which the boxes were made is
    // different on purpose.
    EXPECT_EQ(found, (std::vector<Collider2D*>{&front, &middle, &back}));
    // The range 0 to 2 still takes in the box at exactly 2, and 10 to 3 is read as 3 to 10, where
    // only the box at 5 lies.
    EXPECT_EQ(OverlapPoint2D(Vector2f{0, 0}, -1, nullptr, 0.0f, 2.0f), &middle) << "depth bounds included";
    EXPECT_EQ(OverlapPoint2D(Vector2f{0, 0}, -1, nullptr, 10.0f, 3.0f), &back) << "bounds swapped";
    EXPECT_EQ(OverlapPoint2D(Vector2f{0, 0}, -1, nullptr, 6.0f, 9.0f), nullptr);

    // The front box would win by depth, so finding the middle one shows that triggers are skipped
    // before the nearest is chosen.
    front.SetIsTrigger(true);
    GetPhysics2DSettings().m_QueriesHitTriggers = false;
    EXPECT_EQ(OverlapPoint2D(Vector2f{0, 0}, -1, nullptr, -kInfinity, kInfinity), &middle);
    GetPhysics2DSettings().m_QueriesHitTriggers = true;
    EXPECT_EQ(OverlapPoint2D(Vector2f{0, 0}, -1, nullptr, -kInfinity, kInfinity), &front);
}

TEST_F(Physics2DTest, CameraRaysMeetCollidersInTheirOwnPlanes)
{
    Collider2D& near = Box("1", 0, 0, 1.0f);
    Collider2D& far = Box("2", 0, 0, 4.0f);
    Collider2D& offset = Box("3", 3, 0, 2.0f);
    struct Case
    {
        Vector3f origin;
        Vector3f direction;
        std::vector<Collider2D*> expected;
    };
    // Each collider is met where the ray crosses its z plane, in the order the ray reaches them,
    // so reversing the ray reverses the list. A ray without any z movement crosses no plane. The
    // slanted ray is at x = 2 for z = 1 and at x = 5 for z = 4, missing those two, but at x = 3
    // for z = 2.
    const Case cases[] = {
        {{0.1f, 0.1f, -10.0f}, {0, 0, 1}, {&near, &far}},
        {{0.1f, 0.1f, 10.0f}, {0, 0, -1}, {&far, &near}},
        {{0.1f, 0.1f, 0.0f}, {1, 0, 0}, {}},
        // Slanted: crosses x = 3 at z = 2 but passes beside the others' planes.
        {{0.0f, 0.0f, -1.0f}, {1, 0, 1}, {&offset}},
    };
    for (const Case& c : cases)
    {
        std::vector<RaycastHit2D> hits;
        GetRayIntersectionAll2D(c.origin, c.direction, -1, nullptr, hits, kInfinity);
        std::vector<Collider2D*> got;
        for (const RaycastHit2D& hit : hits)
            got.push_back(hit.collider);
        EXPECT_EQ(got, c.expected) << c.origin.z;
    }
    RaycastHit2D first;
    ASSERT_TRUE(Manager().GetRayIntersection(Ray{Vector3f{0.1f, 0.1f, -10.0f}, Vector3f{0, 0, 1}}, -1, first, 100.0f));
    EXPECT_EQ(first.collider, &near);
    // From z = -10 to the box at z = 1 is 11 units, and 11 of 100 gives 0.11.
    EXPECT_NEAR(first.distance, 0.11f, 1e-4f) << "fraction of the given distance";
}

// ---- circle casts and batches ----

TEST_F(Physics2DTest, CircleCastFindsTheNearestContactWithNormalsFromTheCollider)
{
    GetPhysics2DSettings().m_QueriesStartInColliders = false;
    Collider2D& box = Box("1", 5, 0);
    RaycastHit2D hit;
    EXPECT_EQ(CircleCast2D(Vector2f{0, 0}, Vector2f{1, 0}, -1, nullptr, false, &hit, 1, 1e-4f, 10.0f, -kInfinity,
                           kInfinity),
              0)
        << "too small a circle";
    // With room for no results the cast must report 0, although the circle would hit.
    EXPECT_EQ(CircleCast2D(Vector2f{0, 0}, Vector2f{1, 0}, -1, nullptr, false, &hit, 0, 0.5f, 10.0f, -kInfinity,
                           kInfinity),
              0);

    struct Case
    {
        Vector2f origin, direction, normal, point;
        float travelled;
    };
    // The library stops a circle at its touching distance, a hair short.
    const Case cases[] = {
        {{0, 0}, {2, 0}, {-1, 0}, {4.5f, 0}, 4.0f},
        {{10, 0}, {-1, 0}, {1, 0}, {5.5f, 0}, 4.0f},
        {{5, 6}, {0, -3}, {0, 1}, {5, 0.5f}, 5.0f},
        {{5, -6}, {0, 1}, {0, -1}, {5, -0.5f}, 5.0f},
    };
    for (const Case& c : cases)
    {
        // A circle of radius 0.5 stops half a unit before the face at 4.5, so its centre has
        // travelled 4 of 10 units, a fraction of 0.4. The directions of length 2 and 3 must not
        // stretch the cast. The point lies on the box's face, the centroid at the circle's centre.
        ASSERT_EQ(CircleCast2D(c.origin, c.direction, -1, nullptr, false, &hit, 4, 0.5f, 10.0f, -kInfinity, kInfinity),
                  1);
        EXPECT_EQ(hit.collider, &box);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f);
        EXPECT_NEAR(hit.point.x, c.point.x, 0.02f);
        EXPECT_NEAR(hit.point.y, c.point.y, 0.02f);
        const float travelled = std::hypot(hit.centroid.x - c.origin.x, hit.centroid.y - c.origin.y);
        EXPECT_NEAR(travelled, c.travelled, 0.01f) << "the circle's centre where it meets the box";
        EXPECT_NEAR(hit.distance, travelled, 1e-4f);
        EXPECT_NEAR(hit.fraction, travelled / 10.0f, 1e-4f);
    }

    ASSERT_EQ(CircleCast2D(Vector2f{0, 0}, Vector2f{1, 0}, -1, nullptr, false, &hit, 1, 0.5f, kInfinity, -kInfinity,
                           kInfinity),
              1);
    EXPECT_NEAR(hit.fraction, 4.0f, 0.01f) << "an endless cast gives fractions in world units";
    // The box is the nearest hit but is passed as the ignored collider, and in the next call the
    // layer mask is empty. Both must leave nothing.
    EXPECT_EQ(CircleCast2D(Vector2f{0, 0}, Vector2f{1, 0}, -1, &box, false, &hit, 1, 0.5f, 10.0f, -kInfinity,
                           kInfinity),
              0);
    EXPECT_EQ(CircleCast2D(Vector2f{0, 0}, Vector2f{1, 0}, 0, nullptr, false, &hit, 1, 0.5f, 10.0f, -kInfinity,
                           kInfinity),
              0);
}

TEST_F(Physics2DTest, CircleCastStartingInOrTouchingFollowsTheStartInCollidersSwitch)
{
    Collider2D& inside = Box("inside", 0, 0);
    // Overlapping by the library's touching allowance: time of impact 0.
    Collider2D& touching = Box("touching", 0, -0.995f);
    Collider2D& ahead = Box("ahead", 0, 5);
    for (bool startIn : {true, false})
    {
        GetPhysics2DSettings().m_QueriesStartInColliders = startIn;
        RaycastHit2D hits[4];
        const int count = CircleCast2D(Vector2f{0, 0}, Vector2f{0, 1}, -1, nullptr, false, hits, 4, 0.5f, 10.0f,
                                       -kInfinity, kInfinity);
        std::vector<Collider2D*> found;
        for (int i = 0; i < count; ++i)
            found.push_back(hits[i].collider);
        if (startIn)
        {
            // The two boxes met at the start both have fraction 0, so their order is open and they
            // are searched for; only the box ahead has a fixed place, at the end.
            ASSERT_EQ(count, 3);
            EXPECT_EQ(hits[0].fraction, 0.0f);
            EXPECT_EQ(hits[1].fraction, 0.0f);
            EXPECT_EQ(found[2], &ahead);
            EXPECT_NE(std::find(found.begin(), found.end(), &inside), found.end());
            EXPECT_NE(std::find(found.begin(), found.end(), &touching), found.end());
        }
        else
        {
            EXPECT_EQ(found, std::vector<Collider2D*>{&ahead});
        }
    }
}

TEST_F(Physics2DTest, CircleCastBatchPushesPositionsOffAndStopsAtTheLimit)
{
    GetPhysics2DSettings().m_QueriesStartInColliders = false;
    Collider2D& wall = Box("wall", 5, 0);
    Rigidbody2D& body = Body("body", 0, 5);
    Collider2D& roof = BoxOn(body);
    // Set after the boxes, whose polygon skin it also is.
    GetPhysics2DSettings().m_MinPenetrationForPenalty = 0.25f;
    // The seventh value comes back as the z of the result; the 99 must not appear anywhere. Since
    // the second segment misses, the results are packed and segment 9 lands at index 1. The fourth
    // runs back from x = 10 and would meet the wall from the other side, which the limit tests
    // below rely on.
    const CircleCastSegment2D segments[] = {
        {7, 0, 0, 99, 10, 0, 3.0f, 0.5f},
        {8, 0, 0, 99, 0, -10, 3.0f, 0.5f},  // misses
        {9, 0, 0, 99, 0, 10, -2.0f, 0.5f},
        {10, 10, 0, 99, 0, 0, 0.0f, 0.5f},
    };
    CircleCastContact2D out[5] = {};
    ASSERT_EQ(Manager().CircleCastAll(segments, 3, out, -1, 4), 2);
    EXPECT_EQ(out[0].id, 7);
    // The wall's face is at 4.5, and the reported position is pushed off along the normal by the
    // penetration setting of 0.25, giving 4.25.
    EXPECT_NEAR(out[0].position[0], 4.5f - 0.25f, 0.02f);
    EXPECT_NEAR(out[0].position[1], 0.0f, 1e-4f);
    EXPECT_EQ(out[0].position[2], 3.0f);
    EXPECT_NEAR(out[0].normal[0], -1.0f, 1e-4f);
    EXPECT_EQ(out[0].colliderInstanceID, wall.GetInstanceID());
    EXPECT_EQ(out[0].rigidbodyInstanceID, wall.GetInstanceID()) << "no body: the collider's own id";
    EXPECT_EQ(out[1].id, 9);
    EXPECT_NEAR(out[1].position[1], 4.5f - 0.25f, 0.02f);
    EXPECT_EQ(out[1].position[2], -2.0f);
    EXPECT_EQ(out[1].colliderInstanceID, roof.GetInstanceID());
    EXPECT_EQ(out[1].rigidbodyInstanceID, body.GetInstanceID());

    CircleCastContact2D limited[3] = {};
    // The last argument is the highest index that may be written and not a count: 1 allows two
    // records and 0 allows one. Segment 10 would hit as well, so the untouched third record shows
    // that the batch really stopped.
    EXPECT_EQ(Manager().CircleCastAll(segments, 4, limited, -1, 1), 2) << "stops after writing index 1";
    EXPECT_EQ(limited[1].id, 9);
    EXPECT_EQ(limited[2].id, 0) << "nothing past the limit's record";
    EXPECT_EQ(Manager().CircleCastAll(segments, 4, limited, -1, 0), 1);
}

TEST_F(Physics2DTest, SegmentTestsFlagCrossingAndStartingInsideOnly)
{
    Collider2D& box = Box("1", 0, 0);
    Collider2D& far = Box("2", 20, 20);
    // The collider that no segment touches comes first, so the test has to go on to the second
    // one.
    Collider2D* colliders[] = {&far, &box};
    ColliderSegmentTest2D segments[] = {
        {0, -5, 0, 0, 5, 0, 0, 0, 0},   // crosses
        {0, 0.1f, 0.1f, 0, 0.2f, 0.2f, 0, 0, 0}, // starts inside
        {0, -5, 5, 0, 5, 5, 0, 0, 0},   // passes by
        {0, -5, -5, 0, 5, -5, 0, 0, 7}, // passes by, flag kept
        {0, -5, 0, 0, -2, 0, 0, 0, 0},  // stops short
    };
    Manager().TestSegmentsAgainstColliders(segments, 5, colliders, 2);
    std::vector<int> flags;
    for (const ColliderSegmentTest2D& segment : segments)
        flags.push_back(segment.hit);
    // A hit sets the flag to 1, but a miss does not clear it, so the fourth keeps its 7. Callers
    // have to zero the flags themselves. The last segment ends at x = -2, before the box's side at
    // -0.5.
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 0, 7, 0}));
}

TEST_F(Physics2DTest, CollidersOfObjectsComeFromLoadedObjectsGameObjects)
{
    Collider2D& box = Box("1", 0, 0);
    GameObject& bare = Object("bare", 0, 0);
    // An object with a collider, one without, the id 0, an id that belongs to nothing, and a
    // transform on the first object. The ids that give no collider leave no gap, so the two finds
    // stand side by side, and the same collider may appear twice.
    const int ids[] = {box.GetGameObject().GetInstanceID(), bare.GetInstanceID(), 0, 987654,
                       box.GetGameObject().QueryTransform()->GetInstanceID()};
    Collider2D* out[5] = {};
    ASSERT_EQ(Manager().GetCollidersOfObjects(ids, out, 5), 2);
    EXPECT_EQ(out[0], &box);
    EXPECT_EQ(out[1], &box) << "a component names its game object";
}
} // namespace

// ---- script values ----

namespace
{
// Holds the native field struct as its only member, so the bytes that NewScriptingCollision2D
// copies behind the object header land exactly on it.
class ManagedCollision2D : public System::Object
{
    ORVAN_SCRIPTING_CLASS(ManagedCollision2D)
public:
    ScriptingCollision2DFields m_Fields;
};

// The runtime started for the managed classes below lives until the tests
// end; its finalizer thread must be joined before the process exits, or a
// late-starting thread meets a memory manager already torn down.
class ScriptingRuntimeShutdown : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (IsScriptingRuntimeInitialized())
            CleanupScriptingRuntime();
    }
};

// The engine's managed 2D classes as the tests define them: in the base
// library's image, where the class look-ups search first.
void RegisterManagedPhysics2DClasses()
{
    // The static makes the registration happen once per process, whichever test asks first, as the
    // runtime and its classes stay alive from one test to the next.
    static const bool s_Registered = [] {
        static const char* const kArgs[] = {"Physics2DTests"};
        if (!IsScriptingRuntimeInitialized())
        {
            InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs);
            ::testing::AddGlobalTestEnvironment(new ScriptingRuntimeShutdown);
        }
        auto valueType = [](const char* name, std::uint32_t size) {
            ScriptingClassDefinition definition;
            definition.m_Namespace = "OrvanEngine";
            definition.m_Name = name;
            definition.m_Parent = GetScriptingCorlibClasses().m_ValueType;
            definition.m_Kind = ScriptingTypeKind::ValueType;
            definition.m_Flags = kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSequentialLayout;
            // A boxed value needs room for the object header as well, while an array element is
            // the bare value; hence the two sizes.
            definition.m_InstanceSize = static_cast<std::uint32_t>(kScriptingObjectHeaderSize) + size;
            definition.m_ValueSize = size;
            RegisterScriptingClass(GetCorlibImage(), definition);
        };
        valueType("RaycastHit2D", sizeof(ScriptingRaycastHit2D));
        valueType("ContactPoint2D", sizeof(ScriptingContactPoint2D));
        Scripting::RegisterClass<ManagedCollision2D>(GetCorlibImage(), "OrvanEngine", "Collision2D",
                                                     GetScriptingCorlibClasses().m_Object);
        return true;
    }();
    (void)s_Registered;
}

class Physics2DScriptingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterManagedPhysics2DClasses();
        // Drops a record that an earlier test may have left, so each test begins with a look-up of
        // its own.
        ReleasePhysics2DScriptClasses();
    }
    void TearDown() override { ReleasePhysics2DScriptClasses(); }

    static ScriptingCollision2DFields Fields(ScriptingObjectPtr collision)
    {
        // The reverse of the copy in NewScriptingCollision2D: the same struct, taken from right
        // behind the header.
        ScriptingCollision2DFields fields;
        std::memcpy(&fields, reinterpret_cast<const char*>(collision) + kScriptingObjectHeaderSize, sizeof(fields));
        return fields;
    }
};

TEST_F(Physics2DScriptingTest, ClassRecordIsKeptUntilReleased)
{
    const Physics2DScriptClasses& classes = GetPhysics2DScriptClasses();
    ASSERT_NE(classes.collision2D, nullptr);
    ASSERT_NE(classes.contactPoint2D, nullptr);
    ASSERT_NE(classes.raycastHit2D, nullptr);
    // The same address means that the second call reused the record and did not look the classes
    // up again.
    EXPECT_EQ(&GetPhysics2DScriptClasses(), &classes);
    // Copied out before the release, because classes refers to the record that is about to be
    // freed.
    const ScriptingClass* collision = classes.collision2D;
    ReleasePhysics2DScriptClasses();
    EXPECT_EQ(GetPhysics2DScriptClasses().collision2D, collision) << "looked up again";
}

TEST_F(Physics2DScriptingTest, HitsMarshalInOrderAndNoHitsGiveAnEmptyArray)
{
    // No hits must still give an array, so that null keeps its one meaning of a missing class. The
    // null pointer is fine here because the loop never runs.
    ScriptingArrayPtr none = MarshalRaycastHits2D(nullptr, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(none), 0);

    RaycastHit2D hits[2];
    hits[0].point = Vector2f{1.0f, 2.0f};
    hits[0].fraction = 0.25f;
    hits[1].centroid = Vector2f{3.0f, 4.0f};
    hits[1].normal = Vector2f{0.0f, -1.0f};
    hits[1].distance = 7.0f;
    ScriptingArrayPtr array = MarshalRaycastHits2D(hits, 2);
    ASSERT_EQ(GetScriptingArrayLength(array), 2);
    const auto* values = static_cast<const ScriptingRaycastHit2D*>(
        ScriptingArrayElementAddress(array, 0, sizeof(ScriptingRaycastHit2D)));
    EXPECT_EQ(values[0].point.y, 2.0f);
    EXPECT_EQ(values[0].fraction, 0.25f);
    EXPECT_EQ(values[1].centroid.x, 3.0f);
    EXPECT_EQ(values[1].normal.y, -1.0f);
    EXPECT_EQ(values[1].distance, 7.0f);
    // This hit was given no collider, so its wrapper is null as well.
    EXPECT_EQ(values[1].m_Collider, nullptr);
}

TEST_F(Physics2DScriptingTest, CollisionNormalsAndVelocityFaceTheReceiver)
{
    ContactRecord2D record;
    record.pointCount = 2;
    record.points[0] = Vector2f{1.0f, 0.5f};
    record.points[1] = Vector2f{1.0f, -0.5f};
    record.normal = Vector2f{1.0f, 0.0f};
    record.relativeVelocity = Vector2f{-2.0f, 0.0f};
    record.enabled = false;
    for (bool toA : {true, false})
    {
        record.deliverToA = toA;
        ScriptingObjectPtr collision = NewScriptingCollision2D(record);
        ASSERT_NE(collision, nullptr);
        const ScriptingCollision2DFields fields = Fields(collision);
        const float sign = toA ? -1.0f : 1.0f;
        // For side A the stored velocity of -2 is turned to 2 and the normal of (1, 0) to (-1, 0);
        // side B gets both as stored.
        EXPECT_EQ(fields.m_RelativeVelocity.x, sign * -2.0f);
        EXPECT_FALSE(fields.m_Enabled);
        ASSERT_EQ(GetScriptingArrayLength(fields.m_Contacts), 2);
        const auto* points = static_cast<const ScriptingContactPoint2D*>(
            ScriptingArrayElementAddress(fields.m_Contacts, 0, sizeof(ScriptingContactPoint2D)));
        EXPECT_EQ(points[1].point.y, -0.5f);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(points[i].normal.x, sign) << "from the other side into side " << (toA ? "A" : "B");
    }
}
} // namespace

namespace
{
// A managed wrapper: the native address in its first field.
class ManagedHandle : public System::Object
{
    ORVAN_SCRIPTING_CLASS(ManagedHandle)
public:
    void* m_CachedPtr;
};

class Physics2DBindingsTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the tests need its world and settings. The handle
        // class is registered through a static and therefore once, and every later test takes the
        // same pointer.
        Physics2DTest::SetUp();
        RegisterManagedPhysics2DClasses();
        static ScriptingClassPtr s_HandleClass = [] {
            Scripting::ClassBuilder<ManagedHandle> builder(GetCorlibImage(), "Physics2DTests", "Handle",
                                                           GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_FIELD(builder, m_CachedPtr);
            return builder.Register();
        }();
        handleClass = s_HandleClass;
    }

    ScriptingObjectPtr Wrap(void* native)
    {
        // The wrapper belongs to no native object's own cache; it just carries the address that
        // the bindings read. A null address makes a wrapper whose native side is gone.
        ScriptingObjectPtr wrapper = NewScriptingObject(handleClass);
        SetCachedPtrOnScriptingObject(wrapper, native);
        return wrapper;
    }

    // Only a managed exception of exactly this class counts. Another managed exception, or none,
    // answers false.
    static bool RaisesNullReference(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            return std::string(ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()))) ==
                   "NullReferenceException";
        }
        return false;
    }

    ScriptingClassPtr handleClass = nullptr;
};

TEST_F(Physics2DBindingsTest, ColliderSettersRebuildOnlyOnRealChanges)
{
    BoxCollider2D& box = Box("1", 0, 0);
    ScriptingObjectPtr self = Wrap(&box);
    // Remembered to tell whether a setter replaced the fixture. The first three calls change
    // nothing or less than the setters' tolerance, so the fixture stays, and the tiny offset is
    // not even stored: x remains 0.
    const b2Fixture* first = box.GetFixtures().at(0);

    Collider2D_set_isTrigger(self, 0);
    Vector2f nearlySame{0.000005f, 0.0f};
    Collider2D_INTERNAL_set_offset(self, &nearlySame);
    Vector2f sameSize{1.0f, 1.000001f};
    BoxCollider2D_INTERNAL_set_size(self, &sameSize);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetFixtures()[0], first) << "no rebuild";
    EXPECT_EQ(box.GetOffset().x, 0.0f);

    Collider2D_set_isTrigger(self, 1);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_TRUE(box.GetFixtures()[0]->IsSensor());
    Vector2f offset{0.5f, 0.0f};
    Collider2D_INTERNAL_set_offset(self, &offset);
    EXPECT_EQ(box.GetOffset().x, 0.5f);
    // A width of 0 is raised to 0.0001, the same floor that loaded sizes get, so the box still has
    // a shape.
    Vector2f size{0.0f, 2.0f};
    BoxCollider2D_INTERNAL_set_size(self, &size);
    EXPECT_EQ(box.GetSize().x, 0.0001f);
    EXPECT_EQ(box.GetSize().y, 2.0f);

    // Scripts can hold a plain null or a wrapper whose native object is gone; each call has to
    // raise the same exception for both before it touches the collider.
    for (ScriptingObjectPtr gone : {ScriptingObjectPtr(nullptr), Wrap(nullptr)})
    {
        EXPECT_TRUE(RaisesNullReference([&] { Collider2D_set_isTrigger(gone, 0); }));
        EXPECT_TRUE(RaisesNullReference([&] { Collider2D_get_attachedRigidbody(gone); }));
        EXPECT_TRUE(RaisesNullReference([&] { BoxCollider2D_INTERNAL_set_size(gone, &size); }));
    }
}

TEST_F(Physics2DBindingsTest, QueryCallsWriteHitsOnlyWhenFound)
{
    Box("1", 3, 0);
    ScriptingRaycastHit2D hit{};
    // A value no cast produces, so it shows whether a miss writes to the caller's struct.
    hit.distance = -1.0f;
    Vector2f origin{0.0f, 0.0f};
    Vector2f up{0.0f, 1.0f};
    EXPECT_EQ(Physics2D_INTERNAL_CALL_Internal_Raycast(&origin, &up, 10.0f, -1, -kInfinity, kInfinity, &hit), 0);
    EXPECT_EQ(hit.distance, -1.0f) << "left untouched";
    Vector2f right{2.0f, 0.0f};
    EXPECT_EQ(Physics2D_INTERNAL_CALL_Internal_Raycast(&origin, &right, 10.0f, -1, -kInfinity, kInfinity, &hit), 1);
    // The near side of the box is at 2.5, a quarter of the distance of 10; the direction's length
    // of 2 plays no part.
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hit.fraction, 0.25f, 1e-4f);
    EXPECT_EQ(hit.normal.x, -1.0f);

    // Passes the plane of the box at x = 20, far beside it. The script side gets an array of
    // length 0 and not null, so it can loop without a test.
    Ray away{Vector3f{20.0f, 0.0f, -10.0f}, Vector3f{0.0f, 0.0f, 1.0f}};
    ScriptingArrayPtr none = Physics2D_INTERNAL_CALL_GetRayIntersectionAll(&away, kInfinity, -1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(none), 0);
    Ray through{Vector3f{3.0f, 0.0f, -10.0f}, Vector3f{0.0f, 0.0f, 1.0f}};
    EXPECT_EQ(GetScriptingArrayLength(Physics2D_INTERNAL_CALL_GetRayIntersectionAll(&through, kInfinity, -1)), 1);
}
} // namespace
