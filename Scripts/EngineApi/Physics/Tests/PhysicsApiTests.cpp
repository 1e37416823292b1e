// The physics script classes over the real 3D and 2D physics modules and
// the real "OrvanEngine.dll": queries, hit values, collider wrappers and the
// records native physics fills for collision messages.

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/Physics2DBodies.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DScripting.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Physics/CollisionRecords.h"
#include "Scripts/EngineApi/Physics/PhysicsQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace E = OrvanEngine;
using Scripting::Ref;

namespace
{
    // Used as the reach of rays that should have no length limit.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Starts the scripting runtime once for the whole test program. Individual tests build and
    // tear down only the object model and physics modules on top of it.
    class ScriptRuntimeEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            // Comes before the runtime starts, so that the registration is in place during
            // initialisation.
            InstallEngineInternalCallRegistration();
            // Static, so the argument strings and the array stay valid after SetUp returns.
            static const char* const kArguments[] = {"EngineApiPhysicsTests"};
            // A fatal failure in a global environment's SetUp stops GoogleTest from running the
            // tests, so none of them meets a runtime that did not start.
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    // Registered during static initialisation because GoogleTest must know its environments before
    // the tests run. GoogleTest takes ownership of the pointer, so nothing here deletes it.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptRuntimeEnvironment);

    // Runs the call and gives the class name of the script exception it raised. C++ exceptions of
    // other types are not caught and go on to the test framework.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            return ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
        }
        // The angle brackets and spaces cannot be mistaken for a class name, so a comparison fails
        // with a readable message when the call returns normally.
        return "<nothing raised>";
    }

    // Both physics modules and the scripting manager over "OrvanEngine.dll",
    // so native physics objects get the engine API's wrapper classes.
    class PhysicsApiTest : public testing::Test
    {
    protected:
        // Builds the object model from the bottom up: registry and events, then both physics
        // modules, then class start-up, then the global managers, and finally the script assembly.
        // Producing a manager by class ID needs its class to be registered, which is why the
        // managers come after class start-up.
        void SetUp() override
        {
            CreateObjectRegistry();
            CreateEventManager();
            CreatePhysics2DModule();
            CreatePhysicsModule();
            StartObjectModelClasses();
            FinishObjectModelClasses();
            auto* settings = static_cast<Physics2DSettings*>(
                Produce(Physics2DSettings::kClassID, 0, kMemManager, ObjectCreationMode::Default));
            ASSERT_NE(settings, nullptr);
            // The defaults are filled in before the settings become the global manager, so code
            // that fetches the manager finds them initialised. The physics manager below is
            // treated in the same way.
            settings->Reset();
            SetGlobalManager(ManagerContext::kPhysics2DSettings, settings);
            auto* physics = static_cast<PhysicsManager*>(ProduceObjectOfClass(PhysicsManager::kClassID, kMemManager));
            ASSERT_NE(physics, nullptr);
            physics->Reset();
            SetGlobalManager(ManagerContext::kPhysicsManager, physics);
            auto* mono = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
            ASSERT_NE(mono, nullptr);
            SetGlobalManager(ManagerContext::kMonoManager, mono);
            // The name has to be set before FinishLoad, the step after which native modules know
            // the script classes.
            mono->SetAssemblyNames({"OrvanEngine.dll"});
            // Captures log output until the end of SetUp, which covers the assembly load on the
            // next line.
            ScopedLogCapture quiet;
            mono->FinishLoad(AwakeFromLoadMode(0));
        }

        // Stops the object model while both physics modules still exist, then destroys the modules
        // in the reverse of their creation order.
        void TearDown() override
        {
            StopObjectModel();
            DestroyPhysicsModule();
            DestroyPhysics2DModule();
        }

        // Makes a game object with a Transform and the named components. The names are native
        // class names, resolved by AddComponentByName.
        static GameObject& At(const char* name, float x, float y, float z, std::initializer_list<const char*> components)
        {
            GameObject& gameObject = CreateGameObject(name, {"Transform"});
            // Placed before the components are added, so a collider is created at its final
            // position and the tests need no simulation step before a query.
            gameObject.QueryTransform()->SetPosition(Vector3f(x, y, z));
            for (const char* component : components)
                AddComponentByName(gameObject, component);
            return gameObject;
        }

        // Gives the script wrapper already cached on a native object. Because it is the same
        // wrapper a query returns, the tests can compare pointers. The cast is unchecked: T must
        // be the wrapper's class or one of its bases.
        template <class T>
        static Ref<T> Wrap(Object& object)
        {
            return Ref<T>(static_cast<T*>(object.GetCachedScriptingObject()));
        }

        // The class ID selects the native component and T the script type to view it as, so a
        // BoxCollider can be wrapped as a plain Collider. The component must be present, since the
        // lookup result is dereferenced without a check.
        template <class T>
        static Ref<T> WrapComponent(GameObject& gameObject, int classID)
        {
            return Wrap<T>(*gameObject.QueryComponentByClassID(classID));
        }

        static Ref<OrvanEngine::Transform> TransformOf(GameObject& gameObject)
        {
            return Wrap<OrvanEngine::Transform>(*gameObject.QueryTransform());
        }
    };
}

