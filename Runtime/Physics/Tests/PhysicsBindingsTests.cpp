/*
 * Calls the script-facing physics natives directly with wrapper objects and checks the outcome on
 * the native colliders and bodies behind them. The fixture starts the scripting runtime, then the
 * object model with the engine's script behaviours, then a MonoManager that loads the assembly,
 * and last fetches the physics class table. Tests hand in wrappers and vector addresses, read
 * results back through hit structs or managed arrays, and turn scripting exceptions into plain
 * text for comparison.
 */
#include "Runtime/Physics/PhysicsBindings.h"

#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Tests/Support/PhysicsManagedClasses.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace
{
// SetUp runs again for each test, while the static flag lasts for the whole process, so the
// managed classes are registered a single time.
void RegisterEngineTestClasses()
{
    static bool s_Registered = false;
    if (!s_Registered)
        PhysicsManagedClasses::Register();
    s_Registered = true;
}

// Runs the call and turns a scripting exception into class name, colon, space and message. A null
// message counts as empty text, which is why the expectations below end in "Exception: " with a
// trailing space. C++ exceptions of other types are not caught here and reach the test framework.
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ThrownScriptingException& thrown)
    {
        ScriptingExceptionPtr exception = thrown.GetException();
        const std::string message =
            exception->m_Message.Get() != nullptr ? ScriptingStringToUTF8(exception->m_Message.Get()) : "";
        return std::string(ScriptingClassGetName(GetScriptingObjectClass(exception))) + ": " + message;
    }
    // Reached when the call returns normally; the text can't equal an expected exception, so a
    // failed comparison shows what happened.
    return "<nothing raised>";
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

class PhysicsBindingsTest : public PhysicsTest
{
protected:
    // Order matters here: the runtime comes up before the classes are registered, and the
    // behaviours are chosen before the base SetUp, which passes m_ScriptBehaviours on to
    // StartObjectModel. A failed ASSERT leaves the method early, and the test body is then
    // skipped.
    void SetUp() override
    {
        static const char* const kArgs[] = {"PhysicsTests"};
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
        RegisterEngineTestClasses();
        m_ScriptBehaviours = ScriptBehaviours::Engine;
        PhysicsTest::SetUp();
        m_Mono = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
        ASSERT_NE(m_Mono, nullptr);
        SetGlobalManager(ManagerContext::kMonoManager, m_Mono);
        m_Mono->SetAssemblyNames({"OrvanEngine.dll"});
        // Stays open until SetUp returns, so it covers both the assembly load and the class lookup
        // after it.
        ScopedLogCapture quiet;
        m_Mono->FinishLoad(AwakeFromLoadMode(0));
        GetPhysicsScriptingClasses();
    }

    static ScriptingObjectPtr Wrapper(Object& object) { return object.GetCachedScriptingObject(); }

    // Copies the elements out as structs, with the struct's own size as the stride. An array of
    // length zero gives an empty vector.
    static std::vector<ScriptingRaycastHit> Hits(ScriptingArrayPtr array)
    {
        std::vector<ScriptingRaycastHit> hits(static_cast<std::size_t>(GetScriptingArrayLength(array)));
        for (std::size_t i = 0; i < hits.size(); ++i)
            hits[i] = *static_cast<ScriptingRaycastHit*>(
                ScriptingArrayElementAddress(array, static_cast<std::intptr_t>(i), sizeof(ScriptingRaycastHit)));
        return hits;
    }

    MonoManager* m_Mono = nullptr;
};
} // namespace

