#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <vector>

namespace
{
using PhysicsTransferTest = PhysicsTest;

// Older stored forms, field by field.
struct StoredBox
{
    static const char* GetTypeString() { return "BoxCollider"; }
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
    std::int32_t iterations = 0;
    std::int32_t velocityIterations = 300;
    bool raycastsHitTriggers = false;
    std::vector<std::uint32_t> matrix{1u, 2u, 3u};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(bounce, "m_BounceTreshold");
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        transfer.Transfer(iterations, "m_SolverIterationCount");
        transfer.Transfer(velocityIterations, "m_SolverVelocityIterations");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};
} // namespace

TEST_F(PhysicsTransferTest, OldFormsLoad)
{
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
    EXPECT_EQ(m_Manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_TRUE(log.Contains("The default contact offset must be greater than zero"));
    // A short stored matrix is padded with rows that collide with everything.
    ASSERT_EQ(m_Manager->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[2], 3u);
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(31, 31));
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(0, 1));
}