// Covers the 3D ray queries: a hit, a ray that is too short, and directions whose length is zero
// or nearly zero. The box is centred at z = 5 and one unit deep, so its near face lies at z = 4.5.
TEST_F(PhysicsApiTest, RayCastsFindABoxAndShortDirectionsFindNothing)
{
    GameObject& boxObject = At("Box", 0, 0, 5, {"BoxCollider"});
    const Ref<E::BoxCollider> box = WrapComponent<E::BoxCollider>(boxObject, ::BoxCollider::kClassID);
    ASSERT_NE(box.Get(), nullptr);

    E::RaycastHit hit{};
    // The direction has length 2, yet the expected distance is 4.5 and not 2.25: distance is
    // measured in world units, not in multiples of the direction. The mask -1 has every bit set
    // and so includes every layer.
    ASSERT_TRUE(E::Physics::Raycast(E::Vector3(0, 0, 0), E::Vector3(0, 0, 2), hit, kInfinity, -1,
                                 E::QueryTriggerInteraction::UseGlobal));
    EXPECT_EQ(hit.get_collider().Get(), box.Get());
    EXPECT_NEAR(hit.get_distance(), 4.5f, 1e-4f);
    EXPECT_NEAR(hit.get_point().z, 4.5f, 1e-4f);
    // The normal points back toward the ray's origin, against its +z direction.
    EXPECT_NEAR(hit.get_normal().z, -1.0f, 1e-4f);

    E::RaycastHit rayHit{};
    // The face at 4.5 is within a reach of 10 but beyond the reach of 4 tried next.
    EXPECT_TRUE(E::Physics::Raycast(E::Ray{E::Vector3(0, 0, 0), E::Vector3(0, 0, 1)}, rayHit, 10.0f, -1));
    EXPECT_FALSE(E::Physics::Raycast(E::Ray{E::Vector3(0, 0, 0), E::Vector3(0, 0, 1)}, rayHit, 4.0f, -1));
    EXPECT_EQ(E::Physics::RaycastAll(E::Ray{E::Vector3(0, 0, 0), E::Vector3(0, 0, 1)}, kInfinity, -1).Length(), 1);

    E::RaycastHit missed{};
    // Filled with a collider beforehand to show that a rejected direction also clears the record;
    // a stale collider would otherwise survive the false result.
    missed.m_Collider = box;
    EXPECT_FALSE(E::Physics::Raycast(E::Vector3(0, 0, 0), E::Vector3(0, 0, 0), missed, kInfinity, -1,
                                  E::QueryTriggerInteraction::UseGlobal));
    EXPECT_EQ(missed.get_collider().Get(), nullptr);
    // A length of 1e-6 is under the 1e-5 limit, so this direction counts as having no length even
    // though it is not exactly zero.
    const E::Physics::HitArray none = E::Physics::RaycastAll(E::Vector3(0, 0, 0), E::Vector3(0, 0, 1e-6f), kInfinity, -1,
                                                       E::QueryTriggerInteraction::UseGlobal);
    // An empty array, not a null one, is the promised answer. Scripts can read its length without
    // a null check.
    ASSERT_FALSE(none.IsNull());
    EXPECT_EQ(none.Length(), 0);
}