TEST_F(PhysicsBindingsTest, RayTableThroughTheNatives)
{
    BoxCollider* boxes[3];
    for (int i = 0; i < 3; ++i)
        boxes[i] = &MakeBox(Vector3f(0, 0, 3.0f * static_cast<float>(i)));
    // The middle box is the one hit that depends on the trigger interaction: its distance of 7.5
    // comes and goes in the table below.
    boxes[1]->SetIsTrigger(true);
    GameObject& ball = MakeObject(Vector3f(0, 0, 12), {"SphereCollider"});
    // The ball's near side is at z = 12 - 1 = 11, which is 16 from the origin at z = -5.
    SphereOf(ball).SetRadius(1.0f);

    Vector3f origin(0, 0, -5);
    struct Case
    {
        Vector3f direction;
        float maxDistance;
        int layerMask;
        int interaction;
        std::vector<float> distances; // sorted
    };
    // The unit boxes have their near faces at z = -0.5, 2.5 and 5.5, hence 4.5, 7.5 and 10.5. A
    // direction of length 2 gives the same distances, so the natives measure in world units, while
    // 1e-6 is as good as no direction. Interaction 1 drops the trigger, and 7 behaves like 0. A
    // mask of 0 hits nothing, whatever the interaction.
    const std::vector<Case> cases = {
        {Vector3f(0, 0, 2), kInfinity, -1, 0, {4.5f, 7.5f, 10.5f, 16.0f}},
        {Vector3f(0, 0, 1), kInfinity, -1, 1, {4.5f, 10.5f, 16.0f}},
        {Vector3f(0, 0, 1), kInfinity, -1, 7, {4.5f, 7.5f, 10.5f, 16.0f}},
        {Vector3f(0, 0, 1), 0.0f, -1, 0, {}},
        {Vector3f(0, 0, 1), 8.0f, -1, 0, {4.5f, 7.5f}},
        {Vector3f(0, 0, 1), kInfinity, 0, 2, {}},
        {Vector3f(0, 0, 0), kInfinity, -1, 0, {}},
        {Vector3f(0, 0, 1e-6f), kInfinity, -1, 0, {}},
    };
    for (const Case& c : cases)
    {
        Vector3f direction = c.direction;
        std::vector<ScriptingRaycastHit> hits =
            Hits(Physics_INTERNAL_CALL_RaycastAll(&origin, &direction, c.maxDistance, c.layerMask, c.interaction));
        std::vector<float> distances;
        for (const ScriptingRaycastHit& hit : hits)
        {
            distances.push_back(hit.distance);
            EXPECT_NE(hit.collider, nullptr);
        }
        // Sorted because the test relies on no order among the hits.
        std::sort(distances.begin(), distances.end());
        EXPECT_EQ(distances, c.distances) << c.direction.z << " " << c.maxDistance << " " << c.interaction;

        // Filled with a wrong collider and an impossible distance beforehand, so that a miss shows
        // which fields the native writes: the collider is cleared and the distance stays at -3.
        ScriptingRaycastHit closest{};
        closest.collider = Wrapper(*boxes[2]);
        closest.distance = -3.0f;
        const bool found = Physics_INTERNAL_CALL_Internal_Raycast(&origin, &direction, &closest, c.maxDistance,
                                                                  c.layerMask, c.interaction) != 0;
        EXPECT_EQ(found, !c.distances.empty());
        if (found)
        {
            EXPECT_FLOAT_EQ(closest.distance, c.distances.front());
            // Each case that hits anything has the first box as its nearest, so one expectation
            // serves them all.
            EXPECT_EQ(closest.collider, Wrapper(*boxes[0]));
            EXPECT_EQ(closest.normal, Vector3f(0, 0, -1));
        }
        else
        {
            EXPECT_EQ(closest.collider, nullptr);
            EXPECT_EQ(closest.distance, -3.0f); // the other fields keep what they held
        }
    }

    // Each call gives an array of its own; hits name their colliders' wrappers.
    Vector3f forward(0, 0, 1);
    // The first array is kept across a second cast that finds nothing. If both shared storage, the
    // four hits read afterwards would be gone.
    ScriptingArrayPtr first = Physics_INTERNAL_CALL_RaycastAll(&origin, &forward, kInfinity, -1, 2);
    // The second ray starts at the ball's centre; a shape that contains the origin isn't hit, and
    // nothing lies further along z.
    Vector3f inside(0, 0, 12);
    ScriptingArrayPtr second = Physics_INTERNAL_CALL_RaycastAll(&inside, &forward, kInfinity, -1, 2);
    EXPECT_EQ(GetScriptingArrayLength(second), 0);
    std::vector<ScriptingRaycastHit> hits = Hits(first);
    ASSERT_EQ(hits.size(), 4u);
    for (const ScriptingRaycastHit& hit : hits)
    {
        if (hit.distance == 16.0f)
        {
            EXPECT_EQ(hit.collider, Wrapper(SphereOf(ball)));
        }
    }
}

