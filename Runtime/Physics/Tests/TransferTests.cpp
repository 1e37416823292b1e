/*
 * Feeds hand-written stored forms into live physics components and the manager through SafeRead,
 * then reads the result back through the public getters. The structs imitate serialized data: they
 * return the type string of the class they stand for and transfer just the fields a test needs,
 * under the stored names. One test sends numbers that cannot be used and counts the warnings, the
 * other sends version 1 layouts and checks their conversion. Fields a struct leaves out are not
 * part of what its test checks.
 */
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <limits>
#include <string>
#include <vector>

namespace
{
using PhysicsTransferTest = PhysicsTest;

// Older stored forms, field by field.
struct StoredBox
{
    static const char* GetTypeString() { return "BoxCollider"; }
    // Half sizes: 0.5 on an axis must come back from GetSize() as 1.
    Vector3f extents{0.5f, 0.5f, 0.5f};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(extents, "m_Extents");
    }
};

struct StoredBody
{
    static const char* GetTypeString() { return "Rigidbody"; }
    // The old single flag. Read into a body without constraints it must give 112, which is 16 + 32
    // + 64, so one bool becomes three bits.
    bool freezeRotation = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
    }
};

struct StoredManager
{
    static const char* GetTypeString() { return "PhysicsManager"; }
    float bounce = 5.0f;
    float contactOffset = 0.0f;
    // Both counts lie outside what the manager accepts: 0 must be raised to 1, and 300 below must
    // be lowered to 255.
    std::int32_t iterations = 0;
    std::int32_t velocityIterations = 300;
    bool raycastsHitTriggers = false;
    // Three rows where the manager keeps 32. Row 0 has bit 0 alone, row 1 bit 1 alone, and row 2
    // bits 0 and 1.
    std::vector<std::uint32_t> matrix{1u, 2u, 3u};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // The spelling is part of the stored name. Version 2 data uses m_BounceThreshold, and both
        // must end up in GetBounceThreshold().
        transfer.Transfer(bounce, "m_BounceTreshold");
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        transfer.Transfer(iterations, "m_SolverIterationCount");
        transfer.Transfer(velocityIterations, "m_SolverVelocityIterations");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        // The bool before this takes one byte, so the stream is padded before the array.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

// The numbers of a body, a sphere and the manager as a damaged or hostile
// file may hold them.
struct StoredBodyNumbers
{
    static const char* GetTypeString() { return "Rigidbody"; }
    float mass = 0.0f, drag = 0.0f, angularDrag = 0.0f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(drag, "m_Drag");
        transfer.Transfer(angularDrag, "m_AngularDrag");
    }
};

struct StoredSphere
{
    static const char* GetTypeString() { return "SphereCollider"; }
    float radius = 0.0f;
    Vector3f center;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(radius, "m_Radius");
        transfer.Transfer(center, "m_Center");
    }
};

struct StoredGravity
{
    static const char* GetTypeString() { return "PhysicsManager"; }
    Vector3f gravity;
    float bounce = 0.0f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(bounce, "m_BounceThreshold");
    }
};
} // namespace

TEST_F(PhysicsTransferTest, NumbersThatAreNoNumbersOrOutOfRangeAreMendedWithOneWarningEach)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Capture starts before the first read because the messages of all three reads are counted
    // together further down.
    ScopedLogCapture log;
    GameObject& object = MakeObject(Vector3f(0, 0, 0), {"Rigidbody", "SphereCollider"});
    Rigidbody& body = BodyOf(object);
    // One field for each kind of bad number: not a number, below the range, and infinite. They
    // fall back to 1, 0 and 0.05.
    StoredBodyNumbers numbers{nan, -1.0f, infinity};
    SafeRead(numbers, body);
    EXPECT_EQ(body.GetMass(), 1.0f);
    EXPECT_EQ(body.GetDrag(), 0.0f);
    EXPECT_EQ(body.GetAngularDrag(), 0.05f);

    auto& sphere = *static_cast<SphereCollider*>(object.QueryComponentByClassID(SphereCollider::kClassID));
    StoredSphere storedSphere{-infinity, Vector3f(1.0f, nan, 2.0f)};
    SafeRead(storedSphere, sphere);
    EXPECT_EQ(sphere.GetRadius(), 0.5f);
    // One bad component discards the whole vector: (1, NaN, 2) becomes (0, 0, 0), not (1, 0, 2).
    EXPECT_EQ(sphere.GetCenter(), Vector3f::zero);

    StoredGravity storedGravity{Vector3f(0.0f, -infinity, 0.0f), nan};
    SafeRead(storedGravity, *m_Manager);
    EXPECT_EQ(m_Manager->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
    EXPECT_EQ(m_Manager->GetBounceThreshold(), 2.0f);

    const std::vector<std::string> messages = log.GetMessages();
    // Seven bad fields in three objects (3 + 2 + 2) make three messages, as the fields of one
    // object share a warning.
    ASSERT_EQ(messages.size(), 3u);
    for (const char* text : {"Rigidbody held stored values it cannot use (m_Mass, m_Drag, m_AngularDrag)",
                             "SphereCollider held stored values it cannot use (m_Radius, m_Center)",
                             "PhysicsManager held stored values it cannot use (m_Gravity, m_BounceThreshold)"})
        EXPECT_TRUE(log.Contains(text)) << text;

    // Values in range pass as they were, silently.
    log.Clear();
    StoredBodyNumbers fine{2.0f, 0.5f, 3.0f};
    SafeRead(fine, body);
    EXPECT_EQ(body.GetMass(), 2.0f);
    EXPECT_EQ(body.GetAngularDrag(), 3.0f);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST_F(PhysicsTransferTest, OldFormsLoad)
{
    // The box starts at size 3, so a size of 1 afterwards can come only from the stored extents.
    BoxCollider& box = MakeBox(Vector3f(0, 0, 0), Vector3f(3, 3, 3));
    StoredBox storedBox;
    SafeRead(storedBox, box);
    EXPECT_EQ(box.GetSize(), Vector3f(1, 1, 1));

    GameObject& object = MakeObject(Vector3f(0, 0, 0), {"Rigidbody"});
    StoredBody storedBody;
    SafeRead(storedBody, BodyOf(object));
    EXPECT_EQ(BodyOf(object).GetConstraints(), 112);

    ScopedLogCapture log;
    StoredManager storedManager;
    SafeRead(storedManager, *m_Manager);
    EXPECT_EQ(m_Manager->GetBounceThreshold(), 5.0f);
    EXPECT_EQ(m_Manager->GetSolverIterationCount(), 1);
    EXPECT_EQ(m_Manager->GetSolverVelocityIterations(), 255);
    EXPECT_FALSE(m_Manager->GetQueriesHitTriggers());
    // A zero offset is refused with a warning, and the offset reads 0.01 afterwards.
    EXPECT_EQ(m_Manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_TRUE(log.Contains("The default contact offset must be greater than zero"));
    // A short stored matrix is padded with rows that collide with everything.
    ASSERT_EQ(m_Manager->GetLayerCollisionMatrix().size(), 32u);
    // The stored rows survive the padding: the third still holds 3.
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[2], 3u);
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(31, 31));
    // Row 0 holds 1, so its bit 1 is clear and layers 0 and 1 ignore one another.
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(0, 1));
}