// Native code writes hits straight into these structs, so a difference in size or offset would
// corrupt fields without any error. The test also checks that each native module looked up the
// same class objects that the registration created.
TEST_F(PhysicsApiTest, HitValuesKeepTheNativeLayouts)
{
    EXPECT_EQ(sizeof(E::RaycastHit), sizeof(ScriptingRaycastHit));
    // The collider is the last field, so its offset also covers the total size of what precedes
    // it: 12 + 12 + 4 + 4 + 8 = 40 bytes.
    EXPECT_EQ(offsetof(E::RaycastHit, m_Collider), offsetof(ScriptingRaycastHit, collider));
    EXPECT_EQ(sizeof(E::RaycastHit2D), sizeof(ScriptingRaycastHit2D));
    // Three two-float vectors and the distance come first, which puts the fraction at 3 * 8 + 4 =
    // 28.
    EXPECT_EQ(offsetof(E::RaycastHit2D, m_Fraction), offsetof(ScriptingRaycastHit2D, fraction));
    EXPECT_EQ(offsetof(E::RaycastHit2D, m_Collider), offsetof(ScriptingRaycastHit2D, m_Collider));
    EXPECT_EQ(sizeof(E::ContactPoint2D), sizeof(ScriptingContactPoint2D));
    // Two vectors of 12 bytes, two 4-byte instance IDs and a 4-byte separation make 36, with no
    // pointer and no padding.
    EXPECT_EQ(sizeof(E::ContactPoint), 36u);

    // The 2D module finds the engine API's classes by name.
    const Physics2DScriptClasses& classes = GetPhysics2DScriptClasses();
    EXPECT_EQ(classes.collision2D, E::Collision2D::s_ScriptingClass);
    EXPECT_EQ(classes.contactPoint2D, E::ContactPoint2D::s_ScriptingClass);
    EXPECT_EQ(classes.raycastHit2D, E::RaycastHit2D::s_ScriptingClass);
    // The 3D module keeps its own set of class pointers, so it is checked separately.
    EXPECT_EQ(GetPhysicsScriptingClasses().raycastHit, E::RaycastHit::s_ScriptingClass);
    EXPECT_EQ(GetPhysicsScriptingClasses().collision, E::Collision::s_ScriptingClass);
    EXPECT_EQ(GetPhysicsScriptingClasses().controllerColliderHit, E::ControllerColliderHit::s_ScriptingClass);
}

// Covers the 2D queries. The box stands at x = 3 but far away at z = 40, which shows that depth
// plays no part unless the caller gives a range.
TEST_F(PhysicsApiTest, TwoDimensionalQueriesMissWithZerosAndIgnoreDepth)
{
    GameObject& far = At("Far", 3, 0, 40, {"BoxCollider2D"});
    const Ref<E::Collider2D> collider = WrapComponent<E::Collider2D>(far, ::BoxCollider2D::kClassID);

    // Points up the y axis, away from the box, so the result is the zeroed value that Raycast
    // prepares before the query.
    const E::RaycastHit2D miss = E::Physics2D::Raycast(E::Vector2(0, 0), E::Vector2(0, 1), 10.0f, -1);
    EXPECT_EQ(miss.get_collider().Get(), nullptr);
    EXPECT_EQ(miss.get_fraction(), 0.0f);
    EXPECT_EQ(miss.get_point().x, 0.0f);
    EXPECT_EQ(miss.get_point().y, 0.0f);
    // With a null collider both derived getters must give null and not follow the missing
    // reference.
    EXPECT_EQ(miss.get_rigidbody().Get(), nullptr);
    EXPECT_EQ(miss.get_transform().Get(), nullptr);

    const E::RaycastHit2D hit = E::Physics2D::Raycast(E::Vector2(0, 0), E::Vector2(1, 0), 10.0f, -1);
    EXPECT_EQ(hit.get_collider().Get(), collider.Get());
    // The box is one unit wide and its near side is at x = 2.5. Over a reach of 10 that is 2.5 /
    // 10 = 0.25.
    EXPECT_NEAR(hit.get_fraction(), 0.25f, 1e-4f);
    // Without a body the collider's own transform answers.
    EXPECT_EQ(hit.get_transform().Get(), TransformOf(far).Get());
    // The same ray with depths 0 to 10 misses, since the box's z of 40 is outside that range.
    EXPECT_EQ(E::Physics2D::Raycast(E::Vector2(0, 0), E::Vector2(1, 0), 10.0f, -1, 0.0f, 10.0f).get_collider().Get(), nullptr);

    // The box covers x from 2.5 to 3.5, so its centre is found and the origin tested next is not.
    EXPECT_EQ(E::Physics2D::OverlapPoint(E::Vector2(3, 0), -1).Get(), collider.Get());
    EXPECT_EQ(E::Physics2D::OverlapPoint(E::Vector2(0, 0), -1).Get(), nullptr);
    const E::Physics2D::ColliderArray all = E::Physics2D::OverlapPointAll(E::Vector2(3, 0), -1);
    ASSERT_EQ(all.Length(), 1);
    EXPECT_EQ(all[0].Get(), collider.Get());
    // Travels along z through the box's position. It starts at z = -10 and needs a reach of 50 to
    // arrive at z = 40, hence the infinite distance.
    EXPECT_EQ(E::Physics2D::GetRayIntersectionAll(E::Ray{E::Vector3(3, 0, -10), E::Vector3(0, 0, 1)}, kInfinity, -1).Length(), 1);
}