// Box and body sit on one game object, so the box reports that body as attached, while the lone
// ball further down reports null. Setters are checked on the native object and getters through the
// wrapper, which catches a native that forwards to the wrong property.
TEST_F(PhysicsBindingsTest, ComponentCallsForwardToTheirObjects)
{
    GameObject& gameObject = MakeObject(Vector3f(0, 0, 0), {"BoxCollider", "Rigidbody"});
    BoxCollider& box = BoxOf(gameObject);
    Rigidbody& body = BodyOf(gameObject);
    ScriptingObjectPtr boxWrapper = Wrapper(box);
    ScriptingObjectPtr bodyWrapper = Wrapper(body);

    Vector3f center(1, 2, 3);
    BoxCollider_INTERNAL_set_center(boxWrapper, &center);
    Vector3f read;
    BoxCollider_INTERNAL_get_center(boxWrapper, &read);
    EXPECT_EQ(read, center);
    // A negative extent is stored as given and only raises the warning flag.
    Vector3f size(-2, 1, 1);
    BoxCollider_INTERNAL_set_size(boxWrapper, &size);
    EXPECT_EQ(box.GetSize(), Vector3f(-2, 1, 1));
    EXPECT_TRUE(box.HasNegativeSizeWarning());

    EXPECT_EQ(Collider_get_attachedRigidbody(boxWrapper), bodyWrapper);
    EXPECT_EQ(Collider_get_enabled(boxWrapper), 1);
    Collider_set_enabled(boxWrapper, 0);
    EXPECT_FALSE(box.GetEnabled());
    EXPECT_EQ(Collider_get_enabled(boxWrapper), 0);
    // Flags arrive as integers, and 2 shows that a value other than 0 and 1 still counts as true.
    Collider_set_isTrigger(boxWrapper, 2);
    EXPECT_TRUE(box.GetIsTrigger());

    Rigidbody_set_isKinematic(bodyWrapper, 1);
    EXPECT_TRUE(body.GetIsKinematic());
    Rigidbody_set_useGravity(bodyWrapper, 0);
    EXPECT_FALSE(body.GetUseGravity());

    GameObject& ball = MakeObject(Vector3f(5, 0, 0), {"SphereCollider"});
    SphereCollider_set_radius(Wrapper(SphereOf(ball)), 2.5f);
    EXPECT_EQ(SphereOf(ball).GetRadius(), 2.5f);
    EXPECT_EQ(Collider_get_attachedRigidbody(Wrapper(SphereOf(ball))), nullptr);
}

TEST_F(PhysicsBindingsTest, NullAndDestroyedReceiversRaise)
{
    GameObject& gameObject = MakeObject(Vector3f(0, 0, 0), {"Rigidbody"});
    // Taken before the component is destroyed: the wrapper remains, but has no native object
    // behind it, and must raise just as a null receiver does.
    ScriptingObjectPtr bodyWrapper = Wrapper(BodyOf(gameObject));
    DestroyObject(&BodyOf(gameObject));
    EXPECT_EQ(Raised([&] { Rigidbody_set_isKinematic(bodyWrapper, 1); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { Collider_set_enabled(nullptr, 1); }), "NullReferenceException: ");
    Vector3f value;
    EXPECT_EQ(Raised([&] { BoxCollider_INTERNAL_get_center(nullptr, &value); }), "NullReferenceException: ");
}

TEST_F(PhysicsBindingsTest, ClassCacheLogsOnlyTheRequiredMissingClasses)
{
    // The capture has to be open before the reload, because the table was already built once in
    // SetUp and its messages went to the capture there.
    ScopedLogCapture capture;
    m_Mono->FinishLoad(AwakeFromLoadMode(0)); // a reload rebuilds the table
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    EXPECT_NE(classes.raycastHit, nullptr);
    EXPECT_NE(classes.collision, nullptr);
    EXPECT_EQ(classes.contactPoint, nullptr);
    EXPECT_EQ(classes.controllerColliderHit, nullptr);
    int missingHit = 0, other = 0;
    for (const std::string& message : capture.GetMessages())
    {
        if (message.find("Unable to find type [OrvanEngine.dll]OrvanEngine.ControllerColliderHit") != std::string::npos)
            ++missingHit;
        else if (message.find("ContactPoint") != std::string::npos ||
                 message.find("ClothSphereColliderPair") != std::string::npos)
            ++other;
    }
    // Two classes are absent from the table, contactPoint and controllerColliderHit, yet only the
    // latter is reported, and just once.
    EXPECT_EQ(missingHit, 1);
    EXPECT_EQ(other, 0);
}