// The collider sits on a child of the object that carries the body, so the collider's transform
// and the body's are different objects and the test can tell which one is returned.
TEST_F(PhysicsApiTest, TwoDimensionalHitPrefersTheBodysTransform)
{
    GameObject& body = At("Body", 0, 0, 0, {"Rigidbody2D"});
    GameObject& part = At("Part", 3, 0, 0, {"BoxCollider2D"});
    // Keeps the part at x = 3 in the world. The collider already exists at this point, so the
    // query also shows that it belongs to the body after being moved under it.
    part.QueryTransform()->SetParent(body.QueryTransform(), TransformParentMode::WorldPositionStays);
    const E::RaycastHit2D hit = E::Physics2D::Raycast(E::Vector2(0, 0.2f), E::Vector2(1, 0), 10.0f, -1);
    // An assertion, because the checks that follow mean nothing if the ray struck something else.
    ASSERT_EQ(hit.get_collider().Get(), WrapComponent<E::Collider2D>(part, ::BoxCollider2D::kClassID).Get());
    EXPECT_EQ(hit.get_rigidbody().Get(), WrapComponent<E::Rigidbody2D>(body, ::Rigidbody2D::kClassID).Get());
    EXPECT_EQ(hit.get_transform().Get(), TransformOf(body).Get());

    // A destroyed collider answers null rather than raising.
    E::RaycastHit2D stale = hit;
    // Destroys only the part. The body is still alive, so the null answers below come from the
    // destroyed collider alone.
    DestroyObject(&part);
    EXPECT_EQ(stale.get_rigidbody().Get(), nullptr);
    EXPECT_EQ(stale.get_transform().Get(), nullptr);
    // The script wrapper outlives its native object. Reading the collider hands back the wrapper
    // as it is, so a non-null pointer here does not prove that the collider still lives.
    EXPECT_NE(stale.get_collider().Get(), nullptr);
}

// Writes through the script wrappers and reads the native objects to show that both views share
// one state. The values differ per axis so that swapped components would be noticed.
TEST_F(PhysicsApiTest, ColliderWrappersReachTheNativeColliders)
{
    GameObject& body = At("Body", 0, 0, 0, {"Rigidbody", "BoxCollider"});
    auto& native = *static_cast<::BoxCollider*>(body.QueryComponentByClassID(::BoxCollider::kClassID));
    const Ref<E::BoxCollider> box = Wrap<E::BoxCollider>(native);
    box->set_center(E::Vector3(1, 2, 3));
    box->set_size(E::Vector3(4, 5, 6));
    EXPECT_EQ(native.GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(native.GetSize(), Vector3f(4, 5, 6));
    EXPECT_EQ(box->get_center().z, 3.0f);
    box->set_isTrigger(true);
    EXPECT_TRUE(native.GetIsTrigger());
    // The body is on the same game object as the collider, and the getter must return that body's
    // cached wrapper.
    EXPECT_EQ(box->get_attachedRigidbody().Get(), WrapComponent<E::Rigidbody>(body, ::Rigidbody::kClassID).Get());
    EXPECT_TRUE(box->get_enabled());
    box->set_enabled(false);
    EXPECT_FALSE(box->get_enabled());

    GameObject& flat = At("Flat", 0, 0, 0, {"BoxCollider2D"});
    auto& native2D = *static_cast<::BoxCollider2D*>(flat.QueryComponentByClassID(::BoxCollider2D::kClassID));
    const Ref<E::BoxCollider2D> box2D = Wrap<E::BoxCollider2D>(native2D);
    box2D->set_offset(E::Vector2(0.5f, 0.25f));
    box2D->set_size(E::Vector2(2, 3));
    box2D->set_isTrigger(true);
    EXPECT_EQ(native2D.GetOffset().x, 0.5f);
    EXPECT_EQ(native2D.GetSize().y, 3.0f);
    EXPECT_TRUE(native2D.GetIsTrigger());
    // This object has no Rigidbody2D. A missing body is an ordinary null answer and not an error.
    EXPECT_EQ(box2D->get_attachedRigidbody().Get(), nullptr);

    DestroyObject(&body);
    // Calling a wrapper whose native object is gone raises, in contrast to the 2D hit value, whose
    // body and transform getters answer null.
    EXPECT_EQ(Raised([&] { box->get_enabled(); }), "NullReferenceException");
}

// Builds collision records by hand to check which object their getters report. The body wins while
// it lives, and the collider takes over once the body is destroyed. Body and wall are separate
// objects so that the two answers differ.
TEST_F(PhysicsApiTest, CollisionsFallBackToTheColliderWhenTheBodyDies)
{
    GameObject& body = At("Body", 0, 0, 0, {"Rigidbody"});
    GameObject& wall = At("Wall", 5, 0, 0, {"BoxCollider"});
    auto* collision = static_cast<E::Collision*>(NewScriptingObject(E::Collision::s_ScriptingClass));
    collision->m_Rigidbody = WrapComponent<E::Rigidbody>(body, ::Rigidbody::kClassID);
    collision->m_Collider = WrapComponent<E::Collider>(wall, ::BoxCollider::kClassID);
    collision->m_RelativeVelocity = E::Vector3(1, 2, 3);
    collision->m_Contacts = Scripting::ArrayRef<E::ContactPoint>::New(2);
    collision->m_Contacts[1].m_Separation = 0.5f;
    EXPECT_EQ(collision->get_transform().Get(), TransformOf(body).Get());
    // The getter returns a Component, so the body is cast to that base before the pointers are
    // compared.
    EXPECT_EQ(collision->get_other().Get(), static_cast<E::Component*>(collision->m_Rigidbody.Get()));
    // The obsolete getter repeats the relative velocity, whose y is 2, while the friction sum is
    // zero.
    EXPECT_EQ(collision->get_impactForceSum().y, 2.0f);
    EXPECT_EQ(collision->get_frictionForceSum().x, 0.0f);

    const Ref<E::Collision::Enumerator> contacts = collision->GetEnumerator();
    // A new enumerator stands before the first contact, so Current raises until MoveNext has been
    // called.
    EXPECT_EQ(Raised([&] { contacts->get_Current(); }), "InvalidOperationException");
    int seen = 0;
    while (contacts->MoveNext())
        ++seen;
    // The array was created with two elements, and the loop must visit both and then stop.
    EXPECT_EQ(seen, 2);

    auto* flat = static_cast<E::Collision2D*>(NewScriptingObject(E::Collision2D::s_ScriptingClass));
    GameObject& body2D = At("Body2D", 0, 0, 0, {"Rigidbody2D"});
    GameObject& wall2D = At("Wall2D", 5, 0, 0, {"BoxCollider2D"});
    flat->m_Rigidbody = WrapComponent<E::Rigidbody2D>(body2D, ::Rigidbody2D::kClassID);
    flat->m_Collider = WrapComponent<E::Collider2D>(wall2D, ::BoxCollider2D::kClassID);
    EXPECT_EQ(flat->get_gameObject().Get(), Wrap<OrvanEngine::GameObject>(body2D).Get());

    // Destroyed and not set to null: both records still hold their body wrappers, so the getters
    // have to detect a dead native object as well as a null reference.
    DestroyObject(&body);
    DestroyObject(&body2D);
    EXPECT_EQ(collision->get_transform().Get(), TransformOf(wall).Get());
    EXPECT_EQ(collision->get_gameObject().Get(), Wrap<OrvanEngine::GameObject>(wall).Get());
    EXPECT_EQ(collision->get_other().Get(), static_cast<E::Component*>(collision->m_Collider.Get()));
    EXPECT_EQ(flat->get_transform().Get(), TransformOf(wall2D).Get());
    EXPECT_EQ(flat->get_gameObject().Get(), Wrap<OrvanEngine::GameObject>(wall2D).Get());
}

// Copies a native field block into a script object and reads it through the getters, which works
// only if both sides agree on field order and types.
TEST_F(PhysicsApiTest, NativeTwoDimensionalCollisionsAreReadByTheRecord)
{
    // Zero-initialised, so the references and the contact array that are not set below read as
    // null.
    ScriptingCollision2DFields fields{};
    fields.m_RelativeVelocity = Vector2f{1.5f, -2.0f};
    fields.m_Enabled = true;
    auto* flat = static_cast<E::Collision2D*>(NewScriptingObject(E::Collision2D::s_ScriptingClass));
    // Object fields begin after the runtime's header, so the copy starts there. Writing from the
    // object's own address would overwrite the header.
    std::memcpy(reinterpret_cast<char*>(flat) + kScriptingObjectHeaderSize, &fields, sizeof(fields));
    EXPECT_EQ(flat->get_relativeVelocity().x, 1.5f);
    EXPECT_EQ(flat->get_relativeVelocity().y, -2.0f);
    EXPECT_TRUE(flat->get_enabled());
    EXPECT_TRUE(flat->get_contacts().IsNull());
}

// Checks the integer storage behind the bool property, then the getters that take their answer
// from the collider.
TEST_F(PhysicsApiTest, ControllerHitsStorePushAsAWordAndAskTheCollider)
{
    GameObject& body = At("Body", 0, 0, 0, {"Rigidbody", "BoxCollider"});
    auto* hit = static_cast<E::ControllerColliderHit*>(NewScriptingObject(E::ControllerColliderHit::s_ScriptingClass));
    hit->set_push(true);
    EXPECT_EQ(hit->m_Push, 1);
    EXPECT_TRUE(hit->get_push());
    hit->set_push(false);
    EXPECT_EQ(hit->m_Push, 0);
    // No collider has been set yet. This record raises in that case, where RaycastHit2D would
    // return null.
    EXPECT_EQ(Raised([&] { hit->get_rigidbody(); }), "NullReferenceException");

    hit->m_Collider = WrapComponent<E::Collider>(body, ::BoxCollider::kClassID);
    // The collider shares its object with the Rigidbody, so the body found through it is the one
    // on the same object.
    EXPECT_EQ(hit->get_rigidbody().Get(), WrapComponent<E::Rigidbody>(body, ::Rigidbody::kClassID).Get());
    EXPECT_EQ(hit->get_transform().Get(), TransformOf(body).Get());
    EXPECT_EQ(hit->get_gameObject().Get(), Wrap<OrvanEngine::GameObject>(body).Get());
}

namespace CollisionScripts
{
    // What the listener saw, by message.
    struct Seen
    {
        // Keeps the records themselves so that the test can inspect them after the simulation
        // steps; stays and exits need only a count.
        std::vector<Ref<E::Collision>> enters;
        int stays = 0;
        int exits = 0;
    };
    // Shared by all listener instances, since the scripts are created by the engine and the test
    // has no direct hold on them. A test that uses it clears it first.
    inline Seen s_Seen;

    class CollisionListener : public E::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(CollisionListener)
    public:
        // Stores the record even if it is null, which lets the test report a message that arrived
        // without its collision. The other two handlers count only messages that carry one.
        void OnCollisionEnter(Ref<E::Collision> collision) { s_Seen.enters.push_back(collision); }
        void OnCollisionStay(Ref<E::Collision> collision)
        {
            if (!collision.IsNull())
                ++s_Seen.stays;
        }
        void OnCollisionExit(Ref<E::Collision> collision)
        {
            if (!collision.IsNull())
                ++s_Seen.exits;
        }
    };

    // Registers the listener in an image of its own on first use and returns the same class
    // afterwards, because the function-local static is initialised once. It needs MonoBehaviour's
    // class to be set, so it is called from within a test and not during static initialisation.
    ScriptingClassPtr ListenerClass()
    {
        static const ScriptingClassPtr s_Class = [] {
            const ScriptingImagePtr image = CreateScriptingImage("PhysicsCollisionScripts.dll");
            Scripting::ClassBuilder<CollisionListener> builder(image, "PhysicsCollisionScripts", "CollisionListener",
                                                               E::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, OnCollisionEnter);
            ORVAN_SCRIPTING_METHOD(builder, OnCollisionStay);
            ORVAN_SCRIPTING_METHOD(builder, OnCollisionExit);
            return builder.Register();
        }();
        return s_Class;
    }
}

// Converts one native record twice, once for each participant, and checks that each gets the other
// as its collision partner. The record is written by hand, so no simulation influences the
// numbers.
TEST_F(PhysicsApiTest, CollisionRecordsBecomeTheReceivingSidesCollision)
{
    GameObject& ball = At("Ball", 0, 1, 0, {"Rigidbody", "SphereCollider"});
    GameObject& box = At("Box", 0, 0, 0, {"BoxCollider"});
    ::Rigidbody* body = static_cast<::Rigidbody*>(ball.QueryComponentByClassID(::Rigidbody::kClassID));
    auto* sphere = static_cast<::Collider*>(ball.QueryComponentByClassID(::SphereCollider::kClassID));
    auto* boxCollider = static_cast<::Collider*>(box.QueryComponentByClassID(::BoxCollider::kClassID));

    Collision record;
    // There is no second body to fill in, because the box has none. This is why the ball's view
    // has a null rigidbody.
    record.rigidbodyA = body;
    record.colliderA = sphere;
    record.colliderB = boxCollider;
    record.impulse = Vector3f(0, 5, 0);
    record.relativeVelocity = Vector3f(1, 2, 3);
    record.contacts.push_back(CollisionContact{sphere, boxCollider, Vector3f(0, 0.5f, 0), Vector3f(0, 1, 0), -0.01f});
    // A contact whose shape A was gone when it was reported.
    record.contacts.push_back(CollisionContact{nullptr, boxCollider, Vector3f(1, 0.5f, 0), Vector3f(0, 1, 0), 0.0f});

    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    // The values expected for one receiving side. The last field concerns the second contact,
    // whose shape A is null.
    struct Side
    {
        std::uint8_t flipped;
        E::Rigidbody* rigidbody;
        E::Collider* collider;
        float velocitySign;
        int thisID;
        int otherID;
        float normalY;
        int secondOtherID;
    };
    const int sphereID = sphere->GetInstanceID();
    const int boxID = boxCollider->GetInstanceID();
    const Side sides[] = {
        // Side A, the ball, sees the box, which has no body.
        {0, nullptr, WrapComponent<E::Collider>(box, ::BoxCollider::kClassID).Get(), -1.0f, sphereID, boxID, 1.0f,
         boxID},
        // Side B, the box, sees the ball and its body.
        {1, WrapComponent<E::Rigidbody>(ball, ::Rigidbody::kClassID).Get(),
         WrapComponent<E::Collider>(ball, ::SphereCollider::kClassID).Get(), 1.0f, boxID, sphereID, -1.0f, 0},
    };
    // The same record serves both passes and only flipped changes, so the conversion must read the
    // flag and not alter the record.
    for (const Side& side : sides)
    {
        // Adds the flag to failure messages; without it, a failure would not tell which side was
        // being checked.
        SCOPED_TRACE(static_cast<int>(side.flipped));
        record.flipped = side.flipped;
        Ref<E::Collision> collision(static_cast<E::Collision*>(physics->ConvertCollision(&record)));
        ASSERT_FALSE(collision.IsNull());
        EXPECT_EQ(collision->get_rigidbody().Get(), side.rigidbody);
        EXPECT_EQ(collision->get_collider().Get(), side.collider);
        // The impulse is the same for both sides. Only the relative velocity and the contact
        // normals change sign.
        EXPECT_EQ(collision->get_impulse().y, 5.0f);
        // The record's z is 3, so the ball sees -3 and the box sees 3.
        EXPECT_EQ(collision->get_relativeVelocity().z, side.velocitySign * 3.0f);
        const Scripting::ArrayRef<E::ContactPoint> contacts = collision->get_contacts();
        ASSERT_EQ(contacts.Length(), 2);
        EXPECT_EQ(contacts[0].m_ThisColliderInstanceID, side.thisID);
        EXPECT_EQ(contacts[0].m_OtherColliderInstanceID, side.otherID);
        EXPECT_EQ(contacts[0].m_Normal.y, side.normalY);
        EXPECT_EQ(contacts[0].m_Point.y, 0.5f);
        EXPECT_EQ(contacts[0].m_Separation, -0.01f);
        // Seen from the box, the other shape is the missing one and its ID is 0. Seen from the
        // ball, the other shape is the box, which is still known.
        EXPECT_EQ(contacts[1].m_OtherColliderInstanceID, side.secondOtherID);
        EXPECT_EQ(contacts[1].m_Point.x, 1.0f);
    }
}

// Follows the messages from a real simulation: one enter on landing, stays while the ball rests,
// and one exit when it leaves.
TEST_F(PhysicsApiTest, ScriptOnAFallingBallGetsItsCollisions)
{
    // The record is global to the test program, so it has to start empty.
    CollisionScripts::s_Seen = {};
    GameObject& box = At("Box", 0, 0, 0, {"BoxCollider"});
    // One unit high and centred on the origin, so the top face is at y = 0.5. The extra width
    // keeps the ball well away from the edges.
    static_cast<::BoxCollider*>(box.QueryComponentByClassID(::BoxCollider::kClassID))->SetSize(Vector3f(4, 1, 4));
    GameObject& ball = At("Ball", 0, 1.2f, 0, {"Rigidbody", "SphereCollider"});
    // Attaches the script class through a native MonoBehaviour, the component that receives the
    // collision messages.
    AddComponent(ball, MonoBehaviour::kClassID, CollisionScripts::ListenerClass());
    auto& physics = *GetPhysicsManagerPtr();

    for (int i = 0; i < 20; ++i)
        physics.FixedUpdate();
    const CollisionScripts::Seen& seen = CollisionScripts::s_Seen;
    // Contact lasting over several steps must not produce further enters. The assertion also
    // protects the element access that follows.
    ASSERT_EQ(seen.enters.size(), 1u);
    // Refers to an element inside the vector, so it stays valid only while no further enter is
    // added.
    const Ref<E::Collision>& collision = seen.enters[0];
    ASSERT_FALSE(collision.IsNull()) << "the message carries its Collision";
    EXPECT_EQ(collision->get_collider().Get(), WrapComponent<E::Collider>(box, ::BoxCollider::kClassID).Get());
    // The box is static and has no body, so the record offers only its collider and game object.
    EXPECT_EQ(collision->get_rigidbody().Get(), nullptr);
    EXPECT_EQ(collision->get_gameObject().Get(), Wrap<E::GameObject>(box).Get());
    const Scripting::ArrayRef<E::ContactPoint> contacts = collision->get_contacts();
    ASSERT_GT(contacts.Length(), 0);
    // From the ball's script, the sphere is this collider and the box is the other one.
    EXPECT_EQ(contacts[0].m_ThisColliderInstanceID,
              ball.QueryComponentByClassID(::SphereCollider::kClassID)->GetInstanceID());
    // The ball touches the top face at y = 0.5; the tolerance leaves room for small overlap in the
    // solver.
    EXPECT_NEAR(contacts[0].m_Point.y, 0.5f, 0.05f);
    EXPECT_GT(seen.stays, 0);
    EXPECT_EQ(seen.exits, 0);

    auto* body = static_cast<::Rigidbody*>(ball.QueryComponentByClassID(::Rigidbody::kClassID));
    // Sends the ball upward fast enough to break contact within the next few steps.
    body->SetVelocity(Vector3f(0, 10, 0));
    for (int i = 0; i < 5; ++i)
        physics.FixedUpdate();
    // Since seen is a reference to the global record, it already includes the new messages. The
    // ball must not have landed again, so the enter count remains 1.
    EXPECT_EQ(seen.exits, 1);
    EXPECT_EQ(seen.enters.size(), 1u);
}

// Looks the queries up by reflection and calls one through the runtime, which tests the
// registration itself and not only the C++ functions behind it.
TEST_F(PhysicsApiTest, ScriptsReachTheQueriesThatFillAHitByReference)
{
    GameObject& boxObject = At("Box", 0, 0, 5, {"BoxCollider"});
    const Ref<E::BoxCollider> box = WrapComponent<E::BoxCollider>(boxObject, ::BoxCollider::kClassID);
    std::vector<ScriptingMethodPtr> methods;
    GetScriptingClassMethods(E::Physics::s_ScriptingClass, methods);
    std::vector<int> raycasts;
    ScriptingMethodPtr rayForm = nullptr;
    bool internal = false;
    for (ScriptingMethodPtr method : methods)
    {
        const std::string name = ScriptingMethodGetName(method);
        // Parameter 2 is the hit record. The result is accumulated with or, so later methods in
        // the list cannot undo a match.
        internal = internal || (name == "Internal_Raycast" && ScriptingMethodParameterIsByRef(method, 2));
        if (name != "Raycast")
            continue;
        raycasts.push_back(ScriptingMethodGetParamCount(method));
        // The parameter count alone identifies the form that takes a ray, a hit, a distance and a
        // mask.
        if (ScriptingMethodGetParamCount(method) == 4)
            rayForm = method;
    }
    // Sorted so that the comparison does not depend on the order in which the runtime lists
    // methods.
    std::sort(raycasts.begin(), raycasts.end());
    EXPECT_EQ(raycasts, (std::vector<int>{4, 5, 6}));
    EXPECT_TRUE(internal);
    ASSERT_NE(rayForm, nullptr);
    ASSERT_TRUE(ScriptingMethodParameterIsByRef(rayForm, 1));

    // Invoked the way the runtime calls it, the hit comes back through the argument.
    E::Ray ray{E::Vector3(0, 0, 0), E::Vector3(0, 0, 1)};
    float distance = 10.0f;
    std::int32_t mask = -1;
    // Arguments travel as boxed objects. The slot for the by-reference hit starts as null, and the
    // call puts a boxed RaycastHit there.
    ScriptingObjectPtr arguments[4] = {BoxScriptingValue(Scripting::ClassOf<E::Ray>::Get(), &ray), nullptr,
                                       BoxScriptingValue(GetScriptingCorlibClasses().m_Single, &distance),
                                       BoxScriptingValue(GetScriptingCorlibClasses().m_Int32, &mask)};
    ScriptingObjectPtr result = nullptr;
    // The method is static, so there is no target object. A true return says that the invocation
    // worked; whether the ray hit is in the boxed result.
    ASSERT_TRUE(InvokeScriptingMethodBoxed(rayForm, nullptr, arguments, 4, &result));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(UnboxScriptingObject(result)));
    ASSERT_NE(arguments[1], nullptr);
    // Unboxing gives the address inside the boxed object, so this reference reads the hit in place
    // and depends on that object staying alive.
    const auto& hit = *static_cast<E::RaycastHit*>(UnboxScriptingObject(arguments[1]));
    EXPECT_EQ(hit.get_collider().Get(), box.Get());
    EXPECT_NEAR(hit.get_distance(), 4.5f, 1e-4f);

    // The vector is reused, so the Physics methods are removed before those of Physics2D are
    // gathered.
    methods.clear();
    GetScriptingClassMethods(E::Physics2D::s_ScriptingClass, methods);
    // In the 2D form the hit follows the six inputs, at index 6. Exactly one method may match.
    EXPECT_EQ(1, std::count_if(methods.begin(), methods.end(), [](ScriptingMethodPtr method) {
                  return std::string(ScriptingMethodGetName(method)) == "Internal_Raycast" &&
                         ScriptingMethodParameterIsByRef(method, 6);
              }));
}
